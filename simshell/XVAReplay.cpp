/*
 * Plays a recorded result file back through the model, record by record, in place of an
 * integration. ReplayXVAFile saves the model's state, opens the file and runs PlayOpenFile;
 * CleanUp then restores the state whether the replay finished, was stopped or threw. PlayOpenFile
 * measures the file from its first and last records, rewinds, and for each displayed record
 * computes the trees, writes variables and redraws. PauseXVAReplay can hold the loop from inside.
 * The settings and the pause flag are namespace-wide variables, so other code can change them
 * while messages are processed.
 */
#include "simshell/XVAReplay.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/ProcessInfo.h"
#include "base/Startup.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/rtl/FloatFormat.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimWindows.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"
#include "simshell/ShellRedraw.h"

namespace zq::simshell {

// Records read for each one displayed; values below 1 count as 1.
int XVAReplayStep = 1;
bool XVAPauseRequested = false;
bool XVAReplayForces = false;
bool VariableFilesActive = false;
// Set anew by PrepareResultForces at the start of each replay.
bool ResultForcesNeeded = false;
double ElapsedModelTime = 0;
TXVAPauseRequest XVAPauseRequest;
std::function<void()> OnXVAReplayRecord;

namespace {

enum : int { txtEndOfFile = 199, errCannotOpen = 41, errNoCoordinates = 56 };

// Every tree's equations with the flags set by Set (kinematics, forces ...).
template <class F>
void ForEachTree(F Visit) {
  // Trees are numbered from 1. Those without a data source are passed over, so Visit may use
  // DataSource without a test.
  for (int i = 1; i <= sim::TreeCount; ++i)
    if (sim::TTreeInfo* tree = sim::GetTreeInfo(i); tree && tree->DataSource) Visit(*tree, i);
}

// The flag stays set in the tree after the computation, so callers that use 1 and then 0 leave it
// at 0.
void KinematicsOfEveryTree(int32_t Flag) {
  ForEachTree([&](sim::TTreeInfo& Tree, int i) {
    Tree.DataSource->KinemCalculation = Flag;
    sim::ComputeTreeEquations(false, i);
  });
}

// An installed pass takes the place of the main object's method; with neither, nothing happens.
// The three functions below choose in the same way.
void ModelRunStarts(bool Start) {
  if (sim::RunModelPasses.SimulationStarts)
    sim::RunModelPasses.SimulationStarts(Start);
  else if (sim::MainObject)
    sim::MainObject->SimulationStarts(Start);
}

void ModelAnimStepEnd() {
  if (sim::RunModelPasses.AnimStepEnd)
    sim::RunModelPasses.AnimStepEnd();
  else if (sim::MainObject)
    sim::MainObject->AnimStepEnd();
}

void ModelAccelerations() {
  if (sim::RunModelPasses.ComputeAccelerations)
    sim::RunModelPasses.ComputeAccelerations();
  else if (sim::MainObject)
    sim::MainObject->ComputeAccelerations();
}

void ModelAllForces() {
  if (sim::RunModelPasses.ComputeAllForces)
    sim::RunModelPasses.ComputeAllForces();
  else if (sim::MainObject)
    sim::MainObject->ComputeAllForces();
}

// The time is kept in two places, and both are written so that ModelTimeNow gives the same answer
// with or without a main object.
void SetModelTime(double t) {
  if (sim::MainObject) sim::MainObject->SetMOTime(t);
  sim::ModelTime = t;
}

// The error's message (logged in unattended runs, where it does not raise
// out of the replay).
void ReportError(int Code, const std::string& Detail) {
  sim::ShowSimulationError(Code, Detail);
  try {
    base::ShowSimulationError(Code, Detail, 1);
  } catch (const base::EZQExceptionWithMessage&) {
  }
}

// The next record into the model; the reader's error (39) when it cannot be
// read (its message is shown by the reader, logged in unattended runs).
int ReadRecord(int& Length, const std::string& FileName) {
  // A missing file or model counts as a read error, so callers need to test only for a nonzero
  // result.
  if (!sim::XvaFile || !sim::MainObject) return sim::XvaReadError;
  try {
    return sim::MainObject->ReadObjectXVA(Length, FileName);
  } catch (const base::EZQExceptionWithMessage&) {
    return sim::XvaReadError;
  }
}

double ModelTimeNow() { return sim::MainObject ? sim::MainObject->GetMOTime() : sim::ModelTime; }

// The replay's state that the clean-up puts back.
struct TReplayState {
  bool Started = false;         // the model's run was started (step 12)
  bool EndTimeReplaced = false;
  double EndTime = 0;
  std::vector<int> Methods;     // every tree's method before the replay
  std::unique_ptr<base::TProcessIndicator> Process;
};

// Runs after every replay whose file was opened, also one that failed halfway. The saved state is
// restored before the kinematics are computed from it, and the trees get their methods back before
// the final redraw, which then shows the model as it stood before the replay.
void CleanUp(TReplayState& S) {
  SetModelTime(0);
  SendUserCalcMessage(70);
  sim::RestoreStateSnapshot(1, true);
  KinematicsOfEveryTree(1);
  KinematicsOfEveryTree(0);
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(s)) ss->Refresh();
  sim::CloseRunResultFile();
  if (S.Process) S.Process->Close();
  S.Process.reset();
  ForEachTree([&](sim::TTreeInfo& Tree, int i) {
    if (size_t(i - 1) < S.Methods.size()) Tree.SetMethod(S.Methods[size_t(i - 1)]);
  });
  sim::ResultReplay = false;
  // The stop is announced only if the start was, so a replay that failed while measuring the file
  // sends neither.
  if (S.Started) ModelRunStarts(false);
  S.Started = false;
  RecomputeAndRedraw();
  sim::ResultWindows().FinishRecordedAnimations();
  // An error code left by the replay would otherwise remain set after it.
  sim::SimulationErrorCode = 0;
  if (S.EndTimeReplaced) sim::Tout = S.EndTime;
  S.EndTimeReplaced = false;
}

// The file can be opened for reading.
bool CanOpen(const std::string& FileName) {
  std::ifstream f(FileName, std::ios::binary);
  return bool(f);
}

// The progress, retried while the window refuses it.
void ShowProgress(base::TProcessIndicator& P, int Percent, double Time, double Cpu) {
  // At most 100 attempts, one straight after the other; after that the position is left as it is.
  // The text below is outside the try block, so its exceptions reach the caller.
  for (int attempt = 0; attempt < 100; ++attempt) {
    try {
      P.SetPBPosition(Percent);
      break;
    } catch (...) {
    }
  }
  P.SetSubProcess("t = " + FloatToStrF(Time, ffFixed, 15, 4) + " s, CPU " + FloatToStrF(Cpu, ffFixed, 15, 2) + " s");
}

// Steps 3 to 13 of a replay whose file is open; the error code.
int PlayOpenFile(const std::string& FileName, bool NoEndPause, TReplayState& S) {
  KinematicsOfEveryTree(1);
  KinematicsOfEveryTree(0);
  SendUserCalcMessage(60);
  SendUserCalcMessage(61);
  int n = 0;
  ForEachTree([&](sim::TTreeInfo& Tree, int) {
    for (int32_t s : Tree.ISubsTree)
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(s)) n += ss->VarCount();
    S.Methods.push_back(Tree.Method());
    Tree.SetMethod(1);
  });
  // Without coordinates there is nothing a record could be read into.
  if (n == 0) {
    ReportError(errNoCoordinates, {});
    return errNoCoordinates;
  }
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(s)) ss->RemoveCutGearing();
  // The first record gives the record length (with the reactions and the
  // contact points), the last one the end time.
  int length = 3 * n + 1;
  if (ReadRecord(length, FileName) != 0) return sim::XvaReadError;
  const int64_t records = sim::XvaFile->FrameCount(length);
  // Frames are numbered from 0, so the last of 200 is 199.
  sim::XvaFile->SeekFrame(records - 1, length);
  S.EndTime = sim::Tout;
  // A separate copy, so that reading the last record cannot change the length used for the rewind.
  int last = length;
  if (ReadRecord(last, FileName) != 0) return sim::XvaReadError;
  sim::Tout = ModelTimeNow();
  S.EndTimeReplaced = true;

  // Reading the first and last records has changed the model, so it goes back to the stored state
  // before the run starts.
  sim::RestoreStateSnapshot(1, true);
  ElapsedModelTime = 0;
  SetModelTime(0);
  sim::TreeRun(1).t_loc = 0;
  try {
    S.Process = base::CreateProcessIndicator();
    if (S.Process) {
      S.Process->SetProcessText(FileName);
      S.Process->SetMax(100);
      S.Process->Show();
    }
  } catch (...) {
    // The indicator is optional: if it cannot be made or shown, the replay goes on without it.
    S.Process.reset();
  }
  // The process info table shows the model time and the real time.
  if (base::IProcessInfoTable* table = base::OpenProcessInfoTable()) table->SetMode(1);
  const double cpuStart = base::GetTickSeconds();
  if (VariableFilesActive && results::GlobalResultList && !results::GlobalResultList->RewriteFiles(false))
    return 0;

  ModelRunStarts(true);
  S.Started = true;
  sim::XvaFile->SeekFrame(0, length);
  int64_t read = 0;
  bool interrupted = false;
  // One pass reads a group of records and displays the last of them. With 10 records and a step of
  // 3, records 3, 6 and 9 are displayed; the fourth pass reads record 10, finds no more and goes
  // on to the end message without drawing it.
  while (read < records && !interrupted) {
    bool atEnd = false;
    for (int k = 0; k < std::max(1, XVAReplayStep); ++k) {
      if (read >= records) {
        atEnd = true;
        break;
      }
      ++read;
      // Set afresh for every record, because the reader may change it.
      int count = 3 * n + 1;
      if (ReadRecord(count, FileName) != 0) return sim::XvaReadError;
    }
    if (!atEnd) {
      ForEachTree([&](sim::TTreeInfo& Tree, int i) {
        Tree.ClearForceArray();
        Tree.DataSource->MassMatrixCalculation = 0;
        Tree.DataSource->ForcesCalculation = 0;
        // First pass: kinematics only, with the mass matrix and forces switched off and the force
        // array emptied.
        Tree.DataSource->KinemCalculation = 1;
        sim::ComputeTreeEquations(true, i);
      });
      if (XVAReplayForces)
        ForEachTree([&](sim::TTreeInfo& Tree, int i) {
          // Second pass, only when forces are wanted: the tree's forces are computed and then
          // enter its equations with the kinematics switched off. The force flag is cleared again
          // afterwards.
          Tree.TreeComputeForces(i, -1);
          Tree.DataSource->ForcesCalculation = 1;
          Tree.DataSource->KinemCalculation = 0;
          sim::ComputeTreeEquations(true, i);
          Tree.DataSource->ForcesCalculation = 0;
        });
      ForEachTree([](sim::TTreeInfo& Tree, int) { Tree.SingleStepEnd(); });
      ModelAnimStepEnd();
      ModelAccelerations();
      if (ResultForcesNeeded && XVAReplayForces) ModelAllForces();
      if (platform::PeekKeyPressed() || XVAPauseRequested) {
        // The request is used up here, so one request gives one pause.
        XVAPauseRequested = false;
        if (!PauseXVAReplay(false)) {
          // The break leaves the whole replay loop, so the end message is skipped, but the result
          // and variable files are still closed below.
          interrupted = true;
          break;
        }
      }
      if (VariableFilesActive && results::GlobalResultList)
        results::GlobalResultList->AddDataToFile(double(float(ModelTimeNow())));
      SendUserCalcMessage(160);
      platform::ProcessMessages();
      sim::ResultWindows().AddGraphPoints();
      RecomputeAndRedraw();
      sim::TreeRun(1).t_loc = ModelTimeNow();
      sim::ResultWindows().RecordAnimationFrames();
      if (OnXVAReplayRecord) OnXVAReplayRecord();
      // The percentage counts records read, including those not displayed: 50 of 200 gives 25.
      if (S.Process)
        ShowProgress(*S.Process, int(std::lround(double(read) * 100 / double(records))), ModelTimeNow(),
                     base::GetTickSeconds() - cpuStart);
      if (base::IProcessInfoTable* table = base::ProcessInfoTable()) {
        table->SetProgress(int(std::lround(double(read) * 100 / double(records))));
        table->SetSimulationTime(ModelTimeNow());
        table->SetCPUTime(base::GetTickSeconds() - cpuStart);
      }
      ElapsedModelTime += sim::OutputStep;
    }
    // True only in the last pass, so the message appears once. The answer to the pause after it is
    // ignored, as the loop ends anyway.
    if (read >= records && !NoEndPause) {
      base::ShowProgramMessage(base::LocalisedStrings(txtEndOfFile), platform::mtInformation, {platform::mbOK}, 0,
                               false);
      (void)PauseXVAReplay(true);
    }
  }
  sim::CloseRunResultFile();
  if (VariableFilesActive && results::GlobalResultList) results::GlobalResultList->CloseFiles();
  return 0;
}

}  // namespace

// Holds the replay until the pause hook returns, and answers false when the hook gives 0, which
// means stop. Without a hook the answer stays 1 and the replay goes on at once. The pause flag is
// true for the whole wait and false afterwards.
bool PauseXVAReplay(bool AtEnd) {
  XVAPauseRequested = true;
  // While paused, a body picked in a trajectory window shows its
  // information.
  sim::ResultWindows().PrepareWindowsForRun(true, false);
  int answer = 1;
  try {
    // The pause window takes the user's input as it comes.
    platform::TReleasedInputScope typing;
    if (XVAPauseRequest) answer = XVAPauseRequest(AtEnd);
  } catch (...) {
    // The flag and the windows are put back before the exception goes on, since the lines after
    // the block are not reached.
    XVAPauseRequested = false;
    sim::ResultWindows().PrepareWindowsForRun(false, false);
    throw;
  }
  XVAPauseRequested = false;
  sim::ResultWindows().PrepareWindowsForRun(false, false);
  if (base::IProcessInfoTable* table = base::ProcessInfoTable()) table->ShowRunning(true);
  return answer != 0;
}

void PrepareResultForces() {
  ResultForcesNeeded =
      sim::IntegrationFunctions.ForcesInResultWindows ? sim::IntegrationFunctions.ForcesInResultWindows() : false;
  // The switch is only turned on here; it is not turned off when the forces are not needed.
  if (ResultForcesNeeded && sim::MainObject) sim::MainObject->MOCutForcesCalculation = true;
}

int ReplayXVAFile(const std::string& FileName, bool NoEndPause) {
  // Taken before anything is changed, because both PlayOpenFile and CleanUp return to this
  // snapshot.
  sim::StoreStateSnapshot(1);
  sim::ResultReplay = true;
  SetModelTime(0);
  PrepareResultForces();
  if (!sim::MainObject || !CanOpen(FileName)) {
    // The two early returns do not pass through CleanUp, so they clear the replay flag themselves.
    sim::ResultReplay = false;
    ReportError(errCannotOpen, FileName);
    return errCannotOpen;
  }
  int opened = sim::XvaReadError;
  try {
    opened = sim::OpenResultFileForReading(FileName);
  } catch (const base::EZQExceptionWithMessage&) {
  }
  if (opened != 0) {
    sim::ResultReplay = false;
    return sim::XvaReadError;
  }
  // The replay flag may have been cleared by the reader; it holds for the
  // whole replay.
  sim::ResultReplay = true;
  // Declared outside the try block so that CleanUp can still read it after an exception.
  TReplayState state;
  int code = 0;
  bool failed = false;
  try {
    // A key pressed in the windows while the replay plays pauses it: the
    // loop looks for one at every displayed record.
    platform::THeldInputScope keys;
    code = PlayOpenFile(FileName, NoEndPause, state);
  } catch (...) {
    failed = true;
  }
  // A failure inside the replay still leaves the model as it was.
  try {
    // Has its own try block, so an exception during the clean-up is reported like one in the
    // replay instead of leaving this function.
    CleanUp(state);
  } catch (...) {
    failed = true;
  }
  sim::ResultReplay = false;
  // An exception takes precedence over any code returned by the replay.
  if (failed) {
    ReportError(errCannotOpen, FileName);
    return errCannotOpen;
  }
  return code;
}

}  // namespace zq::simshell
