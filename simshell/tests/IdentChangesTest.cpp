// Identifier changes during a simulation, on the sample pendulum with the
// identifiers "len" (its centre of mass below the pivot) and "damp": the
// propagation's order as a stand-in equations library hears it, the values
// the subsystem receives, AutoRefresh and NeedRefresh, the modified mark,
// equating, a single identifier, macros with their check-list window, and
// the choice of elements of one name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "expr/IdentMacros.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/tests/ExternalLibraryDoubles.h"
#include "simshell/IdentChanges.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

// The sample pendulum with two identifiers, written once per program.
fs::path ModelDir() {
  static fs::path dir;
  if (dir.empty()) {
    base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    graphics::InstallModelGraphicObjects();
    sim::InstallModelRunPasses();
    dir = fs::temp_directory_path() / ("zq-identchanges-" + std::to_string(::getpid())) / "PendulumModel";
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
    std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    s.replace(s.find("with egravity;"), 0, "with const;\n  cnst=(len# 0.5);\n  cnst=(damp# 0);\n");
    s.replace(s.find("rcz=-0.5;"), 9, "rcz=-len;");
    std::ofstream(dir / "input.dat", std::ios::binary) << s;
  }
  return dir;
}

class IdentChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = ModelDir();
    base::BatchMode = true;
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
    ASSERT_NE(CurrentSimulationModel(), nullptr);
    sim::SubsLibraryRoutines.ParCalc = [this](double, int s, const std::vector<double>& Values) {
      Log.push_back("parcalc " + std::to_string(s));
      LastValues = Values;
    };
    sim::SubsLibraryRoutines.UserCalc = [this](numerics::VectRPtr, numerics::VectRPtr, numerics::VectRPtr, int s,
                                              int Code) {
      Log.push_back("user " + std::to_string(s) + " " + std::to_string(Code));
      return 0;
    };
    IdentChangeServices().ChooseItems = [this](const std::string& Caption, const std::vector<std::string>& Items,
                                               std::vector<bool>& Ticks) {
      Shown.push_back({Caption, Items, Ticks});
      if (Untick >= 0 && size_t(Untick) < Ticks.size()) Ticks[size_t(Untick)] = false;
      return Answer;
    };
    // Two user libraries in the run's list hear their parameters in list
    // order.
    sim::CreateSimulExternalLibraries(nullptr);
    for (const char* caption : {"A", "B"}) {
      auto* library = new sim::testing::TTestExternalLibrary(caption, 0);
      library->OnParameters = [this](const std::string& Caption) { Log.push_back("library " + Caption); };
      sim::SimulExternalLibraries->Add(library);
    }
    IdentChangeServices().RefreshLibraryParameterList = [this] { Log.push_back("library window"); };
    savedAutoRefresh = sim::MainObject->AutoRefresh;
  }
  void TearDown() override {
    sim::MainObject->AutoRefresh = savedAutoRefresh;
    IdentChangeServices() = {};
    sim::FreeSimulExternalLibraries();
    sim::SubsLibraryRoutines = {};
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    base::BatchMode = false;
  }
  model::TIdentifier* Ident(const std::string& Name) {
    return CurrentSimulationModel()->IdentifierList->FindByName(Name);
  }
  // The identifier values the subsystem's array holds.
  static std::vector<double> SubsystemValues() { return sim::SubsIdentifierValues[1]; }
  // A macro of subsystem 1 over the identifiers Names with the value sets Sets.
  static void AddMacro(const std::vector<std::string>& Names, const std::vector<std::vector<double>>& Sets) {
    auto* m = new expr::TIdentMacros();
    m->Identifiers.clear();
    for (const std::string& n : Names) m->Identifiers.push_back({n, {}});
    m->Values = Sets;
    while (m->ValueNames.Count() < int(Sets.size())) m->ValueNames.Add("set");
    sim::GetSimSubsystem(1)->IdentMacros.Add(m);
  }

  struct TShown {
    std::string Caption;
    std::vector<std::string> Items;
    std::vector<bool> Ticks;
  };
  std::vector<std::string> Log;
  std::vector<double> LastValues;
  std::vector<TShown> Shown;
  bool Answer = true;
  int Untick = -1;
  bool savedAutoRefresh = true;
};

}  // namespace

// The values reach the subsystem, the controls and parameter routines run,
// the user routines hear 220 then 221 between the two parameter passes, the
// redraw, the libraries and their window follow, and the model is marked
// modified.
TEST_F(IdentChanges, TheFullPropagationRunsInItsOrder) {
  CurrentSimulationModel()->SetModified(false);
  Ident("len")->SetValue(0.75);
  ASSERT_NE(SubsystemValues(), LastValues);
  IdentifiersChanged();
  ASSERT_GE(Log.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.begin() + 4),
            (std::vector<std::string>{"parcalc 1", "user 1 220", "user 1 221", "parcalc 1"}));
  EXPECT_EQ(Log[Log.size() - 3], "library A");
  EXPECT_EQ(Log[Log.size() - 2], "library B");
  EXPECT_EQ(Log.back(), "library window");
  const std::vector<double> values = SubsystemValues();
  EXPECT_NE(std::find(values.begin(), values.end(), 0.75), values.end());
  EXPECT_EQ(LastValues, values);
  EXPECT_TRUE(CurrentSimulationModel()->Modified());
}

// With AutoRefresh the expressions are evaluated at once; without it only
// NeedRefresh is set. Toggling AutoRefresh twice restores it.
TEST_F(IdentChanges, AutoRefreshDecidesBetweenEvaluationAndAPendingRefresh) {
  const bool start = sim::MainObject->AutoRefresh;
  AutoRefreshChanged();
  EXPECT_EQ(sim::MainObject->AutoRefresh, !start);
  AutoRefreshChanged();
  EXPECT_EQ(sim::MainObject->AutoRefresh, start);

  sim::MainObject->AutoRefresh = false;
  sim::MainObject->NeedRefresh = false;
  IdentifiersChanged();
  EXPECT_TRUE(sim::MainObject->NeedRefresh);
  sim::MainObject->AutoRefresh = true;
  sim::MainObject->NeedRefresh = false;
  IdentifiersChanged();
  EXPECT_FALSE(sim::MainObject->NeedRefresh);
}

// Equating sets the identifier in every subsystem's model and takes the
// values over, without parameter routines, messages or a modified mark.
// One name alone never asks to equate; a single identifier changes only
// when its value differs.
TEST_F(IdentChanges, EquatingAndSingleIdentifiers) {
  CurrentSimulationModel()->SetModified(false);
  EXPECT_TRUE(EquateIdentifiers("len", 0.6));
  EXPECT_DOUBLE_EQ(Ident("len")->Value(), 0.6);
  const std::vector<double> values = SubsystemValues();
  EXPECT_NE(std::find(values.begin(), values.end(), 0.6), values.end());
  for (const std::string& line : Log) EXPECT_EQ(line.find("user"), std::string::npos) << line;
  EXPECT_FALSE(CurrentSimulationModel()->Modified());
  EXPECT_FALSE(ShouldEquateSelectedIdent("len"));
  EXPECT_FALSE(ShouldEquateSelectedIdent("nosuch"));
  // Equating the one "len" there is changes nothing more and hands the
  // propagation back to the caller (the identifier window).
  Log.clear();
  EXPECT_FALSE(EquateSelectedIdent("len", 0.6, Ident("len")));
  EXPECT_TRUE(Log.empty());
  EXPECT_TRUE(Shown.empty());

  Log.clear();
  ChangeSingleIdentifier("len", CurrentSimulationModel(), 0.6);
  EXPECT_TRUE(Log.empty());
  ChangeSingleIdentifier("len", CurrentSimulationModel(), 0.55);
  EXPECT_EQ(Ident("len")->Expression(), "0.55");
  EXPECT_NE(std::find(Log.begin(), Log.end(), "user 1 220"), Log.end());
  Log.clear();
  ChangeSingleIdentifier("nosuch", CurrentSimulationModel(), 1);
  ChangeSingleIdentifier("len", nullptr, 1);
  EXPECT_TRUE(Log.empty());
}

// A macro entry with one counterpart in the model shows its window only
// when asked to anyway; an entry without one shows nothing; a value equal
// to the current one changes and propagates nothing; a ticked new value
// is taken and propagates once.
TEST_F(IdentChanges, MacroValuesThroughTheCheckListWindow) {
  AddMacro({"ZQObject.len", "ghost"}, {{0.5, 1}, {0.8, 2}});
  const double before = Ident("len")->Value();
  MakeIdentMacros(1, 0, 1, false);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Ident("len")->Value(), before);

  MakeIdentMacros(1, 0, 1, true);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, base::LocalisedStrings(27));
  ASSERT_EQ(Shown[0].Items.size(), 1u);
  EXPECT_EQ(Shown[0].Items[0], "len (0.5) := 0.8");
  EXPECT_EQ(Shown[0].Ticks, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(Ident("len")->Value(), 0.8);
  EXPECT_NE(std::find(Log.begin(), Log.end(), "user 1 220"), Log.end());

  // The same value again: shown, nothing changes, nothing propagates.
  Log.clear();
  MakeIdentMacros(1, 0, 1, true);
  EXPECT_EQ(Shown.size(), 2u);
  EXPECT_TRUE(Log.empty());
  // Cancelled, or unticked: nothing.
  Answer = false;
  MakeIdentMacros(1, 0, 0, true);
  EXPECT_DOUBLE_EQ(Ident("len")->Value(), 0.8);
  Answer = true;
  Untick = 0;
  MakeIdentMacros(1, 0, 0, true);
  EXPECT_DOUBLE_EQ(Ident("len")->Value(), 0.8);
  EXPECT_TRUE(Log.empty());
  // Out of range: nothing.
  MakeIdentMacros(2, 0, 0, true);
  MakeIdentMacros(1, 5, 0, true);
  MakeIdentMacros(1, 0, 9, true);
  EXPECT_EQ(Shown.size(), 4u);
}

// Elements of one name: none shares the joint's name, so no window and an
// empty list; a cancelled window gives an empty list as well.
TEST_F(IdentChanges, ElementsOfTheSameName) {
  model::TZQMBSObject* m = CurrentSimulationModel();
  auto* pivot = dynamic_cast<model::TBasicElement*>(m->GetElement(0, numerics::etJoint, false));
  ASSERT_NE(pivot, nullptr);
  EXPECT_TRUE(ChooseSelectedOfTheSameName(numerics::etJoint, pivot).empty());
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(ChooseSelectedOfTheSameName(numerics::etJoint, nullptr).empty());
}

// Without a model nothing is equated.
TEST(IdentChangesWithoutModel, NothingToEquate) {
  EXPECT_EQ(CurrentSimulationModel(), nullptr);
  EXPECT_FALSE(EquateSelectedIdent("len", 1, nullptr));
  EXPECT_FALSE(ShouldEquateSelectedIdent("len"));
  EXPECT_TRUE(ChooseSelectedOfTheSameName(numerics::etJoint, nullptr).empty());
  MakeIdentMacros(1, 0, 0, true);
}

// The pendulum (mass 2, 0.2 about its centre, released at 120 degrees) is
// paused at its second far turning point and its length "len" raised from
// 0.5 to 2 in the pause,
// as the identifier window does it (the value, then IdentifiersChanged).
// The next output point shows the bob at the new distance from the pivot,
// and each swing takes the closed-form period of the compound pendulum,
// 4 sqrt(I/(m g l)) K(sin(a/2)) with I = Jc + m l^2: before the change with
// the release angle, after it with the amplitude a that the energy at the
// pause gives, cos a = cos q - I w^2 / (2 m g l). Turning points are found
// as in the sample's own period test (Park, tolerance 1e-10, output 0.002).
TEST_F(IdentChanges, ALengthChangedInAPauseMovesTheBobAndSwingsWithTheNewPeriod) {
  const double m = 2, Jc = 0.2, g = 9.81, release = 120 * std::numbers::pi / 180;
  const auto period = [&](double l, double a) {
    const double I = Jc + m * l * l;
    return 4 * std::sqrt(I / (m * g * l)) * std::comp_ellint_1(std::sin(a / 2));
  };
  const int method = sim::IntegrationMethod;
  const double tolerance = sim::ErrorTolerance, step = sim::OutputStep, end = sim::Tout;
  const bool xva = sim::SaveXVA;
  const auto hooks = sim::IntegrationFunctions;
  sim::IntegrationMethod = 5;
  sim::ErrorTolerance = 1e-10;
  sim::OutputStep = 0.002;
  sim::Tout = 16;
  sim::SaveXVA = false;

  struct TFrame {
    double T, Angle, Rate, Distance;
  };
  std::vector<TFrame> frames;
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  auto* bob = static_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(1));
  bool paused = false;
  size_t firstAfter = 0;
  double angleAtPause = 0, rateAtPause = 0;
  sim::IntegrationFunctions.SetCurrSimParams = [&] {
    const numerics::TVector3 c = bob->GetRc0Body();
    const double rate = ss->xss[2][1];
    // The pause at the second far turning point, where the link nearly rests.
    if (!paused && sim::ModelTime > 3 && !frames.empty() && frames.back().Rate < 0 && rate >= 0)
      sim::PauseRequested = true;
    frames.push_back({sim::ModelTime, ss->xss[1][1], rate, std::hypot(c._[1], c._[2], c._[3])});
  };
  sim::IntegrationFunctions.DoPause = [&](bool, char, int, bool&) {
    paused = true;
    sim::PauseRequested = false;
    firstAfter = frames.size();
    angleAtPause = ss->xss[1][1];
    rateAtPause = ss->xss[2][1];
    Ident("len")->SetExpression("2");
    IdentifiersChanged();
    return true;
  };
  const sim::TRunOutcome out = sim::RunSimulation(0);
  sim::IntegrationFunctions = hooks;
  sim::IntegrationMethod = method;
  sim::ErrorTolerance = tolerance;
  sim::OutputStep = step;
  sim::Tout = end;
  sim::SaveXVA = xva;
  ASSERT_EQ(out.ErrorCode, 0);
  ASSERT_TRUE(paused);
  ASSERT_GT(firstAfter, 1u);
  ASSERT_LT(firstAfter, frames.size());

  // The bob hangs 0.5 from the pivot up to the pause and 2 from the next
  // output point on.
  EXPECT_NEAR(frames[firstAfter - 1].Distance, 0.5, 1e-12);
  EXPECT_NEAR(frames[firstAfter].Distance, 2.0, 1e-12);
  EXPECT_NEAR(frames.back().Distance, 2.0, 1e-12);

  // Turning points on the far side, interpolated in the velocity.
  const auto turns = [&](size_t From, size_t To) {
    std::vector<double> t;
    for (size_t k = From + 1; k < To; ++k) {
      const TFrame &a = frames[k - 1], &b = frames[k];
      if (a.Rate < 0 && b.Rate >= 0) t.push_back(a.T + (b.T - a.T) * (-a.Rate) / (b.Rate - a.Rate));
    }
    return t;
  };
  const std::vector<double> before = turns(0, firstAfter), after = turns(firstAfter + 1, frames.size());
  ASSERT_GE(before.size(), 2u);
  ASSERT_GE(after.size(), 3u);
  const double shortPeriod = period(0.5, release);
  EXPECT_NEAR(before[1] - before[0], shortPeriod, 1e-6 * shortPeriod);
  const double I = Jc + m * 2 * 2;
  const double amplitude = std::acos(std::cos(angleAtPause) - I * rateAtPause * rateAtPause / (2 * m * g * 2));
  const double longPeriod = period(2, amplitude);
  EXPECT_NEAR((after[2] - after[0]) / 2, longPeriod, 1e-6 * longPeriod);
}
