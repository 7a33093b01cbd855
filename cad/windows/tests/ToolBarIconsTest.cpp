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
#include "forms/graphics/GOForm.h"
#include "forms/graphics/GrEForm.h"
#include "forms/joints/GeneralJointForm.h"
#include "graphs/gradient/GradientGrParamFrm.h"
#include "model/ui/IdentifierForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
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

namespace {

// One picture a control asks of an image list.
struct TAskedImage {
  std::string Control;
  const ui::TImageList* List;
  int Index;
};

void AskedByMenuItem(const std::string& Owner, const ui::TMenuItem* Item, const ui::TImageList* List,
                     std::vector<TAskedImage>& Out) {
  for (int i = 0; i < Item->Count(); ++i) {
    const ui::TMenuItem* child = Item->Items(i);
    if (child->ImageIndex() >= 0) Out.push_back({Owner + "/" + child->Caption(), List, child->ImageIndex()});
    AskedByMenuItem(Owner, child, List, Out);
  }
}

// Every picture the components owned by Root (at any depth) ask of their
// image lists: tool buttons of bars with images, items of combo boxes with
// images, items of menus with images.
void AskedImages(const ui::TComponent& Root, std::vector<TAskedImage>& Out) {
  for (int i = 0; i < Root.ComponentCount(); ++i) {
    ui::TComponent* c = Root.Components(i);
    if (auto* b = dynamic_cast<ui::TToolButton*>(c)) {
      auto* bar = dynamic_cast<ui::TToolBar*>(b->Parent());
      if (bar && bar->Images() && b->ImageIndex() >= 0 && b->Style() != ui::tbsSeparator &&
          b->Style() != ui::tbsDivider)
        Out.push_back({b->Name(), bar->Images(), b->ImageIndex()});
    } else if (auto* combo = dynamic_cast<ui::TComboBoxEx*>(c)) {
      if (combo->Images())
        for (int k = 0; k < combo->Items().Count(); ++k)
          Out.push_back({combo->Name() + "/" + combo->Items()[k], combo->Images(), combo->ItemImageIndex(k)});
    } else if (auto* menu = dynamic_cast<ui::TMenu*>(c)) {
      if (menu->Images) AskedByMenuItem(menu->Name(), menu->Items(), menu->Images, Out);
    }
    AskedImages(*c, Out);
  }
}

}  // namespace

// A picture a control asks for is drawn from an icon, never a numbered
// placeholder tile, and lies inside its list.
TEST_F(ToolBarIcons, NoImageListHandsOutAPlaceholderForAnIndexAControlUses) {
  const std::vector<TWindowCase> windows = {
      {"elementary transformations' kinds", 6, [] { return new forms::TGeneralJointForm(nullptr); }},
      {"graphic elements' kinds", 13, [] { return new forms::TGrEForm(nullptr); }},
      {"graphic objects", 0, [] { return new forms::TGOForm(nullptr); }},
      {"gradient graph settings", 5, [] { return new graphs::TGradientGrParamFrm(nullptr); }},
      {"static and linear analysis", 5, [] { return new linan::TFreqRootForm(nullptr); }},
      {"3D view", 22, [] { return new views::TAnimationWindow(nullptr); }},
  };
  for (const TWindowCase& w : windows) {
    SCOPED_TRACE(w.Name);
    std::unique_ptr<ui::TForm> form(w.Make());
    std::vector<TAskedImage> asked;
    AskedImages(*form, asked);
    // The lists of the program's image module, which hands out numbered
    // tiles where it has no icon (the graph windows draw their own).
    std::erase_if(asked, [this](const TAskedImage& a) { return a.List->Owner() != Icons.get(); });
    EXPECT_GE(asked.size(), w.MinButtons);
    for (const TAskedImage& a : asked) {
      SCOPED_TRACE(a.Control + " asks image " + std::to_string(a.Index) + " of " + a.List->Name());
      ASSERT_GE(a.Index, 0);
      ASSERT_LT(a.Index, a.List->Count());
      EXPECT_TRUE(ui::IconExists(a.List->IconName(a.Index))) << "\"" << a.List->IconName(a.Index) << "\"";
    }
  }
  // Pictures set on buttons and windows by index, and the undo and redo
  // lists' steps (added, deleted, changed, the last one).
  struct TIndexCase {
    const char* Caller;
    const ui::TImageList* List;
    std::vector<int> Indexes;
  } direct[] = {
      {"identifier window: keep above or not", Icons->GeneralList, {58, 59}},
      {"undo and redo lists", Icons->GeneralList, {22, 23, 24, 25}},
      {"joint form: insert a transformation", Icons->GeneralList, {8}},
      {"graphic object for a two-point element, up and down", Icons->ilGeneralColorless, {104, 109}},
      {"element list: add, copy, delete", Icons->ilGeneralColorless, {7, 9, 10}},
      {"joint form: more or less data", Icons->ilGeneralColorless, {106, 107}},
      {"window icons: text editor, window list, histogram", Icons->IconsList, {9, 10, 21}},
  };
  for (const TIndexCase& c : direct)
    for (int i : c.Indexes) {
      SCOPED_TRACE(std::string(c.Caller) + ": image " + std::to_string(i));
      ASSERT_LT(i, c.List->Count());
      EXPECT_TRUE(ui::IconExists(c.List->IconName(i)));
    }
  // The buttons that take their picture by index show it.
  std::unique_ptr<forms::TGOForm> go(new forms::TGOForm(nullptr));
  EXPECT_FALSE(go->tbtnGoForBilink->IconName().empty());
  std::unique_ptr<model::TIdentifierForm> identifiers(new model::TIdentifierForm(nullptr));
  EXPECT_FALSE(identifiers->btnAlwaysOnTop->IconName().empty());
  identifiers->SetMode(model::imInstrument);
  identifiers->btnAlwaysOnTop->Click();
  EXPECT_EQ(identifiers->btnAlwaysOnTop->IconName(), "window-pin");
  identifiers->btnAlwaysOnTop->Click();
  EXPECT_EQ(identifiers->btnAlwaysOnTop->IconName(), "window-unpin");
}

TEST_F(ToolBarIcons, PictureOfTheKindPickers) {
  std::unique_ptr<forms::TGeneralJointForm> joint(new forms::TGeneralJointForm(nullptr));
  joint->SetClientSize(300, 200);
  EXPECT_FALSE(ui::testing::RenderToPng(*joint, "kind_picker_transformations").empty());
  std::unique_ptr<forms::TGrEForm> shapes(new forms::TGrEForm(nullptr));
  shapes->SetClientSize(300, 200);
  EXPECT_FALSE(ui::testing::RenderToPng(*shapes, "kind_picker_graphic_elements").empty());
}
