#pragma once
// The corners, edges and faces of the contact polyhedra. Each quantity is
// kept in up to three frames: no suffix for the polyhedron's own frame,
// BodyCS for the body frame, 0 for the global frame. Points closer than
// 1e-8 count as one and points within 1e-8 of a plane lie on it; cross
// products shorter than 1e-16 count as degenerate.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::sim::polyhedral {

class TCustomVertex;
class TCustomEdge;
class TCustomFace;

// What the near phase does at an edge end.
enum TContactPointAtVertex : int { cpCreate = 0, cpDoNotCreate = 1, cpDoNotCare = 2 };
// Which end of an edge a test concerns.
enum TVertexIndex : int { viFirst = 0, viSecond = 1, viAnyone = 2 };
// Where a face lies against a cutting plane.
enum TDistanceSign : int { dsPositive = 0, dsNegative = 1, dsZero = 2, dsNotDefined = 3 };
// How a cutting plane crosses a face.
enum TCutFaceState : int { cfTwoEdges = 0, cfEdgeAndVertex = 1, cfTwoVertices = 2 };

// References, not owned.
using TVertices = std::vector<TCustomVertex*>;
using TEdges = std::vector<TCustomEdge*>;
using TFaces = std::vector<TCustomFace*>;

constexpr double CoincidenceTolerance = 1e-8;

// The memory of corners, edges and faces: a large mesh makes hundreds of
// thousands of them at a time, so they come from blocks kept per thread
// and go back to a free list, not to the general heap.
// Each kind of object has free lists of its own, so that the objects of
// one kind made one after the other lie one after the other also where two
// kinds are about as large (a face and a corner).
enum class TTopologyMemory : int { Lists = 0, Vertices = 1, Edges = 2, Faces = 3 };
void* AllocateTopologyObject(size_t Size, TTopologyMemory Kind = TTopologyMemory::Lists);
void ReleaseTopologyObject(void* Object, size_t Size, TTopologyMemory Kind = TTopologyMemory::Lists);
#define ZQ_TOPOLOGY_ALLOCATION(Kind)                                                              \
  static void* operator new(size_t Size) { return AllocateTopologyObject(Size, TTopologyMemory::Kind); } \
  static void operator delete(void* Object, size_t Size) {                                       \
    ReleaseTopologyObject(Object, Size, TTopologyMemory::Kind);                                  \
  }

// An allocator of standard lists whose memory comes from Take and goes
// back to Give.
template <class T, void* (*Take)(size_t), void (*Give)(void*, size_t)>
struct TListAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TListAllocator<U, Take, Give>;
  };
  TListAllocator() = default;
  template <class U>
  TListAllocator(const TListAllocator<U, Take, Give>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TListAllocator<U, Take, Give>&) const {
    return true;
  }
};

// The corners and sides of a face: a list of up to N items keeps them in
// place, in the face, so that a face and its two lists are one allocation
// and lie in the same few cache lines; a longer list takes memory of its
// own from the topology heap (a large mesh makes hundreds of thousands of
// lists, which the general heap would free into scattered bins, merge and
// hand back to the system, to fault in again on the next build). The items
// are pointers or other plain values; the list offers the operations of a
// standard vector that the topology uses.
template <class T, size_t N>
class TTopologyList {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  TTopologyList() = default;
  TTopologyList(std::initializer_list<T> Items) { assign(Items.begin(), Items.end()); }
  TTopologyList(const TTopologyList& Other) { assign(Other.begin(), Other.end()); }
  TTopologyList(TTopologyList&& Other) noexcept { Take(Other); }
  TTopologyList& operator=(const TTopologyList& Other) {
    if (this != &Other) assign(Other.begin(), Other.end());
    return *this;
  }
  TTopologyList& operator=(TTopologyList&& Other) noexcept {
    if (this != &Other) {
      FreeHeap();
      Take(Other);
    }
    return *this;
  }
  // Writes nothing into the list: an object deleted with its lists is not
  // made dirty only to be written back to memory.
  ~TTopologyList() {
    if (OnHeap()) ReleaseTopologyObject(fHeap, fCapacity * sizeof(T));
  }

  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  size_t capacity() const { return fCapacity; }
  // Whether the items lie in memory of their own, and how many bytes that is.
  bool OnHeap() const { return fCapacity > N; }
  size_t HeapBytes() const { return OnHeap() ? fCapacity * sizeof(T) : 0; }

  T* data() { return OnHeap() ? fHeap : fItems; }
  const T* data() const { return OnHeap() ? fHeap : fItems; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[fSize - 1]; }
  const T& back() const { return data()[fSize - 1]; }
  T* begin() { return data(); }
  T* end() { return data() + fSize; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + fSize; }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }

  void clear() { fSize = 0; }
  void reserve(size_t n) {
    if (n > fCapacity) Grow(n);
  }
  void push_back(const T& Item) {
    const T copy = Item;  // the item may be one of the list's own
    if (fSize == fCapacity) Grow(size_t(fCapacity) * 2);
    data()[fSize++] = copy;
  }
  void emplace_back(const T& Item) { push_back(Item); }
  void pop_back() { --fSize; }
  // New items are value-initialised, or copies of Item.
  void resize(size_t n, const T& Item = T{}) {
    const T copy = Item;
    reserve(n);
    for (size_t i = fSize; i < n; ++i) data()[i] = copy;
    fSize = uint32_t(n);
  }
  template <class It>
  void assign(It First, It Last) {
    const size_t n = size_t(std::distance(First, Last));
    if (n > fCapacity) {
      // The source may lie in this list's own memory: a fresh block first.
      TTopologyList fresh;
      fresh.Grow(n);
      std::copy(First, Last, fresh.data());
      fresh.fSize = uint32_t(n);
      *this = std::move(fresh);
      return;
    }
    std::copy(First, Last, data());
    fSize = uint32_t(n);
  }
  void assign(size_t n, const T& Item) {
    clear();
    resize(n, Item);
  }
  T* insert(const T* At, const T& Item) {
    const size_t at = size_t(At - data());
    const T copy = Item;
    if (fSize == fCapacity) Grow(size_t(fCapacity) * 2);
    T* p = data();
    std::copy_backward(p + at, p + fSize, p + fSize + 1);
    p[at] = copy;
    ++fSize;
    return p + at;
  }
  template <class It>
  T* insert(const T* At, It First, It Last) {
    const size_t at = size_t(At - data());
    const TTopologyList items(First, Last);  // the source may be this list
    reserve(size_t(fSize) + items.size());
    T* p = data();
    std::copy_backward(p + at, p + fSize, p + fSize + items.size());
    std::copy(items.begin(), items.end(), p + at);
    fSize += uint32_t(items.size());
    return p + at;
  }
  T* erase(const T* At) { return erase(At, At + 1); }
  T* erase(const T* First, const T* Last) {
    T* p = data();
    const size_t from = size_t(First - p), to = size_t(Last - p);
    std::copy(p + to, p + fSize, p + from);
    fSize -= uint32_t(to - from);
    return p + from;
  }
  void swap(TTopologyList& Other) noexcept {
    TTopologyList t(std::move(Other));
    Other = std::move(*this);
    *this = std::move(t);
  }

  friend bool operator==(const TTopologyList& a, const TTopologyList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  template <class It>
  TTopologyList(It First, It Last) {
    assign(First, Last);
  }
  void Grow(size_t n) {
    n = std::max(n, size_t(2 * N));
    T* heap = static_cast<T*>(AllocateTopologyObject(n * sizeof(T)));
    std::copy(data(), data() + fSize, heap);
    FreeHeap();
    fHeap = heap;
    fCapacity = uint32_t(n);
  }
  void FreeHeap() {
    if (OnHeap()) ReleaseTopologyObject(fHeap, fCapacity * sizeof(T));
    fCapacity = N;
  }
  // Takes Other's items, leaving it empty.
  void Take(TTopologyList& Other) {
    fSize = Other.fSize;
    fCapacity = Other.fCapacity;
    if (Other.OnHeap()) fHeap = Other.fHeap;
    else std::copy(Other.fItems, Other.fItems + Other.fSize, fItems);
    Other.fSize = 0;
    Other.fCapacity = N;
  }

  uint32_t fSize = 0, fCapacity = N;
  union {
    T* fHeap;
    T fItems[N];
  };
};
// The memory of lists of any length, from the topology heap: the edges at
// an edge's end (a few, but up to every edge of a mesh at a pole).
inline void* TakeListMemory(size_t Size) { return AllocateTopologyObject(Size, TTopologyMemory::Lists); }
inline void GiveListMemory(void* Memory, size_t Size) { ReleaseTopologyObject(Memory, Size, TTopologyMemory::Lists); }
template <class T>
using TTopologyVector = std::vector<T, TListAllocator<T, TakeListMemory, GiveListMemory>>;
constexpr double DegenerateCrossTolerance = 1e-16;

// Memory for the large temporary tables of a build (point hashes, index
// lists): requests of 256 KiB and more are kept per thread from one build
// to the next, on huge pages, so that a large mesh's build neither faults
// its tables in afresh nor misses the address cache at every look-up in
// them. The memory is not cleared.
void* AllocateScratch(size_t Size);
void ReleaseScratch(void* Memory, size_t Size);
template <class T>
using TScratchList = std::vector<T, TListAllocator<T, AllocateScratch, ReleaseScratch>>;

class TCustomVertex : public TObject {
  ZQ_CLASS(TCustomVertex, TObject)
 public:
  ZQ_TOPOLOGY_ALLOCATION(Vertices)
  TCustomVertex() = default;
  // Copies the three points and the three bisectrices.
  virtual void Assign(const TCustomVertex& aVertex);
  // Zeroes the three points and the three bisectrices.
  void is_0();

  numerics::TVector3 Point{0.0}, PointBodyCS{0.0}, Point0{0.0};
  // The distance from the current cutting plane (convex decomposition).
  double SignedDistance = 0;
  // The outward unit direction at the corner.
  numerics::TVector3 ExternalNormalBisectrix{0.0}, ExternalNormalBisectrixBodyCS{0.0},
      ExternalNormalBisectrix0{0.0};
};

class TCustomEdge : public TObject {
  ZQ_CLASS(TCustomEdge, TObject)
 public:
  ZQ_TOPOLOGY_ALLOCATION(Edges)
  TCustomEdge() = default;
  // Gives the vertices back to VertexPool when it took them from there.
  ~TCustomEdge() override;
  // Copies the vertices, the three directions, ClippedFrom, t1 and t2.
  virtual void Assign(const TCustomEdge& aEdge);
  virtual void Refresh() { CalculateDirection(); }

  // Direction := Vertex2.Point - Vertex1.Point, Direction0 the same of Point0.
  void CalculateDirection();
  numerics::TVector3 GetPointByParameter(double at) const;
  numerics::TVector3 GetPointByParameter0(double at) const;
  // Sets the own-frame points of the two ends (taking missing vertices from
  // VertexPool, which the edge then gives back) and Direction.
  void SetNewVertices(const numerics::TVector3& aVertex1, const numerics::TVector3& aVertex2);
  bool HasCommonVertexWith(const TCustomEdge* aEdge, TVertexIndex aVertexIndex) const;
  bool HasReferencesTo(const TCustomVertex* aVertex) const { return aVertex == Vertex1 || aVertex == Vertex2; }
  bool HasBothFaces() const { return Face1 && Face2; }

  // ---- convex decomposition
  // Both ends farther than 1e-8 from the plane, on opposite sides.
  bool ShouldBeCut() const;
  // |d1| / (|d1| + |d2|): the crossing's parameter from Vertex1.
  double GetTAtCutPosition() const;
  // Vertex1's distance when it is off the plane, else Vertex2's.
  double DistanceSign() const;
  bool is_O_ERROR_TOLERANCE() const;
  TCustomVertex* GetCommonVertexWith(const TCustomEdge* aEdge) const;
  TCustomVertex* GetNonCommonVertexWith(const TCustomEdge* aEdge) const;
  TCustomFace* GetAdjacentFaceTo(const TCustomFace* aFace) const;

  bool fShouldDestroyVertices = false;
  TCustomVertex* Vertex1 = nullptr;
  TCustomVertex* Vertex2 = nullptr;
  numerics::TVector3 Direction{0.0}, DirectionBodyCS{0.0}, Direction0{0.0};
  // For a clipped edge: the edge it was cut from and the parameters of its
  // ends along that edge.
  TCustomEdge* ClippedFrom = nullptr;
  double t1 = 0, t2 = 0;
  int Tag = 0;
  bool Cut = false, Engaged = false;
  TCustomFace* Face1 = nullptr;
  TCustomFace* Face2 = nullptr;
  // The other edges that meet Vertex1, resp. Vertex2.
  TTopologyVector<TCustomEdge*> AdjacentEdges1, AdjacentEdges2;
  TContactPointAtVertex cpVertex1 = cpDoNotCare, cpVertex2 = cpDoNotCare;
};

// A planar convex face: Edges[k] joins Vertices[k] and Vertices[(k+1) mod n].
class TCustomFace : public TObject {
  ZQ_CLASS(TCustomFace, TObject)
 public:
  ZQ_TOPOLOGY_ALLOCATION(Faces)
  TCustomFace() = default;
  void AddVertex(TCustomVertex* aVertex) { Vertices.push_back(aVertex); }
  void AddEdge(TCustomEdge* aEdge) { Edges.push_back(aEdge); }
  // (aPoint0 - Vertices[0].Point0) . Normal0: positive outside.
  double PerpendicularLength(const numerics::TVector3& aPoint0) const;

  // ---- convex decomposition
  // The unit normal from the first non-degenerate pair of consecutive edge
  // directions.
  numerics::TVector3 GetAnyNormal() const;
  TDistanceSign GetDistanceSign() const;
  TCutFaceState GetCutState(int& aCutIndex1, int& aCutIndex2) const;
  // Whether a global point of the face's plane lies inside the face.
  bool ContainPoint(const numerics::TVector3& aPoint0) const;
  bool HasAdjacentEdgeWith(const TCustomFace* aFace) const;
  bool HasReferenceTo(const TCustomEdge* aEdge) const;
  bool HasVertex(const TCustomVertex* aVertex) const;
  // Tags this face and, without recursion, every face reached across its
  // edges that is still untagged.
  void Mark(int aTag);
  // The face becomes the missing face of each of its edges.
  void AddReferenceToOwnEdges();
  // For every edge i, the end of Edges[i] not shared with the next edge.
  void AddVerticesFromOwnEdges();

  // A triangle's three corners and sides lie in place.
  TTopologyList<TCustomVertex*, 3> Vertices;
  TTopologyList<TCustomEdge*, 3> Edges;
  numerics::TVector3 Normal{0.0}, NormalBodyCS{0.0}, Normal0{0.0};
  bool Cut = false, Zero = false;
  // The connected part of the face (0 unmarked); an integer, so a body of
  // any number of parts is told apart.
  int Tag = 0;
};

}  // namespace zq::sim::polyhedral
