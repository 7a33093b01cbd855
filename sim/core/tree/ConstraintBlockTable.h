#pragma once
// The per-block parts of a tree's constraint blocks, held by what a block
// touches rather than by the whole tree: a block's rows by tree position
// (only the positions it has rows over are stored) and its pivot search
// order (its own positions, the rest of the tree implied). A tree of many
// blocks and subsystems thus costs memory and time by its rows, not by
// blocks times subsystems.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

// The rows of one constraint block per tree position 1..size(). Reading
// entry k (0-based, position k + 1) gives its rows or nil; the positions
// that have rows are kept ascending and can be walked directly.
class TBlockRows {
 public:
  struct TEntry {
    int s;                   // tree position
    numerics::MatrRPtr Rows;  // never nil
  };

  TBlockRows() = default;
  explicit TBlockRows(int Width) : fWidth(Width) {}

  // The number of tree positions.
  size_t size() const { return size_t(fWidth); }
  // The rows over position k + 1, nil when the block has none there.
  numerics::MatrRPtr operator[](size_t k) const { return Get(int(k) + 1); }
  numerics::MatrRPtr Get(int s) const;
  // Rows over position s (1..size()); nil removes the position.
  void Set(int s, numerics::MatrRPtr Rows);
  // The positions with rows, ascending.
  const std::vector<TEntry>& Touched() const { return fEntries; }
  std::vector<TEntry>::const_iterator begin() const { return fEntries.begin(); }
  std::vector<TEntry>::const_iterator end() const { return fEntries.end(); }

 private:
  int fWidth = 0;
  std::vector<TEntry> fEntries;
};

// The order in which a block searches the tree positions for a pivot. The
// blocks the tree builds list their own one or two positions and then every
// other position 1..Width ascending; only the lead is stored. An order can
// also be given in full (as a list of positions), which is then kept as
// given.
class TSearchOrder {
 public:
  TSearchOrder() = default;

  // Lead, then every position 1..Width not in Lead, ascending. The lead's
  // positions must be distinct and within 1..Width.
  void Assign(int Width, std::initializer_list<int> Lead);
  void Assign(int Width, const std::vector<int>& Lead);
  // An order given in full.
  TSearchOrder& operator=(const std::vector<int32_t>& Full);
  void clear();
  void push_back(int s);

  size_t size() const { return fLead.size() + (fTail ? size_t(fWidth) - fLead.size() : 0); }
  bool empty() const { return size() == 0; }
  // Entry k (0-based).
  int operator[](size_t k) const;
  int back() const { return (*this)[size() - 1]; }
  // The place (0-based) of position s in the order; size() when it is not in it.
  size_t Place(int s) const;
  // The entries stored as such: the lead, or the whole order when given in
  // full.
  const std::vector<int32_t>& Lead() const { return fLead; }
  // Whether the positions after the lead follow ascending.
  bool AscendingTail() const { return fTail; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;
    const_iterator() = default;
    const_iterator(const TSearchOrder* Order, size_t k);
    int operator*() const { return fValue; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator c = *this;
      ++*this;
      return c;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.fK == b.fK; }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.fK != b.fK; }

   private:
    void SkipLead();
    const TSearchOrder* fOrder = nullptr;
    size_t fK = 0;   // entry number
    int fValue = 0;  // its position
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

 private:
  bool InLead(int s) const;
  std::vector<int32_t> fLead;
  std::vector<int32_t> fSortedLead;  // with an ascending tail: the lead ascending
  int fWidth = 0;
  bool fTail = false;
};

}  // namespace zq::sim
