#pragma once
// Gear pairs of the simulation: the gear, rack-and-pinion and chain-drive
// special forces as compliant contacts between two bodies.
//
// TSimCustomGearing  contact stiffness and damping, the clearance, the
//                    deflection, its rate and the contact force value;
// TSimGearing        spur or bevel gears: the tooth contact along the
//                    common normal of the two pitch circles, with the
//                    separating force of the pressure and friction angles;
// TSimRack           rack and pinion, with an optional toothed sector;
// TSimChainGear      two sprockets joined by two chain strands that pull
//                    only.
//
// Every pair keeps accepted angles and their trial values: an evaluation
// starts from the accepted ones, the step end (UpDateParams) accepts the
// trial ones, and the simulation start (CalcInitialValues) fixes the
// reference geometry. The clearance, the separating force and the element
// Jacobian act in time integration only.

#include <cmath>
#include <memory>

#include "model/forces/SpecialForce.h"
#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::sim {

class TSimCutJoint;

class TSimCustomGearing : public TSimAppliedForce {
  ZQ_CLASS(TSimCustomGearing, TSimAppliedForce)
 public:
  // AParent is the special force; the step end and the simulation start
  // are bound to UpDateParams and CalcInitialValues.
  explicit TSimCustomGearing(model::TBasicElement* AParent = nullptr);
  ~TSimCustomGearing() override;

  // The reference geometry at the start of a run (and before every use as a
  // constraint).
  virtual void CalcInitialValues() = 0;
  // Accepts the trial angles of the last evaluation.
  virtual void UpDateParams() = 0;
  // Appends ValueF to the special force's results when it keeps them.
  void ComputeResults() override;

  // The element Jacobian is formed: a stiff element, UseJacobians on, no
  // replay, and a time integration.
  bool JacobianWanted() const;
  // A time integration runs (the clearance and separating force act).
  static bool TimeIntegration();
  // Q = _GAlpha*ncDamping + _GAlpha2*ncStiffness of the element's tree.
  double ContactWeight() const;
  // Hands K to both bodies as their diagonal blocks and -K as the coupling
  // blocks (as StdAddJM2Bodies does for J11).
  void HandBlockToBodies(const TJacobiBlock& K);

  double ncStiffness = 0, ncDamping = 0;
  double ValueX = 0, ValueV = 0, ValueF = 0;
  double nclearance = 0;
  // The pair's gearing cut joint (owned), which stands for it while the
  // run makes the initial state consistent.
  std::unique_ptr<TSimCutJoint> jGearing;
};

class TSimGearing : public TSimCustomGearing {
  ZQ_CLASS(TSimGearing, TSimCustomGearing)
 public:
  explicit TSimGearing(model::TBasicElement* AParent = nullptr);

  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  void CalcInitialValues() override;
  void UpDateParams() override;
  void AddForceWithoutComputing() override;

  model::TGearingFRC* Owner = nullptr;  // the data object, not owned
  numerics::TVector3 r1cont{0.0}, r2cont{0.0};
  double alpha10 = 0, alpha20 = 0, alpha10h = 0, alpha20h = 0;
  double rad1 = 0, rad2 = 0;
  numerics::TVector3 ro1c{0.0}, ro2c{0.0}, ro1ch{0.0}, ro2ch{0.0};
  numerics::TVector3 Normal{0.0};
  numerics::TVector3 e1{0.0}, e2{0.0};
  numerics::TMatrix3 AC10 = numerics::TMatrix3(1.0), AC20 = numerics::TMatrix3(1.0);
  double nGearRatio = 0, nGearRatioInv = 0;
  double nGearAngle = 0, nFrictionAngle = 0, nGearAngleD = 0, nFrictionAngleD = 0;
  bool extgearing = true, cone_gearing = false;
  double ValueFr = 0;
  bool Plane = true, ChainGear = false, Reverse1 = false, Reverse2 = false;
};

class TSimRack : public TSimCustomGearing {
  ZQ_CLASS(TSimRack, TSimCustomGearing)
 public:
  explicit TSimRack(model::TBasicElement* AParent = nullptr);

  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  void CalcInitialValues() override;
  void UpDateParams() override;
  // Puts the stored rack force on the bodies again.
  void AddForceWithoutComputing() override;

  model::TRackPinionForce* Owner = nullptr;  // the data object, not owned
  double alpha10 = 0, alpha10h = 0;
  bool fGearingExists = true;
  numerics::TVector3 e1{0.0}, e2{0.0};
  numerics::TVector3 ex0{0.0}, ex{0.0};
  numerics::TVector3 rcont0{0.0};
  double x0 = 0;
  bool Positive = true;
  double nPinionRadius = 0;
  double nGearAngle = 0, nFrictionAngle = 0, nSectorAngle1 = 0, nSectorAngle2 = 0;
  double nGearAngleD = 0, nFrictionAngleD = 0, nSectorAngle1D = 0, nSectorAngle2D = 0;
  // The contact points of the last force in the bodies' axes.
  numerics::TVector3 q1{0.0}, q2{0.0};
};

// Two sprockets joined by a chain: strand 1 along eF1, strand 2 along eF2 of
// the data. A strand stretched by the centre distance and the sprockets'
// turns pulls with stiffness and damping; a slack strand, and a strand
// whose damping would push, carries nothing. The blocks of both strands
// reach the bodies once per evaluation. The run moves the input bodies
// with the simulation (the data's geometry follows them); the run end puts
// them back where the run found them.
class TSimChainGear : public TSimCustomGearing {
  ZQ_CLASS(TSimChainGear, TSimCustomGearing)
 public:
  explicit TSimChainGear(model::TBasicElement* AParent = nullptr);
  ~TSimChainGear() override;

  void RefreshExpressions(bool ForcesOnly) override;
  void Compute() override;
  void CalcInitialValues() override;
  void UpDateParams() override;
  // Puts the stored strand forces on the bodies again.
  void AddForceWithoutComputing() override;
  // Puts the input bodies back at their placements of the run start.
  void RestoreInputBodies();

  model::TChainGearFrc* Owner = nullptr;  // the data object, not owned
  numerics::TVector3 e1{0.0}, e2{0.0};
  double nGearRatio = 0;
  numerics::TVector3 n1{0.0}, n2{0.0};
  double Angle1 = 0, Angle2 = 0, Angle10 = M_PI / 2, Angle20 = M_PI / 2, cAngle1 = 0, cAngle2 = 0;
  double r120 = 0;
  numerics::TVector3 r1{0.0}, r2{0.0};

 private:
  void PlaceInputBodies();
  struct TStrandLoad {
    numerics::TVector3 F{0.0}, e{0.0}, g{0.0};
  };
  TStrandLoad fStrands[2];
  int fStrandCount = 0;
  // The input bodies' placements at the run start.
  bool fSaved = false;
  numerics::TVector3 fSavedPosition[2];
  numerics::TMatrix3 fSavedOrientation[2];
};

// The constructors of the factory's special-force slots: a pair of the
// matching class for a special force of kind gear, chain gear or rack;
// null for another.
TSimBasicElement* NewSimGearPair(model::TSpecialFrc& Element);

}  // namespace zq::sim
