// The inspector's pages over models that have what they show: the compliant
// cut joints, the point-curve contacts with their curve forms, the settings
// of the polyhedral 3D contact and the parametric contacts' page. Each page
// shows the model's data and hands an edit to the running model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/tests/PolyhedralModels.h"
#include "simshell/ui/CompliantJointForm.h"
#include "simshell/ui/CurveConstrForm.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/Param3DContactForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// A model written from its text into a folder of its own and opened as the
// simulation model.
class InspectorModel : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    Dir = fs::temp_directory_path() / ("zq-inspector-pages-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    delete Inspector;
    Inspector = nullptr;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  void Open(const std::string& Name, const std::string& Text) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(d.string(), error)) << error;
  }
  TIntegrationForm& OpenInspector() {
    if (!Inspector) Inspector = new TIntegrationForm(nullptr);
    return *Inspector;
  }
  fs::path Dir;
  TIntegrationForm* Inspector = nullptr;
  ui::TScriptedResponder Responder;
};

std::string Texts(const std::vector<platform::TMessageRequest>& Messages) {
  std::string s;
  for (const auto& m : Messages) s += m.Text + "|";
  return s;
}

// ------------------------------------------------------------------ compliant joints

class CompliantJoints : public zq::simshell::testing::ShellModel {
 protected:
  ui::TScriptedResponder Responder;
};

// The crank slider's wrist pin is its cut joint: a rod of 2 kg on a slider
// of 3 kg. Its stiffness is m (2 pi f)^2 and its damping 2 beta sqrt(k m)
// with the lighter mass.
TEST_F(CompliantJoints, TheGridShowsTheCutJointsAndAnEditReachesTheJoint) {
  TCompliantJointForm form(nullptr);
  ui::TStringGrid& g = *form.sgCJointData;
  ASSERT_EQ(sim::MainObject->CJointCount(), 1);
  auto* joint = dynamic_cast<sim::TSimCutJoint*>(sim::MainObject->GetCJoint(0));
  ASSERT_NE(joint, nullptr);
  // A joint with a point-point stiffness of its own (every joint of the
  // point-point list gets one when the model opens) takes that, whatever its
  // frequency; the frequencies act on joints without one (the stiffness type
  // "user" with no values), as here from now on.
  ASSERT_NE(joint->SimJoint(), nullptr);
  EXPECT_GT(joint->SimJoint()->ppStiffness, 0);
  joint->RefreshCompliant();
  EXPECT_EQ(joint->cStiffness, joint->SimJoint()->ppStiffness);
  joint->SimJoint()->ppStiffness = joint->SimJoint()->ppDamping = 0;
  joint->RefreshCompliant();
  ASSERT_EQ(g.RowCount(), 2);
  EXPECT_EQ(g.Cells(cjcName, 0), base::LocalisedStrings(263));
  for (auto [col, text] : {std::pair{cjcFrequency, "f"}, {cjcBeta, "beta"}, {cjcStiffness, "Stiffness"},
                           {cjcDamping, "Damping"}})
    EXPECT_EQ(g.Cells(col, 0), text);
  EXPECT_NE(g.Cells(cjcName, 1).find("Wristpin"), std::string::npos);
  EXPECT_EQ(g.Cells(cjcFrequency, 1), "1000");
  EXPECT_EQ(g.Cells(cjcBeta, 1), "0.3");
  const double m = 2, w0 = 2 * std::numbers::pi * 1000;
  EXPECT_NEAR(joint->cStiffness, m * w0 * w0, 1e-6 * m * w0 * w0);

  form.Show();
  t::FocusControl(g);
  ASSERT_TRUE(g.FocusCell(cjcFrequency, 1));
  EXPECT_TRUE(g.Options().Contains(ui::goEditing));
  // A negative frequency is taken as its size.
  g.TypeIntoEditor("-500");
  EXPECT_TRUE(form.ModifiedCell.cModified);
  t::PressKey(g, ui::VK_RETURN);
  EXPECT_FALSE(form.ModifiedCell.cModified);
  EXPECT_EQ(joint->cFrequency(), 500);
  const double w = 2 * std::numbers::pi * 500, k = m * w * w, c = 2 * 0.3 * std::sqrt(k * m);
  EXPECT_NEAR(joint->cStiffness, k, 1e-6 * k);
  EXPECT_NEAR(joint->cDamping, c, 1e-6 * c);
  EXPECT_EQ(g.Cells(cjcStiffness, 1), FloatToStrF(k, ffGeneral, 6, 3));
  EXPECT_EQ(g.Cells(cjcDamping, 1), FloatToStrF(c, ffGeneral, 6, 2));
  EXPECT_TRUE(Responder.Messages.empty());

  // Text that is no number: message 215, the cell keeps the focus and the
  // joint its values.
  ASSERT_TRUE(g.FocusCell(cjcBeta, 1));
  g.TypeIntoEditor("0.3x");
  t::PressKey(g, ui::VK_RETURN);
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(215), {"0.3x"}));
  EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
  EXPECT_TRUE(form.ModifiedCell.cModified);
  EXPECT_EQ(g.Col(), cjcBeta);
  EXPECT_EQ(joint->cBeta(), 0.3);
  // Another cell cannot be entered while it stays wrong; the popup's item
  // is off.
  EXPECT_FALSE(g.FocusCell(cjcFrequency, 1));
  EXPECT_EQ(g.Col(), cjcBeta);
  form.PopupMenuPopup();
  EXPECT_FALSE(form.miAssignAll->Enabled());
  EXPECT_EQ(Responder.Messages.size(), 3u);
  // Corrected, the popup offers "Назначить всем" on the data row.
  g.TypeIntoEditor("-0.1");
  form.PopupMenuPopup();
  EXPECT_TRUE(form.miAssignAll->Enabled());
  EXPECT_NEAR(joint->cBeta(), 0.1, 1e-15);
  t::RenderToPng(form, "compliant_joint_form");
}

// "Назначить всем" gives the current row's f and beta to every joint: a
// second cut joint, the crank pin's twin between the crank and the rod.
TEST_F(InspectorModel, AssigningARowToAllJoints) {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel" / "input.dat");
  std::string text{std::istreambuf_iterator<char>(in), {}};
  text.insert(text.find("with end;"),
              "with joint5; name=\"Twin\"; type=rotat; bd1=\"Crank\"; bd2=\"Rod\"; cut=true; \n  with jnt1dof; \n"
              "    ro1x=0.1; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1y=1; e2y=1; \n  x0=-39.5940682269; \n");
  Open("TwoCuts", text);
  ASSERT_EQ(sim::MainObject->CJointCount(), 2);
  TCompliantJointForm form(nullptr);
  ui::TStringGrid& g = *form.sgCJointData;
  ASSERT_EQ(g.RowCount(), 3);
  auto* first = dynamic_cast<sim::TSimCutJoint*>(sim::MainObject->GetCJoint(0));
  auto* second = dynamic_cast<sim::TSimCutJoint*>(sim::MainObject->GetCJoint(1));
  // Joints without a point-point stiffness of their own, whose frequencies
  // act.
  for (sim::TSimCutJoint* j : {first, second}) {
    ASSERT_NE(j->SimJoint(), nullptr);
    j->SimJoint()->ppStiffness = j->SimJoint()->ppDamping = 0;
  }
  second->SetcFrequency(250);
  second->SetcBeta(0.05);
  form.FillGrid();
  form.Show();
  ASSERT_TRUE(g.FocusCell(cjcFrequency, 2));
  form.PopupMenuPopup();
  ASSERT_TRUE(form.miAssignAll->Enabled());
  form.miAssignAll->Click();
  EXPECT_EQ(first->cFrequency(), 250);
  EXPECT_EQ(first->cBeta(), 0.05);
  EXPECT_EQ(g.Cells(cjcFrequency, 1), "250");
  EXPECT_EQ(g.Cells(cjcBeta, 1), "0.05");
  // Each joint's stiffness follows from its own lighter body: the rod
  // (2 kg) for the wrist pin, the crank (1 kg) for the twin; each row
  // shows its own.
  const double w = 2 * std::numbers::pi * 250;
  EXPECT_NEAR(first->cStiffness, 2 * w * w, 1e-6 * w * w);
  EXPECT_NEAR(second->cStiffness, 1 * w * w, 1e-6 * w * w);
  EXPECT_EQ(g.Cells(cjcStiffness, 1), FloatToStrF(first->cStiffness, ffGeneral, 6, 3));
  EXPECT_EQ(g.Cells(cjcStiffness, 2), FloatToStrF(second->cStiffness, ffGeneral, 6, 3));
  EXPECT_EQ(g.Cells(cjcDamping, 1), FloatToStrF(first->cDamping, ffGeneral, 6, 2));
}

TEST_F(CompliantJoints, TheInspectorKeepsThePageHiddenWhileTheModelMayNotEditThem) {
  sim::MainObject->GlobalCompliant = true;
  TIntegrationForm f(nullptr);
  EXPECT_EQ(f.CompliantJointForm, nullptr);
  EXPECT_FALSE(f.tsCompliantJoints->TabVisible());
  sim::MainObject->GlobalCompliant = false;
}

// ------------------------------------------------------------------ point-curve contacts

// A bead on a slide along x from x = 3, with Contacts point-curve contacts
// of its point (0, 0.5, 0) on the line x = p (0 <= p <= 10) of the base.
std::string BeadText(int Contacts) {
  std::string s = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with curve; name=Line;
  npointsgo=50;
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; 
  with curveexpression;
    x=p; y=0; z=0; pmin=0; pmax=10;
with body1; name="Bead"; ppjoint=0; 
  m=1; ixx=1e-3; ixy=; ixz=; iyy=1e-3; iyz=; izz=1e-3; rcx=; rcy=; rcz=; 
with joint1; name="AlongX"; type=transl; bd1="Base0"; bd2="Bead"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=3; 
)";
  for (int i = 0; i < Contacts; ++i)
    s += "with cfrc; name=\"Wire" + std::to_string(i) + R"("; type=point_curve; bd1="Bead"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=1e5; cdiss=10; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
  pointx=0; pointy=0.5; pointz=0;
  curve="Line";
)";
  return s + "with end;\n";
}

class PointCurve : public InspectorModel {
 protected:
  sim::TSimPointCurveContact* Contact(int i) {
    return dynamic_cast<sim::TSimPointCurveContact*>(sim::MainObject->GetPointCurveContact(i));
  }
};

TEST_F(PointCurve, TheFormShowsTheContactAndItsEditsReachIt) {
  Open("Bead", BeadText(1));
  sim::TSimPointCurveContact* c = Contact(0);
  ASSERT_NE(c, nullptr);
  TCurveConstrForm form(nullptr);
  form.SetcForce(c);
  // Body 2 is the base: the global frame and the bead's, the global one
  // chosen.
  ASSERT_EQ(form.cbSC->Items().Count(), 2);
  EXPECT_EQ(form.cbSC->Items()[0], base::LocalisedStrings(203));
  EXPECT_NE(form.cbSC->Items()[1].find("Bead"), std::string::npos);
  EXPECT_EQ(form.cbSC->ItemIndex(), 0);
  EXPECT_EQ(form.cbConstraintType->ItemIndex(), 0);
  EXPECT_NE(form.gbCurve->Caption().find("(Line)  P (- [0 , 10]"), std::string::npos) << form.gbCurve->Caption();

  // The parameter: clamped into the curve's range, a change of 1e-7 or
  // less or a text that is no number changes nothing.
  struct TCase {
    const char* Typed;
    double Want;
  } cases[] = {{"4", 4}, {"12", 10}, {"-1", 0}, {"abc", 0}, {"0.00000005", 0}, {"2.5", 2.5}};
  for (const TCase& k : cases) {
    form.edP->SetCaption(k.Typed);
    form.edPExit();
    EXPECT_EQ(c->PInitial(), k.Want) << k.Typed;
  }
  // The point at P = 2.5 in the global frame and in the bead's (at x = 3).
  EXPECT_EQ(form.edX->Caption(), "2.5");
  EXPECT_EQ(form.edY->Caption(), "0");
  form.cbSC->SelectByUser(1);
  EXPECT_EQ(form.edX->Caption(), "-0.5");

  // The nearest point to typed coordinates, read in the chosen frame: one
  // along x from the bead is x = 4.
  form.edX->SetCaption("1");
  form.edY->SetCaption("0.2");
  form.edZ->SetCaption("-0.3");
  form.miByPointClick();
  EXPECT_NEAR(c->PInitial(), 4, 1e-6);
  // A coordinate that is no number: message 682, nothing found.
  form.Show();
  form.edY->SetCaption("y");
  form.miByPointClick();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(682));
  EXPECT_TRUE(form.edY->Focused());
  EXPECT_NEAR(c->PInitial(), 4, 1e-6);
  // The nearest point to the bead's contact point (3, 0.5, 0) is p = 3.
  form.miNeares->Click();
  EXPECT_NEAR(c->PInitial(), 3, 1e-6);
  EXPECT_NEAR(StrToFloat(form.edP->Caption()), 3, 1e-6);

  // The constraint type goes to the contact.
  form.cbConstraintType->SelectByUser(1);
  EXPECT_EQ(c->fCurveConstraintType, sim::cctPoint);
  EXPECT_NE(c->ConstraintJoint(), nullptr);
  form.cbConstraintType->SelectByUser(0);
  EXPECT_EQ(c->ConstraintJoint(), nullptr);
}

TEST_F(PointCurve, TheInspectorMakesAFormPerContactBelowFifty) {
  for (int n : {2, 49, 50}) {
    SCOPED_TRACE(n);
    Open("Beads" + std::to_string(n), BeadText(n));
    ASSERT_EQ(sim::MainObject->PointCurveContactCount(), n);
    TIntegrationForm& f = OpenInspector();
    EXPECT_TRUE(f.tsPointCurve->TabVisible());
    if (n < 50) {
      ASSERT_EQ(int(f.CurveConstrForm.size()), n);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(f.CurveConstrForm[size_t(i)]->PanelForCurveData->Parent(), f.ScrollBoxCurves);
        EXPECT_EQ(f.CurveConstrForm[size_t(i)]->PanelForCurveData->Top(), 100 * i + 300);
        EXPECT_EQ(f.CurveConstrForm[size_t(i)]->cForce(), Contact(i));
      }
    } else {
      EXPECT_TRUE(f.CurveConstrForm.empty());
    }
    if (n == 2) {
      // The tool finds every contact's nearest point.
      Contact(0)->SetPInitial(8);
      Contact(1)->SetPInitial(1);
      f.btnFindNearestPoints->Click();
      EXPECT_NEAR(Contact(0)->PInitial(), 3, 1e-6);
      EXPECT_NEAR(Contact(1)->PInitial(), 3, 1e-6);
      t::ShowAndActivate(f);
      f.pcIntegrator->SelectByUser(f.tsInitials->PageIndex());
      f.pcCoordinates->SetActivePage(f.tsPointCurve);
      EXPECT_FALSE(t::RenderToPng(f, "inspector_point_curve_page").empty());
    }
    delete Inspector;
    Inspector = nullptr;
    sim::BatchRunHooks.FreeModel();
  }
}

// ------------------------------------------------------------------ 3D contact

class Contact3D : public InspectorModel {
 protected:
  void SetUp() override {
    InspectorModel::SetUp();
    OldMainHooks = sim::MainObjectHooks;
    OldTreeHooks = sim::TreePassHooks;
    OwnFunctions = !expr::BuiltinFunctionList;
    if (OwnFunctions) expr::InitZQFunctions();
    sim::polyhedral::Init3DContactUnit();
    sim::polyhedral::Install3DContactInRuns();
    // CubeA sinks 0.01 into the floor, CubeB hangs 0.4 above it.
    Open("Cubes", sim::polyhedral::testing::ModelText({{"CubeA", 1, 0, 0.09}, {"CubeB", 2, 0.5, 0.5}}, 0, -1));
    Engine = sim::polyhedral::Global3DContactForces;
    ASSERT_NE(Engine, nullptr);
    ASSERT_EQ(Engine->Count(), 3);
  }
  void TearDown() override {
    InspectorModel::TearDown();
    sim::polyhedral::Free3DContactUnit();
    sim::MainObjectHooks = OldMainHooks;
    sim::TreePassHooks = OldTreeHooks;
    if (OwnFunctions) expr::FreeZQFunctions();
  }
  sim::polyhedral::T3DClippingForces* Engine = nullptr;
  sim::TMainObjectHooks OldMainHooks;
  sim::TTreePassHooks OldTreeHooks;
  bool OwnFunctions = false;
};

TEST_F(Contact3D, TheFormShowsTheEngineAndWritesItsSwitches) {
  TParam3DContactForm form(nullptr);
  form.Init();
  EXPECT_EQ(form.Contact, Engine);
  EXPECT_TRUE(form.chkActive->Checked());
  EXPECT_EQ(form.edFrequency->Caption(), "100");
  EXPECT_EQ(form.edf0->Caption(), "0.3");
  EXPECT_EQ(form.edf->Caption(), "0.25");
  ASSERT_EQ(form.cbContactBodies->Items().Count(), 3);
  EXPECT_EQ(form.cbContactBodies->Items()[0], "Floor");
  EXPECT_EQ(form.cbContactBodies->Items()[2], "CubeB");
  EXPECT_EQ(form.lSettingsForBody->Caption(), Format(base::LocalisedStrings(1495), {"Floor"}));
  EXPECT_EQ(form.cbMode->ItemIndex(), 0);
  EXPECT_FALSE(form.gbContactParameters->Visible());
  EXPECT_FALSE(form.chkUseGPU->Enabled());
  EXPECT_FALSE(form.edT->Enabled());

  form.chkDisconnect->Click();
  EXPECT_TRUE(Engine->UseFirstFimeDisabling);
  EXPECT_TRUE(form.edT->Enabled());
  form.chk3DOptimization->Click();
  EXPECT_TRUE(Engine->UseNearContactOptimization);
  EXPECT_TRUE(form.ed3DOptLinearConst->Enabled());
  form.chkActive->Click();
  EXPECT_FALSE(Engine->Active);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{form.edFrequency, form.cbMode, form.lvDetails, form.edT,
                                                             form.chk3DOptimization, form.ed3DOptLinearConst})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  form.chkActive->Click();
  EXPECT_TRUE(Engine->Active);
}

// The edits are read in order and the first bad one stops the reading:
// a text that is no number stores the fallback, a value out of range its
// replacement, each with its message.
TEST_F(Contact3D, BadParametersAreReportedAndReplaced) {
  TParam3DContactForm form(nullptr);
  form.Init();
  form.Show();
  struct TCase {
    ui::TEdit* TParam3DContactForm::*Edit;
    const char* Typed;
    double sim::polyhedral::T3DContactParameters::*Field;
    double Want;
    std::string Message;
  } cases[] = {
      {&TParam3DContactForm::edFrequency, "abc", &sim::polyhedral::T3DContactParameters::k_Hz, 400,
       Format(base::LocalisedStrings(189), {"abc"})},
      {&TParam3DContactForm::edFrequency, "0.5", &sim::polyhedral::T3DContactParameters::k_Hz, 1,
       base::LocalisedStrings(1491)},
      {&TParam3DContactForm::edBeta, "-0.1", &sim::polyhedral::T3DContactParameters::Beta, 0,
       base::LocalisedStrings(1492)},
      {&TParam3DContactForm::edf0, "-1", &sim::polyhedral::T3DContactParameters::F0, 0, base::LocalisedStrings(1493)},
      {&TParam3DContactForm::edf, "0.5", &sim::polyhedral::T3DContactParameters::F, 0.5, base::LocalisedStrings(1494)},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Typed);
    form.edFrequency->SetCaption("150");
    form.edBeta->SetCaption("0.1");
    form.edf0->SetCaption("0.3");
    form.edf->SetCaption("0.2");
    form.edT->SetCaption("0.25");
    (form.*k.Edit)->SetCaption(k.Typed);
    Responder.Messages.clear();
    Engine->TParameter = 0.5;
    form.ParametersChanged();
    EXPECT_EQ(Engine->Parameters.*k.Field, k.Want);
    ASSERT_EQ(Responder.Messages.size(), 1u);
    EXPECT_EQ(Responder.Messages[0].Text, k.Message);
    // Later edits were not read.
    EXPECT_EQ(Engine->TParameter, 0.5);
    if (k.Message != base::LocalisedStrings(1494)) EXPECT_TRUE((form.*k.Edit)->Focused());
  }
  // All good: every edit reaches the engine.
  form.edf->SetCaption("0.2");
  form.edDL->SetCaption("0.02");
  form.edT->SetCaption("0.25");
  Responder.Messages.clear();
  form.ParametersChanged();
  EXPECT_TRUE(Responder.Messages.empty()) << Texts(Responder.Messages);
  EXPECT_EQ(Engine->Parameters.k_Hz, 150);
  EXPECT_EQ(Engine->Parameters.F, 0.2);
  EXPECT_EQ(Engine->DeltaLength(), 0.02);
  EXPECT_EQ(Engine->TParameter, 0.25);
  form.edT->SetCaption("-3");
  form.ParametersChanged();
  EXPECT_EQ(Engine->TParameter, 0.5);
  EXPECT_EQ(Texts(Responder.Messages), base::LocalisedStrings(1527) + "|");
}

// A distance between contact points that is not positive stores 0.001 with
// message 1523 (not the design value 0.05); the engine and the edit agree
// afterwards only through that replacement.
TEST_F(Contact3D, ADistanceBetweenPointsThatIsNotPositiveIsReplaced) {
  TParam3DContactForm form(nullptr);
  form.Init();
  form.Show();
  const struct {
    const char* Typed;
    double Want;
    bool Reported;
  } cases[] = {{"0", 0.001, true}, {"-0.5", 0.001, true}, {"0.0", 0.001, true}, {"1e-6", 1e-6, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Typed);
    form.edFrequency->SetCaption("150");
    form.edBeta->SetCaption("0.1");
    form.edf0->SetCaption("0.3");
    form.edf->SetCaption("0.2");
    form.edT->SetCaption("0.25");
    form.edDL->SetCaption(k.Typed);
    Engine->SetDeltaLength(0.04);
    Responder.Messages.clear();
    form.ParametersChanged();
    EXPECT_DOUBLE_EQ(Engine->DeltaLength(), k.Want);
    if (k.Reported) {
      EXPECT_EQ(Texts(Responder.Messages), base::LocalisedStrings(1523) + "|");
      EXPECT_TRUE(form.edDL->Focused());
    } else {
      EXPECT_TRUE(Responder.Messages.empty()) << Texts(Responder.Messages);
    }
  }
}

TEST_F(Contact3D, ThePairsOfABodyAreSwitchedAndEditedOneByOne) {
  TParam3DContactForm form(nullptr);
  form.Init();
  form.cbMode->SelectByUser(1);
  EXPECT_EQ(Engine->IncidenceMatrixMode, sim::polyhedral::imManualSettings);
  EXPECT_TRUE(form.gbContactParameters->Visible());
  ASSERT_EQ(form.lvDetails->ItemCount(), 2);
  EXPECT_EQ(form.lvDetails->Items(0)->Caption(), "Floor - CubeA");
  EXPECT_EQ(form.lvDetails->Items(1)->Caption(), "Floor - CubeB");
  ui::TListItem* row = form.lvDetails->Items(1);
  EXPECT_TRUE(row->Checked());
  EXPECT_EQ(row->SubItems()[0], base::LocalisedStrings(109));
  // Unticking a row switches its pair off.
  row->SetChecked(false);
  EXPECT_FALSE(Engine->GetSettingsByPrimitiveIndices(0, 2)->fLocalActive);
  EXPECT_TRUE(Engine->GetSettingsByPrimitiveIndices(0, 1)->fLocalActive);

  // The pair's own parameters from its dialog; the reference stiffness of
  // the 2 kg cube on the heavier floor is m (2 pi k)^2.
  std::string stiffness;
  Responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TPairParam3DContactForm&>(F);
    EXPECT_EQ(d.Caption(), "Floor - CubeB");
    EXPECT_FALSE(d.chkInContact->Checked());
    d.chkInContact->Click();
    d.edFrequency->SetCaption("200");
    d.ParametersChanged();
    stiffness = d.edStiffness->Caption();
    d.btnOK->Click();
  });
  row->SetSelected(true);
  form.lvDetailsDblClick();
  const double w = 2 * std::numbers::pi * 200;
  EXPECT_EQ(stiffness, FloatToStrF(2 * w * w, ffGeneral, 6, 3));
  const sim::polyhedral::T3DContactSettings* pair = Engine->GetSettingsByPrimitiveIndices(0, 2);
  EXPECT_TRUE(pair->fLocalActive);
  EXPECT_FALSE(pair->UseDefaultValues());
  EXPECT_EQ(pair->fLocalParameters.k_Hz, 200);
  EXPECT_TRUE(row->Checked());
  EXPECT_EQ(row->SubItems()[0], base::LocalisedStrings(110));
  EXPECT_EQ(row->SubItems()[1], "200");

  // The dialog shows the values in force; OK without a change leaves a pair
  // on the global values, whatever its own ones were before.
  sim::polyhedral::T3DContactSettings* other = Engine->GetSettingsByPrimitiveIndices(0, 1);
  other->fLocalParameters.k_Hz = 20;
  Responder.OnModalForm([&](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TPairParam3DContactForm&>(F);
    EXPECT_EQ(d.edFrequency->Caption(), "100");
    d.btnOK->Click();
  });
  form.lvDetails->Items(0)->SetSelected(true);
  form.lvDetailsDblClick();
  EXPECT_TRUE(other->UseDefaultValues());
  EXPECT_EQ(other->Parameters()->k_Hz, 100);

  // Every pair off, then on, with their messages.
  form.btnMakeAllTurnedOff->Click();
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(Engine->GetSettings(i)->fLocalActive) << i;
  EXPECT_FALSE(form.lvDetails->Items(0)->Checked());
  form.miTurnOnAll->Click();
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Engine->GetSettings(i)->fLocalActive) << i;
  EXPECT_EQ(Texts(Responder.Messages), base::LocalisedStrings(1924) + "|" + base::LocalisedStrings(1923) + "|");
  form.pmContactListPopup();
  EXPECT_EQ(form.miTurnOff->Caption(), Format(base::LocalisedStrings(1497), {"Floor"}));
}

// The bodies in contact now are listed; switching them off goes to the
// manual settings with that pair off.
TEST_F(Contact3D, TheBodiesInContactAreListedAndSwitchedOff) {
  TParam3DContactForm form(nullptr);
  form.Init();
  form.btnShowConnected->Click();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(1528) + "\nFloor - CubeA");
  EXPECT_EQ(Engine->IncidenceMatrixMode, sim::polyhedral::imAllToAll);
  form.btnDisconnect->Click();
  ASSERT_EQ(Responder.Messages.size(), 2u);
  EXPECT_EQ(Responder.Messages[1].Text, base::LocalisedStrings(1530) + "\nFloor - CubeA");
  EXPECT_EQ(Engine->IncidenceMatrixMode, sim::polyhedral::imManualSettings);
  EXPECT_EQ(form.cbMode->ItemIndex(), 1);
  EXPECT_FALSE(Engine->GetSettingsByPrimitiveIndices(0, 1)->fLocalActive);
  EXPECT_TRUE(Engine->GetSettingsByPrimitiveIndices(0, 2)->fLocalActive);
  ASSERT_EQ(form.lvDetails->ItemCount(), 2);
  EXPECT_FALSE(form.lvDetails->Items(0)->Checked());
  EXPECT_TRUE(form.lvDetails->Items(1)->Checked());
}

TEST_F(Contact3D, TheInspectorShowsThePage) {
  TIntegrationForm& f = OpenInspector();
  EXPECT_TRUE(f.ts3DContact->TabVisible());
  ASSERT_NE(f.Param3DContactForm, nullptr);
  EXPECT_EQ(f.Param3DContactForm->pc3DContact->Parent(), f.ts3DContact);
  t::ShowAndActivate(f);
  f.pcIntegrator->SelectByUser(f.ts3DContact->PageIndex());
  EXPECT_FALSE(t::RenderToPng(f, "inspector_3d_contact_page").empty());
  f.Param3DContactForm->pc3DContact->SetActivePageIndex(1);
  f.Param3DContactForm->cbMode->SelectByUser(1);
  EXPECT_FALSE(t::RenderToPng(f, "inspector_3d_contact_pairs").empty());
}

// ------------------------------------------------------------------ parametric contacts

// A ball on a slide along z over the plane of the base, touching it through
// a parametric contact.
std::string BallOnPlaneText() {
  auto surface = [](bool Reverse, const char* X, const char* Y, const char* Z, const char* P1, const char* P2) {
    return std::string("  with parsf;\n  reverse_normal = ") + (Reverse ? "true" : "false") +
           ";\n  sliding = p2;\n  ref_ge = false;\n  with ge; type=PARAMETRICAL;\n"
           "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0;\n"
           "  x=\"" + X + "\";\n  y=\"" + Y + "\";\n  z=\"" + Z + "\";\n  " + P1 + "\n  " + P2 + "\n  with localend;\n";
  };
  return std::string(R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
with body1; name="Ball"; ppjoint=0; 
  m=1; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Ball"; 
  with jnt1dof; 
  e1z=1; e2x=1; 
  x0=0.1; 
with cfrc; name="Contact"; type=parametric; bd1="Ball"; bd2="Base0"; reverse=true; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    f=0; f0=0; cstiff=1; cdiss=1; kroll=; kspin=; vstribeck=; delta=1; dissfactor=; vstar=0.01; 
  sf_index=1;
)") + surface(true, "0.1*sin(p2)*cos(p1)", "0.1*sin(p2)*sin(p1)", "0.1*cos(p2)", "p1min=0; p1max=6.2832; np1=13;",
              "p2min=0; p2max=3.1416; np2=7;") +
         "  with localend;\n  sf_index=2;\n" +
         surface(false, "p1", "p2", "0", "p1min=-1; p1max=1; np1=5;", "p2min=-1; p2max=1; np2=5;") +
         "  with localend;\nwith end;\n";
}

class ParametricContact : public InspectorModel {
 protected:
  void TearDown() override {
    sim::ParContactData().SetRealValues(0, 0.1);
    sim::ApproxPointPatch = false;
    UseExpressionCompiler = false;
    InspectorModel::TearDown();
  }
};

TEST_F(ParametricContact, ThePageShowsTheKindAndTheParameterSetAndWritesThem) {
  Open("Ball", BallOnPlaneText());
  ASSERT_TRUE(ParContFrcPresented());
  TIntegrationForm& f = OpenInspector();
  EXPECT_TRUE(f.tsParContact->TabVisible());
  EXPECT_EQ(f.rgParContType->ItemIndex(), 0);
  EXPECT_FALSE(f.chkApprox0->Checked());
  ASSERT_NE(f.PContData, nullptr);
  EXPECT_EQ(f.PContData->PanelForData->Parent(), f.tsParContact);
  ui::TStringGrid& g = *f.PContData->sgRealData;
  EXPECT_EQ(g.Cells(0, 1), "Fraction for rough search");
  EXPECT_EQ(g.Cells(1, 1), "0.1");

  f.rgParContType->Buttons(2)->Click();
  EXPECT_EQ(sim::MainObject->fParContactType, sim::pct2D);
  f.chkApprox0->Click();
  EXPECT_TRUE(sim::ApproxPointPatch);
  f.chkUseSic->Click();
  EXPECT_TRUE(UseExpressionCompiler);
  // A value the set reads from its file is taken; one it refuses there is
  // refused here too (a step of 0 would never end).
  g.SetCells(1, 1, "0.25");
  f.PContData->sgRealDataSetNumericData(1, 1, 0.25);
  EXPECT_EQ(sim::ParContactData().FractionRough(), 0.25);
  g.SetCells(1, 1, "0");
  f.PContData->sgRealDataSetNumericData(1, 1, 0);
  EXPECT_EQ(sim::ParContactData().FractionRough(), 0.25);
  EXPECT_EQ(g.Cells(1, 1), "0.25");
  EXPECT_EQ(Responder.Messages.size(), 1u);
  // The switches are read again by a refresh.
  sim::ApproxPointPatch = false;
  f.RefreshCFG();
  EXPECT_FALSE(f.chkApprox0->Checked());

  t::ShowAndActivate(f);
  f.pcIntegrator->SelectByUser(f.tsParContact->PageIndex());
  EXPECT_FALSE(t::RenderToPng(f, "inspector_parallel_contact_page").empty());
}

TEST_F(ParametricContact, AModelWithoutThemHidesThePages) {
  Open("Bead", BeadText(0));
  TIntegrationForm& f = OpenInspector();
  EXPECT_FALSE(ParContFrcPresented());
  for (ui::TTabSheet* p : {f.tsParContact, f.ts3DContact, f.tsCompliantJoints, f.tsPointCurve})
    EXPECT_FALSE(p->TabVisible()) << p->Name();
  EXPECT_EQ(f.Param3DContactForm, nullptr);
  EXPECT_TRUE(f.CurveConstrForm.empty());
  // No cut joints: the compliant grid holds its header row only.
  TCompliantJointForm joints(nullptr);
  EXPECT_EQ(joints.sgCJointData->RowCount(), 1);
}

}  // namespace
