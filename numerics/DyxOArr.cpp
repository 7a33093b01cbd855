/*
 * Copies, scales, searches and edits the numeric vectors, turns them to and from text, and manages
 * length against capacity for growable arrays. The free functions keep no state of their own and
 * work on their arguments. Parsing goes through a small token reader that holds one token ready:
 * the list routine inspects it, then asks for the next. In the growable base class a length
 * request passes through SetLength, which calls SetCapacity when room runs out, which in turn has
 * the descendant resize its storage.
 */
#include "numerics/DyxOArr.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "platform/rtl/Numbers.h"

namespace zq::numerics {

void CopySingleArray(const TSingleArray& Src, TSingleArray& Dst) { Dst.assign(Src.begin(), Src.end()); }
void CopyIntArray(const TIntArray& Src, TIntArray& Dst) { Dst.assign(Src.begin(), Src.end()); }
void CopyStringArray(const TStringArray& Src, TStringArray& Dst) {
  if (&Src != &Dst) Dst = Src;
}

void SingleToDoubleArray(const TSingleArray& Src, TDoubleArray& Dst) { Dst.assign(Src.begin(), Src.end()); }

void ScaleDoubleArray(const TDoubleArray& Src, TDoubleArray& Dst, double Factor) {
  // Src and Dst may be the same vector: the resize then changes nothing and each element is read
  // before it is overwritten.
  Dst.resize(Src.size());
  for (size_t i = 0; i < Src.size(); ++i) Dst[i] = Src[i] * Factor;
}

void ScaleSingleArrayFrom(TSingleArray& A, float Factor, int StartIndex) {
  // A negative StartIndex counts as 0. The clamp comes before the cast, since size_t(-1) would be
  // huge and skip the whole array.
  for (size_t i = size_t(std::max(StartIndex, 0)); i < A.size(); ++i) A[i] = A[i] * Factor;
}

void AppendToIntArray(TIntArray& A, int32_t Value) { A.push_back(Value); }
void AppendToLargeIntArray(TLargeIntegerArray& A, int64_t Value) { A.push_back(Value); }

namespace {
template <class T>
void DeleteFromArray(std::vector<T>& A, int Index) {
  if (A.empty()) return;
  if (Index >= 0 && size_t(Index) < A.size()) {
    A.erase(A.begin() + Index);
  } else {
    // A negative Index ends here too, so Index -1 on {4, 5, 6} leaves {4, 5}.
    A.pop_back();
  }
}

// Scans one column for the value that better prefers. Row lengths are not checked, so each row
// needs more than Col elements. For column values 2, 7, 7 and v > best, row 0 is taken first, row
// 1 replaces it and row 2 does not, giving 7 with Row 1.
template <class T, class Better>
double ExtremeInColumn(const TDoubleMatrix& M, int Col, int& Row, double Start, Better better) {
  double best = Start;
  Row = -1;
  for (size_t i = 0; i < M.size(); ++i) {
    double v = M[i][size_t(Col)];
    // Row < 0 takes the first row whatever its value, so Row is set for a non-empty matrix even
    // when nothing beats Start.
    if (Row < 0 || better(v, best)) {
      best = v;
      Row = int(i);
    }
  }
  return best;
}
}  // namespace

void DeleteFromIntArray(TIntArray& A, int Index) { DeleteFromArray(A, Index); }
void DeleteFromSingleArray(TSingleArray& A, int Index) { DeleteFromArray(A, Index); }

bool IntInOpenArray(std::span<const int32_t> Values, int32_t Key) {
  return std::find(Values.begin(), Values.end(), Key) != Values.end();
}
bool IntInOpenArray(std::initializer_list<int32_t> Values, int32_t Key) {
  return IntInOpenArray(std::span<const int32_t>(Values.begin(), Values.size()), Key);
}

bool SameIntArrays(const TIntArray& A, const TIntArray& B) { return A == B; }

bool SameDoubleArrays(const TDoubleArray& A, const TDoubleArray& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (!(A[i] == B[i])) return false;
  return true;
}

void FillBooleanArray(TBooleanArray& A, bool Value) { std::fill(A.begin(), A.end(), Value); }

void SingleArrayMinMax(const TSingleArray& A, float& Min, float& Max) {
  Min = 1e10f;
  Max = -1e10f;
  for (float e : A) {
    if (Min > e) Min = e;
    if (e > Max) Max = e;
  }
}

void SelectSinglesInRange(const TSingleArray& X, const TSingleArray& Y, TSingleArray& OutX, TSingleArray& OutY,
                          double Lo, double Hi) {
  // Elements of the longer array that have no partner are left out.
  size_t n = std::min(X.size(), Y.size());
  size_t count = 0;
  for (size_t j = 0; j < n; ++j)
    if (Lo <= X[j] && X[j] <= Hi) ++count;
  // The results are built in locals and moved out at the end, so an output may be the same vector
  // as an input.
  TSingleArray rx, ry;
  rx.reserve(count);
  ry.reserve(count);
  for (size_t j = 0; j < n; ++j)
    if (Lo <= X[j] && X[j] <= Hi) {
      rx.push_back(X[j]);
      ry.push_back(Y[j]);
    }
  OutX = std::move(rx);
  OutY = std::move(ry);
}

// A NaN element is passed over, because v > r is false for it.
double MaxOfDoubleArray(const TDoubleArray& A) {
  double r = -DBL_MAX;
  for (double v : A)
    if (v > r) r = v;
  return r;
}

double MinOfDoubleArray(const TDoubleArray& A) {
  double r = DBL_MAX;
  for (double v : A)
    if (v < r) r = v;
  return r;
}

double MaxInMatrixColumn(const TDoubleMatrix& M, int Col, int& Row) {
  return ExtremeInColumn<double>(M, Col, Row, -DBL_MAX, [](double v, double best) { return v > best; });
}

double MinInMatrixColumn(const TDoubleMatrix& M, int Col, int& Row) {
  return ExtremeInColumn<double>(M, Col, Row, DBL_MAX, [](double v, double best) { return v < best; });
}

std::string SingleArrayToString(const TSingleArray& A, std::string_view Separator) {
  std::string s;
  for (size_t i = 0; i < A.size(); ++i) {
    if (i) s += Separator;
    s += FloatToStrGeneral(double(A[i]), 15);
  }
  return s;
}

namespace {
// The token reader of bracketed integer lists: integers (with an optional
// leading '-'), single-character symbols and the end of the text.
class TIntListReader {
 public:
  enum TToken { tkEOF, tkInteger, tkSymbol };
  explicit TIntListReader(std::string_view Text) : fText(Text) { Next(); }

  TToken Token() const { return fToken; }
  char Symbol() const { return fSymbol; }
  int32_t Value() const { return fValue; }

  // Once the text is used up, further calls keep giving tkEOF. A call sets only the field that
  // belongs to the new token, so check Token() before using Symbol() or Value().
  void Next() {
    while (fPos < fText.size() && std::isspace(static_cast<unsigned char>(fText[fPos]))) ++fPos;
    if (fPos >= fText.size()) {
      fToken = tkEOF;
      return;
    }
    char c = fText[fPos];
    // A '-' starts a number only when a digit follows directly; otherwise it comes out as a
    // symbol.
    bool digitNext = fPos + 1 < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && digitNext)) {
      // Offsets count from 0 but messages from 1: in "[3,4.5]" the 4 has offset 3 and is reported
      // at position 4.
      size_t start = fPos++;
      while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos;
      // A number that goes on as a real is not an integer token.
      if (fPos < fText.size() && (fText[fPos] == '.' || fText[fPos] == 'e' || fText[fPos] == 'E'))
        Error("Integer expected at position " + std::to_string(start + 1));
      if (!TryStrToInt(fText.substr(start, fPos - start), fValue))
        Error("Invalid integer at position " + std::to_string(start + 1));
      fToken = tkInteger;
      return;
    }
    fToken = tkSymbol;
    fSymbol = c;
    ++fPos;
  }

  [[noreturn]] static void Error(const std::string& Msg) { throw EParserError(Msg); }
  // The offset just past the current token. For a symbol this equals its position counted from 1:
  // in "[3;4]" it is 3 once ';' has been read.
  size_t Position() const { return fPos; }

 private:
  // A view, not a copy: the text must outlive the reader.
  std::string_view fText;
  size_t fPos = 0;
  TToken fToken = tkEOF;
  char fSymbol = 0;
  int32_t fValue = 0;
};
}  // namespace

void IntArrayFromString(TIntArray& A, std::string_view Text, char Separator) {
  TIntListReader r(Text);
  if (r.Token() == TIntListReader::tkSymbol && r.Symbol() == '[') {
    r.Next();
  } else if (r.Token() != TIntListReader::tkInteger) {
    TIntListReader::Error("'[' expected");
  }
  while (r.Token() == TIntListReader::tkInteger) {
    A.push_back(r.Value());
    r.Next();
    // Tested before the separator, because the last number has none after it.
    if (r.Token() == TIntListReader::tkEOF || (r.Token() == TIntListReader::tkSymbol && r.Symbol() == ']')) return;
    if (r.Token() != TIntListReader::tkSymbol || r.Symbol() != Separator)
      TIntListReader::Error(std::string("'") + Separator + "' expected at position " + std::to_string(r.Position()));
    r.Next();
  }
}

// TCustomOpenArray

void TCustomOpenArray::SetCapacity(int Value) {
  if (Value < 0 || Value < fLength) return;
  // Storage is resized before fCapacity is recorded, so if the allocation throws, fCapacity keeps
  // its old value.
  ResizeStorage(Value);
  fCapacity = Value;
}

void TCustomOpenArray::SetLength(int Value) {
  if (Value < 0) return;
  if (Value > fCapacity) {
    // Ties go to the even neighbour (the default rounding mode).
    double grown = std::nearbyint(double(fCapacity) * fCapacityFactor);
    // With factor 2 and capacity 10, length 11 gives capacity 20 and length 25 gives 25. From
    // capacity 0 the product stays 0, so Value decides.
    int newCapacity = grown >= double(Value) ? int(grown) : Value;
    SetCapacity(newCapacity);
  }
  fLength = Value;
  fHigh = Value - 1;
}

void TCustomOpenArray::Clear() {
  // The length must drop first: SetCapacity ignores a value below the current length, so the
  // storage would otherwise be kept.
  SetLength(0);
  SetCapacity(0);
}

void TCustomOpenArray::IncLength(int) { SetLength(fLength + 1); }

void TCustomOpenArray::DecLength(int) {
  if (fLength > 0) SetLength(fLength - 1);
}

}  // namespace zq::numerics
