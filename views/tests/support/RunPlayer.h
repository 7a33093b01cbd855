#pragma once
// The animation window that plays a run: the model's pictures (every body's
// graphic object and the scene's) placed by the bodies' placements of each
// frame of the run's result file, with the model's grid and axes. A timer
// steps through the frames at the pace of the run's time; the play button
// stops and resumes; the status bar shows the frame's time. The camera turns,
// moves and zooms by the window's camera commands, and turns by drags.

#include "views/CopyAnimationWindow.h"
#include "views/tests/support/RunReplay.h"

namespace zq::graphics {
class TGraphicObject;
}

namespace zq::views {

class TRunPlayerWindow : public TCopyAnimationWindow {
  ZQ_CLASS(TRunPlayerWindow, TCopyAnimationWindow)
 public:
  // The replay stays the caller's and must outlive the window.
  TRunPlayerWindow(ui::TComponent* Owner, const TRunReplay& Replay);

  ui::TToolButton* tbtnPlay;
  ui::TTimer* PlayTimer;

  int FrameIndex() const { return fFrame; }
  int FrameCount() const { return int(fReplay.Frames.size()); }
  // Shows frame Index (clamped to the frames) and repaints.
  void SetFrame(int Index);
  bool Playing() const { return PlayTimer->Enabled(); }
  void SetPlaying(bool Value);
  // One timer tick: the next frame, after the last the first again.
  void NextFrame();

  // The time of the frame shown: recordings take their frames by it.
  double CurrentModelTime() const override;
  // The time between the first two frames (0.02 s with fewer).
  double FrameStep() const;

  // The pictures drawn in the last frame (tests).
  int PicturesDrawn = 0;

  void SingleAWindDraw() override;
  // A press of the left or middle button starts a camera drag (the camera
  // stored first) unless it zooms to a point or starts a rubber band.
  void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

 private:
  // Builds the meshes once and sizes the scene: the characteristic size
  // and the camera translation from the extent of the pictures over the run.
  void PrepareScene();
  // The model's scene settings: background and grid colours, axis
  // saturation and lengths, grid step, the rotation style of drags.
  void TakeSceneSettings();
  void DrawPicture(graphics::TGraphicObject& GO, const TVector3& Position, const TMatrix3& Orientation);
  void ShowStatus();
  const TRunReplay& fReplay;
  int fFrame = 0;
};

}  // namespace zq::views
