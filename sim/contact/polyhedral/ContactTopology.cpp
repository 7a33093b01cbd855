#include "sim/contact/polyhedral/ContactTopology.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

#include "sim/contact/polyhedral/ObjectPools.h"

namespace zq::sim::polyhedral {

using numerics::TVector3;

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// Memory of 2 MiB and more, aligned to and asking for huge pages.
void* AllocateHugePages(size_t Size) {
  void* p = std::aligned_alloc(HugePage, Size);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, Size, MADV_HUGEPAGE);
#endif
  return p;
}

// Free lists by size (in units of Unit bytes, blocks aligned to Unit);
// blocks are never given back. A fresh block's objects are handed out in
// address order, so that objects made one after the other lie one after
// the other.
// Blocks are cut one after another from chunks that double in size up to
// 32 MiB, so that a large mesh's corners, edges and faces lie together in
// memory; chunks of 2 MiB and more ask for huge pages, so that a pass over
// a mesh of 100 000 faces (some 75 MB of objects) does not miss the
// address cache at every few objects.
// With more than one kind, each kind has free lists of its own (the chunks
// are shared).
template <size_t ClassCount, size_t UnitBytes, size_t KindCount = 1>
struct TBlockHeap {
  static constexpr size_t Unit = UnitBytes, Classes = ClassCount, Kinds = KindCount;
  static constexpr size_t FirstChunk = size_t(64) << 10, LastChunk = size_t(32) << 20;
  std::vector<void*> Free[Kinds][Classes];
  unsigned char* Next = nullptr;
  unsigned char* End = nullptr;
  size_t ChunkSize = FirstChunk;

  // An empty request takes the smallest class, so that no two objects share
  // an address.
  static size_t SizeClass(size_t Size) { return std::max<size_t>(1, (Size + Unit - 1) / Unit); }

  void* Allocate(size_t Size, size_t PerBlock, size_t Kind = 0) {
    const size_t c = SizeClass(Size);
    if (c >= Classes) return ::operator new(Size);
    std::vector<void*>& free = Free[Kind][c];
    const size_t bytes = c * Unit;
    if (free.empty()) {
      // Fresh blocks are not cleared: every object is constructed in place.
      unsigned char* block = TakeBlock(bytes * PerBlock + Unit);
      block += (Unit - uintptr_t(block) % Unit) % Unit;
      for (size_t k = PerBlock; k-- > 0;) free.push_back(block + k * bytes);
    }
    void* p = free.back();
    free.pop_back();
    // The object that a request a few later of this size takes is fetched
    // now, so that its construction does not wait for memory.
    // The free list itself, read from its end, is fetched further ahead.
    constexpr size_t Ahead = 8, ListAhead = 64;
    if (free.size() >= Ahead) {
      const auto* next = static_cast<const unsigned char*>(free[free.size() - Ahead]);
      for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(next + at, 1);
      if (free.size() >= ListAhead) __builtin_prefetch(&free[free.size() - ListAhead]);
    }
    return p;
  }

  void Release(void* Object, size_t Size, size_t Kind = 0) {
    if (!Object) return;
    const size_t c = SizeClass(Size);
    if (c >= Classes) {
      ::operator delete(Object);
      return;
    }
    Free[Kind][c].push_back(Object);
  }

 private:
  unsigned char* TakeBlock(size_t Bytes) {
    if (size_t(End - Next) < Bytes) NewChunk(Bytes);
    unsigned char* p = Next;
    Next += Bytes;
    return p;
  }

  void NewChunk(size_t Bytes) {
    size_t size = ChunkSize;
    while (size < Bytes) size *= 2;
    ChunkSize = std::min(size * 2, LastChunk);
    unsigned char* chunk;
    if (size >= HugePage) {
      size = (size + HugePage - 1) / HugePage * HugePage;
      chunk = static_cast<unsigned char*>(AllocateHugePages(size));
    } else {
      chunk = static_cast<unsigned char*>(std::malloc(size));
      if (!chunk) throw std::bad_alloc();
    }
    Next = chunk;
    End = chunk + size;
  }
};

// Made at a thread's first use and kept to the end of the process, so that
// objects freed late (pooled edges at unload) still find their lists.
using TTopologyHeap = TBlockHeap<64, 16, 4>;
TTopologyHeap& TopologyHeap() {
  thread_local TTopologyHeap* heap = new TTopologyHeap();
  return *heap;
}
constexpr size_t TopologyObjectsPerBlock = 256;

// The scratch blocks given back, for the next build to take again (at most
// Kept of them; the smallest goes when one more comes back).
struct TScratchCache {
  static constexpr size_t Least = size_t(256) << 10, Kept = 12;
  std::vector<std::pair<void*, size_t>> Blocks;
  ~TScratchCache() {
    for (auto& b : Blocks) std::free(b.first);
  }
};
TScratchCache& Scratch() {
  thread_local TScratchCache cache;
  return cache;
}
size_t ScratchBlockSize(size_t Size) { return (Size + HugePage - 1) / HugePage * HugePage; }

// The objects the far phase visits have a heap of their own, with classes
// up to 2 KiB (a box shell) and blocks of about 64 KiB: the objects of the
// sets made one after the other then lie one after the other, kind by kind,
// and are not scattered between the meshes and lists built beside them.
// Each starts a cache line, so that an object takes no more lines than its
// size needs.
using TFarPhaseHeap = TBlockHeap<33, 64>;
TFarPhaseHeap& FarPhaseHeap() {
  thread_local TFarPhaseHeap* heap = new TFarPhaseHeap();
  return *heap;
}
size_t FarPhaseObjectsPerBlock(size_t Size) {
  return std::max<size_t>(8, (size_t(64) << 10) / (TFarPhaseHeap::SizeClass(Size) * TFarPhaseHeap::Unit));
}

}  // namespace

void* AllocateTopologyObject(size_t Size, TTopologyMemory Kind) {
  return TopologyHeap().Allocate(Size, TopologyObjectsPerBlock, size_t(Kind));
}

void ReleaseTopologyObject(void* Object, size_t Size, TTopologyMemory Kind) {
  TopologyHeap().Release(Object, Size, size_t(Kind));
}

void* AllocateFarPhaseObject(size_t Size) { return FarPhaseHeap().Allocate(Size, FarPhaseObjectsPerBlock(Size)); }

void ReleaseFarPhaseObject(void* Object, size_t Size) { FarPhaseHeap().Release(Object, Size); }

void* AllocateScratch(size_t Size) {
  if (Size < TScratchCache::Least) return ::operator new(Size);
  const size_t size = ScratchBlockSize(Size);
  auto& blocks = Scratch().Blocks;
  // The smallest block kept that is large enough.
  size_t best = blocks.size();
  for (size_t k = 0; k < blocks.size(); ++k)
    if (blocks[k].second >= size && (best == blocks.size() || blocks[k].second < blocks[best].second)) best = k;
  if (best == blocks.size()) return AllocateHugePages(size);
  void* p = blocks[best].first;
  blocks.erase(blocks.begin() + std::ptrdiff_t(best));
  return p;
}

void ReleaseScratch(void* Memory, size_t Size) {
  if (!Memory) return;
  if (Size < TScratchCache::Least) {
    ::operator delete(Memory);
    return;
  }
  auto& blocks = Scratch().Blocks;
  // Kept as large as this request: never more than the block is.
  blocks.emplace_back(Memory, ScratchBlockSize(Size));
  if (blocks.size() > TScratchCache::Kept) {
    auto smallest = std::min_element(blocks.begin(), blocks.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::free(smallest->first);
    blocks.erase(smallest);
  }
}

// ---- TCustomVertex

void TCustomVertex::Assign(const TCustomVertex& aVertex) {
  Point = aVertex.Point;
  PointBodyCS = aVertex.PointBodyCS;
  Point0 = aVertex.Point0;
  ExternalNormalBisectrix = aVertex.ExternalNormalBisectrix;
  ExternalNormalBisectrixBodyCS = aVertex.ExternalNormalBisectrixBodyCS;
  ExternalNormalBisectrix0 = aVertex.ExternalNormalBisectrix0;
}

void TCustomVertex::is_0() {
  Point = PointBodyCS = Point0 = TVector3(0.0);
  ExternalNormalBisectrix = ExternalNormalBisectrixBodyCS = ExternalNormalBisectrix0 = TVector3(0.0);
}

// ---- TCustomEdge

TCustomEdge::~TCustomEdge() {
  if (!fShouldDestroyVertices) return;
  if (VertexPool) {
    VertexPool->ReleaseItem(Vertex1);
    VertexPool->ReleaseItem(Vertex2);
  } else {
    delete Vertex1;
    delete Vertex2;
  }
}

void TCustomEdge::Assign(const TCustomEdge& aEdge) {
  Vertex1 = aEdge.Vertex1;
  Vertex2 = aEdge.Vertex2;
  Direction = aEdge.Direction;
  DirectionBodyCS = aEdge.DirectionBodyCS;
  Direction0 = aEdge.Direction0;
  ClippedFrom = aEdge.ClippedFrom;
  t1 = aEdge.t1;
  t2 = aEdge.t2;
}

void TCustomEdge::CalculateDirection() {
  Direction = Vertex2->Point - Vertex1->Point;
  Direction0 = Vertex2->Point0 - Vertex1->Point0;
}

TVector3 TCustomEdge::GetPointByParameter(double at) const {
  return Vertex1->Point + (Vertex2->Point - Vertex1->Point) * at;
}

TVector3 TCustomEdge::GetPointByParameter0(double at) const {
  return Vertex1->Point0 + (Vertex2->Point0 - Vertex1->Point0) * at;
}

void TCustomEdge::SetNewVertices(const TVector3& aVertex1, const TVector3& aVertex2) {
  auto take = [] { return VertexPool ? VertexPool->Get<TCustomVertex>() : new TCustomVertex(); };
  if (!Vertex1) Vertex1 = take();
  if (!Vertex2) Vertex2 = take();
  Vertex1->Point = aVertex1;
  Vertex2->Point = aVertex2;
  Direction = aVertex2 - aVertex1;
  fShouldDestroyVertices = true;
}

bool TCustomEdge::HasCommonVertexWith(const TCustomEdge* aEdge, TVertexIndex aVertexIndex) const {
  switch (aVertexIndex) {
    case viFirst:
      return aEdge->HasReferencesTo(Vertex1);
    case viSecond:
      return aEdge->HasReferencesTo(Vertex2);
    default:
      return aEdge->HasReferencesTo(Vertex1) || aEdge->HasReferencesTo(Vertex2);
  }
}

bool TCustomEdge::ShouldBeCut() const {
  const double d1 = Vertex1->SignedDistance, d2 = Vertex2->SignedDistance;
  return std::fabs(d1) > CoincidenceTolerance && std::fabs(d2) > CoincidenceTolerance && d1 * d2 < 0;
}

double TCustomEdge::GetTAtCutPosition() const {
  const double d1 = std::fabs(Vertex1->SignedDistance), d2 = std::fabs(Vertex2->SignedDistance);
  return d1 / (d1 + d2);
}

double TCustomEdge::DistanceSign() const {
  return std::fabs(Vertex1->SignedDistance) > CoincidenceTolerance ? Vertex1->SignedDistance
                                                                   : Vertex2->SignedDistance;
}

bool TCustomEdge::is_O_ERROR_TOLERANCE() const {
  return std::fabs(Vertex1->SignedDistance) <= CoincidenceTolerance &&
         std::fabs(Vertex2->SignedDistance) <= CoincidenceTolerance;
}

TCustomVertex* TCustomEdge::GetCommonVertexWith(const TCustomEdge* aEdge) const {
  if (aEdge->HasReferencesTo(Vertex1)) return Vertex1;
  if (aEdge->HasReferencesTo(Vertex2)) return Vertex2;
  return nullptr;
}

TCustomVertex* TCustomEdge::GetNonCommonVertexWith(const TCustomEdge* aEdge) const {
  return GetCommonVertexWith(aEdge) == Vertex1 ? Vertex2 : Vertex1;
}

TCustomFace* TCustomEdge::GetAdjacentFaceTo(const TCustomFace* aFace) const {
  if (!aFace) return nullptr;
  return aFace == Face1 ? Face2 : Face1;
}

// ---- TCustomFace

double TCustomFace::PerpendicularLength(const TVector3& aPoint0) const {
  if (Vertices.empty()) return 0;
  return (aPoint0 - Vertices[0]->Point0) * Normal0;
}

TVector3 TCustomFace::GetAnyNormal() const {
  const size_t n = Edges.size();
  TVector3 N(0.0);
  for (size_t i = 1; i <= n; ++i) {
    N = Edges[i - 1]->Direction.x(Edges[i % n]->Direction);
    if (N.abs() >= DegenerateCrossTolerance) break;
  }
  const double l = N.abs();
  return l == 0 ? N : N / l;
}

TDistanceSign TCustomFace::GetDistanceSign() const {
  bool on = false, below = false, above = false;
  for (const TCustomVertex* v : Vertices) {
    if (std::fabs(v->SignedDistance) < CoincidenceTolerance) on = true;
    else if (v->SignedDistance < 0) below = true;
    else above = true;
  }
  if (on && !below && !above) return dsZero;
  if (below && above) return dsNotDefined;
  return below ? dsNegative : dsPositive;
}

TCutFaceState TCustomFace::GetCutState(int& aCutIndex1, int& aCutIndex2) const {
  aCutIndex1 = aCutIndex2 = -1;
  int cuts = 0;
  for (size_t k = 0; k < Edges.size(); ++k)
    if (Edges[k]->ShouldBeCut()) (cuts++ == 0 ? aCutIndex1 : aCutIndex2) = int(k);
  if (cuts == 0) {
    int ons = 0;
    for (size_t k = 0; k < Vertices.size(); ++k)
      if (std::fabs(Vertices[k]->SignedDistance) < CoincidenceTolerance) (ons++ == 0 ? aCutIndex1 : aCutIndex2) = int(k);
    return cfTwoVertices;
  }
  if (cuts >= 2) return cfTwoEdges;
  for (size_t k = 0; k < Vertices.size(); ++k)
    if (std::fabs(Vertices[k]->SignedDistance) < CoincidenceTolerance) {
      aCutIndex2 = int(k);
      break;
    }
  return cfEdgeAndVertex;
}

bool TCustomFace::ContainPoint(const TVector3& aPoint0) const {
  const size_t n = std::min(Edges.size(), Vertices.size());
  if (n == 0) return false;
  size_t k = 0;
  TVector3 R(0.0);
  for (; k < n; ++k) {
    R = Edges[k]->Direction0.x(aPoint0 - Vertices[k]->Point0);
    if (R.abs() > DegenerateCrossTolerance) break;
  }
  if (k == n) k = n - 1;
  for (size_t i = k + 1; i < n; ++i)
    if (Edges[i]->Direction0.x(aPoint0 - Vertices[i]->Point0) * R < 0) return false;
  return true;
}

bool TCustomFace::HasAdjacentEdgeWith(const TCustomFace* aFace) const {
  for (const TCustomEdge* e : Edges)
    if (aFace->HasReferenceTo(e)) return true;
  return false;
}

bool TCustomFace::HasReferenceTo(const TCustomEdge* aEdge) const {
  for (const TCustomEdge* e : Edges)
    if (e == aEdge) return true;
  return false;
}

bool TCustomFace::HasVertex(const TCustomVertex* aVertex) const {
  for (const TCustomVertex* v : Vertices)
    if (v == aVertex) return true;
  return false;
}

void TCustomFace::Mark(int aTag) {
  // A stack of faces still to spread from: a body of many faces cannot run
  // the thread's stack out.
  Tag = aTag;
  if (aTag == 0) return;  // 0 is no mark: nothing to spread
  std::vector<TCustomFace*> pending{this};
  while (!pending.empty()) {
    TCustomFace* f = pending.back();
    pending.pop_back();
    for (TCustomEdge* e : f->Edges) {
      TCustomFace* g = e->GetAdjacentFaceTo(f);
      if (g && g->Tag == 0) {
        g->Tag = aTag;
        pending.push_back(g);
      }
    }
  }
}

void TCustomFace::AddReferenceToOwnEdges() {
  for (TCustomEdge* e : Edges) (e->Face1 ? e->Face2 : e->Face1) = this;
}

void TCustomFace::AddVerticesFromOwnEdges() {
  const size_t n = Edges.size();
  for (size_t i = 0; i < n; ++i) Vertices.push_back(Edges[i]->GetNonCommonVertexWith(Edges[(i + 1) % n]));
}

}  // namespace zq::sim::polyhedral
