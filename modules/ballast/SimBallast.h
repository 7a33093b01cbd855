#pragma once
// The simulation subsystem of a ballast layer: the particles and the three
// walls of its own input model as simulation subsystem 2 beside the main
// model, with the ballast's parameters, its stored start state, the figures
// the plotted variables of kind 1000 read, the identifiers of its "Phisics"
// page and the 3 x 3 block profile of its mass matrix.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/ballast/BallastParameters.h"
#include "modules/ballast/BallastStatistic.h"
#include "modules/ballast/Coloration.h"
#include "modules/ballast/LayerGeometry.h"
#include "modules/ballast/SimRigidGranule.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::modules::ballast {

class TCollisionHandler;
class TBallastContactElements;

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
  // The mean of the particles' speeds (0 without particles).
  double MeanSpeed = 0;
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
  double BoxHOffset = 0;
  double DropHeight = 2;
  double InitialVelocity = 1;
  double Shrinkage = 0;
  double Density = 2500;
  double ViscousLayerHeight = 0;
  double LayerViscosity = 0;
  double LayerAngleViscosity = 0;
  double BoxHAmplitude = 0, BoxVAmplitude = 0, BoxHFrequency = 0, BoxVFrequency = 0;
  double cDeepening = 0.1;
  // The friction of the wall, bottom and sleeper contacts, kept as read
  // (the contacts take the particle-particle friction).
  double cSlFricWB = 0.25, cStFricWB = 0.3, cSlFricBtB = 0.25, cStFricBtB = 0.3, cSlFricS = 0.25, cStFricS = 0.3;
  uint32_t Color = NoColor;
  bool GenerateBeforeSimulationStart = false;
  // The filling grid of new particles.
  TGridSettings Grid;
  // The particles a layer holds. A layer is a section of the bed in one
  // plane: the default section, 1.9 m wide and some decimetres deep, takes
  // some hundreds of grains of a few centimetres; 10,000 leaves room for a
  // bed many times that size (such a layer opens for a run in about 5 s
  // within half a gigabyte), while a count of a million took minutes and
  // then more memory than the machine had. "ballastbodycount" past it is
  // refused on reading with the file, line, key and this bound, and the
  // window's count edit refuses it too.
  static constexpr int kMaxBallastBodies = 10000;
  // Particles to generate.
  int NewBallastBodyCount = 10;
  TBallastStatistic BallastStatistic;

  // What generation made: the cell half-size, the particles' total mass,
  // the particle state and the outline (body frame, centred on the area's
  // centre of mass) of every own body: particles, left wall, bottom, right
  // wall.
  double R = 0;
  double Mass = 0;
  std::vector<TStatState> StatStates;
  std::vector<TOutline> Outlines;

  // The steady and the harmonic flow of the last force pass.
  double stat_flow_exists = 0, stat_flow_y1 = 0, stat_flow_y2 = 0, stat_flow_z1 = 0, stat_flow_z2 = 0,
         stat_flow_mu = 0, stat_flow_vy = 0, stat_flow_vz = 0;
  double harm_flow_exists = 0, harm_flow_y1 = 0, harm_flow_y2 = 0, harm_flow_z1 = 0, harm_flow_z2 = 0,
         harm_flow_mu = 0, harm_flow_vy = 0, harm_flow_vz = 0, harm_flow_omega = 0, harm_flow_fi = 0;

  // Generates the layer into the input model (which loses its bodies and
  // joints): NewBallastBodyCount particles drawn from the statistics on the
  // filling grid, each on a joint that leaves its two in-plane translations
  // and its turn about the plane normal, and the three walls on joints of
  // a constant placement and the two vibrations. Masses and moments are
  // written to the bodies as numbers in text. The first Keep particles keep
  // their shapes and, from KeptCoordinates (three a particle: horizontal,
  // vertical, turn in radians), their places; the new ones fill the grid
  // from its first cell.
  void GenerateLayer(int Keep = 0, const std::vector<double>& KeptCoordinates = {});
  // The layer generated anew inside the open run: the input model, the
  // simulation bodies, their coordinates and the subsystem's solver memory
  // are made again for the new count (the run re-initialises its trees
  // around it, RegenerateLayerInRun). While AddingParticles is set the
  // present particles stay with their positions, velocities, shapes and
  // colours, and NewBallastBodyCount are added; otherwise a stored layer
  // of the new size that was read last (its shapes and "xv" pairs) is
  // where the new layer starts.
  void RefreshData() override;
  // Reads the ballast's configuration file: the "main" and "bstat"
  // sections set the generation parameters and the particle statistics.
  // False, with the reader's message, when it cannot be read as written (a
  // value that does not read or is not finite, a count past its bound, a
  // statement without "=", an unknown section or key, a file cut before
  // its "with end;"): the message names the file, the line and the key,
  // and LoadRefusal keeps it; what was read stays.
  bool LoadFromFile(const std::string& FileName);
  // The last LoadFromFile's refusal (empty when it read the file).
  std::string LoadRefusal;
  // The refusal of the layer file the run's start read ("last.blt") when
  // no person is at a window to choose a new layer instead (an unattended
  // run): the model is refused with it.
  std::string LayerFileRefusal;
  // What the "geometry" and "xv" sections held: the grains' shapes (a
  // generation of as many bodies keeps the particles' ones) and the
  // position-velocity pairs of the coordinates.
  struct TStoredGrain {
    bool Circle = false;
    double Rad = 0;
    TOutline Outline;
    double Density = 0;
    uint32_t Color = NoColor;
  };
  std::vector<TStoredGrain> StoredGrains;
  std::vector<double> StoredXV;
  // The stored pairs into the particles' coordinates (those present).
  void RestoreStoredState();
  // Writes the configuration: parameters, statistics, every grain's
  // outline, colour and density, the positions and velocities ("xv"); 8-bit
  // text of the ANSI code page, CR LF, numbers to 6 significant digits.
  // Nothing without bodies.
  void SaveToFile(const std::string& FileName) const;
  // Writes "particle_parameters.txt" into the model's folder (the models
  // folder and the model's name): each particle's smallest and largest
  // size, area, density and mass (the collision handler's particle file).
  // Nothing without a collision handler or a model; a file that cannot be
  // written is told as a warning and the layer stays as it is. The
  // window's generation and its "SaveMinD" button write it; opening a
  // model or reading a configuration set does not.
  void SaveParticleParameters() const;
  // The layer written to a private temporary file and read back from it
  // (the file is removed afterwards).
  void HardUpdate();
  // The plane of the last generation.
  TBallastPlane GeneratedBallastPlane = bpYZ;

  // The particles' bodies keep their colour and contact figures.
  void CreateBodies(sim::TRigidBodyType bType) override;
  // Detection, the base forces, the contacts of the touching grains, the
  // flows, the drop zone and the viscous layer. The run's force pass calls
  // it for the ballast (InstallBallastForcePass).
  void ComputeForces(int aItree, int aIndex);
  // Marks the grains out of date and clears the contact figures.
  void StepEnd() override;
  // At every picture refresh: the colours, the porosities the information
  // window has checked, and the overlay in the animation windows.
  void AnimStepEnd() override;

  TCollisionHandler* CollisionHandler() const { return fCollisionHandler.get(); }
  TBallastContactElements* ContactElements() const { return fContactElements.get(); }
  // The simulation body of collision body iBody: the own bodies first,
  // then those of simulation subsystem 1.
  sim::TSimCustomBody* CollisionSimBody(int32_t iBody) const;
  // The force the contacts put on own body iBody (global axes) in the last
  // pass before the last step end.
  numerics::TVector3 ContactForceOn(int32_t iBody) const;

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
  // Adds the page "Phisics" with those four identifiers (value 1, each
  // with its comment) to the layer's own model, once; a value later given
  // to one of them (a parameter file, the identifier editor of a run) sets
  // the layer's figure through SetIdentifierValue. The layer keeps the
  // figures of its configuration until then.
  void AddBallastIdentifiers();

  // The figures of the plotted variables of kind 1000: 1 the global and 2
  // the local porosity, 3 the mean height, 4 the kinetic figure, 5 the
  // largest speed, 6 the shrinkage; the others (7 and 8, which no pass
  // writes) 0.
  double GetBallastVars(int Index);

  // The packing of the layer: the upper envelope of the particles on
  // shellN columns across the box, its mean level, the shrinkage (percent)
  // against the reference level Level0 and the porosities (percent).
  int shellN = 100;
  std::vector<double> shell;
  double Level = 0;
  double Porosity = 0;
  double LocalPorosity = 0;
  // The rectangle the local porosity is measured in (the information
  // window shows and edits it).
  double xb = 0, xe = 0, yb = 0, ye = 0;
  // The particles' motion figures now.
  TMotionFigures Motion() const;
  double Level0() const { return fLevel0; }
  // The shrinkage follows at once: (1 − Level/Level0)·100, 0 without a
  // reference level.
  void SetLevel0(double Value);
  // The profile, level, shrinkage and the porosity under the profile.
  double GetGlobalPorosity();
  // The porosity inside the information window's rectangle; 0, with
  // nothing changed, without the window, with its check box off or for a
  // rectangle without area.
  double GetLocalPorosity();

  // The colouring rules of the three channels with their constants and
  // bounds (the information window sets them).
  TColorationSettings Coloration;
  // The colour every own body's picture takes (particles, then the three
  // walls; red, green, blue, alpha): with the information window open a
  // particle takes its channels by the rules (alpha 0), a wall its own
  // colour; without it every body its own colour.
  std::vector<std::array<float, 4>> DisplayColors;
  void SetColoration();

  // Each particle's three coordinates couple only among themselves: the
  // subsystem's mass-matrix profile becomes its 3 x 3 diagonal blocks
  // (widened to what its body tree couples, should a body hang on another).
  void ApplyBlockProfile();
  // Numeric equations give every subsystem the full profile: the layer
  // keeps its blocks.
  void SetNumericEquations(bool Value) override;
  // The mass-matrix profile and the clearing of the block's lower part.
  static void GetHorPrifile(int GSize, std::vector<int32_t>& GMassHor);
  static void FillMassMatr(std::vector<std::vector<double>>& GMassMatrix);

 private:
  std::vector<TParticleMotion> ParticleMotions() const;
  void CreateGrains();
  std::unique_ptr<TBallastContactElements> fContactElements;
  std::unique_ptr<TCollisionHandler> fCollisionHandler;
  std::vector<numerics::TVector3> fContactForces, fStepContactForces;
  uint32_t fStoredColor = NoColor;
  double fLevel0 = 1;
  std::vector<TGrain*> ParticleGrains() const;
};

// What the ballast reads of its information window: whether the local
// porosity is shown and its rectangle. Null while no window is open.
struct TBallastInfoSettings {
  bool LocalPorosity = false;
  double Xb = 0, Xe = 0, Yb = 0, Ye = 0;
  // The global porosity (and with it the shrinkage) is computed at every
  // step end; the shells of the interacting particles are drawn.
  bool Porosity = false;
  bool Shrinkage = false;
  bool DrawShell = false;
  // Told after a step end computed the checked porosities.
  std::function<void()> FiguresComputed;
};
extern const TBallastInfoSettings* BallastInfoSettings;

// Has the run's force pass of a subsystem take the ballast's own pass for
// a ballast (once; the pass installed before stays for the others).
void InstallBallastForcePass();

// Set while particles are added to the layer rather than generated anew.
extern bool AddingParticles;

// Generates the layer of the run's ballast anew (Adding: the present
// particles stay and NewBallastBodyCount are added) and has the open run
// make its trees, matrices and solver memory again for the new sizes. A
// ballast outside a run only regenerates itself.
void RegenerateLayerInRun(TSimBallast& Ballast, bool Adding);

// Force passes of the ballast since the process started.
extern int64_t ForcePassCount;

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
