/*
 * Pins down small numeric helpers by worked values: wrapping and powers, row-pointer matrices,
 * reading typed buffers, and listing what a shared library exports. Many checks sit at the edges,
 * such as the ends of a range, zero widths or numbers near overflow.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include "numerics/DyxSt.h"
#include "numerics/MathFunc.h"

using namespace zq::numerics;

TEST(DyxSt, WrapIndexAndAngles) {
  EXPECT_EQ(WrapIndex(6, 5, 1), 1);
  EXPECT_EQ(WrapIndex(5, 5, 1), 5);
  EXPECT_EQ(WrapIndex(0, 5, 1), 0);
  EXPECT_THROW(WrapIndex(1, 0, 1), EDivByZero);
  // Both ends can come out: a negative full turn gives 2 pi, a positive one gives 0.
  EXPECT_DOUBLE_EQ(NormalizeAngle2Pi(-2 * M_PI), 2 * M_PI);
  EXPECT_DOUBLE_EQ(NormalizeAngle2Pi(2 * M_PI), 0);
  EXPECT_DOUBLE_EQ(NormalizeAngle2Pi(-0.5), 2 * M_PI - 0.5);
  EXPECT_DOUBLE_EQ(AngleNearReference(3 * M_PI, 0), M_PI);
  EXPECT_DOUBLE_EQ(AngleNearReference(-M_PI, 0), -M_PI);
  EXPECT_NEAR(AngleNearReference(-3.1, 3.1), -3.1 + 2 * M_PI, 1e-15);
  // Angles far apart, or too large for one turn to change them, still end.
  EXPECT_NEAR(AngleNearReference(1e6 * 2 * M_PI + 0.5, 0), 0.5, 1e-6);
  EXPECT_LE(std::fabs(AngleNearReference(1e300, 0)), M_PI);
  // Near 1e17 neighbouring doubles are 16 apart, so the result cannot always be brought within pi
  // and one such step is allowed.
  EXPECT_LE(std::fabs(AngleNearReference(1e17, 1e17 - 64) - (1e17 - 64)), 16.0);
  EXPECT_DOUBLE_EQ(ArcTan2NearReference(0, -1, 2 * M_PI), M_PI);
}

TEST(DyxSt, PowersAndSteps) {
  struct Case {
    double x, y, expected;
  } cases[] = {{-2, 0.5, std::sqrt(2.0)}, {-2, 3, -8}, {-2, 2, 4}, {-8, 1.0 / 3, 2}, {0, 0, 1},
               {0, 2, 0},                 {2, 10, 1024}};
  // A negative base keeps its sign only for an odd whole exponent; otherwise its size is used, so
  // -8 to the power 1/3 gives 2. The tolerance scales with the expected value, so an expected 0
  // must be exact.
  for (const auto& c : cases) EXPECT_NEAR(RealPower(c.x, c.y), c.expected, 1e-12 * std::fabs(c.expected)) << c.x << "^" << c.y;
  EXPECT_EQ(RealPower(0, -1), INFINITY);
  EXPECT_DOUBLE_EQ(CubicStep(0.5, 0, 0, 1, 10), 5);
  // With both ends at x = 2 there is no width to divide by, and the curve becomes a jump just
  // after 2.
  EXPECT_EQ(CubicStep(2, 2, 1, 2, 9), 1);
  EXPECT_EQ(CubicStep(2.1, 2, 1, 2, 9), 9);
  // With t = 0.25 the curve 3t^2 - 2t^3 gives 6t(1 - t) = 1.125 and 6 - 12t = 3: the derivatives
  // are per t and not divided by the width 2.
  EXPECT_DOUBLE_EQ(CubicStepDerivative(0.5, 0, 0, 2, 1), 1.125);
  EXPECT_DOUBLE_EQ(CubicStepSecondDerivative(0.5, 0, 0, 2, 1), 3);
  EXPECT_EQ(CubicStepDerivative(3, 0, 0, 2, 1), 0);
}

TEST(DyxSt, RowPointerMatrices) {
  // A column count of 0 makes the matrix square, so m[2][3] exists.
  MatrRPtr m = NewRealMatrix(3, 0);
  ASSERT_TRUE(m);
  m[2][3] = 5;
  MatrRPtr c = NewRealMatrix(3, 3);
  CopyRealMatrix(m, c, 3);
  EXPECT_EQ(c[2][3], 5);
  ZeroRealMatrix(c, 3, 3);
  EXPECT_EQ(c[2][3], 0);
  DisposeRealMatrix(m, 3);
  DisposeRealMatrix(c, 3);
  EXPECT_FALSE(m);
  EXPECT_FALSE(NewRealMatrix(0, 3));
  double store[2] = {1, 2};
  VectRPtr v(store);
  EXPECT_THROW(v.At(MaxSolverIndex + 1), zq::ERangeError);
}

TEST(MathFunc, Helpers) {
  TMiniMaxer mm;
  mm.Init();
  // In the result 1 stands for a value not above the minimum so far and 2 for one above the
  // maximum; the first value gives both, a repeated 5 only 1.
  EXPECT_EQ(mm.Add(5), 3);
  EXPECT_EQ(mm.Add(5), 1);
  EXPECT_EQ(mm.Add(7), 2);
  EXPECT_EQ(mm.Add(6), 0);
  EXPECT_TRUE(IsBetween(2, 3, 1));
  EXPECT_TRUE(IsBetween(3, 3, 1));
  EXPECT_FALSE(IsBetween(4, 3, 1));
  EXPECT_EQ(IndexOfNameOrNumber("X", {"a", "x"}), 1);
  EXPECT_EQ(IndexOfNameOrNumber("7", {"a"}), 7);
  EXPECT_EQ(IndexOfNameOrNumber("b", {"a"}), -1);
  EXPECT_EQ(IndexOfNameOrNumber("", {""}), -1);
  int a1, a2;
  OtherTwoAxes(0, a1, a2);
  EXPECT_EQ(a1 * 10 + a2, 12);
  OtherTwoAxes(2, a1, a2);
  EXPECT_EQ(a1 * 10 + a2, 31);
  // Squaring these would overflow, so the length has to be found another way.
  double x = 3e300, y = 4e300;
  EXPECT_DOUBLE_EQ(NormalizePair(x, y), 5e300);
  EXPECT_DOUBLE_EQ(x, 0.6);
  EXPECT_EQ(Sinc(0), 1);
  EXPECT_DOUBLE_EQ(RelativeDifference(1, 2), 0.5);
  EXPECT_EQ(RelativeDifference(0, 0), 0);
  double r[5] = {1, 2, 3, 4, 5};
  ReverseReals(VectRPtr(r), 5);
  EXPECT_EQ(r[0], 5);
  EXPECT_EQ(r[2], 3);
}

TEST(MathFunc, TypedBufferValues) {
  unsigned char ff[10] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadTypedValue(-1, ff, 0, 0), 255);
  EXPECT_EQ(ReadTypedValue(1, ff, 0, 0), -1);
  EXPECT_EQ(ReadTypedValue(3, ff, 0, 0), INFINITY);
  double d[2] = {1.5, -2.25};
  EXPECT_EQ(ReadTypedValue(10, d, 0, 0), 1.5);  // a 10-byte slot read as a double
  // The last argument is the step in bytes between elements, and 0 stands for the type's own size.
  EXPECT_EQ(ReadTypedValue(10, d, 1, 8), -2.25);
  EXPECT_EQ(ReadTypedValue(8, d, 0, 0), 1.5);
  int16_t s[3] = {1, -7, 3};
  EXPECT_EQ(ReadTypedValue(2, s, 1, 0), -7);
  // 6-byte real of 1.0: exponent byte 129, zero fraction.
  unsigned char r48[6] = {129, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadTypedValue(6, r48, 0, 0), 1.0);
  unsigned char r48neg[6] = {131, 0, 0, 0, 0, 0xC0};  // -(1.5 * 4)
  EXPECT_EQ(ReadTypedValue(6, r48neg, 0, 0), -6.0);
}

TEST(MathFunc, ExportsOfASharedLibrary) {
  // A name without a path is found on the loader's search path; its
  // exports are listed with the addresses the loader resolves.
  void* module = nullptr;
  zq::TStringList names = ListDllExports("libm.so.6", &module);
  ASSERT_NE(module, nullptr);
  EXPECT_GT(names.Count(), 100);
  for (const char* name : {"cos", "sqrt", "exp", "atan2", "fma"}) {
    int i = names.IndexOf(name);
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(static_cast<void*>(names.Objects(i)), dlsym(module, name)) << name;
    EXPECT_NE(names.Objects(i), nullptr) << name;
  }
  for (int i = 0; i < names.Count(); ++i) ASSERT_NE(dlsym(module, names[i].c_str()), nullptr) << names[i];
  // Without a module variable the library is released and no address kept.
  zq::TStringList plain = ListDllExports("libm.so.6");
  ASSERT_EQ(plain.Count(), names.Count());
  for (int i = 0; i < plain.Count(); ++i) {
    EXPECT_EQ(plain[i], names[i]);
    EXPECT_EQ(plain.Objects(i), nullptr);
  }
  // The caller owns the handle; closing comes after the last dlsym, which needs the library open.
  dlclose(module);
  // A library that does not load gives an empty list and leaves the variable.
  void* untouched = &module;
  zq::TStringList none = ListDllExports("/nonexistent/lib.so", &untouched);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(untouched, &module);
}
