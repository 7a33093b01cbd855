/*
 * Works out what the graph shows. CurvesBox gathers the extent of the curves, FullViewBounds turns
 * an empty or flat box into a usable one, and PlainFullViewRanges adds the margin. The sampling
 * measure and the drag rule stand apart from that chain.
 */
#include "modules/curvedata/editor/CurveView.h"

#include <algorithm>
#include <cmath>

#include "curves/CurveKinds.h"

namespace zq::curvedata {

bool NearlyEqual(double A, double B) {
  // The absolute floor takes over below magnitude 1, so values near zero can still match; at 1e6
  // the tolerance is 1e-6.
  const double tol = std::max(1e-12 * std::min(std::fabs(A), std::fabs(B)), 1e-12);
  return std::fabs(A - B) <= tol;
}

TViewBox CurvesBox(std::initializer_list<const curves::TContinuumList*> Lists) {
  // The limits start inverted, so the first widen call replaces all four.
  TViewBox b{1e300, -1e300, 1e300, -1e300};
  auto widen = [&b](double x, double y) {
    b.MinX = std::min(b.MinX, x);
    b.MaxX = std::max(b.MaxX, x);
    b.MinY = std::min(b.MinY, y);
    b.MaxY = std::max(b.MaxY, y);
  };
  for (const curves::TContinuumList* list : Lists) {
    if (!list) continue;
    for (curves::TCustomContinuum* c : *list) {
      if (!c) continue;
      if (c->IsFullCircle()) {
        c->Refresh();
        auto* arc = static_cast<curves::TCircle*>(c->GetItem(1));
        const curves::TCurve* centre = c->GetItem(0);
        const double r = std::fabs(arc->Rad);
        widen(centre->X() - r, centre->Y() - r);
        widen(centre->X() + r, centre->Y() + r);
        continue;
      }
      for (int i = 0; i < c->Count(); ++i) widen(c->GetItem(i)->X(), c->GetItem(i)->Y());
    }
  }
  return b;
}

TViewBox FullViewBounds(const TViewBox& Box) {
  TViewBox b = Box;
  if (b.MinX > 1e29 || b.MinY > 1e29) return {-2, 2, -2, 2};
  if (NearlyEqual(b.MinX, b.MaxX)) {
    if (NearlyEqual(b.MinY, b.MaxY)) {
      b.MaxX = b.MinX + 10;
    } else {
      const double dy = b.SpanY();
      b.MinX -= dy;
      b.MaxX += dy;
    }
  }
  if (NearlyEqual(b.MinY, b.MaxY)) {
    // X may have been widened above. A single point (3, 4) arrives with X at 3..13, so it takes
    // the other branch with dx = 10 and Y becomes -6..14.
    if (NearlyEqual(b.MinX, b.MaxX)) {
      b.MaxY = b.MinY + 10;
    } else {
      const double dx = b.SpanX();
      b.MinY -= dx;
      b.MaxY += dx;
    }
  }
  return b;
}

TViewBox PlainFullViewRanges(const TViewBox& Bounds) {
  const double cx = (Bounds.MinX + Bounds.MaxX) / 2, cy = (Bounds.MinY + Bounds.MaxY) / 2;
  // Bounds 0..10 have centre 5 and half span 5.5, which gives -0.5..10.5.
  const double hx = Bounds.SpanX() / 2 * 1.1, hy = Bounds.SpanY() / 2 * 1.1;
  return {cx - hx, cx + hx, cy - hy, cy + hy};
}

double SamplingUnitsPerPixel(double SpanX, double ScaleX, double SpanY, double ScaleY) {
  const double ux = ScaleX != 0 ? SpanX / ScaleX : 0;
  const double uy = ScaleY != 0 ? SpanY / ScaleY : 0;
  double u = std::max(ux, uy);
  if (u == 0 || !std::isfinite(u)) u = 1;
  return u / 100000;
}

bool FunctionDragAllowed(const curves::TCustomContinuum& Curve, int Index, double X) {
  const int n = Curve.Count();
  if (n <= 1 || Index < 0 || Index >= n) return true;
  if (Index == 0) return X < Curve.GetItem(1)->X();
  if (Index == n - 1) return X > Curve.GetItem(n - 2)->X();
  // The two tests differ just when X lies between the neighbours, whichever way they run. With
  // neighbours 1 and 3, X = 2 gives true and false and is allowed; X = 3 gives true twice and is
  // refused.
  return (X >= Curve.GetItem(Index - 1)->X()) != (X >= Curve.GetItem(Index + 1)->X());
}

}  // namespace zq::curvedata
