/*
 * Exercises identifiers, the named values of a model that hold either a plain number or an
 * expression over other identifiers, from a single object up to whole files. Lists are built in
 * memory or parsed from statements, then computed through Value() or RefreshNumeric, and the tests
 * compare numbers, error codes and error places. The round trips write a list as text and read it
 * back through the list's own reader or through TZQCustomObject. Read errors arrive through the
 * global base::ReadErrorHook, which a TReadErrors object holds for its lifetime, so that object
 * has to exist before the read starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ReadUtil.h"
#include "expr/IdentifierNames.h"
#include "expr/ZQFunctions.h"
#include "model/elements/Identifiers.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;
using namespace zq::model::testing;

namespace {

// Binary mode keeps "\r\n" and the code page bytes as they are on disk, which the byte comparisons
// below need. A file that can't be opened gives an empty string.
std::string FileBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Only builds the path, no file is created. The process id keeps test runs going on at the same
// time from writing over each other's files.
std::string TempFile(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / ("zq_ident_" + std::to_string(::getpid()) + "_" + Name)).string();
}

// The stream is flushed and closed when it goes out of scope, so a read right after the call sees
// the whole text.
void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream f(Path, std::ios::binary);
  f << Bytes;
}

// Collects the read errors that would be shown.
struct TReadErrors {
  struct TError {
    int32_t Code;
    std::string Text;
  };
  // The hook keeps a pointer to this object, so a collector must stay where it was built and not
  // be copied or moved while it is in use.
  TReadErrors() {
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) { Errors.push_back({Code, Text}); };
  }
  // Clears the hook instead of putting an earlier one back, so only one collector may be alive at
  // a time. The loops below meet this by making a new one in each round.
  ~TReadErrors() { base::ReadErrorHook = nullptr; }
  std::vector<TError> Errors;
};

// A list that takes one more key with a number.
class TScaledList : public TIdentifierList {
 public:
  using TIdentifierList::TIdentifierList;
  // Returns true for "scale" even when the number is bad, because the key itself is known; the
  // failure travels through Err. Err is written only on failure, and Scale then keeps its last
  // good value.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key != "scale") return TIdentifierList::ReadParameter(Key, Value, Err);
    int32_t err = 0;
    double v = base::ReadRealValue(Value, err);
    if (err != 0)
      Err = err;
    else
      Scale = v;
    return true;
  }
  double Scale = 0;
};

}  // namespace

// ---------------------------------------------------------------- one identifier

TEST(Identifier, NewIdentifierAndModification) {
  TIdentifier id(nullptr);
  EXPECT_EQ(id.Value(), 0);
  EXPECT_EQ(id.Expression(), "0");
  EXPECT_TRUE(id.Numerical());
  EXPECT_TRUE(id.Enabled);
  // Asking also clears the flag: the first call on a new identifier answers true, the second, with
  // no change in between, false.
  EXPECT_TRUE(id.IsModified());
  EXPECT_FALSE(id.IsModified());
  EXPECT_EQ(id.SimSubsIndex(), -1);
  EXPECT_EQ(id.ElOwner(), nullptr);
}

TEST(Identifier, ExpressionTextDecidesNumericness) {
  // Leading blanks are accepted but a trailing one makes the text an expression, the decimal sign
  // is a point and not a comma, and the digit before the point may be missing.
  struct Case {
    const char* text;
    bool numeric;
    double value;  // the stored value afterwards (old value 7 kept otherwise)
  } cases[] = {{"2.5", true, 2.5}, {"  -1e3", true, -1000}, {"2.5 ", false, 7}, {"", false, 7},
               {"a*2", false, 7},  {"1,5", false, 7},        {".5", true, 0.5}};
  for (const auto& c : cases) {
    TIdentifier id(nullptr);
    // Starting from 7 tells a stored value that was left alone from one that was reset to zero.
    id.SetValue(7);
    id.SetExpression(c.text);
    EXPECT_EQ(id.Numerical(), c.numeric) << c.text;
    // Reads the stored number directly. Value() could compute the expression first and hide what
    // SetExpression left behind.
    EXPECT_EQ(*id.GetValueAddress(), c.value) << c.text;
    EXPECT_EQ(id.Expression(), c.text);
  }
}

TEST(Identifier, ValueSetterWritesTheNumberAndFires) {
  TIdentifier id(nullptr);
  int fired = 0;
  id.OnIdentifierChanged = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &id);
    ++fired;
  };
  // Begins with an expression, so SetValue(3) has to replace the text "a*2" by "3" and turn the
  // identifier back into a numerical one.
  id.SetExpression("a*2");
  id.SetValue(3);
  EXPECT_TRUE(id.Numerical());
  EXPECT_EQ(id.Expression(), "3");
  EXPECT_EQ(fired, 1);
  id.SetValue(3);
  EXPECT_EQ(fired, 1) << "the same value again fires nothing";
  // The text carries up to 15 significant digits, with no trailing zeros and no plus sign in the
  // exponent. 0.0001 is still written out while 5e-5 takes the exponent form; 123456789012345 just
  // fits with its 15 digits.
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5e20, "1.5E20"}, {5e-5, "5E-5"}, {0.0001, "0.0001"}, {-2.25, "-2.25"},
               {1.0 / 3.0, "0.333333333333333"}, {123456789012345.0, "123456789012345"}, {0, "0"}};
  for (const auto& c : cases) {
    id.SetValue(c.v);
    EXPECT_EQ(id.Expression(), c.text) << c.v;
  }
  id.comment = "kg";
  id.SetName("m");
  id.SetValue(2.0 / 3.0);
  // The legend rounds more than Expression does: 2/3 shows as 0.666667 here, where the expression
  // text would carry 15 digits.
  EXPECT_EQ(id.Legend(), "m=0.666667 (kg)");
}

// ---------------------------------------------------------------- the list

TEST(IdentifierList, LookUpAndValuesByName) {
  TIdentifierList list;
  list.AddIdentifier("mass", 2, true, posLast, "");
  Add(list, "k", "mass*3");
  list.AddIdentifier("first", 1, false, posFirst, "");
  EXPECT_EQ(Names(list), (std::vector<std::string>{"first", "mass", "k"}));
  // Look-up trims blanks and ignores case. Index 1 is "mass" because "first" was put in front of
  // it with posFirst.
  EXPECT_EQ(list.FindByName("  Mass "), list.GetIdentifier(1));
  EXPECT_EQ(list.GetIdentifier(3), nullptr);
  EXPECT_EQ(list.GetIdentifier(-1), nullptr);
  // An existing name only takes the deletion flag.
  EXPECT_EQ(list.AddIdentifier("MASS", 9, false, posFirst, "x"), list.GetIdentifier(1));
  EXPECT_EQ(list.GetIdentifier(1)->Value(), 2);
  EXPECT_FALSE(list.GetIdentifier(1)->CanDelete);

  // The -1 put into v shows whether the call writes to it: k gives 2*3 = 6, while an unknown name
  // leaves v as it was.
  double v = -1;
  EXPECT_EQ(list.GetValueByName("k", v), 0);
  EXPECT_EQ(v, 6);
  v = -1;
  EXPECT_EQ(list.GetValueByName("none", v), -1);
  EXPECT_EQ(v, -1);
  // The result tells the two refusals apart: -2 for an identifier that holds an expression, which
  // stays untouched, and -1 for a name that isn't there.
  EXPECT_EQ(list.SetValueByName("k", 1), -2);
  EXPECT_EQ(list.FindByName("k")->Expression(), "mass*3");
  EXPECT_EQ(list.SetValueByName("none", 1), -1);
  EXPECT_EQ(list.SetValueByName("mass", 4), 0);
  double* address = nullptr;
  EXPECT_EQ(list.GetValueReference("MASS", address), 0);
  EXPECT_EQ(*address, 4);
  // Unlike GetValueByName, a failed call does change its output: address pointed at the value of
  // mass and is set to null.
  EXPECT_EQ(list.GetValueReference("nope", address), -1);
  EXPECT_EQ(address, nullptr);

  list.FindByName("mass")->Enabled = false;
  EXPECT_EQ(list.FindByName("mass"), nullptr) << "a disabled identifier is not found";
  // The old name is a separate key with its own look-up, again without regard to case or outer
  // blanks.
  list.GetIdentifier(0)->OldName = "Before";
  EXPECT_EQ(list.FindByOldName(" before"), list.GetIdentifier(0));
}

TEST(IdentifierList, NearestPositionByName) {
  TIdentifierList list;
  for (const char* n : {"a", "mb", "mass", "max"}) list.AddIdentifier(n, 0, true, posLast, "");
  // The text matches the start of a name in any case, and the search begins at the given position:
  // "ma" finds mass (2) from 0 or 2, but max (3) from 3. Page -1 means the whole list; page 0
  // fails because the list has no pages, and -2 is no page at all. A negative start fails, yet a
  // start past the end, 9 for "a", still finds position 0.
  struct Case {
    const char* text;
    int page, start, expected;
  } cases[] = {{"ma", -1, 2, 2}, {"ma", -1, 0, 2}, {"ma", -1, 3, 3}, {"MAX", -1, 0, 3}, {"q", -1, 0, -1},
               {"", -1, 0, -1},  {"ma", -2, 0, -1}, {"ma", 0, 0, -1},  {"ma", -1, -1, -1}, {"a", -1, 9, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(list.FindNearestPosByName(c.text, c.page, c.start), c.expected) << c.text << " " << c.start;
}

TEST(IdentifierList, ExpressionIdentifiersComputeInOrder) {
  TIdentifierList list;
  list.AddIdentifier("m", 10, true, posLast, "");
  TIdentifier* k = Add(list, "k", "m*2");
  TIdentifier* c = Add(list, "c", "sqrt(k/m) + pi*0");
  EXPECT_EQ(*k->GetValueAddress(), 0) << "not computed before it is read";
  // Computes the whole list: k = 10*2 = 20, then c = sqrt(20/10) + 0. The pi*0 term checks that pi
  // is a known name without changing the result.
  list.RefreshNumeric();
  EXPECT_EQ(*k->GetValueAddress(), 20);
  EXPECT_DOUBLE_EQ(c->Value(), std::sqrt(2.0));
  EXPECT_EQ(c->ErrorCode, 0);

  // A syntax error is kept on the identifier, and its value is 0.
  TIdentifier* bad = Add(list, "bad", "m*(2");
  // The error fields are looked at only after Value(), as reading the value is what runs the
  // computation.
  EXPECT_EQ(bad->Value(), 0);
  EXPECT_EQ(bad->ErrorCode, 3);
  Add(list, "bad2", "m**2");
  EXPECT_EQ(list.FindByName("bad2")->Value(), 0);
  EXPECT_EQ(list.FindByName("bad2")->ErrorCode, 1) << "a factor may not begin with '*'";
  // Places count from one: in "m**2" the second star is the third character.
  EXPECT_EQ(list.FindByName("bad2")->ErrorPlace, 3);
  // Code 0 with place 0 means the text was computed without complaint, which includes 1/(m-m) with
  // its zero divisor. Domain errors are reported where the operand ends: sqrt(-m) gives place 8,
  // the closing parenthesis, and (-m)^0.5 gives 9, one past its last character.
  struct Case {
    const char* text;
    int32_t code, place;
  } cases[] = {{"1.2.3*m", 10, 1}, {"m+#", 1, 3},     {"(m))", 8, 1},        {"f(m,", 3, 4},
               {"m,2", 1, 2},      {"-m*(-2)", 0, 0}, {"m^2+.5e-1", 0, 0},    {"sin()", 1, 5},
               {"2^-m", 0, 0},     {"m*if", 12, 3},   {"1/(m-m)", 0, 0},      {"sqrt(-m)", 4, 8},
               {"ln(0*m)", 6, 7},  {"f(m)", 14, 1},   {"_k*m", 1, 1},         {"(-m)^0.5", 6, 9}};
  for (const auto& c : cases) {
    TIdentifier* id = Add(list, "probe", c.text);
    // Called for its effect on ErrorCode and ErrorPlace; the number itself is not checked here.
    id->Value();
    EXPECT_EQ(id->ErrorCode, c.code) << c.text;
    EXPECT_EQ(id->ErrorPlace, c.place) << c.text;
  }
  // Blanks do not separate names: "m 2" names m2, which the check creates.
  TIdentifier* probe = Add(list, "probe", "m 2");
  EXPECT_EQ(probe->Value(), 0);
  // The negative code sets a created name apart from the syntax and domain errors above, which are
  // all positive.
  EXPECT_EQ(probe->ErrorCode, -1);
  ASSERT_NE(list.FindByName("m2"), nullptr);
  EXPECT_TRUE(list.FindByName("m2")->Numerical());
}

TEST(IdentifierList, StatementsWithCallsOfTheStandardFunctions) {
  // The syntax check verifies the calls' arguments through the function
  // registry against the model's identifiers; identifiers above are read,
  // none is created.
  expr::FreeZQFunctions();
  expr::InitZQFunctions();
  TZQCustomObject model;
  TIdentifierList& list = *model.IdentifierList;
  // The order matters: each statement uses only names defined by the ones before it, so nothing
  // has to be created and NewIdentifiers stays empty.
  for (const char* s : {"(m# 4# \"mass\")", "(k# m*2# \"k\")", "(s# step(m, 0, 0, 10, k)# \"ramp\")",
                        "(c# min(m, sqrt(k))# \"c\")", "(d# if(m-5, 1, 2, k)# \"d\")"})
    EXPECT_TRUE(list.ParseIden(s)) << s;
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.NewIdentifiers.Count(), 0);
  list.RefreshNumeric();
  const double u = 0.4;  // (m - 0) / (10 - 0)
  // With m = 4 and k = 8 the step has climbed part of the way from 0 to 8: 8 * 0.16 * 2.2 = 2.816.
  EXPECT_NEAR(list.FindByName("s")->Value(), 8 * u * u * (3 - 2 * u), 1e-12);
  // min takes sqrt(8), about 2.83, over m = 4.
  EXPECT_NEAR(list.FindByName("c")->Value(), std::sqrt(8.0), 1e-12);
  // The condition m-5 is -1, and a negative condition picks the first of the three values.
  EXPECT_EQ(list.FindByName("d")->Value(), 1);
  for (TIdentifier* id : list.Identifiers) EXPECT_EQ(id->ErrorCode, 0) << id->Name();
  // A call the registry refuses fails a statement with a comment.
  EXPECT_FALSE(list.ParseIden("(e# step(m, 0, 0)# \"short\")"));
  expr::FreeZQFunctions();
}

TEST(IdentifierList, RecordsRoundTrip) {
  TIdentifierList list;
  list.AddIdentifier("m", 10, true, posLast, "mass kg");
  Add(list, "k", "m*2");
  list.Pages.AddObject("P1", new TListOf<TIdentifier>());
  // The page refers to the identifier already in the list, so it is saved by name in the page
  // record.
  list.PageList(0)->Add(list.FindByName("m"));
  TStringList lines;
  list.Save(lines);
  // The comment part is written only when there is one, so k ends after its expression. Each
  // section closes with an empty line.
  std::vector<std::string> expected = {"with const;",     "  cnst=(m# 10# \"mass kg\");", "  cnst=(k# m*2);", "",
                                       "with cnstpages;", "  page=(\"P1\", m);",         ""};
  ASSERT_EQ(lines.Count(), int(expected.size()));
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], expected[size_t(i)]) << i;

  TZQCustomObject model;
  std::string text;
  for (const auto& l : lines) text += l.S + "\r\n";
  ASSERT_TRUE(model.ReadFromString(text));
  TIdentifierList& back = *model.IdentifierList;
  EXPECT_EQ(Names(back), (std::vector<std::string>{"m", "k"}));
  EXPECT_EQ(back.FindByName("m")->comment, "mass kg");
  EXPECT_EQ(back.FindByName("k")->Expression(), "m*2");
  EXPECT_EQ(*back.FindByName("k")->GetValueAddress(), 20) << "recomputed after the record";
  ASSERT_EQ(back.Pages.Count(), 1);
  EXPECT_EQ(back.Pages[0], "P1");
  ASSERT_EQ(back.PageList(0)->Count(), 1);
  // Compares pointers: reading a page must link to the list's own identifier, not to a second one
  // of the same name.
  EXPECT_EQ(back.PageList(0)->Get(0), back.FindByName("m"));
  TStringList again;
  model.Save(again);
  // The model holds nothing but these identifiers, so its saved text is the list's text again,
  // line for line.
  EXPECT_EQ(again.Text(), lines.Text());
}

TEST(IdentifierList, DoubleQuotesInCommentsAndPageNamesBecomeSingle) {
  TIdentifierList list;
  list.AddIdentifier("d", 1, true, posLast, "the \"big\" one; really");
  list.Pages.AddObject("say \"hi\"", new TListOf<TIdentifier>());
  TStringList lines;
  list.Save(lines);
  // A double quote would end the comment when read back, so the inner ones become single. The ';'
  // may stay, because the reader doesn't end a statement inside quotes, as the comment read back
  // below shows.
  EXPECT_EQ(lines[1], "  cnst=(d# 1# \"the 'big' one; really\");");
  EXPECT_EQ(lines[4], "  page=(\"say 'hi'\");");
  TIdentifierList back;
  std::string text;
  for (const auto& l : lines) text += l.S + "\n";
  auto reader = base::TReadUtil::CreateFromString(text);
  std::string s;
  // The three calls share one reader and have to run in this order, each going on where the one
  // before stopped: the first header, the identifiers up to the next header, then the pages.
  EXPECT_EQ(base::ReadSectionHeader(*reader, s), 14);
  EXPECT_EQ(back.ReadConst(s, *reader), 21);
  EXPECT_EQ(back.ReadConstPage(s, *reader), 17);
  EXPECT_EQ(back.FindByName("d")->comment, "the 'big' one; really");
  EXPECT_EQ(back.Pages[0], "say 'hi'");
}

TEST(IdentifierList, StatementGrammar) {
  TIdentifierList list;
  // The older form with commas.
  EXPECT_TRUE(list.ParseIden("(a, 5)"));
  EXPECT_EQ(list.FindByName("a")->Value(), 5);
  EXPECT_TRUE(list.ParseIden("(b, a*2, \"twice a\")"));
  EXPECT_EQ(list.FindByName("b")->Expression(), "a*2");
  EXPECT_EQ(list.FindByName("b")->comment, "twice a");
  // An existing name is overwritten.
  EXPECT_TRUE(list.ParseIden("(A# 7#  \"  seven \")"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.FindByName("a")->Name(), "A");
  EXPECT_EQ(list.FindByName("a")->comment, "seven");
  // Failures: a bad name creates nothing; a missing ')' fails; a bad
  // expression before a comment keeps its text with no comment.
  EXPECT_FALSE(list.ParseIden("(1a# 5)"));
  EXPECT_FALSE(list.ParseIden("(# 5)"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.ParseIden("(c# 5"));
  // With a comment present the expression is checked, so "2*" fails, but d has been created by
  // then and keeps the text.
  EXPECT_FALSE(list.ParseIden("(d# 2*# \"x\")"));
  EXPECT_EQ(list.FindByName("d")->Expression(), "2*");
  EXPECT_EQ(list.FindByName("d")->comment, "");
  EXPECT_FALSE(list.ParseIden("(e# # \"x\")"));
  // Without a comment the expression is taken whatever its syntax.
  EXPECT_TRUE(list.ParseIden("(f# 2*)"));
  EXPECT_EQ(list.FindByName("f")->Expression(), "2*");

  // Pages: names that are missing are skipped; the page stays.
  EXPECT_TRUE(list.ParsePage("(\"P\", a, none, b)"));
  ASSERT_EQ(list.Pages.Count(), 1);
  EXPECT_EQ(list.PageList(0)->Count(), 2);
  // The page is added as soon as its name is read, before the list is known to be complete. The
  // missing ')' therefore fails the statement and leaves an empty page Q behind.
  EXPECT_FALSE(list.ParsePage("(\"Q\", a"));
  ASSERT_EQ(list.Pages.Count(), 2);
  EXPECT_EQ(list.PageList(1)->Count(), 0);
}

TEST(IdentifierList, IdentifierFilesRoundTripByteForByte) {
  // The same content in two encodings: in memory the strings come out alike, and saving has to
  // return to the encoding the file was read in.
  for (const char* name : {"idents_cp1251.clc", "idents_utf8.clc"}) {
    std::string source = std::string(ZQ_TEST_DATA_DIR) + "/" + name;
    TReadErrors errors;
    TIdentifierList list;
    ASSERT_TRUE(list.Read(source)) << name;
    EXPECT_TRUE(errors.Errors.empty()) << name;
    EXPECT_EQ(Names(list), (std::vector<std::string>{"m", "k", "c", "d"})) << name;
    EXPECT_EQ(list.FindByName("m")->comment, "масса; kg");
    EXPECT_EQ(list.FindByName("c")->comment, "it's 'k' over m");
    // Looks at the stored number without computing, which shows that Read has already evaluated
    // the expressions.
    EXPECT_DOUBLE_EQ(*list.FindByName("c")->GetValueAddress(), std::sqrt(2.0));
    ASSERT_EQ(list.Pages.Count(), 3);
    EXPECT_EQ(list.Pages[0], "Главная");
    EXPECT_EQ(list.PageList(0)->Count(), 2);
    EXPECT_EQ(list.Pages[2], "Пусто");
    std::string target = TempFile(name);
    ASSERT_TRUE(list.SaveToFile(target));
    EXPECT_EQ(FileBytes(target), FileBytes(source)) << name;
    std::filesystem::remove(target);
  }
}

TEST(IdentifierList, ModelTextRecordsRoundTrip) {
  // The same records inside a model text: read by the model object, written
  // back unchanged (the model text ends without "with end;").
  const std::string tail = "with end;\r\n";
  for (const char* name : {"idents_cp1251.clc", "idents_utf8.clc"}) {
    std::string source = std::string(ZQ_TEST_DATA_DIR) + "/" + name;
    TReadErrors errors;
    TZQCustomObject model;
    ASSERT_TRUE(model.ReadFromFile(source)) << name;
    EXPECT_TRUE(errors.Errors.empty());
    // TStringList decodes the file by itself, which gives the expected text in the same in-memory
    // encoding that SaveAsString returns.
    TStringList decoded;
    decoded.LoadFromFile(source);
    std::string expected = decoded.Text();
    // Has to hold before the cut below: without the tail, the resize would drop other text, or
    // underflow on a shorter string.
    ASSERT_TRUE(EndsStr(tail, expected));
    expected.resize(expected.size() - tail.size());
    EXPECT_EQ(model.SaveAsString(), expected) << name;
  }
  // In the ANSI code page the saved model text is the file's bytes.
  std::string source = std::string(ZQ_TEST_DATA_DIR) + "/idents_cp1251.clc";
  TZQCustomObject model;
  ASSERT_TRUE(model.ReadFromFile(source));
  std::string target = TempFile("model.dat");
  ASSERT_TRUE(model.SaveToFile(target));
  std::string bytes = FileBytes(source);
  // The tail is plain ASCII, so its length counts file bytes as well as characters: 11 are cut.
  EXPECT_EQ(FileBytes(target), bytes.substr(0, bytes.size() - tail.size()));
  std::filesystem::remove(target);
}

TEST(IdentifierList, IdentifierFileErrorsStopTheReadAndKeepWhatCameBefore) {
  // Reading ends at the first bad statement, so the b or c that follows never appears. A cnst
  // statement that is refused gives 12, and a line that doesn't belong where it stands gives 3,
  // such as cnst before any header or under cnstpages. In the third case b is listed although it
  // failed, since it is created before its expression is checked.
  struct Case {
    const char* text;
    int32_t code;
    const char* statement;
    std::vector<std::string> names;
  } cases[] = {
      {"with const;\n cnst=(a# 1);\n cnst=(1a# 2);\n cnst=(b# 3);\n", 12, "cnst=(1a# 2)", {"a"}},
      {"with const;\n cnst=(a# 1);\n mass=1;\n cnst=(b# 3);\n", 3, "mass=1", {"a"}},
      {"with const;\n cnst=(a# 1);\n cnst=(b# (2# \"x\");\n cnst=(c# 3);\n", 12, "cnst=(b# (2# \"x\")",
       {"a", "b"}},
      {"with const;\n cnst=(a# 1);\nwith foo;\n cnst=(b# 3);\n", 3, "with foo", {"a"}},
      {"cnst=(a# 1);\n", 3, "cnst=(a# 1)", {}},
      {"with const;\n cnst=(a# 1);\nwith cnstpages;\n cnst=(b# 3);\n", 3, "cnst=(b# 3)", {"a"}},
  };
  for (const auto& c : cases) {
    std::string path = TempFile("bad.clc");
    WriteBytes(path, c.text);
    TReadErrors errors;
    TIdentifierList list;
    EXPECT_FALSE(list.Read(path)) << c.text;
    // One report only, and it has to be there before Errors[0] is touched.
    ASSERT_EQ(errors.Errors.size(), 1u) << c.text;
    EXPECT_EQ(errors.Errors[0].Code, c.code) << c.text;
    EXPECT_EQ(errors.Errors[0].Text, c.statement) << c.text;
    EXPECT_EQ(Names(list), c.names) << c.text;
    std::filesystem::remove(path);
  }
  // The bad expression keeps its text.
  std::string path = TempFile("bad2.clc");
  WriteBytes(path, "with const;\n cnst=(b# (2# \"x\");\n");
  TReadErrors errors;
  TIdentifierList list;
  list.Read(path);
  EXPECT_EQ(list.FindByName("b")->Expression(), "(2");
  std::filesystem::remove(path);
}

TEST(IdentifierList, ModelTextErrorsStopTheRecord) {
  TReadErrors errors;
  TZQCustomObject model;
  EXPECT_FALSE(model.ReadFromString("with const;\n cnst=(a# 1);\n cnst=(1a# 2);\n cnst=(b# 3);\n"));
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 12);
  EXPECT_EQ(errors.Errors[0].Text, "cnst=(1a# 2)");
  EXPECT_EQ(Names(*model.IdentifierList), (std::vector<std::string>{"a"}));

  // One collector serves the three models of this test, so it is emptied before each further read.
  errors.Errors.clear();
  TZQCustomObject other;
  EXPECT_FALSE(other.ReadFromString("with const;\n cnst=(a# 1);\n density=1;\n"));
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 3);
  EXPECT_EQ(errors.Errors[0].Text, "density=1");
  EXPECT_EQ(Names(*other.IdentifierList), (std::vector<std::string>{"a"}));

  // A value that does not convert stops the record with code 1.
  errors.Errors.clear();
  TZQCustomObject third;
  // The replacement has to be in place before the read, because the model hands the section's
  // lines to whatever list it owns at that moment.
  third.IdentifierList = std::make_unique<TScaledList>(&third);
  // The first scale line is accepted and the second is refused for its comma, so Scale stays 2.5
  // and b is never reached.
  EXPECT_FALSE(third.ReadFromString("with const;\n cnst=(a# 1);\n scale=2.5;\n scale=1,5;\n cnst=(b# 2);\n"));
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 1);
  EXPECT_EQ(errors.Errors[0].Text, "scale=1,5");
  EXPECT_EQ(static_cast<TScaledList&>(*third.IdentifierList).Scale, 2.5);
  EXPECT_EQ(Names(*third.IdentifierList), (std::vector<std::string>{"a"}));
}

TEST(IdentifierList, CyclesReadFromAFileEnd) {
  TReadErrors errors;
  TIdentifierList list;
  EXPECT_FALSE(list.Read(std::string(ZQ_TEST_DATA_DIR) + "/cycle.clc"));
  ASSERT_EQ(errors.Errors.size(), 1u) << "one report";
  EXPECT_EQ(errors.Errors[0].Code, 13);
  TIdentifier* a = list.FindByName("a");
  TIdentifier* b = list.FindByName("b");
  // a is computed first; b, reached from it, names a again: b fails with 13
  // and gives 0, so a = 0 + 1.
  EXPECT_EQ(b->ErrorCode, 13);
  EXPECT_EQ(*b->GetValueAddress(), 0);
  EXPECT_EQ(a->ErrorCode, 0);
  EXPECT_EQ(*a->GetValueAddress(), 1);
  // A cycle is reported as name and expression, not as the statement from the file, and it names
  // b, where the cycle closed.
  EXPECT_EQ(errors.Errors[0].Text, "b = a*2");
  EXPECT_EQ(list.FindByName("c")->Value(), 3);
  // In a cycle each identifier depends on itself too, but the lists leave out the one that was
  // asked about.
  EXPECT_EQ(Names(*list.GetDependentList(a)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Names(*list.GetDependentList(b)), (std::vector<std::string>{"a"}));
  TIdentifierList copy;
  list.AddIdentChain(b, &copy);
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"a"}));

  // A long cycle does not exhaust the stack.
  TIdentifierList ring;
  const int n = 20000;
  // Builds r0 = r1+1, r1 = r2+1 and so on, with r19999 = r0+1 closing the ring. Following it by
  // plain recursion would go 20000 levels deep.
  for (int i = 0; i < n; ++i) Add(ring, "r" + std::to_string(i), "r" + std::to_string((i + 1) % n) + "+1");
  ring.RefreshNumeric();
  // The value isn't checked; coming back from the call is the test.
  ring.GetIdentifier(n / 2)->Value();
  EXPECT_EQ(int(ring.GetDependentList(ring.GetIdentifier(0))->Count()), n - 1);
}

TEST(IdentifierList, ParameterLines) {
  TIdentifierList list;
  list.AddIdentifier("m", 10, true, posLast, "mass \"kg\"");
  list.AddIdentifier("neg", -0.25, true, posLast, "");
  Add(list, "k", "m*2");
  TMemoryStream out;
  list.SaveVariant(out);
  std::string text(out.Size(), '\0');
  // Writing leaves the position at the end, so without the rewind the read would get nothing.
  out.SetPosition(0);
  out.Read(text.data(), int64_t(text.size()));
  // Only numerical identifiers are written, so k is missing. A positive number has a blank where
  // the minus sign would stand, and inner double quotes turn single.
  EXPECT_EQ(text,
            "m= 1.00000000000000E+0001 \"mass 'kg'\"\r\n"
            "neg=-2.50000000000000E-0001 \"\"\r\n");

  // The first line must be "par" in any case and nothing more; "par x" is refused and changes
  // nothing. Lines starting with '$', empty lines and unknown names are passed over. Text that is
  // no number gives 0, and a line without a comment clears the old one, so "m=abc" leaves 0 and
  // "".
  struct Case {
    const char* text;
    bool result;
    double m;
    const char* comment;
  } cases[] = {{"PAR\r\n m = 2.5 \"new\"\r\n$ m=9\r\n\r\nk=5\r\nzz=1\r\n", true, 2.5, "new"},
               {"par\nm=abc\n", true, 0, ""},
               {"par x\nm=3\n", false, 10, "mass \"kg\""}};
  for (const auto& c : cases) {
    TIdentifierList l;
    l.AddIdentifier("m", 10, true, posLast, "mass \"kg\"");
    Add(l, "k", "m*2");
    TMemoryStream in;
    in.WriteString(c.text);
    in.SetPosition(0);
    EXPECT_EQ(l.ReadVariant(in), c.result) << c.text;
    EXPECT_EQ(l.FindByName("m")->Value(), c.m) << c.text;
    EXPECT_EQ(l.FindByName("m")->comment, c.comment) << c.text;
    EXPECT_EQ(l.FindByName("k")->Expression(), "m*2") << "expression identifiers are left alone";
  }
}

TEST(IdentifierList, ArbitraryRecordTextsNeverBreakTheReader) {
  // Statements cut from fragments of the grammar in any order: the read ends,
  // raises nothing, and every identifier it kept has a valid name.
  const char* fragments[] = {"cnst=", "page=", "(", ")", "#", ",", "\"", "a", "b1", "1a", "2.5", "*", "with const;",
                          "with cnstpages;", ";", " ", "\xD0\xBC", "e", "sin(", "_x"};
  // With a fixed seed mt19937 gives the same sequence everywhere, so a failing text comes up again
  // on the next run. The texts have from 1 to 40 fragments.
  std::mt19937 random(16);
  for (int round = 0; round < 500; ++round) {
    std::string text = "with const;\n";
    int n = 1 + int(random() % 40);
    for (int i = 0; i < n; ++i) text += fragments[random() % std::size(fragments)];
    TReadErrors errors;
    TZQCustomObject model;
    EXPECT_NO_THROW(model.ReadFromString(text)) << text;
    EXPECT_LE(errors.Errors.size(), 2u) << text;
    for (TIdentifier* id : model.IdentifierList->Identifiers) {
      int place = 0;
      EXPECT_TRUE(expr::CheckIdentifierChars(id->Name(), place)) << text;
    }
    // Whatever part of the text was kept must also be fit for saving.
    TStringList lines;
    EXPECT_NO_THROW(model.Save(lines));
  }
}
