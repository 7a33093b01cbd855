// The joint form: weight, degrees of freedom and cut state, automatic
// names, the kind switch with its embedded data form, deletion with the
// joint sequence and the fictitious joints, and conversion to a plain
// generalized joint.

#include "forms/joints/JointForm.h"

#include "forms/joints/GeneralJointForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "forms/TwoBodyControls.h"
#include "forms/joints/CadGenJointForm.h"
#include "forms/joints/JointDataForms.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

// Returns the one shared slot by reference, so it can be assigned as well as read. TJointForm
// copies it into JointForms[3] in its constructor; a factory assigned later therefore reaches only
// joint forms made after that.
TDataFormFactory& GeneralJointFormFactory() {
  static TDataFormFactory factory = [](ui::TComponent* Owner) -> TDataForm* { return new TGeneralJointForm(Owner); };
  return factory;
}

namespace {

// Wraps a form class as a factory for the JointForms table. The new form gets Owner as its
// component owner; SetElementType passes the joint form itself.
template <class T>
TDataFormFactory FormOf() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new T(Owner); };
}

// Key for comparing names: outer spaces and letter case do not count, so " J1" and "j1" are the
// same name.
std::string LowTrim(const std::string& S) { return LowerCase(Trim(S)); }

}  // namespace

// ---------------------------------------------------------------- creation

TJointForm::TJointForm(ui::TComponent* Owner) : TTwoBodyForm(Owner, numerics::etJoint) {
  SetName("JointForm");
  HelpContext = 2131;
  tbtnMoreLess = ToolBar->AddButton("tbtnMoreLess", "", "Показать/скрыть дополнительные данные");
  tbtnMoreLess->SetBounds(tbtnMoreLess->Left(), 0, 31, 30);
  tbtnMoreLess->ShowHint = true;
  tbtnMoreLess->OnClick = [this](TObject* s) { Guarded([&] { btnMoreClick(s); }); };
  PanelForToolBar->SetWidth(PanelForToolBar->Width() + 31);

  PanelForWeight = new ui::TPanel(this);
  PanelForWeight->SetName("PanelForWeight");
  PanelForWeight->SetParent(PanelHeader);
  PanelForWeight->SetCaption("");
  PanelForWeight->SetBevelOuter(ui::bvNone);
  PanelForWeight->SetAlign(ui::alTop);
  PanelForWeight->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 1);
  PanelForWeight->SetHeight(28);
  // Stays hidden until SetMore finds both the expanded state and a joint to show.
  PanelForWeight->SetVisible(false);
  Label1 = new ui::TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(PanelForWeight);
  Label1->SetCaption("Вес");
  Label1->SetBounds(6, 7, 30, 13);
  seJointWeight = new base::TZqRXSpinEdit(this);
  seJointWeight->SetName("seJointWeight");
  seJointWeight->SetParent(PanelForWeight);
  seJointWeight->SetValueType(ui::vtFloat);
  seJointWeight->SetHint("Назначьте большой вес для разрезания шарнира");
  seJointWeight->ShowHint = true;
  seJointWeight->HelpContext = 4050;
  seJointWeight->SetBounds(40, 3, 80, 21);
  WireSpinEdit(seJointWeight);
  lbNDOF = new ui::TLabel(this);
  lbNDOF->SetName("lbNDOF");
  lbNDOF->SetParent(PanelForWeight);
  lbNDOF->SetCaption("DOF");
  lbNDOF->SetHint("Число степеней свободы в шарнире");
  lbNDOF->ShowHint = true;
  lbNDOF->SetBounds(128, 7, 80, 13);
  lbCut = new ui::TLabel(this);
  lbCut->SetName("lbCut");
  lbCut->SetParent(PanelForWeight);
  lbCut->SetBounds(212, 7, 200, 13);

  PanelConvertToGeneralized = new ui::TPanel(this);
  PanelConvertToGeneralized->SetName("PanelConvertToGeneralized");
  PanelConvertToGeneralized->SetParent(PanelHeader);
  PanelConvertToGeneralized->SetCaption("");
  PanelConvertToGeneralized->SetBevelOuter(ui::bvNone);
  PanelConvertToGeneralized->SetAlign(ui::alTop);
  PanelConvertToGeneralized->SetTop(PanelHeader->Height() + 400);
  PanelConvertToGeneralized->SetHeight(26);
  PanelConvertToGeneralized->SetVisible(false);
  PanelConvertToGeneralized->OnResize = [this](TObject* s) { PanelConvertToGeneralizedResize(s); };
  btnConvertToGeneralized = new ui::TSpeedButton(this);
  btnConvertToGeneralized->SetName("btnConvertToGeneralized");
  btnConvertToGeneralized->SetParent(PanelConvertToGeneralized);
  btnConvertToGeneralized->SetHint("Преобразовать текущий шарнир в обобщенный");
  btnConvertToGeneralized->ShowHint = true;
  btnConvertToGeneralized->HelpContext = 4051;
  btnConvertToGeneralized->SetBounds(3, 2, 200, 22);
  btnConvertToGeneralized->OnClick = [this](TObject* s) { Guarded([&] { btnConvertToGeneralizedClick(s); }); };
  lbConvertToGeneralized = new ui::TLabel(this);
  lbConvertToGeneralized->SetName("lbConvertToGeneralized");
  lbConvertToGeneralized->SetParent(btnConvertToGeneralized);
  lbConvertToGeneralized->SetCaption("Преобразовать в обобщенный");
  lbConvertToGeneralized->SetBounds(24, 4, 170, 13);
  for (ui::TControl* c : {static_cast<ui::TControl*>(PanelData), static_cast<ui::TControl*>(ceBodyRef1),
                          static_cast<ui::TControl*>(ceBodyRef2), static_cast<ui::TControl*>(tcDataList)})
    c->HelpContext = 2131;

  // FormCreate
  SetMore(false);
  StdName = "Joint";
  DataClass = model::TJoint::StaticClass();
  // The index in this table is the joint kind. Kinds 0 to 3 start with the same CAD form and slot
  // 3 is then replaced if the factory is set. Slots 7 to 12 stay empty here, and SetElementType
  // makes no embedded form for them.
  for (int k = 0; k <= 3; ++k) JointForms[size_t(k)] = FormOf<TCadGenJointForm>();
  // Kind 3 is a plain list of transformations: its own list form where it
  // is installed.
  if (GeneralJointFormFactory()) JointForms[3] = GeneralJointFormFactory();
  JointForms[4] = FormOf<TFictJointForm>();
  JointForms[5] = FormOf<TRodForm>();
  JointForms[6] = FormOf<TMateForm>();
  // The kind controls start hidden. SetElementType shows the cbElementGO pair again when the joint
  // is a rod.
  cbElementTypeEx->SetVisible(false);
  lbElementType->SetVisible(false);
  cbElementGO->SetVisible(false);
  lbElementGO->SetVisible(false);
}

// The embedded form was created with this form as owner, so it is deleted here explicitly, while
// the joint form's own members still exist. Both forms are marked as being destroyed first, and
// CurrentForm is cleared so that nothing later reaches the deleted form.
TJointForm::~TJointForm() {
  MarkDestroying();
  fDestroying = true;
  if (CurrentForm) {
    CurrentForm->SetDestroying(true);
    delete CurrentForm;
    CurrentForm = nullptr;
  }
}

// Null when no element is shown or when the element is not a joint, so callers test the result
// before using it.
model::TJoint* TJointForm::Joint() const { return dynamic_cast<model::TJoint*>(fData); }

// Null when no form is embedded, and also for a list form or any other form that does not derive
// from TJointSimpleForm.
TJointSimpleForm* TJointForm::JointDataForm() const { return dynamic_cast<TJointSimpleForm*>(CurrentForm); }

void TJointForm::ShowAgain() {
  model::TJoint* j = Joint();
  // The earlier flag is put back instead of a plain false, so a call made while another display
  // step is running does not end that step early. The catch block does the same when
  // SetCurrentData throws. While the flag is set, SpinEditChanged ignores the weight being filled
  // in.
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    SetCurrentData(j);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

void TJointForm::ArrangeHeader() { FitToTopControls(PanelHeader); }

// ---------------------------------------------------------------- kinds

void TJointForm::SetElementType(int Value) {
  // Read before the base class call, so the comparison below is with the kind shown until now.
  const int old = fElementType;
  TTwoBodyForm::SetElementType(Value);
  const bool changed = Value != old;
  // A change of kind discards the embedded form, because each kind may need another form class.
  // For example, going from 4 to 5 deletes the TFictJointForm here and creates a TRodForm further
  // down. CurrentForm is cleared before the delete, so code running during the destruction does
  // not find a half-destroyed form through it.
  if (changed && old >= 0 && old < int(JointForms.size()) && JointForms[size_t(old)] && CurrentForm) {
    if (auto* list = dynamic_cast<TDataListForm*>(CurrentForm)) list->edName->SetEnabled(false);
    TDataForm* form = CurrentForm;
    CurrentForm = nullptr;
    form->SetDestroying(true);
    delete form;
  }
  model::TJoint* j = Joint();
  // Without a joint there is nothing to embed. The old form may already have been deleted above,
  // and the panel then stays empty.
  if (!j) {
    cbElementGO->SetEnabled(false);
    return;
  }
  j->SetElementType(Value);
  cbElementGO->SetEnabled(Value == model::jtRod);
  // The joint's own kind is read back after the assignment and used from here on to choose the
  // form, not Value. A negative kind creates no form. An unchanged kind creates one only if none
  // is embedded yet.
  if (j->ElementType() >= 0 && (changed || !CurrentForm)) {
    // Catches a form that the first block left alone because the old kind was negative, outside
    // the table or without a factory.
    if (CurrentForm && changed) {
      TDataForm* form = CurrentForm;
      CurrentForm = nullptr;
      form->SetDestroying(true);
      delete form;
    }
    const int kind = j->ElementType();
    // Both tests are needed: the kind may lie beyond the 13 slots, or its slot may be empty. In
    // either case CurrentForm stays null.
    if (!CurrentForm && kind < int(JointForms.size()) && JointForms[size_t(kind)]) {
      CurrentForm = JointForms[size_t(kind)](this);
      CurrentForm->OwnerForm = this;
      // Only the data panel of the embedded form moves into this form, where it fills
      // PanelForData. The form object remains its owner and must live as long as the panel is
      // shown.
      CurrentForm->PanelData->SetParent(PanelForData);
      CurrentForm->PanelData->SetAlign(ui::alClient);
    }
  }
  // Runs on every call, not just after a change of kind. Moving from one rod to another rod keeps
  // the same TRodForm and only gives it the other joint's data.
  if (CurrentForm) {
    // A list form (the plain list of transformations) takes the joint's
    // transformations, any other form the joint data.
    if (auto* list = dynamic_cast<TDataListForm*>(CurrentForm)) {
      // The list form works directly on the joint's own ETList, so it must be detached before that
      // joint goes away; SetCurrentData does this for a null element. A joint without generalized
      // data gives an empty binding.
      model::TGeneralizedJoint* g = j->GeneralizedData();
      list->ReplaceData(g ? &g->ETList : nullptr);
    } else {
      CurrentForm->ReplaceCurrentData(j->JointData());
    }
  }
  SetNDOF();
  // Pending messages are handled here, so other event handlers can run in the middle of this
  // method. The embedded form is already bound to its data by now.
  ui::Application().ProcessMessages();
  PanelForGO->SetVisible(Value == model::jtRod);
  if (PanelForGO->Visible()) {
    PanelForGO->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 2);
    cbElementGO->SetVisible(true);
    lbElementGO->SetVisible(true);
  }
  ArrangeHeader();
}

void TJointForm::cbElementTypeChange(TObject* Sender) {
  model::TJoint* j = Joint();
  if (!j) return;
  const int chosen = cbElementTypeEx->ItemIndex();
  if (j->ElementType() == chosen) return;
  // Kept for the end of the method. The base handler may leave the kind as it was, and only a real
  // difference from this value is recorded as a change.
  const int old = j->ElementType();
  model::TZQMBSObject* m = Model();
  if (m) m->TreeModified = true;
  TTwoBodyForm::cbElementTypeChange(Sender);
  // A joint without a kind takes the chosen one without a question.
  if (old < 0 && chosen >= 0 && !j->JointData()) {
    j->SetElementType(chosen);
    if (m) m->TreeModified = true;
    // The panel is hidden while SetElementType builds and binds the embedded form, so the
    // intermediate states are not seen.
    PanelForData->SetVisible(false);
    SetElementType(chosen);
    PanelForData->SetVisible(true);
  }
  SethAutodetection(j->CanAutoDetection());
  if (j->ElementType() != old) {
    // The child nodes belong to the data of the previous kind, so they are dropped before the
    // joint is marked as modified.
    ClearChildNodes();
    SetDataIconModified(true);
    SetDataModification(true);
    // Kinds 0 to 2 can be converted. SetCurrentData uses the same range for the button and
    // btnConvertToGeneralizedClick checks it again, so the three places must change together.
    const bool convertible = j->ElementType() >= 0 && j->ElementType() <= 2;
    btnConvertToGeneralized->SetEnabled(convertible);
    lbConvertToGeneralized->SetEnabled(convertible);
  }
}

void TJointForm::SetElementTypeByIndex(int Value) {
  TTwoBodyForm::SetElementTypeByIndex(Value);
  SetDataIconModified(true);
}

// ---------------------------------------------------------------- showing a joint

void TJointForm::SetCurrentData(model::TBasicElement* Value) {
  // Detaches an embedded list form before the base class lets go of the joint, since that list
  // points into the joint's transformations.
  if (!Value)
    if (auto* list = dynamic_cast<TDataListForm*>(CurrentForm)) list->ReplaceData(nullptr);
  TTwoBodyForm::SetCurrentData(Value);
  model::TJoint* j = Joint();
  if (!j) {
    tbtnMoreLess->SetEnabled(false);
    return;
  }
  tbtnMoreLess->SetEnabled(true);
  // Filling in the weight must not count as an edit: SpinEditChanged returns while NewDataInit is
  // set. The previous value is restored because ShowAgain may already have set the flag.
  const bool was = NewDataInit;
  NewDataInit = true;
  seJointWeight->SetValue(j->UserWeight);
  NewDataInit = was;
  SetNDOF();
  // Called with the unchanged value on purpose: the visibility of the weight and auto-detection
  // panels depends on the joint as well as on fMore.
  SetMore(fMore);
  if (model::TZQMBSObject* m = Model(); m && !m->JointSequence.empty())
    OnStartDeleting = [this](model::TBasicElement* E, bool Recalc) { JointStartDeleting(E, Recalc); };
  const bool convertible = j->ElementType() >= 0 && j->ElementType() <= 2;
  btnConvertToGeneralized->SetEnabled(convertible);
  lbConvertToGeneralized->SetEnabled(convertible);
}

void TJointForm::SetLocalListFocus() {
  TTwoBodyForm::SetLocalListFocus();
  // The focus request is passed on to the embedded form, which may have a list of its own.
  if (CurrentForm) CurrentForm->SetLocalListFocus();
}

void TJointForm::SetNDOF() {
  model::TJoint* j = Joint();
  if (!j) {
    lbNDOF->SetCaption("NDOF = 0;");
    return;
  }
  lbNDOF->SetCaption("NDOF = " + std::to_string(j->NDOF()) + ";");
  std::string cut;
  // The order of the tests decides the text. A missing body gives no text at all, and an external
  // second body is reported whatever the cut state is. A joint that is neither external nor cut
  // gets the suffix "[-1]" when its direction is -1.
  if (!j->Body1() || !j->Body2())
    cut = "";
  else if (j->Body2() == model::ExternalBody)
    cut = base::LocalisedStrings(1130);
  else if (j->CutJoint())
    cut = base::LocalisedStrings(j->CanRemoveJoint() ? 712 : 711);
  else
    cut = base::LocalisedStrings(938) + (j->direction == -1 ? "[-1]" : "");
  lbCut->SetCaption(cut);
}

// Sets the expanded state and lays out the header again. It also serves as a refresh:
// SetCurrentData calls it with the current value whenever another joint is shown.
void TJointForm::SetMore(bool Value) {
  fMore = Value;
  // Without the icon module the button simply keeps the image it has.
  if (base::IconsDataModule) tbtnMoreLess->SetImage(base::IconsDataModule->ilGeneralColorless, Value ? 107 : 106);
  PanelForComments->SetTop(PanelForName->Top() + PanelForName->Height() - 1);
  PanelForComments->SetVisible(fMore);
  // Each position is taken from the panel above, so the comments panel has to be placed before the
  // weight panel.
  PanelForWeight->SetTop(PanelForComments->Top() + PanelForComments->Height() + 1);
  PanelForWeight->SetVisible(fMore && fData);
  PanelForAutodetection->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 2);
  PanelConvertToGeneralized->SetVisible(false);
  model::TJoint* j = Joint();
  // Auto-detection that is switched on stays visible even in the collapsed state, so it can still
  // be switched off. When it is off, the panel needs both the expanded state and a joint that
  // allows it.
  PanelForAutodetection->SetVisible(j && ((j->CanAutoDetection() && fMore) || j->AutoDetection()));
  chkAutoDetection->SetVisible(PanelForAutodetection->Visible());
  ArrangeHeader();
}

void TJointForm::btnMoreClick(TObject*) { SetMore(!fMore); }

// ---------------------------------------------------------------- changes

void TJointForm::cDataModified(TObject* Sender) {
  TTwoBodyForm::cDataModified(Sender);
  if (TJointSimpleForm* form = JointDataForm()) form->SetBodyNames();
  model::TJoint* j = Joint();
  // The automatic name needs both bodies. A joint whose name gives a NameIndex of zero or less
  // keeps its name.
  if (!j || !j->Body1() || !j->Body2() || NameIndex(j->Name()) <= 0) return;
  model::TZQMBSObject* m = Model();
  auto bodyName = [m](model::TBody* b) { return m ? m->GetBodyName(b) : b->Name(); };
  const std::string stem = "j" + bodyName(j->Body1()) + "_" + bodyName(j->Body2());
  // Tries the plain stem first and then adds numbers until VerifiName accepts one. For bodies A
  // and B the candidates are "jA_B", "jA_B_1", "jA_B_2" and so on.
  std::string name = stem;
  for (int k = 1; !VerifiName(name); ++k) name = stem + "_" + std::to_string(k);
  // The name goes through the edit and its exit handler, so it takes the same path as a typed
  // name, including the notice to the model in edNameExit.
  edName->SetText(name);
  edNameExit(edName);
}

void TJointForm::edNameExit(TObject* Sender) {
  model::TJoint* j = Joint();
  // Copied before the base handler stores the new name. The joint is then fetched again, as the
  // handler may have changed what is shown.
  const std::string before = j ? j->Name() : std::string();
  TTwoBodyForm::edNameExit(Sender);
  j = Joint();
  if (!j || LowTrim(before) == LowTrim(j->Name())) return;
  // The model is given the old name too, so that it can tell what the joint was called. A change
  // of case or outer spaces alone has already returned above.
  if (model::TZQCustomObject* m = fDataOwner) m->ElementRenamed(j, before);
}

void TJointForm::SetDataModification(bool Value) {
  model::TJoint* j = Joint();
  // Remembered before the change is recorded. If auto-detection was on and the joint no longer
  // allows it afterwards, it is switched off, the user is told, and the joint is shown again with
  // the corrected state.
  const bool autoBefore = j && j->AutoDetection();
  TTwoBodyForm::SetDataModification(Value);
  SetNDOF();
  if (auto* rod = dynamic_cast<TRodForm*>(CurrentForm)) rod->SetLength();
  if (autoBefore && j && !j->CanAutoDetection()) {
    j->SetAutoDetection(false);
    base::ShowProgramMessage(base::LocalisedStrings(1290), base::mtConfirmation, {base::mbOK}, 0, false);
    ShowAgain();
  }
}

void TJointForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TJoint* j = Joint();
  // A sender that is not a spin edit gives a null pointer, which differs from seJointWeight and
  // returns before it is dereferenced. Values set by the program during a display step are ignored
  // as well.
  if (spin != seJointWeight || !spin->ButtonUsed || !j || NewDataInit) return;
  if (spin->Value() == j->UserWeight) return;
  j->UserWeight = spin->Value();
  SetModifiedControl(seJointWeight);
  SetDataIconModified(true);
  SetDataModification(true);
}

// ---------------------------------------------------------------- adding and deleting

void TJointForm::btnAddClick(TObject* Sender) {
  // Taken before the base handler adds the joint. With an empty list the weight panel was hidden
  // for lack of data, so the first joint has to bring it back when the form is expanded.
  const bool hidden = !PanelForWeight->Visible();
  TTwoBodyForm::btnAddClick(Sender);
  if (hidden && DataList() && DataList()->Count() > 0 && fMore) {
    PanelForWeight->SetVisible(true);
    PanelForWeight->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 2);
  }
  ArrangeHeader();
}

void TJointForm::btnDeleteClick(TObject* Sender) {
  // Used only to compare addresses. The element may no longer exist after the base handler, so it
  // must not be dereferenced.
  model::TBasicElement* before = fData;
  TTwoBodyForm::btnDeleteClick(Sender);
  PanelForWeight->SetVisible(DataList() && DataList()->Count() > 0 && fMore);
  if (fData && fData != before) {
    // The element now shown is marked, without an undo step of its own.
    SetDataIconModified(true);
    SetDataModifiedWithoutStep();
  }
  // A different element, or none, shows that the deletion went through. The second notification
  // covers the joints that AddFictJoints may have added after the first.
  if (model::TZQMBSObject* m = Model(); m && fData != before) {
    m->OnBodyListChanged();
    m->AddFictJoints();
    m->OnBodyListChanged();
  }
  ArrangeHeader();
}

// Must run while the element is still in the list, because its number comes from its position
// there. The sequence holds numbers counted from 1. With {3, 1, 4, 2}, deleting joint 2 first
// gives {3, 1, 4}, and then lowering the higher numbers gives {2, 1, 3}.
void TJointForm::JointStartDeleting(model::TBasicElement* Element, bool) {
  model::TZQMBSObject* m = Model();
  if (!m || !DataList()) return;
  const int n = DataList()->IndexOf(Element) + 1;
  if (n <= 0) return;
  std::vector<int32_t>& seq = m->JointSequence;
  seq.erase(std::remove(seq.begin(), seq.end(), n), seq.end());
  for (int32_t& k : seq)
    if (k > n) --k;
}

// ---------------------------------------------------------------- picking

void TJointForm::SelectPoint(TObject* Picked, int Index) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  model::TJoint* j = Joint();
  if (!point || !j) return;
  // A point counts only when its parent is a body; that body, not the point, is what the joint
  // receives.
  auto* body = dynamic_cast<model::TBody*>(point->Parent());
  if (!body) return;
  if (Index == 1) {
    j->SetBody1(body);
    ceBody1->SetText(BodyFullName(body));
  } else if (Index == 2) {
    j->SetBody2(body);
    ceBody2->SetText(BodyFullName(body));
  }
}

void TJointForm::puPointClick(TObject* Sender) {
  TTwoBodyForm::puPointClick(Sender);
  // The base handler runs first. The point then held in SelectedPoint is passed on, but only to an
  // embedded form that works with joint points.
  if (TJointSimpleForm* form = JointDataForm(); form && SelectedPoint) form->puPointClick(SelectedPoint, Sender);
}

void TJointForm::RefreshBodyMenu() {
  TTwoBodyForm::RefreshBodyMenu();
  RefreshPointItem();
}

// ---------------------------------------------------------------- conversion

void TJointForm::btnConvertToGeneralizedClick(TObject*) {
  model::TJoint* j = Joint();
  // The range is checked here as well as through the enabled state of the button, so a direct call
  // cannot convert another kind.
  if (!j || j->ElementType() < 0 || j->ElementType() > 2) return;
  j->JointToGeneralized();
  // The conversion can leave transformations that do nothing; they are removed before the joint is
  // shown again.
  if (model::TGeneralizedJoint* g = j->GeneralizedData()) g->RemoveEmptyET();
  SetModifiedControl(btnConvertToGeneralized);
  SetDataModification(true);
  SetDataIconModified(true);
  ShowAgain();
}

void TJointForm::PanelConvertToGeneralizedResize(TObject*) {
  // The button starts 3 pixels from the left edge, so taking off 6 leaves the same margin on the
  // right: a client width of 206 gives a button of 200.
  btnConvertToGeneralized->SetWidth(PanelConvertToGeneralized->ClientWidth() - 6);
}

}  // namespace zq::forms
