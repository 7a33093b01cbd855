#pragma once
// Square matrices with row and column profiles, real and complex, and the
// scalar complex helpers of the profile solvers.
//
// A matrix keeps its storage mode for life:
//   full rows        every row holds Size doubles; the profile limits the work;
//   profiled memory  one block of TotalSize doubles holds, row after row, only
//                    each row's range IndHorL[i]..IndHorR[i]; rows are
//                    displaced so that element (i, j) is still row i, position
//                    j. Elements outside a row's range do not exist.
// All indices are 1-based.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Object.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::numerics {

// Complex values are passed as separate real and imaginary parts.
double ComplexAbs(double a, double b);   // sqrt(a^2 + b^2)
double ComplexAbs2(double a, double b);  // a^2 + b^2
void ComplexSub(double a, double b, double c, double d, double& Re, double& Im);
void ComplexMul(double a, double b, double c, double d, double& Re, double& Im);
// (a + bi) / (c + di). A zero divisor shows "Calculation of vibration
// responses has been failed!" (raising in unattended runs) and divides
// anyway.
void ComplexDivide(double a, double b, double c, double d, double& Re, double& Im);
// The same without the message; true when the divisor was zero.
bool ComplexDivideUnchecked(double a, double b, double c, double d, double& Re, double& Im);
// The message of a failed complex division.
void ShowComplexDivisionFailure();

class TCustomPMatrix : public TObject {
  ZQ_CLASS(TCustomPMatrix, TObject)
 public:
  ~TCustomPMatrix() override;
  TCustomPMatrix(const TCustomPMatrix&) = delete;
  TCustomPMatrix& operator=(const TCustomPMatrix&) = delete;

  // Threshold at or below which an element counts as zero (relative in the
  // profiles of TMatrixProfiled, absolute in the sparse lists).
  double ZeroValue = 0;
  void SetZeroValue(double Value);
  TArrayOfIntegerArray SparseIndices;     // per row the columns above ZeroValue
  TArrayOfIntegerArray SparseIndicesCol;  // per column the rows above ZeroValue
  VectIPtr IndVertU;  // per column the first row of its range
  VectIPtr IndHorL;   // per row the first column of its range
  VectIPtr IndHorR;   // per row the last column (symmetric: the column end)
  VectIPtr IndVertD;  // per column the last row of its range
  VectIPtr IndOut2Inn, IndInn2Out;  // renumbering; null while it is off
  int Size = 0;
  MatrRPtr Matrix;
  MatrRPtr DecMatrix;  // the factorised copy, when Matrix must stay
  VectRPtr Column;     // GetCol's buffer
  bool ProfiledMemory = false;
  int TotalSize = 0;
  bool Decomposed = false;  // a Cholesky factor is in Matrix or DecMatrix
  // Status of the last DoDecomposition (0 success, 1 a pivot too small,
  // -1 nothing factorised).
  int DecompositionStatus = -1;
  bool IsSymmetric = false;
  bool KeepProfile = false;

  virtual double GetMaxInCol(int Index) = 0;
  virtual double GetMaxInRow(int Index) = 0;
  double MaxInRow(int Index) { return GetMaxInRow(Index); }
  double MaxInCol(int Index) { return GetMaxInCol(Index); }

  bool SparseIndexing() const { return fSparseIndexing; }
  bool SparseIndexingCol() const { return fSparseIndexingCol; }
  virtual void SetSparseIndexing(bool Value);
  virtual void SetSparseIndexingCol(bool Value);
  bool UseIndexChange() const { return fUseIndexChange; }
  void SetUseIndexChange(bool Value);

  // Profiles ------------------------------------------------------------
  void GetMemProfiles();
  virtual void CreateProfiles();
  void AssignProfiles(TCustomPMatrix* aMatrix);
  void ComputeHorLProfileByVertD(const TIntArray& aIndVertD);
  void ComputeHorRProfile();

  // Elements ------------------------------------------------------------
  // Writes (index1, index2), through the renumbering while it is on.
  void SetMatrixInd(int index1, int index2, double Value);
  virtual void Is_0();
  VectRPtr GetCol(int Index);
  bool HasNegativeDiagonalElements() const;

  // Renumbering ---------------------------------------------------------
  virtual void SetReverseIndexing();
  // Renumbers a full square matrix (outer to inner numbering).
  void Matrix2Inn(MatrRPtr& aMatrix);
  void Vector2Inn(VectRPtr aVector);
  void Vector2Out(VectRPtr aVector);

  // Decomposition -------------------------------------------------------
  // Cholesky factorisation of a symmetric matrix, in place or (KeepMatrix)
  // of a copy in DecMatrix. Returns the factorisation's status (-1 when
  // nothing was factorised); Decomposed is set only on success.
  int DoDecomposition(bool KeepMatrix, base::TProcessIndicator* PForm);
  MatrRPtr GetDecomposedMatrix() const;
  MatrRPtr DecomposedMatrix() const { return GetDecomposedMatrix(); }
  // Copies the row ranges into full rows (a new matrix when AMatrix is
  // null, owned by the caller unless it is DecMatrix). Refused for profiled
  // memory.
  virtual void CopyToMatrix(MatrRPtr& AMatrix);

  // Export --------------------------------------------------------------
  void SaveToTextFile(const std::string& FileName, double ToZero, TFloatFormat ExportFloatFormat, int effPrecision,
                      int effDigits, int FloatStrLength);
  void SaveBlockToTextFile(const std::string& FileName, int Row1, int Row2, int Col1, int Col2, double ToZero,
                           TFloatFormat ExportFloatFormat, int effPrecision, int effDigits, int FloatStrLength);
  void SaveToBinaryFile(const std::string& FileName);

 protected:
  TCustomPMatrix(int ASize, bool Symmetric, double AZeroValue, bool aProfiledMemory);
  // Whether row i holds column j.
  bool InRange(int i, int j) const;
  // Element (i, j), 0 outside the stored range.
  double At(int i, int j) const;
  // Builds the packed block of a part and points its rows into it.
  void AllocateProfiledPart(MatrRPtr& Part, std::vector<VectRPtr>& Ptrs, std::vector<double>& Block);
  void AllocateFullPart(MatrRPtr& Part, bool& Full);
  void FreePart(MatrRPtr& Part, std::vector<VectRPtr>& Ptrs, std::vector<double>& Block, bool& Full);
  void ClearPart(MatrRPtr Part, std::vector<double>& Block);

  bool fUseIndexChange = false;
  bool fSparseIndexing = false;
  bool fSparseIndexingCol = false;
  std::vector<VectRPtr> fMatrixPtrs;
  std::vector<double> fMatrixBlock;
  bool fMatrixFull = false;  // Matrix came from NewRealMatrix

 private:
  std::string TableLine(int Row, int Col1, int Col2, double ToZero, TFloatFormat Fmt, int Prec, int Digits,
                        int Width) const;
  std::vector<int32_t> fIndVertU, fIndHorL, fIndHorR, fIndVertD, fOut2Inn, fInn2Out;
  std::vector<double> fColumn;
};

class TMatrixProfiled : public TCustomPMatrix {
  ZQ_CLASS(TMatrixProfiled, TCustomPMatrix)
 public:
  // AMatr: a dense matrix of full rows, or null. aSymWay chooses how a
  // symmetric matrix is taken from it (see SetMatrix).
  TMatrixProfiled(int ASize, MatrRPtr AMatr, bool Symmetric, double AZeroValue, bool aProfiledMemory, int aSymWay);

  double GetMaxInCol(int Index) override;
  double GetMaxInRow(int Index) override;
  void SetSparseIndexing(bool Value) override;
  void SetSparseIndexingCol(bool Value) override;
  void CreateProfiles() override;
  void Is_0() override;
  void SetReverseIndexing() override;

  // Fills the matrix. Symmetric, by SymmetrizationWay: 1 the mean of each
  // off-diagonal pair, 2 the lower triangle mirrored, 3 the upper triangle
  // mirrored, other values nothing.
  void SetMatrix(MatrRPtr AMatr, bool Symmetric, bool DoComputeProfile, int SymmetrizationWay);
  // Copies each row's range from the same range of AMatr.
  void SetMatrixP(MatrRPtr AMatr);
  void SetVertUProfile(const TIntArray& VertU);
  void FillSymmetric();

  // B := M A over the row ranges (B allocated with AllocVec when null).
  void Mul_V(VectRPtr A, VectRPtr& B);
  // B := M^T A.
  void Mul_VT(VectRPtr A, VectRPtr& B);
  // A . (M B).
  double V_Matr_V(VectRPtr A, VectRPtr B);
  // C := A - B (full rows); C made when null.
  static void SubAB(TMatrixProfiled* A, TMatrixProfiled* B, std::unique_ptr<TMatrixProfiled>& C);

  // The binary matrix file; serr gets a text when the file cannot be made.
  void Save(const std::string& FileName, std::string& serr);
  void SaveToTextFile2(const std::string& aFileName);
};

class TMatrixProfiledComplex : public TCustomPMatrix {
  ZQ_CLASS(TMatrixProfiledComplex, TCustomPMatrix)
 public:
  TMatrixProfiledComplex(int ASize, MatrRPtr AMatr, MatrRPtr AMatrImg, bool Symmetric, double AZeroValue,
                         bool aProfiledMemory);
  ~TMatrixProfiledComplex() override;

  MatrRPtr MatrixImg;  // imaginary parts, row for row beside Matrix

  // Squared moduli.
  double GetMaxInCol(int Index) override;
  double GetMaxInRow(int Index) override;
  void CreateProfiles() override;
  void Is_0() override;
  void SetReverseIndexing() override;

  void SetMatrix(MatrRPtr AMatr, MatrRPtr AMatrImg, bool Symmetric);
  // Clears only each row's range (full rows), or everything.
  void Is_0p();
  // Allocates the packed blocks of both parts once the profile is known.
  void GetMemProfiled();
  // Smallest diagonal modulus over the rows not in Excluded; imin gets the
  // first row attaining it (unchanged when none qualifies).
  double MinDiagAbs(int& imin, const TIntArray& Excluded);

 private:
  std::vector<VectRPtr> fImgPtrs;
  std::vector<double> fImgBlock;
  bool fImgFull = false;
};

}  // namespace zq::numerics
