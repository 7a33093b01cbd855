// The subsystem form: identifier, scene, external state, placement.

#include "forms/subsystems/SingleSSForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "forms/ElemListFrm.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Format.h"

namespace zq::forms {

using controls::Make;
using controls::MakeTopGroup;
using controls::MakeLabel;

namespace {

// Numbers of texts in the localised string table. The first two are used as Format patterns with
// one argument each.
enum : int { txtDataOK = 774, txtIdentifierTaken = 775, txtYes = 109, txtNo = 110, txtSubsystem = 428 };

// Makes one edit of the two shift groups. The Tag, from 1 to 6, is what edConstExprExit later
// turns into a place in ssPosition; the text stays an expression and isn't turned into a number
// here.
base::TZqEdit* MakeShiftEdit(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag, int Top,
                             const std::string& Hint) {
  auto* e = Make<base::TZqEdit>(Form, Parent, Name);
  e->SetBounds(28, Top, 200, 21);
  e->Tag = Tag;
  e->SetHint(Hint);
  e->ShowHint = true;
  Form->WireExprEdit(e, base::etAdvancedConst);
  return e;
}

ui::TPanel* MakePanel(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, ui::TAlign Align,
                      int Height) {
  auto* p = Make<ui::TPanel>(Form, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  p->SetAlign(Align);
  // Controls aligned to the top are stacked by their Top value, so a large one puts the new panel
  // below those already there. Without it the order on the page could differ from the order of
  // creation.
  if (Align == ui::alTop) p->SetTop(10000);
  p->SetHeight(Height);
  return p;
}

}  // namespace

// Builds the page in a fixed order: the button panel, the three tabs, then the contents of each
// tab. Handlers find their model slot by the control's Tag, so the Tags set here and the index
// arithmetic in the handlers must agree.
TSingleSSForm::TSingleSSForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("SingleSSForm");
  SetCaption("SingleSSForm");
  SetBounds(0, 0, 340, 420);

  // Docked to the bottom edge, while the page control takes the client area that remains.
  Panel1 = MakePanel(this, PanelData, "Panel1", ui::alBottom, 34);
  btnOpenInWizard = Make<ui::TButton>(this, Panel1, "btnOpenInWizard");
  btnOpenInWizard->SetCaption("Редактировать");
  btnOpenInWizard->SetHint("Открыть подсистему в отдельном окне для редактирования");
  btnOpenInWizard->ShowHint = true;
  btnOpenInWizard->SetBounds(110, 5, 120, 25);
  btnOpenInWizard->OnClick = [this](TObject* s) { Guarded([&] { btnSeparateOpenClick(s); }); };

  PageControl = Make<ui::TPageControl>(this, PanelData, "PageControl");
  PageControl->SetAlign(ui::alClient);
  tsGeneral = PageControl->AddPage("Общие");
  tsGeneral->SetName("tsGeneral");
  tsPosition = PageControl->AddPage("Положение");
  tsPosition->SetName("tsPosition");
  tsIdentifiers = PageControl->AddPage("Идентификаторы");
  tsIdentifiers->SetName("tsIdentifiers");

  // ---- general page
  PanelIdent = MakePanel(this, tsGeneral, "PanelIdent", ui::alTop, 30);
  lbSSIdent = MakeLabel(this, PanelIdent, "lbSSIdent", "Идентификатор:", 6, 8, 100);
  edSSIdent = Make<ui::TEdit>(this, PanelIdent, "edSSIdent");
  edSSIdent->SetBounds(110, 4, 180, 21);
  edSSIdent->SetHint("Уникальный идентификатор подсистемы");
  edSSIdent->ShowHint = true;
  WireFunctionNameEdit(edSSIdent);
  chkSceneImage = Make<ui::TCheckBox>(this, tsGeneral, "chkSceneImage");
  chkSceneImage->SetCaption("Отрисовывать сцену");
  chkSceneImage->SetHint("Изображение сцены, назначенной в подсистеме");
  chkSceneImage->ShowHint = true;
  chkSceneImage->SetAlign(ui::alTop);
  // Same device as in MakePanel: the box goes under the identifier panel.
  chkSceneImage->SetTop(10000);
  chkSceneImage->SetHeight(24);
  chkSceneImage->OnClick = [this](TObject* s) { Guarded([&] { chkSceneImageClick(s); }); };

  PanelQorn = MakePanel(this, tsGeneral, "PanelQorn", ui::alTop, 110);
  lbDataOK = MakeLabel(this, PanelQorn, "lbDataOK", "", 6, 4, 280);
  lbParentName = MakeLabel(this, PanelQorn, "lbParentName", "Предок:", 6, 26, 60);
  edParentName = Make<ui::TEdit>(this, PanelQorn, "edParentName");
  edParentName->SetReadOnly(true);
  edParentName->ShowHint = true;
  edParentName->SetBounds(70, 22, 250, 21);
  PanelConvertToIncluded = MakePanel(this, PanelQorn, "PanelConvertToIncluded", ui::alBottom, 56);
  lbSubsystem = MakeLabel(this, PanelConvertToIncluded, "lbSubsystem", "Подсистема защищена", 6, 4, 200);
  btnConvert = Make<ui::TButton>(this, PanelConvertToIncluded, "btnConvert");
  btnConvert->SetCaption("Преобразовать во включенную");
  btnConvert->SetHeight(25);
  btnConvert->OnClick = [this](TObject* s) { Guarded([&] { btnConvertClick(s); }); };
  // The verification result and the parent's name concern external subsystems alone, so they start
  // hidden and VerifyData shows them when that kind is met.
  lbDataOK->SetVisible(false);
  lbParentName->SetVisible(false);
  edParentName->SetVisible(false);
  lbSubsystem->SetVisible(false);

  // ---- position page
  gbShift = MakeTopGroup(this, tsPosition, "gbShift", "Сдвиг", 96);
  gbRotation = MakeTopGroup(this, tsPosition, "gbRotation", "Поворот", 96);
  gbTranslation2 = MakeTopGroup(this, tsPosition, "gbTranslation2", "Сдвиг после поворота", 96);
  const char* letters[3] = {"x:", "y:", "z:"};
  const char* axisNames[3] = {"X", "Y", "Z"};
  // Pointers to the members let one loop create the controls of all three axes and store each in
  // its own field.
  base::TZqEdit** first[3] = {&edTranslX, &edTranslY, &edTranslZ};
  base::TZqEdit** second[3] = {&edTranslX2, &edTranslY2, &edTranslZ2};
  ui::TComboBox** axes[3] = {&cbRot1, &cbRot2, &cbRot3};
  base::TZqRXSpinEdit** angles[3] = {&seAngle1, &seAngle2, &seAngle3};
  // Each pass makes one row in all three groups. For i = 1 the row stands at 43 and the shift
  // edits get Tags 2 and 5, which lead to ssPosition[1] and ssPosition[4]; the axis list and the
  // angle get Tag 2, for slot 1.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    const int top = 18 + 25 * i;
    const std::string hint = std::string("Сдвиг элемента вдоль ") + axisNames[i];
    ui::TLabel* l = MakeLabel(this, gbShift, "lbShift" + n, letters[i], 8, top + 3, 18);
    *first[i] = MakeShiftEdit(this, gbShift, std::string("edTransl") + axisNames[i], i + 1, top, hint);
    // The edit's pointer is copied into the handler, because the local array it is read from is
    // gone by the time of a click.
    l->OnClick = [this, e = *first[i]](TObject*) { LabelSetFocus(e); };
    l = MakeLabel(this, gbTranslation2, "lbShift2" + n, letters[i], 8, top + 3, 18);
    *second[i] = MakeShiftEdit(this, gbTranslation2, std::string("edTransl") + axisNames[i] + "2", i + 4, top, hint);
    l->OnClick = [this, e = *second[i]](TObject*) { LabelSetFocus(e); };
    ui::TComboBox* c = Make<ui::TComboBox>(this, gbRotation, "cbRot" + n);
    c->SetStyle(ui::csDropDownList);
    c->SetBounds(8, top, 44, 21);
    for (const char* item : axisNames) c->Items().Add(item);
    // One-based, like the shift edits' Tags; cbRot1Change takes one off to reach the model's slot.
    c->Tag = i + 1;
    c->SetHint("Ось поворота");
    c->ShowHint = true;
    c->OnChange = [this](TObject* s) { Guarded([&] { cbRot1Change(s); }); };
    WireComboBox(c);
    *axes[i] = c;
    auto* se = Make<base::TZqRXSpinEdit>(this, gbRotation, "seAngle" + n);
    se->SetValueType(ui::vtFloat);
    se->SetDecimal(8);
    se->SetIncrement(10);
    se->Tag = i + 1;
    se->SetHint("Угол поворота (градусы)");
    se->ShowHint = true;
    se->SetBounds(58, top, 160, 21);
    WireSpinEdit(se, true);
    // Assigned after WireSpinEdit so that this handler is the one left in place. It calls the base
    // handler itself.
    se->OnChange = [this](TObject* s) { Guarded([&] { SpinEditChanged(s); }); };
    *angles[i] = se;
  }

  // ---- identifier page
  PanelSubsList = MakePanel(this, tsIdentifiers, "PanelSubsList", ui::alTop, 28);
  ceSubsystem = Make<ui::TComboEdit>(this, PanelSubsList, "ceSubsystem");
  ceSubsystem->SetReadOnly(true);
  ceSubsystem->SetBounds(4, 3, 280, 21);
  ceSubsystem->ShowHint = true;
  ceSubsystem->OnButtonClick = [this](TObject* s) { Guarded([&] { ceSubsystemButtonClick(s); }); };
  // The text is read-only, so a click on it opens the same list as the button does.
  ceSubsystem->OnClick = [this](TObject* s) { Guarded([&] { ceSubsystemButtonClick(s); }); };
  // The identifier window is created with this form as owner, and only its panel is shown, moved
  // into the tab. It edits the list given to SetIdentifierList directly, so that list must outlive
  // its display.
  IdentifierForm = new model::TIdentifierForm(this);
  IdentifierForm->SetMode(model::imIntegrator);
  IdentifierForm->ParentPanel->SetParent(tsIdentifiers);
  IdentifierForm->ParentPanel->SetAlign(ui::alClient);
  IdentifierForm->miReadFromSubs->SetVisible(false);
  IdentifierForm->IDENTMESSAGE->SetVisible(false);
  IdentifierForm->onChangeEx = [this](TObject* s) { Guarded([&] { IdentifiersChanged(s); }); };
  // Guarded takes a body without a result, so the answer is carried out through r, which stays
  // false unless the call sets it.
  IdentifierForm->OnEquate = [this](const std::string& n, double v, model::TIdentifier* i) {
    bool r = false;
    Guarded([&] { r = IdentEquate(n, v, i); });
    return r;
  };
  IdentifierForm->OnEquateSelected = [this](const std::string& n, double v, model::TIdentifier* i) {
    bool r = false;
    Guarded([&] { r = IdentEquateSelected(n, v, i); });
    return r;
  };

  // FormCreate
  PageControl->SetActivePageIndex(0);
}

TSingleSSForm::~TSingleSSForm() {
  // The pop-up list shows the tree held in SubsNameList, so it has to go before that tree is freed
  // at the end.
  delete ElemListForm;
  ElemListForm = nullptr;
  // The window lets go of the list it shows before the models go.
  if (IdentifierForm) IdentifierForm->SetIdentifierList(nullptr);
  FreeElementTreeList(SubsNameList);
}

model::TZQMBSObject* TSingleSSForm::SubModel() const { return dynamic_cast<model::TZQMBSObject*>(fData); }

// The element that holds the sub-model, reached by the back pointer. It can be null for a
// sub-model without an element, and VerifyData then treats the kind as ssNoType.
model::TSubsystem* TSingleSSForm::SubsElement() const {
  model::TZQMBSObject* m = SubModel();
  return m ? m->fOwnerSubsystem : nullptr;
}

// Maps Tags 1 to 3 to the shift before the rotation and 4 to 6 to the one after it, in the order
// of ssPosition. Any other Tag gives null.
base::TZqEdit* TSingleSSForm::ShiftEdit(int Tag) const {
  base::TZqEdit* edits[6] = {edTranslX, edTranslY, edTranslZ, edTranslX2, edTranslY2, edTranslZ2};
  return Tag >= 1 && Tag <= 6 ? edits[Tag - 1] : nullptr;
}

// ---------------------------------------------------------------- showing

void TSingleSSForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call sets the element first; data that is no sub-model leaves the controls below as
  // they were.
  TDataForm::SetCurrentData(Value);
  model::TZQMBSObject* m = SubModel();
  if (!m) return;
  const bool wasInit = NewDataInit;
  // Filling the controls must not count as editing: several handlers return while this flag is
  // set. The former value comes back at the end, so nested calls stay protected.
  NewDataInit = true;
  // The scene can be switched only where one is assigned, that is where its number isn't negative.
  chkSceneImage->SetEnabled(m->SceneID() >= 0);
  for (int tag = 1; tag <= 6; ++tag) {
    ShiftEdit(tag)->SetText(m->ssPosition[size_t(tag - 1)]);
    SetCExprHint(ShiftEdit(tag));
  }
  auto* mbsSub = dynamic_cast<model::TMBSSubsystem*>(m);
  // Only TMBSSubsystem carries the flag; for other sub-models the box is shown unticked.
  chkSceneImage->SetChecked(mbsSub && mbsSub->SceneVisible);
  ui::TComboBox* axes[3] = {cbRot1, cbRot2, cbRot3};
  base::TZqRXSpinEdit* angles[3] = {seAngle1, seAngle2, seAngle3};
  for (int i = 0; i < 3; ++i) {
    // Axes are numbered from 1 in the model and from 0 in the list: axis 3 selects item 2, "Z",
    // and a 0 selects nothing.
    axes[i]->SetItemIndex(m->AxisIndicies[size_t(i)] - 1);
    angles[i]->SetValue(m->Angles[size_t(i)]);
  }
  if (m->ObjectIdentifier().empty()) m->SetObjectIdentifier("Subs1");
  // Read back from the model, since SetObjectIdentifier may keep another name than the one it was
  // given.
  edSSIdent->SetText(m->ObjectIdentifier());
  VerifyData();
  // The form owns this tree through a plain pointer: the old one is freed here, and release()
  // hands over the new one, which the next call or the destructor frees.
  FreeElementTreeList(SubsNameList);
  SubsNameList = m->GetSubsNameList(true).release();
  // With no nested subsystems there is nothing to choose between, so the selector is hidden.
  PanelSubsList->SetVisible(m->SubsList.Count() > 0);
  // The identifier page starts with the sub-model itself until another one is chosen from the
  // list.
  FIdentSelectedSub = m;
  IdentifierForm->SetIdentifierList(m->IdentifierList.get());
  ceSubsystem->SetText(m->Name());
  NewDataInit = wasInit;
}

// Sets which controls of the general page apply to the subsystem's kind. For an external one it
// also runs the model's check and shows the outcome with the parent's path.
void TSingleSSForm::VerifyData() {
  model::TZQMBSObject* m = SubModel();
  model::TSubsystem* s = SubsElement();
  if (!m) return;
  const model::TSubsystemType kind = s ? s->SubsType() : model::ssNoType;
  if (kind != model::ssMBSExternal) {
    edParentName->SetVisible(false);
    lbParentName->SetVisible(false);
    btnConvert->SetVisible(false);
    lbDataOK->SetVisible(false);
    // A flexible ANCF body has no button for a separate window; the external kind loses it too,
    // further down.
    Panel1->SetVisible(kind != model::ssANCFBody);
    return;
  }
  Panel1->SetVisible(false);
  lbSubsystem->SetVisible(false);
  lbDataOK->SetVisible(true);
  TStringList lists;
  // Must run before the caption is built, which reads DataOK. The messages gathered in the list
  // aren't shown here.
  m->Verify(lists, "", nullptr);
  lbDataOK->SetCaption(Format(base::LocalisedStrings(txtDataOK), {base::LocalisedStrings(m->DataOK ? txtYes : txtNo)}));
  btnConvert->SetAlign(ui::alBottom);
  lbParentName->SetVisible(true);
  edParentName->SetVisible(true);
  std::string parent;
  if (auto* ext = dynamic_cast<model::TMBSSubsystem*>(m)) parent = ext->GetParentPath() + "\\" + ext->ParentName;
  edParentName->SetText(parent);
  edParentName->SetHint(parent);
  // A protected sub-model can't be converted to an included one from this form.
  btnConvert->SetVisible(!m->fIsProtected);
}

// ---------------------------------------------------------------- editing

void TSingleSSForm::Replace() {
  model::TZQMBSObject* m = SubModel();
  if (!m) return;
  // The owner is refreshed before the positions are computed: first the sub-model's own placement,
  // then the system's. A sub-model without such an owner skips the refresh and still gets its
  // positions.
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(m->ElOwner())) owner->Refresh(true);
  m->CalcSSPosition();
  m->CalcSystemPosition(false, nullptr);
}

void TSingleSSForm::edConstExprExit(TObject* Sender) {
  // The base handler checks the expression and leaves the outcome in the shared
  // IdentifierCheckResult. It has to be read right after this call, before another check
  // overwrites it; a nonzero code keeps the text out of the model.
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TZQMBSObject* m = SubModel();
  if (!edit || !m || expr::IdentifierCheckResult.Code != 0) return;
  const int tag = edit->Tag;
  if (tag < 1 || tag > 6) return;
  const std::string text = edit->Text();
  // Texts are compared, not values, so changing "1" to "1.0" counts as an edit.
  if (text == m->ssPosition[size_t(tag - 1)]) return;
  m->ssPosition[size_t(tag - 1)] = text;
  // Keeps the base form's remembered text in step with what was just accepted.
  OldTextData = text;
  Replace();
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TSingleSSForm::edFunctionNameExit(TObject* Sender) {
  // As with the shift edits, the base call does the syntax check. Other name edits wired to the
  // same handler end at the test below.
  TDataForm::edFunctionNameExit(Sender);
  model::TZQMBSObject* m = SubModel();
  if (Sender != edSSIdent || !m || expr::IdentifierCheckResult.Code != 0) return;
  const std::string typed = Trim(edSSIdent->Text());
  if (typed == m->ObjectIdentifier()) return;
  m->SetObjectIdentifier(typed);
  // The model can refuse a well-formed name, for instance one already taken. The refusal shows
  // only by reading the name back, after which the edit returns to the name the model kept.
  if (m->ObjectIdentifier() != typed) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(txtIdentifierTaken), {typed}), base::mtError,
                             {base::mbOK}, 0, false);
    edSSIdent->SetText(m->ObjectIdentifier());
  }
  SetModifiedControl(edSSIdent);
  SetDataModification(true);
}

void TSingleSSForm::cbRot1Change(TObject* Sender) {
  auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
  model::TZQMBSObject* m = SubModel();
  if (NewDataInit || !combo || !m || combo->Tag < 1 || combo->Tag > 3) return;
  // Choosing "Y", item 1, stores axis 2, the reverse of the conversion in SetCurrentData.
  m->AxisIndicies[size_t(combo->Tag - 1)] = combo->ItemIndex() + 1;
  // Both positions are recomputed directly, without the owner's refresh that Replace makes.
  m->CalcSSPosition();
  m->CalcSystemPosition(false, nullptr);
  SetModifiedControl(combo);
  SetDataModification(true);
}

void TSingleSSForm::SpinEditChanged(TObject* Sender) {
  TDataForm::SpinEditChanged(Sender);
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TZQMBSObject* m = SubModel();
  // Only changes made with the spin buttons are taken here, each a step of 10 degrees; other
  // changes of the value return without touching the model.
  if (NewDataInit || !spin || !m || !spin->ButtonUsed || spin->Tag < 1 || spin->Tag > 3) return;
  const double value = spin->Value();
  // An unchanged angle avoids a recalculation and a false modification mark.
  if (value == m->Angles[size_t(spin->Tag - 1)]) return;
  m->Angles[size_t(spin->Tag - 1)] = value;
  SetModifiedControl(spin);
  Replace();
  SetDataModification(true);
}

void TSingleSSForm::chkSceneImageClick(TObject*) {
  if (NewDataInit) return;
  // The flag exists only in TMBSSubsystem, so for other sub-models a click changes nothing.
  auto* m = dynamic_cast<model::TMBSSubsystem*>(SubModel());
  if (!m) return;
  m->SceneVisible = chkSceneImage->Checked();
  SetModifiedControl(chkSceneImage);
  SetDataModification(true);
}

// Chooses the object to open. When the owning form holds a subsystem element, that element's
// current sub-model takes precedence over the one shown here, and if it has none nothing opens. A
// subscriber to OnShowSubsystem replaces the editor's own window rather than adding to it.
void TSingleSSForm::btnSeparateOpenClick(TObject*) {
  model::TZQMBSObject* m = SubModel();
  if (OwnerForm)
    if (auto* s = dynamic_cast<model::TSubsystem*>(OwnerForm->cData()))
      m = dynamic_cast<model::TZQMBSObject*>(s->SubSystem());
  if (!m) return;
  if (OnShowSubsystem)
    OnShowSubsystem(m);
  else if (IEditorHost* editor = WizardForm())
    editor->ShowSubsystem(m);
}

void TSingleSSForm::btnConvertClick(TObject*) {
  model::TZQMBSObject* m = SubModel();
  model::TSubsystem* s = SubsElement();
  if (!m || !s) return;
  // The kind alone changes: the sub-model stays with its element.
  s->fSubsType = model::ssMBSIncluded;
  // The owning form is refreshed with the element when it is the one it shows; otherwise this form
  // is refreshed with the sub-model. The new kind must already be set, as the controls depend on
  // it.
  if (OwnerForm && OwnerForm->cData() == s) OwnerForm->ReplaceCurrentData(s);
  else ReplaceCurrentData(m);
  edParentName->SetVisible(false);
  lbParentName->SetVisible(false);
  // The owner rebuilds its body list before the positions are computed from it, and is itself
  // marked as modified, since the kind belongs to the element and not to the sub-model.
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(m->ElOwner())) {
    owner->OnBodyListChanged();
    owner->CalcSystemPosition(false, nullptr);
    owner->SetModified(true);
  }
  if (OnRepaintView)
    OnRepaintView();
  else if (IEditorHost* editor = WizardForm())
    editor->RepaintView();
  if (auto* list = dynamic_cast<TDataListForm*>(OwnerForm)) list->SetDataIconModified(true);
  // Identifiers of an included subsystem can be edited, so the identifier window leaves its
  // read-only mode.
  SetSSExternal(false);
}

// ---------------------------------------------------------------- identifier page

void TSingleSSForm::SetSSExternal(bool Value) {
  // Only the flag and the window's mode change here; the subsystem's kind in the model is set by
  // btnConvertClick.
  fSSExternal = Value;
  if (IdentifierForm) IdentifierForm->SetMode(Value ? model::imReadOnly : model::imIntegrator);
}

void TSingleSSForm::SetIdentSelectedSub(model::TZQCustomObject* Value) {
  FIdentSelectedSub = Value;
  // A null clears the selection but leaves the last name and list on display.
  if (!Value) return;
  std::string name = Value->Name();
  // Nested sub-models may share a short name, so the full name is shown where the object has one.
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value)) name = mbs->GetObjectFullName(false);
  ceSubsystem->SetText(name);
  ceSubsystem->SetHint(base::LocalisedStrings(txtSubsystem) + ": " + name);
  // From here on the window edits the chosen sub-model's list, not that of the form's own data.
  IdentifierForm->SetIdentifierList(Value->IdentifierList.get());
}

void TSingleSSForm::ceSubsystemButtonClick(TObject*) {
  if (!SubsNameList) return;
  // At most one pop-up list exists: an earlier one is removed before the next is made.
  delete ElemListForm;
  ElemListForm = new TElemListFrm(this);
  ElemListForm->SetElemList(SubsNameList, false);
  ElemListForm->SetComboOwner(ceSubsystem);
  const ui::TPoint at = ceSubsystem->ClientToScreen({-2, -2});
  // The origin is shifted by two pixels to meet the box's border, and adding its height puts the
  // list directly below it. The list is never narrower than the box.
  ElemListForm->SetPosition(at.X, at.Y + ceSubsystem->Height());
  if (ElemListForm->Width() < ceSubsystem->Width()) ElemListForm->SetWidth(ceSubsystem->Width());
  ElemListForm->SetSelected(FIdentSelectedSub);
  ElemListForm->OnSelectElement = [this](TObject* s, bool& close) { Guarded([&] { SubsystemChosen(s, close); }); };
  // The list window can be destroyed on its own, by closing. Clearing the pointer then keeps the
  // next opening and the destructor from deleting it twice.
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  ElemListForm->Show();
}

void TSingleSSForm::SubsystemChosen(TObject* Sender, bool& ShouldClose) {
  auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
  ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
  // The node holds an untyped pointer, so it is first taken as a TObject, which is what the tree
  // must store, and only then checked for its real class.
  auto* chosen = node ? dynamic_cast<model::TZQMBSObject*>(static_cast<TObject*>(node->Data)) : nullptr;
  // Without a usable choice ShouldClose keeps its value and the selection stays as it was.
  if (!chosen) return;
  SetIdentSelectedSub(chosen);
  ShouldClose = true;
}

void TSingleSSForm::IdentifiersChanged(TObject*) {
  model::TZQMBSObject* m = SubModel();
  if (!m) return;
  // The sub-model is recalculated first and its owner after it, so that the owner works with the
  // new identifier values.
  m->Refresh(true);
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(m->ElOwner())) owner->Refresh(true);
  SetDataModification(true);
}

bool TSingleSSForm::IdentEquate(const std::string& Name, double Value, model::TIdentifier*) {
  model::TZQMBSObject* m = SubModel();
  // A name the sub-model doesn't have changes nothing, and the data isn't marked as modified.
  if (!m || !m->IdentifierList || !m->IdentifierList->FindByName(Name)) return false;
  m->SetIdentValue(Name, Value, false);
  if (IEditorHost* editor = WizardForm()) editor->RefreshIdentifierList();
  if (auto* owner = dynamic_cast<model::TZQMBSObject*>(m->ElOwner())) owner->Refresh(true);
  SetDataModification(true);
  return false;
}

bool TSingleSSForm::IdentEquateSelected(const std::string& Name, double Value, model::TIdentifier* Ident) {
  model::TZQMBSObject* m = SubModel();
  auto* owner = m ? dynamic_cast<model::TZQMBSObject*>(m->ElOwner()) : nullptr;
  // Gives the value to similar identifiers throughout the owner, not just in this sub-model. If
  // the call reports no success, there is no refresh and no modification mark.
  if (!owner || !model::SetSimilarIdentifiersValue(owner, Name, Value, Ident, false)) return false;
  owner->Refresh(true);
  SetDataModification(true);
  // The editor's identifier list is refreshed only if this sub-model has an identifier of that
  // name.
  if (m->IdentifierList && m->IdentifierList->FindByName(Name))
    if (IEditorHost* editor = WizardForm()) editor->RefreshIdentifierList();
  return false;
}

}  // namespace zq::forms
