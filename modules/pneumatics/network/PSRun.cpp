/*
 * Supplies the pneumatic systems with one shared set of run hooks, and with default behaviour for
 * solving and error reporting.
 */
#include "modules/pneumatics/network/PSRun.h"

#include "numerics/Gauss.h"
#include "sim/core/MainObject.h"

namespace zq::modules::pneumatics {

TPSRunServices& RunServices() {
  static TPSRunServices services;
  return services;
}

void TPSRunServices::Solve(numerics::MatrRPtr A, numerics::VectRPtr b, int n, int& OK) const {
  if (Solver) {
    Solver(A, b, n, OK);
    return;
  }
  numerics::GaussJordanSolve(A, b, n, OK, 0);
}

void TPSRunServices::SetError(int Code) const {
  if (Error) {
    Error(Code);
    return;
  }
  // The first error wins; later codes do not replace it.
  if (sim::SimulationErrorCode == 0) sim::SimulationErrorCode = Code;
}

}  // namespace zq::modules::pneumatics
