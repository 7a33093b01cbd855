#pragma once
// The owning object list from which the element lists derive.
//
// While ObjectOriented is true (the default) a deleted item is destroyed.
// Every change of membership sets Modified; an addition or a deletion (not an
// extraction) calls OnChange; Tag returns to -1 whenever the list becomes
// empty. Header-only, so that the lowest layers may use it.

#include <functional>

#include "platform/rtl/List.h"

namespace zq::numerics {

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TOOList : public TListOf<TObject> {
  ZQ_CLASS(TOOList, TObject)
 public:
  TOOList() = default;
  // The list clears itself, so an owning list destroys its remaining items,
  // last first, with the usual reports.
  ~TOOList() override { Clear(); }

  bool ObjectOriented = true;
  bool Modified = false;
  TNotifyEvent OnChange;
  int Tag = -1;

 protected:
  void Notify(TObject* Item, TListNotification Action) override {
    TListOf<TObject>::Notify(Item, Action);
    if (ObjectOriented && Action == lnDeleted) delete Item;
    Modified = true;
    if (Count() == 0) Tag = -1;
    if (OnChange && Action != lnExtracted) OnChange(this);
  }
};

// A typed view of the owning list for elements of class T.
template <class T>
class TOOListOf : public TOOList {
 public:
  T* Get(int Index) const { return static_cast<T*>(TOOList::Get(Index)); }
  T* operator[](int Index) const { return Get(Index); }
  int Add(T* Item) { return TOOList::Add(Item); }
  void Insert(int Index, T* Item) { TOOList::Insert(Index, Item); }
  void Put(int Index, T* Item) { TOOList::Put(Index, Item); }
  T* Extract(T* Item) { return static_cast<T*>(TOOList::Extract(Item)); }
  T* First() const { return Get(0); }
  T* Last() const { return Get(Count() - 1); }

  class iterator {
   public:
    using base = decltype(std::declval<const TOOList&>().begin());
    explicit iterator(base b) : fIt(b) {}
    T* operator*() const { return static_cast<T*>(*fIt); }
    iterator& operator++() { ++fIt; return *this; }
    bool operator!=(const iterator& o) const { return fIt != o.fIt; }
    bool operator==(const iterator& o) const { return fIt == o.fIt; }
   private:
    base fIt;
  };
  iterator begin() const { return iterator(TOOList::begin()); }
  iterator end() const { return iterator(TOOList::end()); }
};

}  // namespace zq::numerics
