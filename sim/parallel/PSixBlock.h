#pragma once
// The factor of a rigid body's 6 x 6 block for the conjugate gradients'
// substitutions: its lower triangle packed row by row (21 entries, row i
// from entry i (i + 1) / 2), which takes three cache lines beside the
// body's vectors where the full rows take five and their pointers one. The
// substitutions give every entry the same sums in the same order as the
// numerics' dense substitutions (ForwardSubstitution, BackSubstitution) on
// the full rows, so that their results are the same to the bit.

namespace zq::sim {

constexpr int SixBlockSize = 6;
constexpr int PackedSixEntries = SixBlockSize * (SixBlockSize + 1) / 2;

// The lower triangle of the row-major 6 x 6 Block into Packed.
void PackLowerSix(const double* Block, double* Packed);
// L b' = b in place for the packed lower triangle L.
void ForwardSix(const double* L, double* b);
// L^T x = b in place for the packed lower triangle L.
void BackSix(const double* L, double* b);

}  // namespace zq::sim
