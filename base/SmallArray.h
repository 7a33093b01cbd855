#pragma once
// A growing array that keeps its first N items in place and turns to the
// heap only beyond them: the corners of a face, the vertices of a contact
// polygon and other short lists built inside queries that run once per
// point and per step, and must not allocate there.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace zq {

template <class T, std::size_t N>
class TSmallArray {
 public:
  TSmallArray() = default;
  explicit TSmallArray(std::size_t n) { resize(n); }

  std::size_t size() const { return fCount; }
  bool empty() const { return fCount == 0; }
  // True once the items no longer fit in place.
  bool OnHeap() const { return !fHeap.empty(); }

  T* data() { return OnHeap() ? fHeap.data() : fInline.data(); }
  const T* data() const { return OnHeap() ? fHeap.data() : fInline.data(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + fCount; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + fCount; }

  void clear() {
    fHeap.clear();
    fCount = 0;
  }
  void push_back(const T& v) {
    if (!OnHeap() && fCount < N) {
      fInline[fCount++] = v;
      return;
    }
    Spill(fCount + 1);
    fHeap.push_back(v);
    ++fCount;
  }
  // New items are value-initialised.
  void resize(std::size_t n) {
    if (!OnHeap() && n <= N) {
      for (std::size_t i = fCount; i < n; ++i) fInline[i] = T{};
      fCount = n;
      return;
    }
    Spill(n);
    if (n < fHeap.size())
      fHeap.erase(fHeap.begin() + std::ptrdiff_t(n), fHeap.end());
    else
      fHeap.insert(fHeap.end(), n - fHeap.size(), T{});
    fCount = n;
  }

 private:
  // Moves the items in place to the heap (once).
  void Spill(std::size_t Capacity) {
    if (OnHeap()) return;
    fHeap.reserve(std::max(Capacity, 2 * N));
    fHeap.assign(fInline.begin(), fInline.begin() + fCount);
  }

  std::array<T, N> fInline{};
  std::vector<T> fHeap;
  std::size_t fCount = 0;
};

}  // namespace zq
