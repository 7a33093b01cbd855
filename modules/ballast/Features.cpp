/*
 * Decides whether two polygon features, edges or vertices, lie in each other's Voronoi regions. An
 * edge carries three half-planes built in the body frame; a vertex has none of its own and reads
 * those of its two edges. The edges' regions must therefore be placed by Update before a test, or
 * r1 and A are stale. A region test can also leave its distance and witness point r1 in the
 * feature.
 */
#include "modules/ballast/Features.h"

#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

TVoronoyRegion::TVoronoyRegion(TFeature* Owner, const TVector3& Point, const TVector3& Direction)
    : fr1(Point), fA(Direction), fOwner(Owner) {}

void TVoronoyRegion::Update(const TVector3& R, const TMatrix3& Ai0) {
  ro = Ai0.T_mul(fr1);
  r1 = ro.add(R);
  A = Ai0.T_mul(fA);
}

bool TFeature::CheckCollision(TFeature& F, bool LastNeighbor) {
  if (!(InVoronoyRegion(F, LastNeighbor) && F.InVoronoyRegion(*this, LastNeighbor))) return false;
  pOwner->CurrentFeature = this;
  F.pOwner->CurrentFeature = &F;
  return true;
}

TEdge::TEdge(TPolygon* Owner, const TVector3& a, const TVector3& b, int x, int y) : TFeature(Owner) {
  TVector3 d = b.sub(a);
  // Length within the plane alone. With a = (0, 0) and b = (2, 0), t = (1, 0) and n = (0, -1),
  // which is outward for a counter-clockwise outline. Coinciding points leave both vectors zero.
  const double l = std::hypot(d[x], d[y]);
  TVector3 t(0.0), n(0.0);
  if (l > 0) {
    t[x] = d[x] / l;
    t[y] = d[y] / l;
  }
  n[x] = t[y];
  n[y] = -t[x];
  VBottom = std::make_unique<TVoronoyRegion>(this, a, n);
  VLeft = std::make_unique<TVoronoyRegion>(this, a, t);
  VRight = std::make_unique<TVoronoyRegion>(this, b, t.mul_r(-1));
}

bool TEdge::isCross(const TEdge& E, int x, int y) const {
  const TVector3& p = VBottom->r1;
  const TVector3& p2 = VRight->r1;
  const TVector3& q = E.VBottom->r1;
  const TVector3& q2 = E.VRight->r1;
  const double rx = p2[x] - p[x], ry = p2[y] - p[y], sx = q2[x] - q[x], sy = q2[y] - q[y];
  const double den = rx * sy - ry * sx;
  // Parallel and collinear edges count as not crossing, which also keeps a zero den out of the
  // divisions below.
  if (den == 0) return false;
  const double qpx = q[x] - p[x], qpy = q[y] - p[y];
  const double u = (qpx * sy - qpy * sx) / den;
  const double w = (qpx * ry - qpy * rx) / den;
  return 0 < u && u < 1 && 0 < w && w < 1;
}

bool TEdge::InVoronoyRegion(TFeature& F, bool LastNeighbor) {
  if (F.IsEdge()) return false;
  const TVector3& p = static_cast<TVertex&>(F).r();
  distance = VBottom->GetDistance(p);
  const bool in = VLeft->Distance(p) >= 0 && VRight->Distance(p) >= 0 && (LastNeighbor || distance >= 0);
  if (in) r1 = p.sub(VBottom->A.mul_r(distance));
  return in;
}

TVertex::TVertex(TPolygon* Owner, TEdge* a, TEdge* b) : TFeature(Owner) {
  prev = a;
  next = b;
  a->next = this;
  b->prev = this;
}

const TVector3& TVertex::r() {
  fr = VRight().r1;
  return fr;
}

TVector3 TVertex::Bisector() const { return VLeft().A.add(VRight().A); }

TVector3 TVertex::NearestPoint(TEdge& E) {
  distance = E.VBottom->Distance(VLeft().r1);
  return VLeft().r1.sub(E.Normal().mul_r(distance));
}

bool TVertex::InVoronoyRegion(TFeature& F, bool LastNeighbor) {
  const TVector3& own = r();
  if (!F.IsEdge()) {
    const TVector3& p = static_cast<TVertex&>(F).r();
    r1 = own;
    distance = 1;
    return VLeft().Distance(p) <= 0 && VRight().Distance(p) <= 0;
  }
  auto& E = static_cast<TEdge&>(F);
  distance = E.VBottom->GetDistance(own);
  const TVector3 p = own.sub(E.VBottom->A.mul_r(distance));
  bool in;
  // Normally the foot p must lie beyond the ends of both adjoining edges. With LastNeighbor set
  // and the vertex on or behind the edge, the signs turn round.
  if (!LastNeighbor || distance > 0)
    in = VLeft().Distance(p) <= 0 && VRight().Distance(p) <= 0;
  else
    in = VLeft().Distance(p) >= 0 && VRight().Distance(p) >= 0;
  if (in) r1 = own;
  return in;
}

}  // namespace zq::modules::ballast
