#include "sim/integration/eom/TreeMassRows.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "numerics/DoHolets.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/core/tree/SubsystemMassRows.h"

namespace zq::sim {

std::function<bool(const TSimSubsystem&)> MassFollowsBodyTree;

namespace {

// The first column each row of the subsystem can hold: for the rows of a
// body's joint, the smallest first coordinate among that joint, the joints
// above the body and those below it; 1 for a row that no body's joint
// carries. False when the body tree is not one that the mass pass walks
// (a body out of its place in the list, a parent loop, two joints on one
// row): the rows are then read whole.
bool TreeColumnBounds(const TSimSubsystem& ss, int n, std::vector<int32_t>& Bound, bool FillUncarried = true) {
  const int count = ss.ArrayOfBody.Count();
  static thread_local std::vector<int32_t> own, up, down, parent, chain;
  own.assign(size_t(std::max(count, 0)), INT_MAX);
  up.assign(size_t(std::max(count, 0)), -1);
  parent.assign(size_t(std::max(count, 0)), 0);
  Bound.assign(size_t(n) + 1, 0);
  const int joints = ss.SimJointList.Count();
  for (int b = 1; b < count; ++b) {
    const TSimCustomBody* body = ss.ArrayOfBody.GetItem(b);
    if (!body) continue;
    if (body->bodyIndex != b) return false;
    const TSimCustomBody* p = ss.ArrayOfBody.GetItem(body->AdjustedBody);
    parent[size_t(b)] = p && p->bodyIndex > 0 ? p->bodyIndex : 0;
    if (body->AdjustedJoint < 1 || body->AdjustedJoint > joints) continue;
    const TSimJoint* K = ss.SimJointList.Get(body->AdjustedJoint - 1);
    if (!K || !K->jdata || K->fsNDOF <= 0) continue;
    if (K->sCoorIndex < 0 || K->sCoorIndex + K->fsNDOF > n) return false;
    own[size_t(b)] = K->sCoorIndex + 1;
  }
  // Above: the smallest first coordinate of the strict ancestors, each
  // chain climbed once.
  for (int b = 1; b < count; ++b) {
    chain.clear();
    int a = b;
    while (a > 0 && up[size_t(a)] < 0) {
      if (int(chain.size()) > count) return false;
      chain.push_back(a);
      a = parent[size_t(a)];
    }
    int32_t above = a > 0 ? std::min(up[size_t(a)], own[size_t(a)]) : INT_MAX;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
      up[size_t(*c)] = above;
      above = std::min(above, own[size_t(*c)]);
    }
  }
  // Below: the smallest first coordinate of the subtree, raised from each
  // body as long as it lowers its ancestors'.
  down = own;
  for (int b = 1; b < count; ++b) {
    const int32_t v = own[size_t(b)];
    if (v == INT_MAX) continue;
    int guard = 0;
    for (int a = parent[size_t(b)]; a > 0 && v < down[size_t(a)]; a = parent[size_t(a)]) {
      if (++guard > count) return false;
      down[size_t(a)] = v;
    }
  }
  for (int b = 1; b < count; ++b) {
    const int32_t first = own[size_t(b)];
    if (first == INT_MAX) continue;
    const TSimJoint* K = ss.SimJointList.Get(ss.ArrayOfBody.GetItem(b)->AdjustedJoint - 1);
    const int32_t lo = std::min({first, up[size_t(b)], down[size_t(b)]});
    for (int r = first; r < first + K->fsNDOF; ++r) {
      if (Bound[size_t(r)] != 0) return false;
      Bound[size_t(r)] = lo;
    }
  }
  if (FillUncarried)
    for (int r = 1; r <= n; ++r)
      if (Bound[size_t(r)] == 0) Bound[size_t(r)] = 1;
  return true;
}

}  // namespace

bool BodyTreeMassBounds(const TSimSubsystem& ss, int n, std::vector<int32_t>& Bound) {
  return TreeColumnBounds(ss, n, Bound, false);
}

void NumericMassRowStarts(const TSimSubsystem& ss, numerics::MatrRPtr Mass, int n, numerics::VectIPtr First) {
  static thread_local std::vector<int32_t> bound;
  if (!MassFollowsBodyTree || !MassFollowsBodyTree(ss) || !TreeColumnBounds(ss, n, bound)) {
    // Rows held over a profile are read from their first held column:
    // every entry left of it is zero (and not stored).
    if (const int32_t* held = HeldMassRowStarts(Mass)) {
      for (int i = 1; i <= n; ++i) {
        const numerics::VectRPtr r = Mass[i];
        int f = i;
        for (int j = std::max(1, int(held[i - 1])); j < i; ++j)
          if (r[j] != 0) {
            f = j;
            break;
          }
        First[i] = f;
      }
      return;
    }
    numerics::RowProfileStarts(Mass, n, First);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const numerics::VectRPtr r = Mass[i];
    int f = i;
    for (int j = bound[size_t(i)]; j < i; ++j)
      if (r[j] != 0) {
        f = j;
        break;
      }
    First[i] = f;
  }
}

}  // namespace zq::sim
