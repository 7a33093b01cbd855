/*
 * Decides whether a text is acceptable for its expression kind and, on request, shows a message
 * and gives the error position. Numbers are converted and constants go to the identifier check;
 * other kinds pass a syntax check and then one interpreter run with probe values for their
 * variables. An etParGoExpression text with ';' or '=' is first split into items that are checked
 * one by one. The error record is reused for each run, and IdentifierCheckResult is shared state
 * that a check of non-blank text resets first.
 */
#include "expr/ExpressionVerify.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/ExpressionModel.h"
#include "expr/IdentifierNames.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

using namespace base;

// The values are small but above zero, so 1/x is evaluated at 1.23456789e-10 and not at zero.
// Kinds without a case get an empty set.
TNamedValues ProbeValues(TExpressionType Kind) {
  TNamedValues v;
  switch (Kind) {
    case etTimeFunction:
    case etGeneralExpression: AddNamedValue(v, "t", 1.23456789e-10); break;
    case etBFrcExpression:
      AddNamedValue(v, "t", 9.87654321e-10);
      AddNamedValue(v, "x", 1.23456789e-10);
      AddNamedValue(v, "v", 9.87654321e-10);
      break;
    case etParGoExpression:
      AddNamedValue(v, "p1", 9.87654321e-10);
      AddNamedValue(v, "p2", 1.23456789e-10);
      break;
    case etCurveExpression: AddNamedValue(v, "p", 9.87654321e-10); break;
    case etAllTypeExpression:
      AddNamedValue(v, "t", 9.87654321e-10);
      AddNamedValue(v, "x", 1.23456789e-10);
      AddNamedValue(v, "v", 2.876254321e-10);
      AddNamedValue(v, "p1", 3.873654321e-10);
      AddNamedValue(v, "p2", 4.234456789e-10);
      AddNamedValue(v, "p", 5.876554321e-10);
      break;
    default: break;
  }
  return v;
}

bool BuiltinFunctionsAllowed(TExpressionType Kind) {
  return Kind == etBFrcExpression || Kind == etGeneralExpression || Kind == etAllTypeExpression;
}

namespace {

TExpressionIdentifierList* IdentifierListOf(TObject* ZQObject) {
  TExpressionModelObject* model = ExpressionModelOf(ZQObject);
  return model ? model->ExpressionIdentifierList() : nullptr;
}

// Syntax check, then one interpreter run in insert mode; the record's error
// tells the outcome (0 and -1 are no error).
void CheckWithInterpreter(const std::string& Text, TObject* ZQObject, const TNamedValues& Probes, TErrorRecord& R) {
  // Error is cleared here because the list form reuses R for each item. A blank text leaves it at
  // 0, so the empty value in "_a=" passes.
  R.ZQObject = ZQObject;
  R.error = 0;
  if (Trim(Text).empty() || !CheckExpressionSyntax(Text, R)) return;
  std::string copy = Text;
  try {
    InterpretExpression(IdentifierListOf(ZQObject), copy, &Probes, R, true);
  } catch (...) {
    // The record keeps whatever code the run had set.
  }
}

bool IsError(int e) { return e != ieNone && e != ieNewIdentifier; }

// When several items fail, each shows its message and ErrPos keeps the place of the last one.
void ShowError(const std::string& Message, int& ErrPos, int Place) {
  ShowProgramMessage(Message, mtError, TMsgDlgButtons{mbOK}, 0, true);
  IdentifierCheckResult.Code = 1;
  ErrPos = Place;
}

// The list form of kind etParGoExpression; false when an item fails.
bool VerifyAssignmentList(const std::string& Text, TObject* ZQObject, TNamedValues Probes, TErrorRecord& R,
                          TStringList& Names, TStringList& Values, int Err, int& ErrPos, bool ShowMessages) {
  // All names are bound before the first value is checked, so a value may use a name assigned
  // later in the list. Probes is a copy, which leaves the caller's set unchanged.
  for (int i = 0; i < Names.Count(); ++i)
    if (!Names[i].empty()) AddNamedValue(Probes, Trim(Names[i]), 1.0);
  bool ok = true;
  int offset = 0;  // where the item begins in Text, 0-based
  for (int i = 0; i < Values.Count(); ++i) {
    // Skips the name and its '='; an item without a name has neither. In "_a=1;_b=2" the first
    // value starts at 3, the next item at 3+1+1=5 and its value at 5+3=8.
    const int valueStart = offset + (Names[i].empty() ? 0 : int(Names[i].size()) + 1);
    CheckWithInterpreter(Values[i], ZQObject, Probes, R);
    if (IsError(R.error)) {
      ok = false;
      if (ShowMessages)
        ShowError(LocalisedText(296, Text) + ExpressionErrorText(R.error, {}), ErrPos, valueStart + R.place);
    }
    offset = valueStart + int(Values[i].size()) + 1;
  }
  if (Err != saNone) {
    // The item that stopped the splitting: its name may not stand there.
    ok = false;
    if (ShowMessages) {
      // The offset has passed all accepted items, so it stands at the rejected one. For "_a=1;b=2"
      // it is 5, the name reported is "b" and ErrPos becomes 6.
      const size_t end = Text.find_first_of(";=", size_t(offset));
      const std::string name = Text.substr(size_t(offset), end == std::string::npos ? std::string::npos
                                                                                    : end - size_t(offset));
      const size_t at = Text.find_first_not_of(" \t", size_t(offset));
      ShowError(LocalisedText(296, Text) + LocalisedText(304, Trim(name)), ErrPos,
                int(at == std::string::npos ? size_t(offset) : at) + 1);
    }
  }
  return ok;
}

}  // namespace

bool VerifyExpression(const std::string& Text, TExpressionType Kind, TObject* ZQObject, int& ErrPos,
                      bool ShowMessages) {
  const std::string text = Trim(Text);
  if (text.empty()) return true;
  IdentifierCheckResult.Code = 0;
  TErrorRecord R(ZQObject);
  R.ExprType = Kind;
  R.ZQObject = nullptr;

  if (Kind == etNumeric) {
    double v = 0;
    if (TryTextToFloat(text, v)) return true;
    if (ShowMessages) {
      ShowProgramMessage(LocalisedText(286, text), mtError, TMsgDlgButtons{mbYes}, 0, true);
      IdentifierCheckResult.Code = 1;
    }
    return false;
  }

  if (Kind == etConstant) {
    CheckIdentifierExpression(IdentifierListOf(ZQObject), text);
    // Code -1 counts as success here, as it does for the interpreter runs.
    if (IdentifierCheckResult.Code == -1) IdentifierCheckResult.Code = 0;
    if (IdentifierCheckResult.Code == 0) return true;
    if (ShowMessages) {
      ReportIdentifierCheckError(IdentifierCheckResult.Code, IdentifierCheckResult.Text);
      ErrPos = IdentifierCheckResult.Position;
    }
    return false;
  }

  const TNamedValues probes = ProbeValues(Kind);
  R.ZQFunctionsAllowed = BuiltinFunctionsAllowed(Kind);
  R.error = 0;

  if (Kind == etParGoExpression) {
    TStringList names, values;
    int err = saNone;
    // A text without ';' and '=' is not split and goes on to the single check below.
    if (SplitParameterAssignments(text, names, values, err)) {
      const bool ok = VerifyAssignmentList(text, ZQObject, probes, R, names, values, err, ErrPos, ShowMessages);
      // Code stays set only after a failure that was shown.
      if (ok || !ShowMessages) IdentifierCheckResult.Code = 0;
      return ok;
    }
  }

  CheckWithInterpreter(text, ZQObject, probes, R);
  if (!IsError(R.error)) return true;
  if (ShowMessages)
    ShowError(LocalisedText(296, text) + LowerCase(ExpressionErrorText(R.error, R.ErrorString)), ErrPos, R.place);
  else
    IdentifierCheckResult.Code = 0;
  return false;
}

// Appends to Names and Values in step, with an empty name for an item without '='; "1;_a=2" gives
// names "", "_a" and values "1", "2". A bad name sets Err and drops that item and the rest, yet
// the result is still true.
bool SplitParameterAssignments(const std::string& Text, TStringList& Names, TStringList& Values, int& Err) {
  Err = saNone;
  if (Text.find_first_of(";=") == std::string::npos) return false;
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    const size_t semi = Text.find(';', start);
    if (semi == std::string::npos) {
      // A closing ';' adds no item, whereas "1;;2" has an empty one in the middle.
      if (start < Text.size()) items.push_back(Text.substr(start));
      break;
    }
    items.push_back(Text.substr(start, semi - start));
    start = semi + 1;
  }
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      Names.Add({});
      Values.Add(item);
      continue;
    }
    const std::string name = item.substr(0, eq);
    const std::string bare = Trim(name);
    if (!IsValidIdentifierName(bare)) {
      Err = saInvalidName;
      break;
    }
    if (bare[0] != '_') {
      Err = saNotLocalName;
      break;
    }
    // The name keeps its blanks because VerifyAssignmentList computes positions from its length.
    Names.Add(name);
    Values.Add(item.substr(eq + 1));
  }
  return true;
}

}  // namespace zq::expr
