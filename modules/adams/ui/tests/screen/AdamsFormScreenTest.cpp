// The Adams import window as a person uses it: the main window's editor on
// an X server of the test's own with a window manager, Tools → "Import of an
// Adams model", the dataset chosen through the browse button (the file
// dialog answered by the test), "Конвертировать" clicked with real input,
// and the screen read back through the X server: the log filled and the
// editor showing the imported pendulum.

#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "base/ui/WindowListForm.h"
#include "platform/ui/ComCtrls.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "views/AnimationWindow.h"
#include "model/bodies/Body.h"
#include "modules/adams/ui/AdamsForm.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/EditorView.h"
#include "shell/main/ToolCommands.h"
#include "shell/tests/ShellTestSupport.h"

namespace uit = zq::ui::testing;

namespace zq::testing {
namespace {

namespace fs = std::filesystem;

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

class AdamsFormScreen : public ShellTest {};

TEST_F(AdamsFormScreen, ImportThePendulumWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  // The dataset and an empty command file of the same name side by side.
  const fs::path dir = fs::temp_directory_path() / ("adams-screen-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string adm = (dir / "pendulum.adm").string();
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/chrono/test_Revolute_Case01.adm", adm,
                fs::copy_options::overwrite_existing);
  std::ofstream((dir / "pendulum.cmd").string()) << "";
  std::string chosenFilter;
  auto oldDialogs = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& R) {
    chosenFilter = R.Filter;
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = adm;
    return a;
  });

  shell::EditorsMakeViews = true;
  modules::adams::InstallAdamsImportWindow();
  {
    shell::TMainForm main(nullptr);
    shell::InstallEditorViewHost(&main);
    main.NewSimple();
    auto* editor = dynamic_cast<shell::TWizardForm*>(main.ActiveProject()->GetWizardForm());
    ASSERT_NE(editor, nullptr);
    editor->SetBounds(0, 0, 1000, 700);
    uit::TRealDisplay::WaitFor([&] { return editor->Widget()->isVisible(); }, 3000);

    // Tools → "Import of an Adams model" of the editor's menu.
    ASSERT_TRUE(main.miImpotMSCAdams->Visible());
    main.miImpotMSCAdams->Click();
    modules::adams::TAdamsForm* f = nullptr;
    const ui::TComponent& owner = main;
    for (int i = 0; i < owner.ComponentCount(); ++i)
      if (auto* a = dynamic_cast<modules::adams::TAdamsForm*>(owner.Components(i))) f = a;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }));
    uit::Settle();
    uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*f->Widget()).adjusted(-4, -30, 4, 4)), "adams_import_before");

    // The browse button of the dataset edit, clicked as a person clicks.
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->feADM->Button()->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->feADM->Text() == adm; }));
    EXPECT_EQ(chosenFilter, "ADAMS/Solver Files (*.adm)|*.adm");
    EXPECT_EQ(f->feCMD->Text(), (dir / "pendulum.cmd").string());

    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->Button1->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] {
      auto* m = dynamic_cast<model::TZQMBSObject*>(main.ActiveProject());
      return m && m->BodyList.Count() == 2;
    }, 20000));
    uit::Settle();
    EXPECT_GE(f->Memo->Lines().Count(), 2);
    // The window came back to the front with its log.
    f->BringToFront();
    uit::Settle();
    uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*f->Widget()).adjusted(-4, -30, 4, 4)), "adams_import_after");
    const auto offences = uit::AuditEveryPage(*f);
    EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

    // Window → Window list names the import window among the open windows;
    // hidden, it comes back when its row is clicked.
    f->Hide();
    uit::Settle();
    main.miWindowListClick();
    base::TWindowListForm* list = main.WindowListForm;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return list->Widget()->isVisible(); }));
    int row = -1;
    for (int i = 0; i < list->ListView->ItemCount(); ++i)
      if (list->ListView->Items(i)->Data == f) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->ListView->Items(row)->Caption(), f->Caption());
    // Time for the server to show what the windows drew.
    uit::TRealDisplay::WaitFor([] { return false; }, 800);
    uit::Settle();
    uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*list->Widget()).adjusted(-4, -30, 4, 4)),
                  "adams_import_window_list");
    auto* tree = qobject_cast<QTreeWidget*>(list->ListView->Widget());
    ASSERT_NE(tree, nullptr);
    const QRect item = tree->visualItemRect(list->ListView->Items(row)->QtItem());
    ASSERT_TRUE(gDisplay->Click(tree->viewport()->mapToGlobal(item.center())));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible(); }));
    uit::TRealDisplay::WaitFor([] { return false; }, 800);
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), "adams_import_from_window_list");
    list->Close();
    uit::Settle();

    // The editor with the imported pendulum.
    f->Hide();
    auto* shown = dynamic_cast<shell::TWizardForm*>(main.ActiveProject()->GetWizardForm());
    ASSERT_NE(shown, nullptr);
    shown->BringToFront();
    uit::Settle();
    shown->AllAnimationWindow->Call("Repaint");
    uit::TRealDisplay::WaitFor([] { return false; }, 1500);
    uit::Settle();
    EXPECT_NE(shown->AllAnimationWindow->View, nullptr);
    const QImage editorShot = gDisplay->Grab().copy(uit::ScreenRect(*shown->Widget()).adjusted(-4, -30, 4, 4));
    uit::SaveShot(editorShot, "adams_import_editor");
    main.ActiveProject()->SetModified(false);
    main.CloseAllModels();
    shell::InstallEditorViewHost(nullptr);
  }
  modules::adams::RemoveAdamsImportWindow();
  shell::EditorsMakeViews = false;
  platform::SetFileDialogHandler(oldDialogs);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zq::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(zq::testing::gWhy)) zq::testing::gDisplay = &display;
  zq::ui::InitWindowingLayer();
  zq::base::InstallBaseWindows();
  zq::views::InitAnimationWindowsUnit();
  zq::graphics::InitArrowObjects();
  zq::graphics::InstallModelGraphicObjects();
  return RUN_ALL_TESTS();
}
