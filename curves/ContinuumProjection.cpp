// Geometric queries of a point or a second profile against a continuum: the
// nearest point with its normal, a local version for points that move a
// little between calls, the deepest approach of a closed contour towards a
// line, and the penetrations of two profiles placed against each other.

#include <cfloat>
#include <cmath>
#include <memory>

#include "curves/Continuum.h"
#include "curves/CurvePenetrations.h"
#include "numerics/MathFunc.h"

namespace zq::curves {

using numerics::NormalizePair;
using numerics::TMatrix2;
using numerics::TVector2;

// Segments are searched first and nodes afterwards, and a node wins only when it is strictly
// nearer. Without a hit the result is false, the index is -1 and the other outputs keep their old
// values.
bool TCustomContinuum::ProjectPoint(double Xinp, double Yinp, double& Xout, double& Yout, double& NrmX,
                                    double& NrmY, double* pArcCoord, int* pIndex) {
  if (FModified) Refresh();
  if (pIndex) *pIndex = -1;
  const int n = Count();
  if (n < 2) return false;
  double best = DBL_MAX, arc = 0;
  bool result = false;
  // Segments.
  double sum = 0;
  for (int k = 1; k < n; ++k) {
    TCurve* c = Get(k);
    double xp = 0, yp = 0, sp = 0;
    if (c->ProjectPoint(Xinp, Yinp, xp, yp, sp)) {
      const double dist = std::hypot(xp - Xinp, yp - Yinp);
      if (dist < best) {
        double nx = 0, ny = 0;
        c->GetNormal(sp, nx, ny);
        best = dist;
        Xout = xp;
        Yout = yp;
        NrmX = nx;
        NrmY = ny;
        // For segments of parameter length 3 and 4, a hit 1 into the second gives 3 + 1 = 4.
        arc = sp - c->s1 + sum;
        if (pIndex) *pIndex = k;
        result = true;
      }
    }
    sum += c->s2 - c->s1;
  }
  // Nodes, with the normal turned to the side the point lies on.
  const bool clockwise = Clockwise();
  const int first = (FClosed || Get(0)->Is<TLine>() || Get(1)->Is<TLine>()) ? 0 : 1;
  for (int d = first; d < n; ++d) {
    if (d == 0 && IsFullCircle()) continue;
    TCurve* node = Get(d);
    double dx = Xinp - node->FX, dy = Yinp - node->FY;
    const double dist = std::hypot(dx, dy);
    NormalizePair(dx, dy);
    if (!(dist < best)) continue;
    best = dist;
    if (pIndex) *pIndex = d;
    Xout = node->FX;
    Yout = node->FY;
    double t1x = 0, t1y = 0, t2x = 0, t2y = 0;
    TCurve* in = d == 0 ? Last() : node;
    in->GetDerivation(1, in->s2, t1x, t1y);
    if (d < n - 1) {
      Get(d + 1)->GetDerivation(1, Get(d + 1)->s1, t2x, t2y);
    } else if (FClosed) {
      Get(1)->GetDerivation(1, Get(1)->s1, t2x, t2y);
    } else {
      // An open end has no outgoing segment, so its incoming tangent stands in for both.
      t2x = t1x;
      t2y = t1y;
    }
    NormalizePair(t1x, t1y);
    NormalizePair(t2x, t2y);
    const double mx = t1x + t2x, my = t1y + t2y;
    // The sum of the unit tangents, turned a quarter to the right, points outward on a
    // counterclockwise contour; a clockwise one needs the opposite sign.
    double sx = my, sy = -mx;
    if (clockwise) {
      sx = -sx;
      sy = -sy;
    }
    // The normal points outward for a point on either side. On a counterclockwise contour running
    // along +x, (sx, sy) is (0, -2): a point below has direction (0, -1) and sign 1, one above has
    // (0, 1) and sign -1, and both give (0, -1).
    const double sign = dx * sx + dy * sy > 0 ? 1 : -1;
    NrmX = sign * dx;
    NrmY = sign * dy;
    arc = node->FPath;
    result = true;
  }
  if (result && pArcCoord) *pArcCoord = arc;
  return result;
}

// Starts near the segment found last, with LocalIndex and CurrentS read and updated from call to
// call. A LocalIndex below 1, fewer than 5 items or a search without a hit leads to the full
// search.
bool TCustomContinuum::ProjectPointLocal(double Xinp, double Yinp, double& Xout, double& Yout, double& NrmX,
                                         double& NrmY, int& LocalIndex, double& CurrentS, bool UseOldS) {
  if (FModified) Refresh();
  auto Full = [&]() {
    double arc = 0;
    const bool ok = ProjectPoint(Xinp, Yinp, Xout, Yout, NrmX, NrmY, &arc, &LocalIndex);
    if (!ok || LocalIndex < 0) return ok;
    if (LocalIndex == 0) {
      CurrentS = 0;
    } else {
      TCurve* c = Get(LocalIndex);
      const double span = c->ls2 - c->ls1;
      // Maps the arc coordinate linearly into the segment's S range: with ls1 = 3, ls2 = 7 and arc
      // = 4, a quarter of LocalLength is added to SStart. A span of 0 gives SStart.
      CurrentS = c->SStart + (span != 0 ? c->LocalLength * (arc - c->ls1) / span : 0);
    }
    return ok;
  };
  const int n = Count();
  if (LocalIndex < 1 || n < 5) return Full();
  const int b = LocalIndex > 1 ? LocalIndex - 1 : LocalIndex;
  double best = DBL_MAX;
  bool found = false;
  // From LocalIndex = 4 this tries segments 3 to 8, then goes on only until the first hit. It does
  // not wrap around the end, and nodes are looked at only by Full.
  for (int k = b; k < n && (k <= b + 5 || !found); ++k) {
    TCurve* c = Get(k);
    double xp = 0, yp = 0, sp = 0;
    if (!c->ProjectPoint(Xinp, Yinp, xp, yp, sp)) continue;
    double nx = 0, ny = 0;
    c->GetNormal(sp, nx, ny);
    double dist = std::hypot(xp - Xinp, yp - Yinp);
    const double span = c->s2 - c->s1;
    const double g = c->SStart + (span != 0 ? c->LocalLength * (sp - c->s1) / span : 0);
    // A jump in S costs a tenth of its length: a hit 1 away but 20 off in S counts as 3 and loses
    // to one 2.5 away at the same S.
    if (UseOldS) dist += std::fabs(g - CurrentS) / 10;
    if (dist < best) {
      best = dist;
      Xout = xp;
      Yout = yp;
      NrmX = nx;
      NrmY = ny;
      CurrentS = g;
      LocalIndex = k;
      found = true;
    }
  }
  if (found) return true;
  return Full();
}

int TCustomContinuum::ProjectPoint_(double Xinp, double Yinp, TVector2* Points, TVector2* Normals,
                                    numerics::VectRPtr0 ArcCoords) {
  if (FModified) Refresh();
  return 0;
}

bool TCustomContinuum::FindMinDistToLine(double Xinp, double Yinp, double nx0, double ny0, double& Xout,
                                         double& Yout, double& NrmX, double& NrmY) {
  // An open contour is answered as closed, on a closed copy: this continuum
  // stays as it is.
  std::unique_ptr<TCustomContinuum> Copy;
  TCustomContinuum* C = this;
  if (!FClosed && !IsFullCircle() && Count() > 0) {
    Copy = std::make_unique<TCustomContinuum>();
    for (TCurve* node : *this) Copy->Add(node->CurveClass()->CreateCopy(*node));
    Copy->NPointforLength = NPointforLength;
    if (FClockwisePredefined) Copy->SetClockwise(FClockwiseTag < 1);
    Copy->Close();
    C = Copy.get();
  }
  if (C->FModified) C->Refresh();
  const bool clockwise = C->Clockwise();
  double best = DBL_MAX;
  bool result = false;
  for (int k = 1; k < C->Count(); ++k) {
    TCurve* c = C->Get(k);
    double px = 0, py = 0, ps = 0, Dist = 0;
    if (!c->FindMinDistToLine(Xinp, Yinp, nx0, ny0, px, py, ps, Dist, clockwise)) continue;
    double nx = 0, ny = 0;
    c->GetNormal(ps, nx, ny);
    if (Dist < best && nx * nx0 + ny * ny0 < 0) {
      Xout = px;
      Yout = py;
      NrmX = nx;
      NrmY = ny;
      best = Dist;
      result = true;
    }
  }
  auto Nodes = [&](bool CornersOnly) {
    for (TCurve* node : *C) {
      if (CornersOnly && node->FSmooth) continue;
      const double vx = node->FX - Xinp, vy = node->FY - Yinp;
      // Signed distance along (nx0, ny0): from (0, 0) with direction (0, 1) a node at (3, 2) has d
      // = 2. A node behind the line gets a negative d and so ranks as nearer still.
      const double d = vx * nx0 + vy * ny0;
      if (d < best) {
        Xout = node->FX;
        Yout = node->FY;
        NrmX = vx;
        NrmY = vy;
        best = d;
        result = true;
      }
    }
  };
  // Corners compete with the segments found above; smooth nodes are asked only when neither gave a
  // result.
  Nodes(true);
  if (!result) Nodes(false);
  return result;
}

namespace {

// The entries one pair of segments may fill: 25 for the numerical method of
// two splines, else the 5 reserved for every pair.
int PairRoom(const TCurve* A, const TCurve* B) {
  return A->Is<TSpline2>() && B->Is<TSpline2>() ? 25 : 5;
}

}  // namespace

int TCustomContinuum::FindPenetrations(TCustomContinuum& Bobbin, double dX, double dY, double dA, int BufferSize,
                                       double MaxPenetr, TVector2* pPoints1, TVector2* pPoints2,
                                       TVector2* pNormals1, numerics::VectRPtr0 pArcCoords1,
                                       numerics::VectRPtr0 pArcCoords2) {
  if (FModified) Refresh();
  if (Bobbin.FModified) Bobbin.Refresh();
  const TMatrix2 R = TMatrix2::Rot(dA);
  const TMatrix2 RT = R.T();
  const TVector2 Shift(dX, dY);
  TCurvePenetrationRec Rec1, Rec2;
  Rec1.Direct = true;
  Rec1.pRotMatr = &RT;
  // The inverse of the placement in Rec2: p = R * q + Shift gives q = RT * p - RT * Shift. With dA
  // = 0 and Shift = (10, 0), the point (11, 0) goes to (1, 0).
  Rec1.ShiftVect = -RT.mul(Shift);
  Rec1.MaxPenetration = MaxPenetr;
  Rec2.Direct = false;
  Rec2.pRotMatr = &R;
  Rec2.ShiftVect = Shift;
  Rec2.MaxPenetration = MaxPenetr;
  double Scratch1[25], Scratch2[25];
  // Moves the outputs to the first free entry, so it has to run again after each change of Count.
  auto Aim = [&](int Count) {
    Rec1.Points = pPoints1 + Count;
    Rec2.Points = pPoints2 + Count;
    Rec1.pNormals = Rec2.pNormals = pNormals1 ? pNormals1 + Count : nullptr;
    Rec1.Arcs = pArcCoords1 ? pArcCoords1 + Count : Scratch1;
    Rec2.Arcs = pArcCoords2 ? pArcCoords2 + Count : Scratch2;
  };
  int Count = 0;
  const int n = this->Count(), m = Bobbin.Count();
  for (int i = 1; i < n; ++i) {
    TCurve* Seg = Get(i);
    for (int j = 1; j < m; ++j) {
      // Room is checked for the most a pair may write, not for what it finds: with 10 of 30
      // entries used, a spline pair would need 35 and the call gives up with -1.
      if (Count + 5 > BufferSize || Count + PairRoom(Seg, Bobbin.Get(j)) > BufferSize) return -1;
      Aim(Count);
      Rec1.Curve = Seg;
      Rec2.Curve = Bobbin.Get(j);
      Count += Penetrations(Rec1, Rec2);
    }
    const bool Corner = !Seg->FSmooth || (i < n - 1 && Seg->Is<TLine>() && Get(i + 1)->Is<TLine>());
    if (!Corner || m < 2) continue;
    if (Count + 1 > BufferSize) return -1;
    Aim(Count);
    Rec1.Points[0] = TVector2(Seg->FX, Seg->FY);
    const TVector2 P = Rec1.CarryPoint(Rec1.Points[0]);
    double fx = 0, fy = 0, bnx = 0, bny = 0, bArc = 0;
    if (!Bobbin.ProjectPoint(P[1], P[2], fx, fy, bnx, bny, &bArc)) continue;
    Rec2.Points[0] = TVector2(fx, fy);
    // A direction needs only the rotation, no shift; the minus sign turns the other profile's
    // normal into one seen from this profile.
    const TVector2 Normal = -R.mul(TVector2(bnx, bny));
    Rec1.Curve = Seg;
    Rec2.Curve = Bobbin.Get(1);
    // Counts from 0 because Aim has already moved the pointers by Count.
    int Added = 0;
    AddPenetration(Seg->s2, bArc, Rec1, Rec2, Added, false, &Normal);
    Count += Added;
  }
  return Count;
}

}  // namespace zq::curves
