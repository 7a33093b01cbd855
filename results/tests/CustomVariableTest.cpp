// The plotted-variable base: texts that fall back to the data object's
// events, the filter, copying, and the records it writes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/CustomVariable.h"

using namespace zq;
using namespace zq::results;

namespace {

// A data object that records the notices it gets.
struct TNoticed : TVariableInfo {
  TNoticed() : TVariableInfo(nullptr) {}
};

std::vector<std::string> LinesOf(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L[i]);
  return r;
}

TEST(CustomVariableTest, TextsFallBackToTheirEventsOnlyWhenNothingIsStored) {
  struct Case {
    const char* Stored;
    bool Handler;
    const char* Expected;
  } cases[] = {{"own", true, "own"}, {"", true, "from data"}, {"", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Stored) + (c.Handler ? " with handler" : ""));
    TCustomVariable v;
    if (c.Handler) {
      v.fOnGetName = [](TObject*) { return std::string("from data"); };
      v.fOnGetComment = [](TObject*) { return std::string("from data"); };
      v.fOnGetAbscissaName = [](TObject*) { return std::string("from data"); };
    }
    v.SetName(c.Stored);
    v.SetComment(c.Stored);
    EXPECT_EQ(v.GetName(), c.Expected);
    EXPECT_EQ(v.GetComment(), c.Expected);
    EXPECT_EQ(v.GetAbscissaName(), c.Handler ? "from data" : "");
  }
}

TEST(CustomVariableTest, UnitsAndDropTargetsAndCounts) {
  TCustomVariable v;
  v.SetName("F");
  v.SetUnitsString("kN");
  // Without a units handler the stored units are read but not shown after the
  // name.
  EXPECT_EQ(v.GetUnitsString(), "kN");
  EXPECT_EQ(v.GetNameWithUnits(), "F");
  v.fOnGetUnitsString = [](TObject*) { return std::string(); };
  EXPECT_EQ(v.GetUnitsString(), "");  // the handler wins even when empty
  v.fOnGetUnitsString = [](TObject*) { return std::string("N"); };
  EXPECT_EQ(v.GetNameWithUnits(), "F, N");
  EXPECT_EQ(v.GetAbsNameWithUnits(), "");
  v.fOnGetAbsUnitsString = [](TObject*) { return std::string("m"); };
  v.fOnGetAbscissaName = [](TObject*) { return std::string("s"); };
  EXPECT_EQ(v.GetAbsNameWithUnits(), "s, m");

  EXPECT_EQ(v.GetAvailDropTargets(), 0);
  v.SetAvailDropTargets(DropSet({dtGRAPHIC_WINDOW}));
  EXPECT_EQ(v.GetAvailDropTargets(), 2);  // one byte, bit k for value k
  static_assert(sizeof(TAvailDropTarget) == 1);
  v.fOnGetAvailDropTargets = [](TObject*, TAvailDropTarget& T) { T |= DropSet({dtEXPRESSION_VAR}); };
  EXPECT_EQ(v.GetAvailDropTargets(), DropSet({dtGRAPHIC_WINDOW, dtEXPRESSION_VAR}));

  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.GetTimeCurveCount(), 1);
  v.XValues = {1, 2, 3};
  v.YValues = {4, 5, 6};
  v.fOnGetPlotVarCount = [](TObject*) { return 2; };
  EXPECT_EQ(v.GetTimeCurveCount(), 3);
  EXPECT_EQ(v.PointCount(), 3);
  EXPECT_FALSE(v.Empty());
  bool set = false;
  v.fSetFileMode = [&set](TObject*, bool Value) { set = Value; };
  v.SetFileMode(true);
  EXPECT_TRUE(set);
  EXPECT_FALSE(v.GetFileMode());  // nothing is stored
}

TEST(CustomVariableTest, NoticesGoToTheDataObjectOnly) {
  TCustomVariable bare;
  bare.SetName("x");  // no data object: nothing to tell
  EXPECT_EQ(bare.GetName(), "x");
  TCustomVariable v(std::make_unique<TNoticed>());
  v.SetName("q1");
  v.SetComment("angle");
  EXPECT_EQ(v.Info()->v_ident, "q1");
  EXPECT_EQ(v.Info()->v_comment, "angle");
  // A data object of another class ignores the notice.
  TCustomVariable other(std::make_unique<TObject>());
  other.SetName("z");
  EXPECT_EQ(other.GetName(), "z");
}

TEST(CustomVariableTest, FilteredValuesKeepThePointsInsideTheBounds) {
  struct Case {
    bool UseFilter;
    float Lo, Hi;
    std::vector<float> X;
  } cases[] = {
      {true, 0, 1, {0.0f, 0.5f, 1.0f}},
      {true, 2, 3, {}},
      {false, 0, 1, {0.0f, 0.5f, 1.0f, 1.5f}},
  };
  for (const Case& c : cases) {
    TCustomVariable v;
    v.XValues = {0.0f, 0.5f, 1.0f, 1.5f};
    v.YValues = {10, 11, 12, 13};
    v.SetUseFilter(c.UseFilter);
    v.SetFilter_Min(c.Lo);
    v.SetFilter_Max(c.Hi);
    TSingleArray x{99}, y{99};
    v.GetFilteredValues(x, y);
    EXPECT_EQ(x, c.X);
    EXPECT_EQ(y.size(), c.X.size());
  }
  // The defaults: filter off, bounds 0 and 1.
  TCustomVariable d;
  EXPECT_FALSE(d.UseFilter());
  EXPECT_EQ(d.Filter_Min(), 0.0f);
  EXPECT_EQ(d.Filter_Max(), 1.0f);
  // Without points the arrays are left as they were.
  TSingleArray x{7}, y{8};
  d.GetXYValues(x, y);
  EXPECT_EQ(x, TSingleArray{7});
  // In file mode the values come from the event.
  d.fOnFileMode = [](TObject*) { return true; };
  d.fOnGetValues = [](TObject*, TSingleArray& X, TSingleArray& Y) { X = {1}, Y = {2}; };
  d.SetUseFilter(true);
  d.GetFilteredValues(x, y);
  EXPECT_EQ(y, TSingleArray{2});
}

TEST(CustomVariableTest, AssignCopiesInItsOrderAndFiltersThePoints) {
  TCustomVariable source(std::make_unique<TNoticed>());
  source.XValues = {0.0f, 0.5f, 1.0f, 1.5f};
  source.YValues = {1, 2, 3, 4};
  source.SetName("src");
  source.SetComment("c");
  source.SetHintComment("hint");
  source.fOnGetAbscissaName = [](TObject*) { return std::string("Distance"); };
  source.SetAvailDropTargets(DropSet({dtVARLIST_WINDOW}));
  source.SetStatic(true);
  source.fOnAssign = [](TObject* S, int Index) -> std::unique_ptr<TObject> {
    auto copy = std::make_unique<TNoticed>();
    copy->v_ident = static_cast<TNoticed*>(S)->v_ident + "#" + std::to_string(Index);
    return copy;
  };
  // Each filter write reaches the copied handler, with this variable.
  std::vector<std::string> seen;
  source.fChangeFilter = [&seen](TObject*, TObject* Sender) {
    auto* v = static_cast<TCustomVariable*>(Sender);
    seen.push_back(std::to_string(v->UseFilter()) + "/" + std::to_string(int(v->Filter_Max() * 10)));
  };
  source.SetUseFilter(true);
  source.SetFilter_Max(1.2f);
  source.fOnSimulationStart = [] { return 1; };
  source.fSetFileMode = [](TObject*, bool) {};
  seen.clear();

  TCustomVariable target;
  target.Assign(source, 3);
  EXPECT_EQ(target.XValues, (TSingleArray{0.0f, 0.5f, 1.0f}));
  EXPECT_EQ(target.YValues, (TSingleArray{1, 2, 3}));
  EXPECT_EQ(target.GetName(), "src");
  EXPECT_EQ(target.GetComment(), "c");
  EXPECT_EQ(target.HintComment(), "hint");
  EXPECT_EQ(target.GetAbscissaName(), "Distance");
  target.fOnGetAbscissaName = nullptr;
  EXPECT_EQ(target.GetAbscissaName(), "Distance");  // stored now
  EXPECT_TRUE(target.UseFilter());
  EXPECT_EQ(target.Filter_Max(), 1.2f);
  EXPECT_EQ(seen, (std::vector<std::string>{"1/10", "1/10", "1/12"}));
  EXPECT_EQ(target.GetAvailDropTargets(), DropSet({dtVARLIST_WINDOW}));
  EXPECT_TRUE(target.Static());
  ASSERT_NE(target.Info(), nullptr);
  EXPECT_EQ(target.Info()->v_ident, "src#3");
  // Not copied.
  EXPECT_FALSE(target.fOnSimulationStart);
  EXPECT_FALSE(target.fSetFileMode);

  // Without the copy event the data object goes.
  TCustomVariable plain(std::make_unique<TNoticed>());
  TCustomVariable empty;
  plain.Assign(empty, -1);
  EXPECT_EQ(plain.Data(), nullptr);
}

TEST(CustomVariableTest, RecordsAndTheirIndentation) {
  TCustomVariable v;
  v.SetName("q1");
  v.SetComment("turn");
  TStringList a;
  v.Save(a, 2);
  EXPECT_EQ(LinesOf(a), (std::vector<std::string>{"    with grwindowvar;"}));
  TStringList b;
  v.SaveDataInfo(b, 2);
  EXPECT_EQ(LinesOf(b), (std::vector<std::string>{"  with grvar;", "    name=q1;", "    comment=\"turn\";"}));
  // With the data event the data object writes, one level deeper in Save.
  std::vector<int> levels;
  v.fOnSaveData = [&levels](TObject*, TStringList& L, int SpaceCount) {
    levels.push_back(SpaceCount);
    L.Add("data");
  };
  TStringList c;
  v.Save(c, 0);
  v.SaveDataInfo(c, 3);
  EXPECT_EQ(LinesOf(c), (std::vector<std::string>{"with grwindowvar;", "data", "data"}));
  EXPECT_EQ(levels, (std::vector<int>{1, 3}));
}

TEST(CustomVariableTest, SaveDataInfoKeepsTheRecordReadable) {
  // A ';' ends the statement: such a name is quoted. A '"' would end the
  // quoted text: it is written as '\''. Other names stay as they are.
  struct Case {
    const char* Name;
    const char* Comment;
    const char* NameLine;
    const char* CommentLine;
  } cases[] = {
      {"F1", "force", " name=F1;", " comment=\"force\";"},
      {"a;b", "x;y", " name=\"a;b\";", " comment=\"x;y\";"},
      {"say \"hi\"", "the \"big\" one", " name=say 'hi';", " comment=\"the 'big' one\";"},
      {"k\";z", "", " name=\"k';z\";", " comment=\"\";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCustomVariable v;
    v.SetName(c.Name);
    v.SetComment(c.Comment);
    TStringList L;
    v.SaveDataInfo(L, 0);
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(L[1], std::string(" ") + c.NameLine);
    EXPECT_EQ(L[2], std::string(" ") + c.CommentLine);
    // The record reads back whole: the descriptor takes the same name.
    TVariableInfo info(nullptr);
    const std::string text = L[0] + "\r\n" + L[1] + "\r\n" + L[2] + "\r\n";
    ASSERT_TRUE(info.ReadFromString(text.substr(text.find("\r\n") + 2)));
    std::string expected = c.Name;
    for (char& ch : expected)
      if (ch == '"') ch = '\'';
    EXPECT_EQ(info.v_ident, expected);
  }
}

}  // namespace
