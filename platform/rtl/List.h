#pragma once
// The ordered pointer list that object lists derive from. Every change of
// membership is reported through the virtual Notify, after the change:
//   added      an item stored by Add or Insert, or the new value of a slot;
//   extracted  an item taken out by Extract (the caller keeps it);
//   deleted    an item taken out by Delete, Remove, Clear (last first) or the
//              old value of a replaced slot.
// Null entries are never reported; Exchange, Move and Sort report nothing.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

template <class T>
class TListOf : public TObject {
 public:
  TListOf() = default;
  TListOf(const TListOf&) = delete;
  TListOf& operator=(const TListOf&) = delete;
  // Derived lists that own their items must call Clear() in their own
  // destructor, since Notify is no longer theirs here.
  ~TListOf() override = default;

  int Count() const { return int(fItems.size()); }
  bool Empty() const { return fItems.empty(); }

  T* Get(int Index) const {
    CheckIndex(Index);
    return fItems[size_t(Index)];
  }
  T* operator[](int Index) const { return Get(Index); }
  // Replaces the slot: the old item is reported deleted, the new one added.
  void Put(int Index, T* Item) {
    CheckIndex(Index);
    T* old = fItems[size_t(Index)];
    fItems[size_t(Index)] = Item;
    if (old) Notify(old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
  }

  int Add(T* Item) {
    fItems.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
  }
  void Insert(int Index, T* Item) {
    if (Index < 0 || Index > Count()) Error(Index);
    fItems.insert(fItems.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
  }
  void Delete(int Index) {
    CheckIndex(Index);
    T* old = fItems[size_t(Index)];
    fItems.erase(fItems.begin() + Index);
    if (old) Notify(old, lnDeleted);
  }
  int Remove(T* Item) {
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
  }
  T* Extract(T* Item) {
    int i = IndexOf(Item);
    if (i < 0) return nullptr;
    fItems.erase(fItems.begin() + i);
    if (Item) Notify(Item, lnExtracted);
    return Item;
  }
  void Clear() {
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
    fItems.shrink_to_fit();
  }
  void Exchange(int A, int B) {
    CheckIndex(A);
    CheckIndex(B);
    std::swap(fItems[size_t(A)], fItems[size_t(B)]);
  }
  void Move(int From, int To) {
    if (From == To) return;
    CheckIndex(From);
    CheckIndex(To);
    T* item = fItems[size_t(From)];
    fItems.erase(fItems.begin() + From);
    fItems.insert(fItems.begin() + To, item);
  }
  template <class Less>
  void Sort(Less less) {
    std::stable_sort(fItems.begin(), fItems.end(), less);
  }
  // Takes every item for which Take holds out of the list in one pass
  // (each reported extracted); the others keep their order. The number
  // taken out.
  template <class Pred>
  int ExtractIf(Pred Take) {
    std::vector<T*> taken;
    auto keep = std::stable_partition(fItems.begin(), fItems.end(), [&](T* Item) { return !Take(Item); });
    taken.assign(keep, fItems.end());
    fItems.erase(keep, fItems.end());
    for (T* Item : taken)
      if (Item) Notify(Item, lnExtracted);
    return int(taken.size());
  }
  int IndexOf(const T* Item) const {
    auto it = std::find(fItems.begin(), fItems.end(), Item);
    return it == fItems.end() ? -1 : int(it - fItems.begin());
  }
  T* First() const { return Get(0); }
  T* Last() const { return Get(Count() - 1); }

  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

 protected:
  virtual void Notify(T* Item, TListNotification Action) {}

 private:
  void CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) Error(Index);
  }
  [[noreturn]] static void Error(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  std::vector<T*> fItems;
};

using TList = TListOf<TObject>;

}  // namespace zq
