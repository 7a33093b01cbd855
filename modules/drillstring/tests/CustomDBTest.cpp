// Item databases: the file read by the element tree and by the streaming
// reader gives the same items, a saved database reads back and saves to the
// same bytes, captions are found without regard to case (Cyrillic too), the
// category definitions read back into their parameters, search and distinct
// values, and bad files or entries change nothing.

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/CustomDB.h"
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

// These numbers tie a parameter to its field: TTestDB registers each parameter under its number,
// TTestItem compares against it to pick the field, and the tests look parameters up by it.
// Categories have an Index of their own, so 1 and 2 occur in both roles.
enum { parDensity = 1, parKind = 2, parColor = 3, parNote = 4 };

// An item with one parameter of each kind that an item maps to a field.
class TTestItem : public TCustomDBItem {
 public:
  double Density = 1000;
  int32_t Kind = 0;
  TColor Color = 0x00FF00;
  std::string Note;

  // Each of the three getters hands out its field for one Index and null for the rest. Null means
  // that the item holds no value of that kind, and a later test relies on it when it sets a colour
  // on the note and is refused.
  double* GetNumericValueRef(const TCustomDBParameter& p) override { return p.Index == parDensity ? &Density : nullptr; }
  int32_t* GetIndexValueRef(const TCustomDBParameter& p) override { return p.Index == parKind ? &Kind : nullptr; }
  TColor* GetColorValueRef(const TCustomDBParameter& p) override { return p.Index == parColor ? &Color : nullptr; }
  std::string GetStringValue(const TCustomDBParameter& p) const override { return p.Index == parNote ? Note : ""; }
  // The result means "changed": a foreign parameter and a text equal to the present one both give
  // false. UpdateParameterValueByString is expected to give the same answer for the note.
  bool SetStringValue(const TCustomDBParameter& p, const std::string& v) override {
    if (p.Index != parNote || v == Note) return false;
    Note = v;
    return true;
  }
  // Kind is the position in the parameter's StringValueList, so 1 shows as "Aluminium".
  int GetParameterIndexValue(const TCustomDBParameter& p) override { return p.Index == parKind ? Kind : 0; }
  std::string GetXMLTagName() const override { return "TestItem"; }
  void Assign(const TCustomDBItem& s) override {
    TCustomDBItem::Assign(s);
    // An item of another class passes only its common fields; the four fields here then keep their
    // values.
    if (auto* t = dynamic_cast<const TTestItem*>(&s)) {
      Density = t->Density;
      Kind = t->Kind;
      Color = t->Color;
      Note = t->Note;
    }
  }
  bool EqualTo(const TCustomDBItem& s) const override {
    // An item of another class is never equal. The numbers are compared exactly, so a file that
    // loses digits of Density fails the round trips.
    auto* t = dynamic_cast<const TTestItem*>(&s);
    return t && TCustomDBItem::EqualTo(s) && Density == t->Density && Kind == t->Kind && Color == t->Color &&
           Note == t->Note;
  }
  void AddDataToXMLNode(TXMLDocument& d, TXMLNode r) const override {
    // The common fields come first and then these four in fixed order. The tests compare whole
    // files byte by byte, so the order matters, and the names must match those in both readers
    // below.
    TCustomDBItem::AddDataToXMLNode(d, r);
    AddXMLFloat(d, r, "Density", Density);
    AddXMLInteger(d, r, "Kind", Kind);
    AddXMLInteger(d, r, "Color", int32_t(Color));
    AddXMLString(d, r, "Note", Note);
  }
  // Used by the element tree reader. It has to take the same elements as OnCharacters, since the
  // tests expect both readers to give equal items.
  void LoadDataFromXMLDOMNode(TXMLNode r) override {
    TCustomDBItem::LoadDataFromXMLDOMNode(r);
    ReadXMLFloat(Density, r, "Density");
    ReadXMLInteger(Kind, r, "Kind");
    ReadXMLColor(Color, r, "Color");
    ReadXMLString(Note, r, "Note");
  }
  // Used by the streaming reader, which brings one element's text at a time. ElementName holds the
  // name in lower case, so a direct comparison needs "default" or "color", while the ReadSAX
  // helpers are given the name as it is written in the file.
  void OnCharacters(TSAXContext& c, const std::string& text) override {
    TCustomDBItem::OnCharacters(c, text);
    if (c.ElementName == "default") Default = XMLTextToBoolean(text);
    ReadSAXFloat(c, text, "Density", Density);
    ReadSAXInteger(c, text, "Kind", Kind);
    if (c.ElementName == "color") Color = XMLTextToColor(text);
    ReadSAXString(c, text, "Note", Note);
  }
};

class TTestDB : public TCustomDB {
 public:
  // The order counts: categories find their parameters by Index, so the parameters must exist
  // first, and the search criterions are made one for each of the four parameters. The names come
  // before any item is created because generated captions such as "Item_1" start with ItemName.
  TTestDB() {
    ItemName = "Item";
    ItemXMLTagName = "TestItem";
    InitParameters();
    InitCategories();
    InitSearchCriterions();
  }
  std::string GetXMLTagName() const override { return "TestDatabase"; }
  std::unique_ptr<TCustomDBItem> CreateItem() override { return std::make_unique<TTestItem>(); }
  void InitParameters() override {
    // Dimension 15 with unit 71 for SI and 1032 for imperial, shown fixed with two decimals. Later
    // tests check these very numbers, so a change here has to be carried over to them.
    AddParameter(parDensity, "Density", "Density of the item", dptNumber, 15, 71, 1032, ffFixed, 7, 2);
    TCustomDBParameter* k = AddParameter(parKind, "Kind", "Kind of the item", dptListItem);
    // The order of the texts is the meaning of Kind: 0 is Steel, 1 Aluminium, 2 Titanium.
    k->StringValueList = {"Steel", "Aluminium", "Titanium"};
    AddParameter(parColor, "Color", "Colour", dptColor);
    AddParameter(parNote, "Note", "Note", dptString);
  }
  void InitCategories() override {
    TCustomDBCategory* a = Categories.NewItem();
    a->Name = "Physics";
    a->Index = 1;
    // The order of adding is the order in the category. Definitions without an Index are paired by
    // it, so density has to stay before kind.
    AddParToCategoryByIndex(a, parDensity);
    AddParToCategoryByIndex(a, parKind);
    TCustomDBCategory* b = Categories.NewItem();
    b->Name = "Look";
    b->Index = 2;
    AddParToCategoryByIndex(b, parColor);
    AddParToCategoryByIndex(b, parNote);
  }
  // The cast holds because CreateItem makes nothing but TTestItem.
  TTestItem* Item(int i) const { return static_cast<TTestItem*>(GetItem(i)); }
  // NewItem first gives a generated caption, which is then replaced, so the generated name becomes
  // free again for the next item.
  TTestItem* Add(const std::string& caption) {
    auto* i = static_cast<TTestItem*>(NewItem());
    i->SetCaption(caption);
    return i;
  }
};

class CustomDB : public TScratchTest {};

// The three items cover different risks of the file format: markup characters and quotes, Cyrillic
// text with an empty note, and fields left at their defaults (the third sets neither comment nor
// colour).
void Fill(TTestDB& db) {
  TTestItem* a = db.Add("Steel");
  a->Comment = "Plain carbon & alloy <4140>";
  a->Default = true;
  a->Density = 7850.25;
  a->Kind = 0;
  a->Color = 0x808080;
  a->Note = "Nickel \"free\"";
  TTestItem* b = db.Add("Сталь легированная");  // Cyrillic caption
  b->Comment = "Комментарий";
  b->Density = 2700.5;
  b->Kind = 1;
  b->Color = 0x0000FF;
  b->Note = "";
  TTestItem* c = db.Add("Titanium Grade 5");
  c->Density = 4430;
  c->Kind = 2;
  c->Note = "aerospace";
}

// --- Round trips ------------------------------------------------------------------

TEST_F(CustomDB, DomAndStreamingReadsGiveTheSameItemsAndTheSameBytes) {
  TTestDB original;
  Fill(original);
  const fs::path file = Root / "sub" / "test.db";
  ASSERT_TRUE(original.SaveToXMLFile(file.string()));
  EXPECT_EQ(original.FileName(), file.string());
  EXPECT_TRUE(XmllintAccepts(file));
  const std::string first = ReadAll(file);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the file begins with this text. It fixes the encoding, the CR LF line ends and the indent of
  // one space per level.
  EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<TestDatabase>\r\n <Items>\r\n  <TestItem>\r\n"
                        "   <Caption>Steel</Caption>\r\n",
                        0),
            0u)
      << first.substr(0, 200);
  EXPECT_NE(first.find("<Comment>Plain carbon &#38; alloy &lt;4140&gt;</Comment>"), std::string::npos);
  EXPECT_NE(first.find(" <CategoryList>\r\n  <Category>\r\n   <Name>Physics</Name>"), std::string::npos);

  TTestDB dom, sax;
  // This flag makes LoadFromFile take the streaming reader; the other database keeps the element
  // tree.
  sax.ReadBySAX = true;
  dom.LoadFromFile(file.string(), false);
  sax.LoadFromFile(file.string(), false);
  ASSERT_EQ(dom.Count(), 3);
  ASSERT_EQ(sax.Count(), 3);
  EXPECT_TRUE(dom.EqualTo(original));
  EXPECT_TRUE(sax.EqualTo(original));
  EXPECT_TRUE(sax.EqualTo(dom));
  EXPECT_EQ(dom.Item(1)->Caption(), "Сталь легированная");
  EXPECT_EQ(sax.Item(0)->Comment, "Plain carbon & alloy <4140>");
  EXPECT_TRUE(sax.Item(0)->Default);
  EXPECT_EQ(sax.Item(1)->Color, 0x0000FFu);

  // Saving what each reader produced must give the first file again byte for byte. That also
  // catches differences EqualTo might not see, such as in the category definitions.
  const fs::path again = Root / "again.db", againSax = Root / "again-sax.db";
  ASSERT_TRUE(dom.SaveToXMLFile(again.string()));
  ASSERT_TRUE(sax.SaveToXMLFile(againSax.string()));
  EXPECT_EQ(ReadAll(again), first);
  EXPECT_EQ(ReadAll(againSax), first);
}

TEST_F(CustomDB, EqualityComparesEveryFieldAndTheOrder) {
  TTestDB a, b;
  Fill(a);
  Fill(b);
  EXPECT_TRUE(a.EqualTo(b));
  b.Item(2)->Note = "Aerospace";
  EXPECT_FALSE(a.EqualTo(b));
  // The note is put back first, so the caption is the only difference in the next comparison.
  b.Item(2)->Note = "aerospace";
  b.Item(0)->SetCaption("steel");  // captions compare with their case
  EXPECT_FALSE(a.EqualTo(b));
  TTestDB swapped;
  // The same three items in the order 1, 0, 2: equal contents at other places do not make the
  // databases equal.
  swapped.AppendItem(*a.Item(1));
  swapped.AppendItem(*a.Item(0));
  swapped.AppendItem(*a.Item(2));
  EXPECT_FALSE(a.EqualTo(swapped));
  TTestDB fewer;
  fewer.AppendItem(*a.Item(0));
  EXPECT_FALSE(a.EqualTo(fewer));
}

// --- The edge cases of the database core, as a table of files -----------------------

struct FileCase {
  // Also becomes the name of the generated test, so it must be unique and made of letters and
  // digits.
  const char* Name;
  const char* Body;  // the file after the header line
  int Loads;         // how often it is read
  std::vector<std::string> Captions;
  std::vector<std::string> Comments;  // empty: not checked
};

class CustomDBFiles : public TScratchTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(CustomDBFiles, ReadsByTheElementTree) {
  const FileCase& c = GetParam();
  const fs::path file = Root / "case.db";
  WriteAll(file, std::string("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n") + c.Body);
  TTestDB db;
  // Reading adds to the items already there; it does not replace them. That is why the case with
  // two reads expects A, B, A, B, with the repeated captions kept as stored.
  for (int k = 0; k < c.Loads; ++k) db.LoadFromXMLByDOM(file.string());
  std::vector<std::string> captions;
  // Fills the list with the captions in item order, so the comparison checks count, order and text
  // at once.
  db.InitCaptionStrings(captions);
  EXPECT_EQ(captions, c.Captions);
  for (size_t i = 0; i < c.Comments.size(); ++i) EXPECT_EQ(db.Item(int(i))->Comment, c.Comments[i]);
}

// The root name decides the layout. If it matches GetXMLTagName in any case, the items are the
// children of "Items", a name that must match exactly. Otherwise the file has the old layout,
// where the root's children are the items and the caption serves as comment too. In the foreign
// element case an item is still created for "Other", but its contents are not read, so it keeps
// "Item_1".
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomDBFiles,
    ::testing::Values(
        FileCase{"OldLayoutTakesCaptionAsComment",
                 "<OldMaterials><M><Caption>Steel</Caption><Default>true</Default></M>"
                 "<M><Caption>Bronze</Caption></M></OldMaterials>",
                 1, {"Steel", "Bronze"}, {"Steel", "Bronze"}},
        FileCase{"EmptyItemsAddsNothing", "<TestDatabase><Items/></TestDatabase>", 1, {}, {}},
        FileCase{"CategoryListBeforeItemsReadsBoth",
                 "<TestDatabase><CategoryList/><Items><TestItem><Caption>A</Caption><Comment>c</Comment>"
                 "</TestItem></Items></TestDatabase>",
                 1, {"A"}, {"c"}},
        FileCase{"RootNameIgnoresCase",
                 "<testdatabase><Items><TestItem><Caption>A</Caption></TestItem></Items></testdatabase>", 1,
                 {"A"}, {}},
        FileCase{"ItemsNameIsCaseSensitive",
                 "<TestDatabase><items><TestItem><Caption>A</Caption></TestItem></items></TestDatabase>", 1, {},
                 {}},
        FileCase{"ForeignElementKeepsGeneratedCaption",
                 "<TestDatabase><Items><Other><Caption>A</Caption></Other><TestItem><Caption>B</Caption>"
                 "</TestItem></Items></TestDatabase>",
                 1, {"Item_1", "B"}, {}},
        FileCase{"LoadingTwiceDoublesWithStoredCaptions",
                 "<TestDatabase><Items><TestItem><Caption>A</Caption></TestItem><TestItem><Caption>B</Caption>"
                 "</TestItem></Items></TestDatabase>",
                 2, {"A", "B", "A", "B"}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty name does not match "TestDatabase", so the root's children are taken as items. The one
// child, "Items", has no caption directly below it, so the new item keeps its generated one.
TEST_F(CustomDB, AnEmptyRootNameReadsEveryFileInTheOldLayout) {
  const fs::path file = Root / "a.db";
  WriteAll(file, "<TestDatabase><Items><TestItem><Caption>A</Caption></TestItem></Items></TestDatabase>");
  TCustomDB db;  // the base database names no root
  db.LoadFromXMLByDOM(file.string());
  ASSERT_EQ(db.Count(), 1);  // "Items" itself became one item of the old layout
  EXPECT_EQ(db.Items(0)->Caption(), "Item_1");
}

TEST_F(CustomDB, StreamingReaderSkipsTextsOverSeveralLines) {
  const fs::path file = Root / "lines.db";
  // Three kinds of text are skipped: one with CR LF, one with a bare line feed, and one with a
  // backslash followed by the letter n, which the doubled backslash puts in the file as two
  // characters. The fields then keep what they had before.
  WriteAll(file,
           "<TestDatabase><Items><TestItem><Caption>A</Caption><Comment>line one\r\nline two</Comment></TestItem>"
           "<TestItem><Caption>first\nsecond</Caption><Comment>back\\nslash</Comment></TestItem></Items>"
           "</TestDatabase>");
  TTestDB db;
  db.LoadFromXMLBySAX(file.string());
  ASSERT_EQ(db.Count(), 2);
  EXPECT_EQ(db.Item(0)->Caption(), "A");
  EXPECT_EQ(db.Item(0)->Comment, "");
  EXPECT_EQ(db.Item(1)->Caption(), "Item_1");  // the first item left Item_1 free
  EXPECT_EQ(db.Item(1)->Comment, "");
}

// --- Captions -------------------------------------------------------------------------

TEST_F(CustomDB, UniqueCaptionsAreExactWhileLookUpIgnoresCase) {
  TTestDB db;
  db.NewItem();
  db.NewItem();
  EXPECT_EQ(db.Item(0)->Caption(), "Item_1");
  EXPECT_EQ(db.Item(1)->Caption(), "Item_2");
  // Asking for a unique caption does not reserve it: no item is added, and the name is simply the
  // first free number.
  EXPECT_EQ(db.GetUniqueCaption(), "Item_3");

  TTestDB lower;
  lower.Add("item_1");
  // "item_1" does not block "Item_1" because uniqueness compares the case, although a look-up
  // finds that same item under "ITEM_1".
  EXPECT_EQ(lower.GetUniqueCaption(), "Item_1");
  EXPECT_EQ(lower.GetItemByCaption("ITEM_1"), lower.Item(0));
  EXPECT_EQ(lower.GetIndexByCaption("nothing"), -1);
  // The second argument is an item to leave out of the search, so that an item does not collide
  // with its own caption. With null all of them count.
  EXPECT_FALSE(lower.CaptionExists("ITEM_1", lower.Item(0)));
  EXPECT_TRUE(lower.CaptionExists("ITEM_1", nullptr));
}

TEST_F(CustomDB, CyrillicCaptionsAreFoundInAnyCase) {
  TTestDB db;
  db.Add("Steel");
  db.Add("Сталь легированная");
  EXPECT_EQ(db.GetIndexByCaption("СТАЛЬ ЛЕГИРОВАННАЯ"), 1);
  EXPECT_EQ(db.GetIndexByCaption("сталь Легированная"), 1);
  EXPECT_EQ(db.GetIndexByCaption("STEEL"), 0);
  // A rename has to reach the caption look-up: the old caption must stop being found and the new
  // one must be found at once.
  db.Item(1)->SetCaption("Бронза");
  EXPECT_EQ(db.GetIndexByCaption("сталь легированная"), -1);
  EXPECT_EQ(db.GetIndexByCaption("БРОНЗА"), 1);
}

// Of captions that differ only in case, the look-up gives the lowest index. The list goes from A,
// B, b to B, B, b after the second rename, and the three deletes leave B, b, then b, then nothing.
// Whatever the look-up remembers must follow each step.
TEST_F(CustomDB, TheFirstItemOfACaptionIsFoundAfterRenamesAndDeletes) {
  TTestDB db;
  db.Add("A");
  db.Add("B");
  db.Add("C");
  db.Item(2)->SetCaption("b");  // now "B" at 1 and "b" at 2
  EXPECT_EQ(db.GetIndexByCaption("B"), 1);
  db.Item(0)->SetCaption("B");  // now first at 0
  EXPECT_EQ(db.GetIndexByCaption("b"), 0);
  db.Delete(0);
  EXPECT_EQ(db.GetIndexByCaption("b"), 0);
  db.Delete(0);
  EXPECT_EQ(db.GetIndexByCaption("B"), 0);
  db.Delete(0);
  EXPECT_EQ(db.GetItemByCaption("B"), nullptr);
  EXPECT_EQ(db.GetUniqueCaption(), "Item_1");
}

TEST_F(CustomDB, CopiesTakeNumberedOrCopyCaptions) {
  TTestDB db;
  TTestItem* steel = db.Add("Steel");
  steel->Default = true;
  steel->Density = 7800;
  // The copy's caption always ends with a number, even when unique.
  TCustomDBItem* d1 = db.DuplicateItem(*steel);
  EXPECT_EQ(d1->Caption(), "Steel 1");
  // The copy takes the values but not the default mark.
  EXPECT_FALSE(d1->Default);
  EXPECT_EQ(static_cast<TTestItem*>(d1)->Density, 7800);
  // A trailing number is taken off before counting: "Steel 1" gives the base "Steel", 1 is taken,
  // so the copy becomes "Steel 2" and not "Steel 1 1".
  TCustomDBItem* d2 = db.DuplicateItem(*d1);  // base "Steel": Steel 1 is taken
  EXPECT_EQ(d2->Caption(), "Steel 2");

  const std::string copy = "Steel_" + base::LocalisedStrings(1392);
  EXPECT_EQ(copy, "Steel_copy");
  EXPECT_EQ(db.GetDuplicatedItemCaption(*steel), copy);
  // Unlike GetUniqueCaption, this search for a free name ignores case: "STEEL_COPY" blocks
  // "Steel_copy", so the number 1 is added, and once that is taken too, 2.
  db.Add("STEEL_COPY");
  EXPECT_EQ(db.GetDuplicatedItemCaption(*steel), copy + "_1");
  db.Add(copy + "_1");
  EXPECT_EQ(db.GetDuplicatedItemCaption(*steel), copy + "_2");

  // AppendItem keeps the caption it copies.
  EXPECT_EQ(db.AppendItem(*steel)->Caption(), "Steel");
  // The item just appended is the last one and shares its caption with the first, so it has a
  // clash to resolve.
  TCustomDBItem* twin = db.GetItem(db.Count() - 1);
  // Numbers start at 0 here and follow an underscore, unlike the space and 1 that DuplicateItem
  // uses.
  twin->MakeCaptionUnique();
  EXPECT_EQ(twin->Caption(), "Steel_0");
  twin->MakeCaptionUnique();  // already unique: stays
  EXPECT_EQ(twin->Caption(), "Steel_0");
}

TEST_F(CustomDB, MenusListTheCaptionsWithTheirTags) {
  struct TMenu : TDBMenuTarget {
    std::vector<std::pair<std::string, int>> Items;
    int Cleared = 0;
    void ClearItems() override {
      ++Cleared;
      Items.clear();
    }
    // Records caption and tag only; the click handler is dropped because nothing is clicked here.
    void AddItem(const std::string& c, int t, const std::function<void(int)>&) override { Items.emplace_back(c, t); }
  } menu;
  menu.Items.emplace_back("stale", 0);
  TTestDB db;
  db.Add("A");
  db.Add("B");
  // Tags are the given base plus the item's index: 100+0 and 100+1. The target is cleared first,
  // so the stale entry must be gone.
  db.InitMenuItems(menu, [](int) {}, 100);
  EXPECT_EQ(menu.Cleared, 1);
  EXPECT_EQ(menu.Items, (std::vector<std::pair<std::string, int>>{{"A", 100}, {"B", 101}}));
}

// --- Bad input ---------------------------------------------------------------------------

TEST_F(CustomDB, AFileTheReaderCannotLoadShowsTheMessageAndKeepsTheItems) {
  const fs::path file = Root / "bad.db";
  // "Items" and the root are never closed, so one complete item comes before the error. The
  // streaming reader may already have seen it, and it must still not be added.
  WriteAll(file, "<TestDatabase><Items><TestItem><Caption>X</Caption></TestItem>");  // cut short
  for (bool bySax : {false, true}) {
    SCOPED_TRACE(bySax);
    TTestDB db;
    db.ReadBySAX = bySax;
    // An item from before the load, to show that a failed read leaves the present contents alone.
    db.Add("Kept");
    TMessageLog log;
    db.LoadFromFile(file.string(), true);
    ASSERT_EQ(log.Requests.size(), 1u);
    EXPECT_EQ(log.Requests[0].Text, CannotLoadText(file.string()));
    EXPECT_EQ(log.Requests[0].Type, platform::mtError);
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.Item(0)->Caption(), "Kept");
    // The failed load must not leave a generated name taken either.
    EXPECT_EQ(db.GetUniqueCaption(), "Item_1");
  }
}

// Unlike a file that cannot be parsed, a bad value raises EConvertError even when no messages are
// asked for. The item "Good" before it is complete and valid, yet it must not stay: a file is
// taken whole or not at all, by both readers.
TEST_F(CustomDB, AValueThatDoesNotConvertRaisesNamingItAndAddsNothing) {
  struct Bad {
    const char* Element;
    const char* Text;
    bool Sax;
  };
  for (const Bad& b : {Bad{"Kind", "12x", false}, Bad{"Kind", "12x", true}, Bad{"Default", "maybe", false},
                       Bad{"Default", "maybe", true}, Bad{"Color", "clNoSuchColour", false},
                       Bad{"Color", "clNoSuchColour", true}}) {
    SCOPED_TRACE(std::string(b.Element) + (b.Sax ? " sax" : " dom"));
    const fs::path file = Root / "conv.db";
    WriteAll(file, std::string("<TestDatabase><Items><TestItem><Caption>Good</Caption></TestItem><TestItem>"
                               "<Caption>Bad</Caption><") +
                       b.Element + ">" + b.Text + "</" + b.Element + "></TestItem></Items></TestDatabase>");
    TTestDB db;
    db.ReadBySAX = b.Sax;
    db.Add("Kept");
    try {
      db.LoadFromFile(file.string(), false);
      // Reached only when the load did not raise, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      // The message has to contain the text that did not convert, so the user can find it in the
      // file.
      EXPECT_NE(std::string(e.what()).find(b.Text), std::string::npos) << e.what();
    }
    ASSERT_EQ(db.Count(), 1);
    // The count alone would miss an entry left behind in the caption look-up, so the dropped item
    // is searched for by name too.
    EXPECT_EQ(db.GetItemByCaption("Good"), nullptr);
  }
}

TEST_F(CustomDB, AMissingFileWarnsOnlyWhenAsked) {
  const std::string missing = (Root / "none.db").string();
  TTestDB db;
  {
    // The inner block ends this log before the next one is made, so each sees the requests of its
    // own load.
    TMessageLog log;
    db.LoadFromFile(missing, false);
    EXPECT_TRUE(log.Requests.empty());
  }
  TMessageLog log;
  db.LoadFromFile(missing, true);
  ASSERT_EQ(log.Requests.size(), 1u);
  // The word "Item" comes from the database's ItemName.
  EXPECT_EQ(log.Requests[0].Text, "The Item database file " + missing + " does not exist.");
  EXPECT_EQ(log.Requests[0].Type, platform::mtWarning);
  EXPECT_EQ(db.Count(), 0);
  // The name is kept although there was nothing to read.
  EXPECT_EQ(db.FileName(), missing);
}

// --- Parameters -------------------------------------------------------------------------

TEST_F(CustomDB, DensityShowsInPoundsPerGallonAndReadsBack) {
  TTestDB db;
  TCustomDBParameter* p = db.GetParByIndex(parDensity);
  ASSERT_NE(p, nullptr);
  // 12 ppg = 12 * 0.45359237 kg / 3.785411784e-3 m3
  const double si = 12 * 0.45359237 / 3.785411784e-3;
  EXPECT_NEAR(si, 1437.9171, 1e-4);
  // The stored value is SI; the unit system only chooses factor and format. 1437.9171 divided by
  // about 119.8264 kg/m3 per ppg is 12, shown with two decimals.
  EXPECT_EQ(p->GetStringByValue(1437.9171, usImperial), "12.00");
  EXPECT_EQ(p->GetStringByValue(1437.9171, usSI), "1437.92");
  EXPECT_NEAR(p->GetValueByString("12", usImperial), si, si * 1e-9);
  // A comma is accepted as decimal sign as well as a point.
  EXPECT_NEAR(p->GetValueByString("12,0", usImperial), si, si * 1e-9);
  EXPECT_NEAR(p->GetValueByString("1437.9171", usSI), 1437.9171, 1437.9171 * 1e-9);
  EXPECT_EQ(p->GetUnitCaption(usImperial), GetUnitCaptionByCode(1032));
  EXPECT_EQ(p->Caption(usSI), "Density, " + GetUnitCaptionByCode(71));
  EXPECT_EQ(p->GetShortNameWithUnits(usImperial), "Density, " + GetUnitCaptionByCode(1032));
  EXPECT_EQ(p->GetNominalToUserFactor(7), 1.0);

  TTestItem* item = db.Add("Mud");
  // The entry is converted before it is stored, so Density holds about 1437.917 and not 12, and
  // showing it in imperial units gives "12.00" again.
  EXPECT_TRUE(item->UpdateParameterValueByString(*p, "12", usImperial));
  EXPECT_NEAR(item->Density, si, si * 1e-9);
  EXPECT_EQ(item->GetParameterValueString(*p, usImperial), "12.00");
}

TEST_F(CustomDB, AnEntryThatIsNoNumberIsRefusedAndChangesNothing) {
  TTestDB db;
  TTestItem* item = db.Add("Mud");
  item->Density = 1234.5;
  const TCustomDBParameter& p = *db.GetParByIndex(parDensity);
  TMessageLog log;
  // Verifying tells the user by a message and returns false; it does not raise.
  EXPECT_FALSE(item->VerifyParameterValueString(p, "12 ppg"));
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_EQ(log.Requests[0].Text, "Invalid entry. Only numerical entries are allowed in this field.");
  EXPECT_FALSE(item->UpdateParameterValueByString(p, "12 ppg", usSI));
  EXPECT_EQ(item->Density, 1234.5);
  // Text that is no number converts to 0, which cannot be told from an entered zero. Code that
  // needs to know has to verify the text first.
  EXPECT_EQ(p.GetValueByString("abc", usSI), 0.0);
  // Two messages after three calls: the verification gave the first, and the update and the direct
  // conversion together added just one.
  EXPECT_EQ(log.Requests.size(), 2u);
  EXPECT_TRUE(item->VerifyParameterValueString(*db.GetParByIndex(parNote), "anything"));
}

TEST_F(CustomDB, ParameterValueAccessByKind) {
  TTestDB db;
  TTestItem* item = db.Add("A");
  item->Kind = 1;
  item->Note = "n";
  const auto& density = *db.GetParByIndex(parDensity);
  const auto& kind = *db.GetParByIndex(parKind);
  const auto& color = *db.GetParByIndex(parColor);
  const auto& note = *db.GetParByIndex(parNote);
  EXPECT_EQ(item->GetParameterValueString(kind, usSI), "Aluminium");
  // A colour has no text form here, so the string is empty; it is read and set through the colour
  // calls below.
  EXPECT_EQ(item->GetParameterValueString(color, usSI), "");
  EXPECT_EQ(item->GetParameterValueString(note, usSI), "n");
  EXPECT_TRUE(item->UpdateParameterValueByString(note, "m", usSI));
  EXPECT_FALSE(item->UpdateParameterValueByString(note, "m", usSI));
  // A list parameter is not set from text, not even from a valid position such as "2".
  EXPECT_FALSE(item->UpdateParameterValueByString(kind, "2", usSI));
  EXPECT_TRUE(item->SetParameterColorValue(color, 0x123456));
  EXPECT_FALSE(item->SetParameterColorValue(color, 0x123456));
  EXPECT_EQ(item->GetParameterColorValue(color), 0x123456u);
  EXPECT_FALSE(item->SetParameterColorValue(note, 1));  // no colour held for it

  // The same-value test: within the tolerance the value is stored but
  // counts as unchanged.
  item->Density = 1000;
  // The tolerance is 1e-8. A step of 5e-9 is below it: stored, but reported as no change. The next
  // step, from 1000+5e-9 to 1000+5e-8, is 4.5e-8 and counts. A caller that uses the result to mark
  // data as modified will therefore miss very small steps.
  EXPECT_FALSE(item->SetParameterNumericValue(density, 1000 + 5e-9));
  EXPECT_EQ(item->Density, 1000 + 5e-9);
  EXPECT_TRUE(item->SetParameterNumericValue(density, 1000 + 5e-8));
  // Works on a copy, so the parameter in the database keeps its tolerance.
  TCustomDBParameter zero = density;
  zero.Tolerance = 0;  // relative 1e-12
  item->Density = 1e6;
  // The relative limit at 1e6 is 1e6 * 1e-12 = 1e-6: a step of 1e-7 is below it, and the following
  // one of about 1e-5 is above.
  EXPECT_FALSE(item->SetParameterNumericValue(zero, 1e6 + 1e-7));
  EXPECT_TRUE(item->SetParameterNumericValue(zero, 1e6 + 1e-5));
}

// The edge cases of parameters, categories and search.
TEST_F(CustomDB, ParameterAndCategoryEdgeCases) {
  TCustomDBParameterList list;
  TCustomDBParameter* p = list.NewItem();
  EXPECT_EQ(p->Owner, &list);
  // -1 stands for no dimension. The caption below then has no unit added, although the parameter
  // is a number and both unit codes are set.
  EXPECT_EQ(p->Dimension, -1);
  EXPECT_EQ(p->UnitsInSI, 50);
  EXPECT_EQ(p->UnitsInIM, 1000);
  EXPECT_TRUE(p->Visible);
  EXPECT_EQ(p->Tolerance, 1e-8);
  p->ShortName = "Name";
  p->ParameterType = dptNumber;
  EXPECT_EQ(p->Caption(usSI), "Name");
  EXPECT_EQ(p->Caption(usImperial), "Name");

  TCustomDBCategory empty;
  EXPECT_FALSE(empty.Visible());
  // Visibility of a category lives in its parameters. With none there is nothing to switch on, so
  // it stays hidden.
  empty.SetVisible(true);
  EXPECT_FALSE(empty.Visible());
  EXPECT_EQ(empty.GetParameter(0), nullptr);

  TTestDB db;
  TCustomDBCategory* both = db.Categories.NewItem();
  both->Index = 3;
  db.AddParToCategoryByIndex(both, parDensity);
  db.AddParToCategoryByIndex(both, 99);  // none of that Index: skipped
  EXPECT_EQ(both->Count(), 1);
  std::vector<TCustomDBParameter*> shown;
  // The flag true skips parameters already in the list. Category 1 adds density and kind; "both"
  // then finds density present and adds nothing. With false it is added a second time. The result
  // is the number added, and a null list gives 0.
  EXPECT_EQ(db.GetCategoryByIndex(1)->AppendParameters(&shown, true), 2);
  EXPECT_EQ(both->AppendParameters(&shown, true), 0);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(both->AppendParameters(&shown, false), 1);
  EXPECT_EQ(both->AppendParameters(nullptr, false), 0);
  // Hidden parameters are left out whatever the flag: with kind hidden, one of the two is added.
  db.GetParByIndex(parKind)->Visible = false;
  shown.clear();
  EXPECT_EQ(db.GetCategoryByIndex(1)->AppendParameters(&shown, false), 1);
  // Hiding a category hides its parameters themselves. Density also belongs to "both", so it
  // disappears there too.
  db.GetCategoryByIndex(1)->SetVisible(false);
  EXPECT_FALSE(db.GetCategoryByIndex(1)->Visible());
  EXPECT_FALSE(db.GetParByIndex(parDensity)->Visible);
}

TEST_F(CustomDB, SearchSelectsExactTextsAndDistinctValuesIgnoreCase) {
  TTestDB db;
  db.Add("A")->Note = "A";
  db.Add("B")->Note = "b";
  db.Add("C")->Note = "B";
  db.Add("D")->Note = "a";
  auto captions = [](const std::vector<TCustomDBItem*>& items) {
    std::vector<std::string> r;
    for (auto* i : items) r.push_back(i->Caption());
    return r;
  };
  ASSERT_EQ(db.SearchCriterions.Count(), 4);
  EXPECT_EQ(db.GetParByIndex(parNote)->SearchCriterion, db.SearchCriterions.CriterionByParIndex(parNote));
  TDBSearchCriterionList none(&db);
  // A list without criterions restricts nothing, and items come back in database order.
  EXPECT_EQ(captions(db.SearchItems(none, usSI)), (std::vector<std::string>{"A", "B", "C", "D"}));

  TDBSearchCriterion* c = db.SearchCriterions.CriterionByParIndex(parNote);
  // Init switches the criterion on and sets its first value. The values are alternatives compared
  // with their case: "A" and "B" select items A and C, but not those with "b" and "a".
  c->Init(true, "A");
  c->ValueStrings.push_back("B");
  EXPECT_EQ(db.SearchCriterions.EnabledCount(), 1);
  EXPECT_EQ(captions(db.SearchItems(db.SearchCriterions, usSI)), (std::vector<std::string>{"A", "C"}));
  // A criterion that is switched off is ignored even though it still holds its values.
  c->Enabled = false;
  EXPECT_EQ(db.SearchItems(db.SearchCriterions, usSI).size(), 4u);
  c->Init(true, "");  // no values: selects everything
  EXPECT_EQ(db.SearchItems(db.SearchCriterions, usSI).size(), 4u);

  // Distinct values keep the first of texts that differ only in case.
  EXPECT_EQ(db.GetParameterValueList(parNote, usSI, nullptr), (std::vector<std::string>{"A", "b"}));
  // The third argument narrows the items whose values are collected. The first criterion admits
  // only "b"; the second starts without values and then gets two. Item B meets both, so "b" is the
  // one value left.
  TDBSearchCriterionList onlyB(&db);
  onlyB.NewCriterion(parNote, "b", true);
  onlyB.NewCriterion(parNote, "", true)->ValueStrings = {"b", "B"};
  EXPECT_EQ(db.GetParameterValueList(parNote, usSI, &onlyB), (std::vector<std::string>{"b"}));
  // An Index that no parameter has gives an empty list and no error.
  EXPECT_TRUE(db.GetParameterValueList(77, usSI, nullptr).empty());

  TTestDB cyr;
  // The comparison without case has to work for Cyrillic letters too, and the first spelling wins
  // again.
  cyr.Add("1")->Note = "Сталь";
  cyr.Add("2")->Note = "сталь";
  EXPECT_EQ(cyr.GetParameterValueList(parNote, usSI, nullptr), (std::vector<std::string>{"Сталь"}));
}

// --- Category definitions and parameter states ------------------------------------------

TEST_F(CustomDB, SavedDefinitionsRestoreVisibilityToleranceAndFormat) {
  // The changed values all differ from what a new TTestDB starts with, so a value that is not
  // saved or not read shows up in the comparison below.
  TTestDB source;
  TCustomDBParameter* d = source.GetParByIndex(parDensity);
  d->Visible = false;
  d->Tolerance = 0.125;
  d->InitOutputFormat(ffExponent, 9, 4);
  d->Format.ColumnWidth = 140;
  source.GetParByIndex(parNote)->Tolerance = 2.5e-3;
  source.GetParByIndex(parColor)->Visible = false;
  source.GetCategoryByIndex(2)->Available = false;
  source.GetCategoryByIndex(2)->Name = "Appearance";
  const fs::path file = Root / "states.xml";
  ASSERT_TRUE(source.Categories.SaveToXMLFile(file.string()));
  EXPECT_EQ(source.Categories.FileName(), file.string());
  EXPECT_TRUE(XmllintAccepts(file));
  EXPECT_NE(ReadAll(file).find("\r\n<CategoryList>\r\n <Category>\r\n"), std::string::npos);

  TTestDB target;
  target.Categories.LoadFromXMLFile(file.string());
  for (int i = 0; i < source.ParameterCount(); ++i) {
    const TCustomDBParameter& s = *source.Parameters[i];
    // Looked up by Index and not by position, as that is the number that ties a saved parameter to
    // its definition.
    const TCustomDBParameter& t = *target.GetParByIndex(s.Index);
    SCOPED_TRACE(s.ShortName);
    EXPECT_EQ(t.Visible, s.Visible);
    // Compared exactly, so the tolerance has to survive its way through text without loss.
    EXPECT_EQ(t.Tolerance, s.Tolerance);
    EXPECT_EQ(t.Format.FloatFormat, s.Format.FloatFormat);
    EXPECT_EQ(t.Format.Precision, s.Format.Precision);
    EXPECT_EQ(t.Format.Digits, s.Format.Digits);
    EXPECT_EQ(t.Format.ColumnWidth, s.Format.ColumnWidth);
  }
  EXPECT_FALSE(target.GetCategoryByIndex(2)->Available);
  EXPECT_EQ(target.GetCategoryByIndex(2)->Name, "Appearance");
  // The parameters stay in their categories.
  EXPECT_EQ(target.GetCategoryByIndex(1)->GetParameter(0), target.GetParByIndex(parDensity));

  // A whole database file carries the same definitions.
  const fs::path dbFile = Root / "whole.db";
  ASSERT_TRUE(source.SaveToXMLFile(dbFile.string()));
  TTestDB viaDb;
  // The database file holds the definitions next to its items, and reading it applies them to the
  // existing parameters just as the separate file does.
  viaDb.LoadFromXMLByDOM(dbFile.string());
  EXPECT_EQ(viaDb.GetParByIndex(parDensity)->Tolerance, 0.125);
  EXPECT_FALSE(viaDb.GetParByIndex(parColor)->Visible);
}

TEST_F(CustomDB, OlderDefinitionsOneLevelDownPairInOrderAndSkipSurplus) {
  const fs::path file = Root / "old.xml";
  // No element here has an Index, and an extra "List" level lies between root and categories.
  // Pairing goes by position: the first two parameters reach density and kind, and the third has
  // no partner. The third category has none either, so it is dropped and not added.
  WriteAll(file,
           "<CategoryList><List>"
           "<Category><Name>First</Name><Parameter><Visible>false</Visible><Tolerance>0.5</Tolerance></Parameter>"
           "<Parameter><Tolerance>0.25</Tolerance></Parameter><Parameter><Tolerance>9</Tolerance></Parameter>"
           "</Category>"
           "<Category><Name>Second</Name><Available>false</Available></Category>"
           "<Category><Name>Surplus</Name></Category>"
           "</List></CategoryList>");
  TTestDB db;
  db.Categories.LoadFromXMLFile(file.string());
  EXPECT_EQ(db.GetCategoryByIndex(1)->Name, "First");
  EXPECT_FALSE(db.GetParByIndex(parDensity)->Visible);
  EXPECT_EQ(db.GetParByIndex(parDensity)->Tolerance, 0.5);
  EXPECT_EQ(db.GetParByIndex(parKind)->Tolerance, 0.25);
  EXPECT_EQ(db.GetCategoryByIndex(2)->Name, "Second");
  EXPECT_FALSE(db.GetCategoryByIndex(2)->Available);
  // The second category lists no parameters, so its colour keeps the initial tolerance.
  EXPECT_EQ(db.GetParByIndex(parColor)->Tolerance, 1e-8);
  EXPECT_EQ(db.CategoryCount(), 2);
}

// A definition naming a dimension or unit that does not exist, or a unit
// of another dimension, is refused with the file and the line; the
// parameter keeps its units.
TEST_F(CustomDB, ADefinitionWithAUnitThatDoesNotExistIsRefusedWithFileAndLine) {
  struct Bad {
    const char* Element;
    const char* Text;
  };
  for (const Bad& b : {Bad{"UnitsInIM", "1999"}, Bad{"UnitsInSI", "1011"}, Bad{"Dimension", "99"},
                       Bad{"UnitsInIM", "1151"}}) {
    SCOPED_TRACE(std::string(b.Element) + " " + b.Text);
    const fs::path file = Root / "units.xml";
    // The imperial unit here is 1031 while the parameter starts with 1032. If a definition were
    // applied up to its bad element, or apart from it, the checks at the end of the loop would see
    // 1031.
    std::string density = "<Dimension>15</Dimension>\n<UnitsInSI>71</UnitsInSI>\n<UnitsInIM>1031</UnitsInIM>\n";
    const std::string good = std::string("<") + b.Element + ">";
    const size_t at = density.find(good);
    // Replaces the opening tag and its old value, up to the "<" of the closing tag:
    // "<UnitsInSI>71" becomes "<UnitsInSI>1011". The line breaks stay, so the line numbers do too.
    density.replace(at, density.find('<', at + 1) - at, good + b.Text);
    WriteAll(file, "<CategoryList>\n<Category><Index>1</Index><Name>First</Name>\n"
                   "<Parameter><Index>1</Index>\n" +
                       density + "</Parameter></Category></CategoryList>\n");
    // The bad element's line: 4, 5 or 6 by its place in the three.
    const int line = 4 + int(std::count(density.begin(), density.begin() + long(at), '\n'));
    TTestDB db;
    try {
      db.Categories.LoadFromXMLFile(file.string());
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      const std::string want = file.string() + ", line " + std::to_string(line) + ": the unit \"" + b.Text + "\"";
      EXPECT_NE(e.Message().find(want), std::string::npos) << e.Message();
    }
    const TCustomDBParameter& p = *db.GetParByIndex(parDensity);
    EXPECT_EQ(p.Dimension, 15);
    EXPECT_EQ(p.UnitsInSI, 71);
    EXPECT_EQ(p.UnitsInIM, 1032);
  }
  // The same definitions with units of the dimension are taken.
  const fs::path file = Root / "units.xml";
  // The counterpart of the refused cases: 1031 is accepted and replaces 1032, which shows that the
  // checks do not simply refuse every change of unit.
  WriteAll(file, "<CategoryList><Category><Index>1</Index><Parameter><Index>1</Index><Dimension>15</Dimension>"
                 "<UnitsInSI>71</UnitsInSI><UnitsInIM>1031</UnitsInIM></Parameter></Category></CategoryList>");
  TTestDB db;
  db.Categories.LoadFromXMLFile(file.string());
  EXPECT_EQ(db.GetParByIndex(parDensity)->UnitsInIM, 1031);
}

TEST_F(CustomDB, AStateFileAppliesAvailabilityAndVisibilityInFileOrder) {
  const fs::path file = Root / "pst.xml";
  // Elements apply one after the other. Density is hidden first and then shown again by the
  // parameter without an Index, which goes to the last one named. Category 1 ends as available for
  // the same reason. Category 9 does not exist and is passed over, and category 2 is not named and
  // stays as it was.
  WriteAll(file,
           "<CategoryList>"
           "<Category><Index>1</Index><Available>false</Available>"
           "<Parameter><Index>1</Index><Visible>false</Visible></Parameter>"
           "<Parameter><Visible>true</Visible></Parameter>"  // reuses Index 1
           "<Parameter><Index>2</Index><Visible>false</Visible><Tolerance>7</Tolerance></Parameter></Category>"
           "<Category><Index>1</Index><Available>true</Available></Category>"  // named twice: the last wins
           "<Category><Index>9</Index><Available>false</Available></Category>"
           "</CategoryList>");
  TTestDB db;
  db.Categories.InitFromXMLFile(file.string());
  // The name is remembered because SaveParameterStates takes none and writes back to this file.
  EXPECT_EQ(db.Categories.PSTFilename, file.string());
  EXPECT_TRUE(db.GetCategoryByIndex(1)->Available);
  EXPECT_TRUE(db.GetParByIndex(parDensity)->Visible);
  EXPECT_FALSE(db.GetParByIndex(parKind)->Visible);
  EXPECT_EQ(db.GetParByIndex(parKind)->Tolerance, 1e-8);  // only visibility is taken
  EXPECT_TRUE(db.GetCategoryByIndex(2)->Available);

  // The states write back to the same file.
  db.GetParByIndex(parNote)->Visible = false;
  ASSERT_TRUE(db.Categories.SaveParameterStates());
  // A new database starts with everything visible, so the hidden parameters can only come from the
  // file. Kind was hidden by the first file and must have been written back along with the note.
  TTestDB again;
  again.Categories.InitFromXMLFile(file.string());
  EXPECT_FALSE(again.GetParByIndex(parNote)->Visible);
  EXPECT_FALSE(again.GetParByIndex(parKind)->Visible);
}

TEST_F(CustomDB, AssignCopiesSettingsAndAssignCategoriesMakesOwnCopies) {
  TTestDB source;
  Fill(source);
  source.Name = "Src";
  source.GetParByIndex(parDensity)->Tolerance = 0.5;
  source.SearchCriterions.CriterionByParIndex(parNote)->Init(true, "x");
  TTestDB copy;
  copy.Add("dropped");
  copy.Assign(source);
  // Assign carries settings, not data: the target's own item is removed and none of the source's
  // three are copied.
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Name, "Src");
  EXPECT_EQ(copy.GetParByIndex(parDensity)->Tolerance, 0.5);
  EXPECT_TRUE(copy.SearchCriterions.CriterionByParIndex(parNote)->Enabled);

  // Held by a pointer so that it can be destroyed before the source, which the end of the test
  // depends on.
  auto own = std::make_unique<TTestDB>();
  own->AssignCategoriesAndParameters(source);
  ASSERT_EQ(own->CategoryCount(), 2);
  ASSERT_EQ(own->ParameterCount(), 4);
  // The copies must be separate objects linked among themselves: the category leads to this
  // database's parameter, and that parameter points back to this database's category. A link left
  // to the source would dangle once the source is gone.
  EXPECT_NE(own->GetCategoryByIndex(1), source.GetCategoryByIndex(1));
  EXPECT_EQ(own->GetCategoryByIndex(1)->GetParameter(0), own->GetParByIndex(parDensity));
  EXPECT_EQ(own->GetParByIndex(parDensity)->Category, own->GetCategoryByIndex(1));
  EXPECT_EQ(own->GetParByIndex(parDensity)->Tolerance, 0.5);
  own.reset();  // frees only its own copies
  // Reads through the source's category to its parameter after the copy is gone; with shared
  // objects this would touch freed memory.
  EXPECT_EQ(source.GetCategoryByIndex(1)->GetParameter(0)->ShortName, "Density");
}

}  // namespace
}  // namespace zq::modules::drillstring
