#pragma once
// The tire condensation command: the steps that build a tire's reduced
// model, in their fixed order, over the services of the linear analysis
// (an equilibrium search and the stiffness matrix of the model's tree),
// handed in by the caller so that the command serves the linear-analysis
// window and the batch runner alike.
//
//  1. the equilibrium in full simulation, then the tire in the reduction
//     process (the full region switched off, the regions centred on
//     section 0) and the stiffness of the tree;
//  2. the static modes, the condensed stiffness, the velocity data cleared;
//  3. for the wheel's angular velocities 0 and 10 rad/s, the tire in steady
//     rotation: back to full simulation, the equilibrium (a failure ends
//     the loop, the velocities done keep their data), the reduction
//     process, the stiffness alone, the modes of that velocity and its
//     condensed stiffness;
//  4. the steady rotation removed, the tire back in full simulation.

#include <functional>
#include <string>

#include "modules/ancf/tire/TireModelReducer.h"

namespace zq::modules::ancf {

struct TTireCondensationServices {
  // The static equilibrium of the model at its current settings.
  std::function<bool()> Equilibrium;
  // The tree's stiffness at the current state (1-based over the tree's
  // coordinates), or an empty function when it cannot be formed.
  std::function<TTireModelReducer::TMatrixAccess()> Stiffness;
  // The tree's coordinate count.
  int GSize = 0;
  // The fraction done of the static modes, when set.
  std::function<void(double)> Progress;
};

struct TTireCondensationResult {
  bool Done = false;
  int StaticModeCount = 0;
  // The reduced region's mass (kg) and coordinate count.
  double ReducedMass = 0;
  int RegionCoordinates = 0;
  // The velocities whose data were computed.
  int VelocitiesDone = 0;
  // Why it did not get through (empty when it did).
  std::string Error;
};

TTireCondensationResult RunTireCondensation(TANCFTire& Tire, const TTireCondensationServices& Services);

// The linear-analysis window's tire tab (sim::TireReductionHooks) on the
// model's first tire.
void InstallTireReductionHooks();

}  // namespace zq::modules::ancf
