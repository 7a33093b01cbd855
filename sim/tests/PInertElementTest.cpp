#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <random>
#include <memory>
#include <vector>

#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PSixBlock.h"
#include "numerics/DoHolets.h"
#include "sim/tests/PElementFixtures.h"

using namespace zq;
using namespace zq::sim;
using Eigen::MatrixXd;
using Eigen::VectorXd;
using numerics::TMatrix3;
using numerics::TVector3;
using namespace zq::sim::ptest;

namespace {

// One preconditioned conjugate-gradient solve through the element steps,
// with the scalars the global solver sets between the stages.
int RunCG(TPZQObject& owner, const std::vector<TPCustomInertElement*>& els, int MaxIterations) {
  for (auto* e : els) e->ComputeStartDirectionCG();
  int it = 0;
  for (; it < MaxIterations; ++it) {
    owner.CGIteration = it;
    for (auto* e : els) e->ComputeDirectionCG();
    double dr = 0, dc = 0, rr = 0;
    for (auto* e : els) {
      e->ComputeIterationHeadCG();
      dr += e->D_R;
      dc += e->D_C;
      rr += e->R_R;
    }
    if (rr < 1e-30 || dc == 0) break;
    owner.CGAlpha = -dr / dc;
    double rr1 = 0;
    for (auto* e : els) {
      e->ComputeIterationTailCG();
      rr1 += e->R_R1;
    }
    owner.CGBeta = rr1 / rr;
  }
  for (auto* e : els) e->ComputeIterationFinishCG();
  return it;
}

// Without couplings the element keeps y = L^-1 b through the stages and
// ends with x = D^-1 b; for a general block the first solution in LTD is
// D^-1 b too, with either substitution.
TEST(PInertElement, ConjugateGradientStepsWithoutCouplingsGiveTheBlockSolution) {
  TMethodGuard guard(psmCGM);
  TPZQObject owner(true);
  TBlockElement e(&owner, 5);
  e.D = Spd(5, 1);
  e.b = VectorXd::LinSpaced(5, -1, 2);
  e.AddForces();
  EXPECT_EQ(RunCG(owner, {&e}, 10), 0);
  const VectorXd x = e.D.llt().solve(e.b);
  EXPECT_LT((Solution(e) - x).norm(), 1e-13 * x.norm());
  EXPECT_FALSE(e.HaveNondiagonalJ);

  for (bool full : {false, true}) {
    TBlockElement g(&owner, 4);
    g.Symmetric = false;
    g.UseM_1 = full;
    g.D = Spd(4, 2);
    g.D(0, 3) += 1.5;  // no longer symmetric
    g.b = VectorXd::LinSpaced(4, 3, -1);
    g.AddForces();
    const VectorXd y = g.D.lu().solve(g.b);
    const VectorXd ltd = Eigen::Map<const VectorXd>(g.LTD.data(), 4);
    EXPECT_LT((ltd - y).norm(), 1e-13 * y.norm()) << full;
  }
}

// With couplings the element steps, driven by the global iteration, solve
// the coupled system (D + J) x = b of both elements.
TEST(PInertElement, ConjugateGradientStepsSolveTheCoupledSystem) {
  TMethodGuard guard(psmCGM);
  TPZQObject owner(true);
  TBlockElement a(&owner, 3), b(&owner, 2);
  a.D = Spd(3, 3);
  b.D = Spd(2, 4);
  a.b = VectorXd::LinSpaced(3, 1, 2);
  b.b = VectorXd::LinSpaced(2, -3, 1);
  MatrixXd C(3, 2);
  C << 0.5, -0.2, 0.1, 0.7, -0.4, 0.3;
  TCoupling f(&owner, a, b, C);
  a.ForceList = {&f};
  b.ForceList = {&f};
  a.AddForces();
  b.AddForces();
  const int iterations = RunCG(owner, {&a, &b}, 20);
  EXPECT_LE(iterations, 6);
  MatrixXd K = MatrixXd::Zero(5, 5);
  K.block(0, 0, 3, 3) = a.D;
  K.block(3, 3, 2, 2) = b.D;
  K.block(0, 3, 3, 2) = C;
  K.block(3, 0, 2, 3) = C.transpose();
  VectorXd rhs(5);
  rhs << a.b, b.b;
  const VectorXd x = K.llt().solve(rhs);
  EXPECT_LT((Solution(a) - x.head(3)).norm(), 1e-10 * x.norm());
  EXPECT_LT((Solution(b) - x.tail(2)).norm(), 1e-10 * x.norm());
  EXPECT_TRUE(a.HaveNondiagonalJ && b.HaveNondiagonalJ);
}

bool SameBits(const double* a, const double* b, int n) { return std::memcmp(a, b, size_t(n) * sizeof(double)) == 0; }

// The packed 6 x 6 substitutions against the dense ones on full rows, to the
// bit: random blocks scaled over 2^-40..2^40, with exact zeros (products of
// +-0), signed zeros and subnormals in the right-hand side, and blocks whose
// factorisation failed (a zeroed column: infinities and NaNs to compare).
TEST(PInertElement, PackedSixBySixSubstitutionsGiveTheDenseResultsBitForBit) {
  std::mt19937_64 rng(20261215);
  std::uniform_real_distribution<double> u(-1, 1);
  int differences = 0, failed = 0;
  for (int c = 0; c < 4000; ++c) {
    const int kind = c % 4;
    double full[36];
    MatrixXd B(6, 6);
    for (int i = 0; i < 36; ++i) B(i / 6, i % 6) = u(rng);
    if (kind == 1)  // exact zeros off the diagonal
      for (int i = 0; i < 36; ++i)
        if (i / 6 != i % 6 && rng() % 3 == 0) B(i / 6, i % 6) = 0;
    MatrixXd A = kind == 3 ? MatrixXd(B + B.transpose()) : MatrixXd(B * B.transpose() + 0.1 * MatrixXd::Identity(6, 6));
    if (kind == 1)
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j)
          if (rng() % 2) A(i, j) = A(j, i) = 0;
    A *= std::ldexp(1.0, int(rng() % 81) - 40);
    for (int i = 0; i < 36; ++i) full[i] = A(i / 6, i % 6);
    numerics::VectRPtr rows[6];
    for (int i = 0; i < 6; ++i) rows[i] = numerics::VectRPtr(full + 6 * i);
    const numerics::MatrRPtr L(rows);
    int status = 0;
    numerics::DenseCholeskyDecompose(L, 6, status);
    failed += status != 0;
    double packed[PackedSixEntries];
    PackLowerSix(full, packed);
    for (int r = 0; r < 3; ++r) {
      double b[6];
      for (double& v : b) v = u(rng) * std::ldexp(1.0, int(rng() % 41) - 20);
      if (r == 1) b[rng() % 6] = -0.0, b[rng() % 6] = 0.0, b[rng() % 6] = 4.9e-324;
      double dense[6], mine[6];
      std::memcpy(dense, b, sizeof b);
      std::memcpy(mine, b, sizeof b);
      numerics::ForwardSubstitution(L, numerics::VectRPtr(dense), 6, numerics::VectIPtr());
      ForwardSix(packed, mine);
      differences += !SameBits(dense, mine, 6);
      numerics::BackSubstitution(L, numerics::VectRPtr(dense), 6, numerics::VectIPtr(), numerics::VectIPtr());
      BackSix(packed, mine);
      differences += !SameBits(dense, mine, 6);
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(failed, 100);  // the indefinite blocks fail
}

// Two coupled rigid-body-sized elements through the conjugate-gradient
// steps: with the packed factor, and with the dense rows (the block read
// after the factorisation, which leaves the packed factor unused), the same
// solution to the bit and the same iterations.
TEST(PInertElement, SixBySixElementsSolveTheCoupledSystemAsWithTheDenseFactor) {
  TMethodGuard guard(psmCGM);
  TPZQObject owner(true);
  std::vector<double> solutions[2];
  int iterations[2] = {0, 0};
  for (int dense = 0; dense < 2; ++dense) {
    TBlockElement a(&owner, 6), b(&owner, 6);
    a.D = Spd(6, 5);
    b.D = Spd(6, 6) * 1e3;
    a.b = VectorXd::LinSpaced(6, 1, 2);
    b.b = VectorXd::LinSpaced(6, -3, 1);
    MatrixXd C(6, 6);
    for (int i = 0; i < 36; ++i) C(i / 6, i % 6) = std::cos(0.7 * i) * 2;
    TCoupling f(&owner, a, b, C);
    a.ForceList = {&f};
    b.ForceList = {&f};
    a.AddForces();
    b.AddForces();
    if (dense) {
      a.AMatr();
      b.AMatr();
    }
    iterations[dense] = RunCG(owner, {&a, &b}, 30);
    for (const TBlockElement* e : {&a, &b}) solutions[dense].insert(solutions[dense].end(), e->XVect.begin(), e->XVect.end());
  }
  EXPECT_GT(iterations[0], 2);
  EXPECT_EQ(iterations[0], iterations[1]);
  ASSERT_EQ(solutions[0].size(), 12u);
  EXPECT_TRUE(SameBits(solutions[0].data(), solutions[1].data(), 12));
}

// A block that cannot be factorised, under every method and block kind,
// keeps error 1000 with message 392 on the element (reported later by the
// calling thread) and gives a zero solution instead of infinities.
TEST(PInertElement, SingularBlocksKeepTheFailure) {
  struct Case {
    TPSolutionMethod method;
    bool symmetric;
  };
  for (const Case& c : {Case{psmCGM, true}, Case{psmCGM, false}, Case{psmBlockDiagonal, true},
                        Case{psmBlockDiagonal, false}}) {
    TMethodGuard guard(c.method);
    TPZQObject owner(true);
    TBlockElement e(&owner, 3);
    e.Symmetric = c.symmetric;
    e.D = MatrixXd::Zero(3, 3);
    e.D(0, 0) = 1;
    e.b = VectorXd::Ones(3);
    SimulationErrorCode = 0;
    e.AddForces();
    EXPECT_EQ(e.ErrorCode, 1000) << int(c.method) << c.symmetric;
    EXPECT_EQ(e.ErrorMessage, 392);
    EXPECT_EQ(SimulationErrorCode, 0);  // not on a worker thread
    for (double v : e.XVect) EXPECT_EQ(v, 0.0);
    for (double v : e.LTD) EXPECT_EQ(v, 0.0);
  }
}

// The linear-analysis perturbation reaches exactly the element's own
// equations; the preparation puts the iterate at the accepted state.
TEST(PInertElement, PerturbationIndicesAndPreparation) {
  TPZQObject owner(true);
  owner.LACoordinateStep = 1e-3;
  TBlockElement e(&owner, 3);
  e.CoordStartIndex = 10;
  struct Case {
    int index;
    bool coordinate, accepted;
    int changed;
  };
  for (const Case& c : {Case{11, true, true, 0}, Case{13, false, true, 2}, Case{10, true, false, -1},
                        Case{14, true, false, -1}, Case{0, false, false, -1}}) {
    e.X.assign(3, 1.0);
    e.V.assign(3, 2.0);
    EXPECT_EQ(e.CorrectSigleXV(c.index, c.coordinate), c.accepted) << c.index;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(e.X[size_t(i)], 1.0 + (c.coordinate && i == c.changed ? 1e-3 : 0));
      EXPECT_EQ(e.V[size_t(i)], 2.0 + (!c.coordinate && i == c.changed ? 1e-3 : 0));
    }
  }
  for (bool zero : {false, true}) {
    owner.LAZeroVelocities = zero;
    e.X = {1, 2, 3};
    e.V = {4, 5, 6};
    e.PV = {7, 8, 9};
    e.PA = {1, 1, 1};
    e.PrepareForLA();
    EXPECT_EQ(e.PX, e.X);
    EXPECT_EQ(e.PA, (numerics::TDoubleArray{0, 0, 0}));
    EXPECT_EQ(e.V[0], zero ? 0.0 : 4.0);
    EXPECT_EQ(e.PV[2], zero ? 0.0 : 9.0);
  }
}

// ---------------------------------------------------------------- composite mass

// A body that only carries mass, fixed to another body.
class TMassBody : public TPCustomBody {
 public:
  TMassBody(TSimRigidBody* b, TPZQObject* o) : TPCustomBody(b, o, 0, 0) {}
  void StepEnd() override {}
  void ComputeKinematics() override {}
  void AddForces() override {}
};

// A simulation body at r with rotation matrix R (A = R^T), mass m, centre
// c and tensor J (body axes).
void Place(TSimRigidBody& b, const Eigen::Vector3d& r, const Eigen::Matrix3d& R, double m,
           const Eigen::Vector3d& c, const Eigen::Matrix3d& J) {
  TBodyState s;
  s.r = r;
  s.R = R;
  s.m = m;
  s.c = c;
  s.J = J;
  ptest::Place(b, s);
}

// The composite of a body with two fixed bodies: the sum of the masses,
// the common centre (in the carrier's axes, from its reference point) and
// the inertia about that centre by the parallel-axis theorem.
TEST(PInertElement, CompositeMassOfABodyWithTwoFixedBodies) {
  TPZQObject owner(true);
  TSimRigidBody s0, s1, s2;
  const Eigen::Matrix3d R0 = Rot({1, 2, 3}, 0.7), R1 = Rot({0, 1, -1}, 1.1), R2 = Rot({2, 0, 1}, -0.4);
  Eigen::Matrix3d J0, J1, J2;
  J0 << 2, 0.1, 0, 0.1, 3, 0.2, 0, 0.2, 4;
  J1 = Eigen::Vector3d(0.5, 0.7, 0.9).asDiagonal();
  J2 << 1, 0, 0.3, 0, 1.5, 0, 0.3, 0, 2;
  const Eigen::Vector3d r0(1, -2, 0.5), r1(0.3, 0.4, 2), r2(-1, 0, 0);
  const Eigen::Vector3d c0(0.1, 0.2, -0.1), c1(0, 0.5, 0), c2(0.2, 0, 0.3);
  Place(s0, r0, R0, 10, c0, J0);
  Place(s1, r1, R1, 2, c1, J1);
  Place(s2, r2, R2, 3, c2, J2);
  TMassBody p0(&s0, &owner), p1(&s1, &owner), p2(&s2, &owner);
  p0.FixedBodyList = {&p1, &p2};
  p0.Init();

  // Reference: every body's centre and tensor in global axes.
  struct Part {
    double m;
    Eigen::Vector3d cg;
    Eigen::Matrix3d Jg;
  };
  const Part parts[] = {{10, r0 + R0 * c0, R0 * J0 * R0.transpose()},
                        {2, r1 + R1 * c1, R1 * J1 * R1.transpose()},
                        {3, r2 + R2 * c2, R2 * J2 * R2.transpose()}};
  double M = 0;
  Eigen::Vector3d C = Eigen::Vector3d::Zero();
  for (const Part& p : parts) {
    M += p.m;
    C += p.m * p.cg;
  }
  C /= M;
  Eigen::Matrix3d I = Eigen::Matrix3d::Zero();
  for (const Part& p : parts) {
    const Eigen::Vector3d d = p.cg - C;
    I += p.Jg + p.m * (d.squaredNorm() * Eigen::Matrix3d::Identity() - d * d.transpose());
  }
  EXPECT_NEAR(p0.PBodyMass, 15, 1e-13);
  EXPECT_LT((E3(p0.PBodyRc) - R0.transpose() * (C - r0)).norm(), 1e-13);
  EXPECT_TRUE(p0.PrcPresented);
  EXPECT_LT((E3(p0.PBodyInertiaMatrix) - R0.transpose() * I * R0).norm(), 1e-12);
  // A fixed body alone has its own composite.
  EXPECT_NEAR(p1.PBodyMass, 2, 1e-15);
  EXPECT_LT((E3(p1.PBodyInertiaMatrix) - J1).norm(), 1e-13);
}

// Without mass the composite centre is the reference point.
TEST(PInertElement, MasslessBodyHasItsCentreAtTheReferencePoint) {
  TPZQObject owner(true);
  TSimRigidBody s;
  Place(s, {3, -1, 2}, Rot({1, 1, 0}, 0.3), 0, {0.5, 0, 0}, Eigen::Matrix3d::Zero());
  TMassBody p(&s, &owner);
  p.Init();
  EXPECT_EQ(p.PBodyMass, 0);
  EXPECT_LT(p.PBodyRc.abs(), 1e-15);
  EXPECT_FALSE(p.PrcPresented);
}

}  // namespace
