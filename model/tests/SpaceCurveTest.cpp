// The space-curve element: its defaults, placement, arc-length table,
// curvature samples, nearest-point search and export, checked on analytic
// curves (circle, helix, ellipse) against closed forms; its model text line
// for line; and its place in the model object (reading, saving, renaming,
// deletion and undo, merging, name lists).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double Pi = 3.14159265358979323846;

double Len(const TVector3& v) { return std::sqrt(v.mul(v)); }

// r(P) = (a cos P, b sin P, c P) for P in [P0, P1]: a circle (a = b, c = 0),
// a helix (a = b, c != 0) or an ellipse. Counts its evaluations.
class TAnalyticData : public TZQCurveData {
 public:
  TAnalyticData(TObject* Owner, double A, double B, double C, double From, double To)
      : TZQCurveData(Owner), a(A), b(B), c(C), P0(From), P1(To) {}
  double GetPMinValue() override { return P0; }
  double GetPMaxValue() override { return P1; }
  TVector3 GetCurvePoint(double P) override {
    ++Calls;
    return TVector3(a * std::cos(P), b * std::sin(P), c * P);
  }
  void GetCurvePointsAndDerivs(double P, bool First, bool Second, TVector3& r, TVector3& dr, TVector3& ddr) override {
    ++Calls;
    r = TVector3(a * std::cos(P), b * std::sin(P), c * P);
    if (First) dr = TVector3(-a * std::sin(P), b * std::cos(P), c);
    if (Second) ddr = TVector3(-a * std::cos(P), -b * std::sin(P), 0);
  }
  double a, b, c, P0, P1;
  mutable int Calls = 0;
};

class SpaceCurve : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
  }
  void TearDown() override { platform::SetMessageHandler(fOld); }

  // A curve of the model whose data are the analytic curve.
  TZQCurve* Analytic(double A, double B, double C, double From, double To) {
    auto* curve = new TZQCurve(&Model);
    Model.CurveList.Add(curve);
    auto* data = new TAnalyticData(&Model, A, B, C, From, To);
    data->Parent = curve;
    curve->CurveData.reset(data);
    Data = data;
    return curve;
  }

  TZQMBSObject Model;
  TAnalyticData* Data = nullptr;
  std::vector<std::string> Messages;
  platform::TMessageHandler fOld;
};

TEST_F(SpaceCurve, DefaultsOfANewCurve) {
  TZQCurve curve(&Model);
  EXPECT_EQ(curve.BasicElementType, numerics::etCurve);
  EXPECT_EQ(int(numerics::etCurve), 29);
  EXPECT_TRUE(curve.CanCopy);
  EXPECT_EQ(curve.CurveType(), ctExpression);
  EXPECT_NE(dynamic_cast<TZQCurveExpression*>(curve.CurveData.get()), nullptr);
  EXPECT_EQ(curve.CurveData->Parent, &curve);
  ASSERT_NE(curve.sPosition, nullptr);
  EXPECT_EQ(curve.NPointsGO(), 500);
  EXPECT_TRUE(curve.LockedLeft);
  EXPECT_TRUE(curve.LockedRight);
  EXPECT_FALSE(curve.MessageOnIterations);
  EXPECT_EQ(curve.LengthFunction, nullptr);
  EXPECT_EQ(curve.CurveGO(), nullptr);
  EXPECT_EQ(curve.CylinderGO(), nullptr);
  EXPECT_FALSE(curve.VariableRadii());
  EXPECT_EQ(curve.CylinderRadius(), 0);
  EXPECT_EQ(curve.CylinderRadiiCurve(), nullptr);
  // The expression kind's default range is 0 to 1.
  EXPECT_EQ(curve.PMin(), 0);
  EXPECT_EQ(curve.PMax(), 1);
}

TEST_F(SpaceCurve, WithoutDataPointsAreLeftAsPassed) {
  TZQCurve curve(&Model);
  curve.CurveData.reset();
  TVector3 r(7, 8, 9);
  curve.GetCurvePoint(0.5, r);
  EXPECT_EQ(r, TVector3(7, 8, 9));
  TVector3 d(1, 2, 3), dd(4, 5, 6);
  curve.GetCurvePointsAndDerivs(0.5, true, true, r, d, dd);
  EXPECT_EQ(d, TVector3(1, 2, 3));
  EXPECT_EQ(dd, TVector3(4, 5, 6));
  EXPECT_FALSE(curve.Closed());
  EXPECT_EQ(curve.ApproximateLength(10), 0);
}

TEST_F(SpaceCurve, ThePlacementRotatesAndShiftsPointsAndTurnsDerivatives) {
  TZQCurve* curve = Analytic(2, 2, 0.5, 0, 2 * Pi);
  curve->sPosition->ro1[1] = "1";
  curve->sPosition->ro1[3] = "-2";
  curve->sPosition->Axes[1] = 3;
  curve->sPosition->Angles[1] = "90";
  curve->sPosition->Refresh();
  ASSERT_TRUE(curve->sPosition->Presented);
  // A quarter turn about z: (x, y, z) -> (-y, x, z), then the shift.
  const double P = 0.7;
  const TVector3 local(2 * std::cos(P), 2 * std::sin(P), 0.5 * P);
  const TVector3 placed = curve->GetCurvePoint(P);
  EXPECT_NEAR(placed[1], -local[2] + 1, 1e-12);
  EXPECT_NEAR(placed[2], local[1], 1e-12);
  EXPECT_NEAR(placed[3], local[3] - 2, 1e-12);
  TVector3 r(0.0), d(0.0), dd(0.0);
  curve->GetCurvePointsAndDerivs(P, true, true, r, d, dd);
  EXPECT_NEAR(d[1], -2 * std::cos(P), 1e-12);
  EXPECT_NEAR(d[2], -2 * std::sin(P), 1e-12);
  EXPECT_NEAR(d[3], 0.5, 1e-12);
  EXPECT_NEAR(dd[1], 2 * std::sin(P), 1e-12);
  EXPECT_NEAR(dd[2], -2 * std::cos(P), 1e-12);
  // Closed and periodic look at the data, not at the placement.
  EXPECT_FALSE(curve->Closed());
  EXPECT_NEAR(curve->StartPoint()[1], 1, 1e-12);
  EXPECT_NEAR(curve->StartPoint()[2], 2, 1e-12);
}

TEST_F(SpaceCurve, ClosedAndPeriodicCurves) {
  struct Case {
    double a, b, c, from, to;
    bool closed, periodic;
  };
  for (const Case& k : std::vector<Case>{{2, 2, 0, 0, 2 * Pi, true, true},
                                         {2, 2, 0, 0, Pi, false, false},
                                         {2, 2, 0.3, 0, 2 * Pi, false, false},
                                         {2, 1, 0, -Pi, Pi, true, true}}) {
    TZQCurve* curve = Analytic(k.a, k.b, k.c, k.from, k.to);
    EXPECT_EQ(curve->Closed(), k.closed) << k.a << " " << k.c << " " << k.to;
    EXPECT_EQ(curve->Periodic(), k.periodic) << k.a << " " << k.c << " " << k.to;
  }
}

TEST_F(SpaceCurve, ApproximateLengthIsTheChordSum) {
  TZQCurve* curve = Analytic(2, 2, 0, 0, 2 * Pi);
  // N chords of a full circle: 2 R N sin(pi / N).
  for (int n : {1, 3, 7, 100}) EXPECT_NEAR(curve->ApproximateLength(n), 4 * n * std::sin(Pi / n), 1e-12) << n;
  EXPECT_EQ(curve->ApproximateLength(-1), 0);
  EXPECT_EQ(curve->ApproximateLength(0), 0);
}

// The table is refined from 500 chords; the count stays where twice as many
// chords change the length by less than Accuracy percent. For a circle the
// relative change from N to 2N chords is close to pi^2 / (8 N^2):
// 4.93e-6 at 500, 1.23e-6 at 1000, 3.08e-7 at 2000.
TEST_F(SpaceCurve, TheLengthTableTakesAsManyChordsAsTheAccuracyAsks) {
  TZQCurve* curve = Analytic(2, 2, 0, 0, 2 * Pi);
  struct Case {
    double Accuracy;
    int N;
  };
  for (const Case& k : std::vector<Case>{{1e-3, 500}, {2e-4, 1000}, {5e-5, 2000}, {1e-5, 4000}, {0, 4000}}) {
    curve->SpecifyHoleLength(k.Accuracy);
    ASSERT_NE(curve->LengthFunction, nullptr);
    EXPECT_EQ(curve->LengthFunction->Count(), k.N + 1) << k.Accuracy;
    EXPECT_EQ(curve->LengthFunction->Order(), 2);
    EXPECT_NEAR(curve->LengthFunction->XArray.back(), 2 * Pi, 1e-9);
    EXPECT_NEAR(curve->LengthFunction->YArray.back(), 4 * k.N * std::sin(Pi / k.N), 1e-9) << k.Accuracy;
    EXPECT_EQ(curve->LengthFunction->YArray.front(), 0);
  }
  curve->FreeLengthFunction();
  EXPECT_EQ(curve->LengthFunction, nullptr);
}

TEST_F(SpaceCurve, ArcLengthOfAHelixAndItsInverse) {
  // r = (2 cos P, 2 sin P, P / 2): s(P) = sqrt(4.25) P. The table holds the
  // chord sums of N = 4000 equal steps D (the accuracy 1e-5 asks for all of
  // them), each chord sqrt(16 sin^2(D / 2) + D^2 / 4) long.
  TZQCurve* curve = Analytic(2, 2, 0.5, 0, 4 * Pi);
  const double k = std::sqrt(4 + 0.25);
  const double D = 4 * Pi / 4000;
  const double chord = std::sqrt(16 * std::pow(std::sin(D / 2), 2) + D * D / 4);
  // Without a table the total is the 1000-chord sum.
  EXPECT_NEAR(curve->TotalLength(), curve->ApproximateLength(1000), 1e-12);
  for (double P : {0.0, 0.3, 2.0, 7.5, 4 * Pi}) {
    EXPECT_NEAR(curve->GetLength(P), P / D * chord, 1e-9) << P;
    EXPECT_NEAR(curve->GetLength(P), k * P, 5e-7 * k * P) << P;
  }
  ASSERT_NE(curve->LengthFunction, nullptr);
  EXPECT_EQ(curve->LengthFunction->Count(), 4001);
  EXPECT_NEAR(curve->TotalLength(), 4000 * chord, 1e-9);
  for (double s : {0.01, 1.0, 10.0, 20.0}) EXPECT_NEAR(curve->PByLength(s), s / chord * D, 1e-9) << s;
  EXPECT_EQ(curve->PByLength(0), 0);
  EXPECT_EQ(curve->PByLength(-3), 0);
  EXPECT_EQ(curve->PByLength(1e6), 4 * Pi);
}

TEST_F(SpaceCurve, PByLengthInvertsGetLengthOnAnEllipse) {
  // Speed varies along an ellipse, so the table is not a straight line.
  TZQCurve* curve = Analytic(3, 1, 0, 0, 2 * Pi);
  for (double P : {0.1, 0.8, 1.5707, 2.9, 4.4, 6.0}) EXPECT_NEAR(curve->PByLength(curve->GetLength(P)), P, 1e-5) << P;
  // Perimeter of the ellipse a = 3, b = 1: 13.364893220555258 (complete
  // elliptic integral of the second kind).
  EXPECT_NEAR(curve->TotalLength(), 13.364893220555258, 1e-5);
}

TEST_F(SpaceCurve, ADegenerateRangeGivesAnEmptyTable) {
  TZQCurve* curve = Analytic(2, 2, 0, 1, 1);
  curve->SpecifyHoleLength(1e-5);
  ASSERT_NE(curve->LengthFunction, nullptr);
  EXPECT_FALSE(curve->LengthFunction->Presented);
  EXPECT_EQ(curve->GetLength(1), 0);
  EXPECT_EQ(curve->PByLength(1), 1);
}

TEST_F(SpaceCurve, CurvatureOfCircleAndHelix) {
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  for (double P : {0.0, 1.0, 5.0}) EXPECT_NEAR(circle->CurvatureByP(P), 0.5, 1e-12);
  TZQCurve* helix = Analytic(2, 2, 0.5, 0, 2 * Pi);
  EXPECT_NEAR(helix->CurvatureByP(1.0), 2 / (4 + 0.25), 1e-12);
  // A zero first derivative gives 0.
  TZQCurve* point = Analytic(0, 0, 0, 0, 1);
  EXPECT_EQ(point->CurvatureByP(0.5), 0);

  TSingleArray X, Y;
  circle->Curvature(X, Y, 8);
  ASSERT_EQ(X.size(), 9u);
  const float L = float(circle->GetLength(2 * Pi));
  for (size_t i = 0; i < X.size(); ++i) {
    EXPECT_NEAR(X[i], L * float(i) / 8, 1e-4);
    EXPECT_NEAR(Y[i], 0.5f, 1e-5);
  }
  // Below two intervals, three samples.
  for (int n : {1, 0, -4}) {
    circle->Curvature(X, Y, n);
    ASSERT_EQ(X.size(), 3u) << n;
    EXPECT_NEAR(X[1], L / 2, 1e-4);
    EXPECT_NEAR(X[2], L, 1e-4);
  }
}

// ---------------------------------------------------------------- nearest point

TEST_F(SpaceCurve, NearestPointOnACircleFromAGuessAndFromTheScan) {
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  for (double angle : {0.3, 1.9, 4.0}) {
    for (double d : {0.4, -0.6}) {
      const TVector3 p((2 + d) * std::cos(angle), (2 + d) * std::sin(angle), 0.2);
      const TVector3 foot(2 * std::cos(angle), 2 * std::sin(angle), 0);
      for (double guess : {angle + 0.2, 1e101}) {
        TVector3 nearest(0.0), tangent(0.0);
        bool smooth = false;
        double P = guess;
        Data->Calls = 0;
        EXPECT_TRUE(circle->GetNearestPoint(p, nearest, tangent, smooth, P));
        EXPECT_NEAR(P, angle, 1e-9) << angle << " " << d << " " << guess;
        EXPECT_NEAR(Len(nearest - foot), 0, 1e-9);
        EXPECT_NEAR(std::fabs(tangent.mul(foot)), 0, 1e-8);
        EXPECT_TRUE(smooth);
        // A usable guess needs a handful of evaluations; none takes the
        // 1000-step scan.
        if (guess < 1e100)
          EXPECT_LT(Data->Calls, 40);
        else
          EXPECT_GT(Data->Calls, 1000);
      }
    }
  }
}

TEST_F(SpaceCurve, AFarPointIsFoundByBisectionAndIsNotSmooth) {
  // Newton only accepts a point within 1 of the curve: further away the
  // scan brackets the foot and halves the bracket.
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  const double angle = 2.5;
  const TVector3 p(7 * std::cos(angle), 7 * std::sin(angle), 0);
  TVector3 nearest(0.0), tangent(0.0);
  bool smooth = true;
  double P = angle;
  EXPECT_TRUE(circle->GetNearestPoint(p, nearest, tangent, smooth, P));
  EXPECT_NEAR(P, angle, 1e-8);
  EXPECT_FALSE(smooth);
  EXPECT_NEAR(Len(nearest - TVector3(2 * std::cos(angle), 2 * std::sin(angle), 0)), 0, 1e-8);
}

TEST_F(SpaceCurve, AFootJustBeyondTheEndWrapsOnAPeriodicCurveAndClampsOnAnOpenOne) {
  // The point lies a hair before angle 0: Newton ends at P = -1.25e-11.
  const TVector3 p(2.5, -2.5e-11, 0);
  {
    TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
    TVector3 nearest(0.0), tangent(0.0);
    bool smooth = false;
    double P = 0;
    EXPECT_TRUE(circle->GetNearestPoint(p, nearest, tangent, smooth, P));
    EXPECT_TRUE(smooth);
    EXPECT_NEAR(P, 2 * Pi, 1e-9);
    EXPECT_GT(P, Pi);
  }
  {
    TZQCurve* arc = Analytic(2, 2, 0, 0, Pi);
    TVector3 nearest(0.0), tangent(0.0);
    bool smooth = true;
    double P = 0;
    EXPECT_TRUE(arc->GetNearestPoint(p, nearest, tangent, smooth, P));
    EXPECT_FALSE(smooth);
    EXPECT_EQ(P, 0);
    EXPECT_EQ(nearest, TVector3(2, 0, 0));
  }
  {
    // The same beyond PMax of an open arc: the end point.
    TZQCurve* arc = Analytic(2, 2, 0, -Pi / 2, 0);
    TVector3 nearest(0.0), tangent(0.0);
    bool smooth = true;
    double P = 0;
    EXPECT_TRUE(arc->GetNearestPoint(TVector3(2.5, 2.5e-11, 0), nearest, tangent, smooth, P));
    EXPECT_FALSE(smooth);
    EXPECT_EQ(P, 0);
    EXPECT_EQ(nearest, TVector3(2, 0, 0));
  }
}

TEST_F(SpaceCurve, TheScanKeepsTheNearerEndOfAnOpenCurve) {
  // A quarter arc seen from a point whose foot on the full circle lies
  // outside the arc: the nearer end wins.
  TZQCurve* arc = Analytic(2, 2, 0, 0, Pi / 2);
  TVector3 nearest(0.0), tangent(0.0);
  bool smooth = true;
  double P = 1e101;
  EXPECT_TRUE(arc->GetNearestPoint(TVector3(-1, -3, 0), nearest, tangent, smooth, P));
  EXPECT_EQ(P, 0);
  EXPECT_FALSE(smooth);
  EXPECT_NEAR(Len(nearest - TVector3(2, 0, 0)), 0, 1e-12);
  P = 1e101;
  EXPECT_TRUE(arc->GetNearestPoint(TVector3(-3, -1, 0), nearest, tangent, smooth, P));
  EXPECT_NEAR(P, Pi / 2, 1e-15);
  EXPECT_FALSE(smooth);
}

// Data whose tangent is a hundred times too short: Newton overshoots and
// never settles.
class TBadTangentData : public TZQCurveData {
 public:
  explicit TBadTangentData(TObject* Owner) : TZQCurveData(Owner) {}
  double GetPMinValue() override { return -1000; }
  double GetPMaxValue() override { return 1000; }
  TVector3 GetCurvePoint(double P) override { return TVector3(P, 0, 0); }
  void GetCurvePointsAndDerivs(double P, bool, bool, TVector3& r, TVector3& dr, TVector3& ddr) override {
    r = TVector3(P, 0, 0);
    dr = TVector3(0.01, 0, 0);
    ddr = TVector3(0.0);
  }
};

TEST_F(SpaceCurve, NewtonThatDoesNotSettleFailsAndReportsOnlyWhenAsked) {
  TZQCurve curve(&Model);
  curve.CurveData = std::make_unique<TBadTangentData>(&Model);
  for (bool ask : {false, true}) {
    Messages.clear();
    curve.MessageOnIterations = ask;
    double P = 3, df = 0;
    TVector3 c(0.0), t(0.0);
    EXPECT_FALSE(curve.CalcNearestPointSmooth(P, df, TVector3(1, 0.5, 0), c, t));
    ASSERT_EQ(Messages.size(), ask ? 1u : 0u);
    if (ask) {
      EXPECT_EQ(Messages[0].rfind("Number of iterations is greater then 30: P =", 0), 0u) << Messages[0];
      EXPECT_NE(Messages[0].find("; BasicPoint=(1; 0.5; 0); NearestPoint=("), std::string::npos) << Messages[0];
      EXPECT_EQ(Messages[0].back(), '!');
    }
  }
}

TEST_F(SpaceCurve, NewtonFailsOnAZeroTangent) {
  TZQCurve* point = Analytic(0, 0, 0, 0, 1);
  double P = 0.5, df = 0;
  TVector3 c(0.0), t(0.0);
  EXPECT_FALSE(point->CalcNearestPointSmooth(P, df, TVector3(0.1, 0, 0), c, t));
  // The search still answers: the start, at distance 0.1.
  TVector3 nearest(1.0), tangent(0.0);
  bool smooth = true;
  double at = 0.5;
  EXPECT_TRUE(point->GetNearestPoint(TVector3(0.1, 0, 0), nearest, tangent, smooth, at));
  EXPECT_EQ(nearest, TVector3(0.0));
  EXPECT_FALSE(smooth);
}

TEST_F(SpaceCurve, BisectionHalvesTheBracketUntilTheSlopeVanishes) {
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  const TVector3 p(5 * std::cos(1.0), 5 * std::sin(1.0), 0);
  // Slope (r - p).r' = 2 * 5 * sin(P - 1) changes sign at 1.
  double P = 0;
  TVector3 c(0.0);
  EXPECT_TRUE(circle->CalcNearestPointNonSmooth(0.5, 10 * std::sin(-0.5), 1.7, 10 * std::sin(0.7), P, p, c));
  EXPECT_NEAR(P, 1.0, 1e-10);
  // A bracket at large parameters ends even when it cannot shrink below
  // 1e-10 in floating point.
  TZQCurve* line = Analytic(0, 0, 1, 1e8, 2e8);
  EXPECT_TRUE(line->CalcNearestPointNonSmooth(1e8, -1, 1.5e8, 1, P, TVector3(0, 0, 1.2e8), c));
  EXPECT_NEAR(P, 1.2e8, 1e-6);
}

// ---------------------------------------------------------------- pictures and export

TEST_F(SpaceCurve, WithoutTheGraphicsUnitOrWithOnePointNoPictureIsBuilt) {
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  const TCurvePictureBuilder saved = CurvePictures;
  CurvePictures = {};
  EXPECT_EQ(circle->CreateGO(false), nullptr);
  EXPECT_EQ(circle->CreateCylinderGO(0.1, false, nullptr), nullptr);
  int created = 0;
  CurvePictures.Create = [&](TZQCustomObject* Owner) -> TModelGraphicObject* {
    ++created;
    return new TModelGraphicObject(Owner);
  };
  circle->SetNPointsGO(1);
  EXPECT_EQ(circle->CreateGO(false), nullptr);
  EXPECT_EQ(circle->CreateCylinderGO(0.1, false, nullptr), nullptr);
  circle->SetNPointsGO(0);
  EXPECT_EQ(circle->CreateGO(false), nullptr);
  EXPECT_EQ(created, 0);
  CurvePictures = saved;
}

TEST_F(SpaceCurve, ThePicturesGetTheCurvesPointsAndRings) {
  TZQCurve* circle = Analytic(2, 2, 0, 0, 2 * Pi);
  const TCurvePictureBuilder saved = CurvePictures;
  std::vector<TVector3> line;
  std::vector<TCurveRing> rings;
  CurvePictures.Create = [](TZQCustomObject* Owner) -> TModelGraphicObject* { return new TModelGraphicObject(Owner); };
  CurvePictures.SetLine = [&](TModelGraphicObject&, const std::vector<TVector3>& P) { line = P; };
  CurvePictures.SetRings = [&](TModelGraphicObject&, const std::vector<TCurveRing>& R) { rings = R; };
  circle->SetNPointsGO(5);
  TModelGraphicObject* go = circle->CreateGO(false);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go, circle->CurveGO());
  ASSERT_EQ(line.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const double P = 2 * Pi * double(i) / 4;
    EXPECT_NEAR(Len(line[i] - TVector3(2 * std::cos(P), 2 * std::sin(P), 0)), 0, 1e-12) << i;
  }
  ASSERT_NE(circle->CreateCylinderGO(0.25, false, nullptr), nullptr);
  ASSERT_EQ(rings.size(), 5u);
  EXPECT_EQ(circle->CylinderRadius(), 0.25);
  for (size_t i = 0; i < 5; ++i) {
    const double P = 2 * Pi * double(i) / 4;
    EXPECT_EQ(rings[i].Radius, 0.25);
    EXPECT_NEAR(Len(rings[i].Position - TVector3(2 * std::cos(P), 2 * std::sin(P), 0)), 0, 1e-12);
    // The ring's axis is the tangent.
    const TVector3 axis(rings[i].Orientation[1][3], rings[i].Orientation[2][3], rings[i].Orientation[3][3]);
    EXPECT_NEAR(Len(axis - TVector3(-std::sin(P), std::cos(P), 0)), 0, 1e-12) << i;
  }
  // A change of the point count rebuilds both pictures.
  line.clear();
  rings.clear();
  circle->SetNPointsGO(7);
  EXPECT_EQ(line.size(), 7u);
  EXPECT_EQ(rings.size(), 7u);
  CurvePictures = saved;
}

TEST_F(SpaceCurve, ExportWritesNPointsGOLinesOfThreeCoordinates) {
  TZQCurve* curve = Analytic(1, 1, 2, 0, Pi);
  curve->SetNPointsGO(3);
  TStringList lines;
  curve->GetTextLines(lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "1  0  0");
  EXPECT_EQ(lines[2].substr(0, 4), "-1  ");
  // One point: the start, not a division by zero.
  curve->SetNPointsGO(1);
  lines.Clear();
  curve->GetTextLines(lines);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], "1  0  0");
}

TEST_F(SpaceCurve, SaveAsTextAsksForAFileAndWritesNothingOnCancel) {
  TZQCurve* curve = Analytic(1, 1, 0, 0, Pi);
  curve->SetNPointsGO(2);
  const std::string dir = ::testing::TempDir() + "zq_curve_export_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::string asked;
  bool Cancel = true;
  auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& r) {
    asked = r.Filter + "|" + r.FileName;
    platform::TFileDialogAnswer a;
    a.Accepted = !Cancel;
    a.FileName = dir + "/points.txt";
    return a;
  });
  curve->SaveAsText();
  EXPECT_FALSE(std::filesystem::exists(dir + "/points.txt"));
  Cancel = false;
  curve->SaveAsText();
  platform::SetFileDialogHandler(old);
  ASSERT_TRUE(std::filesystem::exists(dir + "/points.txt"));
  std::ifstream f(dir + "/points.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1  0  0\r\n-1  1.22464679914735E-16  0\r\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
