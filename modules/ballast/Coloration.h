#pragma once
// The colouring of the ballast's particles: each of the three channels is
// driven by its own quantity, scaled into [0, 1] by that channel's bounds.
#include <array>

#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

enum TColorationType : int32_t {
  ctRandom = 0,       // the body's own colour
  ctPower = 1,        // the square root of the contact-force figure
  ctVelocity = 2,     // the squared in-plane speed
  ctNumOfVertex = 3,  // the polygon's vertex count (a circle: 0.5)
  ctRegular = 4,      // the channel's constant
  ctDensity = 5,
  ctVolume = 6,       // the grain's area
  ctMass = 7,
};

// What the colouring reads of the information window: the rule, the
// constant and the scaling bounds of each channel (red, green, blue).
struct TColorationSettings {
  std::array<TColorationType, 3> Rule{ctRandom, ctRandom, ctRandom};
  std::array<double, 3> Constant{1, 1, 1};
  std::array<double, 3> Min{0, 0, 0};
  std::array<double, 3> Max{1, 1, 1};
};

// What a particle shows to the colouring.
struct TParticleLook {
  std::array<float, 4> OwnColor{1, 1, 1, 1};
  double ForceFactor = 0;
  double SpeedA = 0, SpeedB = 0;  // the two in-plane translation speeds
  bool Circle = false;
  int VertexCount = 0;
  double Density = 0;
  double Area = 0;
  double Mass = 0;
};

// The value in [0, 1] of channel Channel (0 red, 1 green, 2 blue).
double ChannelValue(const TColorationSettings& S, int Channel, const TParticleLook& P);

}  // namespace zq::modules::ballast
