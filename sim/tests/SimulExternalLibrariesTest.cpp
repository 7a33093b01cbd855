// The run's list of user libraries: which libraries make it active, where
// each library's states lie in the block of all states, the derivative
// array and the change of the state count it announces, the change marks
// with their event, and the program's list as the element-wise solver and
// the tree equations read it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/tests/ExternalLibraryDoubles.h"

using namespace zq;
using namespace zq::sim;
using zq::sim::testing::TTestExternalLibrary;

TEST(SimulExternalLibraries, ActiveOnlyWithALoadedLibraryThatIsSwitchedOn) {
  struct TCase {
    const char* Name;
    bool Loaded, On;
    bool Active;
  };
  const TCase cases[] = {
      {"loaded and on", true, true, true},
      {"loaded and off", true, false, false},
      {"on but not loaded", false, true, false},
      {"off and not loaded", false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimulExternalLibraryList list;
    EXPECT_FALSE(list.GetActive()) << "an empty list";
    auto* dead = new TTestExternalLibrary("dead", 1, false);
    list.Add(dead);
    auto* l = new TTestExternalLibrary("lib", 1, c.Loaded);
    l->SetActive(c.On);
    list.Add(l);
    EXPECT_EQ(l->Active(), c.Active);
    EXPECT_EQ(list.GetActive(), c.Active) << "a library that is not loaded never makes the list active";
  }
}

TEST(SimulExternalLibraries, TheStatesOfEachLibraryFollowThoseBeforeIt) {
  TSimulExternalLibraryList list;
  std::vector<TObject*> senders;
  list.OnChangeEquationSet = [&](TObject* Sender) { senders.push_back(Sender); };
  auto* a = new TTestExternalLibrary("a", 3);
  auto* b = new TTestExternalLibrary("b", 0);
  auto* c = new TTestExternalLibrary("c", 1);
  c->SetStates(1, 1);  // a discrete state counts as well
  for (auto* l : {a, b, c}) list.Add(l);
  EXPECT_EQ(list.TotalStateVarCount(), 5);
  EXPECT_EQ(list.GetCoordShift(a), 0);
  EXPECT_EQ(list.GetCoordShift(b), 3);
  EXPECT_EQ(list.GetCoordShift(c), 3);
  TTestExternalLibrary stranger("x", 2);
  EXPECT_EQ(list.GetCoordShift(&stranger), 0);

  // The derivative array exists from the announcement of the count on, all
  // zero, and the list is the sender.
  EXPECT_EQ(list.GetFirstDerivPointer(), nullptr);
  EXPECT_TRUE(senders.empty()) << "adding libraries announces nothing";
  list.UpdateEquationSet();
  ASSERT_EQ(senders, std::vector<TObject*>{&list});
  ASSERT_EQ(list.DerivativeCount(), 5);
  ASSERT_NE(list.GetFirstDerivPointer(), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetFirstDerivPointer()[i], 0);
  // Libraries without states: no array.
  list.Remove(a);
  list.Remove(c);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.TotalStateVarCount(), 0);
  EXPECT_EQ(list.GetFirstDerivPointer(), nullptr);
  list.UpdateEquationSet();
  EXPECT_EQ(list.DerivativeCount(), 0);
  EXPECT_EQ(senders.size(), 2u);
}

TEST(SimulExternalLibraries, ChangesMarkTheListAndTellItsEvent) {
  TSimulExternalLibraryList list;
  int told = 0;
  list.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &list);
    ++told;
  };
  auto* l = new TTestExternalLibrary("lib", 0);
  list.Add(l);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(list.Changed());
  list.SetChanged(false);
  EXPECT_EQ(told, 1) << "clearing the mark tells nothing";
  // The same caption or switch changes nothing; another one marks the
  // library and its list.
  l->SetChanged(false);
  l->SetCaption("lib");
  l->SetActive(true);
  EXPECT_FALSE(l->Changed());
  EXPECT_FALSE(list.Changed());
  EXPECT_EQ(told, 1);
  l->SetCaption("Lib");
  EXPECT_TRUE(l->Changed());
  EXPECT_TRUE(list.Changed());
  EXPECT_EQ(told, 2);
  l->SetActive(false);
  EXPECT_EQ(told, 3) << "a list already changed is told again";
  list.SetChanged(true);
  EXPECT_EQ(told, 4);
  // Removing a library that is not there changes nothing; clearing does.
  TTestExternalLibrary stranger("x", 0);
  list.Remove(&stranger);
  EXPECT_EQ(told, 4);
  list.Clear();
  EXPECT_EQ(told, 5);
  EXPECT_EQ(list.Count(), 0);
}

TEST(SimulExternalLibraries, TheLibrariesTakeTheirParametersInListOrder) {
  TSimulExternalLibraryList list;
  std::vector<std::string> heard;
  for (const char* name : {"first", "second", "third"}) {
    auto* l = new TTestExternalLibrary(name, 0, std::string(name) != "second");
    l->OnParameters = [&](const std::string& Caption) { heard.push_back(Caption); };
    list.Add(l);
  }
  list.SetParameters();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "third"}));
}

// A run's start reaches every library, then the parameters; a library
// that fails to take them does not stop the run.
TEST(SimulExternalLibraries, TheStartOfARunHandsTheParametersAfterwards) {
  TSimulExternalLibraryList list;
  std::vector<std::string> heard;
  auto* a = new TTestExternalLibrary("a", 0);
  auto* b = new TTestExternalLibrary("b", 0, false);
  a->OnParameters = [&](const std::string& Caption) {
    heard.push_back("parameters " + Caption + " after " + std::to_string(a->Starts + b->Starts) + " starts");
    throw std::runtime_error("refused");
  };
  list.Add(a);
  list.Add(b);
  EXPECT_NO_THROW(list.StartIntegration());
  EXPECT_EQ(heard, std::vector<std::string>{"parameters a after 2 starts"});
  // An evaluation: the loaded library computes, the other gives its
  // outputs; a step is confirmed to the loaded one only; the end reaches
  // both.
  list.Calculate();
  list.StepConfirmed();
  list.StopIntegration();
  EXPECT_EQ(a->Evaluations, 1);
  EXPECT_EQ(a->Outputs, 0);
  EXPECT_EQ(b->Evaluations, 0);
  EXPECT_EQ(b->Outputs, 1);
  EXPECT_EQ(a->Steps, 1);
  EXPECT_EQ(b->Steps, 0);
  EXPECT_EQ(a->Stops + b->Stops, 2);
}

// Each library reads its states at its place in the model's block and
// writes its derivatives at the same place of the list's array; states
// the model does not carry (a count not announced yet) read 0 and their
// derivatives go nowhere.
TEST(SimulExternalLibraries, EachLibraryReadsAndWritesItsOwnStates) {
  TSimulExternalLibraryList list;
  auto* a = new TTestExternalLibrary("a", 1);
  auto* b = new TTestExternalLibrary("b", 2);
  for (auto* l : {a, b}) {
    l->Rates = [](int i, double x) { return 10 * x + i; };
    list.Add(l);
  }
  list.UpdateEquationSet();
  double states[3] = {1.5, 2.5, 3.5};
  list.FirstCoordPointer = states;
  list.FirstCoordCount = 3;
  list.Calculate();
  EXPECT_EQ(a->X(), std::vector<double>{1.5});
  EXPECT_EQ(b->X(), (std::vector<double>{2.5, 3.5}));
  const double* dx = list.GetFirstDerivPointer();
  EXPECT_EQ(std::vector<double>(dx, dx + 3), (std::vector<double>{15, 25, 36}));
  // A third state for b: the model still carries three, the array too.
  b->SetStates(3);
  list.Calculate();
  EXPECT_EQ(b->X(), (std::vector<double>{2.5, 3.5, 0}));
  EXPECT_EQ(list.DerivativeCount(), 3);
}

// The program's list is what the element-wise solver and the tree equations
// read: made with the handler of the state count, gone at the end.
TEST(SimulExternalLibraries, TheProgramsListFeedsTheSolvers) {
  ASSERT_EQ(SimulExternalLibraries, nullptr);
  std::vector<TObject*> senders;
  CreateSimulExternalLibraries([&](TObject* Sender) { senders.push_back(Sender); });
  ASSERT_NE(SimulExternalLibraries, nullptr);
  TSimulExternalLibraryList& list = *SimulExternalLibraries;
  auto* lib = new TTestExternalLibrary("lib", 2);
  list.Add(lib);
  list.UpdateEquationSet();
  EXPECT_EQ(senders, std::vector<TObject*>{&list});
  list.GetFirstDerivPointer()[0] = 1.5;
  list.GetFirstDerivPointer()[1] = -2.5;
  ASSERT_TRUE(ExternalLibraryDerivatives.GetActive && ExternalLibraryDerivatives.GetFirstDerivPointer);
  EXPECT_TRUE(ExternalLibraryDerivatives.GetActive());
  EXPECT_EQ(ExternalLibraryDerivatives.GetFirstDerivPointer(), list.GetFirstDerivPointer());

  // A subsystem of 7 coordinates, then 2 library states before 1 + 2
  // variables of the equations library's own first- and second-order
  // equations.
  TSimSubsystem ss;
  ss.SetTreeCounts(2, 2, 7, 8);
  ss.SetNAuxVariables1(1);
  ss.SetNAuxVariables2(2);
  ss.SetNSimulinkVariables(2);
  ASSERT_EQ(ss.SizeCount(), 12);
  const int n = ss.SizeCount();
  // b[j] is entry j; b[0] is not one.
  std::vector<double> b(size_t(n) + 1, 7.0);
  ExternalLibraryRightHandSides(ss, numerics::VectRPtr(b.data() + 1));
  for (int j = 1; j <= n; ++j) {
    const double want = j == n - 4 ? 1.5 : j == n - 3 ? -2.5 : 7.0;
    EXPECT_EQ(b[size_t(j)], want) << j;
  }
  // Switched off, the list gives nothing.
  lib->SetActive(false);
  EXPECT_FALSE(ExternalLibraryDerivatives.GetActive());
  std::fill(b.begin(), b.end(), 7.0);
  ExternalLibraryRightHandSides(ss, numerics::VectRPtr(b.data() + 1));
  for (int j = 1; j <= n; ++j) EXPECT_EQ(b[size_t(j)], 7.0) << j;

  FreeSimulExternalLibraries();
  EXPECT_EQ(SimulExternalLibraries, nullptr);
  EXPECT_FALSE(ExternalLibraryDerivatives.GetActive);
}
