// The rigid body sub-form: picture, visibility, inertia, centre of mass and
// added masses of one body.

#include "forms/bodies/RigidBodyForm.h"

#include <QCursor>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/bodies/AddedMassForm.h"
#include "forms/graphics/GOForm.h"
#include "forms/graphics/GrEForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;

namespace {

// Edits one rigid body's data: its picture, visibility, mass, inertia tensor, centre of mass and
// added masses. SetCurrentData loads the controls from the model with NewDataInit raised, and the
// handlers write single changes back and mark the data as modified. Picture and inertia are
// linked: with automatic calculation on, the inertia is computed again on loading and its edits
// are read-only. Changes that affect several controls therefore go through ShowAgain, which loads
// the same element anew.
constexpr int GraphicObjectsGroup = 2;

// The tag decides where edConstExprExit stores the text: 1 to 7 are the entries of Inert, starting
// with the mass, and 8 to 10 are the centre's coordinates.
base::TZqEdit* MakeInertiaEdit(TRigidBodyForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag,
                               const std::string& Hint) {
  auto* e = Make<base::TZqEdit>(Form, Parent, Name);
  e->Tag = Tag;
  if (!Hint.empty()) {
    e->SetHint(Hint);
    e->ShowHint = true;
  }
  Form->WireExprEdit(e, base::etAdvancedConst);
  return e;
}

}  // namespace

TRigidBodyForm::TRigidBodyForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("RigidBodyForm");
  SetBounds(0, 0, 360, 300);
  Panel3 = Make<ui::TPanel>(this, PanelData, "Panel3");
  Panel3->SetCaption("");
  Panel3->SetBevelOuter(ui::bvNone);
  Panel3->SetAlign(ui::alClient);

  MakeLabel(this, Panel3, "lbGO", "Графический образ", 4, 6, 110);
  comboGO = Make<ui::TComboBox>(this, Panel3, "comboGO");
  comboGO->SetStyle(ui::csDropDownList);
  comboGO->SetBounds(116, 3, 200, 21);
  comboGO->OnChange = [this](TObject* s) { Guarded([&] { comboGOChange(s); }); };
  WireComboBox(comboGO);
  btnGO = Make<ui::TSpeedButton>(this, Panel3, "btnGO");
  btnGO->SetCaption("...");
  btnGO->ShowHint = true;
  btnGO->SetBounds(320, 3, 24, 22);
  btnGO->OnClick = [this](TObject* s) { Guarded([&] { btnGOClick(s); }); };
  chkVisible = Make<ui::TCheckBox>(this, Panel3, "chkVisible");
  chkVisible->SetCaption("Видим");
  chkVisible->SetBounds(4, 30, 90, 17);
  chkVisible->OnClick = [this](TObject* s) { Guarded([&] { chkVisibleClick(s); }); };
  cbAutoCalcInertia = Make<ui::TCheckBox>(this, Panel3, "cbAutoCalcInertia");
  cbAutoCalcInertia->SetCaption("Вычислять автоматически");
  cbAutoCalcInertia->SetBounds(116, 30, 220, 17);
  cbAutoCalcInertia->OnClick = [this](TObject* s) { Guarded([&] { cbAutoCalcInertiaClick(s); }); };

  MakeLabel(this, Panel3, "lbMass", "Масса", 4, 58, 110);
  edMass = MakeInertiaEdit(this, Panel3, "edMass", 1, "");
  edMass->SetBounds(116, 55, 228, 22);
  MakeLabel(this, Panel3, "lbInertia", "Тензор инерции", 4, 84, 200);
  const std::string minus = "Минус центробежный момент инерции - ";
  edIx = MakeInertiaEdit(this, Panel3, "edIx", 2, "Ix");
  edIxy = MakeInertiaEdit(this, Panel3, "edIxy", 3, minus + "Ixy");
  edIxz = MakeInertiaEdit(this, Panel3, "edIxz", 4, minus + "Ixz");
  edIy = MakeInertiaEdit(this, Panel3, "edIy", 5, "Iy");
  edIyz = MakeInertiaEdit(this, Panel3, "edIyz", 6, minus + "Iyz");
  edIz = MakeInertiaEdit(this, Panel3, "edIz", 7, "Iz");
  ceAddedMass = Make<ui::TComboEdit>(this, Panel3, "ceAddedMass");
  ceAddedMass->SetReadOnly(true);
  ceAddedMass->SetHint(base::LocalisedStrings(1599));
  ceAddedMass->ShowHint = true;
  ceAddedMass->OnButtonClick = [this](TObject* s) { Guarded([&] { ceAddedMassButtonClick(s); }); };
  MakeLabel(this, Panel3, "lbCenter", "Центр масс", 4, 192, 200);
  edXC = MakeInertiaEdit(this, Panel3, "edXC", 8, "X");
  edYC = MakeInertiaEdit(this, Panel3, "edYC", 9, "Y");
  edZC = MakeInertiaEdit(this, Panel3, "edZC", 10, "Z");
  base::TZqEdit* all[10] = {edMass, edIx, edIxy, edIxz, edIy, edIyz, edIz, edXC, edYC, edZC};
  // Edits[i] holds the edit with tag i + 1. SetCurrentData fills the array by position, so this
  // order and the tags must change together.
  for (int i = 0; i < 10; ++i) Edits[i] = all[i];

  puGO = new ui::TPopupMenu(this);
  puGO->SetName("puGO");
  const char* kinds[8] = {"Полиэдр", "Эллипс", "Параллелепипед", "Винтовая линия",
                          "Эллипсоид", "Конус", "Параметрический", "Профильный"};
  for (int k = 0; k < 8; ++k) {
    ui::TMenuItem* mi = puGO->Items()->AddItem(kinds[k], [this](TObject* s) { Guarded([&] { AddGO(s); }); });
    mi->SetName("miGO" + std::to_string(k));
    // The tag travels through AddGO to AddBodyPicture as the element type, so the order of the
    // captions fixes which type is created.
    mi->Tag = k;
  }
  // Set after the controls exist, because Panel3Resize uses the edits, the combo and the button
  // without null checks. The direct call then gives the first layout.
  Panel3->OnResize = [this](TObject* s) { Panel3Resize(s); };
  Panel3Resize(Panel3);
}

// The body form takes the handler back from the bodies while they live.
TRigidBodyForm::~TRigidBodyForm() = default;

model::TRigidBodyData* TRigidBodyForm::Data() const { return dynamic_cast<model::TRigidBodyData*>(fData); }

// Null either when the current data is not rigid body data or when that data has no parent body.
model::TBody* TRigidBodyForm::Body() const {
  model::TRigidBodyData* d = Data();
  return d ? d->Parent : nullptr;
}

// Lays out three columns, with the remainder of the division by 3 going to the left margin. A
// width of 360 gives lefts 4, 122 and 240 with widths 115, 115 and 117, which leaves gaps of 3
// pixels.
void TRigidBodyForm::Panel3Resize(TObject*) {
  const int w = Panel3->ClientWidth();
  const int third = w / 3 - 3, other = w / 3 - 5;
  const int lefts[3] = {w % 3 + 4, w - 2 * third - 4, w - third - 3};
  const int widths[3] = {other, other, third};
  // Upper triangle of the tensor, the added masses under Iz.
  struct TCell {
    ui::TControl* c;
    int col, row;
  } cells[] = {{edIx, 0, 0}, {edIxy, 1, 0}, {edIxz, 2, 0}, {edIy, 1, 1}, {edIyz, 2, 1},
               {edIz, 2, 2}, {ceAddedMass, 2, 3}, {edXC, 0, 4}, {edYC, 1, 4}, {edZC, 2, 4}};
  for (const TCell& cell : cells) {
    // Rows 0 to 3 are 26 pixels apart, at 102, 128, 154 and 180. Row 4 is the centre of mass and
    // sits at 210, below its label.
    const int top = cell.row < 4 ? 102 + 26 * cell.row : 210;
    cell.c->SetBounds(lefts[cell.col], top, widths[cell.col], 22);
  }
  // The added masses' state is a phrase: the row under Iz is free from the
  // second column on.
  ceAddedMass->SetBounds(lefts[1], ceAddedMass->Top(), lefts[2] + widths[2] - lefts[1], 22);
  comboGO->SetWidth(std::max(40, w - comboGO->Left() - 3 - btnGO->Width() - 3));
  btnGO->SetLeft(w - btnGO->Width() - 3);
  edMass->SetWidth(std::max(40, w - edMass->Left() - 3));
}

// Row 0 stands for no picture, so picture i of the object is at row i + 1 and the body's index -1
// falls on row 0. The list comes from the data's owner, or from the open project when there is
// none.
void TRigidBodyForm::FillGOCombo() {
  comboGO->Items().Clear();
  comboGO->Items().Add(base::LocalisedStrings(110));
  if (model::TZQCustomObject* m = fDataOwner ? fDataOwner : WizardProject())
    for (int i = 0; i < m->GOList.Count(); ++i) comboGO->Items().Add(m->GOList[i]->Name());
}

void TRigidBodyForm::ShowAddedMassState() {
  model::TRigidBodyData* d = Data();
  ceAddedMass->SetText(base::LocalisedStrings(d && d->AddedMassPresented() ? 725 : 722));
}

void TRigidBodyForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ToMaterial = false;
  model::TRigidBodyData* d = Data();
  if (!d) return;
  // Set before FillGOCombo, which lists the pictures of this object.
  if (d->Parent && d->Parent->ElOwner()) fDataOwner = d->Parent->ElOwner();
  const bool was = NewDataInit;
  // The try block makes sure the guard is put back when a calculation or a lookup throws; left
  // raised, it would make the handlers ignore the user's changes.
  NewDataInit = true;
  try {
    // Runs before the edits are filled, so that they show values matching the current picture.
    if (d->GetAutoCalcInertia()) d->CalculateInertia(nullptr);
    ShowAddedMassState();
    FillGOCombo();
    model::TBody* body = d->Parent;
    if (body) {
      // An index beyond the listed pictures falls back to row 0.
      comboGO->SetItemIndex(body->GOIndex() + 1 < comboGO->Items().Count() ? body->GOIndex() + 1 : 0);
      // The body calls back into this form, so the handler must not outlive it. It stays set when
      // another body is shown, which is why OnBodyImageDelete compares the element.
      body->OnImageDelete = [this](model::TBasicElement* e) { OnBodyImageDelete(e); };
    }
    for (int i = 0; i < 7; ++i) Edits[i]->SetText(d->Inert[size_t(i)]);
    for (int i = 0; i < 3; ++i) Edits[7 + i]->SetText(d->GetRCenter(i + 1));
    for (base::TZqEdit* e : Edits) SetCExprHint(e);
    btnGO->SetHint(base::LocalisedStrings(body && body->GOIndex() >= 0 ? 690 : 689));
    const bool automatic = d->GetAutoCalcInertia();
    cbAutoCalcInertia->SetChecked(automatic);
    // Calculated values may be read but not typed over; this holds for the mass and the centre as
    // well as for the tensor.
    for (base::TZqEdit* e : Edits) {
      e->SetReadOnly(automatic);
      e->Font().SetColor(automatic ? ui::clGrayText : ui::clWindowText);
    }
    chkVisible->SetChecked(body ? body->BodyVisible : true);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

// fData is cleared first so that ReplaceCurrentData does not find the same element as already
// current; the local pointer keeps it.
void TRigidBodyForm::ShowAgain() {
  model::TBasicElement* d = fData;
  fData = nullptr;
  ReplaceCurrentData(d);
}

void TRigidBodyForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TRigidBodyData* d = Data();
  // Text that failed the base check, or that was not changed, is not stored.
  if (!e || !d || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  // Tags 8 to 10 become coordinates 1 to 3, and tags 1 to 7 become Inert indices 0 to 6. A
  // different tag leaves before the data is marked as modified.
  if (e->Tag >= 8 && e->Tag <= 10)
    d->SetRCenter(e->Tag - 7, e->Text());
  else if (e->Tag >= 1 && e->Tag <= 7)
    d->Inert[size_t(e->Tag - 1)] = e->Text();
  else
    return;
  // The texts were replaced, so the numbers derived from them are brought up to date before the
  // change is announced.
  d->RefreshNumeric();
  SetModifiedControl(e);
  SetDataModification(true);
}

void TRigidBodyForm::comboGOChange(TObject*) {
  model::TBody* body = Body();
  if (!body || NewDataInit) return;
  const int item = comboGO->ItemIndex();
  if (item == body->GOIndex() + 1) return;
  // Combo row 0 becomes -1, which means no picture.
  body->SetGOIndex(item - 1);
  // Automatic inertia depends on the picture, so the new choice calls for a fresh calculation and
  // new texts in the edits.
  if (Data()->GetAutoCalcInertia()) ShowAgain();
  SetDataModification(true);
}

// A handler in OnPopupMenu takes the place of the menu on screen; without one it opens at the
// mouse position.
void TRigidBodyForm::Popup(ui::TPopupMenu* Menu) {
  if (OnPopupMenu) {
    OnPopupMenu(Menu);
    return;
  }
  const QPoint at = QCursor::pos();
  Menu->Popup(at.x(), at.y());
}

// Without a picture the button offers the kinds to create, and with one it moves the editor to
// that picture. The second road needs the editor host and does nothing without it.
void TRigidBodyForm::btnGOClick(TObject*) {
  model::TBody* body = Body();
  if (!body) return;
  if (body->GOIndex() < 0) {
    Popup(puGO);
    return;
  }
  if (!fWizardForm) return;
  fWizardForm->TreeSelectNode(GraphicObjectsGroup, body->GOIndex());
  // Raised only by cbAutoCalcInertiaClick around its call, so an ordinary click stops at the
  // picture's form.
  if (!ToMaterial) return;
  // The material page of the picture's element form.
  if (auto* go = dynamic_cast<TGOForm*>(fWizardForm->GroupForm(GraphicObjectsGroup)))
    if (go->GrEForm) go->GrEForm->pcGE->SetActivePage(go->GrEForm->tsMaterial);
}

// Creates a picture with one element of the given kind, names it after the body and assigns it.
// Returns null, with nothing created, when there is no body or the body has no owner object.
// Editor may be null; then just the tree node is left out.
graphics::TGraphicObject* AddBodyPicture(model::TBody* Body, int Kind, IEditorHost* Editor) {
  model::TZQCustomObject* m = Body ? Body->ElOwner() : nullptr;
  if (!m) return nullptr;
  auto* go = new graphics::TGraphicObject(m);
  go->SetName(Body->Name());
  auto* ge = new graphics::TGraphicElement(m);
  ge->SetGrElementType(Kind);
  go->GEList.Add(ge);
  ge->GetDataGraphElem(true);
  m->GOList.Add(go);
  // The index is taken after the add: with two pictures already in the list, the new one gets
  // index 2, and the body refers to it by that same number.
  go->IndexInList = m->GOList.Count() - 1;
  Body->SetGOIndex(m->GOList.Count() - 1);
  if (Editor) Editor->TreeAddNode(GraphicObjectsGroup, go->Name());
  return go;
}

void TRigidBodyForm::AddGO(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!item || !AddBodyPicture(Body(), int(item->Tag), fWizardForm)) return;
  ShowAgain();
  SetDataModification(true);
}

void TRigidBodyForm::cbAutoCalcInertiaClick(TObject*) {
  model::TRigidBodyData* d = Data();
  model::TBody* body = Body();
  if (!d || NewDataInit || cbAutoCalcInertia->Checked() == d->GetAutoCalcInertia()) return;
  // Takes the tick back without storing anything. The guard makes the click handler return at once
  // if setting the box raises its event.
  auto uncheck = [this] {
    const bool was = NewDataInit;
    NewDataInit = true;
    cbAutoCalcInertia->SetChecked(false);
    NewDataInit = was;
  };
  // The picture is examined only when the calculation is being switched on for an existing body;
  // switching it off goes straight to the model.
  if (cbAutoCalcInertia->Checked() && body) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(body->ElementGO());
    if (!go) {
      const int answer = base::ShowProgramMessage(expr::LocalisedText(684, body->Name()),
                                                  base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false);
      // The box is cleared whatever the answer, since the calculation cannot start yet. Yes then
      // leads to btnGOClick, where the user can create or open a picture.
      uncheck();
      if (answer == ui::mrYes) btnGOClick(btnGO);
      return;
    }
    if (!go->CanAutoCalcInertia()) {
      const int answer = base::ShowProgramMessage(expr::LocalisedText(685, body->Name()),
                                                  base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false);
      uncheck();
      if (answer == ui::mrYes) {
        // The flag sends btnGOClick on to the material page, and it is lowered right after so that
        // later clicks do not go there.
        ToMaterial = true;
        btnGOClick(btnGO);
        ToMaterial = false;
      }
      return;
    }
  }
  d->SetAutoCalcInertia(cbAutoCalcInertia->Checked());
  // Loads the data again, which calculates the inertia when switched on and sets the edits to
  // read-only or editable.
  ShowAgain();
  SetModifiedControl(cbAutoCalcInertia);
  SetDataModification(true);
}

void TRigidBodyForm::ceAddedMassButtonClick(TObject*) {
  model::TRigidBodyData* d = Data();
  if (!d) return;
  // The dialog lives only within this call. A handler in OnAddedMassDialog replaces ShowModal and
  // must neither delete the dialog nor keep the pointer.
  auto* dialog = new TAddedMassForm(this);
  dialog->OwnerForm = this;
  dialog->SetWizardForm(fWizardForm);
  dialog->SetDataOwner(fDataOwner);
  dialog->SetlBody(d);
  dialog->SetCaption(base::LocalisedStrings(1599));
  if (OnAddedMassDialog)
    OnAddedMassDialog(dialog);
  else
    dialog->ShowModal();
  delete dialog;
  // The dialog may have added or removed the masses, so the phrase is read from the data again.
  ShowAddedMassState();
}

void TRigidBodyForm::chkVisibleClick(TObject*) {
  model::TBody* body = Body();
  if (!body || NewDataInit || chkVisible->Checked() == body->BodyVisible) return;
  body->BodyVisible = chkVisible->Checked();
  SetModifiedControl(chkVisible);
  SetDataModification(true);
  // Done after the model has changed, so that the tree draws its icons from the new visibility.
  if (fWizardForm) fWizardForm->TreeRefreshIcons();
}

// Ignores bodies other than the one shown. The list is filled again and row 0 selected under the
// guard, so that comboGOChange does not take this for the user's choice.
void TRigidBodyForm::OnBodyImageDelete(model::TBasicElement* Element) {
  if (!Element || Element != Body()) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  FillGOCombo();
  comboGO->SetItemIndex(0);
  NewDataInit = was;
  SetDataModification(true);
}

}  // namespace zq::forms
