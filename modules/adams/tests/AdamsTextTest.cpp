// Parameter items, number and name lists, name edits, unit factors and the
// search of side files of the Adams import.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "modules/adams/AdamsText.h"
#include "modules/adams/AdamsUnits.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::adams {
namespace {

namespace fs = std::filesystem;

// An item ends at the first comma and its key at the first equals sign, so "f=a=b" gives key "f"
// and value "a=b". Skip passes over one leading comma only: ",,x" loses the first, reads an empty
// item up to the second and leaves "x".
TEST(AdamsText, NextParameterCutsOneItem) {
  struct Case {
    const char* Text;
    bool Skip;
    const char* Key;
    const char* Value;
    const char* Rest;
  } cases[] = {
      {"a=x,b=y", false, "a", "x", "b=y"},
      {",item", true, "", "item", ""},
      {"=v,w", false, "", "v", "w"},
      {" qp = 1 ,2,3", true, "qp", "1", "2,3"},
      {"ground", true, "", "ground", ""},
      {",,x", true, "", "", "x"},
      {"f=a=b", false, "f", "a=b", ""},
  };
  for (const Case& c : cases) {
    // The old contents show that an item without a key, or an empty one, clears the strings
    // instead of leaving them.
    std::string key = "old", value = "old";
    EXPECT_EQ(NextParameter(c.Text, key, value, c.Skip), c.Rest) << c.Text;
    EXPECT_EQ(key, c.Key) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
  }
  std::string key = "k", value = "v";
  // Empty text holds no item at all, so key and value keep what they had.
  EXPECT_EQ(NextParameter("", key, value, true), "");
  EXPECT_EQ(key, "k");
  EXPECT_EQ(value, "v");
}

TEST(AdamsText, NumberListsRunToTheNextKeyedItem) {
  std::vector<double> v;
  // The first number comes as its own argument, here "90d", and goes ahead of those cut from the
  // text. The list stops before "reuler", which is handed back whole for the next read.
  EXPECT_EQ(ReadNumberList(",0d,45d,reuler=1,2,3", v, "90d", true), "reuler=1,2,3");
  EXPECT_EQ(v, (std::vector<double>{90, 0, 45}));
  // Radians are returned in degrees.
  EXPECT_EQ(ReadNumberList("", v, "1.5707963267948966", true), "");
  // An assertion ends the test here, so v[0] is not read from an empty list.
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NEAR(v[0], 90.0, 1e-12);
  // Without the degrees rule the numbers stay as written.
  EXPECT_EQ(ReadNumberList(",2,3,reuler=90d,0,0", v, "1", false), "reuler=90d,0,0");
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  // An empty item is passed over.
  EXPECT_EQ(ReadNumberList(",,2,,3", v, "1", false), "");
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
  // A bad number throws whether it stands in the text or is the separate first value.
  EXPECT_THROW(ReadNumberList(",x", v, "1", false), EConvertError);
  EXPECT_THROW(ReadNumberList("", v, "abc", false), EConvertError);

  std::vector<std::string> names;
  EXPECT_EQ(ReadNameList(",b,,c,k=1", names, "a"), "k=1");
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  // An empty first name is left out, and the names of the call before are gone.
  EXPECT_EQ(ReadNameList(",b", names, ""), "");
  EXPECT_EQ(names, (std::vector<std::string>{"b"}));
}

TEST(AdamsText, NameEdits) {
  std::string s = "name=&a&b,&c";
  // An ampersand right after "=" or "," is dropped, while the one between a and b becomes a comma.
  SubstituteChar(s, '&', ',');
  EXPECT_EQ(s, "name=a,b,c");
  s = "&x";
  // At the start of the text nothing stands before the ampersand, so it is replaced, not dropped.
  SubstituteChar(s, '&', ',');
  EXPECT_EQ(s, ",x");
  EXPECT_EQ(DotsToUnderscores(".m.p.k"), "_m_p_k");
  std::string t = "keep";
  // Without a dot the target is left untouched.
  TextAfterLastDot("nodot", t);
  EXPECT_EQ(t, "keep");
  TextAfterLastDot(".m.part_1.mk", t);
  EXPECT_EQ(t, "mk");
  TextBeforeLastDot(".m.part_1.mk", t);
  EXPECT_EQ(t, ".m.part_1");
  s = "'part_2' ";
  // The blanks made from the quotes are trimmed at the ends as well.
  QuotesToBlanks(s);
  EXPECT_EQ(s, "part_2");
  // A number is multiplied out; a symbol such as l0 has no value yet, so the factor is written
  // behind it.
  EXPECT_EQ(ScaledValueText("2", 0.001), "0.002");
  EXPECT_EQ(ScaledValueText("l0", 0.001), "l0*0.001");
  // A dot and an underscore count as equal, but letter case still matters.
  EXPECT_TRUE(SameAdamsName(".model_1.part_2.marker_3", ".model_1.part.2.marker.3"));
  EXPECT_TRUE(SameAdamsName(".a.b", ".a.b"));
  EXPECT_FALSE(SameAdamsName(".a.B", ".a.b"));
}

TEST(AdamsUnits, NamedUnitsGiveTheirFactors) {
  TUnit u;
  ReadUnits("force=newton,mass=kg,length=mm,time=second,angle=deg", u);
  EXPECT_EQ(u.ForceFactor, 1);
  EXPECT_EQ(u.MassFactor, 1);
  EXPECT_EQ(u.LengthFactor, 0.001);
  EXPECT_EQ(u.TimeFactor, 1);
  EXPECT_EQ(u.AngleFactor, M_PI / 180);

  u = TUnit{};
  // An unknown unit name leaves the factor at 1 and raises no error.
  ReadUnits("angle=radians,length=furlong", u);
  EXPECT_EQ(u.AngleFactor, 1);
  EXPECT_EQ(u.LengthFactor, 1);
  // Without an angle key the angle factor stays; upper-case values match nothing.
  u = TUnit{};
  ReadUnits("length=MM", u);
  EXPECT_EQ(u.AngleFactor, M_PI / 180);
  EXPECT_EQ(u.LengthFactor, 1);
  // A dataset gives angles in radians; a property file in degrees.
  EXPECT_EQ(DatasetUnits().AngleFactor, 1);
  EXPECT_EQ(PropertyFileUnits().AngleFactor, M_PI / 180);

  // The customary units at their exact sizes (NIST SP 811).
  struct Case {
    const char* Text;
    // The member pointer lets one loop check whichever factor a row names.
    double TUnit::*Field;
    double Factor;
  } cases[] = {
      {"force=kilogram_force", &TUnit::ForceFactor, 9.80665},
      {"force=pound_force", &TUnit::ForceFactor, 0.45359237 * 9.80665},
      {"force=kpound_force", &TUnit::ForceFactor, 453.59237 * 9.80665},
      {"force=ounce_force", &TUnit::ForceFactor, 0.45359237 * 9.80665 / 16},
      {"force=dyne", &TUnit::ForceFactor, 1e-5},
      {"mass=pound_mass", &TUnit::MassFactor, 0.45359237},
      {"mass=kpound_mass", &TUnit::MassFactor, 453.59237},
      {"mass=ounce_mass", &TUnit::MassFactor, 0.45359237 / 16},
      {"mass=tonne", &TUnit::MassFactor, 1000},
      {"length=mile", &TUnit::LengthFactor, 5280 * 12 * 0.0254},
      {"length=foot", &TUnit::LengthFactor, 12 * 0.0254},
      {"length=inch", &TUnit::LengthFactor, 0.0254},
      {"time=minute", &TUnit::TimeFactor, 60},
      {"time=millisecond", &TUnit::TimeFactor, 0.001},
      {"length=mm,length=cm", &TUnit::LengthFactor, 0.01},
  };
  for (const Case& c : cases) {
    // A fresh unit keeps one row's factor out of the next. Within the last row the later length
    // key wins, giving 0.01.
    u = TUnit{};
    ReadUnits(c.Text, u);
    // The tolerance is relative, so 1e-5 for a dyne and about 4448 for a kpound_force are held to
    // the same precision.
    EXPECT_NEAR(u.*c.Field, c.Factor, 1e-12 * c.Factor) << c.Text;
  }

  u = TUnit{};
  ReadUnits("force=newton,length=mm,time=millisecond,angle=deg", u);
  // Force times time over length: 1 * 0.001 / 0.001 = 1. Stiffness has no time in it, so it is 1 /
  // 0.001 = 1000.
  EXPECT_DOUBLE_EQ(DampingFactor(u), 1);
  EXPECT_DOUBLE_EQ(StiffnessFactor(u), 1000);
  // Torque per angle: 1 * 0.001 over pi / 180. Damping below takes a further 0.001 for the
  // millisecond.
  EXPECT_DOUBLE_EQ(AngularStiffnessFactor(u), 0.001 * 180 / M_PI);
  EXPECT_DOUBLE_EQ(AngularDampingFactor(u), 0.000001 * 180 / M_PI);
}

// Gives each test an own folder tree on disk, with "a" empty and "b/deep" nested. The process id
// in the name keeps test programs running side by side apart.
class AdamsFileSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("adams_search_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left, since a stray file would
    // change which match comes first.
    fs::remove_all(Root);
    fs::create_directories(Root / "b" / "deep");
    fs::create_directories(Root / "a");
  }
  // Symbolic links are removed themselves and not followed, so the looped tree can be deleted too.
  void TearDown() override { fs::remove_all(Root); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // search starts.
  void Touch(const fs::path& P) { std::ofstream(P) << "x"; }
  fs::path Root;
};

TEST_F(AdamsFileSearch, FindsTheFirstFileWhateverItsCase) {
  Touch(Root / "b" / "deep" / "Shell.SHL");
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(FindFileInTree(Root.string(), "shell.shl"), (Root / "b" / "deep" / "Shell.SHL").string());
  // Sibling folders in sorted order: "a" before "b".
  Touch(Root / "a" / "SHELL.shl");
  EXPECT_EQ(FindFileInTree(Root.string(), "Shell.shl"), (Root / "a" / "SHELL.shl").string());
  // The files of a folder come before those of its subfolders.
  Touch(Root / "shell.shl");
  EXPECT_EQ(FindFileInTree(Root.string(), "shell.shl"), (Root / "shell.shl").string());
  EXPECT_EQ(FindFileInTree(Root.string(), "none.shl"), "");
  EXPECT_EQ(FindFileInFolders({}, "shell.shl"), "");
  // A folder that does not exist is passed over, and the next one is searched down to its
  // subfolders.
  EXPECT_EQ(FindFileInFolders({(Root / "missing").string(), (Root / "b").string()}, "shell.shl"),
            (Root / "b" / "deep" / "Shell.SHL").string());
}

TEST_F(AdamsFileSearch, LinkLoopsDoNotHoldTheSearch) {
  // Followed blindly, this link gives a/loop/a/loop without end; the next one leads from "b" back
  // into "a".
  fs::create_directory_symlink(Root, Root / "a" / "loop");
  fs::create_directory_symlink(Root / "a", Root / "b" / "back");
  // A name that is nowhere makes the search visit the whole tree, so it must come to an end by
  // itself.
  EXPECT_EQ(FindFileInTree(Root.string(), "none.shl"), "");
  Touch(Root / "b" / "deep" / "x.shl");
  // The file could also be reached as a/loop/b/deep/x.shl, and "a" sorts first, yet the path
  // without links is expected.
  EXPECT_EQ(FindFileInTree(Root.string(), "X.SHL"), (Root / "b" / "deep" / "x.shl").string());
}

}  // namespace
}  // namespace zq::modules::adams
