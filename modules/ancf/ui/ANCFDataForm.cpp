/*
 * Builds the form that edits an ANCF body's options, material, edge conditions, tread and test-rig
 * data, and carries the user's changes back to the body. The constructor makes the controls and
 * connects their events. SetANCFBody then picks the pages that suit the body's type, SetData binds
 * its parameter sets to the embedded editors, and Refresh copies its current state into the
 * controls. While Refresh runs, fRefreshing silences the handlers, so that filling a control is
 * not taken for an edit by the user. Several handlers also refuse to act while a simulation is
 * running.
 */
#include "modules/ancf/ui/ANCFDataForm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/ui/ControlUtils.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/params/TireRoadContact.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "modules/ancf/ui/TireTestRigParameterForm.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/CustomDataForm.h"

namespace zq::modules::ancf {

namespace {

// Shared by the constructor and ApplyRunState, which puts this hint back once no run is in
// progress.
const char* const kProfileEditorHint = "Редактор профиля оболочки вращения";

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  return ui::NewControl<T>(Owner, Parent, Name);
}

// The order of Items carries meaning: the handlers for edges, pressure model, material and element
// shape cast ItemIndex straight to an enumeration, and the others test item numbers. Reordering
// captions would change what is stored. One column per item puts them all in a single row.
ui::TRadioGroup* RadioGroup(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const char* Caption,
                            std::initializer_list<const char*> Items, int Height = 44) {
  auto* g = Make<ui::TRadioGroup>(Owner, Parent, Name);
  g->SetCaption(Caption);
  for (const char* s : Items) g->Items().Add(s);
  g->SetColumns(int(Items.size()));
  g->SetAlign(ui::alTop);
  g->SetHeight(Height);
  return g;
}

// Null without a body and for a body whose parameters are not a tire's, so callers test the result
// before use.
TTireRoadContactParam* RoadContactOf(TCustomANCFBody* Body) {
  auto* p = Body ? dynamic_cast<TTireANCFParam*>(Body->SimANCFParameters()) : nullptr;
  return p ? p->TireRoadContact() : nullptr;
}

// dynamic_cast of a null body yields null, so a missing body and a body without a profile of
// revolution look the same to the callers.
TShellProfile* ProfileOf(TCustomANCFBody* Body) {
  auto* sr = dynamic_cast<TANCFSR*>(Body);
  return sr ? sr->ShellProfile() : nullptr;
}

}  // namespace

// Pages and controls come first, then the embedded editors, and most of the events last, so that
// the starting values set here reach no handler. The edge groups get their event on creation, but
// rgEdgeClick returns while fANCFBody is null.
TANCFDataForm::TANCFDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ANCFDataForm");
  SetCaption("ANCF");
  SetClientSize(640, 520);
  PanelData = Make<ui::TPanel>(this, this, "PanelData");
  PanelData->SetAlign(ui::alClient);
  PanelData->SetBevelOuter(ui::bvNone);
  pcTestDescription = Make<ui::TPageControl>(this, PanelData, "pcTestDescription");
  pcTestDescription->SetAlign(ui::alClient);
  auto page = [this](const char* Name, const char* Caption) {
    ui::TTabSheet* t = pcTestDescription->AddPage(Caption);
    t->SetName(Name);
    return t;
  };
  tsOptions = page("tsOptions", "Настройки");
  tsMaterial = page("tsMaterial", "Материал");
  tsConstraints = page("tsConstraints", "Закрепления");
  tsTireRoadContact = page("tsTireRoadContact", "Контакт шина-дорога");
  tsTestRig = page("tsTestRig", "Испытательный стенд");

  // ---- "Настройки"
  rgShapeFunctionType = RadioGroup(this, tsOptions, "rgShapeFunctionType", "Тип функций формы для КЭ пластины",
                                   {"Cогласованные", "Несогласованные"});
  PanelGODiscretization = Make<ui::TPanel>(this, tsOptions, "PanelGODiscretization");
  PanelGODiscretization->SetAlign(ui::alTop);
  PanelGODiscretization->SetHeight(32);
  PanelGODiscretization->SetBevelOuter(ui::bvNone);
  lbGODiscretization = Make<ui::TLabel>(this, PanelGODiscretization, "lbGODiscretization");
  lbGODiscretization->SetCaption("Дискретизация графического образа КЭ");
  lbGODiscretization->SetBounds(8, 8, 300, 16);
  seGODiscretization = Make<ui::TRxSpinEdit>(this, PanelGODiscretization, "seGODiscretization");
  seGODiscretization->SetBounds(316, 4, 70, 23);
  seGODiscretization->SetValueType(ui::vtInteger);
  seGODiscretization->SetMinValue(0);
  seGODiscretization->SetMaxValue(TCustomANCFParam::kMaxFEGODiscr);
  // A starting value; Refresh replaces it with the body's own step.
  seGODiscretization->SetValue(5);
  rgPressureModel =
      RadioGroup(this, tsOptions, "rgPressureModel", "Модель давления", {"Плавающая СК", "Базовая СК", "Узел"});
  rgTireRimCoupling =
      RadioGroup(this, tsOptions, "rgTireRimCoupling", "Соединение шины с ободом колеса", {"Жесткое", "Силовое"});
  // Shown by Refresh for a tire. The tire model group below starts hidden too and also waits until
  // the tire is ready.
  rgTireRimCoupling->SetVisible(false);
  chkUseDrillingDOF = Make<ui::TCheckBox>(this, tsOptions, "chkUseDrillingDOF");
  chkUseDrillingDOF->SetCaption("Использовать вращательную степень свободы для мембраны");
  chkUseDrillingDOF->SetAlign(ui::alTop);
  chkUseDrillingDOF->SetHeight(24);
  rgTireModel = RadioGroup(this, tsOptions, "rgTireModel", "Модель шины", {"Полная", "Редуцированная"});
  rgTireModel->SetVisible(false);
  rgElementShape =
      RadioGroup(this, tsOptions, "rgElementShape", "Форма конечного элемента", {"Трапеция", "Треугольник"});
  // Top-aligned controls keep the order of their tops.
  {
    // Adding up the heights gives the tops 0, 44, 76, 120, 164, 188 and 232. Hidden groups are
    // counted as well, so they find their place in the row when they are shown later.
    int top = 0;
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{rgShapeFunctionType, PanelGODiscretization,
                                                               rgPressureModel, rgTireRimCoupling, chkUseDrillingDOF,
                                                               rgTireModel, rgElementShape}) {
      c->SetTop(top);
      top += c->Height();
    }
  }
  PanelOptions = Make<ui::TPanel>(this, tsOptions, "PanelOptions");
  PanelOptions->SetAlign(ui::alClient);
  PanelOptions->SetBevelOuter(ui::bvNone);

  // ---- "Материал"
  rgMaterialType = RadioGroup(this, tsMaterial, "rgMaterialType", "Тип", {"Изотропный", "Oртотропный"});
  PanelProfile = Make<ui::TPanel>(this, tsMaterial, "PanelProfile");
  PanelProfile->SetAlign(ui::alBottom);
  PanelProfile->SetHeight(36);
  PanelProfile->SetBevelOuter(ui::bvNone);
  lbProfile = Make<ui::TLabel>(this, PanelProfile, "lbProfile");
  lbProfile->SetCaption("Профиль");
  lbProfile->SetBounds(8, 10, 70, 16);
  lbProfile->SetEnabled(false);
  fnProfile = Make<ui::TComboEdit>(this, PanelProfile, "fnProfile");
  fnProfile->SetBounds(84, 6, 250, 23);
  fnProfile->SetReadOnly(true);
  tbProfile = Make<ui::TToolBar>(this, PanelProfile, "tbProfile");
  tbProfile->SetAlign(ui::alRight);
  tbProfile->SetWidth(30);
  tbProfile->ShowHint = true;
  btnShellProfileEditor = tbProfile->AddToolButton("btnShellProfileEditor", kProfileEditorHint);
  btnShellProfileEditor->SetIconName("document-edit");
  // The profile's field reaches up to the editor's button.
  PanelProfile->OnResize = [this](TObject*) {
    // Leaves a gap of 4 before the button and never shrinks below 120. With the tool bar at 600
    // and the field at 84 the width is 600 - 4 - 84 = 512.
    fnProfile->SetWidth(std::max(120, tbProfile->Left() - 4 - fnProfile->Left()));
  };
  chkVariableProperties = Make<ui::TCheckBox>(this, tsMaterial, "chkVariableProperties");
  chkVariableProperties->SetCaption("Переменные свойства оболочки вдоль профиля");
  chkVariableProperties->SetAlign(ui::alBottom);
  chkVariableProperties->SetHeight(24);
  // The check box above the profile's row.
  chkVariableProperties->SetTop(400);
  PanelProfile->SetTop(500);
  PanelMaterial = Make<ui::TPanel>(this, tsMaterial, "PanelMaterial");
  PanelMaterial->SetAlign(ui::alClient);
  PanelMaterial->SetBevelOuter(ui::bvNone);

  // ---- "Закрепления"
  const char* edgeNames[4] = {"rgEdgeXMin", "rgEdgeXMax", "rgEdgeYMin", "rgEdgeYMax"};
  const char* edgeCaptions[4] = {"Ребро X-", "Ребро X+", "Ребро Y-", "Ребро Y+"};
  // Addresses of the members, so that the loop can assign them. The order X-, X+, Y-, Y+ must
  // match the array in Refresh, where it stands for edges 1..4.
  ui::TRadioGroup** edges[4] = {&rgEdgeXMin, &rgEdgeXMax, &rgEdgeYMin, &rgEdgeYMax};
  for (int i = 0; i < 4; ++i) {
    ui::TRadioGroup* g =
        RadioGroup(this, tsConstraints, edgeNames[i], edgeCaptions[i], {"Free", "Fixed", "Simply supported"});
    // Tag keeps the edge counted from 0; rgEdgeClick adds 1 to get the body's numbering.
    g->Tag = i;
    g->OnClick = [this, g](TObject*) { rgEdgeClick(g); };
    *edges[i] = g;
  }
  // 44 is the default height in RadioGroup, so the four groups stack without gaps in the order of
  // their edges.
  for (int i = 0; i < 4; ++i) (*edges[i])->SetTop(i * 44);
  PanelConstraintsParam = Make<ui::TPanel>(this, tsConstraints, "PanelConstraintsParam");
  PanelConstraintsParam->SetAlign(ui::alClient);
  PanelConstraintsParam->SetBevelOuter(ui::bvNone);

  // ---- "Контакт шина-дорога"
  gbTread = Make<ui::TGroupBox>(this, tsTireRoadContact, "gbTread");
  gbTread->SetCaption("Протектор");
  gbTread->SetAlign(ui::alTop);
  gbTread->SetHeight(132);
  auto label = [this](const char* Name, const char* Caption, int Top) {
    auto* l = Make<ui::TLabel>(this, gbTread, Name);
    l->SetCaption(Caption);
    l->SetBounds(10, Top + 4, 190, 16);
    return l;
  };
  lbTreadProfile = label("lbTreadProfile", "Профиль протектора", 20);
  ceTreadProfile = Make<ui::TComboEdit>(this, gbTread, "ceTreadProfile");
  ceTreadProfile->SetBounds(206, 20, 200, 23);
  ceTreadProfile->SetReadOnly(true);
  lbTreadGeometry = label("lbTreadGeometry", "Геометрия протектора", 48);
  ceTreadGeometry = Make<ui::TComboEdit>(this, gbTread, "ceTreadGeometry");
  ceTreadGeometry->SetBounds(206, 48, 200, 23);
  ceTreadGeometry->SetReadOnly(true);
  lbNTreadRepeat = label("lbNTreadRepeat", "Число повторов", 76);
  seNTreadRepeat = Make<ui::TRxSpinEdit>(this, gbTread, "seNTreadRepeat");
  seNTreadRepeat->SetBounds(206, 76, 90, 23);
  seNTreadRepeat->SetValueType(ui::vtInteger);
  // 0 is allowed; ceTreadGeometryButtonClick then draws no sample period and so does not divide by
  // it.
  seNTreadRepeat->SetMinValue(0);
  seNTreadRepeat->SetMaxValue(10000);
  seNTreadRepeat->SetHint("Число повторов протектора");
  seNTreadRepeat->ShowHint = true;
  lbRatedRadius = label("lbRatedRadius", "Номинальный радис (мм):", 104);
  lbRatedRadius->SetWidth(390);
  PanelTireRoadContact = Make<ui::TPanel>(this, tsTireRoadContact, "PanelTireRoadContact");
  PanelTireRoadContact->SetAlign(ui::alClient);
  PanelTireRoadContact->SetBevelOuter(ui::bvNone);

  // ---- the embedded parameter-set editors
  auto embed = [this](ui::TWinControl* Host, int CaptionKey) {
    auto* f = new simshell::TCustomDataForm(this);
    f->PanelForData->SetParent(Host);
    f->PanelForData->SetAlign(ui::alClient);
    f->gbIdentData->SetCaption(base::LocalisedStrings(CaptionKey));
    return f;
  };
  GeneralOptionsFrm = embed(PanelOptions, 2444);
  MaterialDataFrm = embed(PanelMaterial, 2444);
  ConstraintsDataFrm = embed(PanelConstraintsParam, 2444);
  TireRoadContactFrm = embed(PanelTireRoadContact, 2463);
  // Keeps the bare caption. Refresh appends the radius to this copy, so repeated refreshes do not
  // pile up numbers in the label.
  lbRadCaption = lbRatedRadius->Caption();
  // A value typed into a set reaches the body's elements from the next step
  // on (their stiffness, damping and contact terms are made from the sets).
  for (simshell::TCustomDataForm* f : {GeneralOptionsFrm, MaterialDataFrm, ConstraintsDataFrm, TireRoadContactFrm})
    f->OnValueModified = [this](TObject*) { DataSetValueModified(); };

  // The rig page stays hidden unless the main object exists and allows a test rig. The rig's
  // editor is made in that case alone, which is why SetData tests its pointer before use.
  tsTestRig->SetTabVisible(false);
  if (sim::MainObject && sim::MainObject->CanTireTestRig()) {
    TireTestRigParameterForm = new TTireTestRigParameterForm(this);
    TireTestRigParameterForm->PanelForData->SetParent(tsTestRig);
    TireTestRigParameterForm->PanelForData->SetAlign(ui::alClient);
    tsTestRig->SetTabVisible(true);
  }
  pcTestDescription->SetActivePage(tsOptions);

  // ---- events
  rgPressureModel->OnClick = [this](TObject*) { rgPressureModelClick(); };
  rgShapeFunctionType->OnClick = [this](TObject*) { rgShapeFunctionTypeClick(); };
  rgElementShape->OnClick = [this](TObject*) { rgElementShapeClick(); };
  rgMaterialType->OnClick = [this](TObject*) { rgMaterialTypeClick(); };
  chkUseDrillingDOF->OnClick = [this](TObject*) { chkUseDrillingDOFClick(); };
  chkVariableProperties->OnClick = [this](TObject*) { chkVariablePropertiesClick(); };
  seGODiscretization->OnChange = [this](TObject*) { seGODiscretizationChange(); };
  seNTreadRepeat->OnChange = [this](TObject*) { seNTreadRepeatChange(); };
  rgTireModel->OnClick = [this](TObject*) { rgTireModelClick(); };
  rgTireRimCoupling->OnClick = [this](TObject*) { rgTireRimCouplingClick(); };
  fnProfile->OnButtonClick = [this](TObject*) { fnProfileButtonClick(); };
  btnShellProfileEditor->OnClick = [this](TObject*) { btnShellProfileEditorClick(); };
  ceTreadProfile->OnButtonClick = [this](TObject*) { ceTreadProfileButtonClick(); };
  ceTreadGeometry->OnButtonClick = [this](TObject*) { ceTreadGeometryButtonClick(); };
}

// Asked afresh by the handlers, because a run may start after the controls were last enabled.
bool TANCFDataForm::RunInProgress() { return sim::IntegrationRunning; }

// The type given by the MBS owner takes precedence over the class of the body. The order of the
// casts matters: this form also uses a tire as a TANCFSR, so testing that class first would report
// a tire as a plain shell of revolution. Without a body the answer is ancfPlate.
TANCFBodyType TANCFDataForm::BodyType() const {
  if (!fANCFBody) return ancfPlate;
  if (TANCFBody* b = fANCFBody->MBSOwner()) return b->ANCFBodyType();
  if (dynamic_cast<TANCFTire*>(fANCFBody)) return ancfTire;
  if (dynamic_cast<TANCFTorus*>(fANCFBody)) return ancfTorus;
  if (dynamic_cast<TANCFSR*>(fANCFBody)) return ancfSR;
  return ancfPlate;
}

// Visibility is settled before SetData, which binds the editors of visible pages alone, and
// Refresh comes last to fill the controls. A null body is accepted: the pages are those of a
// plate, and SetData and Refresh return at once.
void TANCFDataForm::SetANCFBody(TCustomANCFBody* Value) {
  fANCFBody = Value;
  const TANCFBodyType t = BodyType();
  const bool sr = t == ancfSR || t == ancfTire;
  chkVariableProperties->SetVisible(sr);
  PanelProfile->SetVisible(sr);
  tsConstraints->SetTabVisible(t == ancfPlate || t == ancfCone || t == ancfTorus || t == ancfSR);
  tsTireRoadContact->SetTabVisible(t == ancfTire);
  SetData();
  Refresh();
}

// The parameters hold an isotropic and an orthotropic set side by side, and the grid shows the one
// the current type selects. A change of type therefore has to be followed by another call, as in
// rgMaterialTypeClick.
void TANCFDataForm::BindMaterial() {
  TCustomANCFParam* p = fANCFBody ? fANCFBody->SimANCFParameters() : nullptr;
  if (!p) return;
  if (p->MaterialType() == mtIsotropic)
    MaterialDataFrm->SetData(p->IsotropicMaterial());
  else
    MaterialDataFrm->SetData(p->OrthotropicMaterial());
  base::AutoSizeGridColumns(*MaterialDataFrm->sgIdentData);
  MaterialDataFrm->Splitter2->SetVisible(false);
}

// Relies on the visibility chosen by SetANCFBody. Without parameters nothing is bound and the
// editors keep what they had.
void TANCFDataForm::SetData() {
  TCustomANCFParam* p = fANCFBody ? fANCFBody->SimANCFParameters() : nullptr;
  if (!p) return;
  GeneralOptionsFrm->SetData(p->GeneralOptions());
  base::AutoSizeGridColumns(*GeneralOptionsFrm->sgIdentData);
  // While properties vary along the profile no single material set applies, so none is bound. The
  // check box counts when it is visible; other body types hide it.
  if (!chkVariableProperties->Checked() || !chkVariableProperties->Visible()) BindMaterial();
  if (tsConstraints->TabVisible())
    if (auto* plate = dynamic_cast<TPlateANCFParam*>(p)) {
      // The constraints belong to TPlateANCFParam; with another parameter class the grid stays
      // unbound.
      ConstraintsDataFrm->SetData(plate->Constraints());
      base::AutoSizeGridColumns(*ConstraintsDataFrm->sgIdentData);
    }
  if (tsTireRoadContact->TabVisible())
    if (TTireRoadContactParam* c = RoadContactOf(fANCFBody)) {
      TireRoadContactFrm->SetData(c);
      base::AutoSizeGridColumns(*TireRoadContactFrm->sgIdentData);
    }
  if (TireTestRigParameterForm) {
    auto* tire = dynamic_cast<TANCFTire*>(fANCFBody);
    // The rig page can be edited from a body that is not a tire. The loop runs to the end of the
    // list, so the last entry is kept; an empty list leaves tire null and the rig editor unbound.
    if (!tire)
      for (TANCFTire* t : ANCFTireList()) tire = t;  // the model's one tire
    // Before the first run the tire has no rig settings yet: it makes them
    // now, so the page shows the rig's values (bound to the model's
    // identifiers where it has them) and takes edits.
    if (TTireTestRigParameters* rig = tire ? tire->TestRigParametersForEditing() : nullptr) {
      TireTestRigParameterForm->SetData(rig);
      base::AutoSizeGridColumns(*TireTestRigParameterForm->sgIdentData);
    }
    TireTestRigParameterForm->Splitter2->SetVisible(false);
  }
  for (simshell::TCustomDataForm* f : {GeneralOptionsFrm, MaterialDataFrm, ConstraintsDataFrm, TireRoadContactFrm})
    f->Splitter2->SetVisible(false);
}

// A triangle is tied to item 1, so the group shows that and is locked. Other shapes show item 0
// when PlateBeamForms is true and item 1 when not. Used by Refresh, after a change of shape, and
// to undo a click that does not apply.
void TANCFDataForm::SetShapeFunctionGroup() {
  auto* shell = dynamic_cast<TCustomANCFShell*>(fANCFBody);
  if (!shell) return;
  if (shell->ElementShape() == sesTriangle) {
    rgShapeFunctionType->SetItemIndex(1);
    rgShapeFunctionType->SetEnabled(false);
  } else {
    rgShapeFunctionType->SetItemIndex(fANCFBody->PlateBeamForms() ? 0 : 1);
    rgShapeFunctionType->SetEnabled(true);
  }
}

void TANCFDataForm::Refresh() {
  if (!fANCFBody) return;
  // No return may be added between here and the last line, which lowers the flag: left up, it
  // would mute the handlers.
  fRefreshing = true;
  ui::TRadioGroup* edges[4] = {rgEdgeXMin, rgEdgeXMax, rgEdgeYMin, rgEdgeYMax};
  // Edges count from 1 in the body and from 0 in the array. A disabled edge shows no selection
  // (-1), and an empty name leaves the caption as it was.
  for (int e = 1; e <= 4; ++e) {
    ui::TRadioGroup* g = edges[e - 1];
    const bool enabled = fANCFBody->GetEdgeConditionEnabled(e);
    g->SetEnabled(enabled);
    const std::string name = fANCFBody->GetEdgeName(e);
    if (!name.empty()) g->SetCaption(name);
    g->SetItemIndex(enabled ? int(fANCFBody->GetEdgeCondition(e)) : -1);
  }
  rgPressureModel->SetItemIndex(int(fANCFBody->PressureModelType()));
  chkUseDrillingDOF->SetChecked(fANCFBody->UseDrillingDOF());
  seGODiscretization->SetValue(fANCFBody->GetNGOStep());

  // Cleared first, so that switching to a body that is not a tire leaves no pointer to the former
  // one. The tire handlers return while it is null.
  Tire = nullptr;
  const TANCFBodyType t = BodyType();
  if (t == ancfSR || t == ancfTire) {
    // Decides which group is open: with var the profile's field and editor, without it the
    // material type and its grid. chkVariablePropertiesClick has to make the same choice.
    const bool var = fANCFBody->IsVarPropertiesAlongPrf();
    chkVariableProperties->SetChecked(var);
    lbProfile->SetEnabled(var);
    fnProfile->SetEnabled(var);
    btnShellProfileEditor->SetEnabled(var);
    rgMaterialType->SetEnabled(!var);
    MaterialDataFrm->sgIdentData->SetEnabled(!var);
    RefreshProfileText();
  }
  // The coupling's place: directly below the pressure model.
  if (t == ancfTire) rgTireRimCoupling->SetTop(rgPressureModel->Top() + rgPressureModel->Height() - 1);
  rgTireRimCoupling->SetVisible(t == ancfTire);
  rgTireModel->SetVisible(false);
  if (t == ancfTire) {
    Tire = dynamic_cast<TANCFTire*>(fANCFBody);
    if (Tire) {
      // A tire that is not ready gets no choice of model; rgTireModelClick ignores clicks on the
      // hidden group.
      rgTireModel->SetVisible(Tire->IsReady());
      rgTireModel->SetItemIndex(Tire->TireModelMode() == tmmFullSimulation ? 0 : 1);
      rgTireRimCoupling->SetItemIndex(Tire->RigidTireConnection() ? 0 : 1);
      if (TTireRoadContactParam* c = RoadContactOf(fANCFBody)) {
        ceTreadProfile->SetCaption(base::LocalisedStrings(990) + " " + std::to_string(c->TreadProfile.Count()));
        ceTreadGeometry->SetCaption(base::LocalisedStrings(990) + " " + std::to_string(c->TreadGeometry.Count()));
        seNTreadRepeat->SetValue(c->NTreadRepeat());
      }
      // Metres to millimetres with one decimal: 0.3165 is shown as 316.5.
      lbRatedRadius->SetCaption(lbRadCaption + " " + FloatToStrF(Tire->RatedRadius() * 1000, ffFixed, 10, 1));
    }
  }
  // Follows the test in SetData: where no material set is bound, no type is selected either.
  if (!chkVariableProperties->Checked() || !chkVariableProperties->Visible())
    rgMaterialType->SetItemIndex(int(fANCFBody->SimANCFParameters()->MaterialType()));
  else
    rgMaterialType->SetItemIndex(-1);
  // For a body that is not a shell there is no element shape to choose, so the group is hidden.
  if (auto* shell = dynamic_cast<TCustomANCFShell*>(fANCFBody)) {
    rgElementShape->SetVisible(true);
    rgElementShape->SetItemIndex(int(shell->ElementShape()));
    SetShapeFunctionGroup();
  } else {
    rgElementShape->SetVisible(false);
  }
  // Comes after the enabled states above, because it narrows them: a profile field opened by var
  // is closed again during a run.
  ApplyRunState();
  fRefreshing = false;
}

// A run locks the five controls below and gives them a common hint. Controls not named here, such
// as the pressure model or the drilling option, keep their state.
void TANCFDataForm::ApplyRunState() {
  const bool running = RunInProgress();
  const std::string hint = running ? base::LocalisedStrings(92471) : std::string();
  auto* shell = dynamic_cast<TCustomANCFShell*>(fANCFBody);
  const bool var = chkVariableProperties->Checked();
  // A null shell makes the condition false before CanChangeFEShape is called.
  rgElementShape->SetEnabled(!running && shell && shell->CanChangeFEShape());
  rgTireRimCoupling->SetEnabled(!running);
  rgTireModel->SetEnabled(!running);
  fnProfile->SetEnabled(!running && var);
  btnShellProfileEditor->SetEnabled(!running && var);
  // Outside a run each keeps its own hint (the editor's button, a picture,
  // names its action).
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{rgElementShape, rgTireRimCoupling, rgTireModel,
                                                             fnProfile, btnShellProfileEditor}) {
    const std::string own = c == btnShellProfileEditor ? kProfileEditorHint : std::string();
    c->SetHint(running ? hint : own);
    // An empty hint turns ShowHint off as well, so the flag follows the text in both directions.
    c->ShowHint = !c->Hint().empty();
  }
}

// Text 667 takes the number of profile entries; a missing or empty profile shows text 722 instead.
// ProfileChanged calls this at its end, so the field follows a new file or an edit.
void TANCFDataForm::RefreshProfileText() {
  TShellProfile* p = ProfileOf(fANCFBody);
  if (p && p->Count() > 0)
    fnProfile->SetCaption(Format(base::LocalisedStrings(667), {std::to_string(p->Count())}));
  else
    fnProfile->SetCaption(base::LocalisedStrings(722));
}

// ------------------------------------------------------------------ handlers

void TANCFDataForm::rgEdgeClick(ui::TRadioGroup* Group) {
  // An index of -1 is no choice; Refresh sets it for disabled edges. Tag 2 with item 1 sets edge 3
  // to TEdgeCondition(1), captioned "Fixed".
  if (fRefreshing || !fANCFBody || Group->ItemIndex() < 0) return;
  fANCFBody->SetEdgeCondition(Group->Tag + 1, TEdgeCondition(Group->ItemIndex()));
}

void TANCFDataForm::rgPressureModelClick() {
  if (fRefreshing || !fANCFBody || rgPressureModel->ItemIndex() < 0) return;
  fANCFBody->SetPressureModelType(TPressureModelType(rgPressureModel->ItemIndex()));
}

void TANCFDataForm::rgShapeFunctionTypeClick() {
  auto* shell = dynamic_cast<TCustomANCFShell*>(fANCFBody);
  if (fRefreshing || !shell) return;
  // Shapes other than the trapezoid do not take this choice, so the group is set back to what the
  // body has and nothing is written.
  if (shell->ElementShape() != sesTrapezoid) {
    SetShapeFunctionGroup();
    return;
  }
  // Item 0 stores true, the reverse of the mapping in SetShapeFunctionGroup; the two have to
  // agree.
  shell->SimANCFParameters()->SetPlateBeamForms(rgShapeFunctionType->ItemIndex() == 0);
}

void TANCFDataForm::rgElementShapeClick() {
  auto* shell = dynamic_cast<TCustomANCFShell*>(fANCFBody);
  if (fRefreshing || !shell) return;
  const int item = rgElementShape->ItemIndex();
  // ApplyRunState disables the group for the same reasons, but a run may have started since. The
  // old item is put back under fRefreshing, so that this is not handled as another click.
  if (RunInProgress() || !shell->CanChangeFEShape() || item < 0) {
    fRefreshing = true;
    rgElementShape->SetItemIndex(int(shell->ElementShape()));
    fRefreshing = false;
    return;
  }
  // Choosing the present shape again returns before the body is touched.
  if (item == int(shell->ElementShape())) return;
  shell->SetElementShape(TShellElementShape(item));
  // Has to follow SetElementShape, because the new shape decides whether the form type can be
  // chosen.
  SetShapeFunctionGroup();
  shell->RefreshExpressions(false);
}

void TANCFDataForm::DataSetValueModified() {
  if (fANCFBody) fANCFBody->RefreshExpressions(false);
}

void TANCFDataForm::rgMaterialTypeClick() {
  if (fRefreshing || !fANCFBody || rgMaterialType->ItemIndex() < 0) return;
  TCustomANCFParam* p = fANCFBody->SimANCFParameters();
  const auto m = TMaterialType(rgMaterialType->ItemIndex());
  // The setter is called for a real change alone, but the grid is bound in either case, so it
  // shows the set of the selected type.
  if (m != p->MaterialType()) p->SetMaterialType(m);
  BindMaterial();
}

void TANCFDataForm::chkUseDrillingDOFClick() {
  if (fRefreshing || !fANCFBody) return;
  fANCFBody->SimANCFParameters()->SetUseDrillingDOF(chkUseDrillingDOF->Checked());
}

// Does for a click what Refresh and ApplyRunState do for a new body, so the enabled states in the
// three must agree. Switching on opens the profile controls and closes the material ones,
// switching off does the opposite, and a run keeps the profile controls closed either way.
void TANCFDataForm::chkVariablePropertiesClick() {
  if (fRefreshing || !fANCFBody) return;
  const bool on = chkVariableProperties->Checked();
  const TANCFBodyType t = BodyType();
  if (t == ancfSR || t == ancfTire) fANCFBody->SimANCFParameters()->SetIsVarPropertiesAlongPrf(on);
  lbProfile->SetEnabled(on);
  fnProfile->SetEnabled(on && !RunInProgress());
  btnShellProfileEditor->SetEnabled(on && !RunInProgress());
  rgMaterialType->SetEnabled(!on);
  MaterialDataFrm->sgIdentData->SetEnabled(!on);
  MaterialDataFrm->sgIdentData->Font().SetColor(on ? ui::clBtnShadow : ui::clWindowText);
  // Without the flag, restoring a valid type when the box is cleared could pass through
  // rgMaterialTypeClick as if the user had chosen it.
  fRefreshing = true;
  rgMaterialType->SetItemIndex(on ? -1 : int(fANCFBody->SimANCFParameters()->MaterialType()));
  fRefreshing = false;
}

void TANCFDataForm::seGODiscretizationChange() {
  if (fRefreshing || !fANCFBody) return;
  // Rounds the editor's value to the nearest whole step. An unchanged step returns early and saves
  // a repaint of the animation windows.
  const int n = int(std::lround(seGODiscretization->Value()));
  if (n == fANCFBody->GetNGOStep()) return;
  fANCFBody->SimANCFParameters()->SetFEGODiscr(n);
  simshell::RepaintAnimationWindows();
}

void TANCFDataForm::seNTreadRepeatChange() {
  if (fRefreshing) return;
  TTireRoadContactParam* c = RoadContactOf(fANCFBody);
  if (!c) return;
  const int n = int(std::lround(seNTreadRepeat->Value()));
  // An equal value is not written again.
  if (n != c->NTreadRepeat()) c->SetNTreadRepeat(n);
}

void TANCFDataForm::rgTireModelClick() {
  // Refresh sets Tire and shows the group for a tire that is ready, so a hidden group means that
  // the mode cannot be switched now.
  if (fRefreshing || !Tire || !rgTireModel->Visible()) return;
  // A click during a run is undone by showing the mode still in force.
  if (RunInProgress()) {
    fRefreshing = true;
    rgTireModel->SetItemIndex(Tire->TireModelMode() == tmmFullSimulation ? 0 : 1);
    fRefreshing = false;
    return;
  }
  bool changed = false;
  // Asks for a switch when the chosen mode differs from the present one. changed takes the
  // setter's own answer, so OnCoordChanged is not raised for a switch that SetTireModelMode
  // reports as false.
  if (rgTireModel->ItemIndex() == 0 && Tire->TireModelMode() != tmmFullSimulation)
    changed = Tire->SetTireModelMode(tmmFullSimulation);
  else if (rgTireModel->ItemIndex() == 1 && Tire->TireModelMode() != tmmReducedSimulation)
    changed = Tire->SetTireModelMode(tmmReducedSimulation);
  if (changed && OnCoordChanged) OnCoordChanged(this);
}

void TANCFDataForm::rgTireRimCouplingClick() {
  if (fRefreshing || !Tire) return;
  if (RunInProgress()) {
    fRefreshing = true;
    rgTireRimCoupling->SetItemIndex(Tire->RigidTireConnection() ? 0 : 1);
    fRefreshing = false;
    return;
  }
  // Unlike the tire model, the coupling is written without a comparison, and OnCoordChanged is
  // raised for any click accepted here.
  Tire->SetRigidTireConnection(rgTireRimCoupling->ItemIndex() == 0);
  if (OnCoordChanged) OnCoordChanged(this);
}

// Carries a changed shell profile into the body. The profile's shape is copied first, then the
// geometry is flagged, the expressions are refreshed and the graphic is made anew; making it
// earlier would draw the old shape. Recompute is true after the profile editor and false after
// reading a file, which leads to a repaint alone.
void TANCFDataForm::ProfileChanged(bool Recompute) {
  auto* sr = dynamic_cast<TANCFSR*>(fANCFBody);
  if (!sr) return;
  if (sr->SRProfile() && sr->ShellProfile()) sr->SRProfile()->Assign(sr->ShellProfile()->SRProfile());
  sr->ShouldRefreshGeometry = true;
  sr->RefreshExpressions(false);
  sr->CreateGEAndComputeGO();
  if (Recompute)
    simshell::RecomputeAndRedraw();
  else
    simshell::RepaintAnimationWindows();
  RefreshProfileText();
}

void TANCFDataForm::fnProfileChange(const std::string& FileName) {
  if (RunInProgress()) return;
  std::string name = Trim(FileName);
  // Removes one pair of enclosing quotes, so "a b.srp" in quotes becomes a b.srp. Blanks outside
  // the quotes are trimmed before, and the length test keeps a lone quote mark from counting as
  // both ends.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  TShellProfile* p = ProfileOf(fANCFBody);
  std::error_code ec;
  // The overload with ec returns false for a path that cannot be examined instead of throwing, so
  // a bad name simply ends the call.
  if (!p || name.empty() || !std::filesystem::is_regular_file(name, ec)) return;
  // A file the reader does not take leaves the body as it was.
  if (!p->ReadFromFile(name)) return;
  ProfileChanged(false);
}

void TANCFDataForm::fnProfileButtonClick() {
  if (RunInProgress() || !fnProfile->Enabled()) return;
  // The dialog starts in the editor's folder. The path is joined from dir and name after it
  // returns, so both carry the user's choice back.
  std::string dir = TShellPrfEditorForm::StartFolder(), name;
  if (!base::ShowFileDialog(dir, name, "*.srp", 1, 0, "Профиль оболочки вращения", base::GetFileFilter("srp", 0)))
    return;
  fnProfileChange((std::filesystem::path(dir) / name).string());
}

void TANCFDataForm::btnShellProfileEditorClick() {
  TShellProfile* p = ProfileOf(fANCFBody);
  if (RunInProgress() || !p) return;
  // Without an OK, or with neither flag raised, the body is not rebuilt.
  auto* editor = new TShellPrfEditorForm(this);
  editor->SetProfile(p);
  // The thickness and the points shape the mesh, the material values its
  // elements: either rebuilds the body.
  if (editor->ShowModal() == ui::mrOk && (editor->fProfileIsModified || editor->fMaterialIsModified))
    ProfileChanged(true);
  // Deleted after its flags have been read. The curve editors below release themselves on closing
  // and must not be deleted this way, or they would be freed twice.
  delete editor;
}

void TANCFDataForm::ceTreadProfileButtonClick() {
  TTireRoadContactParam* c = RoadContactOf(fANCFBody);
  if (!c) return;
  auto* editor = new graphs::TCurveEditorFrm(this);
  editor->SetCaption(editor->Caption() + " - " + base::LocalisedStrings(4025));
  editor->fGrWin->SetFunctionOnly(true);
  editor->SetMultiCurves(true);
  // The tread profile is edited as a function and may use lines and splines. The tread geometry
  // below drops the function rule, as its outlines can be closed, and allows lines alone.
  editor->SetCurveSet({curves::ctLine, curves::ctSpline1});
  editor->EditContinuumList(c->TreadProfile);
  // The editor releases itself when it closes.
  if (editor->ShowModal() == ui::mrOk) c->TreadProfile.Assign(*editor->ContinuumList());
  // Also runs after a cancelled edit, when it shows the same count again.
  ceTreadProfile->SetCaption(base::LocalisedStrings(990) + " " + std::to_string(c->TreadProfile.Count()));
}

void TANCFDataForm::ceTreadGeometryButtonClick() {
  TTireRoadContactParam* c = RoadContactOf(fANCFBody);
  auto* sr = dynamic_cast<TANCFSR*>(fANCFBody);
  // The rated radius of Tire sets the length of the sample period below, so road contact data
  // alone is not enough.
  if (!c || !Tire) return;
  auto* editor = new graphs::TCurveEditorFrm(this);
  editor->SetCaption(editor->Caption() + " - " + base::LocalisedStrings(4026));
  editor->fGrWin->SetFunctionOnly(false);
  editor->fGrWin->SetSquare(true);
  editor->SetMultiCurves(true);
  editor->SetCurveSet({curves::ctLine});
  editor->EditContinuumList(c->TreadGeometry);
  // A sample needs periodic geometry, a profile that gives the width, and at least one repeat,
  // which also keeps the division below defined.
  if (c->GeometryType() == tgtPeriodic && sr && sr->SRProfile() && c->NTreadRepeat() > 0) {
    // One tread period along the circumference: the closed rectangle over
    // the profile's width.
    const double xmin = sr->SRProfile()->MinXVertex(), xmax = sr->SRProfile()->MaxXVertex();
    // The circumference divided by the number of repeats: a radius of 0.3 and 60 repeats give 0.3
    // * 6.2832 / 60 = 0.0314.
    const double p = Tire->RatedRadius() * 6.283185307179586 / c->NTreadRepeat();
    curves::TCustomContinuum example;
    // x runs across the profile and y along the circumference. The fifth point repeats the first
    // and so closes the outline.
    example.Add(new curves::TLine(xmin, 0.0));
    example.Add(new curves::TLine(xmax, 0.0));
    example.Add(new curves::TLine(xmax, p));
    example.Add(new curves::TLine(xmin, p));
    example.Add(new curves::TLine(xmin, 0.0));
    editor->fGrWin->SetExample(example);
  }
  // The edited list reaches the tread on OK alone; the caption below is renewed in either case.
  if (editor->ShowModal() == ui::mrOk) c->TreadGeometry.Assign(*editor->ContinuumList());
  ceTreadGeometry->SetCaption(base::LocalisedStrings(990) + " " + std::to_string(c->TreadGeometry.Count()));
}

}  // namespace zq::modules::ancf
