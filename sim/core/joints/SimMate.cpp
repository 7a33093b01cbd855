/*
 * Turns a mate between two features, each a point, an axis or a plane, into constraint rows.
 * TMateData puts the features in a fixed order, reduces the mate type to the kind that decides the
 * equations, and counts the rows. TSimMate repeats that reduction at each refresh, and its
 * CalcConstraints picks small row builders by feature pair and kind. The builders share one set of
 * kinematic vectors and one writer, which numbers the rows as they arrive, so the row count and
 * the chosen builders have to agree.
 */
#include "sim/core/joints/SimMate.h"

#include <algorithm>
#include <cmath>

#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

// ---------------------------------------------------------------------------
// TMateData

bool TMateData::CorrectInverse() {
  // GetManifoldPair recognises mixed pairs only with the plane before the axis and the axis before
  // the point. A true result tells the caller that the bodies and their points have to change
  // places too.
  if (Kinds[0] >= Kinds[1]) return false;
  std::swap(Kinds[0], Kinds[1]);
  std::swap(JointVectors[0], JointVectors[1]);
  return true;
}

// The first feature belongs to body 1 and the second to body 2. An unlisted combination gives 0,
// for which GetNMateEquations returns no equations.
int TMateData::GetManifoldPair() const {
  const int a = Kinds[0], b = Kinds[1];
  if (a == mePoint && b == mePoint) return 105;
  if (a == meAxis && b == mePoint) return 6;
  if (a == mePlane && b == mePoint) return 7;
  if (a == meAxis && b == meAxis) return 8;
  if (a == mePlane && b == meAxis) return 9;
  if (a == mePlane && b == mePlane) return 10;
  return 0;
}

// Also changes the object: a perpendicular mate is rewritten as an angle of 90, and
// NumericMateData receives the number the equations use. The returned kind can differ from
// fMateType, for example when an axis-axis distance of 0 becomes coincident and takes four rows
// instead of three.
int TMateData::GetFinalMateType() {
  const int pair = GetManifoldPair();
  NumericMateData = nMateParam;
  if (fMateType == mkCoincident || fMateType == mkConcentric || fMateType == mkParallel) NumericMateData = 0;
  if (fMateType == mkPerpendicular) {
    fMateType = mkAngle;
    nMateParam = 90;
  }
  int kind = fMateType;
  if (fMateType == mkAngle) {
    const double angle = nMateParam;
    if (std::fabs(angle) < 1e-7)
      kind = mkCoincident;
    else if (pair == 9 && std::fabs(std::fabs(angle) - 90) < 1)
      kind = mkPerpendicular;
    else
      kind = mkAngle;
    const double rad = angle * M_PI / 180;
    // The angle equation compares e1 * e2, and for a plane e1 is its normal. The angle between an
    // axis and a plane is the complement of the one to the normal, hence the sine: 30 degrees
    // gives 0.5 there, while 60 degrees gives 0.5 for the other pairs.
    NumericMateData = pair == 9 ? std::sin(rad) : std::cos(rad);
  }
  // The axis-point pair joins the point-point and axis-axis pairs: its
  // distance row divides by the distance.
  if (std::fabs(NumericMateData) < 1e-7 && (pair == 8 || pair == 105 || pair == 6) && fMateType != mkParallel &&
      fMateType != mkAngle)
    kind = mkCoincident;
  return kind;
}

// Each count must match the rows written in TSimMate::CalcConstraints. Coincident axes, for
// instance, take two parallelism rows and two offset rows, which makes 4.
int TMateData::GetNMateEquations(int Kind) const {
  const int pair = GetManifoldPair();
  switch (Kind) {
    case mkCoincident:
      switch (pair) {
        case 105: return 3;
        case 6: return 2;
        case 7: return 1;
        case 8: return 4;
        case 9: return 2;
        case 10: return 3;
        default: return 0;
      }
    case mkParallel:
      switch (pair) {
        case 8: return 2;
        case 9: return 1;
        case 10: return 2;
        default: return 0;
      }
    case mkDistance:
      switch (pair) {
        case 105:
        case 6:
        case 7: return 1;
        case 8: return 3;
        case 9: return 2;
        case 10: return 3;
        default: return 0;
      }
    case mkAngle: return pair ? 1 : 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// TSimMate

TSimMate::TSimMate(const TMateData& Data, model::TBasicElement* AParent) : TSimCutJoint(AParent), Mate(Data) {
  JointData = TCutJointData::Mate;
  // Must precede everything derived from the feature order: the pair code, the orthogonal vectors
  // and the row count.
  SidesSwapped = Mate.CorrectInverse();
  if (SidesSwapped) {
    // The input joint swaps its bodies, attachment points and point
    // indices as well; the element takes its bodies again.
    auto* joint = dynamic_cast<model::TJoint*>(AParent);
    auto* data = joint ? dynamic_cast<model::TMateJoint*>(joint->JointData()) : nullptr;
    if (data) {
      data->CorrectInverse();
      SetIndices();
    } else {
      std::swap(SimBody1, SimBody2);
      std::swap(ibody1, ibody2);
      std::swap(isubs1, isubs2);
      std::swap(LocalPoints[1], LocalPoints[2]);
      std::swap(IndexPoints[1], IndexPoints[2]);
    }
  }
  Mate.fMateType = Mate.GetFinalMateType();
  if (Mate.Kinds[0] == meAxis || Mate.Kinds[0] == mePlane) {
    Mate.JointVectors[0].GetTwoOrthoVectors(T1[0], T1[1]);
    Mate.JointVectors[1].GetTwoOrthoVectors(T2[0], T2[1]);
  }
  LocalMateType = Mate.GetManifoldPair();
  hMateType = Mate.fMateType;
  if (Mate.fMateType == mkConcentric) Mate.fMateType = mkCoincident;
  NMaxConstraints = NLocalEquations = Mate.GetNMateEquations(hMateType);
}

void TSimMate::RefreshExpressions(bool ForcesOnly) {
  TSimCutJoint::RefreshExpressions(ForcesOnly);
  // Both are cleared first so that at most one is nonzero. nAngle holds the sine or cosine from
  // NumericMateData, not an angle.
  nDistance = 0;
  nAngle = 0;
  hMateType = Mate.GetFinalMateType();
  if (Mate.fMateType == mkPerpendicular || Mate.fMateType == mkAngle) nAngle = Mate.NumericMateData;
  if (Mate.fMateType == mkDistance) nDistance = Mate.NumericMateData;
  NLocalEquations = Mate.GetNMateEquations(hMateType);
  // The kind, and with it the number of rows, can change with the numeric parameter, so the
  // constraint count is set again.
  ReSetNConstraint(NLocalEquations);
}

void TSimMate::CalcConstraints(bool Prediction) {
  TSimCutJoint::CalcConstraints(Prediction);
  const int nr = beNRight();
  TTreeInfo* tree = Tree();
  const bool cf = tree && tree->CutForcesCalculation();
  const int pair = LocalMateType, k = hMateType;

  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TMatrix3 A2 = SimBody2 ? SimBody2->GetAi0Body() : TMatrix3(1.0);
  TVector3 r1 = LocalPoints[1], r2 = LocalPoints[2];
  if (SimBody1) SimBody1->GetBodyPoint(LocalPoints[1], r1, IndexPoints[1], false);
  if (SimBody2) SimBody2->GetBodyPoint(LocalPoints[2], r2, IndexPoints[2], false);
  const TVector3 dr = r1 - r2;
  TVector3 dv(0.0), da(0.0);
  if (nr > 1) {
    TVector3 v1(0.0), v2(0.0);
    if (SimBody1) SimBody1->GetBodyVeloc(LocalPoints[1], v1, IndexPoints[1], false);
    if (SimBody2) SimBody2->GetBodyVeloc(LocalPoints[2], v2, IndexPoints[2], false);
    dv = v1 - v2;
  }
  if (nr == 3) {
    TVector3 a1(0.0), a2(0.0);
    if (SimBody1) SimBody1->GetBodyAccel(LocalPoints[1], a1, false);
    if (SimBody2) SimBody2->GetBodyAccel(LocalPoints[2], a2, false);
    da = a1 - a2;
  }
  const TVector3 e1 = A1.T_mul(Mate.JointVectors[0]), e2 = A2.T_mul(Mate.JointVectors[1]);
  const TVector3 ta = A1.T_mul(T1[0]), tb = A1.T_mul(T1[1]);
  const TVector3 om1 = SimBody1 ? SimBody1->GetOmi0Body() : TVector3(0.0);
  const TVector3 om2 = SimBody2 ? SimBody2->GetOmi0Body() : TVector3(0.0);
  const TVector3 ep1 = SimBody1 ? SimBody1->GetEps0Body() : TVector3(0.0);
  const TVector3 ep2 = SimBody2 ? SimBody2->GetEps0Body() : TVector3(0.0);
  const TVector3 Om = om1 - om2;
  // For a direction t that turns with body 1, q * t and c * t are the first and second rates of dr
  // * t, while h * t and f * t are those of e2 * t. The builders below rely on this for their
  // levels 2 and 3.
  const TVector3 q = dv + dr.x(om1);
  const TVector3 h = e2.x(Om);
  const TVector3 f = e2.x(ep1 - ep2) + om1.x(Om.x(e2)) - Om.x(om2.x(e2));
  const TVector3 c = da + dr.x(ep1) + om1.x(om1.x(dr) - dv * 2.0);

  const TVector6* m1 = CutJointServices.JointMatrix && ibody1 > 0 && SimBody1 ? CutJointServices.JointMatrix(isubs1) : nullptr;
  const bool same = isubs1 == isubs2;
  const TVector6* m2 =
      CutJointServices.JointMatrix && ibody2 > 0 && SimBody2 ? CutJointServices.JointMatrix(same ? isubs1 : isubs2) : nullptr;
  const MatrRPtr D2 = same ? LocalDeriv1 : LocalDeriv2;
  // When the measuring direction turns with body 1, the rate of dr * t is the velocity of body 1
  // at r2 minus that of body 2. The columns of body 1 are therefore taken at r2; only the
  // point-point pair, whose directions are not fixed in body 1, uses r1.
  const TVector3 rb1 = pair == 105 ? r1 : r2;

  int row = 0;
  bool overflow = false;
  // Writes one row: residuals, reaction row and the Jacobian entries
  // entry(u, w) of both bodies.
  auto write = [&](double l1, double l2, double l3, const std::array<double, 6>* reaction, auto entry) {
    if (row >= NLocalEquations || row >= NMaxConstraints) {
      overflow = true;
      return;
    }
    ++row;
    LocalConstraints[1][row] = l1;
    if (nr > 1) LocalConstraints[2][row] = l2;
    if (nr == 3) LocalConstraints[3][row] = l3;
    if (cf && reaction && size_t(row) <= ReactionGeometry.size()) {
      auto& R = ReactionGeometry[size_t(row - 1)];
      for (int i = 0; i < 6; ++i)
        if (!std::isnan((*reaction)[size_t(i)])) R[size_t(i)] = (*reaction)[size_t(i)];
    }
    if (!LocalDeriv1) return;
    if (m1)
      for (int a : SimBody1->CoordArray) {
        const TVector6& col = m1[a - 1];
        LocalDeriv1[row][a] = entry(col.t - rb1.x(col.r), col.r);
      }
    if (m2 && D2)
      for (int a : SimBody2->CoordArray) {
        const TVector6& col = m2[a - 1];
        // Both parts are negated so that the same entry function, which must be linear in u and w,
        // gives the contribution of body 2 with the opposite sign.
        const TVector3 t = -col.t, w = -col.r;
        const double x = entry(t - r2.x(w), w);
        if (same)
          D2[row][a] += x;
        else
          D2[row][a] = x;
      }
  };
  // NaN marks reaction components that write leaves as they are; the purely angular rows use it
  // for their force part.
  const double keep = std::nan("");
  auto reactionOf = [&](const TVector3& dir) {
    const TVector3 g = dir.x(r2);
    return std::array<double, 6>{-dir[1], -dir[2], -dir[3], g[1], g[2], g[3]};
  };
  auto momentOnly = [&](const TVector3& g) { return std::array<double, 6>{keep, keep, keep, g[1], g[2], g[3]}; };

  auto builderA = [&] {
    for (int j = 1; j <= 3; ++j) {
      std::array<double, 6> R{0, 0, 0, 0, 0, 0};
      R[size_t(j - 1)] = -1;
      const double x = r2[1], y = r2[2], z = r2[3];
      const double rows[3][3] = {{0, -z, y}, {z, 0, -x}, {-y, x, 0}};
      for (int i = 0; i < 3; ++i) R[size_t(3 + i)] = rows[j - 1][i];
      write(dr[j], dv[j], da[j], &R, [j](const TVector3& u, const TVector3&) { return u[j]; });
    }
  };
  auto builderB = [&] {
    const TVector3 n = dr.Normalized();
    // The extra term is the centripetal part at the required distance: a relative speed of 3 at
    // distance 2 adds 9 / 2 = 4.5. It is exact once the position and velocity levels are met.
    const double l3 = nDistance != 0 ? n * da + dv.abs2() / nDistance : n * da;
    const auto R = reactionOf(n);
    write(dr.abs() - nDistance, n * dv, l3, &R, [&](const TVector3& u, const TVector3&) { return n * u; });
  };
  auto builderC = [&] {
    // Removes the part along the axis, leaving the perpendicular offset. With e1 = (0, 0, 1) and
    // dr = (3, 4, 12), w is (3, 4, 0) and its length 5 is compared with nDistance.
    const TVector3 w = dr - e1 * (e1 * dr);
    const TVector3 wh = w.Normalized();
    // The rate of w over the distance; the axial part of the turning of e1
    // ((w1 x e1).dr along e1) belongs to it as well.
    const TVector3 s = nDistance != 0
                           ? (dv - e1 * (e1 * dv) - e1 * (om1.x(e1) * dr) + e1.x(om1) * (e1 * dr)) / nDistance
                           : TVector3(0.0);
    const auto R = reactionOf(wh);
    write(w.abs() - nDistance, wh * q, wh * (da + dr.x(ep1) + dv.x(om1)) + s * q, &R,
          [&](const TVector3& u, const TVector3&) { return wh * u; });
  };
  auto builderD = [&] {
    // Requires e2 to be perpendicular to two directions that are normal to e1, which makes the
    // vectors parallel; opposite senses satisfy it too.
    for (const TVector3& t : {ta, tb}) {
      const auto R = momentOnly(e2.x(t));
      write(e2 * t, h * t, f * t, &R, [&](const TVector3&, const TVector3& w) { return e2.x(w) * t; });
    }
  };
  auto builderE = [&] {
    // Keeps the offset between the points free of any part across e1, so the point of body 2 lies
    // on the axis of body 1 while sliding along it stays free.
    for (const TVector3& t : {ta, tb}) {
      const auto R = reactionOf(t);
      write(dr * t, q * t, c * t, &R, [&](const TVector3& u, const TVector3&) { return t * u; });
    }
  };
  auto builderF = [&] {
    const auto R = momentOnly(e2.x(e1));
    write(e1 * e2 - nAngle, e1 * h, e1 * f, &R, [&](const TVector3&, const TVector3& w) { return e2.x(w) * e1; });
  };
  auto builderG = [&] {
    const auto R = reactionOf(e1);
    // The plus sign puts the point of body 2 on the positive side of the normal: at 3 above the
    // plane dr * e1 is -3, and nDistance = 3 gives a zero residual.
    write(dr * e1 + nDistance, q * e1, c * e1, &R, [&](const TVector3& u, const TVector3&) { return e1 * u; });
  };

  // The order of the builder calls fixes the row numbers. Axes at a distance, for instance, get
  // the distance in row 1 and parallelism in rows 2 and 3.
  switch (pair) {
    case 105:
      if (k == mkDistance)
        builderB();
      else
        builderA();
      break;
    case 6:
    case 8:
      if (k == mkAngle) {
        builderF();
      } else {
        if (k == mkDistance) builderC();
        if (pair == 8 || k == mkPerpendicular) builderD();
        if (k == mkCoincident) builderE();
      }
      break;
    case 7:
    case 9:
    case 10:
      if (pair == 9 || k == mkAngle) builderF();
      if (pair == 10 && k != mkAngle) builderD();
      if (k == mkCoincident || k == mkDistance) builderG();
      break;
    default: break;
  }
  // A combination whose builders need more rows than its count: the rows
  // beyond the count are left out and the joint is reported once.
  if (overflow) ReportElementFault(-1);

  // Only the position and velocity residuals count in the norms; the acceleration level is left
  // out.
  for (int l = 1; l <= std::min(nr, 2); ++l)
    for (int i = 1; i <= NLocalEquations; ++i) AddNorm(l, LocalConstraints[l][i]);
}

}  // namespace zq::sim
