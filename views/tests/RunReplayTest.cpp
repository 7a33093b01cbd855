// The frames of a run read back for playing: the sample pendulum's link
// turns about its pivot at the origin, so in every frame its origin stays
// there and its centre of mass 0.5 away, starting 120 degrees from hanging
// (0.25 above the pivot); the frames come at about the output step. The
// file holds single-precision values. A model without a result file is
// refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/Responder.h"
#include "views/tests/support/RunPlayer.h"
#include "views/tests/support/RunReplay.h"
#include "views/tests/RunSample.h"

using namespace zq;
using namespace zq::views;

TEST(RunReplay, FramesOfTheSamplePendulum) {
  std::string log;
  const std::string dir = sample::SampleRunDirectory(log);
  ASSERT_FALSE(dir.empty()) << log;
  TRunReplay replay;
  std::string error;
  ASSERT_TRUE(ReadRunReplay(dir, replay, error)) << error;
  ASSERT_NE(replay.Model, nullptr);
  ASSERT_GE(replay.Frames.size(), 40u);
  EXPECT_NEAR(replay.Frames.front().Time, 0, 1e-12);
  EXPECT_NEAR(replay.Frames[1].Time - replay.Frames[0].Time, 0.01, 0.001);
  EXPECT_NEAR(replay.Frames.back().Time, 0.5, 0.02);
  for (size_t k = 1; k < replay.Frames.size(); ++k) EXPECT_GT(replay.Frames[k].Time, replay.Frames[k - 1].Time);
  for (const TRunFrame& f : replay.Frames) {
    ASSERT_EQ(f.Bodies.size(), 1u) << f.Time;
    const TBodyPlacement& link = f.Bodies[0];
    EXPECT_EQ(link.Body->Name(), "Link");
    EXPECT_NEAR(link.Position.abs(), 0, 1e-6) << f.Time;
    const TVector3 centre = link.Position.add(link.Orientation.mul_v(TVector3(0, 0, -0.5)));
    EXPECT_NEAR(centre.abs(), 0.5, 1e-6) << f.Time;
    // A rotation: orthonormal columns.
    const TMatrix3 i = link.Orientation.T().mul(link.Orientation);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(i[r][c], r == c ? 1 : 0, 1e-9);
  }
  const TBodyPlacement& first = replay.Frames.front().Bodies[0];
  EXPECT_NEAR(first.Position.add(first.Orientation.mul_v(TVector3(0, 0, -0.5)))[3], 0.25, 1e-6);
  // The link falls: its centre is lower at the end than at the start.
  const TBodyPlacement& last = replay.Frames.back().Bodies[0];
  EXPECT_LT(last.Position.add(last.Orientation.mul_v(TVector3(0, 0, -0.5)))[3], 0.2);

  // The player steps through the frames and wraps round; without OpenGL it
  // draws nothing but keeps its state.
  {
    ui::TScriptedResponder responder;
    TRunPlayerWindow w(nullptr, replay);
    EXPECT_EQ(w.FrameCount(), int(replay.Frames.size()));
    EXPECT_GT(w.CharactSize(), 0);
    EXPECT_EQ(w.StatusBar->PanelText(0), "t = 0.000 s");
    w.NextFrame();
    EXPECT_EQ(w.FrameIndex(), 1);
    EXPECT_EQ(w.StatusBar->PanelText(0), "t = " + FloatToStrF(replay.Frames[1].Time, ffFixed, 15, 3) + " s");
    EXPECT_EQ(w.StatusBar->PanelText(1), "2 / " + std::to_string(w.FrameCount()));
    w.SetFrame(w.FrameCount() - 1);
    w.NextFrame();
    EXPECT_EQ(w.FrameIndex(), 0);
    w.SetFrame(100000);
    EXPECT_EQ(w.FrameIndex(), w.FrameCount() - 1);
    w.tbtnPlay->Click();
    EXPECT_TRUE(w.Playing());
    w.tbtnPlay->Click();
    EXPECT_FALSE(w.Playing());
    // A drag with the left button turns the camera by the rotation style;
    // the release ends it, and undo brings the camera back.
    const TMatrix3 before = w.AViewR;
    w.PaintBoxMouseDown(w.PaintBox, ui::mbLeft, {ui::ssLeft}, 100, 100);
    EXPECT_TRUE(w.RotationMode());
    w.PaintBoxMouseMove(w.PaintBox, {ui::ssLeft}, 110, 95);
    const TMatrix3 turned = DragTurn(int(w.fMouseRotationStyle), before, -10, 5, 0.01, true);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(w.AViewR[i][j], turned[i][j], 1e-15);
    w.PaintBoxMouseUp(w.PaintBox, ui::mbLeft, {}, 110, 95);
    EXPECT_FALSE(w.RotationMode());
    w.tbtnUndoClick(w.tbtnUndo);
    EXPECT_EQ(w.AViewR, before);
    // The cursor shows the drag the keys choose.
    EXPECT_EQ(int(w.PaintBox->Cursor()), ccRotate);
    uint16_t shift = ui::VK_SHIFT;
    w.FormKeyDown(&w, shift, {ui::ssShift});
    EXPECT_EQ(int(w.PaintBox->Cursor()), ccZoom);
    w.FormKeyUp(&w, shift, {});
    EXPECT_EQ(int(w.PaintBox->Cursor()), ccRotate);
    // The right button does not drag.
    w.PaintBoxMouseDown(w.PaintBox, ui::mbRight, {ui::ssRight}, 100, 100);
    EXPECT_FALSE(w.RotationMode());
  }
  FreeRunReplay(replay);

  // A copy of the model without its result file.
  namespace fs = std::filesystem;
  const fs::path bare = fs::path(dir).parent_path() / "Bare" ;
  fs::create_directories(bare);
  fs::copy_file(fs::path(dir) / "input.dat", bare / "input.dat", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(ReadRunReplay(bare.string(), replay, error));
  // Message 388 with the file's path.
  EXPECT_NE(error.find("Cannot read the file " + (bare / "Bare.xva").string()), std::string::npos) << error;
  EXPECT_NE(error.find("no result file"), std::string::npos) << error;
  EXPECT_FALSE(ReadRunReplay((fs::path(dir).parent_path() / "Nowhere").string(), replay, error));
  EXPECT_NE(error.find("no model directory"), std::string::npos) << error;
}
