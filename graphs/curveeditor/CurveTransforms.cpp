/*
 * Moves, mirrors, thins and smooths the nodes of one curve in place, keeping no state between
 * calls. Coordinate changes run inside InOneUpdate, which keeps BeginUpdate and EndUpdate paired.
 * The two filters work out their averages from a copy of the old ordinates, so a smoothed value
 * never feeds its neighbour. Thinning instead collects copies of the kept nodes in a second curve
 * and then refills the first from it.
 */
#include "graphs/curveeditor/CurveTransforms.h"

#include <cmath>
#include <vector>

namespace zq::graphs {

using curves::TCurve;
using curves::TCustomContinuum;

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;

// Runs Body between BeginUpdate and EndUpdate of the curve, ending the
// update also when Body throws.
template <class F>
void InOneUpdate(TCustomContinuum& C, F&& Body) {
  C.BeginUpdate();
  try {
    Body();
  } catch (...) {
    C.EndUpdate();
    throw;
  }
  C.EndUpdate();
}

}  // namespace

void RotateCurveNodes(TCustomContinuum& C, double AngleDeg, double X0, double Y0) {
  const double c = std::cos(AngleDeg * Pi / 180);
  const double s = std::sin(AngleDeg * Pi / 180);
  InOneUpdate(C, [&] {
    for (int i = 0; i < C.Count(); ++i) {
      TCurve* n = C.GetItem(i);
      // Both offsets are taken before SetX, because the new Y needs the old X as well. Turning (1,
      // 0) by 90 degrees about the origin gives (0, 1).
      const double x = n->X() - X0, y = n->Y() - Y0;
      n->SetX(c * x - s * y + X0);
      n->SetY(s * x + c * y + Y0);
    }
  });
}

void ShiftCurveNodes(TCustomContinuum& C, double DX, double DY) {
  InOneUpdate(C, [&] {
    for (int i = 0; i < C.Count(); ++i) {
      TCurve* n = C.GetItem(i);
      n->SetX(n->X() + DX);
      n->SetY(n->Y() + DY);
    }
  });
}

void ScaleCurveNodes(TCustomContinuum& C, double FactorX, double FactorY) {
  InOneUpdate(C, [&] {
    for (int i = 0; i < C.Count(); ++i) {
      TCurve* n = C.GetItem(i);
      n->SetX(n->X() * FactorX);
      n->SetY(n->Y() * FactorY);
    }
  });
}

void MirrorCurveAboutVerticalAxis(TCustomContinuum& C) {
  // The reversal makes up for the change of sign: abscissae 1, 2, 5 become 5, 2, 1 and then -5,
  // -2, -1, which still increase.
  C.InvertPoints();
  InOneUpdate(C, [&] {
    for (int i = 0; i < C.Count(); ++i) {
      double* x = C.GetItem(i)->XAddress();
      *x = -*x;
    }
  });
  C.SetModified(true);
}

void MirrorCurveAboutHorizontalAxis(TCustomContinuum& C) {
  InOneUpdate(C, [&] {
    for (int i = 0; i < C.Count(); ++i) {
      double* y = C.GetItem(i)->YAddress();
      *y = -*y;
    }
  });
  C.SetModified(true);
}

void OrderCurveByIncreasingX(TCustomContinuum& C) {
  if (C.Count() > 0 && C.First()->X() > C.Last()->X()) C.InvertPoints();
}

void ThinOutCurve(TCustomContinuum& C, TCustomContinuum& Scratch, double Step, TThinDistance Distance) {
  // Written as a negation so that a NaN step is refused too.
  if (!(Step > 0) || C.Count() < 2) return;
  C.Refresh();
  Scratch.Clear2();
  auto keep = [&](const TCurve* n) { Scratch.Add(n->CurveClass()->CreateCopy(*n)); };
  const int count = C.Count();
  keep(C.GetItem(0));
  double refX = C.GetItem(0)->X();
  double s = 0;
  // Every inner node is examined, the one before the last too: a key point
  // there, or a node whose successor is of another class, must stay.
  for (int i = 1; i <= count - 2; ++i) {
    const TCurve* n = C.GetItem(i);
    // The distance adds up from the last kept node, across the dropped ones. With Step 1 and nodes
    // 0.4 apart, s runs 0.4, 0.8, 1.2, so the third node is kept and s starts again from 0.
    s += Distance == tdArcCoordinate ? n->LocalLength : n->X() - refX;
    refX = n->X();
    const bool drop = n->CurveClass() == C.GetItem(i + 1)->CurveClass() && n->Marked != 0 && s < Step;
    if (!drop) {
      keep(n);
      s = 0;
    }
  }
  keep(C.GetItem(count - 1));
  // Closure and parameter are read before the curve is emptied and put back after Assign; closure
  // only when at least three nodes remain.
  const bool closed = C.Closed();
  const double parameter = C.Parameter();
  C.Clear2();
  C.Assign(Scratch);
  if (closed && C.Count() >= 3) C.SetClosed(true);
  if (parameter != 0) C.SetParameter(parameter);
  C.SetModified(true);
}

void HammingFilterCurve(TCustomContinuum& C, double W1, double W2, double W3) {
  if (!(W1 > 0) && !(W2 > 0) && !(W3 > 0)) return;
  const int count = C.Count();
  if (count < 3) return;
  // The three ordinates of every average are those before the filter.
  std::vector<double> oldY(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) oldY[size_t(i)] = C.GetItem(i)->Y();
  InOneUpdate(C, [&] {
    for (int i = 1; i <= count - 2; ++i)
      C.GetItem(i)->SetY(W1 * oldY[size_t(i - 1)] + W2 * oldY[size_t(i)] + W3 * oldY[size_t(i + 1)]);
  });
}

void GaussFilterCurve(TCustomContinuum& C, int N, double Sigma, TGaussDistance Distance) {
  if (N <= 0 || N % 2 == 0 || !(Sigma > 0)) return;
  const int m = N / 2;
  const int count = C.Count();
  // Each average needs m nodes on both sides. For N = 5, m is 2 and five nodes just pass, as 5 - 2
  // - 1 = 2; with four nothing is done.
  if (count - m - 1 < m) return;
  if (Distance == gdArcCoordinate) C.Refresh();
  std::vector<double> oldY(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) oldY[size_t(i)] = C.GetItem(i)->Y();
  std::vector<double> fresh;
  fresh.reserve(size_t(count - 2 * m));
  const double norm = Sigma * std::sqrt(TwoPi);
  for (int i = m; i <= count - m - 1; ++i) {
    double sw = 0, swy = 0;
    for (int j = -m; j <= m; ++j) {
      double d = j;
      if (Distance == gdAbscissa)
        d = C.GetItem(i)->X() - C.GetItem(i + j)->X();
      else if (Distance == gdArcCoordinate)
        // The distance along the curve: the difference of arc coordinates.
        d = C.GetItem(i)->SEnd - C.GetItem(i + j)->SEnd;
      // The factor 1 / norm cancels in swy / sw. Dividing by the sum of weights keeps a constant
      // ordinate unchanged whatever the spacing of the nodes.
      const double w = std::exp(-d * d / (2 * Sigma * Sigma)) / norm;
      sw += w;
      swy += w * oldY[size_t(i + j)];
    }
    fresh.push_back(sw > 0 ? swy / sw : oldY[size_t(i)]);
  }
  InOneUpdate(C, [&] {
    // fresh starts with the value for node m, hence the shift of the index.
    for (int i = m; i <= count - m - 1; ++i) C.GetItem(i)->SetY(fresh[size_t(i - m)]);
  });
}

}  // namespace zq::graphs
