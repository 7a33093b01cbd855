#pragma once
// Row-indexed sparse matrices: each row keeps only its stored entries as
// pairs of a 1-based column number and a value. A matrix is in whole storage
// or in lower-half storage (a symmetric matrix of which only the entries with
// column not above row are kept). The pattern and values are saved as a pair
// of binary files, ".int" (header and column numbers) and ".rel" (values).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"

namespace zq::numerics {

// One row. Positions are 1-based: entry p has column vIndex[p - 1] and value
// V[p - 1]; both arrays hold CurrentViMemSize slots.
class TIndexMatrStr : public TObject {
  ZQ_CLASS(TIndexMatrStr, TObject)
 public:
  TIndexMatrStr(int InitViSize, int AddViSize);

  int32_t CurrentViMemSize = 0;  // slots allocated
  int32_t CurrentViSize = 0;     // entries in use
  int32_t AdditionViSize = 0;    // growth step; 0 or less: the row never grows
  bool Sorted = false;           // entries in ascending column order
  std::vector<int32_t> vIndex;
  std::vector<double> V;

  bool boolChanged() const { return fChanged; }
  void SetboolChanged(bool Value) { fChanged = Value; }

  int Col(int p) const { return vIndex[size_t(p - 1)]; }
  double Val(int p) const { return V[size_t(p - 1)]; }

  // Position of column i, 0 when absent.
  int NumPos(int i) const;
  double GetVi(int i) const;
  // Replaces or appends the value of column i (i >= 1).
  void SetVi(int i, double Value);
  // Adds Value to column i (a new entry starts from 0).
  void Add(int Index, double Value);
  // Empties the row: the entries in use are zeroed and the count becomes 0.
  void Clear();
  // Removes column k and renumbers the columns above it down by one.
  void DeleteColumn(int k);
  // Shrinks the storage to the entries in use.
  void MemoryOnSize();
  // Sum of value times v[column]; v is 1-based.
  double ScalarProduct(VectRPtr v) const;
  // The row becomes the aSize pairs of the two 0-based arrays.
  void SetMatrStr(int aSize, const int32_t* aIndices, const double* aValues);
  void SortMembers();

 private:
  // Appends a new entry; false when the row is full and cannot grow.
  bool Append(int Column, double Value, bool ZeroNewSlots);
  bool fChanged = false;
};

class TIndexMatrix : public TObject {
  ZQ_CLASS(TIndexMatrix, TObject)
 public:
  // Nothing is set up when aSize < 2; no row table when IViSize < 2.
  TIndexMatrix(int aSize, int aSizej, int ipart, int IViSize, int AViSize);
  ~TIndexMatrix() override;

  uint8_t Part = 0;  // 0 whole storage, 1 lower-half storage
  std::string FileName;
  bool saved = false;
  int32_t Size = 0;
  int32_t Sizej = 0;
  bool Sorted = false;

  // Row i (1-based), or null when the row is missing.
  TIndexMatrStr* Row(int i) const;
  bool HasRowTable() const { return !fMatr.empty(); }

  void SetMij(int i, int j, double Value);
  double GetMij(int i, int j) const;
  void Add(int i, int j, double aValue);
  void SortMembers();
  void MemoryOnSize();
  int64_t CountElements() const;
  int64_t MatrMemorySize() const;
  int64_t MatrProfileMemorySize() const;

  // mode true: vd = transposed product (whole storage) or the full symmetric
  // product (lower half), Sizej entries; mode false: vd = M * vs, Size
  // entries. An empty vd is allocated; vs null does nothing.
  void MultV(VectRPtr vs, std::vector<double>& vd, bool mode);
  void MultBlockV(int iss, int isc, int ifs, int ifc, VectRPtr vs, VectRPtr vd) {}
  // Removes the empty rows and their columns; vExcludeCoor receives the
  // original numbers of the removed rows.
  void DeleteNullStr(int& nNull, std::vector<int32_t>& vExcludeCoor);
  // Removes the listed rows and columns (ascending, 1-based).
  void DeleteDOFs(int aNExcludedDOFs, VectIPtr aExcludedDOFs);
  bool GetColumn(int numcolumn, std::vector<double>& column, int sizeVIgnore, VectIPtr vIgnore, bool SortedVIgnore);
  bool GetColumn2(int aColumnIndex, std::vector<double>& aColumn, int aNExcludeCoordinates,
                  VectIPtr aExcludeCoordinates);
  bool GetBlock(int qString, VectIPtr numString, int qColumn, VectIPtr numColumn, std::unique_ptr<TIndexMatrix>& DM);
  bool GetBlock2(int aNStrings, VectIPtr aVStringIndices, int aNColumns, VectIPtr aVColumnIndices,
                 std::unique_ptr<TIndexMatrix>& DM);
  void MirrorToFull();
  bool CompareMatrix(TIndexMatrix* CM, bool StopAfterFirst, std::string& Error);
  bool SaveMatr(const std::string& aFileName);
  bool ReadMatr(const std::string& fname);
  bool SaveToTextFile(const std::string& aFileName);

 private:
  TIndexMatrStr* EnsureRow(int i);
  void ForgetFiles();
  // Sizes the matrix for a block result whatever its order.
  void SetUpBlock(int aSize, int aSizej);
  std::vector<std::unique_ptr<TIndexMatrStr>> fMatr;  // row i at index i - 1
  int fAViSize = 0;
  bool fFilesWritten = false;  // the remembered pair was written by this matrix
};

}  // namespace zq::numerics
