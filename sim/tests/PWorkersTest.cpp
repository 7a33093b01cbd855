// The global system of the element-wise solver (profile layout, Cholesky
// solution, kept factorisation), its workers (stages, wait modes, failures
// on a worker) and its CPU accounting: runs on any number of workers give
// the one-worker run to the bit.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/ChainModels.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PSymbolic.h"
#include "sim/parallel/PThreads.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"
#include "sim/parallel/WorkerGain.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::ptest;
namespace fs = std::filesystem;

namespace {

// A body of n equations that does nothing but what the test asks: it
// records the thread of its kinematics, and throws there when told to.
class TStubBody : public TPCustomBody {
 public:
  TStubBody(TPZQObject* o, int n) : TPCustomBody(nullptr, o, n, n) {}
  void StepEnd() override {}
  void ComputeKinematics() override {
    Thread = std::this_thread::get_id();
    ++Kinematics;
    if (Throw) throw std::runtime_error(Throw);
  }
  void AddForces() override {
    AddThread = std::this_thread::get_id();
    ++Added;
    if (HoldUntil > 0) {
      // Held until so many others have taken their loads (or 30 s).
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (Count->load() < HoldUntil)
        if (std::chrono::steady_clock::now() > end) {
          TimedOut = true;
          break;
        }
    }
    if (Count) ++*Count;
    MAdded = true;
  }
  std::thread::id Thread, AddThread;
  int Kinematics = 0, Added = 0;
  const char* Throw = nullptr;
  std::atomic<int>* Count = nullptr;
  int HoldUntil = 0;
  bool TimedOut = false;
};

// A coupling between two stub bodies, without a simulation force.
class TStubForce : public TPForce {
 public:
  TStubForce(TPZQObject* o, TPCustomBody& a, TPCustomBody& b) : TPForce(nullptr, o) {
    PBody1 = &a;
    PBody2 = &b;
    Stiff = true;
  }
};

// The module state of the global system and the worker settings, restored.
struct TGlobalsGuard {
  TPSolutionMethod Method = PSolutionMethod;
  bool Threads = PUseThreads, Wait = UseWaitHandler, Optimize = UseThreadOptimization, Cpu = ComputeCPUExpenses;
  int Count = sim::NThreads;
  double Cgm = ErrorCGM;
  bool Adapt = AdaptWorkerCount;
  ~TGlobalsGuard() {
    AdaptWorkerCount = Adapt;
    WorkerStageTimeHook = nullptr;
    FreeSystemMatrix();
    PSolutionMethod = Method;
    PUseThreads = Threads;
    UseWaitHandler = Wait;
    UseThreadOptimization = Optimize;
    ComputeCPUExpenses = Cpu;
    sim::NThreads = Count;
    ErrorCGM = Cgm;
    PPProtocolHook = nullptr;
  }
};

// A model object of stub bodies of the given sizes.
struct TStubModel {
  TPZQObject Model{true};
  std::vector<std::unique_ptr<TStubBody>> Bodies;
  std::vector<std::unique_ptr<TStubForce>> Forces;
  TTreeInfo Tree;
  explicit TStubModel(const std::vector<int>& Sizes) {
    Model.pTreeInfo = &Tree;
    for (int n : Sizes) {
      Bodies.push_back(std::make_unique<TStubBody>(&Model, n));
      Model.PBodyList.push_back(Bodies.back().get());
      Model.PCoorElemList.push_back(Bodies.back().get());
    }
  }
  void Couple(int a, int b) {
    Forces.push_back(std::make_unique<TStubForce>(&Model, *Bodies[size_t(a)], *Bodies[size_t(b)]));
    Model.PForceList.push_back(Forces.back().get());
  }
};

// ---- the global system

TEST(PGlobalSystem, TheProfileFollowsTheElementsAndTheirStiffCouplings) {
  TGlobalsGuard guard;
  PSolutionMethod = psmCholesky;
  struct TCase {
    const char* Name;
    std::vector<int> Sizes;
    std::vector<std::pair<int, int>> Couplings;  // element numbers from 0
    std::vector<int> Hor;                        // h(i), i = 1..MSize
    int Total;
  };
  const TCase cases[] = {
      // No coupling: each row starts at its element's first equation, and
      // the total is the sum of k (k + 1) / 2.
      {"uncoupled", {6, 3, 1}, {}, {1, 1, 1, 1, 1, 1, 7, 7, 7, 10}, 21 + 6 + 1},
      // Two bodies of six coupled by one force: rows 7..12 start at 1.
      {"pair", {6, 6}, {{0, 1}}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 21 + (7 + 8 + 9 + 10 + 11 + 12)},
      // The second body first in the force: the same profile.
      {"reversed", {6, 6}, {{1, 0}}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 78},
      // The lowest coupled element decides: rows of element 2 start at
      // element 0, those of element 1 stay.
      {"lowest", {2, 2, 2}, {{1, 2}, {0, 2}}, {1, 1, 3, 3, 1, 1}, 3 + 3 + (5 + 6)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStubModel s(c.Sizes);
    for (auto [a, b] : c.Couplings) s.Couple(a, b);
    s.Model.CreateSystemMatrix();
    ASSERT_EQ(MSize, int(c.Hor.size()));
    EXPECT_EQ(TotalMSize, c.Total);
    for (int i = 1; i <= MSize; ++i) EXPECT_EQ(PSystemHorProfile[i], c.Hor[size_t(i - 1)]) << i;
    // The block starts and the column ends as the rows give them.
    int first = 0;
    for (auto& b : s.Bodies) {
      for (int u = 1; u <= b->KinemSize; ++u) EXPECT_EQ(PSystemBlockStart[first + u], first + 1);
      EXPECT_EQ(b->CoordStartIndex, first);
      first += b->KinemSize;
    }
    for (int j = 1; j <= MSize; ++j) {
      int last = 0;
      for (int i = 1; i <= MSize; ++i)
        if (c.Hor[size_t(i - 1)] <= j && j <= i) last = i;
      EXPECT_EQ(PSystemVertProfile[j], last) << j;
    }
    // Every stored entry is addressable and zero, and the rows do not
    // overlap: writing row i's entries leaves the others' alone.
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemHorProfile[i]; j <= i; ++j) {
        EXPECT_EQ(PSystemMatrix[i][j], 0.0);
        PSystemMatrix[i][j] = 1000.0 * i + j;
      }
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemHorProfile[i]; j <= i; ++j) EXPECT_EQ(PSystemMatrix[i][j], 1000.0 * i + j);
    s.Model.ClearMatrix();
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemHorProfile[i]; j <= i; ++j) EXPECT_EQ(PSystemMatrix[i][j], 0.0);
    // The rows of one element, as its assembly clears them: exactly its
    // rows' entries, whatever the others hold; rows beyond the system are
    // none of its own.
    for (auto& b : s.Bodies) {
      for (int i = 1; i <= MSize; ++i)
        for (int j = PSystemHorProfile[i]; j <= i; ++j) PSystemMatrix[i][j] = 1000.0 * i + j;
      const int from = b->CoordStartIndex + 1, to = b->CoordStartIndex + b->KinemSize;
      ClearMatrixRows(from, to);
      for (int i = 1; i <= MSize; ++i)
        for (int j = PSystemHorProfile[i]; j <= i; ++j)
          EXPECT_EQ(PSystemMatrix[i][j], from <= i && i <= to ? 0.0 : 1000.0 * i + j) << i << " " << j;
    }
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemHorProfile[i]; j <= i; ++j) PSystemMatrix[i][j] = 1000.0 * i + j;
    ClearMatrixRows(MSize + 1, MSize + 3);
    ClearMatrixRows(-2, 0);
    for (int i = 1; i <= MSize; ++i)
      for (int j = PSystemHorProfile[i]; j <= i; ++j) EXPECT_EQ(PSystemMatrix[i][j], 1000.0 * i + j);
    FreeSystemMatrix();
    EXPECT_FALSE(PSystemMatrix);
  }
  // Fully coupled: every column reaches the last row.
  TStubModel full({3, 2, 4});
  full.Couple(0, 1);
  full.Couple(2, 0);
  full.Model.CreateSystemMatrix();
  for (int j = 1; j <= MSize; ++j) EXPECT_EQ(PSystemVertProfile[j], MSize) << j;
  FreeSystemMatrix();
  // Freeing without a system does nothing.
  FreeSystemMatrix();
  EXPECT_FALSE(PSystemMatrix);
  // The conjugate gradients only number the equations.
  PSolutionMethod = psmCGM;
  TStubModel cgm({6, 6});
  cgm.Couple(0, 1);
  cgm.Model.CreateSystemMatrix();
  EXPECT_EQ(MSize, 12);
  EXPECT_EQ(cgm.Bodies[1]->CoordStartIndex, 6);
  EXPECT_EQ(PSystemBlockStart[7], 7);
  EXPECT_FALSE(PSystemMatrix);
}

// The solution of an assembled system reaches every element; a kept
// factorisation solves the next right-hand side without factorising; a
// matrix that is not positive definite sets error 58.
TEST(PGlobalSystem, CholeskySolvesKeepsItsFactorsAndReportsAFailure) {
  TGlobalsGuard guard;
  PSolutionMethod = psmCholesky;
  TStubModel s({3, 2, 4});
  s.Couple(0, 2);
  s.Model.CreateSystemMatrix();
  const int n = MSize;
  // A positive definite matrix within the profile (element 1 is coupled to
  // nobody: its rows stay in its block).
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = PSystemHorProfile[i]; j <= i; ++j) K(i - 1, j - 1) = K(j - 1, i - 1) = std::sin(0.7 * i * j + 0.3);
  K += 2 * n * Eigen::MatrixXd::Identity(n, n);
  auto assemble = [&](const Eigen::VectorXd& b) {
    for (int i = 1; i <= n; ++i) {
      PSystemRHS[i] = b(i - 1);
      for (int j = PSystemHorProfile[i]; j <= i; ++j) PSystemMatrix[i][j] = K(i - 1, j - 1);
    }
  };
  auto solution = [&] {
    Eigen::VectorXd x(n);
    int at = 0;
    for (auto& b : s.Bodies)
      for (int u = 0; u < b->KinemSize; ++u) x(at++) = b->XVect[size_t(u)];
    return x;
  };
  s.Tree.SetCanKeepDecomposition(true);
  s.Tree.KeepDecomposition = false;
  SimulationErrorCode = 0;
  const Eigen::VectorXd b1 = Eigen::VectorXd::LinSpaced(n, -1, 2);
  assemble(b1);
  s.Model.DoCholesky();
  EXPECT_EQ(SimulationErrorCode, 0);
  EXPECT_LT((solution() - K.llt().solve(b1)).norm(), 1e-12 * b1.norm());
  EXPECT_EQ(s.Model.FactorisationCount, 1);
  EXPECT_TRUE(s.Tree.KeepDecomposition);
  EXPECT_TRUE(s.Model.KeepDecompositionNow());
  // A new right-hand side on the kept factors.
  const Eigen::VectorXd b2 = Eigen::VectorXd::LinSpaced(n, 3, -0.5);
  for (int i = 1; i <= n; ++i) PSystemRHS[i] = b2(i - 1);
  s.Model.DoCholesky();
  EXPECT_EQ(s.Model.FactorisationCount, 1);
  EXPECT_LT((solution() - K.llt().solve(b2)).norm(), 1e-12 * b2.norm());
  // Without the tree's permission the factors are not kept.
  s.Tree.SetCanKeepDecomposition(false);
  s.Tree.KeepDecomposition = false;
  assemble(b1);
  s.Model.DoCholesky();
  EXPECT_EQ(s.Model.FactorisationCount, 2);
  EXPECT_FALSE(s.Tree.KeepDecomposition);
  // A negative pivot.
  K(4, 4) = -50;
  assemble(b1);
  s.Model.DoCholesky();
  EXPECT_EQ(SimulationErrorCode, 58);
  SimulationErrorCode = 0;
}

// ---- workers

TEST(PWorkers, AStageRunsEveryElementOnceOnItsWorker) {
  TGlobalsGuard guard;
  for (bool events : {false, true})
    for (int workers : {1, 2, 3, 5}) {
      SCOPED_TRACE(std::to_string(workers) + (events ? " events" : " spin"));
      UseWaitHandler = events;
      TStubModel s({1, 2, 3, 1, 2, 3, 1});
      s.Model.NThreads = workers;
      s.Model.SetUseThreads(true);
      ASSERT_EQ(s.Model.Threads.size(), size_t(workers));
      // Dealt in contiguous shares: worker k from i = k 7 / n on.
      const auto owner = [&](size_t i) { return i * size_t(workers) / s.Bodies.size(); };
      for (size_t i = 0; i < s.Bodies.size(); ++i) {
        const auto& mine = s.Model.Threads[owner(i)]->Bodies;
        EXPECT_NE(std::find(mine.begin(), mine.end(), s.Bodies[i].get()), mine.end()) << i;
      }
      for (int round = 1; round <= 3; ++round) {
        s.Model.RunStage(pssKinematics);
        for (size_t i = 0; i < s.Bodies.size(); ++i) {
          EXPECT_EQ(s.Bodies[i]->Kinematics, round);
          // Worker 0's share runs on the calling thread, the others not.
          EXPECT_EQ(s.Bodies[i]->Thread == std::this_thread::get_id(), owner(i) == 0) << i;
        }
        for (auto& t : s.Model.Threads) EXPECT_EQ(t->SolverStage(), pssWait);
      }
      // A stage without work comes back at once.
      s.Model.RunStage(pssQuit);
      for (auto& t : s.Model.Threads) EXPECT_EQ(t->SolverStage(), pssWait);
      // One worker runs inline: no thread was started.
      if (workers == 1) {
        EXPECT_FALSE(s.Model.Threads[0]->Started());
      }
      EXPECT_FALSE(s.Model.OptimalThreading);
      s.Model.SetUseThreads(false);
      EXPECT_TRUE(s.Model.Threads.empty());
    }
}

// A stage over one list is shared out in chunks: a worker held in one of
// its chunks (as a worker another process keeps off its processor) costs
// the stage only that chunk, the other workers take the rest of its share,
// and every element still runs once.
TEST(PWorkers, AHeldWorkerLeavesTheRestOfItsShareToTheOthers) {
  TGlobalsGuard guard;
  for (bool events : {false, true}) {
    SCOPED_TRACE(events ? "events" : "spin");
    UseWaitHandler = events;
    // Three shares of 4 chunks each.
    constexpr int N = 3 * 4 * int(StageChunk);
    TStubModel s(std::vector<int>(N, 1));
    s.Model.NThreads = 3;
    s.Model.SetUseThreads(true);
    ASSERT_TRUE(s.Model.StageShared(pssAddForces));
    EXPECT_FALSE(s.Model.StageShared(pssKinematics));
    std::atomic<int> count{0};
    for (auto& b : s.Bodies) b->Count = &count;
    // The last element of the first chunk of worker 1's share waits until
    // every element outside that chunk has taken its loads.
    const size_t share1 = N / 3, held = share1 + StageChunk - 1;
    s.Bodies[held]->HoldUntil = N - int(StageChunk);
    s.Model.RunStage(pssAddForces);
    EXPECT_FALSE(s.Bodies[held]->TimedOut) << "the held chunk's share was not taken by the others";
    for (int i = 0; i < N; ++i) EXPECT_EQ(s.Bodies[size_t(i)]->Added, 1) << i;
    size_t added = 0;
    for (auto& t : s.Model.Threads) added += t->Added;
    EXPECT_EQ(added, size_t(N));
    // The rest of the held worker's share ran beside the held element.
    const std::thread::id heldThread = s.Bodies[held]->AddThread;
    int elsewhere = 0;
    for (size_t i = share1 + StageChunk; i < 2 * share1; ++i) elsewhere += s.Bodies[i]->AddThread != heldThread;
    EXPECT_EQ(elsewhere, int(share1 - StageChunk));
    // The next stages run as usual.
    s.Bodies[held]->HoldUntil = 0;
    s.Model.RunStage(pssAddForces);
    s.Model.RunStage(pssKinematics);
    for (int i = 0; i < N; ++i) {
      EXPECT_EQ(s.Bodies[size_t(i)]->Added, 2) << i;
      EXPECT_EQ(s.Bodies[size_t(i)]->Kinematics, 1) << i;
    }
    s.Model.SetUseThreads(false);
  }
}

// A symbolic branch keeps the worker it was dealt to, also in a shared
// stage: its compiled code and scratch belong to that worker. The
// worker holding the branches is held in its first chunk until every other
// plain element has taken its loads, so that the others take the rest of
// its share; the branches still take their loads on the thread that runs
// their kinematics (a stage that is never shared), and every element once.
class TRecordingBranch : public TPSymbolicSubsystem {
 public:
  explicit TRecordingBranch(TPZQObject* o) : TPSymbolicSubsystem(o) {}
  void ComputeKinematics() override { KinematicsThread = std::this_thread::get_id(); }
  void AddForces() override {
    AddThread = std::this_thread::get_id();
    ++Added;
    MAdded = true;
  }
  std::thread::id KinematicsThread, AddThread;
  int Added = 0;
};

// A worker late for a stage claims under that stage's generation while the
// calling thread opens the next one. Whatever it reads of the share in that
// moment, it may take only a chunk of its own stage: a chunk past the end of
// the old share would be counted done in the next stage, which would then
// end while one of its chunks still runs. The calling thread opens stages of
// one chunk and of 64 in turn and takes every chunk it can; a second thread
// keeps claiming under the last generation it saw.
TEST(PWorkers, AClaimOfAnEndedStageNeverTakesAChunkOfTheNext) {
  TPZQObject model(true);
  TCombiThread holder(model, false);
  const auto chunks = [](uint64_t Generation) -> size_t { return Generation % 2 ? 1 : 64; };
  constexpr uint64_t Stages = 200000;
  std::atomic<uint64_t> opened{0};
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, late{0};
  std::thread other([&] {
    while (!stop.load(std::memory_order_acquire)) {
      const uint64_t g = opened.load(std::memory_order_acquire);
      size_t chunk = 0;
      while (g > 0 && holder.ClaimChunk(g, chunk)) {
        ++late;
        if (chunk >= chunks(g)) ++wrong;
      }
    }
  });
  for (uint64_t g = 1; g <= Stages; ++g) {
    holder.OpenChunks(g, chunks(g) * StageChunk);
    opened.store(g, std::memory_order_release);
    size_t chunk = 0;
    while (holder.ClaimChunk(g, chunk))
      if (chunk >= chunks(g)) ++wrong;
  }
  stop.store(true, std::memory_order_release);
  other.join();
  EXPECT_EQ(wrong.load(), 0) << "the second thread took " << late.load() << " chunks";
}

TEST(PWorkers, ASymbolicBranchRunsOnItsOwnWorkerInASharedStage) {
  TGlobalsGuard guard;
  for (bool events : {false, true}) {
    SCOPED_TRACE(events ? "events" : "spin");
    UseWaitHandler = events;
    // Three shares of 4 chunks each; the last two places of worker 1's share
    // are branches.
    constexpr int N = 3 * 4 * int(StageChunk);
    const size_t share1 = N / 3;
    TStubModel s(std::vector<int>(N - 2, 1));
    std::vector<std::unique_ptr<TRecordingBranch>> branches;
    for (int k = 0; k < 2; ++k) {
      branches.push_back(std::make_unique<TRecordingBranch>(&s.Model));
      const auto at = std::ptrdiff_t(2 * share1 - 2 + size_t(k));
      s.Model.PBodyList.insert(s.Model.PBodyList.begin() + at, branches.back().get());
      s.Model.PCoorElemList.insert(s.Model.PCoorElemList.begin() + at, branches.back().get());
    }
    s.Model.NThreads = 3;
    s.Model.SetUseThreads(true);
    ASSERT_TRUE(s.Model.StageShared(pssAddForces));
    ASSERT_EQ(s.Model.Threads[1]->Bodies.back(), branches.back().get());
    std::atomic<int> count{0};
    for (auto& b : s.Bodies) b->Count = &count;
    // The last element of worker 1's first chunk.
    TStubBody& held = *s.Bodies[share1 + StageChunk - 1];
    held.HoldUntil = N - 2 - int(StageChunk);
    s.Model.RunStage(pssKinematics);
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      count = 0;
      s.Model.RunStage(pssAddForces);
      EXPECT_FALSE(held.TimedOut);
      for (auto& b : branches) {
        EXPECT_EQ(b->Added, round);
        EXPECT_EQ(b->AddThread, b->KinematicsThread);
      }
      EXPECT_EQ(branches[0]->AddThread, branches[1]->AddThread);
      for (auto& b : s.Bodies) EXPECT_EQ(b->Added, round);
      // Both branches took their loads: the workers' counts hold them.
      size_t added = 0;
      for (auto& t : s.Model.Threads) added += t->Added;
      EXPECT_EQ(added, size_t(N));
    }
    s.Model.SetUseThreads(false);
  }
}

// A worker whose stage throws goes back to waiting; the calling thread
// raises the failure after every worker finished the stage, and the next
// stage runs on all of them.
TEST(PWorkers, AThrowingStageIsRaisedOnTheCallingThreadAndTheWorkersGoOn) {
  TGlobalsGuard guard;
  for (bool events : {false, true})
    for (int thrower : {0, 2}) {
      SCOPED_TRACE(std::to_string(thrower) + (events ? " events" : " spin"));
      UseWaitHandler = events;
      TStubModel s({1, 1, 1, 1, 1, 1});
      s.Model.NThreads = 3;
      s.Model.SetUseThreads(true);
      s.Bodies[size_t(thrower)]->Throw = "kinematics failed";
      try {
        s.Model.RunStage(pssKinematics);
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "kinematics failed");
      }
      // The thrower's worker stopped at it (its later element, the next in
      // its share of two, did not run); the other workers finished.
      for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Bodies[size_t(i)]->Kinematics, i == thrower + 1 ? 0 : 1) << i;
      for (auto& t : s.Model.Threads) EXPECT_EQ(t->SolverStage(), pssWait);
      s.Bodies[size_t(thrower)]->Throw = nullptr;
      s.Model.RunStage(pssKinematics);
      // The workers switch between spinning and their events between stages.
      s.Model.SetWorkersWaiting(!events);
      s.Model.RunStage(pssKinematics);
      s.Model.SetWorkersWaiting(events);
      s.Model.RunStage(pssKinematics);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(s.Bodies[size_t(i)]->Kinematics, i == thrower + 1 ? 3 : 4) << i;
    }
}

// ---- CPU accounting

TEST(PCPUAccounting, TheBalancedAssignmentGivesTheLongestToTheLeastLoaded) {
  TGlobalsGuard guard;
  struct TCase {
    const char* Name;
    std::vector<double> Costs;  // of the bodies, category 2 (kinematics)
    int Workers;
    std::vector<std::vector<int>> Expected;  // positions per worker; empty: not balanced
  };
  const TCase cases[] = {
      {"9 7 5 4 3", {9, 7, 5, 4, 3}, 2, {{0, 3}, {1, 2, 4}}},
      {"unsorted", {4, 9, 3, 7, 5}, 2, {{1, 0}, {3, 4, 2}}},
      // Equal loads go to the lowest worker.
      {"equal", {2, 2, 2, 2, 2, 2, 2}, 3, {{0, 3, 6}, {1, 4}, {2, 5}}},
      // No more elements than workers: nothing balanced.
      {"few", {5, 1, 3}, 3, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStubModel s(std::vector<int>(c.Costs.size(), 1));
    for (size_t i = 0; i < c.Costs.size(); ++i) s.Bodies[i]->CPUCost[1] = c.Costs[i];
    s.Model.NThreads = c.Workers;
    s.Model.SetUseThreads(true);
    s.Model.SetOptimalThreading(2);
    for (int k = 0; k < c.Workers; ++k) {
      const TCombiThread& t = *s.Model.Threads[size_t(k)];
      if (c.Expected.empty()) {
        EXPECT_EQ(t.CountToCompute[1], 0);
        continue;
      }
      const std::vector<int>& e = c.Expected[size_t(k)];
      ASSERT_EQ(t.CountToCompute[1], int(e.size())) << k;
      EXPECT_EQ(std::vector<int>(t.IndToCompute[1].begin(), t.IndToCompute[1].begin() + long(e.size())), e) << k;
    }
  }
  // The loads of the first case: 9 + 4 and 7 + 5 + 3.
  // The sums: 20 is every category but 10, 21 the conjugate gradients.
  TStubModel s({1, 1});
  s.Couple(0, 1);
  for (int c = 0; c < 11; ++c) {
    s.Bodies[0]->CPUCost[size_t(c)] = 1000.0 * (c + 1);
    s.Bodies[1]->CPUCost[size_t(c)] = 500.0 * (c + 1);
  }
  s.Forces[0]->CPUCost[2] = 7000;
  EXPECT_DOUBLE_EQ(s.Model.GetCPUExpenses(3), 7.0);
  EXPECT_DOUBLE_EQ(s.Model.GetCPUExpenses(2), 3.0);
  EXPECT_DOUBLE_EQ(s.Model.GetCPUExpenses(21), 1.5 * (5 + 6 + 7 + 8 + 9));
  EXPECT_DOUBLE_EQ(s.Model.GetCPUExpenses(20), 1.5 * (1 + 2 + 4 + 5 + 6 + 7 + 8 + 9 + 11) + 7.0);
  EXPECT_EQ(s.Model.GetCPUExpenses(12), 0.0);
  EXPECT_EQ(s.Model.GetPElementCount(3), 1);
  EXPECT_EQ(s.Model.GetPElementCount(2), 2);
  EXPECT_EQ(s.Model.GetPElementCount(10), 0);
  EXPECT_TRUE(s.Model.GetPElementList(12).empty());
  // Without workers the worker queries read 0.
  EXPECT_EQ(s.Model.GetThreadCPU(0, 1), 0.0);
}

// The report of a model without forces: the force heading is followed at
// once by the two empty lines.
TEST(PCPUAccounting, AReportWithoutForcesHasAnEmptyForceSection) {
  TStubModel s({6});
  s.Tree.NumberFunctionEvaluation = 4;
  s.Bodies[0]->CPUCost[1] = 8;  // kinematics: 2 microseconds a step
  const std::vector<std::string> r = s.Model.CPUReport();
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0], "CPU expenses for elements (microseconds)");
  EXPECT_EQ(r[3], "");
  EXPECT_EQ(r[4], "Force computation (microseconds)");
  EXPECT_EQ(r[5], "");
  EXPECT_EQ(r[6], "");
  EXPECT_EQ(r[7], "Total CPU expenses per step (ms)");
  EXPECT_EQ(r[2].substr(0, 20), "0.0000    2.0000    ");
  EXPECT_EQ(r[9].size(), 120u);
}

TEST(PCPUAccounting, NumbersAreFixedWithFourDecimalsAndPadded) {
  struct TCase {
    double x;
    const char* Text;
  } cases[] = {{0, "0.0000    "}, {1.5, "1.5000    "}, {123.456789, "123.4568  "}, {12345.678912, "12345.6790"},
               {-2.25, "-2.2500   "}, {0.00004, "0.0000    "}};
  for (const TCase& c : cases) EXPECT_EQ(FormatCPUValue(c.x, 10), c.Text) << c.x;
  EXPECT_EQ(PadRight("-Kinem-", 10), "-Kinem-   ");
  EXPECT_EQ(PadRight("a longer label", 10), "a longer label");
}

// ---- whole runs

const std::string ChainHeader = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1; 
)";

// The settings of one run of the element-wise solver.
struct TRunSettings {
  TPSolutionMethod Method = psmCGM;
  int Workers = 1;
  bool Threads = false;
  bool Events = false;
  bool Measure = false;   // ComputeCPUExpenses
  bool Balance = false;   // UseThreadOptimization
  double ErrorCgm = 0.1;
  double Tolerance = 1e-6;
  double EndTime = 0.2;
  bool KeepDecomposition = false;
  int KeepDecompositionCount = 100;
  bool VariableStep = true;
  int MaxIterations = 1;  // Newton iterations of a Park step
  // The worker count chosen by the steps' times (off: every step on
  // Workers, as the tests of the dealing and the timing records need).
  bool Adapt = false;
};

// The state of every coordinate element after the last step, and what the
// run counted.
struct TRunResult {
  std::vector<double> State;
  std::vector<std::vector<double>> Frames;  // the state at each step end
  long long Accepted = 0, Rejected = 0, CGIterations = 0, Factorisations = 0;
  int Error = 0;
  int StartedWorkers = 0;  // the most workers seen on threads of their own at a step's end
  bool Balanced = false;
  std::vector<std::string> Report;
};

class PWorkerRuns : public fixtures::LibraryModelRunFixture {
 protected:
  PWorkerRuns() : LibraryModelRunFixture("zq-pworkers", "Model", {}) {}
  void TearDown() override {
    if (MainObject && Opened) BatchRunHooks.FreeModel();
    LibraryModelRunFixture::TearDown();
  }
  void OpenModel(const fs::path& Dir) {
    std::string error;
    ASSERT_TRUE(BatchRunHooks.OpenModel(Dir.string(), error)) << error << Shown();
    Opened = true;
  }
  // A method-9 run of the open model; the model object stays for the next.
  TRunResult Run(const TRunSettings& s) {
    TRunResult r;
    PSolutionMethod = s.Method;
    PUseThreads = s.Threads;
    sim::NThreads = s.Workers;
    UseWaitHandler = s.Events;
    ComputeCPUExpenses = s.Measure;
    UseThreadOptimization = s.Balance;
    AdaptWorkerCount = s.Adapt;
    ErrorCGM = s.ErrorCgm;
    MainObject->PPOpimizationSections.assign(8, true);
    if (TTreeInfo* t = GetTreeInfo(1)) {
      t->SetCanKeepDecomposition(s.KeepDecomposition);
      t->KeepDecompositionCount = s.KeepDecompositionCount;
    }
    SolverSettings.parkvarstep = s.VariableStep;
    SolverSettings.parkmaxiter = s.MaxIterations;
    IntegrationMethod = 9;
    ErrorTolerance = s.Tolerance;
    Tout = s.EndTime;
    OutputStep = 0.01;
    SaveXVA = false;
    PPProtocolHook = [&r](const std::vector<std::string>& Lines) { r.Report = Lines; };
    const auto stepEnd = RunModelPasses.StepEnd;
    RunModelPasses.StepEnd = [&] {
      stepEnd();
      TPZQObject* m = MainObject->ParallelModel();
      if (!m || SolverMode != ElementParallelSolverMode) return;
      std::vector<double> state;
      for (TPElement* e : m->PCoorElemList) {
        state.insert(state.end(), e->X.begin(), e->X.end());
        state.insert(state.end(), e->V.begin(), e->V.end());
        state.insert(state.end(), e->A.begin(), e->A.end());
      }
      r.Frames.push_back(state);
      r.Balanced = r.Balanced || m->OptimalThreading;
      int started = 0;
      for (const auto& w : m->Threads) started += w->Started();
      r.StartedWorkers = std::max(r.StartedWorkers, started);
    };
    const auto singleStepEnd = RunModelPasses.ComSingleStepEnd;
    if (EachStep)
      RunModelPasses.ComSingleStepEnd = [&] {
        if (singleStepEnd) singleStepEnd();
        if (TPZQObject* m = MainObject->ParallelModel(); m && SolverMode == ElementParallelSolverMode) EachStep(*m);
      };
    const TRunOutcome out = RunSimulation(0);
    RunModelPasses.ComSingleStepEnd = singleStepEnd;
    RunModelPasses.StepEnd = stepEnd;
    PPProtocolHook = nullptr;
    r.Error = out.ErrorCode;
    r.Accepted = out.Accepted;
    r.Rejected = out.Rejected;
    if (TPZQObject* m = MainObject->ParallelModel()) {
      r.CGIterations = m->CGIterationCount;
      r.Factorisations = m->FactorisationCount;
    }
    if (!r.Frames.empty()) r.State = r.Frames.back();
    return r;
  }
  TGlobalsGuard Globals;
  bool Opened = false;
  // Called after every call of the element-wise step of a run (empty: none).
  std::function<void(TPZQObject&)> EachStep;
};

// Every element's state after a 50-link chain's 0.2 s is that of the
// one-worker run to the bit, whatever the number of workers, their wait
// mode, the solution method and the dealing.
TEST_F(PWorkerRuns, AFiftyLinkChainEndsBitForBitAsOnOneWorker) {
  OpenModel(ModelDir("chain50", bench::SphericalChainModelText(50, 30), false));
  for (TPSolutionMethod method : {psmCGM, psmCholesky}) {
    SCOPED_TRACE(method == psmCGM ? "cgm" : "cholesky");
    TRunSettings base;
    base.Method = method;
    const TRunResult one = Run(base);
    ASSERT_EQ(one.Error, 0) << Shown();
    ASSERT_GT(one.Accepted, 50);
    ASSERT_FALSE(one.State.empty());
    // The chain does swing: the first link's angle has changed.
    EXPECT_NE(one.Frames.front(), one.State);
    for (bool events : {false, true})
      for (int workers : {1, 2, 3, 4, 8}) {
        SCOPED_TRACE(std::to_string(workers) + (events ? " events" : " spin"));
        TRunSettings s = base;
        s.Threads = true;
        s.Workers = workers;
        s.Events = events;
        const TRunResult r = Run(s);
        EXPECT_EQ(r.Error, 0);
        EXPECT_EQ(r.Accepted, one.Accepted);
        EXPECT_EQ(r.Rejected, one.Rejected);
        EXPECT_EQ(r.CGIterations, one.CGIterations);
        ASSERT_EQ(r.State.size(), one.State.size());
        EXPECT_TRUE(r.State == one.State) << "the final states differ";
        EXPECT_FALSE(r.Balanced);
      }
    // Costs measured on 3 workers, then the balanced dealing.
    TRunSettings measure = base;
    measure.Threads = true;
    measure.Workers = 3;
    measure.Measure = true;
    const TRunResult m = Run(measure);
    EXPECT_TRUE(m.State == one.State);
    EXPECT_FALSE(m.Report.empty());
    for (bool events : {false, true})
      for (int workers : {2, 3, 4, 8}) {
        SCOPED_TRACE("balanced " + std::to_string(workers) + (events ? " events" : " spin"));
        TRunSettings s = base;
        s.Threads = true;
        s.Workers = workers;
        s.Events = events;
        s.Balance = true;
        const TRunResult r = Run(s);
        EXPECT_TRUE(r.Balanced);
        EXPECT_EQ(r.Accepted, one.Accepted);
        EXPECT_TRUE(r.State == one.State) << "the final states differ";
      }
  }
}

// The worker count chosen by the steps' times: given times that change the
// count from step to step, a 50-link chain still ends bit for bit as on one
// worker; given the times of a busy machine the run goes on alone after
// trying two, and given those of workers that pay it goes up to eight.
TEST_F(PWorkerRuns, TheWorkersTheStepsChooseChangeNoResult) {
  OpenModel(ModelDir("chain50gain", bench::SphericalChainModelText(50, 30), false));
  for (TPSolutionMethod method : {psmCGM, psmCholesky}) {
    SCOPED_TRACE(method == psmCGM ? "cgm" : "cholesky");
    TRunSettings base;
    base.Method = method;
    const TRunResult one = Run(base);
    ASSERT_EQ(one.Error, 0) << Shown();
    ASSERT_GT(one.Accepted, 50);
    struct TCase {
      const char* Name;
      std::function<double(int)> Time;  // ms per stage on n workers
      int Last;                         // the workers chosen (0: none in particular)
      bool Changes;                     // the count changes after the first probe
    };
    unsigned seed = 12345;
    const std::vector<TCase> cases = {
        // Every time drawn anew: probes come one after the other.
        {"random", [&seed](int) { seed = seed * 1103515245u + 12345u; return 0.5 + (seed >> 16) % 1000 / 100.0; }, 0,
         true},
        {"busy", [](int n) { return 1.0 + 0.2 * n; }, 1, false},
        {"quiet", [](int n) { return 8.0 / n; }, 8, false},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      WorkerStageTimeHook = [&c](int Workers, double) { return c.Time(Workers); };
      std::vector<int> counts;
      EachStep = [&counts](TPZQObject& m) { counts.push_back(int(m.Threads.size())); };
      TRunSettings s = base;
      s.Threads = true;
      s.Workers = 8;
      s.Adapt = true;
      const TRunResult r = Run(s);
      EachStep = nullptr;
      WorkerStageTimeHook = nullptr;
      ASSERT_EQ(r.Error, 0);
      EXPECT_EQ(r.Accepted, one.Accepted);
      EXPECT_EQ(r.CGIterations, one.CGIterations);
      ASSERT_EQ(r.State.size(), one.State.size());
      EXPECT_TRUE(r.State == one.State) << "the final states differ";
      ASSERT_GT(counts.size(), 20u);
      EXPECT_EQ(counts.front(), 1);
      // The probe's counts in order, then the choice (or more probes).
      std::vector<int> distinct;
      for (int n : counts)
        if (distinct.empty() || distinct.back() != n) distinct.push_back(n);
      if (c.Changes) {
        EXPECT_GT(distinct.size(), 4u);
      } else if (c.Last == 1) {
        // Alone after the probe, but for the retries of two workers.
        ASSERT_GE(distinct.size(), 3u);
        EXPECT_EQ(std::vector<int>(distinct.begin(), distinct.begin() + 3), (std::vector<int>{1, 2, 1}));
        EXPECT_GT(2 * std::count(counts.begin(), counts.end(), 1), std::ptrdiff_t(counts.size()));
      } else {
        EXPECT_EQ(distinct, (std::vector<int>{1, 2, 4, 8}));
      }
    }
  }
}

// Three links of length 0.2 on hinges about y, hanging from the base.
std::string ThreeLinks() {
  std::string s = ChainHeader;
  for (int k = 1; k <= 3; ++k)
    s += "with body1; name=\"L" + std::to_string(k) +
         "\"; ppjoint=0; \n  m=1; ixx=0.004; ixy=; ixz=; iyy=0.004; iyz=; izz=0.004; rcx=0.1; rcy=; rcz=; \n";
  for (int k = 1; k <= 3; ++k)
    s += "with joint1; name=\"J" + std::to_string(k) + "\"; type=rotat; bd1=\"" +
         (k == 1 ? std::string("Base0") : "L" + std::to_string(k - 1)) + "\"; bd2=\"L" + std::to_string(k) +
         "\"; \n  with jnt1dof; \n    ro1x=" + (k == 1 ? "0" : "0.2") +
         "; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  e1y=1; e2y=1; \n  x0=" + (k == 1 ? "20" : "0") + "; \n";
  return s + "with end;\n";
}

// Every number field of a report line (ten characters: a number with four
// decimals padded with blanks) as "<number>  ", the rest as it stands.
std::string WithoutTimings(const std::string& Line) {
  static const std::regex number(R"(-?[0-9]+\.[0-9]{4} *)");
  std::string out;
  size_t at = 0;
  while (at + 10 <= Line.size() && std::regex_match(Line.substr(at, 10), number)) {
    out += "<number>  ";
    at += 10;
  }
  return out + Line.substr(at);
}

// The CPU report of a run that measured its elements: its lines, labels and
// padding, with every timing as a placeholder. A run that does not measure
// writes none.
TEST_F(PWorkerRuns, TheCPUReportOfAThreeLinkRunHasItsLinesAndPadding) {
  OpenModel(ModelDir("threelinks", ThreeLinks(), false));
  TRunSettings s;
  s.Threads = true;
  s.Workers = 2;
  s.Measure = true;
  const TRunResult r = Run(s);
  ASSERT_EQ(r.Error, 0) << Shown();
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "sim" / "tests" / "data" / "cpu" / "ThreeLinkReport.txt");
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  ASSERT_EQ(r.Report.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(WithoutTimings(r.Report[i]), expected[i]) << "line " << i + 1;
  // The workers measured something: the kinematics of the bodies.
  const TPZQObject& m = *MainObject->ParallelModel();
  EXPECT_GT(m.GetCPUExpenses(2), 0);
  EXPECT_GT(m.GetCPUExpenses(20), m.GetCPUExpenses(2));
  s.Measure = false;
  EXPECT_TRUE(Run(s).Report.empty());
}

// The timing record of a run: every accepted Park step writes each pass it
// made into the tree's fields and the run's record and, with workers, the
// entries of its workers and of no others; the conjugate gradients' stages
// are written only when they ran. The running sum is the sum of the steps
// recorded, in order, the count the accepted steps after the start phase,
// the average the sum per evaluation after the first; a run starts its
// record afresh. The timings themselves are not looked at: a field the step
// did not write keeps the mark it was given after the step before.
TEST_F(PWorkerRuns, EveryParkStepFillsItsTimingRecordAndItsWorkersEntries) {
  OpenModel(ModelDir("timing", ThreeLinks(), false));
  constexpr double Mark = -1;
  struct TCase {
    bool Threads;
    int Workers;
    TPSolutionMethod Method;
  };
  for (const TCase& c : {TCase{false, 1, psmCGM}, TCase{true, 3, psmCGM}, TCase{true, 2, psmCholesky}}) {
    SCOPED_TRACE(std::to_string(c.Workers) + (c.Threads ? " workers" : " without workers") +
                 (c.Method == psmCGM ? ", CGM" : ", Cholesky"));
    TRunSettings settings;
    settings.Threads = c.Threads;
    settings.Workers = c.Workers;
    settings.Method = c.Method;
    settings.EndTime = 0.1;
    double sum = 0;
    long long steps = 0, marked = 0;
    TParallelRunTiming& R = RunTiming;
    auto fields = [](TParallelRunTiming& R, TTreeInfo& T) {
      return std::vector<double*>{&R.Kinematics,         &R.SubsystemRefresh,    &R.Forces,
                                  &R.AddForces,          &R.Solution,            &R.Correction,
                                  &R.ParkFinish,         &R.Step,                &T.itKinematicComputeStep,
                                  &T.itMassMatrComputeStep, &T.itForcesComputeStep, &T.itForcesAddStep,
                                  &T.itTEquationSolver,  &T.itPPCorrection};
    };
    auto gradients = [](TTreeInfo& T) {
      return std::vector<double*>{&T.itPPCGMStart, &T.itPPCGMDirection, &T.itPPCGMHead, &T.itPPCGMTail,
                                  &T.itPPCGMFinish};
    };
    EachStep = [&](TPZQObject& m) {
      TTreeInfo& T = *m.pTreeInfo;
      if (R.Steps == steps) return;  // the start phase
      ASSERT_EQ(R.Steps, steps + 1);
      ++steps;
      sum += R.Step;
      EXPECT_EQ(R.StepSum, sum);
      EXPECT_EQ(R.StepAverage, R.StepSum / (T.NumberFunctionEvaluation - 1));
      if (marked > 0) {
        for (double* f : fields(R, T)) EXPECT_GE(*f, 0);
        EXPECT_EQ(T.itMassMatrComputeStep, 0);
        for (double* f : gradients(T))
          if (c.Method == psmCGM)
            EXPECT_GE(*f, 0);
          else
            EXPECT_EQ(*f, Mark);
        for (int k = 0; k < RunTimingWorkers; ++k) {
          const bool worker = c.Threads && k < c.Workers;
          for (double v : {R.Workers[k].Kinematics, R.Workers[k].Forces, R.Workers[k].AddForces})
            if (worker)
              EXPECT_GE(v, 0) << "worker " << k;
            else
              EXPECT_EQ(v, Mark) << "worker " << k;
        }
      }
      for (double* f : fields(R, T)) *f = Mark;
      for (double* f : gradients(T)) *f = Mark;
      for (auto& w : R.Workers) w.Kinematics = w.Forces = w.AddForces = Mark;
      ++marked;
    };
    const TRunResult r = Run(settings);
    EachStep = nullptr;
    ASSERT_EQ(r.Error, 0) << Shown();
    EXPECT_GT(steps, 20);
    EXPECT_EQ(R.Steps, steps);
    EXPECT_EQ(R.Steps, r.Accepted - 2 * SolverSettings.parkstartdiscr);
  }
}

std::string CrankSlider() {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel" / "input.dat");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Cholesky solution and the conjugate gradients solve the same
// systems: with a tight relative tolerance of the gradients the runs agree
// to 1e-9 in the coordinates. With the default one a step takes the
// gradients' solution as it comes (its one correction is below the
// tolerance), so only a tight run tolerance brings the two close.
TEST_F(PWorkerRuns, CholeskyAndConjugateGradientsGiveTheSameCrankSliderRun) {
  OpenModel(ModelDir("crank", CrankSlider(), false));
  struct TCase {
    double ErrorCgm, Tolerance, Coordinates, Rates;
  };
  for (const TCase& c : {TCase{1e-12, 1e-6, 1e-9, 1e-8}, TCase{0.1, 1e-10, 1e-4, 1e-2}}) {
    SCOPED_TRACE(c.ErrorCgm);
    TRunSettings s;
    s.Tolerance = c.Tolerance;
    s.EndTime = 0.5;
    s.Method = psmCholesky;
    // Three workers, two on threads of their own: the global system is
    // assembled and the sums are formed across threads.
    s.Workers = 3;
    s.Threads = true;
    const TRunResult chol = Run(s);
    ASSERT_EQ(chol.Error, 0) << Shown();
    EXPECT_EQ(chol.CGIterations, 0);
    EXPECT_EQ(chol.StartedWorkers, 2);
    s.Method = psmCGM;
    s.ErrorCgm = c.ErrorCgm;
    const TRunResult cgm = Run(s);
    ASSERT_EQ(cgm.Error, 0);
    EXPECT_GT(cgm.CGIterations, 0);
    EXPECT_EQ(cgm.StartedWorkers, 2);
    ASSERT_EQ(cgm.State.size(), chol.State.size());
    // Every element's coordinates; its velocities and accelerations
    // relative to their size.
    const TPZQObject& m = *MainObject->ParallelModel();
    size_t at = 0;
    for (TPElement* e : m.PCoorElemList) {
      const size_t n = size_t(e->CoordSize);
      for (size_t i = 0; i < 3 * n; ++i) {
        const double a = chol.State[at + i], b = cgm.State[at + i];
        EXPECT_NEAR(a, b, i < n ? c.Coordinates : c.Rates * std::max(1.0, std::fabs(a))) << e->PParentName() << " " << i;
      }
      at += 3 * n;
    }
  }
}

// A kept factorisation: renewed at the first step, every
// KeepDecompositionCount steps after, and at every change of the step.
TEST_F(PWorkerRuns, AKeptFactorisationIsRenewedOnItsCountAndAtEveryChangeOfTheStep) {
  OpenModel(ModelDir("crankkept", CrankSlider(), false));
  struct TCall {
    double Step;
    long long Factorisations;
  };
  std::vector<TCall> calls;
  const auto step = RunModelPasses.ParallelParkStep;
  RunModelPasses.ParallelParkStep = [&] {
    TPZQObject& m = *MainObject->ParallelModel();
    const long long f0 = m.FactorisationCount;
    step();
    calls.push_back({m.pTreeInfo->ParkStep, m.FactorisationCount - f0});
  };
  TRunSettings s;
  s.Method = psmCholesky;
  s.Workers = 3;  // two of them on threads of their own
  s.Threads = true;
  s.KeepDecomposition = true;
  s.KeepDecompositionCount = 5;
  s.EndTime = 0.3;
  // Fixed step: the first call, then every fifth.
  s.VariableStep = false;
  s.Tolerance = 1e-4;
  TRunResult r = Run(s);
  ASSERT_EQ(r.Error, 0) << Shown();
  EXPECT_EQ(r.StartedWorkers, 2);
  ASSERT_GT(calls.size(), 20u);
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].Factorisations, i == 0 || (i + 1) % 5 == 0 ? 1 : 0) << "call " << i + 1;
  // Variable step: each call whose step differs from the call before
  // factorises afresh.
  calls.clear();
  s.VariableStep = true;
  s.Tolerance = 1e-8;
  r = Run(s);
  ASSERT_EQ(r.Error, 0) << Shown();
  int changes = 0;
  for (size_t i = 1; i < calls.size(); ++i)
    if (calls[i].Step != calls[i - 1].Step) {
      ++changes;
      EXPECT_GE(calls[i].Factorisations, 1) << "call " << i + 1;
    }
  EXPECT_GT(changes, 0);
  RunModelPasses.ParallelParkStep = step;
}

}  // namespace

namespace {

class TTestSimForce : public TSimAppliedForce {
  ZQ_CLASS(TTestSimForce, TSimAppliedForce)
 public:
  using TSimAppliedForce::TSimAppliedForce;
  void Compute() override {}
};

// The coupling block of the global system holds only the increments the
// two bodies have, each read from J11 as the body reads its own block: a
// rigid body's six, a planar body's y, z and rotation about x, a
// one-dimensional body's x.
TEST(PGlobalSystem, TheCouplingBlockReadsJ11ForTheIncrementsOfBothBodies) {
  TGlobalsGuard guard;
  PSolutionMethod = psmCholesky;
  // (block, component) of each increment of a body of 6, 3 and 1.
  auto reading = [](int k, int r) -> std::pair<int, int> {
    if (k == 6) return {r / 3 + 1, r % 3 + 1};
    if (k == 3) return r == 0 ? std::pair{1, 2} : r == 1 ? std::pair{1, 3} : std::pair{2, 1};
    return {1, 1};
  };
  for (auto [k1, k2] : {std::pair{6, 6}, {6, 3}, {3, 6}, {6, 1}, {1, 3}, {3, 3}}) {
    SCOPED_TRACE(std::to_string(k1) + " " + std::to_string(k2));
    TStubModel s({k1, k2});
    TTestSimForce sim;
    sim.SetEnabled(true);
    for (int a = 1; a <= 2; ++a)
      for (int b = 1; b <= 2; ++b)
        for (int c = 1; c <= 3; ++c)
          for (int d = 1; d <= 3; ++d) sim.J11[a][b]._[c][d] = 1000 * a + 100 * b + 10 * c + d;
    TPForce f(&sim, &s.Model);
    f.PBody1 = s.Bodies[0].get();
    f.PBody2 = s.Bodies[1].get();
    s.Model.PForceList.push_back(&f);
    s.Model.CreateSystemMatrix();
    f.SimulationStarts();
    ASSERT_EQ(f.LJF12.size(), size_t(k2));
    f.ComputeForces();
    for (int i = 0; i < k2; ++i) {
      ASSERT_EQ(f.LJF12[size_t(i)].size(), size_t(k1));
      for (int j = 0; j < k1; ++j) {
        const auto [bi, ci] = reading(k2, i);
        const auto [bj, cj] = reading(k1, j);
        EXPECT_EQ(f.LJF12[size_t(i)][size_t(j)], 1000 * bi + 100 * bj + 10 * ci + cj) << i << " " << j;
      }
    }
    FreeSystemMatrix();
  }
}

}  // namespace
