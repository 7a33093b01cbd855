// Materials and formations: their defaults against closed forms, every
// parameter number on its field, the databases saved and read back to the
// same bytes by both readers (the reduction of area and the formation type
// included), old layouts, and the merge of two databases answered by a
// script.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using testing::ReadAll;
using testing::TMessageLog;
using testing::TScratchTest;
using testing::WriteAll;
using testing::XmllintAccepts;
namespace fs = std::filesystem;

// Follows materials and formations from their defaults through the numbered parameters into files
// and back. Items come from a default constructor, from the AddNew functions or from XML text
// written by the test; most file tests then load with ReadBySAX off and on and expect the same
// result from both. EqualTo compares the contents, and comparing saved bytes catches what EqualTo
// passes over. The merge tests feed scripted answers through TMessageLog and check questions,
// report lines and items. The string table and the global databases are shared by the process, so
// tests that change them put them back or free them.
class Materials : public TScratchTest {};

TEST_F(Materials, ANewMaterialIsIsotropicSteelWithClosedFormModuli) {
  TMaterial m;
  EXPECT_EQ(m.Caption(), "Steel");
  EXPECT_TRUE(m.Isotropic());
  // Shear modulus of an isotropic material, E / (2 (1 + nu)): 2.2e11 / 2.55, about 8.63e10.
  const double g = 2.2e11 / (2 * 1.275);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.GetEE(i), 2.2e11);
    EXPECT_EQ(m.GetNu(i), 0.275);
    EXPECT_NEAR(m.GetGG(i), g, g * 1e-12);
  }
  // 65 000 psi through the unit tables' psi (unit 1021).
  const double yield = 65000 * GetUnitSIFactor(1021);
  // Pins the unit factor to a literal number; without it a wrong factor would shift both sides of
  // the next check alike and go unnoticed.
  EXPECT_NEAR(yield, 448159224.0559, 448159224.0559 * 1e-9);
  EXPECT_NEAR(m.YieldStressTension, yield, yield * 1e-9);
  EXPECT_EQ(m.Stress02, m.YieldStressTension);
  EXPECT_EQ(m.Color, 12632256u);
  EXPECT_EQ(m.SN_Properties[2]->CategoryName, "S-N curve 3");
  std::vector<std::string> w, e;
  EXPECT_TRUE(m.DescriptionIsCorrect(w, e));

  TMaterialDatabase db;
  // Parameter 17 is the tensile yield stress; text typed in imperial units has to arrive as the SI
  // value that the field holds.
  const TCustomDBParameter& yp = *db.GetParByIndex(17);
  EXPECT_NEAR(yp.GetValueByString("65000", usImperial), yield, yield * 1e-9);
}

TEST_F(Materials, ComponentsOutsideOneToThreeAreRefused) {
  TMaterial m;
  for (int bad : {0, 4, -1}) {
    EXPECT_THROW(m.GetEE(bad), ERangeError);
    EXPECT_THROW(m.SetNu(bad, 1), ERangeError);
    EXPECT_THROW(m.GetGG(bad), ERangeError);
  }
  m.SetIsotropic(false);
  // One zero modulus is enough to make the description incorrect, even with the other two
  // directions intact.
  m.SetEE(3, 0);
  std::vector<std::string> w, e;
  EXPECT_FALSE(m.DescriptionIsCorrect(w, e));  // anisotropic with Ez = 0
  m.SetIsotropic(true);                        // copies component 1 over
  EXPECT_EQ(m.GetEE(3), 2.2e11);
  EXPECT_TRUE(m.DescriptionIsCorrect(w, e));
}

TEST_F(Materials, ParameterNumbersReachTheirFields) {
  TMaterialDatabase db;
  TMaterial m;
  struct Case {
    int Number;
    double* Field;
  };
  // Each S-N set takes twelve numbers: 24 to 35, 36 to 47 and 48 to 59. Sf opens a set and Psy
  // closes it, so the rows at these edges would show a shift by one.
  const Case cases[] = {{4, &m.Density},
                        {17, &m.YieldStressTension},
                        {22, &m.BreakingNarrowing},
                        {23, &m.AnisotropicFactor},
                        {24, &m.SN_Properties[0]->Sf},
                        {26, &m.SN_Properties[0]->SRI1},
                        {35, &m.SN_Properties[0]->Psy},
                        {36, &m.SN_Properties[1]->Sf},
                        {59, &m.SN_Properties[2]->Psy}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Number);
    // Addresses are compared, not values, because different fields may hold equal defaults.
    EXPECT_EQ(m.GetNumericValueRef(*db.GetParByIndex(c.Number)), c.Field);
  }
  // A bare parameter with nothing but its Index set is enough here, which also allows a number the
  // database does not have.
  TCustomDBParameter p;
  p.Index = 7;
  *m.GetNumericValueRef(p) = 1.5;
  EXPECT_EQ(m.GetEE(3), 1.5);
  p.Index = 13;
  *m.GetNumericValueRef(p) = 0.3;
  EXPECT_EQ(m.GetNu(3), 0.3);
  p.Index = 60;
  // Past the last parameter, 59, the result is null, so a caller has to check it before writing
  // through it.
  EXPECT_EQ(m.GetNumericValueRef(p), nullptr);
  p.Index = 1;
  EXPECT_TRUE(m.SetStringValue(p, "Bronze"));
  // The result tells whether the text changed: setting the same caption again gives false.
  EXPECT_FALSE(m.SetStringValue(p, "Bronze"));
  EXPECT_EQ(m.Caption(), "Bronze");
  EXPECT_EQ(db.ParameterCount(), 59);
}

// Every parameter away from its default, the database saved, read by both
// readers and saved again.
TEST_F(Materials, AChangedMaterialDatabaseRoundTripsByteForByte) {
  TMaterialDatabase db;
  // The pointer is still used after a second item has been added, so the database must not move
  // its items when it grows.
  TMaterial* m = AddNewMaterialToDB(&db);
  EXPECT_EQ(m->Caption(), "Steel");
  m->Comment = "Chrome & moly";
  m->Default = true;
  m->Color = 0x123456;
  // Made anisotropic so that the three directions can keep the different values which the loop
  // gives them.
  m->SetIsotropic(false);
  // The share of n separates fields with equal defaults, so a reader that mixes them up is
  // noticed; the third of 1e-3 has no finite decimal form and fills all the digits written. A
  // field of 0 at number 24 becomes 0.024333...
  for (int n = 4; n <= 59; ++n) {
    double* f = m->GetNumericValueRef(*db.GetParByIndex(n));
    ASSERT_NE(f, nullptr) << n;
    *f = *f * 1.5 + n * 0.001 + 1e-3 / 3;
  }
  TMaterial* second = AddNewMaterialToDB(&db);
  // A caption already taken gets a number appended instead of being used twice.
  EXPECT_EQ(second->Caption(), "Steel 1");
  const fs::path file = Root / "materials.db";
  ASSERT_TRUE(db.SaveToXMLFile(file.string()));
  EXPECT_TRUE(XmllintAccepts(file));
  const std::string bytes = ReadAll(file);
  EXPECT_NE(bytes.find("<BreakingElongation>"), std::string::npos);
  EXPECT_LT(bytes.find("<BreakingElongation>"), bytes.find("<BreakingNarrowing>"));
  for (bool bySax : {false, true}) {
    SCOPED_TRACE(bySax);
    TMaterialDatabase back;
    // The reader has to be chosen before LoadFromFile, which does the reading.
    back.ReadBySAX = bySax;
    back.LoadFromFile(file.string(), false);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back.EqualTo(db));
    // 15 significant digits in the file: the same value to the last digits.
    EXPECT_NEAR(back.Material(0)->BreakingNarrowing, m->BreakingNarrowing, 1e-14);
    // 0.65 is the default, which would also appear if the element were skipped. The changed value
    // is 0.65 * 1.5 + 0.022 + 0.000333, about 0.9973.
    EXPECT_NE(back.Material(0)->BreakingNarrowing, 0.65);
    const fs::path again = Root / (bySax ? "sax.db" : "dom.db");
    ASSERT_TRUE(back.SaveToXMLFile(again.string()));
    // Equal bytes show that the rounding to 15 digits happens once: reading the rounded values and
    // writing them again gives the same text.
    EXPECT_EQ(ReadAll(again), bytes);
  }
}

TEST_F(Materials, MaterialFilesOfOtherShapes) {
  const fs::path file = Root / "m.db";
  // Four S-N sets: three are read. No reduction of area: the default stays.
  std::string sn;
  // Each set carries its own number as Sf, so 1 in the first place and 3 in the last prove that
  // the order is kept and the fourth is the one left out.
  for (int k = 1; k <= 4; ++k) sn += "<SN_Property><Sf>" + std::to_string(k) + "</Sf></SN_Property>";
  WriteAll(file, "<MaterialDatabase><Items><Material><Caption>X</Caption><BreakingElongation>0.3"
                 "</BreakingElongation>" + sn + "</Material></Items></MaterialDatabase>");
  for (bool bySax : {false, true}) {
    TMaterialDatabase db;
    db.ReadBySAX = bySax;
    db.LoadFromFile(file.string(), false);
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.Material(0)->SN_Properties[0]->Sf, 1);
    EXPECT_EQ(db.Material(0)->SN_Properties[2]->Sf, 3);
    EXPECT_EQ(db.Material(0)->BreakingNarrowing, 0.65);
    EXPECT_EQ(db.Material(0)->BreakingElongation, 0.3);
  }
  // The old layout: one modulus and ratio for all directions.
  WriteAll(file, "<Materials><M><Caption>Old</Caption><ModulusOfElasticity>2e11</ModulusOfElasticity>"
                 "<PoissonRatio>0.3</PoissonRatio><ThermalExpansionCoefficient>1.1e-5</ThermalExpansionCoefficient>"
                 "</M></Materials>");
  // Here the items stand directly under the root, without an Items element, and the root has
  // another name.
  TMaterialDatabase old;
  old.LoadFromFile(file.string(), false);
  ASSERT_EQ(old.Count(), 1);
  // The single modulus and ratio must reach all three directions, with the shear modulus derived
  // from them: 2 * (1 + 0.3) = 2.6.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(old.Material(0)->GetGG(i), 2e11 / 2.6, 1e-3);
  EXPECT_EQ(old.Material(0)->TEC, 1.1e-5);
  // The file has no comment element; the text of the caption turns up as the comment.
  EXPECT_EQ(old.Material(0)->Comment, "Old");
  // A colour that is neither a number nor a colour name.
  WriteAll(file, "<MaterialDatabase><Items><Material><Caption>C</Caption><Color>greyish</Color></Material></Items>"
                 "</MaterialDatabase>");
  for (bool bySax : {false, true}) {
    TMaterialDatabase db;
    db.ReadBySAX = bySax;
    // Caught by hand because the message is checked too: it has to name the offending text.
    // ADD_FAILURE covers a load that does not throw.
    try {
      db.LoadFromFile(file.string(), false);
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("greyish"), std::string::npos) << e.what();
    }
    // The item under construction must not stay in the database after the failure.
    EXPECT_EQ(db.Count(), 0);
  }
}

TEST_F(Materials, EqualityUsesTheRelativeSameValueTest) {
  TMaterial a, b;
  EXPECT_TRUE(a.EqualTo(b));
  // The limit lies between these two relative differences: 1e-13 still counts as the same value,
  // 1e-10 (7.85e-7 on 7850) does not.
  b.Density = 7850 * (1 + 1e-13);
  EXPECT_TRUE(a.EqualTo(b));
  b.Density = 7850 * (1 + 1e-10);
  EXPECT_FALSE(a.EqualTo(b));
  // Each field goes back to its default before the next is changed, so that a single difference
  // decides each check.
  b.Density = 7850;
  b.BreakingNarrowing = 0.5;
  EXPECT_FALSE(a.EqualTo(b));
  b.BreakingNarrowing = 0.65;
  b.SN_Properties[1]->CategoryName = "other";  // names do not count
  EXPECT_TRUE(a.EqualTo(b));
  b.SN_Properties[1]->Psy = 1;
  EXPECT_FALSE(a.EqualTo(b));
}

// --- Formations ---------------------------------------------------------------------------

TEST_F(Materials, FormationDefaultsEqualityAndType) {
  TFormation f;
  EXPECT_EQ(f.Color, 12632256u);
  EXPECT_EQ(f.FormationType, 1);
  EXPECT_EQ(f.Caption(), "Sandstone");
  TFormation g;
  g.FormationType = 3;
  // The type takes no part in the comparison, nor does Assign copy it: f keeps 1 although g has 3.
  // Equality alone therefore never proves that a type was carried over.
  EXPECT_TRUE(f.EqualTo(g));
  f.Assign(g);
  EXPECT_EQ(f.FormationType, 1);
  // One step to the next double is already a difference here, whereas materials are compared with
  // a relative tolerance.
  g.E = std::nextafter(g.E, 1e10);
  EXPECT_FALSE(f.EqualTo(g));

  TFormationDatabase db;
  const TCustomDBParameter& type = *db.GetParByIndex(10);
  // The type is an index into a list of names, so parameter 10 has no numeric field and is reached
  // through GetIndexValueRef.
  EXPECT_EQ(f.GetNumericValueRef(type), nullptr);
  EXPECT_EQ(f.GetIndexValueRef(type), &f.FormationType);
  // The list starts with "Unknown" at 0, so the default type 1 reads "Soft".
  EXPECT_EQ(f.GetParameterValueString(type, usSI), "Soft");
  EXPECT_EQ(db.ParameterCount(), 14);
}

// The names of the databases' parameters and categories and the formation
// types are texts of the string file: another interface language names
// them in its own words.
TEST_F(Materials, ParameterAndCategoryNamesAreTextsOfTheStringFile) {
  {
    TFormationDatabase f;
    TMaterialDatabase m;
    EXPECT_EQ(f.GetParByIndex(5)->ShortName, "E");
    EXPECT_EQ(f.GetParByIndex(11)->FullName, "Rock strength");
    EXPECT_EQ(f.GetParByIndex(10)->StringValueList,
              (std::vector<std::string>{"Unknown", "Soft", "Medium", "Hard", "Very hard"}));
    EXPECT_EQ(f.GetCategoryByIndex(3)->Name, "Rock-bit interaction");
    EXPECT_EQ(m.GetParByIndex(19)->ShortName, "Proof stress 0.2%");
    EXPECT_EQ(m.GetParByIndex(5)->FullName, "Young's modulus along x");
    EXPECT_EQ(m.GetParByIndex(59)->FullName, "Psy (S-N 3)");
    EXPECT_EQ(m.GetCategoryByIndex(2)->Name, "Elasticity");
  }
  const fs::path file = Root / "other.rsc";
  WriteAll(file, "92705=Modul E\n92731=Gesteinsfestigkeit\n92742=Weich\n92753=Gestein und Meissel\n"
                 "92819=Dehngrenze\n92835=E-Modul x\n92862=Elastizitaet\n92867=WL 3\n");
  // The texts in the new language are asked of databases built after this load; the first pair is
  // already gone at the end of its block.
  ASSERT_TRUE(base::LoadLocalisedStringsFile(file.string()));
  TFormationDatabase f;
  TMaterialDatabase m;
  EXPECT_EQ(f.GetParByIndex(5)->ShortName, "Modul E");
  EXPECT_EQ(f.GetParByIndex(11)->FullName, "Gesteinsfestigkeit");
  // Text 92742 is the second entry of the type list, hence index 1.
  EXPECT_EQ(f.GetParByIndex(10)->StringValueList.at(1), "Weich");
  EXPECT_EQ(f.GetCategoryByIndex(3)->Name, "Gestein und Meissel");
  EXPECT_EQ(m.GetParByIndex(19)->ShortName, "Dehngrenze");
  EXPECT_EQ(m.GetParByIndex(5)->FullName, "E-Modul x");
  // The name is put together: "Psy" stays, and the part in brackets follows the replaced text
  // 92867.
  EXPECT_EQ(m.GetParByIndex(59)->FullName, "Psy (WL 3)");
  EXPECT_EQ(m.GetCategoryByIndex(2)->Name, "Elastizitaet");
  TFormation soft;
  EXPECT_EQ(soft.GetParameterValueString(*f.GetParByIndex(10), usSI), "Weich");
  // The string table outlives the test, so the standard texts are loaded again for whatever runs
  // next.
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
}

TEST_F(Materials, AFormationDatabaseKeepsTheTypeAndReadsOldFiles) {
  TFormationDatabase db;
  TFormation* f = AddNewFormationToDB(&db);
  // Any value but the default 1 will do: a reader that drops the type would leave 1 behind.
  f->FormationType = 3;
  f->Permeability = 2e-14;
  f->UCS = 1.1e8;
  AddNewFormationToDB(&db)->Color = 0xFF;
  const fs::path file = Root / "formations.db";
  ASSERT_TRUE(db.SaveToXMLFile(file.string()));
  const std::string bytes = ReadAll(file);
  // Fixes the place of the type directly after the colour, the CR LF line ends and the indent of
  // three blanks.
  EXPECT_NE(bytes.find("</Color>\r\n   <FormationType>3</FormationType>"), std::string::npos);
  // UCS is stored under another element name, and 1.1e8 is written out without an exponent.
  EXPECT_NE(bytes.find("<RockSpecificEnergy>110000000</RockSpecificEnergy>"), std::string::npos);
  for (bool bySax : {false, true}) {
    TFormationDatabase back;
    back.ReadBySAX = bySax;
    back.LoadFromFile(file.string(), false);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back.EqualTo(db));
    // Checked separately, since EqualTo ignores the type.
    EXPECT_EQ(back.Formation(0)->FormationType, 3);
    ASSERT_TRUE(back.SaveToXMLFile((Root / "again.db").string()));
    EXPECT_EQ(ReadAll(Root / "again.db"), bytes);
  }
  WriteAll(file, "<Old><F><Caption>Shale</Caption><SpecificHeatCapacity>900</SpecificHeatCapacity></F></Old>");
  TFormationDatabase old;
  old.LoadFromFile(file.string(), false);
  ASSERT_EQ(old.Count(), 1);
  // The old element SpecificHeatCapacity fills HeatCapacity; what the file does not mention, such
  // as the type, keeps its default.
  EXPECT_EQ(old.Formation(0)->HeatCapacity, 900);
  EXPECT_EQ(old.Formation(0)->RGD_RSE, 6e7);
  EXPECT_EQ(old.Formation(0)->FormationType, 1);
}

TEST_F(Materials, GlobalDatabasesAreCreatedWithOneDefaultItem) {
  // The scratch folder is still empty, so there is nothing to read and each database starts with
  // one item of its own.
  LoadGlobalDatabases(Root.string());
  ASSERT_NE(MaterialDB(), nullptr);
  ASSERT_EQ(MaterialDB()->Count(), 1);
  EXPECT_TRUE(MaterialDB()->Items(0)->Default);
  // Loading writes nothing; a save goes to the user's copy.
  EXPECT_FALSE(fs::exists(Root / "materials.db"));
  EXPECT_FALSE(fs::exists(Root / "formations.db"));
  // The search ignores case and returns the database's own item, not a copy.
  EXPECT_EQ(FindFormationInDB(FormationDB(), "SANDSTONE"), FormationDB()->Items(0));
  ASSERT_TRUE(MaterialDB()->SaveToFile());
  ASSERT_TRUE(FormationDB()->SaveToFile());
  EXPECT_TRUE(fs::exists(Root / "materials.db"));
  EXPECT_TRUE(fs::exists(Root / "formations.db"));
  LoadGlobalDatabases(Root.string());  // read back
  // One item and not two: loading again must not add to what the first call created.
  EXPECT_EQ(MaterialDB()->Count(), 1);
  EXPECT_EQ(FindMaterialInDB(MaterialDB(), "steel")->Caption(), "Steel");
  // Ends the life of the global databases, so that no later test finds items from this folder; the
  // accessor gives null from here on.
  FreeGlobalDatabases();
  EXPECT_EQ(MaterialDB(), nullptr);
}

// --- Merging --------------------------------------------------------------------------------

class Merge : public TScratchTest {
 protected:
  // Target: A, B, C (defaults); source: the same captions with other data.
  TMaterialDatabase Target, Source;
  // The base class goes first, because it loads the string file and makes the folder. A density of
  // 8000 against the default 7850 makes each pair of the same caption differ, so each of the three
  // is a case for a question.
  void SetUp() override {
    TScratchTest::SetUp();
    for (const char* c : {"A", "B", "C"}) {
      TMaterial* t = AddNewMaterialToDB(&Target);
      t->SetCaption(c);
      TMaterial* s = AddNewMaterialToDB(&Source);
      s->SetCaption(c);
      s->Density = 8000;
    }
  }
};

TEST_F(Merge, IntoAnEmptyDatabaseEveryItemIsNew) {
  TMaterialDatabase empty;
  TMessageLog log;
  // Starts as true to show that the merge itself resets it.
  bool cancel = true;
  std::vector<std::string> lines;
  empty.MergeDataBase(Source, cancel, lines);
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(log.Requests.empty());
  EXPECT_EQ(lines, (std::vector<std::string>{"New item: A", "New item: B", "New item: C"}));
  EXPECT_TRUE(empty.EqualTo(Source));
  // Equal items: no line, no question.
  empty.MergeDataBase(Source, cancel, lines);
  // The list still held three lines from the first merge, so the call clears it instead of
  // appending.
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(log.Requests.empty());
}

TEST_F(Merge, NoToAllAddsEveryDifferenceUnderANewName) {
  TMessageLog log;
  log.Answers = {platform::mrNoToAll};
  bool cancel = true;
  std::vector<std::string> lines;
  Target.MergeDataBase(Source, cancel, lines);
  EXPECT_FALSE(cancel);
  // One answer settles all three differences. A further question would find the script empty and
  // be answered by the log, but the count would reveal it.
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Type, platform::mtConfirmation);
  EXPECT_EQ(log.Requests[0].Buttons, (platform::TMsgDlgButtons{platform::mbYes, platform::mbNo, platform::mbCancel,
                                                              platform::mbIgnore, platform::mbNoToAll,
                                                              platform::mbYesToAll}));
  EXPECT_EQ(log.Requests[0].Text, TCustomDB::MergeQuestionText("A"));
  // The lines name the caption as it was, while the added item itself is called "A_new".
  EXPECT_EQ(lines, (std::vector<std::string>{"Added with new name: A", "Added with new name: B",
                                             "Added with new name: C"}));
  // The three additions go behind the existing items, at 3 to 5, and the originals keep their
  // density.
  ASSERT_EQ(Target.Count(), 6);
  EXPECT_EQ(Target.Items(3)->Caption(), "A_new");
  EXPECT_EQ(Target.Material(5)->Density, 8000);
  EXPECT_EQ(Target.Material(0)->Density, 7850);
}

TEST_F(Merge, CancelAtTheSecondKeepsTheFirstAndLeavesTheThird) {
  TMessageLog log;
  log.Answers = {platform::mrYes, platform::mrCancel};
  bool cancel = false;
  std::vector<std::string> lines;
  Target.MergeDataBase(Source, cancel, lines);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(log.Requests.size(), 2u);
  EXPECT_EQ(lines, (std::vector<std::string>{"Refined: A"}));
  // Cancelling does not undo what was already answered: A has the new density, B and C the old
  // one.
  EXPECT_EQ(Target.Material(0)->Density, 8000);
  EXPECT_EQ(Target.Material(1)->Density, 7850);
  EXPECT_EQ(Target.Material(2)->Density, 7850);
  EXPECT_EQ(Target.Count(), 3);
}

TEST_F(Merge, AnswersByTable) {
  struct Case {
    std::vector<int> Answers;
    size_t Questions;
    std::vector<std::string> Lines;
    int Count;
  };
  // Ignore leaves the item alone and writes no line, so the second row asks three times but adds
  // only B: 3 + 1 = 4 items.
  const Case cases[] = {
      {{platform::mrYesToAll}, 1, {"Refined: A", "Refined: B", "Refined: C"}, 3},
      {{platform::mrIgnore, platform::mrNo, platform::mrIgnore}, 3, {"Added with new name: B"}, 4},
      {{platform::mrClose}, 1, {}, 3},  // closing the dialog cancels
  };
  for (const Case& c : cases) {
    TMaterialDatabase target;
    // Each row merges into a fresh copy of the fixture's items, as the merge changes its target.
    for (int i = 0; i < 3; ++i) target.AppendItem(*Target.Items(i));
    TMessageLog log;
    log.Answers.assign(c.Answers.begin(), c.Answers.end());
    bool cancel = false;
    std::vector<std::string> lines;
    target.MergeDataBase(Source, cancel, lines);
    EXPECT_EQ(log.Requests.size(), c.Questions);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(target.Count(), c.Count);
  }
}

TEST_F(Merge, ACaptionInAnotherCaseNamesTheExistingItem) {
  TMaterialDatabase source;
  TMaterial* s = AddNewMaterialToDB(&source);
  s->SetCaption("a");
  s->Density = 1;
  TMessageLog log;
  // One answer for each of the two merges below.
  log.Answers = {platform::mrNo, platform::mrNo};
  bool cancel = false;
  std::vector<std::string> lines;
  Target.MergeDataBase(source, cancel, lines);
  // Question and report line use the caption of the existing item, "A"; the new item takes its
  // name from the source, "a_new".
  EXPECT_EQ(log.Requests[0].Text, TCustomDB::MergeQuestionText("A"));
  EXPECT_NE(log.Requests[0].Text.find("A_new"), std::string::npos);
  EXPECT_EQ(lines, (std::vector<std::string>{"Added with new name: A"}));
  EXPECT_EQ(Target.Items(3)->Caption(), "a_new");
  // Twice with No: a second item of the same "_new" caption.
  Target.MergeDataBase(source, cancel, lines);
  // The source item is still matched with "A" and not with the "a_new" of the first merge, so it
  // is added again: 3 + 1 + 1.
  EXPECT_EQ(Target.Count(), 5);
  EXPECT_EQ(Target.Items(4)->Caption(), "a_new");
}

}  // namespace
}  // namespace zq::modules::drillstring
