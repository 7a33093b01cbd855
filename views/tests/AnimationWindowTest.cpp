// The animation window without OpenGL: its settings record against a
// committed fixture and read back, the reading cases of the record, the
// update lock, the graphics-type buttons, the registry value of the camera
// step, the report of a canvas that cannot draw, and the icon images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "model/elements/ParameterLists.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "base/ui/IconsUnit.h"
#include "views/AnimationWindow.h"
#include "views/LabelledIcons.h"

using namespace zq;
using namespace zq::views;

namespace {

// Gives each test a fresh responder, the localised strings from the source tree and a screen scale
// of 1. The responder is a member, so it outlives the windows that are locals of a test body.
class AnimationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    base::ScreenScaleX = base::ScreenScaleY = 1;
  }
  // The scales are globals, and the test framework runs this even after a failed ASSERT, so a
  // scaled test cannot change the positions seen by the next one.
  void TearDown() override { base::ScreenScaleX = base::ScreenScaleY = 1; }

  // Ends the last line with a newline too, so searches can begin and end with one and thereby
  // match whole lines.
  static std::string Record(TAnimationWindow& W) {
    TStringList lines;
    W.SaveParameters(lines);
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
    return text;
  }
  // Reads the statements after the record's header into the window; the
  // reader's error code.
  static int Read(TAnimationWindow& W, const std::string& Statements) {
    auto reader = base::TReadUtil::CreateFromString(Statements);
    std::string s;
    W.ReadDriver->ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  // Text without a newline comes back whole, because npos + 1 wraps to 0.
  static std::string Body(const std::string& Rec) { return Rec.substr(Rec.find('\n') + 1); }

  ui::TScriptedResponder responder;
};

}  // namespace

TEST_F(AnimationWindowTest, ANewWindowWritesTheFixtureAndReadsItBack) {
  TAnimationWindow w(nullptr);
  // Opened as binary so that line ends are not converted and the comparison is byte for byte.
  std::ifstream in(std::filesystem::path(ZQ_TEST_DATA_DIR) / "NewWindow.rec", std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  const std::string rec = Record(w);
  EXPECT_EQ(rec, fixture.str());
  // Read back into a window that differs, written again: the same bytes.
  TAnimationWindow other(nullptr);
  // These changes make the second window differ before reading. A key that is written but ignored
  // on reading would leave one of them in place and show up in the second record.
  other.SetGridType(3);
  other.VectorScales.ScaleF = 7;
  other.CameraView(other.miFront);
  EXPECT_EQ(Read(other, Body(rec)), 0);
  EXPECT_EQ(Record(other), rec);
  EXPECT_EQ(responder.Messages.size(), 0u);
}

TEST_F(AnimationWindowTest, AnOrthographicRecordKeepsItsClipWidthAndTarget) {
  TAnimationWindow w(nullptr);
  // The projection type has to be set first, since switching it puts clipLeft back to 2 and the
  // target to the origin.
  w.GLView->SetProjectionType(ptOrtho);
  w.GLView->clipLeft = 3.5;
  w.GLView->TargetPnt = TVector3(0.25, -1, 2);
  w.SetAxesVisible(false);
  w.SetSmoothing(false);
  w.GLView->SetBackgroundColor(0x123456);
  const std::string rec = Record(w);
  EXPECT_NE(rec.find("\n  axesvisible=false; \n  smoothing=false;\n"), std::string::npos) << rec;
  // The numbers used here are exact in binary, so they can be compared as text and with EXPECT_EQ
  // after reading.
  EXPECT_NE(rec.find("\n  perspective=ortho; clipleft=3.5;\n  tpx=0.25; tpy=-1; tpz=2; \n"), std::string::npos) << rec;
  // The colour is written in decimal: 0x123456 is 1193046.
  EXPECT_NE(rec.find("\n  bgcolor=1193046;\n"), std::string::npos) << rec;
  TAnimationWindow back(nullptr);
  // Confirms that the new window starts in perspective; otherwise finding ptOrtho later would not
  // show that the record was read.
  ASSERT_EQ(back.GLView->ProjectionType(), ptPerspective);
  EXPECT_EQ(Read(back, Body(rec)), 0);
  EXPECT_EQ(back.GLView->ProjectionType(), ptOrtho);
  EXPECT_EQ(back.GLView->clipLeft, 3.5);
  EXPECT_EQ(back.GLView->TargetPnt[1], 0.25);
  EXPECT_FALSE(back.AxesVisible());
  EXPECT_FALSE(back.GetSmoothing());
  EXPECT_EQ(Record(back), rec);
}

// Pins how the reader treats spelling. The key persvective is accepted as it stands, and both it
// with the value yes and an empty perspective value give the orthographic projection. Letter case
// matters in values: FALSE leaves the axes visible and True leaves smoothing off. A negative
// clipleft loses its sign.
TEST_F(AnimationWindowTest, ReadingCasesOfTheRecord) {
  struct Case {
    const char* statement;
    std::function<bool(TAnimationWindow&)> check;
  } cases[] = {
      {"persvective=yes;", [](TAnimationWindow& w) { return w.GLView->ProjectionType() == ptOrtho; }},
      {"perspective=;", [](TAnimationWindow& w) { return w.GLView->ProjectionType() == ptOrtho; }},
      {"axesvisible=FALSE;", [](TAnimationWindow& w) { return w.AxesVisible(); }},
      {"axesvisible=false;", [](TAnimationWindow& w) { return !w.AxesVisible(); }},
      {"smoothing=True;", [](TAnimationWindow& w) { return !w.GetSmoothing(); }},
      {"smoothing=true;", [](TAnimationWindow& w) { return w.GetSmoothing(); }},
      {"clipleft=-2.5;", [](TAnimationWindow& w) { return w.GLView->clipLeft == 2.5; }},
      {"glgraphics=1;", [](TAnimationWindow&) { return true; }},
      {"gridtype=2;", [](TAnimationWindow& w) { return w.GridType() == 2; }},
      {"a21=0.5;", [](TAnimationWindow& w) { return w.AViewR[2][1] == 0.5; }},
      {"scalef=250;", [](TAnimationWindow& w) { return w.VectorScales.ScaleF == 250; }},
      {"caption=Camera 2;", [](TAnimationWindow& w) { return w.Caption() == "Camera 2"; }},
  };
  for (const Case& c : cases) {
    // A window per case keeps one statement's effect from satisfying the check of the next.
    TAnimationWindow w(nullptr);
    EXPECT_EQ(Read(w, c.statement), 0) << c.statement;
    EXPECT_TRUE(c.check(w)) << c.statement;
  }
}

TEST_F(AnimationWindowTest, PositionsFollowTheScreenScale) {
  base::ScreenScaleX = 1.25;
  base::ScreenScaleY = 2;
  TAnimationWindow w(nullptr);
  // The record holds unscaled numbers: left 100 * 1.25 = 125, top 30 * 2 = 60, width 400 * 1.25 =
  // 500 and height 200 * 2 = 400. Saving must divide again, or positions would grow with each save
  // and load.
  EXPECT_EQ(Read(w, "left=100; top=30; width=400; height=200;"), 0);
  EXPECT_EQ(w.Left(), 125);
  EXPECT_EQ(w.Top(), 60);
  EXPECT_EQ(w.OuterWidth(), 500);
  EXPECT_EQ(w.OuterHeight(), 400);
  // The 16 and 39 pixels between outer and client size are taken off after scaling and are not
  // scaled themselves.
  EXPECT_EQ(w.ClientWidth(), 500 - 16);
  EXPECT_EQ(w.ClientHeight(), 400 - 39);
  const std::string rec = Record(w);
  EXPECT_NE(rec.find("\n  left=100; top=30; \n  width=400; height=200; \n"), std::string::npos) << rec;
}

TEST_F(AnimationWindowTest, BadNumbersAndUnknownKeys) {
  TAnimationWindow w(nullptr);
  const TMatrix3 before = w.AViewR;
  const int err = Read(w, "a11=abc;");
  EXPECT_NE(err, 0);
  EXPECT_EQ(w.AViewR[1][1], before[1][1]);  // the field keeps its value
  // ReadParameter gives two separate answers: the result tells whether the key is known, the code
  // whether its value could be read. An unknown key is therefore false with code 0, a bad number
  // true with a code other than 0.
  int32_t code = 0;
  EXPECT_FALSE(w.ReadParameter("nosuchkey", "1", code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(w.ReadParameter("scalev", "x2", code));
  EXPECT_NE(code, 0);
  EXPECT_EQ(w.VectorScales.ScaleV, 1);
  // An unknown key ends the record with an error in the reader.
  EXPECT_NE(Read(w, "gridtype=3; colour=5;"), 0);
  // The statement ahead of the unknown key has already taken effect and is not rolled back.
  EXPECT_EQ(w.GridType(), 3);
}

TEST_F(AnimationWindowTest, UpdateLockAndGraphicsTypeButtons) {
  TAnimationWindow w(nullptr);
  const int start = w.PaintRequests;
  // An EndUpDate without a matching BeginUpDate must leave the level at 0; a level of -1 would
  // upset the next pair.
  w.EndUpDate();
  EXPECT_EQ(w.UpDateLevel, 0);
  // The lock nests: after two begins and one end the level is still 1, so neither FormPaint call
  // counts.
  w.BeginUpDate();
  w.BeginUpDate();
  w.FormPaint();
  w.EndUpDate();
  w.FormPaint();
  EXPECT_EQ(w.PaintRequests, start);
  w.EndUpDate();
  w.FormPaint();
  // Exactly one more, so the last EndUpDate does not request a paint of its own; only the
  // FormPaint after it counts.
  EXPECT_EQ(w.PaintRequests, start + 1);
  w.CanDraw = false;
  w.FormPaint();
  EXPECT_EQ(w.PaintRequests, start + 1);
  w.CanDraw = true;

  EXPECT_EQ(w.GraphicsType(), gtShaded);
  EXPECT_TRUE(w.tbtnShaded->Down());
  // The two buttons are not symmetrical. Clicking the pressed shaded button changes nothing, while
  // clicking the pressed wire frame button goes back to shaded.
  w.tbtnShaded->Click();
  EXPECT_EQ(w.GraphicsType(), gtShaded);
  EXPECT_TRUE(w.tbtnShaded->Down());
  w.tbtnWireFrame->Click();
  EXPECT_EQ(w.GraphicsType(), gtWireFrame);
  EXPECT_TRUE(w.tbtnWireFrame->Down());
  EXPECT_FALSE(w.tbtnShaded->Down());
  w.tbtnWireFrame->Click();
  EXPECT_EQ(w.GraphicsType(), gtShaded);
  EXPECT_TRUE(w.tbtnShaded->Down());
  EXPECT_FALSE(w.tbtnWireFrame->Down());

  // The perspective button and menu item switch the projection both ways.
  EXPECT_TRUE(w.tbtnPerspective->Down());
  w.itProjection->Click();
  EXPECT_EQ(w.GLView->ProjectionType(), ptOrtho);
  EXPECT_FALSE(w.tbtnPerspective->Down());
  w.tbtnPerspective->Click();
  EXPECT_EQ(w.GLView->ProjectionType(), ptPerspective);
  EXPECT_TRUE(w.tbtnPerspective->Down());
  EXPECT_TRUE(w.itProjection->Checked());
}

TEST_F(AnimationWindowTest, GridsAxesStylesAndColours) {
  TAnimationWindow w(nullptr);
  // A grid that is not in the grid list repaints and keeps the type.
  numerics::TOOList grids;
  grids.Add(new model::TGrid);
  grids.Add(new model::TGrid);
  w.SetGridList(&grids);
  model::TGrid stranger;
  const int paints = w.PaintRequests;
  w.SetCurrentGrid(&stranger);
  EXPECT_EQ(w.GridType(), 1);
  EXPECT_GT(w.PaintRequests, paints);
  // Grid types count from 1 and list positions from 0, so the grid at position 1 is type 2.
  w.SetCurrentGrid(static_cast<model::TGrid*>(grids.Get(1)));
  EXPECT_EQ(w.GridType(), 2);
  w.miGridXZ->Click();
  EXPECT_EQ(w.GridType(), 3);
  EXPECT_EQ(w.CurrentGrid(), nullptr);  // the list holds two grids only
  EXPECT_TRUE(w.miGridXZ->Checked());
  // The axes item toggles the axes.
  w.itAxes->Click();
  EXPECT_FALSE(w.AxesVisible());
  w.itAxes->Click();
  EXPECT_TRUE(w.AxesVisible());
  // Selection style by item tag and the rotation style's view and grid.
  w.sItemGabarites->Click();
  EXPECT_EQ(w.SelectionStyle(), ssGabarites);
  // One click sets both the rotation style and the grid: the type goes from 3 to 2.
  w.miRotX->Click();
  EXPECT_EQ(w.fMouseRotationStyle, mrsX);
  EXPECT_EQ(w.GridType(), 2);
  // The background colour dialog sets the view's colour, not the field.
  responder.AnswerColor(0x00FF00);
  // The answer must be given to the responder before the click, which opens the colour dialog and
  // uses it.
  w.BackColor->Click();
  EXPECT_EQ(w.GLView->BackgroundColor(), 0x00FF00);
  EXPECT_EQ(w.BgColor(), 0xFFFFFF);
  // The dialog was offered the window's own field, white, and not the view's colour.
  EXPECT_EQ(responder.ColorRequests, std::vector<ui::TColor>{0xFFFFFF});
  // Store, change, restore.
  TAWinStoreParams p;
  w.StoreParameters(p);
  w.GLView->SetProjectionType(ptOrtho);
  w.CameraView(w.miFront);
  w.RestoreParameters(p);
  EXPECT_EQ(w.GLView->ProjectionType(), ptPerspective);
  EXPECT_EQ(w.AViewR[1][2], p.AviewR[1][2]);
  // The list is declared after the window and so is destroyed before it; detaching it keeps the
  // window from holding a pointer to a dead list.
  w.SetGridList(nullptr);
}

TEST_F(AnimationWindowTest, WithoutOpenGLTheWindowReportsOnceAndStaysUsable) {
  ui::testing::Settle();
  TAnimationWindow w(nullptr);
  w.SetOwnerForm(&w);
  w.Show();
  ui::testing::Settle();
  // Three paints and two clicks give the window several occasions to report that it cannot draw,
  // yet a single message is expected.
  for (int i = 0; i < 3; ++i) w.FormPaint();
  w.itProjection->Click();
  w.tbtnWireFrame->Click();
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, base::LocalisedStrings(916));
  EXPECT_EQ(w.FramesDrawn, 0);
  // Requests go on being counted although no frame is drawn, so the two counters must not be
  // treated as one.
  EXPECT_GT(w.PaintRequests, 3);
  EXPECT_EQ(w.GraphicsType(), gtWireFrame);
  ui::testing::RenderToPng(w, "animation_window_offscreen");
}

TEST_F(AnimationWindowTest, DrawTimeMessageAndClosing) {
  // Allocated with new because the window is freed by closing it at the end of the test.
  auto* w = new TAnimationWindow(nullptr);
  // A value no measurement can give, so the check for 0 or more proves that the click stored a
  // time.
  LastDrawTime = -1;
  w->tbtnDrawTime->Click();
  ASSERT_EQ(responder.Messages.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(responder.Messages[0].Text.rfind("Drawing took ", 0), 0u) << responder.Messages[0].Text;
  EXPECT_NE(responder.Messages[0].Text.find(" ms."), std::string::npos);
  EXPECT_GE(LastDrawTime, 0);
  // A window that must stay alive refuses to close; one that may close is
  // freed.
  w->Show();
  w->CanClose = false;
  w->Close();
  ui::testing::Settle();
  EXPECT_TRUE(w->Visible());
  // Counted while the window still exists; after the second Close, w must not be used, so the list
  // size stands in for it.
  const size_t open = AnimationWindowList().size();
  w->CanClose = true;
  w->Close();
  ui::testing::Settle();
  EXPECT_EQ(AnimationWindowList().size(), open - 1);
}

TEST_F(AnimationWindowTest, WindowListAndRedraw) {
  const size_t before = AnimationWindowList().size();
  {
    // The inner block ends the lives of both windows before the last check, which shows that
    // construction enters a window in the list and destruction takes it out.
    TAnimationWindow a(nullptr), b(nullptr);
    EXPECT_EQ(AnimationWindowList().size(), before + 2);
    const int pa = a.PaintRequests, pb = b.PaintRequests;
    RedrawAnimationWindows();
    EXPECT_EQ(a.PaintRequests, pa + 1);
    EXPECT_EQ(b.PaintRequests, pb + 1);
  }
  EXPECT_EQ(AnimationWindowList().size(), before);
}

TEST_F(AnimationWindowTest, CameraStepIsARegistryValueExceptInBatchRuns) {
  const std::string path = PercentCameraMoveRegistryPath();
  EXPECT_EQ(path, "\\Software\\Kinemorph Lumen\\14\\AnimationWindows\\AnWinPercentCameraMove");
  base::RegWriteInteger(path, 7);
  base::BatchMode = false;
  InitAnimationWindowsUnit();
  EXPECT_EQ(PercentCameraMove, 7);
  ASSERT_NE(PickedVertexPoint, nullptr);
  EXPECT_EQ(PickedVertexPoint->Index, -1);
  // Differs from the 7 read above, so finding 4 in the registry shows that finalising wrote the
  // current step. The default of -1 would reveal a missing value.
  PercentCameraMove = 4;
  FinalizeAnimationWindowsUnit();
  EXPECT_EQ(base::RegReadInteger(path, -1), 4);
  EXPECT_EQ(PickedVertexPoint, nullptr);
  // "/b": neither read nor written, the step is 0.
  base::BatchMode = true;
  InitAnimationWindowsUnit();
  EXPECT_EQ(PercentCameraMove, 0);
  // In a batch run this 9 must not reach the registry, where the 4 of the first half has to
  // remain.
  PercentCameraMove = 9;
  FinalizeAnimationWindowsUnit();
  EXPECT_EQ(base::RegReadInteger(path, -1), 4);
  // BatchMode is a global and would otherwise stay set for the tests that follow.
  base::BatchMode = false;
}

TEST_F(AnimationWindowTest, AViewHostedInAnotherForm) {
  ui::TForm host(nullptr);
  host.SetClientSize(500, 400);
  auto* box = new ui::TGLCanvas(&host);
  box->SetParent(&host);
  box->SetBounds(20, 30, 300, 200);
  TAnimationWindow w(nullptr);
  w.SetViewPort(box);
  w.SetOwnerForm(&host);
  EXPECT_EQ(w.GLView->DrawForm, box);
  EXPECT_EQ(w.PaintBox->Parent(), &host);
  EXPECT_EQ(w.ToolBarButtons->Parent(), &host);
  EXPECT_EQ(w.StatusBar->Parent(), &host);
  EXPECT_EQ(w.ToolBarButtons->Align(), ui::alNone);
  w.FormResize();
  // The bars lie over the paint box; the viewport is what they leave.
  EXPECT_TRUE(w.StatusBar->Visible());
  EXPECT_EQ(w.ToolBarButtons->Top(), 30);
  // The lower edge of the paint box is 30 + 200 = 230, and the status bar ends exactly there.
  EXPECT_EQ(w.StatusBar->Top() + w.StatusBar->Height(), 230);
  // The viewport's bottom is measured upwards from the lower edge of the paint box, so it equals
  // the height of the status bar.
  EXPECT_EQ(w.GLView->vpBottom, w.StatusBar->Height());
  EXPECT_EQ(w.GLView->vpWidth, 300);
  EXPECT_EQ(w.GLView->vpHeight, 200 - w.StatusBar->Height() - w.ToolBarButtons->Height());
  const ui::TRect r = w.GetViewRect();
  // GetViewRect answers in screen coordinates; subtracting the host's client origin makes the
  // checks independent of where the host stands.
  const ui::TPoint origin = host.ClientToScreen({0, 0});
  EXPECT_EQ(r.Left - origin.X, 20);
  EXPECT_EQ(r.Top - origin.Y, 30 + w.ToolBarButtons->Height());
  EXPECT_EQ(r.Bottom - origin.Y, w.StatusBar->Top());
  // A lent view is never freed by the window that borrows it.
  auto* lent = new TObjectView;
  {
    TAnimationWindow borrower(nullptr);
    borrower.SetExternalGLView(lent);
    EXPECT_FALSE(borrower.CanDeleteGLView);
    EXPECT_EQ(borrower.GLView, lent);
  }
  lent->SetViewField(40);  // still alive
  delete lent;
}

TEST_F(AnimationWindowTest, AssignParametersAndStatusPanelDrag) {
  TAnimationWindow a(nullptr), b(nullptr);
  a.CameraView(a.miIzometryXYZ);
  a.GLView->SetProjectionType(ptOrtho);
  a.GLView->TargetPnt = TVector3(1, 2, 3);
  a.GLView->SetBackgroundColor(0x00FF00);
  a.SetCharactSize(4);
  a.SetGridStep(0.25);
  a.SetAxeLength(2, 7);
  a.VectorScales.ScaleM = 3;
  b.AssignParameters(a);
  EXPECT_EQ(b.AViewR[1][1], a.AViewR[1][1]);
  EXPECT_EQ(b.GLView->ProjectionType(), ptOrtho);
  EXPECT_EQ(b.GLView->TargetPnt[3], 3);
  EXPECT_EQ(b.GLView->BackgroundColor(), 0x00FF00);
  EXPECT_EQ(b.CharactSize(), 4);
  EXPECT_EQ(b.GridStep(), 0.25);
  EXPECT_EQ(b.GetAxeLength(2), 7);
  EXPECT_EQ(b.VectorScales, a.VectorScales);

  // Panel 0 follows a drag on the status bar while it stays inside the bar.
  a.StatusBar->SetVisible(true);
  a.StatusBar->SetPanelCount(2, 100);
  a.Show();
  ui::testing::Settle();
  // Pressed at 50 and moved to 80, the mouse has gone 30 pixels, so the panel grows from 100 to
  // 130.
  a.StatusBarMouseDown(a.StatusBar, ui::mbLeft, {}, 50, 5);
  a.StatusBarMouseMove(a.StatusBar, {}, 80, 5);
  EXPECT_EQ(a.StatusBar->PanelWidth(0), 130);
  a.StatusBarMouseMove(a.StatusBar, {}, -60, 5);  // width 0 is refused
  EXPECT_EQ(a.StatusBar->PanelWidth(0), 130);
  a.StatusBarMouseUp(a.StatusBar, ui::mbLeft, {}, -60, 5);
  // After the button is released a move must no longer change the width.
  a.StatusBarMouseMove(a.StatusBar, {}, 10, 5);
  EXPECT_EQ(a.StatusBar->PanelWidth(0), 130);
}

TEST(AnimationWindowIcons, TransparentColourAndHalvedChannels) {
  ui::TBitmap icon;
  icon.SetSize(2, 2);
  icon.Canvas().Brush.Color = ui::RGBColor(200, 100, 50);
  icon.Canvas().FillRect({0, 0, 2, 2});
  std::vector<uint8_t> bytes = IconImageBytes(icon);
  // Four bytes for each of the four pixels and one more at the end, 17 in all.
  ASSERT_EQ(bytes.size(), 2u * 2u * 4u + 1u);
  // The fourth byte of a pixel is 0 where the pixel has the colour of the top left corner. The
  // colour bytes are still filled, halved from 200, 100 and 50.
  for (size_t k = 3; k < 16; k += 4) EXPECT_EQ(bytes[k], 0) << k;  // all the top-left colour
  EXPECT_EQ(bytes[0], 100);
  EXPECT_EQ(bytes[1], 50);
  EXPECT_EQ(bytes[2], 25);
  // One pixel of another colour in the top row: the first row written is
  // the bottom one, so it is the third pixel of the bytes.
  icon.Canvas().SetPixel(1, 0, ui::RGBColor(255, 255, 255));
  bytes = IconImageBytes(icon);
  // With rows stored bottom first, pixel (0, 0) of this 2 x 2 icon has index 2 and (1, 0) has
  // index 3. The first still matches the corner colour, the second gets 127, half of 255 rounded
  // down.
  EXPECT_EQ(bytes[2 * 4 + 3], 0);
  EXPECT_EQ(bytes[3 * 4 + 3], 127);
  EXPECT_EQ(bytes[3 * 4 + 0], 127);
}

// The window's own labelled icons: 29 distinct 16 x 16 tags whose corners
// are left out and whose middle is drawn; the window holds all of them.
TEST(AnimationWindowIcons, TheLabelledIconsAreDistinctTags) {
  std::vector<std::vector<uint8_t>> all;
  for (int i = 0; i < LabelledIconCount; ++i) {
    const ui::TBitmap icon = LabelledIcon(i);
    ASSERT_EQ(icon.Width(), 16) << i;
    ASSERT_EQ(icon.Height(), 16) << i;
    const std::vector<uint8_t> bytes = IconImageBytes(icon);
    EXPECT_EQ(bytes[3], 0) << i;                            // a corner: left out
    EXPECT_EQ(bytes[(8 * 16 + 8) * 4 + 3], 127) << i;       // the middle: drawn
    EXPECT_EQ(bytes[(8 * 16 + 1) * 4 + 3], 127) << i;       // the tag's body
    // Comparing with the icons collected so far covers each pair once.
    for (const auto& other : all) EXPECT_NE(bytes, other) << i;
    all.push_back(bytes);
  }
  EXPECT_EQ(LabelledIconLabel(3), "L");
  EXPECT_EQ(LabelledIconLabel(13), "S");
  EXPECT_EQ(LabelledIconLabel(20), "20");
  // The count itself is the first index past the end: it gives an empty label, and an index of -1
  // gives a bitmap of width 0.
  EXPECT_EQ(LabelledIconLabel(LabelledIconCount), "");
  EXPECT_EQ(LabelledIcon(-1).Width(), 0);
  // The window takes them with the program's pictures.
  ui::TScriptedResponder responder;
  EXPECT_TRUE(TAnimationWindow(nullptr).IconsArray.empty());
  base::TIconsDataModule pictures(nullptr);
  // The global is set only while the window is built, which is when it takes its pictures.
  // Clearing it before the ASSERT keeps a failure from leaving a pointer to the local module.
  base::IconsDataModule = &pictures;
  TAnimationWindow w(nullptr);
  base::IconsDataModule = nullptr;
  ASSERT_EQ(w.IconsArray.size(), size_t(LabelledIconCount));
  EXPECT_EQ(w.IconsArray[3], all[3]);
}
