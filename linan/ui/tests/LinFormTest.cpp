// The linear-analysis window on the simulation model: the settings it
// switches while open, the equilibrium of one point and of a range of the
// crank-slider's spring stiffness against the minimum of its potential
// (GSL), the events, the bar, the key question, interrupts, closes and
// exceptions during a run, the page-change veto and the pictures of its
// pages.

#include <gsl/gsl_roots.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "base/LocalisedStrings.h"
#include "linan/LASolverState.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "linan/tests/CrankSliderSupport.h"
#include "linan/ui/LinForm.h"
#include "model/elements/Identifiers.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::PotentialMinimum;

namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double Crank() { return sim::GetSimSubsystem(1)->xss[1][1]; }

// The crank angle where the crank-slider's potential is stationary, to
// 1e-13: the root of dV/dtheta (closed form) next to the minimum GSL's
// minimiser finds, whose own accuracy is bounded by sqrt(eps) of V.
double dV(double theta, void* params) {
  const double k = *static_cast<double*>(params), r = 0.1, l = 0.3, s0 = 0.3, g = 9.81;
  const double root = std::sqrt(l * l - r * r * std::sin(theta) * std::sin(theta));
  const double s = r * std::cos(theta) + root;
  const double ds = -r * std::sin(theta) - r * r * std::sin(theta) * std::cos(theta) / root;
  return k * (s - s0) * ds - g * 3 * r / 2 * std::cos(theta);
}

double Equilibrium(double k) {
  const double near = PotentialMinimum(k, 0, M_PI);
  gsl_function f{&dV, &k};
  gsl_root_fsolver* solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
  gsl_root_fsolver_set(solver, &f, near - 1e-3, near + 1e-3);
  for (int i = 0; i < 200; ++i) {
    gsl_root_fsolver_iterate(solver);
    if (gsl_root_test_interval(gsl_root_fsolver_x_lower(solver), gsl_root_fsolver_x_upper(solver), 1e-14, 0) ==
        GSL_SUCCESS)
      break;
  }
  const double x = gsl_root_fsolver_root(solver);
  gsl_root_fsolver_free(solver);
  return x;
}

// What a run reported at each of its events.
struct TEvent {
  int Code;
  double Parameter, Angle;
  int Bar;
};

class LinWindow : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    sim::IntegrationMethod = 0;
    sim::ParallelForces = false;
    sim::UseJacobians = false;
  }
  void TearDown() override {
    if (Form) {
      Form->onDestroyEx = nullptr;
      delete Form;
    }
    ui::testing::Settle();
    TLinForm::Solver = SavedSolver;
    TLinForm::KeyWaiting = SavedKeys;
    sim::LinearizationMode = 0;
    sim::IntegrationMethod = 0;
    sim::ParallelForces = false;
    sim::UseJacobians = false;
    FreeLinearMatrices();
    ResetLAOptions();
    CoordinateModel::TearDown();
  }
  TLinForm& Make() {
    Form = new TLinForm(nullptr);
    Form->onDestroyEx = [this](TObject*) {
      Destroyed = true;
      Form = nullptr;
    };
    Form->OnComputeEvent = [this](int Code) {
      Events.push_back({Code, sim::LAParameterValue, Crank(), Form ? Form->ProgressBar->Position() : -1});
    };
    return *Form;
  }
  // The crank-slider with its spring k varied over Left..Right in Points points.
  void Range(double Left, double Right, int Points, bool Store, const std::string& Ident = "k") {
    Form->ParLimitsFrm->SetcIdentifierName(Ident);
    Form->ParLimitsFrm->SetLeftLimit(Left);
    Form->ParLimitsFrm->SetRightLimit(Right);
    Form->ParLimitsFrm->SetnPoints(Points);
    Form->ParLimitsFrm->chkStore->SetChecked(Store);
  }
  model::TIdentifier* K() const { return Model->IdentifierList->FindByName("k"); }
  std::vector<int> Codes() const {
    std::vector<int> c;
    for (const TEvent& e : Events) c.push_back(e.Code);
    return c;
  }
  // The real solver, with a script run before point Point (1 the first).
  void ScriptBefore(int Point, std::function<void(const TErrorLabel&)> Script) {
    TLinForm::Solver = [this, Point, Script](int Tree, bool AnimateIterations, const TErrorLabel& Label,
                                             bool RestoreOnFailure, bool Animate) {
      ++Calls;
      // The first call of a range is the equilibrium at entry; point p is
      // call p + 1.
      if (Calls == Point + 1 && Script) Script(Label);
      return SavedSolver(Tree, AnimateIterations, Label, RestoreOnFailure, Animate);
    };
  }
  bool Shows(int Text) const { return Count(base::LocalisedStrings(Text)) > 0; }

  TLinForm* Form = nullptr;
  bool Destroyed = false;
  int Calls = 0;
  std::vector<TEvent> Events;
  TLinForm::TSolver SavedSolver = TLinForm::Solver;
  std::function<bool()> SavedKeys = TLinForm::KeyWaiting;
};

}  // namespace

// Open, the window runs Park's method without parallel forces or element
// Jacobians; a model without identifiers has no root-locus page and no
// process group; closing restores every setting.
TEST_F(LinWindow, TheSettingsOfTheOpenWindowAndTheirReturn) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  sim::IntegrationMethod = 8;
  sim::ParallelForces = true;
  sim::UseJacobians = true;
  TLinForm& f = Make();
  ui::testing::ShowAndActivate(f);
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_FALSE(sim::ParallelForces);
  EXPECT_FALSE(sim::UseJacobians);
  EXPECT_TRUE(sim::LAWindowOpen);
  std::vector<std::string> captions;
  for (int i = 0; i < f.PageControl->PageCount(); ++i) captions.push_back(f.PageControl->Pages(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Равновесие", "Частоты", "Годограф", "Устойчивость", "Колесо/Рельс",
                                                "Настройки"}));
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsSteadyCalc);
  EXPECT_FALSE(f.tsRootLocus->TabVisible());
  EXPECT_FALSE(f.gbSteadyProcess->Visible());
  EXPECT_EQ(f.RootForm, nullptr);
  EXPECT_EQ(f.btnSteadyStart->Caption(), "Выполнить расчет");
  EXPECT_TRUE(f.btnClose->Enabled());
  EXPECT_FALSE(f.btnInterrupt->Enabled());
  EXPECT_EQ(f.ParLimitsFrm->PanelForData->Parent(), f.PanelForEquilibParam);
  EXPECT_TRUE(f.ShowsSteadyOrOptionsPage());
  // The inert speed search.
  f.btnStartVel->Click();
  EXPECT_TRUE(Events.empty());

  f.btnClose->Click();
  ui::testing::Settle();
  EXPECT_TRUE(Destroyed);
  EXPECT_EQ(sim::IntegrationMethod, 8);
  EXPECT_TRUE(sim::ParallelForces);
  EXPECT_TRUE(sim::UseJacobians);
  EXPECT_FALSE(sim::LAWindowOpen);
}

// One point: message 94 while the equilibrium is shown, "e=" in the error
// label, event 0; without "chkStore" the state of entry comes back, with it
// the equilibrium stays.
TEST_F(LinWindow, OnePointShowsTheEquilibriumOfThePotentialsMinimum) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
    TLinForm& f = Make();
    EXPECT_TRUE(f.tsRootLocus->TabVisible());
    EXPECT_TRUE(f.gbSteadyProcess->Visible());
    f.ParLimitsFrm->chkStore->SetChecked(store);
    const std::vector<double> before = State();
    double shown = 0;
    auto handler = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
      Shown.push_back(r);
      shown = Crank();
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    f.btnSteadyStart->Click();
    platform::SetMessageHandler(handler);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, base::LocalisedStrings(94));
    EXPECT_NEAR(shown, Equilibrium(100), 1e-9);
    EXPECT_EQ(f.lbError->Caption().rfind("e=", 0), 0u) << f.lbError->Caption();
    EXPECT_EQ(f.lbProcess->Caption(), base::LocalisedStrings(95));
    EXPECT_EQ(Codes(), std::vector<int>{0});
    if (store)
      EXPECT_EQ(Crank(), shown);
    else
      EXPECT_TRUE(SameBits(State(), before));
    EXPECT_EQ(sim::IntegrationMethod, 5);
    EXPECT_EQ(sim::LinearizationMode, 0);
    EXPECT_FALSE(f.CalculationProcess());
    EXPECT_TRUE(f.btnSteadyStart->Enabled());
    delete Form;
    Form = nullptr;
    Shown.clear();
    Events.clear();
  }
}

// A range of the spring stiffness: the points in order, each at the
// potential's minimum for its k, the bar, the events, the end window; the
// state of entry back without "chkStore", the last point's with it.
TEST_F(LinWindow, ARangeOfTheStiffnessFollowsThePotentialsMinimum) {
  struct TCase {
    double Left, Right;
    bool Store;
    std::vector<double> k;
  };
  const TCase cases[] = {
      {0, 1, false, {0, 0.5, 1}},
      {100, 1000, true, {100, 550, 1000}},
      {2000, 500, false, {2000, 1250, 500}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Left);
    ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
    TLinForm& f = Make();
    Range(c.Left, c.Right, 3, c.Store);
    const std::vector<double> before = State();
    const double kBefore = K()->Value();
    f.btnSteadyStart->Click();
    EXPECT_TRUE(Shown.empty()) << Shown.front().Text;
    EXPECT_EQ(Codes(), c.Store ? (std::vector<int>{2, 2, 2, 3, 0, 1}) : (std::vector<int>{2, 2, 2, 3, 0}));
    ASSERT_GE(Events.size(), 4u);
    const int bars[] = {0, 33, 67, 100};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(Events[i].Parameter, c.k[i], 1e-12);
      EXPECT_NEAR(Events[i].Angle, Equilibrium(c.k[i]), 1e-9);
      EXPECT_EQ(Events[i].Bar, bars[i]);
    }
    EXPECT_EQ(Events[3].Bar, bars[3]);
    if (c.Store) {
      EXPECT_EQ(Crank(), Events[2].Angle);
      EXPECT_NEAR(K()->Value(), c.Right, 1e-12);
    } else {
      EXPECT_TRUE(SameBits(State(), before));
      EXPECT_EQ(K()->Value(), kBefore);
      EXPECT_EQ(K()->Expression(), "100");
    }
    EXPECT_EQ(f.ProgressBar->Position(), 0);
    EXPECT_FALSE(f.ProgressBar->Visible());
    // The end window holds the pages until its OK.
    ASSERT_NE(f.EndForm, nullptr);
    EXPECT_TRUE(f.EndForm->Visible());
    EXPECT_EQ(f.EndForm->FormStyle(), ui::fsStayOnTop);
    EXPECT_EQ(f.EndForm->Text(), base::LocalisedStrings(95));
    EXPECT_FALSE(f.PageControl->Enabled());
    f.EndForm->Button1->Click();
    EXPECT_EQ(Codes().back(), 4);
    EXPECT_TRUE(f.PageControl->Enabled());
    delete Form;
    Form = nullptr;
    Events.clear();
  }
}

// A point count of 0, or no identifier, runs one point; a failing first
// point ends the run in the state of entry without message 94.
TEST_F(LinWindow, BadInputRunsOnePointOrNone) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  TLinForm& f = Make();
  for (auto [ident, points] : {std::pair<std::string, int>{"k", 0}, {"", 3}}) {
    SCOPED_TRACE(points);
    Range(10, 20, points, false, ident);
    f.btnSteadyStart->Click();
    EXPECT_EQ(Count(base::LocalisedStrings(94)), 1);
    EXPECT_EQ(Codes(), std::vector<int>{0});
    EXPECT_EQ(f.ParLimitsFrm->nPoints(), 1);
    EXPECT_EQ(K()->Value(), 100);
    EXPECT_EQ(f.EndForm, nullptr);
    Shown.clear();
    Events.clear();
  }
  Range(10, 20, 3, true);
  const std::vector<double> before = State();
  TLinForm::Solver = [](int, bool, const TErrorLabel&, bool, bool) { return false; };
  f.btnSteadyStart->Click();
  EXPECT_TRUE(Shown.empty());
  // The button's events come all the same: the range asked to keep its state.
  EXPECT_EQ(Codes(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_EQ(K()->Value(), 100);
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_EQ(sim::LinearizationMode, 0);
}

// A key waiting after a point asks question 84: No goes on, Yes ends the
// run after that point with the points computed kept.
TEST_F(LinWindow, AKeyAsksWhetherToStop) {
  for (int answer : {platform::mrNo, platform::mrYes}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
    TLinForm& f = Make();
    Range(100, 300, 3, true);
    int point = 0;
    TLinForm::KeyWaiting = [&] { return ++point == 2; };
    Answers = {answer};
    f.btnSteadyStart->Click();
    EXPECT_EQ(Count(base::LocalisedStrings(84)), 1);
    if (answer == platform::mrYes) {
      EXPECT_EQ(Codes(), (std::vector<int>{2, 2, 3, 0, 1}));
      EXPECT_EQ(Events[2].Bar, 67);
      EXPECT_EQ(Crank(), Events[1].Angle);
      EXPECT_NEAR(K()->Value(), 200, 1e-12);
    } else {
      EXPECT_EQ(Codes(), (std::vector<int>{2, 2, 2, 3, 0, 1}));
      EXPECT_NEAR(K()->Value(), 300, 1e-12);
    }
    delete Form;
    Form = nullptr;
    Events.clear();
    Shown.clear();
  }
}

// Interrupt during the second point ends it as failed without a message:
// the saved state comes back, the run ends, and the window stays usable.
TEST_F(LinWindow, AnInterruptEndsThePointAndTheWindowStaysUsable) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  TLinForm& f = Make();
  Range(100, 300, 3, true);
  const std::vector<double> before = State();
  // The press arrives while the second point's iteration runs: after its
  // first correction, before the next Jacobian.
  TLinForm::Solver = [&](int Tree, bool Anim, const TErrorLabel& Label, bool Restore, bool Animate) {
    TErrorLabel pressing = Label;
    if (++Calls == 3)
      pressing = [&f, Label](const std::string& Text) {
        Label(Text);
        if (f.btnInterrupt->Enabled()) f.btnInterrupt->Click();
      };
    return SavedSolver(Tree, Anim, pressing, Restore, Animate);
  };
  f.btnSteadyStart->Click();
  EXPECT_TRUE(Shown.empty()) << Shown.front().Text;
  EXPECT_EQ(Codes(), (std::vector<int>{2, 3, 0, 1}));
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_FALSE(f.CalculationProcess());
  EXPECT_TRUE(f.btnClose->Enabled());
  EXPECT_FALSE(f.btnInterrupt->Enabled());
  f.EndForm->Button1->Click();
  // Usable: a single point runs again.
  Events.clear();
  TLinForm::Solver = SavedSolver;
  Range(0, 0, 1, false);
  f.btnSteadyStart->Click();
  EXPECT_EQ(Count(base::LocalisedStrings(94)), 1);
  EXPECT_EQ(Codes(), std::vector<int>{0});
}

// Pages do not change during a run; idle, the frequency page that cannot
// compute shows 121 and the equilibrium page comes back, the stability page
// takes the parameter panel, and WM_USER 10001 shows the equilibrium page.
TEST_F(LinWindow, PageChangesAreRefusedWhileCalculating) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  TLinForm& f = Make();
  ui::testing::ShowAndActivate(f);
  int changes = 0;
  f.onPageControlChange = [&](TObject*) { ++changes; };
  Range(100, 200, 2, false);
  ScriptBefore(1, [&](const TErrorLabel&) {
    f.PageControl->SelectByUser(3);
    EXPECT_EQ(f.PageControl->ActivePage(), f.tsSteadyCalc);
  });
  f.btnSteadyStart->Click();
  EXPECT_EQ(changes, 0);
  f.EndForm->Button1->Click();

  f.PageControl->SelectByUser(1);
  EXPECT_TRUE(Shows(121));
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsSteadyCalc);
  EXPECT_TRUE(f.FrequencyFrm->StartButton->Enabled());
  Shown.clear();
  f.PageControl->SelectByUser(2);
  EXPECT_TRUE(Shows(121)) << "the root locus cannot be prepared yet";
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsSteadyCalc);
  f.PageControl->SelectByUser(3);
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsStability);
  EXPECT_EQ(f.ParLimitsFrm->PanelForData->Parent(), f.PanelForStabilParam);
  EXPECT_FALSE(f.ParLimitsFrm->lvVars->Visible());
  EXPECT_FALSE(f.ShowsSteadyOrOptionsPage());
  ui::PostFormMessage(&f, LinFormUserMessage, 10000);
  ui::testing::Settle();
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsStability);
  ui::PostFormMessage(&f, LinFormUserMessage, ShowEquilibriumPageParam);
  ui::testing::Settle();
  EXPECT_EQ(f.PageControl->ActivePage(), f.tsSteadyCalc);
  f.PageControl->SelectByUser(5);
  EXPECT_TRUE(f.ShowsSteadyOrOptionsPage());
  f.PageControl->SelectByUser(0);
  EXPECT_EQ(f.ParLimitsFrm->PanelForData->Parent(), f.PanelForEquilibParam);
  EXPECT_TRUE(f.ParLimitsFrm->lvVars->Visible());
}

// A close during a run keeps the window until the run ends; then it closes
// and the method and the parallel forces of before come back.
TEST_F(LinWindow, ACloseDuringARunWaitsForItsEnd) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  sim::IntegrationMethod = 1;
  sim::ParallelForces = true;
  TLinForm& f = Make();
  ui::testing::ShowAndActivate(f);
  Range(100, 300, 3, false);
  ScriptBefore(2, [&](const TErrorLabel&) {
    f.Close();
    ui::testing::Settle();
    EXPECT_FALSE(Destroyed);
    EXPECT_TRUE(f.NeedClose());
    EXPECT_TRUE(f.RootForm->NeedClose()) << "the root-locus window holds the same value";
  });
  f.btnSteadyStart->Click();
  EXPECT_FALSE(Destroyed);
  ui::testing::Settle();
  EXPECT_TRUE(Destroyed);
  // The second point was the last.
  EXPECT_EQ(Codes(), (std::vector<int>{2, 2, 3}));
  EXPECT_EQ(sim::IntegrationMethod, 1);
  EXPECT_TRUE(sim::ParallelForces);
  EXPECT_EQ(K()->Value(), 100);
}

// An exception inside the run leaves the solver's method and mode, the
// coordinates and the identifier as they were, and is reported.
TEST_F(LinWindow, AnExceptionLeavesTheStateOfEntry) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  TLinForm& f = Make();
  Range(100, 300, 3, false);
  const std::vector<double> before = State();
  ScriptBefore(2, [](const TErrorLabel&) { throw std::runtime_error("scripted failure"); });
  f.btnSteadyStart->Click();
  EXPECT_EQ(Count("scripted failure"), 1);
  EXPECT_EQ(sim::IntegrationMethod, 5);
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_EQ(K()->Value(), 100);
  EXPECT_EQ(K()->Expression(), "100");
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_FALSE(f.CalculationProcess());
  EXPECT_TRUE(f.btnSteadyStart->Enabled());
  EXPECT_TRUE(f.PageControl->Enabled());
}

// Pictures of every page, idle, and of the equilibrium page during a range.
TEST_F(LinWindow, PicturesOfThePages) {
  ASSERT_TRUE(OpenSample("CrankSliderSpringModel"));
  TLinForm& f = Make();
  ui::testing::ShowAndActivate(f);
  const char* names[] = {"steady", "frequencies", "rootlocus", "stability", "railwheel", "options"};
  for (int i = 0; i < f.PageControl->PageCount(); ++i) {
    f.PageControl->SetActivePageIndex(i);
    EXPECT_FALSE(ui::testing::RenderToPng(f, std::string("linform_") + names[i]).empty());
  }
  f.PageControl->SetActivePageIndex(0);
  Range(100, 1000, 4, false);
  ScriptBefore(3, [&](const TErrorLabel&) {
    EXPECT_TRUE(f.ProgressBar->Visible());
    EXPECT_EQ(f.edParamValue->Text(), " p=700");
    EXPECT_FALSE(ui::testing::RenderToPng(f, "linform_steady_running").empty());
  });
  f.btnSteadyStart->Click();
  EXPECT_FALSE(ui::testing::RenderToPng(*f.EndForm, "linform_end").empty());
}
