// The bearing page of the subsystem form.

#include "forms/subsystems/BearingSSForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "model/object/Bearing.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// Label and edit pairs are made once, in the constructor; ShowValues then hides the rows the
// current data has no item for, so 11 is also the upper limit of items the page can show.
constexpr int kItems = 11;
constexpr int kRowHeight = 24;
// Row i starts at 34 + 24 * i, just under the kind list that ends at 27. The last row, i = 10,
// starts at 274, and the group box below the rows at 34 + 264 + 4 = 302.
constexpr int kTop = 34;
// The captions of the six flags: translations along and rotations about the
// roller joint's axes.
const char* const kDOFCaptions[6] = {"X", "Y", "Z", "Rx", "Ry", "Rz"};

// An empty result of the lookup selects the fallback. A fallback passed on to Format must keep the
// same %s placeholder as the localised text.
std::string RscText(int Number, const char* Fallback) {
  std::string s = base::LocalisedStrings(Number);
  return s.empty() ? std::string(Fallback) : s;
}

}  // namespace

TBearingSSForm::TBearingSSForm(ui::TComponent* Owner) : TSubsCustomForm(Owner) {
  SetName("BearingSSForm");
  lbBearingType = MakeLabel(this, PanelGeneralData, "lbBearingType", "Тип подшипника:", 8, 10, 110);
  cbBearingType = Make<ui::TComboBox>(this, PanelGeneralData, "cbBearingType");
  cbBearingType->SetStyle(ui::csDropDownList);
  cbBearingType->SetBounds(120, 6, 200, 21);
  // The item positions carry meaning: 0 stands for btNone and 1 for the tapered roller kind.
  // ShowValues and cbBearingTypeChange both convert by these positions, so a new kind needs a
  // change in all three places.
  cbBearingType->Items().Add("-");
  cbBearingType->Items().Add(RscText(120012, "Tapered roller bearing"));
  cbBearingType->OnChange = [this](TObject* s) { Guarded([&] { cbBearingTypeChange(s); }); };
  for (int i = 0; i < kItems; ++i) {
    const int top = kTop + i * kRowHeight;
    auto* label = MakeLabel(this, PanelGeneralData, "lbData" + std::to_string(i), "", 8, top + 3, 230);
    auto* edit = Make<ui::TEdit>(this, PanelGeneralData, "edData" + std::to_string(i));
    edit->SetBounds(240, top, 80, 21);
    // The Tag is the data item's index, the only link from the shared exit handler back to the
    // item.
    edit->Tag = i;
    edit->OnExit = [this](TObject* s) { Guarded([&] { edDataExit(s); }); };
    DataLabels.push_back(label);
    DataEdits.push_back(edit);
  }
  gbDOF = Make<ui::TGroupBox>(this, PanelGeneralData, "gbDOF");
  gbDOF->SetCaption("Степени свободы тел качения");
  gbDOF->SetBounds(8, kTop + kItems * kRowHeight + 4, 312, 48);
  for (int k = 0; k < 6; ++k) {
    auto* box = Make<ui::TCheckBox>(this, gbDOF, "chkDOF" + std::to_string(k));
    box->SetCaption(kDOFCaptions[k]);
    box->SetBounds(10 + k * 50, 20, 46, 20);
    box->Tag = k;
    box->OnClick = [this](TObject* s) { Guarded([&] { chkDOFClick(s); }); };
    chkDOF[size_t(k)] = box;
  }
  btnOpenInWizard->SetEnabled(false);
}

// Null when the form holds no data or an element of another class; the handlers test for it before
// touching the model.
model::TBearing* TBearingSSForm::Bearing() const { return dynamic_cast<model::TBearing*>(fData); }

void TBearingSSForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call comes first because ShowValues reads the element through fData.
  TSubsCustomForm::SetCurrentData(Value);
  ShowValues();
}

void TBearingSSForm::ShowValues() {
  model::TBearing* b = Bearing();
  // Filling the controls can fire their change handlers, which return at once while NewDataInit is
  // set. The earlier value is put back at the end, so a call made during a wider initialisation
  // doesn't end it early.
  const bool wasInit = NewDataInit;
  NewDataInit = true;
  model::TBearingData* d = b ? b->Data() : nullptr;
  cbBearingType->SetItemIndex(b && b->BearingType() == model::btTaperedRollerBearing ? 1 : 0);
  for (int i = 0; i < kItems; ++i) {
    // An item needs both a value and an identifier to be shown. Without data all rows are hidden.
    const bool shown = d && i < d->DataCount() && size_t(i) < d->IdentList.size();
    DataLabels[size_t(i)]->SetVisible(shown);
    DataEdits[size_t(i)]->SetVisible(shown);
    if (!shown) continue;
    DataLabels[size_t(i)]->SetCaption(d->DataComments[i]);
    DataEdits[size_t(i)]->SetText(FloatToStrGeneral(d->GetDataValue(i), 15));
  }
  gbDOF->SetVisible(d != nullptr);
  for (int k = 0; k < 6; ++k) chkDOF[size_t(k)]->SetChecked(d && d->GetEnabledDOF(k));
  NewDataInit = wasInit;
}

void TBearingSSForm::cbBearingTypeChange(TObject*) {
  model::TBearing* b = Bearing();
  if (NewDataInit || !b) return;
  const auto kind = cbBearingType->ItemIndex() == 1 ? model::btTaperedRollerBearing : model::btNone;
  // Choosing the present kind again must not rebuild the bearing, which would replace its data.
  if (kind == b->BearingType()) return;
  b->SetBearingType(kind);
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(b->ElOwner())) owner->OnBodyListChanged();
  Replace();
  // Another kind may bring other data items, or none, so the rows are filled afresh.
  ShowValues();
  SetModifiedControl(cbBearingType);
  SetDataModification(true);
}

void TBearingSSForm::edDataExit(TObject* Sender) {
  auto* edit = dynamic_cast<ui::TEdit*>(Sender);
  model::TBearing* b = Bearing();
  model::TBearingData* d = b ? b->Data() : nullptr;
  if (NewDataInit || !edit || !d || edit->Tag < 0 || edit->Tag >= d->DataCount()) return;
  const int index = edit->Tag;
  // Read before the text is parsed, so that a refused entry can be replaced by the value still in
  // the model.
  const double old = d->GetDataValue(index);
  double value = 0;
  const std::string typed = Trim(edit->Text());
  const bool number = TryTextToFloat(typed, value) && std::isfinite(value);
  // Z is a whole number of rolling bodies; every other item a length or
  // an angle above zero.
  const bool valid = index == 0 ? number && value >= 1 && value <= 1000 && value == std::floor(value)
                                : number && value > 0;
  // For item 0 the text "12.5" is refused, as its floor is 12, while "12" passes; for any other
  // item "12.5" passes and "0" is refused.
  if (!valid) {
    const std::string text = index == 0 ? RscText(120016, "The number of rolling bodies is a whole number from 1 to 1000.")
                                        : Format(RscText(120015, "The value %s is not valid: a number above zero is expected."), {typed});
    base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
    edit->SetText(FloatToStrGeneral(old, 15));
    return;
  }
  if (value == old) return;
  d->SetDataValue(index, value);
  // The count is kept apart from the data value and must follow it. The check above limits it to
  // whole numbers from 1 to 1000, so the cast loses nothing.
  if (index == 0) d->SetNRollingBodies(int32_t(value));
  b->Refresh(true);
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(b->ElOwner())) owner->OnBodyListChanged();
  Replace();
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TBearingSSForm::chkDOFClick(TObject* Sender) {
  auto* box = dynamic_cast<ui::TCheckBox*>(Sender);
  model::TBearing* b = Bearing();
  model::TBearingData* d = b ? b->Data() : nullptr;
  if (NewDataInit || !box || !d || box->Tag < 0 || box->Tag > 5) return;
  const bool on = box->Checked();
  if (on == d->GetEnabledDOF(box->Tag)) return;
  d->SetEnabledDOF(box->Tag, on);
  // The flag is held twice, in the data and in the bearing itself, and both copies must change
  // together. Unlike a new kind or value, a flag doesn't call Replace or notify the owner.
  b->hEnabledDOF[size_t(box->Tag)] = on;
  SetModifiedControl(box);
  SetDataModification(true);
}

}  // namespace zq::forms
