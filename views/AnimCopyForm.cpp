/*
 * Builds the recording settings dialog row by row, with its texts taken from the localised
 * strings. Each setting lives twice, in a field and in its control: the setters write both, and
 * btnOKClick reads the controls back into the fields. Until OK is pressed, edits stay in the
 * controls, so after Cancel the fields still hold what was loaded.
 */
#include "views/AnimCopyForm.h"

#include "base/LocalisedStrings.h"
#include "platform/rtl/Numbers.h"

namespace zq::views {

namespace {
// The numbers run on from txtCaption, so txtType is 170184 and txtCancel 170193. Inserting or
// moving a name shifts the texts of those after it.
enum : int { txtCaption = 170183, txtType, txtBmp, txtAvi, txtGif, txtMask, txtEnabled, txtStep, txtFactor, txtOK,
             txtCancel };
std::string T(int N) { return base::LocalisedStrings(N); }
std::string Number(double V) { return FloatToStrGeneral(V, 15); }
}  // namespace

TAnimCopyFrm::TAnimCopyFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("AnimCopyFrm");
  SetCaption(T(txtCaption));
  SetClientSize(320, 210);
  int top = 10;
  // Captures top by reference, so each call places its label on the current row.
  auto label = [&](int Text) {
    auto* l = new ui::TLabel(this);
    l->SetParent(this);
    l->SetCaption(T(Text));
    l->SetBounds(10, top + 3, 150, 20);
  };
  label(txtType);
  cbAnimType = new ui::TComboBox(this);
  cbAnimType->SetParent(this);
  cbAnimType->SetBounds(170, top, 140, 24);
  // The order must follow TAnimationType, because item indexes are cast to it and back: item 1 is
  // atAVI.
  for (int t : {txtBmp, txtAvi, txtGif}) cbAnimType->Items().Add(T(t));
  top += 32;
  label(txtMask);
  edFileMask = new ui::TEdit(this);
  edFileMask->SetParent(this);
  edFileMask->SetBounds(170, top, 140, 24);
  top += 32;
  cbAnimEnabled = new ui::TCheckBox(this);
  cbAnimEnabled->SetParent(this);
  cbAnimEnabled->SetCaption(T(txtEnabled));
  cbAnimEnabled->SetBounds(10, top, 300, 24);
  top += 32;
  label(txtStep);
  edCopyStep = new ui::TEdit(this);
  edCopyStep->SetParent(this);
  edCopyStep->SetBounds(170, top, 140, 24);
  top += 32;
  label(txtFactor);
  edTimeFactor = new ui::TEdit(this);
  edTimeFactor->SetParent(this);
  edTimeFactor->SetBounds(170, top, 140, 24);
  top += 36;
  btnOK = new ui::TButton(this);
  btnOK->SetParent(this);
  btnOK->SetCaption(T(txtOK));
  btnOK->SetBounds(150, top, 75, 26);
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
  btnCancel = new ui::TButton(this);
  btnCancel->SetParent(this);
  btnCancel->SetCaption(T(txtCancel));
  btnCancel->SetBounds(235, top, 75, 26);
  btnCancel->ModalResult = ui::mrCancel;
  // The setters write to the controls, so they come after all of these are created.
  SetAnimType(atAVI);
  SetAnimationCopyStep(0.1);
  SetTimeAVIFactor(1);
}

void TAnimCopyFrm::SetAnimType(TAnimationType Value) {
  fAnimType = Value;
  cbAnimType->SetItemIndex(int(Value));
}
void TAnimCopyFrm::SetFileMask(const std::string& Value) {
  FFileMask = Value;
  edFileMask->SetCaption(Value);
}
void TAnimCopyFrm::SetAnimEnabled(bool Value) {
  FAnimEnabled = Value;
  cbAnimEnabled->SetChecked(Value);
}
void TAnimCopyFrm::SetAnimationCopyStep(double Value) {
  FAnimationCopyStep = Value;
  edCopyStep->SetCaption(Number(Value));
}
void TAnimCopyFrm::SetTimeAVIFactor(double Value) {
  fTimeAVIFactor = Value;
  edTimeFactor->SetCaption(Number(Value));
}

void TAnimCopyFrm::btnOKClick(TObject*) {
  if (cbAnimType->ItemIndex() >= 0) fAnimType = TAnimationType(cbAnimType->ItemIndex());
  FFileMask = edFileMask->Caption();
  FAnimEnabled = cbAnimEnabled->Checked();
  // The default -1 lets the one test for a positive number also reject text that does not convert:
  // "abc" gives -1 and the loaded step stays.
  const double step = StrToFloatDef(edCopyStep->Caption(), -1);
  if (step > 0) FAnimationCopyStep = step;
  const double factor = StrToFloatDef(edTimeFactor->Caption(), -1);
  if (factor > 0) fTimeAVIFactor = factor;
  SetModalResult(ui::mrOk);
}

}  // namespace zq::views
