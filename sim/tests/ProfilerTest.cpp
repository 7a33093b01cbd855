// The CPU-time profiler: sums and kept durations, the inactive profiler,
// unknown segment names, and both result files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/integration/driver/Profiler.h"

using namespace zq;
using namespace zq::sim;

namespace {

// Feeds known durations into profiler segments and compares their totals and the saved text files
// with exact expected lines. Each test works in a directory of its own, made before it and removed
// after it; files are saved through Path and read back through Lines, which both resolve names
// against Dir. Measure replaces the clock by fixed readings so that results are exact, while the
// last test times a real wait and then checks the profiler shared by the run.
class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running in parallel processes from deleting each
    // other's files in TearDown.
    Dir = std::filesystem::temp_directory_path() /
          ("zq_profiler_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // The file's lines, its UTF-8 byte-order mark and line ends taken off.
  std::vector<std::string> Lines(const std::string& Name) {
    // A file that cannot be opened yields no lines, just as an empty one does, so callers assert
    // the save first.
    std::ifstream in(Dir / Name, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.rfind("\xEF\xBB\xBF", 0) == 0) all.erase(0, 3);
    std::vector<std::string> out;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\n', start);
      // A last line without a line end is still kept, while a final line end adds no empty line:
      // "a\n\nb\n" gives "a", "", "b".
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
      start = end + 1;
    }
    return out;
  }
  std::string Path(const std::string& Name) { return (Dir / Name).string(); }

  std::filesystem::path Dir;
};

// Durations given as readings: a beginning at 0 and an end at the value.
void Measure(TSegment& s, int64_t d) {
  s.BeginTest();
  // Must follow BeginTest, so that the fixed start replaces whatever reading it took: d = 7 ends
  // at 107 and counts as 7.
  s.fPerformanceCounter1 = 100;
  s.EndTest(100 + d);
}

TEST_F(ProfilerTest, SumsAndKeptValues) {
  for (bool sumOnly : {true, false}) {
    SCOPED_TRACE(sumOnly ? "sums only" : "values kept");
    TCustomProfiler p(psCounter);
    p.SetSumOnly(sumOnly);
    TSegment* s = p.AddSegment("Step");
    for (int64_t d : {5, 7, 9}) Measure(*s, d);
    EXPECT_EQ(s->Sum(), 21);
    EXPECT_EQ(s->Count(), 3u);
    ASSERT_TRUE(p.SaveResultsToFile(Path("report.txt")));
    std::vector<std::string> expected = {"Сумма по сегментам:", "Step\t21"};
    // Keeping values leaves the sums section as it is and appends a second one, with the durations
    // in measuring order.
    if (!sumOnly)
      expected.insert(expected.end(), {"", "", "Значения по сегментам:", "", "", "*** New profile ***", "", "Step",
                                       "", "5", "7", "9"});
    EXPECT_EQ(Lines("report.txt"), expected);
    ASSERT_TRUE(p.SaveResultsToColumnFile(Path("columns.txt")));
    // Every column ends in a tab, even the last; with sums only, the header stands alone.
    std::vector<std::string> columns = {"Step\t"};
    if (!sumOnly) columns.insert(columns.end(), {"5\t", "7\t", "9\t"});
    EXPECT_EQ(Lines("columns.txt"), columns);
  }
}

TEST_F(ProfilerTest, ColumnsOfUnequalLengthArePaddedWithZero) {
  TCustomProfiler p;
  p.SetSumOnly(false);
  TSegment* a = p.AddSegment("A");
  TSegment* b = p.AddSegment("B");
  Measure(*a, 1);
  Measure(*a, 2);
  Measure(*a, 3);
  Measure(*b, 40);
  ASSERT_TRUE(p.SaveResultsToColumnFile(Path("c.txt")));
  // The longest column sets the number of rows, so B's single value is followed by two zeros.
  EXPECT_EQ(Lines("c.txt"), (std::vector<std::string>{"A\tB\t", "1\t40\t", "2\t0\t", "3\t0\t"}));
}

TEST_F(ProfilerTest, InactiveProfilerMeasuresAndSavesNothing) {
  TCustomProfiler p;
  TSegment* s = p.AddSegment("S");
  p.SetActive(false);
  p.BeginTest("S");
  EXPECT_EQ(p.EndTest("S"), nullptr);
  EXPECT_EQ(s->Count(), 0u);
  EXPECT_EQ(s->Sum(), 0);
  // A value handed directly to the segment is dropped too, not just one timed through the
  // profiler.
  s->AddValue(5);
  EXPECT_EQ(s->Sum(), 0);
  // Success is reported although no file is written.
  EXPECT_TRUE(p.SaveResultsToFile(Path("r.txt")));
  EXPECT_FALSE(std::filesystem::exists(Dir / "r.txt"));
}

TEST_F(ProfilerTest, ResetKeepsDurationsAndLookUpsFindTheFirst) {
  TCustomProfiler p;
  p.SetSumOnly(false);
  TSegment* first = p.AddSegment("S");
  TSegment* second = p.AddSegment("S");
  EXPECT_EQ(p.SegmentCount(), 2);
  EXPECT_EQ(p.GetSegmentByName("S"), first);
  EXPECT_EQ(p.GetSegment(1), second);
  Measure(*first, 4);
  p.Reset();
  EXPECT_EQ(first->Sum(), 0);
  EXPECT_EQ(first->Count(), 0u);
  // Only the totals restart, so after a reset Count may be smaller than the number of kept
  // durations.
  EXPECT_EQ(first->Durations, std::vector<int64_t>{4});
}

TEST_F(ProfilerTest, UnknownNamesAndEmptyProfiler) {
  TCustomProfiler p;
  p.AddSegment("Known");
  p.BeginTest("Unknown");
  EXPECT_EQ(p.EndTest("Unknown"), nullptr);
  EXPECT_EQ(p.GetSegmentByName("Unknown"), nullptr);
  TCustomProfiler empty;
  ASSERT_TRUE(empty.SaveResultsToColumnFile(Path("empty.txt")));
  EXPECT_TRUE(Lines("empty.txt").empty());
}

TEST_F(ProfilerTest, MeasuredTimeAndTheRunsProfiler) {
  TCustomProfiler p(psCounter);
  TSegment* s = p.AddSegment("S");
  p.BeginTest("S");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  while (std::chrono::steady_clock::now() < until) {
  }
  EXPECT_EQ(p.EndTest("S"), s);
  // The 20 ms wait gets 1 ms of tolerance below; the wide upper limit allows for a busy machine
  // yet still catches milliseconds returned as seconds.
  EXPECT_GE(s->LastInSeconds(), 0.019);
  EXPECT_LT(s->LastInSeconds(), 5.0);
  EXPECT_EQ(s->Count(), 1u);

  TCustomProfiler& m = MainProfiler();
  EXPECT_EQ(m.Style(), psCounter);
  EXPECT_TRUE(m.SumOnly());
  // Stops the test here on a wrong count, before the segments are accessed by index.
  ASSERT_EQ(m.SegmentCount(), 2);
  EXPECT_EQ(m.GetSegment(0)->Name(), "MainStepTime");
  EXPECT_EQ(m.GetSegment(1)->Name(), "SingleStepTime");
  FreeMainProfiler();
}

}  // namespace
