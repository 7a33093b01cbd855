// The input model's coordinate editor window on a four-bar: the grid and
// its drawn marks, the step button held on the timer with the loop kept
// closed (Freudenstein's equation), a value that is no number, the grid
// following a drag, and the window on the CAD coordinates page.

#include "cad/windows/InpAutoCoordForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/LocalisedStrings.h"
#include "cad/windows/CadPages.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/FourBarFixture.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::cad;
using modeltests::kDeg;

namespace {

class InpAutoCoordWindow : public modeltests::TFourBarFixture {
 protected:
  void SetUp() override {
    TFourBarFixture::SetUp();
    ASSERT_TRUE(Open(40 * kDeg));
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    TInpAutoCoordForm::PopupAt = OldPopup;
    TFourBarFixture::TearDown();
  }
  TInpAutoCoordForm& Make() {
    Form = new TInpAutoCoordForm(nullptr);
    Form->SetClientSize(360, 260);
    Form->SetZQObject(&Model);
    return *Form;
  }
  // A click in the middle of a cell, as the grid gives it.
  void Click(int Col, int Row, ui::TMouseButton Button = ui::mbLeft) {
    const ui::TRect r = Form->StringGrid1->CellRect(Col, Row);
    Form->StringGrid1MouseDown(Button, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  TInpAutoCoordForm* Form = nullptr;
  std::function<void(ui::TPopupMenu*, int, int)> OldPopup = TInpAutoCoordForm::PopupAt;
};

TEST_F(InpAutoCoordWindow, HoldingTheStepButtonStepsTheMarkedCrankWithTheLoopClosed) {
  TInpAutoCoordForm& f = Make();
  ui::TStringGrid& g = *f.StringGrid1;
  ASSERT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.Cells(icValue, 0), base::LocalisedStrings(406));
  EXPECT_EQ(g.Cells(icLabel, 0), base::LocalisedStrings(408));
  EXPECT_EQ(g.Cells(icLabel, 4), "RockerPin 1a(cut)");
  EXPECT_EQ(g.Cells(icNumber, 3), "3");
  EXPECT_TRUE(f.tbtnCloseChains->Down());
  EXPECT_EQ(f.Timer1->Interval(), 30);
  int views = 0;
  f.RefreshView = [&](TObject*) { ++views; };

  // The crank fixed and marked by clicks; the rocker marked too but its
  // fix value 2 takes the mark away when drawn.
  Click(icFix, 1);
  Click(icStep, 1);
  Model.iFixArray[2] = 2;
  Click(icStep, 3);
  EXPECT_EQ(f.Editor.DrawnMark(icFix, 3), imNotStepped);
  EXPECT_EQ(f.Editor.Cell(icStep, 3), "");
  EXPECT_EQ(f.Editor.DrawnMark(icFix, 1), imFixed);
  EXPECT_EQ(f.Editor.DrawnMark(icStep, 1), imStep);
  Model.iFixArray[2] = 0;

  f.ToolButton1->OnMouseDown(f.ToolButton1, ui::mbLeft, {}, 1, 1);
  EXPECT_TRUE(f.Timer1->Enabled());
  for (int k = 1; k <= 3; ++k) {
    f.Timer1->Tick();
    EXPECT_NEAR(Angle("CrankPivot"), 40 * kDeg + 0.1 * k, 1e-11) << k;
    EXPECT_NEAR(Loop(), 0, 1e-9) << k;
  }
  f.ToolButton1->OnMouseUp(f.ToolButton1, ui::mbLeft, {}, 1, 1);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(views, 3);
  EXPECT_EQ(g.Cells(icValue, 1), FloatToStrGeneral(Angle("CrankPivot"), 12));
  EXPECT_EQ(f.StatusBar->PanelText(0), base::LocalisedStrings(100) + " = 1");
  // Held down, the other button steps back.
  f.ToolButton3->OnMouseDown(f.ToolButton3, ui::mbLeft, {}, 1, 1);
  f.Timer1->Tick();
  f.ToolButton3->OnMouseUp(f.ToolButton3, ui::mbLeft, {}, 1, 1);
  EXPECT_NEAR(Angle("CrankPivot"), 40 * kDeg + 0.2, 1e-11);
  EXPECT_NEAR(Loop(), 0, 1e-9);
  EXPECT_TRUE(Shown.empty());
  EXPECT_FALSE(ui::testing::RenderToPng(f, "input_coordinate_editor").empty());
}

TEST_F(InpAutoCoordWindow, AValueThatIsNoNumberKeepsTheCellAndADragRewritesTheGrid) {
  TInpAutoCoordForm& f = Make();
  // The value cell of row 2 is active; its text is no number: leaving it
  // is refused with 411.
  ASSERT_TRUE(f.StringGrid1SelectCell(icValue, 2));
  f.StringGrid1->SetCells(icValue, 2, "x1");
  EXPECT_FALSE(f.StringGrid1SelectCell(icValue, 3));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], base::LocalisedStrings(411));
  EXPECT_EQ(f.ActiveRow, 2);
  // A good value is taken when the cell is left.
  f.StringGrid1->SetCells(icValue, 2, "0.25");
  EXPECT_TRUE(f.StringGrid1SelectCell(icValue, 3));
  EXPECT_EQ(f.ActiveRow, 3);

  // A body dragged in a view: the model reports its new coordinates and
  // the grid follows.
  Model.iXArray[0] = 1.25;
  ASSERT_TRUE(Model.OnDragCoordinatesCompute);
  Model.OnDragCoordinatesCompute(&Model);
  EXPECT_EQ(f.StringGrid1->Cells(icValue, 1), "1.25");
  // The loop mode button off and on again: on closes the loop.
  f.tbtnCloseChains->OnClick(f.tbtnCloseChains);
  EXPECT_FALSE(Model.ComputeConstraintsByDrag);
  EXPECT_FALSE(f.tbtnCloseChains->Down());
  Click(icFix, 1);
  f.tbtnCloseChains->OnClick(f.tbtnCloseChains);
  EXPECT_TRUE(Model.ComputeConstraintsByDrag);
  EXPECT_NEAR(Angle("CrankPivot"), 1.25, 1e-12);
  EXPECT_NEAR(Loop(), 0, 1e-9);
}

TEST_F(InpAutoCoordWindow, TheCoordinatesPageHostsItInInputMode) {
  InstallInputCoordinateWindow();
  {
    TCadCoordForm page(nullptr, 0);
    ASSERT_TRUE(page.Window());
    ui::TWinControl* panel = page.Window()->PanelParent();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Parent(), page.PanelData);
    page.SetZQObject(&Model);
    ui::TStringGrid* grid = nullptr;
    for (int i = 0; i < panel->ControlCount() && !grid; ++i) grid = dynamic_cast<ui::TStringGrid*>(panel->Controls(i));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Cells(icLabel, 1), "CrankPivot 1a");
  }
  InputCoordinateWindowFactory() = nullptr;
  EXPECT_FALSE(Model.OnDragCoordinatesCompute) << "the editor let the model's drag event go";
}

}  // namespace
