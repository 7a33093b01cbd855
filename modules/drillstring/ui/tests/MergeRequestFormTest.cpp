// The merge request form of one conflict: its texts, its picture, the three
// buttons' answers and closing by the frame.

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "cmake/TestPaths.h"
#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/ui/MergeRequestForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::drillstring {
namespace {

namespace t = ui::testing;

// Checks the form first by itself and then through a real merge. Init fills in the captions,
// ShowModal blocks until an answer is given, and a scripted responder supplies that answer from
// inside the modal run. The last test installs the form as the asker of the merge, so the click
// made there decides what reaches the database and the project. The fixture loads the string file
// before each test, since the expected captions depend on it.
class MergeRequestForm : public ::testing::Test {
 protected:
  void SetUp() override { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
};

TEST_F(MergeRequestForm, TheTextsOfOneConflictAndItsPicture) {
  TDBItemDataMergeRequestForm form(nullptr);
  // The first name goes into the header, the second onto the Add button, and the file name into
  // both the header and the Refine button.
  form.Init("Steel", "Steel_well7.dsp", "well7.dsp");
  EXPECT_EQ(form.lHeader->Caption(),
            "The description of Steel in the database does not match the data of the project file well7.dsp! "
            "Please choose how to settle the difference.");
  EXPECT_EQ(form.btnRefineDatabaseWithProjectData->Caption(), "Refine the database item with the data of well7.dsp");
  EXPECT_EQ(form.btnAddNewItemFromProjectData->Caption(), "Add the project's item to the database as Steel_well7.dsp");
  EXPECT_EQ(form.btnUseDataFromCurrentDatabase->Caption(), "Use the item of the current database");
  const std::string shot = t::RenderToPng(form, "DBItemDataMergeRequestForm");
  ASSERT_FALSE(shot.empty());
  QImage picture(QString::fromStdString(shot));
  ASSERT_FALSE(picture.isNull());
  // Every button's text fits its button.
  for (ui::TButton* b : {form.btnRefineDatabaseWithProjectData, form.btnUseDataFromCurrentDatabase,
                         form.btnAddNewItemFromProjectData}) {
    // Measured with the button's own font; the text must leave more than 8 pixels of the width
    // free.
    QFontMetrics fm(b->Widget()->font());
    EXPECT_LT(fm.horizontalAdvance(QString::fromStdString(b->Caption())), b->Width() - 8) << b->Caption();
  }
  // The header wraps inside its label.
  QFontMetrics fm(form.lHeader->Widget()->font());
  // The height of 1000 is only room to wrap in: the result is the height the text needs at the
  // label's width.
  QRect need = fm.boundingRect(QRect(0, 0, form.lHeader->Width(), 1000), Qt::TextWordWrap,
                               QString::fromStdString(form.lHeader->Caption()));
  EXPECT_LE(need.height(), form.lHeader->Height());
  EXPECT_EQ(form.lHeader->Width(), 448);
  // The header's text is drawn: dark pixels across the label's width.
  const int top = picture.height() - form.ClientHeight();
  const QRect box = form.lHeader->Widget()->geometry();
  int darkColumns = 0;
  // Every fourth column is sampled, 112 over a width of 448, and more than 56 of them must hold a
  // dark pixel. A blank or cut-off text fails this.
  for (int x = box.left(); x < box.right(); x += 4) {
    bool dark = false;
    for (int y = box.top(); y < box.bottom() && !dark; ++y) dark = qGray(picture.pixel(x, top + y)) < 100;
    darkColumns += dark;
  }
  EXPECT_GT(darkColumns, 448 / 4 / 2);
}

TEST_F(MergeRequestForm, ButtonsAnswerYesCancelNoAndTheFrameCancels) {
  struct Case {
    int Button;  // 0 refine, 1 use the database's, 2 add, 3 close the frame
    int Result;
  };
  // Closing by the frame must give the same result as using the database's item.
  for (const Case& c : {Case{0, ui::mrYes}, Case{1, ui::mrCancel}, Case{2, ui::mrNo}, Case{3, ui::mrCancel}}) {
    SCOPED_TRACE(c.Button);
    TDBItemDataMergeRequestForm form(nullptr);
    form.Init("A", "A_New", "p.dsp");
    // The responder has to be set up before ShowModal, which doesn't return until the handler has
    // closed the form.
    ui::TScriptedResponder r;
    r.OnModalForm([&](ui::TCustomForm& f) {
      // A cast to a reference throws if some other form opens, so a wrong window can't pass
      // unnoticed.
      auto& m = dynamic_cast<TDBItemDataMergeRequestForm&>(f);
      switch (c.Button) {
        case 0: t::MouseClick(*m.btnRefineDatabaseWithProjectData); break;
        case 1: t::MouseClick(*m.btnUseDataFromCurrentDatabase); break;
        case 2: t::MouseClick(*m.btnAddNewItemFromProjectData); break;
        default: m.Close(); break;
      }
    });
    EXPECT_EQ(form.ShowModal(), c.Result);
  }
}

// A project whose Steel differs from the database's: the form asks, and Add
// gives the database a second steel under the project's name.
TEST_F(MergeRequestForm, AProjectMaterialThatDiffersIsAddedThroughTheForm) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folders; the
  // removal clears what an earlier run may have left.
  const fs::path folder = fs::temp_directory_path() / ("zq-merge-form-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  LoadGlobalDatabases(folder.string());
  // Stands in for the project: it supplies a full path, of which the captions show only the file
  // name, and records the renames it is told of.
  struct TProject : TDBMergeProject {
    std::vector<TDBItemToRename> Renames;
    std::string ProjectFileName() const override { return "/wells/well7.dsp"; }
    void AddItemToRename(const TDBItemToRename& r) override { Renames.push_back(r); }
  } project;
  TMaterialList used;
  TMaterial* steel = used.NewMaterial();
  steel->Density = 7800;
  // This comes before the merge, which asks through the installed form. The asker is global, so it
  // is cleared afterwards to keep it out of other tests.
  InstallItemDataMergeForm();
  ui::TScriptedResponder r;
  std::string header;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& m = dynamic_cast<TDBItemDataMergeRequestForm&>(f);
    header = m.lHeader->Caption();
    t::MouseClick(*m.btnAddNewItemFromProjectData);
  });
  // The form opens and is answered within this call, so the header is already captured when it
  // returns.
  EXPECT_TRUE(used.MergeIntoDatabase(&project));
  SetItemDataMergeAsker({});
  EXPECT_NE(header.find("Steel"), std::string::npos);
  EXPECT_NE(header.find("well7.dsp"), std::string::npos);
  // The original steel stays at index 0 and the added one follows, so the count is checked before
  // index 1 is read.
  ASSERT_EQ(MaterialDB()->Count(), 2);
  EXPECT_EQ(MaterialDB()->Items(1)->Caption(), "Steel_well7.dsp");
  ASSERT_EQ(project.Renames.size(), 1u);
  // The project has to learn the new name as well, so that its item and the database's agree.
  EXPECT_EQ(project.Renames[0].NewCaption, "Steel_well7.dsp");
  FreeGlobalDatabases();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zq::modules::drillstring
