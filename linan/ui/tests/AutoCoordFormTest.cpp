// The coordinate editor's window on the simulation model: the table and its
// marks, clicks, typed values, the stepping timer, the popup menu, the
// fixation file and the orientation calculator through its hook.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "forms/ElemListFrm.h"
#include "linan/ui/AutoCoordForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::FreeBodyText;

namespace {

const std::string Fixed = "\u25A0", Dependent = "\u25CB", Step = "\u2195";

class AutoCoordWindow : public CoordinateModel {
 protected:
  void TearDown() override {
    delete Form;
    Form = nullptr;
    TAutoCoordForm::PopupAt = OldPopup;
    OrientationCalculator = {};
    CoordinateModel::TearDown();
  }
  TAutoCoordForm& Make() {
    Form = new TAutoCoordForm(nullptr);
    Form->SetClientSize(700, 320);
    return *Form;
  }
  // A click in the middle of a cell, as the grid gives it.
  void Click(int Col, int Row, ui::TMouseButton Button = ui::mbLeft) {
    const ui::TRect r = Form->StringGrid1->CellRect(Col, Row);
    Form->StringGrid1MouseDown(Button, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  TAutoCoordForm* Form = nullptr;
  std::function<void(ui::TPopupMenu*, int, int)> OldPopup = TAutoCoordForm::PopupAt;
};

double X(int i) { return sim::GetSimSubsystem(1)->xss[1][i]; }

}  // namespace

// The free body's table with a fixed translation, a marked Euler parameter
// and the dependent one, as the window shows them.
TEST_F(AutoCoordWindow, TheTableWithFixedMarkedAndDependentRows) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(5)));
  TAutoCoordForm& f = Make();
  ui::testing::ShowAndActivate(f);
  EXPECT_EQ(f.StringGrid1->RowCount(), 8);
  EXPECT_EQ(f.StringGrid1->Cells(colValue, 0), base::LocalisedStrings(406));
  EXPECT_EQ(f.StringGrid1->Cells(colComment, 0), base::LocalisedStrings(408));
  EXPECT_EQ(f.StringGrid1->Cells(colComment, 5), "Free q1");
  EXPECT_DOUBLE_EQ(f.dxValue(), 0.5);
  EXPECT_EQ(f.ceDX->Value(), 0.5);
  EXPECT_FALSE(f.tbtnSteady->Visible()) << "no equilibrium with Euler parameters";
  EXPECT_FALSE(f.PanelCESubs->Visible()) << "a model without subsystems has no picker";

  Click(colFix, 1);
  Click(colStep, 5);
  Click(colFix, 4);
  Click(colStep, 4);
  EXPECT_EQ(f.StringGrid1->Cells(colFix, 1), Fixed);
  EXPECT_EQ(f.StringGrid1->Cells(colStep, 5), Step);
  EXPECT_EQ(f.StringGrid1->Cells(colFix, 4), Dependent);
  EXPECT_EQ(f.StringGrid1->Cells(colStep, 4), "");
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[1], 1);
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[4], 2);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "coordinate_editor_marks").empty());

  // A second click, as the mouse gives it in the table, frees the
  // coordinate; Enter on a mark toggles it too.
  QWidget* viewport = f.StringGrid1->Table()->viewport();
  const ui::TRect cell = f.StringGrid1->CellRect(colFix, 1);
  const QPoint at = viewport->mapFrom(f.StringGrid1->Table(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[1], 0);
  f.StringGrid1->FocusCell(colStep, 5);
  uint16_t key = ui::VK_RETURN;
  f.StringGrid1KeyDown(key);
  EXPECT_EQ(f.StringGrid1->Cells(colStep, 5), "");

  // The popup's switch turns the closing of loops off, in the model too; the
  // next window takes the model's choice.
  f.btnCloseChainsClick();
  EXPECT_FALSE(f.ConstraintsMode());
  EXPECT_FALSE(f.miCloseChains->Checked());
  EXPECT_FALSE(Model->ComputeConstraintsByDrag);
  {
    TAutoCoordForm second(nullptr);
    EXPECT_FALSE(second.ConstraintsMode());
  }
  f.btnCloseChainsClick();
  EXPECT_TRUE(Model->ComputeConstraintsByDrag);

  // Read-only: clicks change nothing, the commands are off.
  f.SetReadOnly(true);
  Click(colFix, 2);
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[2], 0);
  EXPECT_FALSE(f.tbtnPlus->Enabled());
  EXPECT_FALSE(f.miCloseChains->Enabled());
}

// The hint follows the cell under the mouse: the column's text, the row's
// comment in the last column.
TEST_F(AutoCoordWindow, HintsFollowTheCellUnderTheMouse) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TAutoCoordForm& f = Make();
  auto moveTo = [&](int Col, int Row) {
    const ui::TRect r = f.StringGrid1->CellRect(Col, Row);
    f.StringGrid1MouseMove((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  moveTo(colValue, 2);
  EXPECT_EQ(f.StringGrid1->Hint(), base::LocalisedStrings(97));
  moveTo(colFix, 2);
  EXPECT_EQ(f.StringGrid1->Hint(), base::LocalisedStrings(127));
  moveTo(colComment, 3);
  EXPECT_EQ(f.StringGrid1->Hint(), "Guide 1c");
  moveTo(colComment, 0);
  EXPECT_EQ(f.StringGrid1->Hint(), base::LocalisedStrings(99));
}

// A value that is no number: 411, the move refused, the cell kept; a good
// one is taken when the cell is left.
TEST_F(AutoCoordWindow, TypedValuesAreTakenWhenTheCellIsLeft) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  TAutoCoordForm& f = Make();
  ui::TScriptedResponder responder;
  ASSERT_TRUE(f.StringGrid1SelectCell(colValue, 1));
  f.StringGrid1->SetEditText(colValue, 1, "1,5");
  EXPECT_FALSE(f.StringGrid1SelectCell(colValue, 2));
  ASSERT_EQ(responder.Messages.size(), 1u);
  EXPECT_EQ(responder.Messages[0].Text, base::LocalisedStrings(411));
  EXPECT_EQ(f.StringGrid1->Cells(colValue, 1), "1,5");
  EXPECT_NE(X(1), 1.5);

  f.StringGrid1->SetEditText(colValue, 1, "1.5");
  EXPECT_TRUE(f.StringGrid1SelectCell(colComment, 1));
  EXPECT_EQ(X(1), 1.5);
  EXPECT_EQ(f.StringGrid1->Cells(colValue, 1), "1.5");
}

// The stepping buttons run the 30 ms timer while they are held; the test
// drives its ticks.
TEST_F(AutoCoordWindow, HeldButtonsStepThroughTheTimer) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TAutoCoordForm& f = Make();
  Click(colFix, 1);
  Click(colStep, 1);
  const double start = X(1);
  EXPECT_EQ(f.Timer1->Interval(), 30);
  f.tbtnPlus->OnMouseDown(f.tbtnPlus, ui::mbLeft, {}, 1, 1);
  EXPECT_TRUE(f.Timer1->Enabled());
  f.Timer1->Tick();
  f.Timer1->Tick();
  f.tbtnPlus->OnMouseUp(f.tbtnPlus, ui::mbLeft, {}, 1, 1);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_NEAR(X(1) - start, 0.2, 1e-11);
  f.tbtnMinus->OnMouseDown(f.tbtnMinus, ui::mbLeft, {}, 1, 1);
  f.Timer1->Tick();
  f.tbtnMinus->OnMouseUp(f.tbtnMinus, ui::mbLeft, {}, 1, 1);
  EXPECT_NEAR(X(1) - start, 0.1, 1e-11);
  EXPECT_NEAR(X(3), 0.1 * std::cos(X(1)) + std::sqrt(0.09 - std::pow(0.1 * std::sin(X(1)), 2)), 1e-8);
  EXPECT_EQ(f.StatusBar->PanelText(0), base::LocalisedStrings(100) + " = 1");
  // The angular step from its edit, kept to its range.
  f.ceDA->SetValue(0.05);
  f.ceDXExit(f.ceDA);
  EXPECT_EQ(f.daValue(), 0.05);
  f.ceDX->SetValue(-3);
  f.ceDXExit(f.ceDX);
  EXPECT_EQ(f.dxValue(), 1e-10);
  // A tick while chains close does nothing.
  f.Editor.CalculationProcess = true;
  f.MouseEvent = mePlus;
  const double held = X(1);
  f.Timer1Timer();
  EXPECT_EQ(X(1), held);
  f.Editor.CalculationProcess = false;
}

// The popup: the fixation save only with a fixed coordinate, the
// calculator only on an Euler-parameter row, whose set goes to the
// calculator and comes back normalised.
TEST_F(AutoCoordWindow, ThePopupAndTheOrientationCalculator) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(1)));
  TAutoCoordForm& f = Make();
  int popups = 0;
  TAutoCoordForm::PopupAt = [&](ui::TPopupMenu* Menu, int, int) {
    ++popups;
    if (Menu->OnPopup) Menu->OnPopup(Menu);
  };
  Click(colValue, 1, ui::mbRight);
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(f.itSaveFix->Enabled());
  EXPECT_FALSE(f.itCoordinates->Enabled());
  EXPECT_FALSE(f.miReadFixationFromSubsystem->Visible());
  EXPECT_FALSE(f.miSetLocalCoordinateForBeamSubsystem->Visible());
  Click(colFix, 2);
  Click(colValue, 6, ui::mbRight);
  EXPECT_TRUE(f.itSaveFix->Enabled());
  EXPECT_TRUE(f.itCoordinates->Enabled());

  static std::array<double, 8> handed;
  static std::function<void(const std::array<double, 8>&)> accept;
  handed = {};
  accept = nullptr;
  OrientationCalculator.Show = [](const std::array<double, 8>& Q, std::function<void(const std::array<double, 8>&)> A) {
    handed = Q;
    accept = std::move(A);
  };
  static int hidden = 0;
  OrientationCalculator.HideAccept = [] { ++hidden; };
  InstallCoordinateEditorServices();
  f.itCoordinatesClick();
  ASSERT_TRUE(accept);
  EXPECT_EQ(handed[0], 1.0);
  accept({0, 3, 0, 4, 0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(X(4), 0);
  EXPECT_DOUBLE_EQ(X(5), 0.6);
  EXPECT_DOUBLE_EQ(X(7), 0.8);
  EXPECT_EQ(f.StringGrid1->Cells(colValue, 5), "0.6");
  f.Close();
  ui::testing::Settle();
  Form = nullptr;  // freed by its close
  EXPECT_EQ(hidden, 1);
  CoordinateEditorServices() = {};
}

// A fixation saved through the popup's command is read by the next window
// on the model.
TEST_F(AutoCoordWindow, AFixationSavedIsReadByTheNextOpening) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TAutoCoordForm& f = Make();
  Click(colFix, 2);
  ui::TScriptedResponder responder;
  responder.AnswerFile(Model->FixationFileName());
  f.itSaveFixClick();
  ASSERT_TRUE(std::filesystem::exists(Model->FixationFileName()));
  delete Form;
  Form = nullptr;
  sim::GetTreeInfo(1)->ClearCoordIndices(0);
  TAutoCoordForm& next = Make();
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[2], 1);
  EXPECT_EQ(next.StringGrid1->Cells(colFix, 2), Fixed);
  EXPECT_FALSE(ui::testing::RenderToPng(next, "coordinate_editor_crank_slider").empty());

  // Another model's file: 10281, the markers kept.
  std::ofstream(Dir / "other.fix", std::ios::binary) << std::string(7, '\1');
  responder.AnswerFile((Dir / "other.fix").string());
  next.itReadFixClick();
  ASSERT_FALSE(responder.Messages.empty());
  EXPECT_EQ(responder.Messages.back().Text, base::LocalisedStrings(10281));
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[1], 0);
  EXPECT_EQ(sim::GetSimSubsystem(1)->IndxG[2], 1);
}

// The ".xv" buttons go through the file dialogs: saved, changed, read back.
TEST_F(AutoCoordWindow, InitialConditionFilesThroughTheDialogs) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TAutoCoordForm& f = Make();
  ui::TScriptedResponder responder;
  const std::string file = (Dir / "start.xv").string();
  sim::GetSimSubsystem(1)->xss[2][2] = 0.375;
  const double x1 = X(1);
  responder.AnswerFile(file);
  f.btnSaveXvClick();
  ASSERT_TRUE(std::filesystem::exists(file));
  sim::GetSimSubsystem(1)->xss[1][1] = 2;
  sim::GetSimSubsystem(1)->xss[2][2] = 0;
  responder.AnswerFile(file);
  f.btnReadXVClick();
  EXPECT_EQ(X(1), x1);
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[2][2], 0.375);
  EXPECT_EQ(f.StringGrid1->Cells(colVelocity, 2), "0.375");
  EXPECT_EQ(responder.UnansweredFiles, 0);
}

namespace {
ui::TTreeNode* NodeOf(ui::TTreeNode* Node, const void* Data) {
  if (Node->Data == Data) return Node;
  for (int i = 0; i < Node->Count(); ++i)
    if (ui::TTreeNode* n = NodeOf(Node->Item(i), Data)) return n;
  return nullptr;
}
}  // namespace

// A model with an included subsystem: the picker row is shown, and the
// subsystem chosen in its drop-down gets the table of its own coordinates.
TEST_F(AutoCoordWindow, TheSubsystemPickerBindsTheChosenSubsystem) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  auto* trailer = new model::TZQMBSObject;
  trailer->SetName("Trailer");
  Model->AddSubsystem("Trailer", trailer)->OwnsSubSystem = true;
  sim::TSimSubsystem second;
  second.ssIndex = 2;
  second.SetTreeCounts(0, 0, 2, 2);
  second.SubsInitialAllocMem();
  second.Owner = trailer;
  second.xss[1][2] = 0.5;
  sim::SimSubsystems.push_back(&second);
  {
    TAutoCoordForm& f = Make();
    EXPECT_TRUE(f.PanelCESubs->Visible());
    EXPECT_EQ(f.ceSubsystem->Caption(), Model->GetObjectFullName(true));
    f.ceSubsystemButtonClick();
    ASSERT_NE(f.ElemListForm, nullptr);
    ui::TTreeNode* node = nullptr;
    for (int i = 0; !node && i < f.ElemListForm->TreeView1->Count(); ++i)
      node = NodeOf(f.ElemListForm->TreeView1->Roots(i), trailer);
    ASSERT_NE(node, nullptr);
    f.ElemListForm->TreeView1->SetSelected(node);
    bool close = false;
    f.ElemListForm->OnSelectElement(f.ElemListForm->TreeView1, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(f.ZQObject(), trailer);
    ASSERT_EQ(f.StringGrid1->RowCount(), 3);
    EXPECT_EQ(f.StringGrid1->Cells(colIndex, 2), "2.2");
    EXPECT_EQ(f.StringGrid1->Cells(colValue, 2), "0.5");
    EXPECT_EQ(f.StringGrid1->Cells(colComment, 2), "?");
    EXPECT_EQ(f.ceSubsystem->Caption(), trailer->GetObjectFullName(true));
    delete Form;
    Form = nullptr;
  }
  sim::SimSubsystems.pop_back();
  second.SubsInitialFreeMem();
}

// Without an open model (a host may make the window first) the grid is
// empty and off, and the commands do nothing.
TEST_F(AutoCoordWindow, WithoutAModelTheGridIsEmpty) {
  ASSERT_EQ(sim::SimulationModelObject, nullptr);
  TAutoCoordForm& f = Make();
  EXPECT_EQ(f.ZQProblem(), nullptr);
  EXPECT_EQ(f.StringGrid1->RowCount(), 2);
  EXPECT_FALSE(f.StringGrid1->Enabled());
  f.btnPointClick();
  f.Timer1Timer();
  Click(colFix, 1);
  EXPECT_EQ(f.Editor.DataRowCount(), 0);
}
