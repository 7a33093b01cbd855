/*
 * Turns raw root arrays into sorted eigenvalue records and groups nearly equal roots, so that one
 * eigenvector computation can serve a whole group. FillFromRoots runs the full path: it keeps one
 * root of each conjugate pair, hands out storage rows, calls SortEVDataList for order and
 * grouping, and writes roots and row pointers back. SortRoots applies the same order to bare
 * arrays. Records point to their rows and to each other without owning them, so the rows must
 * outlive the list, and clearing the list ends all links between its records.
 */
#include "linan/EigenRecords.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numerics/LinMatr.h"

namespace zq::linan {

TEVData::TEVData(int aSize, double aRe, double aIm, VectRPtr aEVRe, VectRPtr aEVIm)
    : ReLocal(aRe), ImLocal(aIm), EVReLocal(aEVRe), EVImLocal(aEVIm), Size(aSize) {}

// The indexed accessors such as Re and EVRe use the result without testing it, so they need an
// index from 0 to MultipleCount() - 1.
TEVData* TEVData::MultipleData(int Index) {
  if (Index == 0) return this;
  if (Index < 0 || Index > int(EqualRoots.size())) return nullptr;
  return EqualRoots[size_t(Index - 1)];
}

double TEVData::evabs() const { return std::sqrt(evabs2()); }

// Differences of 1e-8 and 3e-8 add up to 4e-8 and count as equal; 3e-8 and 3e-8 do not. The
// relation is not transitive: two roots can both equal a third without equalling each other.
bool TEVData::Equal(const TEVData& aEV) const {
  return std::fabs(aEV.ReLocal - ReLocal) + std::fabs(aEV.ImLocal - ImLocal) < EqualRootTolerance;
}

void TEVData::NormalizeCoordinate() {
  if (!EVReLocal) return;
  const int half = Size / 2;
  int p = 0;
  double best = 0;
  if (EVImLocal) {
    for (int i = 1; i <= half; ++i) {
      // Squared moduli order the entries just as moduli do, without a square root per entry.
      const double m = EVReLocal[i] * EVReLocal[i] + EVImLocal[i] * EVImLocal[i];
      if (m > best) {
        best = m;
        p = i;
      }
    }
    // No entry of the first half exceeded 0, so there is nothing to divide by.
    if (p == 0) return;
    // The divisor is copied before the loop, which overwrites entry p itself; read in place, it
    // would be 1 for the entries after p.
    const double dr = EVReLocal[p], di = EVImLocal[p];
    for (int i = 1; i <= Size; ++i) numerics::ComplexDivide(EVReLocal[i], EVImLocal[i], dr, di, EVReLocal[i], EVImLocal[i]);
  } else {
    for (int i = 1; i <= half; ++i) {
      const double m = std::fabs(EVReLocal[i]);
      if (m > best) {
        best = m;
        p = i;
      }
    }
    if (p == 0) return;
    // With Size 4, the vector 2, -4, 6, 8 has p = 2 and d = -4 and becomes -0.5, 1, -1.5, -2. The
    // second half takes no part in the choice but is scaled along.
    const double d = EVReLocal[p];
    for (int i = 1; i <= Size; ++i) EVReLocal[i] /= d;
  }
}

double TEVDataList::MaxIm() const {
  double m = 0;
  for (auto& r : fItems) m = std::max(m, r->ImLocal);
  return m;
}

// Complex roots with real parts -0.5 and 0.2 give -0.5; with 0.2 alone the result stays 0.
double TEVDataList::MinReIm() const {
  double m = 0;
  for (auto& r : fItems)
    if (r->ImLocal > 0) m = std::min(m, r->ReLocal);
  return m;
}

double TEVDataList::MaxImRadius() const {
  double m = 0;
  for (auto& r : fItems)
    if (r->ImLocal > 0) m = std::max(m, r->evabs2());
  return std::sqrt(m);
}

namespace {

// True when a root (lr, li) belongs after (rr, ri).
bool Greater(ToevType Order, double lr, double li, double rr, double ri) {
  // By frequency, the roots (2, 0), (0, 5), (-4, 0), (-1, 3) end up as (-1, 3), (0, 5), (2, 0),
  // (-4, 0).
  if (Order == oevModule) return lr * lr + li * li > rr * rr + ri * ri;
  if (li == 0 && ri == 0) return rr > lr;
  if (li == 0) return true;
  if (ri == 0) return false;
  return li > ri;
}

}  // namespace

void SortEVDataList(ToevType Order, TEVDataList& List) {
  auto& items = List.Records();
  // A stable sort gives the order of the adjacent-exchange sort: equal keys
  // keep their order.
  std::stable_sort(items.begin(), items.end(), [Order](const auto& a, const auto& b) {
    // The sort asks whether a goes before b, which is whether b belongs after a; hence the swapped
    // arguments.
    return Greater(Order, b->ReLocal, b->ImLocal, a->ReLocal, a->ImLocal);
  });
  const int count = List.Count();
  for (int i = 0; i + 1 < count; ++i) {
    TEVData* mainRoot = List.Items(i);
    // Roots already in a group, or without storage, have this flag cleared and neither start nor
    // join a group. Members are compared with the main root only: of real roots 0, 4e-8 and 8e-8
    // the first takes the second, and the third stays on its own.
    if (!mainRoot->RootToCompute) continue;
    for (int j = i + 1; j < count; ++j) {
      TEVData* other = List.Items(j);
      if (other->RootToCompute && other->Equal(*mainRoot)) {
        mainRoot->EqualRoots.push_back(other);
        other->RootToCompute = false;
        other->MainRoot = mainRoot;
      }
    }
  }
}

void SortRoots(ToevType Order, Vect2RPtr& Roots, int n) {
  if (n < 2) return;
  std::vector<std::pair<double, double>> r(static_cast<size_t>(n));
  // Each root moves as a pair, shifted from the 1-based arrays to a 0-based vector.
  for (int i = 1; i <= n; ++i) r[size_t(i - 1)] = {Roots[0][i], Roots[1][i]};
  std::stable_sort(r.begin(), r.end(), [Order](const auto& a, const auto& b) {
    return Greater(Order, b.first, b.second, a.first, a.second);
  });
  for (int i = 1; i <= n; ++i) {
    Roots[0][i] = r[size_t(i - 1)].first;
    Roots[1][i] = r[size_t(i - 1)].second;
  }
}

void TEVDataList::FillFromRoots(int n, Vect2RPtr& Roots, MatrRPtr Vectors, ToevType Order) {
  Clear();
  if (n < 1) return;
  VectRPtr re = Roots[0], im = Roots[1];
  // Conjugates with negative imaginary part, paired at most once each.
  std::vector<bool> paired(size_t(n) + 1, false);
  // Counts the storage rows handed out: one for a real root, two for a complex one. With n = 3 and
  // imaginary parts 1, 2, 0, the first root takes rows 1 and 2, the second would need 3 and 4 and
  // gets none, and the real root takes row 3.
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    // Skips roots with a negative imaginary part, whose partner stands for them, and also NaN.
    if (!(im[i] >= 0)) continue;
    if (im[i] == 0) {
      const bool room = k + 1 <= n;
      auto rec = std::make_unique<TEVData>(n, re[i], im[i], room && Vectors ? Vectors[k + 1] : VectRPtr(), VectRPtr());
      if (room) ++k;
      rec->RootToCompute = bool(rec->EVReLocal);
      Add(std::move(rec));
      continue;
    }
    for (int j = 1; j <= n; ++j)
      if (!paired[size_t(j)] && im[j] < 0 &&
          std::fabs(re[j] - re[i]) + std::fabs(im[j] + im[i]) < EqualRootTolerance) {
        paired[size_t(j)] = true;
        break;
      }
    const bool room = k + 2 <= n;
    auto rec = std::make_unique<TEVData>(n, re[i], im[i], room && Vectors ? Vectors[k + 1] : VectRPtr(),
                                         room && Vectors ? Vectors[k + 2] : VectRPtr());
    if (room) k += 2;
    // Must be set before SortEVDataList, whose grouping reads and clears the flag.
    rec->RootToCompute = bool(rec->EVReLocal);
    Add(std::move(rec));
  }
  SortEVDataList(Order, *this);

  // Write-back: the records with storage first, in list order, so that their
  // rows fill positions 1..k; the others follow while positions remain.
  std::vector<VectRPtr> rows;
  std::vector<double> newRe, newIm;
  auto put = [&](const TEVData& r) {
    if (int(newRe.size()) >= n) return;
    newRe.push_back(r.ReLocal);
    newIm.push_back(r.ImLocal);
    if (r.ImLocal != 0 && int(newRe.size()) < n) {
      newRe.push_back(r.ReLocal);
      newIm.push_back(-r.ImLocal);
    }
  };
  for (auto& r : fItems)
    if (r->EVReLocal) {
      rows.push_back(r->EVReLocal);
      if (r->EVImLocal) rows.push_back(r->EVImLocal);
      put(*r);
    }
  for (auto& r : fItems)
    if (!r->EVReLocal) put(*r);
  // Records -1 + 2i and -3 with n = 3 are written as real parts -1, -1, -3 and imaginary parts 2,
  // -2, 0.
  for (size_t i = 0; i < newRe.size(); ++i) {
    re[int(i) + 1] = newRe[i];
    im[int(i) + 1] = newIm[i];
  }
  if (!Vectors) return;
  // The rows no record took keep their relative order behind the others.
  std::vector<VectRPtr> all(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) all[size_t(i - 1)] = Vectors[i];
  for (auto& v : all)
    if (std::find(rows.begin(), rows.end(), v) == rows.end()) rows.push_back(v);
  // Relies on the n row pointers being distinct; rows then holds each of them exactly once.
  for (int i = 1; i <= n; ++i) Vectors[i] = rows[size_t(i - 1)];
}

}  // namespace zq::linan
