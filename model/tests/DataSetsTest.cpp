// Parameter data sets and the tool data objects: sizing, reading and
// writing the record, skipped and unknown keys, binding at simulation start,
// and the speed curves of the curve-list tool.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/BadValuePlace.h"
#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "model/data/DataSets.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"

using namespace zq;
using namespace zq::model;

namespace {

// Two identifier parameters, two reals, a table and three curves; the
// second real shares its key with the first identifier parameter.
class TTestSet : public TCustomDataSet {
 public:
  // The sizes are set in the constructor body, not passed to the base, because by then a virtual
  // call reaches this class's InitData and Calls is already constructed. Sizing creates 2 + 2 + 1
  // + 3 = 8 items, and each is recorded.
  explicit TTestSet(TObject* Owner = nullptr) : TCustomDataSet(Owner) {
    SetNIdents(2);
    SetNReal(2);
    SetNTableData(1);
    SetNCurves(3);
  }
  // Index counts from 0 within each kind, so the same number arrives for an identifier, a real, a
  // table and a curve. The item's dynamic type picks the branch; whatever is none of the first
  // three is treated as a curve.
  void InitData(int Index, TCustomData* Item) override {
    Calls.push_back({Index, Item});
    static const char* idents[] = {"spring", "damper"};
    // "Spring" differs from the identifier key "spring" in letter case alone, and keys are matched
    // without regard to case. That makes the clash that the reading tests rely on.
    static const char* reals[] = {"mass", "Spring"};
    if (auto* id = dynamic_cast<TIdentifierData*>(Item)) {
      id->SaveName = idents[Index];
      id->DefaultName = Index == 0 ? "k" : "c";
    } else if (dynamic_cast<TRealData*>(Item)) {
      Item->SaveName = reals[Index];
      // The reals start at 1 and 2, never at 0, so a test can tell an untouched item from the 0
      // returned for an index out of range.
      Item->SetValue(Index + 1);
    } else if (dynamic_cast<TTableData*>(Item)) {
      Item->SaveName = "tbl";
    } else {
      Item->SaveName = "c" + std::to_string(Index);
    }
  }
  // The item pointers are recorded but not followed: resizing can destroy an item, so the tests
  // look at the number of calls and the index.
  std::vector<std::pair<int, TCustomData*>> Calls;
};

// Collects reported read errors for as long as it lives. Old is initialised before the constructor
// body installs the new hook, so it holds the previous one and the destructor can put it back. The
// hook captures this, so an instance must stay where it was created and must not be copied.
struct TReadErrors {
  std::vector<std::pair<int, std::string>> Seen;
  base::TReadErrorProc Old = base::ReadErrorHook;
  TReadErrors() {
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) { Seen.emplace_back(Code, Text); };
  }
  ~TReadErrors() { base::ReadErrorHook = Old; }
};

// Replaces the distance by a plain field. While AbscissaType is datDistance, the current values
// are looked up at this number.
class TTestCurves : public TCurveListData {
 public:
  double GetDistance(int) override { return Distance; }
  double Distance = 0;
};

// A curve of line nodes.
void SetNodes(curves::TCustomContinuum& C, const std::vector<std::pair<double, double>>& Nodes) {
  // Old nodes go first, so one curve can be given new shapes several times within a test. The new
  // nodes are handed to the curve and not deleted here.
  C.Clear();
  for (auto [x, y] : Nodes) C.Add(new curves::TLine(x, y));
}

}  // namespace

TEST(DataSets, SizingCreatesAndInitialisesItems) {
  TTestSet set;
  EXPECT_EQ(set.NIdents(), 2);
  EXPECT_EQ(set.NReal(), 2);
  EXPECT_EQ(set.NTableData(), 1);
  EXPECT_EQ(set.NCurves(), 3);
  EXPECT_EQ(set.Calls.size(), 8u);
  EXPECT_EQ(set.GetIdentifierData(0)->Parent, &set);
  // A table has no parent, unlike the identifier parameters and the curves around it.
  EXPECT_EQ(set.GetTData(0)->Parent, nullptr);
  EXPECT_EQ(set.GetCurve(2)->Parent, &set);
  EXPECT_TRUE(set.IgnoreUnknownParameters);
  EXPECT_TRUE(set.Enabled);
  EXPECT_EQ(set.DataFormRef, "TCustomDataForm");
  // Curves keep their first items; identifier parameters are rebuilt.
  set.GetCurve(0)->SetSingleValue(7);
  // Emptied so that the checks below see just the calls made by resizing. Shrinking makes none,
  // and growing from 1 to 2 makes one, for the new index 1.
  set.Calls.clear();
  set.SetNCurves(1);
  EXPECT_EQ(set.NCurves(), 1);
  EXPECT_DOUBLE_EQ(set.GetCurve(0)->Value(0.5), 7);
  EXPECT_EQ(set.GetCurve(1), nullptr);
  EXPECT_TRUE(set.Calls.empty());
  set.SetNCurves(2);
  ASSERT_EQ(set.Calls.size(), 1u);
  EXPECT_EQ(set.Calls[0].first, 1);
  TIdentifierData* before = set.GetIdentifierData(0);
  before->DisplayName = "changed";
  // Setting even the same count rebuilds the identifier parameters, so the pointer in before must
  // not be used after this call.
  set.SetNIdents(2);
  EXPECT_EQ(set.GetIdentifierData(0)->DisplayName, "NoName");
  EXPECT_EQ(set.GetIdentDisplayName(0), "NoName");
  set.SetIdentDisplayName(1, "Damper");
  EXPECT_EQ(set.GetIdentDisplayName(1), "Damper");
  EXPECT_EQ(set.GetIdentDisplayName(2), "");
  // An index beyond the last parameter is ignored when a name is set, as it gives an empty text
  // when one is read.
  set.SetIdentDisplayName(5, "x");
  // The three kinds of set.
  EXPECT_FALSE(set.ArrayDataOnly());
  EXPECT_FALSE(set.RealDataOnly());
  // Two curves are still in the set here, and they do not count against either kind: with
  // identifiers and tables gone the set is real data only, and with tables in place of the reals
  // it is array data only.
  set.SetNIdents(0);
  set.SetNTableData(0);
  EXPECT_TRUE(set.RealDataOnly());
  set.SetNReal(0);
  set.SetNTableData(2);
  EXPECT_TRUE(set.ArrayDataOnly());
  set.ClearTables(2);
  EXPECT_EQ(set.GetTData(1)->Table, (std::vector<std::vector<double>>{{0, 1}, {1, 0}}));
}

TEST(DataSets, ReadingStatements) {
  TTestSet set;
  // The key is trimmed and compared without case, so the second call is a duplicate and the count
  // stays 1.
  set.AddSkippedParameter("  Old_Key ");
  set.AddSkippedParameter("old_key");
  EXPECT_EQ(set.SkippedParameters.Count(), 1);
  int32_t err = 0;
  // The order matters: 3.5 must be stored before the bad value is tried, because the check after
  // the loop expects 3.5 to have survived. "noname" is accepted although no item of the set saves
  // under that key, and "old_key" because it was registered as skipped.
  struct TCase {
    const char* Key;
    const char* Value;
    bool Taken;
  } cases[] = {
      {"noname", "5", true}, {"old_key", "5", true}, {"mass", "3.5", true},
      {"mass", "bad", true},  // the item refuses it; the statement counts as read
      {"bogus", "1", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(set.ReadParameter(c.Key, c.Value, err), c.Taken) << c.Key;
  EXPECT_EQ(set.GetRealValues(0), 3.5);
  EXPECT_EQ(set.GetRealValues(1), 2);
  // The identifier parameter of the shared key takes the statement.
  EXPECT_TRUE(set.ReadParameter("spring", "nosuch,9", err));
  // The model-less set cannot resolve "nosuch", so nothing is bound, yet the number after the
  // comma is stored. The real of the same key keeps its 2.
  EXPECT_EQ(set.GetIdentifierData(0)->fValue, 9);
  EXPECT_EQ(set.GetRealValues(1), 2);
  EXPECT_EQ(set.GetRealValues(-1), 0);
  EXPECT_EQ(set.GetRealValues(2), 0);
  // A write at a negative index is dropped without touching the neighbouring items.
  set.SetRealValues(-1, 8);
  set.SetRealValues(1, 8);
  EXPECT_EQ(set.GetRealValues(1), 8);
  EXPECT_EQ(set.GetIdentifier(-1), nullptr);
  EXPECT_EQ(set.GetIdentifier(0), nullptr);
  EXPECT_EQ(set.GetIdentifierBySaveName(" DAMPER "), nullptr);
}

// A malformed value (a number that does not convert whole, an identifier
// item without its "name,value" comma) is refused at its place and the item
// keeps its old value; a well-formed one with a name the model lacks stays
// silent.
TEST(DataSets, AMalformedValueIsRefusedAndTheItemKeepsItsValue) {
  struct TCase {
    const char* Key;
    const char* Value;
    bool Refused;
  } cases[] = {
      {"mass", "bad", true},     {"mass", "1.5x", true},    {"mass", "2.5", false},
      {"spring", "k", true},     {"spring", "k,9x", true},  {"spring", "k,", true},
      {"spring", "nosuch,9", false},
  };
  for (const TCase& c : cases) {
    // A new set for each case, so that a refused value is compared with the starting values 1 and
    // 0 and not with what an earlier case left.
    TTestSet set;
    int32_t err = 0;
    EXPECT_TRUE(set.ReadParameter(c.Key, c.Value, err)) << c.Key << "=" << c.Value;
    EXPECT_EQ(err, c.Refused ? base::rcBadValue : 0) << c.Key << "=" << c.Value;
    if (c.Refused) {
      EXPECT_EQ(set.GetRealValues(0), 1) << c.Value;
      EXPECT_EQ(set.GetIdentifierData(0)->fValue, 0) << c.Value;
    }
  }
  // Read as a text: the read fails and names the line and key.
  TTestSet set;
  // The place of the first bad value is a global, so it is emptied here; otherwise a place left by
  // an earlier read could be taken for this one.
  base::FirstBadValue = {};
  EXPECT_FALSE(set.ReadFromString("  mass=3;\r\n  mass=1.5x;\r\n"));
  // Lines count from 1, and the refused statement is on the second. The first line was already
  // taken, which is why the real ends at 3 and not at its starting 1.
  EXPECT_EQ(base::FirstBadValue.Line, 2);
  EXPECT_EQ(base::FirstBadValue.Key, "mass");
  EXPECT_EQ(set.GetRealValues(0), 3);
}

TEST(DataSets, AWholeRecordReadsBackAndUnknownKeysAreSkipped) {
  TTestSet set;
  set.GetTData(0)->Table = {{0, 1, 2}, {1, 5, 6}};
  // The curve runs from (0, 1) to (2, 3), so its value at 1 is 2, which is checked after reading
  // back.
  set.GetCurve(1)->SetValueFromArrays({0, 2}, {1, 3});
  set.SetRealValues(0, 12.5);
  TStringList lines;
  set.Save(lines);
  TStringList expected;
  // An unbound identifier parameter is written with an empty name before the comma. The table is a
  // single list entry with line breaks inside; its first line gives 2 rows and 3 columns.
  for (const char* line : {"  spring=,0;", "  damper=,0;", "  mass=12.5;", "  Spring=2;",
                           "  tbl={2 3\r\n0 1 2 \r\n1 5 6 \r\n};"})
    expected.Add(line);
  ASSERT_GE(lines.Count(), 8);
  for (int i = 0; i < expected.Count(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_EQ(lines[5], "  c0={};");
  // Read back, with an unknown key in between that is reported and skipped.
  TReadErrors errors;
  std::string text = lines.Text();
  // The search is case sensitive and so finds the second real, not the identifier line "
  // spring=". The unknown key lands between the two reals, with known statements on both sides of
  // it.
  text.insert(text.find("  Spring="), "  bogus=1;\r\n");
  TTestSet back;
  back.ReadFromString(text);
  ASSERT_EQ(errors.Seen.size(), 1u);
  EXPECT_EQ(errors.Seen[0].first, 3);
  EXPECT_EQ(back.GetRealValues(0), 12.5);
  EXPECT_EQ(back.GetTData(0)->Table, set.GetTData(0)->Table);
  EXPECT_DOUBLE_EQ(back.GetCurve(1)->Value(1), 2);
  TStringList again;
  back.Save(again);
  // Comparing the whole text also covers the items not checked one by one above.
  EXPECT_EQ(again.Text(), lines.Text());
  // Without the reals.
  back.ShouldSaveRealdata = false;
  TStringList noReals;
  back.Save(noReals);
  // The two lines of the reals are gone, so the table moves up to index 2, right behind the
  // identifier parameters.
  EXPECT_EQ(noReals.Count(), lines.Count() - 2);
  EXPECT_EQ(noReals[2], "  tbl={2 3\r\n0 1 2 \r\n1 5 6 \r\n};");
}

TEST(DataSets, BindingAtSimulationStart) {
  TZQMBSObject model;
  TIdentifier* k = model.IdentifierList->AddIdentifier("k", 3, true, posLast, "");
  TTestSet set;
  set.SimulationStart();
  EXPECT_FALSE(set.Enabled);  // both unbound
  // Parameters are bound by their default names, "k" and "c". The model has just "k" so far, so
  // the second one stays unbound.
  set.SetDefaultIdentifiers(&model);
  EXPECT_EQ(set.GetIdentifier(0), k);
  EXPECT_EQ(set.GetIdentifierBySaveName("Spring"), k);
  EXPECT_TRUE(set.VerifyData());
  set.SimulationStart();
  // One unbound parameter is enough to disable the set, even though VerifyData has accepted it.
  EXPECT_FALSE(set.Enabled);
  TIdentifier* c = model.IdentifierList->AddIdentifier("c", 1, true, posLast, "");
  set.SetDefaultIdentifiers(&model);
  EXPECT_EQ(set.GetIdentifier(1), c);
  set.SimulationStart();
  // Enabled is worked out anew at each start: a set disabled by an earlier start comes back once
  // both parameters are bound.
  EXPECT_TRUE(set.Enabled);
  set.SetIdentifier(1, nullptr);
  // Index 7 does not exist, so this call changes nothing and parameter 1 stays unbound.
  set.SetIdentifier(7, c);
  set.SimulationStart();
  EXPECT_FALSE(set.Enabled);
  // A set without identifier parameters stays enabled.
  set.SetNIdents(0);
  set.SimulationStart();
  EXPECT_TRUE(set.Enabled);
}

TEST(CurveListData, RecordReadsBackAndUnknownKeysEndTheReading) {
  TTestCurves data;
  EXPECT_EQ(data.FormRef, "TCurveListDataForm");
  EXPECT_EQ(data.AbscissaType, datDistance);
  EXPECT_EQ(data.OwnerPointer, nullptr);
  // The opposite default to that of a parameter set, where unknown keys are skipped and the
  // reading goes on.
  EXPECT_FALSE(data.IgnoreUnknownParameters);
  data.Title = "Speeds";
  data.SetNCurves(2);
  SetNodes(*data.CurveList.GetItem(0), {{0, 1}, {10, 2}});
  SetNodes(*data.CurveList.GetItem(1), {{0, 3}, {5, 3}});
  TStringList lines;
  data.Save(lines);
  EXPECT_EQ(lines[0], "  title=Speeds;");
  // This line has one leading blank while the time variant below has two. The text is compared
  // exactly, so both forms must be kept as they are.
  EXPECT_EQ(lines[1], " abscissa=distance;");
  EXPECT_EQ(lines[2], "  data={");
  EXPECT_EQ(lines[lines.Count() - 1], "  };");
  TTestCurves back;
  // Set to the other value first, so that datDistance afterwards must have come from the record
  // and not from the default.
  back.AbscissaType = datTime;
  back.ReadFromString(lines.Text());
  EXPECT_EQ(back.Title, "Speeds");
  EXPECT_EQ(back.AbscissaType, datDistance);
  ASSERT_EQ(back.CurveList.Count(), 2);
  TStringList again;
  back.Save(again);
  EXPECT_EQ(again.Text(), lines.Text());
  data.AbscissaType = datTime;
  TStringList timeLines;
  data.Save(timeLines);
  EXPECT_EQ(timeLines[1], "  abscissa=time;");
  // An unknown key ends the reading of a tool object.
  TReadErrors errors;
  TTestCurves cut;
  cut.ReadFromString("  title=A;\r\n  bogus=1;\r\n  abscissa=time;\r\n");
  EXPECT_EQ(cut.Title, "A");
  // The abscissa statement stands after the unknown key, so it is not reached and the default
  // stays, while the title read before it is kept.
  EXPECT_EQ(cut.AbscissaType, datDistance);
  EXPECT_EQ(errors.Seen.size(), 1u);
  EXPECT_TRUE(data.Verify());
  // Verify accepts the two curves and refuses the object once a single one is left.
  data.SetNCurves(1);
  EXPECT_FALSE(data.Verify());
  data.DataExt = "crv";
  EXPECT_EQ(data.Filter(), " (*.crv)|*.crv");
}

TEST(CurveListData, CurrentValuesAndDistances) {
  TTestCurves data;
  data.SetNCurves(1);
  SetNodes(*data.CurveList.GetItem(0), {{0, 0}, {2, 4}});
  struct TCase {
    double At, Value, Slope;
  } cases[] = {{1, 2, 2}, {2, 4, 2}, {3, 4, 0}};
  for (const TCase& c : cases) {
    data.Distance = c.At;
    EXPECT_DOUBLE_EQ(data.CurrentData(0), c.Value) << c.At;
    EXPECT_DOUBLE_EQ(data.CurrentDataDeriv(0), c.Slope) << c.At;
  }
  EXPECT_EQ(data.CurrentData(1), 0);
  // Against time: the model time.
  data.AbscissaType = datTime;
  // The model time is read through a global pointer. It is aimed at a local here and must be put
  // back before that local ends.
  double* old = ModelTimeCell;
  double now = 0.5;
  ModelTimeCell = &now;
  EXPECT_DOUBLE_EQ(data.CurrentData(0), 1);
  ModelTimeCell = old;
  // A constant speed of 2 against time covers 10 in 5.
  SetNodes(*data.CurveList.GetItem(0), {{0, 2}, {10, 2}});
  EXPECT_NEAR(data.FullDistance(5, 0), 10, 1e-12);
  // Against distance: steps of 0.01 until the time is reached.
  data.AbscissaType = datDistance;
  // At speed 2 each step of 0.01 takes 0.005, so 200 steps fill one second. With the first step
  // included the result is 2.01; the tolerance allows one step more or less from rounding.
  EXPECT_NEAR(data.FullDistance(1, 0), 2.01, 0.0101);
  // Even a time of 0 returns the first step, not 0.
  EXPECT_DOUBLE_EQ(data.FullDistance(0, 0), 0.01);
  SetNodes(*data.CurveList.GetItem(0), {{0, 0}, {10, 2}});
  // The speed is 0 at the start, so no time can be given for the first step; the result is the end
  // of the curve, 10.
  EXPECT_EQ(data.FullDistance(1, 0), 10);
  SetNodes(*data.CurveList.GetItem(0), {{0, 1}, {10, 0}});
  EXPECT_NEAR(data.FullDistance(100, 0), 10, 0.011);  // the speed runs out
  // There is no curve 3, and the distance is 0.
  EXPECT_EQ(data.FullDistance(1, 3), 0);
}

TEST(CurveListData, AGrowingSpeedEndsAfterTheLastStep) {
  TTestCurves data;
  data.SetNCurves(1);
  // Speed 1 + 1000 s: the time to reach distance s grows like ln(s) / 1000,
  // so one second is never reached.
  SetNodes(*data.CurveList.GetItem(0), {{0, 1}, {1, 1001}});
  const double s = data.FullDistance(1, 0);
  // The distance starts at 0.01 and grows by 0.01 a step, so the limit on steps fixes the result.
  // The tolerance of 1 is worth 100 steps.
  EXPECT_NEAR(s, 0.01 + 0.01 * double(TCurveListData::MaxDistanceSteps), 1);
}

TEST(CurveListData, ReadsItsOwnFile) {
  const auto folder = std::filesystem::temp_directory_path() / "zq_curvelist_data";
  // The folder has a fixed name, so leftovers of an interrupted run are removed before the missing
  // file is tried.
  std::filesystem::remove_all(folder);
  const auto file = folder / "speeds.crv";
  filetests::Put(file, "  title=From file;\r\n  abscissa=time;\r\n");
  TTestCurves data;
  EXPECT_FALSE(data.ReadFromFile((folder / "missing.crv").string()));
  EXPECT_TRUE(data.ReadFromFile(file.string()));
  EXPECT_EQ(data.Title, "From file");
  EXPECT_EQ(data.AbscissaType, datTime);
  // The failed attempt before it leaves no trace: the name kept is that of the file that was read.
  EXPECT_EQ(data.FileName, file.string());
  EXPECT_EQ(data.DataPath(), file.string());
  std::filesystem::remove_all(folder);
}
