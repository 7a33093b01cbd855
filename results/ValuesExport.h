#pragma once
// The values of a graph window's variables as text: the table or blocks the
// clipboard command copies, the extrema of each curve, and CSV files. The
// window hands its variables over as TListedVariable (the values of a
// variable kept in a file already fetched).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "results/VariableInfo.h"

namespace zq::results {

struct TListedVariable {
  std::string Name, Comment, Caption, AbscissaName;
  std::string CSVAbscissaString, CSVOrdinateString;
  TSingleArray X, Y;
  bool Selected = false, Visible = true, FileMode = false, CanSaveToCSV = true;
  std::vector<TListedVariable> SubVars;
  int PointCount() const { return int(X.size()); }
};

struct TValuesFormat {
  std::string CommentPrefix = "%";
  std::string LegendX, DimMarkOrdinate;
  TFloatFormat ExportFormat = ffGeneral;
  int Precision = 7, Digits = 4;
  // The contact-force bar layout of CSV files.
  bool ContactForcePlot = false;
  // The graph windows' texts by number (540 the title of the values, 541
  // "column", 542 the abscissa); fallbacks when empty.
  std::function<std::string(int)> GraphText;
};

// The values of the selected variables: with AlwaysSplitColumns a block per
// variable, else one table when they share their abscissae (the variables
// kept in files in blocks after it when they do not); CoordinatesOnly leaves
// the header lines out. Null when nothing is selected.
std::unique_ptr<TStringList> GetVariablesValuesAsText(const std::vector<TListedVariable>& Variables,
                                                      const TValuesFormat& Format, bool AlwaysSplitColumns,
                                                      bool CoordinatesOnly);
// A block per selected variable with its first point, every strict local
// maximum or minimum, and its last point.
std::unique_ptr<TStringList> GetExtVariablesValuesAsText(const std::vector<TListedVariable>& Variables,
                                                         const TValuesFormat& Format, bool AlwaysSplitColumns);
// Writes the CSV file (replacing one that is there); the selected
// exportable variables, else the visible ones. Raises EInOutError when the
// file cannot be made or written.
void SaveVariablesValuesAsCSVText(const std::vector<TListedVariable>& Variables, const TValuesFormat& Format,
                                  const std::string& aFilePath, const std::string& aSeparator);

}  // namespace zq::results
