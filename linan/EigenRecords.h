#pragma once
// Eigenvalue records of a linearised model: one root with non-negative
// imaginary part per record, the storage rows of its eigenvector, and the
// grouping of numerically equal roots (the first of a group is its main
// root; only main roots have their eigenvectors computed, once for the whole
// group). The list orders its records by modulus or by frequency.

#include <array>
#include <memory>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::VectRPtr;

// Roots as two 1-based vectors: element 0 the real parts, element 1 the
// imaginary parts.
using Vect2RPtr = std::array<VectRPtr, 2>;

enum ToevType : int {
  oevModule = 0,     // ascending Re^2 + Im^2
  oevFrequency = 1,  // complex roots by ascending Im, then real roots by descending Re
};

// Roots closer than this (|dRe| + |dIm|) count as equal.
constexpr double EqualRootTolerance = 5e-8;

class TEVData {
 public:
  TEVData(int aSize, double aRe, double aIm, VectRPtr aEVRe, VectRPtr aEVIm);
  TEVData(const TEVData&) = delete;
  TEVData& operator=(const TEVData&) = delete;

  double ReLocal = 0;
  double ImLocal = 0;
  VectRPtr EVReLocal;  // not owned
  VectRPtr EVImLocal;  // not owned; null for a real root
  int Size = 0;
  int IMinLocal = 0;
  bool RootToCompute = true;
  std::vector<TEVData*> EqualRoots;  // not owned
  TEVData* MainRoot = nullptr;       // not owned
  bool EVComputed = false;

  int MultipleCount() const { return int(EqualRoots.size()) + 1; }
  // 0: this record; 1 .. MultipleCount - 1: the grouped roots; else null.
  TEVData* MultipleData(int Index);
  double Re(int Index) { return MultipleData(Index)->ReLocal; }
  double Im(int Index) { return MultipleData(Index)->ImLocal; }
  VectRPtr EVRe(int Index) { return MultipleData(Index)->EVReLocal; }
  VectRPtr EVIm(int Index) { return MultipleData(Index)->EVImLocal; }
  int IMin(int Index) { return MultipleData(Index)->IMinLocal; }
  void SetIMin(int Index, int Value) { MultipleData(Index)->IMinLocal = Value; }
  bool RealEigenValue() const { return ImLocal == 0; }
  double evabs2() const { return ReLocal * ReLocal + ImLocal * ImLocal; }
  double evabs() const;

  bool Equal(const TEVData& aEV) const;
  // Scales the eigenvector so that its largest entry among the coordinates
  // (the first half) becomes 1; unchanged when that half is zero.
  void NormalizeCoordinate();
};

// Owning list of eigenvalue records.
class TEVDataList {
 public:
  int Count() const { return int(fItems.size()); }
  TEVData* Items(int Index) const { return fItems[size_t(Index)].get(); }
  void SetItem(int Index, std::unique_ptr<TEVData> Item) { fItems[size_t(Index)] = std::move(Item); }
  void Add(std::unique_ptr<TEVData> Item) { fItems.push_back(std::move(Item)); }
  void Clear() { fItems.clear(); }
  std::vector<std::unique_ptr<TEVData>>& Records() { return fItems; }

  // Largest ImLocal (0 for none).
  double MaxIm() const;
  // Smallest ReLocal of the complex roots, starting from 0.
  double MinReIm() const;
  // Largest modulus of the complex roots (0 for none).
  double MaxImRadius() const;

  // Rebuilds the list from n roots and the n storage rows of Vectors, sorts
  // and groups it, and writes roots and row pointers back in list order
  // (each complex root directly followed by its conjugate). Conjugates are
  // paired within EqualRootTolerance; a root whose storage would lie beyond
  // row n is kept without storage and is not computed. Nothing is written
  // beyond position n.
  void FillFromRoots(int n, Vect2RPtr& Roots, MatrRPtr Vectors, ToevType Order);

 private:
  std::vector<std::unique_ptr<TEVData>> fItems;
};

// Sorts the list (stable) and groups the later roots equal to a main root.
void SortEVDataList(ToevType Order, TEVDataList& List);
// Sorts the root arrays in place, real and imaginary parts together.
void SortRoots(ToevType Order, Vect2RPtr& Roots, int n);
// The names the frequency and root-locus windows use for the two sorts.
inline void SortEigenvalues(ToevType Order, Vect2RPtr& Roots, int n) { SortRoots(Order, Roots, n); }
inline void SortEVList(ToevType Order, TEVDataList& List) { SortEVDataList(Order, List); }

}  // namespace zq::linan
