#include <gtest/gtest.h>
#include <gsl/gsl_poly.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "curves/Interpolation.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::curves;

namespace {

// Ascending abscissas with uneven spacing.
TDoubleArray UnevenGrid(int n, unsigned Seed) {
  std::mt19937 gen(Seed);
  std::uniform_real_distribution<double> step(0.2, 1.0);
  TDoubleArray x(static_cast<size_t>(n));
  double t = -1.3;
  for (auto& v : x) {
    v = t;
    t += step(gen);
  }
  return x;
}

TDoubleArray Apply(const TDoubleArray& x, double (*f)(double)) {
  TDoubleArray y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = f(x[i]);
  return y;
}

// The stencil that holds x for a polynomial of order n over the points:
// the interval's left point less n div 2, kept inside the table.
int StencilStart(const TDoubleArray& X, double x, int n) {
  int cnt = int(X.size());
  int i = 0;
  while (i < cnt - 2 && x > X[size_t(i) + 1]) ++i;
  return std::clamp(i - n / 2, 0, cnt - 1 - n);
}

struct Result {
  double v, d, dd;
};

Result Eval(TInterpolationFunction& f, double x, bool parallel) {
  Result r{0, 0, 0};
  f.Compute(x, r.v, r.d, r.dd, 2, parallel);
  return r;
}

}  // namespace

TEST(CustomInterpolation, PointTable) {
  TCustomInterpolation t(itLinear);
  int idx = -1;
  EXPECT_EQ(t.GetY(1, idx), 0);
  t.AddPoint(1, 10);
  idx = 5;
  EXPECT_EQ(t.GetY(1, idx), 0);  // one point: 0 and the hint reset
  EXPECT_EQ(idx, 0);

  t.AddPoints(TDoubleArray{3, 2, 1}, TDoubleArray{30, 20, 10});  // descending input is stored ascending
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.X(0), 1);
  EXPECT_EQ(t.Y(0), 10);
  EXPECT_EQ(t.Finish(), 3);
  idx = -1;
  EXPECT_EQ(t.GetY(0, idx), 10);
  EXPECT_EQ(t.GetY(9, idx), 30);
  EXPECT_DOUBLE_EQ(t.GetY(1.5, idx), 15);
  EXPECT_DOUBLE_EQ(t.GetY(2.75, idx), 27.5);
  idx = 1;  // a hint past the interval of x gives the interval just after it
  EXPECT_EQ(t.xIndex(1.5, idx), 2);

  TCustomInterpolation dup(itLinear);
  dup.AddPoints(TDoubleArray{0, 1, 1, 2}, TDoubleArray{0, 5, 7, 9});
  idx = -1;
  EXPECT_EQ(dup.xIndex(1, -1), 1);
  EXPECT_DOUBLE_EQ(dup.GetY(0.5, idx), 2.5);

  // Quadratic: the first interval uses points 0, 1 and 2.
  TCustomInterpolation q(itSquare);
  q.AddPoints(TDoubleArray{0, 1, 3, 4}, TDoubleArray{0, 1, 9, 16});
  idx = -1;
  EXPECT_NEAR(q.GetY(0.5, idx), 0.25, 1e-14);
  EXPECT_NEAR(q.GetY(2, idx), 4, 1e-14);
  // Two points: the quadratic table falls back to the straight line.
  TCustomInterpolation q2(itSquare);
  q2.AddPoints(TSingleArray{0, 2}, TSingleArray{0, 4});
  EXPECT_DOUBLE_EQ(q2.GetY(1, idx), 2);

  TCustomInterpolation copy;
  copy.Assign(&q);
  EXPECT_EQ(copy.InterpolationType, itSquare);
  EXPECT_EQ(copy.Count(), 4);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 4);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
}

TEST(InterpolationFunction, ReproducesPolynomialsUpToItsOrder) {
  for (int order = 1; order <= 7; ++order) {
    TDoubleArray x = UnevenGrid(12, 7u + unsigned(order));
    // A polynomial of degree `order` with its derivatives.
    auto p = [order](double t, int k) {
      double s = 0;
      for (int e = k; e <= order; ++e) {
        double c = 1.0 / (e + 1);
        for (int j = 0; j < k; ++j) c *= e - j;
        s += c * std::pow(t, e - k);
      }
      return s;
    };
    TDoubleArray y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = p(x[i], 0);
    TInterpolationFunction f;
    f.SetOrder(order);
    f.SetDataFromArrays(x, y);
    for (bool parallel : {false, true}) {
      for (double t = x.front() - 0.5; t <= x.back() + 0.5; t += 0.0731) {
        Result r = Eval(f, t, parallel);
        double scale = 1 + std::fabs(p(t, 0));
        EXPECT_NEAR(r.v, p(t, 0), 1e-9 * scale) << order << " " << t;
        EXPECT_NEAR(r.d, p(t, 1), 1e-8 * scale) << order << " " << t;
        EXPECT_NEAR(r.dd, order >= 2 ? p(t, 2) : 0, 1e-7 * scale) << order << " " << t;
      }
    }
  }
}

TEST(InterpolationFunction, AgreesWithGsl) {
  TDoubleArray x = UnevenGrid(30, 3);
  TDoubleArray y = Apply(x, [](double t) { return std::sin(t) + 0.1 * t * t; });
  for (int order : {1, 2, 3, 5, 8}) {
    TInterpolationFunction f;
    f.SetOrder(order);
    f.SetDataFromArrays(x, y);
    std::vector<double> dd(size_t(order) + 1), c(size_t(order) + 1), w(size_t(order) + 1);
    for (double t = x.front() - 0.3; t <= x.back() + 0.3; t += 0.0917) {
      int s = StencilStart(x, t, order);
      gsl_poly_dd_init(dd.data(), &x[size_t(s)], &y[size_t(s)], size_t(order) + 1);
      gsl_poly_dd_taylor(c.data(), t, dd.data(), &x[size_t(s)], size_t(order) + 1, w.data());
      for (bool parallel : {false, true}) {
        Result r = Eval(f, t, parallel);
        EXPECT_NEAR(r.v, c[0], 1e-12) << order << " " << t;
        EXPECT_NEAR(r.d, c[1], 1e-10) << order << " " << t;
        EXPECT_NEAR(r.dd, order >= 2 ? 2 * c[2] : 0, 1e-8) << order << " " << t;
      }
    }
  }
}

TEST(InterpolationFunction, LockFreePathEqualsSequentialFromManyThreads) {
  for (int order : {1, 4, 21, 30, 40}) {
    TDoubleArray x = UnevenGrid(60, 11);
    TDoubleArray y = Apply(x, [](double t) { return std::cos(0.3 * t); });
    TInterpolationFunction f;
    f.SetOrder(order);
    f.SetDataFromArrays(x, y);
    // Abscissas in ascending order (nodes reached from the left), beyond
    // both ends, and between nodes.
    std::vector<double> at;
    for (double t = x.front() - 1; t <= x.back() + 1; t += 0.05) at.push_back(t);
    for (double v : x) at.push_back(v);
    std::sort(at.begin(), at.end());
    std::vector<Result> expected;
    for (double t : at) expected.push_back(Eval(f, t, false));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
      threads.emplace_back([&, k] {
        for (int rep = 0; rep < 3; ++rep)
          for (size_t i = (size_t(k) * 7) % at.size(), m = 0; m < at.size(); ++m, i = (i + 1) % at.size()) {
            Result r{0, 0, 0};
            f.ComputeParallel(at[i], r.v, r.d, r.dd, 2);
            if (r.v != expected[i].v || r.d != expected[i].d || r.dd != expected[i].dd) ++mismatches;
          }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0) << "order " << order;
  }
}

TEST(InterpolationFunction, TooFewPointsAndBadData) {
  TInterpolationFunction f;
  f.SetOrder(5);
  // Three points: the order is lowered to 2, the parabola through them.
  f.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{0, 1, 4});
  ASSERT_TRUE(f.Presented);
  for (bool parallel : {false, true}) {
    Result r = Eval(f, 1.5, parallel);
    EXPECT_NEAR(r.v, 2.25, 1e-14);
    EXPECT_NEAR(r.d, 3, 1e-14);
    EXPECT_NEAR(r.dd, 2, 1e-14);
    r = Eval(f, 7, parallel);
    EXPECT_NEAR(r.v, 49, 1e-12);
  }
  // Fewer than two points, unequal lengths: not present, zeros.
  f.SetDataFromArrays(TDoubleArray{1}, TDoubleArray{1});
  EXPECT_FALSE(f.Presented);
  f.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{0, 1});
  EXPECT_FALSE(f.Presented);
  f.SetDataFromSingleArrays(TSingleArray{0, 1, 2}, TSingleArray{0, 1});
  EXPECT_FALSE(f.Presented);
  Result r = Eval(f, 0.5, false);
  EXPECT_EQ(r.v, 0);
  EXPECT_EQ(r.d, 0);
  EXPECT_EQ(r.dd, 0);

  // One point added by hand is present but still evaluates to zeros.
  TInterpolationFunction g;
  g.SetOrder(3);
  g.AddPoint(1, 5);
  EXPECT_TRUE(g.Presented);
  r = Eval(g, 1, false);
  EXPECT_EQ(r.v, 0);
  // Y shorter than X after a one-sided replacement: only the common points count.
  g.AddPoint(2, 6);
  g.SetXFromArray(TDoubleArray{1, 2, 3, 4});
  r = Eval(g, 1.5, false);
  EXPECT_DOUBLE_EQ(r.v, 5.5);

  // Order 0: a step function with zero derivatives.
  TInterpolationFunction h;
  h.SetOrder(0);
  h.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{3, 4, 5});
  r = Eval(h, 1.5, false);
  EXPECT_EQ(r.v, 4);
  EXPECT_EQ(r.d, 0);
  EXPECT_EQ(r.dd, 0);
  EXPECT_EQ(Eval(h, 1.5, true).v, 4);

  // Equal abscissas inside a stencil: their differences count as 0.
  TInterpolationFunction e;
  e.SetOrder(3);
  e.SetDataFromArrays(TDoubleArray{0, 1, 1, 2, 3}, TDoubleArray{0, 1, 1, 4, 9});
  for (bool parallel : {false, true}) {
    r = Eval(e, 1.5, parallel);
    EXPECT_TRUE(std::isfinite(r.v) && std::isfinite(r.d) && std::isfinite(r.dd));
  }
}

TEST(InterpolationFunction, ScaleOrderOneAndOutputs) {
  TInterpolationFunction f;
  f.SetOrder(1);
  f.SetDataFromArrays(TDoubleArray{0, 1, 3}, TDoubleArray{0, 2, 3});
  Result r = Eval(f, 0.5, false);
  EXPECT_DOUBLE_EQ(r.v, 1);
  EXPECT_DOUBLE_EQ(r.d, 2);
  EXPECT_EQ(r.dd, 0);
  r = Eval(f, 2, false);
  EXPECT_DOUBLE_EQ(r.v, 2.5);
  EXPECT_DOUBLE_EQ(r.d, 0.5);

  f.nFactor = 2;
  r = Eval(f, 2, true);
  EXPECT_DOUBLE_EQ(r.v, 5);
  EXPECT_DOUBLE_EQ(r.d, 1);
  // Outputs not asked for keep the caller's values, scaled as well.
  double v = 0, d = 7, dd = 9;
  f.Compute(2, v, d, dd, 0);
  EXPECT_DOUBLE_EQ(v, 5);
  EXPECT_DOUBLE_EQ(d, 14);
  EXPECT_DOUBLE_EQ(dd, 18);
  f.Presented = false;
  f.Compute(2, v, d, dd, 2);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(dd, 0);

  // The curvature of the parabola y = x^2 at 1: 2 / 5^1.5.
  TInterpolationFunction p;
  p.SetOrder(2);
  p.SetDataFromArrays(TDoubleArray{0, 1, 2, 3}, TDoubleArray{0, 1, 4, 9});
  EXPECT_NEAR(p.Curvature(1), 2 / std::pow(5.0, 1.5), 1e-12);
  p.SetCurrentX(2.5);
  EXPECT_EQ(p.CIndex(), 2);
  EXPECT_EQ(p.Index0(), 1);
  EXPECT_EQ(p.FastIndex(-1), 0);
  EXPECT_EQ(p.FastIndex(1), 1);
  EXPECT_EQ(p.FastIndex(1.5), 2);
  EXPECT_EQ(p.FastIndex(5), 3);
}

TEST(InterpolationFunction, ExtremaRootsAndPhase) {
  TDoubleArray x;
  for (int i = 0; i <= 40; ++i) x.push_back(i * 0.2);
  TVibrationInterpolation f;
  f.SetOrder(4);
  f.SetDataFromArrays(x, Apply(x, [](double t) { return std::sin(t); }));
  ASSERT_TRUE(f.ComputeMaxMin());
  ASSERT_EQ(f.MinMaxCount(), 3);  // pi/2, 3pi/2, 5pi/2
  EXPECT_NEAR(f.MinMaxX()[0], M_PI / 2, 1e-4);
  EXPECT_NEAR(f.MinMaxY()[0], 1, 1e-4);
  EXPECT_NEAR(f.MinMaxX()[1], 3 * M_PI / 2, 1e-4);
  EXPECT_NEAR(f.MinMaxY()[1], -1, 1e-4);
  EXPECT_NEAR(f.MinMaxX()[2], 5 * M_PI / 2, 1e-4);
  EXPECT_NEAR(f.MaxAbs(), 1, 1e-4);
  EXPECT_NEAR(f.Phase(), 5 * M_PI / 2 - 2 * M_PI, 1e-4);

  ASSERT_TRUE(f.ComputeRoots());  // 0 (a node value of exactly 0), pi, 2pi
  ASSERT_EQ(f.MinMaxCount(), 3);
  EXPECT_NEAR(f.MinMaxX()[0], 0, 1e-14);
  EXPECT_NEAR(f.MinMaxX()[1], M_PI, 1e-4);
  EXPECT_NEAR(f.MinMaxY()[1], -1, 1e-4);
  EXPECT_NEAR(f.MinMaxX()[2], 2 * M_PI, 1e-4);

  // A root exactly at an inner node is recorded once.
  TInterpolationFunction g;
  g.SetOrder(1);
  g.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{-1, 0, 1});
  ASSERT_TRUE(g.ComputeRoots());
  ASSERT_EQ(g.MinMaxCount(), 1);
  EXPECT_NEAR(g.MinMaxX()[0], 1, 1e-12);

  // Phase: the last positive extremum, reduced into (-pi, pi].
  TVibrationInterpolation v;
  v.SetOrder(1);
  v.SetDataFromArrays(TDoubleArray{0, 4, 8}, TDoubleArray{0, 1, 0});
  ASSERT_TRUE(v.ComputeMaxMin());
  ASSERT_EQ(v.MinMaxCount(), 1);
  EXPECT_NEAR(v.Phase(), 4 - 2 * M_PI, 1e-9);

  TInterpolationFunction c;
  c.SetOrder(2);
  c.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{0, 1e-12, -1e-12});
  EXPECT_TRUE(c.IsConstant());
  EXPECT_FALSE(c.ComputeMaxMin());
  EXPECT_FALSE(c.ComputeRoots());
  EXPECT_EQ(c.MinMaxCount(), 0);
  c.SetDataFromArrays(TDoubleArray{0, 1, 2}, TDoubleArray{0, 1e-12, -2e-12});
  EXPECT_FALSE(c.IsConstant());

  // Large abscissas with narrow intervals: the bisections end.
  TInterpolationFunction big;
  big.SetOrder(2);
  big.SetDataFromArrays(TDoubleArray{1e9, 1e9 + 1e-6, 1e9 + 2e-6, 1e9 + 3e-6}, TDoubleArray{-1, 1, -1, 1});
  EXPECT_TRUE(big.ComputeMaxMin());
  EXPECT_TRUE(big.ComputeRoots());
}

TEST(InterpolationFunction, PointEditingAndText) {
  TInterpolationFunction f;
  f.SetOrder(1);
  f.AddPoint(0, 0);
  f.AddPoint(1, 10);
  f.AddPoint(3, 30, 3);  // grows the table, the gap gets zeros
  ASSERT_EQ(f.Count(), 4);
  EXPECT_EQ(f.XArray[2], 0);
  f.AddPoint(2, 20, 2);
  double v = 0, d = 0, dd = 0;
  f.Compute(2.5, v, d, dd, 0);
  EXPECT_DOUBLE_EQ(v, 25);
  f.AddPointShift(4, 40);
  EXPECT_EQ(f.XArray, (TDoubleArray{1, 2, 3, 4}));
  f.Compute(3.5, v, d, dd, 0);  // no stale stencil after the shift
  EXPECT_DOUBLE_EQ(v, 35);
  f.ReplaceLastPoint(5, 50);
  EXPECT_EQ(f.LastAbscissa(), 5);
  EXPECT_EQ(f.LastOrdinate(), 50);

  TInterpolationFunction t;
  t.SetDataFromArrays(TDoubleArray{0.5, -1e-20, 1.0 / 3}, TDoubleArray{2, 3e15, -4});
  EXPECT_EQ(t.Save(), "  0.5 2\r\n  -1E-20 3E15\r\n  0.333333333333333 -4");
  TStringList lines;
  EXPECT_EQ(t.Save(&lines), "");
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], "  0.5 2\r\n  -1E-20 3E15\r\n  0.333333333333333 -4");
}

TEST(InterpolationFunction, PointTextsAndFiles) {
  TInterpolationFunction f;
  f.ReadFromString("0 0 1 1\t2 4 3");  // an odd last number is ignored
  EXPECT_TRUE(f.Presented);
  EXPECT_EQ(f.XArray, (TDoubleArray{0, 1, 2}));
  EXPECT_EQ(f.YArray, (TDoubleArray{0, 1, 4}));
  f.ReadFromString("0 0 1 1");  // two points: not present
  EXPECT_FALSE(f.Presented);
  f.ReadFromString(f.Save());
  EXPECT_EQ(f.Count(), 2);

  std::string path = TempDirectory() + "zq_points_test.dat";
  // Comments, blank lines and a tab: the lines with two reals are the points.
  WriteFileBytes(path, "% x y\r\n# comment\r\n0 0\r\n\r\n1\t1\r\n2 4 junk\r\n2,5 1\r\n3 9\r\n");
  TInterpolationFunction g;
  g.SetOrder(2);
  g.SetFileName(path);
  EXPECT_EQ(g.Order(), 5);
  EXPECT_TRUE(g.Presented);
  EXPECT_EQ(g.FileName(), path);
  EXPECT_EQ(g.XArray, (TDoubleArray{0, 1, 3}));
  double v = 0, d = 0, dd = 0;
  g.Compute(2, v, d, dd, 0);  // order lowered to the three points' parabola
  EXPECT_NEAR(v, 4, 1e-12);

  // Two lines: the points stay as they were and the function is not present.
  WriteFileBytes(path, "5 5\n6 6\n");
  g.SetFileName(path);
  EXPECT_FALSE(g.Presented);
  EXPECT_EQ(g.XArray, (TDoubleArray{0, 1, 3}));
  // Lines without any point.
  WriteFileBytes(path, "a\nb\nc\n");
  g.SetFileName(path);
  EXPECT_FALSE(g.Presented);
  DeleteFile(path);
  g.SetFileName(path);  // no such file
  EXPECT_FALSE(g.Presented);
  EXPECT_EQ(g.Order(), 5);
}
