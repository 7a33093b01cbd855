/*
 * Colour table lookups, inclusive rectangle tests, range filtering and guarded numeric conversions
 * for drawing graphs. Membership and image index are found by linear search in one shared table,
 * while the successor colour comes from a separate cycle with its own order. The functions keep no
 * state apart from these constant tables.
 */
#include "graphs/base/GraphUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zq::graphs {

using namespace ui;

const std::vector<TColor>& StdColors() {
  static const std::vector<TColor> colours{clBlack, clMaroon, clGreen,  clOlive,  clNavy,  clPurple,
                                           clTeal,  clGray,   clSilver, clRed,    clLime,  clYellow,
                                           clBlue,  clFuchsia, clAqua,  clWhite};
  return colours;
}

bool IsStdColor(TColor Color) {
  const auto& c = StdColors();
  return std::find(c.begin(), c.end(), Color) != c.end();
}

int StdColorToImageIndex(TColor Color) {
  const auto& c = StdColors();
  auto it = std::find(c.begin(), c.end(), Color);
  // Black is itself index 0, so a result of 0 does not prove that the colour is in the table;
  // IsStdColor tells the two cases apart.
  return it == c.end() ? 0 : int(it - c.begin());
}

TColor NextStdColor(TColor Color) {
  static const TColor cycle[] = {clBlack, clGreen, clPurple, clBlue,   clRed,  clTeal,   clMaroon, clNavy,
                                 clGray,  clFuchsia, clSilver, clLime, clOlive, clYellow, clAqua};
  const int n = int(std::size(cycle));
  // The modulo closes the cycle: aqua at index 14 gives (14 + 1) % 15 = 0, black.
  for (int i = 0; i < n; ++i)
    if (cycle[i] == Color) return cycle[(i + 1) % n];
  return clBlack;
}

bool PointInRect(TPoint P, const TRect& R) {
  return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}

bool RectInRect(const TRect& A, const TRect& R) {
  return PointInRect({A.Left, A.Top}, R) && PointInRect({A.Right, A.Top}, R) &&
         PointInRect({A.Left, A.Bottom}, R) && PointInRect({A.Right, A.Bottom}, R);
}

double SafeLog10(double X) { return X > 1e-10 ? std::log10(X) : -10.0; }

void SelectXYInRange(const std::vector<double>& X, const std::vector<double>& Y, double A, double B,
                     std::vector<double>& RX, std::vector<double>& RY) {
  RX.clear();
  RY.clear();
  if (X.empty() || X.size() != Y.size()) return;
  for (size_t i = 0; i < X.size(); ++i)
    if (A <= X[i] && X[i] <= B) {
      RX.push_back(X[i]);
      RY.push_back(Y[i]);
    }
}

void SwapIntegers(int& A, int& B) { std::swap(A, B); }
void SwapDoubles(double& A, double& B) { std::swap(A, B); }

int RoundPixel(double Value) {
  // NaN must go first: it fails both limit comparisons below and would reach the int conversion,
  // which is undefined for it.
  if (std::isnan(Value)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  const double r = std::nearbyint(Value);
  if (r >= PixelLimit) return PixelLimit;
  if (r <= -PixelLimit) return -PixelLimit;
  return int(r);
}

}  // namespace zq::graphs
