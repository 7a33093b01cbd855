#pragma once
// The vectors of an element of the element-wise solver: the element carves
// them from one cache-line-aligned store of its own (TPElementStore), side
// by side in the order its steps read them, so that a step touches a few
// whole lines of one place instead of a line or two of a dozen separate
// heap blocks. A vector has the interface of std::vector<double> that the
// elements and their users read: it copies by value, compares with and
// converts to std::vector<double>, and outgrows its place in the store into
// a heap block of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

namespace zq::sim {

class TPElementArray {
 public:
  using value_type = double;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = double&;
  using const_reference = const double&;
  using pointer = double*;
  using const_pointer = const double*;
  using iterator = double*;
  using const_iterator = const double*;

  TPElementArray() = default;
  TPElementArray(const TPElementArray&) = delete;
  ~TPElementArray() { Release(); }
  TPElementArray& operator=(const TPElementArray& a) {
    if (this != &a) Assign(a.data(), a.size());
    return *this;
  }
  TPElementArray& operator=(const std::vector<double>& a) {
    Assign(a.data(), a.size());
    return *this;
  }
  TPElementArray& operator=(std::initializer_list<double> a) {
    Assign(a.begin(), a.size());
    return *this;
  }
  explicit operator std::vector<double>() const { return std::vector<double>(begin(), end()); }

  // Takes Size entries at Place (the element's store), zeroed.
  void Place(double* At, size_t Size) {
    Release();
    fData = At;
    fSize = fCapacity = uint32_t(Size);
    std::fill(begin(), end(), 0.0);
  }

  double* data() { return fData; }
  const double* data() const { return fData; }
  size_t size() const { return fSize; }
  bool empty() const { return fSize == 0; }
  double* begin() { return fData; }
  double* end() { return fData + fSize; }
  const double* begin() const { return fData; }
  const double* end() const { return fData + fSize; }
  double& operator[](size_t i) { return fData[i]; }
  const double& operator[](size_t i) const { return fData[i]; }
  double& front() { return fData[0]; }
  const double& front() const { return fData[0]; }
  double& back() { return fData[fSize - 1]; }
  const double& back() const { return fData[fSize - 1]; }

  void assign(size_t n, double v) {
    Reserve(n, false);
    fSize = uint32_t(n);
    std::fill(begin(), end(), v);
  }
  void resize(size_t n, double v = 0.0) {
    Reserve(n, true);
    if (n > fSize) std::fill(fData + fSize, fData + n, v);
    fSize = uint32_t(n);
  }
  void clear() { fSize = 0; }

  friend bool operator==(const TPElementArray& a, const TPElementArray& b) { return Same(a, b.data(), b.size()); }
  friend bool operator==(const TPElementArray& a, const std::vector<double>& b) { return Same(a, b.data(), b.size()); }
  friend bool operator==(const std::vector<double>& b, const TPElementArray& a) { return Same(a, b.data(), b.size()); }

 private:
  static bool Same(const TPElementArray& a, const double* b, size_t n) {
    return a.size() == n && std::equal(a.begin(), a.end(), b);
  }
  void Assign(const double* p, size_t n) {
    Reserve(n, false);
    fSize = uint32_t(n);
    CopyEntries(fData, p, n);
  }
  // The copy of n entries between two arrays, written out for the small
  // sizes of the elements (a library call for a few entries costs more than
  // the copy).
  static void CopyEntries(double* To, const double* From, size_t n) {
    switch (n) {
      case 1: return CopyOf<1>(To, From);
      case 2: return CopyOf<2>(To, From);
      case 3: return CopyOf<3>(To, From);
      case 4: return CopyOf<4>(To, From);
      case 5: return CopyOf<5>(To, From);
      case 6: return CopyOf<6>(To, From);
      case 7: return CopyOf<7>(To, From);
      case 8: return CopyOf<8>(To, From);
      default: std::copy(From, From + n, To);
    }
  }
  template <size_t n>
  static void CopyOf(double* To, const double* From) {
    std::memcpy(To, From, n * sizeof(double));
  }
  // Room for n entries, keeping the present ones when Keep is set.
  void Reserve(size_t n, bool Keep) {
    if (n <= fCapacity) return;
    double* own = new double[n];
    const uint32_t size = Keep ? fSize : 0;
    std::copy(begin(), begin() + size, own);
    Release();
    fData = own;
    fSize = size;
    fCapacity = uint32_t(n);
    fOwned = true;
  }
  void Release() {
    if (fOwned) delete[] fData;
    fData = nullptr;
    fSize = fCapacity = 0;
    fOwned = false;
  }

  // Sixteen bytes, so that the arrays' fields of an element share few lines.
  double* fData = nullptr;
  uint32_t fSize = 0;
  uint32_t fCapacity : 31 = 0;
  uint32_t fOwned : 1 = false;  // the array outgrew its place: fData is its own
};
static_assert(sizeof(TPElementArray) == 16);

// The store of an element's vectors: Bytes bytes on a cache line of their
// own, zeroed, freed with the element.
class TPElementStore {
 public:
  static constexpr size_t Line = 64;
  void Allocate(size_t Bytes) {
    const size_t rounded = (std::max<size_t>(Bytes, 1) + Line - 1) / Line * Line;
    fBytes.reset(static_cast<std::byte*>(::operator new(rounded, std::align_val_t(Line))));
    std::fill(fBytes.get(), fBytes.get() + rounded, std::byte{0});
    fSize = rounded;
  }
  std::byte* data() const { return fBytes.get(); }
  size_t size() const { return fSize; }

 private:
  struct TFree {
    void operator()(std::byte* p) const { ::operator delete(p, std::align_val_t(Line)); }
  };
  std::unique_ptr<std::byte, TFree> fBytes;
  size_t fSize = 0;
};

}  // namespace zq::sim
