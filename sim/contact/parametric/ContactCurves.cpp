// Contact curves of parametric-surface contact: curves traced along the
// sliding parameter of one surface from each candidate pair, the patches
// around their penetrating maxima and the line forces of the patch points.

#include <algorithm>
#include <cmath>

#include "sim/contact/basic/SimBasicContact.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TVector3;

namespace {

constexpr double H = SurfaceDiffStep;
constexpr double D1 = SurfaceDiff1;
constexpr double D2 = SurfaceDiff2;
// Step of the patch trace in units of the sliding parameter, independent of the curve's own step.
constexpr double PatchStep = 0.001;
// Stiffness and damping are per unit length of the contact line; ApplyLineForces multiplies them
// by each point's share of that length.
constexpr double LineContactStiffness = 3e7;
constexpr double LineContactDamping = 5e4;
// A curve or patch direction never takes more points than this.
constexpr int MaxTracePoints = 1000000;

}  // namespace

// Takes central differences along one parameter only. Du and Duu hold the derivatives along the
// chosen parameter, even when that is p2, which is why SolveCurvePoint reads RecS.Du for either
// choice.
void TPCForce::EvaluateSurfaceAlong(int a, TSurfacePointData& Data, double p1, double p2, bool AlongP1) {
  graphics::TGraphicElement* ge = CoorByPar[size_t(a)];
  const TVector3 local = ge ? ge->CoordinatesByParameters(p1, p2) : TVector3(0.0);
  const TVector3 r0 = A0i[size_t(a)] * local;
  const TVector3 rp = AlongP1 ? Rotated(a, p1 + H, p2) : Rotated(a, p1, p2 + H);
  const TVector3 rm = AlongP1 ? Rotated(a, p1 - H, p2) : Rotated(a, p1, p2 - H);
  Data.LocalPoint = local;
  // The origin r0i is added to the point alone; in the differences below it would cancel.
  Data.Point = r0 + r0i[size_t(a)];
  Data.Du = (rp - rm) * D1;
  Data.Duu = (rp - 2.0 * r0 + rm) * D2;
}

// Newton search for one curve point with the sliding parameter held. The three unknowns are both
// parameters of the other surface o and the free parameter of the curve's surface s. The solution
// puts the point of s on the normal of o and makes the free tangent of s perpendicular to that
// normal. On failure the parameters and Rec stay untouched, so callers can go on from their old
// values.
bool TPCForce::SolveCurvePoint(double& u1, double& v1, double& u2, double& v2, int CurveIndex, bool FreeIsP1,
                               int& Iterations, TSimpleContactPoint& Rec, bool WithPatch) {
  const int s = CurveIndex == 1 ? 1 : 2, o = 3 - s;
  double P[4] = {u1, v1, u2, v2};
  // si and oi are where each surface's pair starts in P, xi is the free parameter. CurveIndex 1
  // with FreeIsP1 false gives si = 0, oi = 2, xi = 1: u1 is held, v1, u2 and v2 are solved.
  const int si = (s - 1) * 2, oi = (o - 1) * 2, xi = si + (FreeIsP1 ? 0 : 1);
  TSurfacePointData RecS, RecO;
  TVector3 startS(0.0), startO(0.0);
  double c = 0;
  Iterations = 0;
  for (;;) {
    EvaluateSurfaceAlong(s, RecS, P[si], P[si + 1], FreeIsP1);
    // From the third step on, a point that has moved more than MinContactDist from its start is
    // given up, as it may have run to another part of the surface.
    if (Iterations > 2 && (RecS.Point - startS).abs() > MinContactDist) return false;
    EvaluateSurface(o, RecO, P[oi], P[oi + 1], false);
    if (Iterations > 2 && (RecO.Point - startO).abs() > MinContactDist) return false;
    if (Iterations == 0) {
      const double ln = RecO.Normal.abs();
      if (!(ln > 0) || !std::isfinite(ln)) return false;
      // c is fixed at the first pass and shifts the point of o by MinContactDist along its contact
      // normal. Without the shift w would vanish, and its direction with it, where the surfaces
      // just touch.
      c = -MinContactDist / ln;
      if (NormalReversed(o)) c = -c;
      startS = RecS.Point;
      startO = RecO.Point;
    }
    const TVector3 w = RecS.Point - RecO.Point - c * RecO.Normal;
    const double lw = w.abs();
    if (!(lw > 0) || !std::isfinite(lw)) return false;
    const TVector3 wh = w / lw;
    // Residuals: the first two vanish when w is normal to surface o, the third when the free
    // tangent of s is perpendicular to the normal of o.
    double V[4] = {RecO.Du * wh, RecO.Dv * wh, RecS.Du * RecO.Normal, 0};
    const double sum = std::fabs(V[0]) + std::fabs(V[1]) + std::fabs(V[2]);
    if (!std::isfinite(sum)) return false;
    // At least one Newton step is made, even from a start that already satisfies the equations.
    if (sum < 1e-5 && Iterations > 0) break;
    // The same point again, now ahead of the first use of the second derivatives; placed after the
    // convergence test, so a converged point does not pay for it.
    EvaluateSurface(o, RecO, P[oi], P[oi + 1], true);
    // Au and Av are the derivatives of Du * wh and Dv * wh with respect to w; the projection
    // appears because wh is kept at unit length.
    const TVector3 Au = (RecO.Du - (wh * RecO.Du) * wh) / lw, Av = (RecO.Dv - (wh * RecO.Dv) * wh) / lw;
    // Product rule on the normal Du ^ Dv; c counts as constant, so dwdp and dwdq need only these
    // two vectors.
    const TVector3 dndp = (RecO.Du ^ RecO.Dvu) + (RecO.Duu ^ RecO.Dv);
    const TVector3 dndq = (RecO.Du ^ RecO.Dvv) + (RecO.Duv ^ RecO.Dv);
    const TVector3 dwdp = -RecO.Du - c * dndp, dwdq = -RecO.Dv - c * dndq;
    const TVector3& Ds = RecS.Du;
    double J[4][4] = {
        {Au * dwdp + wh * RecO.Duu, Au * dwdq + wh * RecO.Duv, Au * Ds, 0},
        {Av * dwdp + wh * RecO.Dvu, Av * dwdq + wh * RecO.Dvv, Av * Ds, 0},
        {Ds * dndp, Ds * dndq, RecO.Normal * RecS.Duu, 0},
        {},
    };
    // V goes in as the residuals and comes back as the step, in the order of the unknowns: two for
    // surface o, then the free one. The fourth row only fills the solver's matrix shape.
    if (!SolveParContactNewton(J, V, 3)) return false;
    P[oi] -= V[0];
    P[oi + 1] -= V[1];
    P[xi] -= V[2];
    if (++Iterations > 6) return false;
  }
  const double ln = RecO.Normal.abs();
  const TVector3 nn = NormalReversed(o) ? RecO.Normal / ln : -RecO.Normal / ln;
  const double pen = (RecS.Point - RecO.Point) * nn;
  // A gap of up to half MinContactDist is still accepted, so a curve can run on through places
  // where the surfaces are slightly apart.
  if (!std::isfinite(pen) || pen < -MinContactDist / 2) return false;
  u1 = P[0], v1 = P[1], u2 = P[2], v2 = P[3];
  Rec.cPoint0 = RecO.Point;
  Rec.Normal = nn;
  Rec.uv = {P[0], P[1], P[2], P[3]};
  Rec.Penetration = pen;
  Rec.InContact = pen > 0;
  Rec.pro1 = o == 1 ? RecO.LocalPoint : RecS.LocalPoint;
  Rec.pro2 = o == 1 ? RecS.LocalPoint : RecO.LocalPoint;
  // Velocities and patch data are refreshed only for penetrating points; otherwise a reused record
  // keeps its former v12, which must not be read.
  if (pen > 0) {
    const TVector3 V1 = ContactBodyVeloc(SimBody1, ibody1, BodyPointOf(1, Rec.pro1));
    const TVector3 V2 = ContactBodyVeloc(SimBody2, ibody2, BodyPointOf(2, Rec.pro2));
    Rec.v12 = V2 - V1;
    if (WithPatch) {
      // The record at fNContacts, the one being filled, serves as workspace for the patch width.
      TSingleParContactPoint& cp = Contact(fNContacts);
      cp.ComputePatchWidth(o, RecO, RecS, pen);
      Rec.PatchWidth = cp.ApproxCPatchData.a;
      const double l = RecS.Du.abs();
      Rec.PatchVector = l > 0 ? RecS.Du / l : TVector3(0.0);
    }
  }
  return true;
}

// Moves the sliding parameter and keeps it within its range; true means it was cut off at a limit,
// and the callers then solve one last point there. With a range of 0 to 1, 0.95 plus 0.1 is stored
// as 1 and answers true, while landing exactly on 1 answers false.
bool TPCForce::AdvanceSlidingParameter(double& u1, double& v1, double& u2, double& v2, double Step) {
  double* P[4] = {&u1, &v1, &u2, &v2};
  const int i = std::clamp(pSlidingIndex, 1, 4) - 1;
  const size_t surface = size_t(SlidingCurveIndex == 1 ? 1 : 2), parameter = SlidingP1 ? 1 : 2;
  const double lo = pMin[surface][parameter], hi = pMax[surface][parameter];
  double v = *P[i] + Step;
  bool clamped = false;
  if (v < lo) v = lo, clamped = true;
  if (v > hi) v = hi, clamped = true;
  *P[i] = v;
  return clamped;
}

// Hands out the slot at NCurvePoints without claiming it: the caller raises the counter once the
// point is good. Growing the array invalidates references to earlier points.
TSimpleContactPoint& TPCForce::NextCurvePoint() {
  if (NCurvePoints >= int(SCurvePoints.size())) SCurvePoints.resize(std::max<size_t>(1000, SCurvePoints.size() * 2));
  return SCurvePoints[size_t(NCurvePoints)];
}

TSimpleContactPoint& TPCForce::NextPatchPoint() {
  if (NCurveContactPoints >= int(SContactPoints.size()))
    SContactPoints.resize(std::max<size_t>(1000, SContactPoints.size() * 2));
  return SContactPoints[size_t(NCurveContactPoints)];
}

// Tells whether a point lies on a curve already traced in this step, by interpolating each curve
// at the same sliding value. It relies on ascending sliding values within a curve block, which
// EndCurveDirection establishes.
bool TPCForce::IsTracedCurvePoint(const TSimpleContactPoint& Rec) const {
  const double x = SlidingValue(Rec);
  for (int r = 0; r < fNContacts && r < int(ContactArray.size()); ++r) {
    const TSingleParContactPoint& c = *ContactArray[size_t(r)];
    if (c.CurvePointCount <= 0) continue;
    const int S = c.StartCurvePointIndex, E = S + c.CurvePointCount - 1;
    if (S < 0 || E >= NCurvePoints) continue;
    const double first = SlidingValue(SCurvePoints[size_t(S)]), last = SlidingValue(SCurvePoints[size_t(E)]);
    if (x < first || x > last) continue;
    for (int j = S + 1; j <= E; ++j) {
      const TSimpleContactPoint& a = SCurvePoints[size_t(j - 1)];
      const TSimpleContactPoint& b = SCurvePoints[size_t(j)];
      const double xb = SlidingValue(b);
      if (xb < x) continue;
      const double xa = SlidingValue(a), t = xb != xa ? (x - xa) / (xb - xa) : 0;
      const TVector3 p = a.cPoint0 + t * (b.cPoint0 - a.cPoint0);
      // The tolerance is a tenth of MinContactDist, so a separate curve at the same sliding value
      // but farther away is still traced.
      if ((p - Rec.cPoint0).abs() < MinContactDist / 10) return true;
      break;
    }
  }
  return false;
}

// Starts one curve per candidate pair unless its place is already covered. Each curve is traced
// towards smaller sliding values first, then from its start towards larger ones, and is scanned
// for maxima when the second direction ends. Search points keep neighbouring candidates from
// tracing the same curve again.
void TPCForce::ComputeContactCurves() {
  lSearchCount = 0;
  double total = 0;
  // Curve blocks of earlier steps point into this step's points: forgotten.
  for (auto& c : ContactArray) c->CurvePointCount = 0;
  Contact(fNContacts).ContactPointCount = 0;
  double fraction = ParContactData().FractionRough();
  if (!(fraction > 0) || !std::isfinite(fraction)) fraction = 0.1;
  for (int j = 1; j < List1.Count(); ++j) {
    const graphics::TPSphere* s1 = List1[j]->PSphere;
    const graphics::TPSphere* s2 = List2[j]->PSphere;
    if (!s1 || !s2 || !IsNewSearchPoint(s1->Center)) continue;
    cuv = {s1->p1, s1->p2, s2->p1, s2->p2};
    cCount = 0;
    cFirstDirection = true;
    cStep = -MinContactDist * fraction;
    bool atEnd = false, done = false;
    for (int guard = 0; !done && guard < 2 * MaxTracePoints; ++guard) {
      // Extrapolates the three solved parameters from the last two points to give Newton a close
      // start: 0.20 followed by 0.23 starts the next search at 0.26. The sliding parameter is left
      // out because AdvanceSlidingParameter has already moved it.
      if (cCount > 1 && NCurvePoints >= 2) {
        const TSimpleContactPoint& a = SCurvePoints[size_t(NCurvePoints - 2)];
        const TSimpleContactPoint& b = SCurvePoints[size_t(NCurvePoints - 1)];
        for (int i = 0; i < 4; ++i)
          if (i != pSlidingIndex - 1) cuv[size_t(i)] += b.uv[size_t(i)] - a.uv[size_t(i)];
      }
      int n = 0;
      const bool ok = SolveCurvePoint(cuv[0], cuv[1], cuv[2], cuv[3], SlidingCurveIndex, !SlidingP1, n,
                                      NextCurvePoint(), false);
      total += n;
      if (!ok) {
        if (cCount == 0) {
          // A failed start is remembered too, so nearby candidates do not repeat the same search.
          AppendSearchPoint(s1->Center);
          break;
        }
        EndCurveDirection(done);
        if (done) break;
      } else {
        ++NCurvePoints;
        if (cCount == 0) {
          if (IsTracedCurvePoint(SCurvePoints[size_t(NCurvePoints - 1)])) {
            // Gives the slot back: the point belongs to a curve that is already stored.
            --NCurvePoints;
            AppendSearchPoint(s1->Center);
            break;
          }
          Contact(fNContacts).StartCurvePointIndex = NCurvePoints - 1;
        }
        ++cCount;
        if (atEnd || cCount >= MaxTracePoints) {
          EndCurveDirection(done);
          if (done) break;
        }
      }
      atEnd = AdvanceSlidingParameter(cuv[0], cuv[1], cuv[2], cuv[3], cStep);
    }
  }
  if (MainObject) MainObject->RunTimings[51] = total;
}

void TPCForce::EndCurveDirection(bool& Done) {
  TSingleParContactPoint& rec = Contact(fNContacts);
  const int S = rec.StartCurvePointIndex;
  if (cFirstDirection) {
    cuv = SCurvePoints[size_t(S)].uv;
    // Reversal leaves the start point last, so the second direction simply appends and the block
    // ascends: 0.5, 0.4, 0.3 becomes 0.3, 0.4, 0.5, and 0.6 follows. The extrapolation from the
    // last two points then also points the right way.
    std::reverse(SCurvePoints.begin() + S, SCurvePoints.begin() + S + cCount);
    cStep = -cStep;
    cFirstDirection = false;
    Done = false;
    return;
  }
  rec.CurvePointCount = cCount;
  AppendSearchPoint(BodyPointOf(1, SCurvePoints[size_t(S)].pro1));
  // The middle point is added for longer curves only; with 11 points from index 0 it is 11 - 5 - 1
  // = 5.
  if (cCount > 10) AppendSearchPoint(BodyPointOf(1, SCurvePoints[size_t(NCurvePoints - cCount / 2 - 1)].pro1));
  AppendSearchPoint(BodyPointOf(1, SCurvePoints[size_t(S + cCount - 1)].pro1));
  ScanCurveMaxima();
  Done = true;
}

// Walks the finished curve and traces a patch at each penetrating maximum it finds. The first
// point counts as rising, so a curve that begins at its deepest point is not missed.
void TPCForce::ScanCurveMaxima() {
  const TSingleParContactPoint& rec = Contact(fNContacts);
  const int S = rec.StartCurvePointIndex, count = rec.CurvePointCount, E = S + count - 1;
  auto pen = [this](int k) { return SCurvePoints[size_t(k)].Penetration; };
  bool rising = true;
  int k = S;
  while (k <= E) {
    bool maximum = false;
    if (rising && k < E && pen(k) > pen(k + 1)) {
      if (pen(k) > 0) {
        maximum = true;
      } else if (count > 2) {
        const int m = std::max(k - 1, S);
        if (m + 2 <= E) {
          // The samples may straddle a short penetration. A parabola through three gaps is tested
          // for a minimum below zero: gaps 0.03, 0.001, 0.002 with h = 1 give A = 0.015, B =
          // -0.014 and a minimum of about -0.0023 at 0.47 of a step past the middle point.
          const double y0 = -pen(m), y1 = -pen(m + 1), y2 = -pen(m + 2), h = cStep;
          const double A = ((y0 + y2) - 2 * y1) / 2 / (h * h), B = ((y2 - y0) / 2) / h;
          if (std::fabs(A) > 0 && std::isfinite(A) && y1 < B * B / (4 * A)) {
            const TSimpleContactPoint kept = SCurvePoints[size_t(k)];
            std::array<double, 4> p = kept.uv;
            p[size_t(pSlidingIndex - 1)] += -B / (2 * A);
            int n = 0;
            const bool ok = SolveCurvePoint(p[0], p[1], p[2], p[3], SlidingCurveIndex, !SlidingP1, n,
                                            SCurvePoints[size_t(k)], false);
            // The estimate counts only if the solved point really penetrates; otherwise the
            // sampled point is put back.
            if (ok && SCurvePoints[size_t(k)].Penetration > 0)
              maximum = true;
            else
              SCurvePoints[size_t(k)] = kept;
          }
        }
      }
      rising = false;
    } else if (k == E) {
      // The last point has no successor to compare with, so penetration alone makes it a
      // candidate, even on a falling curve.
      maximum = pen(E) > 0;
    } else {
      rising = pen(k) < pen(k + 1);
    }
    if (!maximum) {
      ++k;
      continue;
    }
    const int before = NCurveContactPoints;
    TracePatch(k);
    ++k;
    if (NCurveContactPoints > before) {
      // The patch reaches over the penetrating stretch around its maximum, so curve points up to
      // its last sliding value are passed over; their forces would otherwise be applied twice.
      const double last = SlidingValue(SContactPoints[size_t(NCurveContactPoints - 1)]);
      while (k <= E && SlidingValue(SCurvePoints[size_t(k)]) <= last) ++k;
    }
  }
  // Moves on even when no patch was kept, so the next curve does not overwrite the block that
  // IsTracedCurvePoint still reads.
  SetContactCount(fNContacts + 1);
}

// Resamples the stretch around curve point k at the finer fixed step, downwards and then upwards,
// each direction ending at a failed solve, at lost penetration or at the parameter limit.
void TPCForce::TracePatch(int k) {
  cuv = SCurvePoints[size_t(k)].uv;
  cPatchStep = -PatchStep;
  TSingleParContactPoint& rec = Contact(fNContacts);
  rec.StartContactPointIndex = NCurveContactPoints;
  bool atEnd = false;
  for (int guard = 0; guard < 2 * MaxTracePoints; ++guard) {
    if (NCurveContactPoints - rec.StartContactPointIndex > 1) {
      const TSimpleContactPoint& a = SContactPoints[size_t(NCurveContactPoints - 2)];
      const TSimpleContactPoint& b = SContactPoints[size_t(NCurveContactPoints - 1)];
      for (int i = 0; i < 4; ++i)
        if (i != pSlidingIndex - 1) cuv[size_t(i)] += b.uv[size_t(i)] - a.uv[size_t(i)];
    }
    int n = 0;
    TSimpleContactPoint& next = NextPatchPoint();
    const bool ok =
        SolveCurvePoint(cuv[0], cuv[1], cuv[2], cuv[3], SlidingCurveIndex, !SlidingP1, n, next, ApproxPointPatch);
    // The solve result is tested first, since a failed solve leaves old contents in next.
    if (!ok || next.Penetration <= 0) {
      if (EndPatchDirection(k)) break;
    } else {
      ++NCurveContactPoints;
      if (atEnd && EndPatchDirection(k)) break;
    }
    atEnd = AdvanceSlidingParameter(cuv[0], cuv[1], cuv[2], cuv[3], cPatchStep);
  }
  rec.ContactPointCount = NCurveContactPoints - rec.StartContactPointIndex;
  // A single point spans no length and gives no force; its record is not kept and serves the next
  // patch.
  if (rec.ContactPointCount > 1) {
    ApplyLineForces();
    SetContactCount(fNContacts + 1);
  }
}

// The sign of cPatchStep tells which direction has ended: the first end returns to the maximum and
// turns round, the second finishes the patch.
bool TPCForce::EndPatchDirection(int k) {
  if (cPatchStep > 0) return true;
  TSingleParContactPoint& rec = Contact(fNContacts);
  cuv = SCurvePoints[size_t(k)].uv;
  cPatchStep = PatchStep;
  std::reverse(SContactPoints.begin() + rec.StartContactPointIndex, SContactPoints.begin() + NCurveContactPoints);
  return false;
}

void TPCForce::ApplyLineForces() {
  TSingleParContactPoint& rec = Contact(fNContacts);
  const int S = rec.StartContactPointIndex, E = S + rec.ContactPointCount - 1;
  if (E <= S) return;
  auto half = [this](int k) { return (SContactPoints[size_t(k + 1)].pro1 - SContactPoints[size_t(k)].pro1).abs() / 2; };
  for (int k = S; k <= E; ++k) {
    TSimpleContactPoint& q = SContactPoints[size_t(k)];
    // Length share of a point, measured on body 1: an inner point takes half of each neighbouring
    // segment, an end point its whole single segment. Points 0.001 apart each get 0.001.
    const double L = k == S ? 2 * half(S) : k == E ? 2 * half(E - 1) : half(k - 1) + half(k);
    const double pen = q.Penetration, Vn = q.Normal * q.v12;
    double d = LineContactDamping;
    // Damping grows linearly from zero up to a penetration of 0.0002, so the force does not jump
    // at first touch; at 0.0001 it is 2.5e4.
    if (pen < 0.0002) d *= pen / 0.0002;
    double F = -L * (LineContactStiffness * pen + d * Vn);
    // The contact can only push. With L = 0.001, pen = 0.0001 and Vn = 0, F is -3; with Vn = -0.2
    // damping would turn it to +2, so it becomes 0 and adds no Jacobian either.
    if (F > 0 || !std::isfinite(F)) F = 0;
    q.NForce = q.Normal * F;
    if (F == 0) continue;
    AddForce(q.NForce, Moments[1], Moments[2], BodyPointOf(1, q.pro1), BodyPointOf(2, q.pro2), false);
    AddNormalJacobian(q.cPoint0, q.Normal, L * LineContactStiffness, L * d);
  }
}


}  // namespace zq::sim
