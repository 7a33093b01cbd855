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
//
// Throughout, the rim is held where it stood (TTireModelReducer::HoldRim):
// the tire computes no road contact in a linear analysis, and a hub on a
// loaded slider or a wheel on its rig would otherwise have no equilibrium.

#include <functional>
#include <string>
#include <vector>

#include "modules/ancf/tire/TireModelReducer.h"

namespace zq::modules::ancf {

struct TTireCondensationServices {
  // The static equilibrium of the model at its current settings.
  std::function<bool()> Equilibrium;
  // The tree's stiffness at the current state (1-based over the tree's
  // coordinates), or an empty function when it cannot be formed.
  std::function<TTireModelReducer::TMatrixAccess()> Stiffness;
  // Evaluates the model's forces at its current state (the preload of the
  // condensation reads the elements' nodal forces); when empty, the forces
  // of the last evaluation are read.
  std::function<void()> Evaluate;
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
  // The rim was held in place through the command's equilibria.
  bool RimHeld = false;
  // The velocities whose data were computed.
  int VelocitiesDone = 0;
  // Why it did not get through (empty when it did).
  std::string Error;
};

TTireCondensationResult RunTireCondensation(TANCFTire& Tire, const TTireCondensationServices& Services);

// How well the spin model of a condensed tire predicts: the tire settled in
// steady rotation at Omega and its stiffness condensed with the base modes,
// against the base condensation plus Omega^2 times the sensitivity; the
// largest difference over the largest change from the base (0.01 is one
// per cent of the change). Negative when it cannot be told (no velocity
// data, no equilibrium). NormError, when given, receives the same in the
// Frobenius norm. The tire ends in full simulation at rest.
double SpinModelError(TANCFTire& Tire, const TTireCondensationServices& Services, double Omega,
                      double* NormError = nullptr);

// The factor that makes static mode Mode (1-based) a displacement a person
// sees in an animation: its largest node translation an eighth of the
// tire's radius, its largest turn at most 0.5 rad (a turn of radians breaks
// the elements' frames). A static mode is 1 at its interface coordinate
// while its angles reach some ten per metre: scaled to its largest entry,
// an angle, the sample tire's band moved by about a pixel. 0 for a mode not
// computed or all zero.
double StaticModeDisplayScale(TANCFTire& Tire, int Mode);

// The texts of the command (string file keys).
constexpr int TextCondensationModes = 92480;
constexpr int TextCondensationMass = 92481;
constexpr int TextCondensationVelocities = 92482;
constexpr int TextCondensationNoEquilibrium = 92483;
constexpr int TextCondensationRefused = 92484;
constexpr int TextCondensationNoStiffness = 92485;
constexpr int TextCondensationSingular = 92486;
constexpr int TextCondensationNoTire = 92487;
// "The tire cannot be condensed: %s" (the window's message).
constexpr int TextCondensationFailed = 92488;
// The result's lines: the static modes, the reduced mass, the wheel speeds
// done of those asked.
std::vector<std::string> CondensationSummary(const TTireCondensationResult& R, int Velocities);

// The linear-analysis window's tire tab (sim::TireReductionHooks) on the
// model's first tire.
void InstallTireReductionHooks();

}  // namespace zq::modules::ancf
