/*
 * Exercises identifier macros: tables whose columns are identifiers and whose rows are named value
 * sets. Most tests write bytes to a file in a folder of their own, load it into a list and compare
 * the resulting members, while the round-trip test also saves the list and compares bytes. Read
 * errors and message requests arrive through two global hooks that the fixture redirects into
 * vectors. Those vectors keep growing during a test, so a test that counts entries after several
 * loads or questions has to clear them in between. The remaining tests edit macros in memory,
 * where names, columns and rows have to stay in step.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/IdentMacros.h"
#include "expr/tests/ExpressionFakes.h"
#include "numerics/OOList.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::expr;

namespace {

// A macros file in its own folder; read errors and questions are recorded,
// questions answered with Answer.
class IdentMacrosFile : public expr::testing::MessagesFixture {
 protected:
  // The base fixture is set up first, so the two handlers saved here are those in force after it.
  // Process id and test name in the folder name keep tests that run at the same time from sharing
  // files.
  void SetUp() override {
    MessagesFixture::SetUp();
    fDir = std::filesystem::temp_directory_path() /
           ("zq_macros_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fDir);
    fOldHook = base::ReadErrorHook;
    // The lambda holds this fixture's address, so it must be uninstalled before the fixture is
    // destroyed; TearDown does that.
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) {
      ReadErrors.push_back({Code, Text});
    };
    // Answer is read when a question is asked, not when the handler is installed, so a test can
    // change it between calls.
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r);
      return platform::TMessageAnswer{Answer, false};
    });
  }
  // Undoes SetUp in reverse: the saved handlers go back before the base fixture cleans up, so that
  // it finds the state it left.
  void TearDown() override {
    platform::SetMessageHandler(fOldHandler);
    base::ReadErrorHook = fOldHook;
    std::filesystem::remove_all(fDir);
    MessagesFixture::TearDown();
  }
  // Each call overwrites the same file, so an earlier path then refers to the new content. Binary
  // mode keeps "\r\n" and "\n" exactly as given.
  std::string Write(const std::string& Bytes) {
    const std::string path = (fDir / "macros").string();
    // The stream is a temporary and closes at the end of this statement, so the bytes are written
    // out before a reader opens the path.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  // A file that cannot be opened gives an empty string, not a failure, so a comparison with
  // non-empty text also proves that the file exists.
  std::string ReadBack(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The cast is unchecked: the list must hold TIdentMacros objects, and callers check Count first.
  static TIdentMacros& At(numerics::TOOList& List, int i) { return *static_cast<TIdentMacros*>(List[i]); }

  std::filesystem::path fDir;
  std::vector<std::pair<int32_t, std::string>> ReadErrors;
  int Answer = platform::mrYes;

 private:
  base::TReadErrorProc fOldHook;
  platform::TMessageHandler fOldHandler;
};

// Two macros as the file format describes them: one identifier with two
// further names, values in general format with 12 digits.
const char* const TwoMacros =
    "with macros; \r\n"
    "  name=Loads;\r\n"
    "  ident={\r\n"
    "    mass,\r\n"
    "  };\r\n"
    "  ident={\r\n"
    "    axle.k,\r\n"
    "    k1,\r\n"
    "    k2,\r\n"
    "  };\r\n"
    "  valuename={\r\n"
    "    empty,\r\n"
    "    laden,\r\n"
    "  };\r\n"
    "  value={\r\n"
    "    1200,0.333333333333,\r\n"
    "  };\r\n"
    "  value={\r\n"
    "    -4.5E-0007,1.23456789012E+0020,\r\n"
    "  };\r\n"
    "with macros; \r\n"
    "  name=Empty;\r\n"
    "  valuename={\r\n"
    "    only,\r\n"
    "  };\r\n"
    "  value={\r\n"
    "    \r\n"
    "  };\r\n"
    "with end;\r\n";

TEST_F(IdentMacrosFile, ANewMacroHasOneNameTwoValueSetsAndNoIdentifiers) {
  TIdentMacros m;
  EXPECT_EQ(m.Name, base::LocalisedStrings(821) + "1");
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.ValueNames[0], base::LocalisedStrings(335) + "1");
  EXPECT_EQ(m.ValueNames[1], base::LocalisedStrings(335) + "2");
  EXPECT_TRUE(m.Identifiers.empty());
  TStringList lines;
  // Without identifiers there is no "ident" block, yet each value set still writes a "value" block
  // with one line of bare indentation, so the number of sets can be seen in the text.
  m.Save(lines);
  const std::vector<std::string> expected = {"  name=" + m.Name + ";", "  valuename={", "    " + m.ValueNames[0] + ",",
                                             "    " + m.ValueNames[1] + ",", "  };", "  value={", "    ", "  };",
                                             "  value={", "    ", "  };"};
  // Stops the test on a different length, because the loop below indexes both sequences by the
  // same counter.
  ASSERT_EQ(lines.Count(), int(expected.size()));
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], expected[size_t(i)]) << i;
}

// Reading gives the names, further names and values; writing the list
// again gives the same file byte for byte.
TEST_F(IdentMacrosFile, AFileReadAndWrittenBackStaysTheSame) {
  const std::string path = Write(TwoMacros);
  numerics::TOOList list;
  list.Add(new TIdentMacros());  // emptied by the read
  LoadIdentMacrosFile(path, list);
  ASSERT_EQ(list.Count(), 2);
  TIdentMacros& a = At(list, 0);
  EXPECT_EQ(a.Name, "Loads");
  ASSERT_EQ(a.Identifiers.size(), 2u);
  EXPECT_EQ(a.Identifiers[0].Name, "mass");
  EXPECT_TRUE(a.Identifiers[0].Extra.empty());
  EXPECT_EQ(a.Identifiers[1].Name, "axle.k");
  EXPECT_EQ(a.Identifiers[1].Extra, (std::vector<std::string>{"k1", "k2"}));
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.ValueNames[1], "laden");
  ASSERT_EQ(a.Values.size(), 2u);
  // Exact comparison of doubles works because the reader must turn the decimal text into the same
  // double as the compiler does for the literal.
  EXPECT_EQ(a.Values[0], (std::vector<double>{1200, 0.333333333333}));
  EXPECT_EQ(a.Values[1], (std::vector<double>{-4.5e-7, 1.23456789012e20}));
  TIdentMacros& b = At(list, 1);
  EXPECT_EQ(b.Name, "Empty");
  EXPECT_EQ(b.Count(), 1);
  EXPECT_TRUE(ReadErrors.empty());

  const std::string copy = (fDir / "copy").string();
  EXPECT_TRUE(SaveIdentMacrosFile(copy, list));
  // The round trip can be exact because no number in the text has more than 12 significant digits;
  // 1.23456789012E+0020 uses all 12. A value with more digits would come back shortened.
  EXPECT_EQ(ReadBack(copy), TwoMacros);
  EXPECT_TRUE(Messages.empty());

  // A file that cannot be written (its folder is a file) is reported once as
  // a write error; nothing is left behind.
  const std::string blocked = (fDir / "copy" / "macros").string();
  EXPECT_FALSE(SaveIdentMacrosFile(blocked, list));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].Text.find("File write error"), std::string::npos);
  EXPECT_NE(Messages[0].Text.find(blocked), std::string::npos);
  // The failed save must not damage the regular file that stood in the way of its path.
  EXPECT_EQ(ReadBack(copy), TwoMacros);
}

// Numbers beyond the identifiers and value sets beyond the names are
// ignored; an unreadable number gives its leading numeric part, else 0;
// missing numbers stay 0.
TEST_F(IdentMacrosFile, ValuesBeyondTheTableAreIgnored) {
  // With three identifiers and two value names the table is 2 by 3. The first row drops 4 and 5;
  // the second gets 2.5 from "2.5kg", 0 from "abc" and 0 for the number that is absent; the row of
  // nines has no name and is dropped. The text also uses plain "\n" and one-line lists, so reading
  // does not depend on the layout that saving produces.
  const std::string path = Write(
      "with macros;\n name=M;\n ident={a,};\n ident={b,};\n ident={c,};\n valuename={x,y,};\n"
      " value={1,2,3,4,5,};\n value={2.5kg,abc,};\n value={9,9,9,};\nwith end;\n");
  numerics::TOOList list;
  LoadIdentMacrosFile(path, list);
  ASSERT_EQ(list.Count(), 1);
  const TIdentMacros& m = At(list, 0);
  ASSERT_EQ(m.Values.size(), 2u);
  EXPECT_EQ(m.Values[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(m.Values[1], (std::vector<double>{2.5, 0, 0}));
  EXPECT_TRUE(ReadErrors.empty());
}

TEST_F(IdentMacrosFile, BadFilesAndMissingFiles) {
  numerics::TOOList list;
  // A missing file empties the list without a message.
  list.Add(new TIdentMacros());
  LoadIdentMacrosFile((fDir / "none").string(), list);
  EXPECT_EQ(list.Count(), 0);
  // An empty file counts as an empty list, not as a bad header.
  LoadIdentMacrosFile(Write(""), list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(ReadErrors.empty());

  // A first statement that is no record header: error 3, no macro.
  LoadIdentMacrosFile(Write("name=M;\nwith macros;\n name=N;\nwith end;\n"), list);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_EQ(ReadErrors.size(), 1u);
  EXPECT_EQ(ReadErrors[0].first, base::rcBadStatement);
  // The reported text is the offending statement without its semicolon.
  EXPECT_EQ(ReadErrors[0].second, "name=M");

  // An unknown key: error 3, the macros read before it stay.
  ReadErrors.clear();
  LoadIdentMacrosFile(Write("with macros;\n name=A;\nwith macros;\n name=B;\n colour=red;\n"
                            "with macros;\n name=C;\nwith end;\n"),
                      list);
  // B is kept although the bad key stands inside it, with what was read up to that point. C is
  // well formed but comes after the error and is not read.
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(At(list, 0).Name, "A");
  EXPECT_EQ(At(list, 1).Name, "B");
  ASSERT_EQ(ReadErrors.size(), 1u);
  EXPECT_EQ(ReadErrors[0].second, "colour=red");

  // A statement without '=' ends the file quietly.
  ReadErrors.clear();
  LoadIdentMacrosFile(Write("with macros;\n name=A;\n garbage;\nwith macros;\n name=B;\nwith end;\n"), list);
  // A, the macro holding the broken statement, stays; B after it is lost without any report.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(ReadErrors.empty());
  // Another record kind where a macro is due: error 3.
  LoadIdentMacrosFile(Write("with macros;\n name=A;\nwith body;\n name=B;\nwith end;\n"), list);
  EXPECT_EQ(list.Count(), 1);
  // The previous load added no error, so the single entry comes from this file.
  EXPECT_EQ(ReadErrors.size(), 1u);
  EXPECT_TRUE(Messages.empty());
}

// Absent identifiers (letter case ignored) are named in one question; Yes
// takes them out with their values, any other answer keeps the macro.
TEST_F(IdentMacrosFile, VerifyRemovesAbsentIdentifiersOnlyOnYes) {
  // Builds a fresh macro for each case, since Verify may change it. The two rows match the two
  // value names a new macro starts with.
  auto macro = [] {
    TIdentMacros m;
    m.Name = "Loads";
    for (const char* n : {"mass", "axle.k", "gone", "Lost"}) m.Identifiers.push_back({n, {}});
    m.Values = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    return m;
  };
  const std::vector<std::string> model = {"MASS", "Axle.K", "other"};

  TIdentMacros all = macro();
  // The result tells whether the macro was changed, so false here means that nothing had to be
  // removed.
  EXPECT_FALSE(all.Verify({"mass", "AXLE.k", "gone", "lost"}));
  EXPECT_TRUE(Messages.empty()) << "nothing absent: no question";

  const struct {
    int Answer;
    bool Changed;
  } cases[] = {{platform::mrYes, true}, {platform::mrIgnore, false}, {platform::mrNo, false}};
  for (const auto& c : cases) {
    Messages.clear();
    Answer = c.Answer;
    TIdentMacros m = macro();
    EXPECT_EQ(m.Verify(model), c.Changed) << c.Answer;
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Type, platform::mtConfirmation);
    EXPECT_TRUE(Messages[0].Buttons.Contains(platform::mbYes) && Messages[0].Buttons.Contains(platform::mbIgnore));
    EXPECT_NE(Messages[0].Text.find("Loads"), std::string::npos);
    // Absent names are listed in macro order and in the macro's own spelling, each indented on its
    // own line.
    EXPECT_NE(Messages[0].Text.find("  gone\n\r  Lost\n\r"), std::string::npos) << Messages[0].Text;
    if (c.Changed) {
      ASSERT_EQ(m.Identifiers.size(), 2u);
      EXPECT_EQ(m.Identifiers[1].Name, "axle.k");
      // Columns go together with their identifiers: losing the third and fourth turns {1, 2, 3, 4}
      // into {1, 2}. The names that stay keep the macro's spelling, "axle.k" and not the model's
      // "Axle.K".
      EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{1, 2}, {5, 6}}));
    } else {
      EXPECT_EQ(m.Identifiers.size(), 4u);
      EXPECT_EQ(m.Values, macro().Values);
    }
  }
}

}  // namespace

// Identifiers or value-set names after the first "value" still leave one
// row per value set with one value per identifier (missing ones 0).
TEST_F(IdentMacrosFile, LateIdentifiersAndValueNamesKeepTheTableWhole) {
  // In the first record the row {1} is read while just a is known; b then widens it to {1, 0}
  // before {2, 3} arrives. In the second, the later name list leads to three rows, not four, and
  // the new ones are 0. The third has no "value" at all and still gets a 2 by 2 table of zeros. In
  // the last, 5 has no identifier to belong to, so the row is empty.
  struct TCase {
    const char* Record;
    std::vector<std::vector<double>> Values;
  } cases[] = {
      {" ident={a,};\n valuename={x,y,};\n value={1,};\n ident={b,};\n value={2,3,};\n", {{1, 0}, {2, 3}}},
      {" ident={a,};\n valuename={x,};\n value={1,};\n valuename={x,y,z,};\n", {{1}, {0}, {0}}},
      {" ident={a,};\n ident={b,};\n valuename={x,y,};\n", {{0, 0}, {0, 0}}},
      {" valuename={x,};\n value={5,};\n", {{}}},
  };
  for (const TCase& c : cases) {
    numerics::TOOList list;
    LoadIdentMacrosFile(Write(std::string("with macros;\n name=M;\n") + c.Record + "with end;\n"), list);
    ASSERT_EQ(list.Count(), 1) << c.Record;
    EXPECT_EQ(At(list, 0).Values, c.Values) << c.Record;
  }
  EXPECT_TRUE(ReadErrors.empty());
}

TEST_F(IdentMacrosFile, DeletingValueSets) {
  TIdentMacros m;
  m.Identifiers = {{"a", {}}, {"b", {}}};
  // A new macro already has two value names; the third makes the names match the three rows set
  // next.
  m.ValueNames.Add("third");
  m.Values = {{1, 2}, {3, 4}, {5, 6}};
  const std::string second = m.ValueNames[1];
  struct TCase {
    int Index;
    int Count;
  } ignored[] = {{-1, 3}, {3, 3}};
  // With three sets the valid indexes are 0 to 2, so -1 and 3 lie just outside and must change
  // nothing.
  for (const TCase& c : ignored) {
    m.DeleteValueSet(c.Index);
    EXPECT_EQ(m.Count(), c.Count);
  }
  // Name and row have to disappear together; otherwise the remaining names would label the wrong
  // numbers.
  m.DeleteValueSet(0);
  ASSERT_EQ(m.Count(), 2);
  EXPECT_EQ(m.ValueNames[0], second);
  EXPECT_EQ(m.ValueNames[1], "third");
  EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{3, 4}, {5, 6}}));
  m.DeleteValueSet(1);
  EXPECT_EQ(m.Count(), 1);
  m.DeleteValueSet(0);  // the last one stays
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{3, 4}}));
}

TEST_F(IdentMacrosFile, ReInitialisingOnANewListOfIdentifiers) {
  TIdentMacros m;
  m.Identifiers = {{"Mass", {"m1"}}, {"k", {}}};
  m.Values = {{10, 20}, {11, 21}};
  TStringList names;
  for (const char* n : {"k", "damping", "mass", "nosuch"}) names.Add(n);
  // Stands in for the source of current values. It knows one name and returns false for others,
  // for which the macro then uses 0.
  const auto lookUp = [](const std::string& Name, double& Value) {
    if (Name != "damping") return false;
    Value = 0.5;
    return true;
  };
  // Columns are rebuilt in the order of the new list. Names matched without regard to case bring
  // their old column along: k brings 20 and 21, mass brings 10 and 11. Of the new names, damping
  // takes 0.5 from the look-up in both rows and nosuch gets 0.
  m.ReInitIdents(names, lookUp);
  ASSERT_EQ(m.Identifiers.size(), 4u);
  EXPECT_EQ(m.Identifiers[2].Name, "mass");
  // The spelling comes from the new list, but the further names are carried over from the old
  // "Mass".
  EXPECT_EQ(m.Identifiers[2].Extra, (std::vector<std::string>{"m1"}));
  EXPECT_TRUE(m.Identifiers[1].Extra.empty());
  EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{20, 0.5, 10, 0}, {21, 0.5, 11, 0}}));
  // Without a look-up every new name gives 0.
  TStringList one;
  one.Add("other");
  m.ReInitIdents(one, {});
  EXPECT_EQ(m.Values, (std::vector<std::vector<double>>{{0}, {0}}));
}

TEST_F(IdentMacrosFile, AssignCopiesEverythingAndTheCopyWritesTheSame) {
  numerics::TOOList list;
  LoadIdentMacrosFile(Write(TwoMacros), list);
  TIdentMacros copy;
  copy.Assign(At(list, 0));
  // Changing the source after the copy shows that the copy shares neither the further names nor
  // the value names with it.
  At(list, 0).Identifiers[1].Extra.clear();
  At(list, 0).ValueNames.Clear();
  EXPECT_EQ(copy.Name, "Loads");
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Identifiers[1].Extra, (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(copy.Values[1], (std::vector<double>{-4.5e-7, 1.23456789012e20}));
  TStringList lines;
  copy.Save(lines);
  // Save leaves out the record header, so it is put in front here. The search starts at position 5
  // to pass over the header at position 0, and the expected text therefore ends just before the
  // second record.
  EXPECT_EQ("with macros; \r\n" + lines.Text(), std::string(TwoMacros).substr(0, std::string(TwoMacros).find("with macros; ", 5)));
}

// Without a dot the whole name is returned; with a trailing dot, as in "s1.", the result is empty.
TEST(IdentMacroNames, NameAfterLastDot) {
  struct TCase {
    const char* Name;
    const char* Plain;
  } cases[] = {{"a.b.c", "c"}, {"mass", "mass"}, {"s1.", ""}, {".k", "k"}, {"", ""}};
  for (const TCase& c : cases) EXPECT_EQ(NameAfterLastDot(c.Name), c.Plain) << c.Name;
}
