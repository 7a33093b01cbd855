#pragma once
// Scalar force laws with one first-order state y of their own, integrated by
// their subsystem together with the bodies (the TDiffScalarFrc protocol):
//
// TEFrictionScalarFrc   dry friction behind a compliant contact: a spring
//                       nStiff and damper nDiss in series with a Coulomb
//                       slider; y is the deflection of the spring-damper;
// TEPlastScalarFrc      elastic-plastic (Maxwell) law: a spring cStiff in
//                       series with a damper, linear (cDiss1, optionally with
//                       a parallel spring cStiff1) or quadratic up to the
//                       rate V1 and linear above; y is the damper's travel;
// TEPlastNonLScalarFrc  the same series pair with a spring force curve and a
//                       damper force curve of the input record.
//
// Each adds its own entry to the diagonal of the tree's iteration matrix at
// its state's row (AddJacobian, called with the tree matrix). Unusable
// parameters are reported once per change (messages 841, 1587, 1588 with
// 1589) and give zero force until a refresh finds them usable again, which
// is announced with 883 while the owning element is enabled.
//
// The global linearisation switches are only read: the friction law that
// computes as in an ordinary run while the linear analysis searches its
// equilibrium hands mode 0 to that one evaluation instead of changing the
// global, so laws computed on other threads never see a changed mode.

#include <memory>
#include <string>

#include "curves/Continuum.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

class TSimSubsystem;

class TEFrictionScalarFrc : public TDiffScalarFrc {
  ZQ_CLASS(TEFrictionScalarFrc, TDiffScalarFrc)
 public:
  explicit TEFrictionScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // The response of the stuck spring-damper to the deflection x - y, capped
  // at the sliding force f*N.
  double compute_sin(double x, double v, double t, double f, double a) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  int GetRightHandODE(numerics::VectRPtr rVector) override;
  void AddJacobian(numerics::MatrRPtr M) override { AddJacobianMatrix(M); }
  // Adds the state's own derivatives to the diagonal of the tree matrix M
  // (nothing while sticking).
  void AddJacobianMatrix(numerics::MatrRPtr M);
  // Step end: commits the contact state.
  void RefreshContactState();
  // Start of a run: the contact sticks, nothing carried over.
  void ReInitFriction();

  double N = 0, f = 0, f0 = 0, nDiss = 0, nStiff = 0;
  double FrcOld = 0, cFrc = 0, v1old = 0, cv1 = 0;
  bool StickMode = true, cStickMode = true;
  double XSticking = 0;

 private:
  void ComputeInMode(int Mode, double x, double v, double& Value, double& dValueX, double& dValueV);
};

class TEPlastScalarFrc : public TDiffScalarFrc {
  ZQ_CLASS(TEPlastScalarFrc, TDiffScalarFrc)
 public:
  explicit TEPlastScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // Steady response of cStiff in series with cDiss1 to a*sin(2 pi f t).
  double compute_sin(double x, double v, double t, double f, double a) override;
  // F1 and the parameter check (messages 841 and 883).
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  int GetRightHandODE(numerics::VectRPtr rVector) override;
  void AddJacobian(numerics::MatrRPtr M) override { AddJacobianMatrix(M); }
  void AddJacobianMatrix(numerics::MatrRPtr M);
  void SimulationStarts() { LengthComputed = false; }

  // The damper's rate for the spring deflection d = _x - y (not counting
  // the linearisation modes).
  double DamperRate(double y) const;

  double cStiff = 0, cStiff1 = 0, cDiss1 = 0, cDiss2 = 0, V1 = 0, F1 = 0, dv1 = 0;
  double Length0 = 0;
  bool LengthComputed = false;
  double LinearQuatient = 0.01;
  bool CanCompute = true;

 private:
  bool Quadratic() const { return cDiss2 * V1 > 0; }
};

class TEPlastNonLScalarFrc : public TDiffScalarFrc {
  ZQ_CLASS(TEPlastNonLScalarFrc, TDiffScalarFrc)
 public:
  // The record's damper curve is copied: the law extends its copy, so the
  // record (and what the model saves) keeps the curve as given.
  explicit TEPlastNonLScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // No harmonic response of its own: 0.
  double compute_sin(double x, double v, double t, double f, double a) override;
  // The curves' expression points, the copy extended once, the checks.
  void RefreshExpressions(bool ForcesOnly) override;
  int GetRightHandODE(numerics::VectRPtr rVector) override;
  void AddJacobian(numerics::MatrRPtr M) override { AddJacobianMatrix(M); }
  void AddJacobianMatrix(numerics::MatrRPtr M);
  // Appends and prepends a straight node 100 spans beyond each end, along
  // the end slopes.
  void DoExtrapolation(curves::TCustomContinuum& Curve);
  void SimulationStarts() { LengthComputed = false; }

  curves::TCustomContinuum* SpringPoints() const;
  curves::TCustomContinuum* DamperPoints() const { return fDamper.get(); }

  double dX = 0, V1 = 0, Length0 = 0;
  bool LengthComputed = false;
  bool CanCompute = true;
  int IncrementCount = 0;

 private:
  // The name the messages give.
  std::string MessageName() const;
  std::unique_ptr<curves::TCustomContinuum> fDamper;
};

// The rates of the differential laws of a subsystem's DiffFrcList, each law
// writing from its CoordIndex into B2 (the acceleration level of the tree's
// right-hand side). A rate that is no finite number is written as 0.
void DiffLawRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2);

}  // namespace zq::sim
