// The Drilling submenu of the main window's Tools menu with the module's
// windows installed: its items and their states, a picture of the window
// with the submenu open, and the user-mode radio items setting the option.

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "platform/FileDialogs.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/main/DrillingMenu.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
namespace ds = zq::modules::drillstring;
namespace uit = zq::ui::testing;

namespace {

class DrillingMenu : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ds::InitDrillstringOptions();
    ds::InstallDrillStringWindows();
  }
  void TearDown() override {
    ds::UninstallDrillStringWindows();
    ds::DoneDrillstringOptions();
    ShellTest::TearDown();
  }
};

std::vector<std::string> Captions(ui::TMenuItem* Parent) {
  std::vector<std::string> r;
  for (int i = 0; i < Parent->Count(); ++i) r.push_back(Parent->Items(i)->Caption());
  return r;
}

TEST_F(DrillingMenu, ToolsEndsWithTheDrillingItemsAndOnlyFilledHooksAreEnabled) {
  shell::TMainForm main(nullptr);
  ui::TMenuItem* tools = main.miTools;
  ASSERT_GE(tools->Count(), 2);
  EXPECT_EQ(tools->Items(tools->Count() - 2), main.miDrillingDivider);
  EXPECT_EQ(main.miDrillingDivider->Caption(), "-");
  EXPECT_EQ(tools->Items(tools->Count() - 1), main.miDrillingTools);
  EXPECT_EQ(main.miDrillingTools->Name(), "miDrillingTools");
  EXPECT_EQ(main.miDrillingTools->Caption(), "Drilling");
  EXPECT_EQ(Captions(main.miDrillingTools), (std::vector<std::string>{"Project...", "Drill string...", "Part database...", "Fluid...", "User mode"}));
  EXPECT_EQ(Captions(main.miDrillingUserMode), (std::vector<std::string>{"User", "Advanced user", "Developer"}));
  // Every item has its hook.
  EXPECT_TRUE(main.miDrillingProject->Enabled());
  EXPECT_TRUE(main.miDrillString->Enabled());
  EXPECT_TRUE(main.miDrillingPartDatabase->Enabled());
  EXPECT_TRUE(main.miDrillingFluid->Enabled());
  EXPECT_TRUE(main.miDrillingUserMode->Enabled());
  for (ui::TMenuItem* m : main.miUserModes) {
    EXPECT_TRUE(m->RadioItem);
    EXPECT_EQ(m->GroupIndex, main.miUserModes[0]->GroupIndex);
  }
  // A new options object starts in developer mode.
  EXPECT_FALSE(main.miUserModes[0]->Checked());
  EXPECT_FALSE(main.miUserModes[1]->Checked());
  EXPECT_TRUE(main.miUserModes[2]->Checked());
}

TEST_F(DrillingMenu, WithoutTheModulesWindowsEveryItemIsDisabledAndInert) {
  ds::UninstallDrillStringWindows();
  shell::TMainForm main(nullptr);
  for (ui::TMenuItem* m : {main.miDrillingProject, main.miDrillString, main.miDrillingPartDatabase, main.miDrillingFluid,
                           main.miDrillingUserMode, main.miUserModes[0], main.miUserModes[1], main.miUserModes[2]}) {
    EXPECT_FALSE(m->Enabled()) << m->Caption();
    m->Click();  // does nothing
  }
  EXPECT_EQ(ds::ModuleOptions->UserMode(), ds::umDeveloper);
  EXPECT_TRUE(Messages.Requests.empty());
}

// Modes 2 and 3 ask for their access; without a code set that is a yes/no
// question.
TEST_F(DrillingMenu, TheUserModeItemsSetTheOptionAndFollowIt) {
  shell::TMainForm main(nullptr);
  struct TCase {
    int Item;
    int Answer;  // to the question, 0: none expected
    int Mode;    // afterwards
  };
  const TCase cases[] = {
      {0, 0, ds::umUser},
      {1, platform::mrNo, ds::umUser},
      {1, platform::mrYes, ds::umAdvancedUser},
      {2, platform::mrYes, ds::umDeveloper},
      {0, 0, ds::umUser},
      {2, platform::mrNo, ds::umUser},
  };
  for (const TCase& c : cases) {
    Messages.Requests.clear();
    Messages.Answers.clear();
    if (c.Answer) Messages.Answers.push_back(platform::TMessageAnswer{c.Answer, false});
    main.miUserModes[c.Item]->Click();
    EXPECT_EQ(Messages.Requests.size(), c.Answer ? 1u : 0u) << "item " << c.Item;
    EXPECT_EQ(ds::ModuleOptions->UserMode(), c.Mode) << "item " << c.Item;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(main.miUserModes[i]->Checked(), i + 1 == c.Mode) << "item " << c.Item;
  }
}

// The item proposes the module's database file; a missing one is told and
// opens no window.
TEST_F(DrillingMenu, FluidWithoutADatabaseTellsWhichFileIsMissing) {
  const std::string old = ds::ModuleFolder;
  ds::ModuleFolder = Home.Dir + "/no-module";
  shell::TMainForm main(nullptr);
  std::string proposed;
  platform::TFileDialogHandler oldDialogs = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& q) {
    proposed = q.FileName;
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = q.FileName;
    return a;
  });
  main.miDrillingFluid->Click();
  platform::SetFileDialogHandler(oldDialogs);
  EXPECT_EQ(proposed, Home.Dir + "/no-module/fluids.db");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find(Home.Dir + "/no-module/fluids.db"), std::string::npos)
      << Messages.Requests[0].Text;
  ds::FreeGlobalFluidDatabase();
  ds::ModuleFolder = old;
}

// The main window with Tools and Drilling open, pictured as one: every
// item's text fits its row.
TEST_F(DrillingMenu, PictureOfTheMainWindowWithToolsDrillingOpen) {
  shell::TMainForm main(nullptr);
  main.SetClientSize(900, 420);
  main.Show();
  uit::Settle();
  QMenu* tools = main.miTools->QtAction()->menu();
  QMenu* drilling = main.miDrillingTools->QtAction()->menu();
  ASSERT_NE(tools, nullptr);
  ASSERT_NE(drilling, nullptr);
  QMenuBar* bar = main.Widget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  const QRect toolsTitle = bar->actionGeometry(main.miTools->QtAction());
  tools->popup(bar->mapToGlobal(toolsTitle.bottomLeft()));
  uit::Settle();
  tools->setActiveAction(main.miDrillingTools->QtAction());
  const QRect row = tools->actionGeometry(main.miDrillingTools->QtAction());
  drilling->popup(tools->mapToGlobal(row.topRight()));
  uit::Settle();
  for (QMenu* m : {tools, drilling}) {
    const QFontMetrics fm(m->font());
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      QString text = a->text();
      text.remove('&');
      const QRect g = m->actionGeometry(a);
      EXPECT_GT(g.width(), fm.horizontalAdvance(text)) << text.toStdString();
      EXPECT_GE(g.height(), fm.height()) << text.toStdString();
    }
  }
  // The window, and the two menus over it where they opened.
  QPixmap picture = main.Widget()->grab();
  {
    QPainter p(&picture);
    const QPoint origin = main.Widget()->mapToGlobal(QPoint(0, 0));
    p.drawPixmap(tools->pos() - origin, tools->grab());
    p.drawPixmap(drilling->pos() - origin, drilling->grab());
  }
  const std::string file = uit::ShotsDirectory() + "/main_window_tools_drilling.png";
  EXPECT_TRUE(picture.save(QString::fromStdString(file)));
  // The divider is a line without the "-" beside it.
  EXPECT_TRUE(main.miDrillingDivider->QtAction()->isSeparator());
  EXPECT_TRUE(main.miDrillingDivider->QtAction()->text().isEmpty());
  // The submenu opens to the right of its row, beside the Tools menu.
  EXPECT_GE(drilling->pos().x(), tools->pos().x() + row.right() - 4);
  EXPECT_TRUE(drilling->isVisible());
  drilling->hide();
  tools->hide();
}

}  // namespace
