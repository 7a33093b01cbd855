#include "modules/ancf/threads/ANCFThreadManager.h"

#include <algorithm>

#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"

namespace zq::modules::ancf {

// ---------------------------------------------------------------------------
// A thread of the pool
// ---------------------------------------------------------------------------

TCustomANCFThread::TCustomANCFThread(TANCFThreadManager* AOwner) : Owner(AOwner) {}

TCustomANCFThread::~TCustomANCFThread() {
  SetShouldTerminate(true);
  if (fThread.joinable()) fThread.join();
}

TANCFSolverStage TCustomANCFThread::ANCFSolverStage() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fANCFSolverStage;
}

void TCustomANCFThread::SetANCFSolverStage(TANCFSolverStage S) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (S == fANCFSolverStage) return;
    fANCFSolverStage = S;
  }
  if (S != ssWait) fWake.notify_one();
}

bool TCustomANCFThread::ShouldTerminate() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fShouldTerminate;
}

void TCustomANCFThread::SetShouldTerminate(bool B) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fShouldTerminate = B;
  }
  if (B) fWake.notify_one();
}

void TCustomANCFThread::Resume() {
  if (!fThread.joinable()) fThread = std::thread([this] { Execute(); });
}

void TCustomANCFThread::Execute() {
  for (;;) {
    // 1. The current stage's share.
    const TANCFSolverStage stage = ANCFSolverStage();
    if (stage != ssWait) {
      std::exception_ptr failure;
      try {
        RunStage(stage);
      } catch (...) {
        failure = std::current_exception();
      }
      SetANCFSolverStage(ssWait);
      if (Owner) Owner->ThreadFinished(failure);
    }
    // 2., 3.
    std::unique_lock<std::mutex> lock(fMutex);
    if (fShouldTerminate) return;
    fWake.wait(lock, [this] { return fShouldTerminate || fANCFSolverStage != ssWait; });
    if (fANCFSolverStage == ssWait) return;
  }
}

void TCustomANCFThread::RunStage(TANCFSolverStage S) {
  switch (S) {
    case ssNodeKinematics:
      for (TANCFNode* n : Nodes) n->ComputeKinematics();
      break;
    case ssInternalForces:
      for (TCustomANCFElement* e : Elements) e->ComputeInternalForces();
      break;
    case ssMassLocalTo0:
      for (TCustomANCFElement* e : Elements) e->ComputeSystemMatrix0();
      break;
    case ssMassMatrix:
      // Each node's share of the matrix of its body's subsystem, added by
      // rows: the node writes the blocks of its own rows (the same matrix,
      // bit for bit, as every node adding its columns). Nodes are dealt in
      // turn, so neighbouring nodes belong to different threads; by columns
      // both would write into the same cache lines of every row they share.
      for (TANCFNode* n : Nodes)
        if (!n->RigidBody && n->MassMatrix)
          n->AddMassMatrixRow(*static_cast<numerics::MatrRPtr*>(n->MassMatrix));
      break;
    // The interface and reduced nodes of tires in reduced simulation, each
    // with its tire's reducer; a run without such a tire deals none. Every
    // item writes only its own node's entries (and, for the mass rows, its
    // own node's rows and the rim's row at its own columns).
    case ssInNodeKinematics:
      for (size_t k = 0; k < InNodes.size(); ++k) InNodeReducer[k]->ComputeInNodeKinematics(InNodes[k]);
      break;
    case ssInNodeInternalForces:
      for (size_t k = 0; k < InNodes.size(); ++k) InNodeReducer[k]->ComputeInNodeForces(InNodes[k]);
      break;
    case ssInNodeMassMatrix:
      // Only the reducer of the subsystem being assembled has a matrix.
      for (size_t k = 0; k < InNodes.size(); ++k)
        if (TTireModelReducer* r = InNodeReducer[k]; r->StageMassMatrix)
          r->AddInNodeMassRow(r->StageMassMatrix, InNodes[k]);
      break;
    case ssSingleStepEndReducedKinematics:
      for (size_t k = 0; k < ReducedNodes.size(); ++k)
        ReducedNodesReducer[k]->SingleStepEndComputeReducedKinematics(ReducedNodes[k]);
      break;
    case ssWait: break;
  }
}

// ---------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------

int TANCFThreadManager::DefaultThreadCount() {
  return std::max(1, int(std::thread::hardware_concurrency()) / 2);
}

TANCFThreadManager::TANCFThreadManager() { NThreads = DefaultThreadCount(); }

TANCFThreadManager::~TANCFThreadManager() { SimulationEnd(); }

bool TANCFThreadManager::Enabled() const { return fEnabled && UseThreads && !Threads.empty(); }

bool TANCFThreadManager::TireReduction() const { return !Threads.empty() && !Threads[0]->InNodes.empty(); }

void TANCFThreadManager::ThreadInit() {
  std::vector<TCustomANCFBody*> bodies;
  for (TSimANCFBody* ss : ANCFList())
    if (ss && ss->SimANCFBody) bodies.push_back(ss->SimANCFBody);
  ThreadInit(bodies);
}

void TANCFThreadManager::ThreadInit(const std::vector<TCustomANCFBody*>& Bodies) {
  // 1.
  if (!UseThreads) return;
  // The threads of a run that did not end are ended first.
  SimulationEnd();
  Suspended = true;
  if (NThreads < 1) NThreads = 1;
  const size_t n = size_t(NThreads);
  // 2., 3.
  for (size_t i = 0; i < n; ++i) {
    Threads.push_back(std::make_unique<TCustomANCFThread>());
    Threads.back()->Owner = this;
  }
  Threads[0]->SetShouldTerminate(true);
  // The round-robin counter: one per kind of item, running on across bodies.
  auto advance = [n](size_t& d) { d = (d + 1) % n; };
  // 4. Nodes.
  size_t d = 0;
  for (TCustomANCFBody* b : Bodies) {
    if (auto* tire = dynamic_cast<TANCFTire*>(b)) TireList.push_back(tire);
    for (int k = 0; k < b->NBodyNodes(); ++k) {
      Threads[d]->Nodes.push_back(&b->Nodes[size_t(k)]);
      advance(d);
    }
  }
  // 5. Elements.
  d = 0;
  for (TCustomANCFBody* b : Bodies)
    for (auto& e : b->Elements) {
      Threads[d]->Elements.push_back(e.get());
      advance(d);
    }
  // 6. Interface nodes of the tires in reduced simulation, each with its
  // tire's reducer; a tire in full simulation has none.
  std::vector<TTireModelReducer*> reduced;
  for (TANCFTire* t : TireList)
    if (t->Reducer && t->TireModelMode() == tmmReducedSimulation) reduced.push_back(t->Reducer.get());
  d = 0;
  for (TTireModelReducer* r : reduced)
    for (int k = 0; k < int(r->Regions.inNodes.size()); ++k) {
      Threads[d]->InNodes.push_back(k);
      Threads[d]->InNodeReducer.push_back(r);
      r->ItemsOnThreads = true;
      advance(d);
    }
  // 7. Their reduced nodes.
  d = 0;
  for (TTireModelReducer* r : reduced)
    for (int k = 0; k < int(r->Regions.ReducedNodes.size()); ++k) {
      Threads[d]->ReducedNodes.push_back(k);
      Threads[d]->ReducedNodesReducer.push_back(r);
      advance(d);
    }
  // 8.
  fEnabled = true;
}

void TANCFThreadManager::SimulationEnd() {
  for (auto& t : Threads) {
    t->SetShouldTerminate(true);
    // A thread that never ran starts, finds no stage and ends at once.
    t->Resume();
  }
  // Freeing a thread waits for its end.
  Threads.clear();
  fEnabled = false;
  TireList.clear();
}

void TANCFThreadManager::ThreadFinished(std::exception_ptr Failure) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (Failure && !fFirstFailure) fFirstFailure = Failure;
  if (--fPending == 0) fAllDone.notify_one();
}

void TANCFThreadManager::DoThreadStage(TANCFSolverStage Stage) {
  if (Threads.empty() || Stage == ssWait) return;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fPending = int(Threads.size());
    fFirstFailure = nullptr;
  }
  // 1., 2.
  for (size_t i = 0; i < Threads.size(); ++i) {
    Threads[i]->SetANCFSolverStage(Stage);
    if (Suspended && i > 0) Threads[i]->Resume();
  }
  Suspended = false;
  // 3. Thread 0's share on this thread.
  Threads[0]->Execute();
  // 4. Every thread, thread 0 included, reports its end of the stage.
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(fMutex);
    fAllDone.wait(lock, [this] { return fPending == 0; });
    failure = fFirstFailure;
    fFirstFailure = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void TANCFThreadManager::ComputeKinematics() {
  std::vector<TSimANCFBody*>& list = ANCFList();
  // The elements' mass matrices follow the new state.
  fMassPrepared = false;
  // 1. The first subsystem has loaded its state for the caller.
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i]->SimANCFBody) list[i]->LoadBodyCoordinates();
  // 2., 3.
  DoThreadStage(ssNodeKinematics);
  DoThreadStage(ssInternalForces);
  if (TireReduction()) {
    DoThreadStage(ssInNodeKinematics);
    DoThreadStage(ssInNodeInternalForces);
    // The tires' finishing hooks add the rims' shares only.
    for (TANCFTire* t : TireList)
      if (t->Reducer && t->Reducer->ItemsOnThreads) t->Reducer->InNodeForcesStaged = true;
  }
  // 4.
  for (TSimANCFBody* ss : list) {
    if (!ss->SimANCFBody) continue;
    ss->FinishThreadForces();
    ss->SimANCFBody->ComputeIterationStatistics();
  }
}

void TANCFThreadManager::ComputeMassMatrix() {
  PrepareMassMatrix();
  for (TSimANCFBody* ss : ANCFList()) AssembleMassMatrix(ss);
}

void TANCFThreadManager::PrepareMassMatrix() {
  // 1. The templates' matrices.
  for (TSimANCFBody* ss : ANCFList())
    if (ss->SimANCFBody) ss->SimANCFBody->ComputeSystemMatrix();
  // 2. The elements' mass matrices in their bodies' frames.
  DoThreadStage(ssMassLocalTo0);
  fMassPrepared = true;
}

void TANCFThreadManager::AssembleMassMatrix(TSimANCFBody* Subsystem) {
  TCustomANCFBody* b = Subsystem ? Subsystem->SimANCFBody : nullptr;
  if (!b || !Subsystem->ssMassMatrix) return;
  if (!fMassPrepared) PrepareMassMatrix();
  // Only the nodes of this body are shown a matrix: the others add nothing.
  for (TSimANCFBody* ss : ANCFList())
    if (ss->SimANCFBody)
      for (TANCFNode& nd : ss->SimANCFBody->Nodes) nd.MassMatrix = ss == Subsystem ? &ss->ssMassMatrix : nullptr;
  // 2., 3.
  DoThreadStage(ssMassMatrix);
  // The interface nodes' rows of the condensed system matrix of this
  // subsystem's tire; its finishing hook adds the rim's block.
  TTireModelReducer* own = nullptr;
  if (TireReduction())
    for (TANCFTire* t : TireList)
      if (t == b && t->Reducer && t->Reducer->ItemsOnThreads) own = t->Reducer.get();
  if (own) {
    own->PrepareSystemMatrices();
    own->StageMassMatrix = Subsystem->ssMassMatrix;
    DoThreadStage(ssInNodeMassMatrix);
    own->StageMassMatrix = numerics::MatrRPtr();
    own->InNodeRowsStaged = true;
  }
  for (TANCFNode& nd : b->Nodes) nd.MassMatrix = nullptr;
  // 4. The fixations' springs, then the body's own finishing.
  b->AddFixationsMassMatrix(Subsystem->ssMassMatrix);
  b->FinishThreadMassMatrix();
}

void TANCFThreadManager::SingleStepEnd() {
  // Every tire whose reducer's nodes were dealt, in the list's order; the
  // per-node parts as stages between the reducers' own steps.
  std::vector<TTireModelReducer*> reduced;
  for (TANCFTire* t : TireList)
    if (t->Reducer && t->Reducer->ItemsOnThreads && t->TireModelMode() == tmmReducedSimulation &&
        t->Reducer->History.Allocated())
      reduced.push_back(t->Reducer.get());
  // 1. The state of the accepted step and the rims' kinematics.
  for (TTireModelReducer* r : reduced) r->SingleStepEndStart();
  // 2.-7.
  DoThreadStage(ssNodeKinematics);
  for (TTireModelReducer* r : reduced) r->ComputeRimFrame();
  DoThreadStage(ssInNodeKinematics);
  for (TTireModelReducer* r : reduced) r->SingleStepEndExchangeArrays();
  DoThreadStage(ssSingleStepEndReducedKinematics);
  for (TTireModelReducer* r : reduced) r->SingleStepEndFinish();
}

TANCFThreadManager* ANCFThreadManager() { return dynamic_cast<TANCFThreadManager*>(sim::ANCFThreadManager.get()); }

void InitANCFThreadsUnit() {
  ANCFThreadStages.NewManager = [] { return std::make_unique<TANCFThreadManager>(); };
  ANCFThreadStages.ComputeKinematics = [] {
    if (TANCFThreadManager* m = ANCFThreadManager()) m->ComputeKinematics();
  };
  ANCFThreadStages.PrepareMassMatrix = [] {
    if (TANCFThreadManager* m = ANCFThreadManager()) m->PrepareMassMatrix();
  };
  ANCFThreadStages.AssembleMassMatrix = [](TSimANCFBody* Subsystem) {
    if (TANCFThreadManager* m = ANCFThreadManager()) m->AssembleMassMatrix(Subsystem);
  };
  // The step end of the tires in reduced simulation: the first dealt tire
  // of the list runs it for all of them.
  ReducedTireThreadStepEnd = [](TTireModelReducer& Reducer) {
    TANCFThreadManager* m = ANCFThreadManager();
    if (!m || !m->Enabled() || !Reducer.ItemsOnThreads) return false;
    for (TANCFTire* t : m->TireList)
      if (t->Reducer && t->Reducer->ItemsOnThreads && t->TireModelMode() == tmmReducedSimulation) {
        if (t->Reducer.get() == &Reducer) m->SingleStepEnd();
        return true;
      }
    return false;
  };
}

}  // namespace zq::modules::ancf
