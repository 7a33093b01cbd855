/*
 * Builds the residual, Jacobian and reaction rows of cut joints in which a point of body 1 must
 * meet a point of body 2. The base calculation fills three rows in global axes, calls ExtraRows,
 * and then, for a compliant joint, turns the rows into a spring-damper force. The curve variant
 * places the point of body 2 at its current parameter before that calculation and projects the
 * finished rows onto the tangent frame afterwards; ComputeAuxiliary later uses the tangential row
 * to advance the parameter. The shaft variant adds a fourth, angular row through ExtraRows.
 */
#include "sim/core/joints/SimCutPointPoint.h"

#include <algorithm>
#include <cmath>

#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

// The matrix takes global components into body axes, so callers use T_mul to go from body to
// global axes. A missing body gets the identity, which makes its local axes the global ones.
TMatrix3 Orientation(const TSimCustomBody* b) { return b ? b->GetAi0Body() : TMatrix3(1.0); }

}  // namespace

// ---------------------------------------------------------------------------
// TSimCutPointPoint

TSimCutPointPoint::TSimCutPointPoint(model::TBasicElement* AParent) : TSimCutJoint(AParent) {
  TakeDataAttachmentPoints(AParent);
  NMaxConstraints = 3;
  NLocalEquations = 3;
  JointData = TCutJointData::Other;
}

// Levels 1, 2 and 3 of LocalConstraints hold position, velocity and acceleration residuals, and N
// says how many are wanted. A compliant joint switches the tree's cut-force flag on for the
// duration of the call, because its force is summed from ReactionGeometry. The early return comes
// before that switch, and every later path reaches the restore at the end.
void TSimCutPointPoint::CalcConstraints(bool Prediction) {
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1] || NMaxConstraints < 3) return;
  TTreeInfo* tree = Tree();
  const bool oldCutForces = tree && tree->CutForcesCalculation();
  int N = beNRight();
  const bool comp = CurrentCompliant(Prediction);
  if (comp) {
    // The damping term reads the velocity residual, so a compliant joint needs level 2 even when
    // only positions were asked for.
    N = std::max(N, 2);
    if (tree) tree->SetCutForcesCalculation(true);
  }
  const bool cf = tree && tree->CutForcesCalculation();
  if (cf)
    for (int j = 0; j < 3; ++j) {
      ReactionGeometry[size_t(j)].fill(0.0);
      ReactionGeometry[size_t(j)][size_t(j)] = -1;
    }
  const TMatrix3 A1 = Orientation(SimBody1), A2 = Orientation(SimBody2);
  ro10 = A1.T_mul(LocalPoints[1]);
  ro20 = A2.T_mul(LocalPoints[2]);
  TVector3 r1 = ro10, r2 = ro20;
  if (SimBody1) SimBody1->GetBodyPoint(ro10, r1, IndexPoints[1], true);
  if (SimBody2) SimBody2->GetBodyPoint(ro20, r2, IndexPoints[2], true);
  GlobalPoints[1] = r1;
  GlobalPoints[2] = r2;
  const TVector3 d1 = r1 - r2;
  for (int j = 1; j <= 3; ++j) LocalConstraints[1][j] = d1[j];
  if (N > 1) {
    TVector3 v1(0.0), v2(0.0);
    if (SimBody1) SimBody1->GetBodyVeloc(ro10, v1, IndexPoints[1], true);
    if (SimBody2) SimBody2->GetBodyVeloc(ro20, v2, IndexPoints[2], true);
    for (int j = 1; j <= 3; ++j) LocalConstraints[2][j] = v1[j] - v2[j];
  }
  if (N == 3) {
    TVector3 a1(0.0), a2(0.0);
    if (SimBody1) SimBody1->GetBodyAccel(ro10, a1, true);
    if (SimBody2) SimBody2->GetBodyAccel(ro20, a2, true);
    for (int j = 1; j <= 3; ++j) LocalConstraints[3][j] = a1[j] - a2[j];
  }
  if (cf) {
    // The moment part of row j is minus ro20 x e_j. With ro20 = (1, 2, 3) the first row becomes
    // (-1, 0, 0, 0, -3, 2).
    const double x = ro20[1], y = ro20[2], z = ro20[3];
    auto& R = ReactionGeometry;
    R[0][3] = 0, R[0][4] = -z, R[0][5] = y;
    R[1][3] = z, R[1][4] = 0, R[1][5] = -x;
    R[2][3] = -y, R[2][4] = x, R[2][5] = 0;
  }
  if (LocalDeriv1 && CutJointServices.JointMatrix) {
    if (ibody1 > 0 && SimBody1)
      if (const TVector6* m = CutJointServices.JointMatrix(isubs1))
        for (int k : SimBody1->CoordArray) {
          const TVector3 u = U(m[k - 1], r1);
          for (int j = 1; j <= 3; ++j) LocalDeriv1[j][k] = u[j];
        }
    if (ibody2 > 0 && SimBody2) {
      // Bodies of one subsystem share LocalDeriv1: body 2 subtracts from what body 1 has just
      // written, so a coordinate that moves both keeps the difference. With separate subsystems
      // body 2 assigns into its own matrix.
      const bool same = isubs1 == isubs2;
      const MatrRPtr D = same ? LocalDeriv1 : LocalDeriv2;
      if (const TVector6* m = CutJointServices.JointMatrix(same ? isubs1 : isubs2); m && D)
        for (int k : SimBody2->CoordArray) {
          const TVector3 u = U(m[k - 1], r2);
          for (int j = 1; j <= 3; ++j) {
            if (same)
              D[j][k] -= u[j];
            else
              D[j][k] = -u[j];
          }
        }
    }
  }
  if (!comp && PointNorms())
    for (int j = 1; j <= 3; ++j)
      for (int l = 1; l <= std::min(N, 2); ++l) AddNorm(l, LocalConstraints[l][j]);

  // Has to run before the compliant block, whose sum over NLocalEquations also reads the residuals
  // and reaction rows written by the override.
  ExtraRows(Prediction, N, comp);

  if (comp) {
    ComputeDG0();
    double s[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 1; i <= NLocalEquations && i <= int(ReactionGeometry.size()); ++i) {
      // Each row acts as its own spring-damper. With stiffness 1000, a gap of 0.01 along x, zero
      // dg0 and no damping, f is 10, s[0] is -10 and Force becomes (10, 0, 0).
      const double f = cStiffness * (LocalConstraints[1][i] - (i <= 6 ? dg0[size_t(i - 1)] : 0.0)) +
                       cDamping * LocalConstraints[2][i];
      for (int c = 0; c < 6; ++c) s[c] += ReactionGeometry[size_t(i - 1)][size_t(c)] * f;
    }
    Force = TVector3(-s[0], -s[1], -s[2]);
    Moments[2] = TVector3(-s[3], -s[4], -s[5]);
    if (ibody1 > 0 && SimBody1) {
      const TVector3 R1 = SimBody1->GetRi0Body(), R2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
      // This is the opposite force, applied at the second point, taken about the origin of body 1:
      // (R1 - R2) x F - ro20 x F equals -(r2 - R1) x F. Moments[2] must still be in global axes
      // here, so its own rotation into body axes comes afterwards.
      Moments[1] = A1 * ((R1 - R2).x(Force) - Moments[2]);
    }
    if (ibody2 > 0) Moments[2] = A2 * Moments[2];
    AddForce(Force, Moments[1], Moments[2], TVector3(0.0), TVector3(0.0), true);
    if (ElementJacobians() && tree) {
      const double m = tree->_GAlpha() * cDamping + tree->_GAlpha2() * cStiffness;
      const TMatrix3 t1 = VectorTilda(r1);
      J11[1][1] = TMatrix3(m);
      J11[2][1] = t1 * m;
      J11[2][2] = (t1 * t1) * (-m);
      J11[1][2] = J11[2][1].T();
      StdAddJM2Bodies();
    }
  }
  if (tree) tree->SetCutForcesCalculation(oldCutForces);
}

// ---------------------------------------------------------------------------
// TSimCutPointCurve

TSimCutPointCurve::TSimCutPointCurve(model::TBasicElement* AParent) : TSimCutPointPoint(AParent) {
  // The parameter is fetched when a calculation starts and handed back only after a successful
  // one, so a failed attempt does not change the owner's value.
  fOnCalculationStart = [this] {
    if (GetPInitial) p = GetPInitial();
  };
  fOnCalculationEnd = [this](bool Success) {
    if (Success && SetPInitial) SetPInitial(p);
  };
  // There is room for three rows but only two count as equations: the third, along the tangent,
  // serves to find p.
  NMaxConstraints = 3;
  NLocalEquations = 2;
}

bool TSimCutPointCurve::CurrentCompliant(bool) {
  ComputedCompliant = false;
  return false;
}

void TSimCutPointCurve::CalcConstraints(bool Prediction) {
  TVector3 r(0.0), dr(0.0), ddr(0.0);
  if (Curve) Curve(p, true, false, r, dr, ddr);
  // The base calculation treats LocalPoints[2] as a fixed point of body 2, so it must hold the
  // curve point at p before that call.
  LocalPoints[2] = r;
  nTangent = dr;
  d = nTangent.abs();
  // The tangent in global axes, so that it projects the global residuals.
  n[2] = Orientation(SimBody2).T_mul(nTangent);
  n[2].Normalize();
  n[2].GetTwoOrthoVectors(n[0], n[1]);
  TSimCutPointPoint::CalcConstraints(Prediction);
  if (d < 1e-10 || !LocalConstraints[1]) return;
  const int N = beNRight();
  for (int l = 1; l <= N; ++l) {
    // Phi is a copy because the rows are overwritten in place. If the triad were (0, 1, 0), (0, 0,
    // 1), (1, 0, 0), a residual (3, 4, 5) would become (4, 5, 3), with the tangential part in row
    // 3.
    const TVector3 Phi(LocalConstraints[l][1], LocalConstraints[l][2], LocalConstraints[l][3]);
    for (int j = 1; j <= 3; ++j) LocalConstraints[l][j] = n[size_t(j - 1)] * Phi;
  }
  // Sliding along the curve is free, so a tangential velocity is no error and must not reach the
  // norms. The tangential position gap stays in, since it shows how far p still is from the right
  // value.
  if (N > 1) LocalConstraints[2][3] = 0;
  for (int j = 1; j <= 3; ++j)
    for (int l = 1; l <= std::min(N, 2); ++l) AddNorm(l, LocalConstraints[l][j]);
  auto project = [&](MatrRPtr D, int Cols) {
    if (!D) return;
    for (int k = 1; k <= Cols; ++k) {
      const TVector3 g(D[1][k], D[2][k], D[3][k]);
      for (int j = 1; j <= 3; ++j) D[j][k] = n[size_t(j - 1)] * g;
    }
  };
  project(LocalDeriv1, fDeriv1Cols);
  project(LocalDeriv2, fDeriv2Cols);
}

// Adding row 3 of the Jacobian times dx[1] to the tangential gap gives the linearised gap after
// that change of coordinates. Dividing by d, the curve length per unit of parameter, turns it into
// a parameter step: a gap of 0.02 with d = 4 moves p by 0.005. Relies on the projected rows and d
// left by CalcConstraints.
void TSimCutPointCurve::ComputeAuxiliary() {
  if (!LocalConstraints[1]) return;
  double x = LocalConstraints[1][3];
  TSimSubsystem* s1 = GetSimSubsystem(isubs1);
  TSimSubsystem* s2 = GetSimSubsystem(isubs2);
  if (LocalDeriv1 && s1 && s1->IntegrSet.dx[1])
    for (int k : IndexSet) x += LocalDeriv1[3][k] * s1->IntegrSet.dx[1][k];
  if (LocalDeriv2 && s2 && s2->IntegrSet.dx[1])
    for (int k : IndexSet2) x += LocalDeriv2[3][k] * s2->IntegrSet.dx[1][k];
  // A vanishing tangent gives no direction to move along: p stays.
  if (d >= 1e-10) p += x / d;
}

// ---------------------------------------------------------------------------
// TSimConVel

TSimConVel::TSimConVel(model::TBasicElement* AParent) : TSimCutPointPoint(AParent) {
  NMaxConstraints = 4;
  NLocalEquations = 4;
  // The shaft axes of the input joint's data, in the axes of its bodies.
  if (auto* joint = dynamic_cast<model::TJoint*>(AParent))
    if (auto* data = dynamic_cast<model::TConVelJoint*>(joint->JointData())) {
      k1 = data->JointVectors[0];
      k2 = data->JointVectors[1];
    }
  OnSimulationStarts = [this] {
    ResetReports();
    SimulationStarts();
  };
}

// The common normal of both shafts is stored in each body's axes, so each copy turns with its body
// from then on. The shafts must stand at an angle here, because parallel ones have no unique
// common normal.
void TSimConVel::SimulationStarts() {
  const TMatrix3 A1 = Orientation(SimBody1), A2 = Orientation(SimBody2);
  const TVector3 k1g = A1.T_mul(k1), k2g = A2.T_mul(k2);
  TVector3 j = k2g.x(k1g);
  j.Normalize();
  J2 = A2 * j;
  J1 = A1 * j;
  I1 = J1.x(k1);
  I2 = J2.x(k2);
}

void TSimConVel::ComputeConVelKinematics() {
  // A run computes its constraints once before the elements start: the
  // reference vectors are fixed then, from the shafts' start positions,
  // rather than left zero (which reads as aligned shafts and stops the run).
  if (J1.abs2() == 0 && J2.abs2() == 0) SimulationStarts();
  const TMatrix3 A1 = Orientation(SimBody1), A2 = Orientation(SimBody2);
  J10 = A1.T_mul(J1);
  J20 = A2.T_mul(J2);
  I10 = A1.T_mul(I1);
  I20 = A2.T_mul(I2);
  // E multiplies the relative angular velocity in the rate of the angular residual. At the start
  // position it equals k1g - k2g, so with unit axes om1 = w * k1g and om2 = -w * k2g give w * (1 -
  // 1) = 0: equal shaft speeds satisfy the velocity level.
  E = I10.x(J20) - I20.x(J10);
  if (E.abs() < 1e-6) {
    SimulationErrorCode = 1006;
    E = TVector3(1.0);
  }
  LocalConstraints[1][4] = I10 * J20 + I20 * J10;
  const TVector3 om1 = SimBody1 ? SimBody1->GetOmi0Body() : TVector3(0.0);
  const TVector3 om2 = SimBody2 ? SimBody2->GetOmi0Body() : TVector3(0.0);
  LocalConstraints[2][4] = E * (om1 - om2);
}

void TSimConVel::CalcConstraints(bool Prediction) {
  if (NMaxConstraints < 4) return;
  TSimCutPointPoint::CalcConstraints(Prediction);
}

void TSimConVel::ExtraRows(bool, int N, bool Compliant) {
  ComputeConVelKinematics();
  const TVector3 om1 = SimBody1 ? SimBody1->GetOmi0Body() : TVector3(0.0);
  const TVector3 om2 = SimBody2 ? SimBody2->GetOmi0Body() : TVector3(0.0);
  if (N == 3) {
    const TVector3 e1 = SimBody1 ? SimBody1->GetEps0Body() : TVector3(0.0);
    const TVector3 e2 = SimBody2 ? SimBody2->GetEps0Body() : TVector3(0.0);
    const TVector3 Om = om1 - om2;
    const TVector3 s = I10 * (J20 * om1) + J10 * (I20 * om1) - I20 * (J10 * om2) - J20 * (I10 * om2);
    // The rate of E is s - Om*(level-1 residual): the last term vanishes on
    // the constraint and keeps the level the exact rate off it.
    LocalConstraints[3][4] = E * (e1 - e2) + Om * s - Om.abs2() * LocalConstraints[1][4];
  }
  const TTreeInfo* tree = Tree();
  if (tree && tree->CutForcesCalculation() && ReactionGeometry.size() >= 4)
    ReactionGeometry[3] = {0, 0, 0, -E[1], -E[2], -E[3]};
  // The angular row depends on rotation alone, so only the r part of each column enters and no
  // attachment point is needed.
  if (LocalDeriv1 && CutJointServices.JointMatrix) {
    if (ibody1 > 0 && SimBody1)
      if (const TVector6* m = CutJointServices.JointMatrix(isubs1))
        for (int k : SimBody1->CoordArray) LocalDeriv1[4][k] = E * m[k - 1].r;
    if (ibody2 > 0 && SimBody2) {
      const bool same = isubs1 == isubs2;
      const MatrRPtr D = same ? LocalDeriv1 : LocalDeriv2;
      if (const TVector6* m = CutJointServices.JointMatrix(same ? isubs1 : isubs2); m && D)
        for (int k : SimBody2->CoordArray) {
          if (same)
            D[4][k] -= E * m[k - 1].r;
          else
            D[4][k] = -(E * m[k - 1].r);
        }
    }
  }
  if (!Compliant)
    for (int l = 1; l <= std::min(N, 2); ++l) AddNorm(l, LocalConstraints[l][4]);
}

}  // namespace zq::sim
