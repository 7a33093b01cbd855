/*
 * Evaluates a B-spline space curve, with or without weights, and copies, edits and stores its
 * definition. Point evaluation follows one path: ParameterOf maps t to a knot parameter u,
 * FindSpan picks the knot interval, ComputeN fills a triangular basis table for it, and Sum blends
 * the control points. ComputeN does nothing unless HasBasis holds, and the index arithmetic after
 * that relies on its size checks. After the points or the order change, Init has to derive the
 * point count, working order and range again.
 */
#include "curves/NurbsParam.h"

#include <algorithm>
#include <cmath>

namespace zq::curves {

using numerics::TVector3;

namespace {
constexpr double SpanEps = 1e-12;     // knot comparison in the span search
constexpr double EndMargin = 1.1e-12;  // distance kept from the ends of an open curve
constexpr double KnotEps = 1e-10;      // knot intervals shorter than this count as empty
constexpr double ClosedGap = 1e-6;     // ends of a closed curve further apart get a closing point
constexpr int Col = TNurbsParam::MaxOrder - 1;  // table column of the span itself
}  // namespace

TNurbsParam::TNurbsParam(TObject* aParent) : T3DCurveParam(aParent) { ShortName = "Nurbs 3D"; }

// The number is a B-spline order despite the field's name, so 4 means cubic pieces. Only the upper
// bound is applied here; HasBasis refuses an order below 1.
void TNurbsParam::SetDegree(int aOrder) {
  fDegree = std::min(aOrder, MaxOrder);
  Order = fDegree;
}

void TNurbsParam::FromPointList(const std::vector<TVector3>& aPoints, int aOrder, bool aPeriodic) {
  Points = aPoints;
  Weights.assign(Points.size(), 1.0);
  nPoints = int(Points.size());
  Periodic = aPeriodic;
  Closed = aPeriodic;
  // The order is capped before the knots are laid out, so that the knots
  // always match the order the curve is evaluated with.
  SetDegree(std::max(aOrder, 1));
  // A single point given with order 3 ends at order 2, which HasBasis still refuses.
  if (nPoints < Order) SetDegree(2);
  TMin = 0;
  if (Periodic) {
    // Starting at 1 - Order puts knot value 0 at index Order - 1, where the span searches begin.
    // Order 4 with 5 points gives the 13 knots -3 to 9 and the range 0 to 5.
    KnotVector.resize(size_t(2 * Order + nPoints));
    for (size_t i = 0; i < KnotVector.size(); ++i) KnotVector[i] = double(int(i) - Order + 1);
    TMax = nPoints;
  } else {
    KnotVector.resize(size_t(nPoints + Order));
    KnotVector[0] = 0;
    // The knot rises by one only for i from Order to nPoints and repeats otherwise. Order 3 with 5
    // points gives 0 0 0 1 2 3 3 3 and TMax = 5 - 3 + 1 = 3.
    for (int i = 1; i < nPoints + Order; ++i)
      KnotVector[size_t(i)] = i >= Order && i <= nPoints ? KnotVector[size_t(i - 1)] + 1 : KnotVector[size_t(i - 1)];
    TMax = nPoints - Order + 1;
  }
  UMin = TMin;
  UMax = TMax;
}

// ---------------------------------------------------------------- the parameter list

double TNurbsParam::GetDataValue(int32_t Index) const {
  if (Index < 0 || size_t(Index / 4) >= Points.size()) return 0;
  const size_t i = size_t(Index / 4);
  if (Index % 4 == 3) return i < Weights.size() ? Weights[i] : 1.0;
  // TVector3 counts its components from 1: Index 6 is point 1, remainder 2, hence component 3 (z).
  return Points[i][Index % 4 + 1];
}

// Discards the old values. A count that is no multiple of 4 is rounded down, so 10 gives 2 points;
// nPoints is not updated until Init runs.
void TNurbsParam::SetDataCount(int32_t Count) {
  const size_t n = size_t(std::max(Count, 0) / 4);
  Points.assign(n, TVector3(0.0));
  Weights.assign(n, 1.0);
}

void TNurbsParam::SetDataValue(int32_t Index, double Value) {
  if (Index < 0 || size_t(Index / 4) >= Points.size()) return;
  const size_t i = size_t(Index / 4);
  if (Index % 4 == 3) {
    if (i < Weights.size()) Weights[i] = Value;
  } else {
    Points[i][Index % 4 + 1] = Value;
  }
}

// A second call adds nothing, since the ends coincide after the first.
void TNurbsParam::CorrectClosed() {
  if (!Closed || Points.size() < 2) return;
  if ((Points.back() - Points.front()).abs() <= ClosedGap) return;
  Points.push_back(Points.front());
  if (!Weights.empty()) Weights.push_back(Weights.front());
}

void TNurbsParam::Init() {
  T3DCurveParam::Init();
  // Must precede the count below, because it may append a point.
  CorrectClosed();
  nPoints = int(Points.size());
  Order = fDegree;
  UMin = TMin;
  UMax = TMax;
  if (!KnotVector.empty() && SldWorksType) {
    UMin = KnotVector.front();
    UMax = KnotVector.back();
  }
  fNDrawPoints = nPoints > 50 ? nPoints : 51;
}

void TNurbsParam::Assign(const T3DCurveParam& Source) {
  T3DCurveParam::Assign(Source);
  if (auto* s = dynamic_cast<const TNurbsParam*>(&Source)) {
    Closed = s->Closed;
    Periodic = s->Periodic;
    SldWorksType = s->SldWorksType;
    SetDegree(s->fDegree);
    KnotVector = s->KnotVector;
    Points = s->Points;
    Weights = s->Weights;
  }
  // nPoints is not copied but derived here, so this has to follow the copying of the points.
  Init();
}

void TNurbsParam::Reflect(int32_t Axis) {
  if (Axis < 1 || Axis > 3) return;
  // A curve point is a linear combination of the control points, so negating one coordinate of
  // each mirrors the whole curve; weights and knots stay valid.
  for (TVector3& p : Points) p[Axis] = -p[Axis];
}

int32_t TNurbsParam::GetSizeOfBinaryData() const {
  // 11 is three flag bytes plus two int32 values, and must change together with SaveToBinaryFile.
  // With 8 knots the addition is 11 + 64 = 75 bytes.
  return T3DCurveParam::GetSizeOfBinaryData() + 11 + 8 * int32_t(KnotVector.size());
}

void TNurbsParam::SaveToBinaryFile(TStream& Stream) const {
  T3DCurveParam::SaveToBinaryFile(Stream);
  Stream.WriteValue<uint8_t>(Closed);
  Stream.WriteValue<uint8_t>(Periodic);
  Stream.WriteValue<uint8_t>(SldWorksType);
  Stream.WriteValue<int32_t>(fDegree);
  Stream.WriteValue<int32_t>(int32_t(KnotVector.size()));
  for (double k : KnotVector) Stream.WriteValue<double>(k);
}

void TNurbsParam::LoadFromBinaryFile(TStream& Stream) {
  T3DCurveParam::LoadFromBinaryFile(Stream);
  Closed = Stream.ReadValue<uint8_t>() != 0;
  Periodic = Stream.ReadValue<uint8_t>() != 0;
  SldWorksType = Stream.ReadValue<uint8_t>() != 0;
  SetDegree(Stream.ReadValue<int32_t>());
  const auto k = Stream.ReadValue<int32_t>();
  if (k > 0) {
    // Compared with the bytes left before resizing, so that a damaged count cannot trigger a huge
    // allocation; the 64-bit product cannot overflow.
    if (int64_t(k) * 8 > Stream.Size() - Stream.Position()) throw EReadError("The curve knots are damaged.");
    KnotVector.resize(size_t(k));
    for (double& v : KnotVector) v = Stream.ReadValue<double>();
  }
}

// ---------------------------------------------------------------- the basis

bool TNurbsParam::HasBasis() const {
  // nPoints is a field of its own and may disagree with the arrays, hence the size tests. Basis
  // function j spans knots j to j + Order, which is why nPoints + Order knots are needed.
  return Order >= 1 && Order <= MaxOrder && nPoints >= Order && size_t(nPoints) <= Points.size() &&
         size_t(nPoints) <= Weights.size() && KnotVector.size() >= size_t(nPoints + Order);
}

// Finds s with K[s] + SpanEps <= u < K[s+1] + SpanEps, so a u exactly on a knot belongs to the
// interval ending there; beyond the knots the result stops at 0 or last. For knots 0 0 0 1 2 3 3
// 3, order 3, u = 1.5 and From = 2, last is 4 and the halving tries 3, then 2, and returns 3.
int TNurbsParam::FindSpan(double u, int From) const {
  const auto& K = KnotVector;
  // The highest span whose basis functions all have their knots, and whose
  // control-point slots exist.
  const int last = std::max(std::min(int(K.size()) - 1 - Order, 2 * nPoints - 1), 0);
  int s = std::clamp(From, 0, last);
  if (u >= K[size_t(s + 1)] + SpanEps) {
    // The first span at or after s whose end lies beyond u (the knots never
    // fall, so the test holds for a run of spans and then fails): found by
    // halving, as a step-by-step walk would find it.
    const auto beyond = [&](int j) { return !(u >= K[size_t(j + 1)] + SpanEps); };
    int lo = s, hi = last;  // beyond(hi) or hi == last
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (beyond(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    s = lo;
  } else {
    while (s > 0 && u < K[size_t(s)] + SpanEps) --s;
  }
  return s;
}

bool TNurbsParam::ComputeN(double u, TBasisTable& N, int& Span) const { return ComputeN(u, N, Span, true); }

bool TNurbsParam::ComputeN(double u, TBasisTable& N, int& Span, bool Rational) const {
  if (!HasBasis()) return false;
  const auto& K = KnotVector;
  Span = FindSpan(u, Span);
  for (auto& row : N)
    for (double& v : row) v = 0;
  N[0][Col] = 1;
  for (int i = 1; i < Order; ++i) {
    for (int j = std::max(Span - i, 0); j <= Span; ++j) {
      const int c = j - Span + Col;
      double left = 0, right = 0;
      const double dl = K[size_t(j + i)] - K[size_t(j)];
      // Repeated knots give a zero divisor; such a term counts as 0.
      if (N[i - 1][c] > 0 && std::fabs(dl) > KnotEps) left = (u - K[size_t(j)]) * N[i - 1][c] / dl;
      // At j = Span the right neighbour vanishes on this interval, and its column Col + 1 would
      // lie past the end of the row.
      if (j < Span) {
        const double dr = K[size_t(j + i + 1)] - K[size_t(j + 1)];
        if (N[i - 1][c + 1] > 0 && std::fabs(dr) > KnotEps) right = (K[size_t(j + i + 1)] - u) * N[i - 1][c + 1] / dr;
      }
      N[i][c] = left + right;
    }
  }
  // Weighting waits until the table is complete, because the recurrence needs unweighted rows.
  // Weights 1 2 1 on the row 0.125 0.75 0.125 give s = 1.75 and about 0.071 0.857 0.071.
  if (Rational && NurbsKey) {
    for (int i = 0; i < Order; ++i) {
      double s = 0;
      bool unit = true;
      for (int j = std::max(Span - i, 0); j <= Span; ++j) {
        const double v = N[i][j - Span + Col];
        if (v == 0) continue;
        const double w = Weights[size_t(Slot(j))];
        unit = unit && w == 1;
        s += v * w;
      }
      // A row of unit weights is its own rational basis.
      if (unit || s == 0) continue;
      for (int j = std::max(Span - i, 0); j <= Span; ++j) {
        double& v = N[i][j - Span + Col];
        if (v != 0) v = v * Weights[size_t(Slot(j))] / s;
      }
    }
  }
  return true;
}

bool TNurbsParam::BasisDerivatives(double u, int& Span, int Count, double (&D)[3][MaxOrder]) const {
  for (auto& row : D)
    for (double& v : row) v = 0;
  TBasisTable N;
  // The derivative formula holds for the polynomial basis only, so the weights stay out here and
  // GetPointAndDeriv brings them in.
  if (!ComputeN(u, N, Span, false)) return false;
  // N'_{j,q} = q (N_{j,q-1} / (k[j+q] - k[j]) - N_{j+1,q-1} / (k[j+q+1] - k[j+1])).
  const auto& K = KnotVector;
  const int span = Span;
  auto base = [&](int q, int j) { return j < span - q || j > span || j < 0 ? 0.0 : N[q][j - span + Col]; };
  // Each step lowers q and k by one until k is 0 (a table value) or q is 0 (a constant, slope 0).
  // For the knots 0 0 0 1 2 3 3 3, order 3 and u = 1.5 the slopes are -0.5 0 0.5; they cancel
  // because the values always sum to 1.
  auto derivative = [&](auto&& self, int q, int j, int k) -> double {
    if (k == 0) return base(q, j);
    if (q == 0) return 0;
    double v = 0;
    const double dl = K[size_t(j + q)] - K[size_t(j)];
    if (std::fabs(dl) > KnotEps) v += self(self, q - 1, j, k - 1) / dl;
    // Reaches up to K[span + Order], which exists because FindSpan stops at K.size() - 1 - Order.
    const double dh = K[size_t(j + q + 1)] - K[size_t(j + 1)];
    if (std::fabs(dh) > KnotEps) v -= self(self, q - 1, j + 1, k - 1) / dh;
    return q * v;
  };
  const int p = Order - 1;
  for (int j = std::max(span - p, 0); j <= span; ++j)
    for (int k = 0; k <= std::min(Count, 2); ++k) D[k][j - span + p] = derivative(derivative, p, j, k);
  return true;
}

bool TNurbsParam::BasisAt(double u, int& Span, std::vector<double>& Basis) const {
  TBasisTable N;
  Basis.clear();
  // The incoming Span is overwritten, so it serves as output only.
  Span = Order - 1;
  if (!ComputeN(u, N, Span)) return false;
  for (int j = Span - Order + 1; j <= Span; ++j) Basis.push_back(j >= 0 ? N[Order - 1][j - Span + Col] : 0.0);
  return true;
}

// ---------------------------------------------------------------- points

bool TNurbsParam::ParameterOf(double t, bool Widen, double& u, double& a, double& b) const {
  a = UMin;
  b = UMax;
  // The last knot that a basis function of the curve uses. In the periodic layout its value is
  // nPoints, although the vector runs on beyond it.
  const int lastIndex = nPoints + Order - 1;
  if (lastIndex < 0 || lastIndex >= int(KnotVector.size())) return false;
  const double first = KnotVector[0], last = KnotVector[size_t(lastIndex)];
  if (Widen) {
    if (first > a || a > last || last < b) {
      a = first;
      b = last;
    }
  } else if (a > last || last < b) {
    return false;
  }
  t = std::clamp(t, 0.0, 1.0);
  u = a + t * (b - a);
  // The margin exceeds SpanEps on purpose. At u = 0 on a clamped start FindSpan would walk back to
  // span 0, an empty interval whose basis is all zero, and the point would collapse to the origin;
  // 1.1e-12 lands in the first real interval. Periodic knots continue below the range and need no
  // such shift.
  if (!Periodic) {
    if (std::fabs(u - a) < SpanEps)
      u = a + EndMargin;
    else if (std::fabs(u - b) < SpanEps)
      u = b - EndMargin;
  }
  return true;
}

TVector3 TNurbsParam::Sum(const TBasisTable& N, int Span) const {
  TVector3 r(0.0);
  for (int j = std::max(Span - Order + 1, 0); j <= Span; ++j) {
    const double v = N[Order - 1][j - Span + Col];
    if (v > 0) r += Points[size_t(Slot(j))] * v;
  }
  return r;
}

TVector3 TNurbsParam::GetPoint(double t) const {
  double u, a, b;
  TBasisTable N;
  int span = Order - 1;
  if (!ParameterOf(t, true, u, a, b) || !ComputeN(u, N, span)) return Mirrored(TVector3(0.0));
  return Mirrored(Sum(N, span));
}

TVector3 TNurbsParam::GetPointEx(double t, TBasisTable& N, int& Span) const {
  double u, a, b;
  if (!ParameterOf(t, false, u, a, b) || !ComputeN(u, N, Span)) return Mirrored(TVector3(0.0));
  return Mirrored(Sum(N, Span));
}

void TNurbsParam::ComputePoints(double Size) {
  const int32_t n = std::max(GetNDrawPoints(), 0);
  const double scale = Size != 0 ? 1 / Size : 1;
  dPoints.resize(size_t(n));
  if (n == 0) return;
  double u, a, b;
  // The range does not depend on t, so one call decides for the whole sweep. GetPointEx never
  // widens, hence GetPoint is used when widening took place.
  const bool widen = ParameterOf(0, true, u, a, b) && (a != UMin || b != UMax);
  // The sweep keeps its span from point to point.
  TBasisTable N;
  int span = Order - 1;
  const double step = n > 1 ? 1.0 / (n - 1) : 0;
  double at = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double t = std::min(at, 1.0);
    if (widen) {
      dPoints[size_t(i)] = GetPoint(t) * scale;
    } else {
      dPoints[size_t(i)] = GetPointEx(t, N, span) * scale;
    }
    at += step;
  }
}

void TNurbsParam::GetPointAndDeriv(double t, bool First, bool Second, TVector3& r, TVector3& dr,
                                   TVector3& ddr) const {
  double u, a, b;
  TBasisTable N;
  int span = Order - 1;
  const bool basis = ParameterOf(t, false, u, a, b) && ComputeN(u, N, span, true);
  // Kept unmirrored, since the quotient rule below needs C in the same frame as the control
  // points.
  const TVector3 c = basis ? Sum(N, span) : TVector3(0.0);
  r = Mirrored(c);
  if (!First && (!Second || nPoints <= 1)) return;
  dr = TVector3(0.0);
  if (nPoints < 2 || !basis) {
    ddr = TVector3(0.0);
    return;
  }
  double D[3][MaxOrder];
  // The search starts from the span just found for the same u and stays there, so the columns of D
  // match the slots summed below.
  BasisDerivatives(u, span, 2, D);
  // C = A / W: C' = (A' - W' C) / W and C'' = (A'' - 2 W' C' - W'' C) / W.
  const int p = Order - 1;
  TVector3 A1(0.0), A2(0.0);
  double W0 = 0, W1 = 0, W2 = 0;
  bool unit = true;
  for (int j = std::max(span - p, 0); j <= span; ++j) {
    const double w = NurbsKey ? Weights[size_t(Slot(j))] : 1.0;
    unit = unit && w == 1;
    const TVector3& P = Points[size_t(Slot(j))];
    const int col = j - span + p;
    W0 += D[0][col] * w;
    W1 += D[1][col] * w;
    W2 += D[2][col] * w;
    A1 += P * (D[1][col] * w);
    A2 += P * (D[2][col] * w);
  }
  // Exact values replace sums that may be off by rounding, reducing the quotient rule to A1 and
  // A2.
  if (unit) {
    W0 = 1;
    W1 = W2 = 0;
  }
  if (W0 == 0) {
    ddr = TVector3(0.0);
    return;
  }
  const TVector3 d1 = (A1 - c * W1) / W0;
  // Chain rule: u = a + t (b - a), so a range of 0 to 3 scales the first derivative by 3 and the
  // second by 9. This one is stored even if only the second was asked for, as d2 needs d1 anyway.
  dr = Mirrored(d1 * (b - a));
  if (!Second) return;
  const TVector3 d2 = (A2 - d1 * (2 * W1) - c * W2) / W0;
  ddr = Mirrored(d2 * ((b - a) * (b - a)));
}

}  // namespace zq::curves
