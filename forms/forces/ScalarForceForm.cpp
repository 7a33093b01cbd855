/*
 * Lets the user pick the law kind of one scalar force and embeds the editing form of that kind
 * under the combo box. A choice in the combo or a kind set by code goes through ShowLawForm, which
 * closes the former law form, switches the holder's kind if it differs, builds the new form from
 * BFrcForms and has BindLawForm give it the law. AvailableTypes, the combo items and BFrcForms run
 * in parallel by position, so ExcludeType must change them together. fForceType keeps the current
 * position, 0 meaning no law, and Ignore silences the combo while code moves it.
 */
#include "forms/forces/ScalarForceForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/ElementTypeCombo.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/ElementCatalogues.h"
#include "platform/ui/Controls.h"

namespace zq::forms {

using model::TScalarForceType;

namespace {

// The owner goes straight to the form's constructor, so a law form can reach its chooser through
// Owner() before OwnerForm is assigned.
template <class F>
TDataFormFactory Factory() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new F(Owner); };
}

// The law form of each kind; none for sftNone.
TDataFormFactory LawFormOf(int Type) {
  switch (Type) {
    case model::sftLinear: return Factory<TBFrcLinForm>();
    case model::sftFriction: return Factory<TBFrcFrictionForm>();
    case model::sftEFriction: return Factory<TBFrcElastFrictionForm>();
    case model::sftFriction2: return Factory<TBFrcElastFriction2Form>();
    case model::sftEPlast: return Factory<TBFrcElastPlastForm>();
    case model::sftExpression: return Factory<TBFrcExprForm>();
    case model::sftExternal: return Factory<TbFrcExtForm>();
    case model::sftFancher: return Factory<TBfrcFancherForm>();
    case model::sftImpact: return Factory<TBFrcImpactForm>();
    case model::sftRetchet: return Factory<TBFrcRetchetForm>();
    case model::sftLibrary: return Factory<TBFrcLibraryForm>();
    case model::sftEPlastNonL: return Factory<TBFrcEPlastNonLForm>();
    case model::sftPoints: return Factory<TBFrcCurveForm>();
    case model::sftPointsS: return Factory<TBFrcPointsSymbForm>();
    case model::sftLineList: return Factory<TBFrcLinesForm>();
    case model::sftHyster: return Factory<TBFrcHysterForm>();
    case model::sftForceList: return Factory<TBFrcListForm>();
    default: return {};
  }
}

}  // namespace

TScalarForceForm::TScalarForceForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ScalarForceForm");
  Panel1 = new ui::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(PanelData);
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(28);
  cbForceType = new TLawTypeCombo(this);
  cbForceType->SetName("cbForceType");
  cbForceType->SetParent(Panel1);
  cbForceType->SetStyle(ui::csDropDownList);
  cbForceType->SetHint("Тип скалярной силы");
  cbForceType->ShowHint = true;
  cbForceType->SetBounds(0, 2, 240, 24);
  cbForceType->OnChange = [this](TObject* s) { Guarded([&] { cbForceTypeChange(s); }); };
  Panel1->OnResize = [this](TObject*) { cbForceType->SetWidth(Panel1->ClientWidth()); };
  PanelForButtons = new ui::TPanel(this);
  PanelForButtons->SetName("PanelForButtons");
  PanelForButtons->SetParent(PanelData);
  PanelForButtons->SetCaption("");
  PanelForButtons->SetAlign(ui::alBottom);
  PanelForButtons->SetVisible(false);

  for (int t = 0; t < model::ScalarForceTypeCount; ++t) AvailableTypes.Include(TScalarForceType(t));
  // Ignore keeps cbForceTypeChange quiet while the list is filled, as no holder is bound yet.
  Ignore = true;
  BFrcForms.resize(model::ScalarForceTypeCount);
  // Slot 0 stays an empty factory, so BFrcForms can be indexed directly by combo position, "no
  // law" included.
  for (int t = 1; t < model::ScalarForceTypeCount; ++t) BFrcForms[size_t(t)] = LawFormOf(t);
  FillCombo();
  cbForceType->SetCaption(base::LocalisedStrings(722));
  Ignore = false;
}

TScalarForceForm::~TScalarForceForm() {
  fDestroying = true;
  // The law form goes first, while this form's PanelData, the parent of its panel, still exists.
  CloseLawForm();
  BFrcForms.clear();
}

void TScalarForceForm::FillCombo() {
  cbForceType->Reset();
  const auto catalogue = model::ElementTypeCatalogue(numerics::etBFrc);
  // Kinds that are not offered leave no gap, which is what makes positions differ from kinds. The
  // second bound stops at the end of a catalogue shorter than the list of kinds.
  for (int t = 0; t < model::ScalarForceTypeCount && t < int(catalogue.size()); ++t)
    if (AvailableTypes.Contains(TScalarForceType(t)))
      cbForceType->AddItem(catalogue[size_t(t)].Caption,
                           catalogue[size_t(t)].Icon == model::NoIcon ? 0 : catalogue[size_t(t)].Icon);
  cbForceType->DropDownCount = cbForceType->Items().Count();
}

// Moves the combo without running the change handler. The former Ignore is restored rather than
// cleared, so the call may be nested in another silent section.
void TScalarForceForm::SelectPosition(int Position) {
  const bool ignore = Ignore;
  Ignore = true;
  cbForceType->SetItemIndex(Position);
  Ignore = ignore;
}

// Counts the offered kinds below Type. With kind 3 excluded, kind 5 has 0, 1, 2 and 4 before it
// and so stands at position 4.
int TScalarForceForm::RealIndex(TScalarForceType Type) const {
  if (!AvailableTypes.Contains(Type)) return -1;
  int n = 0;
  for (int t = 0; t < int(Type); ++t)
    if (AvailableTypes.Contains(TScalarForceType(t))) ++n;
  return n;
}

// The inverse of RealIndex: with kind 3 excluded, position 4 gives kind 5. A position outside the
// list, -1 included, gives sftNone, so a caller that must tell "nothing" from "no law" has to test
// the position first.
TScalarForceType TScalarForceForm::RealType(int Position) const {
  int n = -1;
  for (int t = 0; t < model::ScalarForceTypeCount; ++t)
    if (AvailableTypes.Contains(TScalarForceType(t)) && ++n == Position) return TScalarForceType(t);
  return model::sftNone;
}

void TScalarForceForm::ExcludeType(TScalarForceType Type) {
  // The position must be taken before the kind leaves AvailableTypes; afterwards RealIndex would
  // give -1 and the matching factory could not be found.
  const int position = RealIndex(Type);
  if (position < 0) return;
  const int selected = cbForceType->ItemIndex();
  // The selection is remembered as a kind, because the same position may mean another kind once
  // the list has closed up.
  const TScalarForceType selectedType = selected >= 0 ? RealType(selected) : model::sftNone;
  BFrcForms.erase(BFrcForms.begin() + position);
  AvailableTypes.Exclude(Type);
  ExcludedTypes.Include(Type);
  const bool ignore = Ignore;
  Ignore = true;
  FillCombo();
  if (selected >= 0) cbForceType->SetItemIndex(RealIndex(selectedType));
  // Positions above the removed one move down by one: with position 3 removed, an open law at 5 is
  // now at 4.
  if (fForceType > position) --fForceType;
  Ignore = ignore;
}

void TScalarForceForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  const TScalarForceType oldType = fForce ? fForce->ForceType() : model::sftNone;
  fForce = dynamic_cast<model::TScalarForce*>(Value);
  if (!fForce) {
    SelectPosition(0);
    return;
  }
  const TScalarForceType type = fForce->ForceType();
  const int position = RealIndex(type);
  // A new holder with the same law kind keeps the open form and only gets its data rebound. The
  // position is compared too, since fForceType must still describe the form that is open.
  if (oldType == type && type != model::sftNone && CurrentForm && position >= 0 &&
      fForceType == position)
    BindLawForm();
  else
    ShowLawForm(position);
  SelectPosition(RealIndex(fForce->ForceType()));
}

void TScalarForceForm::ShowLawForm(int Index) {
  if (Index == fForceType && CurrentForm) return;
  if (fForceType > 0 && CurrentForm) {
    auto* ownerList = dynamic_cast<TDataListForm*>(OwnerForm);
    // A law form that is itself a list has put children under this member in the wizard's tree;
    // they are removed before the form that supplied them is closed.
    if (ownerList && CurrentForm->Is<TDataListForm>() && ownerList->WizardForm())
      ownerList->WizardForm()->TreeSetChildren(ownerList->IdentData, ownerList->DataIndex(), nullptr);
    CloseLawForm();
  }
  fForceType = Index;
  // The holder is changed only when its kind differs, so showing an existing law does not mark the
  // data as modified. The test for Index >= 0 matters because RealType(-1) is sftNone: without it,
  // a law whose kind is not offered would be erased just by being displayed.
  if (fForce && Index >= 0 && fForce->ForceType() != RealType(Index)) {
    fForce->SetForceType(RealType(Index));
    SetModifiedControl(cbForceType);
    SetDataModification(true);
  }
  if (Index < 1) {
    fForceType = 0;
  } else if (fForce) {
    const int position = RealIndex(fForce->ForceType());
    // The conditional yields a temporary copy of the factory, which the const reference keeps
    // alive to the end of this block.
    const TDataFormFactory& make = position >= 0 ? BFrcForms[size_t(position)] : TDataFormFactory();
    if (make) {
      CurrentForm = make(this);
      // Owner, data owner and wizard are set before BindLawForm, so the law form has its
      // surroundings when its data arrives. Only its PanelData is moved into this form.
      CurrentForm->OwnerForm = this;
      CurrentForm->SetDataOwner(DataOwner());
      CurrentForm->SetWizardForm(WizardForm());
      CurrentForm->PanelData->SetParent(PanelData);
      CurrentForm->PanelData->SetAlign(ui::alClient);
      BindLawForm();
      CurrentForm->SetDataHide(false);
    }
  }
  if (ONTypeChanged && !(OwnerForm && OwnerForm->NewDataInit)) ONTypeChanged(this);
}

// Hands the law to the open form. A force list takes a path of its own, since its form edits the
// member list; other laws are passed as a single element.
void TScalarForceForm::BindLawForm() {
  if (!CurrentForm || !fForce) return;
  auto* listForm = dynamic_cast<TBFrcListForm*>(CurrentForm);
  auto* list = dynamic_cast<model::TBFrcList*>(fForce->Force());
  if (fForce->ForceType() != model::sftForceList || !listForm || !list) {
    CurrentForm->ReplaceCurrentData(fForce->Force());
    return;
  }
  // The exclusions come before the data, so the nested chooser offers the right kinds when the
  // first member is bound.
  listForm->SetExcludedTypes(ExcludedTypes);
  listForm->ReplaceData(&list->DataList);
  listForm->VisibleChildren = VisibleChildren;
}

void TScalarForceForm::cbForceTypeChange(TObject*) {
  if (Ignore) return;
  const int chosen = cbForceType->ItemIndex();
  if (fForce && chosen != fForceType && chosen >= 0 && fForceType > 0) {
    // Replacing an existing law is confirmed first, except when the new kind is the force list. A
    // refusal puts the combo back on fForceType, which still holds the old position at this point.
    if (RealType(chosen) != model::sftForceList) {
      const int answer = base::ShowProgramMessage(base::LocalisedStrings(720), base::mtConfirmation,
                                                  {base::mbYes, base::mbNo}, 0, false);
      if (answer != platform::mrYes) {
        SelectPosition(fForceType);
        return;
      }
    }
    ShowLawForm(chosen);
  } else if (chosen >= 0) {
    ShowLawForm(chosen);
  }
  ui::Application().ProcessMessages();
  SetScroll();
}

void TScalarForceForm::SetElementTypeByIndex(int Type) {
  if (Type < 0 || Type >= model::ScalarForceTypeCount) return;
  // Type is a kind, not a combo position, despite the method's name; a kind that is not offered
  // changes nothing.
  const int position = RealIndex(TScalarForceType(Type));
  if (position < 0) return;
  ShowLawForm(position);
  if (fForce) SelectPosition(RealIndex(fForce->ForceType()));
}

std::string TScalarForceForm::ResultAsString() {
  if (!fForce || !fForce->Force()) return "";
  return "type=" + fForce->StrForceType() + ";" + LawRecordText(fForce->Force());
}

std::string LawRecordText(model::TBasicElement* Law) {
  if (!Law) return "";
  TStringList lines;
  // The empty first line gives a law that continues its header's line something to append to. A
  // law that adds lines of its own leaves it empty, and it is then dropped: "", "a", "b" becomes
  // "a", "b".
  lines.Add("");
  Law->Save(lines);
  if (lines.Count() > 1 && lines[0].empty()) lines.Delete(0);
  lines.LineBreak = "\r\n";
  return lines.Text();
}

bool TScalarForceForm::GetFromString(const std::string& Text) {
  if (Text.empty()) return true;
  if (!fForce) return false;
  const bool ok = fForce->ReadFromString(Text);
  // The combo is updated even when reading failed, because the holder's kind may have changed
  // before the failure.
  SelectPosition(RealIndex(fForce->ForceType()));
  ui::Application().ProcessMessages();
  return ok;
}

void TScalarForceForm::SetTorqueType(bool Value) {
  if (Value == TorqueType) return;
  TorqueType = Value;
  if (!CurrentForm) return;
  CloseLawForm();
  // With no form open and the position at 0, the next SetCurrentData cannot take the rebind
  // shortcut and builds a fresh law form.
  fForceType = 0;
}

void TScalarForceForm::CloseLawForm() {
  TDataForm* old = CurrentForm;
  // CurrentForm is cleared before the delete, so code that runs during the destruction finds no
  // law form instead of a dying one.
  CurrentForm = nullptr;
  if (!old) return;
  old->SetDestroying(true);
  delete old;
}

void TScalarForceForm::DropType() {
  if (cbForceType->Focused() || !cbForceType->CanFocus()) return;
  cbForceType->SetFocus();
  cbForceType->DropDown();
}

bool LawFormIsTorque(const TDataForm* LawForm) {
  auto* chooser = LawForm ? dynamic_cast<const TScalarForceForm*>(LawForm->OwnerForm) : nullptr;
  // OwnerForm is assigned only after the factory returns, so for a law form still in its
  // constructor the chooser is found through Owner().
  if (!chooser) chooser = LawForm ? dynamic_cast<const TScalarForceForm*>(LawForm->Owner()) : nullptr;
  return chooser && chooser->TorqueType;
}

namespace {

// The joint ET forms embed the chooser through their form service.
const bool Installed = [] {
  // Runs during static initialisation and hands the joint forms a factory and a torque setter, so
  // they can embed the chooser without naming its class.
  ScalarForceFormClass() = {[](ui::TComponent* Owner) -> TDataForm* { return new TScalarForceForm(Owner); },
                            [](TDataForm* Form, bool Torque) {
                              if (auto* f = dynamic_cast<TScalarForceForm*>(Form)) f->SetTorqueType(Torque);
                            }};
  return true;
}();

}  // namespace

}  // namespace zq::forms
