#include "curves/ContinuumList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves/tests/ContinuumTestSupport.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Files.h"

namespace zq::curves {
namespace {

using numerics::TDoubleArray;
using numerics::TDoubleMatrix;
using numerics::TIntArray;
using testing::Continuum;
using testing::FullCircle;
using testing::Rectangle;

constexpr double kPi = 3.141592653589793;

// A continuum class of its own, to see the list create its members with it.
class TTaggedContinuum : public TCustomContinuum {
  ZQ_CLASS(TTaggedContinuum, TCustomContinuum)
};

TEST(ContinuumList, TextRoundTripOfSeveralMembers) {
  TContinuumList L;
  L.Add(Continuum("0 0\n1 1 S\n2 0 S\n").release());
  L.Add(new TCustomContinuum());  // written as nothing
  L.Add(Continuum("continuum closed param=2.5\n0 0\n1 0\n1 1 edge C\n0 0\n").release());
  L.Add(FullCircle(3, 4, 1).release());
  const std::string text = L.WriteToString(0);
  EXPECT_EQ(text.rfind("continuum", 0), std::string::npos);  // no header for the first, open one
  TContinuumList R;
  ASSERT_TRUE(R.ReadFromString(text));
  ASSERT_EQ(R.Count(), 3);
  EXPECT_EQ(R.GetItem(0)->AsString(), L.GetItem(0)->AsString());
  EXPECT_EQ(R.GetItem(1)->AsString(), L.GetItem(2)->AsString());
  EXPECT_EQ(R.GetItem(2)->AsString(), L.GetItem(3)->AsString());
  EXPECT_EQ(R.GetItem(1)->Parameter(), 2.5);
  EXPECT_TRUE(R.GetItem(2)->IsFullCircle());
  EXPECT_EQ(R.WriteToString(4), L.WriteToString(4));
  // In braces, as stored in the model text; and copied.
  TContinuumList B;
  ASSERT_TRUE(B.ReadFromString("{" + text + "}"));
  EXPECT_EQ(B.Count(), 3);
  TContinuumList C;
  C.Add(new TCustomContinuum());
  C.Assign(L);
  EXPECT_EQ(C.WriteToString(0), text);
  // Through a file.
  const std::string file = numerics::MakeTempFileName("zqlist");
  ASSERT_TRUE(L.WriteToFile(file));
  TContinuumList F;
  ASSERT_TRUE(F.ReadFromFile(file));
  EXPECT_EQ(F.WriteToString(0), text);
  DeleteFile(file);
  EXPECT_FALSE(F.ReadFromFile(file));
}

TEST(ContinuumList, ReadingStopsAtABrokenMember) {
  TContinuumList L;
  EXPECT_FALSE(L.ReadFromString(""));
  EXPECT_EQ(L.Count(), 0);
  // The second member's header has "param" without "=": the first member
  // stays.
  EXPECT_FALSE(L.ReadFromString("0 0\n1 1\ncontinuum param 3\n5 5\n"));
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.GetItem(0)->Count(), 2);
  // Members are made of the list's item class.
  L.SetItemType(TTaggedContinuum::StaticClass());
  ASSERT_TRUE(L.ReadFromString("0 0\n1 1\ncontinuum\n2 2\n3 3\n"));
  ASSERT_EQ(L.Count(), 2);
  EXPECT_TRUE(L.GetItem(1)->Is<TTaggedContinuum>());
  EXPECT_TRUE(L.AddNew()->Is<TTaggedContinuum>());
  L.SetItemType(TContinuumList::StaticClass());  // not a continuum class: refused
  EXPECT_EQ(L.ItemType(), TTaggedContinuum::StaticClass());
  EXPECT_FALSE(L.Symbolic());
  L.GetItem(0)->GetItem(0)->SetSymbolicX("a+1");
  EXPECT_TRUE(L.Symbolic());
  EXPECT_FALSE(L.Modified());
}

TEST(ContinuumList, InterpolationBetweenMembers) {
  TContinuumList L;
  for (double k : {1.0, 2.0, 4.0}) {
    auto c = std::make_unique<TCustomContinuum>();
    c->Add(new TLine(0.0, 0.0));
    c->Add(new TLine(10.0, 10 * k));
    L.Add(c.release());
  }
  // y_k(5) = 5, 10, 20.
  struct Case {
    double Index, y;
  };
  const Case Cases[] = {{0, 5}, {1, 10}, {2, 20}, {1.25, 12.5}, {0.5, 7.5}, {-0.5, 2.5}, {-2, -5},
                        {2.5, 20 * 3.5 / 3}};
  for (const Case& k : Cases) EXPECT_NEAR(L.GetInterpolatedValue(k.Index, 5), k.y, 1e-12) << k.Index;
}

TEST(ContinuumList, OptimizePointsCountsAndSharesByTurning) {
  TContinuumList L;
  L.Add(Rectangle(0, 0, 2, 2).release());  // 8 fixed: corners twice
  L.Add(FullCircle(0, 0, 1).release());    // 2 fixed: start and end of its run
  L.Add(Continuum("0 0\n").release());      // too short: an empty row
  L.Add(FullCircle(0, 0, 3).release());    // the same turning as the small circle
  TIntArray Index;
  TDoubleMatrix Points;
  L.OptimizePoints(0, Index, Points);
  EXPECT_EQ(Index, (TIntArray{8, 2, 0, 2}));
  L.OptimizePoints(52, Index, Points);
  ASSERT_EQ(Points.size(), 4u);
  for (const TDoubleArray& row : Points) EXPECT_EQ(row.size(), 52u);
  // 40 extra points: both circles turn by 2 pi and get 20 each.
  EXPECT_EQ(Index, (TIntArray{8, 22, 0, 22}));
  for (int i = 0; i < 22; ++i) EXPECT_NEAR(Points[3][size_t(i)], i * 6 * kPi / 21, 1e-9) << i;
}

TEST(ContinuumList, PointsToSkinOfPolygonsAndCurves) {
  TContinuumList Squares;
  Squares.Add(Rectangle(0, 0, 1, 1).release());
  Squares.Add(Rectangle(0, 0, 2, 3).release());
  TDoubleMatrix M;
  bool Smoothing = true;
  ASSERT_EQ(Squares.GetPointsToSkin(0, M, Smoothing), 8);
  EXPECT_FALSE(Smoothing);
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0], (TDoubleArray{0, 1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(M[1], (TDoubleArray{0, 2, 2, 5, 5, 7, 7, 10}));

  TContinuumList Mixed;
  Mixed.Add(Rectangle(0, 0, 2, 2).release());
  Mixed.Add(FullCircle(1, 1, 1).release());
  const int n = Mixed.GetPointsToSkin(20, M, Smoothing);
  EXPECT_TRUE(Smoothing);
  EXPECT_GE(n, 20);  // the spread rounds per gap
  EXPECT_LE(n, 24);
  ASSERT_EQ(M.size(), 2u);
  ASSERT_EQ(M[0].size(), size_t(n));
  ASSERT_EQ(M[1].size(), size_t(n));
  const double L0 = 8, L1 = 2 * kPi;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(M[0][size_t(i)] / L0, M[1][size_t(i)] / L1, 1e-12) << i;
  EXPECT_NEAR(M[0].front(), 0, 1e-12);
  EXPECT_NEAR(M[0].back(), L0, 1e-12);
  for (int i = 1; i < n; ++i) EXPECT_GT(M[0][size_t(i)], M[0][size_t(i - 1)]);
}

TEST(ContinuumList, SectionPropertiesOfSectionsWithHoles) {
  struct Case {
    const char* What;
    double F, Jx0;
    double Tol;
  };
  const double r = 2, ri = 1.5;
  auto Check = [](TContinuumList& L, int Points, double F, double Jx0, double Tol, const char* What) {
    double f = 0, jx = 0, jy = 0, jxy = 0;
    ASSERT_TRUE(L.SectionParameters(Points, f, jx, jy, jxy));
    EXPECT_NEAR(f, F, Tol * F) << What;
    EXPECT_NEAR(jx, Jx0, Tol * Jx0) << What;
  };
  {
    // A disc: pi r^2 and pi r^4 / 4, from a polygon of 400 points.
    TContinuumList L;
    L.Add(FullCircle(0, 0, r).release());
    Check(L, 400, kPi * r * r, kPi * std::pow(r, 4) / 4, 1e-3, "disc");
  }
  {
    // An annulus, the hole running either way.
    for (bool Reversed : {false, true}) {
      TContinuumList L;
      L.Add(FullCircle(0, 0, r).release());
      auto hole = FullCircle(0, 0, ri);
      if (Reversed) static_cast<TCircle*>(hole->GetItem(1))->ClockArrow = true;
      L.Add(hole.release());
      Check(L, 800, kPi * (r * r - ri * ri), kPi * (std::pow(r, 4) - std::pow(ri, 4)) / 4, 1e-3, "annulus");
    }
  }
  {
    // A 4 x 2 rectangle with a 1 x 1 square hole, the outer contour
    // clockwise and the hole counter-clockwise, about the x axis through
    // the rectangle's lower edge.
    TContinuumList L;
    L.Add(Rectangle(0, 0, 4, 2, true).release());
    L.Add(Rectangle(1, 0.5, 2, 1.5).release());
    const double Jx = 4 * 8.0 / 3 - (1.0 / 12 + 1 * 1.0);
    Check(L, 0, 8 - 1, Jx, 1e-12, "rectangle with a hole");
  }
}

}  // namespace
}  // namespace zq::curves
