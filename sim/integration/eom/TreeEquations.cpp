/*
 * Runs the subsystems' library routines, for one tree or for the whole model. Within a tree, each
 * subsystem gets its parameters, cleared accelerations and equations in turn, and a caught
 * exception is reported before the loop moves on. The matrices of numeric subsystems are corrected
 * in a second pass, after the equations loop.
 */
#include "sim/integration/eom/TreeEquations.h"

#include <exception>
#include <string>

#include "base/Messages.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

namespace {

// The code is stored before the message is shown, so it is already set if showing the message
// raises.
void Report(int Code, const std::string& Detail) {
  SimulationErrorCode = Code;
  base::ShowSimulationError(Code, Detail, 1);
}

}  // namespace

void ComputeTreeEquations(bool Predicted, int itree) {
  TTreeInfo* found = GetTreeInfo(itree);
  if (!found) return;
  TTreeInfo& tree = *found;
  for (int s = 1; s <= tree.NSubsTree; ++s) {
    TSimSubsystem* ss = tree.Subsystem(s);
    if (!ss) continue;
    const int d = ss->ssIndex;
    if (tree.DataSource && tree.DataSource->KinemCalculation == 1) {
      bool failed = false;
      try {
        SubsParCalc(tree.Time(), d, SubsIdentifiers(d));
      } catch (const std::exception&) {
        failed = true;
      }
      if (failed) Report(221, SimulationModelName + "C");
    }
    // Carries the subsystem index in and the outcome out: subsystem 3 passes 3, and a returned -2
    // or -1 selects one of the 220 reports below.
    int status = d;
    bool failed = false;
    try {
      IntegrRec& in = ss->IntegrSet;
      if (tree.DataSource) tree.DataSource->APredVector = in.accVec;
      // Zeroed so that no value from an earlier evaluation remains when the equations run.
      if (in.accVec)
        for (int i = 1; i <= ss->SizeCount(); ++i) in.accVec[i] = 0;
      SubsAllCalc(Predicted ? in.pred_[1] : ss->xss[1], Predicted ? in.pred_[2] : ss->xss[2], status, tree._GAlpha(),
                  tree._GAlpha2());
    } catch (const std::exception&) {
      failed = true;
    }
    // Reported outside the guarded calls: an unattended run raises the
    // report itself, which is not a failure of the library.
    if (failed)
      Report(222, "Al" + SimulationModelName);
    else if (status == -2)
      Report(220, "TimeFuncCalc");
    else if (status == -1)
      Report(220, "ForceFuncCalc");
  }
  // The joint matrices of numeric equations into global axes.
  for (int s = 1; s <= tree.NSubsTree; ++s)
    if (TSimSubsystem* ss = tree.Subsystem(s); ss && ss->NumericEquations()) ss->CorrectSMatrix();
}

// Takes each subsystem's own time instead of a tree's, and lets an exception from a routine reach
// the caller.
void ParCalcAllSubsystems() {
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = GetSimSubsystem(i)) SubsParCalc(ss->sTime, i, SubsIdentifiers(i));
}

void UserCalcAllSubsystems(bool Predicted, int Code) {
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = GetSimSubsystem(i);
    if (!ss) continue;
    int result = 0;
    // Only the predicted call has a third vector to hand over; the current-state call passes an
    // empty one.
    if (Predicted)
      SubsUserCalc(ss->IntegrSet.pred_[1], ss->IntegrSet.pred_[2], ss->IntegrSet.dx[3], i, Code, result);
    else
      SubsUserCalc(ss->xss[1], ss->xss[2], numerics::VectRPtr(), i, Code, result);
  }
}

void IdentifiersAllSubsystems() {
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (GetSimSubsystem(i) && SubsLibraryRoutines.HasIdentifiers) (void)SubsLibraryRoutines.HasIdentifiers(i);
}

}  // namespace zq::sim
