// The reduced tire's four-level step history: the move of the levels at a
// step end, after a step increase, and the interpolation after a halved
// step, checked on levels that hold known functions of time.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/ancf/tire/TireStepHistory.h"

using namespace zq::modules::ancf;

namespace {

// Levels 0..2 of a history hold f at t0, t0 - h, t0 - 2h in entries 0..11
// (two nodes) for coordinates and f' for velocities.
template <class F, class G>
void Fill(TTireStepHistory& H, double t0, double h, F f, G df) {
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 12; ++i) {
      H.X[size_t(l)][size_t(i)] = f(t0 - l * h, i);
      H.V[size_t(l)][size_t(i)] = df(t0 - l * h, i);
    }
}

}  // namespace

TEST(TireStepHistory, HalvingTheStepInterpolatesTheQuadraticAtTheMiddle) {
  // Quadratics in time (a different one per entry): after the halving,
  // level 1 holds the value at t0 - h/2 and level 2 the old level 1, to
  // 1e-14 relative; entries of nodes not asked for keep their levels.
  struct TCase {
    double t0, h;
  };
  for (const TCase c : {TCase{0.0, 1e-3}, TCase{2.5, 0.125}, TCase{-1.0, 3.0}}) {
    SCOPED_TRACE(c.t0);
    const auto f = [](double t, int i) { return (1 + i) * t * t - (3 - i) * t + 0.5 * i - 7; };
    const auto df = [](double t, int i) { return 2 * (1 + i) * t - (3 - i); };
    TTireStepHistory H;
    H.Allocate(18);
    Fill(H, c.t0, c.h, f, df);
    const std::vector<double> x3 = H.X[3], untouchedX1(H.X[1].begin() + 6, H.X[1].begin() + 12);
    // The first node's six entries only, and a start of -1 is skipped.
    H.Interpolate({0, -1});
    const double tm = c.t0 - c.h / 2;
    for (int i = 0; i < 6; ++i) {
      const double scale = std::fabs(f(tm, i)) + std::fabs(f(c.t0, i)) + 1;
      EXPECT_NEAR(H.X[1][size_t(i)], f(tm, i), 1e-14 * scale) << i;
      EXPECT_NEAR(H.V[1][size_t(i)], df(tm, i), 1e-14 * (std::fabs(df(tm, i)) + std::fabs(df(c.t0, i)) + 1)) << i;
      EXPECT_EQ(H.X[2][size_t(i)], f(c.t0 - c.h, i));
      EXPECT_EQ(H.X[0][size_t(i)], f(c.t0, i));
    }
    for (int i = 6; i < 12; ++i) EXPECT_EQ(H.X[1][size_t(i)], untouchedX1[size_t(i - 6)]);
    EXPECT_EQ(H.X[3], x3);
  }
}

TEST(TireStepHistory, AStepEndMovesTheLevelsBackUnlessTheStepWasIncreased) {
  TTireStepHistory H;
  H.Allocate(6);
  ASSERT_TRUE(H.Allocated());
  for (int l = 0; l < 4; ++l) {
    H.X[size_t(l)].assign(6, 10.0 + l);
    H.V[size_t(l)].assign(6, 20.0 + l);
  }
  struct TCase {
    bool Increased;
    double X[4], V[4];
  };
  // Levels hold 10 + l (velocities 20 + l) before each step end.
  const TCase cases[] = {
      // Shifted: 3 <- 2 <- 1 <- 0, the old level 3 is the new level 0.
      {false, {13, 10, 11, 12}, {23, 20, 21, 22}},
      // After a step increase levels 2 and 3 change places only.
      {true, {10, 11, 13, 12}, {20, 21, 23, 22}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Increased);
    for (int l = 0; l < 4; ++l) {
      H.X[size_t(l)].assign(6, 10.0 + l);
      H.V[size_t(l)].assign(6, 20.0 + l);
    }
    H.StepIncreased = c.Increased;
    H.ExchangeArrays();
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(H.X[size_t(l)], std::vector<double>(6, c.X[l])) << l;
      EXPECT_EQ(H.V[size_t(l)], std::vector<double>(6, c.V[l])) << l;
    }
  }
  H.Free();
  EXPECT_FALSE(H.Allocated());
  EXPECT_FALSE(H.StepIncreased);
}
