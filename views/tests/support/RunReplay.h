#pragma once
// The frames of a run read back for playing: the model directory is opened
// into the simulation model, every whole frame of its result file is read,
// and for each frame the bodies' placements are computed from the frame's
// coordinates. The model stays open (its graphic objects are drawn) until
// FreeRunReplay.

#include <string>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::model {
class TBody;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::views {

// A body's placement: a body point p lies at Position + Orientation p.
struct TBodyPlacement {
  model::TBody* Body = nullptr;
  numerics::TVector3 Position{0.0};
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0);
};

struct TRunFrame {
  double Time = 0;
  std::vector<TBodyPlacement> Bodies;
};

struct TRunReplay {
  model::TZQMBSObject* Model = nullptr;  // the open model (not owned)
  std::string ResultFile;
  std::vector<TRunFrame> Frames;
};

// Opens ModelDir and reads its result file "<ModelDir>/<name>.xva" (a run of
// zqrun writes it there). False, with Error set, when the model cannot be
// opened, the file is missing or unreadable, or it holds no whole frame.
// The simulation model's run services must be installed (zqrun's start-up).
bool ReadRunReplay(const std::string& ModelDir, TRunReplay& Replay, std::string& Error);
// Frees the simulation model opened by ReadRunReplay.
void FreeRunReplay(TRunReplay& Replay);

}  // namespace zq::views
