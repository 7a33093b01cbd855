#pragma once
// The contact elements of the ballast's collision pairs, made as the
// simulation computes them: two circles get a sphere-sphere element, an edge
// and a circle a sphere-plane element, a vertex and a circle a point-sphere
// element, a vertex and an edge a one-point plane contact. All geometry is
// given in the bodies' frames, so an element needs no update while its pair
// lives. Plane-point elements of pairs that went wait in an idle pool and
// serve the next vertex-edge pairs.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "modules/ballast/BallastParameters.h"
#include "sim/contact/basic/SimPlaneContacts.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"

namespace zq::modules::ballast {

class TBallastContactElements : public TContactElementSink {
 public:
  explicit TBallastContactElements(const TBallastParameters& Ballast) : fBallast(Ballast) {}
  ~TBallastContactElements() override;

  // The simulation body of a collision body.
  std::function<sim::TSimCustomBody*(int32_t iBody)> SimBody;

  void* CreateElement(const TCustomCollisionPair& Pair, const TPairContactParameters& P) override;
  void RemoveElement(const TCustomCollisionPair& Pair, void* Element) override;

  // The elements computed with the ballast's forces: circle kinds, and the
  // plane-point contacts of vertex-edge pairs.
  const std::vector<std::unique_ptr<sim::TSimBasicContact>>& SpherePlaneList() const {
    Settle();
    return fSpherePlane;
  }
  const std::vector<std::unique_ptr<sim::TNumericContPlanePoint>>& PointsPlaneList() const {
    Settle();
    return fPointsPlane;
  }
  // The idle pool: the last idle element, or a new one when it is empty;
  // and the way back into it.
  std::unique_ptr<sim::TNumericContPlanePoint> GetSimContactFrc();
  void MoveToIdleSimContactFrc(std::unique_ptr<sim::TNumericContPlanePoint> Element);
  int IdleCount() const {
    Settle();
    return int(fIdle.size());
  }

 private:
  // The edge's outward normal in its body's frame.
  numerics::TVector3 EdgeNormal(const TBallastOriVertex& Edge) const;
  void SetBodies(sim::TSimBiLinkElement& E, int32_t Body1, int32_t Body2) const;
  // The elements of the pairs a detection pass dropped are taken out of
  // the lists together, before anything reads or changes them again: one
  // pass over each list closes it up, in place of a search and a shift per
  // element (which grew with the contacts times the pairs dropped). The
  // lists keep their order and the idle pool gets the plane-point elements
  // in the order they were given back, as if each had gone at once.
  void Settle() const;
  const TBallastParameters& fBallast;
  mutable std::vector<std::unique_ptr<sim::TSimBasicContact>> fSpherePlane;
  mutable std::vector<std::unique_ptr<sim::TNumericContPlanePoint>> fPointsPlane;
  mutable std::vector<std::unique_ptr<sim::TNumericContPlanePoint>> fIdle;
  // The elements given back since the lists were last closed up, in order
  // (true: a plane-point element).
  mutable std::vector<std::pair<const void*, bool>> fGone;
};

}  // namespace zq::modules::ballast
