#pragma once
// The containers of the polyhedral contact: an object list with two extra
// operations (the lists of contact points along an edge) and the pool of
// reusable objects from which the clipping takes its temporary edges and
// vertices, so that the per-step work creates no objects once warm.

#include <functional>
#include <mutex>
#include <vector>

#include "numerics/OOList.h"

namespace zq::sim::polyhedral {

class TObjectListEx : public numerics::TOOList {
 public:
  // The number of items that are not null.
  int GetNonNilCount() const;
  // For aShift > 0: aShift nulls go in front, every item moving aShift
  // places towards the end in order; nothing for aShift <= 0.
  void ShiftAllRight(int aShift);
};

// A pool of objects made by OnCreate. GetItem hands out the item given back
// last (making a batch of floor(Capacity * Factor) items when the pool is
// empty); ReleaseItem takes an item back, widening the room by that batch
// when it is full. Items handed out belong to the caller until given back.
// At destruction the pooled items go to OnDestroy, or, without it and with
// UseTObjectDestructor, are deleted as TObject.
class TStaticCollection {
 public:
  using TOnCreate = std::function<void*()>;
  using TOnDestroy = std::function<void(void* aItem)>;

  TStaticCollection(int aCapacity, TOnCreate aOnCreate, TOnDestroy aOnDestroy = nullptr);
  virtual ~TStaticCollection();
  TStaticCollection(const TStaticCollection&) = delete;
  TStaticCollection& operator=(const TStaticCollection&) = delete;

  void* GetItem();
  void ReleaseItem(void* aItem);
  // Typed forms of the two.
  template <class T>
  T* Get() {
    return static_cast<T*>(GetItem());
  }

  int Capacity() const { return FCapacity; }
  // A larger value makes the missing items at once; a smaller one above
  // Count shrinks the room; anything else changes nothing.
  void SetCapacity(int Value);
  int Count() const { return FCount; }
  double Factor() const { return FFactor; }
  void SetFactor(double Value) { FFactor = Value; }
  // The room of the item list (the pool grows it by whole batches).
  int Room() const { return fRoom; }

  bool UseThreadSafety = false;
  bool UseTObjectDestructor = true;
  TOnCreate OnCreate;
  TOnDestroy OnDestroy;

 private:
  // floor(Capacity * Factor) new items into the pool.
  void MakeItems(int n);
  void Push(void* aItem);

  std::vector<void*> FList;
  int fRoom = 0;
  std::mutex FLock;
  int FCapacity = 0;
  int FCount = 0;
  double FFactor = 1.0;
};

// The pools of the 3D contact: clipped edges and their vertices. Made when
// the library loads (the unit below) and freed when it unloads.
extern TStaticCollection* EdgePool;
extern TStaticCollection* VertexPool;

// Makes the pools when they are missing; frees them (edges first, since a
// pooled edge may give its vertices back).
void InitContactPools();
void FreeContactPools();

}  // namespace zq::sim::polyhedral
