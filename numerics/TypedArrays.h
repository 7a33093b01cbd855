#pragma once
// Growable one- and two-dimensional arrays of reals, integers and complex
// numbers with an explicit count and capacity: the vector and matrix values
// of the typed data items. Growth is exact (no spare capacity); shrinking the
// count keeps the storage until Pack. Element access through Get, Put, val,
// z and Ptr is unchecked; TryGet, TryVal, GetRowDimention and AtDelete limit
// or ignore out-of-range indexes. A two-dimensional array is a table of
// owned rows, which may differ in length.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "numerics/Complex.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq::numerics {

class TAbstractArray : public TObject {
  ZQ_CLASS(TAbstractArray, TObject)
 public:
  // Trims the storage to the count.
  virtual void Pack() = 0;
  // The number of elements in use.
  virtual int GetFullDimention() const = 0;
  // Same counts and the same bytes in use; Src of the same class.
  virtual bool Compare(const TObject* Src) const = 0;
};

class TArray : public TAbstractArray {
  ZQ_CLASS(TArray, TAbstractArray)
 public:
  int FCapacity = 0;  // elements the storage holds (0: no storage)
  int FCount = 0;     // elements in use

  int Count() const { return FCount; }
  void SetCount(int Value) { ChangeCount(Value); }
  // New elements are zero; shrinking keeps the storage.
  virtual void ChangeCount(int NewCount) = 0;
  // Removes the elements IMin..IMax (limited to the array); the capacity stays.
  virtual void AtDelete(int IMin, int IMax) = 0;
};

class TArray2 : public TAbstractArray {
  ZQ_CLASS(TArray2, TAbstractArray)
 public:
  int FCapacityX = 0;  // rows the row table holds
  int FCountX = 0;     // rows in use
  int FCountY = 0;     // nominal row length

  int CountX() const { return FCountX; }
  void SetCountX(int Value) { ChangeCountX(Value); }
  int CountY() const { return FCountY; }
  // NewCountx rows, every one of NewCounty elements (kept elements stay).
  virtual void ChangeCount(int NewCountx, int NewCounty) = 0;
  // Rows added (of CountY zeros) or removed; kept rows keep their lengths.
  virtual void ChangeCountX(int NewCountX) = 0;
  // The count of row aRow, 0 outside the rows.
  virtual int GetRowDimention(int aRow) const = 0;
  // Appends a row of aCountY zeros; CountY does not change.
  virtual void Add(int aCountY) = 0;
  virtual int GetMaxCountY() const = 0;
};

// One-dimensional arrays of E (trivially copyable; zero is E{}).
template <class E>
class TBaseArrayOf : public TArray {
 public:
  // Storage is limited to 2 GB.
  static constexpr int MaxCapacity = int(0x7FFFFFFF / sizeof(E));

  explicit TBaseArrayOf(int ACount = 0) {
    if (ACount > 0) {
      Reallocate(ACount);
      FCount = ACount;
      FillArray(E{});
    }
  }

  std::unique_ptr<E[]> Arr;  // FCapacity elements, index 0 first

  void ChangeCount(int NewCount) override {
    if (NewCount < 0) NewCount = 0;
    if (NewCount == FCount) return;
    if (NewCount > FCapacity) Reallocate(NewCount);
    if (NewCount > FCount) std::fill(Arr.get() + FCount, Arr.get() + NewCount, E{});
    FCount = NewCount;
  }
  virtual void Add(E X) {
    if (!Arr) {
      Reallocate(1);
      FCount = 1;
      Arr[0] = X;
      return;
    }
    if (FCount + 1 > FCapacity) Reallocate(FCount + 1);
    Arr[size_t(FCount++)] = X;
  }
  void AtDelete(int IMin, int IMax) override {
    IMax = std::min(IMax, FCount - 1);
    IMin = std::max(IMin, 0);
    if (IMax < IMin) return;
    std::copy(Arr.get() + IMax + 1, Arr.get() + FCount, Arr.get() + IMin);
    FCount -= IMax - IMin + 1;
  }
  virtual void FillArray(E Y) { std::fill(Arr.get(), Arr.get() + FCount, Y); }
  void Pack() override {
    if (FCount < FCapacity) Reallocate(FCount);
  }
  int GetFullDimention() const override { return FCount; }
  bool Compare(const TObject* Src) const override {
    auto* s = dynamic_cast<const TBaseArrayOf*>(Src);
    if (!s || s->ClassType() != ClassType() || s->FCount != FCount) return false;
    return FCount == 0 || std::memcmp(Arr.get(), s->Arr.get(), sizeof(E) * size_t(FCount)) == 0;
  }
  void TryGet(int Index, E& aValue) const {
    if (Index >= 0 && Index < FCount) aValue = Arr[size_t(Index)];
  }
  E Get(int Index) const { return Arr[size_t(Index)]; }
  void Put(int Index, E Item) { Arr[size_t(Index)] = Item; }
  E& operator[](int Index) { return Arr[size_t(Index)]; }
  const E& operator[](int Index) const { return Arr[size_t(Index)]; }

 protected:
  // Storage of exactly NewCapacity elements, keeping those in use.
  void Reallocate(int NewCapacity) {
    if (NewCapacity > MaxCapacity) throw ERangeError("Array of " + std::to_string(NewCapacity) + " elements is too large");
    if (NewCapacity <= 0) {
      Arr.reset();
      FCapacity = 0;
      return;
    }
    std::unique_ptr<E[]> a(new E[size_t(NewCapacity)]);
    std::copy(Arr.get(), Arr.get() + std::min(FCount, NewCapacity), a.get());
    Arr = std::move(a);
    FCapacity = NewCapacity;
  }
};

class TRealBaseArray : public TBaseArrayOf<double> {
  ZQ_CLASS(TRealBaseArray, TArray)
 public:
  using TBaseArrayOf::TBaseArrayOf;
};

// Elements are native integers (64-bit).
class TIntBaseArray : public TBaseArrayOf<int64_t> {
  ZQ_CLASS(TIntBaseArray, TArray)
 public:
  using TBaseArrayOf::TBaseArrayOf;
};

class TCplxBaseArray : public TBaseArrayOf<TComplex> {
  ZQ_CLASS(TCplxBaseArray, TArray)
 public:
  using TBaseArrayOf::TBaseArrayOf;
};

// Two-dimensional arrays: a table of owned rows of class TRow.
template <class TRow, class E>
class TBaseArray2Of : public TArray2 {
 public:
  TBaseArray2Of(int ACountX = 0, int ACountY = 0) {
    FCountY = ACountY;
    if (ACountX > 0) {
      ResizeTable(ACountX);
      for (int i = 0; i < ACountX; ++i) Arr[size_t(i)] = std::make_unique<TRow>(ACountY);
      FCountX = ACountX;
    }
  }

  std::unique_ptr<std::unique_ptr<TRow>[]> Arr;  // FCapacityX entries

  void ChangeCount(int NewCountx, int NewCounty) override {
    if (NewCountx < 0) NewCountx = 0;
    if (NewCountx > FCountX) {
      if (NewCountx > FCapacityX) ResizeTable(NewCountx);
      for (int i = FCountX; i < NewCountx; ++i) Arr[size_t(i)] = std::make_unique<TRow>(NewCounty);
    } else {
      for (int i = NewCountx; i < FCountX; ++i) Arr[size_t(i)].reset();
    }
    FCountX = NewCountx;
    for (int i = 0; i < NewCountx; ++i) Arr[size_t(i)]->ChangeCount(NewCounty);
    FCountY = NewCounty;
  }
  void ChangeCountX(int NewCountX) override {
    if (NewCountX < 0) NewCountX = 0;
    if (NewCountX == FCountX) return;
    if (NewCountX > FCountX) {
      if (NewCountX > FCapacityX) ResizeTable(NewCountX);
      for (int i = FCountX; i < NewCountX; ++i) Arr[size_t(i)] = std::make_unique<TRow>(FCountY);
    } else {
      for (int i = NewCountX; i < FCountX; ++i) Arr[size_t(i)].reset();
    }
    FCountX = NewCountX;
  }
  void Add(int aCountY) override {
    if (FCountX + 1 > FCapacityX) ResizeTable(FCountX + 1);
    Arr[size_t(FCountX)] = std::make_unique<TRow>(aCountY);
    ++FCountX;
  }
  int GetRowDimention(int aRow) const override {
    if (aRow < 0 || aRow >= FCountX) return 0;
    return Arr[size_t(aRow)]->FCount;
  }
  int GetMaxCountY() const override {
    int m = 0;
    for (int i = 0; i < FCountX; ++i) m = std::max(m, Arr[size_t(i)]->FCount);
    return m;
  }
  int GetFullDimention() const override {
    int s = 0;
    for (int i = 0; i < FCountX; ++i) s += Arr[size_t(i)]->FCount;
    return s;
  }
  bool Compare(const TObject* Src) const override {
    auto* s = dynamic_cast<const TBaseArray2Of*>(Src);
    if (!s || s->FCountX != FCountX) return false;
    for (int i = 0; i < FCountX; ++i)
      if (!Arr[size_t(i)]->Compare(s->Arr[size_t(i)].get())) return false;
    return true;
  }
  void Pack() override {
    if (FCapacityX != FCountX) ResizeTable(FCountX);
    for (int i = 0; i < FCountX; ++i) Arr[size_t(i)]->Pack();
  }

  E val(int i, int j) const { return Arr[size_t(i)]->Arr[size_t(j)]; }
  void z(int i, int j, E a) { Arr[size_t(i)]->Arr[size_t(j)] = a; }
  void TryVal(int i, int j, E& Value) const {
    if (i >= 0 && i < FCountX && j >= 0 && j < Arr[size_t(i)]->FCount) Value = Arr[size_t(i)]->Arr[size_t(j)];
  }
  TRow* Ptr(int Index) const { return Arr[size_t(Index)].get(); }
  TRow* Get(int Index) const { return Ptr(Index); }

 protected:
  // A row table of exactly NewCapacity entries, keeping the rows in use.
  void ResizeTable(int NewCapacity) {
    if (NewCapacity <= 0) {
      Arr.reset();
      FCapacityX = 0;
      return;
    }
    std::unique_ptr<std::unique_ptr<TRow>[]> t(new std::unique_ptr<TRow>[size_t(NewCapacity)]);
    for (int i = 0; i < std::min(FCountX, NewCapacity); ++i) t[size_t(i)] = std::move(Arr[size_t(i)]);
    Arr = std::move(t);
    FCapacityX = NewCapacity;
  }
};

class TRealBaseArray2 : public TBaseArray2Of<TRealBaseArray, double> {
  ZQ_CLASS(TRealBaseArray2, TArray2)
 public:
  using TBaseArray2Of::TBaseArray2Of;
};

class TCplxBaseArray2 : public TBaseArray2Of<TCplxBaseArray, TComplex> {
  ZQ_CLASS(TCplxBaseArray2, TArray2)
 public:
  using TBaseArray2Of::TBaseArray2Of;
};

}  // namespace zq::numerics
