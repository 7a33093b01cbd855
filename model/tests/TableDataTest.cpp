// The table parameter: interpolation and extrapolation against an
// independent bilinear evaluation, the inverse look-up, smoothing, the 3D
// split and the text forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/data/TableData.h"

using namespace zq;
using namespace zq::model;

namespace {

using TGrid = std::vector<std::vector<double>>;

// Bilinear interpolation written out on its own: the interval of an
// argument is the one holding it, or the first or last one outside the
// range; with Hold the argument is clamped to the range instead.
double Bilinear(const std::vector<double>& Rows, const std::vector<double>& Cols, const TGrid& Data, double r, double c,
                bool Hold) {
  auto interval = [](const std::vector<double>& Args, double& v, bool Hold) {
    if (Hold) v = std::clamp(v, Args.front(), Args.back());
    size_t i = size_t(std::upper_bound(Args.begin(), Args.end(), v) - Args.begin());
    return std::clamp<size_t>(i, 1, Args.size() - 1);
  };
  const size_t i = interval(Rows, r, Hold), j = interval(Cols, c, Hold);
  const double tr = (r - Rows[i - 1]) / (Rows[i] - Rows[i - 1]);
  const double tc = (c - Cols[j - 1]) / (Cols[j] - Cols[j - 1]);
  const double low = Data[i - 1][j - 1] + tc * (Data[i - 1][j] - Data[i - 1][j - 1]);
  const double high = Data[i][j - 1] + tc * (Data[i][j] - Data[i][j - 1]);
  return low + tr * (high - low);
}

void Fill(TTableData& T, const std::vector<double>& Rows, const std::vector<double>& Cols, const TGrid& Data) {
  T.Table.assign(Rows.size() + 1, std::vector<double>(Cols.size() + 1, 0.0));
  for (size_t j = 0; j < Cols.size(); ++j) T.Table[0][j + 1] = Cols[j];
  for (size_t i = 0; i < Rows.size(); ++i) {
    T.Table[i + 1][0] = Rows[i];
    for (size_t j = 0; j < Cols.size(); ++j) T.Table[i + 1][j + 1] = Data[i][j];
  }
}

// Data 1 2 / 3 4 on arguments 1 and 2 in both directions.
void SetSmall(TTableData& t) { Fill(t, {1, 2}, {1, 2}, {{1, 2}, {3, 4}}); }

}  // namespace

TEST(TableData, ANewTableIsThreeByThreeAndZero) {
  TTableData t;
  EXPECT_EQ(t.DataRowCount(), 3);
  EXPECT_EQ(t.DataColCount(), 3);
  EXPECT_EQ(t.Table[0], (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(t.MinRowValue(), 1);
  EXPECT_EQ(t.MaxRowValue(), 2);
  EXPECT_EQ(t.MinColValue(), 1);
  EXPECT_EQ(t.MaxColValue(), 2);
  EXPECT_EQ(t.Dimension, 0);
  EXPECT_EQ(t.UnitsInSI, 0);
  EXPECT_EQ(t.SaveName, "");
  EXPECT_EQ(t.Parent, nullptr);
  for (double r : {-5.0, 1.0, 1.5, 9.0})
    for (double c : {-5.0, 1.0, 1.7, 9.0}) EXPECT_EQ(t.Value(r, c), 0);
}

TEST(TableData, SmallTableCases) {
  struct TCase {
    double Row, Col;
    bool Extrapolate;
    double Value;
  } cases[] = {
      {1.5, 1.5, true, 2.5}, {3, 1, true, 5},  {3, 1, false, 3}, {0, 0, false, 1},
      {1, 1, true, 1},       {2, 2, true, 4},  {0, 0, true, -2}, {3, 3, false, 4},
      {1.5, 0, false, 2},    {0, 1.5, false, 1.5},
  };
  for (const TCase& c : cases) {
    TTableData t;
    SetSmall(t);
    t.UseExtrapolation = c.Extrapolate;
    EXPECT_DOUBLE_EQ(t.Value(c.Row, c.Col), c.Value) << c.Row << " " << c.Col << " " << c.Extrapolate;
  }
}

TEST(TableData, OneDataRowOrColumnSwitchesExtrapolationOff) {
  TTableData row;
  Fill(row, {1}, {1, 2, 4}, {{10, 20, 40}});
  EXPECT_TRUE(row.UseExtrapolation);
  EXPECT_DOUBLE_EQ(row.Value(7, 3), 30);  // along the columns only
  EXPECT_FALSE(row.UseExtrapolation);
  EXPECT_DOUBLE_EQ(row.Value(7, 9), 40);
  TTableData col;
  Fill(col, {0, 2}, {5}, {{1}, {3}});
  EXPECT_DOUBLE_EQ(col.Value(1, -8), 2);
  EXPECT_FALSE(col.UseExtrapolation);
  EXPECT_DOUBLE_EQ(col.Value(5, 0), 3);
  // Without any data row or column there is nothing: 0.
  TTableData none;
  none.Table = {{0, 1, 2}};
  EXPECT_EQ(none.Value(1, 1), 0);
  none.Table = {{0}, {1}, {2}};
  EXPECT_EQ(none.Value(1, 1), 0);
}

TEST(TableData, AgreesWithAnIndependentBilinearEvaluation) {
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> step(0.1, 2.0), value(-50, 50), u(0, 1);
  for (int trial = 0; trial < 40; ++trial) {
    const size_t nr = 2 + size_t(rng() % 7), nc = 2 + size_t(rng() % 7);
    std::vector<double> rows{value(rng) / 10}, cols{value(rng) / 10};
    while (rows.size() < nr) rows.push_back(rows.back() + step(rng));
    while (cols.size() < nc) cols.push_back(cols.back() + step(rng));
    TGrid data(nr, std::vector<double>(nc));
    for (auto& r : data)
      for (double& v : r) v = value(rng);
    for (bool extrapolate : {true, false}) {
      TTableData t;
      Fill(t, rows, cols, data);
      t.UseExtrapolation = extrapolate;
      const double rs = rows.back() - rows.front(), cs = cols.back() - cols.front();
      for (int k = 0; k < 60; ++k) {
        // Inside and up to half the range beyond either end.
        const double r = rows.front() - rs / 2 + 2 * rs * u(rng);
        const double c = cols.front() - cs / 2 + 2 * cs * u(rng);
        EXPECT_NEAR(t.Value(r, c), Bilinear(rows, cols, data, r, c, !extrapolate), 1e-9)
            << trial << " " << r << " " << c << " " << extrapolate;
      }
    }
  }
}

TEST(TableData, InverseLookupAlongARow) {
  TTableData t;
  Fill(t, {0, 1}, {0, 1, 2, 4}, {{0, 10, 20, 40}, {0, 20, 40, 80}});
  struct TCase {
    double f, Row;
    bool Extrapolate;
    bool Answer;
    double Col;
  } cases[] = {
      {15, 0, false, true, 1.5}, {30, 0.5, false, true, 2},  {40, 0, false, true, 4},
      {50, 0, false, false, 0},  {-1, 0, false, false, 0},   {10, 2, false, false, 0},
      {10, -1, false, false, 0}, {30, 2, true, true, 1},
  };
  for (const TCase& c : cases) {
    double col = 99;
    EXPECT_EQ(t.GetColValue(c.f, c.Row, col, c.Extrapolate), c.Answer) << c.f << " " << c.Row;
    EXPECT_DOUBLE_EQ(col, c.Col) << c.f << " " << c.Row;
  }
  // Values falling along the row: the first one already exceeds f.
  TTableData falling;
  Fill(falling, {0, 1}, {0, 1, 2}, {{9, 5, 1}, {9, 5, 1}});
  double col = 7;
  EXPECT_FALSE(falling.GetColValue(3, 0.5, col, false));
  EXPECT_EQ(col, 0);
  EXPECT_TRUE(t.Inside(0.5, 4));
  EXPECT_FALSE(t.Inside(0.5, 4.01));
  EXPECT_FALSE(t.Inside(-0.01, 1));
}

TEST(TableData, SizingKeepsCellsAndPadsWithZeros) {
  TTableData t;
    SetSmall(t);
  t.SetDataColCount(0);
  t.SetDataRowCount(-1);
  EXPECT_EQ(t.DataRowCount(), 3);
  t.SetDataColCount(4);
  t.SetDataRowCount(4);
  EXPECT_EQ(t.Table, (TGrid{{0, 1, 2, 0}, {1, 1, 2, 0}, {2, 3, 4, 0}, {0, 0, 0, 0}}));
  t.SetDataRowCount(2);
  t.SetDataColCount(2);
  EXPECT_EQ(t.Table, (TGrid{{0, 1}, {1, 1}}));
}

TEST(TableData, Smoothing) {
  TTableData small;
  small.SetSmoothed(true);
  EXPECT_FALSE(small.Smoothed());
  // A table whose columns are straight lines in the row argument keeps
  // them through the smoothing curves; across the columns the quadratic
  // interpolation of a linear function is exact.
  TTableData t;
  std::vector<double> rows{0, 1, 2, 3, 4}, cols{0, 1, 2};
  TGrid data(rows.size(), std::vector<double>(cols.size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < cols.size(); ++j) data[i][j] = 2 * rows[i] + 3 * cols[j];
  Fill(t, rows, cols, data);
  t.SetSmoothed(true);
  ASSERT_TRUE(t.Smoothed());
  EXPECT_EQ(t.Curves.size(), 3u);
  for (double r : {0.0, 0.5, 2.25, 4.0})
    for (double c : {0.0, 0.7, 1.5, 2.0}) EXPECT_NEAR(t.Value(r, c), 2 * r + 3 * c, 1e-6) << r << " " << c;
  t.SetSmoothed(false);
  EXPECT_FALSE(t.Smoothed());
}

TEST(TableData, SmoothingByColumnsNeedsEnoughRows) {
  auto make = [](TTableData& t, int DataRows) {
    t.Table.assign(size_t(DataRows) + 1, std::vector<double>{0, 0});
    t.Table[0] = {0, 1};
    for (int i = 1; i <= DataRows; ++i) {
      t.Table[size_t(i)][0] = i;
      t.Table[size_t(i)][1] = (i % 2) ? 1.0 : -1.0;  // a zigzag
    }
  };
  TTableData eight;
  make(eight, 7);  // 8 rows in all
  const TGrid before = eight.Table;
  eight.SmoothByCols(1);
  EXPECT_EQ(eight.Table, before);
  TTableData nine;
  make(nine, 8);
  const TGrid zig = nine.Table;
  nine.SmoothByCols(1);
  EXPECT_NE(nine.Table, zig);
  // Argument cells stay.
  for (size_t i = 0; i < zig.size(); ++i) EXPECT_EQ(nine.Table[i][0], zig[i][0]);
}

TEST(TableData, SplitsA3DTableIntoSubTables) {
  TTableData t;
  t.SetTableType(tdt3);
  ASSERT_NE(t.Table3D, nullptr);
  t.ColName = "x";
  t.ColName2 = "y";
  // Points (x, y): (1, 10), (2, 10), (1, 20), (2, 20 + 1e-12); two data rows.
  t.Table = {{0, 1, 2, 1, 2}, {0, 10, 10, 20, 20 + 1e-12}, {0, 5, 6, 7, 8}, {0, 50, 60, 70, 80}};
  t.Refresh();
  ASSERT_EQ(t.Table3D->Count(), 2);
  TTableData* first = t.Table3D->Get(0);
  EXPECT_EQ(first->RowName, "x");
  EXPECT_EQ(first->ColName, "y");
  EXPECT_EQ(first->Table, (TGrid{{0, 10, 20}, {1, 5, 7}, {2, 6, 8}}));
  EXPECT_EQ(t.Table3D->Get(1)->Table, (TGrid{{0, 10, 20}, {1, 50, 70}, {2, 60, 80}}));
  EXPECT_DOUBLE_EQ(t.Value(1, 1.5, 15), 65);
  EXPECT_EQ(t.Value(2, 1.5, 15), 0);
  t.SetTableType(tdt2);
  EXPECT_EQ(t.Table3D, nullptr);
}

TEST(TableData, SavedTextReadsBack) {
  TTableData t;
  t.SaveName = "tbl";
  Fill(t, {0.5, 1.25}, {1, 2, 3}, {{1e-7, -2.5, 3}, {4, 123456789.123, 6}});
  const std::string saved = t.GetSaveData();
  EXPECT_EQ(saved, "tbl={3 4\r\n0 1 2 3 \r\n0.5 1E-7 -2.5 3 \r\n1.25 4 123456789.123 6 \r\n};");
  TTableData back;
  EXPECT_TRUE(back.SetValueFromString(saved.substr(4, saved.size() - 5)));
  EXPECT_EQ(back.Table, t.Table);
}

TEST(TableData, TextsThatDoNotDescribeAWholeTableChangeNothing) {
  const char* texts[] = {
      "{1e9 1e9}",        // a size without its cells
      "{2 2 1 2 3}",      // one number short
      "{2 2 1 2 3 4 5}",  // one number too many
      "{0 3}",           "{3}",       "{}",       "{2 x 1 2 3 4}",
      "{-1 -2 1 2}",     "{nan 1 2}",
  };
  for (const char* text : texts) {
    TTableData t;
    SetSmall(t);
    const TGrid before = t.Table;
    EXPECT_FALSE(t.SetValueFromString(text)) << text;
    EXPECT_EQ(t.Table, before) << text;
  }
  TTableData t;
  EXPECT_TRUE(t.SetValueFromString("{1 2\r\n7 8\r\n}"));
  EXPECT_EQ(t.Table, (TGrid{{7, 8}}));
  EXPECT_EQ(t.Value(1, 1), 0);
}

TEST(TableData, PastedBlocks) {
  struct TCase {
    const char* Text;
    bool Answer;
    TGrid Table;
  } cases[] = {
      // The first line holds only the column arguments: a corner cell 0.
      {"1\t2\r\n10\t1\t2\r\n20\t3\t4", true, {{0, 1, 2}, {10, 1, 2}, {20, 3, 4}}},
      // Line feeds and blanks after a carriage return fall away; short and
      // long lines take the first line's length.
      {"0 1 2\r\n\n  5 6\r\n\r\n7 8 9 10\r\n", true, {{0, 1, 2}, {5, 6, 0}, {7, 8, 9}}},
      {"3 4", true, {{3, 4}}},
      {"1\t2\r\nx", true, {{1, 2}}},  // text without numbers after a line end is skipped
      {"1 2\r\n3 a", false, {}},
      {"a 1", false, {}},
      {"", false, {}},
      {"5", false, {}},
  };
  for (const TCase& c : cases) {
    TTableData t;
    SetSmall(t);
    const TGrid before = t.Table;
    EXPECT_EQ(t.GetArrayDataFromString(c.Text), c.Answer) << c.Text;
    EXPECT_EQ(t.Table, c.Answer ? c.Table : before) << c.Text;
  }
}
