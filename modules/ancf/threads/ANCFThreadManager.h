#pragma once
// The worker threads of the flexible ANCF bodies. A run spends most of its
// time in loops over the bodies' nodes and elements: the node kinematics and
// the elements' internal forces, the elements' mass matrices and their
// assembly node by node, and, for tires simulated by a reduced model, the
// work on interface and reduced nodes. The manager deals every item of these
// loops to one thread of a fixed pool at the start of the run (round robin,
// one running counter per kind of item across all bodies); the loop over all
// bodies is a stage. For each stage it hands the stage to every thread, runs
// the share of thread 0 on the calling thread itself and waits until every
// thread has finished its share.
//
// One manager per process (sim::ANCFThreadManager): made by the first
// flexible-body subsystem while none exists, freed with the model.
//
// Threads: the calling thread (the one that runs the integration) calls
// every operation and runs thread 0's share; workers 1 .. NThreads-1 run
// only their own share of the current stage and write only their own items.
// In the mass-matrix stage several threads add into one matrix without a
// lock: a node adds only the blocks of its own rows (the matrix's lower
// triangle: its couplings with nodes of equal or lower coordinates), so the
// entries of different nodes are disjoint; so does a reduced tire's
// interface node (its own rows, and the rim's row at its own columns). A
// failure inside an item is caught on the thread that ran it; the stage
// still ends for every thread, and the first failure is raised again on the
// calling thread.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modules/ancf/ANCFNode.h"
#include "sim/core/ANCFThreads.h"

namespace zq::modules::ancf {

class TCustomANCFElement;
class TCustomANCFBody;
class TSimANCFBody;
class TANCFTire;
// The reducer of a tire in reduced simulation.
class TTireModelReducer;
class TANCFThreadManager;

enum TANCFSolverStage : uint8_t {
  ssWait = 0,
  ssNodeKinematics = 1,
  ssInNodeKinematics = 2,
  ssInternalForces = 3,
  ssInNodeInternalForces = 4,
  ssMassLocalTo0 = 5,
  ssMassMatrix = 6,
  ssInNodeMassMatrix = 7,
  ssSingleStepEndReducedKinematics = 8
};

// One thread of the pool and the items dealt to it. Thread 0 never runs as
// a thread of its own: the manager calls its Execute on the calling thread,
// which, with ShouldTerminate set, runs the current stage once and returns.
class TCustomANCFThread {
 public:
  // The thread is made idle (stage ssWait) and not started.
  explicit TCustomANCFThread(TANCFThreadManager* AOwner = nullptr);
  // Ends the thread (ShouldTerminate) and waits for it.
  ~TCustomANCFThread();
  TCustomANCFThread(const TCustomANCFThread&) = delete;
  TCustomANCFThread& operator=(const TCustomANCFThread&) = delete;

  TANCFThreadManager* Owner = nullptr;
  TANCFSolverStage ANCFSolverStage() const;
  // A new stage wakes the thread; ssWait marks its share done and tells the
  // owner. Setting the current stage again does nothing.
  void SetANCFSolverStage(TANCFSolverStage S);
  bool ShouldTerminate() const;
  // True turns the next idle point into the end of the thread (and wakes
  // an idle one).
  void SetShouldTerminate(bool B);
  // Starts the operating-system thread, once.
  void Resume();
  bool Started() const { return fThread.joinable(); }
  // The loop: the current stage's work, then ssWait; leaves when
  // ShouldTerminate holds, else waits for the next stage.
  void Execute();

  std::vector<TCustomANCFElement*> Elements;
  std::vector<TANCFNode*> Nodes;
  // Parallel lists: entry k is an interface (reduced) node index of the
  // reducer in the same entry of the second list.
  std::vector<int> InNodes;
  std::vector<TTireModelReducer*> InNodeReducer;
  std::vector<int> ReducedNodes;
  std::vector<TTireModelReducer*> ReducedNodesReducer;

 private:
  // The work of a stage over this thread's lists, items in list order.
  void RunStage(TANCFSolverStage S);
  mutable std::mutex fMutex;
  std::condition_variable fWake;
  TANCFSolverStage fANCFSolverStage = ssWait;
  bool fShouldTerminate = false;
  std::thread fThread;
};

class TANCFThreadManager : public sim::TCustomANCFThreadManager {
 public:
  // Idle; NThreads is half the logical processors (at least 1).
  TANCFThreadManager();
  // Ends threads that are still there.
  ~TANCFThreadManager() override;

  // True from ThreadInit until the first stage has started the workers.
  bool Suspended = false;
  std::vector<std::unique_ptr<TCustomANCFThread>> Threads;
  std::vector<TANCFTire*> TireList;

  // The default count: the logical processors divided by 2, at least 1.
  static int DefaultThreadCount();

  // Reads true when dealt, UseThreads holds and a thread exists.
  bool Enabled() const override;
  void SetEnabled(bool Value) { fEnabled = Value; }
  // Thread 0 holds an interface node: a tire in reduced simulation has one.
  bool TireReduction() const;

  // Once per run: nothing unless UseThreads; else NThreads (below 1: one)
  // idle threads and the deal of the flexible bodies of the simulation
  // model, in the model's order.
  void ThreadInit() override;
  // The same over the given bodies (the run's bodies in their order).
  void ThreadInit(const std::vector<TCustomANCFBody*>& Bodies);
  void SimulationStart() override {}
  // Ends and frees every thread, then not enabled and no tires.
  void SimulationEnd() override;

  // One stage on all threads; returns when all have finished it. Without
  // threads it does nothing. The first failure of an item is raised here.
  void DoThreadStage(TANCFSolverStage Stage);

  // Kinematics and internal forces of all the run's flexible bodies; the
  // first subsystem of the list has loaded its own state, the others load
  // their current one.
  void ComputeKinematics();
  // The mass matrices of all the run's flexible bodies, each into its
  // subsystem's matrix: PrepareMassMatrix, then AssembleMassMatrix of every
  // subsystem in the list's order.
  void ComputeMassMatrix();
  // The templates' system matrices and the elements' mass matrices of all
  // bodies (by the first subsystem in its mass-matrix phase).
  void PrepareMassMatrix();
  // The nodes' shares of one subsystem's body added into the subsystem's
  // matrix by the threads, then its fixations and its finishing hook. The
  // tree clears each subsystem's matrix just before that subsystem's own
  // evaluation, so each subsystem assembles its own in it; the elements'
  // matrices are prepared first when the kinematics ran since.
  void AssembleMassMatrix(TSimANCFBody* Subsystem);
  // The step end of every tire in reduced simulation whose nodes were
  // dealt: the rims' state, the nodes' kinematics, the rim frames, the
  // interface nodes' kinematics, the history levels, the reduced nodes'
  // places and rates and the regions' moves, the per-node parts as stages.
  // Run once per step, by the first such tire of TireList (or its reducer
  // at a Park start).
  void SingleStepEnd();

  // Called by a thread when it has finished its share of a stage.
  void ThreadFinished(std::exception_ptr Failure);

 private:
  bool fEnabled = false;
  // The elements' mass matrices are those of the last kinematics.
  bool fMassPrepared = false;
  std::mutex fMutex;
  std::condition_variable fAllDone;
  int fPending = 0;
  std::exception_ptr fFirstFailure;
};

// The process's manager when one exists (null otherwise).
TANCFThreadManager* ANCFThreadManager();
// Makes the flexible-body subsystems create the manager; called with the
// flexible-body unit's initialisation.
void InitANCFThreadsUnit();

}  // namespace zq::modules::ancf
