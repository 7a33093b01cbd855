#pragma once
// Small helpers shared by the law records of model/forces: expression keys,
// renames, check lines and multi-line entries.

#include <initializer_list>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::model::lawrec {

// Reads Value into Target when Key is Name: the text is kept even when its
// identifier check fails (the checker's code goes to Err). A text that
// passes leaves Err as it was, so an earlier failure of the record stays
// reported.
inline bool ReadExpression(const TBasicElement* E, const std::string& Key, const char* Name, const std::string& Value,
                           std::string& Target, int32_t& Err) {
  if (Key != Name) return false;
  int32_t code = 0;
  Target = expr::ReadExpressionParameter(Value, E->ElOwner(), code, true);
  if (code != 0) Err = code;
  return true;
}

inline int32_t Rename(const std::string& Old, const std::string& New, std::initializer_list<std::string*> Texts) {
  int32_t n = 0;
  for (std::string* t : Texts) n += expr::ReplaceIdentifier(Old, New, *t);
  return n;
}

inline bool Blank(const std::string& Text) { return Trim(Text).empty(); }

// One line of a check: the label (272 error, 271 warning), ": ", the element
// name, " - " and the detail, with the element as the line's object.
inline void AddCheckText(TStringList& Lists, bool Error, const std::string& elName, const std::string& Detail,
                         TObject* Element) {
  Lists.AddObject(base::LocalisedLabel(Error ? 272 : 271) + ": " + elName + " - " + Detail, Element);
}
inline void AddCheck(TStringList& Lists, bool Error, const std::string& elName, int Detail, TObject* Element) {
  AddCheckText(Lists, Error, elName, base::LocalisedStrings(Detail), Element);
}

// Adds each line of a text (CR LF, LF or CR breaks); a final break adds no
// empty line.
inline void AddTextLines(TStringList& Lines, const std::string& Text) {
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Lines.Add(Text.substr(start));
      return;
    }
    Lines.Add(Text.substr(start, end - start));
    start = end + 1;
    if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
  }
}

}  // namespace zq::model::lawrec
