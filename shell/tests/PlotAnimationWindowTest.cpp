// The plot animation window and its symbolic point inspector: cells typed
// as expressions of the model's identifiers, the identifier window's
// renames, and the profiled-body element whose sections or axis are the
// window's curves.

#include "shell/tools/PlotAnimationWindow.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QTableWidget>

#include <memory>
#include <string>
#include <variant>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "expr/IdentifierNames.h"
#include "forms/DataForm.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/InpAnimationWindow.h"

using namespace zq;
using curves::TCurve;

namespace {

class PlotAnimation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  void SetUp() override {
    expr::IdentifierCheckResult = {};
    Model.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
    W = std::make_unique<shell::TPlotAnimationWindow>(nullptr);
    W->SetDataOwner(&Model);
    Insp = W->Inspector();
    ASSERT_NE(Insp, nullptr);
  }
  void TearDown() override {
    W.reset();
    expr::IdentifierCheckResult = {};
  }
  // A continuum of line nodes appended to the window.
  graphs::TContinuum* Add(const std::vector<std::pair<double, double>>& Nodes, bool Closed = false) {
    auto* c = new graphs::TContinuum();
    W->Continuums->Add(c);
    for (const auto& [x, y] : Nodes) c->Add(new curves::TLine(x, y));
    if (Closed) c->SetClosed(true);
    c->Refresh();
    return c;
  }
  // Types into a cell and leaves the table.
  void Type(int Col, int Row, const std::string& Text) {
    Insp->StringGrid->SetEditText(Col, Row, Text);
    Insp->StringGridExit(Insp->StringGrid);
  }
  static double Volume(graphics::TGraphicElement& E) {
    E.SolidType = graphics::stSolid;
    E.Density = 1;
    double m = 0;
    numerics::TVector3 rc{};
    numerics::TMatrix3 J(0.0);
    E.AddInertia(m, rc, J);
    return m;
  }

  ui::TScriptedResponder Responder;
  model::TZQMBSObject Model;
  std::unique_ptr<shell::TPlotAnimationWindow> W;
  shell::TSymbolicPointInspector* Insp = nullptr;
};

TEST_F(PlotAnimation, TheWindowKeepsTheSymbolicInspector) {
  EXPECT_EQ(W->PltPntInspector, Insp);
  EXPECT_EQ(Insp->PanelInspector->Parent(), W->PanelForInspector);
  EXPECT_EQ(Insp->GetModifiedCell(), &Insp->DataForm()->ModifiedCell);
  const base::AModifiedCell& m = *Insp->GetModifiedCell();
  ASSERT_EQ(m.ExprTypes.size(), 5u);
  const base::TExpressionType kinds[] = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst,
                                         base::etExprNoType, base::etExprNoType};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(m.ExprTypes[size_t(c)], kinds[c]) << c;
  EXPECT_TRUE(m.NumericCols.Contains(1));
  EXPECT_TRUE(m.NumericCols.Contains(2));
  EXPECT_FALSE(Insp->StringGrid->Visible());
  EXPECT_EQ(Insp->btnIdentList->Hint(), "Открыть список идентификаторов");
  EXPECT_EQ(W->btnAnimate->Hint(), "Показать 3D");
  EXPECT_EQ(W->PlotType, 0);
  EXPECT_EQ(W->DataOwner(), &Model);
}

// "a*2" with a = 3 makes the node symbolic with value 6; a plain number is
// taken as it stands; an invalid expression is reported and changes
// nothing.
TEST_F(PlotAnimation, CellsTypedAsExpressionsTakeTheirValues) {
  graphs::TContinuum* c = Add({{0, 0}, {1, 1}});
  Type(1, 2, "a*2");
  TCurve* p = c->GetItem(1);
  EXPECT_TRUE(p->SymbolicXValue);
  EXPECT_EQ(p->SymbolicX(), "a*2");
  EXPECT_DOUBLE_EQ(p->X(), 6.0);
  EXPECT_EQ(Insp->StringGrid->Cells(1, 2), "a*2");
  EXPECT_TRUE(W->Modified());
  Type(2, 2, "a/4 + 0.25");
  EXPECT_DOUBLE_EQ(p->Y(), 1.0);
  EXPECT_TRUE(Responder.Messages.empty());

  W->SetModified(false);
  Type(2, 1, "a*(");
  EXPECT_FALSE(Responder.Messages.empty());
  EXPECT_EQ(c->GetItem(0)->Y(), 0);
  EXPECT_EQ(c->GetItem(0)->SymbolicY(), "0");
  EXPECT_FALSE(W->Modified());

  // A new value of a reaches the node through SetDataOwner.
  Model.IdentifierList->FindByName("a")->SetValue(5.0);
  W->SetDataOwner(&Model);
  EXPECT_DOUBLE_EQ(p->X(), 10.0);
  EXPECT_FALSE(W->Modified());
  EXPECT_FALSE(c->Modified());
}

TEST_F(PlotAnimation, AHeaderCellCannotBeSelected) {
  Add({{0, 0}, {1, 1}});
  bool can = true;
  Insp->StringGridSelectCell(Insp->StringGrid, 1, 0, can);
  EXPECT_FALSE(can);
  can = true;
  Insp->StringGridSelectCell(Insp->StringGrid, 1, 2, can);
  EXPECT_TRUE(can);
}

// Renaming a to b in the identifier window rewrites every expression and
// the table; the closed window leaves nothing to call back.
TEST_F(PlotAnimation, TheIdentifierWindowRenamesThroughTheWindow) {
  graphs::TContinuum* c = Add({{0, 0}, {1, 1}, {2, 0}});
  Type(1, 2, "a*2");
  Type(2, 3, "a - 3");
  model::TIdentifierList& list = *Model.IdentifierList;
  Insp->CheckBox1Click(nullptr);
  ASSERT_NE(Insp->IdentifierForm, nullptr);
  EXPECT_FALSE(Insp->btnIdentList->Enabled());
  ASSERT_TRUE(list.OnChangeName);
  list.FindByName("a")->ChangeName("b");
  EXPECT_EQ(c->GetItem(1)->SymbolicX(), "b*2");
  EXPECT_EQ(c->GetItem(2)->SymbolicY(), "b - 3");
  EXPECT_EQ(Insp->StringGrid->Cells(1, 2), "b*2");
  // A deletion puts the value in place of the name.
  list.OnDeleteIdentifier("b", "3");
  EXPECT_EQ(c->GetItem(1)->SymbolicX(), "3*2");
  Insp->IdentifierForm->Close();
  EXPECT_EQ(Insp->IdentifierForm, nullptr);
  EXPECT_TRUE(Insp->btnIdentList->Enabled());
  EXPECT_FALSE(list.OnChangeName);
  EXPECT_FALSE(list.OnDeleteIdentifier);
  // The window freed with the inspector's window open leaves nothing either.
  Insp->CheckBox1Click(nullptr);
  ASSERT_TRUE(list.OnChangeName);
  W.reset();
  EXPECT_FALSE(list.OnChangeName);
  EXPECT_FALSE(list.OnDeleteIdentifier);
}

// The window's curves are the sections of a profiled body along a straight
// axis: a unit square swept gives a volume proportional to 1; moving a
// corner of the square to (0.5, 1.5) makes a trapezoid of area 1.5.
TEST_F(PlotAnimation, EditingASectionChangesTheElement) {
  graphs::TContinuum* c = Add({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}}, true);
  auto* e = new graphics::TGraphicElement(&Model);
  e->SetGrElementType(graphics::TGrElementKind::PROFILED);
  auto& r = std::get<graphics::IprfRec>(e->inpelem);
  r.ProfileType = graphics::ptUser2D;
  r.AxisType = graphics::atLine;
  W->SetGraphicElement(e, 1);
  EXPECT_EQ(W->PlotType, 1);
  EXPECT_EQ(r.Plot.get(), W->Continuums);
  ASSERT_NE(e->datelem, nullptr);
  const double before = Volume(*e);
  ASSERT_GT(before, 0);
  Type(2, 3, "a/2");
  EXPECT_DOUBLE_EQ(c->GetItem(2)->Y(), 1.5);
  const double after = Volume(*e);
  EXPECT_NEAR(after / before, 1.5, 1e-9);

  // A second element is refused with the message; the first stays.
  auto* second = new graphics::TGraphicElement(&Model);
  second->SetGrElementType(graphics::TGrElementKind::PROFILED);
  W->SetGraphicElement(second, 2);
  ASSERT_FALSE(Responder.Messages.empty());
  EXPECT_EQ(Responder.Messages.back().Text, "!!!!!! Повторное присвоение ГЭ в PlotAWin !!!!!!");
  EXPECT_EQ(W->PlotType, 1);
  EXPECT_EQ(W->GraphicObject->GECount(), 1);
  EXPECT_EQ(W->GraphicObject->GetGE(0), e);
  delete second;
}

// As the axis: the first curve while there is one, the empty curve when
// every curve is deleted.
TEST_F(PlotAnimation, TheAxisIsTheFirstCurveOrTheEmptyCurve) {
  graphs::TContinuum* c = Add({{0, 0}, {1, 0}, {2, 1}});
  auto* e = new graphics::TGraphicElement(&Model);
  e->SetGrElementType(graphics::TGrElementKind::PROFILED);
  auto& r = std::get<graphics::IprfRec>(e->inpelem);
  r.ProfileType = graphics::ptTube;
  r.AxisType = graphics::atUser;
  W->SetGraphicElement(e, 2);
  EXPECT_EQ(W->PlotType, 2);
  EXPECT_EQ(r.AxisPlot.get(), c);
  W->Continuums->Delete(0);
  W->RefreshPicture();
  EXPECT_EQ(r.AxisPlot.get(), W->EmptyContinuum);
  EXPECT_EQ(r.AxisPlot->Count(), 0);
}

// The 3D button opens one view of the window's graphic object (the element
// shown, no whole model); a second click opens no other; closing the view
// lets the window forget it. The button sits clear of the segment kind box
// and inside the tool row at the window's own size.
TEST_F(PlotAnimation, The3DButtonOpensOneViewOfTheElement) {
  Add({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}}, true);
  auto* e = new graphics::TGraphicElement(&Model);
  e->SetGrElementType(graphics::TGrElementKind::PROFILED);
  std::get<graphics::IprfRec>(e->inpelem).ProfileType = graphics::ptUser2D;
  W->SetGraphicElement(e, 1);
  W->btnAnimate->Click();
  views::TInpAnimationWindow* view = W->AnimationWindow;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->DrawObjectType(), views::awtGO);
  EXPECT_FALSE(view->NeedObject);
  EXPECT_EQ(view->DrawObject(), W->GraphicObject);
  EXPECT_EQ(view->Caption(), "Profile graphic object");
  EXPECT_EQ(view->OwnerForm(), view);
  W->btnAnimate->Click();
  EXPECT_EQ(W->AnimationWindow, view);
  delete view;
  EXPECT_EQ(W->AnimationWindow, nullptr);

  const ui::TRect button = ui::Bounds(W->btnAnimate->Left(), W->btnAnimate->Top(), W->btnAnimate->Width(),
                                      W->btnAnimate->Height());
  const ui::TRect box = ui::Bounds(W->CurveTypeComboBox->Left(), W->CurveTypeComboBox->Top(),
                                   W->CurveTypeComboBox->Width(), W->CurveTypeComboBox->Height());
  EXPECT_TRUE(button.Left >= box.Right || button.Right <= box.Left) << button.Left << " " << box.Right;
  EXPECT_LE(button.Right, W->PanelTools->ClientWidth());
}

// At the window's default size every text of the point table shows whole:
// each column is as wide as its widest title or value plus the margins the
// style draws on either side of a cell's text, and the columns fit the
// table without a horizontal scroll bar.
TEST_F(PlotAnimation, ThePointTableShowsEveryTextWhole) {
  W->Show();
  ui::testing::Settle();
  graphs::TContinuum* c = Add({{-0.125, 0.5}, {1.25, -10.75}, {123.5, 0.0625}});
  Type(1, 2, "a*2 + 0.125");
  Insp->SetContinuum(c);
  ui::testing::Settle();
  ui::TStringGrid& g = *Insp->StringGrid;
  ASSERT_TRUE(g.Visible());
  ASSERT_EQ(g.Cells(1, 2), "a*2 + 0.125");
  QTableWidget* t = g.Table();
  const int margins = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1) + 1;
  int total = 0;
  for (int col = 0; col < g.ColCount(); ++col) {
    for (int row = 0; row < g.RowCount(); ++row)
      EXPECT_GE(g.ColWidths(col), g.Canvas().TextWidth(g.Cells(col, row)) + margins)
          << "column " << col << " row " << row << " '" << g.Cells(col, row) << "'";
    total += g.ColWidths(col);
  }
  EXPECT_LE(total, g.CellAreaWidth());
  EXPECT_LE(W->PanelForTools->Width(), W->ClientWidth() / 2);
  EXPECT_LE(W->PanelForTools->Left() + W->PanelForTools->Width(), W->ClientWidth());
  W->Hide();
}

}  // namespace
