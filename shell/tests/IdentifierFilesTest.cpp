// Parameter files of the editor's identifier window: saving the model's own
// identifiers, reading ".par" and ".txt" lines with the review of new and
// changed values, subsystem identifiers, and the window's buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/elements/Identifiers.h"
#include "model/ui/IdentifierForm.h"
#include "platform/FileDialogs.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/tests/UndoTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// Feeds parameter files to the editor and compares what the review window lists with what then
// stands in the model. The fixture answers the two dialogs on the way: the file dialog with
// Chosen, and the review with the ticks in UntickNew and the result in Answer. A test sets these
// before it loads or saves, then reads NewLines, ChangedLines and the model's identifiers. Files
// are written and read as raw bytes in the test's home folder.
class IdentifierFiles : public UndoEditorTest {
 protected:
  void SetUp() override {
    UndoEditorTest::SetUp();
    // The handler holds this fixture, so TearDown has to put the former one back. An empty Chosen
    // returns the answer as constructed, which the tests use as a cancelled dialog.
    OldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Requests.push_back(R);
      platform::TFileDialogAnswer a;
      if (!Chosen.empty()) {
        a.Accepted = true;
        a.FileName = Chosen;
        a.Files = {Chosen};
      }
      return a;
    });
    // The review: what it lists, then OK with the test's ticks.
    OnOtherModal = [this](ui::TCustomForm& Form) {
      auto* review = dynamic_cast<model::TIdentNotFoundForm*>(&Form);
      ASSERT_NE(review, nullptr);
      ++Reviews;
      // Emptied at each review, so the lists describe the latest one. A load that opens no review
      // leaves the earlier lines standing; Reviews tells the two apart.
      NewLines.clear();
      ChangedLines.clear();
      for (int i = 0; i < review->chkbNewValues->Items().Count(); ++i)
        NewLines.push_back(review->chkbNewValues->Items()[i]);
      for (int i = 0; i < review->chkbNewValues2->Items().Count(); ++i)
        ChangedLines.push_back(review->chkbNewValues2->Items()[i]);
      // The indices count rows of the new values only; changed values keep the ticks they came
      // with. UntickNew stays in force for later reviews until the test clears it.
      for (int i : UntickNew) review->chkbNewValues->SetChecked(i, false);
      if (Reviews == 1) ui::testing::RenderToPng(Form, "identifier_review");
      Form.SetModalResult(Answer);
    };
    Open(IncludingModel());
  }
  void TearDown() override {
    platform::SetFileDialogHandler(OldDialogs);
    UndoEditorTest::TearDown();
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const fs::path p = fs::path(Home.Dir) / Name;
    // Binary mode keeps the line ends as the test spells them. The temporary stream closes at the
    // end of the statement, so the file is complete before its path is returned.
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  static std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Looks in the main model's own list and gives null for a name it lacks; a subsystem's
  // identifier is not found here.
  model::TIdentifier* Ident(const std::string& Name) const { return Model()->IdentifierList->FindByName(Name); }

  platform::TFileDialogHandler OldDialogs;
  std::vector<platform::TFileDialogRequest> Requests;
  std::string Chosen;
  int Reviews = 0;
  int Answer = platform::mrOk;
  std::vector<int> UntickNew;
  std::vector<std::string> NewLines, ChangedLines;
};

// The model starts with a = 0.5, b = a*2 and c = 3. Of the lines below the heading two reach the
// review: c, going from 3 to 4, and speed, which the model does not have.
TEST_F(IdentifierFiles, ReadingListsNewAndChangedValuesAndSkipsWhatCannotBeRead) {
  Chosen = Write("values.par",
                 "par\n"
                 "a = 0.5\n"       // the same expression: skipped
                 "c = 4\n"         // changed
                 "=3\n"            // no name: skipped
                 "k 1.5e3\n"       // no "=" in a .par file: skipped
                 "speed = 12\n"    // new
                 "Sub1.b = 2\n"    // no such subsystem: skipped
                 "\n");
  model::TIdentifierForm* window = EditorIdentifierWindow(*W);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->tbtnLoadFromFile->Hint(), "Read identifier values from a file");
  window->tbtnLoadFromFile->Click();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_NE(Requests[0].Filter.find("*.par"), std::string::npos);
  ASSERT_EQ(Reviews, 1);
  EXPECT_EQ(NewLines, std::vector<std::string>{"speed = 12"});
  EXPECT_EQ(ChangedLines, std::vector<std::string>{"c = 4 | Current=3"});
  ASSERT_NE(Ident("speed"), nullptr);
  EXPECT_EQ(Ident("speed")->Expression(), "12");
  EXPECT_EQ(Ident("c")->Expression(), "4");
  EXPECT_EQ(Ident("a")->Expression(), "0.5");
  EXPECT_TRUE(Model()->Modified());
  EXPECT_EQ(W->fFileName, Chosen);
}

TEST_F(IdentifierFiles, ATextFileSeparatesNameAndValueAtTheLastBlankAndOnlyTickedLinesApply) {
  // "k 1.5e3" splits into k and 1.5e3, a tab counts as a blank, and "single" has nothing to split
  // at and is dropped before the review. The same k line was refused in the .par file, so the
  // extension decides the rule.
  W->LoadIdentifiersFromFile(Write("values.txt", "k 1.5e3\nlength\t0.25\nsingle\n"));
  EXPECT_EQ(NewLines, (std::vector<std::string>{"k 1.5e3", "length\t0.25"}));
  EXPECT_EQ(Ident("k")->Expression(), "1.5e3");
  EXPECT_EQ(Ident("length")->Expression(), "0.25");
  EXPECT_EQ(Ident("single"), nullptr);
  // An unticked line, and Cancel, change nothing.
  UntickNew = {0};
  // Row 0 is p, so p is left out while q from the same file is still added.
  W->LoadIdentifiersFromFile(Write("more.txt", "p 1\nq 2\n"));
  EXPECT_EQ(Ident("p"), nullptr);
  ASSERT_NE(Ident("q"), nullptr);
  UntickNew.clear();
  Answer = platform::mrCancel;
  // Comparing the whole model text covers both kinds of line at once: the new r and the changed c.
  const std::string text = Text();
  W->LoadIdentifiersFromFile(Write("last.txt", "r 1\nc 9\n"));
  EXPECT_EQ(Text(), text);
}

TEST_F(IdentifierFiles, ALineWithASubsystemPathAddressesThatSubsystemsIdentifiers) {
  // The subsystem element does not own its model.
  auto owned = std::make_unique<model::TZQMBSObject>(nullptr);
  model::TZQMBSObject* inner = owned.get();
  inner->SetName("InnerModel");
  inner->IdentifierList->AddIdentifierExpression("b", "1", "", false);
  // A path in a file uses the element's name, Sub1, whereas the identifier tree further down names
  // its branch after the model, InnerModel.
  Model()->AddSubsystem("Sub1", inner, model::ssMBSIncluded);
  W->LoadIdentifiersFromFile(Write("sub.par", "par\nSub1.b = 7\nSub1.w = 3\nSub2.b = 1\n"));
  EXPECT_EQ(ChangedLines, std::vector<std::string>{"Sub1.b = 7 | Current=1"});
  EXPECT_EQ(NewLines, std::vector<std::string>{"Sub1.w = 3"});
  EXPECT_EQ(inner->IdentifierList->FindByName("b")->Expression(), "7");
  ASSERT_NE(inner->IdentifierList->FindByName("w"), nullptr);
  EXPECT_EQ(Ident("w"), nullptr);
  // The identifier window now offers the subsystems' identifiers.
  W->SetIdentFromSubsystems();
  EXPECT_TRUE(W->IdentsFromSubsystemsOffered());
  const auto tree = W->SubsystemIdentifierTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].first, "Identifiers$");
  EXPECT_EQ(tree[1].first, "InnerModel$");
  // b from the setup and w from the file.
  EXPECT_EQ(tree[1].second.size(), 2u);
}

TEST_F(IdentifierFiles, SavingTheLocalListWritesTheFirstLineAndTheModelsOwnIdentifiers) {
  const std::string file = (fs::path(Home.Dir) / "saved.par").string();
  Chosen = file;
  auto inner = std::make_unique<model::TZQMBSObject>(nullptr);
  inner->IdentifierList->AddIdentifierExpression("hidden", "1", "", false);
  Model()->AddSubsystem("Sub1", inner.get(), model::ssMBSIncluded);
  W->miSaveLocalIdentsClick(W->miSaveLocalIdents);
  // The expressions are written and not their values: b appears as a*2, not as 1. The subsystem's
  // "hidden" is left out.
  EXPECT_EQ(ReadFile(file), "par\r\na = 0.5\r\nb = a*2\r\nc = 3\r\n");
  EXPECT_EQ(W->fFileName, file);
  // A cancelled dialog writes nothing.
  Chosen.clear();
  // Without this the file of the first save would still be there and the check below would fail.
  fs::remove(file);
  W->miSaveLocalIdentsClick(W->miSaveLocalIdents);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
