/*
 * Computes a linear six-component load between two bodies and its Jacobian blocks. The constructor
 * binds the input texts to fRaw; each refresh rebuilds the body-1 blocks, presence flags and
 * static deflection from those numbers, and Compute relies on them. Displacements are taken as
 * rest position minus actual position, and velocities as body 1 minus body 2, so positive
 * coefficients pull body 2 back and resist its motion. StoredEnergy repeats the displacement
 * measures of Compute, and AutoComputeGeometry moves point 2 and frame 2 so that these measures
 * become zero.
 */
#include "sim/core/forces/SimLinearForce.h"

#include <cmath>
#include <string>

#include "model/bodies/Body.h"
#include "model/forces/LinearForce.h"
#include "platform/rtl/FloatFormat.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The sum of absolute entries is zero only for a zero matrix, so it serves both as a presence test
// and, on a difference, as a distance from identity.
double AbsSum(const TMatrix3& M) {
  double s = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += std::fabs(M._[i][j]);
  return s;
}

// The skew matrix of v: Skew(v)*a = v x a.
TMatrix3 Skew(const TVector3& v) {
  TMatrix3 S(0.0);
  S._[1][2] = -v._[3];
  S._[1][3] = v._[2];
  S._[2][1] = v._[3];
  S._[2][3] = -v._[1];
  S._[3][1] = -v._[2];
  S._[3][2] = v._[1];
  return S;
}

// The small rotation of a nearly identical rotation matrix Q: half its skew
// part.
TVector3 SkewPart(const TMatrix3& Q) {
  // A turn by angle a about z gives (0, 0, sin a): 0.1 rad yields 0.0998, but a quarter turn
  // yields 1 rather than 1.57, so the measure holds for small angles.
  return TVector3((Q._[3][2] - Q._[2][3]) / 2, (Q._[1][3] - Q._[3][1]) / 2, (Q._[2][1] - Q._[1][2]) / 2);
}

// Block (Row, Col) of a 6x6 value table, rows and columns 1 (r) or 2 (p).
TMatrix3 Block(const double (&V)[6][6], int Row, int Col) {
  // Converts 1-based block and matrix indices to the 0-based table: Row 2, Col 1, i = 1, j = 3
  // reads V[3][2].
  TMatrix3 B(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) B._[i][j] = V[(Row - 1) * 3 + i - 1][(Col - 1) * 3 + j - 1];
  return B;
}

}  // namespace

std::string PointCoordinateText(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

TSimLFrc::TSimLFrc(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  Owner = dynamic_cast<model::TLFrc*>(AParent);
  if (!Owner) return;
  fElastic = Owner->GetElementType() == 0;
  fBilinear = Owner->Bilinear;
  // Decided once, at construction; an orientation within 1e-10 of identity in total skips the
  // turning of blocks at every refresh.
  A1Presented = AbsSum(Owner->Orientation[1].sub(TMatrix3(1.0))) >= 1e-10;
  AutoDetection = Owner->AutoDetection2();
  TRaw& raw = fRaw;
  for (int p = 1; p <= 3; ++p) AddToRefreshStringList(Owner->Force0[1][p], &raw.F0[p - 1]);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      // The list is given addresses inside this object. Damping and second-stiffness entries are
      // bound just for the kinds that use them; otherwise those blocks stay zero and their
      // presence flags false.
      AddToRefreshStringList(Owner->ElementMatrix[i][j], &raw.C[i - 1][j - 1]);
      if (fElastic) AddToRefreshStringList(Owner->DissMatrix[i][j], &raw.D[i - 1][j - 1]);
      if (fBilinear) AddToRefreshStringList(Owner->ElementMatrix2[i][j], &raw.B[i - 1][j - 1]);
    }
  AddToRefreshStringList(Owner->dHeight, &dh);
}

bool TSimLFrc::Elastic() const { return fElastic; }
bool TSimLFrc::Bilinear() const { return fBilinear; }

void TSimLFrc::Init() { TSimAppliedForce::Init(); }

double TSimLFrc::StaticDeflection(double f, double cA, double cA2, double play, double& Beyond) {
  Beyond = 0;
  // Written as a negated comparison so that a NaN preload also returns 0.
  if (!(std::fabs(f) > 0)) return 0;
  double x;
  if (std::fabs(cA) > 0)
    x = f / cA;
  else if (cA2 * f > 0)
    x = play + 1;
  else
    x = -1 - play;
  // The second stiffness acts only beyond +play: a negative preload never
  // reaches it, at rest or in motion.
  if (std::fabs(cA2) > 0 && x > play) {
    // Solves f = cA * x + cA2 * (x - play). With f = 100, cA = 10, cA2 = 40 and play = 4, the
    // first stage alone gives 10, beyond the play; the result is 260 / 50 = 5.2 with Beyond = 1.2,
    // and 52 + 48 = 100.
    x = (f + cA2 * play) / (cA + cA2);
    Beyond = x - play;
  }
  return x;
}

void TSimLFrc::RefreshExpressions(bool ForcesOnly) {
  // The base refresh must come first: the code below reads the values it puts into fRaw.
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (!Owner) return;
  const TRaw& raw = fRaw;
  // The rest position of point 2, in body-1 axes. The dissipative kind has no rest position and
  // does not use it.
  Position12 = fElastic ? Owner->nAttachmentPoints21 : TVector3(0.0);
  if (auto* op = dynamic_cast<model::TZQ3dOrientedPoint*>(ConnectionPoint())) Owner->Orientation[2] = op->Orientation;

  sCrr = Block(raw.C, 1, 1), sCrp = Block(raw.C, 1, 2), sCpr = Block(raw.C, 2, 1), sCpp = Block(raw.C, 2, 2);
  if (fElastic) dCrr = Block(raw.D, 1, 1), dCrp = Block(raw.D, 1, 2), dCpr = Block(raw.D, 2, 1), dCpp = Block(raw.D, 2, 2);
  if (fBilinear) bCrr = Block(raw.B, 1, 1), bCrp = Block(raw.B, 1, 2), bCpr = Block(raw.B, 2, 1), bCpp = Block(raw.B, 2, 2);
  sForce0 = TVector3(raw.F0[0], raw.F0[1], raw.F0[2]);
  if (A1Presented) {
    const TMatrix3& O1 = Owner->Orientation[1];
    // O1 takes element axes to body-1 axes, so a block becomes O1 * B * O1^T. With O1 a quarter
    // turn about z, diag(100, 1, 1) becomes diag(1, 100, 1).
    auto turn = [&](TMatrix3& B) { B = O1.mul(B).mul_T(O1); };
    turn(sCrr), turn(sCrp), turn(sCpr), turn(sCpp);
    if (Owner->Force0InSCA) sForce0 = O1.mul(sForce0);
    if (fElastic) turn(dCrr), turn(dCrp), turn(dCpr), turn(dCpp);
    if (fBilinear) turn(bCrr), turn(bCrp), turn(bCpr), turn(bCpp);
  }
  // Must follow the turning of the blocks; Compute and the Jacobian skip each block whose flag is
  // false.
  CrrPresented = AbsSum(sCrr) > 0, CrpPresented = AbsSum(sCrp) > 0;
  CprPresented = AbsSum(sCpr) > 0, CppPresented = AbsSum(sCpp) > 0;
  DrrPresented = AbsSum(dCrr) > 0, DrpPresented = AbsSum(dCrp) > 0;
  DprPresented = AbsSum(dCpr) > 0, DppPresented = AbsSum(dCpp) > 0;
  BrrPresented = AbsSum(bCrr) > 0, BrpPresented = AbsSum(bCrp) > 0;
  BprPresented = AbsSum(bCpr) > 0, BppPresented = AbsSum(bCpp) > 0;
  if (fBilinear) {
    // The unit vector from point 1 to the rest position of point 2; both axial stiffnesses are the
    // blocks projected on it.
    ElementAxis = Position12.sub(LocalPoints[1]).Normalized();
    cAxis = ElementAxis * sCrr.mul(ElementAxis);
    cAxis2 = ElementAxis * bCrr.mul(ElementAxis);
    fst = StaticDeflection(ElementAxis * sForce0, cAxis, cAxis2, dh, fst2);
  }
}

bool TSimLFrc::StoredEnergy(double& Energy) {
  Energy = 0;
  if (!Owner || !Enabled() || Owner->GetElementType() != 0 || fBilinear || !SimBody1 || !SimBody2) return false;
  ComputePositions(true, true);
  const TMatrix3 A1 = A10, A2 = A20;
  const TVector3 P0 = GlobalPoints[1].add(A1.T_mul(Position12.sub(LocalPoints[1])));
  const TVector3 e = A1.mul(P0.sub(GlobalPoints[2]));
  TVector3 th(0.0);
  if (CrpPresented || CppPresented || CprPresented) {
    // The product is the identity when frame 2 is at rest, so its skew part is the small rotation,
    // in element axes until the next line turns it into body-1 axes.
    th = SkewPart(Owner->Orientation[2].T_mul(A2).mul_T(A1).mul(Owner->Orientation[1]));
    if (A1Presented) th = Owner->Orientation[1].mul(th);
  }
  // The force on body 2 is F0 + C (e, th): its work from the rest position
  // is -(F0 . e + (e, th) C (e, th) / 2), so that is what the element holds.
  Energy = sForce0 * e;
  if (CrrPresented) Energy += 0.5 * (e * sCrr.mul(e));
  if (CppPresented) Energy += 0.5 * (th * sCpp.mul(th));
  if (CrpPresented) Energy += 0.5 * (e * sCrp.mul(th));
  if (CprPresented) Energy += 0.5 * (th * sCpr.mul(e));
  return true;
}

bool TSimLFrc::Dissipates() const {
  if (!Owner || !Enabled()) return false;
  return Owner->GetElementType() == 1 || DrrPresented || DrpPresented || DprPresented || DppPresented;
}

void TSimLFrc::Compute() {
  SetNoForce();
  ForceComputed = Enabled();
  dR_V = TVector3(0.0);
  dPI_Omega = TVector3(0.0);
  if (!ForceComputed || !Owner) return;
  ComputePositions(true, true);
  const TMatrix3 A1 = A10, A2 = A20;
  const TMatrix3 A1p = A1, A2p = A2;  // rigid bodies: the orientation at the point is the body's
  const TVector3 G1 = GlobalPoints[1], G2 = GlobalPoints[2];
  const TMatrix3 R = A2.mul_T(A1);
  const TMatrix3& O1 = Owner->Orientation[1];
  const TMatrix3& O2 = Owner->Orientation[2];
  TVector3 F(0.0), M(0.0);
  TVector3 P0 = G2;
  auto relativeVelocity = [&]() {
    TVector3 v1(0.0), v2(0.0);
    SimBody1->GetBodyVeloc(LocalPoints[1], v1, 0, false);
    SimBody2->GetBodyVeloc(LocalPoints[2], v2, 0, false);
    const TVector3 w1 = SimBody1->GetOmi0Body();
    // The velocity of the body-1 point that coincides with point 2, minus that of point 2. The w1
    // term carries body 1's rotation over the distance between the points. If body 1 rests and
    // body 2 moves at 2 along x, u is -2, and a damping of 50 gives -100 on body 2.
    return A1.mul(v1.add(w1.x(G2.sub(G1))).sub(v2));
  };
  auto relativeAngularVelocity = [&]() { return A1.mul(SimBody1->GetOmi0Body().sub(SimBody2->GetOmi0Body())); };
  const int kind = Owner->GetElementType();
  if (kind == 0) {
    P0 = G1.add(A1p.T_mul(Position12.sub(LocalPoints[1])));
    F = sForce0;
    bool active = false;
    if (CrrPresented || CprPresented || fBilinear) {
      const TVector3 e = A1.mul(P0.sub(G2));
      dR_V = e.mul(-1.0);
      if (CrrPresented) F += sCrr.mul(e);
      if (CprPresented) M += sCpr.mul(e);
      if (fBilinear) {
        // The preload already contains the second stiffness's static share, so that share is taken
        // out here. With cAxis2 = 40, fst2 = 1.2 and e = 0, the 48 removed returns through e2
        // below, leaving exactly the preload at rest.
        F -= ElementAxis.mul(cAxis2 * fst2);
        const double x = ElementAxis * e + fst;
        if (x > dh) {
          active = true;
          // Removes the axial travel still free before the play closes, dh - fst; sideways
          // components enter the second stiffness in full.
          const TVector3 e2 = e.sub(ElementAxis.mul(dh - fst));
          if (BrrPresented) F += bCrr.mul(e2);
          if (BprPresented) M += bCpr.mul(e2);
        }
      }
    }
    // The rotation columns of the second stiffness work only while the axial deflection is beyond
    // the play, which the block above decides.
    if (CrpPresented || CppPresented || (active && (BrpPresented || BppPresented))) {
      const TMatrix3 Q = O2.T_mul(A2p).mul_T(A1p).mul(O1);
      TVector3 th = SkewPart(Q);
      if (A1Presented) th = O1.mul(th);
      dPI_Omega = th.mul(-1.0);
      if (CppPresented) M += sCpp.mul(th);
      if (CrpPresented) F += sCrp.mul(th);
      if (active && BppPresented) M += bCpp.mul(th);
      if (active && BrpPresented) F += bCrp.mul(th);
    }
    if (DrrPresented || DprPresented) {
      const TVector3 u = relativeVelocity();
      if (DrrPresented) F += dCrr.mul(u);
      if (DprPresented) M += dCpr.mul(u);
    }
    if (DrpPresented || DppPresented) {
      const TVector3 w = relativeAngularVelocity();
      if (DppPresented) M += dCpp.mul(w);
      if (DrpPresented) F += dCrp.mul(w);
    }
  } else if (kind == 1) {
    // In this kind the C blocks multiply velocities, so they act as damping. No preload is added.
    if (CrrPresented || CprPresented) {
      const TVector3 u = relativeVelocity();
      dR_V = u.mul(-1.0);
      if (CrrPresented) F += sCrr.mul(u);
      if (CprPresented) M += sCpr.mul(u);
    }
    if (CrpPresented || CppPresented) {
      const TVector3 w = relativeAngularVelocity();
      dPI_Omega = w.mul(-1.0);
      if (CppPresented) M += sCpp.mul(w);
      if (CrpPresented) F += sCrp.mul(w);
    }
  }
  const TVector3 d = A1.mul(G2.sub(G1));
  // F and M act on body 2 at point 2; body 1 gets the opposite torque plus the moment of the arm
  // d. With d = (2, 0, 0), F = (0, 10, 0) and M = 0, Moments[1] is (0, 0, -20).
  Moments[1] = M.add(d.x(F)).mul(-1.0);
  Force = A1.T_mul(F);
  Moments[2] = R.mul(M);
  // In a parallel force pass the loads and their points stay with the
  // element until the serial pass puts them on the bodies.
  Points[1] = LocalPoints[1];
  Points[2] = LocalPoints[2];
  if (!ParallelForcePass()) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);

  if (UseJacobians && !ResultReplay && Stiff()) {
    if (kind == 0 || kind == 1) {
      TTreeInfo* tree = beTreeInfo();
      // Without tree information both factors are zero, and so are the blocks.
      const double a = tree ? tree->_GAlpha() : 0.0, a2 = tree ? tree->_GAlpha2() : 0.0;
      const TMatrix3 A = SimBody1 ? SimBody1->GetAi0Body() : A1;
      const TVector3 r = kind == 0 ? P0 : G2;
      auto K = [&](bool c, const TMatrix3& s, bool dp, const TMatrix3& dm) {
        TMatrix3 w(0.0);
        if (kind == 0) {
          if (!c && !dp) return w;
          // Stiffness is weighted by a2 and damping by a; the dissipative kind weights its C
          // blocks by a because they are damping. The result is turned from body-1 to global axes.
          w = s.mul(c ? a2 : 0.0).add(dm.mul(dp ? a : 0.0));
        } else {
          if (!c) return w;
          w = s.mul(a);
        }
        return A.T_mul(w).mul(A);
      };
      const bool dl = kind == 0;
      const TMatrix3 Krr = K(CrrPresented, sCrr, dl && DrrPresented, dCrr);
      const TMatrix3 Krp = K(CrpPresented, sCrp, dl && DrpPresented, dCrp);
      const TMatrix3 Kpr = K(CprPresented, sCpr, dl && DprPresented, dCpr);
      const TMatrix3 Kpp = K(CppPresented, sCpp, dl && DppPresented, dCpp);
      J11[1][1] = Krr;
      J11[1][2] = Krp;
      J11[2][1] = Kpr;
      J11[2][2] = Kpp;
      if (r.abs() > 0) {
        // Shifts the blocks from point r to the global origin: a rotation th moves the point by
        // -rt * th, and a force there has the moment rt * F. Hence the minus sign where rt stands
        // on the right, and the double product in J11[2][2].
        const TMatrix3 rt = Skew(r);
        if (CrpPresented || (dl && DrpPresented)) J11[2][2] = J11[2][2].add(rt.mul(Krp));
        if (CprPresented || (dl && DprPresented)) J11[2][2] = J11[2][2].sub(Kpr.mul(rt));
        if (CrrPresented || (dl && DrrPresented)) {
          J11[2][1] = J11[2][1].add(rt.mul(Krr));
          J11[1][2] = J11[1][2].sub(Krr.mul(rt));
          J11[2][2] = J11[2][2].sub(rt.mul(Krr).mul(rt));
        }
      }
    }
    if (!ParallelForcePass()) StdAddJM2Bodies();
  }
}

void TSimLFrc::ComputeResults() {
  if (!Owner || Owner->NResults() <= 0) return;
  Owner->AddResults();
  const TVector3 f = A10.mul(Force);
  // Moments[2] is in body-2 axes, so it passes through global axes to reach body-1 axes.
  const TVector3 m = A10.mul(A20.T_mul(Moments[2]));
  for (int k = 0; k < 3; ++k) {
    // Values overwrite the last entry of each array after AddResults; missing or empty arrays are
    // skipped.
    if (size_t(k) < Owner->Results.size() && !Owner->Results[size_t(k)].empty())
      Owner->Results[size_t(k)].back() = float(f._[k + 1]);
    if (size_t(k + 3) < Owner->Results.size() && !Owner->Results[size_t(k + 3)].empty())
      Owner->Results[size_t(k + 3)].back() = float(m._[k + 1]);
  }
}

void TSimLFrc::AutoComputeGeometry() {
  if (!Owner || !SimBody1 || !SimBody2) return;
  LocalPoints[1] = Owner->nAttachmentPoints[0];
  TVector3 G1(0.0);
  SimBody1->GetBodyPoint(LocalPoints[1], G1, 0, false);
  const TMatrix3 A1 = SimBody1->GetAi0Body(), A2 = SimBody2->GetAi0Body();
  // The global rest position of point 2. Storing it in body 2's axes makes the displacement in
  // Compute zero for the present placement. Position12 comes from the last refresh.
  const TVector3 P = G1.add(A1.T_mul(Position12.sub(LocalPoints[1])));
  LocalPoints[2] = A2.mul(P.sub(SimBody2->GetRi0Body()));
  if (model::TZQ3DPoint* cp = ConnectionPoint()) {
    for (int k = 1; k <= 3; ++k) cp->SetPoint(k, PointCoordinateText(LocalPoints[2]._[k]));
  } else {
    for (int k = 1; k <= 3; ++k) Owner->SetAttachmentPoint(2, k, PointCoordinateText(LocalPoints[2]._[k]));
    Owner->nAttachmentPoints[1] = LocalPoints[2];
  }
  // Makes the rotation product in Compute the identity; for bodies with equal orientation, frame 2
  // simply equals frame 1.
  Owner->Orientation[2] = A2.mul(A1.T_mul(Owner->Orientation[1]));
}

}  // namespace zq::sim
