/*
 * Feeds hand-filled particle looks to ChannelValue under a table of colour rules and compares
 * single channels (0 is red, 1 is green) with values worked out by hand. Bounded rules map their
 * quantity linearly from Min..Max onto 0..1 and clamp outside it. The second test leaves Min and
 * Max at their defaults.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/ballast/Coloration.h"

using namespace zq::modules::ballast;

TEST(Coloration, EachChannelFollowsItsRule) {
  TParticleLook p;
  p.OwnColor = {0.2f, 0.4f, 0.6f, 1};
  p.ForceFactor = 2.25;  // its root 1.5
  p.SpeedA = 3, p.SpeedB = 4;  // squared speed 25
  p.VertexCount = 6;
  // Area 0.03 lies halfway between 0.01 and 0.05, giving 0.5; mass 12 lies below 20 and clamps to
  // 0.
  p.Density = 2500, p.Area = 0.03, p.Mass = 12;
  struct {
    TColorationType rule;
    double lo, hi;
    double red, green;
  } cases[] = {
      {ctRandom, 0, 1, 0.2f, 0.4f},
      {ctPower, 1, 2, 0.5, 0.5},
      {ctVelocity, 0, 50, 0.5, 0.5},
      {ctVelocity, 0, 20, 1, 1},
      {ctNumOfVertex, 2, 10, 0.5, (1 - 10.0 / 46) * 0.9 + 0.1},
      {ctRegular, 0, 1, 0.3, 0.3},
      {ctDensity, 2000, 3000, 0.5, 0.5},
      {ctVolume, 0.01, 0.05, 0.5, 0.5},
      {ctMass, 20, 30, 0, 0},
  };
  for (auto c : cases) {
    TColorationSettings s;
    s.Rule = {c.rule, c.rule, c.rule};
    s.Constant = {0.3, 0.3, 0.3};
    s.Min = {c.lo, c.lo, c.lo};
    s.Max = {c.hi, c.hi, c.hi};
    EXPECT_NEAR(ChannelValue(s, 0, p), c.red, 1e-12) << int(c.rule);
    EXPECT_NEAR(ChannelValue(s, 1, p), c.green, 1e-12) << int(c.rule);
  }
}

TEST(Coloration, ForceAboveTheBoundAndVertexShades) {
  TColorationSettings s;
  s.Rule = {ctPower, ctNumOfVertex, ctNumOfVertex};
  TParticleLook p;
  p.ForceFactor = 1.01;
  p.VertexCount = 3;
  EXPECT_EQ(ChannelValue(s, 0, p), 1);
  // The divisor is the squared vertex count plus 10, here 9 + 10, so green is 0.1 + 0.9 * 0.474 =
  // 0.526.
  EXPECT_NEAR(ChannelValue(s, 1, p), 0.1 + 0.9 * (1 - 10.0 / 19), 1e-12);
  EXPECT_NEAR(ChannelValue(s, 2, p), 0.526, 5e-4);
  p.Circle = true;
  EXPECT_EQ(ChannelValue(s, 1, p), 0.5);
  s.Rule[0] = ctNumOfVertex;
  EXPECT_EQ(ChannelValue(s, 0, p), 0.5);
}
