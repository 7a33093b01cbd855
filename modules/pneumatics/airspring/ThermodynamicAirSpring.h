#pragma once
// The thermodynamic air spring: a bellow of volume Vb(h) = Vb0 + Ae dh
// (dh = h - H0) joined by a pipe to a rigid tank of volume Vt, the air of
// both polytropic with exponent n about the start state P0 (absolute, in
// both volumes at the start). The axial force is
//   F = (pb - 101325) (Ae + dAe dh),
// the pressures follow the air's mass balance
//   pb' = n (R T0 (pb/P0)^e m' - pb (Ae + dAe dh) h') / Vb(h),
//   pt' = -n R T0 (pt/P0)^e m' / Vt,          e = (n - 1)/n,
// where h' is the rate of the height (negative in compression: the
// pressure rises) and m' the pipe's mass flow from the tank into the
// bellow:
//   algebraic:  m' = Ap s sqrt((pb + pt) |pt - pb| / (Kt R T0)),
//   dynamic:    m' a state, m'' = Ap (pt - pb - Kt m'|m'| / (2 rho Ap^2)) / Lp,
//               rho = (pb + pt) / (2 R T0),
//   ISO 6358:   the sonic conductance C and critical ratio b of the pipe,
// s = sign(pt - pb), Ap = pi D^2 / 4. The air of bellow and tank,
// V P0 (p/P0)^(1/n) / (R T0) each, is kept: what leaves one enters the other.
// A run keeps that air as its states: the bellow's air changes by m', the
// tank's by -m', and each pressure follows from its air and volume,
//   p = P0 (m R T0 / (V P0))^n,
// which is the balance above integrated (and keeps the air of both exactly,
// and p V^n of a sealed bellow).
//
// With an area gradient dAe the bellow's pressure rate takes the area
// Ae + dAe dh while its volume is Vb(h): the bellow's state is then its air
// in the volume W(h) whose logarithmic rate is that area over Vb,
//   W = Vb exp(dAe (dh/Ae - Vb0/Ae^2 ln(Vb/Vb0))),
// mu = W P0 (pb/P0)^(1/n) / (R T0), whose rate is (W/Vb) m': the balance
// above integrated again (a sealed bellow keeps pb W^n: the work its force
// takes from the block, pb (Ae + dAe dh) per height, is what the pressure
// rate gives the gas). Without a gradient W is Vb and mu the bellow's air.
//
// These are the model's formulas without the run around them, so that they
// can be checked on their own.

#include "model/forces/AirSpring.h"

namespace zq::modules::pneumatics::thermo {

constexpr double PAtm = 101325;
constexpr double RT0 = 84151.0527;
constexpr double Rho0 = 1.2040847588826422;

struct TParameters {
  double n = 1.4, Ae = 0, dAe = 0, P0 = 0, Vb0 = 0, Vt = 0, Lp = 0, D = 0, Kt = 0, C = 0, b = 0.528;
  double H0 = 0, Ks = 0, Cl = 0, Cs = 0;
  model::TPipeModel Pipe = model::pmAlg;
  // The pipe's cross-section from D.
  double Ap() const;
  // The states of the model: 2, or 3 with the pipe's flow as a state.
  int StateCount() const { return Pipe == model::pmDiff ? 3 : 2; }
};

// The bellow volume at dh.
double BellowVolume(const TParameters& P, double dh);
// W(dh) / Vb(dh) above (1 without a gradient), and W(dh).
double EffectiveVolumeFactor(const TParameters& P, double dh);
double EffectiveVolume(const TParameters& P, double dh);
// The axial force at bellow pressure pb.
double Force(const TParameters& P, double pb, double dh);
// The air in a volume V at pressure p.
double AirMass(const TParameters& P, double V, double p);
// The pipe's mass flow from the tank into the bellow; MassFlowState is the
// dynamic pipe's state (used by it only).
double MassFlow(const TParameters& P, double pb, double pt, double MassFlowState);
// The pressure of air m in a volume V (the inverse of AirMass).
double PressureOfAir(const TParameters& P, double V, double m);
// The rates of the pressures x = (pb, pt[, m']) at dh with the height's
// rate hRate into Rates (StateCount values).
void Rates(const TParameters& P, double dh, double hRate, const double* x, double* Rates);
// The rates of the air x = (bellow air in W, tank air[, m']) at dh into
// Rates: (W/Vb) m', -m'[, m''].
void AirRates(const TParameters& P, double dh, const double* x, double* Rates);

}  // namespace zq::modules::pneumatics::thermo
