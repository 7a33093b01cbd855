// A double click on a row of a tree grid reaches OnNodeDblClick with the
// row and the column hit, whether or not the cell opens an editor; a
// double click below the rows reaches nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>

#include "platform/ui/Forms.h"
#include "platform/ui/TreeGrid.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(TreeGridDblClick, ARowDoubleClickedReachesTheHandler) {
  TForm form(nullptr);
  form.SetClientSize(400, 300);
  auto* grid = new TTreeGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 400, 300);
  grid->SetColumns({"A", "B", "C"});
  for (int i = 0; i < 3; ++i) {
    TTreeGridNode* n = grid->AddChild(nullptr);
    for (int c = 0; c < 3; ++c) grid->SetText(n, c, std::to_string(i) + std::to_string(c));
  }
  ui::testing::ShowAndActivate(form);
  TTreeGridNode* hit = nullptr;
  int column = -1, count = 0;
  grid->OnNodeDblClick = [&](TTreeGridNode* Node, int Column) {
    hit = Node;
    column = Column;
    ++count;
  };
  const struct {
    bool Editable;
    int Row, Column;
  } cases[] = {{false, 1, 2}, {false, 2, 0}, {true, 0, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.Row) + "," + std::to_string(k.Column));
    grid->OnEditing = [&k](TTreeGridNode*, int) { return k.Editable; };
    count = 0;
    const QRect r = grid->View()->visualRect(grid->IndexOf(grid->Root(k.Row), k.Column));
    // A person's double click: a press and release, then the second press.
    QTest::mousePress(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseRelease(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ui::testing::Settle();
    grid->EndEditing();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(hit, grid->Root(k.Row));
    EXPECT_EQ(column, k.Column);
  }
  count = 0;
  QTest::mousePress(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 250));
  QTest::mouseRelease(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 250));
  QTest::mouseDClick(grid->View()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 250));
  ui::testing::Settle();
  EXPECT_EQ(count, 0);
}
