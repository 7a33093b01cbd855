// The polyhedral contact's point forces under the element-wise solver: the
// run's element model takes every new point force as a spatial contact
// element and gives the element back to its pool when the point separates;
// a box at rest on a floor box carries its weight as under the tree solver;
// the first tree keeps the time of the contact computation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PPointPlaneContact.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/WorkerGain.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/PElementFixtures.h"
#include "sim/tests/PolyhedralModels.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::polyhedral;
using zq::sim::polyhedral::testing::ModelText;
namespace fs = std::filesystem;

namespace {

constexpr double G = 9.81;

int Occurrences(const std::vector<TPForce*>& List, const TPForce* e) {
  return int(std::count(List.begin(), List.end(), e));
}

TEST(PolyhedralParallelPool, AnExtractedElementReturnsToThePoolAndServesTheNextPoint) {
  TSimRigidBody b1, b2;
  TPZQObject owner(true);
  auto p1 = ptest::MakeBody(0, b1, owner);
  auto p2 = ptest::MakeBody(0, b2, owner);
  owner.PFullBodyList = {p1.get(), p2.get()};
  TNumericContPlanePoint f1, f2, f3;
  f1.SimBody1 = &b1;
  f1.SimBody2 = &b2;
  // A point of body 2 against the ground.
  f2.SimBody1 = &b2;
  f3.SimBody1 = &b1;
  f3.SimBody2 = &b2;

  TPForce* e1 = owner.Add3DContact(&f1);
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(f1.PElement, static_cast<void*>(e1));
  EXPECT_EQ(owner.P3DContactListToCompute, std::vector<TPForce*>{e1});
  EXPECT_TRUE(owner.P3DContactListCollection.empty());
  EXPECT_TRUE(owner.P3DContactListToComputeModified);
  EXPECT_EQ(static_cast<TP3DPointPlaneContact*>(e1)->SimCFrc, &f1);
  EXPECT_EQ(e1->SimBody1, &b1);
  EXPECT_EQ(e1->PBody1, p1.get());
  EXPECT_EQ(e1->PBody2, p2.get());
  EXPECT_EQ(Occurrences(p1->ForceList, e1), 1);
  EXPECT_EQ(Occurrences(p2->ForceList, e1), 1);

  // The point separates: its element goes back to the pool and leaves its
  // bodies; a second extraction changes nothing.
  for (int k = 0; k < 2; ++k) {
    owner.P3DContactListToComputeModified = false;
    owner.Extract3DContact(e1);
    EXPECT_TRUE(owner.P3DContactListToCompute.empty());
    EXPECT_EQ(owner.P3DContactListCollection, std::vector<TPForce*>{e1});
    EXPECT_EQ(f1.PElement, nullptr);
    EXPECT_EQ(Occurrences(p1->ForceList, e1), 0);
    EXPECT_EQ(Occurrences(p2->ForceList, e1), 0);
    EXPECT_EQ(owner.P3DContactListToComputeModified, k == 0);
  }

  // The next point takes the same element, with its own bodies.
  TPForce* e2 = owner.Add3DContact(&f2);
  EXPECT_EQ(e2, e1);
  EXPECT_TRUE(owner.P3DContactListCollection.empty());
  EXPECT_EQ(static_cast<TP3DPointPlaneContact*>(e2)->SimCFrc, &f2);
  EXPECT_EQ(f2.PElement, static_cast<void*>(e2));
  EXPECT_EQ(e2->PBody1, p2.get());
  EXPECT_EQ(e2->PBody2, nullptr);
  EXPECT_EQ(Occurrences(p1->ForceList, e2), 0);
  EXPECT_EQ(Occurrences(p2->ForceList, e2), 1);

  // With the pool empty a further point gets a new element; the end of the
  // run takes every element back, each once.
  TPForce* e3 = owner.Add3DContact(&f3);
  EXPECT_NE(e3, e1);
  owner.SimulationEnd();
  EXPECT_TRUE(owner.P3DContactListToCompute.empty());
  std::vector<TPForce*> pool = owner.P3DContactListCollection;
  std::sort(pool.begin(), pool.end());
  std::vector<TPForce*> made{e1, e3};
  std::sort(made.begin(), made.end());
  EXPECT_EQ(pool, made);
  EXPECT_TRUE(p1->ForceList.empty());
  EXPECT_TRUE(p2->ForceList.empty());
  EXPECT_EQ(owner.Add3DContact(nullptr), nullptr);
}

// A point force that joins a running model gets the start the run gave
// the model's other elements. Under the Cholesky method it also gets its
// coupling block: the global system of three bodies that nothing coupled
// (three blocks of 21 entries) is made again with the second body's rows
// reaching the first body's columns (7 + 8 + ... + 12 = 57 entries), the
// factorisation kept so far is dropped, and the second body subtracts the
// block from its rows. An element from the pool serves another pair with
// that pair's block; a point against the ground couples nothing.
TEST(PolyhedralParallelPool, AnElementJoiningARunningCholeskyModelGetsItsStartAndItsCouplingBlock) {
  ptest::TMethodGuard method(psmCholesky);
  const bool savedCosts = ComputeCPUExpenses;
  ComputeCPUExpenses = true;
  TTreeInfo tree;
  TSimRigidBody b[3];
  TPZQObject owner(true);
  owner.pTreeInfo = &tree;
  std::vector<std::unique_ptr<TPBody>> p;
  for (int k = 0; k < 3; ++k) {
    ptest::TBodyState s;
    s.r = Eigen::Vector3d(k, 0.5 * k, 0);
    s.m = 1 + k;
    ptest::Place(b[k], s);
    b[k].bodyIndex = k + 1;
    p.push_back(ptest::MakeBody(0, b[k], owner));
    owner.PBodyList.push_back(p.back().get());
    owner.PFullBodyList.push_back(p.back().get());
  }
  owner.SimulationStarts();
  ASSERT_TRUE(PSystemMatrix);
  EXPECT_EQ(TotalMSize, 63);
  for (auto& e : p) {
    e->X2PX();
    e->ComputeKinematics();
  }
  tree.KeepDecomposition = owner.KeepDecomposition = true;

  TNumericContPlanePoint f1, f2, ground;
  f1.SimBody1 = &b[0];
  f1.SimBody2 = &b[1];
  f2.SimBody1 = &b[2];
  f2.SimBody2 = &b[1];
  ground.SimBody1 = &b[2];
  for (TNumericContPlanePoint* f : {&f1, &f2, &ground}) {
    f->SetEnabled(true);
    f->SetStiff(true);
    f->ForceComputed = true;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) f->J11[i][j]._[k][l] = 1.0 * i + 0.5 * j + 0.1 * k + 0.01 * l;
    f->J11[2][1] = f->J11[1][2].T();
  }

  TPForce* e = owner.Add3DContact(&f1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->JacobianFirstBody, p[0].get());
  EXPECT_EQ(e->JacobianSecondBody, p[1].get());
  ASSERT_EQ(e->LJF12.size(), 6u);
  EXPECT_EQ(e->LJF12[0].size(), 6u);
  EXPECT_EQ(TotalMSize, 21 + 57 + 21);
  for (int r = 7; r <= 12; ++r) EXPECT_EQ(PSystemHorProfile[r], 1) << r;
  for (int r = 13; r <= 18; ++r) EXPECT_EQ(PSystemHorProfile[r], 13) << r;
  EXPECT_FALSE(tree.KeepDecomposition);
  EXPECT_FALSE(owner.KeepDecomposition);

  // The second body subtracts the block from its rows, below the first
  // body's columns.
  e->ComputeJacobians();
  p[1]->AddForces();
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      const int bi = i / 3 + 1, ci = i % 3 + 1, bj = j / 3 + 1, cj = j % 3 + 1;
      EXPECT_EQ(PSystemMatrix[7 + i][1 + j], -f1.J11[bi][bj]._[ci][cj]) << i << " " << j;
    }

  // Back to the pool with a cost of its own; the next pair's element is
  // the same one, started afresh and coupling bodies 2 and 3.
  e->CPUCost.fill(5);
  owner.Extract3DContact(e);
  TPForce* again = owner.Add3DContact(&f2);
  ASSERT_EQ(again, e);
  EXPECT_EQ(e->CPUCost[0], 0);
  EXPECT_EQ(e->JacobianFirstBody, p[1].get());
  EXPECT_EQ(e->JacobianSecondBody, p[2].get());
  EXPECT_EQ(TotalMSize, 21 + 21 + 57);
  for (int r = 7; r <= 12; ++r) EXPECT_EQ(PSystemHorProfile[r], 7) << r;
  for (int r = 13; r <= 18; ++r) EXPECT_EQ(PSystemHorProfile[r], 7) << r;

  // Against the ground: no block, the system as it was.
  tree.KeepDecomposition = true;
  TPForce* g = owner.Add3DContact(&ground);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->LJF12.empty());
  EXPECT_EQ(TotalMSize, 99);
  EXPECT_TRUE(tree.KeepDecomposition);
  owner.SimulationEnd();
  EXPECT_FALSE(PSystemMatrix);
  ComputeCPUExpenses = savedCosts;
}

// What a step end of a run sees of the engine's point forces.
struct TStep {
  double t = 0;
  double Normal = 0;  // vertical force of the box's point forces on the box
  int Registered = 0;
  double ContactTime = -1;
  double X = 0;  // the box's position along x
  int Ends = -1;  // the element-wise model's step ends so far (-1: no model)
};

class PolyhedralParallelRun : public zq::sim::polyhedral::testing::TPolyhedralRunFixture {
 protected:
  PolyhedralParallelRun() : TPolyhedralRunFixture("zq-polyhedral-parallel") {}
  void SetUp() override {
    TPolyhedralRunFixture::SetUp();
    auto starts = MainObjectHooks.Contacts3DSimulationStarts;
    MainObjectHooks.Contacts3DSimulationStarts = [this, starts](bool Start) {
      starts(Start);
      if (!Start) AtEnd();
    };
  }

  // The vertical force of a point force on the box: the box is body 1 of
  // the forces that point from it, body 2 of the others.
  static double OnBox(const TNumericContPlanePoint& f) {
    const auto* r = dynamic_cast<const TSimRigidBody*>(f.SimBody1);
    const bool boxFirst = r && r->ParentBody && r->ParentBody->Name() == "Box";
    const double z = f.GetContactPoint(0)->Force1[3];
    return boxFirst ? z : -z;
  }

  void Sample() override {
    TStep s;
    s.t = MainObject->GetMOTime();
    if (TTreeInfo* t = GetTreeInfo(1)) s.ContactTime = t->it3DContactForcesComputeStep;
    if (TSimSubsystem* ss = GetSimSubsystem(1))
      for (int b = 1; b < ss->ArrayOfBody.Count(); ++b)
        if (auto* r = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b)); r && r->ParentBody && r->ParentBody->Name() == "Box")
          s.X = r->GetRi0Body()[1];
    std::set<TNumericContPlanePoint*> registered, idle;
    auto count = [&](TNumericContPlanePoint* f) {
      if (!registered.insert(f).second) ++Faults;
      if (f->Enabled()) s.Normal += OnBox(*f);
    };
    if (TSimSubsystem* ss = GetSimSubsystem(1))
      for (TObject* o : ss->PointsPlaneList)
        if (auto* f = dynamic_cast<TNumericContPlanePoint*>(o)) {
          // Under the element-wise solver the model holds them all.
          if (Parallel) ++Faults;
          count(f);
        }
    if (TPZQObject* m = MainObject->ParallelModel()) {
      Model = m;
      int started = 0;
      for (const auto& w : m->Threads) started += w->Started();
      StartedWorkers = std::max(StartedWorkers, started);
      s.Ends = int(std::count(m->Calls.begin(), m->Calls.end(), "SingleStepEnd"));
      std::set<TPForce*> listed;
      for (TPForce* e : m->P3DContactListToCompute) {
        if (!listed.insert(e).second) ++Faults;
        auto* c = dynamic_cast<TP3DPointPlaneContact*>(e);
        auto* f = c ? dynamic_cast<TNumericContPlanePoint*>(c->SimCFrc) : nullptr;
        if (!f || f->PElement != static_cast<void*>(e)) {
          ++Faults;
          continue;
        }
        count(f);
      }
      for (TPForce* e : m->P3DContactListCollection)
        if (!listed.insert(e).second) ++Faults;
      Peak = std::max(Peak, int(m->P3DContactListToCompute.size()));
      Elements.insert(listed.begin(), listed.end());
    }
    for (TNumericContPlanePoint* f : *FreePointForces)
      if (!idle.insert(f).second || registered.count(f)) ++Faults;
    if (int(registered.size() + idle.size()) != CreatedPointForces() - Created0) ++Faults;
    s.Registered = int(registered.size());
    Steps.push_back(s);
  }

  // At the end of the run: no point force left registered, none lost.
  void AtEnd() {
    Ended = true;
    if (TPZQObject* m = MainObject->ParallelModel()) {
      if (!m->P3DContactListToCompute.empty()) ++Faults;
      std::vector<TPForce*> pool = m->P3DContactListCollection;
      std::sort(pool.begin(), pool.end());
      if (std::adjacent_find(pool.begin(), pool.end()) != pool.end()) ++Faults;
      PoolAtEnd = pool;
    }
    if (int(FreePointForces->size()) != CreatedPointForces() - Created0) ++Faults;
  }

  // Switch: the parallel-forces switch of the run (the tree steps then
  // take the forces from the element-wise model). The element-wise model
  // computes on three workers, two of them threads of their own, so that
  // the thread checks see the forces taken and given back across threads.
  void Run(const std::string& Name, const std::string& Text, const char* Method, double End, bool Switch = false) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    Steps.clear();
    Elements.clear();
    Peak = 0;
    Parallel = std::string(Method) == "pp" || Switch;
    const bool saved = ParallelForces, savedThreads = PUseThreads, savedAdapt = AdaptWorkerCount;
    const int savedWorkers = NThreads;
    ParallelForces = Switch;
    PUseThreads = true;
    NThreads = kWorkers;
    // Every worker in every step: the dealing of the contacts is checked.
    AdaptWorkerCount = false;
    StartedWorkers = 0;
    EXPECT_EQ(fixtures::RunDirectory(d, Method, 1e-6, End, 0.01, summary, 1e-4), 0) << summary << Shown();
    ParallelForces = saved;
    PUseThreads = savedThreads;
    AdaptWorkerCount = savedAdapt;
    NThreads = savedWorkers;
    EXPECT_TRUE(Ended);
    EXPECT_EQ(Faults, 0) << Name << " " << Method;
    // Worker 0 is the caller; the others ran on threads of their own.
    if (Parallel) {
      EXPECT_EQ(StartedWorkers, kWorkers - 1) << Name << " " << Method;
    }
  }

  static constexpr int kWorkers = 3;
  bool Parallel = false, Ended = false;
  int Faults = 0, Peak = 0, StartedWorkers = 0;
  std::vector<TStep> Steps;
  TPZQObject* Model = nullptr;
  std::set<TPForce*> Elements;
  std::vector<TPForce*> PoolAtEnd;
};

TEST_F(PolyhedralParallelRun, ABoxOnAFloorCarriesItsWeightUnderBothSolvers) {
  const double m = 2;
  for (const char* method : {"rk", "pp"}) {
    SCOPED_TRACE(method);
    Run(std::string("rest-") + method, ModelText({{"Box", m, 0, 0.1}}, 0, -1), method, 0.6);
    ASSERT_GT(Steps.size(), 10u);
    const TStep& last = Steps.back();
    EXPECT_GT(last.Registered, 0);
    EXPECT_NEAR(last.Normal, m * G, 1e-6);
  }
  ASSERT_NE(Model, nullptr);
  // Every element the model made is back in its pool, each once; the model
  // made no more than were in use at once.
  std::vector<TPForce*> made(Elements.begin(), Elements.end());
  EXPECT_GT(Peak, 0);
  EXPECT_EQ(PoolAtEnd, made);
  EXPECT_EQ(int(made.size()), Peak);
  // The contact computation was timed, in milliseconds.
  double longest = 0;
  for (const TStep& s : Steps) {
    EXPECT_GE(s.ContactTime, 0) << s.t;
    longest = std::max(longest, s.ContactTime);
  }
  EXPECT_GT(longest, 0);
  EXPECT_LT(longest, 1000);
}

// Under the tree Park step with the parallel-forces switch the box's point
// forces are the element-wise model's elements, whose loads the model hands
// to the bodies: the box rests on the floor as it does without the switch.
TEST_F(PolyhedralParallelRun, ABoxOnAFloorCarriesItsWeightWithTheParallelForcesSwitch) {
  const double m = 2;
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    Model = nullptr;
    Run(std::string("switch-") + (on ? "on" : "off"), ModelText({{"Box", m, 0, 0.1}}, 0, -1), "park", 0.6, on);
    ASSERT_GT(Steps.size(), 10u);
    EXPECT_GT(Steps.back().Registered, 0);
    EXPECT_NEAR(Steps.back().Normal, m * G, 1e-6);
    // The element-wise model holds the point forces only with the switch.
    EXPECT_EQ(Model != nullptr, on);
    if (on) EXPECT_GT(Peak, 0);
  }
}

// On a slope below the angle of static friction (gravity tilted by 0.2,
// tan 0.2 < 0.3) the box sticks: the point forces' friction keeps its state
// from step to step only when the element-wise model ends every accepted
// step, under its own step as under the tree step with the switch.
TEST_F(PolyhedralParallelRun, OnASlopeTheBoxSticksWhenTheElementWiseModelComputesItsForces) {
  const double alpha = 0.2;
  const std::string text = ModelText({{"Box", 2, 0, 0.1}}, std::sin(alpha), -std::cos(alpha));
  struct TCase {
    const char* Method;
    bool Switch;
  };
  for (const TCase& c : {TCase{"pp", false}, TCase{"park", true}, TCase{"park", false}}) {
    SCOPED_TRACE(std::string(c.Method) + (c.Switch ? " with the switch" : ""));
    Run(std::string("slope-") + c.Method + (c.Switch ? "-switch" : ""), text, c.Method, 1.0, c.Switch);
    ASSERT_GT(Steps.size(), 10u);
    auto at = [this](double t) {
      for (const TStep& s : Steps)
        if (s.t >= t) return s;
      return Steps.back();
    };
    EXPECT_LT(std::fabs(at(0.9).X - at(0.4).X), 1e-5);
    // The element-wise model ends each accepted step once.
    if (c.Switch || std::string(c.Method) == "pp")
      for (size_t i = 2; i < Steps.size(); ++i) ASSERT_EQ(Steps[i].Ends - Steps[i - 1].Ends, 1) << Steps[i].t;
  }
}

// A cube stacked on the box: the point forces between the two free bodies
// join the run coupling them. Under the Cholesky method, whose global
// system coupled nothing at the start, the stack comes to rest: the box
// carries its own weight between the floor's push and the cube's load, and
// it no longer moves. The landing of the off-centre cube lets the box slip
// sideways by a few micrometres while the contacts settle (by how much
// depends on the steps taken, under the tree solvers as here); from then on
// it stays where it is.
TEST_F(PolyhedralParallelRun, AStackRestsUnderTheCholeskyMethod) {
  const double m = 2;
  ptest::TMethodGuard guard(psmCholesky);
  Run("stack", ModelText({{"Box", m, 0, 0.101}, {"Top", 1, 0.03, 0.302}}, 0, -1), "pp", 1.0);
  ASSERT_GT(Steps.size(), 10u);
  EXPECT_GT(Peak, 4);
  EXPECT_NEAR(Steps.back().Normal, m * G, 1e-6);
  EXPECT_LT(std::fabs(Steps.back().X), 1e-5);
  for (const TStep& s : Steps)
    if (s.t >= 0.5) EXPECT_NEAR(s.X, Steps.back().X, 1e-9) << s.t;
}

TEST_F(PolyhedralParallelRun, ATumblingBoxNeitherLosesNorSharesAForceOrAnElement) {
  // Dropped turned about two axes: corners, edges and faces meet the floor
  // in turn; points come and go, their elements are reused.
  std::string text = ModelText({{"Box", 2, 0, 0.35}}, 0, -1);
  text.replace(text.find("angle10=0; angle20=0;"), 21, "angle10=35; angle20=25;");
  Run("tumble", text, "pp", 0.5);
  ASSERT_GT(Steps.size(), 100u);
  int touching = 0, changes = 0;
  for (size_t i = 0; i < Steps.size(); ++i) {
    touching += Steps[i].Registered > 0;
    changes += i > 0 && Steps[i].Registered != Steps[i - 1].Registered;
  }
  EXPECT_GT(touching, 10);
  EXPECT_GT(changes, 2);
  std::vector<TPForce*> made(Elements.begin(), Elements.end());
  EXPECT_GT(Peak, 0);
  EXPECT_EQ(PoolAtEnd, made);
  EXPECT_EQ(int(made.size()), Peak);
  EXPECT_NEAR(Steps.back().Normal, 2 * G, 1e-3);
}

}  // namespace
