#pragma once
// The work arrays of the range-space solve of a constrained tree, sized by
// the number of constraint equations and kept while that number stays.
// Vectors over tree rows or constraints hold element 1 at index 0; wrap them
// with VectRPtr(v.data()). Constraint i is entry i - 1 of the per-constraint
// lists.

#include <array>
#include <cstdint>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

class TSimCutJoint;

struct TRangeSpaceArrays {
  int GNCons = 0;
  int Builds = 0;  // how often the arrays were allocated
  // Constraint row i through the lower factor (GConsLeft) and, for
  // unsymmetric trees, through the transposed upper factor (GConsRight):
  // GSize entries each, with the first and last nonzero row of each and the
  // ascending list of its nonzero rows.
  std::vector<std::vector<double>> GConsLeft, GConsRight;
  std::vector<std::vector<int32_t>> GConsNullLeft, GConsNullRight;
  std::vector<int32_t> lLeftIndex, lRightIndex, rLeftIndex, rRightIndex;
  // The constraint matrix: GNCons rows of GNCons entries, the row pointers
  // for the solvers, the first nonzero column of each row (0 for none) and
  // the column ends.
  std::vector<std::vector<double>> GBMatr;
  std::vector<numerics::VectRPtr> GBRows;
  std::vector<int32_t> BLeftIndex, BRightIndex;
  // Constraint right-hand sides 1..3, solved in place into the multipliers.
  std::array<std::vector<double>, 3> GCVect;

  // The weakest constraint the solves have met since the record was last
  // cleared (ClearWeakestConstraint): the smallest pivot of the factor of
  // B, squared, relative to B's largest diagonal entry in the same solve,
  // its constraint (1-based, 0 when no symmetric solve met one) and the
  // cut joint whose equation that is (null for none). Where a closed loop
  // passes a singular position (a four-bar stretched flat) one of its rows
  // falls towards zero and this ratio with it.
  double WeakestPivot = 1;
  int WeakestRow = 0;
  const TSimCutJoint* WeakestJoint = nullptr;
  void ClearWeakestConstraint() {
    WeakestPivot = 1;
    WeakestRow = 0;
    WeakestJoint = nullptr;
  }

  // Multiplier of constraint i (1-based) for right-hand side m.
  double Lambda(int m, int i) const { return GCVect[size_t(m - 1)][size_t(i - 1)]; }
};

}  // namespace zq::sim
