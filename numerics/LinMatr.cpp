/*
 * Holds square matrices, real or complex, with 1-based indices, either as full rows or as one
 * packed block with just the profile range of each row. The base class owns the row pointers, the
 * profiles and the index maps, and offers factorisation and export; the two derived classes fill
 * the values and find the profiles. IndHorL..IndHorR bound the columns of a row,
 * IndVertU..IndVertD the rows of a column, and the products loop over these ranges. Packed storage
 * takes its layout from the profiles, so they must be set before it is allocated. After full
 * storage changes, the profiles have to be computed again or new entries may be missed.
 */
#include "numerics/LinMatr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "numerics/DoHolets.h"
#include "numerics/RowMatrices.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace zq::numerics {

// ------------------------------------------------------------ complex scalars

double ComplexAbs(double a, double b) { return std::sqrt(a * a + b * b); }

// Being a square, this value has to be compared with squared thresholds, as the complex
// CreateProfiles does.
double ComplexAbs2(double a, double b) { return a * a + b * b; }

// The operands come by value, so Re and Im may name the caller's own operands: writing Re does not
// disturb the Im line.
void ComplexSub(double a, double b, double c, double d, double& Re, double& Im) {
  Re = a - c;
  Im = b - d;
}

// For (1 + 2i)(3 + 4i) this gives Re = 3 - 8 = -5 and Im = 4 + 6 = 10.
void ComplexMul(double a, double b, double c, double d, double& Re, double& Im) {
  const double re = a * c - b * d;
  const double im = a * d + c * b;
  Re = re;
  Im = im;
}

// Returns true on failure, that is, when the squared modulus of the divisor is 0 or NaN; Re and Im
// are written even then. For (1 + 2i) / (3 + 4i), den is 25, Re = 11 / 25 = 0.44 and Im = 2 / 25 =
// 0.08.
bool ComplexDivideUnchecked(double a, double b, double c, double d, double& Re, double& Im) {
  const double den = c * c + d * d;
  const double re = (a * c + d * b) / den;
  const double im = (c * b - a * d) / den;
  Re = re;
  Im = im;
  return !(std::fabs(den) > 0);
}

void ShowComplexDivisionFailure() {
  base::ShowProgramMessage("Calculation of vibration responses has been failed!", base::mtError,
                           base::TMsgDlgButtons{base::mbOK}, 0, true);
}

void ComplexDivide(double a, double b, double c, double d, double& Re, double& Im) {
  const double den = c * c + d * d;
  // The message does not stop the calculation: the division still runs, and with c = d = 0 both
  // results are NaN.
  if (!(std::fabs(den) > 0)) ShowComplexDivisionFailure();
  ComplexDivideUnchecked(a, b, c, d, Re, Im);
}

namespace {

// A localised text with the file name put in; the name is appended when the
// text takes no argument.
std::string TextWithName(int Number, const std::string& Name) {
  const std::string text = base::LocalisedStrings(Number);
  try {
    // If Format throws, the exception is swallowed and the name is appended below instead, so an
    // error report still names the file.
    if (text.find('%') != std::string::npos) return Format(text, {Name});
  } catch (const Exception&) {
  }
  return text.empty() ? Name : text + " " + Name;
}

void ShowFileError(const std::string& FileName) {
  base::ShowProgramMessage(TextWithName(284, FileName), base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Longer text is not cut: at width 5, "12" gets three blanks while "123456" stays whole and pushes
// the following columns to the right.
std::string PadRight(std::string s, int Width) {
  if (int(s.size()) < Width) s.append(size_t(Width) - s.size(), ' ');
  return s;
}

// Writes the low byte first whatever the byte order of the machine: 258 becomes 02 01 00 00. The
// unsigned copy keeps the shifts well defined for negative values.
void PutInt32(std::string& s, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int k = 0; k < 4; ++k) s.push_back(char((u >> (8 * k)) & 0xFF));
}

void PutDouble(std::string& s, double v) {
  uint64_t u;
  // Copies the bit pattern, so the value is stored exactly, without rounding.
  std::memcpy(&u, &v, 8);
  for (int k = 0; k < 8; ++k) s.push_back(char((u >> (8 * k)) & 0xFF));
}

}  // namespace

// ------------------------------------------------------------- TCustomPMatrix

TCustomPMatrix::TCustomPMatrix(int ASize, bool Symmetric, double AZeroValue, bool aProfiledMemory) {
  Size = std::max(ASize, 0);
  ZeroValue = AZeroValue;
  // The base creates only null row pointers, which At reads as zeros. Storage comes from the
  // derived classes: full rows in their constructors, packed rows later, once the profiles are
  // known.
  fMatrixPtrs.assign(size_t(Size), VectRPtr());
  Matrix = Size > 0 ? MatrRPtr(fMatrixPtrs.data()) : MatrRPtr();
  GetMemProfiles();
  ProfiledMemory = aProfiledMemory;
  IsSymmetric = Symmetric;
}

TCustomPMatrix::~TCustomPMatrix() {
  // FreePart uses fMatrixFull to tell rows made by NewRealMatrix from those held in the vectors.
  // DecMatrix is a separate matrix and is released on its own.
  FreePart(Matrix, fMatrixPtrs, fMatrixBlock, fMatrixFull);
  if (DecMatrix) DisposeRealMatrix(DecMatrix, Size);
}

// The real and complex CreateProfiles use this value relative to the largest element of a row or
// column, while the sparse index lists compare elements with it directly.
void TCustomPMatrix::SetZeroValue(double Value) { ZeroValue = std::fabs(Value); }

void TCustomPMatrix::GetMemProfiles() {
  // Existing profiles are kept, so the method can be called freely before any access. New ones
  // start with the full range 1..Size.
  if (!fIndHorL.empty() || Size <= 0) return;
  fIndVertU.assign(size_t(Size), 1);
  fIndHorL.assign(size_t(Size), 1);
  fIndHorR.assign(size_t(Size), Size);
  fIndVertD.assign(size_t(Size), Size);
  IndVertU = VectIPtr(fIndVertU.data());
  IndHorL = VectIPtr(fIndHorL.data());
  IndHorR = VectIPtr(fIndHorR.data());
  IndVertD = VectIPtr(fIndVertD.data());
}

void TCustomPMatrix::CreateProfiles() { GetMemProfiles(); }

// In full storage any element may be read, even outside the profile. In packed storage a column
// outside the row's range would land in a neighbouring row's cells, so it is refused.
bool TCustomPMatrix::InRange(int i, int j) const {
  if (i < 1 || i > Size || j < 1 || j > Size || !Matrix || !Matrix[i]) return false;
  if (!ProfiledMemory) return true;
  return j >= IndHorL[i] && j <= IndHorR[i];
}

double TCustomPMatrix::At(int i, int j) const { return InRange(i, j) ? Matrix[i][j] : 0.0; }

// With ranges 1..2, 1..3 and 3..3 the row lengths are 2, 3 and 1, so the block has 6 cells and the
// rows start at offsets 0, 2 and 5. Changing the horizontal profiles afterwards would no longer
// match this layout.
void TCustomPMatrix::AllocateProfiledPart(MatrRPtr& Part, std::vector<VectRPtr>& Ptrs, std::vector<double>& Block) {
  int64_t total = 0;
  for (int i = 1; i <= Size; ++i) total += std::max(IndHorR[i] - IndHorL[i] + 1, 0);
  TotalSize = int(total);
  Block.assign(size_t(total), 0.0);
  Ptrs.assign(size_t(Size), VectRPtr());
  size_t at = 0;
  for (int i = 1; i <= Size; ++i) {
    const int len = IndHorR[i] - IndHorL[i] + 1;
    // A row with an empty range keeps its null pointer, which InRange reports as not stored.
    if (len <= 0) continue;
    // The pointer is shifted so that the matrix column number can index the row directly, with
    // IndHorL[i] on the row's first cell.
    Ptrs[size_t(i - 1)] = DisplacedRow(Block.data() + at, IndHorL[i]);
    at += size_t(len);
  }
  Part = Size > 0 ? MatrRPtr(Ptrs.data()) : MatrRPtr();
}

void TCustomPMatrix::AllocateFullPart(MatrRPtr& Part, bool& Full) {
  Part = NewRealMatrix(Size, Size);
  Full = Part ? true : false;
}

// The Full flag decides ownership: full rows are disposed of one way, packed rows disappear with
// their vectors. The part can be allocated again afterwards.
void TCustomPMatrix::FreePart(MatrRPtr& Part, std::vector<VectRPtr>& Ptrs, std::vector<double>& Block, bool& Full) {
  if (Full && Part) DisposeRealMatrix(Part, Size);
  Full = false;
  Part = MatrRPtr();
  Ptrs.clear();
  Block.clear();
}

// Full rows are cleared over their whole width, not just inside the profile, so no old value
// survives outside it.
void TCustomPMatrix::ClearPart(MatrRPtr Part, std::vector<double>& Block) {
  if (!Part) return;
  if (ProfiledMemory) {
    std::fill(Block.begin(), Block.end(), 0.0);
    return;
  }
  for (int i = 1; i <= Size; ++i)
    if (Part[i]) std::fill_n(&Part[i][1], Size, 0.0);
}

// Values are copied one by one because the index pointers view this object's own vectors; copying
// the pointers would tie the two matrices together. A source of another size is ignored.
void TCustomPMatrix::AssignProfiles(TCustomPMatrix* aMatrix) {
  if (!aMatrix || aMatrix->Size != Size) return;
  GetMemProfiles();
  for (int i = 1; i <= Size; ++i) {
    IndVertU[i] = aMatrix->IndVertU[i];
    IndHorL[i] = aMatrix->IndHorL[i];
    IndHorR[i] = aMatrix->IndHorR[i];
    IndVertD[i] = aMatrix->IndVertD[i];
  }
}

void TCustomPMatrix::ComputeHorLProfileByVertD(const TIntArray& aIndVertD) {
  GetMemProfiles();
  if (int(aIndVertD.size()) != Size) return;
  // Rows run downwards so that the smallest i is written last and wins. For aIndVertD = {1, 3, 3},
  // i = 3 sets IndHorL[3] = 3, i = 2 sets entries 2 and 3 to 2, and i = 1 sets entry 1, giving 1,
  // 2, 2.
  for (int i = Size; i >= 1; --i)
    for (int k = i; k <= std::min(aIndVertD[size_t(i - 1)], Size); ++k) IndHorL[k] = i;
}

void TCustomPMatrix::ComputeHorRProfile() {
  GetMemProfiles();
  // A column that starts at row IndVertU[i] forces the rows from there to the diagonal to reach
  // column i; the largest i is written last and wins. IndVertU = {1, 1, 3} gives IndHorR = 2, 2,
  // 3.
  for (int i = 1; i <= Size; ++i)
    for (int j = std::max(IndVertU[i], 1); j <= i; ++j) IndHorR[j] = i;
}

void TCustomPMatrix::SetMatrixInd(int index1, int index2, double Value) {
  // The maps are read before the range test, so with renumbering on, both indices must already lie
  // in 1..Size. Otherwise a position that is not stored is silently skipped.
  if (fUseIndexChange) {
    index1 = IndOut2Inn[index1];
    index2 = IndOut2Inn[index2];
  }
  if (InRange(index1, index2)) Matrix[index1][index2] = Value;
}

void TCustomPMatrix::Is_0() { ClearPart(Matrix, fMatrixBlock); }

// Returns a copy in a buffer owned by the matrix. The next call overwrites it, and writing to it
// does not change the matrix.
VectRPtr TCustomPMatrix::GetCol(int Index) {
  if (fColumn.size() != size_t(Size)) fColumn.assign(size_t(Size), 0.0);
  Column = Size > 0 ? VectRPtr(fColumn.data()) : VectRPtr();
  for (int i = 1; i <= Size; ++i) Column[i] = At(i, Index);
  return Column;
}

bool TCustomPMatrix::HasNegativeDiagonalElements() const {
  for (int i = 1; i <= Size; ++i)
    if (At(i, i) < 0) return true;
  return false;
}

void TCustomPMatrix::SetSparseIndexing(bool Value) {
  fSparseIndexing = Value;
  // Only room for the lists is made here; TMatrixProfiled fills them.
  if (Value) SparseIndices.resize(size_t(Size));
}

void TCustomPMatrix::SetSparseIndexingCol(bool Value) {
  fSparseIndexingCol = Value;
  if (Value) SparseIndicesCol.resize(size_t(Size));
}

void TCustomPMatrix::SetUseIndexChange(bool Value) {
  if (Value == fUseIndexChange) return;
  fUseIndexChange = Value;
  if (Value) {
    fOut2Inn.resize(size_t(Size));
    fInn2Out.resize(size_t(Size));
    // The maps start as the identity. Switching renumbering off drops them without moving matrix
    // elements back.
    for (int i = 1; i <= Size; ++i) fOut2Inn[size_t(i - 1)] = fInn2Out[size_t(i - 1)] = i;
    IndOut2Inn = Size > 0 ? VectIPtr(fOut2Inn.data()) : VectIPtr();
    IndInn2Out = Size > 0 ? VectIPtr(fInn2Out.data()) : VectIPtr();
  } else {
    fOut2Inn.clear();
    fInn2Out.clear();
    IndOut2Inn = VectIPtr();
    IndInn2Out = VectIPtr();
  }
}

void TCustomPMatrix::SetReverseIndexing() {
  SetUseIndexChange(true);
  // The reversal is its own inverse, so one formula fills both maps: for Size = 5, 1 goes to 5, 2
  // to 4 and 3 stays.
  for (int i = 1; i <= Size; ++i) IndOut2Inn[i] = IndInn2Out[i] = Size - i + 1;
  if (Matrix && Matrix[1]) Matrix2Inn(Matrix);
}

void TCustomPMatrix::Matrix2Inn(MatrRPtr& aMatrix) {
  // Renumbering rebuilds full rows; packed profile rows keep their place.
  if (!aMatrix || !aMatrix[1] || ProfiledMemory || !fUseIndexChange) return;
  // A second matrix is needed because moving elements in place would overwrite values not yet
  // read.
  MatrRPtr m = NewRealMatrix(Size, Size);
  for (int i = 1; i <= Size; ++i)
    for (int j = 1; j <= Size; ++j) m[IndOut2Inn[i]][IndOut2Inn[j]] = aMatrix[i][j];
  // Must be tested before aMatrix is replaced: if the caller passed a separate copy of the
  // pointer, it would no longer equal Matrix afterwards, and Matrix would be left pointing at
  // released rows.
  const bool ownRows = aMatrix == Matrix;
  if (ownRows && !fMatrixFull) {
    // The rows were not made by NewRealMatrix: release their own storage.
    fMatrixPtrs.clear();
    fMatrixBlock.clear();
  } else {
    DisposeRealMatrix(aMatrix, Size);
  }
  aMatrix = m;
  if (ownRows) {
    Matrix = m;
    fMatrixFull = true;
  }
}

// Puts element i at its inner position through a temporary, since writing in place would lose
// values. With reversed numbering, {7, 8, 9} becomes {9, 8, 7}.
void TCustomPMatrix::Vector2Inn(VectRPtr aVector) {
  if (!fUseIndexChange || !aVector) return;
  std::vector<double> t(static_cast<size_t>(Size));
  for (int i = 1; i <= Size; ++i) t[size_t(IndOut2Inn[i] - 1)] = aVector[i];
  for (int i = 1; i <= Size; ++i) aVector[i] = t[size_t(i - 1)];
}

// Uses the inverse map, so it undoes Vector2Inn.
void TCustomPMatrix::Vector2Out(VectRPtr aVector) {
  if (!fUseIndexChange || !aVector) return;
  std::vector<double> t(static_cast<size_t>(Size));
  for (int i = 1; i <= Size; ++i) t[size_t(IndInn2Out[i] - 1)] = aVector[i];
  for (int i = 1; i <= Size; ++i) aVector[i] = t[size_t(i - 1)];
}

void TCustomPMatrix::CopyToMatrix(MatrRPtr& AMatrix) {
  // Packed storage is refused with a message and AMatrix stays as it was; DoDecomposition then
  // returns -1 if it has no DecMatrix yet.
  if (ProfiledMemory) {
    platform::TMessageRequest r;
    r.Kind = platform::TDialogKind::MessageBox;
    r.Text = "Не прописано для профильно матрицы, LinMatr";
    r.Type = platform::mtCustom;
    platform::ShowMessageRequest(r);
    return;
  }
  if (!AMatrix) {
    AMatrix = NewRealMatrix(Size, Size);
    if (!AMatrix) return;
  }
  // Only cells inside the profile are copied; the others in AMatrix are not written.
  for (int i = 1; i <= Size; ++i) {
    if (IndHorL[i] <= 0 || !Matrix[i]) continue;
    for (int j = IndHorL[i]; j <= std::min(IndHorR[i], Size); ++j) AMatrix[i][j] = Matrix[i][j];
  }
}

// Returns -1 when nothing was factorised, for a matrix that is not symmetric or is empty, or when
// no copy could be made; the stored status is then unchanged. Otherwise the result is the status
// of the Cholesky routine, with 0 for success. With KeepMatrix the work is done on DecMatrix,
// without it on Matrix itself, whose original values are then not kept.
int TCustomPMatrix::DoDecomposition(bool KeepMatrix, base::TProcessIndicator* PForm) {
  if (!IsSymmetric || Size <= 0) return -1;
  MatrRPtr target = Matrix;
  if (KeepMatrix) {
    CopyToMatrix(DecMatrix);
    if (!DecMatrix) return -1;
    target = DecMatrix;
  }
  int status = 0;
  ProfileCholeskyDecompose(target, Size, status, IndHorL, IndHorR, PForm);
  DecompositionStatus = status;
  Decomposed = status == 0;
  return status;
}

// Null unless the last factorisation that ran ended with status 0.
MatrRPtr TCustomPMatrix::GetDecomposedMatrix() const {
  if (!Decomposed) return MatrRPtr();
  return DecMatrix ? DecMatrix : Matrix;
}

std::string TCustomPMatrix::TableLine(int Row, int Col1, int Col2, double ToZero, TFloatFormat Fmt, int Prec,
                                      int Digits, int Width) const {
  std::string line = PadRight(IntToStr(Row), Width);
  const bool rowExists = Matrix && Matrix[Row];
  for (int j = Col1; j <= Col2; ++j) {
    std::string cell = "0";
    // The profile test comes before the read because a packed row has no cells outside its range.
    // Those cells, missing rows and values not above ToZero are printed as "0".
    if (rowExists && j >= IndHorL[Row] && j <= IndHorR[Row]) {
      const double v = Matrix[Row][j];
      if (std::fabs(v) > ToZero) cell = FloatToStrF(v, Fmt, Prec, Digits);
    }
    line += PadRight(cell, Width);
  }
  return line;
}

void TCustomPMatrix::SaveBlockToTextFile(const std::string& FileName, int Row1, int Row2, int Col1, int Col2,
                                         double ToZero, TFloatFormat ExportFloatFormat, int effPrecision,
                                         int effDigits, int FloatStrLength) {
  // TableLine prints 0 outside the profile, so full storage gets its profiles prepared first.
  // Packed profiles fix where the cells lie and are left alone.
  if (!ProfiledMemory) CreateProfiles();
  // The first row and column are fixed before the last ones, so the block has at least one row and
  // column: with Size = 10, rows 12 to 20 become row 10 alone. The upper limit of at least 1 keeps
  // clamp valid for an empty matrix.
  Row1 = std::clamp(Row1, 1, std::max(Size, 1));
  Col1 = std::clamp(Col1, 1, std::max(Size, 1));
  Row2 = std::max(std::min(Row2, Size), Row1);
  Col2 = std::max(std::min(Col2, Size), Col1);
  TStringList lines;
  std::string head = PadRight("", FloatStrLength);
  for (int j = Col1; j <= Col2 && Size > 0; ++j) head += PadRight(IntToStr(j), FloatStrLength);
  lines.Add(head);
  for (int i = Row1; i <= Row2 && Size > 0; ++i)
    lines.Add(TableLine(i, Col1, Col2, ToZero, ExportFloatFormat, effPrecision, effDigits, FloatStrLength));
  try {
    lines.SaveToFile(FileName);
  } catch (const Exception&) {
    ShowFileError(FileName);
  }
}

void TCustomPMatrix::SaveToTextFile(const std::string& FileName, double ToZero, TFloatFormat ExportFloatFormat,
                                    int effPrecision, int effDigits, int FloatStrLength) {
  SaveBlockToTextFile(FileName, 1, Size, 1, Size, ToZero, ExportFloatFormat, effPrecision, effDigits,
                      FloatStrLength);
}

// Writes bare doubles row by row without a header, so a reader must know the size: Size = 3 gives
// 72 bytes. Elements that are not stored are written as 0.
void TCustomPMatrix::SaveToBinaryFile(const std::string& FileName) {
  std::string bytes;
  bytes.reserve(size_t(Size) * size_t(Size) * 8);
  for (int i = 1; i <= Size; ++i)
    for (int j = 1; j <= Size; ++j) PutDouble(bytes, At(i, j));
  try {
    WriteFileAtomic(FileName, bytes);
  } catch (const Exception&) {
    ShowFileError(FileName);
  }
}

// ------------------------------------------------------------ TMatrixProfiled

TMatrixProfiled::TMatrixProfiled(int ASize, MatrRPtr AMatr, bool Symmetric, double AZeroValue, bool aProfiledMemory,
                                 int aSymWay)
    : TCustomPMatrix(ASize, Symmetric, AZeroValue, aProfiledMemory) {
  // A packed matrix gets no storage here, because its row lengths depend on profiles the caller
  // has yet to set; SetMatrix allocates it later. With a null AMatr, SetMatrix only computes the
  // profiles.
  if (!ProfiledMemory && Size > 0) {
    fMatrixPtrs.clear();
    AllocateFullPart(Matrix, fMatrixFull);
    SetMatrix(AMatr, Symmetric, true, aSymWay);
  }
}

double TMatrixProfiled::GetMaxInRow(int Index) {
  double m = 0;
  for (int j = 1; j <= Size; ++j) m = std::max(m, std::fabs(At(Index, j)));
  return m;
}

double TMatrixProfiled::GetMaxInCol(int Index) {
  double m = 0;
  for (int i = 1; i <= Size; ++i) m = std::max(m, std::fabs(At(i, Index)));
  return m;
}

void TMatrixProfiled::SetSparseIndexing(bool Value) {
  // The lists are a snapshot of the matrix at the moment of switching on. To rebuild them after
  // the values change, indexing must be switched off and on again, since an unchanged setting
  // returns here.
  if (Value == fSparseIndexing) return;
  TCustomPMatrix::SetSparseIndexing(Value);
  if (!Value) return;
  for (int i = 1; i <= Size; ++i) {
    auto& list = SparseIndices[size_t(i - 1)];
    list.clear();
    for (int k = 1; k <= Size; ++k)
      if (std::fabs(At(i, k)) > ZeroValue) list.push_back(k);
  }
}

void TMatrixProfiled::SetSparseIndexingCol(bool Value) {
  // The column lists serve Mul_VT and follow the same snapshot rule as the row lists.
  if (Value == fSparseIndexingCol) return;
  TCustomPMatrix::SetSparseIndexingCol(Value);
  if (!Value) return;
  for (int i = 1; i <= Size; ++i) {
    auto& list = SparseIndicesCol[size_t(i - 1)];
    list.clear();
    for (int k = 1; k <= Size; ++k)
      if (std::fabs(At(k, i)) > ZeroValue) list.push_back(k);
  }
}

void TMatrixProfiled::CreateProfiles() {
  TCustomPMatrix::CreateProfiles();
  // Packed profiles must not move, as the storage was laid out from them, and KeepProfile protects
  // profiles set by the caller.
  if (KeepProfile || ProfiledMemory || !Matrix || Size <= 0) return;
  for (int i = 1; i <= Size; ++i) {
    double a = 0, b = 0;
    // The threshold is relative: ZeroValue = 0.001 and a row maximum of 200 ignore elements up to
    // 0.2. With ZeroValue at 0 any nonzero element counts.
    if (ZeroValue > 0) {
      a = ZeroValue * GetMaxInRow(i);
      b = ZeroValue * GetMaxInCol(i);
    }
    // The full range is the starting point, and a row without an element above the threshold keeps
    // it: an all-zero row ends up as 1..Size, not as an empty range.
    IndHorL[i] = IndVertU[i] = 1;
    IndHorR[i] = IndVertD[i] = Size;
    for (int j = 1; j <= Size; ++j)
      if (std::fabs(Matrix[i][j]) > a) {
        IndHorL[i] = j;
        break;
      }
    // For a symmetric matrix column i is read instead of row i, so the right end beyond the
    // diagonal comes from the lower triangle.
    for (int k = Size; k >= 1; --k)
      if (std::fabs(IsSymmetric ? Matrix[k][i] : Matrix[i][k]) > a) {
        IndHorR[i] = k;
        break;
      }
    if (IsSymmetric) {
      // By symmetry the first row used in column i equals the first column used in row i, so no
      // separate column scan is needed.
      IndVertU[i] = IndHorL[i];
      IndVertD[i] = IndHorR[i];
    } else {
      for (int r = 1; r <= Size; ++r)
        if (std::fabs(Matrix[r][i]) > b) {
          IndVertU[i] = r;
          break;
        }
      for (int r = Size; r >= 1; --r)
        if (std::fabs(Matrix[r][i]) > b) {
          IndVertD[i] = r;
          break;
        }
    }
  }
  if (IsSymmetric) ProfileColumnEnds(Size, IndHorL, IndHorR);
}

void TMatrixProfiled::Is_0() {
  TCustomPMatrix::Is_0();
  // Zero rows get the full range 1..Size, so values written afterwards are covered by the products
  // until the profiles are narrowed again. KeepProfile leaves the ranges unchanged.
  if (!ProfiledMemory) CreateProfiles();
}

void TMatrixProfiled::SetReverseIndexing() {
  TCustomPMatrix::SetReverseIndexing();
  // Renumbering moves the elements to other rows and columns, so the old ranges no longer fit.
  if (Matrix && Matrix[1]) CreateProfiles();
}

void TMatrixProfiled::SetMatrix(MatrRPtr AMatr, bool Symmetric, bool DoComputeProfile, int SymmetrizationWay) {
  if (Size <= 0) return;
  if (ProfiledMemory) {
    // The first call allocates the packed rows from the current profiles, filled with zeros; with
    // a null AMatr that is all that happens.
    if (!Matrix || !Matrix[1]) AllocateProfiledPart(Matrix, fMatrixPtrs, fMatrixBlock);
    if (!AMatr) return;
    for (int i = 1; i <= Size; ++i) {
      if (!Matrix[i]) continue;
      // In the symmetric case the source is read from its lower triangle only: cell (2, 5) takes
      // AMatr[5][2]. SymmetrizationWay has no influence on packed storage.
      for (int j = IndHorL[i]; j <= IndHorR[i]; ++j)
        Matrix[i][j] = Symmetric ? AMatr[std::max(i, j)][std::min(i, j)] : AMatr[i][j];
    }
    return;
  }
  if (AMatr) {
    if (!Symmetric) {
      for (int i = 1; i <= Size; ++i)
        for (int j = 1; j <= Size; ++j) SetMatrixInd(i, j, AMatr[i][j]);
    } else {
      // Way 1 averages the two halves, way 2 mirrors the lower one and way 3 the upper one;
      // another value copies nothing. With AMatr[2][1] = 4 and AMatr[1][2] = 6, both cells become
      // 5, 4 or 6 respectively.
      switch (SymmetrizationWay) {
        case 1:
          for (int i = 1; i <= Size; ++i) {
            SetMatrixInd(i, i, AMatr[i][i]);
            for (int j = 1; j < i; ++j) {
              const double v = (AMatr[i][j] + AMatr[j][i]) / 2;
              SetMatrixInd(i, j, v);
              SetMatrixInd(j, i, v);
            }
          }
          break;
        case 2:
          for (int i = 1; i <= Size; ++i)
            for (int j = 1; j <= i; ++j) {
              SetMatrixInd(i, j, AMatr[i][j]);
              SetMatrixInd(j, i, AMatr[i][j]);
            }
          break;
        case 3:
          for (int i = 1; i <= Size; ++i)
            for (int j = i; j <= Size; ++j) {
              SetMatrixInd(i, j, AMatr[i][j]);
              SetMatrixInd(j, i, AMatr[i][j]);
            }
          break;
        default:
          break;
      }
    }
  }
  // Under renumbering the profiles are recomputed even if not asked for, because SetMatrixInd puts
  // the elements in places the caller's ranges do not describe.
  if (DoComputeProfile || fUseIndexChange) CreateProfiles();
}

// Copies values inside the present profile only. Indices are not renumbered and profiles not
// recomputed, so anything the source holds outside the ranges is left out.
void TMatrixProfiled::SetMatrixP(MatrRPtr AMatr) {
  if (!AMatr || !Matrix) return;
  for (int i = 1; i <= Size; ++i) {
    if (!Matrix[i]) continue;
    for (int j = IndHorL[i]; j <= IndHorR[i]; ++j) Matrix[i][j] = AMatr[i][j];
  }
}

// Changes the column starts only; ComputeHorRProfile can then derive the row ends from them.
void TMatrixProfiled::SetVertUProfile(const TIntArray& VertU) {
  if (int(VertU.size()) != Size) return;
  GetMemProfiles();
  for (int i = 1; i <= Size; ++i) IndVertU[i] = VertU[size_t(i - 1)];
}

// Mirrors the lower triangle into the upper one. In packed storage an upper cell outside its row's
// range has no place and is skipped.
void TMatrixProfiled::FillSymmetric() {
  for (int i = 1; i <= Size; ++i)
    for (int j = IndHorL[i]; j < i; ++j)
      if (InRange(j, i) && InRange(i, j)) Matrix[j][i] = Matrix[i][j];
}

// A null B is allocated and handed back to the caller. A and B must be different vectors, because
// B[i] is written while later rows still read A.
void TMatrixProfiled::Mul_V(VectRPtr A, VectRPtr& B) {
  if (!B) AllocVec(B, Size);
  for (int i = 1; i <= Size; ++i) {
    double s = 0;
    if (Matrix[i])
      for (int j = IndHorL[i]; j <= IndHorR[i]; ++j) s += Matrix[i][j] * A[j];
    B[i] = s;
  }
}

// Multiplies by the transpose, taking column i as the row of the sum. The rows come from the
// sparse list if there is one, otherwise from the vertical profile, and At gives 0 for cells a
// packed row does not hold. As in Mul_V, A and B must differ.
void TMatrixProfiled::Mul_VT(VectRPtr A, VectRPtr& B) {
  if (!B) AllocVec(B, Size);
  for (int i = 1; i <= Size; ++i) {
    double s = 0;
    if (fSparseIndexingCol && size_t(i) <= SparseIndicesCol.size()) {
      for (int j : SparseIndicesCol[size_t(i - 1)]) s += At(j, i) * A[j];
    } else {
      for (int j = IndVertU[i]; j <= IndVertD[i]; ++j) s += At(j, i) * A[j];
    }
    B[i] = s;
  }
}

// Computes A^T * M * B without a temporary vector: the row product s is weighted with A[i] at
// once. Neither vector is written, so A and B may be the same.
double TMatrixProfiled::V_Matr_V(VectRPtr A, VectRPtr B) {
  double total = 0;
  for (int i = 1; i <= Size; ++i) {
    double s = 0;
    if (fSparseIndexing && size_t(i) <= SparseIndices.size()) {
      for (int j : SparseIndices[size_t(i - 1)]) s += At(i, j) * B[j];
    } else if (Matrix[i]) {
      for (int j = IndHorL[i]; j <= IndHorR[i]; ++j) {
        const double m = Matrix[i][j];
        if (m != 0) s += m * B[j];
      }
    }
    total += A[i] * s;
  }
  return total;
}

void TMatrixProfiled::SubAB(TMatrixProfiled* A, TMatrixProfiled* B, std::unique_ptr<TMatrixProfiled>& C) {
  if (!A || !B || A->Size != B->Size) return;
  const int n = A->Size;
  if (!C) C = std::make_unique<TMatrixProfiled>(n, MatrRPtr(), false, 0.0, false, 2);
  // An existing C of another size or with packed storage is left unchanged, without any report.
  // The operands may be packed, since they are read through At.
  if (C->Size != n || C->ProfiledMemory) return;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) C->Matrix[i][j] = A->At(i, j) - B->At(i, j);
  C->CreateProfiles();
}

// The file holds six 32-bit integers, then the profiles announced by the three flags, then the
// values; IndVertD is not written. For Size = 2 with all three profiles that is 24 + 24 + 32 = 80
// bytes. A write failure is returned in serr, which stays untouched on success, and no dialog is
// shown.
void TMatrixProfiled::Save(const std::string& FileName, std::string& serr) {
  std::string bytes;
  const bool hasL = bool(IndHorL), hasR = bool(IndHorR), hasU = bool(IndVertU);
  PutInt32(bytes, TotalSize);
  PutInt32(bytes, Size);
  PutInt32(bytes, ProfiledMemory ? 1 : 0);
  PutInt32(bytes, hasL ? 1 : 0);
  PutInt32(bytes, hasR ? 1 : 0);
  PutInt32(bytes, hasU ? 1 : 0);
  for (VectIPtr p : {hasL ? IndHorL : VectIPtr(), hasR ? IndHorR : VectIPtr(), hasU ? IndVertU : VectIPtr()})
    if (p)
      for (int i = 1; i <= Size; ++i) PutInt32(bytes, p[i]);
  // Every row as Size doubles; in profiled memory the elements outside a
  // row's range are written as 0.
  for (int i = 1; i <= Size; ++i)
    for (int j = 1; j <= Size; ++j) PutDouble(bytes, At(i, j));
  try {
    WriteFileAtomic(FileName, bytes);
  } catch (const Exception&) {
    serr = TextWithName(40022, FileName);
  }
}

void TMatrixProfiled::SaveToTextFile2(const std::string& aFileName) {
  if (ProfiledMemory || !Matrix) return;
  TStringList lines;
  std::string firsts, lasts;
  for (int i = 1; i <= Size; ++i) {
    // These starting values survive in a row without nonzeros, which is thus listed as first -1
    // and last 0. A row with nonzeros in columns 2 and 4 gives 2 and 4. The test is for exact zero
    // and does not use ZeroValue.
    int first = -1, last = 0;
    for (int j = 1; j <= Size; ++j) {
      const double v = Matrix[i][j];
      if (v == 0) continue;
      lines.Add("Matrix[" + IntToStr(i) + "," + IntToStr(j) + "] = " + FloatToStr(v));
      if (first < 0) first = j;
      last = j;
    }
    if (i > 1) {
      firsts += ',';
      lasts += ',';
    }
    firsts += IntToStr(first);
    lasts += IntToStr(last);
  }
  lines.Add(firsts);
  lines.Add(lasts);
  try {
    lines.SaveToFile(aFileName);
  } catch (const Exception&) {
    ShowFileError(aFileName);
  }
}

// ----------------------------------------------------- TMatrixProfiledComplex

TMatrixProfiledComplex::TMatrixProfiledComplex(int ASize, MatrRPtr AMatr, MatrRPtr AMatrImg, bool Symmetric,
                                               double AZeroValue, bool aProfiledMemory)
    : TCustomPMatrix(ASize, Symmetric, AZeroValue, aProfiledMemory) {
  KeepProfile = false;
  fImgPtrs.assign(size_t(Size), VectRPtr());
  MatrixImg = Size > 0 ? MatrRPtr(fImgPtrs.data()) : MatrRPtr();
  if (!ProfiledMemory && Size > 0) {
    // Full rows replace the null pointer tables, which are no longer needed. In packed mode both
    // tables stay until GetMemProfiled fills them.
    fMatrixPtrs.clear();
    fImgPtrs.clear();
    AllocateFullPart(Matrix, fMatrixFull);
    AllocateFullPart(MatrixImg, fImgFull);
    SetMatrix(AMatr, AMatrImg, Symmetric);
  }
}

// Only the imaginary part is released here; the base destructor takes care of the real part.
TMatrixProfiledComplex::~TMatrixProfiledComplex() { FreePart(MatrixImg, fImgPtrs, fImgBlock, fImgFull); }

// The result is a squared modulus, unlike the plain absolute value in the real class. Cells that
// are not stored are skipped.
double TMatrixProfiledComplex::GetMaxInRow(int Index) {
  double m = 0;
  for (int j = 1; j <= Size; ++j)
    if (InRange(Index, j)) m = std::max(m, ComplexAbs2(Matrix[Index][j], MatrixImg[Index][j]));
  return m;
}

double TMatrixProfiledComplex::GetMaxInCol(int Index) {
  double m = 0;
  for (int i = 1; i <= Size; ++i)
    if (InRange(i, Index)) m = std::max(m, ComplexAbs2(Matrix[i][Index], MatrixImg[i][Index]));
  return m;
}

void TMatrixProfiledComplex::CreateProfiles() {
  TCustomPMatrix::CreateProfiles();
  if (ProfiledMemory || !Matrix || !MatrixImg || Size <= 0) return;
  // Row by row only: the column maxima are gathered in one pass, the first
  // row above each column's threshold in a second.
  const double z2 = ZeroValue * ZeroValue;
  std::vector<double> colMax(size_t(Size) + 1, 0.0);
  // The row pointers below count from 0 while colMax counts from 1, hence the j + 1. __restrict
  // promises the compiler that the three arrays do not overlap.
  double* __restrict cm = colMax.data();
  for (int i = 1; i <= Size; ++i) {
    const double* __restrict re = Matrix[i].data();
    const double* __restrict im = MatrixImg[i].data();
    double rowMax = 0;
    for (int j = 0; j < Size; ++j) {
      const double m = re[j] * re[j] + im[j] * im[j];
      rowMax = std::max(rowMax, m);
      cm[j + 1] = std::max(cm[j + 1], m);
    }
    // Column 1 stays in force for a row with no element above the limit, such as an all-zero row.
    IndHorL[i] = 1;
    const double limit = rowMax * z2;
    for (int j = 0; j < Size; ++j)
      if (re[j] * re[j] + im[j] * im[j] > limit) {
        IndHorL[i] = j + 1;
        break;
      }
  }
  std::vector<int32_t> open;  // columns whose first row is still sought
  open.reserve(size_t(Size));
  for (int j = 1; j <= Size; ++j) {
    IndVertU[j] = 1;
    open.push_back(j);
  }
  for (int i = 1; i <= Size && !open.empty(); ++i) {
    VectRPtr re = Matrix[i], im = MatrixImg[i];
    // Unresolved columns are moved to the front of the same list; kept cannot overtake the reading
    // position, so no unread entry is lost. If row 1 settles column 2 of {1, 2, 3}, then {1, 3}
    // goes on to row 2.
    size_t kept = 0;
    for (const int32_t j : open) {
      if (ComplexAbs2(re[j], im[j]) > colMax[size_t(j)] * z2)
        IndVertU[j] = i;
      else
        open[kept++] = j;
    }
    open.resize(kept);
  }
}

void TMatrixProfiledComplex::Is_0() {
  TCustomPMatrix::Is_0();
  ClearPart(MatrixImg, fImgBlock);
}

// Clears full storage inside the profile only, which saves work but leaves values outside the
// ranges standing. A packed block consists of nothing but profile cells, so it is cleared whole.
void TMatrixProfiledComplex::Is_0p() {
  if (ProfiledMemory) {
    Is_0();
    return;
  }
  for (int i = 1; i <= Size; ++i)
    for (int j = IndHorL[i]; j <= IndHorR[i]; ++j) {
      if (Matrix && Matrix[i]) Matrix[i][j] = 0;
      if (MatrixImg && MatrixImg[i]) MatrixImg[i][j] = 0;
    }
}

// Allocates both parts from the same profiles, so one column range is valid for the real and the
// imaginary row. The profiles must be final by now; a second call does nothing once row 1 exists.
void TMatrixProfiledComplex::GetMemProfiled() {
  if (!ProfiledMemory || Size <= 0 || (Matrix && Matrix[1])) return;
  AllocateProfiledPart(Matrix, fMatrixPtrs, fMatrixBlock);
  AllocateProfiledPart(MatrixImg, fImgPtrs, fImgBlock);
}

void TMatrixProfiledComplex::SetMatrix(MatrRPtr AMatr, MatrRPtr AMatrImg, bool Symmetric) {
  if (!AMatr || ProfiledMemory || !Matrix || !MatrixImg) return;
  for (int i = 1; i <= Size; ++i) {
    // The symmetric case mirrors the lower triangle without changing the sign of the imaginary
    // part, so the result is complex symmetric, not Hermitian. A null AMatrImg gives zeros here,
    // while the general case below leaves the imaginary part as it was.
    if (Symmetric) {
      for (int j = 1; j <= i; ++j) {
        Matrix[i][j] = Matrix[j][i] = AMatr[i][j];
        const double im = AMatrImg ? AMatrImg[i][j] : 0.0;
        MatrixImg[i][j] = MatrixImg[j][i] = im;
      }
    } else {
      for (int j = 1; j <= Size; ++j) {
        Matrix[i][j] = AMatr[i][j];
        if (AMatrImg) MatrixImg[i][j] = AMatrImg[i][j];
      }
    }
  }
  CreateProfiles();
}

void TMatrixProfiledComplex::SetReverseIndexing() {
  // The base call sets the index maps and moves the real part; the imaginary part must then follow
  // with the same maps, or the two would no longer describe the same elements.
  TCustomPMatrix::SetReverseIndexing();
  if (MatrixImg && MatrixImg[1] && !ProfiledMemory) {
    const bool own = !fImgFull;
    MatrRPtr old = MatrixImg;
    MatrRPtr m = NewRealMatrix(Size, Size);
    for (int i = 1; i <= Size; ++i)
      for (int j = 1; j <= Size; ++j) m[IndOut2Inn[i]][IndOut2Inn[j]] = old[i][j];
    if (own) {
      fImgPtrs.clear();
      fImgBlock.clear();
    } else {
      DisposeRealMatrix(old, Size);
    }
    MatrixImg = m;
    fImgFull = true;
  }
  // Runs only after both parts have moved, because the ranges depend on the modulus of the
  // combined elements.
  CreateProfiles();
}

double TMatrixProfiledComplex::MinDiagAbs(int& imin, const TIntArray& Excluded) {
  // If every diagonal element is excluded or not stored, 1e100 is returned and imin is not
  // written, so the caller should give it a starting value.
  double best = 1e100;
  for (int i = 1; i <= Size; ++i) {
    if (std::find(Excluded.begin(), Excluded.end(), i) != Excluded.end()) continue;
    if (!InRange(i, i)) continue;
    const double m = ComplexAbs(Matrix[i][i], MatrixImg[i][i]);
    // The strict comparison keeps the first of equal values: moduli 5, 2, 2 give imin = 2, or 3
    // when Excluded contains 2.
    if (m < best) {
      best = m;
      imin = i;
    }
  }
  return best;
}

}  // namespace zq::numerics
