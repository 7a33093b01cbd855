// Page and tab controls: destruction with their pages, and the veto before
// the user's choice of another tab.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::ui {
namespace {

// The pages are children of the page control's widget: destroying the
// form's controls removes them while the control itself is being destroyed.
TEST(PageControlTest, AFormGoesWithItsPagesAndTheirChangeEvents) {
  int changes = 0;
  {
    auto* form = new TForm(nullptr);
    auto* pages = new TPageControl(form);
    pages->SetParent(form);
    pages->OnChange = [&](TObject*) { ++changes; };
    for (int i = 0; i < 3; ++i) {
      auto* sheet = new TTabSheet(form);
      sheet->SetPageControl(pages);
    }
    pages->SetActivePageIndex(2);
    testing::ShowAndActivate(*form);
    delete form;
  }
  EXPECT_EQ(changes, 0);
}

TEST(PageControlTest, ATabControlAsksBeforeTheUsersChoice) {
  TForm form(nullptr);
  auto* tabs = new TTabControl(&form);
  tabs->SetParent(&form);
  for (const char* t : {"a", "b", "c"}) tabs->Tabs().Add(t);
  tabs->SetTabIndex(0);
  bool allow = false;
  int asked = 0, changed = 0;
  tabs->OnChanging = [&](TObject*, bool& Allow) {
    ++asked;
    Allow = allow;
  };
  tabs->OnChange = [&](TObject*) { ++changed; };
  EXPECT_FALSE(tabs->SelectTabByUser(1));
  EXPECT_EQ(tabs->TabIndex(), 0);
  allow = true;
  EXPECT_TRUE(tabs->SelectTabByUser(2));
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(changed, 1);
  // The current tab, or one that does not exist, asks nothing.
  EXPECT_FALSE(tabs->SelectTabByUser(2));
  EXPECT_FALSE(tabs->SelectTabByUser(7));
  EXPECT_EQ(asked, 2);
  // Code changes the tab without asking.
  tabs->SetTabIndex(0);
  EXPECT_EQ(asked, 2);
}

// Hidden tabs leave the strip and come back at their page's place; with the
// strip's last pages hidden, the arrows still scroll to the visible tabs
// past the control's width.
TEST(PageControlTest, HiddenTabsKeepTheOrderAndLeaveTheArrowsWorking) {
  TForm form(nullptr);
  form.SetClientSize(200, 150);
  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  pages->SetAlign(alClient);
  std::vector<TTabSheet*> sheets;
  for (const char* c : {"First page", "Second page", "Third page", "Fourth page", "Fifth", "Sixth"})
    sheets.push_back(pages->AddPage(c));
  sheets[1]->SetTabVisible(false);
  sheets[4]->SetTabVisible(false);
  sheets[5]->SetTabVisible(false);
  testing::ShowAndActivate(form);
  QTabWidget* tabs = pages->Tabs();
  auto captions = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) v.push_back(tabs->tabText(i).toStdString());
    return v;
  };
  EXPECT_EQ(captions(), (std::vector<std::string>{"First page", "Third page", "Fourth page"}));
  QTabBar* bar = tabs->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  // The tabs do not fit: the arrow towards the later tabs can be used.
  ASSERT_GT(bar->tabRect(bar->count() - 1).right(), bar->width());
  QToolButton* right = nullptr;
  for (QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->arrowType() == Qt::RightArrow) right = b;
  ASSERT_NE(right, nullptr);
  EXPECT_TRUE(right->isEnabled());
  sheets[1]->SetTabVisible(true);
  sheets[5]->SetTabVisible(true);
  EXPECT_EQ(captions(), (std::vector<std::string>{"First page", "Second page", "Third page", "Fourth page", "Sixth"}));
  pages->SelectByUser(5);
  EXPECT_EQ(pages->ActivePage(), sheets[5]);
  EXPECT_EQ(sheets[5]->PageIndex(), 5);
}

}  // namespace
}  // namespace zq::ui
