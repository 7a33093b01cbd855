#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/core/tree/SimQuaternion.h"
#include "sim/integration/eom/TreeQuaternions.h"
#include "sim/tests/EomFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Quaterniond;
using Eigen::Vector3d;
using Eigen::Vector4d;

namespace {

// Subsystem 1: three coordinates, then a set (coordinates 4..7); subsystem
// 2: a set in coordinates 1..4.
struct TQuatTree {
  TQuatTree() : F({7, 4}) {
    for (int s = 1; s <= 2; ++s) {
      auto* q = new TSimQuaternion;
      q->iquater = s == 1 ? 3 : 0;
      F.Sub(s).QuaternionList.Add(q);
    }
  }
  TSimQuaternion& Set(int s) { return *static_cast<TSimQuaternion*>(F.Sub(s).QuaternionList.Get(0)); }
  numerics::VectRPtr X(int s, bool Pred) { return Pred ? F.Sub(s).IntegrSet.pred_[1] : F.Sub(s).xss[1]; }
  numerics::VectRPtr V(int s, bool Pred) { return Pred ? F.Sub(s).IntegrSet.pred_[2] : F.Sub(s).xss[2]; }
  void Put(int s, bool Pred, const Vector4d& q, const Vector4d& v) {
    const int iq = Set(s).iquater;
    for (int c = 1; c <= 4; ++c) {
      X(s, Pred)[iq + c] = q[c - 1];
      V(s, Pred)[iq + c] = v[c - 1];
    }
  }
  Vector4d Q(int s, bool Pred) {
    const int iq = Set(s).iquater;
    return Vector4d(X(s, Pred)[iq + 1], X(s, Pred)[iq + 2], X(s, Pred)[iq + 3], X(s, Pred)[iq + 4]);
  }
  Vector4d Qv(int s, bool Pred) {
    const int iq = Set(s).iquater;
    return Vector4d(V(s, Pred)[iq + 1], V(s, Pred)[iq + 2], V(s, Pred)[iq + 3], V(s, Pred)[iq + 4]);
  }
  TEomTreeFixture F;
};

Quaterniond ToQ(const Vector4d& q) { return Quaterniond(q[0], q[1], q[2], q[3]); }
Vector4d FromQ(const Quaterniond& q) { return Vector4d(q.w(), q.x(), q.y(), q.z()); }

Vector4d RandomUnit(std::mt19937& rng) {
  std::normal_distribution<double> n(0, 1);
  Vector4d q(n(rng), n(rng), n(rng), n(rng));
  return q.normalized();
}

// The set's relation omega = sum_k (row k of bQuaternion) q'_k.
Vector3d Omega(TQuatTree& T, int s, const Vector4d& qdot) {
  const TSimQuaternion& set = T.Set(s);
  const numerics::TMatrix3& b = bQuaternion[size_t(T.F.Sub(s).ssIndex)][0];
  Vector3d w = Vector3d::Zero();
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) w[l - 1] += b[k][l] * qdot[set.qundep[k] - set.iquater - 1];
  return w;
}

}  // namespace

// The dependent component, its renormalised value and the relations of the
// listed sets; a degenerate set restarts from (1, 0, 0, 0) with its first
// component dependent, whichever was the largest.
TEST(TreeQuaternions, PreparationCases) {
  const double n = 1.01;
  struct Case {
    Vector4d Q;
    int Dependent;
    double Value;
    Vector3d Dq;
  };
  const double d2 = std::sqrt(1 - n * n * (0.01 + 0.09 + 0.09));
  const Case cases[] = {
      {{0.1, 0.9, 0.3, 0.3}, 2, 0.9, {-0.1 / 0.9, -0.3 / 0.9, -0.3 / 0.9}},
      {{0.5, -0.5, 0.5, 0.5}, 1, 0.5, {1.0, -1.0, -1.0}},
      {{0.1 * n, -0.9 * n, 0.3 * n, 0.3 * n}, 2, -d2, {0.1 * n / d2, 0.3 * n / d2, 0.3 * n / d2}},
      {{0.0, 0.0, 1e-5, 0.0}, 1, 1.0, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    TQuatTree T;
    T.Put(1, true, c.Q, Vector4d::Zero());
    PrepareTreeQuaternions(1, true);
    const TSimQuaternion& set = T.Set(1);
    EXPECT_EQ(set.iqdepend, 3 + c.Dependent) << c.Q.transpose();
    EXPECT_NEAR(T.Q(1, true)[c.Dependent - 1], c.Value, 1e-14) << c.Q.transpose();
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(set.dquater[k], c.Dq[k - 1], 1e-14) << c.Q.transpose();
      EXPECT_TRUE(std::isfinite(bQuaternion[1][0][k][1]) && std::isfinite(eQuaternion[1][0][k]));
    }
    int k = 0;
    for (int comp = 1; comp <= 4; ++comp)
      if (comp != c.Dependent) EXPECT_EQ(set.qundep[++k], 3 + comp);
  }
}

// For random unit sets and tangent rates: the dependent rate follows from
// dquater, the angular velocity of the bQuaternion rows equals
// 2 vec(conj(q) q'), and a rate off the tangent is made tangent through the
// dependent component alone.
TEST(TreeQuaternions, RelationsAgainstQuaternionProducts) {
  std::mt19937 rng(17);
  std::normal_distribution<double> nd(0, 1);
  for (int trial = 0; trial < 50; ++trial) {
    TQuatTree T;
    const Vector4d q = RandomUnit(rng);
    Vector4d v(nd(rng), nd(rng), nd(rng), nd(rng));
    const Vector4d tangent = v - q * q.dot(v);
    const bool offTangent = trial % 2 == 1;
    T.Put(1, true, q, offTangent ? v : tangent);
    T.Put(2, true, q, tangent);
    PrepareTreeQuaternions(1, true);
    for (int s = 1; s <= 2; ++s) {
      const TSimQuaternion& set = T.Set(s);
      const int dep = set.iqdepend - set.iquater - 1;
      const Vector4d qa = T.Q(s, true), va = T.Qv(s, true);
      EXPECT_LT((qa - q).norm(), 1e-13);
      EXPECT_LT(std::fabs(qa.dot(va)), 1e-13);
      for (int c = 0; c < 4; ++c)
        if (c != dep) EXPECT_EQ(va[c], s == 1 && offTangent ? v[c] : tangent[c]);
      double rate = 0;
      for (int k = 1; k <= 3; ++k) rate += set.dquater[k] * va[set.qundep[k] - set.iquater - 1];
      EXPECT_NEAR(rate, va[dep], 1e-12);
      const Vector3d ref = 2 * (ToQ(qa).conjugate() * ToQ(va)).vec();
      EXPECT_LT((Omega(T, s, va) - ref).norm(), 1e-12) << trial;
    }
  }
}

// Along a steady body-frame spin q(t) = q0 (cos(wt/2), sin(wt/2) axis): the
// dependent acceleration sum dquater q''_k - gquater[3] and the angular
// acceleration (zero) from the rows and eQuaternion agree with central
// differences.
TEST(TreeQuaternions, AccelerationsAlongASteadySpin) {
  std::mt19937 rng(19);
  for (int trial = 0; trial < 10; ++trial) {
    const Quaterniond q0 = ToQ(RandomUnit(rng));
    const Vector3d w = 3 * RandomUnit(rng).head<3>();
    auto at = [&](double t) {
      const double a = w.norm() * t / 2;
      const Vector3d axis = w.normalized();
      return FromQ(q0 * Quaterniond(std::cos(a), std::sin(a) * axis[0], std::sin(a) * axis[1], std::sin(a) * axis[2]));
    };
    const double h = 1e-4;
    const Vector4d q = at(0), qd = (at(h) - at(-h)) / (2 * h), qdd = (at(h) - 2 * q + at(-h)) / (h * h);
    TQuatTree T;
    T.Put(1, true, q, FromQ(ToQ(q) * Quaterniond(0, w[0] / 2, w[1] / 2, w[2] / 2)));
    PrepareTreeQuaternions(1, true);
    const TSimQuaternion& set = T.Set(1);
    const int dep = set.iqdepend - set.iquater - 1;
    double acc = -set.gquater[3];
    for (int k = 1; k <= 3; ++k) acc += set.dquater[k] * qdd[set.qundep[k] - set.iquater - 1];
    EXPECT_NEAR(acc, qdd[dep], 1e-5) << trial;
    const Vector3d eps = Omega(T, 1, qdd) + Vector3d(eQuaternion[1][0][1], eQuaternion[1][0][2], eQuaternion[1][0][3]);
    EXPECT_LT(eps.norm(), 1e-5) << trial;
    EXPECT_LT((Omega(T, 1, qd) - w).norm(), 1e-7) << trial;
  }
}

// Preparation compacts f_corr and IndxG; expansion returns f_corr, IndxG
// (the dependent component marked 2) and the solver's dx to component order,
// the dependent dx keeping q . dx = 0 at the first two levels and
// q . dx = -|v|^2 at the third.
TEST(TreeQuaternions, PreparationAndExpansionRestoreComponentOrder) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 20; ++trial) {
    TQuatTree T;
    const Vector4d q = RandomUnit(rng);
    Vector4d v(u(rng), u(rng), u(rng), u(rng));
    v -= q * q.dot(v);
    T.Put(1, true, q, v);
    TSimSubsystem& ss = T.F.Sub(1);
    ss.IndxG[1] = 1;
    ss.IndxG[4 + trial % 4] = 2;  // a mark left from before
    std::vector<int> indx(8);
    for (int i = 1; i <= 7; ++i) indx[size_t(i)] = ss.IndxG[i];
    double f[4][8];
    for (int m = 1; m <= 3; ++m)
      for (int i = 1; i <= 7; ++i) f[m][i] = ss.IntegrSet.f_corr[m][i] = u(rng);
    T.F.Tree().SetNRightEquations(3);
    PrepareTreeQuaternions(1, true);
    const TSimQuaternion& set = T.Set(1);
    for (int m = 1; m <= 3; ++m) {
      EXPECT_EQ(ss.IntegrSet.f_corr[m][7], 0);
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(ss.IntegrSet.f_corr[m][3 + k], f[m][set.qundep[k]]);
    }
    EXPECT_EQ(ss.IndxG[7], 0);
    // The solver's corrections of the compacted set.
    Vector3d d[4];
    for (int m = 1; m <= 3; ++m) {
      d[m] = Vector3d(u(rng), u(rng), u(rng));
      for (int k = 1; k <= 3; ++k) ss.IntegrSet.dx[m][3 + k] = d[m][k - 1];
      ss.IntegrSet.dx[m][7] = 99;
    }
    ExpandTreeQuaternions(1);
    for (int m = 1; m <= 3; ++m)
      for (int i = 1; i <= 7; ++i) EXPECT_EQ(ss.IntegrSet.f_corr[m][i], f[m][i]);
    for (int i = 1; i <= 7; ++i) {
      const int expected = i == set.iqdepend ? 2 : (indx[size_t(i)] == 2 ? 0 : indx[size_t(i)]);
      EXPECT_EQ(ss.IndxG[i], expected) << i;
    }
    for (int m = 1; m <= 3; ++m) {
      Vector4d dx;
      for (int c = 1; c <= 4; ++c) dx[c - 1] = ss.IntegrSet.dx[m][3 + c];
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(dx[set.qundep[k] - 4], d[m][k - 1]);
      EXPECT_NEAR(q.dot(dx), m == 3 ? -v.squaredNorm() : 0.0, 1e-12) << m;
    }
  }
}

// Normalising scales to unit norm and makes the velocity tangent through the
// dependent component; the zero set becomes (1, 0, 0, 0). Recomputing the
// dependent component restores the norm from the others, its sign kept.
TEST(TreeQuaternions, NormaliseRecomputeAndReset) {
  TQuatTree T;
  T.Put(1, false, Vector4d(0.2, -1.8, 0.6, 0.4), Vector4d(0.3, 0.1, -0.2, 0.5));
  T.Put(2, false, Vector4d::Zero(), Vector4d(0.1, 0.2, 0.3, 0.4));
  NormalizeTreeQuaternions(1);
  const Vector4d q1 = T.Q(1, false);
  EXPECT_NEAR(q1.norm(), 1, 1e-14);
  EXPECT_LT(q1[1], 0);
  EXPECT_NEAR(q1.dot(T.Qv(1, false)), 0, 1e-14);
  EXPECT_EQ(T.Q(2, false), Vector4d(1, 0, 0, 0));
  // Made tangent to (1, 0, 0, 0) by the preparation that normalising starts with.
  EXPECT_EQ(T.Qv(2, false), Vector4d(0.0, 0.2, 0.3, 0.4));

  T.X(1, false)[4] += 0.05;  // the first component moves
  RecomputeDependentQuaternionComponents(1);
  const Vector4d q2 = T.Q(1, false);
  EXPECT_NEAR(q2.norm(), 1, 1e-14);
  EXPECT_LT(q2[1], 0);
  EXPECT_EQ(q2[0], q1[0] + 0.05);
  EXPECT_NEAR(q2.dot(T.Qv(1, false)), 0, 1e-14);

  ResetTreeQuaternions();
  EXPECT_EQ(T.Q(1, false), Vector4d(1, 0, 0, 0));
}

// A set whose components other than the largest already reach unit norm
// still gives finite relations.
TEST(TreeQuaternions, FarFromUnitNormStaysFinite) {
  TQuatTree T;
  const double a = 1 / std::sqrt(3.0);
  T.Put(1, true, Vector4d(a, a, a, a), Vector4d(0.1, 0.0, 0.0, -0.1));
  PrepareTreeQuaternions(1, true);
  const TSimQuaternion& set = T.Set(1);
  EXPECT_NEAR(T.Q(1, true).norm(), 1, 1e-14);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(std::isfinite(set.dquater[k]));
    EXPECT_TRUE(std::isfinite(eQuaternion[1][0][k]));
  }
}

TEST(TreeQuaternions, TreeHasQuaternions) {
  {
    TQuatTree T;
    EXPECT_TRUE(TreeHasQuaternions(1));
    EXPECT_FALSE(TreeHasQuaternions(2));
    EXPECT_FALSE(TreeHasQuaternions(0));
    T.F.Sub(1).QuaternionList.Clear();
    EXPECT_TRUE(TreeHasQuaternions(1));
    T.F.Sub(2).QuaternionList.Clear();
    EXPECT_FALSE(TreeHasQuaternions(1));
  }
  EXPECT_FALSE(TreeHasQuaternions(1));
}
