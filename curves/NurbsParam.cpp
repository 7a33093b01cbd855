#include "curves/NurbsParam.h"

#include <algorithm>
#include <cmath>

namespace zq::curves {

using numerics::TVector3;

namespace {
constexpr double SpanEps = 1e-12;     // knot comparison in the span search
constexpr double EndMargin = 1.1e-12;  // distance kept from the ends of an open curve
constexpr double KnotEps = 1e-10;      // knot intervals shorter than this count as empty
constexpr int Col = TNurbsParam::MaxOrder - 1;  // table column of the span itself
}  // namespace

TNurbsParam::TNurbsParam(TObject* aOwner) : Owner(aOwner) {}

void TNurbsParam::SetDegree(int aOrder) {
  fDegree = std::clamp(aOrder, 1, MaxOrder);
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
  SetDegree(aOrder);
  if (nPoints < Order) SetDegree(2);
  TMin = 0;
  if (Periodic) {
    KnotVector.resize(size_t(2 * Order + nPoints));
    for (size_t i = 0; i < KnotVector.size(); ++i) KnotVector[i] = double(int(i) - Order + 1);
    TMax = nPoints;
  } else {
    KnotVector.resize(size_t(nPoints + Order));
    KnotVector[0] = 0;
    for (int i = 1; i < nPoints + Order; ++i)
      KnotVector[size_t(i)] = i >= Order && i <= nPoints ? KnotVector[size_t(i - 1)] + 1 : KnotVector[size_t(i - 1)];
    TMax = nPoints - Order + 1;
  }
  UMin = TMin;
  UMax = TMax;
}

int TNurbsParam::FindSpan(double u) const {
  const auto& K = KnotVector;
  // The highest span whose basis functions all have their knots.
  const int last = std::max(int(K.size()) - 1 - Order, 0);
  int s = std::clamp(Order - 1, 0, last);
  if (u >= K[size_t(s + 1)] + SpanEps) {
    while (s < last && u >= K[size_t(s + 1)] + SpanEps) ++s;
  } else {
    while (s > 0 && u < K[size_t(s)] + SpanEps) --s;
  }
  return s;
}

bool TNurbsParam::ComputeN(double u, TBasisTable& N, int& Span) const {
  if (Order < 1 || Order > MaxOrder || nPoints < Order || int(KnotVector.size()) < nPoints + Order) return false;
  const auto& K = KnotVector;
  Span = FindSpan(u);
  for (auto& row : N)
    for (double& v : row) v = 0;
  N[0][Col] = 1;
  for (int i = 1; i < Order; ++i) {
    for (int j = std::max(Span - i, 0); j <= Span; ++j) {
      const int c = j - Span + Col;
      double left = 0, right = 0;
      const double dl = K[size_t(j + i)] - K[size_t(j)];
      if (N[i - 1][c] > 0 && std::fabs(dl) > KnotEps) left = (u - K[size_t(j)]) * N[i - 1][c] / dl;
      if (j < Span) {
        const double dr = K[size_t(j + i + 1)] - K[size_t(j + 1)];
        if (N[i - 1][c + 1] > 0 && std::fabs(dr) > KnotEps) right = (K[size_t(j + i + 1)] - u) * N[i - 1][c + 1] / dr;
      }
      N[i][c] = left + right;
    }
  }
  if (NurbsKey) {
    auto weight = [&](int j) {
      const int w = Slot(j);
      return w >= 0 && w < int(Weights.size()) ? Weights[size_t(w)] : 1.0;
    };
    for (int i = 0; i < Order; ++i) {
      double s = 0;
      for (int j = std::max(Span - i, 0); j <= Span; ++j)
        if (N[i][j - Span + Col] != 0) s += N[i][j - Span + Col] * weight(j);
      if (s == 1 || s == 0) continue;
      for (int j = std::max(Span - i, 0); j <= Span; ++j) {
        double& v = N[i][j - Span + Col];
        if (v != 0) v = v * weight(j) / s;
      }
    }
  }
  return true;
}

bool TNurbsParam::ParameterOf(double t, bool Widen, double& u, double& a, double& b) const {
  a = UMin;
  b = UMax;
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
  if (!Periodic) {
    if (std::fabs(u - a) < SpanEps)
      u = a + EndMargin;
    else if (std::fabs(u - b) < SpanEps)
      u = b - EndMargin;
  }
  return true;
}

TVector3 TNurbsParam::GetPoint(double t) const {
  TVector3 r(0.0);
  double u, a, b;
  TBasisTable N;
  int span = 0;
  if (!ParameterOf(t, true, u, a, b) || !ComputeN(u, N, span)) return r;
  for (int j = std::max(span - Order + 1, 0); j <= span; ++j) {
    const double v = N[Order - 1][j - span + Col];
    if (v > 0) r.is_self_add(Points[size_t(Slot(j))].mul_r(v));
  }
  return r;
}

bool TNurbsParam::BasisAt(double u, int& Span, std::vector<double>& Basis) const {
  TBasisTable N;
  Basis.clear();
  if (!ComputeN(u, N, Span)) return false;
  for (int j = Span - Order + 1; j <= Span; ++j) Basis.push_back(j >= 0 ? N[Order - 1][j - Span + Col] : 0.0);
  return true;
}

void TNurbsParam::GetPointAndDeriv(double t, bool First, bool Second, TVector3& r, TVector3& dr,
                                   TVector3& ddr) const {
  r = TVector3(0.0);
  double u, a, b;
  TBasisTable N;
  int span = 0;
  const bool ranged = ParameterOf(t, false, u, a, b);
  const bool basis = ranged && ComputeN(u, N, span);
  if (basis)
    for (int j = std::max(span - Order + 1, 0); j <= span; ++j) {
      const double v = N[Order - 1][j - span + Col];
      if (v > 0) r.is_self_add(Points[size_t(Slot(j))].mul_r(v));
    }
  if (!First && (!Second || nPoints <= 1)) return;
  dr = TVector3(0.0);
  if (nPoints < 2 || !basis) {
    ddr = TVector3(0.0);
    return;
  }
  const auto& K = KnotVector;
  auto weighted = [&](int w) {
    const double wt = w < int(Weights.size()) ? Weights[size_t(w)] : 1.0;
    return Points[size_t(w)].mul_r(wt);
  };
  const int k = std::min(Order, nPoints);
  double dP[MaxOrder + 1][3] = {};
  auto dAt = [&](int j) -> double* { return dP[j - span + Col]; };
  for (int j = std::max(span - k + 2, 0); j <= span; ++j) {
    const int d = Slot(j);
    const int e = d == 0 ? nPoints - 1 : d - 1;
    const double h = K[size_t(j + k - 1)] - K[size_t(j)];
    double* p = dAt(j);
    if (h > 0) {
      const TVector3 v = weighted(d).sub(weighted(e)).mul_r((k - 1) / h);
      for (int c = 0; c < 3; ++c) p[c] = v[c + 1];
      dr.is_self_add(v.mul_r(N[k - 2][j - span + Col]));
    } else {
      p[0] = p[1] = p[2] = 0;
    }
  }
  dr.is_self_mul_r(b - a);
  if (!Second) return;
  ddr = TVector3(0.0);
  for (int j = std::max(span - k + 3, 0); j <= span; ++j) {
    const double h = K[size_t(j + k - 2)] - K[size_t(j)];
    if (h <= 0) continue;
    const double* p = dAt(j);
    const double* q = dAt(j - 1);
    const TVector3 v = TVector3(p[0] - q[0], p[1] - q[1], p[2] - q[2]).mul_r((k - 2) / h);
    ddr.is_self_add(v.mul_r(N[k - 3][j - span + Col]));
  }
  ddr.is_self_mul_r((b - a) * (b - a));
}

}  // namespace zq::curves
