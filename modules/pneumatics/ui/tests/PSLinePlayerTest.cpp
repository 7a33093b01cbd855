// The line test player's bench: the static characteristics against each
// element's own flow and the closed forms of the nozzle and of the ISO law,
// and the dynamic line's response against linear acoustics (the wave
// reaching the closed end after L / c, doubled there; the quarter-wave
// resonance c / (4 L)).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/ui/PSLinePlayer.h"
#include "sim/core/MainObject.h"

namespace zq::modules::pneumatics {
namespace {

constexpr double Atm = 101325, R = 287.058, T0 = 293.15, Rho0 = 1.2040847588826422;

class LinePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    delete PSManager;
    PSManager = new TPSManager(nullptr);
  }
  void TearDown() override {
    delete PSManager;
    PSManager = nullptr;
  }
};

// A separate element on its own two nodes at the given gauge pressures.
struct TPair {
  TPSNode n1{nullptr}, n2{nullptr};
  TPair(double g1, double g2) {
    n1.SetPressure((g1 + 1) * Atm);
    n2.SetPressure((g2 + 1) * Atm);
  }
  void Connect(TPSConnection& c) {
    c.SetNode(1, &n1);
    c.SetNode(2, &n2);
  }
};

TEST_F(LinePlayer, OrificeCurvesFollowEachOrificesFlowAndTheChokedClosedForms) {
  // The manager's model is not the nozzle: the nozzle's Cd must still act.
  Manager().SetPSOrificeModel(pomISO6358);
  Manager().SmoothedPsi = false;
  TPSLinePlayer p;
  p.P.Cd = 0.8;
  p.P.b = 0.4;
  const auto curves = p.StaticCharacteristics(true, false);
  ASSERT_EQ(curves.size(), 3u);
  const double D = 0.005, A = std::numbers::pi * D * D / 4;
  const double K = A * 0.8 * std::sqrt(2 / (R * T0));
  const double nozzleChoked = K * std::pow(2 / 2.4, 1 / 0.4) * std::sqrt(1.4 / 2.4);
  for (int k = 0; k < 3; ++k) {
    const TPlayerCurve& c = curves[size_t(k)];
    ASSERT_EQ(c.X.size(), 201u);
    ASSERT_EQ(c.Y.size(), 201u);
    EXPECT_NE(c.Caption.find(p.OriList[size_t(k)]->ModelTypeName()), std::string::npos) << c.Caption;
    int choked = 0;
    for (size_t i = 0; i < c.X.size(); ++i) {
      EXPECT_NEAR(c.X[i], 4.0 * double(i) / 200, 1e-12);
      const double p1 = (c.X[i] + 1) * Atm, x = Atm / p1;
      // The same orifice alone at those pressures.
      TPair pair(c.X[i], 0);
      TPSOrifice o(nullptr);
      o.SetData(0, 5);
      o.Cd = 0.8;
      o.SimulationStart();
      o.fPSOrificeModel = TPSOrificeModel(k);
      o.C = 3.2e-8;
      o.Cdivd2 = 1.33e-9;
      o.b = 0.4;
      pair.Connect(o);
      EXPECT_NEAR(c.Y[i], 1000 * o.ComputeFlowRate(), 1e-12) << k << " " << i;
      if (x <= 0.4) {
        ++choked;
        const double closed = k == 0 ? nozzleChoked * p1 : k == 1 ? 3.2e-8 * p1 * Rho0 : 1.33e-9 * 25 * p1 * Rho0;
        EXPECT_NEAR(c.Y[i], 1000 * closed, 1e-9 * 1000 * closed) << k << " " << i;
      } else if (k > 0) {
        const double G = (k == 1 ? 3.2e-8 : 1.33e-9 * 25) * p1 * Rho0;
        const double r = (x - 0.4) / 0.6;
        EXPECT_NEAR(c.Y[i], 1000 * G * std::sqrt(1 - r * r), 1e-9) << k << " " << i;
      }
    }
    EXPECT_GT(choked, 50);
    EXPECT_EQ(c.Y.front(), 0);
  }
}

TEST_F(LinePlayer, LineCurvesFollowEachLinesFlowAndTheTubesChokedFlow) {
  TPSLinePlayer p;
  p.P.p1max = 9;
  p.P.p2 = 0;
  for (bool nikuradse : {false, true}) {
    const auto curves = p.StaticCharacteristics(false, nikuradse);
    ASSERT_EQ(curves.size(), 3u);
    const double D = 0.005, L = 10;
    const double C = 0.029 * D * D / std::sqrt(L / std::pow(D, 1.25) + 510), b = 474 * C / (D * D);
    for (int k = 0; k < 3; ++k) {
      const TPlayerCurve& c = curves[size_t(k)];
      ASSERT_EQ(c.X.size(), 201u);
      int choked = 0;
      for (size_t i = 0; i < c.X.size(); ++i) {
        const double p1 = (c.X[i] + 1) * Atm, x = Atm / p1;
        TPair pair(c.X[i], 0);
        TPSLine l(nullptr);
        l.fData = {L, 5, 0.01, 1, 10};
        l.SimulationStart();
        l.fPneumaticLineModel = TPneumaticLineModel(k);
        l.StaticModel = true;
        l.NikuradseModel = nikuradse;
        pair.Connect(l);
        const double own = 1000 * l.ComputeFlowRate();
        // The iterative models start from the previous point's flow in the
        // player: equal within their velocity tolerance.
        EXPECT_NEAR(c.Y[i], own, k == 0 ? 1e-12 : 2e-3 * std::abs(own) + 1e-9) << k << " " << i;
        if (k == 0 && x <= b) {
          ++choked;
          EXPECT_NEAR(c.Y[i], 1000 * C * p1 * Rho0, 1e-9) << i;
        }
      }
      if (k == 0) {
        EXPECT_GT(choked, 10);
      }
      EXPECT_EQ(c.Y.front(), 0);
      EXPECT_GT(c.Y.back(), 0);
    }
  }
  // A lower bound equal to the upper one: 201 points at the abscissa 0.
  p.P.p2 = p.P.p1max = 2;
  for (const auto& c : p.StaticCharacteristics(false, false)) {
    ASSERT_EQ(c.X.size(), 201u);
    EXPECT_TRUE(std::all_of(c.X.begin(), c.X.end(), [](double v) { return v == 0; }));
  }
}

struct TPoints {
  std::vector<double> X, A, B;
};

void Collect(TPSLinePlayer& p, TPoints& pts) {
  p.OnPoint = [&pts](double x, double a, double b) {
    pts.X.push_back(x);
    pts.A.push_back(a);
    pts.B.push_back(b);
  };
}

// Linear acoustics hold for a small step in a wide smooth line: the inlet's
// wave reaches the closed end after L / c and doubles there; the wave
// reflected at the inlet comes back at 3 L / c.
TEST_F(LinePlayer, ASmallStepReachesTheClosedEndAfterTheAcousticDelayDoubled) {
  TPSLinePlayer p;
  p.P.dlP0Step = 0.01;
  p.P.dlD = 25;
  p.P.dlE_D = 0;
  p.P.NSect = 60;
  TPoints pts;
  Collect(p, pts);
  int errors = 0;
  p.OnError = [&errors](int) { ++errors; };
  EXPECT_EQ(p.RunDynamic(lttStep), 0);
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(p.IsProcess());
  const double c = std::sqrt(R * T0), delay = 2.0 / c;
  EXPECT_NEAR(c, 290.1, 0.05);
  ASSERT_GT(pts.X.size(), 150u);
  EXPECT_EQ(pts.X[0], 0);
  EXPECT_EQ(pts.A[0], 0);
  EXPECT_EQ(pts.B[0], 0);
  EXPECT_GE(pts.X.back(), 0.2);
  const double P0 = 0.01, Ts = 0.005;
  auto B = [=](double t) { return t <= 0 ? 0.0 : P0 * (1 - std::exp(-t / Ts)); };
  int checked = 0;
  for (size_t i = 1; i < pts.X.size(); ++i) {
    const double t = pts.X[i];
    EXPECT_NEAR(pts.B[i], B(t), 1e-12) << t;
    if (t < 3 * delay) {
      EXPECT_NEAR(pts.A[i], 2 * B(t - delay), 0.05 * P0) << t;
      ++checked;
    }
  }
  EXPECT_GT(checked, 15);
}

// The narrow line of the defaults (2.5 mm) under a step of 0.1 atm: the
// friction of the tube only takes from the wave, so the closed end stays
// below the lossless doubled wave, never exceeds twice the step, and the
// closed line ends in equilibrium at the step's pressure.
TEST_F(LinePlayer, FrictionOfANarrowLineDampsTheStepTowardsEquilibrium) {
  TPSLinePlayer p;
  p.P.dlP0Step = 0.1;
  TPoints pts;
  Collect(p, pts);
  EXPECT_EQ(p.RunDynamic(lttStep), 0);
  const double P0 = 0.1, Ts = 0.005, delay = 2.0 / std::sqrt(R * T0);
  auto B = [=](double t) { return t <= 0 ? 0.0 : P0 * (1 - std::exp(-t / Ts)); };
  ASSERT_GT(pts.X.size(), 150u);
  for (size_t i = 0; i < pts.X.size(); ++i) {
    const double t = pts.X[i];
    if (t < 3 * delay) {
      EXPECT_LE(pts.A[i], 2 * B(t - delay) + 0.05 * P0) << t;
    }
    if (t < delay) {
      EXPECT_NEAR(pts.A[i], 0, 0.05 * P0) << t;
    }
    EXPECT_LT(pts.A[i], 2 * P0) << t;
  }
  EXPECT_NEAR(pts.A.back(), P0, 0.01 * P0);
}

size_t Peak(const TPoints& pts) {
  return size_t(std::max_element(pts.A.begin(), pts.A.end(),
                                 [](double a, double b) { return std::abs(a) < std::abs(b); }) -
                pts.A.begin());
}

// The chirp of the defaults (0 to 140 Hz at 4 Hz/s about 7 atm, 0.1 atm)
// on a line of 16 mm: the largest response of the closed end lies at the
// quarter-wave resonance c / (4 L) of the 2 m line.
TEST_F(LinePlayer, AChirpsLargestAmplitudeLiesAtTheQuarterWaveResonance) {
  TPSLinePlayer p;
  p.P.dlD = 16;
  p.P.NSect = 60;
  TPoints pts;
  Collect(p, pts);
  EXPECT_EQ(p.RunDynamic(lttFrequency), 0);
  ASSERT_GT(pts.X.size(), 1000u);
  EXPECT_EQ(pts.X[0], 0);
  EXPECT_EQ(pts.A[0], 0);
  EXPECT_TRUE(std::isnan(pts.B[1]));
  // The abscissa is the present frequency R t.
  EXPECT_NEAR(pts.X.back(), 4 * 35, 4 * 0.01);
  const double f = std::sqrt(R * T0) / (4 * 2.0);
  EXPECT_NEAR(f, 36.3, 0.05);
  EXPECT_NEAR(pts.X[Peak(pts)], f, 0.03 * f);
  EXPECT_GT(std::abs(pts.A[Peak(pts)]), 3);

  // The narrow line of the defaults: its friction lowers and broadens the
  // resonance.
  TPSLinePlayer q;
  TPoints narrow;
  Collect(q, narrow);
  EXPECT_EQ(q.RunDynamic(lttFrequency), 0);
  const double fn = narrow.X[Peak(narrow)];
  EXPECT_LT(fn, f);
  EXPECT_GT(fn, 0.85 * f);
  EXPECT_LT(std::abs(narrow.A[Peak(narrow)]), std::abs(pts.A[Peak(pts)]));

  // What lowers it is the turbulent friction of the default amplitude: at
  // 0.1 atm on 7 atm the velocity amplitude p'/(rho c) alone gives
  // Re = rho u d / mu near 4700 at the inlet, past the laminar limit of 2000,
  // and the resonance multiplies it. A hundredth of
  // that amplitude keeps the narrow line laminar, where the friction
  // 32 mu / (rho d^2) = 11 1/s against 2 pi f = 228 1/s moves the resonance by
  // far less than the sweep's own lag (about 4 Hz/s over the ring-up time
  // 1/(pi df), some 2 %): the peak comes back to c/(4L) (35.8 against
  // 36.3 Hz, where the default amplitude peaks at 33.5 Hz).
  TPSLinePlayer small;
  small.P.PAmpl = 0.001;
  TPoints laminar;
  Collect(small, laminar);
  EXPECT_EQ(small.RunDynamic(lttFrequency), 0);
  EXPECT_NEAR(laminar.X[Peak(laminar)], f, 0.03 * f);
  EXPECT_GT(laminar.X[Peak(laminar)], fn);
}

TEST_F(LinePlayer, AChirpWithoutRiseIsPlottedAgainstTime) {
  TPSLinePlayer p;
  p.P.FRate = 0;
  p.P.F0 = 10;
  p.P.TEndFreq = 0.05;
  TPoints pts;
  Collect(p, pts);
  EXPECT_EQ(p.RunDynamic(lttFrequency), 0);
  ASSERT_GT(pts.X.size(), 40u);
  EXPECT_EQ(pts.X[0], 0);
  for (size_t i = 1; i < pts.X.size(); ++i) EXPECT_GT(pts.X[i], pts.X[i - 1]);
  EXPECT_NEAR(pts.X.back(), 0.05, 2e-3);
}

TEST_F(LinePlayer, AStopRequestEndsTheRunBeforeTheNextSolverStep) {
  TPSLinePlayer p;
  int calls = 0, stepsAtRequest = -1;
  p.ProcessMessages = [&] {
    ++calls;
    EXPECT_TRUE(p.IsProcess());
    if (p.StepsDone() == 25 && stepsAtRequest < 0) {
      stepsAtRequest = p.StepsDone();
      p.ShouldBreak = true;
    }
  };
  EXPECT_EQ(p.RunDynamic(lttStep), 0);
  EXPECT_EQ(stepsAtRequest, 25);
  EXPECT_EQ(p.StepsDone(), 25);
  EXPECT_FALSE(p.IsProcess());
  EXPECT_FALSE(p.ShouldBreak);
}

TEST_F(LinePlayer, ASolverFailureEndsTheRunWithItsCodeAndKeepsThePoints) {
  TPSLinePlayer p;
  p.P.SolverError = 1e-300;
  TPoints pts;
  Collect(p, pts);
  std::vector<int> codes;
  p.OnError = [&codes](int c) { codes.push_back(c); };
  const int code = p.RunDynamic(lttStep);
  EXPECT_NE(code, 0);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], code);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  EXPECT_FALSE(p.IsProcess());
  EXPECT_GE(pts.X.size(), 1u);
  EXPECT_LT(pts.X.back(), 0.2);
}

TEST(LinePlayerParams, LowerLimitsHoldAfterEveryEntry) {
  struct TCase {
    const char* Field;
    double TLinePlayerParams::*Member;
    double Entered, Stored;
  };
  const TCase cases[] = {
      {"dlL", &TLinePlayerParams::dlL, 0.01, 0.05},   {"dT", &TLinePlayerParams::dT, 1e-9, 1e-7},
      {"dlP0Step", &TLinePlayerParams::dlP0Step, -2, -0.99}, {"dlP0Freq", &TLinePlayerParams::dlP0Freq, -5, -0.99},
      {"dlTs", &TLinePlayerParams::dlTs, 0.001, 0.01}, {"dlL kept", &TLinePlayerParams::dlL, 3, 3},
  };
  for (const auto& c : cases) {
    TLinePlayerParams p;
    p.*c.Member = c.Entered;
    p.ClampDynamic();
    EXPECT_DOUBLE_EQ(p.*c.Member, c.Stored) << c.Field;
  }
  TLinePlayerParams p;
  p.NSect = 0;
  p.ClampDynamic();
  EXPECT_EQ(p.NSect, 1);
  p.MaxIter = -3;
  p.MaxStep = 5;
  p.DrawStep = 2;
  p.ClampSolver();
  EXPECT_EQ(p.MaxIter, 1);
  EXPECT_EQ(p.MaxStep, 2);
}

}  // namespace
}  // namespace zq::modules::pneumatics
