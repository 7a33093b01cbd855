// The user's units per dimension: the categories of new settings, the string
// form, the settings file, and the grid cell format with its XML element,
// streaming handlers and model-text block.

#include <gtest/gtest.h>

#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/units/StringGridCellFormat.h"
#include "modules/drillstring/units/UnitSettings.h"
#include "modules/drillstring/units/Units.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using Settings = TScratchTest;

// The active unit codes of new settings in the order of the categories, each followed by a
// semicolon. That order is not the order of the dimension numbers: the first item, 51, belongs to
// dimension 11 and the second, 53, to dimension 27.
const char* const kNewSettings = "51;53;92;111;101;81;71;121;161;63;64;141;293;151;171;191;181;131;204;211;252;262;272;281;312;333;";

// GetCategory takes a position from 0 to 25, while CategoryByIndex takes a dimension number, so
// position 0 and dimension 11 are the same object. Both return null for a number they do not know.
TEST_F(Settings, NewSettingsHoldTwentySixCategoriesInSI) {
  TUnitSettings s;
  ASSERT_EQ(s.CategoryCount(), 26);
  EXPECT_EQ(s.CategoryByIndex(11), s.GetCategory(0));
  EXPECT_EQ(s.GetCategory(0)->ActiveUnit, 51);
  EXPECT_EQ(s.GetCategory(26), nullptr);
  EXPECT_EQ(s.GetCategory(-1), nullptr);
  EXPECT_EQ(s.CategoryByIndex(45), nullptr);
  EXPECT_EQ(s.GetAsString(), kNewSettings);
  // Units in increasing code order, one per caption: of 91 and 1052 (both
  // radians) and of 92 and 1051 (both degrees) the lower codes are offered.
  EXPECT_EQ(s.CategoryByIndex(17)->CategoryUnits, (std::vector<int>{91, 92}));
  EXPECT_EQ(s.CategoryByIndex(11)->CategoryUnits, (std::vector<int>{51, 54, 1011, 1014}));
  EXPECT_EQ(s.CategoryByIndex(21)->CategoryUnits, (std::vector<int>{151, 152, 1111, 1112}));
  EXPECT_EQ(s.CategoryByIndex(11)->Name(), "Length");
  EXPECT_EQ(s.CategoryByIndex(14)->ActiveUnitCaption(), "MPa");
  s.InitSettingsByUnitSystem(usImperial);
  EXPECT_EQ(s.CategoryByIndex(25)->ActiveUnit, 1151);
  EXPECT_EQ(s.CategoryByIndex(11)->ActiveUnit, 1011);
}

TEST_F(Settings, ActiveUnitIndex) {
  TUnitSettings s;
  TCategoryUnit* c = s.CategoryByIndex(11);
  // The index is the place of the active code in CategoryUnits, here 51, 54, 1011, 1014, so 1011
  // gives 2.
  EXPECT_EQ(c->ActiveUnitIndex(), 0);
  c->ActiveUnit = 1011;
  EXPECT_EQ(c->ActiveUnitIndex(), 2);
  c->ActiveUnit = 777;
  // A code that is not in the list also gives 0, so index 0 does not prove that the first unit is
  // active.
  EXPECT_EQ(c->ActiveUnitIndex(), 0);
  c->SetActiveUnitIndex(3);
  EXPECT_EQ(c->ActiveUnit, 1014);
  // An index outside the list is not ignored: it replaces the active code with -1, both below zero
  // and at the count, one past the last unit.
  c->SetActiveUnitIndex(-1);
  EXPECT_EQ(c->ActiveUnit, -1);
  c->SetActiveUnitIndex(c->CategoryUnitCount());
  EXPECT_EQ(c->ActiveUnit, -1);
  EXPECT_EQ(c->GetUnitCaption(2), "ft");
  EXPECT_EQ(c->GetUnitCaption(9), "");
}

// Items are matched to categories by position, and the last one counts without its semicolon too.
// An empty item skips its category, so ";;1051;" changes only the third; categories past the end
// of the text keep their units and items past the 26th are dropped. Codes are not checked against
// the category's list: 1 is taken for the length although it is not offered there.
TEST_F(Settings, ReadFromString) {
  struct Case {
    const char* Text;
    const char* After;
  };
  const Case cases[] = {
      {"1011;", "1011;53;92;111;101;81;71;121;161;63;64;141;293;151;171;191;181;131;204;211;252;262;272;281;312;333;"},
      {"1011", "1011;53;92;111;101;81;71;121;161;63;64;141;293;151;171;191;181;131;204;211;252;262;272;281;312;333;"},
      // An item that is no integer names no unit: the category keeps its own.
      {"x;", kNewSettings},
      {"x;1012", "51;1012;92;111;101;81;71;121;161;63;64;141;293;151;171;191;181;131;204;211;252;262;272;281;312;333;"},
      {";;1051;", "51;53;1051;111;101;81;71;121;161;63;64;141;293;151;171;191;181;131;204;211;252;262;272;281;312;333;"},
      {"", kNewSettings},
      {"1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;",
       "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;"},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, since categories the text does not reach would otherwise show
    // the units of the case before.
    TUnitSettings s;
    s.ReadFromString(c.Text);
    EXPECT_EQ(s.GetAsString(), c.After) << c.Text;
  }
}

TEST_F(Settings, AssignAndEqualTo) {
  TUnitSettings a, b;
  EXPECT_TRUE(a.EqualTo(b));
  b.CategoryByIndex(25)->ActiveUnit = 1151;
  EXPECT_FALSE(a.EqualTo(b));
  a.Assign(&b);
  EXPECT_TRUE(a.EqualTo(b));
  // Assigning null leaves the settings as they are.
  a.Assign(nullptr);
  EXPECT_TRUE(a.EqualTo(b));
  // The unit lists are not compared.
  b.CategoryByIndex(11)->CategoryUnits.clear();
  EXPECT_TRUE(a.EqualTo(b));
}

TEST_F(Settings, TheFileOfNewSettingsByteForByteAndBack) {
  TUnitSettings s;
  // Nothing here creates the "units" folder, so saving has to make it.
  std::string file = (Root / "units" / "custom.xml").string();
  ASSERT_TRUE(s.SaveToFile(file));
  EXPECT_EQ(ReadAll(file), ReadAll(fs::path(ZQ_TEST_DATA_DIR) / "new_unit_settings.xml"));
  EXPECT_TRUE(XmllintAccepts(file));
  TUnitSettings changed;
  changed.InitSettingsByUnitSystem(usImperial);
  changed.CategoryByIndex(17)->ActiveUnit = 91;
  ASSERT_TRUE(changed.SaveToFile(file));
  TUnitSettings back;
  // Shows that the settings differ before the load, so the equality after it can only come from
  // the file.
  EXPECT_FALSE(back.EqualTo(changed));
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_TRUE(back.EqualTo(changed));
  EXPECT_EQ(back.GetAsString(), changed.GetAsString());
}

TEST_F(Settings, BadFilesChangeNothingOrStopAtTheBadText) {
  TUnitSettings s;
  EXPECT_FALSE(s.LoadFromFile((Root / "missing.xml").string()));
  WriteAll(Root / "broken.xml", "<CustomUnitSettings><Category>");
  // True does not mean that anything was taken over: a broken document and one with another root
  // both return it and leave the units alone. Only the missing file gives false.
  EXPECT_TRUE(s.LoadFromFile((Root / "broken.xml").string()));
  WriteAll(Root / "other.xml", "<Other><Category><Dimension>11</Dimension><ActiveUnit>1011</ActiveUnit></Category></Other>");
  EXPECT_TRUE(s.LoadFromFile((Root / "other.xml").string()));
  EXPECT_EQ(s.GetAsString(), kNewSettings);
  // Case of the names ignored; an unknown dimension skipped; another element
  // ends the reading.
  WriteAll(Root / "partial.xml",
           "<customunitsettings><CATEGORY><Dimension>11</Dimension><ActiveUnit>1011</ActiveUnit></CATEGORY>"
           "<Category><Dimension>99</Dimension><ActiveUnit>5</ActiveUnit></Category>"
           "<Category><Dimension>27</Dimension></Category>"
           "<Note/><Category><Dimension>25</Dimension><ActiveUnit>1151</ActiveUnit></Category></customunitsettings>");
  // Dimension 11 takes 1011, and dimension 27 keeps 53 because its category names no unit.
  // Dimension 25 keeps 191 because the Note element before it ends the reading.
  EXPECT_TRUE(s.LoadFromFile((Root / "partial.xml").string()));
  EXPECT_EQ(s.CategoryByIndex(11)->ActiveUnit, 1011);
  EXPECT_EQ(s.CategoryByIndex(27)->ActiveUnit, 53);
  EXPECT_EQ(s.CategoryByIndex(25)->ActiveUnit, 191);
  // A unit that does not exist (a text that is no integer, a code in no
  // table, a unit of another dimension) raises naming it with the file and
  // its line; the categories before keep their new units.
  for (const char* unit : {"inch", "1999", "1151"}) {
    TUnitSettings t;
    const std::string file = (Root / "bad.xml").string();
    WriteAll(file, std::string("<CustomUnitSettings>\n<Category><Dimension>11</Dimension><ActiveUnit>1011</ActiveUnit>"
                               "</Category>\n<Category><Dimension>27</Dimension>\n<ActiveUnit>") +
                       unit +
                       "</ActiveUnit></Category>\n<Category><Dimension>25</Dimension><ActiveUnit>1151</ActiveUnit>"
                       "</Category></CustomUnitSettings>");
    try {
      t.LoadFromFile(file);
      ADD_FAILURE() << unit;
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message().find(file + ", line 4: the unit \"" + unit + "\""), std::string::npos) << e.Message();
    }
    EXPECT_EQ(t.CategoryByIndex(11)->ActiveUnit, 1011);
    EXPECT_EQ(t.CategoryByIndex(27)->ActiveUnit, 53);
    // The category after the bad one is not reached, so its valid 1151 has no effect.
    EXPECT_EQ(t.CategoryByIndex(25)->ActiveUnit, 191);
  }
}

TEST(GridCellFormat, ElementBlockAndStreamingRead) {
  TStringGridCellFormat f;
  TXMLDocument doc;
  TXMLNode root = doc.CreateElement("Param");
  doc.SetDocumentElement(root);
  // The format adds its own SGCellFormat child below the given node, here holding the values of a
  // new format: 2, 6, 3 and 80.
  f.AddToXML(doc, root);
  TXMLNode e = root.SelectNode("SGCellFormat");
  ASSERT_TRUE(e);
  EXPECT_EQ(e.SelectNode("FloatFormatIndex").TextContent(), "2");
  EXPECT_EQ(e.SelectNode("Precision").TextContent(), "6");
  EXPECT_EQ(e.SelectNode("Digits").TextContent(), "3");
  EXPECT_EQ(e.SelectNode("SGColWidth").TextContent(), "80");
  std::vector<std::string> lines{"with param;"};
  // Save appends to the lines it is given, so the caller's "with param;" stays in front.
  f.Save(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"with param;", "  with format;", "              floatformat=2;",
                                              "              precision=6;", "              digits=3;",
                                              "              colwidth=80;"}));

  TXMLDocument in;
  ASSERT_TRUE(in.LoadFromText("<R><sgcellformat><FloatFormatIndex>0</FloatFormatIndex><Precision>NULL</Precision>"
                              "<Digits>4</Digits><SGColWidth>120</SGColWidth></sgcellformat>"
                              "<Other><FloatFormatIndex>1</FloatFormatIndex></Other>"
                              "<SGCellFormat><FloatFormatIndex>3</FloatFormatIndex></SGCellFormat></R>"));
  TStringGridCellFormat g;
  // The element name matches in any letter case, and the text NULL leaves Precision at its default
  // of 6 while the fields around it are read.
  g.LoadFromXMLNode(in.DocumentElement().SelectNode("sgcellformat"));
  EXPECT_EQ(g.FloatFormat, ffGeneral);
  EXPECT_EQ(g.Precision, 6);
  EXPECT_EQ(g.Digits, 4);
  EXPECT_EQ(g.ColumnWidth, 120);
  // An element with another name is ignored as a whole: its index 1 would have given ffExponent.
  g.LoadFromXMLNode(in.DocumentElement().SelectNode("Other"));
  EXPECT_EQ(g.FloatFormat, ffGeneral);
  // Here the name fits but index 3 stands for no format, so the former one stays.
  g.LoadFromXMLNode(in.DocumentElement().SelectNode("SGCellFormat"));
  EXPECT_EQ(g.FloatFormat, ffGeneral);

  TSAXContext ctx;
  TStringGridCellFormat h;
  // The streaming read takes the field from the context's element name, in lower case as the SAX
  // reader stores it.
  ctx.ElementName = "floatformatindex";
  h.OnCharacters(ctx, "1");
  EXPECT_EQ(h.FloatFormat, ffExponent);
  h.OnCharacters(ctx, "3");
  EXPECT_EQ(h.FloatFormat, ffExponent);
  // The element name is still floatformatindex, so blank text between elements must be passed
  // over; taken as a number it would raise.
  h.OnCharacters(ctx, "\r\n  ");
  ctx.ElementName = "sgcolwidth";
  h.OnCharacters(ctx, "95");
  EXPECT_EQ(h.ColumnWidth, 95);
  ctx.ElementName = "caption";
  // Text of an element that is not one of the format's fields is left alone, so "wide" raises
  // nothing.
  h.OnCharacters(ctx, "wide");
  ctx.ElementName = "digits";
  EXPECT_THROW(h.OnCharacters(ctx, "four"), EConvertError);
  // The failed conversion raises before the field is changed, so Digits keeps its default.
  EXPECT_EQ(h.Digits, 3);
  TStringGridCellFormat copy;
  copy.Assign(h);
  EXPECT_EQ(copy.FloatFormat, ffExponent);
  EXPECT_EQ(copy.ColumnWidth, 95);
}

}  // namespace
}  // namespace zq::modules::drillstring
