// Variable lists: their list files read and written back, positions and
// value counts, and the recording of a run's values into record files that
// turn into column files, read back one variable at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "extlib/GetVarsProc.h"
#include "results/CoordVarInfo.h"
#include "results/VariableList.h"
#include "results/tests/OneSubsystemTest.h"
#include "results/tests/TestFiles.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

using namespace zq::results::testing;





// A coordinate, velocity or acceleration of subsystem 1.
std::unique_ptr<TVariableInfo> Coordinate(const std::string& Name, int Nr, int Kind) {
  auto v = std::make_unique<TCoordVarInfo>(nullptr);
  v->v_ident = Name;
  v->v_nr = Nr;
  v->v_loctype = Kind;
  return v;
}

// Two pages, the second with its filter on; a variable with a comment.
const std::vector<std::string> TwoPages = {
    "var",
    "with page;",
    "  name=\"Angles\";",
    "  functional=RMS;",
    "  unit=0;",
    "  visible=true;",
    "  selected=true;",
    "  filtertype=low_pass;",
    "  lowfreq=0;",
    "  highfreq=20;",
    "  passtype=absolutevalue;",
    "  filterorder=0;",
    "  with grvar;",
    "    name=q1;",
    "    comment=\"\";",
    "    subs=1; ielem=1;",
    "    type=coor;",
    "    loctype=coor; ",
    "  with grvar;",
    "    name=w1;",
    "    comment=\"rate\";",
    "    subs=1; ielem=1;",
    "    type=coor;",
    "    loctype=vel; ",
    "with page;",
    "  name=\"Second; page\";",
    "  functional=Max;",
    "  unit=2;",
    "  usefilter=true;",
    "  visible=true;",
    "  selected=true;",
    "  filtertype=band_pass;",
    "  lowfreq=0.125;",
    "  highfreq=1234.57;",
    "  passtype=fractionvalue;",
    "  filterorder=4;",
    "  with grvar;",
    "    name=q2;",
    "    comment=\"\";",
    "    subs=1; ielem=2;",
    "    type=coor;",
    "    loctype=acc; ",
    "with end;",
};

class VariableListTest : public zq::results::testing::OneSubsystemTest {
 protected:
  void SetUp() override {
    OneSubsystemTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/lists";
    fs::create_directories(Dir);
  }
  std::string Dir;
};

TEST_F(VariableListTest, ListFileReadsAndWritesBackByteForByte) {
  WriteBytes(Dir + "/two.var", Text(TwoPages));
  TVariableList list;
  ASSERT_TRUE(list.LoadFromFile(Dir + "/two.var", 1, true));
  ASSERT_EQ(list.Pages.size(), 2u);
  EXPECT_EQ(list.Pages[0]->PageCaption, "Angles");
  EXPECT_EQ(list.Pages[1]->PageCaption, "Second; page");
  EXPECT_TRUE(list.Pages[1]->UseFrequencyFilter);
  EXPECT_EQ(list.Pages[1]->pFilterParam.FilterType, Band_Pass);
  EXPECT_EQ(list.Pages[1]->pFilterParam.FilterOrder, 4);
  EXPECT_EQ(list.TotalVarCount(), 3);
  EXPECT_EQ(list.GetVariableValueCount(), 3);
  EXPECT_NE(dynamic_cast<TCoordVarInfo*>(list.GetVariableInfo(2)), nullptr);
  EXPECT_EQ(list.GetVariableInfo(2)->v_loctype, 2);
  EXPECT_EQ(list.GetVariableInfo(0)->v_v0, 20);  // no velocity in the header
  ASSERT_TRUE(list.SaveToFile(Dir + "/back.var"));
  EXPECT_EQ(ReadBytes(Dir + "/back.var"), Text(TwoPages));
}

TEST_F(VariableListTest, PositionsAndNames) {
  WriteBytes(Dir + "/two.var", Text(TwoPages));
  TVariableList list;
  ASSERT_TRUE(list.LoadFromFile(Dir + "/two.var", 1, true));
  const struct {
    const char* Name;
    int Position;
  } cases[] = {{"q1", 1}, {"W1", 2}, {"q2", 3}, {"q3", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(list.IndexOf(c.Name), c.Position);
    if (c.Position > 0) {
      EXPECT_EQ(list.GetVariable(c.Position - 1), list.GetCustomVariableByName(std::string(" ") + c.Name));
      EXPECT_EQ(list.GetCustomVariableTotalIndex(list.GetVariable(c.Position - 1)), c.Position - 1);
      EXPECT_EQ(list.IndexOf(*list.GetVariableInfo(c.Position - 1)), c.Position);
    }
  }
  EXPECT_EQ(list.GetVariable(3), nullptr);
  EXPECT_EQ(list.GetVariable(-1), nullptr);
  EXPECT_EQ(list.IndexOfPage("second; PAGE"), 1);
  EXPECT_EQ(list.IndexOfPage("none"), -1);
  EXPECT_EQ(list.Pages[0]->IndexOf("W1"), 1);
  // The place of each variable's values in a record.
  list.SetFilePropertiesForVariables(true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetVariableInfo(i)->v_FileIndex, i + 1);
    EXPECT_EQ(list.GetVariableInfo(i)->v_FileVarTotal, 3);
    EXPECT_TRUE(list.GetVariableInfo(i)->v_FileMode);
  }
}

TEST_F(VariableListTest, HeadersAndPages) {
  const struct {
    const char* Header;
    double Velocity;
  } headers[] = {{"var", 20}, {"var12.5", 12.5}, {"var 12.5", 12.5}, {"varx", 20}};
  for (const auto& h : headers) {
    SCOPED_TRACE(h.Header);
    WriteBytes(Dir + "/h.var", Text({h.Header, "with grvar;", "name=a;", "with end;"}));
    TVariableList list;
    ASSERT_TRUE(list.LoadFromFile(Dir + "/h.var", 1, true));
    ASSERT_EQ(list.TotalVarCount(), 1);
    EXPECT_EQ(list.GetVariableInfo(0)->v_v0, h.Velocity);
    // Without page records the variables stay on the default page.
    ASSERT_EQ(list.Pages.size(), 1u);
  }
  // Variables before the first page record go with the default page.
  WriteBytes(Dir + "/p.var",
             Text({"var", "with grvar;", "name=lost;", "with page;", "name=\"P\";", "with grvar;", "name=kept;"}));
  TVariableList list;
  ASSERT_TRUE(list.LoadFromFile(Dir + "/p.var", 1, true));
  ASSERT_EQ(list.Pages.size(), 1u);
  EXPECT_EQ(list.Pages[0]->PageCaption, "P");
  ASSERT_EQ(list.TotalVarCount(), 1);
  EXPECT_EQ(list.GetVariable(0)->GetName(), "kept");

  // Hidden and unselected pages read back as they were saved.
  TVariableList two;
  two.Pages[0]->PageCaption = "Shown";
  two.Pages[0]->AddVariable(Coordinate("a", 1, 0));
  TVarPageInfo& hidden = two.AddPage("Hidden");
  hidden.Visible = false;
  hidden.Selected = false;
  hidden.AddVariable(Coordinate("b", 1, 1));
  ASSERT_TRUE(two.SaveToFile(Dir + "/two.var"));
  TVariableList back;
  ASSERT_TRUE(back.LoadFromFile(Dir + "/two.var", 1, true));
  ASSERT_EQ(back.Pages.size(), 2u);
  EXPECT_TRUE(back.Pages[0]->Visible && back.Pages[0]->Selected);
  EXPECT_FALSE(back.Pages[1]->Visible);
  EXPECT_FALSE(back.Pages[1]->Selected);
}

TEST_F(VariableListTest, BadListFiles) {
  const struct {
    std::vector<std::string> Lines;
    const char* Shown;
  } cases[] = {
      {{"var", "with page;", "name=\"P\";", "colour=red;"}, "colour=red"},
      {{"var", "with page;", "with sheet;"}, "with sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    Messages.Requests.clear();
    WriteBytes(Dir + "/bad.var", Text(c.Lines));
    TVariableList list;
    EXPECT_FALSE(list.LoadFromFile(Dir + "/bad.var", 1, true));
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(c.Shown), std::string::npos) << Messages.Requests[0].Text;
  }
  Messages.Requests.clear();
  TVariableList list;
  EXPECT_FALSE(list.LoadFromFile(Dir + "/none.var", 1, true));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("none.var"), std::string::npos);
  EXPECT_TRUE(list.Empty());
}

// A recording of the subsystem's coordinate 1, velocity 1 and coordinate 2
// at four instants: the record file has V + 1 values a record; the column
// file N abscissae, then each variable's N values, and the record file goes.
TEST_F(VariableListTest, RecordingGivesColumnsOfTheValues) {
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("q1", 1, 0));
  list.Pages[0]->AddVariable(Coordinate("w1", 1, 1));
  list.Pages[0]->AddVariable(Coordinate("q2", 2, 0));
  list.SetFileName(Dir + "/run.var");
  ASSERT_TRUE(list.RewriteFiles(false));
  EXPECT_TRUE(fs::exists(Dir + "/run.tgr"));
  EXPECT_TRUE(list.HasResults());
  EXPECT_EQ(list.Mode, vlAuto);
  std::vector<float> expected[4];
  for (int k = 0; k < 4; ++k) {
    Sub->xss[1][1] = 0.5 * k;
    Sub->xss[2][1] = -1.0 / 3 * k;
    Sub->xss[1][2] = 100 + k;
    list.AddDataToFile(0.1 * k);
    expected[0].push_back(float(0.1 * k));
    expected[1].push_back(float(0.5 * k));
    expected[2].push_back(float(-1.0 / 3 * k));
    expected[3].push_back(float(100 + k));
  }
  list.CloseFiles();
  EXPECT_FALSE(fs::exists(Dir + "/run.igr"));
  std::vector<float> columns;
  for (const auto& c : expected) columns.insert(columns.end(), c.begin(), c.end());
  EXPECT_EQ(Singles(Dir + "/run.sgr"), columns);
  // Each variable reads back by name and by position.
  TSingleArray x, y;
  ASSERT_TRUE(ReadListVariableByName(Dir + "/run.tgr", "W1", x, y));
  EXPECT_EQ(x, expected[0]);
  EXPECT_EQ(y, expected[2]);
  ASSERT_TRUE(ReadListVariableByIndex(Dir + "/run.tgr", 3, x, y));
  EXPECT_EQ(y, expected[3]);
  EXPECT_FALSE(ReadListVariableByIndex(Dir + "/run.tgr", 4, x, y));
  EXPECT_TRUE(x.empty() && y.empty());
  EXPECT_FALSE(ReadListVariableByName(Dir + "/run.tgr", "none", x, y));
  // The callback routine takes a narrow name and hands out its own buffers.
  float *bx = nullptr, *by = nullptr;
  int32_t count = -1;
  EXPECT_FALSE(GetVariableDataByName("q2", &bx, &by, &count));
  EXPECT_EQ(count, 0);
  ResultsListFileName = Dir + "/run.tgr";
  ASSERT_TRUE(GetVariableDataByName("q2", &bx, &by, &count));
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<float>(by, by + 4), expected[3]);
  std::free(bx);
  std::free(by);
  EXPECT_FALSE(GetVariableDataByName("none", &bx, &by, &count));
  EXPECT_EQ(bx, nullptr);
  // The same through slot 53 of the callback table, freed through its
  // memory slot.
  InstallVariableDataCallbacks();
  ASSERT_NE(extlib::GetVarsProc.GetVariableDataByName, nullptr);
  ASSERT_EQ(extlib::GetVarsProc.GetVariableDataByName("w1", &bx, &by, &count), 1);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<float>(by, by + 4), expected[2]);
  extlib::GetVarsProc.ZQExtFreeMem(bx);
  extlib::GetVarsProc.ZQExtFreeMem(by);
  extlib::GetVarsProc.GetVariableDataByName = nullptr;
  extlib::GetVarsProc.ZQExtFreeMem = nullptr;
  ResultsListFileName.clear();
}

TEST_F(VariableListTest, EmptyListRecordsNothing) {
  TVariableList list;
  list.SetFileName(Dir + "/empty.var");
  EXPECT_TRUE(list.RewriteFiles(true));
  list.AddDataToFile(1);
  list.CloseFiles();
  EXPECT_TRUE(fs::is_empty(Dir));
}

// A description that cannot be written stops the recording: a record file
// without it could never be read.
TEST_F(VariableListTest, RecordingStopsWhenTheDescriptionCannotBeWritten) {
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("q1", 1, 0));
  list.SetFileName(Dir + "/missing/run.var");
  EXPECT_FALSE(list.RewriteFiles(false));
  EXPECT_FALSE(list.CanAppend);
  EXPECT_FALSE(fs::exists(Dir + "/missing/run.igr"));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("run.tgr"), std::string::npos) << Messages.Requests[0].Text;
  list.CloseFiles();  // nothing to close
}

// Existing results are overwritten only when the user says so.
TEST_F(VariableListTest, OverwritingResultsIsAsked) {
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("q1", 1, 0));
  list.SetFileName(Dir + "/run.var");
  WriteBytes(Dir + "/run.sgr", "old!");
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(list.RewriteFiles(true));
  EXPECT_FALSE(list.CanAppend);
  EXPECT_EQ(ReadBytes(Dir + "/run.sgr"), "old!");
  EXPECT_FALSE(fs::exists(Dir + "/run.tgr"));
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(list.RewriteFiles(true));
  EXPECT_FALSE(fs::exists(Dir + "/run.sgr"));
  EXPECT_TRUE(fs::exists(Dir + "/run.igr"));
  list.CloseFiles();
}

// 250 records of two variables: two blocks of 100 and 50 more records.
TEST_F(VariableListTest, ConversionOf250Records) {
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("a", 1, 0));
  list.Pages[0]->AddVariable(Coordinate("b", 2, 0));
  ASSERT_TRUE(list.SaveToFile(Dir + "/big.tgr"));
  std::vector<float> records;
  for (int r = 0; r < 250; ++r)
    for (int c = 0; c < 3; ++c) records.push_back(float(1000 * c + r));
  WriteBytes(Dir + "/big.igr", std::string(reinterpret_cast<const char*>(records.data()), records.size() * 4));
  ASSERT_TRUE(ConvertIgrToSgr(Dir + "/big.var"));
  const std::vector<float> sgr = Singles(Dir + "/big.sgr");
  ASSERT_EQ(sgr.size(), 750u);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 250; ++r) ASSERT_EQ(sgr[size_t(250 * c + r)], float(1000 * c + r)) << c << " " << r;
  EXPECT_FALSE(fs::exists(Dir + "/big.igr"));
  // Nothing to convert: no record file, or no description.
  EXPECT_FALSE(ConvertIgrToSgr(Dir + "/big.var"));
  WriteBytes(Dir + "/lone.igr", "12345678");
  EXPECT_FALSE(ConvertIgrToSgr(Dir + "/lone.var"));
  EXPECT_TRUE(fs::exists(Dir + "/lone.igr"));
}

// A variable of several values per record (a plot of three points)
// between two of one: its column holds its values record after record, and
// the progress window (not in batch runs) goes from 0 to the column count.
TEST_F(VariableListTest, ConversionOfAWideColumnWithItsProgress) {
  struct TRecordingWait : base::TWaitIndicator {
    std::vector<int>* Positions;
    explicit TRecordingWait(std::vector<int>* P) : Positions(P) {}
    void SetProgressPosition(int Value) override {
      TWaitIndicator::SetProgressPosition(Value);
      Positions->push_back(Value);
    }
  };
  std::vector<int> positions;
  std::string caption, note;
  int max = -1;
  base::SetIndicatorFactories({nullptr, [&] {
                                 auto w = std::make_unique<TRecordingWait>(&positions);
                                 return std::unique_ptr<base::TWaitIndicator>(std::move(w));
                               }});
  const auto previous = SetStandardVarEvents;
  SetStandardVarEvents = [](TCustomVariable& V) {
    if (V.GetName() == "plot")
      if (auto* oo = dynamic_cast<TVariableInfoOO*>(V.Info())) oo->fOnGetPointCount = [] { return 3; };
  };
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("a", 1, 0));
  list.Pages[0]->AddVariable(Coordinate("plot", 1, 1));
  list.Pages[0]->AddVariable(Coordinate("b", 2, 0));
  ASSERT_TRUE(list.SaveToFile(Dir + "/wide.tgr"));
  // Records of 1 + 1 + 3 + 1 values: t, a, plot x3, b.
  const int N = 230;
  std::vector<float> records;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < 6; ++c) records.push_back(float(100 * c + r) / 8);
  WriteBytes(Dir + "/wide.igr", std::string(reinterpret_cast<const char*>(records.data()), records.size() * 4));
  for (bool batch : {false, true}) {
    SCOPED_TRACE(batch);
    positions.clear();
    base::BatchMode = batch;
    if (batch)
      WriteBytes(Dir + "/wide.igr", std::string(reinterpret_cast<const char*>(records.data()), records.size() * 4));
    ASSERT_TRUE(ConvertIgrToSgr(Dir + "/wide.var"));
    const std::vector<float> sgr = Singles(Dir + "/wide.sgr");
    ASSERT_EQ(sgr.size(), size_t(6 * N));
    std::vector<float> expected;
    for (int r = 0; r < N; ++r) expected.push_back(float(r) / 8);
    for (int r = 0; r < N; ++r) expected.push_back(float(100 + r) / 8);
    for (int r = 0; r < N; ++r)
      for (int c = 2; c < 5; ++c) expected.push_back(float(100 * c + r) / 8);
    for (int r = 0; r < N; ++r) expected.push_back(float(500 + r) / 8);
    EXPECT_EQ(sgr, expected);
    if (batch) {
      EXPECT_TRUE(positions.empty());
    } else {
      ASSERT_FALSE(positions.empty());
      EXPECT_EQ(positions.front(), 0);
      EXPECT_EQ(positions.back(), 4);  // four columns
      EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
  }
  base::BatchMode = false;
  SetStandardVarEvents = previous;
  base::SetIndicatorFactories({});
}

// Appending a list: pages of the same caption take the variables they lack,
// other pages come with their settings; the copies are the list's own.
TEST_F(VariableListTest, AppendAssignParamsAndTheElementTree) {
  TVariableList target;
  target.Pages[0]->PageCaption = "Angles";
  target.Pages[0]->AddVariable(Coordinate("q1", 1, 0));
  TVariableList source;
  source.Pages[0]->PageCaption = "Angles";
  source.Pages[0]->AddVariable(Coordinate("Q1", 1, 1));
  source.Pages[0]->AddVariable(Coordinate("q2", 2, 0));
  TVarPageInfo& forces = source.AddPage("Forces");
  forces.DefaultUnit = 3;
  forces.DefaultFunctional = "Max";
  forces.UseFrequencyFilter = true;
  forces.AddVariable(Coordinate("f", 1, 2));
  target.Append(nullptr);
  target.Append(&source);
  ASSERT_EQ(target.Pages.size(), 2u);
  ASSERT_EQ(target.Pages[0]->VarCount(), 2);
  EXPECT_EQ(target.Pages[0]->VarsList[0]->Info()->v_loctype, 0);  // q1 kept, not replaced by Q1
  EXPECT_EQ(target.Pages[0]->VarsList[1]->GetName(), "q2");
  const TVarPageInfo& added = *target.Pages[1];
  EXPECT_EQ(added.PageCaption, "Forces");
  EXPECT_EQ(added.DefaultUnit, 3);
  EXPECT_EQ(added.DefaultFunctional, "Max");
  ASSERT_EQ(added.VarCount(), 1);
  EXPECT_NE(added.VarsList[0]->Info(), forces.VarsList[0]->Info());
  EXPECT_EQ(added.VarsList[0]->Info()->v_loctype, 2);
  // The source may go; the appended variables stay whole.
  source.Clear();
  EXPECT_EQ(target.Pages[1]->VarsList[0]->Info()->v_ident, "f");

  // Settings of one page given to all: only the group asked for.
  target.AssignParams(1, 1);
  EXPECT_EQ(target.Pages[0]->DefaultUnit, 3);
  EXPECT_EQ(target.Pages[0]->DefaultFunctional, "RMS");
  EXPECT_FALSE(target.Pages[0]->UseFrequencyFilter);
  target.AssignParams(0, 1);
  EXPECT_TRUE(target.Pages[0]->UseFrequencyFilter);
  target.AssignParams(2, 1);
  EXPECT_EQ(target.Pages[0]->DefaultFunctional, "Max");
  target.AssignParams(2, 7);  // no such page: nothing

  // The element tree.
  const auto tree = target.GetElementList(true);
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].Info, nullptr);
  EXPECT_TRUE(tree[0].Children.empty());
  EXPECT_EQ(tree[1].Text, "Angles$");
  ASSERT_EQ(tree[1].Children.size(), 2u);
  EXPECT_EQ(tree[1].Children[1].Text, "q2#");
  EXPECT_EQ(tree[1].Children[1].Info, target.Pages[0]->VarsList[1]->Info());
  EXPECT_EQ(target.GetElementList(false).front().Text, "Angles$");
}

// A column file whose writes fail (a full disk) keeps the record file.
TEST_F(VariableListTest, FailedConversionKeepsTheRecordFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TVariableList list;
  list.Pages[0]->AddVariable(Coordinate("a", 1, 0));
  ASSERT_TRUE(list.SaveToFile(Dir + "/full.tgr"));
  std::vector<float> records(2 * 5000, 1.5f);
  WriteBytes(Dir + "/full.igr", std::string(reinterpret_cast<const char*>(records.data()), records.size() * 4));
  fs::create_symlink("/dev/full", Dir + "/full.sgr");
  Messages.Requests.clear();
  EXPECT_FALSE(ConvertIgrToSgr(Dir + "/full.var"));
  EXPECT_TRUE(fs::exists(Dir + "/full.igr"));
  EXPECT_EQ(ReadBytes(Dir + "/full.igr").size(), records.size() * 4);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("full.sgr"), std::string::npos) << Messages.Requests[0].Text;
}

// A two-dimensional plot fills exactly its own values, abscissae first:
// longer arrays are cut, shorter ones padded with zeros.
TEST_F(VariableListTest, TwoDimensionalPlotFillsExactlyItsValues) {
  for (size_t points : {2u, 5u}) {
    SCOPED_TRACE(points);
    TVariableList list;
    auto plot = std::make_unique<TVariableInfoOO>(nullptr);
    plot->fOnGetPointCount = [] { return 6; };
    TCustomVariable* v = list.Pages[0]->AddVariable(std::move(plot));
    v->fOnGetPlotVarCount = [](TObject*) { return 1; };
    v->OnAddXArrayYArray = [points](TObject*, bool, TSingleArray& X, TSingleArray& Y) {
      for (size_t i = 0; i < points; ++i) {
        X.push_back(float(i + 1));
        Y.push_back(float(10 * (i + 1)));
      }
    };
    list.Pages[0]->AddVariable(Coordinate("q1", 1, 0));
    Sub->xss[1][1] = 7;
    ASSERT_EQ(list.GetVariableValueCount(), 7);
    std::vector<float> values(8, -1.0f);
    list.Compute(values.data());
    const std::vector<float> expected =
        points == 2 ? std::vector<float>{1, 2, 10, 20, 0, 0, 7, -1} : std::vector<float>{1, 2, 3, 4, 5, 10, 7, -1};
    EXPECT_EQ(values, expected);
  }
}

}  // namespace

namespace {

// The global result list is made at start-up and opened and closed by the
// run through its hooks; an empty one records nothing.
TEST_F(VariableListTest, GlobalResultListOfTheRuns) {
  InitVariableListUnit();
  ASSERT_NE(GlobalResultList, nullptr);
  EXPECT_EQ(GlobalResultList->Mode, vlAuto);
  EXPECT_EQ(GlobalResultList->ManagerMode, lmIntManager);
  ASSERT_TRUE(sim::RunModelPasses.RewriteVariableFiles);
  GlobalResultList->SetFileName(Dir + "/global.var");
  EXPECT_TRUE(sim::RunModelPasses.RewriteVariableFiles(true));
  GlobalResultList->Pages[0]->AddVariable(Coordinate("q1", 1, 0));
  EXPECT_TRUE(sim::RunModelPasses.RewriteVariableFiles(true));
  GlobalResultList->AddDataToFile(0.5);
  sim::RunModelPasses.CloseVariableFiles();
  EXPECT_EQ(Singles(Dir + "/global.sgr").size(), 2u);
  FreeVariableListUnit();
  EXPECT_EQ(GlobalResultList, nullptr);
  EXPECT_FALSE(sim::RunModelPasses.RewriteVariableFiles);
}

}  // namespace
