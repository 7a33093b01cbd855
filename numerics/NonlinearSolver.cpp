/*
 * Runs a damped Newton iteration: each pass evaluates the residuals, builds the Jacobian by finite
 * differences if the callback asked for it, solves for a correction and subtracts it from X. F
 * serves two stages, holding the residuals until the linear solve overwrites them with the
 * correction. An improved point is copied to X0 at once, while X goes on from wherever the last
 * step led. A failed solve or a run without progress uses up an attempt.
 */
#include "numerics/NonlinearSolver.h"

#include <algorithm>
#include <cmath>

#include "numerics/ProfileMatrixSolver.h"
#include "numerics/RowMatrices.h"

namespace zq::numerics {

namespace {
constexpr uint64_t RandomSeed = 0x4E57544F4E;  // fixed: runs repeat exactly
}

bool SolveNonlinearSystem(TNonlinearEvaluate Evaluate, int N, VectRPtr X0, void* UserData, TNonlinearInit Init,
                          int M) {
  if (!Evaluate) return false;
  TNonlinearSystemData data;
  data.N = N;
  data.M = M < 0 ? N : M;
  data.UserData = UserData;
  data.Flags = 1;
  data.Random.seed(RandomSeed);
  if (Init) Init(data, UserData);
  const int n = data.N, m = data.M;

  // What the solver allocates it frees.
  VectRPtr ownX, ownF, G;
  MatrRPtr ownJ;
  if (!data.X) AllocVec(ownX, m), data.X = ownX;
  if (!data.F) AllocVec(ownF, std::max(n, m)), data.F = ownF;
  if (!data.J) AllocRealMatrix(ownJ, n, m), data.J = ownJ;
  // Holds references because G is allocated later, and names only the solver's own buffers, so
  // those supplied by Init are left to their owner.
  struct TCleanup {
    VectRPtr &x, &f, &g;
    MatrRPtr& j;
    int rows;
    ~TCleanup() {
      FreeVec(x);
      FreeVec(f);
      FreeVec(g);
      FreeRealMatrix(j, rows);
    }
  } cleanup{ownX, ownF, G, ownJ, n};

  MoveVec(X0, data.X, m);
  data.Tolerance = std::fabs(data.Tolerance);
  if (data.Tolerance > 1) data.Tolerance = 1 / data.Tolerance;
  if (data.Attempts < 1) data.Attempts = 1;
  if (data.MaxNoImprove < 1) data.MaxNoImprove = 5;

  double first = -1, best = 1e300;
  int noImprove = 0, attempt = 0;
  bool failed = false;
  VectRPtr X = data.X, F = data.F;
  for (;;) {
    if (failed) {
      if (--data.Attempts < 1) break;
      data.Random.seed(RandomSeed + uint64_t(++attempt));
      failed = false;
      noImprove = 0;
      first = -1;
      best = 1e300;
    }
    data.DiffStep = 0;
    Evaluate(X, F, data.J, UserData, data);
    ++data.EvalCount;
    if (data.DiffStep != 0) {
      const double step = data.DiffStep;
      if (!G) AllocVec(G, n);
      for (int i = 1; i <= m; ++i) {
        const double xi = X[i];
        double h = xi * step;
        // The step is relative, so at X[i] = 0 it would vanish and the division by h fail. With a
        // step of 0.001, X[i] = 200 gives h = 0.2 and X[i] = 0 gives h = 0.001.
        if (h == 0) h = step;
        X[i] = xi + h;
        Evaluate(X, G, MatrRPtr(), UserData, data);
        for (int j = 1; j <= n; ++j) ElementRef(data.J, j, i, m, data.First, data.Last) = (G[j] - F[j]) / h;
        X[i] = xi;
      }
    }
    const double r = n > 0 ? std::sqrt(SumOfSquares(F, n) / n) : 0;
    if (first < 0) first = r;
    if (r < best) {
      MoveVec(X, X0, m);
      best = r;
      if (r == 0 || (data.Tolerance != 0 && data.Tolerance >= r / first)) break;
      noImprove = 0;
    } else if (++noImprove > data.MaxNoImprove) {
      // With MaxNoImprove 5 this is the sixth pass in a row without a new best.
      failed = true;
      continue;
    }
    if (!ProfileMatrixSolver(n, data.J, F, 0, data.First, data.Last, data.Flags, VectIPtr(), VectIPtr(), m)) {
      failed = true;
      continue;
    }
    double lambda = 1;
    if (data.StepLength) {
      data.StepLength(F, lambda, UserData);
      lambda = std::fabs(lambda);
      if (lambda == 0) lambda = 1;
      // A factor of 4 becomes 0.25, so no step is longer than the full correction.
      if (lambda > 1) lambda = 1 / lambda;
    }
    for (int i = 1; i <= m; ++i) X[i] -= lambda * F[i];
  }

  if (data.Tolerance == 0) return first > best;
  if (first != 0) return data.Tolerance >= best / first;
  return first >= best;
}

}  // namespace zq::numerics
