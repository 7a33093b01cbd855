#pragma once
// How many lanes the shared runs of a Cholesky worker pool take. The pace
// guard (ProfileCholeskyDecomposeParallel) tries the workers against the
// caller alone; a lost trial of more than three lanes is followed at once
// by a trial of half as many (down to two), and only a lost trial of two or
// three sends the caller alone, after which every lane is tried again.

namespace zq::numerics {

class TCholeskyThreadPool;

// The lanes of the pool's last shared factorisation (0: none since the
// pool was last sized).
int CholeskyLastLanes(const TCholeskyThreadPool& Pool);

}  // namespace zq::numerics
