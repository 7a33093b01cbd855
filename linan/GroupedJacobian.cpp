/*
 * Stores and solves a sparse square matrix whose possible nonzeros are known beforehand.
 * PatternOfGroups lists the rows each column reaches, ColumnColours uses those lists to bundle
 * independent columns, and TProfileJacobian derives its storage layout from them. Entries are
 * written through At; Multiply needs them as written, whereas Substitute needs the factors that
 * Factorise puts in their place.
 */
#include "linan/GroupedJacobian.h"

#include <algorithm>

#include "numerics/DoHolets.h"

namespace zq::linan {

TJacobianPattern PatternOfGroups(int n, const std::vector<std::vector<int>>& Groups) {
  TJacobianPattern p;
  p.n = std::max(n, 0);
  p.Rows.assign(size_t(p.n), {});
  // Seeding the diagonal gives a coordinate that belongs to no group a place for its pivot.
  for (int i = 1; i <= p.n; ++i) p.Rows[size_t(i - 1)].push_back(i);
  for (const std::vector<int>& g : Groups)
    for (int a : g) {
      if (a < 1 || a > p.n) continue;
      std::vector<int>& rows = p.Rows[size_t(a - 1)];
      for (int b : g)
        if (b >= 1 && b <= p.n) rows.push_back(b);
    }
  for (std::vector<int>& rows : p.Rows) {
    // Overlapping groups add a row repeatedly: with groups {1,2} and {2,3}, column 2 collects
    // 2,1,2,2,3 and is reduced to 1,2,3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  return p;
}

std::vector<std::vector<int>> ColumnColours(const TJacobianPattern& Pattern) {
  std::vector<std::vector<int>> colours;
  // Taken[i]: the colours that already reach row i.
  std::vector<std::vector<int>> taken(size_t(Pattern.n) + 1);
  std::vector<char> blocked;
  for (int p = 1; p <= Pattern.n; ++p) {
    const std::vector<int>& rows = Pattern.Rows[size_t(p - 1)];
    // The extra slot is never blocked, so the search below ends at the latest on a new colour.
    blocked.assign(colours.size() + 1, 0);
    for (int i : rows)
      for (int c : taken[size_t(i)]) blocked[size_t(c)] = 1;
    int c = 0;
    while (blocked[size_t(c)]) ++c;
    if (size_t(c) == colours.size()) colours.emplace_back();
    colours[size_t(c)].push_back(p);
    // With groups {1,2}, {2,3} and {3,4}, columns 1, 2 and 3 take colours 0, 1 and 2; column 4
    // meets colours 1 and 2 in its rows and returns to colour 0.
    for (int i : rows) taken[size_t(i)].push_back(c);
  }
  return colours;
}

TProfileJacobian::TProfileJacobian(const TJacobianPattern& Pattern) : fN(Pattern.n) {
  const size_t n = size_t(fN);
  fRowStart.assign(n + 1, 0);
  fColStart.assign(n + 1, 0);
  fRowEnd.assign(n + 1, 0);
  for (int i = 1; i <= fN; ++i) {
    fRowStart[size_t(i)] = i;
    fColStart[size_t(i)] = i;
  }
  // Column p reaches rows Rows[p - 1]: the rows below the diagonal give the
  // rows' starts, those above the column's own.
  for (int p = 1; p <= fN; ++p)
    for (int i : Pattern.Rows[size_t(p - 1)]) {
      if (i > p) fRowStart[size_t(i)] = std::min(fRowStart[size_t(i)], p);
      if (i < p) fColStart[size_t(p)] = std::min(fColStart[size_t(p)], i);
    }
  // Row i holds the columns right of its diagonal whose profile reaches it.
  for (int j = 1; j <= fN; ++j) fRowEnd[size_t(j)] = j;
  // A row is stored without gaps up to its furthest column. If column 3 starts at row 3 and column
  // 4 at row 1, row 1 also has a slot for (1,3), which is not an entry.
  for (int j = 1; j <= fN; ++j)
    for (int i = fColStart[size_t(j)]; i < j; ++i) fRowEnd[size_t(i)] = std::max(fRowEnd[size_t(i)], j);
  fOffset.assign(n + 1, 0);
  int64_t size = 0;
  for (int i = 1; i <= fN; ++i) {
    fOffset[size_t(i)] = size;
    size += fRowEnd[size_t(i)] - fRowStart[size_t(i)] + 1;
  }
  fData.assign(size_t(size), 0.0);
  fRows.assign(n, numerics::VectRPtr());
  // Each row pointer is shifted so that real column numbers index it: a row starting at column 3
  // moves by -2, and index 3 meets its first stored number. The pointers refer into fData, which
  // must therefore keep its size.
  for (int i = 1; i <= fN; ++i)
    fRows[size_t(i - 1)] =
        numerics::VectRPtr(fData.data() + fOffset[size_t(i)]).Shifted(-(fRowStart[size_t(i)] - 1));
}

double& TProfileJacobian::At(int i, int j) { return fRows[size_t(i - 1)][j]; }

double TProfileJacobian::Get(int i, int j) const {
  if (i < 1 || j < 1 || i > fN || j > fN) return 0;
  if (j < fRowStart[size_t(i)] || j > fRowEnd[size_t(i)]) return 0;
  // Right of the diagonal the row holds the columns up to its end, of
  // which only those whose profile reaches the row are entries.
  if (j > i && fColStart[size_t(j)] > i) return 0;
  return fRows[size_t(i - 1)][j];
}

void TProfileJacobian::Clear() { std::fill(fData.begin(), fData.end(), 0.0); }

void TProfileJacobian::CopyTo(numerics::MatrRPtr Dense) const {
  for (int i = 1; i <= fN; ++i)
    for (int j = 1; j <= fN; ++j) Dense[i][j] = Get(i, j);
}

bool TProfileJacobian::Factorise() {
  // An empty system counts as factorised without calling the decomposition.
  if (fN == 0) return true;
  int status = 0;
  // The start arrays leave slot 0 unused, so passing them from slot 1 lines up their first element
  // with row 1.
  numerics::ProfileLUDecompose(numerics::MatrRPtr(fRows.data()), fN, status, numerics::VectIPtr(fRowStart.data() + 1),
                               numerics::VectIPtr(fColStart.data() + 1));
  return status == 0;
}

void TProfileJacobian::Substitute(std::vector<double>& x) const {
  // L y = b (unit lower), then U x = y, each over the profile.
  for (int i = 1; i <= fN; ++i) {
    const numerics::VectRPtr ai = fRows[size_t(i - 1)];
    double s = x[size_t(i - 1)];
    for (int k = fRowStart[size_t(i)]; k < i; ++k) s -= ai[k] * x[size_t(k - 1)];
    x[size_t(i - 1)] = s;
  }
  // Going upwards, the unknowns right of the diagonal are final. The column-start test skips slots
  // that are stored but lie outside the profile.
  for (int i = fN; i >= 1; --i) {
    const numerics::VectRPtr ai = fRows[size_t(i - 1)];
    double s = x[size_t(i - 1)];
    for (int l = i + 1; l <= fRowEnd[size_t(i)]; ++l)
      if (fColStart[size_t(l)] <= i) s -= ai[l] * x[size_t(l - 1)];
    // The division relies on a nonzero pivot, so Factorise must have succeeded first.
    x[size_t(i - 1)] = s / ai[i];
  }
}

bool TProfileJacobian::Solve(std::vector<double>& x) {
  // A size mismatch returns before factorising and leaves the matrix intact. After a successful
  // call, further right-hand sides go through Substitute, since another Solve would factorise the
  // factors.
  if (int(x.size()) != fN) return false;
  if (!Factorise()) return false;
  Substitute(x);
  return true;
}

void TProfileJacobian::Multiply(const TJacobianPattern& Pattern, const std::vector<double>& x,
                                std::vector<double>& y) const {
  // y is zeroed before x is read, so the two must be different vectors.
  y.assign(size_t(fN), 0.0);
  for (int p = 1; p <= fN && p <= Pattern.n; ++p)
    for (int i : Pattern.Rows[size_t(p - 1)]) y[size_t(i - 1)] += fRows[size_t(i - 1)][p] * x[size_t(p - 1)];
}

}  // namespace zq::linan
