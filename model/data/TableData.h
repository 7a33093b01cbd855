#pragma once
// The table parameter: a function of two arguments given on a grid. Row 0
// holds the column arguments in cells 1..C-1, column 0 the row arguments in
// rows 1..R-1; cell (0, 0) is the corner; cells (r, c) with r, c >= 1 are
// the data. Arguments rise.
//
// Value interpolates linearly between neighbouring rows and columns,
// extrapolating linearly from the first or last interval while
// UseExtrapolation is on (a table with one data row or one data column
// switches it off at its first evaluation); without it the edge row or
// column is held. A table without a data row or data column evaluates to 0.
// A smoothed table evaluates through one spline curve per data column and a
// second-order interpolation across the columns.
//
// A 3D table keeps per column c >= 1 a point (cell (0, c), cell (1, c)) and
// in each row r >= 2 the data at those points; Refresh splits it into one 2D
// sub-table per data row.
//
// Text form, one statement: "key={R C" CR LF, then each row's cells each
// followed by a blank, CR LF after each row, then "};".

#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "curves/Interpolation.h"
#include "model/data/DataItems.h"
#include "numerics/OOList.h"

namespace zq::model {

enum TTableDataType : int { tdt2 = 0, tdt3 = 1 };

class TTableData : public TCustomData {
  ZQ_CLASS(TTableData, TCustomData)
 public:
  // 3 x 3: row 0 = (0, 1, 2), row arguments 1 and 2, data 0. No names, no
  // parent, dimension and unit codes 0.
  TTableData();
  ~TTableData() override;

  // "{R C c00 c01 ...}": with exactly R*C + 2 numbers, R, C >= 1, the table
  // takes that size and those cells (true); any other text changes nothing
  // (false).
  bool SetValueFromString(const std::string& Text) override;
  std::string GetValueAsString() override { return std::string(); }
  std::string GetSaveData() override;
  // A block pasted into an editor (see the .cpp); false, with the table
  // unchanged, when a line does not read or fewer than two numbers came.
  bool GetArrayDataFromString(const std::string& Data);

  using TCustomData::Value;
  double Value(double RowValue, double ColValue);
  // Sub-table Index of a 3D table (0 outside the sub-tables), the table
  // itself for a 2D one.
  double Value(int Index, double RowValue, double ColValue);
  // The column argument at which the row RowValue reaches fValue (values
  // rising along the row); false when it does not.
  bool GetColValue(double fValue, double RowValue, double& ColValue, bool CanExtrapole);
  bool Inside(double RowValue, double ColValue) const;
  // Splits a 3D table into its sub-tables.
  void Refresh();
  // Replaces the data of every column by a spline through every
  // (NSkip + 1)-th row; only when R > 4 * NSkip + 4.
  void SmoothByCols(int NSkip);

  int DataRowCount() const { return int(Table.size()); }
  int DataColCount() const { return Table.empty() ? 0 : int(Table[0].size()); }
  // Ignored for N <= 0; new cells are 0.
  void SetDataRowCount(int N);
  void SetDataColCount(int N);
  double MinRowValue() const { return DataRowCount() < 2 ? 0 : Table[1][0]; }
  double MaxRowValue() const { return DataRowCount() < 2 ? 0 : Table[size_t(DataRowCount() - 1)][0]; }
  double MinColValue() const { return DataColCount() < 2 ? 0 : Table[0][1]; }
  double MaxColValue() const { return DataColCount() < 2 ? 0 : Table[0][size_t(DataColCount() - 1)]; }
  TTableDataType TableType() const { return fTableType; }
  void SetTableType(TTableDataType Value);
  bool Smoothed() const { return fSmoothed; }
  void SetSmoothed(bool Value);

  std::vector<std::vector<double>> Table;
  std::vector<std::unique_ptr<curves::TCustomContinuum>> Curves;
  std::unique_ptr<curves::TInterpolationFunction> iColData;
  std::vector<double> hColArray;
  std::string ZeroCellName, ZeroCellName2, RowName, ColName, ColName2, DataName;
  std::unique_ptr<numerics::TOOListOf<TTableData>> Table3D;
  double PlotFactor = 1;
  bool UseExtrapolation = true;

 private:
  double SmoothedValue(double RowValue, double ColValue);
  // The interpolation over the row pair (ir - 1, ir) and the column pair
  // (ic - 1, ic), with the edge cases of ir, ic at 1 and at R, C.
  double Interpolate(double RowValue, double ColValue, int ir, int ic) const;

  TTableDataType fTableType = tdt2;
  bool fSmoothed = false;
};

}  // namespace zq::model
