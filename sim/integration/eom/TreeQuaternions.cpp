/*
 * Turns the four coordinates of each Euler-parameter set into three independent ones before a tree
 * is solved, and back into four afterwards. PrepareTreeQuaternions chooses the dependent component
 * and leaves the choice, the constraint coefficients and the displaced f_corr values in the
 * TSimQuaternion, and ExpandTreeQuaternions reads them from there, so a prepare has to come first.
 * The bQuaternion and eQuaternion tables carry the matching angular-velocity terms out to the
 * equations. The remaining functions work on the current state xss and rely on the same stored
 * index iqdepend.
 */
#include "sim/integration/eom/TreeQuaternions.h"

#include <cmath>
#include <functional>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

// Calls Fn for every set of every existing subsystem of the tree, with the
// set's number j in its subsystem.
template <class TFn>
void ForEachSet(int itree, TFn&& Fn) {
  TTreeInfo* tree = GetTreeInfo(itree);
  if (!tree) return;
  for (int s = 1; s <= tree->NSubsTree; ++s) {
    TSimSubsystem* ss = tree->Subsystem(s);
    if (!ss || !GetSimSubsystem(ss->ssIndex)) continue;
    for (int j = 1; j <= ss->QuaternionList.Count(); ++j)
      if (auto* q = dynamic_cast<TSimQuaternion*>(ss->QuaternionList.Get(j - 1))) Fn(*ss, *q, j);
  }
}

// The connection tables' entry of set j of subsystem s, made when missing.
template <class T>
T& TableEntry(std::vector<std::vector<T>>& Table, int s, int j) {
  // Rows are indexed by s itself and columns by j - 1. Growing a table can move its entries, so a
  // returned reference holds just until the next call on the same table.
  if (int(Table.size()) <= s) Table.resize(size_t(s) + 1);
  auto& row = Table[size_t(s)];
  if (int(row.size()) < j) row.resize(size_t(j), T(0.0));
  return row[size_t(j - 1)];
}

// sqrt|1 - sum of the squares of the components other than dep|, with the
// sign of the current value of the dependent component.
double DependentValue(const VectRPtr x, int iquater, int dep) {
  double sum = 0;
  for (int c = 1; c <= 4; ++c)
    if (c != dep) sum += x[iquater + c] * x[iquater + c];
  // The absolute value keeps the root real when the other squares sum to more than 1. With 0.6, 0,
  // 0 as the others the result is 0.8, or -0.8 if the present value is negative; a present value
  // of 0 gives the positive root.
  const double v = std::sqrt(std::fabs(1 - sum));
  return x[iquater + dep] < 0 ? -v : v;
}

}  // namespace

// At q = (1, 0, 0, 0) column 0 is zero and the other three are twice the unit axes, so there the
// angular velocity is 2 (q'_1, q'_2, q'_3). An index outside 0..3 gives a zero column.
TVector3 EulerRateColumn(const std::array<double, 4>& q, int c) {
  switch (c) {
    case 0: return TVector3(-2 * q[1], -2 * q[2], -2 * q[3]);
    case 1: return TVector3(2 * q[0], -2 * q[3], 2 * q[2]);
    case 2: return TVector3(2 * q[3], 2 * q[0], -2 * q[1]);
    case 3: return TVector3(-2 * q[2], 2 * q[1], 2 * q[0]);
    default: return TVector3(0.0);
  }
}

void PrepareTreeQuaternions(int itree, bool Predicted) {
  ForEachSet(itree, [Predicted](TSimSubsystem& ss, TSimQuaternion& set, int j) {
    IntegrRec& in = ss.IntegrSet;
    const VectRPtr x = Predicted ? in.pred_[1] : ss.xss[1];
    const VectRPtr v = Predicted ? in.pred_[2] : ss.xss[2];
    if (!x || !v) return;
    const int iq = set.iquater;
    // The largest component is dependent (the first on ties).
    int dep = 1;
    for (int c = 2; c <= 4; ++c)
      if (std::fabs(x[iq + c]) > std::fabs(x[iq + dep])) dep = c;
    double norm2 = 0;
    for (int c = 1; c <= 4; ++c) norm2 += x[iq + c] * x[iq + c];
    if (std::fabs(norm2) < 1e-9) {
      // A degenerate set starts again from (1, 0, 0, 0), whose only nonzero
      // component is the one that can be dependent.
      for (int c = 1; c <= 4; ++c) x[iq + c] = c == 1 ? 1 : 0;
      dep = 1;
    } else {
      // Far from unit norm the others alone may reach it; the set is then
      // first brought to unit norm, which leaves the largest at 1/2 or more.
      double others = norm2 - x[iq + dep] * x[iq + dep];
      // For (2, 2, 0, 0) the others sum to 4, and no real dependent value could complete them to
      // 1. Scaling by 1 / sqrt(8) gives 0.707 twice, and the root below then has a solution.
      if (1 - others < 1e-12) {
        const double r = 1 / std::sqrt(norm2);
        for (int c = 1; c <= 4; ++c) x[iq + c] *= r;
      }
    }
    set.iqdepend = iq + dep;
    const double qd = x[iq + dep] = DependentValue(x, iq, dep);
    double g1 = 0, g2 = 0, g3 = 0;
    for (int c = 1; c <= 4; ++c) {
      g1 += x[iq + c] * x[iq + c];
      g2 += x[iq + c] * v[iq + c];
      g3 += v[iq + c] * v[iq + c];
    }
    // Residuals of the unit-norm constraint and of its first two time derivatives. Divided by qd
    // below, they become shifts of the dependent component.
    set.gquater[1] = (g1 - 1) / 2;
    set.gquater[2] = g2;
    set.gquater[3] = g3;
    std::array<int, 3> comp{};
    // Compacts in place. Since k never exceeds c, each entry is read before it is overwritten:
    // with dep = 2, places 1, 2, 3 receive components 1, 3, 4. The coefficient dquater[k] = -q_c /
    // q_dep comes from solving sum q_c q'_c = 0 for the dependent rate.
    for (int c = 1, k = 0; c <= 4; ++c) {
      if (c == dep) continue;
      comp[size_t(k)] = c;
      ++k;
      if (ss.IndxG) ss.IndxG[iq + k] = ss.IndxG[iq + c];
      set.qundep[k] = iq + c;
      set.dquater[k] = -x[iq + c] / qd;
    }
    if (ss.IndxG) ss.IndxG[iq + 4] = 0;
    for (int m = 1; m <= 3; ++m) set.gquater[m] /= qd;
    // Makes the velocity tangent, that is sum q_c v_c = 0. Position and velocity now meet the
    // constraint, so their residuals are cleared and only the acceleration one is left for the
    // expansion.
    v[iq + dep] -= set.gquater[2];
    set.gquater[1] = 0;
    set.gquater[2] = 0;
    const std::array<double, 4> q{x[iq + 1], x[iq + 2], x[iq + 3], x[iq + 4]};
    const TVector3 cdep = EulerRateColumn(q, dep - 1);
    // The dependent f_corr values are saved here because the compaction below overwrites their
    // places; ExpandTreeQuaternions puts them back.
    for (int m = 1; m <= 3; ++m) set.fc[m] = in.f_corr[m] ? in.f_corr[m][set.iqdepend] : 0;
    TMatrix3& b = TableEntry(bQuaternion, ss.ssIndex, j);
    TVector3& e = TableEntry(eQuaternion, ss.ssIndex, j);
    for (int k = 1; k <= 3; ++k) {
      const int c = comp[size_t(k - 1)];
      for (int m = 1; m <= 3; ++m)
        if (in.f_corr[m]) in.f_corr[m][iq + k] = in.f_corr[m][iq + c];
      // Putting q''_dep into the angular acceleration leaves a part free of the independent
      // accelerations, kept in e. The row b[k] is the component's own column plus its share
      // through the dependent one. At (1, 0, 0, 0) with dep = 1, b is twice the identity and e is
      // zero.
      e[k] = -cdep[k] * set.gquater[3];
      const TVector3 col = EulerRateColumn(q, c - 1);
      for (int l = 1; l <= 3; ++l) b[k][l] = col[l] + set.dquater[k] * cdep[l];
    }
    // Cleared last, since the fourth place is still a source for the third when the dependent
    // component is not the fourth.
    for (int m = 1; m <= 3; ++m)
      if (in.f_corr[m]) in.f_corr[m][iq + 4] = 0;
  });
}

void ExpandTreeQuaternions(int itree) {
  TTreeInfo* tree = GetTreeInfo(itree);
  if (!tree) return;
  const int R = tree->NRightEquations();
  ForEachSet(itree, [R](TSimSubsystem& ss, TSimQuaternion& set, int) {
    IntegrRec& in = ss.IntegrSet;
    const int iq = set.iquater, dep = set.iqdepend - iq;
    // Goes through the buffer u because spreading in place would overwrite values not yet read.
    // With dep = 2, (a1, a3, a4, 0) becomes (a1, Dependent, a3, a4).
    auto expand = [&](VectRPtr a, double Dependent) {
      double u[5] = {0, 0, 0, 0, 0};
      for (int k = 1; k <= 3; ++k) u[set.qundep[k] - iq] = a[iq + k];
      u[dep] = Dependent;
      for (int c = 1; c <= 4; ++c) a[iq + c] = u[c];
    };
    // Skips a set whose iqdepend does not point into its own four coordinates.
    if (dep < 1 || dep > 4) return;
    for (int m = 1; m <= 3; ++m)
      if (in.f_corr[m]) expand(in.f_corr[m], set.fc[m]);
    // Only the R right-hand sides in use have corrections to expand, whereas f_corr was compacted
    // for all three and is restored for all three above.
    for (int m = 1; m <= R && m <= 3; ++m) {
      if (!in.dx[m]) continue;
      double d = -set.gquater[m];
      for (int k = 1; k <= 3; ++k) d += set.dquater[k] * in.dx[m][iq + k];
      expand(in.dx[m], d);
    }
    if (ss.IndxG) {
      int u[5] = {0, 0, 0, 0, 0};
      for (int k = 1; k <= 3; ++k) u[set.qundep[k] - iq] = ss.IndxG[iq + k];
      u[dep] = 2;
      for (int c = 1; c <= 4; ++c) ss.IndxG[iq + c] = u[c];
    }
  });
  MarkDependentQuaternionComponents(itree);
}

void MarkDependentQuaternionComponents(int itree) {
  ForEachSet(itree, [](TSimSubsystem& ss, TSimQuaternion& set, int) {
    if (!ss.IndxG) return;
    // Clearing the old mark first keeps a set from carrying two dependent components after the
    // choice has moved. Entries other than 2 are left alone.
    for (int c = 1; c <= 4; ++c)
      if (ss.IndxG[set.iquater + c] == 2) ss.IndxG[set.iquater + c] = 0;
    if (set.iqdepend > set.iquater && set.iqdepend <= set.iquater + 4) ss.IndxG[set.iqdepend] = 2;
  });
}

void NormalizeTreeQuaternions(int itree) {
  // Supplies iqdepend for the velocity correction below.
  PrepareTreeQuaternions(itree, false);
  ForEachSet(itree, [](TSimSubsystem& ss, TSimQuaternion& set, int) {
    const VectRPtr x = ss.xss[1], v = ss.xss[2];
    if (!x || !v) return;
    const int iq = set.iquater;
    double sigma = 0;
    for (int c = 1; c <= 4; ++c) sigma += x[iq + c] * x[iq + c];
    if (sigma > 1e-10) {
      const double r = std::sqrt(sigma);
      double qv = 0;
      for (int c = 1; c <= 4; ++c) {
        x[iq + c] /= r;
        qv += v[iq + c] * x[iq + c];
      }
      // Removes the velocity component along q by changing the dependent rate alone, which leaves
      // the three independent rates as they were.
      if (x[set.iqdepend] != 0) v[set.iqdepend] -= qv / x[set.iqdepend];
    } else {
      for (int c = 1; c <= 4; ++c) x[iq + c] = c == 1 ? 1 : 0;
    }
  });
}

// Keeps the dependent component chosen earlier instead of choosing anew, so iqdepend must already
// be set. For x = (0.8, 0.6, 0, 0), v = (0, 0.4, 0, 0) and dep = 1, qv is 0.24 and v_dep becomes
// -0.3, which makes the product of x and v zero.
void RecomputeDependentQuaternionComponents(int itree) {
  ForEachSet(itree, [](TSimSubsystem& ss, TSimQuaternion& set, int) {
    const VectRPtr x = ss.xss[1], v = ss.xss[2];
    const int iq = set.iquater, dep = set.iqdepend - iq;
    if (!x || !v || dep < 1 || dep > 4) return;
    const double qd = x[set.iqdepend] = DependentValue(x, iq, dep);
    // A zero dependent value cannot take up the velocity residual, so the velocity stays
    // unchanged.
    if (qd == 0) return;
    double qv = 0;
    for (int c = 1; c <= 4; ++c) qv += v[iq + c] * x[iq + c];
    v[set.iqdepend] -= qv / qd;
  });
}

// Touches positions only; velocities and the stored dependent index keep their values.
void ResetTreeQuaternions() {
  ForEachSet(1, [](TSimSubsystem& ss, TSimQuaternion& set, int) {
    if (!ss.xss[1]) return;
    for (int c = 1; c <= 4; ++c) ss.xss[1][set.iquater + c] = c == 1 ? 1 : 0;
  });
}

bool TreeHasQuaternions(int itree) {
  bool found = false;
  ForEachSet(itree, [&found](TSimSubsystem&, TSimQuaternion&, int) { found = true; });
  return found;
}

}  // namespace zq::sim
