// The tool bars of the windows a person works in show icons: every tool
// button (not a divider) of each window shows a built-in icon, never a
// numbered tile or a letter, and keeps its tip.
#include "platform/ui/testing/OffscreenTestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/IconsUnit.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/InpAutoCoordForm.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/FreqRootForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Icons.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"
#include "shell/tools/TextEditor.h"
#include "views/AnimationWindow.h"

using namespace zq;

namespace {

// The buttons of the window's main tool bar (the text editor's button row:
// "SpeedBar"), dividers left out.
std::vector<ui::TSpeedButton*> ToolButtonsOf(ui::TComponent& Window) {
  std::vector<ui::TSpeedButton*> buttons;
  for (int i = 0; i < Window.ComponentCount(); ++i) {
    auto* b = dynamic_cast<ui::TSpeedButton*>(Window.Components(i));
    if (!b || !b->Parent()) continue;
    auto* tool = dynamic_cast<ui::TToolButton*>(b);
    if (tool && (tool->Style() == ui::tbsDivider || tool->Style() == ui::tbsSeparator)) continue;
    const std::string bar = b->Parent()->Name();
    if (bar == "ToolBarButtons" || bar == "ToolBar" || bar == "SpeedBar") buttons.push_back(b);
  }
  return buttons;
}

struct TWindowCase {
  const char* Name;
  size_t MinButtons;  // the bar's buttons as the window is built
  std::function<ui::TForm*()> Make;
};

class ToolBarIcons : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    OldIcons = base::IconsDataModule;
    Icons = std::make_unique<base::TIconsDataModule>(nullptr);
    base::IconsDataModule = Icons.get();
  }
  void TearDown() override {
    base::IconsDataModule = OldIcons;
    Icons.reset();
    ShellTest::TearDown();
  }
  std::unique_ptr<base::TIconsDataModule> Icons;
  base::TIconsDataModule* OldIcons = nullptr;
};

}  // namespace

TEST_F(ToolBarIcons, EveryToolButtonOfTheMainWindowsShowsAnIcon) {
  const std::vector<TWindowCase> windows = {
      {"3D view", 22, [] { return new views::TAnimationWindow(nullptr); }},
      {"model editor's 3D view", 26, [] { return new cad::TCadAnimationWindow(nullptr); }},
      {"text editor", 11, [] { return new shell::TEdit_Main(nullptr); }},
      {"static and linear analysis", 5, [] { return new linan::TFreqRootForm(nullptr); }},
      {"coordinates in a run", 8, [] { return new linan::TAutoCoordForm(nullptr); }},
      {"coordinates in the editor", 5, [] { return new cad::TInpAutoCoordForm(nullptr); }},
  };
  for (const TWindowCase& w : windows) {
    SCOPED_TRACE(w.Name);
    std::unique_ptr<ui::TForm> form(w.Make());
    const std::vector<ui::TSpeedButton*> buttons = ToolButtonsOf(*form);
    EXPECT_GE(buttons.size(), w.MinButtons);
    for (ui::TSpeedButton* b : buttons) {
      auto* tool = dynamic_cast<ui::TToolButton*>(b);
      SCOPED_TRACE(b->Name() + " image " + std::to_string(tool ? tool->ImageIndex() : -1));
      EXPECT_TRUE(ui::IconExists(b->IconName())) << "\"" << b->IconName() << "\"";
      EXPECT_FALSE(b->Button()->icon().isNull());
      EXPECT_FALSE(b->Hint().empty());
    }
  }
}

TEST_F(ToolBarIcons, PictureOfTheToolBars) {
  std::unique_ptr<views::TAnimationWindow> view(new views::TAnimationWindow(nullptr));
  view->SetClientSize(900, 80);
  EXPECT_FALSE(ui::testing::RenderToPng(*view, "tool_bar_icons_3d_view").empty());
  std::unique_ptr<shell::TEdit_Main> editor(new shell::TEdit_Main(nullptr));
  editor->SetClientSize(420, 80);
  EXPECT_FALSE(ui::testing::RenderToPng(*editor, "tool_bar_icons_text_editor").empty());
  std::unique_ptr<linan::TFreqRootForm> analysis(new linan::TFreqRootForm(nullptr));
  analysis->SetClientSize(400, 80);
  EXPECT_FALSE(ui::testing::RenderToPng(*analysis, "tool_bar_icons_analysis").empty());
}
