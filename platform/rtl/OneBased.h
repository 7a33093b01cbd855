#pragma once
// Fixed arrays indexed from 1, as the mechanics and solver code indexes them.
//
// OneBased<T, N> holds exactly N values (standard layout, no padding of its
// own, no heap); operator[] takes 1..N. Index checks run in debug builds;
// At() checks always and raises ERangeError.

#include <cassert>
#include <cstddef>
#include <string>

#include "platform/rtl/Exception.h"

namespace zq {

template <class T, int N>
struct OneBased {
  static_assert(N > 0);
  T v[N];

  constexpr T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return v[i - 1];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return v[i - 1];
  }
  T& At(int i) {
    if (i < 1 || i > N) throw ERangeError("Range check error: index " + std::to_string(i));
    return v[i - 1];
  }
  const T& At(int i) const { return const_cast<OneBased*>(this)->At(i); }

  static constexpr int Low() { return 1; }
  static constexpr int High() { return N; }
  static constexpr int size() { return N; }
  constexpr T* data() { return v; }
  constexpr const T* data() const { return v; }
  constexpr T* begin() { return v; }
  constexpr T* end() { return v + N; }
  constexpr const T* begin() const { return v; }
  constexpr const T* end() const { return v + N; }

  friend constexpr bool operator==(const OneBased& a, const OneBased& b) {
    for (int i = 0; i < N; ++i)
      if (!(a.v[i] == b.v[i])) return false;
    return true;
  }
};

// A view over contiguous storage that is indexed from 1 (the solvers' vectors
// and matrix rows). It never points before the start of the storage.
template <class T>
class OneBasedView {
 public:
  constexpr OneBasedView() = default;
  constexpr OneBasedView(T* Data, int Count) : fData(Data), fCount(Count) {}
  template <class C>
  constexpr OneBasedView(C& Container) : fData(Container.data()), fCount(int(Container.size())) {}

  constexpr T& operator[](int i) const {
    assert(i >= 1 && i <= fCount);
    return fData[i - 1];
  }
  constexpr int Count() const { return fCount; }
  constexpr T* data() const { return fData; }
  constexpr bool empty() const { return fCount == 0; }

 private:
  T* fData = nullptr;
  int fCount = 0;
};

}  // namespace zq
