// The component wizard: tabs typed live, questions before deleting a tab
// and before reading over changes, model files stored relative to the
// component folder, saving under a name, and the main window's commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Startup.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/files/ComponentWizard.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ComponentTestSupport.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using namespace zq::shell;

class ComponentWizardTest : public ComponentFolderTest {
 protected:
  void SetUp() override {
    ComponentFolderTest::SetUp();
    fs::create_directories(Ruda / "sub");
    std::ofstream(Ruda / "sub" / "gear.zqd") << "with body; name=\"g\";\n";
    std::ofstream(Ruda / "notes.txt") << "just words\n";
  }
};

TEST_F(ComponentWizardTest, TabsComponentsAndSaving) {
  ui::TScriptedResponder r;
  TMainForm main(nullptr);
  main.miCompWizardClick();
  TComponentWizard* wiz = main.ComponentWizard;
  ASSERT_NE(wiz, nullptr);
  main.miCompWizardClick();
  EXPECT_EQ(main.ComponentWizard, wiz);
  ASSERT_EQ(wiz->TabControl->Tabs().Count(), 1);
  EXPECT_EQ(wiz->TabControl->Tabs()[0], "ZQComponent");
  EXPECT_FALSE(wiz->btnIdensSave->Enabled());
  EXPECT_FALSE(wiz->Modified());

  // The same name marks nothing; another one renames tab and list at once.
  wiz->edListName->SetText("ZQComponent");
  EXPECT_FALSE(wiz->Modified());
  wiz->edListName->SetText("Gears");
  EXPECT_EQ(wiz->TabControl->Tabs()[0], "Gears");
  EXPECT_EQ(wiz->Components()->Lists[0]->Name(), "Gears");
  EXPECT_TRUE(wiz->Modified());
  EXPECT_FALSE(wiz->btnIdensSave->Enabled());

  TZQComponentListForm* page = wiz->ZQComponentListForm;
  page->btnAddClick(nullptr);
  TZQComponent* c = page->Component();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name().substr(0, 4), "ruDA");
  // Not model text: shown, not stored.
  page->FilenameEditAfterDialog((Ruda / "notes.txt").string());
  EXPECT_EQ(page->FilenameEdit->Text(), (Ruda / "notes.txt").string());
  EXPECT_EQ(c->ComponentPath, "");
  // Model text under the component folder: the rest of the path, with its
  // leading separator; the component takes the file's name.
  page->FilenameEditAfterDialog((Ruda / "sub" / "gear.zqd").string());
  EXPECT_EQ(c->ComponentPath, "/sub/gear.zqd");
  EXPECT_EQ(page->FilenameEdit->Text(), "/sub/gear.zqd");
  EXPECT_EQ(c->Name(), "gear");
  EXPECT_TRUE(c->Exists());
  page->EdHint->SetText("Gear pair");
  EXPECT_EQ(c->ButtonHint, "Gear pair");
  page->chkAutopositioning->SetChecked(true);
  EXPECT_TRUE(c->AutoPositioning);
  // A picture file that does not exist is ignored.
  page->LoadPicture(W + "/none.bmp");
  EXPECT_FALSE(c->GlyphModified);
  wiz->Show();
  EXPECT_FALSE(ui::testing::RenderToPng(*wiz, "ComponentWizard").empty());

  // Save as, then Ctrl+S saves in place.
  const std::string file = W + "/components/gears.zqc";
  r.AnswerFile(file);
  wiz->btnSaveAsClick();
  EXPECT_EQ(wiz->hFileName, file);
  EXPECT_EQ(wiz->dName, "gears");
  EXPECT_FALSE(wiz->Modified());
  EXPECT_EQ(ReadBytes(file),
            "  candelete=false; \r\nwith clist; name=\"Gears\";\r\n  with zqcomponent; name=\"gear\";\r\n"
            "    path=\"/sub/gear.zqd\";\r\n    hint=\"Gear pair\";\r\n    autopositioning=true;\r\n");
  page->EdHint->SetText("Gears");
  EXPECT_TRUE(wiz->btnIdensSave->Enabled());
  uint16_t key = 's';
  wiz->FormKeyDown(key, ui::TShiftState{ui::ssCtrl});
  EXPECT_FALSE(wiz->Modified());
  EXPECT_NE(ReadBytes(file).find("hint=\"Gears\""), std::string::npos);

  // Deleting asks (346): No keeps the tab; Yes on the last leaves none.
  wiz->btnAddClick();
  ASSERT_EQ(wiz->TabControl->Tabs().Count(), 2);
  EXPECT_EQ(wiz->TabControl->TabIndex(), 1);
  r.AnswerMessage(platform::mrNo);
  wiz->btnDeleteClick();
  EXPECT_EQ(wiz->TabControl->Tabs().Count(), 2);
  r.AnswerMessage(platform::mrYes);
  wiz->btnDeleteClick();
  EXPECT_EQ(wiz->TabControl->TabIndex(), 0);
  r.AnswerMessage(platform::mrYes);
  wiz->btnDeleteClick();
  EXPECT_EQ(wiz->TabControl->Tabs().Count(), 0);
  EXPECT_EQ(wiz->TabControl->TabIndex(), -1);
  EXPECT_EQ(page->DataList(), nullptr);
  EXPECT_EQ(wiz->edListName->Text(), "");

  // Reading over changes: Cancel in the question (195) stops the read and
  // keeps what is shown.
  wiz->btnAddClick();
  r.Messages.clear();
  r.AnswerMessage(platform::mrCancel);
  wiz->btnIdensReadClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_NE(r.Messages[0].Text.find("gears.zqc"), std::string::npos);
  EXPECT_EQ(wiz->Components()->Lists.Count(), 1);
  EXPECT_TRUE(wiz->Modified());
  // No, then a cancelled open dialog: the library stays as it was.
  r.AnswerMessage(platform::mrNo);
  r.CancelFile();
  wiz->btnIdensReadClick();
  EXPECT_EQ(wiz->Components()->Lists.Count(), 1);
  EXPECT_EQ(wiz->TabControl->Tabs().Count(), 1);
  // Reading the saved file brings its tab back.
  r.AnswerFile(file);
  wiz->btnIdensReadClick();
  ASSERT_EQ(wiz->TabControl->Tabs().Count(), 1);
  EXPECT_EQ(wiz->TabControl->Tabs()[0], "Gears");
  EXPECT_EQ(page->Component()->ButtonHint, "Gears");

  wiz->Close();
  ui::Application().ProcessMessages();
  EXPECT_EQ(main.ComponentWizard, nullptr);
}

}  // namespace
}  // namespace zq::testing
