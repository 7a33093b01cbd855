// A project's material and formation lists: how they read and write, and
// their merge into the global databases with scripted merge answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

using testing::ReadAll;
using testing::TMessageLog;
using testing::TScratchTest;
namespace fs = std::filesystem;

// Stands in for the project that a merge reports to. The file name carries a folder on purpose:
// the tests expect only its last part, "North-7.dsp", in the question and in the new caption.
// Renames holds what the merge passed to AddItemToRename, so a test can check which old caption
// became which new one.
struct TProject : TDBMergeProject {
  std::string File = "/data/wells/North-7.dsp";
  std::vector<TDBItemToRename> Renames;
  std::string ProjectFileName() const override { return File; }
  void AddItemToRename(const TDBItemToRename& r) override { Renames.push_back(r); }
};

// Gives the tests databases loaded from the scratch folder and an asker that answers from a script
// instead of opening a dialog. Asked collects the questions as "item|name|project"; Answers is
// used up from the front.
class DBLists : public TScratchTest {
 protected:
  std::vector<std::string> Asked;
  std::vector<int> Answers;
  void SetUp() override {
    TScratchTest::SetUp();
    // Root is used only after the base SetUp has run.
    LoadGlobalDatabases(Root.string());
    SetItemDataMergeAsker([this](const std::string& item, const std::string& name, const std::string& project) {
      Asked.push_back(item + "|" + name + "|" + project);
      // With the script used up the answer is Cancel, which leaves the database as it is, so an
      // unexpected question shows up in Asked and not as a changed item.
      int a = Answers.empty() ? platform::mrCancel : Answers.front();
      if (!Answers.empty()) Answers.erase(Answers.begin());
      return a;
    });
  }
  void TearDown() override {
    // The asker holds the fixture's this pointer, so it is taken out before the fixture goes away.
    SetItemDataMergeAsker({});
    FreeGlobalDatabases();
    TScratchTest::TearDown();
  }
};

TEST_F(DBLists, ADifferingMaterialAnsweredNoIsAddedUnderTheProjectName) {
  TMaterialList used;
  TMaterial* steel = used.NewMaterial();
  // The database's own Steel has a density of 7850, so 7800 makes the two differ under one
  // caption, and that is what raises the question.
  steel->Density = 7800;
  steel->Default = true;
  // Read after SetUp has loaded the databases and before the merge, so a difference later on comes
  // from the merge.
  const std::string before = ReadAll(Root / "materials.db");
  Answers = {platform::mrNo};
  TProject project;
  EXPECT_TRUE(used.MergeIntoDatabase(&project));
  EXPECT_EQ(Asked, (std::vector<std::string>{"Steel|Steel_North-7.dsp|North-7.dsp"}));
  ASSERT_EQ(MaterialDB()->Count(), 2);
  TMaterial* added = MaterialDB()->Material(1);
  EXPECT_EQ(added->Caption(), "Steel_North-7.dsp");
  // The Default mark of the project's item is not carried over to the added one.
  EXPECT_FALSE(added->Default);
  EXPECT_EQ(added->Density, 7800);
  EXPECT_EQ(MaterialDB()->Material(0)->Density, 7850);
  ASSERT_EQ(project.Renames.size(), 1u);
  EXPECT_EQ(project.Renames[0].Kind, dbtMaterials);
  EXPECT_EQ(project.Renames[0].OldCaption, "Steel");
  EXPECT_EQ(project.Renames[0].NewCaption, "Steel_North-7.dsp");
  // Saved to its own file.
  const std::string after = ReadAll(Root / "materials.db");
  EXPECT_NE(after, before);
  EXPECT_NE(after.find("<Caption>Steel_North-7.dsp</Caption>"), std::string::npos);
}

TEST_F(DBLists, MergeAnswersByTable) {
  struct Case {
    const char* Name;
    int Answer;
    bool WithProject;
    bool Changed;
    int Count;
    double FirstDensity;
    const char* SecondCaption;
  };
  const Case cases[] = {{"Yes refines", platform::mrYes, true, true, 1, 7800, ""},
                        {"Cancel keeps", platform::mrCancel, true, false, 1, 7850, ""},
                        {"No without a project", platform::mrNo, false, true, 2, 7850, "Steel_New"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A folder for each case gives it a fresh database. Otherwise the 7800 that "Yes" writes into
    // Steel would still be there for the "Cancel" case, which expects 7850.
    LoadGlobalDatabases((Root / c.Name).string());
    TMaterialList used;
    used.NewMaterial()->Density = 7800;
    Answers = {c.Answer};
    TProject project;
    // The result tells whether the database changed, not whether a question was asked: Cancel asks
    // and still gives false.
    EXPECT_EQ(used.MergeIntoDatabase(c.WithProject ? &project : nullptr), c.Changed);
    ASSERT_EQ(MaterialDB()->Count(), c.Count);
    EXPECT_EQ(MaterialDB()->Material(0)->Density, c.FirstDensity);
    if (c.Count > 1) EXPECT_EQ(MaterialDB()->Items(1)->Caption(), c.SecondCaption);
    // Yes and Cancel add no item under a new caption, so there is nothing to rename.
    EXPECT_TRUE(project.Renames.empty());
  }
}

TEST_F(DBLists, UnknownItemsAreAnnouncedAndAppendedEqualOnesLeftAlone) {
  TFormationList used;
  used.NewFormation()->Default = true;  // Sandstone, equal to the database's default item
  TFormation* shale = used.NewFormation();
  shale->SetCaption("Shale");
  TMessageLog log;
  EXPECT_TRUE(used.MergeIntoDatabase(nullptr));
  EXPECT_TRUE(Asked.empty());
  // One message for two items: Shale is announced, while Sandstone matches the database's item and
  // passes silently.
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "Shale is not in the database. It is added.");
  EXPECT_EQ(log.Requests[0].Type, platform::mtInformation);
  ASSERT_EQ(FormationDB()->Count(), 2);
  EXPECT_EQ(FormationDB()->Items(1)->Caption(), "Shale");
  TFormationList empty;
  EXPECT_FALSE(empty.MergeIntoDatabase(nullptr));
  TFormationList same;
  same.NewFormation()->Default = true;
  EXPECT_FALSE(same.MergeIntoDatabase(nullptr));
}

TEST_F(DBLists, ReadingAndWritingTheProjectLists) {
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText(
      "<P><Materials><Material><Caption>A</Caption></Material><Comment>x</Comment><Material><Caption>B</Caption>"
      "</Material></Materials><formations><Formation><Caption>F</Caption></Formation><!-- note --><Rock/>"
      "</formations></P>"));
  TMaterialList m;
  m.NewMaterial()->SetCaption("Held");
  m.LoadFromXML(doc.DocumentElement().SelectNode("Materials"));
  // Held was there before, A is read, and B is lost behind the foreign element: 1 + 1 = 2.
  ASSERT_EQ(m.Count(), 2);  // appended, and the reading stops at "Comment"
  EXPECT_EQ(m[1]->Caption(), "A");
  EXPECT_EQ(m.GetMaterialByCaption("held"), m[0]);
  EXPECT_TRUE(m.CaptionExists("A"));
  TFormationList f;
  f.LoadFromXML(doc.DocumentElement().SelectNode("formations"));
  // Unlike the materials, the formations do not stop at a foreign node. The three children,
  // Formation, the XML comment and Rock, give three items, and the one from Rock keeps the initial
  // caption Sandstone.
  ASSERT_EQ(f.Count(), 3);
  EXPECT_EQ(f[0]->Caption(), "F");
  EXPECT_EQ(f[2]->Caption(), "Sandstone");

  TXMLDocument out;
  TXMLNode root = out.CreateElement("P");
  out.SetDocumentElement(root);
  TMaterialList none;
  // An empty list still writes its element, so Materials is child 0 and the formations are child
  // 1.
  none.AddToXML(out, root);
  f.AddToXML(out, root);
  EXPECT_EQ(root.Child(0).NodeName(), "Materials");
  EXPECT_FALSE(root.Child(0).HasChildNodes());
  EXPECT_EQ(root.Child(1).ChildCount(), 3);
  std::vector<std::string> w, e;
  EXPECT_TRUE(m.DescriptionIsCorrect(w, e));
  // A density of zero alone turns the correct list into an incorrect one.
  m[0]->Density = 0;
  EXPECT_FALSE(m.DescriptionIsCorrect(w, e));
}

}  // namespace
}  // namespace zq::modules::drillstring
