/*
 * Checks table interpolation by TArrayFunction in four ways: against GSL's divided differences, by
 * small tables with results known by hand, through relative positions and resampling, and by
 * loading point files. The last argument of Compute is a bit mask: 1 asks for the value, 2 for the
 * first derivative and 4 for the second. Many cases fill the outputs with marker numbers first, so
 * that an output left alone can be told from one set to zero.
 */
#include <gtest/gtest.h>
#include <gsl/gsl_poly.h>

#include <cmath>
#include <vector>

#include "curves/ArrayFunction.h"
#include "platform/rtl/Files.h"

using namespace zq::curves;

TEST(ArrayFunction, AgreesWithGslAndKeepsStencilInsideTable) {
  TDoubleArray t, x;
  for (int i = 0; i < 15; ++i) {
    // The quadratic term makes the spacing grow, from 0.31 for the first interval, so code that
    // assumes equal steps would fail.
    t.push_back(i * 0.3 + 0.01 * i * i);
    x.push_back(std::exp(-t.back()) * std::cos(2 * t.back()));
  }
  // Order 14 needs all 15 points, the highest order this table can serve.
  for (int order = 1; order <= 14; ++order) {
    TArrayFunction f;
    f.SetOrder(order);
    f.SetDataFromArrays(t, x);
    std::vector<double> dd(size_t(order) + 1), c(size_t(order) + 1), w(size_t(order) + 1);
    // Starts before the first argument and runs past the last one, so extrapolation is compared
    // too.
    for (double a = t.front() - 0.2; a <= t.back() + 0.2; a += 0.037) {
      double v = 0, d = 0, d2 = 0;
      f.Compute(a, v, d, d2, 7);
      // Read after Compute, since GSL has to work on the very points that Compute chose.
      int s = f.Index0();
      ASSERT_GE(s, 0);
      ASSERT_LE(s + order, int(t.size()) - 1);
      gsl_poly_dd_init(dd.data(), &t[size_t(s)], &x[size_t(s)], size_t(order) + 1);
      // The coefficients are those of the Taylor series about a, so c[k] is the k-th derivative
      // divided by k!. Hence the factor 2 for c[2], which does not exist for order 1.
      gsl_poly_dd_taylor(c.data(), a, dd.data(), &t[size_t(s)], size_t(order) + 1, w.data());
      EXPECT_NEAR(v, c[0], 1e-11) << order << " " << a;
      EXPECT_NEAR(d, c[1], 1e-9) << order << " " << a;
      EXPECT_NEAR(d2, order >= 2 ? 2 * c[2] : 0, 1e-7) << order << " " << a;
    }
    // Near the last argument the stencil ends at the last point.
    double v = 0, d = 0, d2 = 0;
    f.Compute(t.back(), v, d, d2, 1);
    // For order 3 this is 15 - 1 - 3 = 11, so points 11 to 14 are used.
    EXPECT_EQ(f.Index0(), int(t.size()) - 1 - order);
    EXPECT_NEAR(v, x.back(), 1e-12);
  }
}

TEST(ArrayFunction, MaskAndPresence) {
  TArrayFunction f;
  double v = 5, d = 6, dd = 7;
  f.Compute(1, v, d, dd, 7);  // not present
  EXPECT_EQ(v, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(dd, 0);

  f.SetOrder(1);
  f.SetDataFromArrays(TDoubleArray{0, 1, 3}, TDoubleArray{0, 2, 3, 99});  // longer values: the extra one is ignored
  ASSERT_TRUE(f.Presented);
  EXPECT_EQ(f.XArray.size(), 3u);
  v = 0, d = 6, dd = 7;
  // Halfway from (0, 0) to (1, 2) the value is 1; d and dd keep their markers because their bits
  // are not set.
  f.Compute(0.5, v, d, dd, 1);
  EXPECT_DOUBLE_EQ(v, 1);
  EXPECT_EQ(d, 6);
  EXPECT_EQ(dd, 7);
  // On the line from (1, 2) to (3, 3) the slope is 0.5, which gives 2.5 at 2.
  f.Compute(2, v, d, dd, 3);
  EXPECT_DOUBLE_EQ(v, 2.5);
  EXPECT_DOUBLE_EQ(d, 0.5);
  EXPECT_EQ(dd, 7);
  f.Compute(2, v, d, dd, 7);
  EXPECT_EQ(dd, 0);  // order 1
  f.Compute(2, v, d, dd, 4);  // the second derivative alone
  EXPECT_EQ(dd, 0);

  // Too few points, too few values: refused.
  f.SetDataFromArrays(TDoubleArray{1}, TDoubleArray{1});
  EXPECT_FALSE(f.Presented);
  f.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{1, 2});
  EXPECT_FALSE(f.Presented);

  // An order above the points: lowered to the parabola through three points.
  TArrayFunction p;
  p.SetOrder(6);
  p.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{0, 1, 4});
  p.Compute(3, v, d, dd, 7);
  // The points lie on t squared, so at 3, outside the table, the parabola gives 9, 6 and 2.
  EXPECT_NEAR(v, 9, 1e-13);
  EXPECT_NEAR(d, 6, 1e-13);
  EXPECT_NEAR(dd, 2, 1e-13);
}

TEST(ArrayFunction, RelativePositionsAndResampling) {
  TArrayFunction f;
  f.SetOrder(2);
  // Squares again, which order 2 reproduces up to rounding despite the uneven last step.
  f.SetDataFromArrays(TDoubleArray{1, 2, 3, 5}, TDoubleArray{1, 4, 9, 25});
  EXPECT_EQ(f.MinT(), 1);
  EXPECT_EQ(f.MaxT(), 5);
  EXPECT_EQ(f.MinX(), 1);
  EXPECT_EQ(f.MaxX(), 25);
  EXPECT_EQ(f.GetS(1), 0);
  // The position of the last argument stays just below 1, yet position 1 itself gives exactly the
  // last argument.
  EXPECT_LT(f.GetS(5), 1);
  EXPECT_GT(f.GetS(5), 1 - 1e-9);
  double X, Y;
  f.GetXYByS(0, X, Y);
  EXPECT_EQ(X, 1);
  EXPECT_NEAR(Y, 1, 1e-14);
  f.GetXYByS(1, X, Y);
  EXPECT_EQ(X, 5);
  EXPECT_NEAR(Y, 25, 1e-13);
  // Positions are linear in the argument: 1 + 0.5 * (5 - 1) = 3, and 3 squared is 9.
  f.GetXYByS(0.5, X, Y);
  EXPECT_NEAR(Y, 9, 1e-13);

  TDoubleArray ax{7}, ay;
  f.ComputeArray(ax, ay, 5);
  ASSERT_EQ(ax.size(), 5u);
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(ax[size_t(j)], 1 + j, 1e-14);
    EXPECT_NEAR(ay[size_t(j)], (1 + j) * (1 + j), 1e-12);
  }
  f.ComputeArray(ax, ay, 1);
  EXPECT_EQ(ax, TDoubleArray{1});
  EXPECT_EQ(ay, TDoubleArray{1});
  // A count of 0 leaves the arrays at the size the call before gave them.
  f.ComputeArray(ax, ay, 0);
  EXPECT_EQ(ax.size(), 1u);

  TArrayFunction one;
  // The fields are set directly because SetDataFromArrays refuses a single point.
  one.TArray = {2};
  one.XArray = {3};
  one.Presented = true;
  one.ComputeArray(ax, ay, 3);
  EXPECT_EQ(ax, (TDoubleArray{2, 2, 2}));
  EXPECT_EQ(ay, (TDoubleArray{3, 3, 3}));
  double v = 1, d = 1, dd = 1;
  one.Compute(2, v, d, dd, 7);  // one point: evaluates to zeros
  EXPECT_EQ(v, 0);

  TArrayFunction empty;
  EXPECT_EQ(empty.MinT(), 0);
  EXPECT_EQ(empty.MaxX(), 0);
  empty.ComputeArray(ax, ay, 2);
  EXPECT_EQ(ax, (TDoubleArray{0, 0}));
}

TEST(ArrayFunction, PointFiles) {
  std::string path = zq::TempDirectory() + "zq_array_function_test.dat";
  // Comment lines at the top, an empty line between data lines, a line
  // without a blank, empty lines at the end.
  zq::WriteFileBytes(path, "% force law\r\n% t x\r\n0 1\r\n\r\n1.5 2e-3\r\n2\t7\r\n  3    4  \r\n   \r\n\r\n");
  TArrayFunction f;
  f.SetFileName(path);
  EXPECT_EQ(f.Order(), 5);
  ASSERT_TRUE(f.Presented);
  // The line with a tab has no blank and is skipped, so the point (2, 7) is missing.
  EXPECT_EQ(f.TArray, (TDoubleArray{0, 1.5, 3}));
  EXPECT_EQ(f.XArray, (TDoubleArray{1, 0.002, 4}));

  // A decimal comma stops the loading: not present.
  zq::WriteFileBytes(path, "0 1\n1,5 2\n2 3\n");
  // The good first line does not save the file.
  f.SetFileName(path);
  EXPECT_FALSE(f.Presented);
  double v = 9, d = 9, dd = 9;
  f.Compute(1, v, d, dd, 7);
  EXPECT_EQ(v, 0);

  // Two lines or fewer, or fewer than two points: not present.
  zq::WriteFileBytes(path, "0 1\n1 2\n");
  // Both lines hold valid points, but two lines are too few.
  f.SetFileName(path);
  EXPECT_FALSE(f.Presented);
  EXPECT_TRUE(f.TArray.empty());
  zq::WriteFileBytes(path, "% a\n% b\n% c\n0 1\n");
  // Enough lines here, but just one point among them.
  f.SetFileName(path);
  EXPECT_FALSE(f.Presented);
  zq::WriteFileBytes(path, "x\n0 1\ny\n");
  f.SetFileName(path);
  EXPECT_FALSE(f.Presented);
  zq::DeleteFile(path);
  // A file that does not exist gives a function that is not present, without an exception.
  f.SetFileName(path);
  EXPECT_FALSE(f.Presented);
}
