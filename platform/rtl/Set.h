/*
 * Keeps a set as a bitset in which bit n stands for the member with ordinal n; the operators that
 * build a new set change and return a copy of their left operand.
 */
#pragma once
// Sets of enumeration members (ordinals 0..255).

#include <bitset>
#include <initializer_list>

namespace zq {

template <class E, int MaxOrdinal = 255>
class TSet {
 public:
  constexpr TSet() = default;
  TSet(std::initializer_list<E> Members) {
    for (E m : Members) Include(m);
  }

  // An ordinal above MaxOrdinal makes the bitset throw std::out_of_range, here as in Exclude and
  // Contains.
  TSet& Include(E m) { fBits.set(static_cast<size_t>(m)); return *this; }
  TSet& Exclude(E m) { fBits.reset(static_cast<size_t>(m)); return *this; }
  bool Contains(E m) const { return fBits.test(static_cast<size_t>(m)); }
  bool Empty() const { return fBits.none(); }
  int Count() const { return int(fBits.count()); }

  friend TSet operator+(TSet a, const TSet& b) { a.fBits |= b.fBits; return a; }
  friend TSet operator-(TSet a, const TSet& b) { a.fBits &= ~b.fBits; return a; }
  friend TSet operator*(TSet a, const TSet& b) { a.fBits &= b.fBits; return a; }
  friend bool operator==(const TSet& a, const TSet& b) { return a.fBits == b.fBits; }
  // Subset test, as "a <= b" of the design's sets.
  friend bool operator<=(const TSet& a, const TSet& b) { return (a.fBits & ~b.fBits).none(); }

 private:
  std::bitset<MaxOrdinal + 1> fBits;
};

}  // namespace zq
