/*
 * Interpolates tabulated y(x) in two ways: a simple table with linear or parabolic pieces, and a
 * function that evaluates a Newton polynomial through a sliding group of neighbouring points. The
 * second one remembers its interval, the group's first index and the divided differences, so
 * nearby evaluations are cheap; setters that replace or add points call Init to drop that memory.
 * Compute changes this state, whereas ComputeParallel works on local storage and leaves the object
 * untouched. The searches for extremes and for roots run on Compute and share one pair of result
 * lists, so each search erases the other's results.
 */
#include "curves/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/TextUtils.h"
#include "curves/NewtonTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::curves {

// TCustomInterpolation -------------------------------------------------------

void TCustomInterpolation::AddPoint(double aX, double aY) {
  fX.push_back(aX);
  fY.push_back(aY);
}

namespace {
// Only the first and last X decide the direction; nothing is sorted, so X must already be
// monotonic. X = 3, 2, 1 is stored as 1, 2, 3 with each Y following its X. Surplus entries of the
// longer array are ignored.
template <class A>
void StoreAscending(const A& X, const A& Y, TDoubleArray& fX, TDoubleArray& fY) {
  size_t n = std::min(X.size(), Y.size());
  fX.assign(n, 0);
  fY.assign(n, 0);
  if (n == 0) return;
  bool ascending = X[n - 1] > X[0];
  for (size_t j = 0; j < n; ++j) {
    size_t k = ascending ? j : n - 1 - j;
    fX[k] = double(X[j]);
    fY[k] = double(Y[j]);
  }
}
}  // namespace

void TCustomInterpolation::AddPoints(const TDoubleArray& X, const TDoubleArray& Y) { StoreAscending(X, Y, fX, fY); }

void TCustomInterpolation::AddPoints(const TSingleArray& X, const TSingleArray& Y) { StoreAscending(X, Y, fX, fY); }

void TCustomInterpolation::Assign(const TCustomInterpolation* Source) {
  if (!Source) return;
  fX = Source->fX;
  fY = Source->fY;
  InterpolationType = Source->InterpolationType;
}

void TCustomInterpolation::Clear() {
  fX.clear();
  fY.clear();
}

// Returns the upper index of the interval holding x. The walk only goes forward from Index, so
// Index must not lie beyond that interval. The small tolerance keeps an x equal to a knot in the
// interval that ends there.
int TCustomInterpolation::xIndex(double x, int Index) const {
  int n = Count();
  int i = Index < 0 ? 0 : Index;
  if (i > n - 2) i = n - 2;
  if (i < 0) i = 0;
  while (i < n - 2 && !(x < fX[size_t(i) + 1] + 1e-10)) ++i;
  int k = i + 1;
  // The parabola reaches back to point k - 2, so the first interval borrows the parabola of the
  // second.
  if (InterpolationType == itSquare && k == 1 && n >= 3) k = 2;
  return k;
}

double TCustomInterpolation::GetY(double aX, int& Index) {
  int n = Count();
  if (n < 2 || int(fY.size()) < n) {
    Index = 0;
    return 0;
  }
  // Outside the table the end values are held; nothing is extrapolated.
  if (aX <= fX[0]) return fY[0];
  if (aX >= fX[size_t(n) - 1]) return fY[size_t(n) - 1];
  int k = xIndex(aX, Index);
  if (InterpolationType == itSquare && n >= 3) {
    // The parabola through points k-2, k-1 and k.
    double r = 0;
    // Lagrange form: each ordinate is weighted by a product that is 1 at its own x and 0 at the
    // other two. For (0, 0), (1, 1), (2, 4) at 1.5 the terms are 0, 0.75 and 1.5, giving 2.25.
    for (int p = k - 2; p <= k; ++p) {
      double t = fY[size_t(p)];
      for (int q = k - 2; q <= k; ++q)
        if (q != p) t *= (aX - fX[size_t(q)]) / (fX[size_t(p)] - fX[size_t(q)]);
      r += t;
    }
    return r;
  }
  double x0 = fX[size_t(k) - 1], x1 = fX[size_t(k)];
  if (x1 == x0) return fY[size_t(k)];
  return fY[size_t(k) - 1] + (aX - x0) / (x1 - x0) * (fY[size_t(k)] - fY[size_t(k) - 1]);
}

// TInterpolationFunction -----------------------------------------------------

TInterpolationFunction::TInterpolationFunction() = default;

// An fIndex0 of -1 stops Compute from reusing the old coefficients, so this must follow a change
// of the points.
void TInterpolationFunction::Init() {
  fIndex0 = -1;
  fcIndex = -1;
}

// Releases the coefficients only; the points stay.
void TInterpolationFunction::Clear() {
  dy.clear();
  dy.shrink_to_fit();
  fStencilOrder = -1;
}

// A polynomial of order n needs n + 1 coefficients. Resetting fStencilOrder makes the next
// evaluation rebuild them.
void TInterpolationFunction::SetOrder(int Value) {
  fOrder = Value;
  dy.assign(size_t(std::max(Value, 0)) + 1, 0);
  fStencilOrder = -1;
}

void TInterpolationFunction::SetIndex0(int Value) {
  int cnt = PointCount();
  detail::MoveNewtonStencil(XArray.data(), YArray.data(), cnt, EffectiveOrder(cnt), Value, fIndex0, fStencilOrder, dy);
}

// Walks from the remembered interval to the one holding CX, which takes few steps when calls come
// in x order. The last loop pulls the index back so that the n + 1 points fit in the table: with
// 10 points at x = 0 to 9, order 4 and CX = 8.5, the index goes from 8 to 7 and the group starts
// at 5, covering points 5 to 9.
void TInterpolationFunction::Locate(double CX) {
  int cnt = PointCount();
  int n = EffectiveOrder(cnt);
  const double* X = XArray.data();
  if (fcIndex > cnt - 2) fcIndex = cnt - 2;
  while (fcIndex > 0 && X[fcIndex] > CX) --fcIndex;
  while (fcIndex < cnt - 2 && CX > X[fcIndex + 1] && fcIndex < cnt - n / 2) ++fcIndex;
  while (fcIndex - n / 2 >= cnt - n) --fcIndex;
  SetIndex0(fcIndex - n / 2);
}

int TInterpolationFunction::CIndex() {
  if (PointCount() >= 2) Locate(fCurrentX);
  return fcIndex;
}

void TInterpolationFunction::SetCurrentX(double Value) {
  fCurrentX = Value;
  CIndex();
}

// The callers here pass cType 0 for the value alone, 1 when they read the slope and 2 when they
// read the second derivative. All results are scaled by nFactor, and all are zero without at least
// two points.
void TInterpolationFunction::Compute(double CX, double& Value, double& dValue, double& ddValue, int cType,
                                     bool InParallel) {
  if (InParallel) {
    ComputeParallel(CX, Value, dValue, ddValue, cType);
    return;
  }
  int cnt = PointCount();
  if (!Presented || cnt < 2) {
    Value = dValue = ddValue = 0;
    return;
  }
  fCurrentX = CX;
  // Within the remembered interval the walk would not move: the cached
  // stencil stands.
  const double* X = XArray.data();
  int n = EffectiveOrder(cnt);
  bool stays = fIndex0 >= 0 && fStencilOrder == n && fcIndex >= 0 && fcIndex <= cnt - 2 &&
               !(fcIndex > 0 && X[fcIndex] > CX) && !(CX > X[fcIndex + 1] && fcIndex < cnt - 2 && fcIndex < cnt - n / 2);
  if (!stays) Locate(CX);
  detail::NewtonEvaluate(XArray.data(), fIndex0, fStencilOrder, dy.data(), CX, cType, Value, dValue, ddValue);
  Value *= nFactor;
  dValue *= nFactor;
  ddValue *= nFactor;
}

void TInterpolationFunction::ComputeParallel(double CX, double& Value, double& dValue, double& ddValue,
                                             int cType) const {
  int cnt = PointCount();
  if (!Presented || cnt < 2) {
    Value = dValue = ddValue = 0;
    return;
  }
  int n = EffectiveOrder(cnt);
  int s = detail::BisectIndex(XArray.data(), cnt, CX) - 1 - n / 2;
  // Keeps the whole group inside the table, which requires n to be at most cnt - 1.
  s = std::clamp(s, 0, cnt - 1 - n);
  double local[32];
  local[0] = 0;
  std::vector<double> heap;
  double* c = local;
  // Orders up to 31 fit in the stack buffer; only higher ones allocate.
  if (n + 1 > 32) {
    heap.resize(size_t(n) + 1);
    c = heap.data();
  }
  detail::DividedDifferences(XArray.data(), YArray.data(), s, n, c);
  detail::NewtonEvaluate(XArray.data(), s, n, c, CX, cType, Value, dValue, ddValue);
  Value *= nFactor;
  dValue *= nFactor;
  ddValue *= nFactor;
}

// The result is signed and belongs to the curve already scaled by nFactor. It goes through Compute
// and so moves the remembered interval.
double TInterpolationFunction::Curvature(double CX) {
  double v = 0, d = 0, dd = 0;
  Compute(CX, v, d, dd, 2, false);
  return dd / std::pow(1 + d * d, 1.5);
}

// Bad input only clears Presented; the old points remain. The order of X is taken as given, unlike
// in the single-precision overload by reference, which turns descending data round.
void TInterpolationFunction::SetDataFromArrays(const TDoubleArray& X, const TDoubleArray& Y) {
  if (X.size() < 2 || X.size() != Y.size()) {
    Presented = false;
    return;
  }
  XArray = X;
  YArray = Y;
  Presented = true;
  Init();
}

void TInterpolationFunction::SetDataFromSingleArrays(const TSingleArray& X, const TSingleArray& Y) {
  if (X.size() < 2 || X.size() != Y.size()) {
    Presented = false;
    return;
  }
  size_t n = X.size();
  bool reversed = X[0] > X[n - 1];
  XArray.assign(n, 0);
  YArray.assign(n, 0);
  for (size_t j = 0; j < n; ++j) {
    size_t k = reversed ? n - 1 - j : j;
    XArray[k] = X[j];
    YArray[k] = Y[j];
  }
  Presented = true;
  Init();
}

void TInterpolationFunction::SetDataFromSingleArrays(const TSingleArray* X, const TSingleArray* Y) {
  if (!X || !Y || X->size() < 2 || X->size() != Y->size()) {
    Presented = false;
    return;
  }
  XArray.assign(X->begin(), X->end());
  YArray.assign(Y->begin(), Y->end());
  Presented = true;
  Init();
}

// This and SetYFromArray leave Presented as it was, so they do not by themselves make an empty
// function usable.
void TInterpolationFunction::SetXFromArray(const TDoubleArray& X) {
  if (X.size() < 2) return;
  XArray = X;
  Init();
}

void TInterpolationFunction::SetYFromArray(const TDoubleArray& Y) {
  if (Y.size() < 2) return;
  YArray = Y;
  Init();
}

std::string TInterpolationFunction::Save(TStringList* List) const {
  std::string s;
  int n = PointCount();
  for (int i = 0; i < n; ++i) {
    if (i > 0) s += "\r\n";
    s += "  ";
    s += FloatToStrGeneral(XArray[size_t(i)], 15);
    s += ' ';
    s += FloatToStrGeneral(YArray[size_t(i)], 15);
  }
  // With a list, the whole text is added by one Add call and the returned string is empty.
  if (List) {
    List->Add(s);
    return {};
  }
  return s;
}

void TInterpolationFunction::ReadFromString(const std::string& S) {
  TDoubleArray v;
  base::ParseRealList(S, v, ' ');
  // Numbers are taken in pairs and an odd last one is dropped: "0 1 1 3 2 5" gives (0, 1), (1, 3),
  // (2, 5). At least three pairs are needed for Presented.
  size_t n = v.size() / 2;
  XArray.assign(n, 0);
  YArray.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    XArray[i] = v[2 * i];
    YArray[i] = v[2 * i + 1];
  }
  Presented = n > 2;
  Init();
}

void TInterpolationFunction::SetFileName(const std::string& Path) {
  // The order becomes 5 even when the file is missing or cannot be read.
  SetOrder(5);
  Presented = false;
  if (!FileExists(Path)) return;
  fFileName = Path;
  TStringList lines;
  try {
    lines.LoadFromFile(Path);
  } catch (const std::exception&) {
    return;
  }
  // A file of two lines or fewer leaves the points as they were, and the
  // function not present.
  if (lines.Count() <= 2) return;
  base::ReadXYPairs(lines, XArray, YArray, ' ');
  Presented = PointCount() > 1;
  Init();
}

void TInterpolationFunction::AddPoint(double x, double y, int Index) {
  Presented = true;
  if (Index < 0) {
    XArray.push_back(x);
    YArray.push_back(y);
  } else {
    // An index past the end extends the arrays, and the gap is filled with zero points.
    if (size_t(Index) >= XArray.size()) XArray.resize(size_t(Index) + 1, 0);
    if (size_t(Index) >= YArray.size()) YArray.resize(size_t(Index) + 1, 0);
    XArray[size_t(Index)] = x;
    YArray[size_t(Index)] = y;
  }
  Init();
}

// Keeps the number of points constant by dropping the oldest: 1, 2, 3 followed by 4 becomes 2, 3,
// 4.
void TInterpolationFunction::AddPointShift(double x, double y) {
  int n = PointCount();
  if (n == 0) return;
  for (int i = 1; i < n; ++i) {
    XArray[size_t(i) - 1] = XArray[size_t(i)];
    YArray[size_t(i) - 1] = YArray[size_t(i)];
  }
  XArray[size_t(n) - 1] = x;
  YArray[size_t(n) - 1] = y;
  Init();
}

void TInterpolationFunction::ReplaceLastPoint(double x, double y) {
  int n = PointCount();
  if (n == 0) return;
  XArray[size_t(n) - 1] = x;
  YArray[size_t(n) - 1] = y;
  Init();
}

int TInterpolationFunction::FastIndex(double X) const { return detail::BisectIndex(XArray.data(), PointCount(), X); }

void TInterpolationFunction::SetCount(int Value) {
  size_t n = size_t(std::max(Value, 0));
  XArray.resize(n, 0);
  YArray.resize(n, 0);
}

void TInterpolationFunction::SetMinMaxCount(int Value) {
  size_t n = size_t(std::max(Value, 0));
  xminmax.resize(n, 0);
  yminmax.resize(n, 0);
}

bool TInterpolationFunction::IsConstant() const {
  int n = PointCount();
  if (n <= 1) return true;
  for (int i = 1; i < n; ++i)
    if (std::fabs(YArray[size_t(i)] - YArray[0]) > 1e-12) return false;
  return true;
}

// Works on the recorded y list, so it gives the largest extreme after ComputeMaxMin but the
// steepest slope after ComputeRoots.
double TInterpolationFunction::MaxAbs() const {
  double m = 0;
  for (double v : yminmax) m = std::max(m, std::fabs(v));
  return m;
}

void TInterpolationFunction::Record(double x, double y) {
  xminmax.push_back(x);
  yminmax.push_back(y);
}

// Looks for a change of sign of the slope across windows of two intervals and halves the window
// down to the extreme. The end points count only if the slope there is practically zero. A
// constant function returns false with empty lists.
bool TInterpolationFunction::ComputeMaxMin() {
  SetMinMaxCount(0);
  if (IsConstant()) return false;
  int n = PointCount();
  const TDoubleArray& X = XArray;
  double v = 0, d = 0, dd = 0;
  auto slope = [&](double x) {
    Compute(x, v, d, dd, 1);
    return d;
  };
  if (std::fabs(slope(X[0])) < 1e-14) Record(X[0], YArray[0]);
  int i = 1;
  while (i < n - 1) {
    double d1 = slope(X[size_t(i) - 1]);
    double d2 = slope(X[size_t(i) + 1]);
    if (d1 * d2 < 0) {
      double a = X[size_t(i) - 1], b = X[size_t(i) + 1];
      double tol = (b - a) * 1e-14;
      double vm = 0;
      Compute((a + b) / 2, vm, d, dd, 0);
      while (b - a > tol) {
        double m = (a + b) / 2;
        if (m <= a || m >= b) break;  // no representable midpoint left
        double dm = 0;
        Compute(m, vm, dm, dd, 1);
        // The half whose ends have slopes of opposite sign is kept, so the extreme stays between a
        // and b.
        if (dm * d1 < 0) {
          b = m;
          d2 = dm;
        } else {
          a = m;
          d1 = dm;
        }
      }
      Record((a + b) / 2, vm);
      // The next window would overlap this one and could report the same extreme again, so it is
      // skipped.
      i += 2;
    } else {
      i += 1;
    }
  }
  if (std::fabs(slope(X[size_t(n) - 1])) < 1e-14) Record(X[size_t(n) - 1], YArray[size_t(n) - 1]);
  return true;
}

bool TInterpolationFunction::ComputeRoots() {
  SetMinMaxCount(0);
  if (IsConstant()) return false;
  int n = PointCount();
  const TDoubleArray& X = XArray;
  const TDoubleArray& Y = YArray;
  double v = 0, d = 0, dd = 0;
  Compute(X[0], v, d, dd, 0);
  for (int i = 1; i < n; ++i) {
    // A sample that is exactly zero passes this test in both adjoining intervals.
    if (Y[size_t(i) - 1] * Y[size_t(i)] > 0) continue;
    double a = X[size_t(i) - 1], b = X[size_t(i)], fa = Y[size_t(i) - 1];
    double tol = (b - a) * 1e-14;
    double s = 0;
    Compute((a + b) / 2, v, s, dd, 1);
    while (b - a > tol) {
      double m = (a + b) / 2;
      if (m <= a || m >= b) break;
      double vm = 0;
      Compute(m, vm, s, dd, 1);
      // When fa is 0 every step moves b, and the search closes in on the left knot.
      if (vm * fa <= 0) {
        b = m;
      } else {
        fa = vm;
        a = m;
      }
    }
    double r = (a + b) / 2;
    // Drops the second find of a root lying on a knot: Y = -1, 0, 1 at X = 0, 1, 2 yields x = 1
    // from both intervals, but one entry.
    if (!xminmax.empty() && std::fabs(xminmax.back() - r) < 1e-8) continue;
    // The y list receives the slope at the root, not the function value.
    Record(r, s);
  }
  return true;
}

// Takes the x of the last positive entry, or 0 if there is none, and moves it down by one turn
// when it exceeds pi: 4 becomes about -2.283. Only one turn is removed.
double TVibrationInterpolation::Phase() const {
  double p = 0;
  const TDoubleArray& xs = MinMaxX();
  const TDoubleArray& ys = MinMaxY();
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    if (ys[i] > 0) p = xs[i];
  if (p > 3.141592653589793) p -= 6.283185307179586;
  return p;
}

}  // namespace zq::curves
