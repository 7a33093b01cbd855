/*
 * Brings the model and its animation windows up to date outside a running integration step.
 * RecomputeAndRedraw keeps a fixed order: the parameter routines come before the tree equations,
 * then the subsystems refresh and the step end runs, and drawing comes last so that the windows
 * show the finished state.
 */
#include "simshell/ShellRedraw.h"

#include "platform/Application.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"

namespace zq::simshell {

std::function<void(void* Sender)> AnimationWindowsRepaintHook;

void RepaintAnimationWindows() {
  sim::ResultWindows().RepaintAnimationWindows();
  if (AnimationWindowsRepaintHook) AnimationWindowsRepaintHook(nullptr);
}

void RecomputeAndRedraw() {
  const platform::TCursor saved = platform::ScreenCursor();
  platform::SetScreenCursor(platform::crHourGlass);
  struct TRestore {
    platform::TCursor Cursor;
    ~TRestore() { platform::SetScreenCursor(Cursor); }
  } restore{saved};
  sim::ParCalcAllSubsystems();
  for (int i = 1; i <= sim::TreeCount; ++i) {
    sim::TTreeInfo* tree = sim::GetTreeInfo(i);
    if (!tree || !tree->DataSource) continue;
    // The flag has to be set before the call below, which works on this tree's data.
    tree->DataSource->KinemCalculation = 1;
    sim::ComputeTreeEquations(false, i);
  }
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(s)) ss->Refresh();
  // An installed pass replaces the main object's own method; the two are not both called.
  if (sim::RunModelPasses.AnimStepEnd)
    sim::RunModelPasses.AnimStepEnd();
  else if (sim::MainObject)
    sim::MainObject->AnimStepEnd();
  RepaintAnimationWindows();
}

void SendUserCalcMessage(int Code) { sim::NotifySubsystems(Code); }

}  // namespace zq::simshell
