/*
 * Runs the modal dialog that edits one identifier and hands the texts back to the model.
 * ShowIdentifierEditDialog builds the form, loads the identifier and waits; Apply checks the texts
 * and closes the form when they pass. The form does not write the edited boxes into the identifier
 * itself: the caller gets them in the answer. The install and remove functions swap this dialog in
 * and out of the model's hook, keeping the previous one.
 */
#include "model/ui/IdenEditForm.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/ui/WindowTexts.h"

namespace zq::model {

using namespace ui;

namespace {

// Names, parents and places a control, returning it with its own type so that creation and
// assignment fit in one line. T_ is the top edge, spelled so because T is the template parameter.
template <class T>
T* Place(TForm* Form, T* Control, const char* Name, int L, int T_, int W, int H) {
  Control->SetName(Name);
  Control->SetParent(Form);
  Control->SetBounds(L, T_, W, H);
  return Control;
}

}  // namespace

TIdenEditForm::TIdenEditForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdenEditForm");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  HelpContext = 2076;
  SetCaption(UiText("Редактирование идентификатора", "Edit identifier"));
  SetClientSize(319, 137);

  Label1 = Place(this, new TLabel(this), "Label1", 8, 10, 90, 16);
  Label1->SetCaption(UiText("Имя:", "Name:"));
  EditName = Place(this, new TEdit(this), "EditName", 100, 6, 210, 24);
  Label2 = Place(this, new TLabel(this), "Label2", 8, 42, 90, 16);
  Label2->SetCaption(UiText("Выражение:", "Expression:"));
  EditExpr = Place(this, new base::TZqEdit(this), "EditExpr", 100, 38, 210, 24);
  EditExpr->SetExpressionType(base::etAdvancedConst);
  // Double click and the box's button are given handlers that do nothing in this dialog.
  EditExpr->OnDblClick = [](TObject*) {};
  EditExpr->OnButtonClick = [](TObject*) {};
  Label3 = Place(this, new TLabel(this), "Label3", 8, 74, 90, 16);
  Label3->SetCaption(UiText("Комментарий:", "Comment:"));
  EditComment = Place(this, new TEdit(this), "EditComment", 100, 70, 210, 24);

  Button1 = Place(this, new TButton(this), "Button1", 120, 104, 92, 27);
  Button1->SetCaption(UiText("Применить", "Apply"));
  Button1->SetDefault(true);
  // Apply has no ModalResult, so a click leaves the window open until ChooseIdentifier sets one;
  // Cancel closes it through its ModalResult.
  Button1->OnClick = [this](TObject*) { ChooseIdentifier(); };
  Button2 = Place(this, new TButton(this), "Button2", 218, 104, 92, 27);
  Button2->SetCaption(UiText("Отменить", "Cancel"));
  Button2->Cancel = true;
  Button2->ModalResult = mrCancel;

  fNewWereAdded = false;
  OnShow = [this](TObject*) { FormShow(); };
  OnActivate = [this](TObject*) { FormActivate(); };
  SetActiveControl(EditName);
}

// The value is held next to the texts because ChooseIdentifier passes it to the check. An
// identifier with InternalComputation gets a locked expression box and another label; its name and
// comment stay editable.
void TIdenEditForm::SetIdentifier(TIdentifier* Value) {
  fIden = Value;
  if (!Value) return;
  EditName->SetText(Value->Name());
  EditExpr->SetText(Value->Expression());
  EditComment->SetText(Value->comment);
  hValue = Value->Value();
  EditExpr->SetEnabled(!Value->InternalComputation);
  if (Value->InternalComputation) Label2->SetCaption(base::LocalisedStrings(1648));
}

void TIdenEditForm::ChooseIdentifier() {
  if (!fIden) return;
  LastCheck = CheckIdentifierEdit(fIden, EditName->Text(), EditExpr->Text(), hValue);
  // Stays set once any attempt has added identifiers, because a later attempt or Cancel does not
  // take that report back.
  if (LastCheck.NewWereAdded) fNewWereAdded = true;
  if (LastCheck.Passed) {
    SetModalResult(mrOk);
    return;
  }
  base::ShowProgramMessage(LastCheck.Message, base::mtError, {base::mbOK}, 0, false);
  TEdit* box = LastCheck.Focus == maExpression ? static_cast<TEdit*>(EditExpr)
               : LastCheck.Focus == maComment  ? EditComment
                                               : EditName;
  SetActiveControl(box);
  // Focus is moved only when the form is on screen; the active control and the caret are set in
  // either case.
  if (Showing()) box->SetFocus();
  box->SetSelStart(LastCheck.Caret);
  box->SetSelLength(0);
}

// For example, on a 1920 x 1080 screen a window 320 wide and 170 high at 1700, 1000 ends at 2020,
// 1170 and moves to 1520, 880.
void KeepIdentifierDialogOnScreen(int& Left, int& Top, int Width, int Height, int ScreenW, int ScreenH) {
  if (Top > ScreenH || Top + Height > ScreenH) Top = ScreenH - 200;
  if (Left + Width > ScreenW) Left = ScreenW - 400;
}

void TIdenEditForm::FormShow() {
  if (Top() > Screen().Height()) SetTop(Screen().Height() - 200);
}

// Works on copies and sets an edge only when it differs, so activating a window that fits does not
// move it.
void TIdenEditForm::FormActivate() {
  int left = Left(), top = Top();
  KeepIdentifierDialogOnScreen(left, top, Width(), Height(), Screen().Width(), Screen().Height());
  if (left != Left()) SetLeft(left);
  if (top != Top()) SetTop(top);
}

TIdentStayOnTopForm::TIdentStayOnTopForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdentStayOnTopForm");
  SetBorderIcons({biSystemMenu});
  SetFormStyle(fsStayOnTop);
  SetClientSize(322, 565);
  SetCaption(base::LocalisedStrings(697));
  OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
}

TIdentifierEditAnswer ShowIdentifierEditDialog(const TIdentifierEditRequest& Request) {
  TIdentifierEditAnswer answer;
  TIdentifier* ident = Request.Identifier;
  if (!ident) return answer;
  // Yields null when the list has no owner or is shown by something other than a form; the dialog
  // then goes to the screen centre.
  auto* window = ident->Owner ? dynamic_cast<TCustomForm*>(ident->Owner->OwnerForm) : nullptr;
  std::unique_ptr<TIdenEditForm> form(new TIdenEditForm(window));
  if (window) {
    TPoint centre = window->ClientToScreen({window->Width() / 2, window->Height() / 2});
    int left = centre.X - form->Width() / 2, top = centre.Y - form->Height() / 2;
    // A negative edge becomes 1. A window centred at 100 with a dialog 320 wide would give -60, so
    // the left edge is set to 1.
    form->SetBounds(left < 0 ? 1 : left, top < 0 ? 1 : top, form->Width(), form->Height());
    form->Position = poDesigned;
  } else {
    form->Position = poScreenCenter;
  }
  if (Request.ModifyMode == immAdd) form->SetCaption(base::LocalisedStrings(288));
  if (Request.ModifyMode == immInsert) form->SetCaption(base::LocalisedStrings(257));
  switch (Request.ActiveMode) {
    case maExpression: form->SetActiveControl(form->EditExpr); break;
    case maComment: form->SetActiveControl(form->EditComment); break;
    default: form->SetActiveControl(form->EditName); break;
  }
  form->SetIdentifier(ident);
  if (form->ShowModal() == mrOk) {
    answer.Accepted = true;
    answer.Name = form->EditName->Text();
    answer.Expression = form->EditExpr->Text();
    answer.Comment = form->EditComment->Text();
  }
  // Read after Cancel too, since checking a refused text may already have added identifiers.
  answer.NewWereAdded = form->NewWereAdded();
  return answer;
}

namespace {
TIdentifierEditDialog gPreviousDialog;
bool gInstalled = false;
}  // namespace

// A second call returns early; otherwise it would save this very dialog as the previous one and
// RemoveIdentifierWindows could not restore the real one.
void InstallIdentifierWindows() {
  if (gInstalled) return;
  gPreviousDialog = SetIdentifierEditDialog(ShowIdentifierEditDialog);
  gInstalled = true;
}

void RemoveIdentifierWindows() {
  if (!gInstalled) return;
  SetIdentifierEditDialog(gPreviousDialog);
  gPreviousDialog = nullptr;
  gInstalled = false;
}

}  // namespace zq::model
