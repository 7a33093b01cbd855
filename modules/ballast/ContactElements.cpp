/*
 * Builds the contact element for a collision pair and owns it until the pair gives it back.
 * CreateElement puts circle contacts in one list and vertex-edge contacts in another, and returns
 * a plain pointer as the handle. RemoveElement only notes that handle; Settle later takes the
 * noted elements out of the lists, freeing circle kinds and moving plane-point ones to the idle
 * pool. The list readers and the pool methods call Settle first, so they do not see elements
 * already given back.
 */
#include "modules/ballast/ContactElements.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "modules/ballast/CollisionPairs.h"
#include "sim/core/tree/SimBody.h"

namespace zq::modules::ballast {

TBallastContactElements::~TBallastContactElements() = default;

// Turns the edge direction (dx, dy) into (dy, -dx) / Len. An edge from (0, 0) to (2, 0) gives (0,
// -1), which points outward when the vertices run counterclockwise. An edge without length gives
// the zero vector.
numerics::TVector3 TBallastContactElements::EdgeNormal(const TBallastOriVertex& Edge) const {
  const TPlaneAxes& a = fBallast.Axes;
  numerics::TVector3 n(0.0);
  if (Edge.Len > 0) {
    n[a.x] = (Edge.Next->rl[a.y] - Edge.rl[a.y]) / Edge.Len;
    n[a.y] = -(Edge.Next->rl[a.x] - Edge.rl[a.x]) / Edge.Len;
  }
  return n;
}

void TBallastContactElements::SetBodies(sim::TSimBiLinkElement& E, int32_t Body1, int32_t Body2) const {
  E.SimBody1 = SimBody ? SimBody(Body1) : nullptr;
  E.SimBody2 = SimBody ? SimBody(Body2) : nullptr;
  // With no body found, the element's body and subsystem numbers are left as they were.
  if (E.SimBody1) {
    E.ibody1 = E.SimBody1->bodyIndex;
    E.isubs1 = E.SimBody1->isubsParent;
  }
  if (E.SimBody2) {
    E.ibody2 = E.SimBody2->bodyIndex;
    E.isubs2 = E.SimBody2->isubsParent;
  }
}

std::unique_ptr<sim::TNumericContPlanePoint> TBallastContactElements::GetSimContactFrc() {
  // Elements given back since the last call must reach the pool first, or a new one would be made
  // while they wait.
  Settle();
  if (fIdle.empty()) return std::make_unique<sim::TNumericContPlanePoint>();
  auto e = std::move(fIdle.back());
  fIdle.pop_back();
  return e;
}

void TBallastContactElements::MoveToIdleSimContactFrc(std::unique_ptr<sim::TNumericContPlanePoint> Element) {
  Settle();
  fIdle.push_back(std::move(Element));
}

void* TBallastContactElements::CreateElement(const TCustomCollisionPair& Pair, const TPairContactParameters& P) {
  // Closes the lists up before anything is appended, so the remaining elements keep their order
  // and the new one comes last.
  Settle();
  const numerics::TVector3 zero(0.0);
  switch (Pair.cpType) {
    case cptCircleCircle: {
      auto e = std::make_unique<sim::TSimSphereSphereContact>();
      SetBodies(*e, Pair.ibd1, Pair.ibd2);
      e->roc1 = e->roc2 = zero;
      e->radius1 = Pair.Circle1->Rad;
      e->radius2 = Pair.Circle2->Rad;
      e->ncStiffness = P.Stiffness;
      e->ncDamping = P.Damping;
      if (P.HasAdhesion) {
        e->AdhesionForce = P.AdhesionForce;
        e->AdhesionStiffness = P.AdhesionStiffness;
      }
      e->ffrs = P.SlidingFriction;
      e->ffr0 = P.StaticFriction;
      e->SetEnabled(true);
      fSpherePlane.push_back(std::move(e));
      // The handle stays valid when the list grows or closes up: only the owning pointers move,
      // not the element.
      return fSpherePlane.back().get();
    }
    case cptEdgeCircle: {
      // Body 1 the circle's, body 2 the edge's.
      auto e = std::make_unique<sim::TSimSpherePlaneContact>();
      // The reverse of the pair's own order, where ibd1 is the edge's body.
      SetBodies(*e, Pair.Circle1->iBody, Pair.ce->iBody);
      e->ncStiffness = P.Stiffness;
      e->ncDamping = P.Damping;
      e->roc = zero;
      e->radius = Pair.Circle1->Rad;
      e->pPoint = Pair.ce->rl;
      e->pNormal = EdgeNormal(*Pair.ce);
      e->ffrs = P.SlidingFriction;
      e->ffr0 = P.StaticFriction;
      e->SetEnabled(true);
      fSpherePlane.push_back(std::move(e));
      return fSpherePlane.back().get();
    }
    case cptVertexCircle: {
      // Body 1 the vertex's, body 2 the circle's.
      auto e = std::make_unique<sim::TSimPointSphereContact>();
      SetBodies(*e, Pair.cv->iBody, Pair.Circle1->iBody);
      e->ncStiffness = P.Stiffness;
      e->ncDamping = P.Damping;
      e->roc = zero;
      e->radius = Pair.Circle1->Rad;
      e->Point = Pair.cv->rl;
      e->ffrs = P.SlidingFriction;
      e->ffr0 = P.StaticFriction;
      e->SetEnabled(true);
      fSpherePlane.push_back(std::move(e));
      return fSpherePlane.back().get();
    }
    case cptVertexEdge: {
      // Body 1 the vertex's, body 2 the edge's; the plane is the edge in
      // body 2's frame, the point the vertex in body 1's.
      auto e = GetSimContactFrc();
      SetBodies(*e, Pair.cv->iBody, Pair.ce->iBody);
      // A reused element was disabled when it entered the pool, so it has to be switched on again.
      e->SetEnabled(true);
      e->SetContactStiffness(P.Stiffness);
      e->SetContactDiss(P.Damping);
      e->PlaneOrigin = Pair.ce->rl;
      e->PlaneNormal = EdgeNormal(*Pair.ce);
      if (sim::TSinglePointContact* pt = e->GetContactPoint(0)) {
        pt->ContactPoint = Pair.cv->rl;
        pt->FrictionData.KFriction = P.SlidingFriction;
        pt->FrictionData.KFriction0 = P.StaticFriction;
        // Read back from the element, so this must follow SetContactDiss and SetContactStiffness
        // above.
        pt->FrictionData.KDiss = e->ContactDiss();
        pt->FrictionData.KStiff = e->ContactStiffness();
      }
      e->SetInitialState();
      e->SetlKFriction(P.SlidingFriction);
      e->SetlKFriction0(P.StaticFriction);
      fPointsPlane.push_back(std::move(e));
      return fPointsPlane.back().get();
    }
    default: return nullptr;
  }
}

void TBallastContactElements::RemoveElement(const TCustomCollisionPair& Pair, void* Element) {
  // The pair may be in the middle of its destruction, so only the address and the kind of list are
  // kept, not the pair.
  if (Element) fGone.emplace_back(Element, Pair.cpType == cptVertexEdge);
}

void TBallastContactElements::Settle() const {
  if (fGone.empty()) return;
  std::unordered_set<const void*> points, spheres;
  for (const auto& [e, point] : fGone) (point ? points : spheres).insert(e);
  // The plane-point elements that go, kept until they enter the idle pool.
  std::unordered_map<const void*, std::unique_ptr<sim::TNumericContPlanePoint>> leaving;
  if (!points.empty()) {
    size_t to = 0;
    for (size_t from = 0; from < fPointsPlane.size(); ++from) {
      auto& e = fPointsPlane[from];
      if (points.count(e.get()) != 0 && leaving.count(e.get()) == 0) {
        const void* key = e.get();
        leaving.emplace(key, std::move(e));
        continue;
      }
      // Closes the gaps in one pass: with A, B, C, D and B leaving, C moves to slot 1 and D to
      // slot 2, and the resize to 3 drops the emptied tail.
      if (to != from) fPointsPlane[to] = std::move(e);
      ++to;
    }
    fPointsPlane.resize(to);
  }
  if (!spheres.empty())
    fSpherePlane.erase(std::remove_if(fSpherePlane.begin(), fSpherePlane.end(),
                                      [&spheres](const auto& e) { return spheres.count(e.get()) != 0; }),
                       fSpherePlane.end());
  // Walks the handles as they were given back, not in list order, because the pool hands out its
  // last element first and its order decides which one is reused.
  for (const auto& [key, point] : fGone) {
    if (!point) continue;
    auto it = leaving.find(key);
    if (it == leaving.end()) continue;  // given back twice, or never listed
    std::unique_ptr<sim::TNumericContPlanePoint> e = std::move(it->second);
    leaving.erase(it);
    e->SetEnabled(false);
    fIdle.push_back(std::move(e));
  }
  // Cleared only after both lists are done; until then the early return at the top must not skip
  // the work.
  fGone.clear();
}

}  // namespace zq::modules::ballast
