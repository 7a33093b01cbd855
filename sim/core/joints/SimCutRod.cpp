/*
 * Computes the single distance equation of a rod between two body points. The subsystem's routine
 * first supplies the prescribed length and its rates in BeamJoint, then the point positions and
 * velocities give the residuals. From there the calculation splits: a compliant rod turns the
 * residual into a force along the rod and returns, while a rigid one goes on to fill the reaction
 * row, the Jacobian rows and the norms.
 */
#include "sim/core/joints/SimCutRod.h"

#include <cmath>

#include "model/joints/Joint.h"
#include "model/joints/RodJoint.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

model::TRodJoint* RodData(model::TBasicElement* Input) {
  auto* joint = dynamic_cast<model::TJoint*>(Input);
  return joint ? dynamic_cast<model::TRodJoint*>(joint->JointData()) : nullptr;
}

}  // namespace

TSimCutRod::TSimCutRod(model::TBasicElement* AParent) : TSimCutJoint(AParent) {
  TakeDataAttachmentPoints(AParent);
  NMaxConstraints = 1;
  NLocalEquations = 1;
  JointData = TCutJointData::Rod;
  // The callback captures this element, so it must not outlive it; the destructor clears it.
  if (model::TRodJoint* rod = RodData(AParent))
    rod->GetPointFromSimulation = [this](int Index) { return GetSecondPoint(Index); };
}

TSimCutRod::~TSimCutRod() {
  if (model::TRodJoint* rod = RodData(Parent)) rod->GetPointFromSimulation = nullptr;
}

void TSimCutRod::RefreshExpressions(bool ForcesOnly) {
  TSimCutJoint::RefreshExpressions(ForcesOnly);
  if (model::TRodJoint* rod = RodData(Parent); rod && rod->TimeFunction) rod->TimeFunction->RefreshNumeric();
}

void TSimCutRod::CalcConstraints(bool Prediction) {
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1]) return;
  // Must come before BeamJoint is read below, as this call refreshes the length and its rates for
  // the current state.
  if (CutJointServices.ConstrCalc) CutJointServices.ConstrCalc(&BeamJoint, VectRPtr(), VectRPtr(), JointIndex + OfsetIndex, isubsParent());
  TTreeInfo* tree = Tree();
  const int nr = beNRight();

  TVector3 p1 = LocalPoints[1], p2 = LocalPoints[2];
  if (SimBody1) SimBody1->GetBodyPoint(LocalPoints[1], p1, IndexPoints[1], false);
  if (SimBody2) SimBody2->GetBodyPoint(LocalPoints[2], p2, IndexPoints[2], false);
  GlobalPoints[1] = p1;
  GlobalPoints[2] = p2;
  const TVector3 d = p1 - p2;
  double l = d.abs();
  TVector3 e = d;
  if (l > 1e-10) {
    e = d / l;
  } else {
    ReportSimulationError(46);
    l = 0.001;
  }
  // L is a reference, so the replacement length is also written back into BeamJoint.
  double& L = BeamJoint.leng;
  if (L < 0 || std::fabs(L) < 1e-10) {
    ReportSimulationError(46);
    L = 0.001;
  }
  const double Phi = l - L;
  LocalConstraints[1][1] = Phi;
  double dPhi = 0;
  // A compliant rod needs the rate for its damping even when only level 1 was requested.
  if (nr > 1 || CompliantOnly) {
    TVector3 v1(0.0), v2(0.0);
    if (SimBody1) SimBody1->GetBodyVeloc(LocalPoints[1], v1, IndexPoints[1], false);
    if (SimBody2) SimBody2->GetBodyVeloc(LocalPoints[2], v2, IndexPoints[2], false);
    const TVector3 dd = v1 - v2;
    const double ed = e * dd;
    dPhi = ed - BeamJoint.dleng;
    LocalConstraints[2][1] = dPhi;
    if (nr == 3) {
      TVector3 a1(0.0), a2(0.0);
      if (SimBody1) SimBody1->GetBodyAccel(LocalPoints[1], a1, false);
      // With e = (1, 0, 0), dd = (3, 4, 0) and l = 2, the middle term is (25 - 9) / 2 = 8: only
      // the velocity across the rod contributes.
      if (SimBody2) SimBody2->GetBodyAccel(LocalPoints[2], a2, false);
      // The second derivative of the distance: the rate of e.dd, whatever
      // the rate of the length.
      LocalConstraints[3][1] = e * (a1 - a2) + (dd.abs2() - ed * ed) / l - BeamJoint.ddleng;
    }
  }

  if (CompliantOnly) {
    // A stretched rod has a positive Phi: stiffness 5000 and Phi = 0.02 without damping give a
    // force of 100 along e.
    const TVector3 F = e * (cStiffness * Phi + cDamping * dPhi);
    Force = F;
    // In parallel mode the force and its moment about the global origin are only stored here;
    // otherwise they are applied at once through AddForce.
    if (CutJointForcesInParallel()) {
      Moments[2] = p2.x(F);
    } else {
      Moments[2] = TVector3(0.0);
      AddForce(F, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], false);
    }
    if (ElementJacobians() && tree) {
      const double f = tree->_GAlpha() * cDamping + tree->_GAlpha2() * cStiffness;
      for (auto& r : J11)
        for (auto& m : r) m = TMatrix3(0.0);
      if (f > 1e-20) {
        // The spring acts along e only, so each block is an outer product of e and g = p1 x e
        // scaled by f. The change of direction of e is not part of these blocks.
        const TVector3 g = GlobalPoints[1].x(e);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) {
            J11[1][1][i][j] = f * e[i] * e[j];
            J11[2][1][i][j] = g[i] * f * e[j];
            J11[2][2][i][j] = f * g[i] * g[j];
          }
        J11[1][2] = J11[2][1].T();
        if (!CutJointForcesInParallel()) StdAddJM2Bodies();
      }
    }
    // The force replaces the equation, so a compliant rod writes no Jacobian row and adds nothing
    // to the norms.
    return;
  }

  const TVector3 g1 = p1.x(e), g2 = p2.x(e);
  if (tree && tree->CutForcesCalculation() && !ReactionGeometry.empty())
    ReactionGeometry[0] = {-e[1], -e[2], -e[3], -g2[1], -g2[2], -g2[3]};
  // Projects the velocity of the attachment point onto the rod for each coordinate: (t + r x p) *
  // e equals t * e + r * (p x e), which is why g is passed in. Adding instead of assigning is for
  // two bodies of one subsystem, where body 1 has already written the shared row.
  auto row = [&](TSimCustomBody* b, int isubs, MatrRPtr D, const TVector3& g, double sign, bool add) {
    const TVector6* m = CutJointServices.JointMatrix ? CutJointServices.JointMatrix(isubs) : nullptr;
    if (!b || !m || !D) return;
    for (int a : b->CoordArray) {
      const double x = sign * (m[a - 1].t * e + m[a - 1].r * g);
      if (add)
        D[1][a] += x;
      else
        D[1][a] = x;
    }
  };
  if (ibody1 > 0) row(SimBody1, isubs1, LocalDeriv1, g1, 1, false);
  if (ibody2 > 0) {
    if (isubs1 == isubs2)
      row(SimBody2, isubs1, LocalDeriv1, g2, -1, true);
    else
      row(SimBody2, isubs2, LocalDeriv2, g2, -1, false);
  }
  AddNorm(1, LocalConstraints[1][1]);
  if (nr > 1) AddNorm(2, LocalConstraints[2][1]);
}

}  // namespace zq::sim
