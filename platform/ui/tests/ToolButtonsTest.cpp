// Tool buttons (check, grouped and drop-down styles, down state, hints,
// pictures, press and release), the colour dialog through the responder,
// the screen's cursor table and the status bar's panel widths.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(ToolButtons, StylesDownStateAndEvents) {
  TForm form(nullptr);
  form.SetClientSize(400, 60);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetAlign(alTop);
  TImageList images(&form, 16, 16);
  TBitmap red, blue;
  red.SetSize(16, 16);
  red.Canvas().Brush.Color = clRed;
  red.Canvas().FillRect({0, 0, 16, 16});
  blue.SetSize(16, 16);
  blue.Canvas().Brush.Color = clBlue;
  blue.Canvas().FillRect({0, 0, 16, 16});
  images.Add(red);
  images.Add(blue);
  bar->SetImages(&images);
  TToolButton* plain = bar->AddToolButton("btnPlain", "Plain", tbsButton, 0, 5);
  TToolButton* check = bar->AddToolButton("btnCheck", "Check", tbsCheck, 1);
  TToolButton* g1 = bar->AddToolButton("btnG1", "", tbsCheck);
  TToolButton* g2 = bar->AddToolButton("btnG2", "", tbsCheck);
  g1->Grouped = g2->Grouped = true;
  EXPECT_EQ(form.FindComponent("btnPlain"), plain);
  EXPECT_EQ(plain->Tag, 5);
  EXPECT_EQ(plain->Hint(), "Plain");
  EXPECT_TRUE(plain->ShowHint);
  EXPECT_FALSE(g1->ShowHint);
  EXPECT_EQ(check->ImageIndex(), 1);
  EXPECT_FALSE(plain->Button()->icon().isNull());
  ui::testing::ShowAndActivate(form);

  int clicks = 0;
  plain->OnClick = [&](TObject*) { ++clicks; };
  // A plain button clicked stays up; its down state is the program's.
  ui::testing::MouseClick(*plain);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(plain->Down());
  EXPECT_FALSE(plain->Button()->isChecked());
  plain->SetDown(true);
  EXPECT_TRUE(plain->Button()->isChecked());
  ui::testing::MouseClick(*plain);
  EXPECT_TRUE(plain->Down());
  EXPECT_TRUE(plain->Button()->isChecked());
  // A check button toggles; a grouped one stays down and lets the other up.
  ui::testing::MouseClick(*check);
  EXPECT_TRUE(check->Down());
  ui::testing::MouseClick(*check);
  EXPECT_FALSE(check->Down());
  EXPECT_FALSE(check->Button()->isChecked());
  ui::testing::MouseClick(*g1);
  ui::testing::MouseClick(*g1);
  EXPECT_TRUE(g1->Down());
  ui::testing::MouseClick(*g2);
  EXPECT_TRUE(g2->Down());
  EXPECT_FALSE(g1->Down());
  EXPECT_FALSE(g1->Button()->isChecked());
  // Press and release are reported apart (press-and-hold buttons).
  std::vector<std::string> seen;
  plain->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("down"); };
  plain->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("up"); };
  QTest::mousePress(plain->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(seen, std::vector<std::string>{"down"});
  QTest::mouseRelease(plain->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));
  // Hidden buttons take no room once the bar is arranged.
  const int checkLeft = check->Left();
  plain->Hide();
  bar->SetButtonSize(31, 25);
  EXPECT_EQ(check->Left(), 2);
  EXPECT_EQ(check->Height(), 25);
  EXPECT_EQ(g1->Left(), 2 + 31);
  EXPECT_NE(checkLeft, check->Left());
}

TEST(ColorDialog, TheResponderAnswersOrCancels) {
  TScriptedResponder responder;
  TColorDialog dialog(nullptr);
  dialog.Color = clWhite;
  responder.AnswerColor(clRed);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color, clRed);
  EXPECT_FALSE(dialog.Execute());  // no answer: cancelled, the colour stays
  EXPECT_EQ(dialog.Color, clRed);
  EXPECT_EQ(responder.ColorRequests, (std::vector<TColor>{clWhite, clRed}));
}

TEST(ScreenCursors, NumberedCursorsAreDrawnAndMayBeReplaced) {
  InitWindowingLayer();
  for (TCursor c : {crCross, crHandPoint, crNo, crSizeWE}) EXPECT_TRUE(Screen().CursorKnown(c)) << int(c);
  EXPECT_EQ(QtCursor(crHandPoint).shape(), Qt::PointingHandCursor);
  EXPECT_EQ(QtCursor(crNo).shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(QtCursor(crCross).shape(), Qt::CrossCursor);
  // 1000..1017 are pictures of their own, each different.
  EXPECT_TRUE(Screen().CursorKnown(TCursor(1000)));
  EXPECT_TRUE(Screen().CursorKnown(TCursor(1017)));
  EXPECT_FALSE(Screen().CursorKnown(TCursor(1018)));
  const QCursor a = QtCursor(TCursor(1009)), b = QtCursor(TCursor(1010));
  EXPECT_EQ(a.shape(), Qt::BitmapCursor);
  EXPECT_NE(a.pixmap().toImage(), b.pixmap().toImage());
  EXPECT_EQ(a.hotSpot(), QPoint(15, 15));
  EXPECT_EQ(QtCursor(TCursor(1018)).shape(), Qt::ArrowCursor);
  TBitmap pic;
  pic.SetSize(32, 32);
  pic.Canvas().Brush.Color = clBlue;
  pic.Canvas().FillRect({0, 0, 32, 32});
  Screen().SetCursorImage(TCursor(1009), pic, 3, 4);
  EXPECT_EQ(QtCursor(TCursor(1009)).hotSpot(), QPoint(3, 4));
  Screen().SetCursorImage(TCursor(2001), pic, 0, 0);
  EXPECT_TRUE(Screen().CursorKnown(TCursor(2001)));
}

TEST(StatusBar, PanelWidthsAndMouseEvents) {
  TForm form(nullptr);
  form.SetClientSize(300, 100);
  auto* bar = new TStatusBar(&form);
  bar->SetParent(&form);
  bar->SetPanelCount(2, 80);
  EXPECT_EQ(bar->PanelWidth(0), 80);
  bar->SetPanelWidth(0, 120);
  EXPECT_EQ(bar->PanelWidth(0), 120);
  EXPECT_THROW(bar->SetPanelWidth(2, 5), std::out_of_range);
  ui::testing::ShowAndActivate(form);
  int downs = 0;
  bar->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int) { downs += X == 10; };
  QTest::mousePress(bar->Widget(), Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseRelease(bar->Widget(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(downs, 1);
}

// A wrapping bar at the top of a narrow window puts its buttons in rows
// inside its own width and grows in height; what lies below moves down. As
// the window widens the buttons go back into one row.
TEST(ToolButtons, AWrappingBarPutsItsButtonsInRowsWithinItsWidth) {
  TForm form(nullptr);
  form.SetClientSize(110, 200);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetAlign(alTop);
  bar->SetWrapable(true);
  auto* below = new TPanel(&form);
  below->SetParent(&form);
  below->SetAlign(alClient);
  std::vector<TControl*> items;
  for (int i = 0; i < 3; ++i) items.push_back(bar->AddToolButton("b" + std::to_string(i), "button"));
  auto* gap = new TBevel(&form);
  gap->SetBounds(0, 0, 6, TToolBar::ButtonHeight);
  bar->AddControl(gap);
  items.push_back(gap);
  for (int i = 3; i < 7; ++i) items.push_back(bar->AddToolButton("b" + std::to_string(i), "button"));
  ui::testing::ShowAndActivate(form);
  ASSERT_EQ(bar->Width(), 110);
  // From the left edge (2 px) on: 24 px buttons, the 6 px gap; a row ends
  // where the next item would pass width - 2 = 108.
  struct TPlace {
    int Left, Top;
  };
  const TPlace wrapped[] = {{2, 1}, {26, 1}, {50, 1}, {74, 1}, {80, 1}, {2, 25}, {26, 25}, {50, 25}};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(items[i]->Left(), wrapped[i].Left);
    EXPECT_EQ(items[i]->Top(), wrapped[i].Top);
    EXPECT_LE(items[i]->Left() + items[i]->Width(), bar->Width());
    EXPECT_LE(items[i]->Top() + items[i]->Height(), bar->Height());
  }
  EXPECT_EQ(bar->Height(), 1 + 24 + 24 + 1);
  EXPECT_EQ(below->Top(), bar->Height());

  form.SetClientSize(400, 200);
  ui::testing::Settle();
  ASSERT_EQ(bar->Width(), 400);
  int left = 2;
  for (TControl* c : items) {
    EXPECT_EQ(c->Left(), left);
    EXPECT_EQ(c->Top(), 1);
    left += c->Width();
  }
  EXPECT_EQ(bar->Height(), 1 + 24 + 1);
  EXPECT_EQ(below->Top(), bar->Height());
}
