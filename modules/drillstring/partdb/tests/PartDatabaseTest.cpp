// Part databases: categories and parts in order, the ".pdb" element and
// files, the older component library and drill-string files taken in, and
// folders of databases loaded and saved as a tree without losing what the
// tree did not load.

#include "modules/drillstring/partdb/PartDatabaseFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The line a written file starts with, its CRLF included. The files are compared byte for byte, so
// a change of line ends or of the declared encoding shows up as a failure.
const std::string Header = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n";

// Appends one section to the pipe and hands it back, so that a caller can go on to set its type or
// joint. The section stays with the pipe, and callers must not delete it.
TDSPipeSection* Add(TDSPipe* p, double D, double d, double L) {
  TDSPipeSection* s = p->NewSection();
  s->OD = D;
  s->ID = d;
  s->Length = L;
  return s;
}

// Parts of every kind of content: plain, blade, bend with steering values,
// a sleeve with a link, tool joints and nozzles.
void FillCategory(TDPDBCategory& c, int aSeed) {
  // Three parts are added, in a fixed order that later tests index by: 0 the pipe, 1 "Stab & co",
  // 2 the motor with its one link. The seed changes only the first part: seed 0 gives "DP 0" with
  // quantity 1, seed 2 gives "DP 2" with quantity 3.
  TDSPart* dp = c.NewPart();
  dp->fCaption = "DP " + std::to_string(aSeed);
  dp->SetQuantity(aSeed + 1);
  Add(dp->Shaft(), 0.168275, 0.08255, 0.4);
  Add(dp->Shaft(), 0.127, 0.1086104, 9);
  TDSPart* stab = c.NewPart();
  // The ampersand has to be escaped in the file and come back as a plain character, which the
  // round trip checks.
  stab->fCaption = "Stab & co";
  TDSPipeSection* b = Add(stab->Shaft(), 0.1651, 0.0714375, 0.6);
  b->SetSectionType(pstBlade);
  b->BladeGeometry().MaxDiameter = 0.20955;
  TDSPart* motor = c.NewPart();
  motor->fCaption = "Motor";
  TDSPipeSection* bend = Add(motor->Shaft(), 0.17145, 0.0762, 0.8);
  // The joint is made a bend before BendAngle is reached through its pointer on the next line;
  // keep the two in this order.
  bend->UpperJoint().SetConnectionType(cntBend);
  bend->UpperJoint().Connection().BendAngle->Steering = true;
  Add(motor->Shaft(), 0.17145, 0.0762, 5.5);
  TDSPipe* sleeve = motor->Pipes().NewPipe();
  Add(sleeve, 0.2, 0.18, 1);
  motor->Links.NewLink()->LinkType = pltManifold;
  // Fractions that binary floats cannot hold exactly, so the byte comparison of two saves also
  // covers how such numbers are written and read.
  motor->HydParameters.OrificeData.NozzleIDs = {0.01f, 0.012f};
  motor->SingularImageFileName = "Motor.bmp";
}

class PartDatabase : public TStringTest {};

// The expected text is the whole file, so it also shows what is left out: the caption and comment
// a new database starts with are not written, and neither are lists that are empty.
TEST_F(PartDatabase, AnEmptyDatabaseHoldsOnlyItsAccessMode) {
  TDSPartDatabase db;
  EXPECT_EQ(db.Caption, "Database");
  EXPECT_EQ(db.Comment, "New Database");
  EXPECT_EQ(db.DB(), &db);
  const fs::path f = Root / "e.pdb";
  ASSERT_TRUE(db.SaveToFile(f.string()));
  // A successful save makes the database take the name of the file it was written to.
  EXPECT_EQ(db.Filename, f.string());
  EXPECT_EQ(ReadAll(f), Header + "<DrillStringPartDatabase>\r\n <AccessMode>0</AccessMode>\r\n"
                                 "</DrillStringPartDatabase>\r\n");
}

// New names are built from the owner's caption and a running number, so a nested category carries
// the whole chain: the first one inside "Database_Sub_1" is "Database_Sub_1_Sub_1". A list without
// an owner falls back to "New Category".
TEST_F(PartDatabase, NamesOfNewCategoriesAndParts) {
  TDSPartDatabase db;
  TDPDBCategory* a = db.SubCategories().NewCategory();
  TDPDBCategory* b = db.SubCategories().NewCategory();
  EXPECT_EQ(a->Caption, "Database_Sub_1");
  EXPECT_EQ(b->Caption, "Database_Sub_2");
  EXPECT_EQ(a->DB(), &db);
  TDPDBCategory* c = a->SubCategories().NewCategory();
  EXPECT_EQ(c->Caption, "Database_Sub_1_Sub_1");
  // The database is found from a category two levels down as well as from one directly under it.
  EXPECT_EQ(c->DB(), &db);
  TDPDBCategoryList loose(nullptr);
  EXPECT_EQ(loose.NewCategory()->Caption, "New Category_1");
  c->NewPart();
  TDSPart* p = c->NewPart();
  // Captions count from 1 and indexes from 0: the second part ends in 2 while its index is 1.
  EXPECT_EQ(p->fCaption, base::LocalisedStrings(181218) + "_ 2");
  EXPECT_EQ(p->Category(), c);
  EXPECT_EQ(p->IndexInDBCategory(), 1);
  // Both totals go down the tree: the two parts lie in c, two levels below the database, and the
  // three categories are a, b and c.
  EXPECT_EQ(db.TotalPartCount(), 2);
  EXPECT_EQ(db.TotalCategoryCount(), 3);
  // moves at the ends change nothing
  a->SubCategories().NewCategory();
  db.SubCategories().MoveCategoryUp(0);
  c->MovePartDown(1);
  EXPECT_EQ(db.SubCategories()[0], a);
  EXPECT_EQ(c->Parts()[1], p);
  // With a at 0 and b at 1, moving index 0 down swaps them, so a is then found at 1.
  db.SubCategories().MoveCategoryDown(0);
  EXPECT_EQ(db.SubCategories()[1], a);
  c->MovePartUp(1);
  EXPECT_EQ(c->Parts()[0], p);
}

// Builds a tree in memory only, with nothing saved, and checks the path texts shown for a
// category, a part and a folder.
TEST_F(PartDatabase, LocationsInTheFolderTree) {
  TDSPartDatabaseFolder root;
  root.SetDirectory((Root / "Parts").string());
  TDSPartDatabaseFolder* bits = root.NewSubFolder();
  bits->SetName("Bits");
  TDSPartDatabase* db = root.NewDatabase();
  db->SetDBName("Tools");
  TDPDBCategory* top = db->SubCategories().NewCategory();
  top->Caption = "Bits";
  TDPDBCategory* pdc = top->SubCategories().NewCategory();
  pdc->Caption = "PDC";
  TDSPart* p = pdc->NewPart();
  p->fCaption = "8.5 in";
  // Each doubled backslash in the source is a single one in the text. Categories are joined by a
  // bare backslash, while the steps from database to category and from category to part have a
  // space on both sides.
  EXPECT_EQ(pdc->GetLocationInDatabaseString(), "Parts -> Tools \\ Bits\\PDC");
  EXPECT_EQ(p->GetLocationInDatabaseString(), "Parts -> Tools \\ Bits\\PDC \\ 8.5 in");
  EXPECT_EQ(bits->GetLocationInDBFolderString(), "Parts -> Bits");
  std::vector<std::string> lines;
  // The one part lies in "PDC", not directly in "Bits", so a part count of 1 shows that the
  // summary counts the subcategories too.
  top->InitSummaryLines(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Category: Bits", "", "Part count: 1", "", "Category count: 1"}));
  // The vector still holds the category's lines here. Only the last line is checked, which works
  // whether the call empties the vector first or adds to it.
  db->InitSummaryLines(lines);
  EXPECT_EQ(lines.back(), "Filename*: " + db->Filename);
}

TEST_F(PartDatabase, DatabaseNameAndLock) {
  TDSPartDatabase db;
  db.Filename = "/lib/Old.pdb";
  EXPECT_EQ(db.DBName(), "Old");
  // Only the name part is replaced, the folder and the ".pdb" ending staying. The slash becomes an
  // underscore, since otherwise "A/B" would point to a file B in another folder.
  db.SetDBName("A/B");
  EXPECT_EQ(db.Filename, "/lib/A_B.pdb");
  // The lock has no storage of its own in this check: setting it shows up as the access mode
  // acmDeveloper, which is what the file keeps.
  db.SetLockedForUser(true);
  EXPECT_EQ(db.AccessMode, acmDeveloper);
  EXPECT_TRUE(db.LockedForUser());
}

// Each row is read into a new database that already holds two parts. The expected part count then
// tells the outcome: 2 means the parts were kept, 1 means the list in the element replaced them.
TEST_F(PartDatabase, ElementReadingCases) {
  const struct {
    const char* Xml;
    int Parts;
    std::vector<std::string> Categories;
    int Mode;
  } cases[] = {
      // a list child of another name is a category all the same
      {"<DrillStringPartDatabase><AccessMode>1</AccessMode><DPDBCategoryList><Category><Caption>A</Caption>"
       "</Category><Group/></DPDBCategoryList></DrillStringPartDatabase>",
       2, {"A", "Database_Sub_2"}, 1},
      // "component" of another letter case is skipped; a "PartList" replaces
      {"<DrillStringPartDatabase><PartList><component/><Component><Caption>P</Caption></Component></PartList>"
       "</DrillStringPartDatabase>",
       1, {}, 0},
      // without "PartList" the parts stay; "NULL" keeps the mode
      {"<DrillStringPartDatabase><AccessMode>NULL</AccessMode></DrillStringPartDatabase>", 2, {}, 0},
      // the low byte of the number
      {"<DrillStringPartDatabase><AccessMode>257</AccessMode></DrillStringPartDatabase>", 2, {}, 1},
  };
  for (const auto& c : cases) {
    TDSPartDatabase db;
    db.NewPart();
    db.NewPart();
    TXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromText(c.Xml));
    db.LoadFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(db.Parts().Count(), c.Parts) << c.Xml;
    std::vector<std::string> captions;
    for (int i = 0; i < db.SubCategories().Count(); ++i) captions.push_back(db.SubCategories()[i]->Caption);
    // In the first row "Group" has no caption of its own, so it keeps the name a second new
    // category gets, "Database_Sub_2".
    EXPECT_EQ(captions, c.Categories) << c.Xml;
    // The last row reads 257, which is 256 + 1, so its low byte gives mode 1.
    EXPECT_EQ(int(db.AccessMode), c.Mode) << c.Xml;
  }
  TXMLDocument doc;
  // A mode that is neither a number nor "NULL" raises EConvertError, and the caller of
  // LoadFromXMLNode gets it. A folder load, tested further down, instead marks the database as
  // failed and goes on.
  ASSERT_TRUE(doc.LoadFromText("<DrillStringPartDatabase><AccessMode>dev</AccessMode></DrillStringPartDatabase>"));
  TDSPartDatabase db;
  try {
    db.LoadFromXMLNode(doc.DocumentElement());
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message().find("dev"), std::string::npos) << e.Message();
  }
}

// The data goes from db to the first file, into back, out to a second file and into third. Equal
// files alone would not reveal something lost in the first write, so captions, counts and parts
// are also checked against what was put in.
TEST_F(PartDatabase, SavedAndLoadedKeepsTheTree) {
  TDSPartDatabase db;
  // The database's own caption has no place in the file; after loading, the default "Database" is
  // expected instead of this one.
  db.Caption = "Not stored";
  db.AccessMode = acmDeveloper;
  FillCategory(db, 0);
  TDPDBCategory* a = db.SubCategories().NewCategory();
  a->Caption = "Collars & subs";
  a->Comment = "API sizes";
  FillCategory(*a, 1);
  TDPDBCategory* b = db.SubCategories().NewCategory();
  b->Caption = "Motors";
  // The parts go one level further down and "Motors" itself gets none, so the reading has to
  // follow nested categories.
  FillCategory(*b->SubCategories().NewCategory(), 2);
  const fs::path f = Root / "db.pdb", g = Root / "again.pdb";
  ASSERT_TRUE(db.SaveToFile(f.string()));
  EXPECT_TRUE(XmllintAccepts(f));

  TDSPartDatabase back;
  back.LoadFromFile(f.string(), true);
  EXPECT_FALSE(back.LoadFailed);
  EXPECT_EQ(back.Caption, "Database");
  EXPECT_EQ(back.AccessMode, acmDeveloper);
  ASSERT_EQ(back.SubCategories().Count(), 2);
  EXPECT_EQ(back.SubCategories()[0]->Caption, "Collars & subs");
  EXPECT_EQ(back.SubCategories()[0]->Comment, "API sizes");
  EXPECT_EQ(back.SubCategories()[1]->SubCategories()[0]->Parts().Count(), 3);
  // Nine parts in all: three in the database itself, three in "Collars & subs" and three in the
  // category under "Motors".
  EXPECT_EQ(back.TotalPartCount(), db.TotalPartCount());
  EXPECT_EQ(back.SubCategories()[0]->Parts()[1]->fCaption, "Stab & co");
  EXPECT_EQ(back.SubCategories()[0]->Parts()[0]->Category(), back.SubCategories()[0]);
  ASSERT_TRUE(back.SaveToFile(g.string()));
  EXPECT_EQ(ReadAll(g), ReadAll(f));
  TDSPartDatabase third;
  third.LoadFromFile(g.string(), false);
  // EqualTo compares contents; the two databases hold different part objects.
  EXPECT_TRUE(third.Parts().EqualTo(back.Parts()));
  EXPECT_TRUE(
      third.SubCategories()[1]->SubCategories()[0]->Parts().EqualTo(back.SubCategories()[1]->SubCategories()[0]->Parts()));

  TDSPartDatabase copy;
  copy.Assign(back, false);
  EXPECT_EQ(copy.Filename, back.Filename);
  EXPECT_TRUE(copy.SubCategories()[0]->Parts().EqualTo(back.SubCategories()[0]->Parts()));
  // The copied part must point to the category in the copy. A pointer left on the source's
  // category would dangle once the source is gone.
  EXPECT_EQ(copy.SubCategories()[0]->Parts()[0]->Category(), copy.SubCategories()[0]);
}

// The flag matters only for a file that is not there: false stays silent, true shows a message
// with its name. A file that exists but cannot be parsed is reported even with false. In each case
// the part added first is still there afterwards.
TEST_F(PartDatabase, MissingAndBrokenFiles) {
  TDSPartDatabase db;
  db.NewPart();
  {
    TMessageLog log;
    db.LoadFromFile((Root / "none.pdb").string(), false);
    EXPECT_TRUE(log.Requests.empty());
    db.LoadFromFile((Root / "none.pdb").string(), true);
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_NE(log.Requests[0].Text.find("none.pdb"), std::string::npos);
    EXPECT_EQ(db.Parts().Count(), 1);
  }
  WriteAll(Root / "broken.pdb", "<DrillStringPartDatabase><PartList>");
  TMessageLog log;
  db.LoadFromFile((Root / "broken.pdb").string(), false);
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_NE(log.Requests[0].Text.find("Cannot load"), std::string::npos);
  // This mark lets a later folder save leave the file on disk alone, as the entry in memory does
  // not hold the file's contents.
  EXPECT_TRUE(db.LoadFailed);
  EXPECT_EQ(db.Parts().Count(), 1);
}

// LoadFromFile turns each "Components" group of a library into a category. AppendFromFile adds a
// drill string as one more subcategory of the category it is called on and leaves the earlier
// ones.
TEST_F(PartDatabase, ImportsOfAComponentLibraryAndADrillString) {
  WriteAll(Root / "lib.xml",
           "<ComponentLibrary>\n"
           " <Components><Caption>Stabilisers</Caption><Picture>Stab.bmp</Picture>\n"
           "  <Component><Caption>S1</Caption><PartType>Stabilizer</PartType><StabilizerData><L1>0.3</L1>"
           "<L2>0.5</L2><OD>0.17</OD><CD>0.21</CD></StabilizerData></Component>\n"
           "  <Other/>\n"
           "  <Component><Caption>S2</Caption><Picture>Own.bmp</Picture></Component>\n"
           " </Components>\n"
           " <Components><Caption>Collars</Caption>\n"
           "  <Component><Caption>C1</Caption><PartType>Common</PartType><Sections><S><Length>9</Length></S>"
           "</Sections></Component>\n"
           " </Components>\n"
           "</ComponentLibrary>\n");
  TDSPartDatabase db;
  db.LoadFromFile((Root / "lib.xml").string(), false);
  ASSERT_EQ(db.SubCategories().Count(), 2);
  TDPDBCategory* stabs = db.SubCategories()[0];
  EXPECT_EQ(stabs->Caption, "Stabilisers");
  // Two and not three: the "Other" element between the components is passed over.
  ASSERT_EQ(stabs->Parts().Count(), 2);
  // S1 has no "Sections" element; its two shaft sections come from the "StabilizerData", which
  // gives two lengths, L1 and L2.
  EXPECT_EQ(stabs->Parts()[0]->ShaftSectionCount(), 2);
  // no such scheme file: the group's picture
  EXPECT_EQ(stabs->Parts()[1]->SingularImageFileName, "Stab.bmp");
  EXPECT_EQ(db.SubCategories()[1]->Parts().Count(), 1);

  TDrillstring ds;
  ds.NewPart(false)->fCaption = "Bit";
  ds.NewPart(false)->fCaption = "Motor";
  ds.Caption = "Run 3";
  ASSERT_TRUE(ds.SaveToFile((Root / "run3.drs").string()));
  TDPDBCategory* cat = db.SubCategories().NewCategory();
  cat->AppendFromFile((Root / "run3.drs").string());
  ASSERT_EQ(cat->SubCategories().Count(), 1);
  // The new category takes the string's caption with " units" added.
  EXPECT_EQ(cat->SubCategories()[0]->Caption, "Run 3 units");
  EXPECT_EQ(cat->SubCategories()[0]->Parts().Count(), 2);
  EXPECT_EQ(cat->SubCategories()[0]->Parts()[1]->fCaption, "Motor");
  // a string element without a caption: the new category's own name
  WriteAll(Root / "nocap.drs", "<DSCase><Components><Component/></Components></DSCase>");
  cat->AppendFromFile((Root / "nocap.drs").string());
  // It is the second subcategory, so its default name ends in "_Sub_2", and " units" is added to
  // that just as to a caption from the file.
  EXPECT_EQ(cat->SubCategories()[1]->Caption, cat->Caption + "_Sub_2 units");
}

// Reads the real database from the source tree, so an edit to that data can need an edit here.
// Writing goes to the test's own folder only.
TEST_F(PartDatabase, TheShippedDatabase) {
  const fs::path dir = fs::path(ZQ_SOURCE_DIR) / "data" / "drilling";
  TDSPartDatabase db;
  TMessageLog log;
  db.LoadFromFile((dir / "parts" / "Standard.pdb").string(), true);
  EXPECT_TRUE(log.Requests.empty());
  EXPECT_TRUE(db.LockedForUser());
  const struct {
    const char* Caption;
    int Parts;
  } categories[] = {{"Drill pipe", 3},   {"Heavy-weight drill pipe", 2}, {"Drill collars", 3},
                    {"Stabilisers", 2},  {"Mud motors", 2},              {"Bits", 2}};
  // A wrong count has to stop the test here, as the loop below indexes six categories without
  // checking again.
  ASSERT_EQ(db.SubCategories().Count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(db.SubCategories()[i]->Caption, categories[i].Caption);
    EXPECT_EQ(db.SubCategories()[i]->Parts().Count(), categories[i].Parts) << categories[i].Caption;
    for (int k = 0; k < db.SubCategories()[i]->Parts().Count(); ++k) {
      const TDSPart* p = db.SubCategories()[i]->Parts()[k];
      for (const std::string& f : {p->SingularImageFileName, p->PluralImageFileName, p->SingularImageFileName_H})
        EXPECT_TRUE(fs::exists(dir / "schematics" / f)) << f;
      std::vector<std::string> w, e;
      // The first error is printed only if there is one, as indexing an empty list in the failure
      // message would be undefined.
      EXPECT_TRUE(p->DescriptionIsCorrect(w, e, "", false)) << p->Caption() << (e.empty() ? "" : ": " + e[0]);
    }
  }
  // The pipe bodies against the published plain-end weights (lb/ft; steel
  // of 7850 kg/m3 against the tables' 7841: within 0.5 %).
  const double LbPerFt = 0.45359237 / 0.3048;
  // In lb/ft, in the order of the pipes in the first category. The first becomes 17.93 *
  // 0.45359237 / 0.3048, about 26.68 kg/m.
  const double plainEnd[] = {17.93, 19.81, 12.31};
  const TDPDBCategory* pipes = db.SubCategories()[0];
  for (int i = 0; i < 3; ++i) {
    const TDSPart* p = pipes->Parts()[i];
    EXPECT_TRUE(p->IsDrillPipe()) << p->Caption();
    // Section 1 is the pipe body. The ratio is compared with 1, so the tolerance is relative; the
    // difference in steel density alone, 7850 / 7841, takes up about 0.11 % of the 0.5 %.
    EXPECT_NEAR(p->GetShaftSection(1)->LinearMass() / (plainEnd[i] * LbPerFt), 1, 0.005) << p->Caption();
  }
  // the motors carry their bend
  EXPECT_EQ(db.SubCategories()[4]->Parts()[0]->GetShaftSection(0)->UpperJoint().ConnectionType(), cntBend);
  EXPECT_NEAR(db.SubCategories()[3]->Parts()[0]->MaxCD(), 8.5 * 0.0254, 1e-6);  // single precision
  // written and read back, it writes the same again
  ASSERT_TRUE(db.SaveToFile((Root / "s1.pdb").string()));
  TDSPartDatabase back;
  back.LoadFromFile((Root / "s1.pdb").string(), false);
  ASSERT_TRUE(back.SaveToFile((Root / "s2.pdb").string()));
  // Two files written by the code are compared, not the shipped one, so the layout of the shipped
  // file does not matter.
  EXPECT_EQ(ReadAll(Root / "s1.pdb"), ReadAll(Root / "s2.pdb"));
}

// --- Folders ---

class PartFolder : public TStringTest {
 protected:
  // Sets up three databases in a fixed order, "Pipes" first, then "BHA tools", with "Motors" in
  // the subfolder "Vendor". Nothing reaches the disk until the caller saves, and
  // AFailedWriteLosesNothing relies on "Pipes" being index 0.
  static void MakeTree(TDSPartDatabaseFolder& root, const fs::path& dir) {
    root.SetDirectory(dir.string());
    TDSPartDatabase* a = root.NewDatabase();
    a->SetDBName("Pipes");
    FillCategory(*a, 0);
    TDSPartDatabase* b = root.NewDatabase();
    b->SetDBName("BHA tools");
    FillCategory(*b->SubCategories().NewCategory()->SubCategories().NewCategory(), 1);
    TDSPartDatabaseFolder* sub = root.NewSubFolder();
    sub->SetName("Vendor");
    TDSPartDatabase* c = sub->NewDatabase();
    c->SetDBName("Motors");
    c->Filename = (dir / "Vendor" / "Motors.pdb").string();
    c->AccessMode = acmDeveloper;
    FillCategory(*c, 2);
  }
  // Maps each file's path relative to dir to its bytes. The map sorts by path, so two snapshots
  // compare equal whatever order the directory is listed in. Folders are not recorded, so an empty
  // one makes no difference.
  static std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) r[fs::relative(e.path(), dir).string()] = ReadAll(e.path());
    return r;
  }
};

TEST_F(PartFolder, ATreeSavedLoadedAndSavedAgain) {
  const fs::path dir = Root / "Parts";
  TDSPartDatabaseFolder root;
  MakeTree(root, dir);
  ASSERT_TRUE(root.Save());
  const auto first = Files(dir);
  // Exactly the three databases, which also shows that no temporary file is left behind after the
  // renames.
  ASSERT_EQ(first.size(), 3u);
  for (const auto& [name, bytes] : first) EXPECT_TRUE(XmllintAccepts(dir / name)) << name;

  TDSPartDatabaseFolder back;
  ASSERT_TRUE(back.LoadFromDir(dir.string()));
  EXPECT_EQ(back.TotalDatabaseCount(), 3);
  EXPECT_EQ(back.TotalSubFolderCount(), 1);
  ASSERT_NE(back.GetSubFolderByName("Vendor"), nullptr);
  TDSPartDatabase* motors = back.GetSubFolderByName("Vendor")->GetDatabaseByName("Motors");
  ASSERT_NE(motors, nullptr);
  EXPECT_TRUE(motors->LockedForUser());
  EXPECT_EQ(motors->Parts()[2]->LinkCount(), 1);
  // The two categories are nested one in the other, so the count has to go down the tree.
  EXPECT_EQ(back.GetDatabaseByName("BHA tools")->TotalCategoryCount(), 2);
  ASSERT_TRUE(back.Save());
  // Saving over existing files gives the same set of files with the same bytes, the locked
  // "Motors" among them.
  EXPECT_EQ(Files(dir), first);
  std::vector<std::string> lines;
  back.InitSummaryLines(lines);
  // The counts take in the subfolder: two databases in the folder itself and one in "Vendor" make
  // 3.
  EXPECT_EQ(lines, (std::vector<std::string>{"Directory: Parts", "", "Database count: 3", "", "Sub directory count: 1",
                                             "", "Directory: " + dir.string()}));
}

// The first tree lives in its own block, so the second one knows the folder only from its load.
// The extra files are written in between, which puts them on disk before that load.
TEST_F(PartFolder, ASaveKeepsWhatTheTreeDidNotLoad) {
  const fs::path dir = Root / "Parts";
  {
    TDSPartDatabaseFolder root;
    MakeTree(root, dir);
    ASSERT_TRUE(root.Save());
  }
  WriteAll(dir / "notes.txt", "my notes\r\n");
  WriteAll(dir / "Broken.pdb", "<DrillStringPartDatabase><PartList>");
  WriteAll(dir / "ini" / "Options.ini", "[x]\r\n");
  TDSPartDatabaseFolder root;
  {
    TMessageLog log;
    ASSERT_TRUE(root.LoadFromDir(dir.string()));
    // One message for three added files: the notes and the contents of "ini" are passed over
    // without a word.
    EXPECT_EQ(log.Requests.size(), 1u);  // the broken database's box
  }
  // "Pipes", "BHA tools" and "Broken". The unreadable file still gets an entry, an empty one
  // marked as failed, while "Motors" counts in its own subfolder.
  ASSERT_EQ(root.DatabaseCount(), 3);
  TDSPartDatabase* broken = root.GetDatabaseByName("Broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->LoadFailed);
  EXPECT_EQ(broken->TotalPartCount(), 0);
  // drop one database, change another
  for (int i = 0; i < root.DatabaseCount(); ++i)
    if (root.GetDatabase(i)->DBName() == "Pipes") root.DeleteDatabase(i--);
  // Databases are found by name, so the test does not depend on the order in which they were
  // loaded. In the loop above, i-- passes the current index and then steps back, so the entry that
  // moves into the gap is not skipped.
  root.GetDatabaseByName("BHA tools")->NewPart()->fCaption = "Jar";
  ASSERT_TRUE(root.Save());
  EXPECT_EQ(ReadAll(dir / "notes.txt"), "my notes\r\n");
  // Its entry in the tree is empty, so writing it out would have replaced these bytes with an
  // empty database.
  EXPECT_EQ(ReadAll(dir / "Broken.pdb"), "<DrillStringPartDatabase><PartList>");
  EXPECT_EQ(ReadAll(dir / "ini" / "Options.ini"), "[x]\r\n");
  // "Pipes" was loaded and then deleted from the tree, and those two facts together make the save
  // remove its file.
  EXPECT_FALSE(fs::exists(dir / "Pipes.pdb"));
  EXPECT_NE(ReadAll(dir / "BHA tools.pdb").find("<Caption>Jar</Caption>"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "Vendor" / "Motors.pdb"));
}

// Removal comes after all the writing, so one database that cannot be written must also stop the
// removal of the dropped one.
TEST_F(PartFolder, AFailedWriteLosesNothing) {
  const fs::path dir = Root / "Parts";
  TDSPartDatabaseFolder root;
  MakeTree(root, dir);
  ASSERT_TRUE(root.Save());
  const auto before = Files(dir);
  // One database cannot be written (a file stands where its folder should
  // be); another was dropped from the tree.
  WriteAll(Root / "blocked", "a file");
  TDSPartDatabase* stuck = root.NewDatabase();
  // A regular file stands where the parent folder should be, so the write fails whatever rights
  // the user running the test has.
  stuck->Filename = (Root / "blocked" / "Stuck.pdb").string();
  root.DeleteDatabase(0);
  TMessageLog log;
  EXPECT_FALSE(root.Save());
  ASSERT_FALSE(log.Requests.empty());
  EXPECT_NE(log.Requests[0].Text.find("Stuck.pdb"), std::string::npos) << log.Requests[0].Text;
  // Only existence is checked, not the bytes, since databases written before the failure may have
  // been replaced already. The snapshot includes "Pipes.pdb", whose entry was deleted.
  for (const auto& [name, bytes] : before) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(PartFolder, LoadingFolders) {
  // only an "ini" subfolder
  WriteAll(Root / "A" / "ini" / "x.pdb", "<DrillStringPartDatabase/>");
  TDSPartDatabaseFolder a;
  ASSERT_TRUE(a.LoadFromDir((Root / "A").string()));
  // Counts cannot be negative, so a sum of 0 means that both are 0.
  EXPECT_EQ(a.DatabaseCount() + a.SubFolderCount(), 0);
  // "INI" is a part folder
  WriteAll(Root / "B" / "INI" / "x.pdb", "<DrillStringPartDatabase/>");
  TDSPartDatabaseFolder b;
  ASSERT_TRUE(b.LoadFromDir((Root / "B").string()));
  EXPECT_EQ(b.SubFolderCount(), 1);
  EXPECT_EQ(b.TotalDatabaseCount(), 1);
  // an empty subfolder goes from disk when the folder has no database
  fs::create_directories(Root / "C" / "Empty");
  TDSPartDatabaseFolder c;
  ASSERT_TRUE(c.LoadFromDir((Root / "C").string()));
  // The tree still lists the subfolder although its directory is gone from the disk by now, so the
  // count is 1 while the path does not exist.
  EXPECT_EQ(c.SubFolderCount(), 1);
  EXPECT_FALSE(fs::exists(Root / "C" / "Empty"));
  fs::create_directories(Root / "D" / "Empty");
  WriteAll(Root / "D" / "x.pdb", "<DrillStringPartDatabase/>");
  TDSPartDatabaseFolder d;
  ASSERT_TRUE(d.LoadFromDir((Root / "D").string()));
  EXPECT_TRUE(fs::exists(Root / "D" / "Empty"));
  // a missing folder: the message and the tree as it was
  TMessageLog log;
  // The load goes into d, which already holds one database; the count of 1 below shows that the
  // tree was not emptied before the folder was found missing.
  EXPECT_FALSE(d.LoadFromDir((Root / "none").string()));
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "Directory not exists: " + (Root / "none").string() + "!");
  EXPECT_EQ(d.DatabaseCount(), 1);
  // a value that does not convert: named, the database unread
  WriteAll(Root / "E" / "bad.pdb", "<DrillStringPartDatabase><AccessMode>mode1</AccessMode></DrillStringPartDatabase>");
  TDSPartDatabaseFolder e;
  // One unreadable database does not make the folder load fail. The result is true and the failure
  // is marked on the database itself.
  ASSERT_TRUE(e.LoadFromDir((Root / "E").string()));
  ASSERT_EQ(e.DatabaseCount(), 1);
  EXPECT_TRUE(e.GetDatabase(0)->LoadFailed);
  // The log still holds the message about the missing folder, so the newest entry is the one to
  // look at.
  EXPECT_NE(log.Requests.back().Text.find("mode1"), std::string::npos);
}

TEST_F(PartFolder, UniqueCaptionsNamesAndCopies) {
  const std::string base = base::LocalisedStrings(181615);
  TDSPartDatabaseFolder f;
  f.SetDirectory("/lib/Parts");
  EXPECT_EQ(f.GetUniqueDBCaption(""), base);
  f.NewDatabase();
  // The first new database has taken the plain name, so the next free one gets "_1".
  EXPECT_EQ(f.GetUniqueDBCaption(""), base + "_1");
  f.NewDatabase();
  EXPECT_EQ(f.GetDatabase(1)->DBName(), base + "_1");
  EXPECT_EQ(f.GetUniqueDBCaption(""), base + "_2");
  f.GetDatabase(0)->SetDBName("Set_1");
  EXPECT_EQ(f.GetUniqueDBCaption("Set_1"), "Set_1_1");
  f.GetDatabase(1)->SetDBName("Set_1_1");
  // "Set_1" and "Set_1_1" are both taken now. The next try is "Set_2_2" and not "Set_1_2": both
  // numbers go up together.
  EXPECT_EQ(f.GetUniqueDBCaption("Set_1"), "Set_2_2");
  f.SetName("A:B?");
  EXPECT_EQ(f.Directory(), "/lib/A_B_");
  EXPECT_EQ(TDSPartDatabaseFolder().Name(), "Not defined");
  f.NewSubFolder();
  TDSPartDatabaseFolder copy;
  // The source has a single subfolder, so leaving out the last one leaves none, while both
  // databases are still copied.
  copy.Assign(f, true);
  EXPECT_EQ(copy.SubFolderCount(), 0);
  EXPECT_EQ(copy.DatabaseCount(), 2);
  EXPECT_EQ(copy.GetDatabase(0)->Filename, f.GetDatabase(0)->Filename);
  copy.Assign(f, false);
  EXPECT_EQ(copy.SubFolderCount(), 1);
  EXPECT_EQ(copy.GetSubFolder(0)->Directory(), f.GetSubFolder(0)->Directory());
}

}  // namespace
}  // namespace zq::modules::drillstring
