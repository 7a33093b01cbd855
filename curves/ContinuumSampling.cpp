// Turning a continuum into points: sample sets that put few points on
// straight segments and the rest on curved runs, polygons of equal chords,
// points at steps, flat point lists, and the chamfer ("facet") around a
// closed section. Positions are parameter coordinates evaluated with
// Derivations.

#include <algorithm>
#include <cmath>
#include <vector>

#include "curves/Continuum.h"
#include "numerics/MathFunc.h"
#include "numerics/ScalarRootFinder.h"

namespace zq::curves {

using numerics::TDoubleArray;
using numerics::TMatrix2;
using numerics::TVector2;

namespace {

constexpr double kPi = 3.141592653589793;

// A run of curved segments: its start and end parameter coordinates.
struct TRun {
  double Start = 0, End = 0;
};

// Appends values to a buffer of Required places, dropping those beyond.
struct TBoundedAppend {
  TDoubleArray& Buffer;
  int Required;
  int Count = 0;
  void operator()(double v) {
    if (Count < Required) Buffer[size_t(Count++)] = v;
  }
};

}  // namespace

// Places the corners, line ends and run starts first and shares the rest among the curved runs by
// their parameter length. The second pass repeats the branches of the first, so both must be
// changed together. Fewer than 2 items give 0 and an empty buffer.
int TCustomContinuum::OptimizePoints(int Required, TDoubleArray& PointsBuffer, bool aDuplicatePoints) {
  if (FModified) Refresh();
  const int n = Count();
  if (n < 2) {
    PointsBuffer.clear();
    return 0;
  }
  // First pass: the fixed points and the runs.
  std::vector<TRun> Runs;
  double a = Get(1)->s1, L = 0;
  int fixed = 0;
  bool open = false;
  auto CloseRun = [&]() {
    if (!open) return;
    Runs.back().End = a;
    L += a - Runs.back().Start;
    open = false;
  };
  auto OpenRun = [&]() {
    Runs.push_back({a, a});
    open = true;
  };
  for (int k = 1; k < n; ++k) {
    TCurve* c = Get(k);
    const bool Corner = !Get(k - 1)->FSmooth;
    if (c->Is<TLine>()) {
      CloseRun();
      // Two lines in a row meet in a corner even if the node is smooth. A closed square of four
      // lines gets 8 values with aDuplicatePoints and 5 without.
      if (k > 1 && (Corner || Get(k - 1)->Is<TLine>()) && aDuplicatePoints) ++fixed;
      ++fixed;
    } else if (!Corner) {
      if (!open) {
        OpenRun();
        ++fixed;
      }
    } else {
      CloseRun();
      fixed += aDuplicatePoints ? 2 : 1;
      OpenRun();
    }
    a += c->s2 - c->s1;
  }
  CloseRun();
  ++fixed;

  Required = std::max(Required, fixed);
  const int extra = Required - fixed;
  PointsBuffer.assign(size_t(Required), 0.0);
  TBoundedAppend Append{PointsBuffer, Required};
  // Second pass: the same cases, appending.
  size_t run = 0;
  auto Spread = [&]() {
    if (!open) return;
    const TRun& r = Runs[run++];
    open = false;
    if (L == 0) return;
    // With Required = 20, 4 fixed points and runs of length 30 and 10, extra is 16 and the runs
    // get 12 and 4.
    const int m = int(std::nearbyint((r.End - r.Start) * extra / L));
    for (int i = 1; i <= m; ++i) Append(r.Start + i * (r.End - r.Start) / (m + 1));
  };
  a = Get(1)->s1;
  for (int k = 1; k < n; ++k) {
    TCurve* c = Get(k);
    const bool Corner = !Get(k - 1)->FSmooth;
    if (c->Is<TLine>()) {
      Spread();
      if (k > 1 && (Corner || Get(k - 1)->Is<TLine>()) && aDuplicatePoints) Append(a);
      Append(a);
    } else if (!Corner) {
      if (!open) {
        Append(a);
        open = true;
      }
    } else {
      Spread();
      Append(a);
      if (aDuplicatePoints) Append(a);
      open = true;
    }
    a += c->s2 - c->s1;
  }
  Spread();
  Append(a);
  PointsBuffer.resize(size_t(Append.Count));
  return Append.Count;
}

namespace {

struct TChordData {
  TCustomContinuum* C;
  double x0, y0, Chord;
};

// Negative while the point is nearer to (x0, y0) than Chord, 0 at the wanted point, positive
// beyond.
double ChordResidual(double s, void* Data) {
  auto* d = static_cast<TChordData*>(Data);
  double x = 0, y = 0;
  d->C->Derivations(0, s, x, y);
  return std::hypot(x - d->x0, y - d->y0) - d->Chord;
}

}  // namespace

// Finds the point at a straight distance of ChordLength further along. ArcLength0 comes by value,
// so callers may pass the same variable for ArcLength1.
void TCustomContinuum::GetChordPoint(double ArcLength0, double ChordLength, double& ArcLength1, double& ChordPointX,
                                     double& ChordPointY) {
  TChordData data{this, 0, 0, ChordLength};
  Derivations(0, ArcLength0, data.x0, data.y0);
  double root = 0;
  const int n = numerics::FindRootsInInterval(ChordResidual, nullptr, false, ArcLength0, ArcLength0 + 3 * ChordLength,
                                              ChordLength * 1e-7, 3, &root, 1, 1, &data);
  // Without a root, or with one at the start itself, the step is taken as if the curve were
  // straight: from 5 with chord 2 the search covers 5 to 11 and the fallback is 7.
  ArcLength1 = (n > 0 && std::fabs(root - ArcLength0) > 1e-9) ? root : ArcLength0 + ChordLength;
  Derivations(0, ArcLength1, ChordPointX, ChordPointY);
}

namespace {

// The chord lengths of an inscribed polygon, taken in turn.
template <class NextSide, class Vertex>
bool InscribePolygon(TCustomContinuum& C, double Arc0, NextSide Side, Vertex Add) {
  const double L = C.GetParamLength();
  double a = Arc0;
  for (int count = 0;; ++count) {
    // The count bounds the loop; on false the points found so far stay in the arrays.
    if (count >= MaxSampleCount) return false;
    Add(a);
    double x = 0, y = 0;
    C.GetChordPoint(a, Side(), a, x, y);
    // From Arc0 = 0, a straight contour of length 10 with chords of 3 gives 0, 3, 6, 9; the next,
    // 12, is past L and is not added. The negated test also ends the loop on a NaN.
    if (!(a <= L)) return true;
  }
}

// Appends to all three arrays together to keep them in step; nothing is cleared, so a caller's
// earlier values stay in front.
void AddPoint(TCustomContinuum& C, double a, TDoubleArray& ArcCoords, TDoubleArray& PolygonX,
              TDoubleArray& PolygonY) {
  double x = 0, y = 0;
  C.Derivations(0, a, x, y);
  ArcCoords.push_back(a);
  PolygonX.push_back(x);
  PolygonY.push_back(y);
}

}  // namespace

bool TCustomContinuum::GetInscribedPolygon(double Side, TDoubleArray& ArcCoords, TDoubleArray& PolygonX,
                                           TDoubleArray& PolygonY, double Arc0) {
  if (!(Side > 0)) return false;
  return InscribePolygon(
      *this, Arc0, [Side] { return Side; }, [&](double a) { AddPoint(*this, a, ArcCoords, PolygonX, PolygonY); });
}

bool TCustomContinuum::GetInscribedPolygonArray(const TDoubleArray& Side, TDoubleArray& ArcCoords,
                                                TDoubleArray& PolygonX, TDoubleArray& PolygonY, double Arc0) {
  // An empty list would make the modulo below divide by 0, and a side that is not positive would
  // not move forward.
  if (Side.empty() || !std::all_of(Side.begin(), Side.end(), [](double s) { return s > 0; })) return false;
  size_t next = 0;
  return InscribePolygon(
      *this, Arc0,
      [&] {
        const double s = Side[next];
        // The sides are used in turn: {2, 5} gives chords 2, 5, 2, 5.
        next = (next + 1) % Side.size();
        return s;
      },
      [&](double a) { AddPoint(*this, a, ArcCoords, PolygonX, PolygonY); });
}

bool TCustomContinuum::GetInscribedPolygonWithNormal(double Side, TDoubleArray& ArcCoords, TDoubleArray& PolygonX,
                                                     TDoubleArray& PolygonY, TDoubleArray& NormalX,
                                                     TDoubleArray& NormalY, double Arc0) {
  if (!(Side > 0)) return false;
  return InscribePolygon(
      *this, Arc0, [Side] { return Side; },
      [&](double a) {
        AddPoint(*this, a, ArcCoords, PolygonX, PolygonY);
        double nx = 0, ny = 0;
        GetExternalNormal(a, nx, ny);
        NormalX.push_back(nx);
        NormalY.push_back(ny);
      });
}

bool TCustomContinuum::GetInscribedPolygonEx(double Step, TDoubleArray& PolygonX, TDoubleArray& PolygonY,
                                             int index1, int index2) {
  if (!(Step > 0)) return false;
  const double aEnd = GetParamLengthEx(0, index2);
  double a = GetParamLengthEx(0, index1);
  const double guess = std::nearbyint(GetApproximateLength(index1, index2) / Step) + 10;
  // Clamped as a double first, so a huge guess cannot overflow the conversion; the loop lengthens
  // the arrays by 10 whenever the guess proves too small.
  const size_t size = size_t(std::clamp(guess, 10.0, double(MaxSampleCount)));
  PolygonX.assign(size, 0.0);
  PolygonY.assign(size, 0.0);
  int i = -1;
  bool ok = true;
  do {
    ++i;
    if (i >= MaxSampleCount) {
      ok = false;
      break;
    }
    if (size_t(i) >= PolygonX.size()) {
      PolygonX.resize(PolygonX.size() + 10);
      PolygonY.resize(PolygonY.size() + 10);
    }
    Derivations(0, a, PolygonX[size_t(i)], PolygonY[size_t(i)]);
    double x = 0, y = 0;
    GetChordPoint(a, Step, a, x, y);
  } while (a <= aEnd);
  // The last point computed lies beyond the end node.
  PolygonX.resize(size_t(i));
  PolygonY.resize(size_t(i));
  return ok;
}

// Steps by Side along the parameter, not by chords: with Side = 2 the positions are 1, 3, 5. It
// ends with true when x passes 1000 * MaxX, and that last point is kept; reaching MaxSampleCount
// gives false.
bool TCustomContinuum::GetInscribedPolygon_(double Side, double MaxX, TDoubleArray& ArcCoords,
                                            TDoubleArray& PolygonX, TDoubleArray& PolygonY, double Arc0) {
  GetParamLength();
  if (!(Side > 0)) return false;
  double a = Side / 2;
  for (int count = 0; count < MaxSampleCount; ++count) {
    AddPoint(*this, a, ArcCoords, PolygonX, PolygonY);
    if (PolygonX.back() > 1000 * MaxX) return true;
    a += Side;
  }
  return false;
}

void TCustomContinuum::GetInscribedPolygonNew(double Step, TDoubleArray& ArcCoords, TDoubleArray& PolygonX,
                                              TDoubleArray& PolygonY, TDoubleArray& NormalX, TDoubleArray& NormalY,
                                              double Arc0) {
  ArcCoords.clear();
  PolygonX.clear();
  PolygonY.clear();
  NormalX.clear();
  NormalY.clear();
}

bool TCustomContinuum::GetPoints(double aStep, TDoubleArray& aXPoints, TDoubleArray& aYPoints) {
  if (Count() == 0) return false;
  const double L = GetParamLength();
  if (!(L > 0) || !(aStep > 0) || aStep >= L) return false;
  // A length of 10 in steps of 3 gives 4 points at 0, 3, 6, 10, so the last gap is the long one.
  // The count is checked as a double before the conversion to int.
  const double steps = std::ceil(L / aStep);
  if (steps < 2 || steps > MaxSampleCount) return false;
  const int n = int(steps);
  aXPoints.assign(size_t(n), 0.0);
  aYPoints.assign(size_t(n), 0.0);
  for (int i = 0; i < n - 1; ++i) Derivations(0, i * aStep, aXPoints[size_t(i)], aYPoints[size_t(i)]);
  Derivations(0, L, aXPoints[size_t(n - 1)], aYPoints[size_t(n - 1)]);
  return true;
}

// Evaluates the given coordinates and appends the scaled points, as (y, x) in the plane or (x, 0,
// y) in space. aNewPointCount runs on from the caller's value. Fewer than 3 coordinates or a null
// buffer change nothing.
void TCustomContinuum::AddCurve2DToPoints(int aPointCount, const double* aPointBuffer, double aScaleX,
                                          double aScaleY, bool a2DPoint, TDoubleArray& aPoints,
                                          int& aNewPointCount) {
  if (aPointCount < 3 || !aPointBuffer) return;
  const size_t base = aPoints.size();
  const size_t stride = a2DPoint ? 2 : 3;
  aPoints.resize(base + size_t(aPointCount) * stride, 0.0);
  const int firstCount = aNewPointCount;
  double last = 0;
  for (int i = 0; i < aPointCount; ++i) {
    const double s = aPointBuffer[i];
    // The doubled corner values from OptimizePoints would give the same point twice; each value is
    // compared with the last one kept.
    if (i > 0 && std::fabs(s - last) <= 1e-6) continue;
    last = s;
    double x = 0, y = 0;
    Derivations(0, s, x, y);
    const size_t at = base + stride * size_t(std::max(aNewPointCount, 0));
    // A running count from an earlier call may point beyond the room made
    // for this call: the array grows instead of being written past its end.
    if (at + stride > aPoints.size()) aPoints.resize(at + stride, 0.0);
    if (a2DPoint) {
      aPoints[at] = y * aScaleY;
      aPoints[at + 1] = x * aScaleX;
    } else {
      aPoints[at] = x * aScaleX;
      aPoints[at + 1] = 0;
      aPoints[at + 2] = y * aScaleY;
    }
    ++aNewPointCount;
  }
  aPoints.resize(base + stride * size_t(std::max(aNewPointCount, 0)));
  // A closed contour does not repeat its start.
  if (aNewPointCount - firstCount >= 2) {
    const size_t f = base + stride * size_t(std::max(firstCount, 0));
    const size_t l = base + stride * size_t(aNewPointCount - 1);
    bool same = true;
    for (size_t c = 0; c < stride; ++c) same = same && std::fabs(aPoints[f + c] - aPoints[l + c]) <= 1e-6;
    if (same) {
      --aNewPointCount;
      aPoints.resize(l);
    }
  }
}

namespace {

// Whether points i and j of the polygon coincide, up to the rounding of
// evaluating the closing node at the end of the last segment.
bool SamePoint(const TDoubleArray& X, const TDoubleArray& Y, int i, int j) {
  // The tolerance grows with the largest coordinate but never falls below 1e-12: coordinates up to
  // 500 allow 5e-10.
  double scale = 1;
  for (size_t k = 0; k < X.size(); ++k) scale = std::max({scale, std::fabs(X[k]), std::fabs(Y[k])});
  const double tol = 1e-12 * scale;
  return std::fabs(X[size_t(i)] - X[size_t(j)]) <= tol && std::fabs(Y[size_t(i)] - Y[size_t(j)]) <= tol;
}

// The chamfer of slant height h and angle phi along the closed polygon
// (X, Y): the strip unfolded into the plane (2n + 2 points: the base line
// keeps the polygon's edge lengths, the far edge follows in reverse order)
// and the lid contour (n points) inside the polygon.
void UnfoldFacet(const TDoubleArray& X, const TDoubleArray& Y, double h, double phi, std::vector<TVector2>& Facet,
                 std::vector<TVector2>& Lid) {
  int n = int(X.size());
  // A repeated closing point would give an edge of length 0, which has no direction.
  if (n > 1 && SamePoint(X, Y, 0, n - 1)) --n;
  auto P = [&](int i) { return TVector2(X[size_t(i)], Y[size_t(i)]); };
  Facet.assign(size_t(2 * n + 2), TVector2(0.0, 0.0));
  Lid.assign(size_t(n), TVector2(0.0, 0.0));
  // The first edge lies where it does in the polygon; the later ones are turned from it. Base
  // point i pairs with far point 2n + 1 - i: for n = 4, points 0 to 4 pair with 9 to 5.
  Facet[0] = P(0);
  Facet[1] = P(1);
  // Step i = n visits the first corner again, which closes the far end of the strip.
  for (int i = 0; i <= n; ++i) {
    const int cur = i % n;
    const int prev = i == 0 ? n - 1 : i - 1;
    const int next = i < n - 1 ? i + 1 : i + 1 - n;
    TVector2 eIn = P(cur) - P(prev);
    numerics::NormalizePair(eIn[1], eIn[2]);
    TVector2 eOut = P(next) - P(cur);
    const double len = numerics::NormalizePairExt(eOut[1], eOut[2]);
    const double theta = std::atan2(eIn.x(eOut), eIn.mul(eOut));
    // Half the angle between the two edges, signed by the turn: in a counterclockwise square theta
    // is pi / 2 and beta is pi / 4.
    const double beta = theta > 0 ? (kPi - theta) / 2 : -(theta + kPi) / 2;
    // Going h * cos(phi) / sin(beta) along the bisector moves the lid edges inward by h *
    // cos(phi). At i = n corner 0 is already set.
    if (i < n) Lid[size_t(i)] = P(i) + TMatrix2::Rot(kPi - beta).mul(eIn) * (h * std::cos(phi) / std::sin(kPi - beta));
    const double sb = std::sin(beta), sp = std::sin(phi), cp = std::cos(phi);
    // The angle between base edge and corner edge in the unfolded strip. For phi = 0 it equals
    // beta; for phi = pi / 2 it is a right angle, and the strip runs straight.
    const double t = std::asin(sb / std::sqrt(cp * cp + (sp * sb) * (sp * sb)));
    TVector2 u = eOut;
    if (i > 0) {
      TVector2 d = Facet[size_t(i)] - Facet[size_t(i - 1)];
      numerics::NormalizePair(d[1], d[2]);
      // For a flat square (phi = 0), t = pi / 4 turns the base line by pi / 2, which gives back
      // the polygon's own corner.
      u = TMatrix2::Rot(kPi - 2 * t).mul(d);
      if (i < n) Facet[size_t(i + 1)] = Facet[size_t(i)] + u * len;
    }
    // A corner edge leaning at angle t needs the length h / sin(t) to span the strip's width h.
    Facet[size_t(2 * n + 1 - i)] = Facet[size_t(i)] + TMatrix2::Rot(t).mul(u) * (h / std::sin(t));
  }
}

void FillClosedContour(TCustomContinuum& C, const std::vector<TVector2>& Points) {
  C.Clear();
  for (const TVector2& p : Points) C.Add(new TLine(p[1], p[2]));
  // The first point comes again as the last node, since each node after the first ends a segment.
  if (!Points.empty()) C.Add(new TLine(Points[0][1], Points[0][2]));
}

}  // namespace

bool TCustomContinuum::BuildFacet(int nPoints, double FacetHeight, double FacetAngle, TCustomContinuum& SectionCont,
                                  TCustomContinuum& FacetCont, TCustomContinuum& LidCont) {
  TDoubleArray s;
  OptimizePoints(nPoints, s, true);
  // The corner doubles are the same value appended twice, so an exact comparison finds them.
  for (size_t i = s.size(); i-- > 1;)
    if (s[i] == s[i - 1]) s.erase(s.begin() + std::ptrdiff_t(i));
  TDoubleArray X(s.size()), Y(s.size());
  for (size_t i = 0; i < s.size(); ++i) Derivations(0, s[i], X[i], Y[i]);
  int distinct = int(X.size());
  if (distinct > 1 && SamePoint(X, Y, 0, distinct - 1)) --distinct;
  // Tested before any contour is cleared, so on false the three results are unchanged; UnfoldFacet
  // needs at least the second point.
  if (distinct < 2) return false;
  std::vector<TVector2> Facet, Lid, Section(s.size(), TVector2(0.0, 0.0));
  for (size_t i = 0; i < s.size(); ++i) Section[i].Init(X[i], Y[i]);
  UnfoldFacet(X, Y, FacetHeight, FacetAngle, Facet, Lid);
  FillClosedContour(SectionCont, Section);
  FillClosedContour(FacetCont, Facet);
  FillClosedContour(LidCont, Lid);
  return true;
}

}  // namespace zq::curves
