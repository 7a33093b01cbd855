/*
 * Exercises the global callback table from two sides: as raw 8-byte slots counted from 1, and
 * through its typed function pointers. The layout tests tie slot positions to named members and
 * show that the store functions put the same pointers into a fresh table. The numeric tests call
 * through the table with small matrices and vectors whose results can be worked out by hand. The
 * table is shared by all tests here, so the one that replaces its message slot must put the old
 * value back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "extlib/GetVarsProc.h"
#include "numerics/RowMatrices.h"

using namespace zq::extlib;
using namespace zq::numerics;

namespace {
// The address of slot Pos (1-based) read as raw bytes, as a library built
// elsewhere sees it.
const void* Slot(const TGetVarsProc& T, int Pos) {
  const void* p = nullptr;
  // Slot 45, for instance, starts at byte 44 * 8 = 352. Copying the bytes reads the pointer
  // without treating the struct as an array of another type.
  std::memcpy(&p, reinterpret_cast<const char*>(&T) + (Pos - 1) * 8, sizeof p);
  return p;
}
}  // namespace

TEST(GetVarsProc, LayoutAndFilledSlots) {
  // 85 slots of 8 bytes; another size would shift slots for a library that finds them by offset.
  EXPECT_EQ(sizeof(TGetVarsProc), 680u);
  EXPECT_EQ(Slot(GetVarsProc, 45), reinterpret_cast<const void*>(GetVarsProc.GaussCalc));
  // Needed besides the comparison above, which would also hold if both were null.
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
  // The system 2x + y = 3, x + 3y = 4 has the solution x = y = 1, which the call writes over b.
  b[1][1] = 3, b[2][1] = 4;
  // Neither expected result is -1, so the check shows that the call wrote the code.
  int32_t code = -1;
  GetVarsProc.GaussCalc(a, b, 2, 1, &code, 1e-12);
  EXPECT_EQ(code, 1);
  EXPECT_NEAR(b[1][1], 1, 1e-15);
  EXPECT_NEAR(b[2][1], 1, 1e-15);
  // A singular matrix, for which code 0 is expected.
  a[1][1] = 0, a[1][2] = 0, a[2][1] = 0, a[2][2] = 0;
  GetVarsProc.GaussCalc(a, b, 2, 1, &code, 1e-12);
  EXPECT_EQ(code, 0);
  FreeSquareMatrix(a, 2);
  FreeRealMatrix(b, 2);
}

TEST(GetVarsProc, OrientationSlots) {
  // The thirteen routines sit in consecutive slots 30..42.
  const void* expected[13] = {
      reinterpret_cast<const void*>(GetVarsProc.MultVecScalar), reinterpret_cast<const void*>(GetVarsProc.ScalarMult),
      reinterpret_cast<const void*>(GetVarsProc.Vect_Len),      reinterpret_cast<const void*>(GetVarsProc.MkVectAng),
      reinterpret_cast<const void*>(GetVarsProc.GetRotAngles),  reinterpret_cast<const void*>(GetVarsProc.Transpose),
      reinterpret_cast<const void*>(GetVarsProc.Turning),       reinterpret_cast<const void*>(GetVarsProc.Mult_m_v_3x1),
      reinterpret_cast<const void*>(GetVarsProc.Mult_vect),     reinterpret_cast<const void*>(GetVarsProc.Mult_m_m),
      reinterpret_cast<const void*>(GetVarsProc.Mult_m_mT),     reinterpret_cast<const void*>(GetVarsProc.Mult_mT_m),
      reinterpret_cast<const void*>(GetVarsProc.Mult_mT_mT)};
  for (int k = 0; k < 13; ++k) {
    EXPECT_NE(expected[k], nullptr) << k;
    EXPECT_EQ(Slot(GetVarsProc, 30 + k), expected[k]) << k;
  }
  // Every other slot stays empty until its unit fills it.
  for (int pos = 1; pos <= 85; ++pos)
    if ((pos < 30 || pos > 42) && pos != 45) {
      EXPECT_EQ(Slot(GetVarsProc, pos), nullptr) << pos;
    }
  TGetVarsProc fresh{};
  StoreOrientationCallbacks(fresh);
  // 232 bytes are the 29 slots ahead of slot 30.
  EXPECT_EQ(std::memcmp(&fresh, &GetVarsProc, 232), 0);
  EXPECT_EQ(fresh.Mult_mT_mT, GetVarsProc.Mult_mT_mT);
}

TEST(GetVarsProc, OrientationThroughTheTable) {
  // Raw arrays as a library built elsewhere passes them.
  double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10}, b[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, c[9];
  auto* A = reinterpret_cast<Trans_Matr*>(a);
  auto* B = reinterpret_cast<Trans_Matr*>(b);
  auto* C = reinterpret_cast<Trans_Matr*>(c);
  GetVarsProc.Mult_m_m(A, B, C);
  // 1 * 0 + 2 * (-1) + 3 * 0 = -2, with the nine numbers stored row by row.
  EXPECT_EQ(c[0], -2);  // row 1 of a times column 1 of b
  EXPECT_EQ(c[1], 1);
  GetVarsProc.Mult_m_mT(A, A, A);  // the result may be an operand
  EXPECT_EQ(a[0], 1 + 4 + 9);
  EXPECT_EQ(a[1], a[3]);

  double v[3] = {1, 2, 2}, w[3] = {0, 0, 1}, r[3];
  auto* pv = reinterpret_cast<Coordin*>(v);
  auto* pw = reinterpret_cast<Coordin*>(w);
  auto* pr = reinterpret_cast<Coordin*>(r);
  EXPECT_EQ(GetVarsProc.Vect_Len(pv), 3);
  EXPECT_EQ(GetVarsProc.ScalarMult(pv, pw), 2);
  // (1, 2, 2) x (0, 0, 1) = (2, -1, 0).
  GetVarsProc.Mult_vect(pv, pw, pr);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], -1);
  GetVarsProc.MultVecScalar(pv, 2, pv);
  EXPECT_EQ(v[2], 4);

  double t[9];
  auto* T = reinterpret_cast<Trans_Matr*>(t);
  // Length 2 on purpose: the matrix must still be a pure rotation, and MkVectAng must give back a
  // unit axis.
  const double axis[3] = {0, 0, 2};
  GetVarsProc.Turning(M_PI / 2, reinterpret_cast<const Coordin*>(axis), T);
  EXPECT_NEAR(t[1], 1, 1e-15);
  EXPECT_NEAR(t[3], -1, 1e-15);
  double angle = 0, ax[3];
  GetVarsProc.MkVectAng(&angle, reinterpret_cast<Coordin*>(ax), T);
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  EXPECT_NEAR(ax[2], 1, 1e-12);
  GetVarsProc.Transpose(T);
  EXPECT_NEAR(t[1], -1, 1e-15);
  // A vector along the rotation axis is left unchanged, so its length 2 comes back.
  GetVarsProc.Mult_m_v_3x1(1, T, reinterpret_cast<const Coordin*>(axis), pr);
  EXPECT_NEAR(r[2], 2, 1e-15);
  double ai, aj, ak;
  // The angle is positive only after the transpose, whereas MkVectAng read +pi/2 before it: the
  // two routines take opposite signs for the same matrix.
  GetVarsProc.GetRotAngles(T, 1, 2, 3, &ai, &aj, &ak);
  EXPECT_NEAR(ak, M_PI / 2, 1e-12);
}

namespace {
// Kept at namespace scope because the slot takes a plain function, which cannot carry state of its
// own.
std::u16string LastMessage;
int32_t LastMessageType = -1;
TBoolean RecordMessage(PWideChar Text, int32_t Type) {
  LastMessage = Text;
  LastMessageType = Type;
  return 1;
}
}  // namespace

TEST(GetVarsProc, RotationAnglesOfNoSequenceReportAnError) {
  double t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto* T = reinterpret_cast<Trans_Matr*>(t);
  const TZQMessage saved = GetVarsProc.ZQMessage;
  GetVarsProc.ZQMessage = RecordMessage;
  LastMessage.clear();
  // Non-zero, so that the zeros expected below must come from the call.
  double ai = 5, aj = 5, ak = 5;
  GetVarsProc.GetRotAngles(T, 1, 1, 2, &ai, &aj, &ak);
  EXPECT_EQ(ai, 0);
  EXPECT_EQ(aj, 0);
  EXPECT_EQ(ak, 0);
  EXPECT_EQ(LastMessageType, 2);  // an error (1 is information)
  EXPECT_NE(LastMessage.find(u"1-1-2"), std::u16string::npos);
  // A valid sequence gives no message.
  LastMessage.clear();
  // The first and last axis may be equal; the refused sequences here repeat an axis in
  // neighbouring places.
  GetVarsProc.GetRotAngles(T, 3, 1, 3, &ai, &aj, &ak);
  EXPECT_TRUE(LastMessage.empty());
  // Without a message slot the call still returns zero angles.
  GetVarsProc.ZQMessage = nullptr;
  ai = 5;
  GetVarsProc.GetRotAngles(T, 3, 3, 1, &ai, &aj, &ak);
  EXPECT_EQ(ai, 0);
  // The slot test expects this entry to be null, so a recorder left behind could fail it,
  // depending on test order.
  GetVarsProc.ZQMessage = saved;
}
