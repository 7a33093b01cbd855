/*
 * Tests a proposed name and expression on the live identifier and applies an accepted edit.
 * CheckIdentifierEdit takes a snapshot, lets CheckNameAndExpression change the identifier step by
 * step and then restores it; what a passed check leaves behind are the identifiers created for
 * undefined names. Modify shows the installed dialog and hands its answer to ApplyIdentifierEdit.
 * That function tests nothing itself, so a dialog should accept only an edit that has passed
 * CheckIdentifierEdit.
 */
#include "model/elements/IdentifierEdit.h"

#include <cmath>

#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// Empty until SetIdentifierEditDialog installs a dialog; until then Modify returns imNoModify.
TIdentifierEditDialog gDialog;

// What the test changes of the identifier and puts back before it returns.
struct TIdentifierState {
  TIdentifier* Ident;
  std::string Name, Expression;
  double Value;
  bool Enabled;
  int32_t ErrorCode, ErrorPlace;
  int NewCount;
  // Must be built before the first trial change. NewCount remembers the length of NewIdentifiers,
  // so that DropCreated can tell entries made during the check from older ones.
  explicit TIdentifierState(TIdentifier* I)
      : Ident(I),
        Name(I->Name()),
        Expression(I->Expression()),
        Value(*I->GetValueAddress()),
        Enabled(I->Enabled),
        ErrorCode(I->ErrorCode),
        ErrorPlace(I->ErrorPlace),
        NewCount(I->Owner ? I->Owner->NewIdentifiers.Count() : 0) {}
  void Restore() const {
    if (Ident->Name() != Name) Ident->SetName(Name);
    // Equal text is not enough: the identifier must also agree with the text on being a plain
    // number. The value, the enabled flag and the error fields follow last, so they overwrite
    // whatever SetName and SetExpression did to them.
    if (Ident->Expression() != Expression || Ident->Numerical() != IsNumber()) Ident->SetExpression(Expression);
    Ident->SetValueRapid(Value);
    Ident->Enabled = Enabled;
    Ident->ErrorCode = ErrorCode;
    Ident->ErrorPlace = ErrorPlace;
  }
  // Identifiers that a refused check created are taken out again, so that a
  // refusal leaves the list as it was.
  void DropCreated() const {
    // The owner is not tested here because CheckIdentifierEdit refuses an identifier without one.
    // Entries go from the end, so the first NewCount stay untouched.
    TIdentifierList* list = Ident->Owner;
    while (list->NewIdentifiers.Count() > NewCount) {
      TIdentifier* n = list->NewIdentifiers.Get(list->NewIdentifiers.Count() - 1);
      list->NewIdentifiers.Delete(list->NewIdentifiers.Count() - 1);
      list->Identifiers.Remove(n);
    }
  }
  bool IsNumber() const {
    double v;
    return StrictNumber(Expression, v);
  }
};

// TextNumber is 0 when the message is not a single numbered text. Callers pass a one-based
// position less 1 as Caret, so position 3 becomes caret 2, and an absent position 0 becomes -1 and
// is raised to 0.
TIdentifierEditCheck Refusal(std::string Message, int TextNumber, TIdenModifyActive Focus, int Caret = 0,
                             int ErrorCode = 0) {
  TIdentifierEditCheck r;
  r.Message = std::move(Message);
  r.TextNumber = TextNumber;
  r.Focus = Focus;
  r.Caret = Caret < 0 ? 0 : Caret;
  r.ErrorCode = ErrorCode;
  return r;
}

// The first failed step decides the refusal. Steps up to 5 look only at the name; from step 6 on
// Iden carries the new name and later the new expression, and it is left that way on return. The
// caller has to restore it.
TIdentifierEditCheck CheckNameAndExpression(TIdentifier* Iden, const std::string& N, const std::string& E,
                                            double& HeldValue, const TIdentifierState& State) {
  TIdentifierList* list = Iden->Owner;
  // 1. Characters of a name.
  int badPos = 0;
  if (!expr::CheckIdentifierChars(N, badPos)) return Refusal(base::LocalisedStrings(330), 330, maName, badPos - 1);
  // 2. Reserved words and a leading '_'.
  if (expr::IsReservedName(N, false)) return Refusal(Format(base::LocalisedStrings(332), {N}), 332, maName);
  // 3. The calculator's constants.
  std::string key = LowerCase(Trim(N));
  // The key is in lower case, so "E", "Pi" and "PI" are refused as well.
  if (key == "e") return Refusal(Format(base::LocalisedStrings(1193), {N}), 1193, maName);
  if (key == "pi") return Refusal(Format(base::LocalisedStrings(1194), {N}), 1194, maName);
  // 4. Another identifier of that name.
  Iden->Enabled = false;
  // Iden is disabled for the search so that its own unchanged name is not reported as a duplicate.
  TIdentifier* other = list->FindByName(N);
  Iden->Enabled = State.Enabled;
  if (other) return Refusal(Format(base::LocalisedStrings(331), {N}), 331, maName);
  // 5. A model variable of that name.
  if (list->Owner && list->Owner->GetElementByFullName(numerics::etVariable, N))
    return Refusal(Format(base::LocalisedStrings(1510), {N}), 1510, maName);
  // 6. Syntax of the expression under the new name.
  Iden->SetName(N);
  expr::TErrorRecord record = list->CheckRecord();
  record.ExprType = base::etAdvancedConst;
  if (!expr::CheckExpressionSyntax(E, record))
    return Refusal(expr::ExpressionErrorText(record.error, record.ErrorString), 0, maExpression, record.place - 1,
                   record.error);
  // 7. A smaller number: the identifiers below must still compute with it.
  double x = 0;
  if (StrictNumber(E, x)) {
    double current = Iden->Value();
    // Only a reduction is tried: going from 10 to 4 differs by 6 and is tested, going from 4 to 10
    // is not. The margin keeps rounding differences from starting a trial.
    if (current - x > 1e-10) {
      // Tells the caller which value was held during the trial; when no trial takes place
      // HeldValue is left as it was passed in.
      HeldValue = current;
      Iden->SetExpression(E);
      int32_t code = 0;
      std::string failed;
      bool ok = list->SolveAllBelow(Iden, code, failed);
      Iden->SetExpression(State.Expression);
      Iden->SetValueRapid(HeldValue);
      // What the trial computed below is computed again with the value kept.
      list->SolveAllBelow(Iden, code, failed);
      if (!ok)
        return Refusal(expr::ExpressionErrorText(code, {}) + " \"" + failed + "\"", 0, maExpression, 0, code);
    }
  }
  // 8. Direct use of itself.
  Iden->SetExpression(E);
  // The new name is already set at this point, so the expression "x+1" is also caught when x is
  // the name just typed.
  if (Iden->DirectDependFrom(Iden)) return Refusal(base::LocalisedStrings(328), 328, maName);
  // 9. Only identifiers above it may be used; undefined names are created.
  Iden->Marked = true;
  list->MarkAllBelow(Iden);
  // The number is not used. The evaluation runs for the ErrorCode and ErrorPlace it leaves in
  // Iden, which are read below once the marks are gone.
  Iden->Value();
  list->EraseAllMarks();
  TIdentifierEditCheck result;
  // An undefined name is not a refusal. The new identifiers go in before Iden because an
  // expression may use only those above it.
  if (Iden->ErrorCode == expr::ieNewIdentifier) {
    list->InsertNewBefore(Iden);
    result.NewWereAdded = true;
  } else if (Iden->ErrorCode != 0) {
    return Refusal(expr::ExpressionErrorText(Iden->ErrorCode, {}), 0, maExpression, Iden->ErrorPlace,
                   Iden->ErrorCode);
  }
  result.Passed = true;
  return result;
}

}  // namespace

TIdentifierEditCheck CheckIdentifierEdit(TIdentifier* Iden, const std::string& N, const std::string& E,
                                         double& HeldValue) {
  // This refusal carries an empty message, so the caller has to be ready for one without text.
  if (!Iden || !Iden->Owner) return Refusal({}, 0, maName);
  TIdentifierState state(Iden);
  TIdentifierEditCheck result;
  try {
    result = CheckNameAndExpression(Iden, N, E, HeldValue, state);
  } catch (const expr::ETranslationError&) {
    // The error fields have to be read here, before Restore puts the old ones back.
    result = Refusal(expr::ExpressionErrorText(Iden->ErrorCode, {}), 0, maExpression, Iden->ErrorPlace,
                     Iden->ErrorCode);
  }
  // A translation error can leave the check while identifiers are still marked, so the marks are
  // erased here once more.
  Iden->Owner->EraseAllMarks();
  if (!result.Passed) state.DropCreated();
  state.Restore();
  return result;
}

// Returns the previous dialog, so a caller can install its own for a while and put the old one
// back.
TIdentifierEditDialog SetIdentifierEditDialog(TIdentifierEditDialog Dialog) {
  TIdentifierEditDialog old = std::move(gDialog);
  gDialog = std::move(Dialog);
  return old;
}

TIdentifierModify ApplyIdentifierEdit(TIdentifier* Ident, const TIdentifierEditAnswer& Answer) {
  if (!Ident || !Answer.Accepted) return imNoModify;
  // An accepted answer that changes neither name, expression nor comment is reported as no
  // modification, and the identifier is not touched.
  if (Answer.Name == Ident->Name() && Answer.Expression == Ident->Expression() && Answer.Comment == Ident->comment)
    return imNoModify;
  if (Answer.Name != Ident->Name()) Ident->ChangeName(Answer.Name);
  Ident->SetExpression(Answer.Expression);
  Ident->comment = Answer.Comment;
  // imMultyModified tells the caller that other identifiers were added besides the change to this
  // one.
  return Answer.NewWereAdded ? imMultyModified : imModified;
}

TIdentifierModify TIdentifier::Modify(TIdenModifyActive ActiveMode, TIdentifierModifyMode ModifyMode) {
  if (!gDialog) return imNoModify;
  // The dialog may be replaced while it is shown; the call keeps its own.
  TIdentifierEditDialog dialog = gDialog;
  TIdentifierEditAnswer answer = dialog(TIdentifierEditRequest{this, ActiveMode, ModifyMode});
  return ApplyIdentifierEdit(this, answer);
}

}  // namespace zq::model
