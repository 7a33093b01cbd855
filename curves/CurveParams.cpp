/*
 * Stores 3D curves as flat lists of doubles and evaluates them for drawing. Loading reads the
 * count and values from a stream and passes them through SetDataCount and SetDataValue, which each
 * kind maps onto its own fields. Init then derives draw counts, parameter ranges or spline records
 * from those fields, so it belongs between a change of data and the evaluation. ComputePoints
 * finally samples GetPoint over t = 0..1 and leaves the scaled result in dPoints. NewCurveParam
 * picks the class for a kind number, and two helpers give sine and cosine derivatives of a chosen
 * order.
 */
#include "curves/CurveParams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "curves/NurbsParam.h"

namespace zq::curves {

using numerics::TMatrix3;
using numerics::TVector3;

// The k-th derivative of sin at x. The derivatives repeat with period 4, and the double modulo
// brings a negative k into 0..3 as well: k = -1 gives case 3, -cos(x), which is an antiderivative
// of sin.
double SinDerivative(double x, int k) {
  switch (((k % 4) + 4) % 4) {
    case 0: return std::sin(x);
    case 1: return std::cos(x);
    case 2: return -std::sin(x);
    default: return -std::cos(x);
  }
}

double CosDerivative(double x, int k) {
  switch (((k % 4) + 4) % 4) {
    case 0: return std::cos(x);
    case 1: return -std::sin(x);
    case 2: return -std::cos(x);
    default: return std::sin(x);
  }
}

// ---------------------------------------------------------------- T3DData

int32_t T3DData::GetSizeOfBinaryData() const { return 4 + 8 * GetDataCount(); }

void T3DData::LoadFromBinaryFile(TStream& Stream) {
  const auto n = Stream.ReadValue<int32_t>();
  // The count is checked against the bytes left before anything is allocated, so a damaged count
  // cannot request a huge vector. The 64-bit product keeps n * 8 from overflowing.
  if (n < 0 || int64_t(n) * 8 > Stream.Size() - Stream.Position()) throw EReadError("The curve data are damaged.");
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v) x = Stream.ReadValue<double>();
  SetDataList(v);
}

void T3DData::SaveToBinaryFile(TStream& Stream) const {
  Stream.WriteValue<int32_t>(GetDataCount());
  for (int32_t i = 0; i < GetDataCount(); ++i) Stream.WriteValue<double>(GetDataValue(i));
}

std::vector<double> T3DData::DataList() const {
  std::vector<double> v(size_t(std::max(GetDataCount(), 0)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = GetDataValue(int32_t(i));
  return v;
}

void T3DData::SetDataList(const std::vector<double>& Values) {
  // The count must come first: point sets and tangent splines resize and zero their arrays in
  // SetDataCount, and SetDataValue ignores indices beyond the current size.
  SetDataCount(int32_t(Values.size()));
  for (size_t i = 0; i < Values.size(); ++i) SetDataValue(int32_t(i), Values[i]);
}

// ---------------------------------------------------------------- T3DCurveParam

TVector3 T3DCurveParam::GetPoint(double) const { return TVector3(0.0); }

void T3DCurveParam::ComputePoints(double Size) {
  const int32_t n = std::max(GetNDrawPoints(), 0);
  // Points are divided by Size; a Size of 0 means no scaling.
  const double scale = Size != 0 ? 1 / Size : 1;
  dPoints.resize(size_t(n));
  const double step = n > 1 ? 1.0 / (n - 1) : 0;
  double a = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Summing the step can drift slightly past 1, so the parameter is capped to keep the last
    // point at the end of the curve.
    dPoints[size_t(i)] = GetPoint(std::min(a, 1.0)) * scale;
    a += step;
  }
}

void T3DCurveParam::Assign(const T3DCurveParam& Source) {
  TMin = Source.TMin;
  TMax = Source.TMax;
}

// Toggles: a second call with the same axis restores -1, while a different axis replaces the
// former one rather than adding to it. The curve data stay untouched, unlike in the Reflect
// methods.
void T3DCurveParam::MirrorReflect(int32_t Axis) { Mirror = Mirror == Axis ? -1 : Axis; }

void T3DCurveParam::LoadFromBinaryFile(TStream& Stream) {
  T3DData::LoadFromBinaryFile(Stream);
  // Mirror follows the counted values and is not included in their count, so it has to be read
  // after them, in the order SaveToBinaryFile writes.
  Mirror = Stream.ReadValue<int32_t>();
}

void T3DCurveParam::SaveToBinaryFile(TStream& Stream) const {
  T3DData::SaveToBinaryFile(Stream);
  Stream.WriteValue<int32_t>(Mirror);
}

// ---------------------------------------------------------------- placed curves

TPlacementData::TPlacementData(TObject* aParent) : T3DCurveParam(aParent) {}

// Indices 0..2 are the components of R and 3..11 the matrix A row by row, both 1-based inside.
// Index 8, for example, gives row 5 / 3 + 1 = 2 and column 5 % 3 + 1 = 3. Other indices read as 0.
double PlacementValue(const TVector3& R, const TMatrix3& A, int32_t Index) {
  if (Index >= 0 && Index <= 2) return R[Index + 1];
  if (Index >= 3 && Index <= 11) return A[(Index - 3) / 3 + 1][(Index - 3) % 3 + 1];
  return 0;
}

void SetPlacementValue(TVector3& R, TMatrix3& A, int32_t Index, double Value) {
  if (Index >= 0 && Index <= 2)
    R[Index + 1] = Value;
  else if (Index >= 3 && Index <= 11)
    A[(Index - 3) / 3 + 1][(Index - 3) % 3 + 1] = Value;
}

double TPlacementData::GetDataValue(int32_t Index) const { return PlacementValue(R, A01, Index); }

void TPlacementData::SetDataValue(int32_t Index, double Value) { SetPlacementValue(R, A01, Index, Value); }

void TPlacementData::Assign(const T3DCurveParam& Source) {
  T3DCurveParam::Assign(Source);
  // A source of another kind passes on only what the base Assign copies; the placement here then
  // stays as it was.
  if (auto* s = dynamic_cast<const TPlacementData*>(&Source)) {
    R = s->R;
    A01 = s->A01;
  }
}

void TPlacementData::Reflect(int32_t Axis) {
  if (Axis < 1 || Axis > 3) return;
  R[Axis] = -R[Axis];
  // diag(.., -1 at Axis, ..) * A01 negates row Axis.
  for (int c = 1; c <= 3; ++c) A01[Axis][c] = -A01[Axis][c];
}

// 51 samples make 50 chords, since the last point falls on the first.
TCircleParam::TCircleParam(TObject* aParent) : TPlacementData(aParent) { fNDrawPoints = 51; }

double TCircleParam::GetDataValue(int32_t Index) const {
  return Index == 12 ? Radius : TPlacementData::GetDataValue(Index);
}

void TCircleParam::SetDataValue(int32_t Index, double Value) {
  if (Index == 12)
    Radius = Value;
  else
    TPlacementData::SetDataValue(Index, Value);
}

void TCircleParam::Assign(const T3DCurveParam& Source) {
  TPlacementData::Assign(Source);
  if (auto* s = dynamic_cast<const TCircleParam*>(&Source)) Radius = s->Radius;
}

TVector3 TCircleParam::GetPoint(double t) const {
  // A full turn, regardless of TMin and TMax. With sine in x it starts at local (0, Radius) and
  // reaches (Radius, 0) at t = 0.25.
  const double a = 2 * std::numbers::pi * t;
  return Mirrored(Placed(TVector3(Radius * std::sin(a), Radius * std::cos(a), 0)));
}

TEllipseParam::TEllipseParam(TObject* aParent) : TCircleParam(aParent) {}

double TEllipseParam::GetDataValue(int32_t Index) const {
  // The second radius is appended after the circle's 13 values (0..12), so the inherited indices
  // keep their meaning.
  return Index == 13 ? Radius2 : TCircleParam::GetDataValue(Index);
}

void TEllipseParam::SetDataValue(int32_t Index, double Value) {
  if (Index == 13)
    Radius2 = Value;
  else
    TCircleParam::SetDataValue(Index, Value);
}

void TEllipseParam::Assign(const T3DCurveParam& Source) {
  TCircleParam::Assign(Source);
  if (auto* s = dynamic_cast<const TEllipseParam*>(&Source)) Radius2 = s->Radius2;
}

TVector3 TEllipseParam::GetPoint(double t) const {
  const double a = TMin + t * (TMax - TMin);
  return Mirrored(Placed(TVector3(Radius * std::cos(a), Radius2 * std::sin(a), 0)));
}

TArcParam::TArcParam(TObject* aParent) : TEllipseParam(aParent) { fNDrawPoints = MinDrawPoints; }

TVector3 TArcParam::GetPoint(double t) const {
  const double a = TMin + t * (TMax - TMin);
  // Radius serves both axes here; Radius2 does not shape the arc, and Init reads it as an angle in
  // degrees.
  return Mirrored(Placed(TVector3(Radius * std::cos(a), Radius * std::sin(a), 0)));
}

void TArcParam::Init() {
  TEllipseParam::Init();
  const double degrees = std::round(Radius2);
  // Angles beyond a few turns add no drawing detail; the bound keeps the
  // count an int for any stored value.
  const double n = std::isfinite(degrees) ? std::clamp(degrees, 0.0, 360.0 * 16) : 0;
  // About 51 points per full turn: 90 degrees give 90 * 51 / 360 + 1 = 13 in integer arithmetic,
  // unless MinDrawPoints is larger. A non-finite angle counts as 0.
  fNDrawPoints = std::max(int32_t(n) * 51 / 360 + 1, MinDrawPoints);
}

// ---------------------------------------------------------------- lines

TLineParam::TLineParam(TObject* aParent) : T3DCurveParam(aParent) { fNDrawPoints = 2; }

double TLineParam::GetDataValue(int32_t Index) const {
  if (Index >= 0 && Index <= 2) return r0[Index + 1];
  if (Index >= 3 && Index <= 5) return r1[Index - 2];
  return 0;
}

void TLineParam::SetDataValue(int32_t Index, double Value) {
  if (Index >= 0 && Index <= 2)
    r0[Index + 1] = Value;
  else if (Index >= 3 && Index <= 5)
    r1[Index - 2] = Value;
}

void TLineParam::Assign(const T3DCurveParam& Source) {
  T3DCurveParam::Assign(Source);
  if (auto* s = dynamic_cast<const TLineParam*>(&Source)) {
    r0 = s->r0;
    r1 = s->r1;
  }
}

void TLineParam::Reflect(int32_t Axis) {
  if (Axis < 1 || Axis > 3) return;
  r0[Axis] = -r0[Axis];
  r1[Axis] = -r1[Axis];
}

TVector3 TLineParam::GetPoint(double t) const { return Mirrored(r0 * (1 - t) + r1 * t); }

// ---------------------------------------------------------------- point sets

double TPointSetParam::GetDataValue(int32_t Index) const {
  // The sign is tested first because -1 / 3 truncates to 0 and would otherwise pass as the first
  // point.
  if (Index < 0 || size_t(Index / 3) >= Points.size()) return 0;
  return Points[size_t(Index / 3)][Index % 3 + 1];
}

// Three values make a point, and an incomplete last triple is dropped: a count of 8 gives 2
// points. Existing points are reset to zero.
void TPointSetParam::SetDataCount(int32_t Count) { Points.assign(size_t(std::max(Count, 0) / 3), TVector3(0.0)); }

void TPointSetParam::SetDataValue(int32_t Index, double Value) {
  if (Index >= 0 && size_t(Index / 3) < Points.size()) Points[size_t(Index / 3)][Index % 3 + 1] = Value;
}

void TPointSetParam::Assign(const T3DCurveParam& Source) {
  T3DCurveParam::Assign(Source);
  if (auto* s = dynamic_cast<const TPointSetParam*>(&Source)) {
    VerticesOnly = s->VerticesOnly;
    Points = s->Points;
  }
  Init();
}

void TPointSetParam::Reflect(int32_t Axis) {
  if (Axis < 1 || Axis > 3) return;
  for (TVector3& p : Points) p[Axis] = -p[Axis];
}

// Finds the point at the fraction t of the polyline's length, not of its node count. With segments
// of length 3 and 1 and t = 0.5, the target is 2; the walk stops at node 1 with a = 3 and goes
// back 1/3 of the first segment.
TVector3 TPointSetParam::GetPoint(double t) const {
  const int32_t n = std::min(nPoints, int32_t(Points.size()));
  if (n <= 0) return TVector3(0.0);
  double L = 0;
  for (int32_t i = 1; i < n; ++i) L += (Points[size_t(i)] - Points[size_t(i - 1)]).abs();
  const double target = t * L;
  int32_t j = 0;
  double a = 0;
  while (a < target && j < n - 1) {
    ++j;
    a += (Points[size_t(j)] - Points[size_t(j - 1)]).abs();
  }
  // The walk did not start: t is not positive or the nodes all coincide.
  if (j == 0) return Points[0];
  const TVector3 back = Points[size_t(j - 1)] - Points[size_t(j)];
  const double len = back.abs();
  // Avoids dividing by zero when the last two nodes coincide.
  if (len == 0) return Points[size_t(j)];
  return Points[size_t(j)] + back * ((a - target) / len);
}

void TPointSetParam::ComputePoints(double Size) {
  if (!VerticesOnly) {
    T3DCurveParam::ComputePoints(Size);
    return;
  }
  // In this mode the vertices themselves are the draw points, so dPoints follows the size of
  // Points and not the draw count.
  const double scale = Size != 0 ? 1 / Size : 1;
  dPoints.resize(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) dPoints[i] = Points[i] * scale;
}

// ---------------------------------------------------------------- cubic splines

void TCSplineParam::Assign(const T3DCurveParam& Source) {
  TPointSetParam::Assign(Source);
  if (auto* s = dynamic_cast<const TCSplineParam*>(&Source)) {
    x_a = s->x_a;
    y_a = s->y_a;
    z_a = s->z_a;
  }
  Init();
}

void TCSplineParam::Init() {
  TPointSetParam::Init();
  ComputeCoefficients();
}

namespace {

// The coefficient records of one coordinate (n >= 2 values).
std::vector<TCSplineParam::TCoeffs> SplineCoefficients(const std::vector<double>& y) {
  const size_t n = y.size();
  std::vector<TCSplineParam::TCoeffs> r(n);
  if (n < 2) return r;
  // The nodes are spread evenly over 0..1, whatever their distances in space.
  const double h = 1.0 / double(n - 1);
  for (size_t i = 0; i < n; ++i) r[i].a = y[i];
  if (n >= 3) {
    std::vector<double> alpha(n, 0.0), beta(n, 0.0);
    // Forward sweep of a tridiagonal system for the c values, expressing c[i - 1] as alpha[i] *
    // c[i] + beta[i]. The zeros in alpha[1] and beta[1] stand for c[0] = 0, that is, no curvature
    // at the first node.
    for (size_t i = 2; i <= n - 1; ++i) {
      const double den = 4 * h + h * alpha[i - 1];
      alpha[i] = -h / den;
      beta[i] = (3 * (y[i] - 2 * y[i - 1] + y[i - 2]) / h - h * beta[i - 1]) / den;
    }
    r[n - 2].c = 0.75 * (y[n - 1] - 2 * y[n - 2] + y[n - 3]) / (h * h);
    for (size_t i = n - 3; i >= 1 && i < n; --i) r[i].c = alpha[i + 1] * r[i + 1].c + beta[i + 1];
  }
  // With b and d taken from the c values, record i starts at y[i] and meets y[i + 1] at s = h,
  // whatever c is. For two values h = 1 and c = 0, which leaves the straight line between them.
  for (size_t i = 0; i + 1 < n; ++i) {
    r[i].b = (y[i + 1] - y[i]) / h - h * (r[i + 1].c + 2 * r[i].c) / 3;
    r[i].d = (r[i + 1].c - r[i].c) / (3 * h);
  }
  r[n - 1].b = (y[n - 1] - y[n - 2]) / h - 2 * h * r[n - 2].c / 3;
  r[n - 1].d = -r[n - 1].c / (3 * h);
  return r;
}

}  // namespace

// The records are a snapshot of Points. GetPoint compares only the sizes, so moving a point
// without running this again would still evaluate the old shape.
void TCSplineParam::ComputeCoefficients() {
  std::vector<double> c[3];
  for (const TVector3& p : Points)
    for (int k = 0; k < 3; ++k) c[k].push_back(p[k + 1]);
  x_a = SplineCoefficients(c[0]);
  y_a = SplineCoefficients(c[1]);
  z_a = SplineCoefficients(c[2]);
}

TVector3 TCSplineParam::GetPoint(double t) const {
  const size_t n = Points.size();
  if (n < 2 || x_a.size() != n || y_a.size() != n || z_a.size() != n) return TVector3(0.0);
  const double h = 1.0 / double(n - 1);
  size_t i = 0;
  double at = 0;
  // Finds the piece holding t; with 5 nodes, h = 0.25 and t = 0.6 gives i = 2 and s = 0.1. A t
  // equal to a node's parameter stays in the piece before it. Index n - 1 is reached only when t
  // exceeds the summed steps.
  while (i < n - 1 && t > at + h) {
    at += h;
    ++i;
  }
  const double s = t - at;
  auto value = [s](const TCoeffs& c) { return c.a + s * (c.b + s * (c.c + s * c.d)); };
  return TVector3(value(x_a[i]), value(y_a[i]), value(z_a[i]));
}

// ---------------------------------------------------------------- splines through tangents

double TProeSplineParam::GetDataValue(int32_t Index) const {
  return Index >= 0 && size_t(Index) < fParams.size() ? fParams[size_t(Index)] : 0;
}

// Here the data values are the node parameters alone, one per point. Points and Tangs are sized to
// match but zeroed, and SetDataValue does not fill them.
void TProeSplineParam::SetDataCount(int32_t Count) {
  const size_t n = size_t(std::max(Count, 0));
  Points.assign(n, TVector3(0.0));
  Tangs.assign(n, TVector3(0.0));
  fParams.assign(n, 0.0);
}

void TProeSplineParam::SetDataValue(int32_t Index, double Value) {
  if (Index >= 0 && size_t(Index) < fParams.size()) fParams[size_t(Index)] = Value;
}

void TProeSplineParam::Assign(const T3DCurveParam& Source) {
  // Copied before the base Assign because that one ends in Init, and an Init run from there needs
  // the new fParams for the range.
  if (auto* s = dynamic_cast<const TProeSplineParam*>(&Source)) {
    Tangs = s->Tangs;
    fParams = s->fParams;
  }
  TCSplineParam::Assign(Source);
}

void TProeSplineParam::Reflect(int32_t Axis) {
  TCSplineParam::Reflect(Axis);
  if (Axis < 1 || Axis > 3) return;
  // Tangents are directions, yet they flip in the same component as the points; otherwise the
  // curve would leave its mirrored nodes the wrong way.
  for (TVector3& p : Tangs) p[Axis] = -p[Axis];
}

void TProeSplineParam::Init() {
  TCSplineParam::Init();
  if (!fParams.empty()) {
    TMin = fParams.front();
    TMax = fParams.back();
  }
}

// Cubic Hermite interpolation between neighbouring nodes, without the coefficient records of the
// base class. fParams must ascend for the interval search to work, and the search stops at the
// last interval.
TVector3 TProeSplineParam::GetPoint(double t) const {
  const size_t n = std::min({Points.size(), Tangs.size(), fParams.size()});
  if (n < 2) return TVector3(0.0);
  const double u = TMin + t * (TMax - TMin);
  size_t i = 0;
  while (i + 2 < n && fParams[i + 1] < u) ++i;
  const double p0 = fParams[i], p1 = fParams[i + 1], dp = p1 - p0;
  // Two nodes with equal parameters have no interval to divide by.
  if (dp == 0) return Points[i];
  const double b = (p1 - u) / dp, s = (u - p0) / dp;
  // Since b + s = 1, the point weights sum to 1. Tangs are derivatives by the parameter, hence the
  // factor dp: halfway, each point weighs 0.5 and the tangents add (Tangs[i] - Tangs[i + 1]) * dp
  // / 8.
  return Points[i] * (b * b * (2 * s + 1)) + Points[i + 1] * (s * s * (2 * b + 1)) +
         (Tangs[i] * b - Tangs[i + 1] * s) * (s * b * dp);
}

// ---------------------------------------------------------------- kinds

std::unique_ptr<T3DCurveParam> NewCurveParam(int32_t Kind, TObject* Parent) {
  switch (Kind) {
    case 0: return std::make_unique<TLineParam>(Parent);
    case 1: return std::make_unique<TArcParam>(Parent);
    case 2: return std::make_unique<TCircleParam>(Parent);
    case 3: return std::make_unique<TEllipseParam>(Parent);
    case 4: return std::make_unique<TNurbsParam>(Parent);
    case 5: return std::make_unique<TCSplineParam>(Parent);
    // The same class as a polyline, but flagged so that ComputePoints yields the bare vertices.
    case 6: {
      auto p = std::make_unique<TPointSetParam>(Parent);
      p->VerticesOnly = true;
      return p;
    }
    case 7: return std::make_unique<TProeSplineParam>(Parent);
    // An unknown kind gives a null pointer, which the caller has to check.
    default: return nullptr;
  }
}

}  // namespace zq::curves
