#pragma once
// The polyhedral 3D contact engine's base: the primitive sets that take
// part, the settings of every pair of sets with the global contact
// parameters, the stiffness and damping a pair's parameters give, and the
// far phase that collects the pairs of primitives whose bounding shells
// meet, with their relative pose, in the far heap.
//
// The far phase finds its candidates with a uniform grid over the bounding
// spheres (sets first, then the primitives of each pair of sets that
// meet), runs the shell tests on them and emits the pairs in the order of
// the all-pairs scan: pairs of sets in lexicographic order, within a pair
// the primitives of the first set major and of the second minor. The
// candidate pairs of sets are found with a margin and kept from pass to
// pass while the bodies stay within it, as they do from one force
// evaluation to the next. The scan itself stays available
// (DoFarContactAllPairs) as the reference.

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"

namespace zq::model {
class TBody;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::sim {
class TSimContPlanePoint;
}

namespace zq::sim::polyhedral {

class TCustom3DContactForces;

// The contact parameters of a pair (or the global ones).
struct T3DContactParameters {
  double Beta = 0.3;   // damping ratio
  double F = 0.25;     // friction coefficient
  double F0 = 0.3;     // friction coefficient at rest
  double k_Hz = 100;   // contact frequency in Hz
};

// All four fields equal (exact comparison).
bool SameContactParameters(const T3DContactParameters& A, const T3DContactParameters& B);

enum TIncidenceMatrixMode : int { imAllToAll = 0, imManualSettings = 1 };

// The mass a pair's contact acts on: of two general sets the smaller mass
// (the other when one of them is 0); otherwise the general set's mass.
double EffectiveContactMass(bool General1, double M1, bool General2, double M2);
// k = (2 pi k_Hz)^2 m, c = 2 Beta sqrt(k m).
void ContactStiffnessAndDamping(const T3DContactParameters& P, double Mass, double& Stiffness, double& Damping);

// The engine's contacts in a run: registered with the element-wise solver's
// model when the run computes its forces in parallel and that model exists,
// else in the points-plane list of subsystem 1 (from which the solver's
// model, when it is made later, takes them like every other points-plane
// contact).
void RegisterPointContact(TSimContPlanePoint* Contact);
// Takes the contact out of where it was registered, without freeing it;
// false when it was registered nowhere.
bool UnregisterPointContact(TSimContPlanePoint* Contact);

// The settings of one unordered pair of sets.
class T3DContactSettings : public TObject {
  ZQ_CLASS(T3DContactSettings, TObject)
 public:
  T3DContactSettings(TCustom3DContactForces* aEngine, TCustomContactPrimitives* aPrimitives1,
                     TCustomContactPrimitives* aPrimitives2);
  // In contact: always with all pairs in contact, else the pair's own flag.
  bool Active() const;
  // The global parameters with all pairs in contact or when the pair uses
  // them; else its own.
  const T3DContactParameters* Parameters() const;
  bool UseDefaultValues() const { return fUseDefaultValues; }
  void SetUseDefaultValues(bool Value) { fUseDefaultValues = Value; }
  double GetEffectiveMass() const;
  void GetContactStiffnessAndDamping(double& Stiffness, double& Damping) const;
  void Assign(const T3DContactSettings& aSettings);
  // The texts of the pair's row in the settings window: the sub-items
  // (text 109 and "-" four times when the pair uses the global parameters,
  // else text 110 and k_Hz, Beta, F0, F) and the row's check mark (the
  // pair's own activity).
  struct TListItemTexts {
    std::vector<std::string> SubItems;
    bool Checked = true;
  };
  TListItemTexts InitListItem() const;

  bool fUseDefaultValues = true;
  bool fLocalActive = true;
  T3DContactParameters fLocalParameters;
  TCustomContactPrimitives* Primitives1 = nullptr;  // not owned
  TCustomContactPrimitives* Primitives2 = nullptr;  // not owned
  TCustom3DContactForces* Engine = nullptr;         // not owned
};

// One far pair: the two primitives and the pose of the second set's body
// relative to the first's (origin difference, A2 A1^T).
struct TFarContactHeapElement {
  TCustomContactPrimitive* Primitive1 = nullptr;
  TCustomContactPrimitive* Primitive2 = nullptr;
  numerics::TVector3 Rij{0.0};
  numerics::TMatrix3 Aij = numerics::TMatrix3(0.0);
};

// Places by unordered pair of primitives (the first place given for a
// pair is kept), for the look-ups of the pairs' records that every pass
// makes once per pair: found in constant time, not by a scan of the list.
// Emptying it costs nothing, and once its table has grown it allocates
// nothing.
class TPrimitivePairIndex {
 public:
  void Clear();
  // Place for the pair (A, B) or (B, A) unless that pair has one.
  void Add(const void* A, const void* B, int Place);
  // The place of the pair in either order; -1 when none.
  int Find(const void* A, const void* B) const;

 private:
  struct TSlot {
    uintptr_t Lo = 0, Hi = 0;
    int Place = -1;
    uint32_t Stamp = 0;  // the slot holds a pair when it is the index's stamp
  };
  size_t SlotOf(uintptr_t Lo, uintptr_t Hi) const;
  std::vector<TSlot> fSlots;
  uint32_t fStamp = 1;
  size_t fCount = 0;
};

// The far pairs of a pass; its storage stays when it is emptied.
class TFarContactHeap {
 public:
  explicit TFarContactHeap(int aCapacity = 20) { fArray.reserve(size_t(aCapacity)); }
  int Length() const { return fLength; }
  void SetLength(int Value);
  TFarContactHeapElement* GetItem(int Index) { return &fArray[size_t(Index)]; }
  TFarContactHeapElement* Last() { return fLength > 0 ? &fArray[size_t(fLength - 1)] : nullptr; }
  // Appends a cleared record and returns it.
  TFarContactHeapElement* Append();
  // Appends the record of p and q with that pose.
  void Append(TCustomContactPrimitive* p, TCustomContactPrimitive* q, const numerics::TVector3& Rij,
              const numerics::TMatrix3& Aij);
  // The first record of the two primitives in either order; null when none.
  // Records are indexed by their primitives as they stand when this is
  // asked (those appended since the last call are taken in then): their
  // primitives are not changed once set.
  TFarContactHeapElement* FindByPrimitive(const TCustomContactPrimitive* A, const TCustomContactPrimitive* B);

 private:
  std::vector<TFarContactHeapElement> fArray;
  int fLength = 0;
  TPrimitivePairIndex fIndex;
  int fIndexed = 0;  // the records [0, fIndexed) are in the index
};

// One bounding sphere of the broad phase.
struct TBroadSphere {
  numerics::TVector3 Center{0.0};
  double R = 0;
};

// The pairs (i, j), i < j, of spheres whose boxes overlap, in lexicographic
// order: every pair of spheres that meet is among them. With SplitAt > 0
// only pairs across the split (i < SplitAt <= j) are given. Margin (0 or
// more) grows every box by that much on each side. The work vectors keep
// their storage from call to call.
class TBroadPhase {
 public:
  void Pairs(const std::vector<TBroadSphere>& Spheres, int SplitAt, std::vector<std::pair<int, int>>& Result,
             double Margin = 0);

 private:
  // A cell covered by a sphere: the cell's key and the sphere's place
  // among the spheres that go into cells.
  struct TCell {
    uint64_t Key;
    int Item;
  };
  // The cells a sphere covers along each axis, lo to hi.
  struct TRange {
    int64_t Lo[3], Hi[3];
  };
  std::vector<TCell> fGrouped;
  std::vector<TRange> fRanges;
  std::vector<int> fLarge, fSmall, fGroupStart, fGroupFill;
  std::vector<double> fRadii, fOrderedCoords;
  std::vector<std::pair<int, int>> fOrdered;
};

// The same pairs (SplitAt 0) over spheres that move little from one call
// to the next, as the bodies of a run do from one force evaluation to the
// next. The candidates are found with every box grown by a margin (a
// quarter of the typical radius) and kept; while no centre has moved by
// more than a quarter of the margin along any axis since, and no radius
// has changed, the pairs are the candidates whose boxes overlap now, and
// the grid is not built again. The margin covers the rounding of both
// tests many times over, so the pairs are exactly those of TBroadPhase.
class TCoherentBroadPhase {
 public:
  void Pairs(const std::vector<TBroadSphere>& Spheres, std::vector<std::pair<int, int>>& Result);
  // The candidates are found anew on the next call.
  void Forget() { fValid = false; }
  // The times the candidates were found anew.
  int Builds() const { return fBuilds; }
  // The kept candidates (valid while Valid, over Size spheres) and the
  // tests of the next call: sphere k still within reach of the place it
  // had, and the boxes of a candidate overlapping.
  bool Valid() const { return fValid; }
  int Size() const { return int(fBuiltAt.size()); }
  const std::vector<std::pair<int, int>>& Candidates() const { return fCandidates; }
  bool Holds(int k, const TBroadSphere& Sphere) const;
  bool Overlap(int a, int b, const std::vector<TBroadSphere>& Spheres) const;

 private:
  TBroadPhase fGrid;
  std::vector<TBroadSphere> fBuiltAt;
  std::vector<double> fRadii, fOrder;  // widened, as the grid takes them
  std::vector<std::pair<int, int>> fCandidates;
  double fReach = 0;  // the distance a centre may move along an axis
  bool fValid = false;
  int fBuilds = 0;
};

class TCustom3DContactForces : public TCustomContactObject {
  ZQ_CLASS(TCustom3DContactForces, TCustomContactObject)
 public:
  TCustom3DContactForces();
  ~TCustom3DContactForces() override;

  // ---- the pass
  // The far heap of the pass. Every set is brought to its body's pose as
  // UpdatePrimitivesForFarContact does, in one of two ways. While the
  // candidate pairs of sets kept from an earlier pass still hold (no body
  // moved out of its margin, the same sets) and all pairs are in contact,
  // each set is brought to its pose when a pair first needs it and all the
  // pass does with it follows at once; otherwise the pose and the set's
  // own sphere of all sets first (the broad phase reads the spheres from
  // an array), the primitives of a set just before its first pair of sets
  // that meet (the rest after the pairs).
  virtual void DoFarContact();
  virtual void DoFarContactPair(TCustomContactPrimitives* S1, TCustomContactPrimitives* S2);
  // The same two loops over every pair of sets and of primitives, as the
  // reference of the broad phase.
  void DoFarContactAllPairs();
  virtual void DoNearContact() = 0;
  virtual void ApplyContactForces() = 0;
  virtual bool NeedNearContactUpdate(TFarContactHeapElement* aElement) { return true; }
  virtual void DoSimulationStops() {}
  // Every set to its body's pose.
  virtual void UpdatePrimitivesForFarContact();
  virtual bool ArePrimitivesInContact(TCustomContactPrimitives* S1, TCustomContactPrimitives* S2) = 0;
  // Far, near, forces when not empty and active.
  virtual void Compute();
  virtual void DoSingleStepEnd() = 0;

  // ---- lifecycle
  // Defaults back; the sets of every body with a contact graphic object of
  // the model and the pair settings.
  virtual void Init(model::TZQCustomObject* aModel);
  // At a run's start: every set's geometry.
  virtual void ReInit();
  void DoCloseModel();
  void DoFirstTimeDisabling();
  void SetDefaultParameters();

  // ---- queries
  TCustomContactPrimitives* GetPrimitive(int Index) const { return fPrimitives.Get(Index); }
  int IndexOf(const TCustomContactPrimitives* aSet) const { return fPrimitives.IndexOf(aSet); }
  // Every pair of sets has its settings. A pair's settings object is made
  // the first time it is asked for (with the defaults: active, the global
  // parameters) and kept until the sets go, so that a model of thousands
  // of bodies holds settings only for the pairs that came near each other
  // or were set by hand.
  // Pair Index in the order (0, 1), (0, 2), ..., (1, 2), ...; null outside.
  T3DContactSettings* GetSettings(int Index) const;
  T3DContactSettings* GetSettingsByPrimitives(const TCustomContactPrimitives* A,
                                              const TCustomContactPrimitives* B) const;
  T3DContactSettings* GetSettingsByBodies(const model::TBody* A, const model::TBody* B) const;
  T3DContactSettings* GetSettingsByPrimitiveIndices(int A, int B) const;
  int Count() const { return fPrimitives.Count(); }
  bool Empty() const { return Count() < 2; }
  // The pairs of sets: n (n - 1) / 2.
  int64_t SettingCount() const { return int64_t(Count()) * (Count() - 1) / 2; }
  // The settings objects made so far.
  int MadeSettingCount() const { return fManualSettings.Count(); }
  // Settings object Index of those made so far, in the order made.
  T3DContactSettings* MadeSetting(int Index) const { return fManualSettings[Index]; }
  int ZSurfaceContactCount() const { return int(fSimContZPointList.size()); }
  TObject* ZSurfaceContact(int Index) const { return fSimContZPointList[size_t(Index)]; }
  TFarContactHeap& FarContactHeap() { return fFarContactHeap; }
  // The times the far phase found the candidate pairs of sets anew (it
  // keeps them while the bodies move little).
  int FarCandidateBuilds() const { return fSetBroad.Builds(); }
  // Adds a set built elsewhere (tests, tools) and gives it its index and
  // settings with every earlier set.
  void AddPrimitiveSet(TCustomContactPrimitives* aSet);

  bool Active = true;
  bool UseFirstFimeDisabling = false;
  double TParameter = 0.5;
  TIncidenceMatrixMode IncidenceMatrixMode = imAllToAll;
  T3DContactParameters Parameters;

 protected:
  void CreatePrimitiveSets(model::TZQCustomObject* aModel);
  // Drops every pair's settings (they are made again when asked for).
  void CreateManualSettings();
  // Every general set against every Z-surface set: a points-on-Z-surface
  // contact over the general set's vertices.
  void CreateZSurfaceContacts();
  void CreateZSurfaceContact(TCustomContactPrimitives* aZSurface, TCustomContactPrimitives* aGeneral);
  void RefreshZSurfaceContacts();
  // The parameters of Z-surface contact k from its setting.
  void SetZSurfaceParameters(int k, const T3DContactSettings& aSettings);
  // The simulation elements leave the run (and are freed), then their
  // input elements.
  void FreeZSurfaceContacts();
  // The pose of q's set's body relative to p's.
  static void RelativePose(const TCustomContactPrimitive* p, const TCustomContactPrimitive* q,
                           numerics::TVector3& Rij, numerics::TMatrix3& Aij);
  // The pose of body b relative to body a (null: the global frame).
  static void RelativePose(const TBodyPosition* a, const TBodyPosition* b, numerics::TVector3& Rij,
                           numerics::TMatrix3& Aij);

  numerics::TOOListOf<TCustomContactPrimitives> fPrimitives;
  TFarContactHeap fFarContactHeap{20};
  // The settings made so far, in the order made; and by pair of indices:
  // row A holds the pairs (A, B), A < B, by B.
  mutable numerics::TOOListOf<T3DContactSettings> fManualSettings;
  mutable std::vector<std::vector<std::pair<int, T3DContactSettings*>>> fSettingsOfSet;
  model::TZQCustomObject* fModel = nullptr;
  numerics::TOOList fContFrcZSurfaceList;
  std::vector<TObject*> fSimContZPointList;  // registered with the run

 private:
  // The settings of the pair (A, B), A < B, both valid indices, made when
  // missing. Hint: where in row A to look first; on return the place after
  // the pair's (pairs asked for in ascending B find theirs at once).
  T3DContactSettings* SettingsOfPair(int A, int B, size_t& Hint) const;

  // A set in the far phase's arrays.
  struct TFarSet {
    int Set = -1;        // index in the list
    int Key = -1;        // the set's own index when valid (as the look-up of its settings checks it), else -1
    bool Plain = false;  // its shells are one sphere: the sets' test is that of the spheres
  };
  TBroadPhase fBroad;
  TCoherentBroadPhase fSetBroad;
  // Per general set with primitives, from the last far update: its sphere
  // (centre in the global frame) and the above.
  std::vector<TBroadSphere> fSpheres, fPairSpheres;
  std::vector<TFarSet> fFarSets;
  // By set: its primitives are still to be brought to the pose.
  std::vector<char> fPrimitivesDue;
  // The pairs of sets whose primitives are to be tested, in their order.
  std::vector<std::pair<int, int>> fWork;
  // The pass over the kept candidates (DoCoherentFarContact): by set its
  // place among the spheres (-1: none); by sphere whether its set has its
  // pose; the pairs of sets that met, by their indices.
  std::vector<int> fSetSlot;
  std::vector<char> fPosed;
  std::vector<std::pair<int, int>> fMet;
  TFarSet FarSetOf(int i) const;
  TBroadSphere SphereOf(int i) const;
  // Set i's primitives to the pose, once per pass.
  void ReadyPrimitives(int i);
  // Whether the sets of spheres a and b meet (their shells).
  bool SetsMeet(int a, int b);
  // The pass when the sets and the candidates of the last one still hold;
  // false (and the pass to be done again) when not.
  bool DoCoherentFarContact();
  std::vector<std::pair<int, int>> fSetPairs, fPrimitivePairs;
};

}  // namespace zq::sim::polyhedral
