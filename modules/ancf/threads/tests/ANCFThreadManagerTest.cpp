// The worker threads of the flexible bodies: the round-robin deal of nodes
// and elements over the bodies, the stages run on the threads the items were
// dealt to (thread 0's on the caller), a failing item ending its stage for
// every thread and raised on the caller, the thread ends, and the kinematics,
// forces and mass matrices of two strips through the stages equal the
// bodies' own loops bit for bit, and so does the work of a tire in reduced
// simulation on its interface and reduced nodes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tests/TireReducedTestSupport.h"
#include "modules/ancf/threads/ANCFThreadManager.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// A body of N nodes and M elements (no mesh: the deal needs the counts).
struct TCountedBody {
  TANCFBodyHost Host;
  TPlateBody Body{&Host};
  TCountedBody(int N, int M) {
    Body.SetNBodyNodes(N);
    Body.SetNElements(M);
  }
};

// The thread each node of Bodies was dealt to, body after body.
std::vector<std::vector<int>> NodeThreads(const TANCFThreadManager& m, const std::vector<TCountedBody*>& Bodies) {
  std::map<const TANCFNode*, int> owner;
  for (size_t t = 0; t < m.Threads.size(); ++t)
    for (const TANCFNode* n : m.Threads[t]->Nodes) owner[n] = int(t);
  std::vector<std::vector<int>> r;
  for (TCountedBody* b : Bodies) {
    r.emplace_back();
    for (const TANCFNode& n : b->Body.Nodes) r.back().push_back(owner.count(&n) ? owner[&n] : -1);
  }
  return r;
}

std::vector<std::vector<int>> ElementThreads(const TANCFThreadManager& m, const std::vector<TCountedBody*>& Bodies) {
  std::map<const TCustomANCFElement*, int> owner;
  for (size_t t = 0; t < m.Threads.size(); ++t)
    for (const TCustomANCFElement* e : m.Threads[t]->Elements) owner[e] = int(t);
  std::vector<std::vector<int>> r;
  for (TCountedBody* b : Bodies) {
    r.emplace_back();
    for (auto& e : b->Body.Elements) r.back().push_back(owner.count(e.get()) ? owner[e.get()] : -1);
  }
  return r;
}

std::vector<TCustomANCFBody*> Plain(const std::vector<TCountedBody*>& Bodies) {
  std::vector<TCustomANCFBody*> r;
  for (TCountedBody* b : Bodies) r.push_back(&b->Body);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The deal
// ---------------------------------------------------------------------------

TEST(ANCFThreadManager, DealsNodesAndElementsRoundRobinWithOneCounterPerKindAcrossBodies) {
  struct TCase {
    int NThreads;
    std::vector<int> Nodes, Elements;
    int Threads;  // the threads made
    std::vector<std::vector<int>> NodeDeal, ElementDeal;
  };
  const TCase cases[] = {
      // Three threads, bodies of 4 and 5 nodes: the counter runs on into
      // the second body; the elements have a counter of their own.
      {3, {4, 5}, {2, 3}, 3, {{0, 1, 2, 0}, {1, 2, 0, 1, 2}}, {{0, 1}, {2, 0, 1}}},
      // A single-processor machine's default (1 div 2): one thread.
      {0, {4, 5}, {2, 3}, 1, {{0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {{0, 0}, {0, 0, 0}}},
      {-3, {2}, {1}, 1, {{0, 0}}, {{0}}},
      {1, {3}, {2}, 1, {{0, 0, 0}}, {{0, 0}}},
      {2, {3, 3}, {1, 1}, 2, {{0, 1, 0}, {1, 0, 1}}, {{0}, {1}}},
      // More threads than items: the last threads have nothing.
      {4, {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, 4, {{0}, {1}, {2}, {3}, {0}}, {{0}, {}, {}, {}, {1}}},
  };
  for (const TCase& c : cases) {
    std::vector<std::unique_ptr<TCountedBody>> owned;
    std::vector<TCountedBody*> bodies;
    for (size_t i = 0; i < c.Nodes.size(); ++i) {
      owned.push_back(std::make_unique<TCountedBody>(c.Nodes[i], c.Elements[i]));
      bodies.push_back(owned.back().get());
    }
    TANCFThreadManager m;
    m.UseThreads = true;
    m.NThreads = c.NThreads;
    m.ThreadInit(Plain(bodies));
    const std::string label = "NThreads " + std::to_string(c.NThreads);
    EXPECT_EQ(int(m.Threads.size()), c.Threads) << label;
    EXPECT_EQ(m.NThreads, c.Threads) << label;
    EXPECT_TRUE(m.Enabled()) << label;
    EXPECT_TRUE(m.Suspended) << label;
    EXPECT_EQ(NodeThreads(m, bodies), c.NodeDeal) << label;
    EXPECT_EQ(ElementThreads(m, bodies), c.ElementDeal) << label;
    // Each thread holds its items in the bodies' order.
    for (auto& t : m.Threads) {
      for (size_t k = 1; k < t->Nodes.size(); ++k) {
        const TANCFNode* a = t->Nodes[k - 1];
        const TANCFNode* b = t->Nodes[k];
        size_t ia = 0, ib = 0;
        for (size_t i = 0; i < bodies.size(); ++i)
          for (const TANCFNode& n : bodies[i]->Body.Nodes) {
            if (&n == a) ia = i * 1000 + size_t(n.Index);
            if (&n == b) ib = i * 1000 + size_t(n.Index);
          }
        EXPECT_LT(ia, ib) << label;
      }
      EXPECT_TRUE(t->InNodes.empty() && t->ReducedNodes.empty()) << label;
    }
    // No tire in reduced simulation.
    EXPECT_FALSE(m.TireReduction()) << label;
    EXPECT_TRUE(m.TireList.empty()) << label;
    m.SimulationEnd();
    EXPECT_TRUE(m.Threads.empty()) << label;
    EXPECT_FALSE(m.Enabled()) << label;
  }
}

TEST(ANCFThreadManager, WithoutUseThreadsNothingIsDealtAndTheBodiesKeepTheirLoops) {
  TCountedBody a(4, 2);
  TANCFThreadManager m;
  EXPECT_FALSE(m.UseThreads);
  m.NThreads = 3;
  m.ThreadInit({&a.Body});
  EXPECT_TRUE(m.Threads.empty());
  EXPECT_FALSE(m.Enabled());
  EXPECT_FALSE(m.Suspended);
  EXPECT_EQ(m.NThreads, 3);
  // A stage without threads does nothing.
  int calls = 0;
  for (TANCFNode& n : a.Body.Nodes) n.OnAdditionalKinematics = [&](TANCFNode*) { ++calls; };
  m.DoThreadStage(ssNodeKinematics);
  EXPECT_EQ(calls, 0);
  m.SimulationEnd();
  EXPECT_TRUE(m.Threads.empty() && m.TireList.empty());
}

TEST(ANCFThreadManager, EnabledNeedsTheDealAndUseThreads) {
  TCountedBody a(4, 2);
  TANCFThreadManager m;
  m.UseThreads = true;
  m.NThreads = 2;
  EXPECT_FALSE(m.Enabled());
  m.ThreadInit({&a.Body});
  EXPECT_TRUE(m.Enabled());
  m.UseThreads = false;
  EXPECT_FALSE(m.Enabled());
  m.UseThreads = true;
  m.SetEnabled(false);
  EXPECT_FALSE(m.Enabled());
  m.SetEnabled(true);
  m.SimulationEnd();
  EXPECT_FALSE(m.Enabled());
}

TEST(ANCFThreadManager, TheDefaultCountIsHalfTheLogicalProcessorsAtLeastOne) {
  const int half = int(std::thread::hardware_concurrency()) / 2;
  TANCFThreadManager m;
  EXPECT_EQ(m.NThreads, half < 1 ? 1 : half);
  EXPECT_FALSE(m.UseThreads);
  EXPECT_FALSE(m.Enabled());
}

// ---------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------

// Every node runs once per stage, on the thread it was dealt to: thread 0's
// on the caller, each worker's on one thread of its own; workers without an
// item take part too.
TEST(ANCFThreadManager, EachStageRunsEveryItemOnceOnItsThread) {
  for (int threads : {1, 2, 3, 4, 9}) {
    TCountedBody a(5, 0), b(3, 0);
    std::map<const TANCFNode*, std::vector<std::thread::id>> ran;
    std::mutex m_;
    for (TCountedBody* x : {&a, &b})
      for (TANCFNode& n : x->Body.Nodes)
        n.OnAdditionalKinematics = [&](TANCFNode* s) {
          std::lock_guard<std::mutex> lock(m_);
          ran[s].push_back(std::this_thread::get_id());
        };
    TANCFThreadManager m;
    m.UseThreads = true;
    m.NThreads = threads;
    m.ThreadInit({&a.Body, &b.Body});
    const int stages = 3;
    for (int s = 0; s < stages; ++s) m.DoThreadStage(ssNodeKinematics);
    EXPECT_FALSE(m.Suspended);
    std::set<std::thread::id> workers;
    for (size_t t = 0; t < m.Threads.size(); ++t) {
      std::set<std::thread::id> ids;
      for (const TANCFNode* n : m.Threads[t]->Nodes) {
        ASSERT_EQ(int(ran[n].size()), stages) << threads << " threads";
        for (const std::thread::id& id : ran[n]) ids.insert(id);
      }
      if (m.Threads[t]->Nodes.empty()) continue;
      ASSERT_EQ(ids.size(), 1u) << "thread " << t << " of " << threads;
      if (t == 0)
        EXPECT_EQ(*ids.begin(), std::this_thread::get_id());
      else
        EXPECT_NE(*ids.begin(), std::this_thread::get_id());
      if (t > 0) EXPECT_TRUE(workers.insert(*ids.begin()).second) << "two workers share a thread";
    }
    EXPECT_EQ(ran.size(), 8u);
    // Every thread is idle again after each stage.
    for (auto& t : m.Threads) EXPECT_EQ(t->ANCFSolverStage(), ssWait);
    m.SimulationEnd();
  }
}

// Stages that follow each other at once (a worker may not have gone back to
// sleep yet) and stages after a pause (every worker asleep): either way
// every item runs once per stage and the caller sees what each item wrote
// (plain counters, read between the stages).
TEST(ANCFThreadManager, StagesNearAndFarApartRunEveryItemOnceAndHandBackItsWork) {
  for (int threads : {2, 3, 4}) {
    TCountedBody a(11, 0);
    std::vector<int> count(11, 0);
    for (int i = 0; i < 11; ++i) {
      a.Body.Nodes[size_t(i)].Index = i;
      a.Body.Nodes[size_t(i)].OnAdditionalKinematics = [&count](TANCFNode* s) { ++count[size_t(s->Index)]; };
    }
    TANCFThreadManager m;
    m.UseThreads = true;
    m.NThreads = threads;
    m.ThreadInit({&a.Body});
    int stages = 0;
    for (int round = 0; round < 40; ++round) {
      const int burst = round % 2 == 0 ? 200 : 1;
      for (int k = 0; k < burst; ++k) {
        m.DoThreadStage(ssNodeKinematics);
        ++stages;
        for (int i = 0; i < 11; ++i) ASSERT_EQ(count[size_t(i)], stages) << threads << " threads, node " << i;
      }
      // The workers go to sleep.
      if (round % 4 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& t : m.Threads) EXPECT_EQ(t->ANCFSolverStage(), ssWait);
    m.SimulationEnd();
    EXPECT_TRUE(m.Threads.empty());
  }
}

// A failing item: the other items of the stage still run, the stage ends for
// every thread, the failure comes back on the caller, and the next stage and
// the end of the threads work as before.
TEST(ANCFThreadManager, AFailingItemEndsItsStageAndIsRaisedOnTheCaller) {
  struct TCase {
    int NThreads;
    int FailingNode;  // of the body's 7 nodes
  };
  // 3 threads: node 5 belongs to thread 2, node 3 to thread 0 (the caller).
  for (const TCase& c : {TCase{3, 5}, TCase{3, 3}, TCase{4, 6}, TCase{1, 2}}) {
    TCountedBody a(7, 0);
    std::atomic<int> runs{0};
    bool fail = true;
    for (TANCFNode& n : a.Body.Nodes)
      n.OnAdditionalKinematics = [&, c](TANCFNode* s) {
        ++runs;
        if (fail && s->Index == c.FailingNode) throw std::runtime_error("node " + std::to_string(s->Index) + " failed");
      };
    for (int i = 0; i < 7; ++i) a.Body.Nodes[size_t(i)].Index = i;
    TANCFThreadManager m;
    m.UseThreads = true;
    m.NThreads = c.NThreads;
    m.ThreadInit({&a.Body});
    const std::string label = std::to_string(c.NThreads) + " threads, node " + std::to_string(c.FailingNode);
    try {
      m.DoThreadStage(ssNodeKinematics);
      ADD_FAILURE() << "no failure raised: " << label;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "node " + std::to_string(c.FailingNode) + " failed") << label;
    }
    // The items of the failing one's thread after it stop; all others ran.
    int after = 0;
    for (auto& t : m.Threads) {
      bool seen = false;
      for (const TANCFNode* n : t->Nodes) {
        if (seen) ++after;
        if (n->Index == c.FailingNode) seen = true;
      }
    }
    EXPECT_EQ(runs.load(), 7 - after) << label;
    for (auto& t : m.Threads) EXPECT_EQ(t->ANCFSolverStage(), ssWait) << label;
    fail = false;
    runs = 0;
    m.DoThreadStage(ssNodeKinematics);
    EXPECT_EQ(runs.load(), 7) << label;
    m.SimulationEnd();
    EXPECT_TRUE(m.Threads.empty());
  }
}

TEST(ANCFThreadManager, TheThreadsEndWithoutAStageAndANewRunDealsAnew) {
  TCountedBody a(6, 3), b(2, 1);
  TANCFThreadManager m;
  m.UseThreads = true;
  m.NThreads = 4;
  m.ThreadInit({&a.Body});
  // No stage ran: the threads were never started and end at once.
  m.SimulationEnd();
  EXPECT_TRUE(m.Threads.empty());
  // The next run deals its own bodies.
  m.ThreadInit({&b.Body, &a.Body});
  EXPECT_EQ(NodeThreads(m, {&b, &a}), (std::vector<std::vector<int>>{{0, 1}, {2, 3, 0, 1, 2, 3}}));
  m.DoThreadStage(ssNodeKinematics);
  // A second ThreadInit before the end replaces the threads.
  m.ThreadInit({&a.Body});
  EXPECT_EQ(int(m.Threads.size()), 4);
  EXPECT_EQ(NodeThreads(m, {&a}), (std::vector<std::vector<int>>{{0, 1, 2, 3, 0, 1}}));
  m.DoThreadStage(ssNodeKinematics);
  // Freed with threads still there: they end.
}

// ---------------------------------------------------------------------------
// The stages against the bodies' own loops
// ---------------------------------------------------------------------------

namespace {

template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) {
      Set->GetIdentifierData(i)->SetValue(Value);
      return;
    }
  ADD_FAILURE() << "no identifier " << Key;
}

// A steel strip A x B x H meshed NX x NY as the subsystem of an input
// plate, its vectors made, its state bent and moving, its mass matrix a
// dense lower triangle of its own.
struct TStrip {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  std::unique_ptr<TSimANCFBody> Ss;
  std::vector<double> MassData;
  std::vector<numerics::VectRPtr> Rows;

  TStrip(double A, double B, double H, int NX, int NY, const std::vector<int>& FixedEdges, double Phase) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Strip");
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::string v[5] = {Num(A), Num(B), Num(H), std::to_string(NX), std::to_string(NY)};
    for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    Ss = std::make_unique<TSimANCFBody>(Inp);
    TCustomANCFParam* r = Body().SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", 7850);
    SetIdent(r->IsotropicMaterial(), "em", 2.1e11);
    SetIdent(r->IsotropicMaterial(), "mu", 0.3);
    SetIdent(r->GeneralOptions(), "dratio", 2);
    for (int e : FixedEdges) r->SetEdgeCondition(e, 1);
    Body().UseGravity = true;
    Body().RefreshExpressions(false);
    Ss->CalcCounts();
    Ss->SubsInitialAllocMem();
    // A bent, moving state.
    const int n = Ss->SizeCount();
    for (int i = 1; i <= n; ++i) {
      Ss->xss[1][i] += 1e-3 * std::sin(0.7 * i + Phase);
      Ss->xss[2][i] = 0.05 * std::cos(1.3 * i + Phase);
    }
    MassData.assign(size_t(n) * size_t(n), 0.0);
    for (int i = 0; i < n; ++i) Rows.emplace_back(MassData.data() + size_t(i) * size_t(n));
  }
  ~TStrip() {
    Ss.reset();
    delete Inp;
  }
  static std::string Num(double x) {
    char s[32];
    std::snprintf(s, sizeof s, "%.17g", x);
    return s;
  }
  TCustomANCFBody& Body() { return *Ss->SimANCFBody; }
  numerics::MatrRPtr Matrix() { return numerics::MatrRPtr(Rows.data()); }
  std::vector<double> Forces() {
    std::vector<double> b(size_t(Ss->SizeCount()), 0.0);
    Body().GetGForces(numerics::VectRPtr(b.data()));
    return b;
  }
};

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

TEST(ANCFThreadManager, TwoStripsThroughTheStagesEqualTheirOwnLoopsBitForBit) {
  TMessages messages;
  const bool starting = sim::SimulationStarting;
  sim::SimulationStarting = false;
  sim::SimulationErrorCode = 0;
  {
    TStrip s1(1.0, 0.1, 0.01, 8, 2, {3}, 0.0);
    TStrip s2(0.6, 0.3, 0.004, 3, 3, {}, 1.1);
    ASSERT_EQ(ANCFList().size(), 2u);
    ASSERT_EQ(ANCFList().front(), s1.Ss.get());
    ASSERT_FALSE(s1.Body().Fixations.empty());
    std::vector<double> forces[2], mass[2];
    TStrip* strips[2] = {&s1, &s2};
    // The bodies' own loops.
    for (int k = 0; k < 2; ++k) {
      TStrip& s = *strips[k];
      s.Ss->LoadBodyCoordinates();
      s.Body().ComputeKinematics(false);
      forces[k] = s.Forces();
      s.Body().GetMassMatrix(s.Matrix());
      mass[k] = s.MassData;
      // Loaded and heavy: nothing to compare would compare equal too.
      int nonzero = 0;
      for (double f : forces[k]) nonzero += f != 0;
      EXPECT_GT(nonzero, int(forces[k].size()) / 2) << "strip " << k + 1;
      double trace = 0;
      for (int i = 0; i < s.Ss->SizeCount(); ++i) trace += mass[k][size_t(i) * size_t(s.Ss->SizeCount() + 1)];
      EXPECT_GT(trace, 0) << "strip " << k + 1;
    }
    for (int threads : {1, 2, 3, 4}) {
      TANCFThreadManager m;
      m.UseThreads = true;
      m.NThreads = threads;
      m.ThreadInit({&s1.Body(), &s2.Body()});
      for (TStrip* s : strips) {
        std::fill(s->MassData.begin(), s->MassData.end(), 0.0);
        s->Ss->ssMassMatrix = s->Matrix();
      }
      // The first body loads its state for the caller.
      s1.Ss->LoadBodyCoordinates();
      m.ComputeKinematics();
      m.ComputeMassMatrix();
      for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(SameBits(strips[k]->Forces(), forces[k])) << "strip " << k + 1 << ", " << threads << " threads";
        EXPECT_TRUE(SameBits(strips[k]->MassData, mass[k])) << "strip " << k + 1 << ", " << threads << " threads";
      }
      m.SimulationEnd();
      for (TStrip* s : strips) s->Ss->ssMassMatrix = numerics::MatrRPtr();
    }
  }
  sim::SimulationStarting = starting;
  sim::SimulationErrorCode = 0;
}

namespace {

// A condensed tire in reduced simulation, turned by Phi about its wheel
// axis and its full region's coordinates bent and moving; node kinematics.
void ReducedMovingState(TCondensedTire& f, double Phi) {
  TANCFTire& t = *f.Tire;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0.01, -0.02, 0.03, 0.2, -0.1, Phi});
  const size_t n = t.bX.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 6 < n) t.bX[i] += 1e-4 * std::sin(0.7 * double(i));
    t.bV[i] = 0.05 * std::cos(1.3 * double(i));
  }
  t.RimFromCoordinates();
  t.RimBody->ComputeKinematics(false);
  for (TANCFNode& nd : t.Nodes) nd.ComputeKinematics();
}

std::vector<double> Flat(const std::vector<TVector6>& v) {
  std::vector<double> x;
  for (const TVector6& a : v)
    for (int i = 1; i <= 6; ++i) x.push_back(a[i]);
  return x;
}

}  // namespace

TEST(ANCFThreadManager, AReducedTiresNodesThroughTheStagesEqualItsReducersOwnLoopsBitForBit) {
  // The interface nodes' displacements and forces, their rows of the
  // condensed system matrix, and over a turn of step ends (the regions
  // moving section by section) the reduced nodes' places and the history
  // of every node: the reducer's own loops against the stages on 1 to 3
  // threads, each on its own copy of the tire in the same state.
  const bool starting = sim::SimulationStarting;
  sim::SimulationStarting = false;
  const double b = 2 * 3.14159265358979323846 / CondensedNA;
  struct TResult {
    std::vector<double> Dh, Q, Mass, Places, History;
    int Moves = 0;
  };
  const auto run = [&](int Threads) {
    TCondensedTire f;
    TANCFTire& t = *f.Tire;
    TTireModelReducer& r = *t.Reducer;
    ReducedMovingState(f, 0.3 * b);
    r.SimulationStart(true);
    ReducedMovingState(f, 0.3 * b);
    TResult res;
    const int n = t.GetVarCount();
    std::vector<double> mass(size_t(n) * size_t(n), 0.0);
    std::vector<numerics::VectRPtr> rows;
    for (int i = 0; i < n; ++i) rows.emplace_back(mass.data() + size_t(i) * size_t(n));
    const numerics::MatrRPtr MM(rows.data());
    TANCFThreadManager m;
    r.ComputeRimFrame();
    if (Threads == 0) {
      r.ComputeReducedForces();
      r.PrepareSystemMatrices();
      r.AddMassMatrix(MM);
    } else {
      m.UseThreads = true;
      m.NThreads = Threads;
      m.ThreadInit({&t});
      EXPECT_TRUE(r.ItemsOnThreads);
      EXPECT_TRUE(m.TireReduction());
      // Round robin over the interface nodes, then anew over the reduced
      // nodes, each with the tire's reducer.
      for (int k = 0; k < Threads; ++k) {
        const TCustomANCFThread& th = *m.Threads[size_t(k)];
        std::vector<int> in, red;
        for (int i = k; i < int(r.Regions.inNodes.size()); i += Threads) in.push_back(i);
        for (int i = k; i < int(r.Regions.ReducedNodes.size()); i += Threads) red.push_back(i);
        EXPECT_EQ(th.InNodes, in) << Threads << " threads, thread " << k;
        EXPECT_EQ(th.ReducedNodes, red) << Threads << " threads, thread " << k;
        for (TTireModelReducer* x : th.InNodeReducer) EXPECT_EQ(x, &r);
        for (TTireModelReducer* x : th.ReducedNodesReducer) EXPECT_EQ(x, &r);
      }
      m.DoThreadStage(ssInNodeKinematics);
      m.DoThreadStage(ssInNodeInternalForces);
      r.InNodeForcesStaged = true;
      r.FinishThreadForces();
      r.PrepareSystemMatrices();
      r.StageMassMatrix = MM;
      m.DoThreadStage(ssInNodeMassMatrix);
      r.StageMassMatrix = numerics::MatrRPtr();
      r.InNodeRowsStaged = true;
      r.FinishThreadMassMatrix(MM);
    }
    res.Dh = Flat(r.dh_in);
    res.Q = Flat(r.QinNode);
    for (int i = 1; i <= 6; ++i) res.Q.push_back(r.QRim[i]);
    res.Mass = mass;
    // A turn in thirds of sections: a step end after each.
    for (int q = 1; q <= 3 * CondensedNA; ++q) {
      ReducedMovingState(f, (q + 0.3) * b / 3);
      const double before = r.CurrentAlphaR();
      if (Threads == 0)
        r.SingleStepEnd();
      else
        m.SingleStepEnd();
      res.Moves += r.CurrentAlphaR() != before;
      for (const TANCFNode& nd : t.Nodes)
        for (int i = 1; i <= 3; ++i) res.Places.push_back(nd.Position._[i]);
    }
    for (int l = 0; l < 4; ++l) {
      res.History.insert(res.History.end(), r.History.X[size_t(l)].begin(), r.History.X[size_t(l)].end());
      res.History.insert(res.History.end(), r.History.V[size_t(l)].begin(), r.History.V[size_t(l)].end());
    }
    m.SimulationEnd();
    r.SimulationStart(false);
    return res;
  };
  const TResult own = run(0);
  // Something to compare: forces, mass rows and moving nodes.
  double q = 0, mm = 0;
  for (double v : own.Q) q = std::max(q, std::fabs(v));
  for (double v : own.Mass) mm = std::max(mm, std::fabs(v));
  EXPECT_GT(q, 0);
  EXPECT_GT(mm, 0);
  EXPECT_EQ(own.Moves, CondensedNA);
  for (int threads : {1, 2, 3}) {
    const TResult s = run(threads);
    EXPECT_TRUE(SameBits(s.Dh, own.Dh)) << threads << " threads";
    EXPECT_TRUE(SameBits(s.Q, own.Q)) << threads << " threads";
    EXPECT_TRUE(SameBits(s.Mass, own.Mass)) << threads << " threads";
    EXPECT_TRUE(SameBits(s.Places, own.Places)) << threads << " threads";
    EXPECT_TRUE(SameBits(s.History, own.History)) << threads << " threads";
    EXPECT_EQ(s.Moves, own.Moves) << threads << " threads";
  }
  sim::SimulationStarting = starting;
}

// ---------------------------------------------------------------------------
// zqrun's option
// ---------------------------------------------------------------------------

TEST(ANCFThreadManager, TheBatchOptionTakesAThreadCount) {
  struct TCase {
    const char* Arg;
    bool Accepted;
    int Threads;
  };
  const TCase cases[] = {
      {"--ancf-threads=4", true, 4},      {"--ancf-threads=1", true, 1},
      {"--ancf-threads=64", true, 64},    // more than the processors: slower, never wrong
      {"--ancf-threads=0", true, 1},      // below 1 runs one thread
      {"--ancf-threads=-2", true, 1},     {"--ancf-threads= 3", true, 3},
      {"--ancf-threads", false, 0},       {"--ancf-threads=", false, 0},
      {"--ancf-threads=two", false, 0},   {"--ancf-threads=2.5", false, 0},
      {"--ancf-threads=257", false, 0},
  };
  for (const TCase& c : cases) {
    sim::TBatchOptions o;
    std::string error;
    const bool ok = sim::ParseBatchArguments({c.Arg, "model"}, o, error);
    EXPECT_EQ(ok, c.Accepted) << c.Arg << ": " << error;
    if (ok)
      EXPECT_EQ(o.ANCFThreads, c.Threads) << c.Arg;
    else
      EXPECT_NE(error.find(c.Arg), std::string::npos) << c.Arg << ": " << error;
  }
  sim::TBatchOptions o;
  std::string error;
  ASSERT_TRUE(sim::ParseBatchArguments({"model"}, o, error));
  EXPECT_EQ(o.ANCFThreads, 0);
  EXPECT_NE(sim::BatchUsage().find("[--ancf-threads=N]"), std::string::npos);
}

// ---------------------------------------------------------------------------
// A run
// ---------------------------------------------------------------------------

namespace {

// The manager with a node of the first body that fails in its kinematics
// once the run has dealt it to the last worker.
struct TFailingNodeManager : TANCFThreadManager {
  void ThreadInit() override {
    TANCFThreadManager::ThreadInit();
    if (Threads.size() < 2 || Threads.back()->Nodes.empty()) return;
    Threads.back()->Nodes.front()->OnAdditionalKinematics = [](TANCFNode* Node) {
      throw std::runtime_error("node " + std::to_string(Node->Index) + " cannot be computed");
    };
  }
};

}  // namespace

// The sample strip on three threads, a worker's item failing in the first
// step: the run ends with that failure, its state restored, and the threads
// end with it.
TEST(ANCFThreadManager, AWorkerItemThatFailsEndsTheRunWithItsError) {
  TMessages messages;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zq-ancfthreads-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "AncfCantileverModel");
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AncfCantileverModel" / "input.dat",
                dir / "AncfCantileverModel" / "input.dat");
  sim::InstallModelRunPasses();
  InitANCFBodyUnit();
  InitANCFThreadsUnit();
  const auto make = ANCFThreadStages.NewManager;
  ANCFThreadStages.NewManager = [] { return std::make_unique<TFailingNodeManager>(); };
  sim::TBatchOptions o;
  std::string error;
  ASSERT_TRUE(sim::ParseBatchArguments(
      {"/b", "--noxva", "--end=0.02", "--step=0.01", "--ancf-threads=3", (dir / "AncfCantileverModel").string()}, o,
      error))
      << error;
  std::ostringstream out, err;
  const int code = sim::RunModelDirectories(o, out, err);
  ANCFThreadStages.NewManager = make;
  EXPECT_EQ(code, 1) << out.str();
  // The run stopped in its first step.
  EXPECT_NE(out.str().find("accepted steps: 0"), std::string::npos) << out.str();
  // Unattended, the message goes to the log: the node the last of the three
  // threads was dealt first is node 2.
  std::string told = err.str();
  for (const auto& m : messages.Shown) told += m.Text + "\n";
  EXPECT_NE(told.find("node 2 cannot be computed"), std::string::npos) << told << out.str();
  // The model went with the run: no manager, no threads.
  EXPECT_FALSE(sim::ANCFThreadManager);
  fs::remove_all(dir);
}
