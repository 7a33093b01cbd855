#pragma once
// The corners, edges and faces of the contact polyhedra. Each quantity is
// kept in up to three frames: no suffix for the polyhedron's own frame,
// BodyCS for the body frame, 0 for the global frame. Points closer than
// 1e-8 count as one and points within 1e-8 of a plane lie on it; cross
// products shorter than 1e-16 count as degenerate.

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
void* AllocateTopologyObject(size_t Size);
void ReleaseTopologyObject(void* Object, size_t Size);
#define ZQ_TOPOLOGY_ALLOCATION                                                                      \
  static void* operator new(size_t Size) { return AllocateTopologyObject(Size); }                   \
  static void operator delete(void* Object, size_t Size) { ReleaseTopologyObject(Object, Size); }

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

// The same memory for the short lists that every face and edge holds (its
// corners, its sides, the edges at its ends): a large mesh makes hundreds
// of thousands of them, which the general heap would free into scattered
// bins, merge and hand back to the system, to fault in again on the next
// build.
template <class T>
using TTopologyList = std::vector<T, TListAllocator<T, AllocateTopologyObject, ReleaseTopologyObject>>;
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
  ZQ_TOPOLOGY_ALLOCATION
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
  ZQ_TOPOLOGY_ALLOCATION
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
  TTopologyList<TCustomEdge*> AdjacentEdges1, AdjacentEdges2;
  TContactPointAtVertex cpVertex1 = cpDoNotCare, cpVertex2 = cpDoNotCare;
};

// A planar convex face: Edges[k] joins Vertices[k] and Vertices[(k+1) mod n].
class TCustomFace : public TObject {
  ZQ_CLASS(TCustomFace, TObject)
 public:
  ZQ_TOPOLOGY_ALLOCATION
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

  TTopologyList<TCustomVertex*> Vertices;
  TTopologyList<TCustomEdge*> Edges;
  numerics::TVector3 Normal{0.0}, NormalBodyCS{0.0}, Normal0{0.0};
  bool Cut = false, Zero = false;
  // The connected part of the face (0 unmarked); an integer, so a body of
  // any number of parts is told apart.
  int Tag = 0;
};

}  // namespace zq::sim::polyhedral
