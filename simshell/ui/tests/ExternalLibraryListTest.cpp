// The run's list of user libraries made at start-up and bound to the data
// module: a change of the libraries' state count reaches the root
// simulation subsystem and the inspector's coordinates window, a handler
// called by anything but that list changes nothing, the libraries go with
// the model, and their states are integrated with the model from the
// derivatives the list holds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linan/ui/AutoCoordForm.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/tests/ExternalLibraryDoubles.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;
using zq::sim::testing::TTestExternalLibrary;

namespace {

class ExternalLibraryList : public simshell::testing::CrankSliderSpring {
 protected:
  void SetUp() override {
    CrankSliderSpring::SetUp();
    InstallExternalLibraryList();
    ASSERT_NE(sim::SimulExternalLibraries, nullptr);
    Root = sim::GetSimSubsystem(1);
    ASSERT_NE(Root, nullptr);
    Coordinates = Root->SizeCount();
  }
  void TearDown() override {
    CrankSliderSpring::TearDown();
    sim::FreeSimulExternalLibraries();
  }
  sim::TSimulExternalLibraryList& List() { return *sim::SimulExternalLibraries; }
  // The list announces its count. The new count makes the subsystem's
  // vectors anew: the mechanism's starting state is put back, as the
  // coordinates window would.
  void Announce() {
    std::vector<double> start;
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= Coordinates; ++k) start.push_back(Root->xss[r][k]);
    List().UpdateEquationSet();
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= Coordinates; ++k) Root->xss[r][k] = start[size_t((r - 1) * Coordinates + k - 1)];
  }
  int GridRows() { return Inspector().AutoCoordForm->StringGrid1->RowCount(); }
  sim::TSimSubsystem* Root = nullptr;
  int Coordinates = 0;
};

}  // namespace

TEST_F(ExternalLibraryList, TheStateCountReachesTheRootSubsystemAndTheCoordinatesWindow) {
  ASSERT_NE(Inspector().AutoCoordForm, nullptr);
  const int rows = GridRows();
  EXPECT_EQ(Root->NSimulinkVariables(), 0);
  List().Add(new TTestExternalLibrary("a", 2));
  List().Add(new TTestExternalLibrary("b", 1));

  // Any sender but the program's list changes nothing.
  sim::TSimulExternalLibraryList other;
  other.Add(new TTestExternalLibrary("c", 4));
  for (TObject* sender : {static_cast<TObject*>(&other), static_cast<TObject*>(dmSimulation),
                          static_cast<TObject*>(nullptr)}) {
    TdmSimulation::DoChangeEquationSet(sender);
    EXPECT_EQ(Root->NSimulinkVariables(), 0);
    EXPECT_EQ(Root->SizeCount(), Coordinates);
    EXPECT_EQ(GridRows(), rows);
  }
  // The list announces its count through the handler bound at start-up:
  // the root subsystem carries the three states at the end of its
  // variables, and the window shows a row for each.
  List().UpdateEquationSet();
  EXPECT_EQ(Root->NSimulinkVariables(), 3);
  EXPECT_EQ(Root->NAuxVariables(), 3);
  EXPECT_EQ(Root->SizeCount(), Coordinates + 3);
  EXPECT_EQ(GridRows(), rows + 3);
  // Fewer states: the same the other way.
  List().Remove(List().GetLibrary(0));
  List().UpdateEquationSet();
  EXPECT_EQ(Root->NSimulinkVariables(), 1);
  EXPECT_EQ(Root->SizeCount(), Coordinates + 1);
  EXPECT_EQ(GridRows(), rows + 1);
  // The model's libraries go with it. Without an inspector only the
  // subsystem follows.
  Close();
  EXPECT_EQ(List().Count(), 0);
  Open(simshell::testing::SampleText("CrankSliderSpringModel"));
  Root = sim::GetSimSubsystem(1);
  ASSERT_EQ(IntegrationForm, nullptr);
  List().Add(new TTestExternalLibrary("d", 2));
  List().UpdateEquationSet();
  EXPECT_EQ(Root->NSimulinkVariables(), 2);
  // Without a model nothing is there to follow.
  Close();
  List().UpdateEquationSet();
  EXPECT_EQ(sim::GetSimSubsystem(1), nullptr);
}

// The crank-slider's run with two library states whose derivatives are 1
// and -2: the states grow as t and -2 t, and the mechanism moves as it did
// without them.
TEST_F(ExternalLibraryList, TheLibraryStatesIntegrateBesideTheModel) {
  const std::vector<double> alone = RunState();
  ASSERT_EQ(int(alone.size()), 2 * Coordinates);
  auto* library = new TTestExternalLibrary("lib", 2);
  List().Add(library);
  Announce();
  ASSERT_EQ(Root->SizeCount(), Coordinates + 2);
  List().GetFirstDerivPointer()[0] = 1;
  List().GetFirstDerivPointer()[1] = -2;
  const std::vector<double> with = RunState();
  ASSERT_EQ(int(with.size()), 2 * (Coordinates + 2));
  // First-order variables take their values at the velocity level, whose
  // rates are the derivatives: at the time t of the state taken at the last
  // output point (the end of the step that passed it) they are t and -2 t,
  // and their integrals t^2/2 and -t^2.
  const int n = Coordinates + 2;
  const double t = with[size_t(2 * n - 2)];
  EXPECT_NEAR(t, sim::Tout, 0.005);
  EXPECT_NEAR(with[size_t(2 * n - 1)], -2 * t, 1e-9);
  EXPECT_NEAR(with[size_t(n - 2)], t * t / 2, 1e-9);
  EXPECT_NEAR(with[size_t(n - 1)], -t * t, 1e-9);
  for (int k = 0; k < Coordinates; ++k) {
    EXPECT_NEAR(with[size_t(k)], alone[size_t(k)], 1e-6) << "coordinate " << k + 1;
    EXPECT_NEAR(with[size_t(n + k)], alone[size_t(Coordinates + k)], 1e-5) << "velocity " << k + 1;
  }

  // A library that is not loaded leaves the list inactive: the states keep
  // their values.
  library->Loaded = false;
  const std::vector<double> off = RunState();
  for (size_t k : {size_t(n - 2), size_t(n - 1), size_t(2 * n - 2), size_t(2 * n - 1)}) EXPECT_EQ(off[k], 0) << k;
}

// The run asks the libraries: each evaluation gives an active library its
// states at the iterate and takes its derivatives, each accepted step is
// confirmed to it, and the run's start and end reach every library. A
// state that decays (x' = -x from 1), one of a library that is not loaded
// (no derivative: it stays at 0.5) and one that grows at 2 between them.
TEST_F(ExternalLibraryList, TheRunEvaluatesTheLibrariesAtEveryStep) {
  auto* decay = new TTestExternalLibrary("decay", 1);
  decay->Rates = [](int, double x) { return -x; };
  auto* dead = new TTestExternalLibrary("dead", 1, false);
  dead->Rates = [](int, double) { return 100.0; };
  auto* grow = new TTestExternalLibrary("grow", 1);
  grow->Rates = [](int, double) { return 2.0; };
  for (auto* l : {decay, dead, grow}) List().Add(l);
  Announce();
  ASSERT_EQ(Root->SizeCount(), Coordinates + 3);
  Root->xss[2][Coordinates + 1] = 1;
  Root->xss[2][Coordinates + 2] = 0.5;

  const std::vector<double> end = RunState();
  const int n = Coordinates + 3;
  ASSERT_EQ(int(end.size()), 2 * n);
  const double t = end[size_t(2 * n - 1)] / 2;
  EXPECT_NEAR(t, sim::Tout, 0.005);
  EXPECT_NEAR(end[size_t(2 * n - 3)], std::exp(-t), 1e-5);
  EXPECT_NEAR(end[size_t(2 * n - 2)], 0.5, 1e-9);
  // Every library heard the start and the end once; the active ones
  // computed and had their steps confirmed, the other one only gave its
  // outputs.
  for (auto* l : {decay, dead, grow}) {
    SCOPED_TRACE(l->Caption());
    EXPECT_EQ(l->Starts, 1);
    EXPECT_EQ(l->Stops, 1);
  }
  EXPECT_GT(decay->Steps, 10);
  EXPECT_EQ(grow->Steps, decay->Steps);
  EXPECT_EQ(dead->Steps, 0);
  EXPECT_GT(decay->Evaluations, decay->Steps);
  EXPECT_EQ(grow->Evaluations, decay->Evaluations);
  EXPECT_EQ(dead->Evaluations, 0);
  EXPECT_EQ(dead->Outputs, decay->Evaluations);
  // The states read last are those of the iterate: the decaying one near
  // its end value, the dead one's as it stays.
  ASSERT_EQ(decay->X().size(), 1u);
  EXPECT_NEAR(decay->X()[0], std::exp(-t), 1e-3);
}
