/*
 * Forms the six equations of a generalized joint and reduces them to constraints on tree
 * coordinates or to spring-damper loads. CalcConstraints obtains the relative transform, fills
 * residuals and matrix rows, packs the nonempty rows to the front and calls
 * GaussComputeConstraint. Row operations act alike on the matrices, the residuals and, when kept,
 * ReactionGeometry, so that a row number stands for the same equation in each. ComputeJointForces
 * reads ReactionGeometry, so it needs an earlier CalcConstraints pass that was compliant or ran
 * with cut forces being calculated.
 */
#include "sim/core/joints/SimCutGeneralized.h"

#include <algorithm>
#include <cmath>

#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

TVector3 Vec(const Coordin& p) {
  TVector3 v;
  v._ = p;
  return v;
}

}  // namespace

TSimCutGeneralized::TSimCutGeneralized(model::TBasicElement* AParent) : TSimCutJoint(AParent) {
  NumericOnly = false;
  NMaxConstraints = 6;
  JointData = TCutJointData::Generalized;
  auto* joint = dynamic_cast<model::TJoint*>(AParent);
  if (!joint) return;
  // Subsystems that fix the first translation of their joints keep it as
  // the joint frames' offsets.
  if (TSimSubsystem* s1 = GetSimSubsystem(isubs1); s1 && s1->FixFirstTranslation())
    RoFict1 = joint->GetFirstTranslation(true);
  if (TSimSubsystem* s2 = GetSimSubsystem(isubs2); s2 && s2->FixFirstTranslation())
    RoFict2 = joint->GetFirstTranslation(false);
  InputBody1Base0 = joint->Body1() && joint->Body1() == model::Base0Body;
  InputBody2Base0 = joint->Body2() && joint->Body2() == model::Base0Body;
  if (model::TZQCustomObject* O = joint->ElOwner(); O && O->ElOwner()) {
    Nested = true;
    NestOrientation = O->baseOrientation;
    NestPosition = O->basePosition;
  }
}

void TSimCutGeneralized::ComputeAutoDetection() {
  if (ibody2 == 0 || !SimBody2) {
    TSimCutJoint::ComputeAutoDetection();
    return;
  }
  if (!AutoDetectionWanted()) return;
  TSimSubsystem* sp = GetSimSubsystem(isubsParent());
  if (CutJointServices.ConstrCalc && sp)
    CutJointServices.ConstrCalc(&GenerJoint, sp->xss[1], sp->xss[2], JointIndex + OfsetIndex, isubsParent());
  TMatrix3 Arel;
  Arel._ = GenerJoint.aij;
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2->GetAi0Body();
  const TVector3 r1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
  // A2.T() turns body 2 components to global axes, A1 takes them to body 1 and Arel on to the
  // joint frame. The product is the identity when body 2's axes match that frame.
  AijAdditional = Arel * (A1 * A2.T());
  const TVector3 p = r1 + A1.T_mul(Vec(GenerJoint.rij));
  LocalPoints[2] = A2 * (p - SimBody2->GetRi0Body());
}

TSimCutGeneralized::~TSimCutGeneralized() { FreeAux(); }

void TSimCutGeneralized::FreeAux() {
  FreeRealMatrix(AuxDerivative, fAuxRows, fAuxCols);
  fAuxRows = fAuxCols = 0;
}

void TSimCutGeneralized::SetSimJoint(TSimJoint* Value) {
  // The base call comes first so that fsNDOF() counts the new joint's freedoms. FreeAux needs the
  // old sizes, so it runs before they are replaced.
  TSimCutJoint::SetSimJoint(Value);
  FreeAux();
  // Six rows even without free coordinates, so that rows can be exchanged.
  fAuxRows = 6;
  fAuxCols = std::max(fsNDOF(), 1);
  AllocRealMatrix(AuxDerivative, fAuxRows, fAuxCols);
  fKin.Angular.assign(size_t(fsNDOF()), TVector3(0.0));
  fKin.Translational.assign(size_t(fsNDOF()), TVector3(0.0));
}

void TSimCutGeneralized::Init() {
  TSimCutJoint::Init();
  if (!AuxDerivative) SetSimJoint(fSimJoint);
  if (CompliantOnly) return;
  std::vector<int> set;
  // Collects the sorted, unique columns that the elimination visits. Bodies in one subsystem share
  // LocalDeriv1, so {1, 2, 3} and {1, 2, 4} merge into {1, 2, 3, 4}; otherwise body 2 gets
  // IndexSet2. An empty result leaves the set as it was.
  if (ibody1 > 0 && SimBody1) set = SimBody1->CoordArray;
  if (ibody2 > 0 && SimBody2 && isubs2 == isubs1) set.insert(set.end(), SimBody2->CoordArray.begin(), SimBody2->CoordArray.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  if (!set.empty()) IndexSet = set;
  if (ibody2 > 0 && SimBody2 && isubs2 != isubs1) {
    std::vector<int> set2 = SimBody2->CoordArray;
    std::sort(set2.begin(), set2.end());
    set2.erase(std::unique(set2.begin(), set2.end()), set2.end());
    if (!set2.empty()) IndexSet2 = set2;
  }
  fUsed1.assign(IndexSet.size(), 0);
  fUsed2.assign(IndexSet2.size(), 0);
}

// Exchanges rows a and b of the block: row pointers of the matrices (the
// reaction rows when withReaction), values of the residuals of levels 1..L.
void TSimCutGeneralized::SwapRows(int a, int b, int L, bool withReaction) {
  if (a == b) return;
  // Exchanging pointers saves copying columns, but a row must then be reached through its pointer,
  // not by its place in memory. ReactionGeometry counts rows from 0, hence a - 1 below.
  if (LocalDeriv1 && !CompliantOnly) std::swap(LocalDeriv1[a], LocalDeriv1[b]);
  if (LocalDeriv2 && !CompliantOnly) std::swap(LocalDeriv2[a], LocalDeriv2[b]);
  if (AuxDerivative) std::swap(AuxDerivative[a], AuxDerivative[b]);
  if (withReaction) std::swap(ReactionGeometry[size_t(a - 1)], ReactionGeometry[size_t(b - 1)]);
  for (int l = 1; l <= L; ++l) std::swap(LocalConstraints[l][a], LocalConstraints[l][b]);
}

void TSimCutGeneralized::CalcConstraints(bool Prediction) {
  TSimCutJoint::CalcConstraints(Prediction);
  if (!LocalConstraints[1] || NMaxConstraints < 6) return;
  isCompliant = CurrentCompliant(Prediction);
  TTreeInfo* tree = Tree();
  const bool cutForces = tree && tree->CutForcesCalculation();
  const int n = fsNDOF();
  TSimSubsystem* sp = GetSimSubsystem(isubsParent());

  // 2. The relative transform.
  TMatrix3 A;
  TVector3 r12, v12, om12, w12, e12;
  // The frame that turns the input joint's own rates into global axes.
  TMatrix3 Wn = SimBody1 ? SimBody1->GetAi0Body().T() : TMatrix3(1.0);
  if (NumericOnly) {
    if (InputJointKinematics) InputJointKinematics(Prediction, fKin);
    A = fKin.A12.T();
    r12 = fKin.r12;
    v12 = fKin.v12;
    om12 = fKin.om12;
    w12 = fKin.w12;
    e12 = fKin.e12;
    // A joint of a placed model object that starts at "Base0" gives its
    // transform in the object's frame; one that ends there, from it.
    const TMatrix3& M = NestOrientation;
    // Placing the object moves the offset and turns the rates: with M the identity and
    // NestPosition (0, 5, 0), r12 = (1, 0, 0) becomes (1, 5, 0). Wn changes too, so that the
    // partial velocities of step 14 get the same turn.
    if (Nested && InputBody1Base0) {
      r12 = M * r12 + NestPosition;
      A = A * M.T();
      v12 = M * v12;
      om12 = M * om12;
      w12 = M * w12;
      e12 = M * e12;
      Wn = M;
    } else if (Nested && InputBody2Base0) {
      A = M * A;
      r12 = r12 - M.T_mul(NestPosition);
    }
  } else {
    if (CutJointServices.ConstrCalc && sp) {
      const VectRPtr x = Prediction ? sp->IntegrSet.pred_[1] : sp->xss[1];
      const VectRPtr v = Prediction ? sp->IntegrSet.pred_[2] : sp->xss[2];
      CutJointServices.ConstrCalc(&GenerJoint, x, v, JointIndex + OfsetIndex, isubsParent());
    }
    A._ = GenerJoint.aij;
    r12 = Vec(GenerJoint.rij);
    v12 = Vec(GenerJoint.vij);
    om12 = Vec(GenerJoint.omij);
    w12 = Vec(GenerJoint.accij);
    e12 = Vec(GenerJoint.accaij);
  }

  // 3-4.
  const int L = isCompliant ? 2 : beNRight();
  // Compliant, L is 2 because the spring-damper needs the gap and its rate. ReactionGeometry
  // starts as minus the identity, one load direction per equation, and follows the later row
  // operations so that each direction stays with its equation.
  const bool withReaction = cutForces || isCompliant;
  if (withReaction)
    for (int i = 0; i < 6; ++i) {
      ReactionGeometry[size_t(i)].fill(0.0);
      ReactionGeometry[size_t(i)][size_t(i)] = -1;
    }

  // 5. The joint frames.
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  // Without a body the point stays at RoFict, since base and global axes then coincide.
  // ComputeJointForces reuses both points through GlobalPoints.
  TVector3 p1 = RoFict1, p2 = RoFict2;
  if (SimBody1) SimBody1->GetBodyPoint(RoFict1, p1, 0, false);
  if (SimBody2) SimBody2->GetBodyPoint(RoFict2, p2, 0, false);
  GlobalPoints[1] = p1;
  GlobalPoints[2] = p2;
  const TMatrix3& A10 = A1;
  const TMatrix3& A20 = A2;

  // 6.
  TVector3 v1(0.0), v2(0.0), om1(0.0), om2(0.0), a1(0.0), a2(0.0), eps1(0.0), eps2(0.0);
  if (L > 1 || isCompliant) {
    if (SimBody1) {
      SimBody1->GetBodyVeloc(RoFict1, v1, 0, false);
      om1 = SimBody1->GetOmi0Body();
    }
    if (SimBody2) {
      SimBody2->GetBodyVeloc(RoFict2, v2, 0, false);
      om2 = SimBody2->GetOmi0Body();
    }
    // The joint's rates arrive in body 1 axes and must be global before they are added to the body
    // rates below.
    v12 = A1.T_mul(v12);
    om12 = A1.T_mul(om12);
  }
  if (L > 2) {
    if (SimBody1) {
      SimBody1->GetBodyAccel(RoFict1, a1, false);
      eps1 = SimBody1->GetEps0Body();
    }
    if (SimBody2) {
      SimBody2->GetBodyAccel(RoFict2, a2, false);
      eps2 = SimBody2->GetEps0Body();
    }
    w12 = A1.T_mul(w12);
    e12 = A1.T_mul(e12);
  }

  // 7-8.
  const TVector3 rb = A10.T_mul(r12);
  // From here rij is in global axes, until the constraint routine writes it again.
  if (!NumericOnly) GenerJoint.rij = rb._;
  // AA is the joint frame's orientation carried over from body 1, so X is the identity when body 2
  // agrees. Phir, from the antisymmetric part of X, has the size of the sine of the angle between
  // them: 0.01 rad gives about 0.01.
  const TMatrix3 AA = A * A10;
  const TMatrix3 X = A20.T() * AA;
  const TVector3 Phir((X[2][3] - X[3][2]) / 2, (X[3][1] - X[1][3]) / 2, (X[1][2] - X[2][1]) / 2);
  TVector3 Phit = p1 - p2 + rb;

  // 9. Frames turned about half a turn against each other.
  if (Phir.abs() < 1e-10) {
    // The sine also vanishes at half a turn, so a zero Phir does not prove agreement. The identity
    // against diag(1, -1, -1) gives s = 2 + 2 = 4, while matching frames give about 0.
    double s = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s += std::fabs(AA[i][j] - A20[i][j]);
    if (s > 0.5) ReportOnce(169, "Non consistent constraints for joint \"" + ElementName() + "\"");
  }

  // 10-13.
  TVector3 dPhit(0.0), dPhir(0.0), ddPhit(0.0), ddPhir(0.0);
  if (L > 1 || isCompliant) {
    dPhit = v1 - v2 + om1.x(rb) + v12;
    dPhir = om1 - om2 + om12;
  }
  if (L > 2 && !isCompliant) {
    // Besides the accelerations of the two points, this holds the Coriolis, relative, angular and
    // centripetal terms of rb, which turns with body 1.
    ddPhit = a1 - a2 + om1.x(v12) * 2.0 + w12 + eps1.x(rb) + om1.x(om1.x(rb));
    ddPhir = eps1 - eps2 + e12 + om1.x(om12);
  }
  if (!isCompliant) {
    // Moves the translational equations from p2 to the global origin, to which the joint-matrix
    // columns of step 15 refer. Without it residuals and Jacobian rows would belong to different
    // points. A compliant joint keeps its gap at p2.
    Phit += p2.x(Phir);
    dPhit += p2.x(dPhir);
    ddPhit += p2.x(ddPhir);
  }
  for (int i = 1; i <= 3; ++i) {
    LocalConstraints[1][i] = Phit[i];
    LocalConstraints[1][i + 3] = Phir[i];
    if (L > 1) {
      LocalConstraints[2][i] = dPhit[i];
      LocalConstraints[2][i + 3] = dPhir[i];
    }
    if (L > 2) {
      LocalConstraints[3][i] = ddPhit[i];
      LocalConstraints[3][i + 3] = ddPhir[i];
    }
  }

  // 14. Partial velocities of the auxiliary coordinates.
  const TVector6* jm = CutJointServices.JointMatrix ? CutJointServices.JointMatrix(isubsParent()) : nullptr;
  // Columns end up in global axes and, unless compliant, about the global origin. The shift is t
  // += p x w: a hinge at p = (2, 0, 0) with w = (0, 0, 1) and t = 0 gets t = (0, -2, 0), the
  // velocity at the origin of a body turning about it.
  for (int c = 1; c <= n; ++c) {
    TVector3 t(0.0), w(0.0);
    if (NumericOnly) {
      // The input joint gives the rates about body 2's origin in body-1
      // axes.
      w = Wn * fKin.Angular[size_t(c - 1)];
      t = Wn * fKin.Translational[size_t(c - 1)];
      if (!isCompliant) t += (SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0)).x(w);
    } else if (jm && fSimJoint) {
      t = jm[fSimJoint->sCoorIndex + c - 1].t;
      w = jm[fSimJoint->sCoorIndex + c - 1].r;
      TSimSubsystem* s1 = GetSimSubsystem(isubs1);
      const bool numeric = sp && sp->NumericEquations();
      // With body 1 outside the joint's subsystem the column is turned by A1 into global axes. A
      // p2 shift already in it is taken out before the turn and added again afterwards.
      if (isubs1 != isubsParent() && ibody1 > 0 && s1 && s1->ClassType() == TSimSubsystem::StaticClass()) {
        if (isubs2 == isubsParent()) t -= p2.x(w);
        t = A1.T_mul(t);
        w = A1.T_mul(w);
        if (!isCompliant) t += p2.x(w);
      } else if (isubs2 == isubsParent() || ibody2 <= 0 || isCompliant || numeric) {
        if (sp && !numeric && sp->PositionPresented && !isCompliant) t += sp->ssPosition.x(w);
      } else {
        t += p2.x(w);
      }
    }
    for (int i = 1; i <= 3; ++i) {
      AuxDerivative[i][c] = t[i];
      AuxDerivative[i + 3][c] = w[i];
    }
  }

  // 15. Jacobian rows.
  if (!CompliantOnly && LocalDeriv1) {
    auto rows = [&](TSimCustomBody* b, int isubs, MatrRPtr D, int sign, bool add) {
      const TVector6* m = CutJointServices.JointMatrix ? CutJointServices.JointMatrix(isubs) : nullptr;
      if (!b || !m || !D) return;
      for (int a : b->CoordArray) {
        const TVector6& col = m[a - 1];
        for (int i = 1; i <= 6; ++i) {
          const double x = col.data()[i - 1];
          if (add)
            D[i][a] -= x;
          else
            D[i][a] = sign * x;
        }
      }
    };
    // Signs follow the residual, body 1 minus body 2. Body 1 must go first, because body 2
    // subtracts from its entries in the same subsystem: with coordinates {1, 2} and {1, 2, 3},
    // columns 1 and 2 cancel to 0.
    if (ibody1 > 0) rows(SimBody1, isubs1, LocalDeriv1, 1, false);
    if (ibody2 > 0) {
      if (isubs2 == isubs1)
        rows(SimBody2, isubs1, LocalDeriv1, -1, true);
      else
        rows(SimBody2, isubs2, LocalDeriv2, -1, false);
    }
  }

  // 16. Row selection.
  int nequations = 6;
  if (!CompliantOnly) {
    nequations = 0;
    for (int i = 1; i <= 6; ++i) {
      bool keep = false;
      if (LocalDeriv1)
        for (int k : IndexSet)
          if (std::fabs(LocalDeriv1[i][k]) > 1e-9) {
            keep = true;
            break;
          }
      if (!keep && LocalDeriv2)
        for (int k : IndexSet2)
          if (std::fabs(LocalDeriv2[i][k]) > 1e-9) {
            keep = true;
            break;
          }
      for (int c = 1; c <= n && !keep; ++c)
        if (std::fabs(AuxDerivative[i][c]) > 1e-9) keep = true;
      if (keep) {
        // nequations does not exceed i, so the exchange leaves rows still to be checked alone. If
        // row 3 is empty, row 4 takes place 3 and the empty one place 4. Norms are added now
        // because the elimination rescales the residuals.
        ++nequations;
        SwapRows(nequations, i, L, withReaction);
        if (!isCompliant) {
          AddNorm(1, LocalConstraints[1][nequations]);
          if (L >= 2) AddNorm(2, LocalConstraints[2][nequations]);
        }
      } else {
        // No coordinate can change the residual of an empty row, so a nonzero one is reported as
        // an error with a huge norm.
        double s = 0;
        for (int l = 1; l <= L; ++l) s += std::fabs(LocalConstraints[l][i]);
        if (s > 1e-9) {
          SimulationErrorCode = 19;
          if (tree) tree->ConstraintNorm[1] = 1e20;
        }
      }
    }
  }

  // 17.
  int ndepend = 0;
  GaussComputeConstraint(nequations, ndepend);
  // The first n rows define the free coordinates and dependent rows stand at the end, so the
  // constraints start at row n + 1. Six equations with one free coordinate and no dependent row
  // leave 5.
  NLocalEquations = std::max(nequations - n - ndepend, 0);

  // 18. The compliant force.
  if (!isCompliant) return;
  SetStiff(true);
  ComputeDG0();
  const int N = NLocalEquations;
  double W[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 1; i <= N; ++i) {
    const auto& R = ReactionGeometry[size_t(n + i - 1)];
    // R holds the negative direction, so W gains plus f. For R = (-1, 0, 0, 0, 0, 0), a gap of
    // 0.001, zero dg0 and rate, and cStiffness 1e6, W[0] is 1000. The gap points from body 2 to
    // the frame carried by body 1, so the force pulls body 2 towards it.
    const double f =
        cStiffness * (LocalConstraints[1][n + i] - dg0[size_t(i - 1)]) + cDamping * LocalConstraints[2][n + i];
    for (int c = 0; c < 6; ++c) W[c] -= R[size_t(c)] * f;
  }
  Force = TVector3(W[0], W[1], W[2]);
  Moments[2] = TVector3(W[3], W[4], W[5]);
  if (SolverMode == ElementParallelSolverMode) {
    Moments[2] += p2.x(Force);
  } else {
    const TVector3 r1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
    const TVector3 r2 = SimBody2 ? SimBody2->GetRi0Body() : TVector3(0.0);
    // Must precede the next line, which turns Moments[2] from global into body 2 axes. The
    // reaction -Force at r2 has the moment (r1 - r2) x Force about body 1's origin.
    if (ibody1 > 0) Moments[1] = A1 * ((r1 - r2).x(Force) - Moments[2]);
    if (ibody2 > 0) Moments[2] = A2 * Moments[2];
    if (!CutJointForcesInParallel()) AddForce(Force, Moments[1], Moments[2], TVector3(0.0), TVector3(0.0), true);
  }
  if (ElementJacobians() && tree) {
    for (auto& r : J11)
      for (auto& m : r) m = TMatrix3(0.0);
    const double Q = tree->_GAlpha() * cDamping + tree->_GAlpha2() * cStiffness;
    // Comes after the force, because it overwrites the rows, moving their moments from p2 to the
    // global origin. R = (-1, 0, 0, 0, 0, 0) with p2 = (0, 2, 0) gets 2 as its last entry.
    for (auto& R : ReactionGeometry) {
      const TVector3 sh = p2.x(TVector3(R[0], R[1], R[2]));
      R[3] += sh[1];
      R[4] += sh[2];
      R[5] += sh[3];
    }
    double K[6][6] = {};
    for (int i = 1; i <= N; ++i) {
      const auto& R = ReactionGeometry[size_t(n + i - 1)];
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) K[a][b] += Q * R[size_t(a)] * R[size_t(b)];
    }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        J11[1][1][a][b] = K[a - 1][b - 1];
        J11[2][2][a][b] = K[a + 2][b + 2];
        J11[2][1][a][b] = K[a + 2][b - 1];
      }
    J11[1][2] = J11[2][1].T();
    if (!CutJointForcesInParallel()) StdAddJM2Bodies();
  }
}

// Gauss-Jordan elimination with row pivoting. Part 1 turns the first fsNDOF rows of AuxDerivative
// into the identity and clears the rows below, which then relate tree coordinates alone. Error 43
// returns early with ndepend 0 and the rows partly reduced.
void TSimCutGeneralized::GaussComputeConstraint(int nequations, int& ndepend) {
  TTreeInfo* tree = Tree();
  const bool cutForces = tree && tree->CutForcesCalculation();
  const bool withReaction = cutForces || isCompliant;
  const int L = isCompliant ? 2 : beNRight();
  const int n = fsNDOF();
  ndepend = 0;
  const bool d1 = LocalDeriv1 && !CompliantOnly;
  const bool d2 = LocalDeriv2 && !CompliantOnly;

  // 1. The auxiliary coordinates.
  for (int i = 1; i <= n; ++i) {
    int a = i;
    // Starting below zero covers the case of too few rows: with i = 3 and nequations = 2 the
    // search is empty, big stays -1 and the test below raises the error.
    double big = -1;
    for (int r = i; r <= nequations; ++r)
      if (std::fabs(AuxDerivative[r][i]) > big) {
        big = std::fabs(AuxDerivative[r][i]);
        a = r;
      }
    if (i <= int(IndArray.size())) IndArray[size_t(i - 1)] = a;
    if (big < 1e-15) {
      SimulationErrorCode = 43;
      return;
    }
    const double b = 1.0 / AuxDerivative[a][i];
    // Columns before i are already cleared in this row, so scaling starts at i. The other parts of
    // the row get the same factor to remain one equation.
    for (int c = i; c <= n; ++c) AuxDerivative[a][c] *= b;
    if (d1)
      for (int k : IndexSet) LocalDeriv1[a][k] *= b;
    if (withReaction)
      for (double& x : ReactionGeometry[size_t(a - 1)]) x *= b;
    if (d2)
      for (int k : IndexSet2) LocalDeriv2[a][k] *= b;
    for (int l = 1; l <= L; ++l) LocalConstraints[l][a] *= b;
    SwapRows(a, i, L, withReaction);
    // Rows above i are cleared too, giving the identity instead of a triangle. For a column (0, 2,
    // 4), row 3 is scaled to 1 and moved to row 1, row 2 loses 2 times row 1, and the old row 1,
    // now in place 3, is skipped.
    for (int j = 1; j <= nequations; ++j) {
      if (j == i) continue;
      const double c = AuxDerivative[j][i];
      if (c == 0) continue;
      if (withReaction)
        for (int k = 0; k < 6; ++k) ReactionGeometry[size_t(j - 1)][size_t(k)] -= c * ReactionGeometry[size_t(i - 1)][size_t(k)];
      if (d1)
        for (int k : IndexSet) LocalDeriv1[j][k] -= c * LocalDeriv1[i][k];
      for (int k = i; k <= n; ++k) AuxDerivative[j][k] -= c * AuxDerivative[i][k];
      for (int l = 1; l <= L; ++l) LocalConstraints[l][j] -= c * LocalConstraints[l][i];
      if (d2)
        for (int k : IndexSet2) LocalDeriv2[j][k] -= c * LocalDeriv2[i][k];
    }
  }

  // 2. Dependent rows.
  if (CompliantOnly || !cutForces || ComputedCompliant) return;
  int row = n + 1;
  while (row <= nequations - ndepend) {
    // The pivot is the largest entry among columns that no earlier row used, searched over both
    // subsystems.
    double big = 0;
    int col = -1;
    bool second = false;
    if (d1)
      for (size_t p = 0; p < IndexSet.size(); ++p)
        if (!fUsed1[p] && std::fabs(LocalDeriv1[row][IndexSet[p]]) > big) {
          big = std::fabs(LocalDeriv1[row][IndexSet[p]]);
          col = int(p);
        }
    if (d2)
      for (size_t p = 0; p < IndexSet2.size(); ++p)
        if (!fUsed2[p] && std::fabs(LocalDeriv2[row][IndexSet2[p]]) > big) {
          big = std::fabs(LocalDeriv2[row][IndexSet2[p]]);
          col = int(p);
          second = true;
        }
    if (big < 1e-7) {
      // Nothing is left in this row, so it depends on earlier ones. It trades places with the last
      // live row, and row stays put because the newcomer is untested: with six equations and row 4
      // dependent, old row 6 is tried at place 4 next. AuxDerivative needs no exchange, as part 1
      // cleared it here.
      const int last = nequations - ndepend;
      if (row != last) {
        if (d1) std::swap(LocalDeriv1[row], LocalDeriv1[last]);
        if (d2) std::swap(LocalDeriv2[row], LocalDeriv2[last]);
        std::swap(ReactionGeometry[size_t(row - 1)], ReactionGeometry[size_t(last - 1)]);
        for (int l = 1; l <= L; ++l) std::swap(LocalConstraints[l][row], LocalConstraints[l][last]);
      }
      ++ndepend;
      continue;
    }
    const double pivot = second ? LocalDeriv2[row][IndexSet2[size_t(col)]] : LocalDeriv1[row][IndexSet[size_t(col)]];
    (second ? fUsed2 : fUsed1)[size_t(col)] = 1;
    for (int j = row + 1; j <= nequations - ndepend; ++j) {
      const double o =
          (second ? LocalDeriv2[j][IndexSet2[size_t(col)]] : LocalDeriv1[j][IndexSet[size_t(col)]]) / pivot;
      if (o == 0) continue;
      if (d1)
        for (int k : IndexSet) LocalDeriv1[j][k] -= o * LocalDeriv1[row][k];
      for (int k = 0; k < 6; ++k) ReactionGeometry[size_t(j - 1)][size_t(k)] -= o * ReactionGeometry[size_t(row - 1)][size_t(k)];
      for (int l = 1; l <= L; ++l) LocalConstraints[l][j] -= o * LocalConstraints[l][row];
      if (d2)
        for (int k : IndexSet2) LocalDeriv2[j][k] -= o * LocalDeriv2[row][k];
    }
    ++row;
  }
  // The next call starts its search without resetting the flags, so they must be released here.
  std::fill(fUsed1.begin(), fUsed1.end(), 0);
  std::fill(fUsed2.begin(), fUsed2.end(), 0);
}

// Each scalar force becomes a force and moment on body 2, with the reaction on body 1. With
// ShouldAdd the loads are added to those already present, such as the compliant force.
void TSimCutGeneralized::ComputeJointForces(bool ShouldAdd) {
  if (!ShouldAdd) {
    // The loads and the Jacobian block start again from nothing.
    SetNoForce();
    SetStiff(false);
    ForceComputed = false;
  }
  // The joint's forces: those the binding listed, else the single-joint
  // forces the input joint registered.
  auto* joint = dynamic_cast<model::TJoint*>(Parent);
  const bool fromInput = JointForces.empty() && joint && joint->SingleJointForceList &&
                         joint->SingleJointForceList->Count() > 0;
  if (JointForces.empty() && !fromInput) return;
  const int n = fsNDOF();
  const TTreeInfo* tree = Tree();
  auto apply = [&](int lCoorIndex, double F, bool frcStiff, double s, int dir) {
    // A reversed joint counts coordinates from the other end: with n = 3, index 0 means row 1, or
    // row 3 when dir is -1.
    const int k = dir == -1 ? n - lCoorIndex : lCoorIndex + 1;
    if (k < 1 || k > int(ReactionGeometry.size())) return;
    ForceComputed = true;
    const auto& R = ReactionGeometry[size_t(k - 1)];
    // After the elimination, row k with its sign reversed gives the rate of coordinate k from the
    // motion of body 2 relative to body 1. The scalar F therefore acts along the same e and m.
    const TVector3 e(-R[0], -R[1], -R[2]), m(-R[3], -R[4], -R[5]);
    Force += e * F;
    Moments[2] += m * F;
    if (UseJacobians && frcStiff && !(tree && tree->KeepDecomposition)) {
      SetStiff(true);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          J11[1][1][i][j] += e[i] * s * e[j];
          J11[2][2][i][j] += m[i] * s * m[j];
          J11[1][2][i][j] += e[i] * s * m[j];
        }
      J11[2][1] = J11[1][2].T();
    }
  };
  if (fromInput) {
    const int dir = joint->direction == -1 ? -1 : 1;
    for (const model::TSingleJointForce* f : *joint->SingleJointForceList)
      if (f)
        apply(f->lCoorIndex, f->ForceValue ? *f->ForceValue : 0.0, f->frcStiff && *f->frcStiff,
              f->JacobianFactor ? *f->JacobianFactor : 0.0, dir);
  } else {
    for (const TJointForce& f : JointForces) apply(f.lCoorIndex, f.ForceValue, f.frcStiff, f.JacobianFactor, direction);
  }
  // The element-wise solver takes the loads as they stand, about the global
  // origin (as the compliant force has them there); the moments about the
  // joint points in the bodies' axes and the loads on the bodies are the
  // tree's.
  if (CutJointForcesInParallel()) return;
  const TVector3 p1 = GlobalPoints[1], p2 = GlobalPoints[2];
  // Moments[2] is moved to p2 first because the next line builds on it. With Force (0, 10, 0), p2
  // - p1 = (2, 0, 0) and no moment at p2, Moments[1] is (0, 0, -20).
  Moments[2] -= p2.x(Force);
  Moments[1] = -(Moments[2] + (p2 - p1).x(Force));
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  AddForce(Force, A1 * Moments[1], A2 * Moments[2], RoFict1, RoFict2, true);
  if (Stiff()) StdAddJM2Bodies();
}

}  // namespace zq::sim
