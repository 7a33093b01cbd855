/*
 * Reports to a caller's visitor, one hook at a time and in a fixed order, the name of each listed
 * shell hook and whether it holds a target at that moment, without calling or changing it.
 */
#include "simshell/ui/ShellHooks.h"

#include "simshell/ConfigText.h"
#include "simshell/ShellRedraw.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/TireContactPoints.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/CurveConstrForm.h"
#include "simshell/ui/IdentControlPage.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntAminWindParForm.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"

namespace zq::simshell {

void VisitSimulationShellHooks(const std::function<void(const char* Name, bool Filled)>& Visit) {
  // The hooks differ in type, so the lambda is generic; the explicit cast is needed because
  // std::function does not convert to bool implicitly when passed as an argument.
  const auto visit = [&](const char* Name, const auto& Hook) { Visit(Name, static_cast<bool>(Hook)); };
  visit("AnimationWindowsRepaintHook", AnimationWindowsRepaintHook);
  visit("ReadTGRVariable", ReadTGRVariable);
  visit("ReadWPFCurve", ReadWPFCurve);
  visit("ReadRPFCurve", ReadRPFCurve);
  visit("CollectTireContactPoints", CollectTireContactPoints);
  // The answer depends on when the visit runs: the destructor of the current TdmSimulation and a
  // non-interactive ReplayModelInWindows both set this hook to null, and it then reports false.
  visit("XVAPauseRequest", XVAPauseRequest);
  // Filled while FitToTheRun measures a run and cleared after that pass, so false is normal
  // outside a replay.
  visit("OnXVAReplayRecord", OnXVAReplayRecord);
  visit("IcfFlexibleBodies", IcfFlexibleBodies);
  visit("TCurveConstrForm::PopupAtMouse", TCurveConstrForm::PopupAtMouse);
  visit("TIdentControlPage::ShowVariable", TIdentControlPage::ShowVariable);
  visit("TIdentControlPage::PopupAtMouse", TIdentControlPage::PopupAtMouse);
  visit("TIdentServiceForm::PopupAtMouse", TIdentServiceForm::PopupAtMouse);
  visit("TIntAminWindParForm::ShowElementList", TIntAminWindParForm::ShowElementList);
  visit("TIntegrationForm::PostCommand", TIntegrationForm::PostCommand);
  visit("TIntegrationForm::OpenTextEditor", TIntegrationForm::OpenTextEditor);
  visit("TSimulationForm::PauseWaitStep", TSimulationForm::PauseWaitStep);
  visit("TSimulationForm::ReturnToEditor", TSimulationForm::ReturnToEditor);
  visit("TrackGeneratorWindow", TrackGeneratorWindow);
  visit("TrajectoryLayerActive", TrajectoryLayerActive);
  visit("TrajectoryPauseRequested", TrajectoryPauseRequested);
  visit("ToggleParticleSelection", ToggleParticleSelection);
}

}  // namespace zq::simshell
