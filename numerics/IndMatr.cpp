/*
 * Keeps a sparse matrix as a table of separately owned rows, each a packed list of column and
 * value pairs, and builds products, extraction, removal, comparison and file exchange on it.
 * Entries come in through the matrix, which creates a missing row on demand and lets the row find
 * the column or append it. A missing row reads as zeros. Lower-half storage is resolved while
 * reading, by swapping indices or adding mirrored terms, until MirrorToFull writes out the other
 * half. Scans that merge or compare by position sort the rows first.
 */
#include "numerics/IndMatr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numerics/GenUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace zq::numerics {

// ---------------------------------------------------------------- TIndexMatrStr

TIndexMatrStr::TIndexMatrStr(int InitViSize, int AddViSize) {
  // Both arrays are created at full capacity and filled with zeros. CurrentViSize alone tells how
  // many slots hold entries; the size of the vectors means capacity.
  CurrentViMemSize = std::max(InitViSize, 0);
  AdditionViSize = AddViSize;
  vIndex.assign(size_t(CurrentViMemSize), 0);
  V.assign(size_t(CurrentViMemSize), 0.0);
}

int TIndexMatrStr::NumPos(int i) const {
  if (vIndex.empty()) return 0;
  if (Sorted) {
    // A sorted row is scanned only up to the first column not below i. With columns 2, 5 and 9 the
    // search for 4 stops at 5 and gives 0.
    int p = 1;
    while (p <= CurrentViSize && Col(p) < i) ++p;
    return p <= CurrentViSize && Col(p) == i ? p : 0;
  }
  // The cast only satisfies the parameter type; the search reads the array and does not write to
  // it.
  return FindInIntArray(CurrentViSize, VectIPtr(const_cast<int32_t*>(vIndex.data())), i, false);
}

double TIndexMatrStr::GetVi(int i) const {
  const int p = NumPos(i);
  return p > 0 ? Val(p) : 0.0;
}

bool TIndexMatrStr::Append(int Column, double Value, bool ZeroNewSlots) {
  (void)ZeroNewSlots;  // vectors always zero the slots they add
  if (CurrentViSize >= CurrentViMemSize) {
    // A full row without a growth step refuses the entry, and SetVi and Add then leave the row and
    // fChanged as they were.
    if (AdditionViSize <= 0) return false;
    CurrentViMemSize += AdditionViSize;
    vIndex.resize(size_t(CurrentViMemSize), 0);
    V.resize(size_t(CurrentViMemSize), 0.0);
  }
  // Appending can clear the flag but not raise it, so a row that starts unsorted stays marked so,
  // even when its columns arrive in order, until SortMembers or SetMatrStr sets the flag.
  if (Sorted && CurrentViSize > 0 && Column <= Col(CurrentViSize)) Sorted = false;
  ++CurrentViSize;
  vIndex[size_t(CurrentViSize - 1)] = Column;
  V[size_t(CurrentViSize - 1)] = Value;
  return true;
}

// A zero Value is stored like any other and takes a slot when the column is new.
void TIndexMatrStr::SetVi(int i, double Value) {
  if (i <= 0) return;
  const int p = NumPos(i);
  if (p > 0) {
    V[size_t(p - 1)] = Value;
    fChanged = true;
  } else if (Append(i, Value, false)) {
    fChanged = true;
  }
}

void TIndexMatrStr::Add(int Index, double Value) {
  if (Index <= 0) return;
  const int p = NumPos(Index);
  if (p > 0) {
    V[size_t(p - 1)] += Value;
    fChanged = true;
  } else if (Append(Index, Value, true)) {
    fChanged = true;
  }
}

void TIndexMatrStr::Clear() {
  // Only the used slots are zeroed; capacity and the Sorted flag stay as they are.
  std::fill_n(vIndex.begin(), CurrentViSize, 0);
  std::fill_n(V.begin(), CurrentViSize, 0.0);
  CurrentViSize = 0;
}

void TIndexMatrStr::DeleteColumn(int k) {
  const int p = NumPos(k);
  if (p > 0) {
    for (int q = p; q < CurrentViSize; ++q) {
      vIndex[size_t(q - 1)] = vIndex[size_t(q)];
      V[size_t(q - 1)] = V[size_t(q)];
    }
    vIndex[size_t(CurrentViSize - 1)] = 0;
    V[size_t(CurrentViSize - 1)] = 0.0;
    --CurrentViSize;
  }
  // In a sorted row the entries before p have smaller columns, so renumbering can start at p.
  // Otherwise every entry is checked, also when k itself is not stored. Removing column 4 from 2,
  // 4, 7 leaves 2, 6.
  const int from = Sorted && p > 0 ? p : 1;
  for (int q = from; q <= CurrentViSize; ++q)
    if (vIndex[size_t(q - 1)] > k) --vIndex[size_t(q - 1)];
}

void TIndexMatrStr::MemoryOnSize() {
  // The recorded capacity must follow the vectors, because Append compares against it. After this
  // call the next new column needs a positive AdditionViSize.
  CurrentViMemSize = CurrentViSize;
  vIndex.resize(size_t(CurrentViSize));
  V.resize(size_t(CurrentViSize));
  vIndex.shrink_to_fit();
  V.shrink_to_fit();
}

// v must reach the largest column stored in the row, as no bound is checked here.
double TIndexMatrStr::ScalarProduct(VectRPtr v) const {
  double s = 0;
  for (int p = 1; p <= CurrentViSize; ++p) s += Val(p) * v[Col(p)];
  return s;
}

void TIndexMatrStr::SetMatrStr(int aSize, const int32_t* aIndices, const double* aValues) {
  aSize = std::max(aSize, 0);
  if (aSize > CurrentViMemSize) {
    CurrentViMemSize = aSize;
    vIndex.resize(size_t(aSize), 0);
    V.resize(size_t(aSize), 0.0);
  }
  // Equal neighbours still count as sorted; only a drop clears the flag. Slots past aSize may keep
  // former contents, which Append overwrites before they count as entries.
  bool sorted = true;
  for (int k = 0; k < aSize; ++k) {
    vIndex[size_t(k)] = aIndices[k];
    V[size_t(k)] = aValues[k];
    if (k > 0 && aIndices[k] < aIndices[k - 1]) sorted = false;
  }
  CurrentViSize = aSize;
  Sorted = sorted;
}

void TIndexMatrStr::SortMembers() {
  // The vectors are handed over as 1-based arrays, so the range 1..CurrentViSize covers just the
  // used slots and the spare ones behind them take no part in the sort.
  if (!Sorted && CurrentViSize > 1) SortIndexValuePairs(VectIPtr(vIndex.data()), VectRPtr(V.data()), 1, CurrentViSize);
  Sorted = true;
}

// ----------------------------------------------------------------- TIndexMatrix

TIndexMatrix::TIndexMatrix(int aSize, int aSizej, int ipart, int IViSize, int AViSize) {
  if (aSize < 2) return;
  Size = aSize;
  Sizej = aSizej;
  Part = ipart == 0 || ipart == 1 ? uint8_t(ipart) : 0;
  Sorted = false;
  fAViSize = AViSize;
  if (IViSize >= 2) {
    fMatr.resize(size_t(aSize));
    // In lower-half storage row i has at most i different columns, so its first capacity is
    // limited to i: with IViSize 50, row 3 gets 3 slots and row 80 gets 50.
    for (int i = 1; i <= aSize; ++i)
      fMatr[size_t(i - 1)] = std::make_unique<TIndexMatrStr>(Part == 1 && i < IViSize ? i : IViSize, AViSize);
  }
  saved = false;
  FileName.clear();
}

TIndexMatrix::~TIndexMatrix() = default;

// Drops the old rows and leaves a table of null rows for the caller or EnsureRow to fill. The
// constructor sets nothing up for order 1, so the block functions come here to get a one-row
// result.
void TIndexMatrix::SetUpBlock(int aSize, int aSizej) {
  Size = aSize;
  Sizej = aSizej;
  fMatr.clear();
  fMatr.resize(size_t(std::max(aSize, 0)));
}

TIndexMatrStr* TIndexMatrix::Row(int i) const {
  if (i < 1 || size_t(i) > fMatr.size()) return nullptr;
  return fMatr[size_t(i - 1)].get();
}

TIndexMatrStr* TIndexMatrix::EnsureRow(int i) {
  if (i < 1 || i > Size) throw ERangeError("Range check error: row " + std::to_string(i));
  // The table does not exist yet when the constructor got an IViSize below 2, so the first write
  // creates it.
  if (fMatr.size() < size_t(Size)) fMatr.resize(size_t(Size));
  auto& r = fMatr[size_t(i - 1)];
  // The row starts without slots and could not take its first entry without a positive growth
  // step, hence the 10 when none was set.
  if (!r) r = std::make_unique<TIndexMatrStr>(0, fAViSize > 0 ? fAViSize : 10);
  return r.get();
}

void TIndexMatrix::SetMij(int i, int j, double Value) {
  TIndexMatrStr* r = EnsureRow(i);
  r->SetVi(j, Value);
  Sorted = r->Sorted;
}

double TIndexMatrix::GetMij(int i, int j) const {
  if (Part == 0) {
    const TIndexMatrStr* r = Row(i);
    return r ? r->GetVi(j) : 0.0;
  }
  if (Part == 1) {
    // The stored entry of a symmetric pair has the larger number as its row, so (2, 5) is read
    // from row 5, column 2.
    const TIndexMatrStr* r = Row(std::max(i, j));
    return r ? r->GetVi(std::min(i, j)) : 0.0;
  }
  return 0.0;
}

void TIndexMatrix::Add(int i, int j, double aValue) {
  // Adding zero would only create an entry, and perhaps a row, without changing the matrix.
  if (aValue == 0) return;
  if (Part == 1 && i < j) std::swap(i, j);
  EnsureRow(i)->Add(j, aValue);
}

void TIndexMatrix::SortMembers() {
  for (auto& r : fMatr)
    if (r) r->SortMembers();
  Sorted = true;
}

void TIndexMatrix::MemoryOnSize() {
  for (auto& r : fMatr)
    if (r) r->MemoryOnSize();
}

int64_t TIndexMatrix::CountElements() const {
  int64_t n = 0;
  for (auto& r : fMatr)
    if (r) n += r->CurrentViSize;
  return n;
}

int64_t TIndexMatrix::MatrMemorySize() const {
  int64_t n = 0;
  for (auto& r : fMatr)
    if (r) n += r->CurrentViMemSize;
  return 8 * n;
}

int64_t TIndexMatrix::MatrProfileMemorySize() const {
  if (Part != 1) return 0;
  int64_t n = 0;
  for (int i = 1; i <= int(fMatr.size()); ++i) {
    const TIndexMatrStr* r = Row(i);
    if (!r || r->CurrentViSize == 0) continue;
    // The profile of a row runs from its first stored column to the diagonal: row 7 starting at
    // column 3 takes 5 slots, or 40 bytes. An unsorted row has to be searched for its smallest
    // column.
    int first = r->Col(1);
    if (!r->Sorted)
      for (int p = 2; p <= r->CurrentViSize; ++p) first = std::min(first, r->Col(p));
    n += i - first + 1;
  }
  return 8 * n;
}

void TIndexMatrix::MultV(VectRPtr vs, std::vector<double>& vd, bool mode) {
  if (!vs) return;
  const int len = mode ? Sizej : Size;
  // vd grows but is not cut; a longer vector keeps its length, and the index checks below use that
  // actual length.
  if (vd.size() < size_t(std::max(len, 0))) vd.resize(size_t(std::max(len, 0)), 0.0);
  const int lenTotal = int(vd.size());
  if (mode) {
    // The products are scattered over vd by column, so it must start from zero.
    std::fill(vd.begin(), vd.end(), 0.0);
    if (!Sorted) SortMembers();
    for (int i = 1; i <= Size; ++i) {
      const TIndexMatrStr* r = Row(i);
      if (!r) continue;
      for (int p = 1; p <= r->CurrentViSize; ++p) {
        const int c = r->Col(p);
        const double a = r->Val(p);
        if (c >= 1 && c <= lenTotal) vd[size_t(c - 1)] += a * vs[i];
        // An off-diagonal entry of the lower half stands for two: value a at (5, 2) adds a * vs[5]
        // to position 2 and a * vs[2] to position 5. The test c != i keeps the diagonal from being
        // added twice.
        if (Part == 1 && c != i && i <= lenTotal) vd[size_t(i - 1)] += a * vs[c];
      }
    }
    return;
  }
  for (int i = 1; i <= Size && i <= lenTotal; ++i) {
    const TIndexMatrStr* r = Row(i);
    // Each slot is assigned, so old contents do not matter. The symmetric pass has to come
    // afterwards, or this assignment would wipe out the terms it adds.
    vd[size_t(i - 1)] = r ? r->ScalarProduct(vs) : 0.0;
  }
  if (Part == 1) {
    // The upper half by symmetry: row j's entries (c, a) with c < j add
    // a * vs[j] to vd[c].
    for (int j = 1; j <= Size; ++j) {
      const TIndexMatrStr* r = Row(j);
      if (!r) continue;
      for (int p = 1; p <= r->CurrentViSize; ++p) {
        const int c = r->Col(p);
        if (c < j && c >= 1 && c <= lenTotal) vd[size_t(c - 1)] += r->Val(p) * vs[j];
      }
    }
  }
}

void TIndexMatrix::DeleteNullStr(int& nNull, std::vector<int32_t>& vExcludeCoor) {
  if (vExcludeCoor.empty()) vExcludeCoor.assign(size_t(std::max(Size, 0)), 0);
  if (!Sorted) SortMembers();
  nNull = 0;
  if (fMatr.size() < size_t(std::max(Size, 0))) fMatr.resize(size_t(std::max(Size, 0)));
  int count = Size;
  int i = 1;
  while (i <= count) {
    const TIndexMatrStr* r = Row(i);
    if (r && r->CurrentViSize > 0) {
      ++i;
      continue;
    }
    // The following rows move up by one, so i stays where it is and the next turn looks at the row
    // that took this place.
    fMatr.erase(fMatr.begin() + (i - 1));
    --count;
    // In lower-half storage the rows before i hold no column from i on, so removing and
    // renumbering can start at row i.
    for (int k = Part == 0 ? 1 : i; k <= count; ++k)
      if (TIndexMatrStr* q = Row(k)) q->DeleteColumn(i);
    ++nNull;
    if (vExcludeCoor.size() < size_t(nNull)) vExcludeCoor.resize(size_t(nNull), 0);
    // i counts in the already shortened matrix, and nNull - 1 rows were removed before this one.
    // With rows 2 and 4 of 5 empty, the second is met at i = 3 and recorded as 3 + 2 - 1 = 4.
    vExcludeCoor[size_t(nNull - 1)] = i + nNull - 1;
  }
  Size = count;
  vExcludeCoor.resize(size_t(nNull));
}

void TIndexMatrix::DeleteDOFs(int aNExcludedDOFs, VectIPtr aExcludedDOFs) {
  if (aNExcludedDOFs <= 0 || !aExcludedDOFs) return;
  // The valid numbers of the list, ascending and without repeats.
  std::vector<int> list;
  for (int k = 1; k <= aNExcludedDOFs; ++k) {
    const int d = aExcludedDOFs[k];
    if (d >= 1 && d <= Size) list.push_back(d);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  if (list.empty()) return;
  if (fMatr.size() < size_t(Size)) fMatr.resize(size_t(Size));
  for (auto it = list.rbegin(); it != list.rend(); ++it) fMatr[size_t(*it - 1)].reset();
  std::vector<std::unique_ptr<TIndexMatrStr>> kept;
  kept.reserve(fMatr.size() - list.size());
  // The list is ascending and free of repeats, so a single cursor moving along with i finds every
  // removed row.
  size_t next = 0;
  for (int i = 1; i <= Size; ++i) {
    if (next < list.size() && list[next] == i) {
      ++next;
      continue;
    }
    kept.push_back(std::move(fMatr[size_t(i - 1)]));
  }
  fMatr = std::move(kept);
  Size -= int(list.size());
  for (auto& r : fMatr) {
    if (!r) continue;
    r->SortMembers();
    // The highest number goes first, because each removal shifts the columns above it down.
    // Removing 4 and then 2 turns column 5 into 4 and then 3. In the other order, removing 2 would
    // make 5 a 4, and the next step would delete it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) r->DeleteColumn(*it);
  }
  if (Sizej > 0) Sizej -= int(list.size());
}

bool TIndexMatrix::GetColumn(int numcolumn, std::vector<double>& column, int sizeVIgnore, VectIPtr vIgnore,
                             bool SortedVIgnore) {
  if (Size - sizeVIgnore < 1) return false;
  if (sizeVIgnore > 0 && !vIgnore) return false;
  // This reorders the caller's own list, since the search below needs it ascending.
  if (sizeVIgnore > 0 && !SortedVIgnore) SortIntArray(sizeVIgnore, vIgnore);
  const size_t len = size_t(Size - std::max(sizeVIgnore, 0));
  if (column.size() < len) column.resize(len, 0.0);
  int n = 0;
  for (int i = 1; i <= Size; ++i) {
    if (sizeVIgnore > 0 && FindInIntArray(sizeVIgnore, vIgnore, i, true) > 0) {
      ++n;
      continue;
    }
    // n ignored rows came before row i, so the kept ones close up: with row 2 ignored, row 3 goes
    // to position 2.
    if (size_t(i - n) <= column.size()) column[size_t(i - n - 1)] = GetMij(i, numcolumn);
  }
  return true;
}

bool TIndexMatrix::GetColumn2(int aColumnIndex, std::vector<double>& aColumn, int aNExcludeCoordinates,
                              VectIPtr aExcludeCoordinates) {
  if (Size - aNExcludeCoordinates <= 0) return false;
  // Exclusions are marked in a table, so the caller's list may be in any order and is left
  // unchanged; numbers outside 1..Size are passed over.
  std::vector<char> excluded(size_t(Size) + 1, 0);
  if (aExcludeCoordinates)
    for (int k = 1; k <= aNExcludeCoordinates; ++k) {
      const int d = aExcludeCoordinates[k];
      if (d >= 1 && d <= Size) excluded[size_t(d)] = 1;
    }
  // Compressed position of every kept row.
  std::vector<int> pos(size_t(Size) + 1, 0);
  int skipped = 0;
  for (int i = 1; i <= Size; ++i) {
    if (excluded[size_t(i)])
      ++skipped;
    else
      pos[size_t(i)] = i - skipped;
  }
  const size_t len = size_t(Size - std::max(aNExcludeCoordinates, 0));
  if (aColumn.size() < len) aColumn.resize(len);
  std::fill_n(aColumn.begin(), len, 0.0);
  auto put = [&](int row, double v) {
    if (row >= 1 && row <= Size && !excluded[size_t(row)] && size_t(pos[size_t(row)]) <= aColumn.size())
      aColumn[size_t(pos[size_t(row)] - 1)] = v;
  };
  if (Part == 0) {
    for (int i = 1; i <= Size; ++i) {
      if (excluded[size_t(i)]) continue;
      const TIndexMatrStr* r = Row(i);
      if (!r) continue;
      for (int p = 1; p <= r->CurrentViSize; ++p)
        if (r->Col(p) == aColumnIndex) {
          put(i, r->Val(p));
          break;
        }
    }
    return true;
  }
  // In lower-half storage the column down to its diagonal is found in row aColumnIndex, because
  // (c, k) equals (k, c). The part below the diagonal is gathered from the later rows.
  if (const TIndexMatrStr* r = Row(aColumnIndex))
    for (int p = 1; p <= r->CurrentViSize; ++p)
      if (r->Col(p) <= aColumnIndex) put(r->Col(p), r->Val(p));
  for (int i = aColumnIndex + 1; i <= Size; ++i) {
    if (i < 1 || excluded[size_t(i)]) continue;
    const TIndexMatrStr* r = Row(i);
    if (!r) continue;
    for (int p = 1; p <= r->CurrentViSize; ++p)
      if (r->Col(p) == aColumnIndex) {
        put(i, r->Val(p));
        break;
      }
  }
  return true;
}

bool TIndexMatrix::GetBlock(int qString, VectIPtr numString, int qColumn, VectIPtr numColumn,
                            std::unique_ptr<TIndexMatrix>& DM) {
  if (qString < 1 || qColumn < 1 || !numString || !numColumn) return false;
  DM = std::make_unique<TIndexMatrix>(qString, qColumn, 0, 50, 50);
  if (DM->Size != qString) {
    DM->SetUpBlock(qString, qColumn);
    DM->fAViSize = 50;
  }
  SortMembers();  // the merge scan below needs every row sorted
  for (int p = 1; p <= qString; ++p) {
    const int r = numString[p];
    const TIndexMatrStr* row = Row(r);
    const int count = row ? row->CurrentViSize : 0;
    // In lower-half storage a missing or empty row may still have values by symmetry, so its
    // columns are visited all the same. count is 0 then, and row is not dereferenced.
    if (count == 0 && Part != 1) continue;
    // k only moves forward through the row, so numColumn must be strictly ascending.
    int k = 1;
    for (int q = 1; q <= qColumn; ++q) {
      const int c = numColumn[q];
      // This position lies above the diagonal and is not stored; its value sits in row c, column
      // r.
      if (Part == 1 && c > r) {
        const double v = GetMij(c, r);
        if (v != 0) DM->SetMij(p, q, v);
        continue;
      }
      while (k <= count && row->Col(k) < c) ++k;
      if (k > count) {
        // The stored part of the row is used up; in lower-half storage the
        // later columns may still be reached by symmetry.
        if (Part == 1) continue;
        // In whole storage nothing further can match, since the remaining columns are larger
        // still.
        break;
      }
      if (row->Col(k) == c) {
        DM->SetMij(p, q, row->Val(k));
        ++k;
      }
    }
  }
  return true;
}

bool TIndexMatrix::GetBlock2(int aNStrings, VectIPtr aVStringIndices, int aNColumns, VectIPtr aVColumnIndices,
                             std::unique_ptr<TIndexMatrix>& DM) {
  if (aNStrings < 1 || aNColumns < 1 || !aVStringIndices || !aVColumnIndices) return false;
  // rowPos and colPos map an old number to its place in the block, with 0 for numbers not chosen,
  // so one pass over the stored entries is enough. Choosing rows 3 and 7 gives rowPos[7] = 2. A
  // number listed twice keeps its last place.
  std::vector<int> rowPos(size_t(std::max(Size, 0)) + 1, 0);
  int maxCol = 0;
  for (int q = 1; q <= aNColumns; ++q) maxCol = std::max(maxCol, aVColumnIndices[q]);
  // The stored columns count towards maxCol too, so colPos has a slot for each of them, chosen or
  // not.
  for (int i = 1; i <= int(fMatr.size()); ++i)
    if (const TIndexMatrStr* r = Row(i))
      for (int p = 1; p <= r->CurrentViSize; ++p) maxCol = std::max(maxCol, r->Col(p));
  std::vector<int> colPos(size_t(std::max(maxCol, 0)) + 1, 0);
  for (int p = 1; p <= aNStrings; ++p) {
    const int r = aVStringIndices[p];
    if (r >= 1 && r <= Size) rowPos[size_t(r)] = p;
  }
  for (int q = 1; q <= aNColumns; ++q) {
    const int c = aVColumnIndices[q];
    if (c >= 1 && c <= maxCol) colPos[size_t(c)] = q;
  }
  DM = std::make_unique<TIndexMatrix>(aNStrings, aNColumns, Part, 0, 50);
  DM->SetUpBlock(aNStrings, aNColumns);
  DM->Part = Part;
  DM->fAViSize = 50;
  if (!Sorted) SortMembers();
  std::vector<int32_t> cols;
  std::vector<double> vals;
  for (int i = 1; i <= Size; ++i) {
    const int p = rowPos[size_t(i)];
    const TIndexMatrStr* r = Row(i);
    if (p == 0 || !r) continue;
    cols.clear();
    vals.clear();
    for (int k = 1; k <= r->CurrentViSize; ++k) {
      const int c = r->Col(k);
      if (c >= 1 && c <= maxCol && colPos[size_t(c)] != 0) {
        cols.push_back(colPos[size_t(c)]);
        vals.push_back(r->Val(k));
      }
    }
    if (cols.empty()) continue;
    auto row = std::make_unique<TIndexMatrStr>(int(cols.size()), 10);
    // SetMatrStr works out the Sorted flag anew, because the mapping may change the order: with
    // the column list 6, 2 the stored columns 2, 6 become 2, 1.
    row->SetMatrStr(int(cols.size()), cols.data(), vals.data());
    DM->fMatr[size_t(p - 1)] = std::move(row);
  }
  return true;
}

void TIndexMatrix::MirrorToFull() {
  if (Part != 1) return;
  if (fMatr.size() < size_t(Size)) fMatr.resize(size_t(Size));
  for (int i = 1; i <= Size; ++i) {
    TIndexMatrStr* r = Row(i);
    if (!r) continue;
    const int count = r->CurrentViSize;
    for (int p = 1; p <= count; ++p) {
      const int c = r->Col(p);
      // Only entries left of the diagonal are mirrored. Each copy lands in a row c that the loop
      // has already passed, so it is not mirrored again.
      if (c >= i || c < 1) continue;
      auto& target = fMatr[size_t(c - 1)];
      if (!target) target = std::make_unique<TIndexMatrStr>(0, std::min(Size, 100));
      TIndexMatrStr* t = target.get();
      // The growth step must be positive here, or the row would stay full and the writes below
      // would run past the arrays.
      if (t->CurrentViSize >= t->CurrentViMemSize && t->AdditionViSize <= 0) t->AdditionViSize = std::min(Size, 100);
      if (t->CurrentViSize >= t->CurrentViMemSize) {
        t->CurrentViMemSize += t->AdditionViSize;
        t->vIndex.resize(size_t(t->CurrentViMemSize), 0);
        t->V.resize(size_t(t->CurrentViMemSize), 0.0);
      }
      ++t->CurrentViSize;
      t->vIndex[size_t(t->CurrentViSize - 1)] = i;
      t->V[size_t(t->CurrentViSize - 1)] = r->Val(p);
      t->Sorted = false;
    }
  }
  for (auto& r : fMatr)
    if (r) {
      // Clearing the flag forces a real sort whatever it said before. The spare slots are dropped
      // once the mirrored entries are in.
      r->Sorted = false;
      r->SortMembers();
      r->MemoryOnSize();
    }
  Sorted = true;
  // With both halves stored the matrix must stop counting as lower-half; otherwise MultV would add
  // the off-diagonal terms twice.
  Part = 0;
}

bool TIndexMatrix::CompareMatrix(TIndexMatrix* CM, bool StopAfterFirst, std::string& Error) {
  (void)StopAfterFirst;  // the comparison always stops at the first difference
  if (!CM) {
    Error = "Нулевая матрица, переданная для сравнения (pointer=nil)";
    return false;
  }
  // Entries are compared position by position, so both sides need the same order. The call
  // therefore reorders the rows of CM as well.
  SortMembers();
  CM->SortMembers();
  if (Size != CM->Size || Sizej != CM->Sizej) {
    Error = "матрицы имеют разный размер";
    return false;
  }
  if (Part != CM->Part) {
    Error = "пока допускается только сравнение равных частей матриц (пловину матрицы нельзя сравнить с целой)";
    return false;
  }
  for (int i = 1; i <= Size; ++i) {
    const TIndexMatrStr* a = Row(i);
    const TIndexMatrStr* b = CM->Row(i);
    const int na = a ? a->CurrentViSize : 0;
    const int nb = b ? b->CurrentViSize : 0;
    // A missing row and a row without entries count as equal. Null rows give a count of 0, so the
    // loop below does not touch them.
    if ((!a && nb > 0) || (!b && na > 0)) {
      Error = "Одна из строк " + IntToStr(i) + " равна 0 другая нет";
      return false;
    }
    if (na != nb) {
      Error = "Разное число ненулевых элементов в строке " + IntToStr(i);
      return false;
    }
    for (int p = 1; p <= na; ++p) {
      if (a->Col(p) != b->Col(p)) {
        Error = "В строке " + IntToStr(i) + " номера " + IntToStr(p) + " элемента не равны";
        return false;
      }
      // The tolerance is absolute whatever the magnitude: 1e-9 and 5e-9 count as equal.
      if (std::fabs(a->Val(p) - b->Val(p)) > 1e-8) {
        Error = "В строке " + IntToStr(i) + " элементы " + IntToStr(a->Col(p)) + " не равны";
        return false;
      }
    }
  }
  return true;
}

namespace {

// The low byte goes first whatever the byte order of the machine, so 258 becomes the bytes 2, 1,
// 0, 0. GetInt32 reverses this.
void PutInt32(std::string& s, int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  s.append(b, 4);
}

void PutDouble(std::string& s, double v) {
  uint64_t u;
  // The bit pattern is copied, not converted, so GetDouble restores the value without rounding.
  std::memcpy(&u, &v, 8);
  for (int k = 0; k < 8; ++k) s.push_back(char((u >> (8 * k)) & 0xFF));
}

// The caller must make sure that four bytes exist from at on; ReadMatr does so by comparing counts
// before it reads.
int32_t GetInt32(const std::string& s, size_t at) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= uint32_t(uint8_t(s[at + size_t(k)])) << (8 * k);
  return int32_t(u);
}

double GetDouble(const std::string& s, size_t at) {
  uint64_t u = 0;
  for (int k = 0; k < 8; ++k) u |= uint64_t(uint8_t(s[at + size_t(k)])) << (8 * k);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

}  // namespace

void TIndexMatrix::ForgetFiles() {
  FileName.clear();
  saved = false;
  fFilesWritten = false;
}

bool TIndexMatrix::SaveMatr(const std::string& aFileName) {
  // A pair this matrix wrote before under another name is scratch and goes;
  // a pair it read is the caller's and stays.
  if (saved && fFilesWritten && FileName != aFileName) {
    DeleteFile(FileName + ".int");
    DeleteFile(FileName + ".rel");
  }
  if (saved) ForgetFiles();
  std::string ints, reals;
  // Four header integers come first, then for each row its entry count and its columns, while the
  // values go to the second buffer in the same order. Rows with 1, 0 and 2 entries give 4 + 3 + 3
  // = 10 integers (40 bytes) and 3 values (24 bytes). A missing row is written as count 0.
  PutInt32(ints, Part);
  PutInt32(ints, Size);
  PutInt32(ints, Sizej);
  PutInt32(ints, Sorted ? 1 : 0);
  for (int i = 1; i <= Size; ++i) {
    const TIndexMatrStr* r = Row(i);
    const int n = r ? r->CurrentViSize : 0;
    PutInt32(ints, n);
    for (int p = 1; p <= n; ++p) {
      PutInt32(ints, r->Col(p));
      PutDouble(reals, r->Val(p));
    }
  }
  try {
    WriteFileAtomic(aFileName + ".int", ints);
    WriteFileAtomic(aFileName + ".rel", reals);
  } catch (const EInOutError&) {
    return false;
  }
  FileName = aFileName;
  saved = true;
  fFilesWritten = true;
  return true;
}

bool TIndexMatrix::ReadMatr(const std::string& fname) {
  std::string ints, reals;
  try {
    ints = ReadFileBytes(fname + ".int");
    reals = ReadFileBytes(fname + ".rel");
  } catch (const EInOutError&) {
    return false;
  }
  // Everything is checked before the matrix changes: a short or damaged pair
  // leaves it as it was.
  if (ints.size() % 4 != 0 || ints.size() < 16 || reals.size() % 8 != 0) return false;
  const size_t nInts = ints.size() / 4;
  const size_t nReals = reals.size() / 8;
  const int32_t part = GetInt32(ints, 0);
  const int32_t size = GetInt32(ints, 4);
  const int32_t sizej = GetInt32(ints, 8);
  const bool sorted = GetInt32(ints, 12) == 1;
  // Every row needs at least its own count, so a size above the integers left after the header
  // cannot be right. The test comes before the row table is allocated, which keeps a damaged
  // header from asking for a huge one.
  if (size < 0 || sizej < 0 || size > MaxSolverIndex || sizej > MaxSolverIndex || size_t(size) > nInts - 4)
    return false;
  std::vector<std::unique_ptr<TIndexMatrStr>> rows(static_cast<size_t>(size));
  size_t at = 4, atReal = 0;
  for (int i = 1; i <= size; ++i) {
    if (at >= nInts) return false;
    const int32_t n = GetInt32(ints, 4 * at++);
    // at is already past the count, so n is held against what is left in both buffers, and the
    // reads in the loop below stay within them.
    if (n < 0 || size_t(n) > nInts - at || size_t(n) > nReals - atReal) return false;
    if (n == 0) continue;
    auto r = std::make_unique<TIndexMatrStr>(n, 10);
    for (int p = 0; p < n; ++p) {
      const int32_t c = GetInt32(ints, 4 * at++);
      if (c < 1 || c > std::max(sizej, size)) return false;
      r->vIndex[size_t(p)] = c;
      r->V[size_t(p)] = GetDouble(reals, 8 * atReal++);
    }
    // The row's own Sorted flag stays false even when the header says sorted, so lookups scan the
    // whole row until SortMembers has run.
    r->CurrentViSize = n;
    rows[size_t(i - 1)] = std::move(r);
  }
  fMatr = std::move(rows);
  Part = uint8_t(part & 0xFF);
  Size = size;
  Sizej = sizej;
  Sorted = sorted;
  if (fAViSize <= 0) fAViSize = 10;
  FileName = fname;
  saved = true;
  fFilesWritten = false;
  return true;
}

bool TIndexMatrix::SaveToTextFile(const std::string& aFileName) {
  // Sorting makes the first and last entry of a row its lowest and highest column, which the two
  // closing lines of the text rely on.
  SortMembers();
  TStringList lines;
  std::string firsts, lasts;
  for (int i = 1; i <= Size; ++i) {
    const TIndexMatrStr* r = Row(i);
    if (!r) continue;
    for (int p = 1; p <= r->CurrentViSize; ++p)
      lines.Add("Matrix[" + IntToStr(i) + "," + IntToStr(r->Col(p)) + "] = " + FloatToStr(r->Val(p)));
    // Items are never empty strings, so an empty firsts means that no row has been listed yet and
    // no comma is due. A missing row adds no item, while a row without entries adds 0.
    if (!firsts.empty()) {
      firsts += ",";
      lasts += ",";
    }
    firsts += IntToStr(r->CurrentViSize > 0 ? r->Col(1) : 0);
    lasts += IntToStr(r->CurrentViSize > 0 ? r->Col(r->CurrentViSize) : 0);
  }
  lines.Add(firsts);
  lines.Add(lasts);
  try {
    lines.SaveToFile(aFileName);
  } catch (const Exception&) {
  }
  return true;
}

}  // namespace zq::numerics
