#pragma once
// The clipping near phase of the polyhedral 3D contact and its point
// forces.
//
// For every far pair of convex polyhedra (p, q) the edges of q are clipped
// against p and the edges of p against q; contact points go on the clipped
// segments (at the polyhedron vertices inside the other body, and along the
// segments about DeltaLength apart). Each point is a point of its own body
// pressing on the face of least penetration of the other polyhedron, turned
// into a one-point plane contact (TNumericContPlanePoint) between the two
// bodies with the pair's stiffness, damping and friction, registered in the
// point-set list of simulation subsystem 1.
//
// Points and their force objects are carried from one accepted step to the
// next while the clipped segments persist, so that a force keeps its
// friction state; new points appear only where a segment grows. A force
// object is at any time either registered and owned by exactly one contact
// point (shared, during a pass, with the copy carried into the next step),
// or idle in FreePointForces. Edges, vertices, contact points, point lists
// and near records are pooled: a steady contact allocates nothing.

#include <functional>
#include <string>
#include <vector>

#include "sim/contact/polyhedral/ContactForces3D.h"
#include "sim/contact/polyhedral/ObjectPools.h"

namespace zq::sim {
class TNumericContPlanePoint;
}

namespace zq::sim::polyhedral {

class T3DClippingForces;

enum TBodyIndex : int { bdFirst = 0, bdSecond = 1 };

class T3DContactPoint : public TObject {
  ZQ_CLASS(T3DContactPoint, TObject)
 public:
  T3DContactPoint() { ClearGeometry(); }
  ~T3DContactPoint() override { ExtractForce(); }

  // A new point of P against a face of Q: owner of a fresh or recycled
  // force object, registered at once.
  void Init(TCustomContactPrimitive* P, TCustomContactPrimitive* Q);
  // Carried over from m: the same place and face, sharing m's force
  // without owning it.
  void Assign(const T3DContactPoint& m);
  void InitForceWithGeometricalData();
  void InitForceGeometry();
  void UpdateForcePlane();
  // A copy takes over its force from the point it was copied from.
  void InitNonForceOwners();
  // An owned force leaves the solver for FreePointForces.
  void ExtractForce();
  bool CanGetExternalNormalBisectrix0() const;
  numerics::TVector3 GetExternalNormalBisectrix0() const;
  void SetFace(TCustomFace* aFace);
  void ClearGeometry();

  TCustomFace* fFace = nullptr;
  TCustomEdge* fEdge = nullptr;
  TCustomVertex* fVertex = nullptr;
  TCustomContactPrimitive* fPrimitiveWithPoint = nullptr;
  TCustomContactPrimitive* fPrimitiveWithPlane = nullptr;
  bool fNewlyCreated = true;
  bool fFaceChanged = false;
  T3DContactSettings* f3DContactSettings = nullptr;
  bool fForceOwner = true;
  T3DContactPoint* fOriginalContactPoint = nullptr;
  numerics::TVector3 Point{0.0}, Point0{0.0};
  double fT = 0;
  TNumericContPlanePoint* fSimContPlanePoint = nullptr;
};

// The points of one segment. Deleting a point (not extracting it) gives
// its force back when it owns one and returns the point to the pool.
class TContactPointsList {
 public:
  int Count() const { return int(fItems.size()); }
  T3DContactPoint* Get(int Index) const { return fItems[size_t(Index)]; }
  void Put(int Index, T3DContactPoint* Item) { fItems[size_t(Index)] = Item; }
  void Add(T3DContactPoint* Item) { fItems.push_back(Item); }
  T3DContactPoint* Last() const { return fItems.empty() ? nullptr : fItems.back(); }
  void Delete(int Index);
  void Clear();
  void ShiftAllRight(int aShift);
  int GetNonNilCount() const;
  // The smallest parameter of the points, 1 without any; the largest, 0.
  double Min_t() const;
  double Max_t() const;
  void Reserve(int n) { fItems.reserve(size_t(n)); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 private:
  void Release(T3DContactPoint* p);
  std::vector<T3DContactPoint*> fItems;
};

struct TPointsOnEdge {
  TCustomEdge* Edge = nullptr;
  double t_CentralPoint = 0;
  TContactPointsList* ContactPoints = nullptr;
};

// The entries of one side of a near record; clearing gives the point lists
// back (their points go to the pool) and keeps the storage.
class TPointsOnEdges {
 public:
  int Length() const { return int(fArray.size()); }
  TPointsOnEdge* GetItem(int Index) { return &fArray[size_t(Index)]; }
  TPointsOnEdge* Append();
  void RemoveLast();
  void Clear();
  ~TPointsOnEdges() { Clear(); }

 private:
  std::vector<TPointsOnEdge> fArray;
};

class T3DClippingHeapElement : public TObject {
  ZQ_CLASS(T3DClippingHeapElement, TObject)
 public:
  explicit T3DClippingHeapElement(T3DClippingForces* aEngine) : fEngine(aEngine) { Init(); }
  ~T3DClippingHeapElement() override;
  // Inactive, not copied, no primitives, no points, no segments.
  void Init();
  bool Active() const { return fActive; }
  // Enables or disables the forces of every point with it.
  void SetActive(bool Value);
  void ClearEdges();

  void CreateAllContactPoints();
  void UpdateAllContactPoints(T3DClippingHeapElement* O);
  void CreateNewContactPointsFor(TBodyIndex S, int aEdgeIndex);
  void UpdateContactPointsOnEdge(TBodyIndex S, TPointsOnEdge* N, TPointsOnEdge* M);
  void UpdateContactFaces();
  void UpdateContactForces();
  void DoVertexOptimization();
  void SetEnabledContactPoints(bool Value);
  void InitAllNonForceOwners();
  TPointsOnEdge* GetPointsOnEdgeByEdgeClippedFrom(TBodyIndex S, const TCustomEdge* aEdge);
  // All points of both sides.
  template <class F>
  void ForEachPoint(F&& Visit) {
    for (TPointsOnEdges* h : {&ContactPointHeap1, &ContactPointHeap2})
      for (int i = 0; i < h->Length(); ++i)
        if (TContactPointsList* l = h->GetItem(i)->ContactPoints)
          for (T3DContactPoint* p : *l)
            if (p) Visit(*p);
  }
  int PointCount();

  bool fCopied = false;
  TCustomContactPrimitive* Primitive1 = nullptr;
  TCustomContactPrimitive* Primitive2 = nullptr;
  TEdges Edges1, Edges2;
  TPointsOnEdges ContactPointHeap1, ContactPointHeap2;

 private:
  TEdges& EdgesOf(TBodyIndex S) { return S == bdFirst ? Edges1 : Edges2; }
  TPointsOnEdges& HeapOf(TBodyIndex S) { return S == bdFirst ? ContactPointHeap1 : ContactPointHeap2; }
  // A new point at parameter t of segment e's source edge.
  T3DContactPoint* NewPoint(TBodyIndex S, const TCustomEdge* e, double t);
  // The points of a segment with no more than the cap; warns once when
  // cut.
  int Capped(double n) const;

  T3DClippingForces* fEngine = nullptr;
  bool fActive = false;
};

class T3DClippingForces : public TCustom3DContactForces {
  ZQ_CLASS(T3DClippingForces, TCustom3DContactForces)
 public:
  // The most points one clipped segment takes.
  static constexpr int MaxPointsPerSegment = 1000;

  T3DClippingForces();
  ~T3DClippingForces() override;

  // Nothing at a model time of 0 or less.
  void Compute() override;
  void DoNearContact() override;
  void ApplyContactForces() override;
  bool NeedNearContactUpdate(TFarContactHeapElement* f) override;
  bool ArePrimitivesInContact(TCustomContactPrimitives* S1, TCustomContactPrimitives* S2) override;
  void DoSingleStepEnd() override;
  void DoSimulationStops() override;
  // "name 1 - name 2" of every pair of sets that touch now; optionally
  // switches them off.
  std::vector<std::string> GetContactedPairs(bool aTurnOffContacted);

  double DeltaLength() const { return fDeltaLength; }
  // Refuses a spacing that is not a positive number (warning once; the
  // current spacing stays).
  void SetDeltaLength(double Value);
  // Warns once that a segment took no more than MaxPointsPerSegment.
  void WarnPointCap();

  double NearContactOptLinearConstant = 5e-4;
  double NearContactOptAngularConstant = 2.5e-4;
  bool UseNearContactOptimization = false;
  bool UseGPU = false;
  bool UseVertexOptimization = true;
  // The model time the pass goes by; empty: the simulation model's (a test seam).
  std::function<double()> ModelTime;

  // ---- inspection
  int NearRecordCount() const { return int(fNearContactHeap.size()); }
  T3DClippingHeapElement* NearRecord(int i) const { return fNearContactHeap[size_t(i)]; }
  int PrevStepRecordCount() const { return int(fNearContactHeapPrevStep.size()); }
  T3DClippingHeapElement* PrevStepRecord(int i) const { return fNearContactHeapPrevStep[size_t(i)]; }
  int StorageCount() const { return int(fNearContactHeapStorage.size()); }

 private:
  using TNearList = std::vector<T3DClippingHeapElement*>;
  T3DClippingHeapElement* TakeHeapElement();
  // The record goes to the storage list, cleared.
  void Store(T3DClippingHeapElement* E);
  // Copied records leave the list; the others go to storage.
  void ClearNearList(TNearList& L);
  // The first record of the previous step's list for the two primitives in
  // either order; null when none. The list is indexed at the first
  // look-up after it changed (a step's end, a stop).
  T3DClippingHeapElement* PrevStepRecordOf(const TCustomContactPrimitive* A, const TCustomContactPrimitive* B);
  void StorePermanentFarPairs();

  double fDeltaLength = 0.05;
  bool fDeltaWarned = false, fCapWarned = false;
  TFarContactHeap fFarContactHeapCur{20}, fFarContactHeapPermanent{20};
  TNearList fNearContactHeap, fNearContactHeapPrevStep, fNearContactHeapStorage;
  TPrimitivePairIndex fPrevStepIndex;
  bool fPrevStepIndexed = false;
  TEdges fTestEdges;
};

// ---- the unit's globals: the engine, the idle forces and the pools

extern T3DClippingForces* Global3DContactForces;
extern std::vector<TNumericContPlanePoint*>* FreePointForces;
extern TStaticCollection* ContactPointPool;

// Makes the engine, the free list and the pools (edges, vertices, points)
// when missing; frees them.
void Init3DContactUnit();
void Free3DContactUnit();
// The engine's steps in a run: opening (Init), start and end, every force
// evaluation of tree 1, every accepted step, closing.
void Install3DContactInRuns();

// The number of force objects the engine has made, for checks of their
// reuse.
int CreatedPointForces();

}  // namespace zq::sim::polyhedral
