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
#include <thread>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"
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
      return platform::TMessageAnswer{platform::mrYes, false};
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

TEST_F(SpaceCurve, GetLengthFromEightThreadsBuildsOneTable) {
  // The same helix as above: every thread asks a fresh curve for s(P) at
  // once; one of them builds the table, all get the table's values.
  TZQCurve* curve = Analytic(2, 2, 0.5, 0, 4 * Pi);
  const double D = 4 * Pi / 4000;
  const double chord = std::sqrt(16 * std::pow(std::sin(D / 2), 2) + D * D / 4);
  std::vector<double> got(8 * 50, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 50; ++k) got[size_t(t * 50 + k)] = curve->GetLength(4 * Pi * (t * 50 + k) / 400.0);
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], 4 * Pi * double(i) / 400.0 / D * chord, 1e-9) << i;
  // One table of 4000 chords was built: 500, 1000, 2000 and 4000 chords
  // for the estimates and 4001 points for the table, nothing more.
  EXPECT_EQ(Data->Calls, 501 + 1001 + 2001 + 4001 + 4001);
  // Opening the model for a simulation builds the tables of all its curves.
  TZQCurve* other = Analytic(3, 1, 0, 0, 2 * Pi);
  EXPECT_EQ(other->LengthFunction, nullptr);
  BuildCurveLengthTables(Model);
  ASSERT_NE(other->LengthFunction, nullptr);
  EXPECT_NEAR(other->TotalLength(), 13.364893220555258, 1e-5);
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

// A foot well beyond an end of an open curve (the reference point of a
// cylinder contact that has slid past the axis's end): Newton from the last
// parameter stops at the end and gives it, without the 1000-step scan and
// without the warning of a search that does not settle.
TEST_F(SpaceCurve, AFootWellBeyondAnEndGivesTheEndAtOnce) {
  struct Case {
    double From, To, FootAngle, Guess, End;
  };
  const Case cases[] = {{0, Pi / 2, -0.3, 0.1, 0}, {0, Pi / 2, Pi / 2 + 0.4, 1.4, Pi / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FootAngle);
    TZQCurve* arc = Analytic(2, 2, 0, c.From, c.To);
    arc->MessageOnIterations = true;
    const TVector3 p(2.2 * std::cos(c.FootAngle), 2.2 * std::sin(c.FootAngle), 0.1);
    TVector3 nearest(0.0), tangent(0.0);
    bool smooth = true;
    double P = c.Guess;
    Data->Calls = 0;
    Messages.clear();
    EXPECT_TRUE(arc->GetNearestPoint(p, nearest, tangent, smooth, P));
    EXPECT_NEAR(P, c.End, 1e-12);
    EXPECT_FALSE(smooth);
    EXPECT_NEAR(Len(nearest - TVector3(2 * std::cos(c.End), 2 * std::sin(c.End), 0)), 0, 1e-12);
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? std::string() : Messages.front());
    EXPECT_LT(Data->Calls, 100);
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

// ---------------------------------------------------------------- the record and the model object

// A picture that records which curves it was told to forget.
class TCurvePicture : public TModelGraphicObject {
 public:
  explicit TCurvePicture(TObject* Owner) : TModelGraphicObject(Owner) {}
  void OnDeleteCurve(TObject* Curve) override { Forgotten.push_back(Curve); }
  std::vector<TObject*> Forgotten;
};

class ModelCurves : public SpaceCurve {
 protected:
  void SetUp() override {
    SpaceCurve::SetUp();
    OldBase = Base0Body;
    OldExternal = ExternalBody;
    Base0.SetName("Base0");
    External.SetName("External");
    Base0Body = &Base0;
    ExternalBody = &External;
    Model.SetName("rig");
  }
  void TearDown() override {
    Base0Body = OldBase;
    ExternalBody = OldExternal;
    SpaceCurve::TearDown();
  }
  static std::string Text(const TStringList& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += L[i] + "\n";
    return s;
  }
  static std::string SavedCurve(TZQCurve& C) {
    TStringList lines;
    C.Save(lines);
    return Text(lines);
  }
  // A model text with the identifier r and two curves.
  static std::string TwoCurves() {
    return "with main;\n"
           "with const;\n"
           "  cnst=(r# 2# \"radius\");\n"
           "  cnst=(a# 30# \"\");\n"
           "with curve; name=Track;\n"
           "  npointsgo=200;\n"
           "  lockedleft = false;\n"
           "  p1x=1; p1y=; p1z=; p2x=; p2y=; p2z=; axis1=3; angle1=a; \n"
           "  with curveexpression;\n"
           "    x=r*cos(p); y=r*sin(p); z=0.1*p; pmin=0; pmax=2*pi;\n"
           "with curve; name=Ring;\n"
           "  npointsgo=50;\n"
           "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; \n"
           "  with curveexpression;\n"
           "    x=r*cos(p); y=r*sin(p); z=0; pmin=0; pmax=2*pi;\n";
  }

  TBody Base0, External;
  TBody *OldBase = nullptr, *OldExternal = nullptr;
};

TEST_F(ModelCurves, TheRecordIsWrittenLineForLineAndReadBack) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  ASSERT_EQ(Model.CurveList.Count(), 2);
  TZQCurve* track = Model.CurveList[0];
  EXPECT_EQ(track->Name(), "Track");
  EXPECT_EQ(track->ElOwner(), &Model);
  EXPECT_EQ(track->NPointsGO(), 200);
  EXPECT_FALSE(track->LockedLeft);
  EXPECT_TRUE(track->LockedRight);
  EXPECT_EQ(track->sPosition->ro1[1], "1");
  EXPECT_EQ(track->sPosition->Angles[1], "a");
  auto* expression = dynamic_cast<TZQCurveExpression*>(track->CurveData.get());
  ASSERT_NE(expression, nullptr);
  EXPECT_EQ(expression->X, "r*cos(p)");
  EXPECT_EQ(expression->Parent, track);
  // Init ran after the record: the formulas evaluate with the model's r.
  Model.Refresh(false);
  EXPECT_NEAR(track->PMax(), 2 * Pi, 1e-12);
  const TVector3 p = track->GetCurvePoint(0);
  // (2, 0, 0) turned by 30 degrees about z and shifted by 1 along x.
  EXPECT_NEAR(p[1], 1 + 2 * std::cos(Pi / 6), 1e-9);
  EXPECT_NEAR(p[2], 2 * std::sin(Pi / 6), 1e-9);

  EXPECT_EQ(SavedCurve(*track),
            "with curve; name=Track;\n"
            "  npointsgo=200;\n"
            "  lockedleft = false;\n"
            "  p1x=1; p1y=; p1z=; p2x=; p2y=; p2z=; axis1=3; angle1=a; \n"
            "  with curveexpression;\n"
            "    x=r*cos(p); y=r*sin(p); z=0.1*p; pmin=0; pmax=2*pi;\n");
  // A closed curve writes neither end, whatever they are.
  TZQCurve* ring = Model.CurveList[1];
  EXPECT_TRUE(ring->Closed());
  ring->LockedLeft = ring->LockedRight = false;
  EXPECT_EQ(SavedCurve(*ring),
            "with curve; name=Ring;\n"
            "  npointsgo=50;\n"
            "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; \n"
            "  with curveexpression;\n"
            "    x=r*cos(p); y=r*sin(p); z=0; pmin=0; pmax=2*pi;\n");
  // Both ends of an open curve.
  track->LockedRight = false;
  TStringList lines;
  track->Save(lines);
  EXPECT_EQ(lines[2], "  lockedleft = false;");
  EXPECT_EQ(lines[3], "  lockedright = false;");
  // The model writes the curves after its variables.
  auto* v = new TZQVariable(&Model);
  v->SetName("speed");
  v->SetExpression("2*t");
  Model.VarList.Add(v);
  const std::string text = Model.SaveToString();
  const size_t var = text.find("with var;"), curve = text.find("with curve; name=Track;"),
               ring2 = text.find("with curve; name=Ring;"), gravity = text.find("with egravity;");
  ASSERT_NE(var, std::string::npos);
  EXPECT_LT(var, curve);
  EXPECT_LT(curve, ring2);
  EXPECT_LT(ring2, gravity);
  // And reads them back to the same text.
  TZQMBSObject again;
  ASSERT_TRUE(again.ReadFromString(text));
  EXPECT_EQ(again.SaveToString(), text);
}

TEST_F(ModelCurves, ANestedDataRecordOfAnotherKindChangesTheKind) {
  ASSERT_TRUE(Model.ReadFromString("with curve; name=Bent;\n"
                                   "  npointsgo=10;\n"
                                   "  with curve3dspline;\n"
                                   "    order=3;\n"
                                   "    points={\n"
                                   "      '0' '0' '0' 'P1' \n"
                                   "      '1' '0' '0' 'P2' \n"
                                   "      '1' '1' '0' 'P3' \n"
                                   "    };\n"));
  ASSERT_EQ(Model.CurveList.Count(), 1);
  TZQCurve* bent = Model.CurveList[0];
  EXPECT_EQ(bent->CurveType(), ct3DSpline);
  auto* spline = dynamic_cast<TZQCurve3DSpline*>(bent->CurveData.get());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->Parent, bent);
  EXPECT_EQ(spline->Points.Count(), 3);
  // The spline passes through its points: the end at (1, 1, 0).
  EXPECT_NEAR(Len(bent->EndPoint() - TVector3(1, 1, 0)), 0, 1e-12);
  // Another kind of points keeps the points.
  bent->SetCurveType(ct3DPoints);
  auto* points = dynamic_cast<TZQCurve3DPoints*>(bent->CurveData.get());
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->CurveType(), ct3DPoints);
  EXPECT_EQ(points->Points.Count(), 3);
  EXPECT_EQ(points->Parent, bent);
  // The same kind again changes nothing.
  bent->SetCurveType(ct3DPoints);
  EXPECT_EQ(bent->CurveData.get(), points);
}

TEST_F(ModelCurves, CopiesTakeKindDataPlacementAndEndsButNotThePictures) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  TZQCurve* track = Model.CurveList[0];
  track->SetCylinderRadius(0.3);
  std::unique_ptr<TBasicElement> copy(track->ElCopy());
  auto* c = dynamic_cast<TZQCurve*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name(), "Track");
  EXPECT_FALSE(c->LockedLeft);
  EXPECT_EQ(c->CylinderRadius(), 0);
  EXPECT_NE(c->CurveData.get(), track->CurveData.get());
  EXPECT_EQ(c->CurveData->Parent, c);
  c->SetNPointsGO(200);
  EXPECT_EQ(SavedCurve(*c), SavedCurve(*track));
  // The copy evaluates by itself (Init ran).
  EXPECT_NEAR(Len(c->GetCurvePoint(1.0) - track->GetCurvePoint(1.0)), 0, 1e-12);
}

TEST_F(ModelCurves, RenamingAnIdentifierReachesTheFormulasAndThePlacement) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  std::string protocol;
  EXPECT_EQ(Model.ReplaceIdentifiers("r", "radius", protocol), 4);
  EXPECT_EQ(Model.ReplaceIdentifiers("a", "alpha", protocol), 1);
  EXPECT_NE(SavedCurve(*Model.CurveList[0]).find("angle1=alpha;"), std::string::npos);
  EXPECT_NE(SavedCurve(*Model.CurveList[0]).find("x=radius*cos(p); y=radius*sin(p);"), std::string::npos);
  // Deleting an identifier records the curves that use it for the undo.
  Model.ReplaceIdentifiers("b", "b", protocol);
  Model.ReplaceIdentifiers("radius", "radius", protocol);
  const int before = Model.UndoList->Count();
  Model.ReplaceIdentifiers("radius", "(2)", protocol);
  ASSERT_EQ(Model.UndoList->Count(), before + 1);
  TModifyItem* record = Model.UndoList->GetItem(before);
  ASSERT_NE(record->MList, nullptr);
  std::set<std::string> kept;
  for (int i = 0; i < record->MList->Count(); ++i)
    if (TBasicElement* e = record->MList->GetItem(i)->OldElement) kept.insert(e->Name());
  EXPECT_TRUE(kept.count("Track"));
  EXPECT_TRUE(kept.count("Ring"));
}

TEST_F(ModelCurves, DeletingACurveAtEveryPlaceAndUndoingItGivesTheSameText) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  auto* third = new TZQCurve(&Model);
  third->SetName("Third");
  Model.CurveList.Add(third);
  third->SetCylinderRadiiCurve(Model.CurveList[1]);
  const std::string before = Model.SaveToString();
  for (int i = 0; i < 3; ++i) {
    TZQCurve* c = Model.CurveList[i];
    auto* item = new TModifyItem(meDelete, c, nullptr);
    EXPECT_EQ(item->OldIndex, i);
    Model.UndoList->Add(item);
    Model.ExtractUndoElement(c);
    EXPECT_EQ(Model.CurveList.Count(), 2);
    EXPECT_EQ(Model.SaveToString().find("name=" + c->Name() + ";"), std::string::npos);
    UndoModifyItem(*item, Model);
    EXPECT_EQ(Model.CurveList[i], c);
    EXPECT_EQ(Model.SaveToString(), before) << i;
  }
  EXPECT_EQ(third->CylinderRadiiCurve(), Model.CurveList[1]);
}

TEST_F(ModelCurves, AFreedCurveIsForgottenByPicturesAndTubes) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  auto* picture = new TCurvePicture(&Model);
  Model.GOList.Add(picture);
  picture->IndexInList = 0;
  TZQCurve* ring = Model.CurveList[1];
  TZQCurve* track = Model.CurveList[0];
  track->SetCylinderRadiiCurve(ring);
  // Deleted and kept for undo: still known to everyone.
  auto* item = new TModifyItem(meDelete, ring, nullptr);
  Model.UndoList->Add(item);
  Model.ExtractUndoElement(ring);
  EXPECT_TRUE(picture->Forgotten.empty());
  EXPECT_EQ(track->CylinderRadiiCurve(), ring);
  // The record goes (no redo): the curve is freed and forgotten.
  Model.UndoList->Clear();
  ASSERT_EQ(picture->Forgotten.size(), 1u);
  EXPECT_EQ(picture->Forgotten[0], ring);
  EXPECT_EQ(track->CylinderRadiiCurve(), nullptr);
  // A curve removed from the list directly as well.
  Model.CurveList.Delete(0);
  ASSERT_EQ(picture->Forgotten.size(), 2u);
  EXPECT_EQ(picture->Forgotten[1], track);
}

TEST_F(ModelCurves, CurvesTakePartInLookUpsNameListsAndTheTotalList) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  TZQCurve* track = Model.CurveList[0];
  TZQCurve* ring = Model.CurveList[1];
  EXPECT_EQ(Model.ElementCount(numerics::etCurve, false, true), 2);
  EXPECT_EQ(Model.GetElement(1, numerics::etCurve, false), ring);
  EXPECT_EQ(Model.GetElementByFullName(numerics::etCurve, "track"), track);
  EXPECT_EQ(Model.GetElementLocalIndex(numerics::etCurve, ring), 2);
  EXPECT_EQ(Model.GetElementLocalIndexEx(ring), 1);
  EXPECT_TRUE(Model.ElementPresented(track));
  auto names = Model.GetElementNameList(numerics::etCurve, false, false, false);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Count(), 3);
  EXPECT_EQ((*names)[0], "rig");
  EXPECT_EQ((*names)[1], "Track#");
  EXPECT_EQ(names->Objects(2), ring);
  auto simple = Model.GetNameListSimple(numerics::etCurve, false);
  ASSERT_EQ(simple->Count(), 2);
  EXPECT_EQ((*simple)[1], "Ring");
  // The total list: curves come last (type 29).
  const int32_t total = Model.TotalElementCount();
  EXPECT_EQ(total, 2);
  numerics::TElementType t = numerics::etNoType;
  int32_t local = -1;
  EXPECT_EQ(Model.ElementFromTotalList(1, t, local), ring);
  EXPECT_EQ(t, numerics::etCurve);
  EXPECT_EQ(local, 1);
  // Standard and unique names.
  EXPECT_EQ(Model.GetStdName(numerics::etCurve, "Track", -1), "Track1");
  EXPECT_EQ(Model.GetElementUniqueName(numerics::etCurve, "Ring"), "Ring1");
  // Clearing the model frees them.
  Model.Clear();
  EXPECT_EQ(Model.CurveList.Count(), 0);
}

TEST_F(ModelCurves, ReorderingCurvesAndBackIsTheIdentity) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  const std::string before = Model.SaveToString();
  TZQCurve* track = Model.CurveList[0];
  EXPECT_TRUE(Model.AcceptExchange(track, Model.CurveList[1], 0, 1));
  Model.CurveList.Move(0, 1);
  // Nothing refers to a curve by position.
  EXPECT_FALSE(Model.DoExchange(track, Model.CurveList[0], 0, 1));
  EXPECT_NE(Model.SaveToString(), before);
  Model.CurveList.Move(1, 0);
  Model.DoExchange(track, Model.CurveList[1], 1, 0);
  EXPECT_EQ(Model.SaveToString(), before);
}

TEST_F(ModelCurves, AnAppendMovesTheCurvesAndNothingPointsIntoTheFreedSource) {
  Model.IdentifierList->AddIdentifierExpression("r", "5", "", false);
  auto* mine = new TZQCurve(&Model);
  mine->SetName("Track");
  Model.CurveList.Add(mine);
  auto source = std::make_unique<TZQMBSObject>();
  ASSERT_TRUE(source->ReadFromString(TwoCurves()));
  auto* picture = new TCurvePicture(source.get());
  source->GOList.Add(picture);
  picture->IndexInList = 0;
  TZQCurve* track = source->CurveList[0];
  TZQCurve* ring = source->CurveList[1];
  ring->SetCylinderRadiiCurve(track);
  auto record = std::make_unique<TModifyItem>(meList, nullptr, nullptr);
  Model.Append(source.get(), record.get());
  EXPECT_EQ(source->CurveList.Count(), 0);
  source.reset();

  ASSERT_EQ(Model.CurveList.Count(), 3);
  EXPECT_EQ(Model.CurveList[0], mine);
  EXPECT_EQ(Model.CurveList[1], track);
  // The clashing name gave way to a free standard name.
  EXPECT_EQ(track->Name(), "Track1");
  EXPECT_EQ(ring->Name(), "Ring");
  EXPECT_EQ(ring->CylinderRadiiCurve(), track);
  for (TZQCurve* c : Model.CurveList) {
    EXPECT_EQ(c->ElOwner(), &Model);
    EXPECT_EQ(c->CurveData->ElOwner(), &Model);
    EXPECT_EQ(c->sPosition->ElOwner(), &Model);
    EXPECT_EQ(c->CurveData->Parent, c);
  }
  // One add record per moved curve and picture.
  EXPECT_EQ(record->MList->Count(), 3);
  // The formulas now read this model's r (the source's was dropped).
  Model.Refresh(false);
  const TVector3 p = ring->GetCurvePoint(0);
  EXPECT_NEAR(p[1], 5, 1e-9);
  EXPECT_NEAR(Len(track->GetCurvePoint(Pi) - TVector3(1 - 5 * std::cos(Pi / 6), -5 * std::sin(Pi / 6), 0.1 * Pi)),
              0, 1e-9);
  // Freeing a moved curve reaches the moved picture in its new model.
  record.reset();
  Model.CurveList.Remove(ring);
  ASSERT_EQ(picture->Forgotten.size(), 1u);
  EXPECT_EQ(picture->ElOwner(), &Model);
}

// A directory with a curve of every kind, written by hand from the record
// formats (CR LF): it reads and saves back byte for byte.
TEST_F(ModelCurves, ASurveyDirectoryWithEveryKindReadsAndSavesBackByteForByte) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zq_curve_golden_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(filetests::GoldenFolder) / "Survey", root / "Survey", fs::copy_options::recursive);
  const fs::path dir = root / "Survey";
  const std::string golden = filetests::Bytes(dir / "input.dat");
  TZQMBSObject model;
  std::vector<int32_t> errors;
  const base::TReadErrorProc oldHook = base::ReadErrorHook;
  base::ReadErrorHook = [&](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
  const bool read = model.ReadFromFile(dir.string());
  base::ReadErrorHook = oldHook;
  ASSERT_TRUE(read) << ::testing::PrintToString(errors) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  ASSERT_EQ(model.CurveList.Count(), 7);
  const std::vector<std::pair<std::string, TCurveType>> expected{
      {"Coil", ctExpression}, {"Profile", ct2DPoints}, {"Loop", ct3DPoints}, {"Rail", ct3DSpline},
      {"Empty", ct3DPoints},  {"Well", ct3DArcInt},    {"Bore", ct3DMinCrv}};
  for (size_t i = 0; i < expected.size(); ++i) {
    TZQCurve* c = model.CurveList[int(i)];
    EXPECT_EQ(c->Name(), expected[i].first);
    EXPECT_EQ(c->CurveType(), expected[i].second) << c->Name();
    EXPECT_EQ(c->CurveData->CurveType(), expected[i].second) << c->Name();
    EXPECT_EQ(c->CurveData->Parent, c);
  }
  TZQCurve* coil = model.CurveList[0];
  EXPECT_EQ(coil->NPointsGO(), 400);
  EXPECT_TRUE(coil->LockedLeft);
  EXPECT_FALSE(coil->LockedRight);
  // Two turns of radius r = 2 rising by lead = 0.5 a turn, tilted by 15
  // degrees about x and shifted: the length is 2 turns of sqrt((2 pi r)^2 + lead^2).
  EXPECT_NEAR(coil->TotalLength(), 2 * std::sqrt(std::pow(4 * Pi, 2) + 0.25), 1e-3);
  EXPECT_NEAR(coil->CurvatureByP(1.0), 2 / (4 + std::pow(0.5 / (2 * Pi), 2)), 1e-6);
  TZQCurve* profile = model.CurveList[1];
  EXPECT_EQ(profile->Comments, "cam outline");
  EXPECT_FALSE(profile->LockedLeft);
  EXPECT_GT(profile->PMax(), 3);
  EXPECT_EQ(profile->PMin(), 0);
  EXPECT_NEAR(Len(profile->StartPoint()), 0, 1e-12);
  EXPECT_NEAR(Len(profile->EndPoint() - TVector3(3, 0, 0)), 0, 1e-9);
  TZQCurve* loop = model.CurveList[2];
  EXPECT_TRUE(loop->Periodic());
  EXPECT_TRUE(loop->Closed());
  TZQCurve* rail = model.CurveList[3];
  // The cubic spline passes through its last point (3, r/2 ... ) turned by
  // 90 degrees about z: (x, y, z) -> (-y, x, z).
  EXPECT_NEAR(Len(rail->EndPoint() - TVector3(-1, 3, 0.5)), 0, 1e-9);
  EXPECT_FALSE(rail->Periodic());
  auto* well = dynamic_cast<TZQCurveArcIntegration*>(model.CurveList[5]->CurveData.get());
  ASSERT_NE(well, nullptr);
  EXPECT_EQ(well->Stations.size(), 4u);
  // Stations lie at their arc lengths along the path.
  EXPECT_NEAR(model.CurveList[5]->TotalLength(), 400, 1e-2);
  EXPECT_NEAR(model.CurveList[6]->TotalLength(), 300, 1e-2);

  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(filetests::Bytes(dir / "input.dat"), golden);
  fs::remove_all(root);
}

// An edit recorded as a copy of the curve and undone gives the text before
// the edit back: the copy keeps the curve's name, handle and comments.
TEST_F(ModelCurves, UndoingAnEditOfACurveRestoresItsText) {
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  TZQCurve* track = Model.CurveList[0];
  track->Comments = "main track";
  const std::string before = Model.SaveToString();
  auto* item = new TModifyItem(meElement, track, nullptr);
  Model.UndoList->Add(item);
  ASSERT_NE(item->OldElement, nullptr);
  EXPECT_EQ(item->OldElement->Name(), "Track");
  EXPECT_EQ(item->OldElement->Handle(), track->Handle());
  track->SetNPointsGO(77);
  track->sPosition->ro1[1] = "5";
  track->LockedLeft = true;
  track->SetCurveType(ct3DPoints);
  EXPECT_NE(Model.SaveToString(), before);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(Model.SaveToString(), before);
}

TEST_F(ModelCurves, BadRecordsFailTheReadWithTheirCodes) {
  struct Case {
    std::string Text;
    int32_t Code;
  };
  for (const Case& k : std::vector<Case>{
           {"with curve; name=A;\n  colour=red;\n", 3},
           {"with curve; name=A;\n  npointsgo=many;\n", 1},
           {"with curve; name=A;\n  with curve3dpoints;\n    order=x;\n", 1},
           {"with curve; name=A;\n  with curveexpression;\n    x=cos(p; y=0; z=0; pmin=0; pmax=1;\n", -1}}) {
    TZQMBSObject model;
    std::vector<int32_t> errors;
    const base::TReadErrorProc oldHook = base::ReadErrorHook;
    base::ReadErrorHook = [&](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
    const bool ok = model.ReadFromString(k.Text);
    base::ReadErrorHook = oldHook;
    EXPECT_FALSE(ok) << k.Text;
    if (k.Code >= 0 && !errors.empty()) {
      EXPECT_EQ(errors[0], k.Code) << k.Text;
    }
  }
}

// A tube that takes its radii from another curve is rebuilt when that curve
// goes; clearing the model frees the curves before the identifiers their
// formulas read.
TEST_F(ModelCurves, ClearingAModelWithTubesFreesTheCurvesFirst) {
  const TCurvePictureBuilder saved = CurvePictures;
  int rebuilt = 0;
  CurvePictures.Create = [](TZQCustomObject* Owner) -> TModelGraphicObject* { return new TModelGraphicObject(Owner); };
  CurvePictures.SetRings = [&](TModelGraphicObject&, const std::vector<TCurveRing>& R) {
    ++rebuilt;
    for (const TCurveRing& ring : R) EXPECT_TRUE(std::isfinite(ring.Position[1]));
  };
  ASSERT_TRUE(Model.ReadFromString(TwoCurves()));
  TZQCurve* track = Model.CurveList[0];
  track->SetCylinderRadiiCurve(Model.CurveList[1]);
  track->SetVariableRadii(true);
  ASSERT_NE(track->CreateCylinderGO(), nullptr);
  const int before = rebuilt;
  Model.Clear();
  EXPECT_EQ(Model.CurveList.Count(), 0);
  EXPECT_GT(rebuilt, before);
  CurvePictures = saved;
}

}  // namespace
