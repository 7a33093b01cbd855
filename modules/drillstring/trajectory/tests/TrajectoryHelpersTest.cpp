/*
 * Checks the angle helpers against tables of inputs and expected results, with the edges of each
 * range among them: full turns, tiny rounding errors, negative angles and cosines just beyond 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/drillstring/trajectory/TrajectoryHelpers.h"

using namespace zq::modules::drillstring::trajectory;

namespace {

constexpr double Pi = std::numbers::pi;

TEST(TrajectoryHelpers, AzimuthOf) {
  // Angles run clockwise from north, so due east is pi / 2, and a zero vector gives 0. A north
  // part of 1e-7 beside an east part of 1 counts as none: the result is pi / 2 to within 1e-15.
  struct TCase {
    double east, north, azimuth;
  } cases[] = {
      {0, 0, 0},          {1, 0, Pi / 2},          {-1, 0, 3 * Pi / 2},      {0, -1, Pi},
      {0, 1, 0},          {1, 1, Pi / 4},          {1, -1, 3 * Pi / 4},      {-1, -1, 5 * Pi / 4},
      {-1, 1, 7 * Pi / 4}, {1, 1e-7, Pi / 2},      {-3, std::sqrt(3.0), 2 * Pi - Pi / 3},
  };
  for (const auto& c : cases) EXPECT_NEAR(AzimuthOf(c.east, c.north), c.azimuth, 1e-15) << c.east << " " << c.north;
}

TEST(TrajectoryHelpers, CheckAzimuth) {
  struct TCase {
    double value, result;
  } cases[] = {{-1e-11, 0}, {-30, 330}, {360.00000000001, 360}, {725, 5}, {720, 360},
               {-720, 0},   {0, 0},     {360, 360},            {123.5, 123.5}};
  // 360 itself is kept while 720 becomes 0, and -1e-11 snaps to 0 instead of wrapping to almost
  // 360. The sign bit is tested separately because -0.0 compares equal to 0.
  for (const auto& c : cases) {
    const double r = CheckAzimuth(c.value);
    EXPECT_EQ(r, c.result) << c.value;
    EXPECT_FALSE(std::signbit(r)) << c.value;
  }
}

TEST(TrajectoryHelpers, NormalizeIncAzi) {
  struct TCase {
    double inc, azi, newInc, newAzi;
  } cases[] = {
      {-10, 30, 10, 210}, {190, 200, 170, 20}, {30, 400, 30, 40},  {30, -90, 30, 270},
      {370, 10, 10, 10},  {720, 10, 0, 190},   {-20, 180, 20, 0},  {90, 360, 90, 360},
  };
  // An inclination past the vertical is folded back and the azimuth turned by half a circle: 190
  // at 200 becomes 170 at 380, that is 20.
  for (const auto& c : cases) {
    double i = 0, a = 0;
    NormalizeIncAzi(c.inc, c.azi, i, a);
    EXPECT_NEAR(i, c.newInc, 1e-12) << c.inc << " " << c.azi;
    EXPECT_NEAR(a, c.newAzi, 1e-12) << c.inc << " " << c.azi;
  }
}

TEST(TrajectoryHelpers, InclinationText) {
  EXPECT_EQ(InclinationText(190.5), "190.5");
  EXPECT_EQ(InclinationText(-2), "-2");
  EXPECT_EQ(InclinationText(181.123456789), "181.123");
  InclinationTextHook = [](double v) { return std::to_string(int(v)) + " deg"; };
  EXPECT_EQ(InclinationText(190.5), "190 deg");
  // The hook is global, so it has to be reset or later calls would still use it.
  InclinationTextHook = nullptr;
}

TEST(TrajectoryHelpers, SafeArcCos) {
  // Rounding can push a cosine slightly past 1, where std::acos returns NaN.
  EXPECT_EQ(SafeArcCos(1.0000000000000002), 0);
  EXPECT_NEAR(SafeArcCos(-1.0000000000000002), Pi, 1e-15);
  EXPECT_NEAR(SafeArcCos(0.5), Pi / 3, 1e-15);
}

}  // namespace
