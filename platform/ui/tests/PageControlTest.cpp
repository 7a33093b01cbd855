// Page and tab controls: destruction with their pages, and the veto before
// the user's choice of another tab.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zq::ui
