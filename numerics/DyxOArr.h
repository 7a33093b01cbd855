#pragma once
// Dynamic arrays passed between the parts of the system, small routines on
// them, and TCustomOpenArray, an array whose storage grows geometrically and
// is reused as its length goes up and down (the contact-point heaps).
//
// Dynamic arrays are 0-based std::vectors. A routine that sizes one drops the
// elements beyond the new length and gives new elements their zero value.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"

namespace zq::numerics {

using TPointerArray = std::vector<void*>;
using TSingleArray = std::vector<float>;
using PSingleArray = TSingleArray*;
using TIntArray = std::vector<int32_t>;
using PIntArray = TIntArray*;
using TListArray = std::vector<TList*>;
using TDoubleArray = std::vector<double>;
using PDoubleArray = TDoubleArray*;
using TRealArray = std::vector<double>;
using TStringArray = std::vector<std::string>;
using PStringArray = TStringArray*;
using TLargeIntegerArray = std::vector<int64_t>;
using TBooleanArray = std::vector<bool>;
using TArrayOfSingleArray = std::vector<TSingleArray>;
using TArrayOfIntegerArray = std::vector<TIntArray>;
using TDoubleMatrix = std::vector<TDoubleArray>;  // rows may differ in length
using TDoubleMatrixPtr = TDoubleMatrix*;
using TPointerMatrix = std::vector<TPointerArray>;

// The syntax error of the token reader behind IntArrayFromString.
ZQ_EXCEPTION(EParserError, Exception);

void CopySingleArray(const TSingleArray& Src, TSingleArray& Dst);
void CopyIntArray(const TIntArray& Src, TIntArray& Dst);
void CopyStringArray(const TStringArray& Src, TStringArray& Dst);
void SingleToDoubleArray(const TSingleArray& Src, TDoubleArray& Dst);
// Dst[i] := Src[i]*Factor, Dst sized as Src.
void ScaleDoubleArray(const TDoubleArray& Src, TDoubleArray& Dst, double Factor);
// A[i] := A[i]*Factor from StartIndex to the end.
void ScaleSingleArrayFrom(TSingleArray& A, float Factor, int StartIndex);

template <class T>
bool IsEmptyArray(const std::vector<T>& A) {
  return A.empty();
}
template <class T>
bool IsEmptyArray(const std::vector<T>* A) {
  return !A || A->empty();
}

void AppendToIntArray(TIntArray& A, int32_t Value);
void AppendToLargeIntArray(TLargeIntegerArray& A, int64_t Value);
// The elements after Index move down by one and the length shrinks by one;
// an Index at or beyond the length drops the last element. Nothing happens
// on an empty array.
void DeleteFromIntArray(TIntArray& A, int Index);
void DeleteFromSingleArray(TSingleArray& A, int Index);

bool IntInOpenArray(std::span<const int32_t> Values, int32_t Key);
bool IntInOpenArray(std::initializer_list<int32_t> Values, int32_t Key);
bool SameIntArrays(const TIntArray& A, const TIntArray& B);
// Elements compared exactly: a NaN makes the arrays differ.
bool SameDoubleArrays(const TDoubleArray& A, const TDoubleArray& B);
void FillBooleanArray(TBooleanArray& A, bool Value);

// Min and Max start at 1e10 and -1e10; an empty array leaves them there.
void SingleArrayMinMax(const TSingleArray& A, float& Min, float& Max);
// The pairs (X[j], Y[j]) with Lo <= X[j] <= Hi, in order.
void SelectSinglesInRange(const TSingleArray& X, const TSingleArray& Y, TSingleArray& OutX, TSingleArray& OutY,
                          double Lo, double Hi);
// -MaxDouble (Max) or +MaxDouble (Min) for an empty array.
double MaxOfDoubleArray(const TDoubleArray& A);
double MinOfDoubleArray(const TDoubleArray& A);
// The extreme M[i][Col] over the rows and the row of its first occurrence;
// Row = -1 and -/+MaxDouble for an empty matrix.
double MaxInMatrixColumn(const TDoubleMatrix& M, int Col, int& Row);
double MinInMatrixColumn(const TDoubleMatrix& M, int Col, int& Row);

// The elements in general format with 15 significant digits ('.' as decimal
// separator), Separator between neighbours.
std::string SingleArrayToString(const TSingleArray& A, std::string_view Separator);
// Appends the integers of a bracketed list such as "[3,17,4]" ("[]" is
// empty). A list without brackets ("3,17,4") is read the same way. Raises
// EParserError on a malformed list; the values read before the error stay
// appended.
void IntArrayFromString(TIntArray& A, std::string_view Text, char Separator);

// An array with a capacity apart from its length. Lengths go up and down
// without reallocation; growth is geometric (factor 2). Descendants keep
// their typed storage at exactly Capacity elements (ResizeStorage), call
// SetCapacity(aCapacity) in their constructor and Clear() in their
// destructor, since the virtual slots are theirs only there.
class TCustomOpenArray : public TObject {
  ZQ_CLASS(TCustomOpenArray, TObject)
 public:
  TCustomOpenArray(const TCustomOpenArray&) = delete;
  TCustomOpenArray& operator=(const TCustomOpenArray&) = delete;
  ~TCustomOpenArray() override = default;

  int Length() const { return fLength; }
  int High() const { return fHigh; }
  int Capacity() const { return fCapacity; }

  // Ignored when Value < 0 or Value < Length.
  virtual void SetCapacity(int Value);
  // Ignored when Value < 0. Growing beyond the capacity multiplies the
  // capacity by the growth factor (at least to Value); shrinking keeps it.
  virtual void SetLength(int Value);
  // Length 0 and capacity 0: the storage is released.
  virtual void Clear();
  // Change the length by exactly one (the argument has no effect).
  void IncLength(int aIncrement = 1);
  void DecLength(int aDecrement = 1);

 protected:
  TCustomOpenArray() = default;
  // Resets item Index in the descendant's storage.
  virtual void ClearItem(int Index) {}
  // Sets the length of the descendant's storage to NewCapacity.
  virtual void ResizeStorage(int NewCapacity) = 0;

  int fCapacity = 0;
  double fCapacityFactor = 2.0;
  int fLength = 0;

 private:
  int fHigh = -1;
};

// A TCustomOpenArray over a std::vector of T.
template <class T>
class TOpenArrayOf : public TCustomOpenArray {
 public:
  explicit TOpenArrayOf(int aCapacity = 0) { SetCapacity(aCapacity); }
  ~TOpenArrayOf() override { TOpenArrayOf::Clear(); }

  T& operator[](int Index) { return fItems[size_t(Index)]; }
  const T& operator[](int Index) const { return fItems[size_t(Index)]; }
  T* data() { return fItems.data(); }
  const T* data() const { return fItems.data(); }

 protected:
  void ClearItem(int Index) override { fItems[size_t(Index)] = T(); }
  void ResizeStorage(int NewCapacity) override {
    fItems.resize(size_t(NewCapacity));
    if (NewCapacity == 0) fItems.shrink_to_fit();
  }

  std::vector<T> fItems;
};

}  // namespace zq::numerics
