// The rail wheelset page of the subsystem form.

#include "forms/subsystems/RailWheelSSForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/joints/FormControls.h"
#include "model/object/RailWheel.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// The kinds offered, in the order of TRWheelType from the standard one. The
// flexible kind has no template: choosing it empties the wheelset, whose
// flexible wheel is then added as its sub-model.
const char* const kKindCaptions[5] = {"Стандартная", "Независимые колёса", "Одно левое колесо", "Одно правое колесо",
                                      "Гибкая"};
// The order is that of TDimension, whose values index the captions, the edits and the value
// arrays. A new dimension needs a caption here, an entry in the arrays of ShowValues and
// edDimensionExit, and a case in the latter's switch.
const char* const kDimensionCaptions[TRailWheelSSForm::dCount] = {
    "Радиус колеса, м", "Полубаза (половина колеи), м", "Длина оси, м", "Положение зубчатого колеса, м",
    "Радиус зубчатого колеса, м"};

// Used both to show a dimension and to restore it after a refused entry, so the two texts look
// alike.
std::string Number(double x) { return FloatToStrGeneral(x, 15); }

}  // namespace

TRailWheelSSForm::TRailWheelSSForm(ui::TComponent* Owner) : TSubsCustomForm(Owner) {
  SetName("RailWheelSSForm");
  MakeLabel(this, PanelGeneralData, "lbWheelKind", "Тип колёсной пары:", 8, 10, 130);
  cbWheelKind = Make<ui::TComboBox>(this, PanelGeneralData, "cbWheelKind");
  cbWheelKind->SetStyle(ui::csDropDownList);
  cbWheelKind->SetBounds(140, 6, 180, 21);
  // There is no item for "no kind", so an item's position is the kind's number less one;
  // ShowValues and cbWheelKindChange convert with that offset.
  for (const char* c : kKindCaptions) cbWheelKind->Items().Add(c);
  cbWheelKind->OnChange = [this](TObject* s) { Guarded([&] { cbWheelKindChange(s); }); };
  for (int i = 0; i < dCount; ++i) {
    const int top = 36 + i * 24;
    MakeLabel(this, PanelGeneralData, "lbDimension" + std::to_string(i), kDimensionCaptions[i], 8, top + 3, 220);
    auto* edit = Make<ui::TEdit>(this, PanelGeneralData, "edDimension" + std::to_string(i));
    edit->SetBounds(240, top, 80, 21);
    edit->Tag = i;
    edit->OnExit = [this](TObject* s) { Guarded([&] { edDimensionExit(s); }); };
    edDimension[size_t(i)] = edit;
  }
  // With five dimensions this is 36 + 120 + 2 = 158: the gear boxes stand at 158, the track list
  // at 184 and the rail box at 212. Another dimension moves them all down by 24.
  const int below = 36 + dCount * 24 + 2;
  chkGear = Make<ui::TCheckBox>(this, PanelGeneralData, "chkGear");
  chkGear->SetCaption("Зубчатое колесо");
  chkGear->SetBounds(8, below, 150, 20);
  chkGear->OnClick = [this](TObject* s) { Guarded([&] { chkGearClick(s); }); };
  chkDoubleGear = Make<ui::TCheckBox>(this, PanelGeneralData, "chkDoubleGear");
  chkDoubleGear->SetCaption("Два зубчатых колеса");
  chkDoubleGear->SetBounds(160, below, 160, 20);
  // Both gear boxes share one handler, which tells them apart by the sender.
  chkDoubleGear->OnClick = [this](TObject* s) { Guarded([&] { chkGearClick(s); }); };
  MakeLabel(this, PanelGeneralData, "lbTrack", "Шаблон пути:", 8, below + 30, 100);
  cbTrack = Make<ui::TComboBox>(this, PanelGeneralData, "cbTrack");
  cbTrack->SetStyle(ui::csDropDownList);
  cbTrack->SetBounds(110, below + 26, 210, 21);
  cbTrack->OnChange = [this](TObject* s) { Guarded([&] { cbTrackChange(s); }); };
  chkInertialRail = Make<ui::TCheckBox>(this, PanelGeneralData, "chkInertialRail");
  chkInertialRail->SetCaption("Инерционные рельсы");
  chkInertialRail->SetBounds(8, below + 54, 200, 20);
  chkInertialRail->OnClick = [this](TObject* s) { Guarded([&] { chkInertialRailClick(s); }); };
  btnOpenInWizard->SetEnabled(false);
}

// Gives null for no data or for an element of another class; each handler checks it before using
// the model.
model::TRailWheel* TRailWheelSSForm::Wheelset() const { return dynamic_cast<model::TRailWheel*>(fData); }

void TRailWheelSSForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call comes first, since Wheelset() reads fData.
  TSubsCustomForm::SetCurrentData(Value);
  ShowValues();
}

void TRailWheelSSForm::ShowValues() {
  model::TRailWheel* w = Wheelset();
  // Without a wheelset the controls keep what they showed before.
  if (!w) return;
  const bool wasInit = NewDataInit;
  // Setting texts, ticks and list positions may fire the handlers below; the flag makes them
  // return before they write a half-filled page back to the model. Restoring the old value keeps
  // an outer initialisation in force.
  NewDataInit = true;
  const int kind = int(w->RWheelType());
  // The standard kind, number 1, selects item 0. A kind outside the offered range selects nothing,
  // and cbWheelKindChange ignores that state.
  cbWheelKind->SetItemIndex(kind >= model::rwtStandard && kind <= model::rwtFlexible ? kind - 1 : -1);
  const double values[dCount] = {w->GetRadius(), w->GetSemiBase(), w->GetAxleLength(), w->GearPosition(),
                                 w->GearRadius()};
  for (int i = 0; i < dCount; ++i) edDimension[size_t(i)]->SetText(Number(values[i]));
  chkGear->SetChecked(w->GetGearPresented());
  // A gear is a part of a template's picture: a flexible wheelset has none.
  chkGear->SetEnabled(kind >= model::rwtStandard && kind <= model::rwtSingleRight);
  chkDoubleGear->SetChecked(w->GetDoubleGear());
  // A second gear is offered just for the standard and independent kinds; a single left or right
  // wheel can have one gear at most here.
  chkDoubleGear->SetEnabled(kind == model::rwtStandard || kind == model::rwtIndependent);
  cbTrack->Items().Clear();
  for (const std::string& name : model::TrackTemplateNameList()) cbTrack->Items().Add(name);
  // The position must be set after the list is refilled, because clearing the list drops the
  // selection. The track template's number is its position in the name list.
  cbTrack->SetItemIndex(w->TrackTemplate());
  chkInertialRail->SetChecked(w->InertialRail());
  NewDataInit = wasInit;
}

// The common end of every edit, called after the setter has changed the model. The owner is told
// and the placement recomputed before the page is read back, so the controls show the resulting
// state, such as which gear boxes the new kind enables. Only then is the edit marked as a
// modification.
void TRailWheelSSForm::Changed(ui::TControl* Control) {
  if (model::TRailWheel* w = Wheelset())
    if (auto* owner = dynamic_cast<model::TZQMBSObject*>(w->ElOwner())) owner->OnBodyListChanged();
  Replace();
  ShowValues();
  SetModifiedControl(Control);
  SetDataModification(true);
}

void TRailWheelSSForm::cbWheelKindChange(TObject*) {
  model::TRailWheel* w = Wheelset();
  if (NewDataInit || !w || cbWheelKind->ItemIndex() < 0) return;
  const auto kind = model::TRWheelType(cbWheelKind->ItemIndex() + 1);
  // Setting the same kind again would rebuild for nothing and mark the data as modified.
  if (kind == w->RWheelType()) return;
  w->SetRWheelType(kind);
  Changed(cbWheelKind);
}

void TRailWheelSSForm::edDimensionExit(TObject* Sender) {
  auto* edit = dynamic_cast<ui::TEdit*>(Sender);
  model::TRailWheel* w = Wheelset();
  if (NewDataInit || !edit || !w || edit->Tag < 0 || edit->Tag >= dCount) return;
  // The same order as in ShowValues, indexed by the edit's Tag. It serves the restoring of a
  // refused text and the test for an unchanged value.
  const double old[dCount] = {w->GetRadius(), w->GetSemiBase(), w->GetAxleLength(), w->GearPosition(),
                              w->GearRadius()};
  const std::string typed = Trim(edit->Text());
  double value = 0;
  // The gear's position is a lateral place of either sign; the others are
  // sizes above zero.
  const bool number = TryTextToFloat(typed, value) && std::isfinite(value);
  // A gear position of "-0.2" is accepted while a wheel radius of "-0.2" or "0" is refused; "abc"
  // is refused for both, as are infinite values.
  if (!number || (edit->Tag != dGearPosition && value <= 0)) {
    std::string text = base::LocalisedStrings(120015);
    if (text.empty()) text = "The value %s is not valid: a number above zero is expected.";
    base::ShowProgramMessage(Format(text, {typed}), base::mtError, {base::mbOK}, 0, false);
    // The model hasn't been touched yet, so putting the text back is all that a refusal needs.
    edit->SetText(Number(old[edit->Tag]));
    return;
  }
  if (value == old[edit->Tag]) return;
  switch (edit->Tag) {
    case dRadius: w->SetRadius(value); break;
    case dSemiBase: w->SetSemiBase(value); break;
    case dAxle: w->SetAxleLength(value); break;
    case dGearPosition: w->SetGearPosition(value); break;
    // Only dGearRadius arrives here, since the Tag was checked against dCount at the top.
    default: w->SetGearRadius(value); break;
  }
  Changed(edit);
}

void TRailWheelSSForm::chkGearClick(TObject* Sender) {
  model::TRailWheel* w = Wheelset();
  // The handler doesn't compare with the stored state, so NewDataInit alone keeps ShowValues,
  // which Changed calls, from starting the handler again.
  if (NewDataInit || !w) return;
  if (Sender == chkGear)
    w->SetGearPresented(chkGear->Checked());
  else
    w->SetDoubleGear(chkDoubleGear->Checked());
  Changed(dynamic_cast<ui::TControl*>(Sender));
}

void TRailWheelSSForm::cbTrackChange(TObject*) {
  model::TRailWheel* w = Wheelset();
  // No selection and the template already in use are both left alone; a negative position never
  // reaches the model.
  if (NewDataInit || !w || cbTrack->ItemIndex() < 0 || cbTrack->ItemIndex() == w->TrackTemplate()) return;
  w->SetTrackTemplate(cbTrack->ItemIndex());
  Changed(cbTrack);
}

void TRailWheelSSForm::chkInertialRailClick(TObject*) {
  model::TRailWheel* w = Wheelset();
  // The box is compared with the model, so a click event that brings no new state marks nothing as
  // modified.
  if (NewDataInit || !w || chkInertialRail->Checked() == w->InertialRail()) return;
  w->SetInertialRail(chkInertialRail->Checked());
  Changed(chkInertialRail);
}

}  // namespace zq::forms
