/*
 * Computes the two wall faces and the centre line of a shell profile. It builds its own curve from
 * the points' coordinates, so the node kinds of the profile's curve play no part, and walks it at
 * even parameter steps, offsetting each station along the normal by half the local thickness. The
 * checks that can fail come before the arrays are sized, so a refusal leaves the outline empty.
 */
#include "modules/ancf/params/ShellProfileOutline.h"

#include <algorithm>
#include <cmath>

#include "curves/CurveKinds.h"
#include "modules/ancf/params/ShellProfile.h"

namespace zq::modules::ancf {

namespace {

// Two parameters are the same within the relative tolerance 1e-12 (at least
// 1e-12 absolute).
bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

}  // namespace

bool ComputeProfileOutline(const TShellProfile& Profile, TProfileOutline& Outline) {
  Outline = {};
  const int n = Profile.Count();
  if (n < 2) return false;
  curves::TCustomContinuum c;
  for (int i = 0; i < n; ++i) {
    const TShellPoint* p = Profile.Items(i);
    if (i == 0)
      c.Add(new curves::TLine(p->X(), p->Y()));
    else
      c.Add(new curves::TSpline2(p->X(), p->Y()));
  }
  for (int i = 1; i < n; ++i) {
    const TShellPoint* a = Profile.Items(i - 1);
    const TShellPoint* b = Profile.Items(i);
    if (SameValue(a->X(), b->X()) && SameValue(a->Y(), b->Y())) return false;
  }
  c.Refresh();
  const double L = c.GetParamLength();
  if (!(L > 0) || !std::isfinite(L)) return false;
  for (int k = 1; k < n; ++k)
    if (!(c.GetItem(k)->Par2() > c.GetItem(k)->Par1())) return false;

  // 100 stations leave 99 gaps, so the last one, i = 99, falls at the curve's end.
  const double a = L / 99;
  Outline.X.assign(201, 0.f);
  Outline.Y.assign(201, 0.f);
  Outline.CentreX.assign(100, 0.f);
  Outline.CentreY.assign(100, 0.f);
  int k = 1;
  for (int i = 0; i <= 99; ++i) {
    const double s = a * i;
    double x = 0, y = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
    c.DerivationsEx(s, x, y, dx, dy, ddx, ddy);
    while (k < n - 1 && s > c.GetItem(k)->Par2() && !SameValue(s, c.GetItem(k)->Par2())) ++k;
    const double s0 = c.GetItem(k)->Par1(), s1 = c.GetItem(k)->Par2();
    const double h0 = Profile.Items(k - 1)->h, h1 = Profile.Items(k)->h;
    const double h = (s - s0) * (h1 - h0) / (s1 - s0) + h0;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The unit normal is (nx, -ny). Where the curve runs along +x, nx is 0 and ny is 1, so a
    // thickness of 0.01 puts the faces at y - 0.005 and y + 0.005.
    const double nx = len > 0 ? dy / len : 0, ny = len > 0 ? dx / len : 0;
    Outline.X[size_t(i)] = float(x + h / 2 * nx);
    Outline.Y[size_t(i)] = float(y - h / 2 * ny);
    // The second face fills backwards, from 199 for station 0 down to 100 for station 99, so the
    // points run round the wall in one loop.
    Outline.X[size_t(199 - i)] = float(x - h / 2 * nx);
    Outline.Y[size_t(199 - i)] = float(y + h / 2 * ny);
    Outline.CentreX[size_t(i)] = float(x);
    Outline.CentreY[size_t(i)] = float(y);
  }
  Outline.X[200] = Outline.X[0];
  Outline.Y[200] = Outline.Y[0];
  return true;
}

}  // namespace zq::modules::ancf
