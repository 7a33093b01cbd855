/*
 * Turns a stored run into a list of timed body placements. ReadRunReplay opens the model, then
 * reads the result file frame by frame; each read leaves its time and coordinates in the shared
 * simulation state, from which TakePlacements computes positions and orientations before the next
 * read replaces them. Once the model is open, a failed read frees it again, while success leaves
 * it open until FreeRunReplay is called.
 */
#include "views/tests/support/RunReplay.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/eom/TreeEquations.h"

namespace zq::views {

namespace {

// The bodies' placements from the coordinates the frame put into the trees.
void TakePlacements(TRunFrame& Frame) {
  // Trees and subsystems are numbered from 1, the bodies within a subsystem from 0.
  for (int t = 1; t <= sim::TreeCount; ++t) {
    sim::TTreeInfo* tree = sim::GetTreeInfo(t);
    if (!tree || !tree->DataSource) continue;
    // The flag belongs to the shared data source, so its previous value is put back after this one
    // evaluation.
    const int32_t kinem = tree->DataSource->KinemCalculation;
    tree->DataSource->KinemCalculation = 1;  // positions and velocities only
    sim::ComputeTreeEquations(false, t);
    tree->DataSource->KinemCalculation = kinem;
  }
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
    if (!ss) continue;
    for (int b = 0; b < ss->ArrayOfBody.Count(); ++b) {
      auto* body = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(b));
      // A simulation body without a model body is left out, so Bodies can be shorter than the
      // simulation's own list and its indices need not match.
      if (!body || !body->ParentBody) continue;
      // The simulation's matrix has the body's axes as its rows.
      Frame.Bodies.push_back(TBodyPlacement{body->ParentBody, body->GetRi0Body(), body->GetAi0Body().T()});
    }
  }
}

// Message 388 with the result file's path (its English text without the
// string file).
std::string UnreadableResult(const std::string& Path) {
  const std::string text = base::LocalisedStrings(388);
  return text.empty() ? "Cannot read the file " + Path + ", or its time is out of range."
                      : Format(text, {Path});
}

}  // namespace

bool ReadRunReplay(const std::string& ModelDir, TRunReplay& Replay, std::string& Error) {
  Replay = TRunReplay{};
  if (!sim::BatchRunHooks.OpenModel) {
    Error = "the simulation model's services are not installed";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(ModelDir, ec)) {
    Error = ModelDir + ": no model directory";
    return false;
  }
  if (!sim::BatchRunHooks.OpenModel(ModelDir, Error)) {
    if (Error.empty()) Error = ModelDir + ": the model cannot be opened";
    return false;
  }
  Replay.Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  std::filesystem::path dir = std::filesystem::path(ModelDir).lexically_normal();
  // With a trailing slash the last component is empty: "runs/car/" becomes "runs/car", which gives
  // "runs/car/car.xva".
  if (dir.filename().empty()) dir = dir.parent_path();
  Replay.ResultFile = (dir / (dir.filename().string() + ".xva")).string();
  if (!std::filesystem::exists(Replay.ResultFile, ec)) {
    Error = UnreadableResult(Replay.ResultFile) + " (no result file: run the model first)";
    FreeRunReplay(Replay);
    return false;
  }
  if (sim::OpenResultFileForReading(Replay.ResultFile) != 0 || !sim::XvaFile) {
    Error = UnreadableResult(Replay.ResultFile);
    FreeRunReplay(Replay);
    return false;
  }
  // The frame length depends on the number format stored in the file, so the layout can only be
  // built once the file is open.
  const sim::TModelXvaFrame layout(!sim::XvaFile->IsDouble());
  const int64_t length = layout.FrameLayout().Length();
  const int64_t frames = sim::XvaFile->FrameCount(length);
  for (int64_t i = 0; i < frames; ++i) {
    int count = 0;
    // A failed read ends the loop but keeps the frames already collected; only a replay with none
    // counts as an error.
    if (sim::MainObject->ReadObjectXVA(count, Replay.ResultFile) != 0) break;
    TRunFrame frame;
    frame.Time = sim::MainObject->GetMOTime();
    TakePlacements(frame);
    Replay.Frames.push_back(std::move(frame));
    if (!sim::XvaFile) break;  // a frame that did not read closed the file
  }
  sim::CloseRunResultFile();
  if (Replay.Frames.empty()) {
    Error = UnreadableResult(Replay.ResultFile) + " (no frame of the model)";
    FreeRunReplay(Replay);
    return false;
  }
  return true;
}

void FreeRunReplay(TRunReplay& Replay) {
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  Replay.Model = nullptr;
}

}  // namespace zq::views
