// The cam form: the cam profile on body 1 (an element of its picture or a
// curve of its own), its normal and turn, and the follower on body 2 with
// its contact kind, plane normal and contact texts.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/TwoPointForm.h"
#include "forms/bodies/BodyControls.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

using numerics::TVector3;

namespace {

// Builds one captioned text field for a cam parameter. The Tag given here is what edConstExprExit
// switches on to find the model field, so the five fields made this way must keep distinct tags
// from 1 to 5 that agree with that switch.
base::TZqEdit* CamEdit(TDataForm* Form, ui::TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                       int Tag, int Top) {
  return kind::MakeLabeledEdit(Form, Parent, {Name, Caption, Hint, Tag, Top}, 150, 2162);
}

}  // namespace

// Builds both pages once and wires the handlers; no model data is read here. The controls stay
// without values until SetCurrentData loads a cam, which is why the handlers that edit data first
// ask Cam() for a non-null result.
TCamForm::TCamForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("CamForm");
  SetBounds(0, 0, 380, 400);
  PageControl1 = controls::Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  PageControl1->OnChange = [this](TObject* s) { Guarded([&] { PageControl1Change(s); }); };
  TabSheet1 = kind::MakeSheet(this, PageControl1, "TabSheet1", "Кулачок");
  tsPiston = kind::MakeSheet(this, PageControl1, "tsPiston", "Поршень");

  // ---- cam
  rgCamProfileType = controls::Make<ui::TRadioGroup>(this, TabSheet1, "rgCamProfileType");
  rgCamProfileType->SetCaption("Выбор профиля");
  // The order of the entries is part of the logic: index 0 means CamProfileFromBodyGo is true and
  // index 1 means it is false, both when SetCurrentData fills the group and when
  // rgCamProfileTypeClick reads it back.
  for (const char* s : {"По графическому образу тела", "Задан отдельно"}) rgCamProfileType->Items().Add(s);
  rgCamProfileType->SetBounds(4, 170, 350, 60);
  rgCamProfileType->OnClick = [this](TObject* s) { Guarded([&] { rgCamProfileTypeClick(s); }); };
  PanelForUserProfile = kind::MakePlainPanel(this, TabSheet1, "PanelForUserProfile");
  PanelForUserProfile->SetBounds(0, 230, 360, 4);
  PanelForBodyGo = kind::MakePlainPanel(this, TabSheet1, "PanelForBodyGo");
  PanelForBodyGo->SetBounds(0, 0, 360, 28);
  controls::MakeLabel(this, PanelForBodyGo, "lbCamProfile", "Профиль:", 8, 5, 100);
  cbCamProfile = controls::Make<ui::TComboBox>(this, PanelForBodyGo, "cbCamProfile");
  cbCamProfile->SetStyle(ui::csDropDownList);
  cbCamProfile->SetBounds(110, 2, 230, 21);
  cbCamProfile->OnChange = [this](TObject* s) { Guarded([&] { cbCamProfileChange(s); }); };
  controls::MakeLabel(this, TabSheet1, "lbNormal1", "Нормаль:", 8, 35, 100);
  cbVector1 = kind::MakeAxisCombo(this, TabSheet1, "cbVector1", 1);
  PanelForNormal = kind::MakePlainPanel(this, tsPiston, "PanelForNormal");
  PanelForNormal->SetBounds(0, 150, 360, 56);
  // The normal belongs to the plane contact alone, so its panel starts hidden and SetlPistonType
  // shows it when that kind is chosen. The roller panel below is handled the same way.
  PanelForNormal->SetVisible(false);
  controls::MakeLabel(this, PanelForNormal, "lbNormal", "Нормаль:", 8, 5, 100);
  cbVector2 = kind::MakeAxisCombo(this, PanelForNormal, "cbVector2", 2);
  const char* names[6] = {"edEX1", "edEY1", "edEZ1", "edEX2", "edEY2", "edEZ2"};
  // The first pass builds the row for the cam's normal on TabSheet1, the second the row for the
  // follower's normal on PanelForNormal. Both lists share cbVector1Change, which tells them apart
  // by Tag.
  for (int v = 0; v < 2; ++v) {
    ui::TComboBox* c = v == 0 ? cbVector1 : cbVector2;
    c->SetBounds(110, v == 0 ? 32 : 2, 200, 21);
    c->OnChange = [this](TObject* s) { Guarded([&] { cbVector1Change(s); }); };
    for (int i = 0; i < 3; ++i) {
      auto* e = controls::Make<base::TZqEdit>(this, v == 0 ? static_cast<ui::TWinControl*>(TabSheet1) : PanelForNormal,
                                               names[v * 3 + i]);
      // Tags run from 1 to 6 across both rows, and edNumericExprExit turns them back into a vector
      // and a component. The text fields use tags 1 to 5 as well, but those are read in
      // edConstExprExit, so the two numberings do not meet.
      e->Tag = v * 3 + i + 1;
      e->SetBounds(8 + 112 * i, v == 0 ? 58 : 28, 108, 21);
      WireExprEdit(e, base::etNumeric);
      edV[v * 3 + i] = e;
    }
  }
  btnCancelDrag = controls::MakeCaptioned<ui::TSpeedButton>(
      this, PanelForNormal, "btnCancelDrag", "", "Определить по графическому образу\r\n(нормаль к плоскости)", 316, 2,
      22, 22);
  btnCancelDrag->SetIconName("edit-select");
  // A non-zero group index makes the speed button stay pressed after a click, and AllowAllUp lets
  // it be released although it has no partner in the group. The pressed state then shows that
  // picking is on.
  btnCancelDrag->GroupIndex = 21;
  btnCancelDrag->AllowAllUp = true;
  btnCancelDrag->OnClick = [this](TObject* s) { Guarded([&] { btnCancelDragClick(s); }); };
  controls::MakeLabel(this, TabSheet1, "lbAngle", "Поворот:", 8, 89, 100);
  seAngle = controls::MakeAngleSpin(this, TabSheet1, "seAngle", 3, 110, 86);
  seAngle->SetDecimal(12);
  seAngle->SetHint("Угол поворота профиля вокруг нормали (градусы)");
  seAngle->ShowHint = true;
  controls::MakeLabel(this, TabSheet1, "lbProfile", "Профиль:", 8, 117, 100);
  ComboEdit1 = controls::Make<ui::TComboEdit>(this, TabSheet1, "ComboEdit1");
  // The text is a summary written by ShowProfileCount and not the profile itself, so typing is
  // blocked and the curve is changed through the button.
  ComboEdit1->SetReadOnly(true);
  ComboEdit1->SetHint("Щелкните на кнопке для ввода/модификации  профиля");
  ComboEdit1->ShowHint = true;
  ComboEdit1->SetBounds(110, 114, 230, 21);
  ComboEdit1->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
  chkUnilateral = controls::MakeCaptioned<ui::TCheckBox>(this, TabSheet1, "chkUnilateral", "Одностронний контакт", "",
                                                         8, 142, 250, 20);
  chkUnilateral->OnClick = [this](TObject* s) { Guarded([&] { chkUnilateralClick(s); }); };

  // ---- piston
  controls::MakeLabel(this, tsPiston, "lbElementType", "Тип контакта:", 8, 5, 100);
  cbElementType = controls::Make<ui::TComboBox>(this, tsPiston, "cbElementType");
  cbElementType->SetStyle(ui::csDropDownList);
  // The entries must stand in the order of model::TPistonType, because the item index is cast to
  // that type in cbElementTypeChange and the type is used as an index in SetlPistonType. Inserting
  // an entry in the middle would shift the contact kinds.
  for (const char* item : {"Роликовый", "Точка", "Плоскость"}) cbElementType->Items().Add(item);
  cbElementType->SetHint("Тип контакта поршень/кулачок");
  cbElementType->ShowHint = true;
  cbElementType->SetBounds(110, 2, 230, 21);
  cbElementType->OnChange = [this](TObject* s) { Guarded([&] { cbElementTypeChange(s); }); };
  WireComboBox(cbElementType);
  auto* params = kind::MakePlainPanel(this, tsPiston, "PanelForContParams");
  params->SetBounds(0, 30, 360, 110);
  edF = CamEdit(this, params, "edF", "Коэф.трения (f):",
                "Коэффициент трения f в режиме скольжения:\r\nсила трения F=fN", 1, 2);
  edF0 = CamEdit(this, params, "edF0", "Коэф. трения (f0):",
                 "Коэффициент трения f0 в режиме сцепления:\r\nсила трения F<=f0*N", 2, 28);
  edC = CamEdit(this, params, "edC", "Коэф. жесткости (с):",
                "Условный коэффициент жесткости в контакте\r\nИспользуется для расчета нормальной реакции N", 3, 54);
  edD = CamEdit(this, params, "edD", "Коэф. демпфир. (d):",
                "Условный коэффициент демпфирования в контакте.\r\nИспользуется для расчета нормальной реакции N", 4, 80);
  rgContactType = controls::Make<ui::TRadioGroup>(this, tsPiston, "rgContactType");
  rgContactType->SetCaption("Тип контакта");
  rgContactType->SetColumns(2);
  // Index 1 stands for RollingType being true; SetCurrentData and rgContactTypeClick both depend
  // on this order.
  for (const char* s : {"Скольжение", "Качение"}) rgContactType->Items().Add(s);
  rgContactType->SetBounds(4, 240, 350, 44);
  rgContactType->OnClick = [this](TObject* s) { Guarded([&] { rgContactTypeClick(s); }); };
  PanelForRoller = kind::MakePlainPanel(this, tsPiston, "PanelForRoller");
  PanelForRoller->SetBounds(0, 210, 360, 28);
  PanelForRoller->SetVisible(false);
  edRRoller = CamEdit(this, PanelForRoller, "edRRoller", "Радиус ролика:", "", 5, 2);

  // Both pages follow their width: the panels span it, the vector rows take
  // thirds, the lists, the angle and the profile run from their left edge to
  // the right one; the pick button of the piston's normal keeps to the right.
  TabSheet1->OnResize = [this](TObject*) {
    const int cw = TabSheet1->ClientWidth();
    // A page that has no width yet would give negative widths, such as cw - 8 for the radio group,
    // so the layout waits for a real size.
    if (cw <= 0) return;
    for (ui::TPanel* p : {PanelForBodyGo, PanelForUserProfile}) p->SetWidth(cw);
    rgCamProfileType->SetWidth(cw - 8);
    AlignVert(cw, 1, cbCamProfile, cbVector1, seAngle, ComboEdit1);
    AlignHorz3(cw, edV[0], edV[1], edV[2]);
  };
  tsPiston->OnResize = [this, params](TObject*) {
    const int cw = tsPiston->ClientWidth();
    if (cw <= 0) return;
    for (ui::TPanel* p : {params, PanelForNormal, PanelForRoller}) p->SetWidth(cw);
    rgContactType->SetWidth(cw - 8);
    AlignVert(cw, 1, cbElementType);
    btnCancelDrag->SetLeft(cw - btnCancelDrag->Width() - 3);
    // The list fills the space between its left edge and the pick button. With a page 360 wide the
    // 22 wide button lands at 335, and the list gets 335 - 4 - 110 = 221. On a very narrow page
    // the width stops at 40 instead of going negative.
    cbVector2->SetWidth(std::max(40, btnCancelDrag->Left() - 4 - cbVector2->Left()));
    AlignHorz3(cw, edV[3], edV[4], edV[5]);
  };
  PageControl1->SetActivePage(TabSheet1);
}

// The pick handler registered in btnCancelDragClick holds a pointer to this form, so it has to be
// dropped before the form is gone; otherwise a later pick would call into a destroyed object.
TCamForm::~TCamForm() {
  MarkDestroying();
  fDestroying = true;
  ClearNormalPicking();
}

// Gives null both when no data is set and when the data is of another class, so one test in the
// callers covers both cases.
model::TCamForce* TCamForm::Cam() const { return dynamic_cast<model::TCamForce*>(fData); }

// The bodies and the attachment points are held by the special force that is the cam's parent, so
// code that needs them goes through here. The result is null without a cam or when the parent is
// of another class.
model::TSpecialFrc* TCamForm::ParentElement() const {
  model::TCamForce* cam = Cam();
  return cam ? dynamic_cast<model::TSpecialFrc*>(cam->Parent()) : nullptr;
}

void TCamForm::ClearNormalPicking() {
  // The picking service is a set of replaceable hooks and Set may be empty, so it is tested before
  // the call. Passing null to it ends picking.
  if (NormalPicking().Set) NormalPicking().Set(nullptr);
}

// A missing profile and a profile without elements give the same text, so ComboEdit1ButtonClick
// may leave an empty curve behind without any visible difference.
void TCamForm::ShowProfileCount() {
  model::TCamForce* cam = Cam();
  const int n = cam && cam->CamProfile ? cam->CamProfile->Count() : 0;
  ComboEdit1->SetText(n > 0 ? expr::LocalisedText(667, std::to_string(n)) : base::LocalisedStrings(722));
}

// Loads a cam into the controls. The owner form's pick callback is pointed at this form on each
// load, so that picks made there reach SelectPointEx.
void TCamForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  model::TCamForce* cam = Cam();
  if (!cam) return;
  if (auto* owner = dynamic_cast<TbiBdbiPtForm*>(OwnerForm))
    owner->onSelectPointEx = [this](TObject* Picked, int Mode) { SelectPointEx(Picked, Mode); };
  // While the flag is up, handlers set off by filling the controls return before they write to the
  // model or mark it modified. The former value is restored instead of plain false, since a load
  // can run inside another operation that has already raised the flag.
  const bool was = NewDataInit;
  NewDataInit = true;
  rgCamProfileType->SetVisible(false);
  PanelForBodyGo->SetVisible(false);
  rgContactType->SetVisible(false);
  auto show = [this](base::TZqEdit* e, const std::string& Text) {
    e->SetText(Text);
    SetCExprHint(e);
  };
  show(edRRoller, cam->Radius());
  show(edF, cam->f);
  show(edF0, cam->F0);
  show(edC, cam->cStiffness);
  show(edD, cam->cDamping);
  seAngle->SetValue(cam->CamAngle());
  // The edits count from 0 while the normals and their components count from 1: edV[4] shows
  // Normal[2][2], the second component of the follower's normal.
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < 3; ++i) edV[v * 3 + i]->SetText(FloatToStrGeneral(cam->Normal[v + 1][i + 1], 12));
  cbVector1->SetItemIndex(AxisEntry(cam->Normal[1]));
  cbVector2->SetItemIndex(AxisEntry(cam->Normal[2]));
  ShowProfileCount();
  SetlPistonType(int(cam->PistonType()));
  chkUnilateral->SetChecked(cam->Unilateral);
  if (model::TZQMBSObject* m = MBSOwner()) seAngle->SetIncrement(m->AngleIncrement);
  rgCamProfileType->SetItemIndex(cam->CamProfileFromBodyGo ? 0 : 1);
  rgContactType->SetItemIndex(cam->RollingType ? 1 : 0);
  // A pick begun for the previous data must not end up in the newly loaded cam, so the button is
  // released and the handler dropped together.
  btnCancelDrag->SetDown(false);
  ClearNormalPicking();
  cam->SetCamAngle(cam->CamAngle());
  NewDataInit = was;
}

// Brings the controls in line with a contact kind but does not touch the model; callers that
// change the kind call SetPistonType on the cam first. The roller disables both friction
// coefficients and shows the radius, the plane shows the normal, and the point shows neither
// panel.
void TCamForm::SetlPistonType(int Value) {
  fPistonType = Value;
  if (Cam()) cbElementType->SetItemIndex(Value);
  edF->SetEnabled(Value != model::pistonRoller);
  edF0->SetEnabled(Value != model::pistonRoller);
  PanelForNormal->SetVisible(Value == model::pistonPlane);
  PanelForRoller->SetVisible(Value == model::pistonRoller);
}

// Rebuilds the list of profiles found in the picture of body 1 and reconciles CamProfileRef with
// it. A reference still in the list stays selected; one that is not is replaced by the first
// element, or cleared when there is none.
void TCamForm::SetCam() {
  model::TCamForce* cam = Cam();
  if (!cam) return;
  // With a curve of its own the cam must not keep pointing at a picture element, so the reference
  // is dropped and the list is not needed.
  if (!cam->CamProfileFromBodyGo) {
    cam->CamProfileRef = nullptr;
    return;
  }
  bool changed = false;
  cbCamProfile->Items().Clear();
  model::TSpecialFrc* e = ParentElement();
  model::TBody* body = e ? e->Body1() : nullptr;
  // The object that owns the parent force is preferred for the picture lookup; the form's data
  // owner serves when the force has none.
  model::TZQCustomObject* m = e && e->ElOwner() ? e->ElOwner() : DataOwner();
  // Without a body, a picture index, an owning object or the lookup service there is nothing to
  // search. The list then shows the placeholder text, and CamProfileRef is left as it was.
  if (!body || body->GOIndex() < 0 || !m || !model::CamPictureServices.ProfileElements) {
    SetComboShownText(cbCamProfile, base::LocalisedStrings(722));
    return;
  }
  const std::vector<model::TBasicElement*> list = model::CamPictureServices.ProfileElements(m, body->GOIndex());
  // The shown names count from 1 while the list index counts from 0, so the third element appears
  // as Profile3 and has index 2.
  for (size_t i = 0; i < list.size(); ++i) cbCamProfile->Items().Add("Profile" + std::to_string(i + 1));
  if (!list.empty()) {
    int index = -1;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == cam->CamProfileRef) index = int(i);
    // The reference is missing or points at an element no longer in this picture. Taking the first
    // one alters the model, so it has to be reported as a modification at the end.
    if (index < 0) {
      cam->CamProfileRef = list.front();
      index = 0;
      changed = true;
    }
    cbCamProfile->SetItemIndex(index);
  } else {
    std::string name = body->Name();
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(m)) name = mbs->GetBodyName(body);
    base::ShowProgramMessage(expr::LocalisedText(733, name), base::mtWarning, {base::mbOK}, 0, false);
    SetComboShownText(cbCamProfile, base::LocalisedStrings(722));
    // Clearing a reference that was already null changes nothing, so the data is marked as
    // modified just when a real one is lost.
    if (cam->CamProfileRef) changed = true;
    cam->CamProfileRef = nullptr;
  }
  if (changed) SetDataModification(true);
}

// The base handler runs first, because the check result and OldTextData are consulted after it. A
// text that failed the check or did not change is neither stored nor counted as a modification.
void TCamForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TCamForce* cam = Cam();
  if (!e || !cam || e->Tag < 1 || e->Tag > 5) return;
  if (expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  switch (e->Tag) {
    case 1: cam->f = e->Text(); break;
    case 2: cam->F0 = e->Text(); break;
    case 3: cam->cStiffness = e->Text(); break;
    case 4: cam->cDamping = e->Text(); break;
    case 5: cam->SetRadius(e->Text()); break;
    default: return;
  }
  SetModifiedControl(e);
  SetDataModification(true);
}

void TCamForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  model::TCamForce* cam = Cam();
  if (!e || !cam || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  if (e->Tag < 1 || e->Tag > 6) return;
  // The tag is split into vector and component. Tag 6 gives 5 / 3 + 1 = 2 and 5 % 3 + 1 = 3, the
  // third component of the follower's normal. When the component is not accepted, the data is not
  // marked as modified.
  if (!kind::SetAxisComponent(cam->Normal[int(e->Tag - 1) / 3 + 1], int(e->Tag - 1) % 3 + 1, e->Text())) return;
  SetModifiedControl(e);
  SetDataModification(true);
}

void TCamForm::cbVector1Change(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  model::TCamForce* cam = Cam();
  if (!c || !cam || NewDataInit) return;
  kind::AxisOfEntry(c->ItemIndex(), cam->Normal[int(c->Tag)]);
  ReplaceCurrentData(cam);
  // The angle turns the profile about the cam's normal, so it is applied again once that normal
  // has changed. The follower's normal, with Tag 2, has no angle attached to it.
  if (c->Tag == 1) cam->SetCamAngle(cam->CamAngle());
  SetModifiedControl(c);
  SetDataModification(true);
}

void TCamForm::SpinEditChanged(TObject* Sender) {
  auto* s = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TCamForce* cam = Cam();
  // Changes made with the spin buttons are taken here; ButtonUsed filters out the rest, including
  // the value written by SetCurrentData.
  if (!s || !cam || NewDataInit || !s->ButtonUsed) return;
  if (s->Value() == cam->CamAngle()) return;
  cam->SetCamAngle(s->Value());
  SetModifiedControl(s);
  SetDataModification(true);
}

void TCamForm::ComboEdit1ButtonClick(TObject*) {
  model::TCamForce* cam = Cam();
  if (!cam || !KindCurveEditor()) return;
  if (!cam->CamProfile) cam->CamProfile = std::make_unique<curves::TCustomContinuum>();
  // The editor works on a copy, so leaving it without accepting keeps the stored profile intact.
  // The copy is assigned back after the editor returns true.
  curves::TCustomContinuum edited;
  edited.Assign(*cam->CamProfile);
  TKindCurveRequest request;
  request.Caption = base::LocalisedStrings(1905);
  request.FunctionOnly = false;
  request.EqualScaling = true;
  if (!KindCurveEditor()(this, request, edited)) return;
  cam->CamProfile->Assign(edited);
  SetModifiedControl(ComboEdit1);
  SetDataModification(true);
  ShowProfileCount();
}

void TCamForm::cbElementTypeChange(TObject*) {
  model::TCamForce* cam = Cam();
  const int i = cbElementType->ItemIndex();
  // An index of -1 means nothing is selected and must not be cast to a contact kind. Choosing the
  // current kind again is no modification.
  if (!cam || NewDataInit || i < 0 || i == int(cam->PistonType())) return;
  cam->SetPistonType(model::TPistonType(i));
  SetlPistonType(i);
  SetModifiedControl(cbElementType);
  SetDataModification(true);
}

void TCamForm::chkUnilateralClick(TObject*) {
  model::TCamForce* cam = Cam();
  if (!cam || NewDataInit || chkUnilateral->Checked() == cam->Unilateral) return;
  cam->Unilateral = chkUnilateral->Checked();
  SetModifiedControl(chkUnilateral);
  SetDataModification(true);
}

void TCamForm::cbCamProfileChange(TObject*) {
  model::TCamForce* cam = Cam();
  const int i = cbCamProfile->ItemIndex();
  if (!cam || NewDataInit || i == cam->ProfileIndex()) return;
  cam->SetProfileIndex(i);
  SetModifiedControl(cbCamProfile);
  SetDataModification(true);
}

void TCamForm::rgCamProfileTypeClick(TObject*) {
  model::TCamForce* cam = Cam();
  if (!cam || NewDataInit || rgCamProfileType->ItemIndex() < 0) return;
  const bool fromPicture = rgCamProfileType->ItemIndex() == 0;
  // The comparison has to come before the assignment below. The panels and the list are refreshed
  // even when the same entry is clicked again, but the data is marked as modified for a real
  // switch only.
  const bool changed = fromPicture != cam->CamProfileFromBodyGo;
  cam->CamProfileFromBodyGo = fromPicture;
  PanelForUserProfile->SetVisible(!fromPicture);
  PanelForBodyGo->SetVisible(fromPicture);
  SetCam();
  if (!changed) return;
  SetModifiedControl(rgCamProfileType);
  SetDataModification(true);
}

void TCamForm::rgContactTypeClick(TObject*) {
  model::TCamForce* cam = Cam();
  if (!cam || NewDataInit || (rgContactType->ItemIndex() == 1) == cam->RollingType) return;
  cam->RollingType = rgContactType->ItemIndex() == 1;
  SetModifiedControl(rgContactType);
  SetDataModification(true);
}

void TCamForm::PageControl1Change(TObject*) {
  // The pick button sits on the piston page, so leaving that page ends picking; otherwise the mode
  // would stay on with no visible control to stop it.
  if (PageControl1->ActivePage() == tsPiston) return;
  ClearNormalPicking();
  btnCancelDrag->SetDown(false);
}

void TCamForm::btnCancelDragClick(TObject*) {
  // Whether this click starts or stops picking is decided by the service and not by the button,
  // whose state is then set to match. If the service has no hooks, wasSet is false and the method
  // ends at the next test.
  const bool wasSet = NormalPicking().IsSet && NormalPicking().IsSet();
  btnCancelDrag->SetDown(!wasSet);
  if (!NormalPicking().Set) return;
  if (!wasSet) {
    NormalPicking().Set([this](const TVector3& n, const TVector3& p, model::TBody* b) {
      Guarded([&] { NormalPicked(n, p, b); });
    });
    if (fWizardForm && fWizardForm->GetDrawFull()) {
      fWizardForm->DoDrawFullClick();
      fWizardForm->RepaintView();
    }
  } else {
    NormalPicking().Set(nullptr);
  }
}

void TCamForm::NormalPicked(const TVector3& Normal, const TVector3& Point, model::TBody* Body) {
  model::TCamForce* cam = Cam();
  model::TSpecialFrc* e = ParentElement();
  // A unit normal has length 1 and passes, while a zero or degenerate vector falls below 0.5 and
  // is refused before anything is changed.
  if (!cam || !e || Normal.abs() <= 0.5) return;
  // The body is set before the point, so that the coordinates written below belong to the picked
  // body. A pick without a body keeps the present body 2.
  if (Body) e->SetBody2(Body);
  cam->Normal[2] = Normal;
  for (int i = 1; i <= 3; ++i) e->SetAttachmentPoint(2, i, FloatToStrGeneral(Point[i], 12));
  // Body 2 and its attachment point belong to the parent force, so the owner form is given that
  // force again to show the new values.
  if (OwnerForm) OwnerForm->ReplaceCurrentData(e);
  SetDataModification(true);
}

// Mode is the index of the normal to set: 1 for the cam, 2 for the follower. A pick for the
// follower also settles the contact kind, while one for the cam leaves the kind alone.
void TCamForm::SelectPointEx(TObject* Picked, int Mode) {
  model::TCamForce* cam = Cam();
  if (!cam || (Mode != 1 && Mode != 2)) return;
  const bool axis = kind::AxisFromPick(Picked, cam->Normal[Mode]);
  if (Mode != 2) return;
  model::TPistonType type;
  // The scalar product compares the picked axis with the cam's normal. For (0,0,1) and (1,0,0) it
  // is 0, so the follower is a plane; for two parallel unit axes it is 1, so it is a roller. With
  // unit vectors the limit of 0.1 admits about 6 degrees off the perpendicular.
  if (axis)
    type = std::abs(cam->Normal[1].mul(cam->Normal[2])) < 0.1 ? model::pistonPlane : model::pistonRoller;
  else if (Picked && dynamic_cast<model::TZQ3DPoint*>(Picked))
    type = model::pistonPoint;
  else
    return;
  cam->SetPistonType(type);
  SetlPistonType(int(type));
}

}  // namespace zq::forms
