// The thermodynamic air spring's formulas: the gas law of a sealed bellow
// under compression, the air kept between bellow and tank, and the pipe
// flows at their limits.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "modules/pneumatics/airspring/ThermodynamicAirSpring.h"

namespace zq::modules::pneumatics::thermo {
namespace {

constexpr double RT = 84151.0527;

TParameters Spring(model::TPipeModel Pipe, double n) {
  TParameters p;
  p.n = n;
  p.Ae = 0.05;
  p.dAe = 0;
  p.P0 = 5e5;
  p.Vb0 = 0.0125;
  p.Vt = 0.025;
  p.Lp = 1;
  p.D = 0.01;
  p.Kt = 2;
  p.C = 4e-8;
  p.b = 0.3;
  p.Pipe = Pipe;
  return p;
}

// Classical fourth-order Runge-Kutta over the states with the height
// dh(t) given, its rate hRate(t).
std::array<double, 3> Integrate(const TParameters& p, std::array<double, 3> x, double T, int Steps,
                                const std::function<double(double)>& dh, const std::function<double(double)>& hRate) {
  const double h = T / Steps;
  auto f = [&](double t, const std::array<double, 3>& s) {
    std::array<double, 3> r{0, 0, 0};
    Rates(p, dh(t), hRate(t), s.data(), r.data());
    return r;
  };
  double t = 0;
  for (int k = 0; k < Steps; ++k, t += h) {
    auto add = [](std::array<double, 3> a, const std::array<double, 3>& b, double c) {
      for (int i = 0; i < 3; ++i) a[i] += c * b[i];
      return a;
    };
    const auto k1 = f(t, x), k2 = f(t + h / 2, add(x, k1, h / 2)), k3 = f(t + h / 2, add(x, k2, h / 2)),
               k4 = f(t + h, add(x, k3, h));
    for (int i = 0; i < 3; ++i) x[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
  }
  return x;
}

// A sealed bellow (no pipe flow: pt = pb kept equal would pass nothing, so
// the tank is cut off by an infinite drop coefficient's limit, Kt huge)
// compressed from Vb0 to Vb0 / 2 follows p V^n = P0 Vb0^n, isothermal
// (n = 1) and adiabatic (n = 1.4) alike; the pressure rises.
TEST(ThermodynamicAirSpring, ACompressedSealedBellowFollowsTheGasLaw) {
  for (const double n : {1.0, 1.4}) {
    SCOPED_TRACE(n);
    TParameters p = Spring(model::pmAlg, n);
    p.Kt = 1e30;
    // dh from 0 to -Vb0 / (2 Ae) in 1 s, along a smooth path.
    const double depth = p.Vb0 / (2 * p.Ae);
    auto dh = [&](double t) { return -depth * (1 - std::cos(std::numbers::pi * t)) / 2; };
    auto rate = [&](double t) { return -depth * std::numbers::pi * std::sin(std::numbers::pi * t) / 2; };
    const auto x = Integrate(p, {p.P0, p.P0, 0}, 1.0, 4000, dh, rate);
    const double expected = p.P0 * std::pow(2.0, n);
    EXPECT_NEAR(x[0] / expected, 1, 1e-8);
    // The tank, cut off, keeps its pressure to the flow's trickle.
    EXPECT_NEAR(x[1] / p.P0, 1, 1e-6);
  }
}

// With an area gradient a sealed bellow's pressure rate takes the area
// Ae + dAe dh over the volume Vb: d ln pb = -n (Ae + dAe dh) / (Vb0 + Ae dh)
// d dh, integrated by hand
//   pb = P0 (Vb0/Vb)^n exp(-n dAe (dh/Ae - Vb0/Ae^2 ln(Vb/Vb0))),
// which the pressure balance and the air in W both follow; so do W's
// factor on both sides of the small heights it takes by its series.
TEST(ThermodynamicAirSpring, ASealedBellowWithAnAreaGradient) {
  for (const double dAe : {0.05, -0.1}) {
    SCOPED_TRACE(dAe);
    TParameters p = Spring(model::pmAlg, 1.4);
    p.Kt = 1e30;
    p.dAe = dAe;
    const double depth = p.Vb0 / (2 * p.Ae);
    auto dh = [&](double t) { return -depth * (1 - std::cos(std::numbers::pi * t)) / 2; };
    auto rate = [&](double t) { return -depth * std::numbers::pi * std::sin(std::numbers::pi * t) / 2; };
    const auto x = Integrate(p, {p.P0, p.P0, 0}, 1.0, 4000, dh, rate);
    const double h = -depth, Vb = p.Vb0 + p.Ae * h;
    const double expected =
        p.P0 * std::pow(p.Vb0 / Vb, 1.4) * std::exp(-1.4 * dAe * (h / p.Ae - p.Vb0 / (p.Ae * p.Ae) * std::log(Vb / p.Vb0)));
    EXPECT_NEAR(x[0] / expected, 1, 1e-8);
    // The gradient counts: without it the pressure is P0 2^n.
    EXPECT_GT(std::fabs(expected / (p.P0 * std::pow(2.0, 1.4)) - 1), 1e-3);
    EXPECT_NEAR(PressureOfAir(p, EffectiveVolume(p, h), AirMass(p, EffectiveVolume(p, 0), p.P0)) / expected, 1, 1e-12);
    for (const double x : {-2e-3, -1.0001e-3, -0.9999e-3, -1e-5, 1e-5, 0.9999e-3, 1.0001e-3, 2e-3}) {
      const long double xl = x, d = xl - std::log1p(xl);
      const double direct = double(std::exp((long double)(dAe * p.Vb0 / (p.Ae * p.Ae)) * d));
      EXPECT_NEAR(EffectiveVolumeFactor(p, x * p.Vb0 / p.Ae) / direct, 1, 1e-15) << x;
    }
  }
}

// The instantaneous rate: a bellow compressed at speed v (h' = -v) gains
// n pb Ae v / Vb per second.
TEST(ThermodynamicAirSpring, CompressionRaisesTheBellowPressure) {
  TParameters p = Spring(model::pmAlg, 1.4);
  const double v = 0.2, dh = -0.01, pb = 6e5;
  const double x[3] = {pb, pb, 0};
  double r[3] = {0, 0, 0};
  Rates(p, dh, -v, x, r);
  EXPECT_NEAR(r[0], 1.4 * pb * p.Ae * v / (p.Vb0 + p.Ae * dh), 1e-9 * std::fabs(r[0]));
  EXPECT_EQ(r[1], 0);
}

// With the pipe open and the bellow moving, what leaves the tank enters the
// bellow: their air, V P0 (p/P0)^(1/n) / (R T0) each, stays the same.
TEST(ThermodynamicAirSpring, BellowAndTankKeepTheirAir) {
  for (const auto pipe : {model::pmAlg, model::pmDiff, model::pmAlgISO6358}) {
    SCOPED_TRACE(int(pipe));
    TParameters p = Spring(pipe, 1.3);
    auto dh = [](double t) { return -0.05 * std::sin(10 * t); };
    auto rate = [](double t) { return -0.5 * std::cos(10 * t); };
    auto air = [&](const std::array<double, 3>& x, double t) {
      return AirMass(p, BellowVolume(p, dh(t)), x[0]) + AirMass(p, p.Vt, x[1]);
    };
    const std::array<double, 3> x0{p.P0, 1.3 * p.P0, 0};
    const auto x = Integrate(p, x0, 0.5, 20000, dh, rate);
    EXPECT_NEAR(air(x, 0.5) / air(x0, 0), 1, 1e-9);
    // Air did move: the tank lost some.
    EXPECT_LT(x[1], x0[1] * 0.999);
  }
}

// Equal pressures pass nothing through the algebraic pipes; the dynamic
// pipe's flow is a state and decays by its losses alone:
// m'' = -Kt m'|m'| / (2 rho Ap Lp).
TEST(ThermodynamicAirSpring, EqualPressuresPassNothingThroughTheAlgebraicPipes) {
  struct TCase {
    model::TPipeModel Pipe;
    double FlowState;
  };
  for (const TCase c : {TCase{model::pmAlg, 0.3}, TCase{model::pmAlgISO6358, 0.3}}) {
    const TParameters p = Spring(c.Pipe, 1.4);
    EXPECT_EQ(MassFlow(p, 4e5, 4e5, c.FlowState), 0) << int(c.Pipe);
  }
  TParameters p = Spring(model::pmDiff, 1.4);
  const double m = 0.02, pb = 4e5;
  EXPECT_EQ(MassFlow(p, pb, pb, m), m);
  const double x[3] = {pb, pb, m};
  double r[3];
  Rates(p, 0, 0, x, r);
  const double Ap = std::numbers::pi / 4 * p.D * p.D, rho = pb / RT;
  EXPECT_NEAR(r[2], -p.Kt * m * m / (2 * rho * Ap * p.Lp), 1e-9 * std::fabs(r[2]));
  EXPECT_LT(r[2], 0);
}

// The algebraic pipe by hand: Ap s sqrt((pb + pt)|pt - pb| / (Kt R T0)),
// positive from the tank into the bellow.
TEST(ThermodynamicAirSpring, TheAlgebraicPipeFlowsFromTheHigherPressure) {
  const TParameters p = Spring(model::pmAlg, 1.4);
  const double Ap = std::numbers::pi / 4 * 0.01 * 0.01;
  const double into = Ap * std::sqrt(9e5 * 1e5 / (2 * RT));
  EXPECT_NEAR(MassFlow(p, 4e5, 5e5, 0), into, 1e-12);
  EXPECT_NEAR(MassFlow(p, 5e5, 4e5, 0), -into, 1e-12);
}

// ISO 6358: choked below the critical ratio (G = p_max C rho0), the
// elliptic law between b and the laminar limit, 0 at equal pressures; a
// pipe so wide against its conductance that beta passes 1 gives a number.
TEST(ThermodynamicAirSpring, TheSonicConductancePipeAtItsLimits) {
  TParameters p = Spring(model::pmAlgISO6358, 1.4);
  const double rho0 = 1.2040847588826422;
  struct TCase {
    double pb, pt, expected;
  };
  const double pmax = 6e5, G = pmax * p.C * rho0;
  // beta for these values is small, so the laminar limit d lies near 1.
  const double beta = std::numbers::pi / 4 * p.D * p.D * 0.03654 / (p.D * p.C * rho0 * pmax);
  ASSERT_LT(beta, 1);
  const double d = p.b + (1 - p.b) * std::sqrt(1 - beta * beta);
  ASSERT_GT(d, 0.9);
  const double r = 0.6, q = (r - p.b) / (1 - p.b);
  for (const TCase c : {TCase{1e5, pmax, G}, TCase{pmax, 1e5, -G}, TCase{r * pmax, pmax, G * std::sqrt(1 - q * q)},
                        TCase{pmax, pmax, 0}})
    EXPECT_NEAR(MassFlow(p, c.pb, c.pt, 0), c.expected, 1e-12 * G) << c.pb << " " << c.pt;
  // Above the laminar limit the flow falls linearly to 0 at r = 1.
  const double rl = (1 + d) / 2, ql = (d - p.b) / (1 - p.b);
  EXPECT_NEAR(MassFlow(p, rl * pmax, pmax, 0), G * std::sqrt(1 - ql * ql) * (1 - rl) / (1 - d), 1e-12 * G);
  p.C = 1e-12;
  for (const double pb : {1e5, 5.5e5, 5.99e5}) {
    const double m = MassFlow(p, pb, pmax, 0);
    EXPECT_TRUE(std::isfinite(m)) << pb;
    EXPECT_GE(m, 0) << pb;
  }
}

// Kept as air, the states give the pressures the pressure balance gives:
// both forms integrated along the same compression and flow meet, with an
// area gradient (the bellow's air in W) as without.
TEST(ThermodynamicAirSpring, TheAirFormFollowsThePressureBalance) {
  for (const auto pipe : {model::pmAlg, model::pmDiff, model::pmAlgISO6358})
  for (const double dAe : {0.0, 0.05, -0.1}) {
    SCOPED_TRACE(int(pipe));
    SCOPED_TRACE(dAe);
    TParameters p = Spring(pipe, 1.3);
    p.dAe = dAe;
    auto dh = [](double t) { return -0.05 * std::sin(10 * t); };
    auto rate = [](double t) { return -0.5 * std::cos(10 * t); };
    const std::array<double, 3> x0{p.P0, 1.3 * p.P0, 0};
    const auto x = Integrate(p, x0, 0.3, 20000, dh, rate);
    // The same with the air as states (RK4 as above).
    std::array<double, 3> m{AirMass(p, EffectiveVolume(p, 0), x0[0]), AirMass(p, p.Vt, x0[1]), 0};
    const int steps = 20000;
    const double h = 0.3 / steps;
    auto f = [&](double t, const std::array<double, 3>& s) {
      std::array<double, 3> r{0, 0, 0};
      AirRates(p, dh(t), s.data(), r.data());
      return r;
    };
    auto add = [](std::array<double, 3> a, const std::array<double, 3>& b, double c) {
      for (int i = 0; i < 3; ++i) a[i] += c * b[i];
      return a;
    };
    double t = 0;
    for (int k = 0; k < steps; ++k, t += h) {
      const auto k1 = f(t, m), k2 = f(t + h / 2, add(m, k1, h / 2)), k3 = f(t + h / 2, add(m, k2, h / 2)),
                 k4 = f(t + h, add(m, k3, h));
      for (int i = 0; i < 3; ++i) m[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    EXPECT_NEAR(PressureOfAir(p, EffectiveVolume(p, dh(0.3)), m[0]) / x[0], 1, 1e-7);
    EXPECT_NEAR(PressureOfAir(p, p.Vt, m[1]) / x[1], 1, 1e-7);
    if (pipe == model::pmDiff) EXPECT_NEAR(m[2], x[2], 1e-7 * std::fabs(x[2]));
  }
  TParameters p = Spring(model::pmAlg, 1.4);
  EXPECT_NEAR(PressureOfAir(p, 0.01, AirMass(p, 0.01, 7e5)), 7e5, 1e-8);
  EXPECT_EQ(PressureOfAir(p, 0, 1), 0);
}

// The force and the air: (pb - 101325)(Ae + dAe dh), and V P0 (p/P0)^(1/n) /
// (R T0).
TEST(ThermodynamicAirSpring, ForceAndAirByHand) {
  TParameters p = Spring(model::pmAlg, 1.4);
  p.dAe = -0.1;
  EXPECT_NEAR(Force(p, 6e5, 0.02), (6e5 - 101325) * (0.05 - 0.002), 1e-9);
  EXPECT_NEAR(BellowVolume(p, 0.02), 0.0125 + 0.001, 1e-15);
  EXPECT_NEAR(AirMass(p, 0.01, 5e5), 0.01 * 5e5 / RT, 1e-15);
  EXPECT_NEAR(AirMass(p, 0.01, 5e5 * std::pow(2.0, 1.4)), 2 * 0.01 * 5e5 / RT, 1e-14);
}

}  // namespace
}  // namespace zq::modules::pneumatics::thermo
