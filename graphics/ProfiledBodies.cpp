// Profiled bodies, links and plates.

#include "graphics/ProfiledBodies.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/CubicSpline.h"
#include "curves/PlaneGeometry.h"
#include "graphics/MeshBuilders.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/MathFunc.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Turns a profile record into vertices, normals and faces by carrying a ring of profile points
// along an axis. BuildProfiledRecord picks the axis parameters, gathers the contours or loft
// splines, gets a frame per station from Frames, and then emits rings, quads, seams and lids.
// Links and plates first move the element to their first point and then pass a generated record
// down the same path. Both vertex checks come before the mesh is filled, and formulas are compiled
// only after the frames are done. Builders return true even when nothing is built, so an empty
// mesh is the sign of unusable input.
constexpr double Pi = std::numbers::pi;

// Process-wide latch: ReportLimit sets it and ResetProfiledLimitReport clears it.
std::atomic<bool> gLimitReported{false};

void ShowLimitWarning(const std::string& Name, int64_t Vertices) {
  std::string t = base::LocalisedStrings(61004);
  // Each value takes the first %s still in the text, so the text must name element, count and
  // limit in that order; a value that finds no placeholder is dropped.
  for (const std::string& v : {Name, std::to_string(Vertices), std::to_string(MaxProfiledVertices)})
    if (const size_t at = t.find("%s"); at != std::string::npos) t.replace(at, 2, v);
  base::ShowProgramMessage(t, base::mtWarning, {base::mbOK}, 0, false);
}

void ReportLimit(const TGraphicElement& E, int64_t Vertices) {
  // The exchange comes first, so the latch is spent even when no callback is set, and two
  // simultaneous callers cannot both report.
  if (!gLimitReported.exchange(true) && ProfiledLimitReport) ProfiledLimitReport(E.Name(), Vertices);
}

// The divisor of n evenly spaced values: a count below 2 spaces like 2.
double Steps(int64_t n) { return double(std::max<int64_t>(n, 2) - 1); }

// Turns v about the unit axis u by the angle a (right-handed).
TVector3 Turn(const TVector3& v, const TVector3& u, double a) { return numerics::AxisAngleMatrix(u, a) * v; }

// One station of the axis: the point, the tangent, the frame and the
// derivative of the normal along the axis.
struct TStation {
  // S is the axis parameter of the point; Sd is the one where derivatives are taken, and it
  // differs from S only at a repeated station.
  double S = 0, Sd = 0;
  TVector3 P{}, T{}, N{}, B{}, dN{};
};

// One ring point's profile values.
struct TRingPoint {
  // dpx and dpy run along the ring, gx and gy along the axis. The latter stay 0 for swept
  // profiles, whose ring is the same at every station.
  double px = 0, py = 0, dpx = 0, dpy = 0, gx = 0, gy = 0;
  // False stops the quad between this point and the next one.
  bool face = true;
};

TVector3 Axis(const IprfRec& Rec, int Order, double S, const TGraphicElement& E, int Index, const TAxisCurves& C) {
  double x = 0, y = 0, z = 0;
  GetAxisData(Rec, Order, S, x, y, z, &E, Index, C);
  return TVector3(x, y, z);
}

// The stations' axis points and frames.
std::vector<TStation> Frames(const IprfRec& Rec, const std::vector<double>& Params, const TGraphicElement& E,
                             const TAxisCurves& C) {
  const int ns = int(Params.size());
  std::vector<TStation> st(static_cast<size_t>(ns));
  TVector3 Tprev{};
  TVector3 stored[3]{};  // rows T, N, B of the first station, turned along
  for (int s = 1; s <= ns; ++s) {
    TStation& q = st[size_t(s - 1)];
    q.S = Params[size_t(s - 1)];
    q.P = Axis(Rec, 0, q.S, E, s - 1, C);
    const double prev = s > 1 ? Params[size_t(s - 2)] : std::nan("");
    q.Sd = q.S;
    // The second copy of a repeated parameter takes its direction from the stretch ahead, which
    // gives a sharp edge there. For 0, 1, 1, 3 the third station keeps S = 1 but gets Sd = (1 + 3)
    // / 2 = 2.
    if (s > 1 && s < ns && q.S == prev) q.Sd = (q.S + Params[size_t(s)]) / 2;
    // A repeat that could not be shifted, such as the last station of 0, 1, 1, has no stretch
    // ahead and gets a zero tangent.
    q.T = s > 1 && q.Sd == prev ? TVector3(0.0) : Axis(Rec, 1, q.Sd, E, s - 1, C);
    const TVector3 D = Axis(Rec, 2, q.Sd, E, s - 1, C);
    TVector3 N{};
    const bool rmf = Rec.DoNotRotateAboutTangent && Rec.AxisType != at3DPoints;
    if (Rec.AxisType == at3DPoints) {
      N = TVector3(0, 0, -1);
    } else if (rmf) {
      // Unit length is needed here because the turning angle below is read from the length of a
      // cross product of two tangents.
      q.T.Normalize();
      const TVector3& T = q.T;
      if (s == 1) {
        // The starting normal is seeded from a coordinate axis that cannot be parallel to the
        // tangent: z when the tangent leans mostly along x, otherwise x. Tangent (1, 0, 0) gives
        // (0, 0, 1).
        const bool xMost = std::fabs(T[1]) >= std::fabs(T[2]) && std::fabs(T[1]) >= std::fabs(T[3]);
        N = xMost ? TVector3(0, 0, 1) : TVector3(1, 0, 0);
        // Removing the part along T makes the seed perpendicular to the tangent.
        N = (N - T * (T * N)).Normalized();
      } else {
        // A zero tangent at either station gives no turning axis, so the carried frame stays as it
        // was.
        if (Tprev.abs() > 0 && T.abs() > 0) {
          TVector3 u = Tprev ^ T;
          // For unit tangents the length of the cross product is the sine of the angle between
          // them; 0 means parallel, with nothing to turn.
          const double sigma = u.Normalize();
          if (sigma > 0) {
            // Rounding can push the sine just above 1, where asin would return NaN.
            const double a = std::asin(std::min(sigma, 1.0));
            // All three rows turn about the same axis by the same angle, so they stay
            // perpendicular to each other and no twist about the tangent is added.
            for (TVector3& r : stored) r = Turn(r, u, a);
          }
        }
        N = stored[1];
      }
      Tprev = T;
    } else {
      // This is the tangent's xz part turned by a right angle, so its product with T is T3*T1 -
      // T1*T3 = 0. Tangent (1, 0, 0) gives (0, 0, -1).
      N = TVector3(q.T[3], 0, -q.T[1]);
    }
    // L keeps the length before normalising, because the derivative of the normal below divides by
    // it.
    double L = N.Normalize();
    // A tangent along y leaves no xz part. A fixed normal stands in, and L = 1 avoids a division
    // by zero.
    if (L == 0) {
      L = 1;
      N = TVector3(-1, 0, 0);
    }
    const TVector3 Dp(D[3], 0, -D[1]);
    // Derivative of a normalised vector: the part of Dp along N only changes the length, so it is
    // removed, and the rest is divided by the old length.
    q.dN = (Dp - N * (Dp * N)) * (1 / L);
    TVector3 B{};
    if (Rec.AxisType == at3DPoints) {
      // The binormal is kept horizontal and the normal is derived from it. Tangent (1, 0, 0) gives
      // B = (0, 1, 0) and N = (0, 0, -1).
      B = TVector3(-q.T[2], q.T[1], 0);
      N = (B ^ q.T).Normalized();
      q.dN = N;
    } else if (rmf && s > 1) {
      B = stored[2];
    } else {
      B = (N ^ q.T).Normalized();
      // Reverse keeps the raw cross product, which mirrors the profile's x direction. With N = (0,
      // 0, -1) and T = (1, 0, 0), B is (0, 1, 0) normally and (0, -1, 0) when reversed.
      if (!Rec.Reverse) B = -B;
      // The frame is stored before the record's own rotation is applied, so those angles do not
      // add up from station to station.
      if (rmf) stored[0] = q.T, stored[1] = N, stored[2] = B;
    }
    // The angles are used only when there is exactly one per station; a list of another length is
    // ignored.
    if (Rec.Rotation.size() == size_t(ns)) {
      const TVector3 u = q.T.Normalized();
      const double a = Rec.Rotation[size_t(s - 1)];
      N = Turn(N, u, a);
      B = Turn(B, u, a);
    }
    q.N = N;
    q.B = B;
  }
  return st;
}

// Natural-end cubic spline through (X, Y); null for fewer than 2 points.
std::unique_ptr<curves::TCubicSpline> Spline(std::vector<double>& X, std::vector<double>& Y) {
  // X and Y are handed on as writable pointers, which is why callers give each spline its own copy
  // of the positions.
  if (X.size() < 2) return nullptr;
  return std::make_unique<curves::TCubicSpline>(int(X.size()), numerics::VectRPtr(X.data()),
                                                numerics::VectRPtr(Y.data()), 0, 0, 2,
                                                curves::TCubicSpline::FirstNode, 0, 2,
                                                curves::TCubicSpline::LastNode, 0);
}

// The loft's profile splines: x_j(u), y_j(u) of every sample point j.
struct TLoft {
  // One spline per sample point, running across the profiles. With a single profile they are null,
  // and SplineAt then reads 0.
  std::vector<std::unique_ptr<curves::TCubicSpline>> X, Y;
  std::vector<double> Positions;
  bool Smoothing = false;
  int m = 0;
};

// Samples the same number of points on every profile and splines point j through all profiles over
// the axis range S0 to S1. False means there is nothing to loft.
bool PrepareLoft(const IprfRec& Rec, double S0, double S1, TLoft& L) {
  curves::TContinuumList& plot = *Rec.Plot;
  const int n = plot.Count();
  if (n == 0) return false;
  numerics::TDoubleMatrix mp;
  L.m = plot.GetPointsToSkin(Rec.ProfileDiscret, mp, L.Smoothing);
  if (L.m <= 0) return false;
  std::vector<int> profiles;
  for (int c = 0; c < n; ++c) profiles.push_back(c);
  // Without smoothing the last profile is entered twice, so it also holds over a final stretch of
  // the axis. Three profiles become 0, 1, 2, 2.
  if (!L.Smoothing) profiles.push_back(n - 1);
  const int N = int(profiles.size());
  std::vector<double>& u = L.Positions;
  u.assign(size_t(N), 0);
  for (int k = 0; k < N; ++k) u[size_t(k)] = plot.GetItem(profiles[size_t(k)])->Parameter();
  // Repeated positions cannot serve as spline nodes, so all are replaced by their ordinal numbers.
  // The doubled last profile always leads here: 0, 1, 2, 2 is placed at 0, 1, 2, 3.
  bool repeated = false;
  for (int k = 1; k < N; ++k) repeated = repeated || u[size_t(k)] == u[size_t(k - 1)];
  if (repeated)
    for (int k = 0; k < N; ++k) u[size_t(k)] = k;
  const double u0 = u.front(), u1 = u.back();
  // Stretches the positions onto the axis range: 0, 1, 2, 3 over 0 to 6 become 0, 2, 4, 6. When
  // all positions are equal there is no range to divide by, and they become 0.
  for (double& v : u) v = u1 != u0 ? S0 + (v - u0) / (u1 - u0) * (S1 - S0) : 0;
  for (int j = 0; j < L.m; ++j) {
    std::vector<double> xs(static_cast<size_t>(N)), ys(static_cast<size_t>(N));
    for (int k = 0; k < N; ++k) {
      const int c = profiles[size_t(k)];
      const numerics::TDoubleArray& row = mp[size_t(c)];
      // A profile with fewer parameters than m is read at parameter 0 for the missing ones.
      const double t = size_t(j) < row.size() ? row[size_t(j)] : 0;
      double x = 0, y = 0;
      plot.GetItem(c)->Derivations(0, t, x, y);
      xs[size_t(k)] = x * Rec.ProfileScaleX;
      ys[size_t(k)] = y * Rec.ProfileScaleY;
    }
    std::vector<double> us = u;
    L.X.push_back(Spline(us, xs));
    us = u;
    L.Y.push_back(Spline(us, ys));
  }
  return true;
}

double SplineAt(const std::unique_ptr<curves::TCubicSpline>& S, double X, int Order) { return S ? S->_(X, Order) : 0; }

// The loft's ring at station q.
std::vector<TRingPoint> LoftRing(const IprfRec& Rec, TLoft& L, const TStation& q) {
  const int m = L.m;
  std::vector<TRingPoint> r(static_cast<size_t>(m));
  // Chord length from the first ring point, used as the parameter of the ring's own splines.
  std::vector<double> a(size_t(m), 0);
  for (int j = 0; j < m; ++j) {
    r[size_t(j)].px = SplineAt(L.X[size_t(j)], q.S, 0);
    r[size_t(j)].py = SplineAt(L.Y[size_t(j)], q.S, 0);
    r[size_t(j)].gx = SplineAt(L.X[size_t(j)], q.Sd, 1);
    r[size_t(j)].gy = SplineAt(L.Y[size_t(j)], q.Sd, 1);
    if (j > 0)
      a[size_t(j)] = a[size_t(j - 1)] + std::hypot(r[size_t(j)].px - r[size_t(j - 1)].px,
                                                   r[size_t(j)].py - r[size_t(j - 1)].py);
  }
  // The ring's own splines over its distinct chordal positions.
  std::vector<double> ax, xs, ys;
  // Coincident points share a chordal position; only the first is kept, so the spline nodes
  // increase strictly.
  for (int j = 0; j < m; ++j)
    if (ax.empty() || a[size_t(j)] != ax.back()) {
      ax.push_back(a[size_t(j)]);
      xs.push_back(r[size_t(j)].px);
      ys.push_back(r[size_t(j)].py);
    }
  std::vector<double> ax2 = ax;
  auto sx = Spline(ax, xs);
  auto sy = Spline(ax2, ys);
  for (int j = 0; j < m; ++j) {
    double at = a[size_t(j)];
    const bool same = j > 0 && a[size_t(j)] == a[size_t(j - 1)];
    // The second of two coincident points takes its derivative halfway to the next point, so a
    // corner gets a direction for each side. For positions 0, 1, 1, 3 the third point is read at
    // 2.
    if (same && j + 1 < m) at = (a[size_t(j)] + a[size_t(j + 1)]) / 2;
    // With no later distinct position the derivative stays 0.
    if (same && (j + 1 >= m || at == a[size_t(j - 1)])) continue;
    r[size_t(j)].dpx = SplineAt(sx, at, 1) * Rec.ProfileScaleX;
    r[size_t(j)].dpy = SplineAt(sy, at, 1) * Rec.ProfileScaleY;
  }
  return r;
}

// Indexes count from 1. Normals can reuse the vertex indexes because the builder pushes one normal
// for each vertex, in the same order.
DpolyRec Quad(int32_t a, int32_t b, int32_t c, int32_t d, bool Normals) {
  DpolyRec f;
  f.seite = 1;
  f.d_apntp = {a, b, c, d};
  f.d_npntp = 4;
  if (Normals) f.NormIndxs = f.d_apntp;
  return f;
}

// The lid over the recorded contours (start, count); End walks them back.
DpolyRec Lid(const std::vector<std::pair<int32_t, int32_t>>& Pairs, const std::vector<TVector3>& V,
             const TVector3& Normal, bool End) {
  DpolyRec f;
  f.seite = 1;
  f.PolyOptions = TPolyOptions{poTesselator};
  f.EdgeCallList = 0;
  // This counts contours, not entries: each contour adds two entries, its start and its signed
  // count.
  f.d_npntp = int32_t(Pairs.size());
  for (size_t k = 0; k < Pairs.size(); ++k) {
    auto [start, count] = Pairs[k];
    // Compares the gap between the first and last points with the distance of their midpoint from
    // the origin, to decide whether the last point merely closes the contour and is left out.
    if (start + count > 0 && count > 0) {
      const TVector3& a = V[size_t(start)];
      const TVector3& b = V[size_t(start + count - 1)];
      if (numerics::RelativeDifference((a - b).abs(), ((a + b) * 0.5).abs()) > 0.999) --count;
    }
    // The centre is the mean of the first contour alone; later contours do not shift it.
    if (k == 0) {
      TVector3 c{};
      for (int32_t i = 0; i < count; ++i) c += V[size_t(start + i)];
      f.geocentr = count > 1 ? c * (1.0 / count) : c;
    }
    f.d_apntp.push_back(start);
    f.d_apntp.push_back(End ? -count : count);
  }
  f.normvect = Normal;
  return f;
}

// Null when the record has no curve or its object is of another type.
model::TZQCurve* CurveOf(const IprfRec& Rec) { return dynamic_cast<model::TZQCurve*>(Rec.Curve); }

// The sample positions of the user axis and the station parameters.
bool StationParameters(const IprfRec& Rec, bool Flat, bool UserProfile, std::vector<double>& Params,
                       const TAxisCurves& C) {
  Params.clear();
  if (Rec.AxisType == atUser) {
    numerics::TDoubleArray buf;
    const int n = Rec.AxisPlot && Rec.AxisPlot->Count() >= 2
                      ? Rec.AxisPlot->OptimizePoints(Rec.AxisDiscret, buf, true)
                      : 0;
    // The returned count is held between 0 and the buffer's size before it is used as a range.
    Params.assign(buf.begin(), buf.begin() + std::min<size_t>(size_t(std::max(n, 0)), buf.size()));
    return !Params.empty();
  }
  int64_t ns = std::max<int64_t>(Rec.AxisDiscret, 0);
  // All stations of a flat body coincide, so a plane contour needs just one ring.
  if (Flat && UserProfile) ns = std::min<int64_t>(ns, 1);
  Params.resize(size_t(ns));
  double lo = 0, hi = 2 * Pi;
  if (Rec.AxisType == atParametric) {
    lo = Rec.ParAxisPmin, hi = Rec.ParAxisPmax;
  } else if (Rec.AxisType == atCurve3D) {
    model::TZQCurve* k = CurveOf(Rec);
    lo = hi = 0;
    if (k && C.Curve) {
      try {
        lo = k->PMin(), hi = k->PMax();
      } catch (...) {
        // A curve that cannot give its range puts all stations at parameter 0 instead of failing
        // the build.
        lo = hi = 0;
      }
    }
  }
  // Both ends are included: 5 stations over 0 to 2 Pi step by 2 Pi / 4. A single station sits at
  // lo, since Steps never returns less than 1.
  for (int64_t s = 0; s < ns; ++s) Params[size_t(s)] = Flat ? 0 : lo + double(s) * (hi - lo) / Steps(ns);
  return true;
}

}  // namespace

std::function<void(const std::string& ElementName, int64_t Vertices)> ProfiledLimitReport = ShowLimitWarning;

void ResetProfiledLimitReport() { gLimitReported = false; }

void ProfilePoint(const IprfRec& Rec, int Order, double t, int Contour, double& x, double& y,
                  const TProfileFormulas& Formulas) {
  // These zeros are the result for an invalid contour, for missing formulas and for a loft.
  x = y = 0;
  switch (Rec.ProfileType) {
    case ptTube:
      if (Order == 0) {
        x = Rec.ProfileScaleX * std::cos(t);
        // The builder subtracts N times y, so the minus sign puts t = Pi / 2 at P + N *
        // ProfileScaleY.
        y = -Rec.ProfileScaleY * std::sin(t);
      } else {
        x = -std::sin(t);
        y = -std::cos(t);
      }
      break;
    case ptUser2D:
      if (Rec.Plot && Contour >= 0 && Contour < Rec.Plot->Count()) {
        Rec.Plot->GetItem(Contour)->Derivations(Order == 0 ? 0 : 1, t, x, y);
        x *= Rec.ProfileScaleX;
        y *= Rec.ProfileScaleY;
      }
      break;
    case ptParametric: {
      if (!Formulas.List || !Formulas.Argument) return;
      auto at = [&](double p, double& px, double& py) {
        *Formulas.Argument = p;
        // The parameter goes to the parser's variable and to the model's shared argument, and both
        // must be set before either formula is evaluated.
        model::ArgumentP = p;
        px = Formulas.List->GetEvaluate(0);
        py = Formulas.List->GetEvaluate(1);
      };
      if (Order == 0) {
        at(t, x, y);
      } else {
        // Step of the central difference, proportional to t; at t = 0 a fixed step prevents a
        // division by zero. For t = 2 it is 0.002; for negative t it is negative too, and the
        // quotient keeps its sign.
        const double h = t == 0 ? 0.001 : 0.001 * t;
        double x1 = 0, y1 = 0, x0 = 0, y0 = 0;
        at(t + h, x1, y1);
        at(t - h, x0, y0);
        x = (x1 - x0) / (2 * h);
        y = (y1 - y0) / (2 * h);
      }
      x *= Rec.ProfileScaleX;
      y *= Rec.ProfileScaleY;
      break;
    }
    // Loft rings come from LoftRing, which needs the station as well.
    case ptUser3D: break;
  }
}

bool BuildProfiledRecord(TGraphicElement& E, IprfRec& Rec, DsplRec& Mesh, std::vector<TVector3>& Local) {
  // The plot list is required for every profile type, the tube included.
  if (!Rec.Plot) return true;
  model::TZQCustomObject* owner = E.GetElOwner();
  model::TIdentifierList* idents = owner ? owner->IdentifierList.get() : nullptr;
  try {
    // Symbolic node coordinates are evaluated before any contour or axis is sampled, since the
    // sampling below reads their numbers.
    if (owner && Rec.Plot->Symbolic())
      for (int c = 0; c < Rec.Plot->Count(); ++c) model::ComputeSymbolicContinuum(idents, *Rec.Plot->GetItem(c));
    if (owner && Rec.AxisType == atUser && Rec.AxisPlot && Rec.AxisPlot->Symbolic())
      model::ComputeSymbolicContinuum(idents, *Rec.AxisPlot);
  } catch (...) {
    // a node text that cannot be evaluated keeps its number
  }

  TAxisCurves curves;
  curves.AxisPlot = Rec.AxisPlot.get();
  if (model::TZQCurve* k = CurveOf(Rec)) {
    curves.Curve = [k](double P, TVector3& r, TVector3& d1, TVector3& d2) {
      k->GetCurvePointsAndDerivs(P, true, true, r, d1, d2);
    };
    curves.CurveLength = k->PMax();
  }
  if (Rec.AxisType == atCurve3D && !curves.Curve) return true;

  // A line axis scaled to zero length collapses the body to a plane figure.
  const bool flat = Rec.AxisType == atLine && Rec.AxisScaleX == 0;
  const bool loft = Rec.ProfileType == ptUser3D;
  const bool user = Rec.ProfileType == ptUser2D;
  // Refuse counts past the limit before anything is allocated for them.
  const int64_t nsAsked = Rec.AxisType == atUser ? 1 : flat && user ? std::min<int64_t>(Rec.AxisDiscret, 1)
                                                                     : std::max<int64_t>(Rec.AxisDiscret, 0);
  if (const int64_t asked = nsAsked * std::max<int64_t>(Rec.ProfileDiscret, 0); asked > MaxProfiledVertices) {
    ReportLimit(E, asked);
    return true;
  }
  std::vector<double> params;
  try {
    if (!StationParameters(Rec, flat, user, params, curves)) return true;
  } catch (...) {
    return true;
  }

  // Contours: the ring parameters of each (empty for the loft).
  struct TContour {
    std::vector<double> t;
    bool reversed = false;
    int index = 0;
  };
  std::vector<TContour> contours;
  TLoft lf;
  if (loft) {
    // The loft's profiles are spread over the same parameter range that the stations cover.
    double S0 = 0, S1 = 2 * Pi;
    if (Rec.AxisType == atUser) S0 = 0, S1 = params.empty() ? 1 : params.back();
    else if (Rec.AxisType == atParametric) S0 = Rec.ParAxisPmin, S1 = Rec.ParAxisPmax;
    else if (Rec.AxisType == atCurve3D) S0 = params.empty() ? 0 : params.front(), S1 = params.empty() ? 0 : params.back();
    try {
      if (!PrepareLoft(Rec, S0, S1, lf)) return true;
    } catch (...) {
      return true;
    }
    // An unsmoothed loft on a line puts its stations at the profiles and doubles the inner ones:
    // 0, 2, 4, 6 becomes 0, 2, 2, 4, 4, 6. Frames then gives each second copy the derivatives of
    // the following stretch. AxisDiscret no longer sets the station count.
    if (!lf.Smoothing && Rec.AxisType == atLine) {
      params.clear();
      const auto& u = lf.Positions;
      for (size_t k = 0; k < u.size(); ++k) {
        params.push_back(u[k]);
        if (k > 0 && k + 1 < u.size()) params.push_back(u[k]);
      }
    }
    // Only the length matters: the zeros let the counting and ring loops treat the loft like any
    // other contour.
    contours.push_back({std::vector<double>(size_t(lf.m)), false, 0});
  } else if (user) {
    numerics::TIntArray index;
    numerics::TDoubleMatrix rows;
    Rec.Plot->OptimizePoints(Rec.ProfileDiscret, index, rows);
    const int F = Rec.Plot->Count();
    std::vector<std::vector<double>> xs(static_cast<size_t>(F)), ys(static_cast<size_t>(F));
    for (int c = 0; c < F; ++c) {
      TContour k;
      k.index = c;
      const int n = std::min<int>(index[size_t(c)], int(rows[size_t(c)].size()));
      k.t.assign(rows[size_t(c)].begin(), rows[size_t(c)].begin() + std::max(n, 0));
      for (double t : k.t) {
        double x = 0, y = 0;
        Rec.Plot->GetItem(c)->Derivations(0, t, x, y);
        xs[size_t(c)].push_back(x);
        ys[size_t(c)].push_back(y);
      }
      contours.push_back(std::move(k));
    }
    numerics::TIntArray counts(static_cast<size_t>(F));
    std::vector<const double*> px(static_cast<size_t>(F)), py(static_cast<size_t>(F));
    // The pointers are taken only after all points are in, because push_back may move the storage.
    for (int c = 0; c < F; ++c) {
      counts[size_t(c)] = int32_t(xs[size_t(c)].size());
      px[size_t(c)] = xs[size_t(c)].data();
      py[size_t(c)] = ys[size_t(c)].data();
    }
    const numerics::TIntArray flags = curves::ContourNestingFlags(counts, px, py);
    // A contour flagged 0 runs backwards through its parameters, which flips the winding of its
    // quads. The reversed mark later flips its normals to match.
    for (int c = 0; c < F; ++c)
      if (flags[size_t(c)] == 0) {
        std::reverse(contours[size_t(c)].t.begin(), contours[size_t(c)].t.end());
        contours[size_t(c)].reversed = true;
      }
  } else {
    const int64_t m = std::max<int64_t>(Rec.ProfileDiscret, 0);
    TContour k;
    k.t.resize(size_t(m));
    for (int64_t i = 0; i < m; ++i)
      k.t[size_t(i)] = Rec.ProfileType == ptParametric
                           ? Rec.ParProfPmin + double(i) * (Rec.ParProfPmax - Rec.ParProfPmin) / Steps(m)
                           : double(i) * 2 * Pi / Steps(m);
    contours.push_back(std::move(k));
  }

  // The vertex count, in 64 bits.
  const int64_t ns = int64_t(params.size());
  int64_t total = 0;
  // Zero covers both no stations and no ring points.
  for (const TContour& k : contours) total += ns * int64_t(k.t.size());
  if (total == 0) return true;
  if (total > MaxProfiledVertices) {
    ReportLimit(E, total);
    return true;
  }

  std::vector<TStation> st;
  try {
    st = Frames(Rec, params, E, curves);
  } catch (...) {
    return true;
  }

  // The parametric profile's formulas, compiled after the axis, which may
  // use the parser itself.
  TParserUse scope;
  // The parser reads p through its address, so p must outlive the compiled list; being declared
  // first, it is destroyed after it.
  double p = 0;
  expr::TEvaluatorList list;
  if (owner && owner->IdentifierList) {
    // The handlers must be in place before AddFormula, so that formulas can refer to the owner's
    // identifiers and variables.
    expr::GlobalParser->OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
    expr::GlobalParser->OnGetVariableReference = owner->VariableReferenceHandler();
  }
  expr::GlobalParser->AddVariable("p", &p);
  TProfileFormulas formulas;
  if (Rec.ProfileType == ptParametric) {
    for (const std::string& f : Rec.ParamProfile) {
      try {
        list.AddFormula(f);
      } catch (...) {
        // a formula that does not compile gives 0
      }
    }
    formulas = {&list, &p};
  }

  try {
    Local.reserve(size_t(total));
    Mesh.Normals.reserve(size_t(total));
    // Upper bound on faces: one quad per vertex, one seam per contour and station, and two lids.
    Mesh.apoly.reserve(size_t(total + ns * int64_t(contours.size()) + 2));
    std::vector<std::pair<int32_t, int32_t>> startLid, endLid;
    TVector3 startNormal{}, endNormal{};
    for (const TContour& k : contours) {
      const int m = int(k.t.size());
      if (m == 0) continue;
      // The ring's profile values of the swept kinds, the same at every station.
      std::vector<TRingPoint> ring(static_cast<size_t>(m));
      // A swept ring does not depend on the station, so it is evaluated once per contour.
      if (!loft)
        for (int i = 0; i < m; ++i) {
          TRingPoint& r = ring[size_t(i)];
          const double t = k.t[size_t(i)];
          ProfilePoint(Rec, 0, t, k.index, r.px, r.py, formulas);
          double ts = t;
          // A corner is a repeated parameter, and each copy takes its derivative slightly to its
          // own side. For 0, 1, 1, 3 the copies are read at 0.99 and 1.02, giving two normals at
          // one point.
          if (user && i > 0 && i + 1 < m) {
            if (t == k.t[size_t(i - 1)]) ts = t + (k.t[size_t(i + 1)] - t) * 0.01;
            else if (t == k.t[size_t(i + 1)]) ts = t + (k.t[size_t(i - 1)] - t) * 0.01;
          }
          ProfilePoint(Rec, 1, ts, k.index, r.dpx, r.dpy, formulas);
          // When the shift was not possible, as for a contour starting 0, 0, the two points still
          // coincide and no quad is made between them.
          r.face = !(user && i + 1 < m && ts == k.t[size_t(i + 1)]);
        }
      for (int64_t s = 1; s <= ns; ++s) {
        const TStation& q = st[size_t(s - 1)];
        if (loft) ring = LoftRing(Rec, lf, q);
        // Lids take a start counted from 0, unlike the quads, which count from 1.
        const int32_t before = int32_t(Local.size());
        if (Rec.Lids && s == 1) {
          // The start lid faces against the direction of travel, the end lid along it.
          startNormal = (q.T * -1.0).Normalized();
          startLid.push_back({before, m});
        }
        if (Rec.Lids && s == ns) {
          endNormal = q.T.Normalized();
          endLid.push_back({before, m});
        }
        for (int i = 1; i <= m; ++i) {
          const TRingPoint& r = ring[size_t(i - 1)];
          Local.push_back(q.P - q.N * r.py + q.B * r.px);
          // Ring direction in space, mapped through the frame in the same way as the point itself.
          const TVector3 R = q.B * r.dpx - q.N * r.dpy;
          // Direction along the axis: the tangent plus the effect of the turning normal and, for a
          // loft, of the changing profile. A frame that does not turn about the tangent uses the
          // tangent alone.
          const TVector3 A = Rec.DoNotRotateAboutTangent ? q.T : q.T - q.dN * r.py - q.N * r.gy + q.B * r.gx;
          // Derivatives still follow increasing t on a reversed contour, so the factors are
          // swapped there to agree with its flipped winding.
          Mesh.Normals.push_back((k.reversed ? R ^ A : A ^ R).Normalized());
          const int32_t c = int32_t(Local.size());
          // The next ring starts m vertices later and need not be stored yet. With m = 5 the first
          // quad is 6, 7, 2, 1.
          if (s < ns && i < m && r.face) Mesh.apoly.push_back(Quad(c + m, c + m + 1, c + 1, c, true));
        }
        if (Rec.Lids && s < ns) {
          const int32_t c = int32_t(Local.size());
          // The seam joins the ring's last point to its first: with m = 5 the first seam is 5, 10,
          // 6, 1. It carries no normal indexes.
          Mesh.apoly.push_back(Quad(c, c + m, c + 1, c - m + 1, false));
        }
      }
    }
    // Lids come after all contours, so that one face holds them together.
    if (Rec.Lids && !startLid.empty()) Mesh.apoly.push_back(Lid(startLid, Local, startNormal, false));
    // A flat body has coinciding ends, so one lid covers it.
    if (Rec.Lids && !endLid.empty() && !flat) Mesh.apoly.push_back(Lid(endLid, Local, endNormal, true));
  } catch (...) {
    // an evaluation that fails ends the body where it is
  }
  // Counts come from what was stored, so they agree with the arrays even when the loop ended
  // early.
  Mesh.npnt = int32_t(Local.size());
  Mesh.cNormals = int32_t(Mesh.Normals.size());
  Mesh.npoly = int32_t(Mesh.apoly.size());
  return true;
}

// An element holding another kind of record leaves the mesh untouched.
bool BuildProfiled(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IprfRec>(&E.inpelem);
  return r ? BuildProfiledRecord(E, *r, Mesh, Local) : true;
}

namespace {

// Sets the element's position aside and places the element at its first
// point Q1 turned by A01 within that position; the rebuild puts the stored
// position back.
void PlaceAtFirstPoint(TGraphicElement& E, const TVector3& Q1, const TMatrix3& A01) {
  if (!E.ElementPosition) E.ElementPosition = std::make_unique<model::TSymbolicPosition>(E.GetElOwner());
  // Position and orientation are read before the move below, which leaves ElementPosition null.
  const TVector3 p0 = E.ElementPosition->Position();
  const TMatrix3 o0 = E.ElementPosition->Orientation();
  // A position already set aside is kept, not overwritten.
  if (!E.StoreElementPosition) E.StoreElementPosition = std::move(E.ElementPosition);
  auto pos = std::make_unique<model::TSymbolicPosition>(E.GetElOwner());
  pos->SetMode(model::spDirect);
  // Q1 is given in the element's own axes, so it is turned by o0 before being added. With p0 = (1,
  // 0, 0), no rotation and Q1 = (0, 2, 0) the element lands at (1, 2, 0).
  pos->SetPosition(p0 + o0 * Q1);
  pos->SetOrientation(o0 * A01);
  E.ElementPosition = std::move(pos);
}

bool BuildGenerated(TGraphicElement& E, TGeneratedProfile& G, DsplRec& Mesh, std::vector<TVector3>& Local) {
  G.Rec.Plot = std::make_shared<curves::TContinuumList>();
  // The list takes over the released contour. Without one the list stays empty, and the build ends
  // with no vertices.
  if (G.Plot) G.Rec.Plot->Add(G.Plot.release());
  E.fGLVisibleSide = vsBoth;
  return BuildProfiledRecord(E, G.Rec, Mesh, Local);
}

}  // namespace

bool BuildLink(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<ILinkRec>(&E.inpelem);
  if (!r) return true;
  try {
    // The matrix and the first point are both worked out before the element is moved.
    const TMatrix3 A01 = LinkA01Matrix(*r, &E);
    PlaceAtFirstPoint(E, LinkPoint(*r, &E, 1), A01);
    auto g = GenerateLinkProfile(*r, &E);
    return BuildGenerated(E, *g, Mesh, Local);
  } catch (...) {
    // If the profile fails after the placement, the element stays moved, with its former position
    // kept in StoreElementPosition.
    return true;
  }
}

bool BuildPlate(TGraphicElement& E, DsplRec& Mesh, std::vector<TVector3>& Local) {
  auto* r = std::get_if<IPlateRec>(&E.inpelem);
  if (!r) return true;
  try {
    TPlateValues v;
    // One refresh supplies the values for both the placement and the profile, so the two agree.
    RefreshPlateValues(*r, &E, v);
    PlaceAtFirstPoint(E, v.NumPoints[0], v.A01);
    auto g = GeneratePlateProfile(v);
    return BuildGenerated(E, *g, Mesh, Local);
  } catch (...) {
    return true;
  }
}

}  // namespace zq::graphics
