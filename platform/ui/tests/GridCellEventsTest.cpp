// The mouse over the cells of a string grid reaches the grid's handlers in
// the grid's coordinates: the point handed on lies in the cell clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(GridCellEvents, ClicksAndMovesOverTheCellsReachTheHandlers) {
  TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* grid = new TStringGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(10, 10, 280, 180);
  grid->SetColCount(3);
  grid->SetRowCount(4);
  ui::testing::ShowAndActivate(form);
  struct THit {
    int Col = -1, Row = -1;
    TMouseButton Button = mbLeft;
  } down, move;
  int doubles = 0;
  grid->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    grid->MouseToCell(x, y, down.Col, down.Row);
    down.Button = b;
  };
  grid->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { grid->MouseToCell(x, y, move.Col, move.Row); };
  grid->OnDblClick = [&](TObject*) { ++doubles; };
  QWidget* viewport = grid->Table()->viewport();
  const QPoint offset = viewport->mapTo(grid->Table(), QPoint(0, 0));
  struct TCase {
    int Col, Row;
    Qt::MouseButton Button;
  } cases[] = {{0, 1, Qt::LeftButton}, {2, 3, Qt::RightButton}, {1, 0, Qt::LeftButton}};
  for (const TCase& c : cases) {
    const TRect r = grid->CellRect(c.Col, c.Row);
    // Near the cell's top left corner, where a grid point and a viewport
    // point of the same numbers lie in different cells.
    const QPoint at = QPoint(r.Left + 2, r.Top + 2) - offset;
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), c.Button, c.Button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    EXPECT_EQ(down.Col, c.Col);
    EXPECT_EQ(down.Row, c.Row);
    EXPECT_EQ(down.Button, c.Button == Qt::RightButton ? mbRight : mbLeft);
    QMouseEvent moved(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &moved);
    EXPECT_EQ(move.Col, c.Col);
    EXPECT_EQ(move.Row, c.Row);
  }
  const QPoint at(5, 5);
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &twice);
  EXPECT_EQ(doubles, 1);
}
