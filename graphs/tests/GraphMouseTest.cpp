// The mouse modes of a graph window driven as a person drives them (press,
// move with the buttons held, release, wheel), the cross cursor and the
// selection frame on the screen image, and the pictures a window gives
// away.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "base/FileDialogs.h"
#include "base/RegistryPaths.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/base/CusGrWin.h"
#include "graphs/tests/TestWindow.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/MouseInput.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using zq::graphs::testing::Window;
namespace t = zq::ui::testing;

namespace {

// A window whose paint box is 400 x 300 (plot 355 x 270) showing X 0..10,
// Y -5..5.
std::unique_ptr<TZQCustomGraphs> Plot() {
  auto w = Window(400, 300);
  t::ShowAndActivate(*w);
  w->XAxis->SetRanges(0, 10, false);
  w->YAxis->SetRanges(-5, 5, false);
  w->Redraw();
  return w;
}

// The pixel of a point of the axes.
TPoint Pixel(TZQCustomGraphs& W, double X, double Y) {
  int x, y;
  W.RealToScreen(X, Y, x, y);
  return {x, y};
}

TPoint Real(TZQCustomGraphs& W, int X, int Y, double& RX, double& RY) {
  W.CoordFromClientToReal(X, Y, RX, RY);
  return {X, Y};
}

bool SameImage(TBitmap& A, TBitmap& B) {
  A.Canvas().Flush();
  B.Canvas().Flush();
  return A.Image().convertToFormat(QImage::Format_RGB32) == B.Image().convertToFormat(QImage::Format_RGB32);
}

TEST(GraphMouse, RightDragZoomsFromTheRangeOfThePress) {
  auto w = Plot();
  TPaintBox& pb = *w->PaintBox;
  double rx, ry;
  Real(*w, 100, 150, rx, ry);
  t::MousePress(pb, mbRight, {}, 100, 150);
  EXPECT_EQ(w->Mode(), gaFrameZoom);
  t::MouseMoveTo(pb, {ssRight}, 150, 150);
  // 50 px to the right: 1 + 0.02 * 50 = 2, about the start point; Y stays.
  EXPECT_NEAR(w->XAxis->Delta(), 5, 1e-9);
  EXPECT_NEAR(w->YAxis->Delta(), 10, 1e-12);
  const double lo = w->XAxis->Min(), hi = w->XAxis->Max();
  EXPECT_NEAR(Pixel(*w, rx, ry).X, 100, 1);
  t::MouseMoveTo(pb, {ssRight}, 180, 150);
  EXPECT_NEAR(w->XAxis->Delta(), 10 / 2.6, 1e-9);
  t::MouseMoveTo(pb, {ssRight}, 150, 150);
  EXPECT_EQ(w->XAxis->Min(), lo);
  EXPECT_EQ(w->XAxis->Max(), hi);
  // Upwards narrows Y as well; leftwards widens X.
  t::MouseMoveTo(pb, {ssRight}, 75, 100);
  EXPECT_NEAR(w->XAxis->Delta(), 10 * 1.5, 1e-9);
  EXPECT_NEAR(w->YAxis->Delta(), 10 / 2.0, 1e-9);
  EXPECT_NEAR(Pixel(*w, rx, ry).X, 100, 1);
  EXPECT_NEAR(Pixel(*w, rx, ry).Y, 150, 1);
  EXPECT_TRUE(w->ActionMadeChanges);
  t::MouseRelease(pb, mbRight, {}, 75, 100);
  EXPECT_EQ(w->Mode(), gaMouseMove);
  // A move without the right button ends a zoom left behind.
  t::MousePress(pb, mbRight, {}, 100, 150);
  t::MouseMoveTo(pb, {}, 120, 150);
  EXPECT_EQ(w->Mode(), gaMouseMove);
}

TEST(GraphMouse, PanMovesThePictureWithThePointer) {
  auto w = Plot();
  TPaintBox& pb = *w->PaintBox;
  double rx, ry;
  Real(*w, 200, 100, rx, ry);
  t::MousePress(pb, mbLeft, {}, 200, 100);
  EXPECT_EQ(w->Mode(), gaFrameMove);
  for (int k = 1; k <= 5; ++k) t::MouseMoveTo(pb, {ssLeft}, 200 + 10 * k, 100 + 6 * k);
  const TPoint p = Pixel(*w, rx, ry);
  EXPECT_NEAR(p.X, 250, 1);
  EXPECT_NEAR(p.Y, 130, 1);
  EXPECT_NEAR(w->XAxis->Delta(), 10, 1e-9);  // a pan keeps both spans
  EXPECT_NEAR(w->YAxis->Delta(), 10, 1e-9);
  t::MouseRelease(pb, mbLeft, {}, 250, 130);
  EXPECT_EQ(w->Mode(), gaMouseMove);

  // With Ctrl the first move decides the axis for the rest of the drag; Ctrl
  // with a left press pans where objects cannot be selected.
  const double x0 = w->XAxis->Min(), y0 = w->YAxis->Min();
  t::MousePress(pb, mbLeft, {ssCtrl}, 200, 100);
  EXPECT_EQ(w->Mode(), gaFrameMove);
  t::MouseMoveTo(pb, {ssLeft, ssCtrl}, 202, 120);
  t::MouseMoveTo(pb, {ssLeft, ssCtrl}, 260, 125);
  EXPECT_EQ(w->XAxis->Min(), x0);
  EXPECT_NE(w->YAxis->Min(), y0);
  t::MouseRelease(pb, mbLeft, {ssCtrl}, 260, 125);
}

TEST(GraphMouse, MarginDragStaysWithinAQuarterOfThePaintBox) {
  auto w = Plot();
  TPaintBox& pb = *w->PaintBox;
  t::MousePress(pb, mbLeft, {}, 29, 150);  // 1 px left of the left border
  EXPECT_EQ(w->Mode(), gaBorderMove);
  t::MouseMoveTo(pb, {ssLeft}, 49, 150);
  EXPECT_EQ(w->OfsLeft(), 50);
  t::MouseMoveTo(pb, {ssLeft}, 98, 150);
  EXPECT_EQ(w->OfsLeft(), 99);  // 400 div 4 - 1
  t::MouseMoveTo(pb, {ssLeft}, 140, 150);
  EXPECT_EQ(w->OfsLeft(), 99);
  t::MouseRelease(pb, mbLeft, {}, 140, 150);
  EXPECT_EQ(w->Mode(), gaMouseMove);

  // The bottom margin: 0 < m < 300 div 4.
  const int bottom = 300 - w->OfsBottom();
  t::MousePress(pb, mbLeft, {}, 200, bottom);
  EXPECT_EQ(w->Mode(), gaBorderMove);
  t::MouseMoveTo(pb, {ssLeft}, 200, bottom - 30);
  EXPECT_EQ(w->OfsBottom(), 45);
  t::MouseMoveTo(pb, {ssLeft}, 200, bottom + 20);
  EXPECT_EQ(w->OfsBottom(), 45);
  t::MouseRelease(pb, mbLeft, {}, 200, bottom + 20);
}

TEST(GraphMouse, ShiftDragZoomsToTheFrame) {
  auto w = Plot();
  TPaintBox& pb = *w->PaintBox;
  double x1, y1, x2, y2;
  Real(*w, 100, 50, x1, y1);
  Real(*w, 200, 150, x2, y2);
  ASSERT_EQ(w->ScaleCount(), 0);
  t::MousePress(pb, mbLeft, {ssShift}, 100, 50);
  EXPECT_EQ(w->Mode(), gaFrameSelect);
  EXPECT_TRUE(w->tbFrameSelect->Down());
  t::MouseMoveTo(pb, {ssLeft, ssShift}, 150, 100);
  t::MouseMoveTo(pb, {ssLeft, ssShift}, 200, 150);
  EXPECT_FALSE(t::RenderToPng(*w, "graph_window_frame_selection").empty());
  t::MouseRelease(pb, mbLeft, {ssShift}, 200, 150);
  EXPECT_EQ(w->Mode(), gaMouseMove);
  EXPECT_FALSE(w->tbFrameSelect->Down());
  EXPECT_DOUBLE_EQ(w->XAxis->Min(), x1);
  EXPECT_DOUBLE_EQ(w->XAxis->Max(), x2);
  EXPECT_DOUBLE_EQ(w->YAxis->Min(), y2);
  EXPECT_DOUBLE_EQ(w->YAxis->Max(), y1);
  EXPECT_EQ(w->ScaleCount(), 2);  // the view before and after

  // The tool button starts a selection; a second click cancels it.
  w->tbFrameSelect->Click();
  EXPECT_EQ(w->Mode(), gaFrameSelect);
  EXPECT_TRUE(w->tbFrameSelect->Down());
  w->tbFrameSelect->Click();
  EXPECT_EQ(w->Mode(), gaMouseMove);
  EXPECT_FALSE(w->tbFrameSelect->Down());

  // The caller's handlers see the frame.
  int changes = 0, ends = 0;
  w->StartFrameSelect(nullptr, [&](TObject*, int, int, int, int) { ++changes; },
                      [&](TObject*, int X1, int Y1, int X2, int Y2) {
                        ++ends;
                        EXPECT_EQ(X1, 60);
                        EXPECT_EQ(Y1, 70);
                        EXPECT_EQ(X2, 90);
                        EXPECT_EQ(Y2, 95);
                      });
  t::MousePress(pb, mbLeft, {}, 60, 70);
  t::MouseMoveTo(pb, {ssLeft}, 90, 95);
  t::MouseRelease(pb, mbLeft, {}, 90, 95);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ends, 1);
}

TEST(GraphMouse, WheelZoomsAboutThePointUnderThePointer) {
  auto w = Plot();
  TPaintBox& pb = *w->PaintBox;
  double rx, ry;
  Real(*w, 120, 80, rx, ry);
  t::MouseWheel(pb, 120, {}, 120, 80);
  EXPECT_NEAR(w->XAxis->Delta(), 10 / 1.24, 1e-9);
  EXPECT_NEAR(w->YAxis->Delta(), 10 / 1.24, 1e-9);
  EXPECT_NEAR(Pixel(*w, rx, ry).X, 120, 1);
  EXPECT_NEAR(Pixel(*w, rx, ry).Y, 80, 1);
  t::MouseWheel(pb, -240, {ssCtrl, ssShift}, 120, 80);
  EXPECT_NEAR(w->XAxis->Delta(), 10 / 1.24 * 1.48, 1e-9);
  EXPECT_EQ(w->ScaleCount(), 0);  // no history entry

  // Outside the paint box nothing happens.
  const double before = w->XAxis->Delta();
  bool handled = true;
  w->FormMouseWheel(w.get(), {}, 120, pb.ClientToScreen({-5, 80}), handled);
  EXPECT_FALSE(handled);
  w->FormMouseWheel(w.get(), {}, 120, pb.ClientToScreen({120, 301}), handled);
  EXPECT_FALSE(handled);
  w->FormMouseWheel(w.get(), {}, 0, pb.ClientToScreen({120, 80}), handled);
  EXPECT_EQ(w->XAxis->Delta(), before);

  // With equal scales only X is narrowed directly; Y follows.
  w->SetSquare(true);
  const double ratio = w->YAxis->Delta() / w->XAxis->Delta();
  t::MouseWheel(pb, 120, {}, 200, 150);
  EXPECT_NEAR(w->YAxis->Delta() / w->XAxis->Delta(), ratio, 1e-9);
}

TEST(GraphMouse, CrossCursorDrawnAndErasedRestoresTheScreenImage) {
  auto w = Plot();
  w->Redraw();
  TBitmap before = w->ScreenImage();
  t::MouseMoveTo(*w->PaintBox, {}, 150, 120);
  EXPECT_FALSE(w->CrossHidden());
  EXPECT_EQ(w->CrossX(), 150);
  EXPECT_EQ(w->PaintBox->Cursor(), crNone);
  EXPECT_FALSE(SameImage(w->ScreenImage(), before));
  EXPECT_FALSE(t::RenderToPng(*w, "graph_window_cross").empty());
  t::MouseMoveTo(*w->PaintBox, {}, 180, 140);
  w->HideCrossCursor();
  EXPECT_TRUE(w->CrossHidden());
  EXPECT_TRUE(SameImage(w->ScreenImage(), before));
  EXPECT_TRUE(SameImage(w->ScreenImage(), w->Buffer()));
  // On the border band the pointer takes a splitter shape, outside the arrow.
  t::MouseMoveTo(*w->PaintBox, {}, 30, 100);
  EXPECT_EQ(int(w->PaintBox->Cursor()), -14);
  t::MouseMoveTo(*w->PaintBox, {}, 200, 14);
  EXPECT_EQ(int(w->PaintBox->Cursor()), -15);
  t::MouseMoveTo(*w->PaintBox, {}, 5, 5);
  EXPECT_EQ(w->PaintBox->Cursor(), crDefault);
}

// A recording that wants every frame and keeps their sizes.
struct TFrameRecorder : TZQCustomGraphs::IAnimationWriter {
  bool Due = true;
  std::vector<std::pair<int, int>>* Sizes;
  explicit TFrameRecorder(std::vector<std::pair<int, int>>* S) : Sizes(S) {}
  bool NeedOneMoreFrame() override { return Due; }
  void AddFrame(TBitmap& Frame) override { Sizes->push_back({Frame.Width(), Frame.Height()}); }
  void Stop() override {}
  void ShowSettingsWindow() override {}
};

class GraphPictures : public zq::testing::BaseTest {};

TEST_F(GraphPictures, FileBitmapAndFrames) {
  LoadShippedStrings();
  auto w = Window(527, 291);
  t::ShowAndActivate(*w);
  w->XAxis->SetRanges(0, 3, false);
  w->Redraw();
  std::unique_ptr<TBitmap> direct = w->GetBitmap(pf32bit);
  ASSERT_EQ(direct->Width(), 527);
  ASSERT_EQ(direct->Height(), 291);

  // The file the save dialog chose holds the same picture.
  TScriptedResponder r;
  const std::string file = Home.Dir + "/shot.bmp";
  r.AnswerFile(file);
  w->miFile->Click();
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].FileName, "zq_plots_snapshot");
  TBitmap saved;
  ASSERT_TRUE(saved.LoadFromFile(file));
  EXPECT_TRUE(SameImage(saved, *direct));

  // A file that cannot be written (a folder has its name) is reported with
  // its path.
  std::filesystem::create_directory(Home.Dir + "/taken.bmp");
  r.AnswerFile(Home.Dir + "/taken.bmp");
  r.AnswerMessage(mrYes);  // overwrite
  w->miFile->Click();
  ASSERT_EQ(r.Messages.size(), 2u);
  EXPECT_EQ(r.Messages[1].Type, platform::mtError);
  EXPECT_NE(r.Messages[1].Text.find(Home.Dir + "/taken.bmp"), std::string::npos) << r.Messages[1].Text;

  // Frames have even sizes; without a due frame nothing is drawn.
  std::vector<std::pair<int, int>> sizes;
  auto* rec = new TFrameRecorder(&sizes);
  w->AnimationWriter.reset(rec);
  w->AddOneMoreFrameToVideoFile();
  rec->Due = false;
  w->AddOneMoreFrameToVideoFile();
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], std::make_pair(526, 290));

  // Inside an update bracket the direct picture still draws, the clipboard
  // copy does not.
  w->BeginUpdate();
  w->SetBackColor(clYellow);
  std::unique_ptr<TBitmap> yellow = w->GetBitmap(pf24bit);
  EXPECT_EQ(yellow->Canvas().Pixel(200, 150), clYellow);
  w->CopyToClipboardAsPicture();
  TBitmap copied;
  ASSERT_TRUE(Clipboard().GetBitmap(copied));
  EXPECT_NE(copied.Canvas().Pixel(200, 150), clYellow);
  w->EndUpDate();
  w->tbCopyToClipboard->Click();
  ASSERT_TRUE(Clipboard().GetBitmap(copied));
  EXPECT_EQ(copied.Canvas().Pixel(200, 150), clYellow);

  // The model's folder is gone: the dialog opens in the working directory.
  base::RegWriteString(std::string(base::EditionKey) + "\\WorkingDirectory", Home.Dir);
  base::ActiveProjectDirectory = Home.Dir;
  base::ActiveProjectName = "deleted";
  base::LastDialogDirectory.clear();
  r.CancelFile();
  w->miFile->Click();
  ASSERT_EQ(r.FileRequests.size(), 3u);
  EXPECT_EQ(r.FileRequests[2].InitialDir, Home.Dir);
  EXPECT_EQ(r.FileRequests[2].FileName, "zq_plots_snapshot");
  // A new window records into that working directory too (not into "/"
  // of an empty model path).
  base::ActiveProjectDirectory.clear();
  base::ActiveProjectName.clear();
  auto fresh = Window(100, 80);
  EXPECT_EQ(static_cast<TAnimationWriter*>(fresh->AnimationWriter.get())->DirectoryForSaving(), Home.Dir);
  base::ActiveProjectDirectory.clear();
  base::ActiveProjectName.clear();
}

}  // namespace
