// The CAD graph window's variable wizard on a fixture model: two groups of
// bodies (the crank-slider and an external sub-model), its joints, a
// bipolar force, a cam and a gear, an applied force, a sensor and a local
// frame. The window reads the run's input model; the simulation indices of
// the two models are set by the test (the main model 1, the sub-model 2).
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/LocalisedStrings.h"
#include "cad/windows/CadGraphWindows.h"
#include "cad/windows/ElemPlotForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/variables/DragDropGraphs.h"
#include "graphics/GraphicObject.h"
#include "graphs/variables/GraphVar.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/RelMotionVarInfo.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::cad;

namespace {

// The crank-slider sample with the further elements before its end.
std::string FixtureText() {
  std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "data/samples/CrankSliderModel/input.dat", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string extra =
      "with bfrc1; name=\"Spring\"; bd1=\"Base0\"; bd2=\"Slider\"; \n"
      "with sfrc1; name=\"Cam\"; type=cam; bd1=\"Crank\"; bd2=\"Rod\"; \n"
      "with sfrc2; name=\"Gear\"; type=gear; bd1=\"Crank\"; bd2=\"Slider\"; \n"
      "with afrc1; name=\"Push\"; bd1=\"Rod\"; bd2=\"Base0\"; bdref=\"Rod\"; \n"
      "with sensor;\n  name =\"tip\";\n  body=\"Rod\";\n  point=0.3,0,0.02,;\n"
      "with localsc;\n  name =\"F\";\n  body=\"Slider\";\n  point=0,0,0.1,;\n  rotation=3,90,0,0,0,0,;\n";
  const size_t end = text.rfind("with end;");
  text.insert(end, extra);
  return text;
}

class CadGraphWindows : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
    Model = std::make_unique<model::TZQMBSObject>();
    ASSERT_TRUE(Model->ReadFromString(FixtureText()));
    Model->SetName("Fixture");
    auto* ext = new model::TMBSSubsystem;
    ext->SetName("e");
    Model->AddSubsystem("ext", ext, model::ssMBSExternal)->OwnsSubSystem = true;
    Sub = ext->AddBody("c");
    Model->SetSimGlobalIndex(1);
    ext->SetSimGlobalIndex(2);
    OldInput = sim::InputObject;
    sim::InputObject = Model.get();
    Window = std::make_unique<TZQCadGraphs>(nullptr);
  }
  void TearDown() override {
    Window.reset();
    sim::InputObject = OldInput;
    Model.reset();
    ShellTest::TearDown();
  }
  // Chooses group, element, vector, component, sensor and frame in order.
  void Choose(int Group, int Element, int Vector, int Component, int Sensor, int Frame) {
    Window->SetiSelected(vlType, Group);
    Window->SetiSelected(vlElement, Element);
    Window->SetiSelected(vlVector, Vector);
    Window->SetiSelected(vlComponent, Component);
    Window->SetiSelected(vlSensor, Sensor);
    Window->SetiSelected(vlFrame, Frame);
  }
  static std::vector<std::string> Items(ui::TListBox* L) {
    std::vector<std::string> items;
    for (int i = 0; i < L->Items().Count(); ++i) items.push_back(L->Items()[i]);
    return items;
  }
  std::unique_ptr<model::TZQMBSObject> Model;
  model::TBody* Sub = nullptr;
  model::TZQMBSObject* OldInput = nullptr;
  std::unique_ptr<TZQCadGraphs> Window;
};

}  // namespace

TEST_F(CadGraphWindows, TheListsComeFromTheRunsInputModel) {
  // Every multibody sub-model's bodies; "Base0", the bodies, the local frames.
  ASSERT_EQ(Window->vBodyList.Count(), 4);
  EXPECT_EQ(Window->vBodyList.Objects(3), Sub);
  ASSERT_EQ(Window->vBodyRefList.Count(), 6);
  EXPECT_EQ(Window->vBodyRefList[0], "Base0");
  EXPECT_EQ(Window->vBodyRefList[5], "F");
  EXPECT_EQ(Items(Window->lbSensor), (std::vector<std::string>{"Центр масс", "tip"}));
  EXPECT_EQ(Window->vJointDOFList.Count(), 4);
  EXPECT_EQ(Items(Window->lbVarVector),
            (std::vector<std::string>{"coordinate", "velocity", "acceleration", "angular velocity", "angular acceleration"}));
  EXPECT_EQ(Window->Caption(), "Variable graph");
  EXPECT_TRUE(Window->StayOnTop());
  Window->miStayOnTopClick(nullptr);
  EXPECT_FALSE(Window->StayOnTop());
  EXPECT_FALSE(Window->miStayOnTop->Checked());
  // Hiding the wizard offers it back in the window's menu.
  Window->HideVarWizardClick(nullptr);
  EXPECT_FALSE(Window->PanelVarWizard->Visible());
  EXPECT_TRUE(Window->miShowVarWizard->Visible());
  Window->miShowVarWizardClick(nullptr);
  EXPECT_TRUE(Window->PanelVarWizard->Visible());
  EXPECT_FALSE(Window->miShowVarWizard->Visible());
}

TEST_F(CadGraphWindows, EachGroupCaptionsItsListsAndSpecialForcesBringTheirVectors) {
  struct TRow {
    int Group;
    const char *Element, *Vector, *Component, *Frame;
  } rows[] = {
      {0, "Body", "vector", "Component", "Reference frame"},   {1, "Joint", "vector", "Component", "Reference frame"},
      {2, "Joint", "Type", "coordinate", ""},                   {3, "Bipolar force", "", "coordinate", "Reference frame"},
      {4, "Special forces", "vector", "Component", "Reference frame"}, {5, "Applied force", "Type", "coordinate", "Reference frame"},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Group);
    Window->SetiSelected(vlType, r.Group);
    EXPECT_EQ(Window->GroupBoxes[vlElement]->Caption(), r.Element);
    EXPECT_EQ(Window->GroupBoxes[vlVector]->Caption(), r.Vector);
    EXPECT_EQ(Window->GroupBoxes[vlComponent]->Caption(), r.Component);
    EXPECT_EQ(Window->GroupBoxes[vlFrame]->Caption(), r.Frame);
  }
  // The cam brings its two force vectors; the gear none.
  Window->SetiSelected(vlType, vgSpecial);
  EXPECT_EQ(Window->GroupBoxes[vlVector]->Caption(), "vector");
  EXPECT_EQ(Items(Window->lbVarVector), (std::vector<std::string>{"normal force", "friction force"}));
  Window->SetiSelected(vlElement, 1);
  EXPECT_EQ(Window->GroupBoxes[vlVector]->Caption(), "");
  EXPECT_TRUE(Items(Window->lbVarVector).empty());
  // The coordinates: the kind of each joint's degree of freedom.
  Window->SetiSelected(vlType, vgCoordinates);
  EXPECT_EQ(Items(Window->lbVarComponent), (std::vector<std::string>{"1 Rotat."}));
  Window->SetiSelected(vlElement, 2);
  EXPECT_EQ(Items(Window->lbVarComponent), (std::vector<std::string>{"1 Transl."}));
  // Each group keeps its own choices.
  Window->SetiSelected(vlType, vgKinematics);
  Window->SetiSelected(vlType, vgCoordinates);
  EXPECT_EQ(Window->GetiSelected(vlElement), 2);
  EXPECT_EQ(Window->GetSelectedIndex(vlElement), 2);
}

TEST_F(CadGraphWindows, ADoubleClickDescribesTheChosenVariable) {
  const std::string subName = Model->GetElementFullName(Sub, false);
  ASSERT_FALSE(subName.empty());
  ASSERT_NE(subName, "c");  // named with its sub-model
  struct TRow {
    const char* Case;
    int Group, Element, Vector, Component, Sensor, Frame;
    const base::TReadWriteElementClass* Class;
    int ISubs, Nr, LocType, Comp, ISubsRef, BdRef;
    bool Rotation;
    std::string BodyRefName;
  } rows[] = {
      // Sensor 0: the body's centre of mass.
      {"velocity of the rod's centre", 0, 1, 1, 2, 0, 0, results::TRelLinVarInfo::StaticClass(), 1, 2, 1, 2, 1, 0, false, ""},
      // The third and fourth kinematic vectors are angular.
      {"angular velocity in the sub-model's body", 0, 0, 3, 3, 0, 4, results::TRelAngVarInfo::StaticClass(), 1, 1, 1, 3, 2, 1, false, subName},
      {"angular acceleration", 0, 2, 4, 0, 0, 3, results::TRelAngVarInfo::StaticClass(), 1, 3, 2, 0, 1, 3, false, "Slider"},
      {"the sub-model's body", 0, 3, 0, 0, 0, 0, results::TRelLinVarInfo::StaticClass(), 2, 1, 0, 0, 1, 0, false, ""},
      // A frame beyond the bodies is a local frame: its body and rotation.
      {"reaction torque in the local frame", 1, 2, 1, 1, 0, 5, results::TReactionVarInfo::StaticClass(), 1, 3, 1, 1, 1, 3, true, "Slider"},
      // No simulation counterpart: coordinate 0.
      {"coordinate without a simulation", 2, 0, 2, 0, 0, 0, results::TCoordVarInfo::StaticClass(), 1, 0, 2, 0, 1, 0, false, ""},
      {"bipolar F", 3, 0, 0, 3, 0, 1, results::TBFrcVarInfo::StaticClass(), 1, 1, 0, 3, 1, 1, false, "Crank"},
      {"bipolar L", 3, 0, 0, 4, 0, 0, results::TBFrcVarInfo::StaticClass(), 1, 1, 0, 5, 1, 0, false, ""},
      {"bipolar VL", 3, 0, 0, 5, 0, 0, results::TBFrcVarInfo::StaticClass(), 1, 1, 0, 6, 1, 0, false, ""},
      {"cam friction", 4, 0, 1, 2, 0, 0, results::TSFrcVarInfo::StaticClass(), 1, 1, 1, 2, 1, 0, false, ""},
      {"gear", 4, 1, 0, 3, 0, 2, results::TSFrcVarInfo::StaticClass(), 1, 2, 0, 3, 1, 2, false, "Rod"},
      {"applied torque", 5, 0, 1, 2, 0, 0, results::TAFrcVarInfo::StaticClass(), 1, 1, 1, 2, 1, 0, false, ""},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Case);
    Choose(r.Group, r.Element, r.Vector, r.Component, r.Sensor, r.Frame);
    std::unique_ptr<results::TVariableInfo> info = Window->SelectedVariableInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ElementClass(), r.Class);
    EXPECT_EQ(info->v_isubs, r.ISubs);
    EXPECT_EQ(info->v_nr, r.Nr);
    EXPECT_EQ(info->v_loctype, r.LocType);
    EXPECT_EQ(info->v_component, r.Comp);
    EXPECT_EQ(info->v_isubsref, r.ISubsRef);
    EXPECT_EQ(info->v_bdref, r.BdRef);
    EXPECT_EQ(info->BodyRefName, r.BodyRefName);
    ASSERT_EQ(info->A01() != nullptr, r.Rotation);
    if (r.Rotation) {
      // Rz(90): the frame's x axis is the body's y axis.
      const results::TMatrix3& a = *info->A01();
      EXPECT_NEAR(a[0][0], 0, 1e-12);
      EXPECT_NEAR(a[1][0], 1, 1e-12);
      EXPECT_NEAR(a[0][1], -1, 1e-12);
      EXPECT_NEAR(a[2][2], 1, 1e-12);
    }
    if (auto* f = dynamic_cast<results::TFrcTrqVarInfo*>(info.get())) EXPECT_EQ(f->v_ActsOnBody, 2);
  }
  // The centre of mass of the rod, then the sensor's point.
  Choose(0, 1, 0, 0, 0, 0);
  auto centre = Window->SelectedVariableInfo();
  EXPECT_EQ(centre->v_ro, (results::Coordin{0.15, 0, 0}));
  Choose(0, 1, 0, 0, 1, 0);
  auto sensor = Window->SelectedVariableInfo();
  EXPECT_EQ(sensor->v_ro, (results::Coordin{0.3, 0, 0.02}));
}

TEST_F(CadGraphWindows, AClickOnASensorChoosesItsBodyAndTheSensorsShowInTheKinematicsOnly) {
  Window->SetiSelected(vlElement, 0);
  Window->lbSensor->SetItemIndex(1);
  Window->lbVarTypeClick(Window->lbSensor);
  EXPECT_EQ(Window->GetiSelected(vlElement), 1);  // the rod
  Window->lbVarType->SetItemIndex(vgReactions);
  Window->lbVarTypeClick(Window->lbVarType);
  EXPECT_EQ(Window->CurrentGroup(), vgReactions);
  EXPECT_FALSE(Window->GroupBoxes[vlSensor]->Visible());
  Window->lbVarType->SetItemIndex(vgKinematics);
  Window->lbVarTypeClick(Window->lbVarType);
  EXPECT_TRUE(Window->GroupBoxes[vlSensor]->Visible());
  EXPECT_EQ(Window->GetiSelected(vlSensor), 1);
}

TEST_F(CadGraphWindows, ADoubleClickAddsACurveAndNothingWithoutElements) {
  Choose(2, 1, 0, 0, 0, 0);
  graphs::TCustomGraphVar* v = Window->lbVarTypeDblClick(Window->lbVarElement);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Window->Count(), 1);
  ASSERT_NE(v->Info(), nullptr);
  EXPECT_EQ(v->Info()->ElementClass(), results::TCoordVarInfo::StaticClass());
  // A person's double click on an item of any list.
  QListWidget* frames = Window->lbVarComponent->List();
  emit frames->itemDoubleClicked(frames->item(0));
  EXPECT_EQ(Window->Count(), 2);
  // A model without applied forces: the group's double click makes nothing.
  Model->AFrcList.Clear();
  TZQCadGraphs other(nullptr);
  other.SetiSelected(vlType, vgApplied);
  EXPECT_EQ(other.lbVarTypeDblClick(other.lbVarComponent), nullptr);
  EXPECT_EQ(other.Count(), 0);
}

TEST_F(CadGraphWindows, PickedSensorsAndFramesJoinTheModelUnderTheFirstFreeNumber) {
  // Without an animation window the mode is only stored.
  EXPECT_EQ(Window->AWindow(), nullptr);
  Window->puVarWizardPopup(nullptr);
  EXPECT_FALSE(Window->miGetPointVisually->Enabled());
  EXPECT_FALSE(Window->miGetLSCVisually->Enabled());
  model::TBody* rod = Model->BodyList[1];
  // Names in use: "Sensor1" and "Sensor3" (a second one was deleted).
  Model->Sensors[0]->SetName("Sensor1");
  auto* third = new model::TSensor(Model.get());
  third->SetParent(rod);
  third->SetName("Sensor3");
  Model->Sensors.Add(third);
  Window->miGetLSCVisuallyClick(Window->miGetPointVisually);
  EXPECT_EQ(Window->MouseMode(), 1);
  // The view hands over a body's point in the body's own axes.
  const numerics::TVector3 local(0.2, 0, 0);
  Window->SensorOrFramePicked(numerics::TVector3(0.0), local, rod);
  EXPECT_EQ(Window->MouseMode(), -1);
  ASSERT_EQ(Model->Sensors.Count(), 3);
  model::TSensor* made = Model->Sensors[2];
  EXPECT_EQ(made->Name(), "Sensor2");
  EXPECT_EQ(made->Parent(), rod);
  EXPECT_NEAR(made->Value()[1], 0.2, 1e-9);
  EXPECT_EQ(Window->lbSensor->Items()[Window->lbSensor->Items().Count() - 1], "Sensor2");
  // A frame: mode 2; something that is no point creates nothing.
  Window->miGetLSCVisuallyClick(Window->miGetLSCVisually);
  Window->SensorOrFramePicked(numerics::TVector3(0.0), local, nullptr);
  EXPECT_EQ(Model->LocalSC.Count(), 1);
  EXPECT_EQ(Window->MouseMode(), -1);
  Window->miGetLSCVisuallyClick(Window->miGetLSCVisually);
  Window->SensorOrFramePicked(numerics::TVector3(0.0), local, rod);
  ASSERT_EQ(Model->LocalSC.Count(), 2);
  EXPECT_EQ(Model->LocalSC[1]->Name(), "LSC1");
  EXPECT_EQ(Window->vBodyRefList[Window->vBodyRefList.Count() - 1], "LSC1");
  EXPECT_EQ(Window->lbVarSc->Items()[Window->lbVarSc->Items().Count() - 1], "LSC1");
}

TEST_F(CadGraphWindows, PictureOfTheWindowWithItsWizard) {
  Window->SetBounds(0, 0, 900, 600);
  Choose(2, 0, 0, 0, 0, 0);
  Window->lbVarTypeDblClick(Window->lbVarType);
  EXPECT_FALSE(ui::testing::RenderToPng(*Window, "cad_graph_window").empty());
}

// The wizard lies along the window's bottom edge with the status bar as the
// window's last row below it (no strip of empty panels between the graph
// and the lists), and every list stands below its group's caption, which
// shows; also after the window changes its size.
TEST_F(CadGraphWindows, TheWizardsCaptionsShowAndTheStatusBarIsTheLastRow) {
  for (const auto& [w, h] : {std::pair{900, 600}, std::pair{700, 420}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Window->SetBounds(0, 0, w, h);
    Window->Show();
    ui::testing::Settle();
    ASSERT_TRUE(Window->StatusBar->Visible());
    EXPECT_EQ(Window->StatusBar->Top() + Window->StatusBar->Height(), Window->ClientHeight());
    EXPECT_EQ(Window->PanelVarWizard->Top() + Window->PanelVarWizard->Height(), Window->StatusBar->Top());
    const int caption = Window->GroupBoxes[0]->Widget()->fontMetrics().height();
    for (ui::TGroupBox* g : Window->GroupBoxes) {
      if (!g->Visible()) continue;
      ASSERT_EQ(g->ControlCount(), 1) << g->Name();
      ui::TControl* list = g->Controls(0);
      EXPECT_FALSE(g->Caption().empty()) << g->Name();
      EXPECT_GE(list->Top(), caption) << g->Name();
      EXPECT_LE(list->Top() + list->Height(), g->Height()) << g->Name();
      EXPECT_GT(list->Height(), g->Height() / 2) << g->Name();
      EXPECT_LE(list->Left() + list->Width(), g->Width()) << g->Name();
    }
  }
  EXPECT_FALSE(ui::testing::RenderToPng(*Window, "cad_graph_window_captions").empty());
}

namespace {

// Where the style draws a group box's caption, in the box's pixels.
QRect CaptionPlace(ui::TGroupBox& G) {
  auto* box = qobject_cast<QGroupBox*>(G.Widget());
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.lineWidth = 1;
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  opt.textAlignment = box->alignment();
  return box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
}

// Every shown group lies inside the wizard with its caption whole.
void ExpectEveryGroupWhole(TZQCadGraphs& W) {
  const int panel = W.PanelVarWizard->ClientWidth();
  for (ui::TGroupBox* g : W.GroupBoxes) {
    if (!g->Visible()) continue;
    SCOPED_TRACE(g->Name() + " \"" + g->Caption() + "\"");
    EXPECT_GE(g->Left(), 0);
    EXPECT_LE(g->Left() + g->Width(), panel);
    const QRect caption = CaptionPlace(*g);
    const int text = g->Widget()->fontMetrics().horizontalAdvance(QString::fromStdString(g->Caption()));
    EXPECT_GE(caption.width(), text);
    EXPECT_LE(caption.right(), g->Width() - 1);
    EXPECT_GE(g->Controls(0)->Width(), 40);
  }
}

}  // namespace

// Narrow windows: the boxes before the last give up width so that the last
// one, "Система координат" or its group's frame caption, keeps its caption
// whole (at 700 pixels it was cut to a sliver); the window cannot be made
// narrower than the wizard's captions need; a width a person gives a box
// with its splitter stays when the window widens again.
TEST_F(CadGraphWindows, EveryGroupOfTheWizardShowsItsCaptionWholeAtEveryWidth) {
  Window->Show();
  for (int group : {0, 1, 3}) {
    Choose(group, 0, 0, 0, 0, 0);
    for (const auto& [w, h] : {std::pair{900, 600}, std::pair{780, 469}, std::pair{700, 700}, std::pair{620, 420}}) {
      SCOPED_TRACE("group " + std::to_string(group) + ", " + std::to_string(w) + " x " + std::to_string(h));
      Window->SetBounds(0, 0, w, h);
      ui::testing::Settle();
      SCOPED_TRACE("wizard " + std::to_string(Window->PanelVarWizard->ClientWidth()) + " px");
      ExpectEveryGroupWhole(*Window);
    }
  }
  EXPECT_FALSE(ui::testing::RenderToPng(*Window, "cad_graph_window_620").empty());
  // Narrower than every caption can stand: the window stays at its least
  // width, where every caption still shows.
  Choose(0, 0, 0, 0, 0, 0);
  Window->SetBounds(0, 0, 200, 420);
  ui::testing::Settle();
  int least = 0;
  for (ui::TGroupBox* g : Window->GroupBoxes)
    if (g->Visible()) least += CaptionPlace(*g).width();
  EXPECT_GT(Window->ClientWidth(), least);
  ExpectEveryGroupWhole(*Window);
  // A person widens the first box by 60 pixels at 900.
  Window->SetBounds(0, 0, 900, 600);
  ui::testing::Settle();
  const int first = Window->GroupBoxes[0]->Width();
  Window->Splitters[0]->MoveBy(60);
  ui::testing::Settle();
  EXPECT_EQ(Window->GroupBoxes[0]->Width(), first + 60);
  // Narrowed it gives way, widened again it has that width back.
  Window->SetBounds(0, 0, 640, 600);
  ui::testing::Settle();
  ExpectEveryGroupWhole(*Window);
  Window->SetBounds(0, 0, 900, 600);
  ui::testing::Settle();
  EXPECT_EQ(Window->GroupBoxes[0]->Width(), first + 60);
  ExpectEveryGroupWhole(*Window);
  // The splitter never takes the last box's caption away.
  Window->Splitters[0]->MoveBy(2000);
  ui::testing::Settle();
  ExpectEveryGroupWhole(*Window);
}

namespace {

// An element page on a body of the fixture model whose results the test
// writes, with the simulation's time array set to Times.
class ElementPage : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!sim::MainObject) sim::InitMainObjectUnit();
    OldTimes = sim::MainObject->TimeArray;
    Body = Model.AddBody("B");
    Page = std::make_unique<TElemPlotForm>(nullptr);
    Page->SetBounds(0, 0, 500, 400);
  }
  void TearDown() override {
    Page.reset();
    sim::MainObject->TimeArray = OldTimes;
    ShellTest::TearDown();
  }
  // Every result row r holds r + 0.5 at each time, then the newest value
  // r + 0.25.
  void Fill(const std::vector<float>& Times) {
    std::unique_ptr<TStringList> groups(Body->ResultVariableList());
    int rows = 0;
    for (int g = 0; g < groups->Count(); ++g) {
      rows += static_cast<TStringList*>(groups->Objects(g))->Count();
      delete groups->Objects(g);
    }
    Body->SetNResults(rows);
    for (int r = 0; r < rows; ++r) {
      Body->Results[size_t(r)].assign(Times.size(), float(r) + 0.5f);
      if (!Times.empty()) Body->Results[size_t(r)].back() = float(r) + 0.25f;
    }
    sim::MainObject->TimeArray = Times;
  }
  model::TZQMBSObject Model;
  model::TBody* Body = nullptr;
  std::vector<float> OldTimes;
  std::unique_ptr<TElemPlotForm> Page;
};

}  // namespace

TEST_F(ElementPage, AnElementWithoutResultsShowsEmptyTabs) {
  Body->SetNResults(0);
  Page->SetCurrentData(Body);
  EXPECT_EQ(Page->tcPlots->Tabs().Count(), 0);
  EXPECT_EQ(Page->GrWindow->Count(), 0);
  EXPECT_EQ(Page->sgResults->RowCount(), 2);
  EXPECT_EQ(Page->sgResults->Cells(0, 0), "Variable");
  EXPECT_EQ(Page->sgResults->Cells(1, 0), "Values");
  Page->Refresh();
  EXPECT_EQ(Page->GrWindow->Count(), 0);
}

TEST_F(ElementPage, GroupsBecomeTabsAndRowsWithTheNewestValue) {
  Fill({0.0f, 0.1f, 0.2f});
  Page->SetCurrentData(Body);
  // Five groups of the body: 9 + 6 + 6 + 6 + 6 rows.
  ASSERT_EQ(Page->tcPlots->Tabs().Count(), 5);
  EXPECT_EQ(Page->sgResults->RowCount(), 34);
  EXPECT_EQ(Page->GetVarsOfset(0), 0);
  EXPECT_EQ(Page->GetVarsOfset(2), 15);
  EXPECT_EQ(Page->GetVarsOfset(5), 33);
  EXPECT_EQ(Page->sgResults->Cells(1, 1), "0.25");
  EXPECT_EQ(Page->sgResults->Cells(1, 16), "15.2");  // 15.25 to three digits
  // Tab 0's nine curves, each with every point so far.
  ASSERT_EQ(Page->GrWindow->Count(), 9);
  EXPECT_EQ(Page->GrWindow->Vars(8)->Curve()->YArrayPtr()->size(), 3u);
  // Another tab: its curves from the stored points, the group's rows.
  Page->tcPlots->SetTabIndex(2);
  Page->tcPlotsChange(Page->tcPlots);
  ASSERT_EQ(Page->GrWindow->Count(), 6);
  EXPECT_EQ(Page->GrWindow->Vars(1)->Curve()->YArrayPtr()->back(), 16.25f);
  // A new output step: one point per curve from its own row.
  sim::MainObject->TimeArray.push_back(0.3f);
  for (size_t r = 0; r < Body->Results.size(); ++r) Body->Results[r].push_back(float(r) + 0.75f);
  Page->Refresh();
  EXPECT_EQ(Page->GrWindow->Vars(1)->Curve()->YArrayPtr()->size(), 4u);
  EXPECT_EQ(Page->GrWindow->Vars(1)->Curve()->XArrayPtr()->back(), 0.3f);
  EXPECT_EQ(Page->GrWindow->Vars(5)->Curve()->YArrayPtr()->back(), 20.75f);
  // The end of the run empties them.
  Page->Clear();
  EXPECT_EQ(Page->GrWindow->Vars(1)->Curve()->YArrayPtr()->size(), 0u);
}

TEST_F(ElementPage, WithOneTimeTheValuesStayEmpty) {
  Fill({0.0f});
  Page->SetCurrentData(Body);
  EXPECT_FALSE(Page->sgResults->Cells(0, 1).empty());
  EXPECT_EQ(Page->sgResults->Cells(1, 1), "");
  Page->PageControl->SelectByUser(1);
  Page->Refresh();
  EXPECT_EQ(Page->sgResults->Cells(1, 1), "");
  sim::MainObject->TimeArray.push_back(0.1f);
  for (auto& r : Body->Results) r.push_back(2.5f);
  Page->Refresh();
  EXPECT_EQ(Page->sgResults->Cells(1, 1), "2.5");
}

// The plots take the page's width, whatever width the page has, and name
// each curve in a legend drawn whole (its colour mark and its full name).
TEST_F(ElementPage, ThePlotFillsThePageAndItsLegendNamesEveryCurve) {
  Fill({0.0f, 0.1f, 0.2f, 0.3f});
  for (const int width : {500, 900}) {
    SCOPED_TRACE(width);
    Page->SetBounds(0, 0, width, 460);
    Page->SetCurrentData(Body);
    ui::testing::Settle();
    ASSERT_EQ(Page->GrWindow->Count(), 9);
    // Drawn as shown: the layout as a person gets it.
    EXPECT_FALSE(ui::testing::RenderToPng(*Page, "cad_element_page_legend_" + std::to_string(width)).empty());
    const ui::TPaintBox* box = Page->GrWindow->PaintBox;
    // The plot spans the tab control's client area but for its borders.
    EXPECT_GE(box->Width(), Page->tcPlots->ClientWidth() - 8);
    EXPECT_GE(box->Width(), width - 40);
    EXPECT_GE(box->Height(), 200);
    ASSERT_TRUE(Page->GrWindow->DisplayLegend);
    const graphs::TZQGraphLegend& legend = *Page->GrWindow->Legend();
    const ui::TRect r = legend.LegendRect;
    // Inside the plot's paint box.
    EXPECT_GE(r.Left, 0);
    EXPECT_GE(r.Top, 0);
    EXPECT_LE(r.Right, box->Width());
    EXPECT_LE(r.Bottom, box->Height());
    // Every curve a row with its whole name: the box holds the widest name
    // beside the colour mark, and a row per curve.
    std::unique_ptr<TStringList> groups(Body->ResultVariableList());
    auto* names = static_cast<TStringList*>(groups->Objects(0));
    ui::TBitmap probe(10, 10);
    probe.Canvas().Font.Assign(legend.LabelFont);
    int widest = 0, rows = 0;
    for (int i = 0; i < names->Count(); ++i) {
      EXPECT_EQ(Page->GrWindow->Vars(i)->Caption(), (*names)[i]);
      widest = std::max(widest, probe.Canvas().TextWidth((*names)[i]));
      rows += probe.Canvas().TextHeight((*names)[i]) + legend.HeightSpace;
    }
    EXPECT_GE(r.Width(), legend.LineLabelSize + widest + 3 * legend.WidthSpace);
    EXPECT_GE(r.Height(), rows);
    for (int g = 0; g < groups->Count(); ++g) delete groups->Objects(g);
  }
}

// Every value of the current-values table fits its cell, and the two
// columns take the page's width.
TEST_F(ElementPage, EachCurrentValueFitsItsCell) {
  Fill({0.0f, 0.1f});
  // Values of every length the format gives: signs, exponents, six digits.
  const float values[] = {-0.000123456f, 123456.0f, -9.87654e-12f, 1.5e+20f, -98765.4f};
  for (size_t r = 0; r < Body->Results.size(); ++r) Body->Results[r].back() = values[r % 5];
  for (const int width : {260, 700}) {
    SCOPED_TRACE(width);
    Page->SetBounds(0, 0, width, 400);
    Page->PageControl->SelectByUser(Page->tsCurrent->PageIndex());
    Page->SetCurrentData(Body);
    Page->Refresh();
    ui::testing::Settle();
    ui::TStringGrid& grid = *Page->sgResults;
    ui::TBitmap probe(10, 10);
    probe.Canvas().Font.Assign(grid.Font());
    for (int row = 1; row < grid.RowCount(); ++row) {
      const std::string name = grid.Cells(0, row), value = grid.Cells(1, row);
      ASSERT_FALSE(value.empty()) << row;
      // The text with the cell's margins on both sides.
      EXPECT_LE(probe.Canvas().TextWidth(name) + 8, grid.ColWidths(0)) << name;
      EXPECT_LE(probe.Canvas().TextWidth(value) + 8, grid.ColWidths(1)) << value;
    }
    // No room left over beside the columns when the page is wide.
    if (width == 700) EXPECT_GE(grid.ColWidths(0) + grid.ColWidths(1), grid.CellAreaWidth());
  }
  EXPECT_FALSE(ui::testing::RenderToPng(*Page, "cad_element_page_values_fit").empty());
}
