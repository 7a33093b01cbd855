#include <gtest/gtest.h>

#include <cmath>

#include "sim/tests/IntegratorFixtures.h"

// The single correction of a BDF step on systems whose iteration matrix
// carries their stiffness and damping: the step is exact Newton, so a linear
// system is solved by every step, however stiff.
namespace zq::sim::testing {
namespace {

using Vec2 = Eigen::Matrix<double, 2, 1>;
using Mat2 = Eigen::Matrix<double, 2, 2>;

// Unit masses, x'' = -K*x - C*v + g(t). The solve stands in for a
// flexible body's: its matrix is J = I + GAlpha*C + GAlpha2*K, and its
// forces hold the inertia of the predicted accelerations ap with J*ap
// taken out again, r = ap + K*x + C*v - g - J*ap; the tree then corrects by
// dx[m] = f_corr[m] - w_m*J^-1*r, w = (GAlpha2, GAlpha).
class TFlexibleLikeTree : public TIntegratorTree {
 public:
  TFlexibleLikeTree(const Mat2& Stiffness, const Mat2& Damping, std::function<Vec2(double)> Load)
      : TIntegratorTree(2), K(Stiffness), C(Damping), G(std::move(Load)) {
    // As a flexible body's, its forces hold the inertia at the predicted
    // accelerations.
    Sub().InertiaInOwnForces = true;
    TreeStepSolver = [this](int, double) { Solve(); };
  }
  int Solves = 0;

 private:
  void Solve() {
    ++Solves;
    TTreeInfo& t = Tree();
    IntegrRec& r = Rec();
    Vec2 x, v, ap;
    for (int i = 0; i < 2; ++i) {
      x[i] = r.pred_[1][i + 1];
      v[i] = r.pred_[2][i + 1];
      ap[i] = r.accPred[i + 1];
    }
    const double g1 = t._GAlpha(), g2 = t._GAlpha2();
    const Mat2 J = Mat2::Identity() + g1 * C + g2 * K;
    const Vec2 res = ap + K * x + C * v - G(t.Time()) - J * ap;
    const Vec2 y = J.partialPivLu().solve(res);
    const double w[3] = {0, g2, g1};
    for (int m = 1; m <= 2; ++m)
      for (int i = 0; i < 2; ++i) r.dx[m][i + 1] = r.f_corr[m][i + 1] - w[m] * y[i];
  }
  Mat2 K, C;
  std::function<Vec2(double)> G;
};

// BDF until TEnd with at most MaxSteps accepted steps; false on an error or
// when the steps run out.
bool RunBdfCapped(TIntegratorTree& T, double TEnd, long MaxSteps) {
  TTreeInfo& t = T.Tree();
  RestartTreeIntegration(1);
  while (t.Time() < TEnd) {
    BDFTreeStep(1);
    if (SimulationErrorCode != 0 || AcceptedStepCount > MaxSteps) return false;
    if (t.Method() < 2) BDFStartShift(1);
  }
  return true;
}

// Two coordinates of unit mass that move together at 1 rad/s, held to each
// other by a stiff spring or by a stiff spring and a strong damper. Started
// on that slow motion, x1 = x2 = cos(t), the run follows it with steps of
// the slow time scale. Before, the flexible body's inertia shift saw no
// predicted accelerations (the stiffness acted on the coordinates'
// correction twice) and its damping saw the velocities' own prediction:
// the steps fell to microseconds (more than 20 000 to 1 s) or the run grew
// without bound.
TEST(BdfCorrector, StiffAndDampedCoordinatesOfAFlexibleBodyAreStepped) {
  struct TCase {
    const char* Name;
    Mat2 K, C;
  };
  // The slow mode (1, 1) at 1 rad/s in both; the other one (1, -1) a stiff
  // spring at sqrt(1 + 2k) = 1e4 rad/s, undamped, or a damped coordinate
  // pair (rates about 1 and 2c = 2e4 1/s).
  Mat2 Ks, Cs, Kd, Cd;
  const double k = 5e7, c = 1e4;
  Ks << 1 + k, -k, -k, 1 + k;
  Cs.setZero();
  Kd << 1 + c, -c, -c, 1 + c;
  Cd << c, -c, -c, c;
  const TCase cases[] = {{"stiff spring", Ks, Cs}, {"damped coordinate", Kd, Cd}};
  for (const TCase& cs : cases) {
    SCOPED_TRACE(cs.Name);
    TFlexibleLikeTree T(cs.K, cs.C, [](double) { return Vec2::Zero(); });
    ErrorTolerance = 1e-6;
    OutputStep = 0.01;
    // On the slow mode: both coordinates at 1, at rest; x = cos(t) for both.
    T.SetState({1, 1}, {0, 0});
    const double tEnd = 1;
    ASSERT_TRUE(RunBdfCapped(T, tEnd, 20000)) << "steps " << AcceptedStepCount << ", error " << SimulationErrorCode;
    const double te = T.Tree().Time();
    for (int i = 1; i <= 2; ++i) {
      EXPECT_NEAR(T.X(i), std::cos(te), 2e-4) << i;
      EXPECT_NEAR(T.V(i), -std::sin(te), 2e-4) << i;
    }
    EXPECT_LT(AcceptedStepCount, 2000);
  }
}

}  // namespace
}  // namespace zq::sim::testing
