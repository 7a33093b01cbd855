#pragma once
// The replay of a result file (".xva") through the simulation model: each
// displayed record becomes the model's state, the kinematics (and on
// request the forces) are recomputed, the graph windows get their points,
// the animation windows redraw and record their frames, the variable files
// are written and the process window shows the progress. A key press or a
// pause request pauses the replay; the pause continues it (with a new
// display step) or interrupts it. Afterwards the model is back at the
// state, the time 0 and the end time it had before.

#include <functional>
#include <string>

namespace zq::simshell {

// Records read per displayed record (every XVAReplayStep-th is shown); 1 at
// load, at least 1.
extern int XVAReplayStep;
// A pause is wanted (other windows' pause buttons set it); the replay
// clears it when it pauses.
extern bool XVAPauseRequested;
// Forces are computed during the replay.
extern bool XVAReplayForces;
// The global variable list writes its files during runs and replays.
extern bool VariableFilesActive;
// Result forces are asked by the result windows (PrepareResultForces).
extern bool ResultForcesNeeded;
// Model time covered by the replay so far (one output step per displayed
// record).
extern double ElapsedModelTime;

// The pause window: shown for a pause (AtEnd: at the end of the file, where
// only continuing is offered); answers 1 to continue, 0 to interrupt. The
// windows of the shell install it; while it is empty a pause continues at
// once.
using TXVAPauseRequest = std::function<int(bool AtEnd)>;
extern TXVAPauseRequest XVAPauseRequest;

// Shows the pause window and waits for its answer: true to continue.
// XVAPauseRequested is set while it waits and cleared afterwards.
bool PauseXVAReplay(bool AtEnd);

// Sets ResultForcesNeeded from the result windows and the model's cut-force
// computation with it.
void PrepareResultForces();

// Plays FileName back. With NoEndPause false the end of the file shows text
// 199 and the end pause. 0 when the file was played (to its end or until
// interrupted); otherwise the error reported: 41 for a file that cannot be
// opened or a failure inside the replay, 39 for a file that is not a result
// file or a record that cannot be read, 56 for a model without coordinates.
// The clean-up (state, time 0, end time, replay flag, the model's run end,
// the last redraw, the recorded animations) runs on every path.
int ReplayXVAFile(const std::string& FileName, bool NoEndPause);

// Called once per displayed record after the windows were served (tests and
// frame writers); empty: nothing.
extern std::function<void()> OnXVAReplayRecord;

}  // namespace zq::simshell
