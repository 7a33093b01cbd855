// The scalar force laws read from tables: point tables with their origin,
// periodic repetition and compression sign, families selected or blended by
// an identifier, and the hysteresis law's branch walk.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "model/elements/Identifiers.h"
#include "model/forces/PointLaws.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/tests/LawEvaluation.h"
#include "sim/forcelaws/TableScalarLaws.h"

namespace zq::sim::testing {
namespace {

using TPoints = std::vector<std::pair<double, double>>;

class TableLaw : public TLawTest {
 protected:
  // A numeric table law over a record holding the points in their order.
  std::unique_ptr<TPointsNumericScalarFrc> Table(const TPoints& P) {
    Rec.Curve->Clear();
    for (auto [x, y] : P) Rec.Curve->Add(new curves::TLine(x, y));
    auto law = std::make_unique<TPointsNumericScalarFrc>(&Rec);
    law->RefreshExpressions(false);
    return law;
  }

  model::TBFrcPoints Rec{nullptr};
};

TEST(SortPointsByX, IsStableAndCarriesTheValues) {
  std::vector<double> x{3, 1, 2, 1, 0}, y{30, 10, 20, 11, 0};
  SortPointsByX(x, y);
  EXPECT_EQ(x, (std::vector<double>{0, 1, 1, 2, 3}));
  EXPECT_EQ(y, (std::vector<double>{0, 10, 11, 20, 30}));
}

// The segment found by the binary search is the one the scan from the first
// point finds: every argument, at and between the points and beyond both
// ends, against a scan written out here.
TEST(TableValue, FindsTheSegmentOfTheScan) {
  const std::vector<double> X{-1, 0, 0, 0.5, 2, 2, 3}, Y{4, 1, 2, -1, 5, 6, 0};
  auto scan = [&](double a, double& v, double& s) {
    size_t i = 0;
    while (i < X.size() && X[i] < a) ++i;
    if (i == X.size()) i = X.size() - 1;
    if (i == 0) i = 1;
    const double dx = X[i] - X[i - 1];
    if (std::fabs(dx) < 1e-12) {
      v = Y[i];
      s = 0;
      return;
    }
    s = (Y[i] - Y[i - 1]) / dx;
    v = Y[i - 1] + s * (a - X[i - 1]);
  };
  for (double a = -2; a <= 4; a += 0.125) {
    double v1 = 0, s1 = 0, v2 = 0, s2 = 0;
    TableValue(X, Y, a, v1, s1);
    scan(a, v2, s2);
    EXPECT_EQ(v1, v2) << a;
    EXPECT_EQ(s1, s2) << a;
  }
}

TEST_F(TableLaw, UnsortedPointsAreSortedAndReadLinearly) {
  auto law = Table({{2, 20}, {0, 0}, {1, 5}});
  EXPECT_EQ(law->PointsX, (std::vector<double>{0, 1, 2}));
  TLawOut o = Eval(*law, 1.5, 0);
  EXPECT_DOUBLE_EQ(o.F, 12.5);
  EXPECT_DOUBLE_EQ(o.dx, 15);
  EXPECT_EQ(o.dv, 0);
  // Beyond the ends along the end segments; the multiplier scales both.
  law->nMultiplier = 2;
  o = Eval(*law, -1, 0);
  EXPECT_DOUBLE_EQ(o.F, -10);
  EXPECT_DOUBLE_EQ(o.dx, 10);
  EXPECT_DOUBLE_EQ(Eval(*law, 3, 0).F, 70);
}

// Derivatives by the coordinate match central differences inside every
// segment.
TEST_F(TableLaw, DerivativeMatchesCentralDifferences) {
  auto law = Table({{-1, 3}, {0, 0}, {0.5, -2}, {2, 1}});
  law->nMultiplier = 1.5;
  for (double x : {-1.5, -0.3, 0.2, 1.1, 2.5}) {
    const double h = 1e-6;
    EXPECT_NEAR(Eval(*law, x, 0).dx, (Eval(*law, x + h, 0).F - Eval(*law, x - h, 0).F) / (2 * h), 1e-6) << x;
  }
}

TEST_F(TableLaw, FirstTwoPointsOnOneArgumentGiveTheSecondValueFlat) {
  auto law = Table({{0, 1}, {0, 2}, {1, 4}});
  for (double x : {-3.0, -0.5, 0.0}) {
    const TLawOut o = Eval(*law, x, 0);
    EXPECT_EQ(o.F, 2) << x;
    EXPECT_EQ(o.dx, 0) << x;
  }
  EXPECT_DOUBLE_EQ(Eval(*law, 0.5, 0).F, 3);
}

TEST_F(TableLaw, PeriodicTimeTableStartsAfterItsDelay) {
  Rec.ForceDescriptionType = model::bfdtT;
  Rec.Periodic = true;
  auto law = Table({{0, 0}, {1, 10}, {2, 0}});
  law->nDelay = 1;
  for (double t : {0.0, 0.5, 0.99}) EXPECT_EQ(Eval(*law, 5, 5, t).F, 0) << t;
  // t - 1 brought into the span 0..2.
  const std::pair<double, double> cases[] = {{1.0, 0}, {1.5, 5}, {2.0, 10}, {3.5, 5}, {5.25, 2.5}, {101.5, 5}};
  for (auto [t, F] : cases) EXPECT_NEAR(Eval(*law, 5, 5, t).F, F, 1e-9) << t;
  EXPECT_EQ(Eval(*law, 5, 5, 1.5).dx, 0);
}

TEST_F(TableLaw, CompressionPositiveReadsBelowTheOriginAtPositiveArguments) {
  Rec.CompressionPositive = true;
  auto law = Table({{0, 0}, {1, 100}, {2, 300}});
  law->AdjustingLength = 5;
  law->RefreshExpressions(false);
  const TLawOut o = Eval(*law, 3.5, 0);  // 1.5 below the origin
  EXPECT_DOUBLE_EQ(o.F, 200);
  EXPECT_DOUBLE_EQ(o.dx, -200);
  // By the rate: the rate is negated, so is the derivative.
  Rec.ForceDescriptionType = model::bfdtV;
  auto byRate = Table({{0, 0}, {1, 100}});
  const TLawOut r = Eval(*byRate, 0, -0.5);
  EXPECT_DOUBLE_EQ(r.F, 50);
  EXPECT_DOUBLE_EQ(r.dv, -100);
  EXPECT_EQ(r.dx, 0);
}

// The origin given as a force: at the coordinate AdjustingLength the table
// gives that force. A value equal to a point's is found at that point
// (the later of the two segments touching it wins, and both give it).
TEST_F(TableLaw, OriginGivenAsAForce) {
  Rec.XAdjustment = false;
  auto law = Table({{0, 0}, {1, 100}, {2, 300}});
  law->AdjustingLength = 4;
  law->AdjustingFValue = 100;
  law->RefreshExpressions(false);
  EXPECT_TRUE(law->CanCompute);
  EXPECT_EQ(law->AdjustingXValue, 1);
  EXPECT_DOUBLE_EQ(Eval(*law, 4, 0).F, 100);
  law->AdjustingFValue = 200;
  law->RefreshExpressions(false);
  EXPECT_DOUBLE_EQ(law->AdjustingXValue, 1.5);
  EXPECT_DOUBLE_EQ(Eval(*law, 4.25, 0).F, 250);
  EXPECT_TRUE(Messages.empty());
  // Never reached: reported once, no force until a refresh finds it.
  law->AdjustingFValue = 1000;
  law->RefreshExpressions(false);
  law->RefreshExpressions(false);
  EXPECT_FALSE(law->CanCompute);
  EXPECT_EQ(Messages.size(), 1u);
  const TLawOut o = Eval(*law, 4, 1);
  EXPECT_EQ(o.F, 0);
  EXPECT_EQ(o.dx, 0);
  law->AdjustingFValue = 0;
  law->RefreshExpressions(false);
  EXPECT_TRUE(law->CanCompute);
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(TableLaw, OriginAsAnArgumentAndTheTableOfTheRecordsExpressions) {
  model::TBFrcPointsSymb rec(nullptr);
  int err = 0;
  rec.ReadPoints("{ '2' '20' '0' '0' '0' '0' '1' '5' '0' }", err, model::TZQ3DPoint::StaticClass(), false);
  ASSERT_EQ(rec.PointCount(), 3);
  rec.OriginXValue = "1";
  rec.OriginYValue = "0.5";
  TPointsExpressionScalarFrc law(&rec);
  TStringList list;
  law.LocalAddToRefreshStringList(list);
  EXPECT_EQ(list.Count(), 0);  // all numbers
  law.RefreshExpressions(false);
  EXPECT_EQ(law.PointsX, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(law.AdjustingXValue, 0.5);
  // At x = 1 the table is read at 0.5.
  EXPECT_DOUBLE_EQ(Eval(law, 1, 0).F, 2.5);
  EXPECT_DOUBLE_EQ(Eval(law, 2, 0).F, 12.5);
}

// ------------------------------------------------------------ line lists

class LineListLaw : public TableLaw {
 protected:
  void Make(bool Continuous) {
    Rec.ContinuousIdentifier = Continuous;
    Rec.ForceDescriptionType = model::bfdtX;
    Rec.LineList->Clear();
    // Table k: F = -k*100*x; table 3 has one point only.
    for (int k = 1; k <= 4; ++k) {
      curves::TCustomContinuum* c = Rec.LineList->AddNew();
      c->Add(new curves::TLine(-1.0, k * 100.0));
      if (k != 3) c->Add(new curves::TLine(1.0, -k * 100.0));
    }
    Law = std::make_unique<TLineListScalarFrc>(&Rec);
    Law->Ident = &Ident;
  }
  double At(double s) {
    Ident.SetValue(s);
    return Eval(*Law, 0.5, 0).F;
  }
  model::TBFrcLineList Rec{nullptr};
  model::TIdentifier Ident{nullptr};
  std::unique_ptr<TLineListScalarFrc> Law;
};

TEST_F(LineListLaw, SelectingRoundsHalvesToEven) {
  Make(false);
  EXPECT_EQ(At(1), -50);
  EXPECT_EQ(At(2.5), -100);
  EXPECT_EQ(At(1.6), -100);
  EXPECT_EQ(At(3.5), -200);
  EXPECT_EQ(At(3), 0);  // one point only
  EXPECT_EQ(At(0.4), 0);
  EXPECT_EQ(At(4.6), 0);
  Ident.SetValue(2);
  EXPECT_EQ(Eval(*Law, 0.5, 0).dx, -200);
  // Disabled, or without its identifier: nothing, and no message.
  Law->Enabled = false;
  EXPECT_EQ(Eval(*Law, 0.5, 0).F, 0);
  Law->Enabled = true;
  Law->Ident = nullptr;
  EXPECT_EQ(Eval(*Law, 0.5, 0).F, 0);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LineListLaw, BlendingInterpolatesBetweenNeighbours) {
  Make(true);
  Ident.SetValue(1.25);
  const TLawOut o = Eval(*Law, 0.5, 0);
  EXPECT_DOUBLE_EQ(o.F, 0.75 * -50 + 0.25 * -100);
  EXPECT_DOUBLE_EQ(o.dx, -200);  // table 2's
  EXPECT_DOUBLE_EQ(At(0.5), 0.5 * -50);
  EXPECT_EQ(At(0), 0);
  EXPECT_EQ(At(-1), 0);
  EXPECT_DOUBLE_EQ(At(4), -200);
  EXPECT_DOUBLE_EQ(At(6), -200 * 6.0 / 4);
  // Table 3 has one point: between 2 and 3 only table 2's value is left.
  EXPECT_DOUBLE_EQ(At(2.5), -100);
}

// ------------------------------------------------------------- hysteresis

// Branches of unit slope steps: 1 on [0, 1], 4 on [1, 2], 3 on [2, 3],
// 6 on [3, 4], 2 on [1, 2] and 5 on [2, 3]; points numbered from 1.
class HysteresisLaw : public TableLaw {
 protected:
  void SetUp() override {
    TableLaw::SetUp();
    Rec.SetElOwner(&Model);  // the points are evaluated in its identifiers
    int err = 0;
    Rec.ReadPoints("{ '0' '0' '0'  '1' '100' '0'  '2' '250' '0'  '3' '350' '0'  '4' '450' '0'  '2' '150' '0' }", err,
                   model::TZQ3DPoint::StaticClass(), false);
    Rec.PointsIndices[0] = "1-2";
    Rec.PointsIndices[3] = "2-3";
    Rec.PointsIndices[2] = "3-4";
    Rec.PointsIndices[5] = "4-5";
    Rec.PointsIndices[1] = "2,6";
    Rec.PointsIndices[4] = "6,4";
    Rec.LoadingType = model::ltStretching;
    Law = std::make_unique<THysterScalarFrc>(&Rec);
    Law->RefreshExpressions(false);
    Law->OnSimulationStarts();
  }
  double Step(double x, double v) {
    const double F = Eval(*Law, x, v).F;
    Law->OnSingleStepEnd();
    return F;
  }
  model::TZQMBSObject Model;
  model::TBFrcHysteresis Rec{nullptr};
  std::unique_ptr<THysterScalarFrc> Law;
};

TEST_F(HysteresisLaw, LoadingWalksBranchesOneFourThreeSix) {
  EXPECT_EQ(Law->mode, -1);
  TLawOut o = Eval(*Law, 0.5, 1);
  EXPECT_EQ(Law->cmode, 1);
  EXPECT_DOUBLE_EQ(o.F, -50);
  EXPECT_DOUBLE_EQ(o.dx, -100);
  EXPECT_EQ(o.dv, 0);
  const std::pair<double, int> walk[] = {{1.5, 4}, {2.5, 3}, {3.5, 6}, {10, 6}};
  for (auto [x, branch] : walk) {
    Eval(*Law, x, 1);
    EXPECT_EQ(Law->cmode, branch) << x;
  }
  // Within an evaluation only: the committed branch is still the first.
  EXPECT_EQ(Law->mode, 1);
}

TEST_F(HysteresisLaw, UnloadingFromTheTopFollowsTheLowerBranches) {
  for (double x = 0.05; x <= 3.0; x += 0.05) Step(x, 1);
  EXPECT_EQ(Law->mode, 3);
  // Turning on branch 3 at 90 % of it: the generated branch runs from
  // branch 3's point (2.9, 340) down to branch 2's (1.9, 145), between
  // branches 5 and 4 in the proportion 0.9 to 0.1.
  EXPECT_NEAR(Step(2.9, -1), -340, 1e-6);
  EXPECT_NEAR(Eval(*Law, 2.4, -1).F, -(0.9 * 250 + 0.1 * 175), 1e-6);
  EXPECT_EQ(Law->mode, 7);
  EXPECT_NEAR(Step(1.5, -1), -125, 1e-9);
  EXPECT_EQ(Law->mode, 2);
  EXPECT_NEAR(Step(0.5, -1), -50, 1e-9);
  EXPECT_EQ(Law->mode, 1);
}

TEST_F(HysteresisLaw, CompressionMirrorsAndLinearAnalysisGivesNothing) {
  Rec.LoadingType = model::ltCompression;
  THysterScalarFrc law(&Rec);
  law.RefreshExpressions(false);
  const TLawOut o = Eval(law, -0.5, -1);
  EXPECT_DOUBLE_EQ(o.F, 50);
  EXPECT_DOUBLE_EQ(o.dx, -100);
  const uint8_t saved = LinearizationMode;
  LinearizationMode = 2;
  const TLawOut none = Eval(law, -0.5, -1);
  EXPECT_EQ(none.F, 0);
  EXPECT_EQ(none.dx, 0);
  LinearizationMode = saved;
}

// The factory slots 7, 8, 11 and 12.
TEST(TableLawKinds, ElementsMakeTheirLaws) {
  model::TBFrcPoints p(nullptr);
  model::TBFrcPointsSymb s(nullptr);
  model::TBFrcLineList l(nullptr);
  model::TBFrcHysteresis h(nullptr);
  const std::pair<model::TScalarForceType, model::TBasicElement*> kinds[] = {
      {model::sftPoints, &p}, {model::sftPointsS, &s}, {model::sftLineList, &l}, {model::sftHyster, &h}};
  for (auto [kind, rec] : kinds) {
    TSimCustomScalarFrc e;
    e.FrcParent = rec;
    e.SetForceType(kind);
    ASSERT_NE(e.ForceElement, nullptr) << int(kind);
    e.RefreshExpressions(false);
    e.x_ = 1;
    e.Compute();
    EXPECT_EQ(e.Value, 0) << int(kind);  // empty tables give nothing
  }
}

}  // namespace
}  // namespace zq::sim::testing
