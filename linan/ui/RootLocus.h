#pragma once
// What the root view draws and lists, apart from its windows: the curves of
// a root locus and of frequencies over a parameter, the lines of constant
// damping ratio, the reading of the frequency-number list, and the texts of
// the root table's cells.

#include <string>
#include <vector>

#include "platform/ui/Graphics.h"

namespace zq::linan {

// One curve of a drawing, as it goes into a graph window (a static
// variable).
struct TRootLocusCurve {
  std::string Caption;
  std::vector<double> X, Y;
  ui::TColor Color = ui::clBlack;
  int MarkerIndex = 0;
  bool Visible = true;
};

// The roots of a sweep: row j (0-based) the roots of point j + 1.
using TRootRows = std::vector<std::vector<double>>;

// The most frequency numbers a drawing takes.
constexpr int MaxFrequencyNumbers = 125;

// The lines of constant damping ratio ζ = k·BetaStep/100, k = 1, 2 ... while
// ζ ≤ 0.995, each of 51 points (−2π·b·ζ·t, b·√(1 − ζ²)·t), t = 0, 1/50 ... 1,
// captioned "Beta=" and the rounded 100·ζ and "%", blue, hidden, without
// markers. None for a step outside 0 < BetaStep ≤ 99.5 or b ≤ 0.
std::vector<TRootLocusCurve> DampingRatioLines(double b, double BetaStep);

// Every root of the first Points rows as one black curve with marker 1:
// (Re, Im/2π) for the roots with Im ≥ 0 with BetaType (the others are left
// out), else (Re, Im). Largest: the largest Re² + (Im/2π)² of the roots with
// Im > 0 (0 when none; BetaType only).
TRootLocusCurve RootLocusPoints(const TRootRows& Re, const TRootRows& Im, int Points, bool BetaType,
                                double& Largest);

// Reads the list of frequency numbers ("1,3", "2-4", "1..3"): Numbers in
// the order written, repeats dropped. 0 on success; 82 for more than
// MaxFrequencyNumbers numbers; 81 for a text that does not read or a number
// outside 1..MaxNumber.
int ReadFrequencyNumbers(const std::string& Text, int MaxNumber, std::vector<int>& Numbers);

// The cell of a root in the root table: view 0 "f/ζ%" (frequency Im/2π in
// Hz, 5 digits, and the damping ratio −100·Re/|root| with two decimals), the
// real root itself, "0" for a zero root; view 1 "Re±Imi", either part left
// out when it is zero, "0" for a zero root.
std::string RootTableCell(double Re, double Im, int View);

// The first n values in ascending order (each position takes the smallest
// of the rest).
void SelectionSortAscending(double* Values, int n);

// Tables list the parameter values down the rows when 2·Count < Points,
// else across the columns.
inline bool ParametersDownRows(int Count, int Points) { return 2 * Count < Points; }

}  // namespace zq::linan
