#pragma once
// The entries of a mesh face (its vertex numbers, its normal numbers): an
// array of int32 with the interface of std::vector that keeps up to four
// entries inside the face record itself and turns to the heap only beyond
// them. Triangles and quadrilaterals, nearly every face of a large mesh,
// then lie with their entries in the one block of the mesh's faces, so that
// a walk over the faces reads memory in order instead of one scattered
// allocation per face. The array is as large as a std::vector (24 bytes).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <vector>

namespace zq::graphics {

class TFaceEntries {
 public:
  using value_type = int32_t;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = int32_t&;
  using const_reference = const int32_t&;
  using pointer = int32_t*;
  using const_pointer = const int32_t*;
  using iterator = int32_t*;
  using const_iterator = const int32_t*;

  // How many entries are kept in place.
  static constexpr size_type kInPlace = 4;

  TFaceEntries() noexcept {}
  TFaceEntries(std::initializer_list<int32_t> Values) { assign(Values.begin(), Values.end()); }
  TFaceEntries(const std::vector<int32_t>& Values) { assign(Values.begin(), Values.end()); }
  template <class It, class = typename std::iterator_traits<It>::iterator_category>
  TFaceEntries(It First, It Last) {
    assign(First, Last);
  }
  TFaceEntries(const TFaceEntries& Other) { assign(Other.begin(), Other.end()); }
  TFaceEntries(TFaceEntries&& Other) noexcept { Take(Other); }
  ~TFaceEntries() { Release(); }

  TFaceEntries& operator=(const TFaceEntries& Other) {
    if (this != &Other) assign(Other.begin(), Other.end());
    return *this;
  }
  TFaceEntries& operator=(TFaceEntries&& Other) noexcept {
    if (this != &Other) {
      Release();
      Take(Other);
    }
    return *this;
  }
  TFaceEntries& operator=(std::initializer_list<int32_t> Values) {
    assign(Values.begin(), Values.end());
    return *this;
  }
  TFaceEntries& operator=(const std::vector<int32_t>& Values) {
    assign(Values.begin(), Values.end());
    return *this;
  }

  size_type size() const noexcept { return fSize; }
  bool empty() const noexcept { return fSize == 0; }
  size_type capacity() const noexcept { return fCapacity; }
  // True once the entries no longer fit in the record.
  bool OnHeap() const noexcept { return fCapacity > kInPlace; }

  int32_t* data() noexcept { return OnHeap() ? fHeap : fInPlace; }
  const int32_t* data() const noexcept { return OnHeap() ? fHeap : fInPlace; }
  int32_t& operator[](size_type i) noexcept { return data()[i]; }
  const int32_t& operator[](size_type i) const noexcept { return data()[i]; }
  int32_t& front() noexcept { return data()[0]; }
  const int32_t& front() const noexcept { return data()[0]; }
  int32_t& back() noexcept { return data()[fSize - 1]; }
  const int32_t& back() const noexcept { return data()[fSize - 1]; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + fSize; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + fSize; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  void clear() noexcept { fSize = 0; }
  void reserve(size_type n) {
    if (n > fCapacity) Regrow(n);
  }
  // Back in place when the entries fit there, or the heap block cut to them.
  void shrink_to_fit() {
    if (OnHeap() && fSize < fCapacity) Regrow(fSize);
  }
  void push_back(int32_t Value) {
    if (fSize == fCapacity) Regrow(Grown(fSize + 1));
    data()[fSize++] = Value;
  }
  void emplace_back(int32_t Value) { push_back(Value); }
  void pop_back() noexcept { --fSize; }
  // New entries are 0, or Value.
  void resize(size_type n, int32_t Value = 0) {
    if (n > fCapacity) Regrow(Grown(n));
    int32_t* d = data();
    for (size_type i = fSize; i < n; ++i) d[i] = Value;
    fSize = uint32_t(n);
  }
  template <class It, class = typename std::iterator_traits<It>::iterator_category>
  void assign(It First, It Last) {
    const size_type n = size_type(std::distance(First, Last));
    fSize = 0;
    reserve(n);
    std::copy(First, Last, data());
    fSize = uint32_t(n);
  }
  void assign(size_type n, int32_t Value) {
    fSize = 0;
    resize(n, Value);
  }
  void assign(std::initializer_list<int32_t> Values) { assign(Values.begin(), Values.end()); }

  // The entries as a vector, for the callers that keep them apart.
  std::vector<int32_t> ToVector() const { return std::vector<int32_t>(begin(), end()); }

  friend bool operator==(const TFaceEntries& A, const TFaceEntries& B) noexcept {
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
  }
  friend bool operator==(const TFaceEntries& A, const std::vector<int32_t>& B) noexcept {
    return std::equal(A.begin(), A.end(), B.begin(), B.end());
  }

 private:
  // Room for n entries grown geometrically, as a vector grows.
  size_type Grown(size_type n) const { return std::max(n, 2 * size_type(fCapacity)); }
  // Moves the entries to a block of n (at least fSize) entries: in place
  // when n fits there.
  void Regrow(size_type n) {
    int32_t* old = OnHeap() ? fHeap : nullptr;
    if (n <= kInPlace) {
      if (old) {
        std::memcpy(fInPlace, old, fSize * sizeof(int32_t));
        delete[] old;
      }
      fCapacity = kInPlace;
      return;
    }
    int32_t* block = new int32_t[n];
    if (fSize) std::memcpy(block, data(), fSize * sizeof(int32_t));
    delete[] old;
    fHeap = block;
    fCapacity = uint32_t(n);
  }
  void Release() noexcept {
    if (OnHeap()) delete[] fHeap;
    fCapacity = kInPlace;
    fSize = 0;
  }
  // Takes Other's entries; Other is left empty.
  void Take(TFaceEntries& Other) noexcept {
    fSize = Other.fSize;
    fCapacity = Other.fCapacity;
    if (Other.OnHeap())
      fHeap = Other.fHeap;
    else
      std::memcpy(fInPlace, Other.fInPlace, sizeof fInPlace);
    Other.fSize = 0;
    Other.fCapacity = kInPlace;
  }

  uint32_t fSize = 0;
  uint32_t fCapacity = kInPlace;
  union {
    int32_t fInPlace[kInPlace] = {};
    int32_t* fHeap;
  };
};

static_assert(sizeof(TFaceEntries) == sizeof(std::vector<int32_t>));

}  // namespace zq::graphics
