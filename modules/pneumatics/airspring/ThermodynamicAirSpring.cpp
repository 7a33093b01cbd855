/*
 * Computes the pressures, flows and forces of a bellow and a tank joined by a pipe, as pure
 * functions of the parameters and the states passed in. Rates works on pressures; AirRates works
 * on air masses, turns them into pressures through PressureOfAir and shares MassFlow and the
 * dynamic pipe's equation with it. Nothing is stored between calls, and degenerate volumes, masses
 * or pressures mostly yield 0 instead of a division by zero or a NaN.
 */
#include "modules/pneumatics/airspring/ThermodynamicAirSpring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq::modules::pneumatics::thermo {

namespace {

double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// p^e about P0, with a pressure at or below 0 taken as no air.
double Ratio(double p, double P0, double e) { return p > 0 && P0 > 0 ? std::pow(p / P0, e) : 0; }

}  // namespace

double TParameters::Ap() const { return std::numbers::pi / 4 * D * D; }

// Not clamped: strong compression can make it zero or negative, which Rates and PressureOfAir test
// for.
double BellowVolume(const TParameters& P, double dh) { return P.Vb0 + P.Ae * dh; }

double EffectiveVolumeFactor(const TParameters& P, double dh) {
  if (P.dAe == 0 || !(P.Ae > 0) || !(P.Vb0 > 0)) return 1;
  // dh/Ae - Vb0/Ae^2 ln(1 + x) = Vb0/Ae^2 (x - ln(1 + x)), x = Ae dh / Vb0;
  // near 0 by its series (the difference loses its digits there).
  const double x = P.Ae * dh / P.Vb0;
  // The bellow is fully compressed here and the logarithm has no value; the factor 0 makes
  // PressureOfAir return 0.
  if (!(x > -1)) return 0;
  double d;
  if (std::fabs(x) < 1e-3) {
    d = x * x * (1.0 / 2 - x * (1.0 / 3 - x * (1.0 / 4 - x * (1.0 / 5 - x / 6))));
  } else {
    d = x - std::log1p(x);
  }
  return std::exp(P.dAe * P.Vb0 / (P.Ae * P.Ae) * d);
}

double EffectiveVolume(const TParameters& P, double dh) {
  return BellowVolume(P, dh) * EffectiveVolumeFactor(P, dh);
}

double Force(const TParameters& P, double pb, double dh) { return (pb - PAtm) * (P.Ae + P.dAe * dh); }

double AirMass(const TParameters& P, double V, double p) {
  if (!(P.n > 0)) return 0;
  return V * P.P0 * Ratio(p, P.P0, 1 / P.n) / RT0;
}

double PressureOfAir(const TParameters& P, double V, double m) {
  if (!(V > 0) || !(m > 0) || !(P.P0 > 0)) return 0;
  return P.P0 * std::pow(m * RT0 / (V * P.P0), P.n);
}

double MassFlow(const TParameters& P, double pb, double pt, double MassFlowState) {
  const double s = Sign(pt - pb);
  const double Ap = P.Ap();
  switch (P.Pipe) {
    case model::pmDiff:
      return MassFlowState;
    case model::pmAlgISO6358: {
      const double pmax = std::max(pb, pt);
      if (s == 0 || !(pmax > 0) || !(P.C > 0) || !(P.D > 0)) return 0;
      const double r = std::max(0.0, std::min(pb, pt)) / pmax;
      const double b = P.b;
      // The laminar ratio's root has a value only up to beta 1: beyond, the
      // laminar limit is b itself.
      const double beta = std::min(1.0, Ap * 0.03654 / (P.D * P.C * Rho0 * pmax));
      // From ratio d up to 1 the flow is linear in 1 - r. With b = 0.5 and beta = 0.6, d = 0.9.
      const double d = b + (1 - b) * std::sqrt(1 - beta * beta);
      const double G = pmax * P.C * Rho0 * s;
      if (r > d) {
        const double q = (d - b) / (1 - b);
        // Meets the elliptic branch at r = d, so the flow has no jump: in that example q = 0.8 and
        // the root is 0.6, giving 0.6 G at r = 0.9 and 0.3 G at r = 0.95.
        return G * std::sqrt(std::max(0.0, 1 - q * q)) * (1 - r) / (1 - d);
      }
      if (r > b) {
        const double q = (r - b) / (1 - b);
        return G * std::sqrt(std::max(0.0, 1 - q * q));
      }
      // Choked: at or below the critical ratio the flow depends on the higher pressure alone.
      return G;
    }
    default: {
      if (s == 0 || !(P.Kt > 0)) return 0;
      const double sum = std::max(0.0, pb + pt);
      return Ap * s * std::sqrt(sum * std::fabs(pt - pb) / (P.Kt * RT0));
    }
  }
}

void Rates(const TParameters& P, double dh, double hRate, const double* x, double* r) {
  const double pb = x[0], pt = x[1], mState = P.Pipe == model::pmDiff ? x[2] : 0;
  const double e = P.n > 0 ? (P.n - 1) / P.n : 0;
  const double m = MassFlow(P, pb, pt, mState);
  const double Vb = BellowVolume(P, dh);
  r[0] = Vb > 0 ? P.n * (RT0 * Ratio(pb, P.P0, e) * m - pb * (P.Ae + P.dAe * dh) * hRate) / Vb : 0;
  r[1] = P.Vt > 0 ? -P.n * RT0 * Ratio(pt, P.P0, e) * m / P.Vt : 0;
  if (P.Pipe == model::pmDiff) {
    const double Ap = P.Ap();
    const double rho = 0.5 * (pb + pt) / RT0;
    // Sign(m) makes the loss oppose the flow in either direction. Where it balances pt - pb, the
    // flow equals MassFlow's default algebraic law.
    const double loss = rho > 0 && Ap > 0 ? P.Kt * 0.5 * m * m * Sign(m) / (rho * Ap * Ap) : 0;
    r[2] = P.Lp > 0 ? Ap * (pt - pb - loss) / P.Lp : 0;
  }
}

void AirRates(const TParameters& P, double dh, const double* x, double* r) {
  const double factor = EffectiveVolumeFactor(P, dh);
  const double pb = PressureOfAir(P, BellowVolume(P, dh) * factor, x[0]), pt = PressureOfAir(P, P.Vt, x[1]);
  const double m = MassFlow(P, pb, pt, P.Pipe == model::pmDiff ? x[2] : 0);
  // Only the bellow's state is scaled by the factor, so the sum of both states stays constant only
  // while the factor is 1.
  r[0] = factor * m;
  r[1] = -m;
  if (P.Pipe == model::pmDiff) {
    // The pipe's equation as for the pressures.
    const double xp[3] = {pb, pt, x[2]};
    double rp[3] = {0, 0, 0};
    // The height rate can be 0 because only rp[2] is used, and it does not depend on it.
    Rates(P, dh, 0, xp, rp);
    r[2] = rp[2];
  }
}

}  // namespace zq::modules::pneumatics::thermo
