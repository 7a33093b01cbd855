// The keeper of a two-dimensional plot's history: statuses of offered
// records, memory and record file, playback order and functionals of each
// point's history.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/Functionals.h"
#include "results/ResultsKeeper.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

class ResultsKeeperTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A folder with capitals: the record file must land there as named.
    Dir = (fs::temp_directory_path() / ("zq-Keeper-" + std::to_string(::getpid())) / "Runs").string();
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fs::path(Dir).parent_path(), ec);
    FreeFunctionalsUnit();
    BaseTest::TearDown();
  }
  static TSingleArray Curve(int n, float scale) {
    TSingleArray v;
    for (int i = 0; i < n; ++i) v.push_back(scale * float(i + 1));
    return v;
  }
  std::string Dir;
};

TEST_F(ResultsKeeperTest, StatusesOfOfferedRecords) {
  TResultsKeeper k;
  const TSingleArray x = Curve(3, 1), y = Curve(3, 2);
  EXPECT_EQ(k.AddXArrayYArray(0, x, y), ksKeepingOff);
  k.SetKeepData(true);
  k.TimeStep = 0.01;
  // Records closer than the time step are left out; 0.01 passes through
  // the tolerance.
  const struct {
    float T;
    int Status;
  } offers[] = {{0, ksKept}, {0.005f, ksTooSoon}, {0.01f, ksKept}, {0.02f, ksKept}};
  for (const auto& o : offers) EXPECT_EQ(k.AddXArrayYArray(o.T, x, y), o.Status) << o.T;
  EXPECT_EQ(k.NRecords(), 3);
  EXPECT_EQ(k.IndexCurrentRecord(), 2);
  EXPECT_EQ(k.RecordLength(), 3);
  EXPECT_EQ(k.AddXArrayYArray(1, Curve(4, 1), Curve(4, 1)), ksLengthDiffers);
  EXPECT_EQ(k.AddXArrayYArray(1, x, Curve(2, 1)), ksLengthDiffers);  // Y shorter than X

  // Cleared without a new process: the records stay and new ones wait.
  k.Clear();
  EXPECT_EQ(k.AddXArrayYArray(5, x, y), ksNoNewProcess);
  EXPECT_EQ(k.NRecords(), 3);
  k.StartProcess();
  EXPECT_EQ(k.NRecords(), 3);
  // The first record of the new process replaces them all, and may fix a
  // new length.
  EXPECT_EQ(k.AddXArrayYArray(7, Curve(20, 1), Curve(20, 1)), ksKept);
  EXPECT_EQ(k.NRecords(), 1);
  EXPECT_EQ(k.RecordLength(), 20);
  EXPECT_EQ(k.AddXArrayYArray(8, Curve(21, 1), Curve(21, 1)), ksLengthDiffers);
  k.SetKeepData(false);
  EXPECT_EQ(k.IndexCurrentRecord(), -1);
  EXPECT_EQ(k.NRecords(), 1);
}

TEST_F(ResultsKeeperTest, MemoryGrowsByTenThousandRecords) {
  TResultsKeeper k;
  k.SetKeepData(true);
  const TSingleArray x{1}, y{2};
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(k.AddXArrayYArray(float(i), x, y), ksKept);
  EXPECT_EQ(k.Capacity(), 10000);
  ASSERT_EQ(k.AddXArrayYArray(10000, x, y), ksKept);
  EXPECT_EQ(k.Capacity(), 20000);
}

TEST_F(ResultsKeeperTest, RecordFileLayoutAndMovesBetweenPlaces) {
  TResultsKeeper k;
  k.SetKeepData(true);
  k.SetDirectory(Dir);
  k.SetFileName("Beam.Rec");
  const float times[] = {0.5f, 1.25f, 2};
  for (int r = 0; r < 3; ++r) ASSERT_EQ(k.AddXArrayYArray(times[r], Curve(2, float(r + 1)), Curve(2, -0.5f * float(r))), ksKept);
  k.SetKeepingPlace(kpFile);
  ASSERT_EQ(k.KeepingPlace(), kpFile);
  ASSERT_TRUE(k.FileOpen());
  EXPECT_EQ(k.FilePath(), Dir + "/Beam.Rec");
  // The record file, written out by hand: per record the time, X, Y.
  std::vector<float> expected;
  for (int r = 0; r < 3; ++r) {
    expected.push_back(times[r]);
    for (float v : Curve(2, float(r + 1))) expected.push_back(v);
    for (float v : Curve(2, -0.5f * float(r))) expected.push_back(v);
  }
  std::ifstream f(Dir + "/Beam.Rec", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bytes.size(), expected.size() * 4);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
  EXPECT_EQ(k.NRecords(), 3);
  EXPECT_EQ(k.IndexCurrentRecord(), 2);

  // Kept in the file, records keep coming; the time step counts from the
  // last kept record.
  k.TimeStep = 1;
  EXPECT_EQ(k.AddXArrayYArray(2.5f, Curve(2, 9), Curve(2, 9)), ksTooSoon);
  EXPECT_EQ(k.AddXArrayYArray(3, Curve(2, 9), Curve(2, 9)), ksKept);
  EXPECT_FLOAT_EQ(k.GetEndTime(), 3);

  // Back in memory, bit for bit.
  k.SetKeepingPlace(kpMemory);
  EXPECT_FALSE(k.FileOpen());
  ASSERT_EQ(k.NRecords(), 4);
  for (int r = 0; r < 3; ++r) {
    float t = 0;
    TSingleArray x, y;
    ASSERT_EQ(k.GetRecordByIndex(r, t, x, y), r);
    EXPECT_EQ(t, times[r]);
    EXPECT_EQ(x, Curve(2, float(r + 1)));
    EXPECT_EQ(y, Curve(2, -0.5f * float(r)));
  }
}

TEST_F(ResultsKeeperTest, FileKeepingWithoutAFileKeepsTheRecordsInMemory) {
  TResultsKeeper k;
  k.SetKeepData(true);
  k.SetDirectory(Dir + "/missing/folder");
  k.SetFileName("x.rec");
  ASSERT_EQ(k.AddXArrayYArray(1, Curve(2, 1), Curve(2, 1)), ksKept);
  k.SetKeepingPlace(kpFile);
  EXPECT_EQ(k.KeepingPlace(), kpMemory);
  float t = 0;
  TSingleArray x, y;
  EXPECT_EQ(k.GetRecordByIndex(0, t, x, y), 0);
  // A keeper that keeps in a file it cannot make reports a write error.
  TResultsKeeper f;
  f.SetKeepData(true);
  f.SetKeepingPlace(kpFile);
  EXPECT_EQ(f.AddXArrayYArray(1, Curve(2, 1), Curve(2, 1)), ksWriteError);  // no file name
  f.SetDirectory(Dir + "/missing/folder");
  f.SetFileName("x.rec");
  EXPECT_EQ(f.AddXArrayYArray(1, Curve(2, 1), Curve(2, 1)), ksWriteError);
  EXPECT_EQ(f.NRecords(), 0);
}

TEST_F(ResultsKeeperTest, PlaybackOrder) {
  for (TKeepingPlace place : {kpMemory, kpFile}) {
    SCOPED_TRACE(place);
    TResultsKeeper k;
    k.SetKeepData(true);
    k.SetDirectory(Dir);
    k.SetFileName("play.rec");
    k.SetKeepingPlace(place);
    float t = -1;
    TSingleArray x, y;
    EXPECT_EQ(k.GetPlayRecordByTime(t, x, y), -1);
    EXPECT_EQ(k.GetEndTime(), 0);
    for (int r = 0; r < 4; ++r) ASSERT_EQ(k.AddXArrayYArray(float(r), Curve(1, float(r)), Curve(1, 1)), ksKept);
    // Times 0, 1, 2, 3.
    const struct {
      float T;
      int Index;
    } byTime[] = {{1.5f, 1}, {1, 1}, {-1, 0}, {5, 3}, {3, 3}};
    for (const auto& b : byTime) EXPECT_EQ(k.GetRecordIndexByTime(b.T), b.Index) << b.T;
    t = 2.7f;
    EXPECT_EQ(k.GetPlayRecordByTime(t, x, y), 2);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(k.GetPlayRecordByIndex(1, t, x, y), 1);
    EXPECT_EQ(k.GetNextRecord(t, x, y), 2);
    EXPECT_EQ(k.GetNextRecord(t, x, y), 3);
    EXPECT_EQ(k.GetNextRecord(t, x, y), -2);
    EXPECT_EQ(k.IndexCurrentPlayRecord(), 3);
    EXPECT_EQ(k.GetFirstRecord(t, x, y), 0);
    k.SetFirstPlayRecord();
    EXPECT_EQ(k.GetNextRecord(t, x, y), 1);
    EXPECT_EQ(k.GetRecordByIndex(4, t, x, y), -2);
    k.Clear();
    EXPECT_EQ(k.SetEndFileRecord(), 3);
    EXPECT_EQ(k.IndexCurrentRecord(), 3);
    EXPECT_FLOAT_EQ(k.GetEndTime(), 3);
  }
  TResultsKeeper k;
  k.StoreCurrentValues({1, 2, 3}, {4, 5, 6, 7});
  TSingleArray x, y;
  k.ReStoreCurrentValues(x, y);
  EXPECT_EQ(x, (TSingleArray{1, 2, 3}));
  EXPECT_EQ(y, (TSingleArray{4, 5, 6}));
}

// The functionals of each point's history: with the test plug-in, the RMS
// of a point that swings as a sin(t) over a period is a/sqrt(2).
TEST_F(ResultsKeeperTest, FunctionalsOfEachPointsHistory) {
  FunctionalList().LoadFunctionalsFromDir(std::string(ZQ_EXT_FORCE_LIB_DIR) + "/functionals");
  Messages.Requests.clear();
  TResultsKeeper k;
  k.SetKeepData(true);
  const int n = 4001;
  const TSingleArray x{0, 1, 2};
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / (n - 1);
    const float s = float(std::sin(t));
    ASSERT_EQ(k.AddXArrayYArray(float(t), x, {s, 2 * s, 0.5f}), ksKept);
  }
  T2DPlotOutputSettings settings;
  std::vector<TSingleArray> results;
  EXPECT_FALSE(k.GetFunctionals(settings, results));
  settings.AddFunctional("RMS");
  settings.AddFunctional("Median");  // not loaded: zeros
  settings.AddFunctional("MaxAbs");
  ASSERT_TRUE(k.GetFunctionals(settings, results));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], x);
  EXPECT_NEAR(results[1][0], 1 / std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(results[1][1], 2 / std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(results[1][2], 0.5, 1e-6);
  EXPECT_EQ(results[2], (TSingleArray{0, 0, 0}));
  EXPECT_NEAR(results[3][1], 2, 1e-5);
  TResultsKeeper empty;
  EXPECT_FALSE(empty.GetFunctionals(settings, results));
}

}  // namespace
