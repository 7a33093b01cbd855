#include "extlib/GetVarsProc.h"

#include "numerics/Gauss.h"

namespace zq::extlib {

namespace {

// The slots' entry points: the table's calling convention over the numerics
// routines. Nothing here raises into foreign code.

void GaussCalcSlot(MatrRPtr a, MatrRPtr b, int32_t na, int32_t nb, int32_t* code, double eps) noexcept {
  int ok = 0;
  numerics::GaussCalc(a, b, na, nb, ok, eps);
  if (code) *code = ok;
}

constexpr void StoreGauss(TGetVarsProc& T) { T.GaussCalc = GaussCalcSlot; }

constexpr TGetVarsProc LoadedTable() {
  TGetVarsProc t{};
  StoreGauss(t);
  return t;
}

}  // namespace

constinit TGetVarsProc GetVarsProc = LoadedTable();

void StoreGaussCallbacks(TGetVarsProc& Table) { StoreGauss(Table); }

}  // namespace zq::extlib
