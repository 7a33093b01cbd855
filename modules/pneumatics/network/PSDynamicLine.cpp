/*
 * Computes the air flow in a tube split into segments, as one block of a larger implicit system.
 * Setup fixes the geometry, the density law and the node arrays; once StartIndex and the boundary
 * conditions are set, SetIndices gives each free node value its position in the system. In a
 * solver step SetPQFromArray brings the state in, and ComputeEquations then writes residuals and
 * derivatives from PArr and QArr. The friction law is shared by ComputeEquations, Rates and
 * Friction, and in its Atlas branch it also updates DAtlas.
 */
#include "modules/pneumatics/network/PSDynamicLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modules/pneumatics/network/PSElements.h"

namespace zq::modules::pneumatics {

void TPSDynamicLine::Setup(double L, double D, double aE2D, double n, int N, double aPStat) {
  Leng = L;
  Diameter = D;
  Area = std::numbers::pi * D * D / 4;
  E2D = aE2D;
  dlN = n < 0.1 ? 1 : n;
  // The order matters: SetReference needs dlN, and SetNSegments below fills the nodes with the
  // PStat set here.
  SetReference(aPStat);
  if (D > 0) {
    // With L = 2 and D = 0.004 the root is about 50, which gives C of about 9.3e-9 and b of about
    // 0.275.
    C = 0.029 * D * D / std::sqrt(L / std::pow(D, 1.25) + 510);
    b = 474 * C / (D * D);
  } else {
    C = 0;
    b = 1;
  }
  SetNSegments(N);
}

// Uses the current dlN, so a change of the exponent needs another call. Node pressures already in
// PArr stay as they are.
void TPSDynamicLine::SetReference(double aPStat) {
  PStat = aPStat == 0 ? AtmosphericPressure : aPStat;
  // p = K rho^n with rho = p / (R T0) at the reference pressure.
  dlConst = PStat / std::pow(PStat / (GasConstant * ReferenceTemperature), dlN);
}

// Discards the state: each node returns to PStat with no flow. The positions become 0, which reads
// as "fixed", so SetIndices has to run again before the block is assembled.
void TPSDynamicLine::SetNSegments(int N) {
  fN = std::max(1, N);
  const size_t n = size_t(fN + 1);
  PArr.assign(n, PStat);
  QArr.assign(n, 0.0);
  PIndex.assign(n, 0);
  QIndex.assign(n, 0);
}

// Inverts p = K rho^n. The result is 0 for p <= 0, and the equations divide by the density, so
// node pressures must be positive there.
double TPSDynamicLine::Density(double p) const { return p > 0 ? std::pow(p / dlConst, 1 / dlN) : 0; }

double TPSDynamicLine::FDarcy(double Re) const {
  if (Re <= 2000) return Re > 0.01 ? 64 / Re : 6400;
  if (Re < 4000) {
    // The two arguments lie just outside the transition band, so the recursion ends after one
    // level. Between them the factor is linear in Re; at Re = 3000 it is the mean of both ends.
    const double f0 = FDarcy(1999.9999999999), f1 = FDarcy(4000.0000000001);
    return f0 + (f1 - f0) * (Re - 2000) / 2000;
  }
  // The Blasius value is the result for a smooth tube; with roughness it is passed on to
  // ColebrookFriction.
  double f = 0.3164 / std::pow(Re, 0.25);
  return E2D > 0 ? ColebrookFriction(Re, E2D, f) : f;
}


// F for the node state (P, rho) at velocity w.
static double FrictionAt(const TPSDynamicLine& L, double P, double rho, double w, double& DAtlas) {
  const double mu = AirViscosity(ReferenceTemperature);
  const double D = L.Diameter, A = L.Area;
  const double aw = std::fabs(w);
  const double Re = rho * aw * D / mu;
  // This is the Darcy force with 64 / Re inserted, where the speed cancels once. It is therefore
  // zero at rest without a division by zero, and it serves both friction options, leaving DAtlas
  // untouched.
  if (Re < 2000) return 32 * mu * A * w / (D * D);
  double F;
  if (!L.AtlasFriction) {
    F = A * L.FDarcy(Re) * rho * w * aw / (2 * D);
  } else {
    double p1 = std::max(L.PArr.front(), L.PArr.back()), rho1 = L.Density(p1);
    if (L.UpstreamState) L.UpstreamState(p1, rho1);
    // The turbulent coefficient of the tube's sonic law, with its
    // conductance C in the divisor so that F stays a force per length.
    const double X = L.C > 0 ? L.C : 1;
    const double r = rho1 * A / (X * ReferenceDensity);
    const double Kt = p1 > 0 ? A * (1 - L.b) / (L.Leng * p1) * r * r : 0;
    const double Kl = 32 * mu * A / (D * D * aw);
    // At Re = 2000 the coefficient is Kl, and Kl * w * aw equals the laminar force above, so the
    // force has no jump there. From Re = 4000 on it is Kt.
    DAtlas = Re > 4000 ? Kt : Kl + (Kt - Kl) * (Re - 2000) / 2000;
    F = DAtlas * w * aw;
  }
  // Beyond 98 % of the sound speed the friction grows steeply.
  const double c = rho > 0 ? std::sqrt(L.dlN * P / rho) : 0;
  // The factor starts at 1 for aw = 0.98 c, so the force stays continuous, and reaches about 3.04
  // at aw = c.
  if (c > 0 && aw > 0.98 * c) F *= 1 + 100 * (aw / (0.98 * c) - 1);
  return F;
}

double TPSDynamicLine::Friction(int i, double w) {
  fP = PArr[size_t(i)];
  fRho = Density(fP);
  return FrictionAt(*this, fP, fRho, w, DAtlas);
}

int TPSDynamicLine::ODESize() const {
  if (!Enabled()) return 0;
  auto fixed = [](TLineBaundaryCondition c) { return c == lbcNone ? 0 : c == lbcBoth ? 2 : 1; };
  return (fN + 1 - fixed(PBaundaryCondition)) + (fN + 1 - fixed(QBaundaryCondition));
}

// Numbers P before Q node by node, which keeps neighbours close together and the matrix band
// narrow. With N = 2, StartIndex = 0 and both end pressures fixed, Q_0, P_1, Q_1, Q_2 get 1, 2, 3,
// 4.
void TPSDynamicLine::SetIndices() {
  if (!Enabled()) return;
  int k = StartIndex;
  auto left = [](TLineBaundaryCondition c) { return c == lbcLeft || c == lbcBoth; };
  auto right = [](TLineBaundaryCondition c) { return c == lbcRight || c == lbcBoth; };
  for (int i = 0; i <= fN; ++i) {
    const bool pfixed = (i == 0 && left(PBaundaryCondition)) || (i == fN && right(PBaundaryCondition));
    const bool qfixed = (i == 0 && left(QBaundaryCondition)) || (i == fN && right(QBaundaryCondition));
    PIndex[size_t(i)] = pfixed ? 0 : ++k;
    QIndex[size_t(i)] = qfixed ? 0 : ++k;
  }
}

void TPSDynamicLine::SetMatrixProfiles(std::vector<int>& RowStart, std::vector<int>& ColStart) const {
  if (!Enabled()) return;
  const int first = StartIndex + 1, last = StartIndex + ODESize();
  // The positions are 1-based, hence the extra element; the end pressure positions may lie outside
  // this block.
  const int need = std::max({last, LeftPIndex, RightPIndex}) + 1;
  if (int(RowStart.size()) < need) RowStart.resize(size_t(need), 0);
  if (int(ColStart.size()) < need) ColStart.resize(size_t(need), 0);
  // The default range is empty, so it matches no column in the search below.
  std::vector<std::pair<int, int>> range(size_t(need), {0, -1});
  for (int i = 0; i <= fN; ++i) {
    const size_t u = size_t(i);
    if (int k = PIndex[u]) {
      // The spans follow from the numbering: row P_0 reaches P_1 and Q_1 at k + 2 and k + 3, while
      // a later pressure row reaches back to P_(i-1) at k - 2. Where values are fixed, a span may
      // be wider than the entries written.
      if (i == 0)
        range[size_t(k)] = {k, std::min(last, k + 3)};
      else
        range[size_t(k)] = {std::max(first, k - 2), std::min(last, k + 1)};
    }
    if (int k = QIndex[u]) {
      if (i < fN)
        range[size_t(k)] = {PIndex[u] ? k - 1 : k, std::min(last, k + 2)};
      else
        range[size_t(k)] = {PIndex[u - 1] ? PIndex[u - 1] : first, k};
    }
  }
  for (int k = first; k <= last; ++k) RowStart[size_t(k)] = range[size_t(k)].first;
  // Each row's span includes its diagonal, so the search ends at r = j at the latest.
  for (int j = first; j <= last; ++j)
    for (int r = first; r <= j; ++r)
      if (range[size_t(r)].first <= j && range[size_t(r)].second >= j) {
        ColStart[size_t(j)] = r;
        break;
      }
}

// Scales pressures by one atmosphere and flows by the mass flow at vRef and reference density,
// making their errors comparable. vRef must not be zero.
void TPSDynamicLine::SetWeights(numerics::VectRPtr Weights, double vRef) const {
  for (int i = 0; i <= fN; ++i) {
    if (int k = PIndex[size_t(i)]) Weights[k] = 1 / AtmosphericPressure;
    if (int k = QIndex[size_t(i)]) Weights[k] = 1 / (Area * vRef * ReferenceDensity);
  }
}

void TPSDynamicLine::SetArrayFromPQ(numerics::VectRPtr X) const {
  for (int i = 0; i <= fN; ++i) {
    if (int k = PIndex[size_t(i)]) X[k] = PArr[size_t(i)];
    if (int k = QIndex[size_t(i)]) X[k] = QArr[size_t(i)];
  }
}

// Fixed values have position 0 and are skipped, so an end pressure or flow set from outside stays
// in the arrays.
void TPSDynamicLine::SetPQFromArray(numerics::VectRPtr X) {
  for (int i = 0; i <= fN; ++i) {
    if (int k = PIndex[size_t(i)]) {
      if (X[k] < PMinAllowed) X[k] = PMinAllowed;
      PArr[size_t(i)] = X[k];
    }
    if (int k = QIndex[size_t(i)]) QArr[size_t(i)] = X[k];
  }
}

void TPSDynamicLine::Rates(std::vector<double>& dPdt, std::vector<double>& dQdt) {
  const double dx = Leng / fN, A = Area;
  dPdt.assign(size_t(fN + 1), 0.0);
  dQdt.assign(size_t(fN + 1), 0.0);
  for (int i = 0; i <= fN; ++i) {
    const size_t u = size_t(i);
    const double rho = Density(PArr[u]);
    const double w = QArr[u] / (A * rho), m = dlN * PArr[u] / (A * rho);
    double fp, fq;
    if (i == 0)
      fp = w * (PArr[1] - PArr[0]) / dx + m * (QArr[1] - QArr[0]) / dx;
    else
      fp = w * (PArr[u] - PArr[u - 1]) / dx + m * (QArr[u] - QArr[u - 1]) / dx;
    const double F = FrictionAt(*this, PArr[u], rho, w, DAtlas);
    if (i < fN)
      fq = w * (QArr[u + 1] - QArr[u]) / dx + A * (PArr[u + 1] - PArr[u]) / dx + F;
    else
      fq = w * (QArr[u] - QArr[u - 1]) / dx + A * (PArr[u] - PArr[u - 1]) / dx + F;
    // The signs are turned here, so the results are the time derivatives themselves, given for
    // fixed nodes as well.
    dPdt[u] = -fp;
    dQdt[u] = -fq;
  }
}

void TPSDynamicLine::ComputeEquations(double Alpha, numerics::MatrRPtr M, numerics::VectRPtr B,
                                      numerics::VectRPtr Corrector, bool Matrix) {
  if (!Enabled()) return;
  const double dx = Leng / fN, A = Area, n = dlN, a = Alpha;
  AirMass = 0;
  wmean = 0;
  // Position 0 stands for a fixed value, so entries in its row or column are dropped. put
  // overwrites while add accumulates, so the caller must have cleared the LeftPIndex and
  // RightPIndex columns of these rows beforehand.
  auto put = [&](int row, int col, double v) {
    if (row > 0 && col > 0) M[row][col] = v;
  };
  auto add = [&](int row, int col, double v) {
    if (row > 0 && col > 0) M[row][col] += v;
  };
  for (int i = 0; i <= fN; ++i) {
    const size_t u = size_t(i);
    const double P = PArr[u], Q = QArr[u];
    const double rho = Density(P);
    const double w = Q / (A * rho), m = n * P / (A * rho), g = 1 / (A * rho);
    // d w / d P at fixed flow, and d m / d P.
    const double e = -w / (n * P), h = (n - 1) / (A * rho);
    AirMass += (i == 0 || i == fN) ? rho / 2 : rho;
    wmean += w;
    // Friction and its derivatives in the node's flow and pressure.
    const double F = FrictionAt(*this, P, rho, w, DAtlas);
    // This flow step changes the velocity by 1e-4; the pressure step below is relative to P.
    const double dq = 1e-4 * A * rho;
    const double FQ = (FrictionAt(*this, P, rho, (Q + dq) / (A * rho), DAtlas) - F) / dq;
    const double dp = 1e-7 * P;
    const double rho2 = Density(P + dp);
    // Flow is held while density changes, so FP includes the resulting change of velocity.
    const double FP = (FrictionAt(*this, P + dp, rho2, Q / (A * rho2), DAtlas) - F) / dp;
    // Repeated for its side effect: the shifted calls may have left their own coefficient in
    // DAtlas.
    FrictionAt(*this, P, rho, w, DAtlas);
    const int kp = PIndex[u], kq = QIndex[u];
    if (kp) {
      if (i == 0) {
        const double dP = PArr[1] - P, dQ = QArr[1] - Q;
        B[kp] = a * (w * dP / dx + m * dQ / dx);
        if (Matrix) {
          put(kp, kp, 1 - a * w / dx + a * e * dP / dx + a * h * dQ / dx);
          put(kp, PIndex[1], a * w / dx);
          put(kp, QIndex[1], a * m / dx);
          put(kp, kq, -a * m / dx + a * g * dP / dx);
        }
      } else {
        const double dP = P - PArr[u - 1], dQ = Q - QArr[u - 1];
        B[kp] = a * (w * dP / dx + m * dQ / dx);
        if (Matrix) {
          put(kp, kp, 1 + a * w / dx + a * e * dP / dx + a * h * dQ / dx);
          put(kp, PIndex[u - 1], -a * w / dx);
          // With P_0 fixed, its derivative goes to the column LeftPIndex instead, which ties the
          // row to the pressure that sets this end.
          if (i == 1 && !PIndex[0]) add(kp, LeftPIndex, -a * w / dx);
          put(kp, QIndex[u - 1], -a * m / dx);
          put(kp, kq, a * m / dx + a * g * dP / dx);
        }
      }
    }
    if (kq) {
      if (i < fN) {
        const double dP = PArr[u + 1] - P, dQ = QArr[u + 1] - Q;
        B[kq] = a * (w * dQ / dx + A * dP / dx + F);
        if (Matrix) {
          put(kq, kq, 1 + a * g * dQ / dx - a * w / dx + a * FQ);
          put(kq, QIndex[u + 1], a * w / dx);
          put(kq, PIndex[u + 1], a * A / dx);
          if (i + 1 == fN && !PIndex[u + 1]) add(kq, RightPIndex, a * A / dx);
          const double vP = a * (-A / dx + e * dQ / dx + FP);
          put(kq, kp, vP);
          if (i == 0 && !kp) add(kq, LeftPIndex, vP);
          // A fixed end pressure that follows the end flow (a chamber
          // there takes the air): the row's derivative in P_0 times
          // dP_0/dQ_0 joins its diagonal.
          if (i == 0 && !kp) add(kq, kq, vP * dPStartDq);
        }
      } else {
        const double dP = P - PArr[u - 1], dQ = Q - QArr[u - 1];
        B[kq] = a * (w * dQ / dx + A * dP / dx + F);
        if (Matrix) {
          put(kq, kq, 1 + a * g * dQ / dx + a * w / dx + a * FQ);
          put(kq, QIndex[u - 1], -a * w / dx);
          put(kq, PIndex[u - 1], -a * A / dx);
          const double vP = a * (A / dx + e * dQ / dx + FP);
          put(kq, kp, vP);
          if (!kp) add(kq, RightPIndex, vP);
          // Counterpart of the dPStartDq term, for an end pressure that follows Q_N.
          if (!kp) add(kq, kq, vP * dPEndDq);
        }
      }
    }
  }
  if (Corrector)
    for (int k = StartIndex + 1; k <= StartIndex + ODESize(); ++k) B[k] += Corrector[k];
  AirMass *= A * Leng / fN;
  wmean /= fN + 1;
}

// Trapezoidal sum from the current pressures, usable without assembling the equations. At uniform
// density and N = 10 the weights add up to 10, giving density times tube volume.
double TPSDynamicLine::GetAirMass() {
  if (!Enabled()) return AirMass = 0;
  double s = 0;
  for (int i = 0; i <= fN; ++i) s += (i == 0 || i == fN ? 0.5 : 1.0) * Density(PArr[size_t(i)]);
  return AirMass = s * Area * Leng / fN;
}

}  // namespace zq::modules::pneumatics
