// The wellbore: its intervals, the queries by measured depth against hand
// values (the hole volume as a sum of cylinders), its checks, and its own
// file carrying the formations and materials it uses into another project.

#include "modules/drillstring/wellbore/Wellbore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

constexpr double PI = 3.14159265358979323846;

// Intervals find their formations and materials in the global databases by caption, so each test
// loads these databases from a folder under Root and frees them at the end. An item added by one
// test would otherwise still be there for the next one to find.
class Wellbore : public TScratchTest {
 protected:
  void SetUp() override {
    TScratchTest::SetUp();
    LoadGlobalDatabases((Root / "db").string());
  }
  // The reverse order of SetUp: the databases go before the base class ends the test.
  void TearDown() override {
    FreeGlobalDatabases();
    TScratchTest::TearDown();
  }
  // Appends an interval whose bottom is MD; its top is the bottom of the interval added before it,
  // so calls go from the top of the hole down. The list holds each interval by unique_ptr, so the
  // returned pointer stays good while more are added and dies with Clear or Delete.
  static TWellbore_Interval* Add(TWellbore& w, double MD, double ID, TWellbore_IntervalType t = witOpenHole) {
    TWellbore_Interval* i = w.Intervals.NewInterval(false);
    i->MD = MD;
    i->ID = ID;
    i->IntervalType = t;
    return i;
  }
};

// The hole runs from 0 to 500 with ID 0.3 and from 500 to 1500 with ID 0.2 and overgauge 0.01,
// which gives factual diameters of 0.3 and 0.21.
TEST_F(Wellbore, QueriesByMeasuredDepth) {
  TWellbore w;
  Add(w, 500, 0.3)->Friction = 0.25;
  Add(w, 1500, 0.2)->Overgauge = 0.01;
  struct Case {
    double MD;
    int Interval;
  } cases[] = {{0, 0}, {100, 0}, {500, 0}, {500.1, 1}, {1500, 1}, {2000, 1}};
  // A depth equal to a bottom belongs to the interval that ends there: 500 gives interval 0 and
  // 500.1 gives interval 1. Depth 2000 lies below the last bottom and still gives the last
  // interval, not null.
  for (const Case& c : cases) EXPECT_EQ(w.GetSectionForMD(c.MD), w.Items(c.Interval)) << c.MD;
  EXPECT_EQ(w.GetDHoleForMD(100, false), 0.3);
  EXPECT_EQ(w.GetDHoleForMD(600, false), 0.2);
  // The sum 0.2 + 0.01 need not be the same double as the literal 0.21, hence the tolerance; the
  // plain ID comes back unchanged and is compared exactly.
  EXPECT_NEAR(w.GetDHoleForMD(600, true), 0.21, 1e-15);
  EXPECT_EQ(w.GetFrictionForMD(100), 0.25);
  EXPECT_EQ(w.TotalDepth(), 1500);
  EXPECT_NEAR(w.GetMaxFactualID(), 0.3, 1e-15);
  EXPECT_NEAR(w.MinFactualID(), 0.21, 1e-15);
  // Without the overgauge the second cylinder has the diameter 0.2, whose square is the 0.04 of
  // the hand values below.
  w.Items(1)->Overgauge = 0;
  // Down to 1000 the hole takes in all 500 of the first interval and the upper 500 of the second,
  // each as PI * d * d / 4 * length. Dividing by this value and comparing with 1 makes the
  // tolerance a relative one.
  const double v = PI * 0.09 / 4 * 500 + PI * 0.04 / 4 * 500;
  EXPECT_NEAR(w.GetWellVolumeOnLength(1000) / v, 1, 1e-12);
  EXPECT_NEAR(w.GetWellVolumeOnLength(250) / (PI * 0.09 / 4 * 250), 1, 1e-12);
  // Deeper than the last interval: the whole hole.
  EXPECT_NEAR(w.GetWellVolumeOnLength(9000) / (PI * 0.09 / 4 * 500 + PI * 0.04 / 4 * 1000), 1, 1e-12);
}

// An empty list does not make the queries throw: the section is null, diameter and friction are
// -1, and depths, smallest diameters and volume are 0. Callers have to tell the -1 from a real
// value by its sign.
TEST_F(Wellbore, AWellboreWithoutIntervals) {
  TWellbore w;
  EXPECT_EQ(w.GetSectionForMD(10), nullptr);
  EXPECT_EQ(w.GetDHoleForMD(10, true), -1);
  EXPECT_EQ(w.GetFrictionForMD(10), -1);
  EXPECT_EQ(w.TotalDepth(), 0);
  EXPECT_EQ(w.LastCasingMD(), 0);
  EXPECT_EQ(w.GetMinimumID(-1), 0);
  EXPECT_EQ(w.MinFactualID(), 0);
  EXPECT_EQ(w.GetWellVolumeOnLength(100), 0);
  std::vector<std::string> warnings, errors;
  EXPECT_FALSE(w.DescriptionIsCorrect(warnings, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], base::LocalisedStrings(181024));
  EXPECT_EQ(w.Caption, base::LocalisedStrings(181519));
}

// The liner ending at 1200 is the last casing, although an open hole and a fictive section follow
// it.
TEST_F(Wellbore, LastCasingAndMinimumDiameter) {
  TWellbore w;
  Add(w, 300, 0.5, witRiser);
  Add(w, 800, 0.34, witCasedHole);
  Add(w, 1200, 0.25, witLiner);
  Add(w, 1500, 0.3, witOpenHole);
  Add(w, 1700, 0.1, witFictiveSection);
  EXPECT_EQ(w.LastCasingMD(), 1200);
  // From the top down to the interval that holds the limit, included.
  struct Case {
    double Limit, ID;
  } cases[] = {{-1, 0.1}, {0, 0.5}, {300, 0.5}, {301, 0.34}, {1000, 0.25}, {1300, 0.25}, {1650, 0.1}, {5000, 0.1}};
  // The minimum covers the intervals passed on the way down, not just the one at the limit: 1300
  // lies in the open hole of 0.3, yet the liner's 0.25 is the answer. At 300 the riser alone
  // counts, while 301 brings in the 0.34 casing. Both -1 and 5000, which is below the bottom, take
  // in the fictive section's 0.1.
  for (const Case& c : cases) EXPECT_EQ(w.GetMinimumID(c.Limit), c.ID) << c.Limit;
}

TEST_F(Wellbore, MonotonyChecks) {
  TWellbore_Intervals l;
  // Only the step from 200 to 150 breaks the order; these are the intervals 1 and 2.
  for (double md : {100.0, 200.0, 150.0, 300.0}) l.NewInterval(false)->MD = md;
  struct Case {
    int Index, Result;
  } cases[] = {{-1, 2}, {0, -1}, {1, 1}, {2, 2}, {3, -1}, {7, -1}};
  // The whole-list check reports the lower interval of the break, 2. A check of one index looks at
  // both neighbours: 1 fails because of the 150 after it, 2 because of the 200 before it, and 0
  // and 3 fit theirs. Index 7 is outside the list and gives -1, the same as an interval in order.
  for (const Case& c : cases) EXPECT_EQ(l.CheckMDMonotonous(c.Index), c.Result) << c.Index;
  TWellbore w;
  // The depths 0 and 100 do increase, so the single error comes from the first interval ending at
  // MD 0, which leaves it no length.
  Add(w, 0, 0.3)->FormationCaption = "Sand";
  Add(w, 100, 0.3)->FormationCaption = "Sand";
  std::vector<std::string> warnings, errors;
  EXPECT_FALSE(w.DescriptionIsCorrect(warnings, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], base::LocalisedStrings(181099) + Format(base::LocalisedStrings(181025), {1, 0}));
}

TEST_F(Wellbore, IntervalChecksWarnAndFail) {
  TWellbore w;
  // An open hole without a formation, and a cased hole whose material is the caption of message
  // 181028, give only warnings. The negative ID is an error and turns the result false.
  TWellbore_Interval* open = Add(w, 100, 0.3);
  open->Name = "Top";
  TWellbore_Interval* cased = Add(w, 200, -0.2, witCasedHole);
  cased->Name = "Shoe";
  cased->SetMaterialCaption(base::LocalisedStrings(181028));
  std::vector<std::string> warnings, errors;
  EXPECT_FALSE(w.DescriptionIsCorrect(warnings, errors));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], Format(base::LocalisedStrings(181021), {"Top"}));
  EXPECT_EQ(warnings[1], Format(base::LocalisedStrings(181022), {"Shoe"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], base::LocalisedStrings(181099) + Format(base::LocalisedStrings(181082), {"Shoe"}));
  cased->ID = 0.2;
  open->FormationCaption = "Sand";
  cased->SetMaterialCaption("Steel");
  // Both lists still hold the messages of the first run, so they are emptied before the corrected
  // wellbore is checked.
  warnings.clear();
  errors.clear();
  EXPECT_TRUE(w.DescriptionIsCorrect(warnings, errors));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Wellbore, MakingIntervals) {
  TWellbore_Intervals l;
  TWellbore_Interval* first = l.InsertInterval(0);  // an empty list
  EXPECT_EQ(first->MD, 30.48);
  // Clear destroys the intervals, so the pointer in first must not be used from here on.
  l.Clear();
  l.NewInterval(false)->MD = 100;
  l.Items(0)->ID = 0.3;
  l.NewInterval(false)->MD = 200;
  l.Items(1)->ID = 0.2;
  // Between two neighbours the new interval ends halfway, (100 + 200) / 2 = 150, and the old index
  // 1 becomes 2.
  TWellbore_Interval* middle = l.InsertInterval(1);
  EXPECT_EQ(middle->MD, 150);
  EXPECT_LE(middle->ID, l.Items(0)->ID);
  EXPECT_EQ(l.Items(1), middle);
  // At the top, MD 0 stands in for the upper neighbour: (0 + 100) / 2 = 50.
  TWellbore_Interval* top = l.InsertInterval(0);
  EXPECT_EQ(top->MD, 50);
  // After the last interval there is no lower neighbour, so 30.48 is added to the 200 above.
  TWellbore_Interval* last = l.InsertInterval(l.Count());
  EXPECT_NEAR(last->MD, 230.48, 1e-12);
  EXPECT_EQ(last->ID, 0.2);  // no wider than the one before
  l.Clear();
  l.NewInterval(false)->MD = 100;
  l.NewInterval(false)->MD = 200;
  // Positions run from 0 to Count, here 2, which means after the last one. Others give null and
  // add nothing.
  EXPECT_EQ(l.NewIntervalAtPosition(3), nullptr);
  EXPECT_EQ(l.NewIntervalAtPosition(-1), nullptr);
  // Here the step below the last interval is 3.048, a tenth of the one InsertInterval takes.
  EXPECT_NEAR(l.NewIntervalAtPosition(2)->MD, 203.048, 1e-12);
  EXPECT_EQ(l.NewIntervalAtPosition(0)->MD, 50);
  // The list is now 50, 100, 200, 203.048, so position 1 lands halfway between 50 and 100.
  EXPECT_EQ(l.NewIntervalAtPosition(1)->MD, 75);
  EXPECT_EQ(l.Items(1)->MD, 75);
  TWellbore_Interval* init = l.NewInterval(true);
  EXPECT_NEAR(init->MD, 203.048 + 30.48, 1e-12);
  EXPECT_THROW(l.Items(9), EListError);
  // This interval stands in no list and has no neighbour to start from, so Init gives it fixed
  // values.
  TWellbore_Interval fresh;
  fresh.Init();
  EXPECT_EQ(fresh.MD, 3.048);
  EXPECT_EQ(fresh.Overgauge, 0.0008128);
  EXPECT_EQ(fresh.Name, base::LocalisedStrings(181223));
}

TEST_F(Wellbore, ElasticConstantsComeFromTheFormationOrTheMaterial) {
  TFormation* rock = AddNewFormationToDB(FormationDB());
  rock->SetCaption("Shale");
  rock->E = 1.5e10;
  rock->Nu = 0.3;
  TMaterial* steel = AddNewMaterialToDB(MaterialDB());
  steel->SetCaption("N80");
  steel->SetEE(1, 2.05e11);
  steel->SetNu(1, 0.29);
  TWellbore w;
  TWellbore_Interval* open = Add(w, 100, 0.3);
  // The case differs from the database's "Shale", and the lookup still finds it.
  open->FormationCaption = "shale";
  TWellbore_Interval* cased = Add(w, 200, 0.3, witCasedHole);
  cased->SetMaterialCaption("N80");
  TWellbore_Interval* liner = Add(w, 300, 0.3, witLiner);
  liner->SetMaterialCaption("N80");
  TWellbore_Interval* lost = Add(w, 400, 0.3);
  lost->FormationCaption = "Granite";
  EXPECT_EQ(open->ElasticModulus(), 1.5e10);
  EXPECT_EQ(open->PoisonRatio(), 0.3);
  EXPECT_EQ(cased->ElasticModulus(), 2.05e11);
  EXPECT_EQ(cased->PoisonRatio(), 0.29);
  // The liner names a material that exists, but the material counts for a cased hole only. The
  // open hole in "Granite" finds no such formation. Both end at the fixed 2e11 and 0.2.
  for (TWellbore_Interval* i : {liner, lost}) {
    EXPECT_EQ(i->ElasticModulus(), 2e11);
    EXPECT_EQ(i->PoisonRatio(), 0.2);
  }
}

TEST_F(Wellbore, UsedCaptionsAndRenames) {
  TWellbore w;
  Add(w, 100, 0.3)->FormationCaption = "Sand";
  Add(w, 200, 0.3)->FormationCaption = base::LocalisedStrings(181028);
  Add(w, 300, 0.3)->FormationCaption = "Sand";
  Add(w, 400, 0.3, witCasedHole)->SetMaterialCaption(base::LocalisedStrings(181028));
  Add(w, 500, 0.3, witLiner)->SetMaterialCaption("L80");
  std::vector<std::string> f, m;
  w.GetUsedFormationCaptionList(f);
  // "Sand" is used by two intervals but listed once, and the caption of message 181028 is left
  // out.
  EXPECT_EQ(f, (std::vector<std::string>{"Sand"}));
  w.GetUsedMaterialCaptionList(m);
  // For materials this list keeps the caption of message 181028, while
  // AppendUsedMaterialCaptionList below drops it, so the two are not interchangeable.
  EXPECT_EQ(m, (std::vector<std::string>{base::LocalisedStrings(181028), "L80"}));
  m.clear();
  w.AppendUsedMaterialCaptionList(m);
  EXPECT_EQ(m, (std::vector<std::string>{"L80"}));
  w.RenameFormation("SAND", "Sandstone");
  w.RenameMaterial("l80", "L80 new");
  EXPECT_EQ(w.Items(2)->FormationCaption, "Sandstone");
  EXPECT_EQ(w.Items(4)->MaterialCaption(), "L80 new");
}

// --- Files ---------------------------------------------------------------

class WellboreFile : public Wellbore {
 protected:
  // Asked records each merge question and Answers holds the replies, given out in order. When none
  // is left the reply is cancel, so an unexpected question shows up in Asked.
  std::vector<std::string> Asked;
  std::deque<int> Answers;
  void SetUp() override {
    Wellbore::SetUp();
    SetItemDataMergeAsker([this](const std::string& item, const std::string& name, const std::string&) {
      Asked.push_back(item + "|" + name);
      const int a = Answers.empty() ? platform::mrCancel : Answers.front();
      if (!Answers.empty()) Answers.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The asker captures this, so it is taken out while the fixture still exists; left in place it
    // would refer to a destroyed object.
    SetItemDataMergeAsker({});
    Wellbore::TearDown();
  }
  // Every kind of interval, with formations and materials of the database.
  void Fill(TWellbore& w) {
    TFormation* sand = AddNewFormationToDB(FormationDB());
    sand->SetCaption("Red sandstone");
    sand->E = 2.1e10;
    TMaterial* casing = AddNewMaterialToDB(MaterialDB());
    // The ampersand has to be escaped in XML, so the round trip covers that too.
    casing->SetCaption("Casing & co");
    casing->Density = 7870;
    w.Caption = "Well A";
    w.Version = "2";
    w.RealTimeData = true;
    const TWellbore_IntervalType kinds[] = {witRiser, witBOP, witCasedHole, witLiner, witOpenHole, witFictiveSection};
    double md = 0;
    // Bottoms go from 250.5 to 1503 in equal steps while the ID shrinks from 0.27495 to 0.1497, so
    // the intervals all differ and the diameters stay positive.
    for (TWellbore_IntervalType k : kinds) {
      md += 250.5;
      TWellbore_Interval* i = Add(w, md, 0.3 - md * 1e-4, k);
      i->Overgauge = 0.0008128;
      i->Name = TWellbore_Interval::GetTypeName(k);
      i->Friction = 0.3;
      if (k == witOpenHole)
        i->FormationCaption = "Red sandstone";
      else
        i->SetMaterialCaption("Casing & co");
    }
  }
  // A new project: other databases, holding a differing casing material.
  void NewProject() {
    FreeGlobalDatabases();
    LoadGlobalDatabases((Root / "db2").string());
    TMaterial* other = AddNewMaterialToDB(MaterialDB());
    // This differs from the saved caption in case only and so counts as the same item; the
    // density, 7000 against 7870, makes the data differ.
    other->SetCaption("CASING & CO");
    other->Density = 7000;
  }
};

TEST_F(WellboreFile, SavedWithItsItemsLoadedIntoANewProjectAndSavedAgainByteForByte) {
  TWellbore w;
  Fill(w);
  const std::string first = (Root / "a.wbr").string(), second = (Root / "b.wbr").string();
  ASSERT_TRUE(w.SaveToFile(first));
  const std::string bytes = ReadAll(first);
  EXPECT_NE(bytes.find("<Materials>"), std::string::npos);
  EXPECT_NE(bytes.find("<Formations>"), std::string::npos);
  EXPECT_TRUE(XmllintAccepts(first));
  NewProject();
  TMessageLog log;
  Answers = {platform::mrYes};  // the database item takes the file's data
  TWellbore back;
  ASSERT_TRUE(back.LoadFromFile(first));
  // The differing material is asked about; the missing formation announced.
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].substr(0, Asked[0].find('|')), "Casing & co");
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, Format(base::LocalisedStrings(180072), {"Red sandstone"}));
  ASSERT_NE(FindFormationInDB(FormationDB(), "Red sandstone"), nullptr);
  EXPECT_EQ(FindFormationInDB(FormationDB(), "Red sandstone")->E, 2.1e10);
  EXPECT_EQ(FindMaterialInDB(MaterialDB(), "casing & co")->Density, 7870);
  ASSERT_EQ(back.Count(), 6);
  EXPECT_EQ(back.Caption, "Well A");
  EXPECT_EQ(back.Version, "2");
  EXPECT_TRUE(back.RealTimeData);
  EXPECT_EQ(back.Items(4)->IntervalType, witOpenHole);
  EXPECT_EQ(back.Items(5)->IntervalType, witFictiveSection);
  // The liner is the fourth interval: 4 * 250.5 = 1002.
  EXPECT_EQ(back.LastCasingMD(), 1002);
  ASSERT_TRUE(back.SaveToFile(second));
  // The items now come from the new project's databases, so equal bytes show that the merged
  // casing and the added formation carry everything the first file held.
  EXPECT_EQ(ReadAll(second), bytes);
}

TEST_F(WellboreFile, ADifferingMaterialKeptUnderANewNameIsRecordedForTheProject) {
  // Declared before the wellbore that gets its address, so it outlives it.
  struct TProject : TDBMergeProject {
    std::vector<TDBItemToRename> Renames;
    std::string ProjectFileName() const override { return "Field.dsp"; }
    void AddItemToRename(const TDBItemToRename& r) override { Renames.push_back(r); }
  } project;
  TWellbore w;
  Fill(w);
  const std::string file = (Root / "a.wbr").string();
  ASSERT_TRUE(w.SaveToFile(file));
  NewProject();
  TMessageLog log;
  Answers = {platform::mrNo};
  TWellbore back;
  back.SetProject(&project);
  ASSERT_TRUE(back.LoadFromFile(file));
  ASSERT_EQ(project.Renames.size(), 1u);
  EXPECT_EQ(project.Renames[0].Kind, dbtMaterials);
  // The old caption is recorded in the database's spelling, not in the file's.
  EXPECT_EQ(project.Renames[0].OldCaption, "CASING & CO");
  TMaterial* added = FindMaterialInDB(MaterialDB(), project.Renames[0].NewCaption);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Density, 7870);
  EXPECT_EQ(FindMaterialInDB(MaterialDB(), "Casing & co")->Density, 7000);
}

TEST_F(WellboreFile, UsedItemsWithoutCopiesAreAddedWithAWarning) {
  TXMLDocument doc;
  // The intervals name "P110" and "Chalk", but the element has no copies from which to fill them
  // in.
  ASSERT_TRUE(doc.LoadFromText(
      "<Wellbore><Caption>W</Caption><Intervals><Interval><MD>100</MD><Type>1</Type>"
      "<MaterialCaption>P110</MaterialCaption></Interval><Interval><MD>200</MD><Type>0</Type>"
      "<FormationCaption>Chalk</FormationCaption></Interval></Intervals></Wellbore>"));
  TMessageLog log;
  TWellbore w;
  w.LoadFromXMLNode(doc.DocumentElement());
  ASSERT_EQ(log.Requests.size(), 2u);
  EXPECT_EQ(log.Requests[0].Text,
            "Material [P110] is not found in Material Database! It will be added automatically. Please, change its "
            "properties in material DB!");
  EXPECT_NE(FindMaterialInDB(MaterialDB(), "P110"), nullptr);
  EXPECT_NE(FindFormationInDB(FormationDB(), "Chalk"), nullptr);
  // The added formation reaches the database file during the load, with no save by the caller.
  EXPECT_NE(ReadAll(Root / "db" / "formations.db").find("Chalk"), std::string::npos);
}

TEST_F(WellboreFile, TheElementWithoutIntervalsOrRealTimeData) {
  TWellbore w;
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Project");
  doc.SetDocumentElement(root);
  TXMLNode n = w.AddToXML(doc, root, false);
  ASSERT_TRUE(n);
  EXPECT_EQ(n.NodeName(), "Wellbore");
  EXPECT_FALSE(n.SelectNode("RealTimeData"));
  EXPECT_FALSE(n.SelectNode("Intervals"));
  EXPECT_FALSE(n.SelectNode("Materials"));
  const char* names[] = {"Open hole", "Cased hole", "Riser", "Liner", "BOP", "Fictive section"};
  // Both arrays follow the enum's values 0 to 5, so reordering the enum fails here.
  const int messages[] = {181154, 181155, 181156, 181157, 181158, 181222};
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(TWellbore_Interval::GetTypeName(TWellbore_IntervalType(t)), base::LocalisedStrings(messages[t]));
    EXPECT_EQ(TWellbore_Interval::GetTypeName(TWellbore_IntervalType(t)), names[t]);
  }
  // 9 is no interval type; the name falls back to that of the fictive section.
  EXPECT_EQ(TWellbore_Interval::GetTypeName(TWellbore_IntervalType(9)), base::LocalisedStrings(181222));
}

TEST_F(WellboreFile, BadFilesAndValues) {
  TWellbore w;
  Add(w, 100, 0.3);
  // A file that does not parse: the message, and nothing changes.
  WriteAll(Root / "bad.wbr", "<Wellbore><Intervals>");
  {
    TMessageLog log;
    EXPECT_FALSE(w.LoadFromFile((Root / "bad.wbr").string()));
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, CannotLoadText((Root / "bad.wbr").string()));
  }
  EXPECT_EQ(w.Count(), 1);
  {
    // A log of its own shows that a missing file gives no message, unlike the damaged one above.
    TMessageLog log;
    EXPECT_FALSE(w.LoadFromFile((Root / "none.wbr").string()));
    EXPECT_TRUE(log.Requests.empty());
  }
  EXPECT_EQ(w.Count(), 1);
  // "NULL" keeps the type; a malformed integer names its text.
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText("<Interval><Type>NULL</Type><MD>x</MD></Interval>"));
  TWellbore_Interval i;
  i.IntervalType = witLiner;
  i.MD = 5;
  i.LoadFromXMLNode(doc.DocumentElement());
  EXPECT_EQ(i.IntervalType, witLiner);
  // An unreadable depth replaces the old 5 with 0 and does not throw, unlike the malformed type
  // below.
  EXPECT_EQ(i.MD, 0);
  ASSERT_TRUE(doc.LoadFromText("<Interval><Type>two</Type></Interval>"));
  try {
    i.LoadFromXMLNode(doc.DocumentElement());
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("two"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
