/*
 * Stores a block's rows and pivot search order by what the block touches. The row table is a
 * vector kept sorted by position, so reads are binary searches and storing nil erases an entry.
 * The search order keeps its lead twice, as given and sorted; the sorted copy lets indexing, Place
 * and the iterator work out the implied ascending tail without storing it. An order given in full
 * has no tail and is read straight from the list.
 */
#include "sim/core/tree/ConstraintBlockTable.h"

#include <algorithm>
#include <string>

#include "platform/rtl/Exception.h"

namespace zq::sim {

using namespace numerics;

namespace {

auto FindEntry(const std::vector<TBlockRows::TEntry>& Entries, int s) {
  return std::lower_bound(Entries.begin(), Entries.end(), s,
                          [](const TBlockRows::TEntry& e, int x) { return e.s < x; });
}

}  // namespace

MatrRPtr TBlockRows::Get(int s) const {
  const auto it = FindEntry(fEntries, s);
  return it != fEntries.end() && it->s == s ? it->Rows : MatrRPtr();
}

void TBlockRows::Set(int s, MatrRPtr Rows) {
  if (s < 1 || s > fWidth)
    throw ERangeError("Tree position " + std::to_string(s) + " outside 1.." + std::to_string(fWidth));
  // FindEntry returns a const iterator; its offset from the start gives the mutable one that erase
  // and insert at the sorted place work with.
  const auto at = fEntries.begin() + (FindEntry(fEntries, s) - fEntries.cbegin());
  const bool present = at != fEntries.end() && at->s == s;
  if (!Rows) {
    if (present) fEntries.erase(at);
  } else if (present) {
    at->Rows = Rows;
  } else {
    fEntries.insert(at, TEntry{s, Rows});
  }
}

void TSearchOrder::Assign(int Width, const std::vector<int>& Lead) {
  fLead.assign(Lead.begin(), Lead.end());
  fSortedLead = fLead;
  std::sort(fSortedLead.begin(), fSortedLead.end());
  // After sorting, duplicates are neighbours, so one pass checks both range and distinctness.
  for (size_t k = 0; k < fSortedLead.size(); ++k)
    if (fSortedLead[k] < 1 || fSortedLead[k] > Width || (k > 0 && fSortedLead[k] == fSortedLead[k - 1]))
      throw ERangeError("Search order of " + std::to_string(Width) + " positions led by position " +
                        std::to_string(fSortedLead[k]));
  fWidth = Width;
  fTail = true;
}

void TSearchOrder::Assign(int Width, std::initializer_list<int> Lead) { Assign(Width, std::vector<int>(Lead)); }

TSearchOrder& TSearchOrder::operator=(const std::vector<int32_t>& Full) {
  fLead = Full;
  fSortedLead.clear();
  fWidth = int(Full.size());
  fTail = false;
  return *this;
}

void TSearchOrder::clear() { *this = std::vector<int32_t>(); }

void TSearchOrder::push_back(int s) {
  // The tail is implied, so it is written out in full before anything can follow it.
  if (fTail) *this = std::vector<int32_t>(begin(), end());
  fLead.push_back(s);
  fWidth = int(fLead.size());
}

bool TSearchOrder::InLead(int s) const {
  return std::binary_search(fSortedLead.begin(), fSortedLead.end(), s);
}

int TSearchOrder::operator[](size_t k) const {
  if (k < fLead.size()) return fLead[k];
  if (!fTail || k >= size()) throw ERangeError("Search order entry " + std::to_string(k) + " of " + std::to_string(size()));
  // The (k - lead)-th position, from 1, that the lead does not hold.
  int t = int(k - fLead.size()) + 1;
  // With width 6 and lead 4, 2 the order is 4 2 1 3 5 6. Entry 3 starts at t = 2; lead position 2
  // moves it to 3, and 4 lies beyond, giving 3.
  for (const int32_t v : fSortedLead)
    if (v <= t) ++t;
  return t;
}

size_t TSearchOrder::Place(int s) const {
  const auto it = std::find(fLead.begin(), fLead.end(), s);
  if (it != fLead.end()) return size_t(it - fLead.begin());
  if (!fTail || s < 1 || s > fWidth) return size();
  // In the same order, position 5 has two lead positions below it: 2 + 4 - 2 = place 4.
  const auto below = std::lower_bound(fSortedLead.begin(), fSortedLead.end(), s) - fSortedLead.begin();
  return fLead.size() + size_t(s - 1) - size_t(below);
}

TSearchOrder::const_iterator::const_iterator(const TSearchOrder* Order, size_t k) : fOrder(Order), fK(k) {
  if (k < Order->size()) fValue = (*Order)[k];
}

void TSearchOrder::const_iterator::SkipLead() {
  while (fOrder->InLead(fValue)) ++fValue;
}

TSearchOrder::const_iterator& TSearchOrder::const_iterator::operator++() {
  ++fK;
  const size_t lead = fOrder->fLead.size();
  if (fK >= fOrder->size()) return *this;
  if (fK < lead) {
    fValue = fOrder->fLead[fK];
    return *this;
  }
  // The tail starts from 1 at the first entry past the lead; the size test above ensures that a
  // position is left to find.
  fValue = fK == lead ? 1 : fValue + 1;
  SkipLead();
  return *this;
}

}  // namespace zq::sim
