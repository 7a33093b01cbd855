/*
 * Keeps ready-made objects in a stack so that contact code can take and return them without a
 * fresh allocation each time. GetItem pops the last free item and makes a batch when none is left;
 * ReleaseItem pushes one back. FCount follows the number of free items, FCapacity sets the batch
 * size, and fRoom is the reserved length of the list. Two global pools, for corners and edges, are
 * built on this and live as long as the program unit.
 */
#include "sim/contact/polyhedral/ObjectPools.h"

#include <cmath>

#include "sim/contact/polyhedral/ContactTopology.h"

namespace zq::sim::polyhedral {

int TObjectListEx::GetNonNilCount() const {
  int n = 0;
  for (TObject* o : *this) n += o != nullptr;
  return n;
}

void TObjectListEx::ShiftAllRight(int aShift) {
  if (aShift <= 0) return;
  // Nulls are not reported, so inserting them moves the items without a
  // notification and without freeing anything.
  for (int k = 0; k < aShift; ++k) Insert(0, nullptr);
}

// ---- TStaticCollection

TStaticCollection::TStaticCollection(int aCapacity, TOnCreate aOnCreate, TOnDestroy aOnDestroy)
    : OnCreate(std::move(aOnCreate)), OnDestroy(std::move(aOnDestroy)) {
  FCapacity = aCapacity;
  fRoom = std::max(aCapacity, 0);
  FList.reserve(size_t(fRoom));
  MakeItems(aCapacity);
}

// Only items lying in the list are destroyed; those handed out remain with their holders.
TStaticCollection::~TStaticCollection() {
  for (void* p : FList) {
    if (!p) continue;
    if (OnDestroy) OnDestroy(p);
    else if (UseTObjectDestructor) delete static_cast<TObject*>(p);
  }
}

void TStaticCollection::MakeItems(int n) {
  for (int k = 0; k < n; ++k) Push(OnCreate());
}

void TStaticCollection::Push(void* aItem) {
  if (int(FList.size()) >= fRoom) {
    // The list is full: the room grows by one batch.
    FCapacity += int(std::floor(FCapacity * FFactor));
    // With FCapacity 50 and a factor of 0.5 the room becomes 75. The + 1 gives space even when the
    // batch rounds down to 0.
    fRoom = std::max(FCapacity, int(FList.size()) + 1);
    FList.reserve(size_t(fRoom));
  }
  FList.push_back(aItem);
  ++FCount;
}

void* TStaticCollection::GetItem() {
  std::unique_lock<std::mutex> lock(FLock, std::defer_lock);
  if (UseThreadSafety) lock.lock();
  if (FCount == 0) {
    const int n = int(std::floor(FCapacity * FFactor));
    if (fRoom < n) {
      fRoom = n;
      FList.reserve(size_t(n));
    }
    // This runs under the lock when UseThreadSafety is set, so OnCreate must not call back into
    // the same pool.
    MakeItems(n);
  }
  // The list is still empty when the batch size rounded down to 0.
  if (FList.empty()) return nullptr;
  void* p = FList.back();
  FList.pop_back();
  --FCount;
  return p;
}

void TStaticCollection::ReleaseItem(void* aItem) {
  if (!aItem) return;
  std::unique_lock<std::mutex> lock(FLock, std::defer_lock);
  if (UseThreadSafety) lock.lock();
  Push(aItem);
}

void TStaticCollection::SetCapacity(int Value) {
  const int diff = Value - FCapacity;
  if (diff >= 0) {
    fRoom = std::max(fRoom, int(FList.size()) + diff);
    FList.reserve(size_t(fRoom));
    for (int k = 0; k < diff; ++k) {
      FList.push_back(OnCreate());
      ++FCount;
    }
    FCapacity = Value;
  } else if (Value > FCount) {
    // Shrinking destroys nothing, and a value not above the free count is ignored.
    fRoom = Value;
    FCapacity = Value;
  }
}

// ---- the pools of the 3D contact

TStaticCollection* EdgePool = nullptr;
TStaticCollection* VertexPool = nullptr;

void InitContactPools() {
  if (!VertexPool) VertexPool = new TStaticCollection(50, [] { return static_cast<void*>(new TCustomVertex()); });
  if (!EdgePool) EdgePool = new TStaticCollection(50, [] { return static_cast<void*>(new TCustomEdge()); });
}

void FreeContactPools() {
  // Edges go first, because an edge that took its corners from VertexPool gives them back when
  // destroyed.
  delete EdgePool;
  EdgePool = nullptr;
  delete VertexPool;
  VertexPool = nullptr;
}

namespace {
// The unit's life: the pools exist from load to unload.
struct TContactPoolsUnit {
  TContactPoolsUnit() { InitContactPools(); }
  ~TContactPoolsUnit() { FreeContactPools(); }
} ContactPoolsUnit;
}  // namespace

}  // namespace zq::sim::polyhedral
