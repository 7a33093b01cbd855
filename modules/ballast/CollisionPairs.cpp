/*
 * Chooses contact stiffness, damping, friction and adhesion from the body numbers, and keeps the
 * touching feature pairs of two bodies in a list. An Add call searches the list for the same
 * features: a known pair is marked as found, an unknown one is built, and its constructor runs
 * Update, which marks it and asks the element sink for a contact element. Reset clears the marks
 * before a pass, so a pair still unmarked afterwards was not found again. Destroying a pair gives
 * its element back.
 */
#include "modules/ballast/CollisionPairs.h"

namespace zq::modules::ballast {

// The first matching case wins. With n = 100, bodies 101 and 103 share the first case, 104 and up
// the second, 102 the third; so 102 against 104, both tested, gets cStiffS. When BothTested is
// false only A is looked at, so the caller must pass the deciding body first.
TPairContactParameters TBallastParameters::ContactParameters(int32_t A, int32_t B, bool BothTested,
                                                             bool Adhesion) const {
  const int32_t n = BallastBodyCount;
  auto any = [&](auto cond) { return cond(A) || (BothTested && cond(B)); };
  TPairContactParameters p;
  p.SlidingFriction = cSlFricBB;
  p.StaticFriction = cStFricBB;
  if (any([n](int32_t b) { return b == n + 1 || b == n + 3; })) {
    p.Stiffness = cStiffWB;
    p.Damping = cDissWB;
  } else if (any([n](int32_t b) { return b > n + 3; })) {
    p.Stiffness = cStiffS;
    p.Damping = cDissS;
  } else if (any([n](int32_t b) { return b == n + 2; })) {
    p.Stiffness = cStiffBtB;
    p.Damping = cDissBtB;
  } else {
    if (ContactMethod == cmManual) {
      p.Stiffness = cStiffBB;
      p.Damping = cDissBB;
    } else {
      const double m1 = BodyMass ? BodyMass(A) : 0.0;
      const double m2 = BodyMass ? BodyMass(B) : 0.0;
      // Reduced mass of the two bodies: 2 and 3 give 6 / 5 = 1.2. The test avoids 0 / 0 when both
      // masses are zero or BodyMass is not set; stiffness and damping then come out as 0.
      const double m = m1 + m2 != 0 ? m1 * m2 / (m1 + m2) : 0.0;
      // 6.283 squared and doubled, as the automatic contact law has always
      // been tuned.
      p.Stiffness = m * Frequency * Frequency * 39.476089;
      p.Damping = DFraction * 2 * m * Frequency * 12.566;
    }
    // Reached only when no tested body fell into a special case, so those contacts get no adhesion
    // even if the caller asks for it.
    if (Adhesion) {
      p.HasAdhesion = true;
      p.AdhesionForce = AdhesionForceBB;
      p.AdhesionStiffness = AdhesionStiffnessBB;
    }
  }
  return p;
}

// ---- pairs

TCustomCollisionPair::~TCustomCollisionPair() {
  // The derived part is already destroyed here, so the sink can rely only on the base fields of
  // the pair, such as cpType.
  if (Element && fBallast.Elements) fBallast.Elements->RemoveElement(*this, Element);
}

void TCustomCollisionPair::Update() {
  cpUpdated = true;
  if (fElementAsked || !MakesElement()) return;
  // Set before the sink is asked, so a sink that returns null is not asked again on later passes.
  // Parameters therefore stay as they were when the pair was first found.
  fElementAsked = true;
  Parameters = ElementParameters();
  if (fBallast.Elements) Element = fBallast.Elements->CreateElement(*this, Parameters);
}

TVertexEdgeCollisionPair::TVertexEdgeCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2,
                                                   PBallastOriVertex Edge, PBallastOriVertex Vertex)
    : TCustomCollisionPair(B, cptVertexEdge, Body1, Body2) {
  ce = Edge;
  cv = Vertex;
  // Must come last: the sink reads the feature pointers set above. It is called here and not in
  // the base constructor because ElementParameters is still pure virtual there.
  Update();
}

TPairContactParameters TVertexEdgeCollisionPair::ElementParameters() const {
  return fBallast.ContactParameters(ibd1, ibd2, true, false);
}

TCircleCircleCollisionPair::TCircleCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2,
                                                       TCircle* C1, TCircle* C2)
    : TCustomCollisionPair(B, cptCircleCircle, Body1, Body2) {
  Circle1 = C1;
  Circle2 = C2;
  Update();
}

TPairContactParameters TCircleCircleCollisionPair::ElementParameters() const {
  return fBallast.ContactParameters(ibd1, ibd2, true, true);
}

TEdgeCircleCollisionPair::TEdgeCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2,
                                                   PBallastOriVertex Edge, TCircle* C)
    : TCustomCollisionPair(B, cptEdgeCircle, Body1, Body2) {
  ce = Edge;
  Circle1 = C;
  Update();
}

TPairContactParameters TEdgeCircleCollisionPair::ElementParameters() const {
  // Only the edge's body is tested: with n = 100, edge body 102 against circle body 50 gets
  // cStiffBtB, whatever the circle's number.
  return fBallast.ContactParameters(ibd1, ibd2, false, false);
}

TVertexCircleCollisionPair::TVertexCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2,
                                                       PBallastOriVertex Vertex, TCircle* C)
    : TCustomCollisionPair(B, cptVertexCircle, Body1, Body2) {
  cv = Vertex;
  Circle1 = C;
  Update();
}

TPairContactParameters TVertexCircleCollisionPair::ElementParameters() const {
  return fBallast.ContactParameters(ibd1, ibd2, false, false);
}

// ---- TCollisionPairList

TCustomCollisionPair* TCollisionPairList::Find(TCollisionPairType Type, const void* A, const void* B) const {
  // Features are compared by address and in order, so two circles passed the other way round count
  // as a different pair.
  for (const auto& p : fItems) {
    if (p->cpType != Type) continue;
    const void *a = nullptr, *b = nullptr;
    switch (Type) {
      case cptVertexEdge: a = p->ce, b = p->cv; break;
      case cptCircleCircle: a = p->Circle1, b = p->Circle2; break;
      case cptEdgeCircle: a = p->ce, b = p->Circle1; break;
      case cptVertexCircle: a = p->cv, b = p->Circle1; break;
      default: break;
    }
    if (a == A && b == B) return p.get();
  }
  return nullptr;
}

void TCollisionPairList::AddVertexEdgePair(PBallastOriVertex Edge, PBallastOriVertex Vertex) {
  if (fBallast.Sphere) return;
  if (auto* p = Find(cptVertexEdge, Edge, Vertex)) return p->Update();
  // The constructor has already called Update, so the new pair enters the list marked as found.
  fItems.push_back(std::make_unique<TVertexEdgeCollisionPair>(fBallast, Edge->iBody, Vertex->iBody, Edge, Vertex));
}

void TCollisionPairList::AddCircleCirclePair(TCircle* C1, TCircle* C2) {
  if (auto* p = Find(cptCircleCircle, C1, C2)) return p->Update();
  fItems.push_back(std::make_unique<TCircleCircleCollisionPair>(fBallast, C1->iBody, C2->iBody, C1, C2));
}

void TCollisionPairList::AddEdgeCirclePair(PBallastOriVertex Edge, TCircle* C) {
  if (auto* p = Find(cptEdgeCircle, Edge, C)) return p->Update();
  fItems.push_back(std::make_unique<TEdgeCircleCollisionPair>(fBallast, Edge->iBody, C->iBody, Edge, C));
}

void TCollisionPairList::AddVertexCirclePair(PBallastOriVertex Vertex, TCircle* C) {
  if (auto* p = Find(cptVertexCircle, Vertex, C)) return p->Update();
  fItems.push_back(std::make_unique<TVertexCircleCollisionPair>(fBallast, Vertex->iBody, C->iBody, Vertex, C));
}

void TCollisionPairList::Reset() {
  for (auto& p : fItems) p->cpUpdated = false;
}

}  // namespace zq::modules::ballast
