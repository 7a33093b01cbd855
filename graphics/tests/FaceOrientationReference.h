#pragma once
// The earlier form of the face orientation that prepares a mesh which is not
// a convex body for height queries: the faces are picked by a scan of all
// faces, the vertical line is tested against every face, and the orientation
// spreads through SetNormalAsFace, which tests every pair of faces in every
// pass. Kept as the reference the faster preparation must agree with, face
// by face (neg_norm, tag, cntrclockwise), and is timed against.

#include <algorithm>
#include <cmath>

#include "graphics/GraphicElement.h"

namespace zq::graphics::testing {

inline void OrientFacesByPairScan(TGraphicElement& E) {
  using numerics::TVector3;
  if (!E.datelem || E.datelem->FaceCount() == 0) return;
  E.InitDegenerateFaces();
  if (!E.HasNonDegenerateFaces()) return;
  E.InitXYMinMax();
  DsplRec& m = *E.datelem;
  const int nf = m.FaceCount();
  for (DpolyRec& F : m.apoly) F.tag = 0;
  bool all = false;
  while (!all) {
    int pick = 0;
    double best = -1;
    for (int f = 1; f <= nf; ++f) {
      const DpolyRec& F = m.apoly[size_t(f - 1)];
      if (F.degenerate || F.tag != 0) continue;
      if (std::fabs(F.normvect[3]) > best) {
        best = std::fabs(F.normvect[3]);
        pick = f;
      }
    }
    if (pick == 0) break;
    const DpolyRec& P = m.apoly[size_t(pick - 1)];
    const TVector3 a = P.geocentr - TVector3(0, 0, 1e9), b = P.geocentr + TVector3(0, 0, 1e9);
    int top = pick;
    double hz = P.geocentr[3];
    for (int f = 1; f <= nf; ++f) {
      const DpolyRec& F = m.apoly[size_t(f - 1)];
      if (f == pick || F.degenerate || F.tag != 0) continue;
      TVector3 x;
      if (E.FaceIntersectedWithLine(a, b, f, x) && x[3] > hz) {
        hz = x[3];
        top = f;
      }
    }
    DpolyRec& T = m.apoly[size_t(top - 1)];
    T.neg_norm = T.normvect[3] < 0;
    E.SetNormalAsFace(top, all);
    if (!all && T.tag == 0) T.tag = 2;
  }
  for (DpolyRec& F : m.apoly) {
    if (F.degenerate) continue;
    const int n = std::min(F.d_npntp, int(F.d_apntp.size()));
    if (n < 3) continue;
    const TVector3* P1 = m.EntryVertex(F.d_apntp[0]);
    const TVector3* P2 = m.EntryVertex(F.d_apntp[1]);
    if (!P1 || !P2) continue;
    const TVector3 v = *P2 - *P1;
    TVector3 cr{};
    for (int i = 2; i < n; ++i) {
      const TVector3* Pi = m.EntryVertex(F.d_apntp[size_t(i)]);
      if (!Pi) continue;
      cr = v ^ (*Pi - *P1);
      if (cr.abs() > 1e-6) break;
    }
    F.cntrclockwise = (1 - 2 * int(F.neg_norm)) * (cr * F.normvect) > 0;
  }
}

}  // namespace zq::graphics::testing
