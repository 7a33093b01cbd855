#include <gtest/gtest.h>

#include <cstring>

#include "extlib/GetVarsProc.h"
#include "numerics/RowMatrices.h"

using namespace zq::extlib;
using namespace zq::numerics;

namespace {
// The address of slot Pos (1-based) read as raw bytes, as a library built
// elsewhere sees it.
const void* Slot(const TGetVarsProc& T, int Pos) {
  const void* p = nullptr;
  std::memcpy(&p, reinterpret_cast<const char*>(&T) + (Pos - 1) * 8, sizeof p);
  return p;
}
}  // namespace

TEST(GetVarsProc, LayoutAndFilledSlots) {
  EXPECT_EQ(sizeof(TGetVarsProc), 680u);
  EXPECT_EQ(Slot(GetVarsProc, 45), reinterpret_cast<const void*>(GetVarsProc.GaussCalc));
  EXPECT_NE(GetVarsProc.GaussCalc, nullptr);
  // Slots that nobody fills stay null.
  for (int pos : {28, 46, 55, 73, 82, 83, 84, 85}) EXPECT_EQ(Slot(GetVarsProc, pos), nullptr) << pos;

  TGetVarsProc fresh{};
  StoreGaussCallbacks(fresh);
  EXPECT_EQ(fresh.GaussCalc, GetVarsProc.GaussCalc);
}

TEST(GetVarsProc, GaussCalcThroughTheTable) {
  MatrRPtr a, b;
  AllocSquareMatrix(a, 2);
  AllocRealMatrix(b, 2, 1);
  a[1][1] = 2, a[1][2] = 1, a[2][1] = 1, a[2][2] = 3;
  b[1][1] = 3, b[2][1] = 4;
  int32_t code = -1;
  GetVarsProc.GaussCalc(a, b, 2, 1, &code, 1e-12);
  EXPECT_EQ(code, 1);
  EXPECT_NEAR(b[1][1], 1, 1e-15);
  EXPECT_NEAR(b[2][1], 1, 1e-15);
  a[1][1] = 0, a[1][2] = 0, a[2][1] = 0, a[2][2] = 0;
  GetVarsProc.GaussCalc(a, b, 2, 1, &code, 1e-12);
  EXPECT_EQ(code, 0);
  FreeSquareMatrix(a, 2);
  FreeRealMatrix(b, 2);
}
