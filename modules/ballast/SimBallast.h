#pragma once
// The simulation subsystem of a ballast layer: the particles and the three
// walls of its own input model as simulation subsystem 2 beside the main
// model, with the ballast's parameters, its stored start state, the figures
// the plotted variables of kind 1000 read, the identifiers of its "Phisics"
// page and the 3 x 3 block profile of its mass matrix.
#include <string>
#include <vector>

#include "modules/ballast/BallastParameters.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::modules::ballast {

// What the motion figures need of one particle.
struct TParticleMotion {
  double Mass = 0;
  double Moment = 0;  // about the plane normal
  numerics::TVector3 Position{0.0};
  numerics::TVector3 Velocity{0.0};
  double Omega = 0;  // angular velocity about the plane normal
};

// The motion figures of the particles: the mass-weighted mean height
// (Σ m·y / Σ m, 0 without mass), the kinetic figure Σ m·v·v + I·ω² and the
// largest speed.
struct TMotionFigures {
  double MeanHeight = 0;
  double KineticFigure = 0;
  double MaxSpeed = 0;
};
TMotionFigures MotionFigures(const std::vector<TParticleMotion>& Particles, const TPlaneAxes& Axes);

class TSimBallast : public sim::TSimSubsystem {
 public:
  explicit TSimBallast(model::TBasicElement* AParent = nullptr);
  ~TSimBallast() override;

  TBallastParameters Parameters;
  void SetBallastPlane(TBallastPlane Value) { Parameters.SetBallastPlane(Value); }
  TBallastPlane BallastPlane() const { return Parameters.BallastPlane(); }
  const TPlaneAxes& Axes() const { return Parameters.Axes; }
  int BallastBodyCount() const { return Parameters.BallastBodyCount; }

  double BoxHeight = 2;
  double BoxWidth = 2;
  double Delta = 0.2;
  double DropHeight = 2;
  double InitialVelocity = 1;
  double Shrinkage = 0;

  // The particles' state at the start of a run: the positions, then the
  // velocities of the subsystem.
  std::vector<double> Initials;
  void StoreInitials();
  // Leaves the state alone unless the stored one has the present length.
  void RestoreInitials();

  // Particles above the drop height start falling at InitialVelocity (not
  // in a flat layer); the start state is stored. At the end the stored
  // state comes back.
  void SimulationStarts(bool Start) override;

  // The "Phisics" page: "_particle_f0", "_particle_f", "_particle_k",
  // "_particle_beta" (qualifiers and letter case ignored); other names
  // change nothing.
  void SetIdentifierValue(const std::string& IdenName, double Value);

  // The figures of the plotted variables of kind 1000: 3 the mean height,
  // 4 the kinetic figure, 5 the largest speed, 6 the shrinkage; the others
  // (porosities, and 7 and 8, which no pass writes) 0.
  double GetBallastVars(int Index) const;

  // The mass-matrix profile and the clearing of the block's lower part.
  static void GetHorPrifile(int GSize, std::vector<int32_t>& GMassHor);
  static void FillMassMatr(std::vector<std::vector<double>>& GMassMatrix);

 private:
  std::vector<TParticleMotion> ParticleMotions() const;
};

// The ballast of the run (the most recently created one), or null.
extern TSimBallast* CurrentBallast;

// Why a run of these simulation subsystems (entry 0 empty) cannot take its
// ballast: a ballast must be subsystem 2, and a run takes one. Empty when
// it can.
std::string BallastRefusal(const std::vector<sim::TSimSubsystem*>& Subsystems);

// Makes input subsystems of the ballast kind simulation ballasts and has
// the opening of a model refuse a ballast out of its place.
void InitBallastSimulationUnit();

}  // namespace zq::modules::ballast
