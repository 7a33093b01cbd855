#pragma once
// Contact detection of the ballast layer, once per force evaluation:
// sweep and prune over the interval ends of every collision body on the two
// plane axes (kept sorted from pass to pass: the bodies move little, so an
// insertion sort puts the ends back in order in about linear time), the
// narrow phase by grain kinds on the polygons' vertex records, and the
// collision heap that keeps one pair list per pair of touching bodies.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/ballast/BallastParameters.h"
#include "modules/ballast/CollisionPairs.h"
#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

// One end of the interval of a body on one plane axis.
struct TBoundData {
  int32_t BodyIndex = 0;  // collision-body number
  int32_t index = 0;      // position in its sorted list
  bool IsBegin = true;
  bool OnX = true;               // first plane axis (else the second)
  TBoundData* alterb = nullptr;  // lower end on the other axis
  TBoundData* altere = nullptr;  // upper end on the other axis
  TBoundData* antialter = nullptr;
  double coord = 0;
};

// The four ends of one body, linked.
struct TBodyBounds {
  TBoundData xb, xe, yb, ye;
  explicit TBodyBounds(int32_t Body);
};

// The pairs of touching bodies. A pair of bodies has one cell, found in
// constant time and kept compact: whether they may touch follows from the
// body numbers (a particle must be one of them), and the pair list, while
// there is one, sits in a hash map. (The sweep meets every pair of bodies at
// most once per pass, so no "tested" mark is kept.)
class TCollisionHeap {
 public:
  TCollisionHeap(const TBallastParameters& Ballast, int32_t M);
  ~TCollisionHeap();
  TCollisionHeap(const TCollisionHeap&) = delete;
  TCollisionHeap& operator=(const TCollisionHeap&) = delete;

  int32_t NumOfParticles() const { return fM; }
  int64_t NumOfMayBeContact() const { return int64_t(fM) * (fM - 1) / 2; }
  int Count() const { return int(fItems.size()); }
  TCollisionPairList& Items(int i) const { return *fItems.at(size_t(i)); }

  bool Allowed(int32_t A, int32_t B) const;
  bool Exists(int32_t A, int32_t B) const { return fLists.count(Key(A, B)) != 0; }
  TCollisionPairList* PairList(int32_t A, int32_t B) const;

  // Frees every pair list (and its pairs).
  void Clear();
  // Every pair counts as not found.
  void Reset();
  void AddVertexEdgePair(PBallastOriVertex Edge, PBallastOriVertex Vertex);
  void AddCircleCirclePair(TCircle* A, TCircle* B);
  void AddEdgeCirclePair(PBallastOriVertex Edge, TCircle* C);
  void AddVertexCirclePair(PBallastOriVertex Vertex, TCircle* C);
  // Deletes the pairs not found in this pass, and the lists they empty.
  void RemoveNonUpdatedPair();

 private:
  TCollisionPairList* ListFor(int32_t A, int32_t B);
  uint64_t Key(int32_t A, int32_t B) const;
  const TBallastParameters& fBallast;
  int32_t fM;
  std::vector<std::unique_ptr<TCollisionPairList>> fItems;
  std::unordered_map<uint64_t, TCollisionPairList*> fLists;
};

class TCollisionHandler {
 public:
  // The grains and the bounds are given by AddBody, one body after the
  // other in collision-body order.
  TCollisionHandler(const TBallastParameters& Ballast, int32_t CollisionBodyCount);
  ~TCollisionHandler();

  // Adds the grain of the next collision body with its four interval ends.
  void AddBody(std::unique_ptr<TGrain> Grain);
  int GrainCount() const { return int(fGrains.size()); }
  TGrain& Grains(int i) const { return *fGrains.at(size_t(i)); }

  // One detection pass.
  void Refresh();
  // Called for every pair of bodies that reaches the narrow phase (0-based
  // grain indices, ip < jp), once per pass. A tap for the tests of the
  // sweep: a run needs nothing told of its candidates, so the program
  // leaves it empty.
  std::function<void(int ip, int jp)> OnCandidate;

  void CheckGrainsIntersection(int ip, int jp);
  void CheckCircles(int ip, int jp);
  void CheckPolygonAndCircle(int iPolygon, int iCircle);
  void CheckPolygons(int ip, int jp);

  // The particle file: a header line and per particle its sizes, area,
  // density and mass.
  void SaveParticleParameters(const std::string& FileName) const;

  TCollisionHeap CollisionHeap;
  double ComSquare = 0;
  const std::vector<TBoundData*>& xbe() const { return fxbe; }
  const std::vector<TBoundData*>& ybe() const { return fybe; }

 private:
  void RefreshCollisionHeap();
  void Sweep();
  bool OutsideSubsystem(const TGrain& G) const { return G.iBody > fBallast.SubsystemBodyCount(); }
  const TBallastParameters& fBallast;
  std::vector<std::unique_ptr<TGrain>> fGrains;
  std::vector<std::unique_ptr<TBodyBounds>> fBounds;
  std::vector<TBoundData*> fxbe, fybe;
  // Scratch of the polygon-polygon test.
  std::vector<PBallastOriVertex> VList, EList;
  std::vector<double> fDistances;
  // Scratch of the sweep: the bodies whose first-axis interval is open,
  // ordered by the position of their lower end in the second list (those
  // of long second-axis intervals apart).
  std::vector<std::pair<int32_t, int32_t>> fActive;
  std::vector<int32_t> fActiveLong;
  std::vector<int32_t> fSpans, fSpansSorted;
  // The candidate pairs of the pass (smaller body first), checked in body
  // order so that the narrow phase walks the grains' memory in order.
  std::vector<std::pair<int32_t, int32_t>> fCandidates;
};

// Whether a vertex of one polygon penetrates an edge of another (the edge
// record's Dist gets the signed distance).
bool VertexPenetratesEdge(TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& Axes);

}  // namespace zq::modules::ballast
