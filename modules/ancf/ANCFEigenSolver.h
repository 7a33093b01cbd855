#pragma once
// The free-free eigenproblem K*phi = lambda*M*phi of one element template:
// a narrow seam so that the templates do not depend on the solver that
// serves them. Until the linear-analysis solver installs its own, LAPACK's
// dense generalized symmetric solver (dsygv) does the work.

#include <functional>
#include <vector>

namespace zq::modules::ancf {

// K and M: n x n, row-major, symmetric (the upper triangle is read). On
// success Lambda holds the n eigenvalues in ascending order and Modes the n
// eigenvectors, mode k in Modes[k*n .. k*n + n - 1] (row k), scaled so that
// phi^T*M*phi = 1. False when M is not positive definite or the solver
// fails; the outputs are then unspecified.
using TElementEigenSolver = std::function<bool(int n, const std::vector<double>& K, const std::vector<double>& M,
                                               std::vector<double>& Lambda, std::vector<double>& Modes)>;

// The solver in use (never empty: set to an empty function it falls back to
// SolveDenseGeneralizedEigen).
TElementEigenSolver& ElementEigenSolver();
void SetElementEigenSolver(TElementEigenSolver Solver);

// LAPACK dsygv (problem type 1, eigenvectors wanted).
bool SolveDenseGeneralizedEigen(int n, const std::vector<double>& K, const std::vector<double>& M,
                                std::vector<double>& Lambda, std::vector<double>& Modes);

}  // namespace zq::modules::ancf
