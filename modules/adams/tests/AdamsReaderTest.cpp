// Cutting a dataset into statements, the passes and their dispatch, and the
// translation of Adams expressions.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "expr/ExpressionText.h"
#include "expr/ZQFunctions.h"
#include "modules/adams/AdamsConversion.h"
#include "modules/adams/AdamsText.h"
#include "modules/adams/AdamsTranslate.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::adams {
namespace {

// The result ends in a slash, so a test appends the bare file name. ZQ_TEST_DATA_DIR has to come
// from the build.
std::string ChronoDir() { return std::string(ZQ_TEST_DATA_DIR) + "/chrono/"; }

// A statement as a handler saw it.
struct TSeen {
  std::string Text, Name;
  // The line on which the statement begins, counted from 1; continuation lines do not move it.
  int Line;
};

// A conversion whose handlers record every statement of the three passes.
struct TRecorder {
  // The handlers registered below capture this, so a recorder must stay where it was built: a copy
  // would still write into the Seen of the first one.
  TAdamsConversion Conversion;
  std::vector<TSeen> Seen;
  explicit TRecorder(const std::string& Text) {
    Conversion.SetLines(Text);
    Conversion.DatasetName = "fixture.adm";
    auto record = [this](TAdamsConversion& C, const std::string& S) {
      Seen.push_back({S, C.ElementName, C.StatementLine});
    };
    // "end" has no slash because the END statement carries none. The title line and UNITS have no
    // recording handler here, so neither shows up in Seen.
    for (const char* n : {"part/", "marker/", "joint/", "accgrav/", "jprim/", "graphics/", "request/", "output/",
                          "end", "gcon/"})
      Conversion.ElementHandlers.push_back({n, record});
    Conversion.VariableHandlers.push_back({"variable/", record});
    Conversion.VariableHandlers.push_back({"diff/", record});
    Conversion.ForceHandlers.push_back({"sforce/", record});
  }
  // Start comes first because it resets what an earlier run read; the lines, the handlers and
  // ConvertVariables set before it survive. Seen is not cleared, so a second Run appends to it.
  void Run() {
    Conversion.Start();
    Conversion.ReadDataset();
  }
};

TEST(AdamsStatements, CuttingAndNames) {
  TRecorder r(
      "ADAMS/View model name: Model_1\n"
      "!\n"
      "!  adams_view_name='PART_2'\n"
      "PART/2, MASS = 2\n"
      ", CM = 5\n"
      "PART/3\n"          // no comment line between: a statement of its own
      "\n"                // an empty line adds nothing
      ", QG = 1, 2, 3\n"
      "!  adams_view_name='SPRING_1.sforce'\n"
      "SFORCE/1, FUNCTION = 1\n"
      "MARKER/7, PART = 3, QP = 1, 2, 3, REULER = 90D, 0, 0\n"
      "!\n"
      "END\n");
  r.Run();
  EXPECT_EQ(r.Conversion.ModelName, "model_1");
  // Five, not six: the title is a statement too, but it only supplies ModelName and reaches no
  // recording handler.
  ASSERT_EQ(r.Seen.size(), 5u);
  EXPECT_EQ(r.Seen[0].Text, "part/2,mass=2,cm=5");
  EXPECT_EQ(r.Seen[0].Name, "part_2");
  EXPECT_EQ(r.Seen[0].Line, 4);
  // The name lives for one statement.
  EXPECT_EQ(r.Seen[1].Text, "part/3,qg=1,2,3");
  EXPECT_EQ(r.Seen[1].Name, "");
  EXPECT_EQ(r.Seen[1].Line, 6);
  EXPECT_EQ(r.Seen[2].Text, "marker/7,part=3,qp=1,2,3,reuler=90d,0,0");
  EXPECT_EQ(r.Seen[3].Text, "end");
  // The force pass comes last; a '.' in the view name became '_'.
  EXPECT_EQ(r.Seen[4].Text, "sforce/1,function=1");
  EXPECT_EQ(r.Seen[4].Name, "spring_1_sforce");
}

TEST(AdamsStatements, PassesDispatchByName) {
  // SFORCE stands before VARIABLE and DIFF here, yet it must be seen last. The order of the passes
  // decides, not the order in the file, so a force can refer to variables defined further down.
  TRecorder r(
      "!  adams_view_name='SPRING_1.sforce'\n"
      "SFORCE/1\n"
      ", FUNCTION = 1\n"
      "VARIABLE/1\n"
      ", FUNCTION = DM(204,205) - 2.0\n"
      "DIFF/4, IC = 0\n"
      "UNITS/, LENGTH = MILLIMETER, ANGLE = DEGREES\n");
  r.Run();
  ASSERT_EQ(r.Seen.size(), 3u);
  EXPECT_EQ(r.Seen[0].Text, "variable/1,function=dm(204,205)-2.0");
  EXPECT_EQ(r.Seen[1].Text, "diff/4,ic=0");
  EXPECT_EQ(r.Seen[2].Text, "sforce/1,function=1");
  EXPECT_EQ(r.Seen[2].Name, "spring_1_sforce");
  // Millimetres to metres and degrees to radians. UNITS is the last statement of the text, so its
  // place in the file does not matter for the result.
  EXPECT_EQ(r.Conversion.GUnit.LengthFactor, 0.001);
  EXPECT_EQ(r.Conversion.GUnit.AngleFactor, M_PI / 180);
  EXPECT_TRUE(r.Conversion.VariablesRead);

  // Variables are not read when their conversion is off.
  TRecorder off("VARIABLE/1, FUNCTION = 1\n");
  // Set before Run, and Start leaves it as it is.
  off.Conversion.ConvertVariables = false;
  off.Run();
  EXPECT_TRUE(off.Seen.empty());
}

TEST(AdamsStatements, OnlyCommentsGiveNothing) {
  // A view name with no statement after it produces no statement of its own.
  TRecorder r("! one\n!  adams_view_name='PART_1'\n!\n");
  r.Run();
  EXPECT_TRUE(r.Seen.empty());
  TRecorder e("");
  e.Run();
  EXPECT_TRUE(e.Seen.empty());
}

TEST(AdamsStatements, StartResetsWhatTheLastConversionRead) {
  TRecorder r("ADAMS/View model name: first\nUNITS/, LENGTH = MM, ANGLE = DEG\n");
  r.Run();
  EXPECT_EQ(r.Conversion.ModelName, "first");
  // The same conversion object is used again with a text that has neither title nor UNITS. A
  // factor of 0.001 left from the first run would scale the second model wrongly, so both factors
  // must be back at 1.
  r.Conversion.SetLines("PART/1\n");
  r.Run();
  EXPECT_EQ(r.Conversion.ModelName, "");
  EXPECT_EQ(r.Conversion.GUnit.LengthFactor, 1);
  EXPECT_EQ(r.Conversion.GUnit.AngleFactor, 1);
}

TEST(AdamsStatements, ABadIdEndsTheConversionNamingFileLineAndStatement) {
  TAdamsConversion c;
  c.DatasetName = "bad.adm";
  c.SetLines("PART/1\n!\nPART/x1, MASS = 1\n");
  c.ElementHandlers.push_back({"part/", [](TAdamsConversion& C, const std::string& S) {
                                 int id = 0;
                                 // ReadId gets only the text, the prefix and the id to fill, so it
                                 // cannot know the file or the line. Those must be in the error
                                 // that leaves ReadDataset.
                                 TAdamsConversion::ReadId(S, "part/", id);
                               }});
  c.Start();
  try {
    c.ReadDataset();
    FAIL() << "no error";
  } catch (const EAdamsConversionError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("bad.adm:3:"), std::string::npos) << m;
    EXPECT_NE(m.find("part/x1,mass=1"), std::string::npos) << m;
    EXPECT_NE(m.find("x1"), std::string::npos) << m;
  }
}

TEST(AdamsStatements, AnUnreadableArgumentEndsTheConversionNamingIt) {
  // MASS = abc is no mass: the conversion ends, naming the argument, the
  // file, the line and the statement.
  std::vector<std::string> got;
  // Called for each argument with its key, its value and the text still unread. An argument with
  // an empty key is skipped, so its value does not reach StrToFloat.
  auto apply = [&](const std::string& K, const std::string& V, std::string_view& Rest) {
    if (K == "ip") {
      std::vector<double> v;
      // For ip=1,2,3 the list runs on past the first value. Rest is a reference, and assigning it
      // moves the reader behind the list; otherwise 2 and 3 would be taken for arguments of their
      // own.
      Rest = ReadNumberList(Rest, v, V, false);
      got.push_back("ip" + std::to_string(v.size()));
    } else if (!K.empty()) {
      got.push_back(K + "=" + std::to_string(StrToFloat(V)));
    }
  };
  try {
    TAdamsConversion::ReadArguments(",cm=5,mass=abc,ip=1,2,3", apply);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("the argument 'mass=abc' cannot be read"), std::string::npos) << e.what();
  }
  // Arguments are applied in order and not rolled back: cm was stored before mass failed, and ip
  // was not reached. The six decimals come from std::to_string.
  EXPECT_EQ(got, (std::vector<std::string>{"cm=5.000000"}));
  TAdamsConversion c;
  c.DatasetName = "bad.adm";
  c.SetLines("title\nPART/1, GROUND\nPART/2, CM = 5\n, MASS = abc\n");
  c.ElementHandlers.push_back({"part/", [&](TAdamsConversion& C, const std::string& S) {
                                 int id = 0;
                                 // ReadId returns the text behind the id, which is what
                                 // ReadArguments expects.
                                 TAdamsConversion::ReadArguments(TAdamsConversion::ReadId(S, "part/", id), apply);
                               }});
  c.Start();
  try {
    c.ReadDataset();
    FAIL() << "no error";
  } catch (const EAdamsConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.adm:3: statement 'part/2,cm=5,mass=abc': the argument 'mass=abc' "
                                         "cannot be read"),
              std::string::npos)
        << e.what();
  }
}

// Statements per name of each public dataset, counted from the files.
TEST(AdamsStatements, ChronoDatasetsCutIntoTheirStatements) {
  using TCounts = std::map<std::string, int>;
  const TCounts common = {{"accgrav", 1}, {"adams", 1}, {"end", 1}, {"output", 1}, {"units", 1}, {"part", 2}};
  auto with = [&](TCounts Extra) {
    TCounts c = common;
    // An entry of Extra replaces the common count and is not added to it: RackPinion_Case01 gives
    // part as 3, meaning three parts in all, not five.
    for (auto& [k, v] : Extra) c[k] = v;
    return c;
  };
  const std::pair<const char*, TCounts> table[] = {
      {"Cylindrical_Case01", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Cylindrical_Case02", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Cylindrical_Case03", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Distance_Case01", with({{"gcon", 1}, {"graphics", 2}, {"marker", 5}, {"request", 5}})},
      {"Distance_Case02", with({{"gcon", 1}, {"graphics", 2}, {"marker", 5}, {"request", 5}})},
      {"Distance_Case03", with({{"gcon", 1}, {"graphics", 2}, {"marker", 5}, {"request", 5}})},
      {"Prismatic_Case01", with({{"graphics", 3}, {"joint", 1}, {"marker", 5}, {"request", 5}})},
      {"Prismatic_Case02", with({{"graphics", 3}, {"joint", 1}, {"marker", 4}, {"request", 6}})},
      {"Prismatic_Case03", with({{"graphics", 3}, {"joint", 1}, {"marker", 4}, {"request", 5}})},
      {"RackPinion_Case01", with({{"graphics", 3}, {"joint", 3}, {"marker", 11}, {"part", 3}, {"request", 11}})},
      {"Revolute_Case01", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Revolute_Case02", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"RotSpring_Case01",
       with({{"graphics", 5}, {"joint", 1}, {"marker", 9}, {"request", 5}, {"sforce", 1}, {"variable", 3}})},
      {"Spherical_Case01", with({{"graphics", 2}, {"joint", 1}, {"marker", 5}, {"request", 5}})},
      {"Spherical_Case02", with({{"graphics", 2}, {"joint", 1}, {"marker", 5}, {"request", 5}})},
      {"TransSpring_Case01", with({{"graphics", 6}, {"marker", 7}, {"request", 5}, {"sforce", 1}, {"variable", 3}})},
      {"Universal_Case01", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Universal_Case02", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
      {"Universal_Case03", with({{"graphics", 3}, {"joint", 1}, {"marker", 7}, {"request", 5}})},
  };
  for (const auto& [name, expected] : table) {
    TAdamsConversion c;
    ASSERT_TRUE(c.LoadDataset(ChronoDir() + "test_" + name + ".adm")) << name;
    TCounts counts;
    // ReadAdmStatement moves the index forward itself, starting from before the first line, and
    // returns an empty string once the dataset is used up.
    int index = -1;
    for (;;) {
      std::string s = c.ReadAdmStatement(index);
      if (s.empty()) break;
      // The keys of the table are lower case, as the prepared statement is. The name runs up to
      // the first slash or comma; "end" has neither, so find_first_of gives npos and substr takes
      // the whole text.
      c.PrepareStatement(s);
      const size_t end = s.find_first_of("/,");
      counts[s.substr(0, end)]++;
    }
    // Comparing whole maps also catches a statement name the table does not list, such as one made
    // by a wrong cut.
    EXPECT_EQ(counts, expected) << name;
  }
}

TEST(AdamsStatements, VariableContinuationLinesKeepTheirIds) {
  TRecorder r("");
  // Loading replaces the empty text given to the recorder; its handlers stay registered.
  ASSERT_TRUE(r.Conversion.LoadDataset(ChronoDir() + "test_TransSpring_Case01.adm"));
  r.Run();
  std::vector<std::string> vars, forces;
  for (const TSeen& s : r.Seen) {
    if (s.Text.rfind("variable/", 0) == 0) {
      int id = 0;
      TAdamsConversion::ReadId(s.Text, "variable/", id);
      vars.push_back(std::to_string(id) + " " + s.Name);
    }
    if (s.Text.rfind("sforce/", 0) == 0) forces.push_back(s.Text);
  }
  EXPECT_EQ(vars, (std::vector<std::string>{"1 spring_1_deformation", "2 spring_1_deformation_velocity",
                                            "3 spring_1_force"}));
  ASSERT_EQ(forces.size(), 1u);
  // The commas that join the continuation lines are still in the function text here.
  // TranslateExpression drops them later, see PublicDatasetFunctions.
  EXPECT_EQ(forces[0],
            "sforce/1,translational,i=204,j=205,function=-100.0*(dm(204,205)-2.0),-1.0*vr(204,205),+0.0");
}

// ---------------------------------------------------------------- translation

class AdamsTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry must be filled before translating, since marker arguments are replaced only in
    // calls of registered functions.
    zq::expr::FunctionRegistry();
    // The name brings its own quotes, and an empty result means the marker is unknown. The body
    // number is Id / 100 in whole numbers: 204 gives body_2, 12 gives body_0.
    Lookups.MarkerName = [](int Id) -> std::string {
      if (Id == 12 || Id == 34 || Id == 204 || Id == 205 || Id == 207 || Id == 208)
        return "\"body_" + std::to_string(Id / 100) + ".marker_" + std::to_string(Id) + "\"";
      return "";
    };
    // A DIFF is looked up under its negated id, so variable 7 and diff 7 do not collide. Unlike
    // marker names, these come without quotes and the translation adds them.
    Lookups.VariableName = [](int Tag) -> std::string {
      return Tag == 7 ? "var_7" : Tag == -7 ? "diff_7" : "";
    };
  }
  // Text is taken by value because TranslateExpression rewrites its argument in place.
  std::string T(std::string Text) {
    TranslateExpression(Text, Lookups);
    return Text;
  }
  TTranslationLookups Lookups;
};

TEST_F(AdamsTranslation, Identifiers) {
  // The d suffix means degrees only directly behind a number: 90d becomes 90 * pi / 180, while d
  // and pid stay names. It must be lower case, though TIME is recognised in capitals. The
  // two-character operators ** and -- become two characters again, hence the blank in "a^ 2" and
  // "a +b". Quoted text is left alone.
  const std::pair<const char*, const char*> cases[] = {
      {"90d", "1.5707963267949"},
      {"30d", "0.523598775598299"},
      {"d", "d"},
      {"pid", "pid"},
      {"90D", "90D"},
      {"time*rtod", "t*57.2957795130823"},
      {"TIME+dtor", "t+0.0174532925199433"},
      {"30.5d", "0.53232542185827"},
      {"x+0.5d*2", "x+0.00872664625997165*2"},
      {"a**2", "a^ 2"},
      {"a--b", "a +b"},
      {"\"90d\"+1", "\"90d\"+1"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(T(in), out) << in;
  }
}

TEST_F(AdamsTranslation, Calls) {
  // The marker arguments of registered functions become quoted names.
  EXPECT_EQ(T("dm(12,34)"), "dm(\"body_0.marker_12\",\"body_0.marker_34\")");
  // Each argument is looked up by itself: 99 has no marker name and stays a number, while 12
  // beside it is replaced.
  EXPECT_EQ(T("dm(12,99)"), "dm(\"body_0.marker_12\",99)");
  // More arguments than the function takes: all stay.
  EXPECT_EQ(T("dm(12,34,12,34,12)"), "dm(12,34,12,34,12)");
  // step: the first argument translated, the others not.
  EXPECT_EQ(T("step(time,0,0,1,90d)"), "step(t,0,0,1,90d)");
  // References to variables only once all are read.
  EXPECT_EQ(T("varval(7)+dif(7)"), "varval(7)+dif(7)");
  Lookups.VariablesRead = true;
  EXPECT_EQ(T("varval(7)+dif(7)"), "\"var_7\"+\"diff_7\"");
  // Even with the variables read, a tag without a name leaves the call as it was.
  EXPECT_EQ(T("varval(8)"), "varval(8)");
  // A function the program lacks keeps the commas between its arguments.
  EXPECT_EQ(T("fx(204,205)*2"), "fx(204,205)*2");
}

TEST_F(AdamsTranslation, PublicDatasetFunctions) {
  // Commas outside a call go, those between arguments stay. Each piece after such a comma starts
  // with its own sign, so "-2.0),-1.0*vr" reads on as "-2.0)-1.0*vr", one sum.
  EXPECT_EQ(T("-100.0*(dm(204,205)-2.0),-1.0*vr(204,205),+0.0"),
            "-100.0*(dm(\"body_2.marker_204\",\"body_2.marker_205\")-2.0)-1.0*vr(\"body_2.marker_204\","
            "\"body_2.marker_205\")+0.0");
  const std::string rot = T("-1.0*rtod*(az(207,208)-0.0*dtor),-5.0e-002*rtod*wz(207,208,208)");
  EXPECT_EQ(rot.find("rtod"), std::string::npos) << rot;
  EXPECT_EQ(rot.find("dtor"), std::string::npos) << rot;
  EXPECT_NE(rot.find("-1.0*57.2957795130823*("), std::string::npos) << rot;
  EXPECT_NE(rot.find("-0.0*0.0174532925199433)"), std::string::npos) << rot;
  // The sign inside the exponent e-002 must not be taken for an operator.
  EXPECT_NE(rot.find("-5.0e-002*57.2957795130823*"), std::string::npos) << rot;
}

TEST(AdamsFunctionGuard, RemovesExactlyTheTwoItAdded) {
  zq::expr::FunctionRegistry();
  auto& list = zq::expr::BuiltinFunctionList;
  const int before = list->Count();
  {
    TAdamsFunctionGuard guard;
    EXPECT_TRUE(zq::expr::AdamsSyntaxMode);
    EXPECT_EQ(list->Count(), before + 2);
    // Something added meanwhile stays.
    list->AddObject("later", std::make_unique<zq::expr::TZQVarVal>());
  }
  EXPECT_FALSE(zq::expr::AdamsSyntaxMode);
  ASSERT_EQ(list->Count(), before + 1);
  EXPECT_EQ(list->Strings(before), "later");
  // The list is shared by the whole program, so the test takes out what it added.
  list->Delete(before);
  EXPECT_NE(zq::expr::FindBuiltinFunction("varval"), nullptr);
  EXPECT_NE(zq::expr::FindBuiltinFunction("dif"), nullptr);
}

// Random texts never crash or hold the cutting, the argument reading or the
// translation (the fuzz target does the same at length).
TEST(AdamsRobustness, RandomTextsEnd) {
  // A fixed seed, and plain remainders in place of a standard distribution, whose results may
  // differ between libraries, give the same texts on each run.
  std::mt19937 rng(12345);
  const std::string alphabet = "!,=/()\"'.d-+*0123456789 abcdxyzPART\n\t;:";
  zq::expr::FunctionRegistry();
  TTranslationLookups lookups;
  lookups.MarkerName = [](int) { return std::string("\"b.m\""); };
  lookups.VariableName = [](int) { return std::string("v"); };
  lookups.VariablesRead = true;
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    // Lengths run from 0 to 79, so the empty text is covered too.
    const int len = int(rng() % 80);
    for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
    TRecorder r(text);
    // Random text rarely spells "part/", but often begins a statement with p. The short name lets
    // such statements reach ReadId with arbitrary text behind the prefix.
    r.Conversion.ElementHandlers.insert(r.Conversion.ElementHandlers.begin(),
                                        {"p", [](TAdamsConversion&, const std::string& S) {
                                           int id = 0;
                                           TAdamsConversion::ReadId(S, "p", id);
                                         }});
    try {
      r.Run();
    } catch (const EAdamsConversionError&) {
    }
    try {
      TAdamsConversion::ReadArguments(text, [](const std::string&, const std::string& V, std::string_view& Rest) {
        std::vector<double> v;
        Rest = ReadNumberList(Rest, v, V, true);
      });
    } catch (const std::exception&) {
    }
    std::string t = text;
    // Not wrapped in a try: the translation has to cope with any text without throwing.
    TranslateExpression(t, lookups);
  }
  SUCCEED();
}

}  // namespace
}  // namespace zq::modules::adams
