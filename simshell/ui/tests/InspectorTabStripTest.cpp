// The inspector's tab strip at its designed size: a person reaches every
// page through the strip alone, with its scroll arrows and clicks on tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/testing/UiTesting.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;

namespace {

class InspectorTabStrip : public zq::simshell::testing::CrankSliderSpring {};

// The strip's arrow that points towards Right (or left).
QToolButton* Arrow(QTabBar* Bar, bool Right) {
  QToolButton* found = nullptr;
  for (QToolButton* b : Bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (b->arrowType() == (Right ? Qt::RightArrow : Qt::LeftArrow)) found = b;
  }
  return found;
}

// A person's left click at Pos of W.
void Click(QWidget* W, QPoint Pos) {
  const QPointF local(Pos), global(W->mapToGlobal(Pos));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(W, &release);
  QApplication::processEvents();
}

// Whether the whole tab lies in the strip's part that a person sees (not
// under an arrow).
bool TabShown(QTabBar* Bar, int Index) {
  QRect free = Bar->rect();
  for (QToolButton* b : Bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->isVisible()) free.setRight(std::min(free.right(), b->geometry().left() - 1));
  const QRect r = Bar->tabRect(Index);
  return r.isValid() && free.contains(r.topLeft()) && free.contains(r.bottomRight());
}

}  // namespace

TEST_F(InspectorTabStrip, EveryVisibleTabIsReachedWithTheArrowsAndAClick) {
  TIntegrationForm& form = Inspector();
  // As over a model with a bearing: its page shows, the pages after it stay
  // hidden.
  form.tsBearing->SetTabVisible(true);
  ui::testing::ShowAndActivate(form);
  QApplication::processEvents();
  QTabWidget* tabs = form.pcIntegrator->Tabs();
  QTabBar* bar = tabs->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  // The strip lies inside the form's client area.
  EXPECT_LE(bar->mapTo(form.Widget(), QPoint(bar->width(), 0)).x(), form.Widget()->width());
  std::vector<std::string> reached;
  for (int i = 0; i < bar->count(); ++i) {
    if (!bar->isTabVisible(i)) continue;
    SCOPED_TRACE(bar->tabText(i).toStdString());
    // Arrows towards the tab until it is seen whole.
    for (int clicks = 0; clicks < 40 && !TabShown(bar, i); ++clicks) {
      const bool right = bar->tabRect(i).left() > 0;
      QToolButton* arrow = Arrow(bar, right);
      ASSERT_NE(arrow, nullptr);
      ASSERT_TRUE(arrow->isVisible() && arrow->isEnabled()) << (right ? "right" : "left") << " arrow";
      Click(arrow, arrow->rect().center());
    }
    ASSERT_TRUE(TabShown(bar, i));
    Click(bar, bar->tabRect(i).center());
    EXPECT_EQ(tabs->currentIndex(), i);
    reached.push_back(bar->tabText(i).toStdString());
  }
  for (const char* caption : {"Интегратор", "Информация", "Инструменты", "Подшипник"})
    EXPECT_NE(std::find(reached.begin(), reached.end(), caption), reached.end()) << caption;
  EXPECT_EQ(form.pcIntegrator->ActivePage(), form.tsBearing);
}
