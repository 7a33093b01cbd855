// The equilibrium tab of the static and linear analysis window and its
// parameter-limits panel on the hanging oscillator: the static deflection
// m·g/k once and over a range of k, the progress, the steady variables
// written against the parameter, the state of entry kept bit for bit, the
// stop question, failures, exceptions and a close during a sweep, and
// pictures of the tab.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/LocalisedStrings.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/tests/FreqRootSupport.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/LinForm.h"
#include "platform/Application.h"
#include "linan/ui/ParLimitsFrm.h"
#include "forms/ElemListFrm.h"
#include "model/elements/Identifiers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "results/ui/ListForm.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "simshell/ShellRedraw.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::FreqRootModel;

namespace {

// The gravity the simulation applies (its weight is mass times 9.81).
constexpr double g = 9.81, m = 1;

// The block's height at rest under a spring of stiffness k and rest length 1
// hung from the origin: k·(-z - 1) = m·g.
double RestHeight(double k) { return -(1 + m * g / k); }

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double Height() { return sim::GetSimSubsystem(1)->xss[1][1]; }

// What the process showed at each equilibrium it asked for.
struct TCall {
  bool First;
  double k, Height;
  int Progress;
};

class EquilibriumTab : public FreqRootModel {
 protected:
  EquilibriumTab() : FreqRootModel("OscillatorModel") {}
  void SetUp() override {
    NewLinearAnalysis = true;
    FreqRootModel::SetUp();
  }
  void TearDown() override {
    FreqRootModel::TearDown();
    TFreqRootForm::EquilibriumSolver = SavedSolver;
    TFreqRootForm::EquilibriumKeyWaiting = SavedKeys;
    sim::StaticAnalysis = false;
    NewLinearAnalysis = true;
  }
  TFreqRootForm& Make() {
    FreqRootModel::Make(&TFreqRootForm::tsEquilibrium);
    // Every equilibrium the process asks for is recorded after it is found.
    TFreqRootForm::EquilibriumSolver = [this](TFreqRootForm& Window, bool First, const TErrorLabel& Label) {
      const int progress = Window.pbSteadyProcess->Position();
      if (Before) Before(int(Calls.size()), First);
      const bool ok = SavedSolver(Window, First, Label);
      Calls.push_back({First, K()->Value(), Height(), progress});
      return ok;
    };
    TFreqRootForm::EquilibriumKeyWaiting = [] { return false; };
    return *Form;
  }
  void Range(double Left, double Right, int Points, bool Store, const std::string& Ident = "k") {
    TParLimitsFrm& p = *Form->ParLimitsFrm;
    ASSERT_TRUE(p.SetcIdentifierName(Ident));
    p.SetLeftLimit(Left);
    p.SetRightLimit(Right);
    p.SetnPoints(Points);
    p.GetProcessDataExit();
    p.chkStore->SetChecked(Store);
  }
  // A copy of the panel's parameter variable, watched by the steady list.
  void WatchParameter() {
    results::TVariableList& list = *Form->SteadyVariableList();
    auto info = std::make_unique<results::TVariableInfo>(nullptr);
    info->Assign(Form->ParLimitsFrm->VariableInfo, 0);
    list.Pages.front()->AddVariable(std::move(info));
  }
  // The description of the steady list's results.
  std::string Results() const { return (Dir / "OscillatorModelSt.tgr").string(); }
  model::TIdentifier* K() const { return Model->IdentifierList->FindByName("k"); }
  std::vector<double> PointKs() const {
    std::vector<double> k;
    for (const TCall& c : Calls)
      if (!c.First) k.push_back(c.k);
    return k;
  }

  std::vector<TCall> Calls;
  // Run before equilibrium number Index (0 the first) is sought.
  std::function<void(int Index, bool First)> Before;
  TFreqRootForm::TEquilibriumSolver SavedSolver = TFreqRootForm::EquilibriumSolver;
  std::function<bool()> SavedKeys = TFreqRootForm::EquilibriumKeyWaiting;
};

}  // namespace

// One point: the block rests m·g/k below the spring's rest length, message
// 94 tells it, the identifier is not touched and no results are kept.
TEST_F(EquilibriumTab, OnePointFindsTheStaticDeflection) {
  TFreqRootForm& f = Make();
  EXPECT_TRUE(f.tbtnCompute->Enabled());
  EXPECT_EQ(f.ParLimitsFrm->PanelForData->Parent(), f.PanelForEquilibParam);
  EXPECT_EQ(f.ParLimitsFrm->nPoints(), 1);
  f.btnComputeClick();
  EXPECT_EQ(Count(base::LocalisedStrings(94)), 1);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_NEAR(Height(), RestHeight(100), 1e-9);
  // The first equilibrium of the older analysis gives the same.
  NewLinearAnalysis = false;
  f.btnComputeClick();
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_TRUE(Calls[1].First);
  EXPECT_NEAR(Height(), RestHeight(100), 1e-9);
  NewLinearAnalysis = true;
  EXPECT_EQ(K()->Value(), 100);
  EXPECT_EQ(f.SteadyAMode(), TFreqRootForm::samPrepare);
  EXPECT_FALSE(f.tbtnRemoveResults->Enabled());
  EXPECT_EQ(sim::IntegrationMethod, 5) << "the window's method again";
  EXPECT_EQ(sim::LinearizationMode, 0);

  // An identifier with one point is left as it is.
  Range(300, 400, 1, false);
  Calls.clear();
  f.btnComputeClick();
  EXPECT_EQ(Count(base::LocalisedStrings(94)), 3);
  EXPECT_EQ(K()->Value(), 100);
  EXPECT_FALSE(f.ParLimitsFrm->chkStore->Enabled());
}

// Five points of k from 50 to 150, by the new and the older analysis: k
// takes left + i·e with e = 25, each equilibrium is m·g/k below the rest
// length, the bar shows 20 % a point, and without "keep" k and every
// coordinate and velocity are bit for bit those of entry; with it, the
// last point stays.
TEST_F(EquilibriumTab, ASweepOfTheStiffness) {
  TFreqRootForm& f = Make();
  for (auto [store, newLA] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}}) {
    SCOPED_TRACE(::testing::Message() << store << " " << newLA);
    NewLinearAnalysis = newLA;
    Calls.clear();
    Range(50, 150, 5, store);
    EXPECT_TRUE(f.ParLimitsFrm->chkStore->Enabled());
    const std::vector<double> before = State();
    const std::string expression = K()->Expression();
    // The trajectory windows lose their points and their selection handler
    // for the sweep, and get the handler back at its end.
    int cleared = 0, restored = 0;
    LinFormHooks().ClearTrajectoryWindows = [&] { ++cleared; };
    LinFormHooks().RestoreTrajectorySelection = [&] { ++restored; };
    f.btnComputeClick();
    LinFormHooks() = {};
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);
    const size_t first = newLA ? 0 : 1;
    ASSERT_EQ(Calls.size(), 5 + first);
    EXPECT_EQ(Calls[0].First, !newLA);
    EXPECT_EQ(PointKs(), (std::vector<double>{50, 75, 100, 125, 150}));
    for (size_t i = first; i < Calls.size(); ++i) {
      EXPECT_NEAR(Calls[i].Height, RestHeight(Calls[i].k), 1e-9) << Calls[i].k;
      EXPECT_EQ(Calls[i].Progress, int(i - first) * 20);
    }
    EXPECT_EQ(f.pbSteadyProcess->Position(), 100);
    EXPECT_EQ(Count(base::LocalisedStrings(94)), 0);
    // The label shows the last error of the Newton iterations.
    EXPECT_EQ(f.lbError->Caption().rfind(newLA ? "Error = " : "e=", 0), 0u) << f.lbError->Caption();
    if (store) {
      EXPECT_EQ(K()->Value(), 150);
      EXPECT_NEAR(Height(), RestHeight(150), 1e-9);
      EXPECT_TRUE(sim::StaticAnalysis);
      K()->SetExpression(expression);
    } else {
      EXPECT_EQ(K()->Expression(), expression);
      EXPECT_EQ(K()->Value(), 100);
      EXPECT_TRUE(SameBits(State(), before));
      EXPECT_FALSE(sim::StaticAnalysis);
    }
    EXPECT_EQ(sim::IntegrationMethod, 5);
    EXPECT_EQ(sim::LinearizationMode, 0);
    EXPECT_FALSE(f.edParamValue->Visible());
    EXPECT_FALSE(f.CalculationProcess());
    // No steady variables: nothing written, nothing to clear.
    EXPECT_EQ(f.SteadyAMode(), TFreqRootForm::samPrepare);
    EXPECT_FALSE(std::filesystem::exists(Dir / "OscillatorModelSt.sgr"));
  }
}

// The steady variables are written against the parameter, one record a
// point, and the tab then has results that the clear button drops.
TEST_F(EquilibriumTab, TheSteadyVariablesAgainstTheParameter) {
  TFreqRootForm& f = Make();
  WatchParameter();
  // The damping does not move the equilibrium.
  Range(0, 1, 5, false, "c");
  f.btnComputeClick();
  EXPECT_EQ(f.SteadyAMode(), TFreqRootForm::samResults);
  EXPECT_TRUE(f.tbtnRemoveResults->Enabled());
  EXPECT_EQ(f.SteadyVariableList()->AbscissaName, "c");
  EXPECT_EQ(Model->IdentifierList->FindByName("c")->Value(), 2);
  results::TSingleArray x, y;
  ASSERT_TRUE(results::ReadListVariableByIndex(Results(), 1, x, y));
  EXPECT_EQ(x, (results::TSingleArray{0, 0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(y, x) << "the parameter variable reads the point's value";
  EXPECT_EQ(f.SteadyVariableList()->FileName(), (Dir / "OscillatorModelSt.var").string());
  f.btnRemoveResultsClick();
  EXPECT_EQ(f.SteadyAMode(), TFreqRootForm::samPrepare);
  EXPECT_FALSE(f.tbtnRemoveResults->Enabled());
}

// A key waiting after point 2 asks question 84 (Yes and No): No goes on,
// Yes stops after that point and keeps the points computed.
TEST_F(EquilibriumTab, AKeyAsksWhetherToStop) {
  TFreqRootForm& f = Make();
  WatchParameter();
  for (auto [answer, points] : {std::pair{platform::mrNo, 5}, {platform::mrYes, 2}}) {
    SCOPED_TRACE(answer);
    Calls.clear();
    Shown.clear();
    int asked = 0;
    TFreqRootForm::EquilibriumKeyWaiting = [&] { return ++asked == 2; };
    Answers = {answer};
    Range(50, 150, 5, false);
    f.btnComputeClick();
    ASSERT_EQ(Count(base::LocalisedStrings(84)), 1);
    for (const auto& r : Shown)
      if (r.Text == base::LocalisedStrings(84)) {
        EXPECT_TRUE(r.Buttons.Contains(platform::mbYes));
        EXPECT_TRUE(r.Buttons.Contains(platform::mbNo));
      }
    EXPECT_EQ(int(PointKs().size()), points);
    results::TSingleArray x, y;
    ASSERT_TRUE(results::ReadListVariableByIndex(Results(), 1, x, y));
    EXPECT_EQ(int(x.size()), points);
    EXPECT_EQ(K()->Value(), 100);
  }
}

// A failed equilibrium: the first one computes nothing; one at point 3
// ends the process there with the state of entry and the points written.
TEST_F(EquilibriumTab, AFailedEquilibrium) {
  TFreqRootForm& f = Make();
  WatchParameter();
  Range(50, 150, 5, false);
  const std::vector<double> before = State();
  for (int failing : {0, 3}) {
    SCOPED_TRACE(failing);
    Calls.clear();
    auto solver = TFreqRootForm::EquilibriumSolver;
    TFreqRootForm::EquilibriumSolver = [&, solver](TFreqRootForm& Window, bool First, const TErrorLabel& Label) {
      if (int(Calls.size()) == failing) {
        Calls.push_back({First, K()->Value(), Height(), -1});
        return false;
      }
      return solver(Window, First, Label);
    };
    f.btnComputeClick();
    TFreqRootForm::EquilibriumSolver = solver;
    EXPECT_EQ(int(Calls.size()), failing + 1);
    EXPECT_TRUE(SameBits(State(), before));
    EXPECT_EQ(K()->Value(), 100);
    EXPECT_EQ(Count(base::LocalisedStrings(94)), 0);
    EXPECT_EQ(sim::IntegrationMethod, 5);
    EXPECT_EQ(sim::LinearizationMode, 0);
    if (failing == 3) {
      results::TSingleArray x, y;
      ASSERT_TRUE(results::ReadListVariableByIndex(Results(), 1, x, y));
      EXPECT_EQ(x, (results::TSingleArray{50, 75, 100})) << "the points found stay in the files";
    }
  }
}

// An exception inside the process, at its first equilibrium or at a point,
// keep or not: the method, the run kind, the static-analysis flag, the
// identifier and the coordinates are those of entry.
TEST_F(EquilibriumTab, AnExceptionLeavesTheStateOfEntry) {
  TFreqRootForm& f = Make();
  for (auto [at, store] : {std::pair{0, false}, {3, false}, {3, true}}) {
    SCOPED_TRACE(::testing::Message() << at << " " << store);
    Calls.clear();
    Range(50, 150, 5, store);
    const std::vector<double> before = State();
    Before = [at](int Index, bool) {
      if (Index == at) throw std::runtime_error("no memory");
    };
    sim::IntegrationMethod = 5;
    EXPECT_THROW(f.ComputeEquilibriumProcess(), std::runtime_error);
    Before = nullptr;
    EXPECT_EQ(sim::IntegrationMethod, 5);
    EXPECT_EQ(sim::LinearizationMode, 0);
    EXPECT_FALSE(sim::StaticAnalysis);
    EXPECT_EQ(K()->Value(), 100);
    EXPECT_EQ(K()->Expression(), "100");
    EXPECT_TRUE(SameBits(State(), before));
    EXPECT_FALSE(f.CalculationProcess());
  }
}

// A close asked during a sweep waits: the point under way ends, no other
// starts, and the window closes when the process is over.
TEST_F(EquilibriumTab, ACloseDuringASweepWaitsForItsEnd) {
  TFreqRootForm& f = Make();
  Range(50, 150, 5, false);
  Before = [&](int Index, bool) {
    if (Index == 2) {
      f.Close();
      EXPECT_FALSE(Destroyed);
      EXPECT_TRUE(f.NeedClose);
    }
  };
  f.btnComputeClick();
  EXPECT_EQ(PointKs(), (std::vector<double>{50, 75, 100})) << "the point under way ends";
  ui::testing::Settle();
  EXPECT_TRUE(Destroyed);
  EXPECT_EQ(K()->Value(), 100);
}

// The panel: a chosen identifier gives both limits its value; the limits
// are written with 10 digits; "keep" needs two points and an identifier;
// an identifier that exists once has no same-named list; the parameter
// variable is offered for dragging.
TEST_F(EquilibriumTab, TheParameterLimitsPanel) {
  TFreqRootForm& f = Make();
  TParLimitsFrm& p = *f.ParLimitsFrm;
  EXPECT_EQ(p.cIdentifier(), nullptr);
  EXPECT_EQ(p.ceIdentifier->Text(), "");
  EXPECT_FALSE(p.chkStore->Enabled());

  p.OpenIdentList();
  ASSERT_NE(p.IdentList, nullptr);
  ui::TTreeNode* node = nullptr;
  std::vector<ui::TTreeNode*> open;
  for (int i = 0; i < p.IdentList->TreeView1->Count(); ++i) open.push_back(p.IdentList->TreeView1->Roots(i));
  while (!open.empty()) {
    ui::TTreeNode* n = open.back();
    open.pop_back();
    if (n->Data == Model->IdentifierList->FindByName("c")) node = n;
    for (int i = 0; i < n->Count(); ++i) open.push_back(n->Item(i));
  }
  ASSERT_NE(node, nullptr);
  p.IdentList->TreeView1->SetSelected(node);
  bool accept = false;
  p.IdentList->OnSelectElement(p.IdentList->TreeView1, accept);
  EXPECT_TRUE(accept);
  EXPECT_EQ(p.cIdentifier(), Model->IdentifierList->FindByName("c"));
  EXPECT_EQ(p.ceIdentifier->Text(), "c");
  EXPECT_EQ(p.LeftLimit(), 2);
  EXPECT_EQ(p.RightLimit(), 2);
  EXPECT_EQ(p.ceLeftLimit->Text(), "2");
  EXPECT_FALSE(p.PanelForEqualIdents->Visible());
  EXPECT_EQ(p.SimilarIdentCount(), 0);
  p.IdentList->Close();
  ui::testing::Settle();
  EXPECT_EQ(p.IdentList, nullptr);

  p.SetLeftLimit(1.23456789012345);
  EXPECT_EQ(p.ceLeftLimit->Text(), "1.23456789");
  p.SetRightLimit(-2.5e-12);
  EXPECT_EQ(p.ceRightLimit->Text(), "-2.5E-12");

  struct TCase {
    int Points;
    bool Ident, Enabled;
  };
  for (const TCase& c : {TCase{5, true, true}, TCase{1, true, false}, TCase{0, true, false}, TCase{5, false, false}}) {
    SCOPED_TRACE(c.Points);
    p.SetcIdentifierName(c.Ident ? "k" : "none");
    p.SetnPoints(c.Points);
    p.GetProcessDataExit();
    p.chkStore->SetChecked(true);
    p.GetProcessDataExit();
    EXPECT_EQ(p.chkStore->Enabled(), c.Enabled);
    EXPECT_EQ(p.chkStore->Checked(), c.Enabled);
  }

  ASSERT_EQ(p.lvVars->ItemCount(), 1);
  EXPECT_EQ(p.lvVars->Items(0)->Caption(), base::LocalisedStrings(884));
  auto* v = static_cast<results::TCustomVariable*>(p.lvVars->Items(0)->Data);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetName(), "SteadyParam");
  ASSERT_NE(v->Info(), nullptr);
  EXPECT_EQ(v->Info()->v_type, 1001);
  EXPECT_EQ(v->Info()->v_comment, base::LocalisedStrings(880));
  EXPECT_FALSE(p.lvVars->Visible()) << "the window hides the list";
}

// Same-named identifiers: only the checked ones whose value differs take
// the parameter's value; an unchecked one keeps its own, and the change is
// reported even when nothing changed.
TEST_F(EquilibriumTab, EquatingTheSameNamedIdentifiers) {
  TFreqRootForm& f = Make();
  TParLimitsFrm& p = *f.ParLimitsFrm;
  ASSERT_TRUE(p.SetcIdentifierName("k"));
  model::TIdentifier a(nullptr), b(nullptr);
  a.SetValue(1);
  b.SetValue(2);
  auto list = std::make_unique<TStringList>();
  list->AddObject("Sub1.k", &a);
  list->AddObject("Sub2.k", &b);
  p.ListForm->SetList(std::move(list));
  p.ListForm->SetAllChecked();
  ASSERT_EQ(p.SimilarIdentCount(), 2);
  p.SetSimilarIdentChecked(1, false);
  K()->SetValue(250);
  p.EquateSelectedIdent();
  EXPECT_EQ(a.Value(), 250);
  EXPECT_EQ(b.Value(), 2);
  // Nothing checked: no value changes, the identifiers are reported all
  // the same (the model is recomputed and drawn).
  int repaints = 0;
  simshell::AnimationWindowsRepaintHook = [&](void*) { ++repaints; };
  p.SetSimilarIdentChecked(0, false);
  K()->SetValue(300);
  p.EquateSelectedIdent();
  simshell::AnimationWindowsRepaintHook = nullptr;
  EXPECT_EQ(a.Value(), 250);
  EXPECT_EQ(b.Value(), 2);
  EXPECT_GE(repaints, 1);
  p.ListForm->SetList(nullptr);
  K()->SetExpression("100");
}

// Pictures of the tab while a sweep runs and after it.
TEST_F(EquilibriumTab, PicturesOfTheTab) {
  TFreqRootForm& f = Make();
  ui::testing::ShowAndActivate(f);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_equilibrium").empty());
  Range(50, 150, 5, false);
  Before = [&](int Index, bool) {
    if (Index == 3) {
      EXPECT_TRUE(f.gbSteadyProcess->Visible());
      EXPECT_EQ(f.edParamValue->Text(), " p=125");
      EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_equilibrium_running").empty());
    }
  };
  f.btnComputeClick();
}

// The identifier button waits until the drop-down is gone: the user clicks
// the node of m, the drop-down closes and m is the parameter.
TEST_F(EquilibriumTab, TheIdentifierDropDownWaitsForTheChoice) {
  TFreqRootForm& f = Make();
  ui::testing::ShowAndActivate(f);
  TParLimitsFrm& p = *f.ParLimitsFrm;
  model::TIdentifier* mass = Model->IdentifierList->FindByName("m");
  bool shown = false;
  ui::TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    shown = p.IdentList && p.IdentList->Visible();
    if (!p.IdentList) return;
    std::vector<ui::TTreeNode*> open;
    for (int i = 0; i < p.IdentList->TreeView1->Count(); ++i) open.push_back(p.IdentList->TreeView1->Roots(i));
    while (!open.empty()) {
      ui::TTreeNode* n = open.back();
      open.pop_back();
      if (n->Data == mass) p.IdentList->TreeView1->SetSelected(n);
      for (int i = 0; i < n->Count(); ++i) open.push_back(n->Item(i));
    }
    p.IdentList->TreeView1Click();
  };
  timer.SetEnabled(true);
  p.ceIdentifier->ButtonClick();
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.IdentList, nullptr);
  EXPECT_EQ(p.cIdentifier(), mass);
  EXPECT_EQ(p.ceIdentifier->Text(), "m");
  EXPECT_EQ(p.ceLeftLimit->Text(), "1");
  EXPECT_EQ(p.ceIdentifier->Hint(), base::LocalisedStrings(112) + "\n\rm (1)");
}

// A sub-model with a k of its own: the panel lists it checked, it follows
// the parameter at every point and, at the end, the parameter's value of
// entry; unchecked, it keeps its own.
TEST_F(EquilibriumTab, ASubModelsIdentifierOfTheSameName) {
  auto* sub = new model::TMBSSubsystem(Model);
  Model->AddSubsystem("s1", sub)->OwnsSubSystem = true;
  model::TIdentifier* subK = sub->IdentifierList->AddIdentifier("k", 50, true, model::posLast, "");
  sub->IdentifierList->RefreshNumeric();
  TFreqRootForm& f = Make();
  TParLimitsFrm& p = *f.ParLimitsFrm;
  for (bool checked : {true, false}) {
    SCOPED_TRACE(checked);
    subK->SetValue(50);
    Range(50, 150, 3, false);
    EXPECT_TRUE(p.PanelForEqualIdents->Visible());
    ASSERT_EQ(p.SimilarIdentCount(), 1);
    EXPECT_EQ(p.SimilarIdent(0), subK);
    EXPECT_EQ(p.ListForm->List()->Strings(0), "s1.k (50)");
    EXPECT_TRUE(p.SimilarIdentChecked(0));
    p.SetSimilarIdentChecked(0, checked);
    std::vector<double> followed;
    Before = [&](int, bool First) {
      if (!First) followed.push_back(subK->Value());
    };
    f.btnComputeClick();
    Before = nullptr;
    EXPECT_EQ(PointKs(), (std::vector<double>{50, 100, 150}));
    const std::vector<double> expected = checked ? std::vector<double>{50, 100, 150} : std::vector<double>{50, 50, 50};
    EXPECT_EQ(followed, expected);
    EXPECT_EQ(subK->Value(), checked ? 100 : 50);
    Calls.clear();
  }
}
