// The stored history of a variable: the result files of a variable file
// (".igr" one record a point, ".sgr" one record a column), the filter, the
// run's velocity and the column checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::results;

namespace {

// Points of three columns: time, a, b.
const std::vector<std::vector<float>> Points = {
    {0.5f, 10, -1}, {1, 20, -2}, {1.5f, 30, -3}, {2, 40, -4}, {2.5f, 50, -5}};

// Dumps the values as raw four-byte floats in the machine's own byte order, with no header or
// count. An empty vector still creates the file, with zero length, which the unreadable-file test
// relies on.
void WriteFloats(const std::string& Path, const std::vector<float>& Values) {
  std::ofstream f(Path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(Values.data()), std::streamsize(Values.size() * 4));
}

// Row after row.
void WriteIgr(const std::string& Path) {
  std::vector<float> v;
  // Gives 0.5, 10, -1, 1, 20, -2 and so on: 15 floats, 60 bytes.
  for (const auto& p : Points) v.insert(v.end(), p.begin(), p.end());
  WriteFloats(Path, v);
}

// Column after column.
void WriteSgr(const std::string& Path) {
  std::vector<float> v;
  // Gives the five times first, then 10 to 50, then -1 to -5: the same 60 bytes in another order.
  for (size_t c = 0; c < 3; ++c)
    for (const auto& p : Points) v.push_back(p[c]);
  WriteFloats(Path, v);
}

// Base is the run's path without extension; the tests append ".lst", ".igr", ".sgr" or ".tgr" to
// it, so the files they write lie side by side under one name.
class ResultFilesTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    Base = Home.Dir + "/run";
  }
  // Total leaves out the time column, so the three-column Points go with 2, and column 0 is time.
  // The ".lst" named here is never written; the values come from the result file beside it.
  void Prepare(TVariableInfo& v, int Total, int Column, int Abscissa) {
    v.SetFileName(Base + ".lst");
    v.v_FileVarTotal = Total;
    v.v_FileIndex = Column;
    v.v_FileAbscissaIndex = Abscissa;
  }
  std::string Base;
};

TEST_F(ResultFilesTest, BothLayoutsGiveTheSameColumns) {
  for (const std::string layout : {"igr", "sgr"}) {
    SCOPED_TRACE(layout);
    // Both passes share one folder, so the first pass's file must go or the second could read the
    // wrong layout.
    std::remove((Base + ".igr").c_str());
    std::remove((Base + ".sgr").c_str());
    if (layout == "igr")
      WriteIgr(Base + ".igr");
    else
      WriteSgr(Base + ".sgr");
    const struct {
      int Column, Abscissa;
      std::vector<float> X, Y;
    } cases[] = {
        {2, 0, {0.5f, 1, 1.5f, 2, 2.5f}, {-1, -2, -3, -4, -5}},
        {1, 0, {0.5f, 1, 1.5f, 2, 2.5f}, {10, 20, 30, 40, 50}},
        {2, 1, {10, 20, 30, 40, 50}, {-1, -2, -3, -4, -5}},
        {1, 7, {0.5f, 1, 1.5f, 2, 2.5f}, {10, 20, 30, 40, 50}},  // beyond the record: time
    };
    for (const auto& c : cases) {
      TVariableInfo v(nullptr);
      Prepare(v, 2, c.Column, c.Abscissa);
      // The 99 must vanish: a read replaces the arrays' contents instead of appending.
      TSingleArray x{99}, y{99};
      v.ReadDataFromFile(x, y);
      EXPECT_EQ(x, c.X);
      EXPECT_EQ(y, c.Y);
    }
    EXPECT_TRUE(Messages.Requests.empty());
  }
}

TEST_F(ResultFilesTest, FilterKeepsThePointsInItsRange) {
  WriteIgr(Base + ".igr");
  TVariableInfo v(nullptr);
  Prepare(v, 2, 1, 0);
  v.v_UseFilter = true;
  // Both bounds are inclusive and apply to the abscissa: times 1, 1.5 and 2 stay, though their
  // ordinates 20, 30 and 40 lie far outside 1 to 2.
  v.v_Filter_Min = 1;
  v.v_Filter_Max = 2;
  TSingleArray x, y;
  v.ReadDataFromFile(x, y);
  EXPECT_EQ(x, (TSingleArray{1, 1.5f, 2}));
  EXPECT_EQ(y, (TSingleArray{20, 30, 40}));
}

// Columns outside the record (the defaults -1 among them) read nothing and
// name the file; a missing file or an empty ".sgr" likewise.
TEST_F(ResultFilesTest, UnreadableColumnsOrFilesGiveEmptyArraysAndMessage19) {
  LoadShippedStrings();
  WriteIgr(Base + ".igr");
  const struct {
    int Total, Column, Abscissa;
  } cases[] = {{-1, -1, 0}, {2, -1, 0}, {2, 3, 0}, {2, 1, -1}, {-1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Total) + " " + std::to_string(c.Column) + " " + std::to_string(c.Abscissa));
    // Messages pile up across cases; clearing them makes the count of one below belong to this
    // case alone.
    Messages.Requests.clear();
    TVariableInfo v(nullptr);
    Prepare(v, c.Total, c.Column, c.Abscissa);
    TSingleArray x{1}, y{1};
    EXPECT_NO_THROW(v.ReadDataFromFile(x, y));
    EXPECT_TRUE(x.empty());
    EXPECT_TRUE(y.empty());
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, "Cannot read the file " + Base + ".lst.");
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  }
  // Now "run" has only an empty ".sgr", and "none" has no result file at all.
  std::remove((Base + ".igr").c_str());
  WriteFloats(Base + ".sgr", {});
  for (const char* name : {"/run.lst", "/none.lst"}) {
    Messages.Requests.clear();
    TVariableInfo v(nullptr);
    v.SetFileName(Home.Dir + name);
    v.v_FileVarTotal = 2;
    v.v_FileIndex = 1;
    TSingleArray x, y;
    v.ReadDataFromFile(x, y);
    EXPECT_TRUE(x.empty() && y.empty());
    EXPECT_EQ(Messages.Requests.size(), 1u) << name;
  }
  // Without a file name nothing happens.
  Messages.Requests.clear();
  TVariableInfo none(nullptr);
  // Unlike a failed read, which empties both arrays, this one must leave them as they were.
  TSingleArray x{1}, y{1};
  none.ReadDataFromFile(x, y);
  EXPECT_EQ(x.size(), 1u);
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(ResultFilesTest, VelocityOfTheRun) {
  const struct {
    const char* Line;
    double Velocity;
  } cases[] = {{"var 12.5", 12.5}, {"var", 1}, {"var abc", 1}, {"  7.25", 7.25}, {"", 1}};
  TVariableInfo v(nullptr);
  v.SetFileName(Base + ".lst");
  EXPECT_EQ(v.GetVelocity(), 1.0);  // no ".tgr"
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // GetVelocity runs. The same variable serves every case, so the file must be read afresh on
    // each call.
    std::ofstream(Base + ".tgr", std::ios::binary | std::ios::trunc) << c.Line << "\r\nsecond line\r\n";
    EXPECT_EQ(v.GetVelocity(), c.Velocity) << c.Line;
  }
  std::ofstream(Base + ".tgr", std::ios::binary | std::ios::trunc) << "var 3\r\n";
  WriteSgr(Base + ".sgr");
  TVariableInfo r(nullptr);
  Prepare(r, 2, 1, 0);
  TSingleArray x, y;
  r.ReadDataFromFile(x, y);
  // Reading the data also fetches the velocity from the ".tgr" and stores it in the variable.
  EXPECT_EQ(r.v_v0, 3.0);
}

}  // namespace
