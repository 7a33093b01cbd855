// The run passes and the force passes of the simulation model: what the
// run control, the analyses and the windows call on the whole model.

#include <cmath>
#include <exception>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/Identifiers.h"
#include "curves/Interpolation.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/LinAlgSLAE.h"
#include "base/Startup.h"
#include "platform/rtl/Format.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/model/ResultHistory.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/ZeroConfiguration.h"
#include "sim/integration/integrators/ODESolver.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/forces/SimSpring.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/integrators/ArticulatedBodies.h"
#include "sim/parallel/PZQObject.h"

namespace zq::sim {

// Carries whole-model operations down to the subsystems and trees: starting and ending a run,
// closing a step, refreshing expressions, saving and restoring state, storing results and
// computing reactions. SimulationStarts brackets a run, preparing solvers, identifier controls and
// element attachments at the start and releasing run data at the end. The force pass works in
// stages that share the bForce and bMoment tables: tree joint loads go in, CutJointLoads turns
// them into applied loads on the bodies, and BodyReactions adds inertia and carries the reactions
// toward the base. Its stages must keep that order, because each reads what the one before it
// left. Subsystem, body and coordinate numbers start at 1, with body 0 standing for the base.
TPneumaticHooks PneumaticHooks;

using numerics::TMatrix3;
using numerics::TVector3;

TFullCfgWriters FullCfgWriters;
TFullCfgReaders FullCfgReaders;
// Value 3 makes ComputeResults stamp its output points with AnalysisAbscissa instead of the model
// time. Values 0 and 3 are also the ones for which SimulationStarts prepares the element-parallel
// model.
int CalculationKind = 0;
double AnalysisAbscissa = 0;
bool RunPaused = false;
// Upper limit that CorrectStep puts on the first tree's step.
double AnimationStep = 0.01;
bool FEMBushingOffset = false;
// Held as a replaceable function. The 32-bit result is part of the contract, because
// FormExitSizeMove relies on unsigned wrap-around when it takes a difference.
std::function<uint32_t()> SizeMoveTickCount = [] { return uint32_t(base::GetTickCountPositive()); };

TMainObject::~TMainObject() = default;

namespace {

// Every spring, air spring and linear force element of the subsystem that
// finds its attachment itself.
template <class TFunction>
void ForEachSelfAttaching(TSimSubsystem& ss, TFunction Function) {
  // The casts drop null entries and objects of other classes alike, so the callback gets a valid
  // element with AutoDetection set. It must accept both spring and linear force types, hence the
  // template.
  for (numerics::TOOList* list : {&ss.SpringList, &ss.AirSpringList})
    for (int k = 0; k < list->Count(); ++k)
      if (auto* sp = dynamic_cast<TSimSpring*>(list->Get(k)); sp && sp->AutoDetection) Function(*sp);
  for (int k = 0; k < ss.LinearFrcList.Count(); ++k)
    if (auto* lf = dynamic_cast<TSimLFrc*>(ss.LinearFrcList.Get(k)); lf && lf->AutoDetection) Function(*lf);
}


// Numbers without a subsystem are skipped, so the callback can take a reference without a check of
// its own.
template <class F>
void ForEachSubsystem(F f) {
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) f(*ss);
}

// Without a tree list nothing is called. The entries are dereferenced unchecked, so the list must
// not hold null.
template <class F>
void ForEachTree(F f) {
  if (TreeList)
    for (TTreeInfo* t : *TreeList) f(*t);
}

// Null for the base (body 0), for negative numbers and for a missing subsystem. Callers use that
// null to mean that there is no moving body on this side.
TSimCustomBody* BodyOf(int s, int b) {
  TSimSubsystem* ss = sim::GetSimSubsystem(s);
  return ss && b >= 1 ? ss->ArrayOfBody.GetItem(b) : nullptr;
}

// The body's centre of mass, global.
TVector3 Centre(const TSimCustomBody& b) { return b.GetRi0Body().add(b.Rc0_()); }

// Checks the bounds of bForce alone, yet callers index bMoment with the same pair, so the two
// tables must keep the same shape.
bool HasTableEntry(int s, int b) {
  return s >= 0 && size_t(s) < bForce.size() && b >= 0 && size_t(b) < bForce[size_t(s)].size();
}

// The input joint's data is of a kind whose point is its first attachment.
bool PointFromData(const model::TJoint* J) {
  const model::TJointData* d = J ? J->JointData() : nullptr;
  return d && (dynamic_cast<const model::TFictJoint*>(d) || dynamic_cast<const model::TRodJoint*>(d) ||
               dynamic_cast<const model::TMateJoint*>(d));
}

}  // namespace

// ---------------------------------------------------------------- run passes

void TMainObject::SimulationStarts(bool Start) {
  // Done at the end of a run as well as at its start, so that no matrix decomposition kept by one
  // run is reused by the next.
  ForEachTree([&](TTreeInfo& t) {
    t.Set_GAlpha(0);
    t.MustMMClear = true;
    t.KeepDecomposition = false;
    t.NIter = 1;
  });
  TTreeInfo* first = GetTreeInfo(1);
  // Each run reports the first refused call of user code again.
  if (Start) ResetRefusedCalls();
  if (Start) {
    if (first && first->UseStructSLAE) {
      int32_t err = 0;
      numerics::MumpsDriver(0, numerics::MatrRPtr(), numerics::VectRPtr(), 0, numerics::VectIPtr(),
                            first->SparseSolver(), err);
      // A failed driver call turns the structured solver off for this tree. The branch for the end
      // of the run tests the same flag and then skips its own driver call.
      if (err != 0) first->UseStructSLAE = false;
    }
    SetMOTPrevious(0);
    // Worked out afresh for each run: one subsystem without numeric equations is enough to raise
    // it.
    SymbolicPresented = false;
    ForEachSubsystem([&](TSimSubsystem& ss) {
      ss.SetNumericEquations(ss.NumericEquations());
      if (!ss.NumericEquations()) SymbolicPresented = true;
    });
    // The controls are started before they are attached to the compiled time functions, since an
    // attached function may ask for them as soon as it is evaluated.
    for (TIdentifierControl* c : IdentControlList) c->SimulationStart();
    if (IdentControlList.Count() > 0) AttachIdentControls(true);
  } else {
    if (first && first->UseStructSLAE && first->HasSparseSolver()) {
      int32_t err = 0;
      numerics::MumpsDriver(5, numerics::MatrRPtr(), numerics::VectRPtr(), 0, numerics::VectIPtr(),
                            first->SparseSolver(), err);
      if (err != 0) first->UseStructSLAE = false;
    }
    for (TIdentifierControl* c : IdentControlList) c->SimulationEnd();
    // The controls may be freed before the next run: nothing keeps them.
    AttachIdentControls(false);
  }
  // The user libraries hear of the run's start and end.
  if (SimulExternalLibraries) {
    if (Start)
      SimulExternalLibraries->StartIntegration();
    else
      SimulExternalLibraries->StopIntegration();
  }
  if (SolverMode == ElementParallelSolverMode && (CalculationKind == 0 || CalculationKind == 3)) {
    if (Start) {
      ForEachTree([&](TTreeInfo& t) {
        t.KeepDecomposition = false;
        t.DecompositionCount = 0;
        if (t.DataSource) t.DataSource->KinemCalculation = 1;
      });
      // The trees are evaluated once, with kinematics requested, before the parallel model is
      // created and started. CreateParallelModel keeps a model that already exists, so a later run
      // may start the same object again.
      for (int i = 1; TreeList && i <= TreeList->Count(); ++i) ComputeTreeEquations(false, i);
      // The element-parallel solver asks the library-bound bodies anew.
      ForEachSubsystem([](TSimSubsystem& ss) {
        if (ss.NumericEquations()) return;
        for (TSimCustomBody* b : ss.ArrayOfBody)
          if (b) b->SetNotPresented();
      });
      CreateParallelModel();
      fParallelModel->SimulationStarts();
    } else if (fParallelModel) {
      fParallelModel->SimulationEnd();
    }
  }
  if (ParallelForcesOnly()) {
    if (Start)
      CreateParallelModel();
    else if (fParallelModel)
      fParallelModel->SimulationEnd();
  }
  // The flexible bodies' worker threads (the element-parallel solver has
  // workers of its own).
  if (ANCFThreadManager && SolverMode != ElementParallelSolverMode) {
    if (Start)
      ANCFThreadManager->SimulationStart();
    else
      ANCFThreadManager->SimulationEnd();
  }
  if (!Start) ForEachTree([](TTreeInfo& t) { t.FreeODESolver(); });
  // Comes after the trees' ODE solvers are freed at the end of a run, and before the close-contact
  // pass at its start.
  ForEachSubsystem([&](TSimSubsystem& ss) { ss.SimulationStarts(Start); });
  ForEachTree([&](TTreeInfo& t) {
    t.AlphaCount = 0;
    t.SetMMCompute(true);
  });
  // Elements that find their own attachment take it from the zero configuration here.
  // ComputeCloseContact puts the start coordinates and velocities back before it returns.
  if (Start)
    for (int i = 1; TreeList && i <= TreeList->Count(); ++i) ComputeCloseContact(i, true);
  if (MainObjectHooks.Contacts3DSimulationStarts) MainObjectHooks.Contacts3DSimulationStarts(Start);
  if (PneumaticHooks.SimulationStarts) PneumaticHooks.SimulationStarts(Start);
  // The trees' solvers of the dynamic pneumatic lines, once the systems
  // have started (a failed start stops the run before).
  if (Start && SimulationErrorCode == 0) ForEachTree([](TTreeInfo& t) { t.SetODESolver(); });
  // Emptied at the end, so the first output point of the next run lands in an empty array.
  if (!Start) TimeArray.clear();
  if (Start) {
    // The exact Jacobian matrices are allocated by ComputeGlobalJacobians
    // for the sizes of the run when it first needs them.
    JMRadius = 0;
  }
}

// Computes the identifier controls that do not wait for kinematics, so that the step sees their
// new values. With the Cholesky method the parallel matrix is then set to be cleared at assembly,
// unless the first tree still keeps its decomposition.
void TMainObject::StartNewStep() {
  ComputeIdentControl(false);
  TTreeInfo* first = GetTreeInfo(1);
  if (SolverMode == ElementParallelSolverMode && PSolutionMethod == psmCholesky && first && !first->KeepDecomposition &&
      fParallelModel)
    fParallelModel->ClearMatrixAtAssembly();
}

// The element-parallel model closes its own step, and the early return bypasses the trees and
// subsystems. Otherwise accelerations are computed first, so that the subsystems' StepEnd finds
// those of the state just reached.
void TMainObject::StepEnd() {
  if (SolverMode == ElementParallelSolverMode && fParallelModel) {
    fParallelModel->StepEnd();
    return;
  }
  ComputeAccelerations();
  ForEachSubsystem([](TSimSubsystem& ss) { ss.StepEnd(); });
}

// Modes 5, 6, 8 and 9 share the first tree's ParkStep. For the others it is the smallest h_ entry
// over the trees, taken at Method() + 1: a tree with Method() 1 supplies h_[2]. Indices outside 0
// to 13 are ignored, and if no tree supplies a step the result is 1000000.
double TMainObject::StepSize() const {
  TTreeInfo* first = GetTreeInfo(1);
  if (SolverMode == 5 || SolverMode == 6 || SolverMode == 8 || SolverMode == 9) return first ? first->ParkStep : 0;
  double h = 1000000.0;
  ForEachTree([&](TTreeInfo& t) {
    const int k = t.Method() + 1;
    if (k >= 0 && k < 14 && t.h_[k] < h) h = t.h_[k];
  });
  return h;
}

void TMainObject::CorrectStep() {
  TTreeInfo* first = GetTreeInfo(1);
  if (!first || !(first->h_[2] > AnimationStep)) return;
  first->h_[2] = AnimationStep;
  first->ParkStep = AnimationStep;
  first->SetIntegrBegin(true);
}

void TMainObject::AnimStepStart() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.AnimStepStart(); });
}

void TMainObject::AnimStepEnd() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.AnimStepEnd(); });
}

void TMainObject::ReleaseAccelerations() {
  // The first subsystem's generation method decides for the whole model. With method 1 no flag is
  // touched.
  if (TSimSubsystem* first = sim::GetSimSubsystem(1); first && first->lGenerationMethod == 1) return;
  ForEachSubsystem([](TSimSubsystem& ss) {
    if (ss.NumericEquations()) return;
    for (TSimCustomBody* b : ss.ArrayOfBody)
      if (b) b->Wi0Presented = b->Ei0Presented = false;
  });
}

void TMainObject::RefreshExpressions(bool ForcesOnly) {
  try {
    // Cleared before the work begins, so a refresh that fails with an exception does not leave the
    // request pending.
    NeedRefresh = false;
    // The input model follows its identifiers first: joints (and through
    // them the bodies' frames), curves and pictures, then the placements of
    // its sub-models and bodies. The run's bodies and joints read them. The
    // model places its bodies by initial angles in degrees, which the run
    // keeps in radians meanwhile.
    if (!ForcesOnly && InputObject) {
      // The switch to degrees is tied to this block's scope. If a call below throws, the
      // destructor still returns the subsystems to radians before the handler shows its message.
      struct TInDegrees {
        TInDegrees() {
          ForEachSubsystem([](TSimSubsystem& ss) { ss.SetInputCoordinatesInDegrees(true); });
        }
        ~TInDegrees() {
          ForEachSubsystem([](TSimSubsystem& ss) { ss.SetInputCoordinatesInDegrees(false); });
        }
      } inDegrees;
      InputObject->Refresh(true);
      InputObject->CalcSSPosition();
      InputObject->CalcSystemPosition(true, nullptr);
      InputObject->CalcSystemPosition(false, nullptr);
    }
    // Every point of the input model once, so that point expressions follow.
    if (InputObject)
      for (TObject* o : InputObject->FullBodyList()) {
        // The value is dropped on purpose: asking for it is what makes the point evaluate its
        // expression. The unchecked cast requires FullBodyList to hold nothing but bodies.
        auto* body = static_cast<model::TBody*>(o);
        for (int32_t i = 0; i < body->NPoints(); ++i)
          if (model::TZQ3DPoint* p = body->GetZQPoint(i)) p->Value();
      }
    ForEachSubsystem([&](TSimSubsystem& ss) { ss.RefreshExpressions(ForcesOnly); });
    // Before the start, attachments found automatically follow the
    // identifiers at once rather than when the run starts.
    if (!ForcesOnly && InputObject && InputObject->GetNeedAutoDetection() && GetMOTime() < 1e-10)
      for (int i = 1; TreeList && i <= TreeList->Count(); ++i) ComputeCloseContact(i, false);
  } catch (const std::exception&) {
    // An exception skips the rest of the refresh, but the function goes on: the parallel model is
    // still refreshed and the time set again below.
    base::ShowProgramMessage(base::LocalisedStrings(460), base::mtError, {base::mbOK}, 0, false);
  }
  if (fParallelModel) fParallelModel->Refresh();
  SetMOTime(GetMOTime());
}

// Marks force elements that have an input element and allow rapid refresh. Others keep the flag
// they had.
void TMainObject::SetRapidRefresh() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    for (numerics::TOOList* list : ss.SimForceList)
      if (list)
        for (TObject* o : *list)
          if (auto* e = dynamic_cast<TSimBasicElement*>(o); e && e->Parent && e->CanRapidRefresh)
            e->SetRapidRefresh(true);
  });
}

// Finds the force elements and bodies that depend on at least one of the given identifiers.
// Finding one also switches on its rapid refresh, whether or not it joins the global list.
std::vector<TSimBasicElement*> TMainObject::GetRefreshElements(const std::vector<model::TIdentifier*>& IdentList,
                                                               bool AddToGlobalList, bool IncludeExpressions) {
  std::vector<TSimBasicElement*> result;
  auto take = [&](TSimBasicElement* e) {
    if (!e || !e->Parent) return;
    for (model::TIdentifier* id : IdentList) {
      if (!id || !e->ElementDependsOnIdentifier(id, IncludeExpressions)) continue;
      e->SetRapidRefresh(true);
      result.push_back(e);
      // The search keeps repeated calls with overlapping identifiers from putting an element into
      // the global list twice.
      if (AddToGlobalList && std::find(ElementRefreshList.begin(), ElementRefreshList.end(), e) ==
                                 ElementRefreshList.end())
        ElementRefreshList.push_back(e);
      // Leaving at the first matching identifier keeps an element that depends on several of them
      // from being added once for each.
      return;
    }
  };
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (numerics::TOOList* list : ss.SimForceList)
      if (list)
        for (TObject* o : *list) take(dynamic_cast<TSimBasicElement*>(o));
    for (int b = 1; b <= ss.BodyCount(); ++b) take(ss.ArrayOfBody.GetItem(b));
  });
  return result;
}

void TMainObject::RefreshElementsFromList() {
  // The list holds plain pointers gathered by GetRefreshElements, so its elements must still exist
  // when this runs.
  for (TSimBasicElement* e : ElementRefreshList) e->RefreshExpressions(true);
}

void TMainObject::StoreCoordinates() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.StoreCoordinates(); });
}
void TMainObject::ReStoreCoordinates() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.ReStoreCoordinates(); });
}
void TMainObject::StoreVelocity() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.StoreVelocities(); });
}
void TMainObject::ReStoreVelocity() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.ReStoreVelocities(); });
}

void TMainObject::StoreForceResults() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.StoreForceResults(); });
}

void TMainObject::ReStoreForceResults(int Index) {
  // Index is a one-based position over the whole model, and one outside the range is ignored. The
  // table is then gathered from all subsystems, because forces of several may be listed under the
  // same index; its length is checked separately below.
  if (Index < 1 || Index > TotalSizeCount()) return;
  std::vector<std::vector<TSimAppliedForce*>> forIndex;
  ForEachSubsystem([&](TSimSubsystem& ss) { ss.GetForcesForIndex(forIndex); });
  if (size_t(Index) >= forIndex.size()) return;
  for (TSimAppliedForce* f : forIndex[size_t(Index)]) f->ReStoreResults();
}

// Copies the coordinates of the subsystems one after another, from one-based storage into a
// zero-based buffer. Two subsystems with 3 and 2 variables fill Buffer[0] to [2] and Buffer[3] to
// [4]. A null or too short buffer gives false and is left untouched.
bool TMainObject::StorePostionsInArray(double* Buffer, int Length) const {
  if (!Buffer || Length < VarCount()) return false;
  int k = 0;
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (int j = 1; j <= ss.VarCount(); ++j) Buffer[k++] = ss.xss[1][j];
  });
  return true;
}

void TMainObject::SetZeroCoordinates() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.SetZeroCoordinates(); });
}
void TMainObject::SetZeroVelocities() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.SetZeroVelocities(); });
}

// Clears the velocities directly and marks the trees as beginning integration, since the state has
// jumped and earlier steps no longer lead up to it.
void TMainObject::SetZeroSpeed() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    for (int j = 1; j <= ss.VarCount(); ++j) ss.xss[2][j] = 0;
  });
  ForEachTree([](TTreeInfo& t) { t.SetIntegrBegin(true); });
}

// The order matters: tree memory and global matrices go while the old sizes still hold, then the
// subsystems reload their data, the trees take the new sizes, and the matrices are obtained again.
// Elements are refreshed last, when the storage and the connection record are in place.
void TMainObject::ReInitData() {
  ForEachTree([](TTreeInfo& t) { t.TreeFreeMem(); });
  if (MainObjectHooks.FreeGlobalMatrices) MainObjectHooks.FreeGlobalMatrices();
  ForEachSubsystem([](TSimSubsystem& ss) { ss.RefreshData(); });
  ForEachTree([](TTreeInfo& t) {
    t.NewSizes();
    // A decomposition made before the sizes were renewed must not be reused.
    if (t.CanKeepDecomposition()) t.KeepDecomposition = false;
  });
  // The body tables and the connection record for the sizes now.
  if (MainObjectHooks.GetGlobalMatrices) MainObjectHooks.GetGlobalMatrices();
  SetDllConnection();
  ForEachSubsystem([](TSimSubsystem& ss) {
    for (numerics::TOOList* list : ss.SimForceList)
      if (list)
        for (TObject* o : *list)
          if (auto* e = dynamic_cast<TSimBasicElement*>(o)) e->RefreshExpressions(false);
  });
}

void TMainObject::ReInitMemory() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.SubsInitialFreeMem(); });
  GetMemForSolver();
}

void TMainObject::OnReadInitials() {
  ForEachSubsystem([](TSimSubsystem& ss) { ss.OnReadInitials(); });
}

void TMainObject::MakeInitialsFine() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    // The last aux of the n coordinates are zeroed whatever they hold; the others only when they
    // are rounding noise. With n = 8 and aux = 2, coordinates 7 and 8 become 0, while 1 to 6
    // change only below 1e-14 in magnitude, such as 3e-15.
    const int n = ss.SizeCount(), aux = ss.NAuxVariables();
    for (int j = 1; j <= n && j <= ss.VarCount(); ++j)
      if (j > n - aux || std::fabs(ss.xss[1][j]) < 1e-14) ss.xss[1][j] = 0;
  });
}

void TMainObject::FormEnterSizeMove() { MWCTime = SizeMoveTickCount(); }

void TMainObject::FormExitSizeMove() {
  if (RunPaused) return;
  // The difference is taken modulo 2^32, so it survives a wrap of the counter: from 4294967000 to
  // 704 is 296 + 704 = 1000 ticks, which adds 1 second. Time spent moving the window while the run
  // is paused is not added.
  FormMoveTime += double(uint32_t(SizeMoveTickCount() - MWCTime)) / 1000.0;
}

bool TMainObject::TFileEnd() {
  bool ended = false;
  const double t = GetMOTime();
  // The time functions each subsystem read from files: the first of a
  // subsystem's tables that the model time has passed is named, and the
  // subsystem's other tables are not looked at. Curves of time functions
  // and the data of other kinds of time function never run out.
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (TObject* o : ss.tFileFuncList) {
      auto* f = dynamic_cast<curves::TInterpolationFunction*>(o);
      // The comparison is strict: a table ending at 10 is still valid at t = 10 and has run out at
      // 10.001. Empty tables are passed over.
      if (!f || f->Count() == 0 || !(f->LastAbscissa() < t)) continue;
      base::ShowProgramMessage(Format(base::LocalisedStrings(1442), {f->FileName()}), base::mtInformation,
                               {base::mbOK}, 0, false);
      ended = true;
      // Leaves this subsystem's tables only. The next subsystem is still examined and may show a
      // message of its own.
      break;
    }
  });
  return ended;
}

// The extension is appended to FileName, not exchanged for an existing one, so "run1" gives
// "run1.icf", "run1.par" and so on. A writer that is not set leaves its file unwritten.
void TMainObject::PureSaveFullCfg(const std::string& FileName) {
  const TFullCfgWriters& w = FullCfgWriters;
  if (w.Configuration) w.Configuration(FileName + ".icf");
  if (w.Parameters) w.Parameters(FileName + ".par");
  if (w.Initials) w.Initials(FileName + ".xv");
  if (w.ExternalLibraries) w.ExternalLibraries(FileName + ".sim");
  if (w.Ballast) w.Ballast(FileName + ".blt");
  std::error_code ec;
  // Finish conditions are rewritten only where such a file already exists. An error during the
  // lookup counts as no file.
  if (w.FinishConditions && std::filesystem::exists(FileName + ".fin", ec)) w.FinishConditions(FileName + ".fin");
}

// -------------------------------------------------------------- force passes

void TMainObject::ComputeAccelerations() {
  ForEachTree([](TTreeInfo& t) { t.ComputeAccelerations(); });
}

// Expects the list that a compiled time function hands over, and does nothing for another kind of
// sender. Entries are cast unchecked, so that list may hold identifier controls only.
void TMainObject::ComputeIdentControlList(TObject* Sender) {
  if (auto* list = dynamic_cast<TList*>(Sender))
    for (TObject* o : *list) static_cast<TIdentifierControl*>(o)->Compute();
}

void TMainObject::AttachIdentControls(bool Attach) {
  // Driven coordinates and rod lengths whose expression uses a controlled
  // identifier compute those controls at every time they are evaluated at.
  const auto attach = [this, Attach](model::TCompiledTimeFunction& Compiled, const std::string& Expression,
                                     model::TZQCustomObject* Owner) {
    // Starting from an empty list makes the same code serve both directions: without Attach
    // nothing is added, so the callback stays null and the controlled flag becomes false.
    Compiled.IdentControlList.Clear();
    Compiled.onComputeIdentControl = nullptr;
    if (Attach)
      for (TIdentifierControl* c : IdentControlList)
        if (c->ExpressionDependsOnIdentifier(Expression, Owner)) Compiled.IdentControlList.Add(c);
    Compiled.IdentControlled = Compiled.IdentControlList.Count() > 0;
    if (Compiled.IdentControlled) Compiled.onComputeIdentControl = [this](TObject* Sender) { ComputeIdentControlList(Sender); };
  };
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (TSimJoint* sj : ss.SimJointList) {
      model::TJoint* joint = sj ? sj->jdata : nullptr;
      model::TJointData* data = joint ? joint->JointData() : nullptr;
      if (auto* generalized = dynamic_cast<model::TGeneralizedJoint*>(data)) {
        // The shortcut applies to attaching only. When detaching, joints that are no longer
        // time-dependent are visited as well, so that an earlier attachment can be removed.
        if (Attach && !generalized->IsTimeDependent()) continue;
        for (model::TET* et : generalized->ETList) {
          model::TETttrt* driven = et && et->Enabled() && model::IsTimeETKind(et->ETType()) ? et->TtRt() : nullptr;
          if (driven && driven->TimeFunctionType() == model::tfExpression)
            attach(*driven->Compiled, driven->TimeFunction->sExpression, joint->ElOwner());
        }
      } else if (auto* rod = dynamic_cast<model::TRodJoint*>(data)) {
        if (rod->TimeFunctionType() == model::tfExpression)
          attach(*rod->Compiled, rod->TimeFunction->sExpression, joint->ElOwner());
      }
    }
  });
}

// The controls fall into two groups by their own flag, and a call computes one of them.
// StartNewStep asks for the group that does not wait for kinematics.
void TMainObject::ComputeIdentControl(bool AfterKinematics) {
  for (TIdentifierControl* c : IdentControlList)
    if (c->ComputeAfterKinematics == AfterKinematics) c->Compute();
}

bool KeepResultHistory = true;

void TMainObject::ComputeResults() {
  if (!KeepResultHistory) {
    // The rows of the last output point make room for this one (their
    // storage stays).
    TimeArray.clear();
    if (InputObject) InputObject->ClearResults();
  }
  // One abscissa is stored per output point, in single precision, before the subsystems add their
  // results, so that times and rows stay in step.
  TimeArray.push_back(float(CalculationKind == 3 ? AnalysisAbscissa : GetMOTime()));
  ForEachSubsystem([](TSimSubsystem& ss) { ss.ComputeResults(); });
}

void TMainObject::DoLAEvent(TLAEvent ALAEvent) {
  ForEachSubsystem([&](TSimSubsystem& ss) { ss.SubsDoLAEvent(ALAEvent); });
}

void TMainObject::ClearJointForces() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    for (TSimJoint* j : ss.SimJointList) {
      // Cut joints are passed over, as are joints without input data or a list of single forces.
      if (j->sJointCut || !j->jdata || !j->jdata->SingleJointForceList) continue;
      for (model::TSingleJointForce* f : *j->jdata->SingleJointForceList)
        if (f->ForceValue) *f->ForceValue = 0;
    }
  });
}

namespace {

// Step 3 of the reaction pass for subsystem i: the loads of its tree joints'
// force elements into the body tables.
void TreeJointLoads(TSimSubsystem& S) {
  const int i = S.ssIndex;
  for (int k = 0; k < S.SimJointList.Count(); ++k) {
    TSimJoint& sj = *S.SimJointList.Get(k);
    model::TJoint* J = sj.jdata;
    if (!J) continue;
    // Both bodies of a tree joint lie in the joint's own subsystem.
    const int s1 = sj.jSubs, s2 = sj.jSubs;
    TMatrix3 A1(1.0);
    GetAi0(sj.jBody1, s1, A1);
    TVector3 P(0.0);
    SubsJointPtCalc(P._, S.xss[1], S.xss[2], k + 1, i);
    J->ComputeJointForces();
    const TVector3 F = J->jointForce, M0 = J->jointMoment;
    // Moves the moment from the joint point to the origin of body 1. With P = (0,0,2) and F =
    // (3,0,0), P x F adds (0,6,0). The moment stays in the axes of body 1, while the force is
    // turned by the transposed matrix into global axes.
    const TVector3 M = M0.add(P.x(F));
    const TVector3 F1 = A1.T_mul(F);
    if (sj.jBody1 > 0 && HasTableEntry(s1, sj.jBody1)) {
      bForce[size_t(s1)][size_t(sj.jBody1)] = bForce[size_t(s1)][size_t(sj.jBody1)].add(F1);
      bMoment[size_t(s1)][size_t(sj.jBody1)] = bMoment[size_t(s1)][size_t(sj.jBody1)].add(M);
    }
    if (sj.jBody2 > 0 && HasTableEntry(s2, sj.jBody2)) {
      TMatrix3 A2(1.0);
      GetAi0(sj.jBody2, s2, A2);
      const TSimCustomBody* b1 = BodyOf(s1, sj.jBody1);
      const TSimCustomBody* b2 = BodyOf(s2, sj.jBody2);
      const TVector3 R1 = b1 ? b1->GetRi0Body() : TVector3(0.0);
      const TVector3 R2 = b2 ? b2->GetRi0Body() : TVector3(0.0);
      // Turns the moment to global axes, moves it from the origin of body 1 to that of body 2,
      // then turns it into the axes of body 2. With R1 - R2 = (-1,0,0) and F1 = (0,0,5), the move
      // adds (0,5,0). The result is subtracted below, as body 2 takes the opposite load.
      const TVector3 M2 = A2.mul(A1.T_mul(M).add(R1.sub(R2).x(F1)));
      bForce[size_t(s2)][size_t(sj.jBody2)] = bForce[size_t(s2)][size_t(sj.jBody2)].sub(F1);
      bMoment[size_t(s2)][size_t(sj.jBody2)] = bMoment[size_t(s2)][size_t(sj.jBody2)].sub(M2);
    }
  }
}

}  // namespace

// Step 4: the cut joints' centre moments and the bodies' applied loads.
void TMainObject::CutJointLoads(TSimSubsystem& S) {
  const int i = S.ssIndex;
  for (TObject* o : S.CutJointList) {
    auto* c = dynamic_cast<TSimCutJoint*>(o);
    if (!c) continue;
    const TSimCustomBody* b1 = BodyOf(c->isubs1, c->ibody1);
    const TSimCustomBody* b2 = BodyOf(c->isubs2, c->ibody2);
    // Moves the moments to the centres of mass. The signs differ because Force acts on the second
    // body as it stands and on the first one reversed. A body without a centre offset keeps its
    // moment unchanged.
    c->centerMoment[0] = b1 && b1->rcPresented ? c->Moments[1].sub(c->Force.x(b1->Rc0_())) : c->Moments[1];
    c->centerMoment[1] = b2 && b2->rcPresented ? c->Moments[2].add(c->Force.x(b2->Rc0_())) : c->Moments[2];
  }
  for (int b = 1; b <= S.BodyCount(); ++b) {
    TSimCustomBody* body = S.ArrayOfBody.GetItem(b);
    if (!body) continue;
    // Symbolic subsystems compute the loads in their own axes, so the force is turned when the
    // subsystem has an orientation; the moment is in body axes and needs no turn. Numeric ones
    // read the tables, and a body without a table entry gets zero loads.
    if (!S.NumericEquations()) {
      TVector3 f(0.0), t(0.0);
      SubsJForceCalc(f._, t._, S.xss[1], S.xss[2], b, i);
      body->AForce = S.OrientationPresented ? S.ssOrientation.mul(f) : f;
      body->AMoment = t;
    } else if (HasTableEntry(i, b)) {
      body->AForce = bForce[size_t(i)][size_t(b)];
      body->AMoment = bMoment[size_t(i)][size_t(b)];
    } else {
      body->AForce = body->AMoment = TVector3(0.0);
    }
  }
}

// M is taken about the centre of mass of body 2 and moved to the joint point, then both vectors
// change sign. With F = (0,0,10), M zero and the point at (1,0,0) from the centre, F x d is
// (0,10,0), so jForce is (0,0,-10) and jMoment (0,-10,0). Without body 2 the moment is not moved.
void TMainObject::JointReaction(TSimJoint& Joint, int q, int s1, int s2, int n, int b1, int b2, const TVector3& F,
                                const TVector3& M) {
  TVector3 moment = M;
  const TSimCustomBody* body2 = BodyOf(s2, b2);
  if (s2 >= 1 && body2) {
    TSimSubsystem* Q = sim::GetSimSubsystem(q);
    const model::TJoint* J = Joint.jdata;
    // Decides where the joint point comes from: the first attachment in the joint's data, the
    // symbolic equations, or the input joint itself.
    const bool fromData = PointFromData(J);
    TVector3 P(0.0);
    if (fromData)
      P = J->GetPoints(1);
    else if (Q && !Q->NumericEquations())
      SubsJointPtCalc(P._, Q->xss[1], Q->xss[2], n, q);
    else if (J)
      P = J->JointPoint();
    TVector3 P1 = P;
    // With the base as body 1, a point given in the subsystem's axes still needs the subsystem's
    // position and orientation; a point from the joint data is used as it is.
    if (b1 < 1) {
      if (!fromData && Q) P1 = Q->ssPosition.add(Q->OrientationPresented ? Q->ssOrientation.mul(P) : P);
    } else if (const TSimCustomBody* body1 = BodyOf(s1, b1)) {
      body1->GetBodyPoint(P, P1, 0, false);
    }
    moment = M.add(F.x(P1.sub(Centre(*body2))));
  }
  Joint.jForce = F.mul_r(-1);
  Joint.jMoment = moment.mul_r(-1);
}

// Step 5 for subsystem S: inertial loads, cut-joint reactions and the
// propagation toward the base.
void TMainObject::BodyReactions(TSimSubsystem& S, int Method) {
  const int s = S.ssIndex;
  for (int b = 1; b <= S.BodyCount(); ++b) {
    TSimCustomBody* body = S.ArrayOfBody.GetItem(b);
    if (!body) continue;
    const TMatrix3 A = body->GetAi0Body();
    TVector3 a(0.0), eps(0.0);
    // Whichever source is used, a ends up in global axes and eps in the body's own axes. The
    // formulas below rely on that mix.
    if (S.lGenerationMethod == 1 || S.NumericEquations()) {
      AccCalc(b, s, 0, a);
      AccACalc(b, s, b, eps);
    } else {
      eps = A.mul(body->GetEps0Body());
      a = body->GetAcc0Body();
    }
    const TVector3 om = A.mul(body->GetOmi0Body());
    if (body->rcPresented) {
      // Moves the acceleration from the body's origin to its centre of mass. With om = (0,0,2), rc
      // = (0.5,0,0) and no eps, the centripetal term is (-2,0,0) in body axes. The applied moment
      // is moved to the same point on the next line.
      a = a.add(A.T_mul(eps.x(body->rc).add(om.x(om.x(body->rc)))));
      body->AMoment = body->AMoment.sub(body->rc.x(A.mul(body->AForce)));
    }
    const TMatrix3& J = body->FInertiaTensor;
    body->IForce = a.mul_r(-body->FMass);
    body->IMoment = J.mul(eps).add(om.x(J.mul(om)));
    if (body->hAddedMassPresented) {
      const TVector3 ab = A.mul(a);
      body->IForce = body->IForce.sub(A.T_mul(body->AM11.mul(ab).add(body->AM12.mul(eps))));
      body->IMoment = body->IMoment.add(body->AM12.T_mul(ab).add(body->AM22.mul(eps)));
    }
    // Up to here the inertial moment was gathered with a plus sign, including the added-mass
    // terms, whereas IForce was negative from the start. Reversing it earlier would give the
    // added-mass part the wrong sign.
    body->IMoment = body->IMoment.mul_r(-1);
    body->RForce = body->AForce.add(body->IForce).mul_r(-1);
    // Turned into global axes, so that the moments of different bodies can be summed in the passes
    // below.
    body->RMoment = A.T_mul(body->AMoment.add(body->IMoment)).mul_r(-1);
  }
  // A cut joint may be listed in one subsystem and act on bodies of another, so the lists of all
  // subsystems are searched. Its centre moments must already have been set by CutJointLoads.
  for (int l = 1; l <= SimSubsystemCount(); ++l) {
    TSimSubsystem* L = sim::GetSimSubsystem(l);
    if (!L) continue;
    for (TObject* o : L->CutJointList) {
      auto* c = dynamic_cast<TSimCutJoint*>(o);
      if (!c || (c->isubs1 != s && c->isubs2 != s)) continue;
      // The joint's own reaction is stored from the side of its first body, so a joint between two
      // subsystems is written by one of them only. A joint with both ends in this subsystem passes
      // through both branches.
      if (c->isubs1 == s) {
        if (TSimJoint* sj = c->SimJoint())
          JointReaction(*sj, c->isubsParent(), c->isubs1, c->isubs2, c->JointIndex, c->ibody1, c->ibody2, c->Force,
                        c->centerMoment[1]);
        if (TSimCustomBody* b1 = BodyOf(c->isubs1, c->ibody1)) {
          b1->RForce = b1->RForce.add(c->Force);
          b1->RMoment = b1->RMoment.sub(c->centerMoment[0]);
        }
      }
      if (c->ibody2 > 0 && c->isubs2 == s)
        if (TSimCustomBody* b2 = BodyOf(c->isubs2, c->ibody2)) {
          b2->RForce = b2->RForce.sub(c->Force);
          b2->RMoment = b2->RMoment.sub(c->centerMoment[1]);
        }
    }
  }
  // The sequence holds one-based joint numbers, with slot 0 unused. It must run from the outer
  // bodies toward the base, because a child's reaction has to be complete before it is added to
  // its parent.
  for (int k = 1; k <= S.BodyCount() && size_t(k) < S.BodySequence.size(); ++k) {
    const int jn = S.BodySequence[size_t(k)];
    if (jn < 1 || jn > S.SimJointList.Count()) continue;
    TSimJoint& j = *S.SimJointList.Get(jn - 1);
    TSimCustomBody* c = S.ArrayOfBody.GetItem(j.jBody2);
    if (!c) continue;
    if (j.jBody1 != 0)
      if (TSimCustomBody* p = S.ArrayOfBody.GetItem(j.jBody1)) {
        p->RForce = p->RForce.add(c->RForce);
        // The child's force also turns the parent about its centre: with the centres (1,0,0) apart
        // and a force of (0,0,10), the added moment is (0,-10,0).
        p->RMoment = p->RMoment.add(c->RMoment).add(Centre(*c).sub(Centre(*p)).x(c->RForce));
      }
    if (Method > 0) JointReaction(j, s, s, s, jn, j.jBody1, j.jBody2, c->RForce, c->RMoment);
  }
}

// Each stage finishes for the whole model before the next begins, because a cut joint can carry
// loads between subsystems. Articulated-body accelerations, used with a single subsystem, must be
// ready before BodyReactions reads them. The element-parallel solver takes no part in this pass.
void TMainObject::ComputeAllForces() {
  if (SolverMode == ElementParallelSolverMode) return;
  ForEachSubsystem([](TSimSubsystem& ss) { ss.Refresh(); });
  if (SimSubsystemCount() == 1 && sim::ModelUsesArticulatedBodies()) sim::ComputeArticulatedAccelerations();
  ForEachSubsystem([](TSimSubsystem& ss) { TreeJointLoads(ss); });
  ForEachSubsystem([&](TSimSubsystem& ss) { CutJointLoads(ss); });
  ForEachTree([&](TTreeInfo& t) {
    for (int p = 1; p <= t.NSubsTree; ++p)
      if (TSimSubsystem* ss = t.Subsystem(p)) BodyReactions(*ss, t.Method());
  });
}

void TMainObject::ComputeAllForcesSubs(int isubs) {
  if (SolverMode == ElementParallelSolverMode) return;
  TSimSubsystem* ss = sim::GetSimSubsystem(isubs);
  if (!ss) return;
  // Runs the same stages for one subsystem. Cut joints listed in other subsystems but acting on
  // this one enter with the forces and centre moments they already hold. Without a tree, Method 0
  // is passed and the reactions of the tree joints are not stored.
  ss->Refresh();
  TreeJointLoads(*ss);
  CutJointLoads(*ss);
  BodyReactions(*ss, ss->ssTreeInfo ? ss->ssTreeInfo->Method() : 0);
}

void TMainObject::ComputeCloseContact(int itree, bool Recalc) {
  (void)itree;
  // The state as found: coordinates, velocities and their predicted copies.
  struct TSaved {
    TSimSubsystem* ss;
    std::vector<double> x, v, px, pv;
  };
  std::vector<TSaved> saved;
  auto copy = [](numerics::VectRPtr p, int n) {
    std::vector<double> r;
    if (p)
      for (int j = 1; j <= n; ++j) r.push_back(p[j]);
    return r;
  };
  // Counterpart of copy: r[0] goes back to p[1]. A null vector was saved as an empty one and
  // therefore writes nothing back.
  auto back = [](numerics::VectRPtr p, const std::vector<double>& r) {
    if (p)
      for (size_t j = 0; j < r.size(); ++j) p[int(j) + 1] = r[j];
  };
  ForEachSubsystem([&](TSimSubsystem& ss) {
    const int n = ss.VarCount();
    saved.push_back({&ss, copy(ss.xss[1], n), copy(ss.xss[2], n), copy(ss.IntegrSet.pred_[1], n),
                     copy(ss.IntegrSet.pred_[2], n)});
  });
  auto evaluate = [&] {
    for (int t = 1; TreeList && t <= TreeList->Count(); ++t) {
      TTreeInfo& tree = *TreeList->Get(t - 1);
      if (tree.DataSource) tree.DataSource->KinemCalculation = 1;
      ComputeTreeEquations(false, t);
    }
  };
  // The bodies are placed in the zero configuration and evaluated there, so that the poses
  // recorded below and the detected attachments do not depend on the current state.
  ForEachSubsystem([](TSimSubsystem& ss) { PutZeroConfiguration(ss); });
  SetMOPredictorMode(false);
  evaluate();
  ForEachSubsystem([&](TSimSubsystem& ss) {
    ss.Refresh();
    for (int b = 1; b <= ss.BodyCount(); ++b)
      if (TSimCustomBody* body = ss.ArrayOfBody.GetItem(b)) {
        body->Ri0Body0 = body->GetRi0Body();
        body->Ai0Body0 = body->GetAi0Body();
      }
    // The contact list is walked from its end, so that deleting an entry does not shift those
    // still to be visited.
    if (Recalc) {
      // Points-plane contacts that lost their input element leave the list.
      for (int k = ss.PointsPlaneList.Count() - 1; k >= 0; --k)
        if (auto* e = dynamic_cast<TSimBasicElement*>(ss.PointsPlaneList.Get(k)); e && !e->Parent)
          ss.PointsPlaneList.Delete(k);
      // Springs, air springs and linear force elements that find their
      // attachment themselves take it from the zero configuration.
      ForEachSelfAttaching(ss, [](auto& e) { e.AutoComputeGeometry(); });
    }
  });
  // Has to run before the saved state returns, while the bodies still stand in the zero
  // configuration.
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject); m && m->GetNeedAutoDetection())
    ForEachSubsystem([](TSimSubsystem& ss) { ss.ComputeAutoDetection(); });
  for (TSaved& s : saved) {
    back(s.ss->xss[1], s.x);
    back(s.ss->xss[2], s.v);
    back(s.ss->IntegrSet.pred_[1], s.px);
    back(s.ss->IntegrSet.pred_[2], s.pv);
  }
  RefreshPosition(false);
  // Point sets in close contact take their plane from the start positions.
  if (Recalc)
    if (const auto& recalc = SimElementClasses().PointSetCloseContact)
      ForEachSubsystem([&](TSimSubsystem& ss) {
        for (TObject* o : ss.PointsPlaneList)
          if (o) recalc(*o);
      });
  // Evaluates the trees a second time, so that their kinematics belong to the restored state and
  // not to the zero configuration.
  SetMOPredictorMode(false);
  evaluate();
  if (FEMBushingOffset) {
    // The FEM offsets of the bushings come with the bushing elements.
  }
}

bool TMainObject::CloseContactPresented() const {
  bool found = false;
  for (int s = 1; s <= SimSubsystemCount() && !found; ++s)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(s)) ForEachSelfAttaching(*ss, [&](auto&) { found = true; });
  return found;
}

void TMainObject::ComputeJointCoordinates(bool CorrectAngles) {
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(s))
      for (TSimJoint* j : ss->SimJointList)
        if (j) j->ComputeJointCoordinates(CorrectAngles, 6);
}

// Packs the acceleration vector at uncut fictitious joints that use a quaternion; without such a
// vector it does nothing.
void PackSubsystemPredictor(TSimSubsystem& Subsystem) {
  const numerics::VectRPtr acc = Subsystem.IntegrSet.accVec;
  if (!acc) return;
  const int n = std::min(Subsystem.JointCount(), Subsystem.SimJointList.Count());
  for (int i = 1; i <= n; ++i) {
    const TSimJoint* j = Subsystem.SimJointList.Get(i - 1);
    if (!j || j->sJointType != model::jtFictitious || j->sJointCut || !j->Quaternion) continue;
    // One-based place of the dependent quaternion coordinate within the joint's own block:
    // iqdepend 12 with sCoorIndex 8 gives 4. The check below skips a joint whose place lies
    // outside its block or whose block runs past the subsystem's coordinates.
    const int dependent = j->Quaternion->iqdepend - j->sCoorIndex;
    if (dependent < 1 || dependent > j->sNDOF() || j->sCoorIndex + j->sNDOF() > Subsystem.SizeCount()) continue;
    PackFictitiousEntries(acc, j->sCoorIndex, j->sNDOF(), dependent);
  }
}

// ---------------------------------------------------------------- time functions

void ComputeTimeFunctions(TTreeInfo& Tree, double t) {
  for (int s = 1; s <= Tree.NSubsTree; ++s) {
    TSimSubsystem* ss = Tree.Subsystem(s);
    if (!ss) continue;
    // Scratch variables for the calls below; nothing here reads them afterwards. List entries that
    // are neither rod joints nor driven coordinates are passed over.
    double x = 0, v = 0, a = 0;
    for (TObject* o : ss->tFileFuncList) {
      if (auto* rod = dynamic_cast<model::TRodJoint*>(o))
        rod->ValueForSolver(t, x, v, a);
      else if (auto* driven = dynamic_cast<model::TETttrt*>(o))
        driven->ValueForSolver(t, x, v, a);
    }
  }
}

}  // namespace zq::sim
