#pragma once
// The simulation base of the point-like contacts between two bodies and the
// grip-and-slip friction state of one contact point.
//
// A contact's Compute finds the geometry (the unit normal n0 on body 1, the
// relative velocity v21 of body 1's contact point, the arms r1cont and
// r2cont of the contact point from the bodies' origins in global axes) and
// calls AddForces with the scalar normal force (positive in compression).
// AddForces adds regularised Coulomb friction with the Stribeck law and the
// rolling and spin resistance moments, puts the loads on the bodies and
// forms the element's Jacobian blocks.
//
// Unlike the other force elements, Force here acts on body 1; body 2 takes
// its negative. Moments[1] and Moments[2] are in the bodies' own axes.
//
// An evaluation allocates nothing.

#include <string>

#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/FrictionModels.h"

namespace zq::model {
class TBasicContact;
class TContFrc;
}  // namespace zq::model

namespace zq::sim {

// The run-wide values the contacts read, as one view. The linear-analysis
// mode (0 time simulation, 1 stiffness pass, 2 linearised matrices, 3 static
// equilibrium, 5 forced vibration) and the point-fixing flag keep their
// time-simulation values until linear analysis runs contacts.
struct TContactRunFlags {
  int LinearAnalysisMode = 0;
  bool UseJacobians = false;
  bool ReplayingResults = false;
  bool EquilibriumByIntegration = false;
  bool FixingContactPoints = false;
  bool DoParallelForce = false;
  int IntegrationMethod = 0;
  double FrictionDivergeFactor = 3;
  // Linear-analysis passes that produce no friction (1, 2 and 5).
  bool FrictionFrozen() const { return LinearAnalysisMode == 1 || LinearAnalysisMode == 2 || LinearAnalysisMode == 5; }
};
// The current values.
TContactRunFlags ContactRunFlags();
// Tests may fix the view (null: the run's values again).
void SetContactRunFlagsOverride(const TContactRunFlags* Flags);

// Global position and velocity of a point rho of body B (index Index) in
// its axes, and its angular velocity; a base body (index <= 0) takes the
// point as global and at rest.
numerics::TVector3 ContactBodyPoint(const TSimCustomBody* B, int Index, const numerics::TVector3& rho);
numerics::TVector3 ContactBodyVeloc(const TSimCustomBody* B, int Index, const numerics::TVector3& rho);
numerics::TVector3 ContactBodyOmega(const TSimCustomBody* B, int Index);
// The tree weights of velocity and position derivatives of the element's
// tree and whether it keeps its decomposition (zeros without a tree).
void ContactTreeWeights(const TSimBiLinkElement& E, double& GAlpha, double& GAlpha2, bool& KeepDecomposition);

class TSimBasicContact : public TSimAppliedForce {
  ZQ_CLASS(TSimBasicContact, TSimAppliedForce)
 public:
  // Owner is the contact data of AParent (a TContFrc); null without one.
  explicit TSimBasicContact(model::TBasicElement* AParent = nullptr);

  // The bi-link refresh, then the law parameters from Owner's texts;
  // vStar is never below 1e-5 afterwards, omStar keeps |vStar| as given.
  void RefreshExpressions(bool ForcesOnly) override;
  // The base keeps the inherited force results only.
  void StoreResults() override;
  void ReStoreResults() override;
  // Puts the stored loads on the bodies again (nothing for the element-
  // parallel solver).
  void AddForceWithoutComputing() override;

  // Force f·n0 with friction, rolling moments, loads and Jacobian; see the
  // header comment. f is positive in compression.
  virtual void AddForces(double f);
  // The rolling and spin resistance moment into Moment.
  void AddRollMoments();
  // The Jacobian blocks: friction damping d across the normal (set, or
  // added with AddOnly), then the normal stiffness and damping at the
  // contact point ro1 + body 1's origin.
  void AddJacobian(double d, const numerics::TVector3& ro1, bool AddOnly);
  // The friction coefficient at sliding speed v >= 0; Params replaces the
  // element's static and sliding coefficients.
  double StribeckFunction(double v, const TMaterialContactParameters* Params = nullptr) const;
  // The global contact point seen from body 2; zero when disabled.
  numerics::TVector3 GetContactCoordinates() const;
  static double GetKDissFactor(double mu);

  // The axis of a cylinder contact along which its friction is split in
  // the result quantities; zero for the others.
  virtual numerics::TVector3 ContactAxis() const { return numerics::TVector3(0.0); }

  // The results of a Compute that finds no contact.
  void ClearContactResults();

  numerics::TVector3 StickingForce{0.0};
  model::TBasicContact* Owner = nullptr;
  double ncStiffness = 0, ncDamping = 0, ncFactor = 1;
  double ffrs = 0, ffr0 = 0, ffr_current = 0;
  double nkroll = 0, nkspin = 0;
  numerics::TVector3 r1{0.0}, r10{0.0}, r1cont{0.0}, r2cont{0.0};
  numerics::TVector3 FrictionForce{0.0}, NormalForce{0.0}, Moment{0.0};
  double vStar = 0.01, omStar = 0.01;
  double nvStribeck = 0, nFormFactor = 0, nDissFactor = 0;
  numerics::TVector3 n0{0.0}, v21{0.0};
  double Delta = 0;
  double AdhesionForce = 0, AdhesionStiffness = 1e6;
  bool ContactExists = false;

 protected:
  // The value of an expression text over the identifiers of Owner's model.
  double ExpressionValue(const std::string& Text) const;
  // Sets omStar from the radius of the contact feature.
  void SetOmStarFromRadius(double Radius);
  // The tree weights of velocity and position derivatives.
  void TreeWeights(double& GAlpha, double& GAlpha2, bool& KeepDecomposition) const;
  // Global position and velocity of a point of body i (1 or 2) given in its
  // axes; a base body (index <= 0) takes the point as global and at rest.
  numerics::TVector3 BodyPoint(int Body, const numerics::TVector3& rho) const;
  numerics::TVector3 BodyVeloc(int Body, const numerics::TVector3& rho) const;
  numerics::TVector3 BodyOmega(int Body) const;
  numerics::TVector3 BodyOrigin(int Body) const;
  // A10/A20 from the bodies (unit for the base).
  void UpdateMatrices();
};

// The grip-and-slip friction state of one contact point.
struct TPtSfFriction {
  bool fContact = false, fGrip = false;
  double KFriction = 0, KFriction0 = 0, KDiss = 0, KStiff = 0;
  numerics::TVector3 CurtV{0.0};
  double NForce = 0;
  numerics::TVector3 CurtR{0.0}, GripR{0.0}, hGripR{0.0}, FrictionFrc{0.0}, StartFrc{0.0}, PrevFrc{0.0}, PrevV{0.0},
      PrevR{0.0}, LiftingPoint{0.0};
  bool PrevGripState = false, PrevContactState = false;
  int GripCount = 0, SlipCount = 0;
  bool SafeMode = false;
  int DivergeIndex = 0;
  bool CurrentDiverge = false;

  // The friction force of the current state; false when out of contact.
  bool ComputeFrictionForce();
  // At the end of an accepted step; FrictionDivergeFactor is the run's.
  bool RefreshContactState(double FrictionDivergeFactor = 3);
  void SetInitialState();
  // The plain step end (no safe-mode bookkeeping): the previous velocity,
  // grip state, friction force and contact state advance and the grip or
  // slip count grows.
  void AdvanceStep();
};

}  // namespace zq::sim
