// The flexible body's data form: a plate's pages and edge groups (their
// captions, a click reaching the body, disabled groups without an item), a
// triangular mesh's shape-function group, the pressure model and drilling
// switches; a tire's rim coupling (always telling the inspector), its
// hidden tire model while the reducer is not ready, its rated radius; the
// properties along the profile greying the material; the shell-profile
// editor's material edits rebuilding the body; and the count-changing
// controls inert and disabled, with their hint, while a run is in
// progress; a periodic tread's geometry editor opening on one pitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/ui/ANCFDataForm.h"
#include "modules/ancf/ui/LaminaEditorForm.h"
#include "modules/ancf/ui/OrthoPlateParamForm.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/CustomDataForm.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

struct TPlate {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TRectangleANCFPlate> Body;
  TPlate() {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Strip");
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const char* v[5] = {"1", "0.1", "0.01", "4", "1"};
    for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    Host.InpANCFBody = Inp;
    Body = std::make_unique<TRectangleANCFPlate>(&Host);
    Body->RefreshExpressions(false);
  }
  ~TPlate() {
    Body.reset();
    delete Inp;
  }
};

struct TTire {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Body;
  TTire() {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const char* v[6] = {"0.01", "4", "8", "20", "1", "1.5"};
    for (int i = 0; i < 6; ++i) p.SetParameterEx(i, v[i]);
    Host.InpANCFBody = Inp;
    Body = std::make_unique<TANCFTire>(&Host);
    Body->UseGravity = false;
    Body->RefreshExpressions(false);
  }
  ~TTire() {
    Body.reset();
    delete Inp;
  }
};

// A run in progress for the scope.
struct TRunning {
  TRunning() { sim::IntegrationRunning = true; }
  ~TRunning() { sim::IntegrationRunning = false; }
};

}  // namespace

TEST(ANCFDataForm, APlateShowsItsEdgesAndWritesTheBody) {
  ui::TScriptedResponder responder;
  TPlate plate;
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(plate.Body.get());
  EXPECT_TRUE(form.tsConstraints->TabVisible());
  EXPECT_FALSE(form.tsTireRoadContact->TabVisible());
  EXPECT_FALSE(form.PanelProfile->Visible());
  EXPECT_FALSE(form.chkVariableProperties->Visible());
  EXPECT_FALSE(form.rgTireRimCoupling->Visible());
  EXPECT_FALSE(form.rgTireModel->Visible());
  EXPECT_TRUE(form.rgElementShape->Visible());
  const struct {
    ui::TRadioGroup* Group;
    const char* Caption;
    int Edge;
  } edges[] = {{form.rgEdgeXMin, "Edge X-", 1},
               {form.rgEdgeXMax, "Edge X+", 2},
               {form.rgEdgeYMin, "Edge Y-", 3},
               {form.rgEdgeYMax, "Edge Y+", 4}};
  for (const auto& e : edges) {
    SCOPED_TRACE(e.Caption);
    EXPECT_EQ(e.Group->Caption(), e.Caption);
    EXPECT_EQ(e.Group->ItemIndex(), int(plate.Body->GetEdgeCondition(e.Edge)));
    for (int item : {1, 2, 0}) {
      ui::testing::MouseClick(*e.Group->Buttons(item));
      EXPECT_EQ(int(plate.Body->GetEdgeCondition(e.Edge)), item);
    }
  }
  ui::testing::MouseClick(*form.rgPressureModel->Buttons(2));
  EXPECT_EQ(plate.Body->PressureModelType(), pmtNode);
  const bool drilling = plate.Body->UseDrillingDOF();
  ui::testing::MouseClick(*form.chkUseDrillingDOF);
  EXPECT_EQ(plate.Body->UseDrillingDOF(), !drilling);
  // Trapezoids: the shape functions follow the group.
  ASSERT_EQ(plate.Body->ElementShape(), sesTrapezoid);
  ui::testing::MouseClick(*form.rgShapeFunctionType->Buttons(0));
  EXPECT_TRUE(plate.Body->PlateBeamForms());
  ui::testing::MouseClick(*form.rgShapeFunctionType->Buttons(1));
  EXPECT_FALSE(plate.Body->PlateBeamForms());
  // The graphic discretisation keeps its range.
  form.seGODiscretization->SetValue(25);
  form.seGODiscretizationChange();
  EXPECT_EQ(plate.Body->GetNGOStep(), 20);
  form.seGODiscretization->SetValue(3);
  form.seGODiscretizationChange();
  EXPECT_EQ(plate.Body->GetNGOStep(), 3);
}

TEST(ANCFDataForm, ATriangularMeshFixesTheShapeFunctions) {
  ui::TScriptedResponder responder;
  TPlate plate;
  plate.Body->SimANCFParameters()->SetPlateBeamForms(true);
  plate.Body->SetElementShape(sesTriangle);
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(plate.Body.get());
  EXPECT_EQ(form.rgElementShape->ItemIndex(), 1);
  EXPECT_EQ(form.rgElementShape->Items()[1], "Треугольник");
  EXPECT_EQ(form.rgShapeFunctionType->ItemIndex(), 1);
  EXPECT_FALSE(form.rgShapeFunctionType->Enabled());
  form.rgShapeFunctionTypeClick();
  EXPECT_TRUE(plate.Body->PlateBeamForms());
  EXPECT_EQ(form.rgShapeFunctionType->ItemIndex(), 1);
}

TEST(ANCFDataForm, CountChangingControlsAreInertDuringARun) {
  ui::TScriptedResponder responder;
  TTire tire;
  TANCFDataForm form(nullptr);
  int coordChanges = 0;
  form.OnCoordChanged = [&](TObject*) { ++coordChanges; };
  form.Show();
  form.SetANCFBody(tire.Body.get());
  ASSERT_TRUE(form.rgTireRimCoupling->Visible());
  EXPECT_TRUE(form.rgTireRimCoupling->Enabled());
  {
    TRunning run;
    form.Refresh();
    const std::string hint = base::LocalisedStrings(92471);
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{form.rgElementShape, form.rgTireRimCoupling,
                                                               form.rgTireModel, form.fnProfile,
                                                               form.btnShellProfileEditor}) {
      SCOPED_TRACE(c->Name());
      EXPECT_FALSE(c->Enabled());
      EXPECT_EQ(c->Hint(), hint);
    }
    // Every other control still acts.
    EXPECT_TRUE(form.rgPressureModel->Enabled());
    EXPECT_TRUE(form.chkUseDrillingDOF->Enabled());
    // A click that reaches a handler changes nothing.
    const bool rigid = tire.Body->RigidTireConnection();
    const int vars = tire.Body->VarCount();
    form.rgTireRimCoupling->SetItemIndex(rigid ? 1 : 0);
    form.rgTireRimCouplingClick();
    EXPECT_EQ(tire.Body->RigidTireConnection(), rigid);
    EXPECT_EQ(tire.Body->VarCount(), vars);
    EXPECT_EQ(form.rgTireRimCoupling->ItemIndex(), rigid ? 0 : 1);
    EXPECT_EQ(coordChanges, 0);
    const TShellElementShape shape = tire.Body->ElementShape();
    form.rgElementShape->SetItemIndex(shape == sesTrapezoid ? 1 : 0);
    form.rgElementShapeClick();
    EXPECT_EQ(tire.Body->ElementShape(), shape);
    responder.ModalCaptions.clear();
    form.btnShellProfileEditorClick();
    EXPECT_TRUE(responder.ModalCaptions.empty());
  }
  form.Refresh();
  EXPECT_TRUE(form.rgTireRimCoupling->Enabled());
  EXPECT_EQ(form.rgTireRimCoupling->Hint(), "");
  // The editor's button, a picture, names its action again.
  EXPECT_EQ(form.btnShellProfileEditor->Hint(), "Редактор профиля оболочки вращения");
}

TEST(ANCFDataForm, ATireShowsItsCouplingRadiusAndTread) {
  ui::TScriptedResponder responder;
  TTire tire;
  TANCFDataForm form(nullptr);
  int coordChanges = 0;
  form.OnCoordChanged = [&](TObject*) { ++coordChanges; };
  form.Show();
  form.SetANCFBody(tire.Body.get());
  EXPECT_EQ(form.Tire, tire.Body.get());
  EXPECT_FALSE(form.tsConstraints->TabVisible());
  EXPECT_TRUE(form.tsTireRoadContact->TabVisible());
  EXPECT_TRUE(form.PanelProfile->Visible());
  // The reducer is not ready: no tire-model choice.
  EXPECT_FALSE(form.rgTireModel->Visible());
  EXPECT_EQ(form.rgTireRimCoupling->ItemIndex(), tire.Body->RigidTireConnection() ? 0 : 1);
  // The rim coupling placed directly below the pressure model.
  EXPECT_EQ(form.rgTireRimCoupling->Top(), form.rgPressureModel->Top() + form.rgPressureModel->Height());
  // A coupling click tells the inspector, changed or not.
  ASSERT_TRUE(tire.Body->RigidTireConnection());
  ui::testing::MouseClick(*form.rgTireRimCoupling->Buttons(1));
  EXPECT_FALSE(tire.Body->RigidTireConnection());
  EXPECT_EQ(coordChanges, 1);
  form.rgTireRimCouplingClick();
  EXPECT_FALSE(tire.Body->RigidTireConnection());
  EXPECT_EQ(coordChanges, 2);
  EXPECT_EQ(form.lbRatedRadius->Caption(),
            "Номинальный радис (мм): " + FloatToStrF(tire.Body->RatedRadius() * 1000, ffFixed, 10, 1));
  EXPECT_EQ(form.ceTreadProfile->Caption().rfind(base::LocalisedStrings(990) + " ", 0), 0u);
  // The repeat count reaches the road contact, within its range.
  form.seNTreadRepeat->SetValue(12);
  form.seNTreadRepeatChange();
  auto* p = dynamic_cast<TTireANCFParam*>(tire.Body->SimANCFParameters());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->TireRoadContact()->NTreadRepeat(), 12);
  form.seNTreadRepeat->SetValue(20000);
  form.seNTreadRepeatChange();
  EXPECT_EQ(p->TireRoadContact()->NTreadRepeat(), 10000);
}

// The tool buttons of the page and of the two editors it leads to show
// pictures of the program's icon set for what they do, each with its hint;
// they are square, so the profile's field keeps the room a caption took.
TEST(ANCFDataForm, ToolButtonsShowPicturesWithTheirHints) {
  ui::TScriptedResponder responder;
  TTire tire;
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(tire.Body.get());
  TShellPrfEditorForm editor(nullptr);
  editor.Show();
  TLaminaEditorForm lamina(nullptr);
  lamina.Show();
  struct Row {
    ui::TSpeedButton* Button;
    const char* Icon;
    const char* Hint;
  };
  const Row rows[] = {
      {form.btnShellProfileEditor, "document-edit", "Редактор профиля оболочки вращения"},
      {editor.tbOpen, "document-open", "Прочитать из файла"},
      {editor.tbSave, "document-save", "Записать в файл"},
      {editor.tbAddPoint, "list-add", "Добавить новую точку"},
      {editor.tbInsertPoint, "arrow-up", "Вставить новую точку"},
      {editor.tbDeletePoint, "edit-delete", "Удалить выделенную точку"},
      {editor.tbShowProfile, "kinemorph/graph", "Показать профиль"},
      {editor.btnLaminaEditor, "kinemorph/shape-plate", "Калькулятор свойств слоистого материала"},
      {lamina.btnAddPly, "list-add", "Добавить слой"},
      {lamina.btnDuplicatePly, "edit-copy", "Создать копию выделенного слоя"},
      {lamina.btnMovePlyUp, "arrow-up", "Переместить выделенный слой вверх"},
      {lamina.btnMovePlyDown, "arrow-down", "Переместить выделенный слой вниз"},
      {lamina.btnDeletePly, "edit-delete", "Удалить выделенный слой"},
      {lamina.btnClear, "edit-clear-all", "Очистить"},
      {lamina.btnCompute, "system-run", "Рассчитать механические свойства"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Button->Name());
    EXPECT_EQ(r.Button->IconName(), r.Icon);
    EXPECT_TRUE(ui::IconExists(r.Icon));
    EXPECT_EQ(r.Button->Hint(), r.Hint);
    EXPECT_TRUE(r.Button->ShowHint);
    EXPECT_EQ(r.Button->Width(), r.Button->Height());
  }
  // The editor's two separators part the file, point and view groups.
  EXPECT_LT(editor.tbSave->Left() + editor.tbSave->Width(), editor.tbAddPoint->Left());
  EXPECT_LT(editor.tbDeletePoint->Left() + editor.tbDeletePoint->Width(), editor.tbShowProfile->Left());
  // The page's button stands whole in its bar.
  EXPECT_LE(form.btnShellProfileEditor->Left() + form.btnShellProfileEditor->Width(), form.tbProfile->Width());
}

TEST(ANCFDataForm, PropertiesAlongTheProfileGreyTheMaterial) {
  ui::TScriptedResponder responder;
  TTire tire;
  tire.Body->SimANCFParameters()->SetMaterialType(mtOrthotropic);
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(tire.Body.get());
  EXPECT_EQ(form.rgMaterialType->ItemIndex(), 1);
  ui::testing::MouseClick(*form.chkVariableProperties);
  EXPECT_TRUE(tire.Body->IsVarPropertiesAlongPrf());
  EXPECT_EQ(form.rgMaterialType->ItemIndex(), -1);
  EXPECT_FALSE(form.rgMaterialType->Enabled());
  EXPECT_FALSE(form.MaterialDataFrm->sgIdentData->Enabled());
  EXPECT_TRUE(form.btnShellProfileEditor->Enabled());
  ui::testing::MouseClick(*form.chkVariableProperties);
  EXPECT_FALSE(tire.Body->IsVarPropertiesAlongPrf());
  EXPECT_EQ(form.rgMaterialType->ItemIndex(), 1);
  EXPECT_TRUE(form.rgMaterialType->Enabled());
}

// Material values set in the profile editor reach the body: the shell's
// mass follows its density along the profile.
TEST(ANCFDataForm, MaterialEditsInTheProfileEditorRebuildTheBody) {
  ui::TScriptedResponder responder;
  TTire tire;
  tire.Body->SimANCFParameters()->SetIsVarPropertiesAlongPrf(true);
  tire.Body->RefreshExpressions(false);
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(tire.Body.get());
  TShellProfile* profile = tire.Body->ShellProfile();
  ASSERT_TRUE(profile);
  ASSERT_GT(profile->Count(), 1);
  const double before = tire.Body->GetTotalMass();
  const double density = profile->Items(0)->Density;
  const auto assignDensity = [&](double Value, bool Accept) {
    responder.OnModalForm([=, &responder](ui::TCustomForm& Form) {
      auto& editor = dynamic_cast<TShellPrfEditorForm&>(Form);
      responder.OnModalForm([=](ui::TCustomForm& Dialog) {
        auto& d = dynamic_cast<TOrthoPlateParamForm&>(Dialog);
        ui::testing::MouseClick(*d.chkDensity);
        d.edDensity->SetCaption(FloatToStr(Value));
        ui::testing::MouseClick(*d.btnAccept);
      });
      editor.miAssignToAllClick();
      EXPECT_FALSE(editor.fProfileIsModified);
      EXPECT_TRUE(editor.fMaterialIsModified);
      ui::testing::MouseClick(Accept ? *static_cast<ui::TControl*>(editor.btnAccept) : *editor.btnCancel);
    });
    form.btnShellProfileEditorClick();
  };
  assignDensity(2 * density, false);
  EXPECT_EQ(profile->Items(0)->Density, density);
  EXPECT_NEAR(tire.Body->GetTotalMass(), before, 1e-12 * before);
  assignDensity(2 * density, true);
  EXPECT_EQ(profile->Items(0)->Density, 2 * density);
  // The rim's mass does not follow the shell's density.
  const double rim = tire.Body->RimBody ? tire.Body->RimBody->Mass : 0.0;
  EXPECT_NEAR(tire.Body->GetTotalMass() - rim, 2 * (before - rim), 1e-9 * before);
}

// A periodic tread: its geometry editor opens on one pitch around the tire,
// the closed polyline (xmin, 0), (xmax, 0), (xmax, p), (xmin, p), (xmin, 0)
// with xmin, xmax the profile's extreme x and p = 2 pi RatedRadius / n.
TEST(ANCFDataForm, APeriodicTreadGeometryOpensOnOnePitch) {
  ui::TScriptedResponder responder;
  TTire tire;
  auto* param = dynamic_cast<TTireANCFParam*>(tire.Body->SimANCFParameters());
  ASSERT_NE(param, nullptr);
  TTireRoadContactParam* c = param->TireRoadContact();
  c->SetNTreadRepeat(20);
  auto* contour = new curves::TCustomContinuum;
  for (auto [x, y] : {std::pair{-0.02, 0.0}, {0.02, 0.0}, {0.02, 0.01}, {-0.02, 0.01}})
    contour->Add(new curves::TLine(x, y));
  contour->Close();
  c->TreadGeometry.Add(contour);
  const int nodes = contour->Count();
  ASSERT_EQ(c->GeometryType(), tgtPeriodic);
  curves::TCustomContinuum* profile = tire.Body->SRProfile();
  ASSERT_NE(profile, nullptr);
  ASSERT_GT(profile->Count(), 1);
  double xmin = profile->GetItem(0)->X(), xmax = xmin;
  for (int i = 1; i < profile->Count(); ++i) {
    xmin = std::min(xmin, profile->GetItem(i)->X());
    xmax = std::max(xmax, profile->GetItem(i)->X());
  }
  const double p = 2 * 3.141592653589793 * tire.Body->RatedRadius() / 20;
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(tire.Body.get());
  std::vector<std::pair<double, double>> shown;
  bool square = false;
  responder.OnModalForm([&](ui::TCustomForm& Form) {
    auto& editor = dynamic_cast<graphs::TCurveEditorFrm&>(Form);
    square = editor.fGrWin->Square();
    curves::TContinuumList* examples = editor.fGrWin->ExampleContinuums;
    if (examples && examples->Count() > 0)
      for (int i = 0; i < examples->GetItem(0)->Count(); ++i)
        shown.emplace_back(examples->GetItem(0)->GetItem(i)->X(), examples->GetItem(0)->GetItem(i)->Y());
    // The editor takes the copied curves as changed: closing asks whether
    // to keep them, and "No" leaves them.
    responder.AnswerMessage(ui::mrNo);
    Form.SetModalResult(ui::mrCancel);
  });
  form.ceTreadGeometryButtonClick();
  ui::testing::Settle();
  ASSERT_EQ(responder.ModalCaptions.size(), 1u);
  EXPECT_NE(responder.ModalCaptions[0].find(base::LocalisedStrings(4026)), std::string::npos);
  EXPECT_TRUE(square);
  const std::vector<std::pair<double, double>> want = {{xmin, 0}, {xmax, 0}, {xmax, p}, {xmin, p}, {xmin, 0}};
  ASSERT_EQ(shown.size(), want.size());
  // The editor's curves keep 8 significant digits.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(shown[i].first, want[i].first, 1e-8) << i;
    EXPECT_NEAR(shown[i].second, want[i].second, 1e-8) << i;
  }
  // Cancelled: the tread geometry is as it was.
  ASSERT_EQ(c->TreadGeometry.Count(), 1);
  EXPECT_EQ(c->TreadGeometry.GetItem(0)->Count(), nodes);
}
