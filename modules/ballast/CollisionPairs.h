#pragma once
// Collision pairs: one per touching pair of features of two grains (vertex
// against edge, two circles, edge against circle, vertex against circle),
// kept in one list per pair of bodies. A pair gets its contact element the
// first time it is found and gives it back when it goes.

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/ballast/BallastParameters.h"
#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

enum TCollisionPairType : int32_t {
  cptUnknown = 0,
  cptVertexEdge = 1,
  cptCircleCircle = 2,
  cptVertexCircle = 3,
  cptEdgeCircle = 4
};

class TCustomCollisionPair {
 public:
  TCustomCollisionPair(const TBallastParameters& Ballast, TCollisionPairType Type, int32_t Body1, int32_t Body2)
      : cpType(Type), ibd1(Body1), ibd2(Body2), fBallast(Ballast) {}
  virtual ~TCustomCollisionPair();
  TCustomCollisionPair(const TCustomCollisionPair&) = delete;
  TCustomCollisionPair& operator=(const TCustomCollisionPair&) = delete;

  // Marks the pair found in this pass; makes its element when it has none.
  virtual void Update();

  const TCollisionPairType cpType;
  const int32_t ibd1, ibd2;
  bool cpUpdated = false;
  // The contact element (the sink's), none before the first Update or when
  // the pair makes none.
  void* Element = nullptr;
  // The parameters the element was made with.
  TPairContactParameters Parameters;

  // The features: edge record (edge to its Next), vertex record, circles.
  PBallastOriVertex ce = nullptr;
  PBallastOriVertex cv = nullptr;
  TCircle* Circle1 = nullptr;
  TCircle* Circle2 = nullptr;

 protected:
  virtual bool MakesElement() const { return true; }
  virtual TPairContactParameters ElementParameters() const = 0;
  const TBallastParameters& fBallast;
  bool fElementAsked = false;
};

class TVertexEdgeCollisionPair : public TCustomCollisionPair {
 public:
  // ibd1 the edge's body, ibd2 the vertex's body.
  TVertexEdgeCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2, PBallastOriVertex Edge,
                           PBallastOriVertex Vertex);

 protected:
  bool MakesElement() const override { return !fBallast.Sphere; }
  TPairContactParameters ElementParameters() const override;
};

class TCircleCircleCollisionPair : public TCustomCollisionPair {
 public:
  TCircleCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2, TCircle* C1, TCircle* C2);

 protected:
  TPairContactParameters ElementParameters() const override;
};

class TEdgeCircleCollisionPair : public TCustomCollisionPair {
 public:
  TEdgeCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2, PBallastOriVertex Edge,
                           TCircle* C);

 protected:
  TPairContactParameters ElementParameters() const override;
};

class TVertexCircleCollisionPair : public TCustomCollisionPair {
 public:
  TVertexCircleCollisionPair(const TBallastParameters& B, int32_t Body1, int32_t Body2, PBallastOriVertex Vertex,
                             TCircle* C);

 protected:
  TPairContactParameters ElementParameters() const override;
};

// The pairs of one pair of bodies.
class TCollisionPairList {
 public:
  TCollisionPairList(const TBallastParameters& Ballast, int32_t Body1, int32_t Body2)
      : iBody1(Body1), iBody2(Body2), fBallast(Ballast) {}
  const int32_t iBody1, iBody2;
  int Count() const { return int(fItems.size()); }
  TCustomCollisionPair& Items(int i) const { return *fItems.at(size_t(i)); }
  // Update the pair of these two features, or make it.
  void AddVertexEdgePair(PBallastOriVertex Edge, PBallastOriVertex Vertex);
  void AddCircleCirclePair(TCircle* C1, TCircle* C2);
  void AddEdgeCirclePair(PBallastOriVertex Edge, TCircle* C);
  void AddVertexCirclePair(PBallastOriVertex Vertex, TCircle* C);
  void Reset();
  // Deletes (and frees) pair i.
  void Delete(int i) { fItems.erase(fItems.begin() + i); }

 private:
  TCustomCollisionPair* Find(TCollisionPairType Type, const void* A, const void* B) const;
  const TBallastParameters& fBallast;
  std::vector<std::unique_ptr<TCustomCollisionPair>> fItems;
};

}  // namespace zq::modules::ballast
