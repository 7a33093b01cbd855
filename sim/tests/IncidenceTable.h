#pragma once
// The leaf-first joint order of a subsystem's body tree built literally with
// the incidence table: bodies × joints entries, the first row with exactly
// one entry gives the next joint, whose column is then cleared. The number
// of entries of each row is kept beside the table. The tests and the
// benchmark compare the subsystem's own construction with it.

#include <algorithm>
#include <vector>

#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim::testing {

inline std::vector<int> TableSequence(const TSimSubsystem& ss) {
  const int nb = ss.BodyCount(), nj = ss.JointCount();
  std::vector<std::vector<char>> a(size_t(nb) + 1, std::vector<char>(size_t(nj) + 1, 0));
  for (int i = 1; i <= nb; ++i) {
    const int j = ss.Body_hinge[i];
    const TSimJoint* joint = ss.SimJointList.Get(j - 1);
    for (int b : {joint->jBody1, joint->jBody2})
      if (b != 0) a[size_t(b)][size_t(j)] = 1;
  }
  std::vector<int> ones(size_t(nb) + 1, 0);
  for (int r = 1; r <= nb; ++r) ones[size_t(r)] = int(std::count(a[size_t(r)].begin(), a[size_t(r)].end(), 1));
  std::vector<int> seq(size_t(nb) + 1, 0);
  for (int i = 1; i <= nb; ++i)
    for (int r = 1; r <= nb; ++r) {
      if (ones[size_t(r)] != 1) continue;
      const int col = int(std::find(a[size_t(r)].begin(), a[size_t(r)].end(), 1) - a[size_t(r)].begin());
      seq[size_t(i)] = col;
      for (int rr = 1; rr <= nb; ++rr)
        if (a[size_t(rr)][size_t(col)]) a[size_t(rr)][size_t(col)] = 0, --ones[size_t(rr)];
      break;
    }
  return seq;
}

}  // namespace zq::sim::testing
