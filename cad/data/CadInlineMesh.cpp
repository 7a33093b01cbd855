#include "cad/data/CadInlineMesh.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

// A "with" statement opens the line (blanks before it allowed), as the
// reader takes one.
bool OpensRecord(std::string_view Line) { return StartsStr("with ", Trim(Line)); }

}  // namespace

void StartInlineMesh(TStringList& Pending) {
  if (Pending.Count() == 0) Pending.Add(InlineMeshHeader);
}

bool CopyInlineMeshBlock(base::TReadUtil& Reader, const std::string& Key, const std::string& Value,
                         TStringList& Pending) {
  std::string value = Trim(Value);
  const size_t brace = value.find('{');
  const bool hasBrace = brace != std::string::npos;
  if (hasBrace) value.erase(brace, 1);
  const int first = (Key == "faces" && !hasBrace) ? Reader.index : Reader.index + 1;
  int last = -1, stop = Reader.Lines->Count();
  for (int i = first; i < Reader.Lines->Count(); ++i) {
    const std::string_view s = Reader.Lines->View(i);
    if (s.find('}') != std::string_view::npos) {
      last = i;
      break;
    }
    if (OpensRecord(s)) {
      stop = i;
      break;
    }
  }
  if (last < 0) {
    // The broken block's lines are passed over: reading goes on at the
    // record that cut it short (or at the end of the text).
    Pending.Clear();
    Reader.index = std::max(Reader.index, stop - 1);
    Reader.line.clear();
    Reader.line0.clear();
    return false;
  }
  StartInlineMesh(Pending);
  // The opening and the value on lines of their own: the mesh reader takes
  // its data from the line that ends the opening statement.
  Pending.Add(Key + "={");
  value = Trim(value);
  if (!value.empty()) Pending.Add(value + ";");
  for (int i = first; i <= last; ++i) Pending.Add(std::string(Reader.Lines->View(i)));
  Reader.index = last;
  Reader.line.clear();
  Reader.line0.clear();
  return true;
}

}  // namespace zq::cad
