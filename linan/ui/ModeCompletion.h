#pragma once
// The completion of mode vectors that the QR method leaves in the
// coordinates of the reduced standard problem: every vector still marked 0
// is back-transformed by the kept rotations, solved with the Cholesky factor
// of the mass matrix and scaled to a largest component of 1, then marked 1.
// With workers the modes are shared in disjoint blocks of consecutive
// modes, each worker writing only its own vectors and marks.

#include "numerics/DyxLin.h"
#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"

namespace zq::base {
class TProcessIndicator;
}

namespace zq::linan {

// Modes 1..m of EV (n values each) where Computed (entry j - 1 for mode j)
// is 0. L: the factor in profile storage, IndHorR its column ends;
// Rotations may be null. With Threads > 0 and 2·Threads < m the worker list
// is made for Threads workers (CreateLAThreads) and worker k takes the k-th
// block (the first 1..⌊m/T⌋, each next one after it, the last ending at m),
// the first on the calling thread; the workers end afterwards. Progress
// (moved by the calling thread only) may be null.
void CompleteModes(int n, numerics::MatrRPtr EV, numerics::MatrRPtr L, numerics::VectIPtr IndHorR,
                   numerics::TQRTransformPtr Rotations, numerics::TIntArray& Computed, int m, int Threads,
                   base::TProcessIndicator* Progress);

}  // namespace zq::linan
