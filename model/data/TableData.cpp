/*
 * Stores a table of numbers and interpolates in it. Row 0 of Table holds the column arguments and
 * column 0 the row arguments, so values start at cell [1][1]. Value works straight on the cells
 * unless smoothing is on; then it uses curves that SetSmoothed built from them. A tdt3 table
 * carries two argument rows, and Refresh splits it into one plain sub-table per later row. Curves
 * and sub-tables are copies: after the cells change, SetSmoothed or Refresh has to run again
 * before evaluation shows the change.
 */
#include "model/data/TableData.h"

#include <algorithm>
#include <cmath>

#include "base/TextUtils.h"
#include "curves/CurveKinds.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

constexpr double SameArgument = 1e-10;

// A whole number of at least 1 that a table may have rows or columns of.
bool SizeOf(double Value, int64_t& N) {
  // The finite test comes first because NaN would pass both range comparisons below. Rounding
  // happens before the limits, so 0.6 counts as 1 and 0.4 is refused.
  if (!std::isfinite(Value)) return false;
  const double r = std::round(Value);
  if (r < 1 || r > 1e9) return false;
  N = int64_t(r);
  return true;
}

}  // namespace

TTableData::TTableData() : TCustomData(nullptr) {
  DisplayName.clear();
  SaveName.clear();
  Dimension = 0;
  UnitsInSI = 0;
  UnitsInImp = 0;
  Table = {{0, 1, 2}, {1, 0, 0}, {2, 0, 0}};
}

TTableData::~TTableData() = default;

void TTableData::SetDataColCount(int N) {
  if (N <= 0) return;
  for (std::vector<double>& row : Table) row.resize(size_t(N), 0.0);
}

void TTableData::SetDataRowCount(int N) {
  if (N <= 0) return;
  Table.resize(size_t(N));
  const size_t width = Table[0].size();
  for (std::vector<double>& row : Table) row.resize(width, 0.0);
}

void TTableData::SetTableType(TTableDataType Value) {
  if (Value == fTableType) return;
  fTableType = Value;
  if (Value == tdt3)
    Table3D = std::make_unique<numerics::TOOListOf<TTableData>>();
  else
    Table3D.reset();
}

// ------------------------------------------------------------------ evaluation

double TTableData::SmoothedValue(double RowValue, double ColValue) {
  try {
    if (Curves.empty()) return 0;
    if (Curves.size() < 2 || !iColData || hColArray.size() != Curves.size())
      return Curves[0]->Derivation_dYdX(0, RowValue);
    // Each column curve is taken at RowValue, and the results become the ordinates for
    // interpolating across columns. Both arrays belong to the object, so two evaluations of one
    // table must not overlap.
    for (size_t j = 0; j < Curves.size(); ++j) hColArray[j] = Curves[j]->Derivation_dYdX(0, RowValue);
    iColData->Init();
    std::copy(hColArray.begin(), hColArray.end(), iColData->YArray.begin());
    double v = 0, dv = 0, ddv = 0;
    iColData->Compute(ColValue, v, dv, ddv, 0);
    return v;
  } catch (...) {
    return 0;
  }
}

double TTableData::Value(double RowValue, double ColValue) {
  if (fSmoothed) return SmoothedValue(RowValue, ColValue);
  const int R = DataRowCount();
  const int C = DataColCount();
  // Without a data row or a data column there is nothing to interpolate.
  if (R < 2 || C < 2) return 0;
  // A line needs two points, and a single data row or column has one. The member itself is
  // cleared, so extrapolation stays off for later calls too.
  if (R == 2 || C == 2) UseExtrapolation = false;
  const std::vector<double>& args = Table[0];
  // The first argument above the value (R or C when there is none); the
  // arguments rise, so a binary search finds what a scan from the first
  // one would.
  int lo = 1, hi = R;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (RowValue < Table[size_t(mid)][0])
      hi = mid;
    else
      lo = mid + 1;
  }
  // With row arguments 1, 2, 4 (R is 4), 0.5 gives 1, 3 gives 3 and 5 gives 4; an exact 2 gives 3,
  // the interval that starts at it.
  int ir = lo;
  int ic = int(std::upper_bound(args.begin() + 1, args.end(), ColValue) - args.begin());
  if (UseExtrapolation) {
    // Moving an outside index to the nearest inner interval lets the fraction leave the range 0 to
    // 1: for row arguments 1, 2, 4 and a value of 5, ir becomes 3 and fr is (5 - 2) / (4 - 2) =
    // 1.5.
    if (ir == 1) ir = 2;
    if (ir == R) ir = R - 1;
    if (ic == 1) ic = 2;
    if (ic == C) ic = C - 1;
  }
  return Interpolate(RowValue, ColValue, ir, ic);
}

double TTableData::Interpolate(double RowValue, double ColValue, int ir, int ic) const {
  const int R = DataRowCount();
  const int C = DataColCount();
  const std::vector<double>& args = Table[0];
  auto T = [&](int r, int c) { return Table[size_t(r)][size_t(c)]; };
  double fr = 0, fc = 0;
  if (ir > 1 && ir < R) fr = (RowValue - T(ir - 1, 0)) / (T(ir, 0) - T(ir - 1, 0));
  if (ic > 1 && ic < C) fc = (ColValue - args[size_t(ic - 1)]) / (args[size_t(ic)] - args[size_t(ic - 1)]);
  auto onRow = [&](int r) {
    if (ic == 1) return T(r, 1);
    if (ic == C) return T(r, C - 1);
    return T(r, ic) * fc + T(r, ic - 1) * (1 - fc);
  };
  if (ir == 1) return onRow(1);
  if (ir == R) return onRow(R - 1);
  if (ic == 1) return T(ir, 1) * fr + T(ir - 1, 1) * (1 - fr);
  if (ic == C) return T(ir, C - 1) * fr + T(ir - 1, C - 1) * (1 - fr);
  // With 10 and 20 in row ir - 1, 30 and 40 in row ir, fr 0.5 and fc 0.25, this is 30 * 0.25 + 20
  // * 0.75 = 22.5.
  return (T(ir, ic) * fr + T(ir - 1, ic) * (1 - fr)) * fc + (T(ir, ic - 1) * fr + T(ir - 1, ic - 1) * (1 - fr)) * (1 - fc);
}

double TTableData::Value(int Index, double RowValue, double ColValue) {
  if (fTableType != tdt3) return Value(RowValue, ColValue);
  if (!Table3D || Index < 0 || Index >= Table3D->Count()) return 0;
  return Table3D->Get(Index)->Value(RowValue, ColValue);
}

// Inverse lookup along the columns at a fixed row value, for values that rise from column to
// column. With column arguments 1, 2, 4 and values 10, 20, 40, an fValue of 30 falls in the second
// interval and gives 2 + 10 / 20 * 2 = 3.
bool TTableData::GetColValue(double fValue, double RowValue, double& ColValue, bool CanExtrapole) {
  ColValue = 0;
  const int R = DataRowCount();
  const int C = DataColCount();
  if (C <= 1 || R <= 1) return false;
  if (!CanExtrapole && (RowValue < MinRowValue() || RowValue > MaxRowValue())) return false;
  double a = Value(RowValue, Table[0][1]);
  if (a > fValue) return false;
  for (int j = 2; j < C; ++j) {
    const double b = Value(RowValue, Table[0][size_t(j)]);
    if (fValue <= b) {
      ColValue = Table[0][size_t(j - 1)] + (fValue - a) / (b - a) * (Table[0][size_t(j)] - Table[0][size_t(j - 1)]);
      return true;
    }
    a = b;
  }
  return false;
}

bool TTableData::Inside(double RowValue, double ColValue) const {
  return MinRowValue() <= RowValue && RowValue <= MaxRowValue() && MinColValue() <= ColValue &&
         ColValue <= MaxColValue();
}

// ------------------------------------------------------------------- smoothing

void TTableData::SetSmoothed(bool Value) {
  const int R = DataRowCount();
  const int C = DataColCount();
  if (R <= 3 || !Value || C <= 1) {
    fSmoothed = false;
    return;
  }
  fSmoothed = true;
  Curves.clear();
  for (int j = 1; j < C; ++j) {
    auto curve = std::make_unique<curves::TCustomContinuum>();
    for (int i = 1; i < R; ++i) {
      const double x = Table[size_t(i)][0], y = Table[size_t(i)][size_t(j)];
      if (i == 1)
        curve->Add(new curves::TLine(x, y));
      else
        curve->Add(new curves::TBSpline(x, y));
    }
    curve->Refresh();
    Curves.push_back(std::move(curve));
  }
  iColData.reset();
  hColArray.assign(size_t(C - 1), 0.0);
  if (C >= 3) {
    iColData = std::make_unique<curves::TInterpolationFunction>();
    iColData->SetOrder(2);
    // The arguments stand in for the ordinates as well, since SmoothedValue overwrites YArray
    // before each computation.
    numerics::TDoubleArray args(Table[0].begin() + 1, Table[0].end());
    iColData->SetDataFromArrays(args, args);
  }
}

void TTableData::SmoothByCols(int NSkip) {
  const int R = DataRowCount();
  const int C = DataColCount();
  // NSkip rows are left out between nodes, and the limit on R makes sure that at least four are
  // picked. With NSkip 1 and R 11 the loop takes rows 1, 3, 5, 7, 9, and row 10 is added after it
  // so that the curve reaches the end.
  if (NSkip < 0 || R <= 4 * NSkip + 4) return;
  for (int j = 1; j < C; ++j) {
    curves::TCustomContinuum curve;
    int last = 0;
    for (int i = 1; i <= R - 1; i += NSkip + 1) {
      curve.Add(new curves::TLine(Table[size_t(i)][0], Table[size_t(i)][size_t(j)]));
      last = i;
    }
    if (last < R - 1) curve.Add(new curves::TLine(Table[size_t(R - 1)][0], Table[size_t(R - 1)][size_t(j)]));
    curve.ReplaceType(curves::TLine::StaticClass(), curves::TBSpline::StaticClass());
    curve.Refresh();
    int index = 0;
    for (int i = 1; i < R; ++i) Table[size_t(i)][size_t(j)] = curve.Derivation_dYdXFast(0, Table[size_t(i)][0], index);
  }
}

// -------------------------------------------------------------------- 3D split

void TTableData::Refresh() {
  if (fTableType != tdt3) return;
  if (!Table3D) Table3D = std::make_unique<numerics::TOOListOf<TTableData>>();
  Table3D->Clear();
  const int R = DataRowCount();
  const int C = DataColCount();
  if (R < 2) return;
  auto addDistinct = [](std::vector<double>& List, double v) {
    for (double w : List)
      if (std::fabs(w - v) < SameArgument) return;
    List.push_back(v);
  };
  // Distinct arguments are kept in order of first appearance, not sorted. Value searches them as
  // rising, so the columns must bring them in rising order.
  std::vector<double> xs, ys;
  for (int c = 1; c < C; ++c) {
    addDistinct(xs, Table[0][size_t(c)]);
    addDistinct(ys, Table[1][size_t(c)]);
  }
  // After column 0, a row 0 of 1 1 2 2 and a row 1 of 5 6 5 6 give xs 1, 2 and ys 5, 6; each later
  // row becomes a 3 by 3 sub-table whose cell for the pair 2, 5 comes from column 3.
  for (int r = 2; r < R; ++r) {
    auto* sub = new TTableData();
    sub->RowName = ColName;
    sub->ColName = ColName2;
    sub->Table.assign(xs.size() + 1, std::vector<double>(ys.size() + 1, 0.0));
    for (size_t q = 0; q < ys.size(); ++q) sub->Table[0][q + 1] = ys[q];
    for (size_t p = 0; p < xs.size(); ++p) {
      sub->Table[p + 1][0] = xs[p];
      // The first column with this pair of arguments supplies the cell; a pair that no column has
      // stays 0.
      for (size_t q = 0; q < ys.size(); ++q)
        for (int c = 1; c < C; ++c)
          if (std::fabs(Table[0][size_t(c)] - xs[p]) + std::fabs(Table[1][size_t(c)] - ys[q]) < SameArgument) {
            sub->Table[p + 1][q + 1] = Table[size_t(r)][size_t(c)];
            break;
          }
    }
    Table3D->Add(sub);
  }
}

// ------------------------------------------------------------------ text forms

std::string TTableData::GetSaveData() {
  std::string s = SaveName + "={" + std::to_string(DataRowCount()) + " " + std::to_string(DataColCount()) + "\r\n";
  for (const std::vector<double>& row : Table) {
    for (double v : row) s += DataNumberText(v) + " ";
    s += "\r\n";
  }
  return s + "};";
}

bool TTableData::SetValueFromString(const std::string& Text) {
  std::string text = Text;
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  // The checks all come before the assignment, so refused text leaves Table as it was.
  numerics::TDoubleArray numbers;
  if (!base::ParseRealList(Trim(text), numbers, ' ')) return false;
  if (numbers.size() < 2) return false;
  int64_t rows = 0, cols = 0;
  if (!SizeOf(numbers[0], rows) || !SizeOf(numbers[1], cols)) return false;
  // Only a complete table is taken: the size alone would allocate what the
  // numbers do not fill.
  if (double(rows) * double(cols) + 2 != double(numbers.size())) return false;
  Table.assign(size_t(rows), std::vector<double>(size_t(cols), 0.0));
  size_t k = 2;
  for (std::vector<double>& row : Table)
    for (double& cell : row) cell = numbers[k++];
  return true;
}

bool TTableData::GetArrayDataFromString(const std::string& Data) {
  const std::string text = Trim(Data);
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    // Only '\r' ends a line; a '\n' after it stays at the head of the next piece and is dropped by
    // the skip below.
    const size_t cr = text.find('\r', start);
    pieces.push_back(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) break;
    start = cr + 1;
  }
  auto isStart = [](char ch) {
    return ch == '\t' || ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9') || ch == 'E' || ch == 'e';
  };
  std::vector<numerics::TDoubleArray> lines;
  size_t total = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::string line = pieces[k];
    if (k > 0) {
      size_t skip = 0;
      while (skip < line.size() && !isStart(line[skip])) ++skip;
      line.erase(0, skip);
    }
    if (Trim(base::ReplaceChar(line, U'\t', U' ')).empty()) continue;
    numerics::TDoubleArray values;
    if (!base::ParseRealList(line, values, ' ')) return false;
    if (values.empty()) continue;
    total += values.size();
    lines.push_back(std::move(values));
  }
  if (lines.empty() || total < 2) return false;
  // A header line may lack its corner cell: "1 2" above "1 5 6" becomes "0 1 2", which puts the
  // column arguments over their columns.
  if (lines.size() >= 2 && lines[1].size() == lines[0].size() + 1) lines[0].insert(lines[0].begin(), 0.0);
  // Evaluation indexes the rows by the width of row 0, so the table must be rectangular: short
  // lines are filled with 0 and longer ones cut.
  for (size_t k = 1; k < lines.size(); ++k) lines[k].resize(lines[0].size(), 0.0);
  Table.assign(lines.begin(), lines.end());
  return true;
}

}  // namespace zq::model
