#pragma once
// Cut joints that tie a point of body 1 to a point of body 2: the points
// coincide (TSimCutPointPoint, three equations, with a compliant force law of
// its own); the point of body 1 stays on a curve carried by body 2, whose
// parameter is an auxiliary variable (TSimCutPointCurve); a constant-velocity
// coupling of two shafts, the point equations and one angular equation that
// keeps the shaft axes symmetric about their bisecting plane (TSimConVel).

#include <array>
#include <functional>

#include "sim/core/joints/SimConstraint.h"

namespace zq::sim {

class TSimCutPointPoint : public TSimCutJoint {
  ZQ_CLASS(TSimCutPointPoint, TSimCutJoint)
 public:
  explicit TSimCutPointPoint(model::TBasicElement* AParent = nullptr);
  void CalcConstraints(bool Prediction) override;

  // The attachment points relative to the bodies' origins, global axes.
  numerics::TVector3 ro10{0.0}, ro20{0.0};

 protected:
  bool LoadAboutPoint() const override { return true; }
  // Rows after the three point rows, computed before the compliant force.
  virtual void ExtraRows(bool Prediction, int N, bool Compliant) { (void)Prediction, (void)N, (void)Compliant; }
  // The point rows add their squares to the norms.
  virtual bool PointNorms() const { return true; }
  // The partial velocity of coordinate k at the global point r.
  static numerics::TVector3 U(const numerics::TVector6& col, const numerics::TVector3& r) {
    return col.t - r.x(col.r);
  }
};

class TSimCutPointCurve : public TSimCutPointPoint {
  ZQ_CLASS(TSimCutPointCurve, TSimCutPointPoint)
 public:
  explicit TSimCutPointCurve(model::TBasicElement* AParent = nullptr);
  void CalcConstraints(bool Prediction) override;
  void ComputeAuxiliary() override;
  bool CurrentCompliant(bool Prediction) override;

  // The space curve in body-2 axes: its point r at parameter P and, when
  // asked, its first and second derivatives; set by the point-curve contact.
  using TCurveFunc = std::function<void(double P, bool First, bool Second, numerics::TVector3& r,
                                        numerics::TVector3& dr, numerics::TVector3& ddr)>;
  TCurveFunc Curve;
  // Set by the point-curve contact as well: the parameter a constraint
  // calculation starts from, and where the parameter found goes after a
  // successful one (the contact keeps it in the curve's range and moves its
  // point). The joint's start and end handlers use them.
  std::function<double()> GetPInitial;
  std::function<void(double)> SetPInitial;
  double d = 0;
  numerics::TVector3 nTangent{0.0};
  std::array<numerics::TVector3, 3> n{numerics::TVector3(0.0), numerics::TVector3(0.0), numerics::TVector3(0.0)};
  double p = 0;

 protected:
  bool PointNorms() const override { return false; }
};

class TSimConVel : public TSimCutPointPoint {
  ZQ_CLASS(TSimConVel, TSimCutPointPoint)
 public:
  explicit TSimConVel(model::TBasicElement* AParent = nullptr);
  void CalcConstraints(bool Prediction) override;
  // Axis vectors and the residuals of the angular equation at levels 1, 2.
  void ComputeConVelKinematics();
  // Fixes the reference vectors from the shafts' positions at the start.
  void SimulationStarts();

  numerics::TVector3 I1{0.0}, I2{0.0}, J1{0.0}, J2{0.0};
  numerics::TVector3 k1{0.0}, k2{0.0};  // the shaft axes in body axes
  numerics::TVector3 E{0.0};
  numerics::TVector3 J10{0.0}, J20{0.0}, I10{0.0}, I20{0.0};

 protected:
  void ExtraRows(bool Prediction, int N, bool Compliant) override;
};

}  // namespace zq::sim
