/*
 * Drives SolveNonlinearSystem over small systems whose answers are known in advance. The address
 * of a test's TSettings travels through the solver as UserData: ApplySettings copies its values
 * into the solver's record, and the system callbacks read it back to choose between an analytic
 * Jacobian and a difference step. Callbacks index from 1, so X[1] is x[0] of the test's vector,
 * and a null J means that only the residual F is wanted. The vector holds the starting point
 * before the call and the result after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/NonlinearSolver.h"
#include "numerics/RowMatrices.h"

using namespace zq::numerics;

namespace {
struct TSettings {
  double Tolerance = 1e-10;
  int Attempts = 0;
  bool FiniteDifferences = false;
  double MaxStep = 0;  // step-length limit, 0 for none
};

void ApplySettings(TNonlinearSystemData& Data, void* UserData) {
  auto* s = static_cast<TSettings*>(UserData);
  Data.Tolerance = s->Tolerance;
  Data.Attempts = s->Attempts;
  // The hook captures nothing and reaches the limit through UserData, so the settings must live as
  // long as the solve.
  if (s->MaxStep > 0)
    Data.StepLength = [](VectRPtr Step, double& Lambda, void* UserData) {
      double limit = static_cast<TSettings*>(UserData)->MaxStep;
      // For SquareMinus4 at x = 10 the Newton step is 96 / 20 = 4.8; with a limit of 0.1 Lambda
      // becomes 48, and 4.8 / 48 = 0.1.
      if (std::fabs(Step[1]) > limit) Lambda = std::fabs(Step[1]) / limit;  // above 1: its reciprocal is used
    };
}

void SquareMinus4(VectRPtr X, VectRPtr F, MatrRPtr J, void* UserData, TNonlinearSystemData& Data) {
  F[1] = X[1] * X[1] - 4;
  if (!J) return;
  // J is either filled here or left untouched with DiffStep set in its place.
  if (static_cast<TSettings*>(UserData)->FiniteDifferences)
    Data.DiffStep = 1e-7;
  else
    J[1][1] = 2 * X[1];
}

// Rosenbrock's function as a system: 10 (x2 - x1^2) = 0, 1 - x1 = 0.
void Rosenbrock(VectRPtr X, VectRPtr F, MatrRPtr J, void* UserData, TNonlinearSystemData& Data) {
  F[1] = 10 * (X[2] - X[1] * X[1]);
  F[2] = 1 - X[1];
  if (!J) return;
  if (static_cast<TSettings*>(UserData)->FiniteDifferences) {
    Data.DiffStep = 1e-8;
    return;
  }
  J[1][1] = -20 * X[1], J[1][2] = 10;
  J[2][1] = -1, J[2][2] = 0;
}

// Powell's singular function: the Jacobian is singular at the solution 0.
void PowellSingular(VectRPtr X, VectRPtr F, MatrRPtr J, void*, TNonlinearSystemData&) {
  const double s5 = std::sqrt(5.0), s10 = std::sqrt(10.0);
  F[1] = X[1] + 10 * X[2];
  F[2] = s5 * (X[3] - X[4]);
  F[3] = (X[2] - 2 * X[3]) * (X[2] - 2 * X[3]);
  F[4] = s10 * (X[1] - X[4]) * (X[1] - X[4]);
  if (!J) return;
  // Only eight of the sixteen entries are assigned below, so the rows must be zeroed first.
  for (int i = 1; i <= 4; ++i) ClearVec(J[i], 4);
  J[1][1] = 1, J[1][2] = 10;
  J[2][3] = s5, J[2][4] = -s5;
  // Rows 3 and 4 shrink to zero at the origin, which leaves a Jacobian of rank 2 there.
  J[3][2] = 2 * (X[2] - 2 * X[3]), J[3][3] = -4 * (X[2] - 2 * X[3]);
  J[4][1] = 2 * s10 * (X[1] - X[4]), J[4][4] = -2 * s10 * (X[1] - X[4]);
}

int SingularCalls = 0;
void AlwaysSingular(VectRPtr X, VectRPtr F, MatrRPtr J, void*, TNonlinearSystemData&) {
  ++SingularCalls;
  F[1] = X[1] + 1;
  if (J) J[1][1] = 0;
}
}  // namespace

TEST(NonlinearSolver, ScalarEquation) {
  for (bool fd : {false, true}) {
    TSettings s;
    s.FiniteDifferences = fd;
    std::vector<double> x{1};
    EXPECT_TRUE(SolveNonlinearSystem(SquareMinus4, 1, VectRPtr(x.data()), &s, ApplySettings));
    EXPECT_NEAR(x[0], 2, 1e-9) << fd;
  }
  // Tolerance 1e6 is taken as 1e-6.
  TSettings s;
  s.Tolerance = 1e6;
  std::vector<double> x{1};
  EXPECT_TRUE(SolveNonlinearSystem(SquareMinus4, 1, VectRPtr(x.data()), &s, ApplySettings));
  EXPECT_NEAR(x[0], 2, 1e-5);
  EXPECT_FALSE(SolveNonlinearSystem(nullptr, 1, VectRPtr(x.data()), &s, ApplySettings));
}

TEST(NonlinearSolver, StartAtTheSolution) {
  std::vector<double> x{2};
  TSettings s;
  s.Tolerance = 0;
  // The residual 2 * 2 - 4 is exactly 0, yet a zero tolerance still gives false, and x must come
  // back unchanged.
  EXPECT_FALSE(SolveNonlinearSystem(SquareMinus4, 1, VectRPtr(x.data()), &s, ApplySettings));  // first > best fails
  EXPECT_EQ(x[0], 2);
  s.Tolerance = 1e-8;
  EXPECT_TRUE(SolveNonlinearSystem(SquareMinus4, 1, VectRPtr(x.data()), &s, ApplySettings));
  EXPECT_EQ(x[0], 2);
}

TEST(NonlinearSolver, StandardTestSystems) {
  for (bool fd : {false, true}) {
    TSettings s;
    s.FiniteDifferences = fd;
    std::vector<double> x{-1.2, 1};
    EXPECT_TRUE(SolveNonlinearSystem(Rosenbrock, 2, VectRPtr(x.data()), &s, ApplySettings)) << fd;
    EXPECT_NEAR(x[0], 1, 1e-8) << fd;
    EXPECT_NEAR(x[1], 1, 1e-8) << fd;
  }
  TSettings s;
  s.Tolerance = 1e-12;
  std::vector<double> x{3, -1, 0, 1};
  EXPECT_TRUE(SolveNonlinearSystem(PowellSingular, 4, VectRPtr(x.data()), &s, ApplySettings));
  // Two of the residuals are squares: an error of 1e-4 in x moves them by only about 1e-8, so x is
  // held to a looser bound.
  for (double v : x) EXPECT_NEAR(v, 0, 1e-4);
}

TEST(NonlinearSolver, StepLengthAndAttempts) {
  // A limited step still reaches the root, one short step after another.
  TSettings s;
  s.MaxStep = 0.1;
  // Going from 10 to 2 by at most 0.1 takes about 80 steps.
  std::vector<double> x{10};
  EXPECT_TRUE(SolveNonlinearSystem(SquareMinus4, 1, VectRPtr(x.data()), &s, ApplySettings));
  EXPECT_NEAR(x[0], 2, 1e-9);

  // A singular Jacobian ends every attempt at its first solve.
  TSettings t;
  t.Attempts = 3;
  // The counter outlives the test, so a repeated run has to start from zero.
  SingularCalls = 0;
  std::vector<double> y{5};
  EXPECT_FALSE(SolveNonlinearSystem(AlwaysSingular, 1, VectRPtr(y.data()), &t, ApplySettings));
  EXPECT_EQ(SingularCalls, 3);
  EXPECT_EQ(y[0], 5);
}

TEST(NonlinearSolver, RandomPerturbationsRepeat) {
  // A callback that draws from the record's generator sees the same numbers
  // in every run.
  static std::vector<double> draws;
  auto evaluate = [](VectRPtr X, VectRPtr F, MatrRPtr J, void*, TNonlinearSystemData& Data) {
    draws.push_back(double(Data.Random() % 1000));
    F[1] = X[1] * X[1] + 1;  // no root: every attempt ends without improvement
    if (J) J[1][1] = 2 * X[1];
  };
  auto init = [](TNonlinearSystemData& Data, void*) { Data.Attempts = 2; };
  std::vector<double> x{1};
  SolveNonlinearSystem(evaluate, 1, VectRPtr(x.data()), nullptr, init);
  std::vector<double> first = draws;
  draws.clear();
  x[0] = 1;
  SolveNonlinearSystem(evaluate, 1, VectRPtr(x.data()), nullptr, init);
  EXPECT_EQ(draws, first);
  // Two empty sequences would also be equal; this makes sure that numbers were really drawn.
  EXPECT_GT(first.size(), 2u);
}
