/*
 * Evaluates a tabulated function and its first two derivatives with a Newton polynomial over a few
 * neighbouring points. Data comes in through SetDataFromArrays or SetFileName, which decide
 * Presented and reset the cached position. Compute finds the interval through CIndex, which walks
 * from the last one and has SetIndex0 move the stencil, and then evaluates the coefficients in dy.
 * ComputeArray and GetXYByS are built on Compute. The remembered interval and stencil are tied to
 * the points, so new points must come with a reset of both indices, as Init does.
 */
#include "curves/ArrayFunction.h"

#include <algorithm>

#include "curves/NewtonTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::curves {

// The two arrays are public and may differ in length; only indices present in both count as
// points.
int TArrayFunction::PointCount() const { return int(std::min(TArray.size(), XArray.size())); }

// Order 5 over 3 points gives min(5, 2) = 2. A negative order counts as 0, and no points give -1,
// so Compute and CIndex check the count first.
int TArrayFunction::EffectiveOrder(int Points) const { return std::min(std::max(fOrder, 0), Points - 1); }

void TArrayFunction::Init() {
  fIndex0 = -1;
  fcIndex = -1;
}

void TArrayFunction::Clear() {
  dy.clear();
  dy.shrink_to_fit();
  fStencilOrder = -1;
}

void TArrayFunction::SetOrder(int Value) {
  fOrder = Value;
  // One coefficient per stencil point, so order 5 takes 6. The old coefficients are gone, and
  // fStencilOrder = -1 makes the reuse test in Compute fail.
  dy.assign(size_t(std::max(Value, 0)) + 1, 0);
  fStencilOrder = -1;
}

void TArrayFunction::SetIndex0(int Value) {
  int cnt = PointCount();
  detail::MoveNewtonStencil(TArray.data(), XArray.data(), cnt, EffectiveOrder(cnt), Value, fIndex0, fStencilOrder, dy);
}

int TArrayFunction::CIndex(double ht) {
  int cnt = PointCount();
  if (cnt < 2) return fcIndex;
  int n = EffectiveOrder(cnt);
  const double* T = TArray.data();
  // The table may have become shorter since the last call; without this the walk would read past
  // its end.
  if (fcIndex > cnt - 2) fcIndex = cnt - 2;
  while (fcIndex > 0 && ht < T[fcIndex]) --fcIndex;
  while (fcIndex < cnt - 2 && ht > T[fcIndex + 1]) ++fcIndex;
  // Centres the stencil on the interval but keeps it inside the table. With 10 points and order 5,
  // interval 4 gives min(4 - 2, 4) = 2, nodes 2 to 7; interval 8 gives min(6, 4) = 4, nodes 4 to
  // 9.
  SetIndex0(std::min(fcIndex - n / 2, cnt - 1 - n));
  return fcIndex;
}

void TArrayFunction::Compute(double t, double& Value, double& dValue, double& ddValue, int Mask) {
  if (!Presented || PointCount() < 2) {
    Value = dValue = ddValue = 0;
    return;
  }
  int cnt = PointCount();
  const double* T = TArray.data();
  // Within the remembered interval the walk would not move.
  bool stays = fIndex0 >= 0 && fStencilOrder == EffectiveOrder(cnt) && fcIndex >= 0 && fcIndex <= cnt - 2 &&
               !(fcIndex > 0 && t < T[fcIndex]) && !(fcIndex < cnt - 2 && t > T[fcIndex + 1]);
  if (!stays) CIndex(t);
  // The highest derivative asked for sets the level: Mask 5 evaluates to level 2, yet only Value
  // and ddValue are written.
  int level = (Mask & 4) ? 2 : (Mask & 2) ? 1 : 0;
  double v = 0, d = 0, dd = 0;
  detail::NewtonEvaluate(TArray.data(), fIndex0, fStencilOrder, dy.data(), t, level, v, d, dd);
  if (Mask & 1) Value = v;
  if (Mask & 2) dValue = d;
  if (Mask & 4) ddValue = dd;
}

void TArrayFunction::ComputeArray(TDoubleArray& arrx, TDoubleArray& arry, int NPoints) {
  if (NPoints <= 0) return;
  if (int(arrx.size()) != NPoints) arrx.resize(size_t(NPoints));
  if (int(arry.size()) != NPoints) arry.resize(size_t(NPoints));
  int cnt = PointCount();
  if (NPoints >= 2 && cnt > 1) {
    double t = TArray[0];
    // Five points over 0..2 give a step of 0.5. The argument is summed up step by step, so the
    // last one can miss the table's end by rounding.
    double step = (TArray[size_t(cnt) - 1] - TArray[0]) / (NPoints - 1);
    double d = 0, dd = 0;
    for (int j = 0; j < NPoints; ++j) {
      arrx[size_t(j)] = t;
      Compute(t, arry[size_t(j)], d, dd, 1);
      t += step;
    }
  } else {
    double t0 = cnt > 0 ? TArray[0] : 0, x0 = cnt > 0 ? XArray[0] : 0;
    std::fill(arrx.begin(), arrx.end(), t0);
    std::fill(arry.begin(), arry.end(), x0);
  }
}

void TArrayFunction::SetDataFromArrays(const TDoubleArray& arrx, const TDoubleArray& arry) {
  if (arrx.size() < 2 || arry.size() < arrx.size()) {
    // Refused input leaves the old arrays in place; only Presented goes off.
    Presented = false;
    return;
  }
  TArray = arrx;
  XArray.assign(arry.begin(), arry.begin() + ptrdiff_t(arrx.size()));
  Presented = true;
  fIndex0 = -1;
  fcIndex = -1;
}

void TArrayFunction::GetXYByS(double s, double& X, double& Y) {
  X = MinT() + (MaxT() - MinT()) * s;
  double d = 0, dd = 0;
  Y = 0;
  Compute(X, Y, d, dd, 1);
}

// A point file: lines "t x" with the decimal point '.'. Leading lines that
// begin with '%' (up to the first empty line) and trailing empty lines are
// dropped; of the rest, a line that is empty, begins with '%' or holds no
// blank is skipped, and the others are split at their first blank. A line
// whose numbers do not read stops the loading and leaves the function not
// present. At least two points make it present; the order becomes 5.
void TArrayFunction::SetFileName(const std::string& Path) {
  SetOrder(5);
  Presented = false;
  if (!FileExists(Path)) return;
  TStringList lines;
  try {
    lines.LoadFromFile(Path);
  } catch (const std::exception&) {
    return;
  }
  if (lines.Count() > 2) {
    while (lines.Count() > 0 && !lines[0].empty() && lines[0][0] == '%') lines.Delete(0);
    while (lines.Count() > 0 && Trim(lines[lines.Count() - 1]).empty()) lines.Delete(lines.Count() - 1);
  }
  size_t points = 0;
  if (lines.Count() > 2) {
    // The line count is an upper bound, since skipped lines give no point; the arrays are cut to
    // the points read afterwards.
    TArray.assign(size_t(lines.Count()), 0);
    XArray.assign(size_t(lines.Count()), 0);
    for (int i = 0; i < lines.Count(); ++i) {
      std::string s = Trim(lines[i]);
      size_t blank = s.find(' ');
      if (s.empty() || s[0] == '%' || blank == std::string::npos) continue;
      double t = 0, x = 0;
      if (!TryTextToFloat(Trim(s.substr(0, blank)), t) || !TryTextToFloat(TrimLeft(s.substr(blank + 1)), x)) {
        Init();
        return;
      }
      TArray[points] = t;
      XArray[points] = x;
      ++points;
    }
  }
  TArray.resize(points);
  XArray.resize(points);
  Presented = points >= 2;
  Init();
}

// The small term keeps the division defined when the range is zero, and makes the last argument
// give a value just under 1.
double TArrayFunction::GetS(double x) const { return (x - MinT()) / (MaxT() - MinT() + 1e-10); }

}  // namespace zq::curves
