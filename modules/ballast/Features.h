#pragma once
// The features of a polygon grain for the closest-feature test: its edges
// and vertices with their Voronoi regions (half-planes A . (r - r1) >= 0).
// Contact detection works on the vertex records instead; the features are
// kept for the closest-feature query and refreshed only when it is asked.

#include <memory>

#include "numerics/VecMat3D.h"

namespace zq::modules::ballast {

using numerics::TMatrix3;
using numerics::TVector3;

class TFeature;
class TPolygon;

// The half-plane through r1 with the inner direction A; fr1 and fA in the
// body frame, r1, A and ro (the turned fr1) in the global frame.
class TVoronoyRegion {
 public:
  TVoronoyRegion(TFeature* Owner, const TVector3& Point, const TVector3& Direction);
  void Update(const TVector3& R, const TMatrix3& Ai0);
  double Distance(const TVector3& r) const { return A.mul(r.sub(r1)); }
  double GetDistance(const TVector3& r) const { return Distance(r); }
  TVector3 fr1{0.0}, fA{0.0}, r1{0.0}, A{0.0}, ro{0.0};
  TFeature* fOwner = nullptr;
};

class TFeature {
 public:
  explicit TFeature(TPolygon* Owner) : pOwner(Owner) {}
  virtual ~TFeature() = default;
  virtual bool IsEdge() const = 0;
  // Whether this feature lies in F's region (and the witness point r1).
  virtual bool InVoronoyRegion(TFeature& F, bool LastNeighbor) = 0;
  // Both features in each other's regions: they are the closest pair, and
  // both polygons remember them.
  bool CheckCollision(TFeature& F, bool LastNeighbor);

  TPolygon* pOwner = nullptr;
  double distance = 0;
  TFeature* prev = nullptr;
  TFeature* next = nullptr;
  TVector3 r1{0.0};
  double S = -12345;  // not set
};

class TVertex;

class TEdge : public TFeature {
 public:
  // The edge from a to b (body frame); its outward normal n: VBottom the
  // outside (through a, direction n), VLeft beyond its start (through a,
  // along the edge), VRight beyond its end (through b, against it).
  TEdge(TPolygon* Owner, const TVector3& a, const TVector3& b, int x, int y);
  bool IsEdge() const override { return true; }
  TVector3 Normal() const { return VBottom->A; }
  // The two edges cross strictly inside both.
  bool isCross(const TEdge& E, int x, int y) const;
  bool InVoronoyRegion(TFeature& F, bool LastNeighbor) override;
  std::unique_ptr<TVoronoyRegion> VLeft, VRight, VBottom;
};

class TVertex : public TFeature {
 public:
  TVertex(TPolygon* Owner, TEdge* a, TEdge* b);
  bool IsEdge() const override { return false; }
  // The global point (also kept in fr).
  const TVector3& r();
  TVoronoyRegion& VLeft() const { return *static_cast<TEdge*>(prev)->VRight; }
  TVoronoyRegion& VRight() const { return *static_cast<TEdge*>(next)->VLeft; }
  TVector3 Bisector() const;
  TVector3 NearestPoint(TEdge& E);
  bool InVoronoyRegion(TFeature& F, bool LastNeighbor) override;
  TVector3 fr{0.0};
};

}  // namespace zq::modules::ballast
