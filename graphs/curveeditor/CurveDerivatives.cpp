/*
 * Samples one derivative or curvature graph of a curve into two parallel lists. After checking the
 * arguments it refreshes the curve, reads its end points and arc range, and then evaluates the
 * requested kind at evenly spaced parameters.
 */
#include "graphs/curveeditor/CurveDerivatives.h"

#include "curves/Continuum.h"

namespace zq::graphs {

bool CurveDerivativePoints(curves::TCustomContinuum& C, int Kind, bool FunctionOnly, std::vector<double>& X,
                           std::vector<double>& Y) {
  X.clear();
  Y.clear();
  if (C.Count() < 2 || Kind < 1 || Kind > 4) return false;
  C.Refresh();
  // 2000 steps make 2001 points, both ends included: from s0 = 0 to sn = 10 the step is 0.005, and
  // i = 1000 gives s = 5.
  const int n = DerivativePointCount - 1;
  const double x0 = C.First()->X(), xn = C.Last()->X();
  // The arc coordinates of the first and the last node: the start of the
  // first segment and the end of the last one.
  const double s0 = C.GetItem(1)->SStart, sn = C.Last()->SEnd;
  const double L = C.GetTotalLength();
  X.reserve(size_t(DerivativePointCount));
  Y.reserve(size_t(DerivativePointCount));
  for (int i = 0; i <= n; ++i) {
    double x = 0, y = 0;
    const double s = s0 + i * (sn - s0) / n;
    switch (Kind) {
      case 1:
        if (FunctionOnly) {
          x = x0 + i * (xn - x0) / n;
          y = C.Derivation_dYdX(1, x);
        } else {
          double px, py, dx, dy, ddx, ddy;
          C.DerivationsEx(s, px, py, dx, dy, ddx, ddy);
          x = s;
          y = dx == 0 ? 0 : dy / dx;
        }
        break;
      case 2:
        x = x0 + i * (xn - x0) / n;
        y = C.Derivation_dYdX(2, x);
        break;
      case 3: {
        y = C.GetCurvatureByArcCoordinate(s);
        if (FunctionOnly) {
          double py;
          C.Derivations(0, s, x, py);
        } else {
          x = s;
        }
        break;
      }
      case 4: {
        // This kind has its own coordinate, which ends at L instead of sn.
        const double sl = s0 + i * (L - s0) / n;
        if (FunctionOnly) {
          double py;
          C.Derivations(0, sl, x, py);
          y = C.ApproxCurvature(x, 1, 10);
        } else {
          x = sl;
          // The interval is 25 sample steps long: with s0 = 0 and L = 20 it is 25 * 20 / 2000 =
          // 0.25.
          y = C.GetApproxCurvatureByArcCoordinate(sl, 25 * (L - s0) / n, 25);
        }
        break;
      }
    }
    X.push_back(x);
    Y.push_back(y);
  }
  return true;
}

}  // namespace zq::graphs
