/*
 * Checks the curve data elements of a model: how they read parameters, evaluate points over a
 * parameter P, save themselves as text, copy and react to changed identifiers. Most tests share a
 * fixture whose model holds two identifiers, and build their curves on that model so that
 * expressions in the text can be resolved. A typical test feeds text through ReadFromString or
 * ReadParameter, compares evaluated points with hand-computed geometry, then saves and reads the
 * result back. Order matters throughout: identifier values change first, then the curve is
 * refreshed or initialised, and only then are the new numbers expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/NurbsParam.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

using V = std::vector<std::string>;

V Saved(TZQCurveData& D) {
  TStringList lines;
  D.Save(lines);
  V r;
  for (int i = 0; i < lines.Count(); ++i) r.push_back(lines[i]);
  return r;
}

// The statements of a saved record without its header line, as a nested
// record's reader hands them to the element.
std::string Body(const V& Lines) {
  // Starts at index 1 to drop the "with ...;" line, and ends each statement with CRLF. A record
  // that consists of the header alone gives an empty string.
  std::string s;
  for (size_t i = 1; i < Lines.size(); ++i) s += Lines[i] + "\r\n";
  return s;
}

// Components are numbered from 1 to 3, not from 0. A tolerance of 0 is used by callers that demand
// exactly equal values.
void ExpectNear(const TVector3& a, const TVector3& b, double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

// Gives each test a fresh model in which r is 2 and a is 1; the expected numbers in the tests
// below are derived from these two values.
class CurveData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    model.IdentifierList->AddIdentifier("r", 2, true, posLast, "");
    model.IdentifierList->AddIdentifier("a", 1, true, posLast, "");
    model.IdentifierList->RefreshNumeric();
  }
  // Refreshes the identifier list only. Curves that cache numbers still hold the old ones until
  // their own RefreshNumeric or InitCurve is called, and several tests depend on that gap.
  void SetIdent(const std::string& Name, double Value) {
    ASSERT_EQ(model.IdentifierList->SetValueByName(Name, Value), 0);
    model.IdentifierList->RefreshNumeric();
  }
  TZQCustomObject model;
};

TEST(CurveDataKinds, EveryKindHasItsTagAndIsBuiltByItsClass) {
  TZQCustomObject model;
  // The position in this list is cast to TCurveType below, so the classes must stay in the order
  // of the enumeration values 0 to 5, and the tags in the same order.
  const std::vector<const base::TReadWriteElementClass*> classes = {
      TZQCurveExpression::StaticClass(),     TZQCurve2DPoints::StaticClass(),
      TZQCurve3DPoints::StaticClass(),       TZQCurve3DSpline::StaticClass(),
      TZQCurveArcIntegration::StaticClass(), TZQCurveMinimalCurvatureMethod::StaticClass()};
  const std::vector<std::string> tags = {"curveexpression",       "curve2dpoints",
                                         "curve3dpoints",         "curve3dspline",
                                         "curve3darcintegration", "curve3dminimalcurvaturemethod"};
  for (int k = 0; k < 6; ++k) {
    std::unique_ptr<base::TReadWriteElement> e(classes[size_t(k)]->Create(&model));
    // Create returns the general element type; the cast proves that the class really builds curve
    // data before CurveType is asked for.
    auto* data = dynamic_cast<TZQCurveData*>(e.get());
    ASSERT_NE(data, nullptr) << k;
    EXPECT_EQ(data->CurveType(), TCurveType(k));
    EXPECT_EQ(CurveDataTag(TCurveType(k)), tags[size_t(k)]);
    EXPECT_EQ(data->ElOwner(), &model);
    TStringList lines;
    data->Save(lines);
    ASSERT_GE(lines.Count(), 1);
    EXPECT_EQ(lines[0], "  with " + tags[size_t(k)] + ";");
  }
  EXPECT_EQ(TZQCurveData::StaticClass()->Create(&model), nullptr) << "the base has no kind and no constructor";
  EXPECT_EQ(int(ctNoCurveType), 255);
  EXPECT_EQ(CurveDataTag(ctNoCurveType), "");
}

// ---------------------------------------------------------------- expression

TEST_F(CurveData, ExpressionHelixReadsEvaluatesAndWritesBack) {
  TZQCurveExpression e(&model);
  EXPECT_EQ(e.PMinValue(), 0);
  EXPECT_EQ(e.PMaxValue(), 1);
  EXPECT_EQ(e.PMax(), "1");
  // With a = 1 and r = 2 the bounds become -1 and 4. They are available straight after reading,
  // whereas the three coordinate formulas need InitCurve first.
  ASSERT_TRUE(e.ReadFromString("x=r*cos(p); y=r*sin(p); z=0.5*p; pmin=-a; pmax=2*r;\r\n"));
  EXPECT_EQ(e.PMinValue(), -1);
  EXPECT_EQ(e.PMaxValue(), 4);
  // Read but not compiled: (0, 0, 0) everywhere.
  for (double p : {0.0, 1.0, 3.0}) ExpectNear(e.GetCurvePoint(p), TVector3(0.0), 0, "before InitCurve");

  e.InitCurve();
  // Covers both ends of the range, -1 and 4, as well as inner values. The tolerance widens from
  // 1e-12 for the point to 1e-8 and 1e-4 for the first and second derivative.
  for (double p : {-1.0, 0.0, 0.7, 2.5, 4.0}) {
    TVector3 r, dr, ddr;
    e.GetCurvePointsAndDerivs(p, true, true, r, dr, ddr);
    ExpectNear(r, TVector3(2 * std::cos(p), 2 * std::sin(p), 0.5 * p), 1e-12, "helix point");
    ExpectNear(dr, TVector3(-2 * std::sin(p), 2 * std::cos(p), 0.5), 1e-8, "helix tangent");
    ExpectNear(ddr, TVector3(-2 * std::cos(p), -2 * std::sin(p), 0), 1e-4, "helix curvature");
    EXPECT_EQ(e.LocalP, p) << "the parameter is left at P";
  }
  // The compiled formulas read identifier values by reference; the bounds
  // follow them on RefreshNumeric.
  SetIdent("r", 3);
  // No call on the curve is needed for the radius to become 3, but PMaxValue stays at 4 until
  // RefreshNumeric recomputes 2*r as 6.
  ExpectNear(e.GetCurvePoint(0), TVector3(3, 0, 0), 1e-12, "radius 3");
  EXPECT_EQ(e.PMaxValue(), 4);
  e.RefreshNumeric();
  EXPECT_EQ(e.PMaxValue(), 6);

  const V saved = Saved(e);
  EXPECT_EQ(saved, (V{"  with curveexpression;", "    x=r*cos(p); y=r*sin(p); z=0.5*p; pmin=-a; pmax=2*r;"}));
  TZQCurveExpression back(&model);
  ASSERT_TRUE(back.ReadFromString(Body(saved)));
  EXPECT_EQ(Saved(back), saved);

  // The 3 counts x, y and pmax, which each hold r once; pmin uses only a and is left alone.
  EXPECT_EQ(e.ReplaceIdentifier("r", "rad"), 3);
  EXPECT_EQ(Saved(e)[1], "    x=rad*cos(p); y=rad*sin(p); z=0.5*p; pmin=-a; pmax=2*rad;");
}

TEST_F(CurveData, ExpressionChecksAndCopies) {
  TZQCurveExpression e(&model);
  int32_t err = 0;
  // The return value and the error code say different things: true means the key belongs to this
  // element, while err reports whether its text is acceptable. An unacceptable formula therefore
  // gives true with a nonzero err.
  EXPECT_TRUE(e.ReadParameter("x", "2*t", err));
  EXPECT_NE(err, 0) << "t is no argument of a curve expression";
  EXPECT_EQ(e.X, "2*t") << "the text is kept";
  err = 0;
  EXPECT_TRUE(e.ReadParameter("y", "p*p", err));
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(e.ReadParameter("order", "3", err));
  EXPECT_FALSE(e.ReadParameter("name", "c", err)) << "the data take no other key";

  // A formula that cannot be compiled evaluates to 0; the others still work.
  e.X = "2*t";
  e.Z = "p*(";
  // InitCurve has to cope with two bad formulas, an unknown name in X and an open bracket in Z. At
  // p = 3 only Y = p*p counts, which gives (0, 9, 0).
  e.InitCurve();
  ExpectNear(e.GetCurvePoint(3), TVector3(0, 9, 0), 1e-12, "broken formulas");

  TZQCurveExpression copy(&model);
  copy.ElAssign(&e, false);
  EXPECT_EQ(copy.X, e.X);
  EXPECT_EQ(copy.Y, "p*p");
  EXPECT_EQ(copy.PMax(), "1");
  TZQCurve3DPoints other(&model);
  // Changes X away from the source's text so that an unwanted assignment from the points element
  // would show.
  copy.X = "p";
  copy.ElAssign(&other, false);
  EXPECT_EQ(copy.X, "p") << "another kind is ignored";
}

// ---------------------------------------------------------------- plane curve

TEST_F(CurveData, PlaneCurveByArcCoordinate) {
  TZQCurve2DPoints c(&model);
  EXPECT_EQ(c.PMinValue(), 0);
  EXPECT_EQ(c.PMaxValue(), 0);
  // Filled with 5 so that the zeros expected below must have been written by the call, not left
  // over from initialisation.
  TVector3 r(5.0), dr(5.0), ddr(5.0);
  c.GetCurvePointsAndDerivs(1, false, false, r, dr, ddr);
  ExpectNear(r, TVector3(0.0), 0, "empty r");
  ExpectNear(dr, TVector3(0.0), 0, "empty dr");
  ExpectNear(ddr, TVector3(0.0), 0, "empty ddr");
  ExpectNear(c.GetCurvePoint(1), TVector3(0.0), 0, "empty point");
  EXPECT_EQ(Saved(c), V{"  with curve2dpoints;"});

  int32_t err = 0;
  // The nodes (0,0), (3,4), (3,10) give segments of length 5 and 6, so the range ends at 11. Arc
  // coordinate 2.5 is halfway along the first segment, at (1.5, 2); 8 lies 3 into the second, at
  // (3, 7).
  ASSERT_TRUE(c.ReadParameter("curve", "{\r\n    0\t0\tL\r\n    3\t4\tL\r\n    3\t10\tL\r\n}", err));
  EXPECT_EQ(err, 0);
  EXPECT_NEAR(c.PMinValue(), 0, 1e-12);
  EXPECT_NEAR(c.PMaxValue(), 11, 1e-12);
  ExpectNear(c.GetCurvePoint(2.5), TVector3(1.5, 2, 0), 1e-12, "first segment");
  // Both flags are false, yet dr is still expected to hold the unit tangent for this kind of
  // curve.
  c.GetCurvePointsAndDerivs(8, false, false, r, dr, ddr);
  ExpectNear(r, TVector3(3, 7, 0), 1e-12, "second segment");
  ExpectNear(dr, TVector3(0, 1, 0), 1e-12, "unit tangent");

  const V saved = Saved(c);
  EXPECT_EQ(saved, (V{"  with curve2dpoints;", "  curve={", "    0\t0\tL", "    3\t4\tL", "    3\t10\tL", "  };"}));
  TZQCurve2DPoints back(&model);
  ASSERT_TRUE(back.ReadFromString(Body(saved)));
  EXPECT_EQ(Saved(back), saved);

  // A text that cannot be read: error 13, the curve as it was.
  err = 0;
  // The key is recognised, so the result is true even though the text fails; the failure is seen
  // only in err.
  EXPECT_TRUE(c.ReadParameter("curve", "{ nonsense }", err));
  EXPECT_EQ(err, 13);
  EXPECT_EQ(Saved(c), saved);
  // The common keys are taken.
  EXPECT_TRUE(c.ReadParameter("comments", "\"road\"", err));
  EXPECT_FALSE(c.ReadParameter("points", "{1 2 3}", err));
}

TEST_F(CurveData, PlaneCurvePointsAgreeWithTheirDerivativesOnCurvedSegments) {
  // Spline segments, whose parameter coordinate is not the arc length: the
  // point and the point with derivatives are the same point of arc
  // coordinate P, and the ends of the range are the end nodes.
  TZQCurve2DPoints c(&model);
  int32_t err = 0;
  ASSERT_TRUE(c.ReadParameter("curve", "{\r\n0 0 L\r\n1 1 S2\r\n2 0 S2\r\n3 1 S2\r\n4 4 L\r\n}", err));
  const double L = c.PMaxValue();
  // Ensures that the fixed sample coordinates below, up to 3.3, lie inside the range. The chords
  // alone add up to about 7.4.
  ASSERT_GT(L, 4);
  for (double P : {0.5, 1.7, 2.5, 3.3, L / 2}) {
    TVector3 r, dr, ddr;
    c.GetCurvePointsAndDerivs(P, true, true, r, dr, ddr);
    ExpectNear(c.GetCurvePoint(P), r, 1e-12, "same point");
  }
  ExpectNear(c.GetCurvePoint(c.PMinValue()), TVector3(0, 0, 0), 1e-9, "start node");
  ExpectNear(c.GetCurvePoint(L), TVector3(4, 4, 0), 1e-9, "end node");
}

TEST_F(CurveData, PlaneCurveNodeExpressionsAndCopies) {
  TZQCurve2DPoints c(&model);
  int32_t err = 0;
  // Quoted node coordinates are expressions. The end node (3a, 4a) lies 5a from the origin, so the
  // length is 5 for a = 1 and 10 for a = 2.
  ASSERT_TRUE(c.ReadParameter("curve", "{\r\n    0\t0\tL\r\n    \"3*a\"\t\"4*a\"\tL\r\n}", err));
  c.RefreshNumeric();
  EXPECT_NEAR(c.PMaxValue(), 5, 1e-12);
  SetIdent("a", 2);
  c.RefreshNumeric();
  EXPECT_NEAR(c.PMaxValue(), 10, 1e-12);
  ExpectNear(c.GetCurvePoint(10), TVector3(6, 8, 0), 1e-12, "end after refresh");
  // One replacement in each coordinate of the second node. The model has no identifier b, so the
  // copy below is compared by its saved text, not by its numbers.
  EXPECT_EQ(c.ReplaceIdentifier("a", "b"), 2);

  TZQCurve2DPoints copy(&model);
  copy.ElAssign(&c, false);
  EXPECT_EQ(Saved(copy), Saved(c));
}

// ---------------------------------------------------------------- point curves

TEST_F(CurveData, OrderIsClampedAndShortListsFallBackToPolylines) {
  TZQCurve3DPoints c(&model);
  EXPECT_EQ(c.Order(), 4);
  // Pairs of requested and resulting order: values below 1 become 1 and values above 10 become 10,
  // so 0 gives 1 and 12 gives 10.
  const std::vector<std::pair<int, int>> cases = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {10, 10}, {12, 10}};
  for (auto [in, out] : cases) {
    c.SetOrder(in);
    EXPECT_EQ(c.Order(), out) << in;
  }
  // Order 4 is more than three points can carry, which is what triggers the fallback checked
  // below.
  c.SetOrder(4);
  c.AddNumericPoint({0, 0, 0});
  c.AddNumericPoint({1, 0, 0});
  c.AddNumericPoint({1, 1, 0});
  EXPECT_EQ(c.PMinValue(), 0);
  EXPECT_EQ(c.PMaxValue(), 1);
  // Built on first use, with order 2: the polyline through the points.
  ExpectNear(c.GetCurvePoint(0.5), TVector3(1, 0, 0), 1e-11, "middle point");
  ASSERT_NE(c.NurbsCurve(), nullptr);
  EXPECT_EQ(c.NurbsCurve()->Order, 2);
  TVector3 r, dr, ddr;
  c.GetCurvePointsAndDerivs(0.25, true, true, r, dr, ddr);
  ExpectNear(r, TVector3(0.5, 0, 0), 1e-11, "quarter");
  // The first leg, (1, 0, 0) long, is covered while P runs from 0 to 0.5, hence a rate of 2 along
  // x.
  ExpectNear(dr, TVector3(2, 0, 0), 1e-11, "derivative with respect to P");
  ExpectNear(c.GetCurvePoint(0), TVector3(0, 0, 0), 1e-11, "start");
  ExpectNear(c.GetCurvePoint(1), TVector3(1, 1, 0), 1e-11, "end");
}

TEST_F(CurveData, PointRecordsWriteEveryPointAndReadBack) {
  TZQCurve3DPoints c(&model);
  EXPECT_EQ(Saved(c), V{"  with curve3dpoints;"}) << "an empty list writes the tag line alone";

  int32_t err = 0;
  // Nine values without names make three points. Points are indexed from 0 and coordinates from 1,
  // so NumericValue[2] of the last point is its y, r*2 = 4, already evaluated by the read.
  ASSERT_TRUE(c.ReadFromString("order=3; periodic=true; points={0, 0, 0, 'a', 2, 0, 1.5, 'r*2', -1};\r\n"));
  ASSERT_EQ(c.Points.Count(), 3);
  EXPECT_EQ(c.Order(), 3);
  EXPECT_TRUE(c.Periodic);
  EXPECT_EQ(c.Points[1]->GetPoint(1), "a");
  EXPECT_EQ(c.Points[2]->NumericValue[2], 4);
  EXPECT_EQ(c.Points[1]->Parent(), &c);

  const V saved = Saved(c);
  EXPECT_EQ(saved, (V{"  with curve3dpoints;", "    order=3;", "    periodic=true;", "    points={",
                      "      '0' '0' '0' 'NoName' ", "      'a' '2' '0' 'NoName' ", "      '1.5' 'r*2' '-1' 'NoName' ",
                      "    };"}));
  // The record as written reads back to the same points.
  TZQCurve3DPoints back(&model);
  ASSERT_TRUE(back.ReadFromString(Body(saved)));
  EXPECT_EQ(Saved(back), saved);

  // The derived kind writes its own tag; a periodic flag false is not written.
  TZQCurve3DSpline s(&model);
  // Assignment works from the B-spline kind to the cubic spline kind, taking over points, order
  // and the periodic flag; only the tag remains the target's own.
  s.ElAssign(&c, false);
  s.Periodic = false;
  V expected = saved;
  expected[0] = "  with curve3dspline;";
  // Index 2 is the periodic line, after the header and the order.
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(Saved(s), expected);
  EXPECT_FALSE(c.ReadParameter("x", "1", err));
}

TEST_F(CurveData, PointListsWithAndWithoutNames) {
  // Lists written by this program carry a name after each point; lists
  // written by hand give three coordinates per point.
  struct TCase {
    std::string Text;
    int Count;
    std::string LastX;
  };
  // Twelve values could be four plain points or three named ones, so their number alone does not
  // settle the layout. Both twelve-value lists here must give four points, while the saved record
  // in the previous test, also twelve values but with a name in each fourth place, must read back
  // as three. Eight values cannot be split into threes and give two named points.
  const std::vector<TCase> cases = {
      {"{0, 0, 0, 1, 2, 3}", 2, "1"},
      {"{1 2 3 4 5 6 7 8 9 10 11 12}", 4, "10"},
      {"{'1' '2' '3' 'P1' '4' '5' '6' 'P2'}", 2, "4"},
      {"{'a' '2' '3' 'NoName' }", 1, "a"},
      {"{'a' 'r' 'a' 'r' 'a' 'r' 'a' 'r' 'a' 'r' 'a' 'r'}", 4, "r"},
      {"{'a' '1' 'r' 'x' '2' '3' '4' 'y'}", 2, "2"},
  };
  for (const auto& c : cases) {
    TZQCurve3DPoints d(&model);
    int32_t err = 0;
    ASSERT_TRUE(d.ReadParameter("points", c.Text, err));
    ASSERT_EQ(d.Points.Count(), c.Count) << c.Text;
    EXPECT_EQ(d.Points[c.Count - 1]->GetPoint(1), c.LastX) << c.Text;
  }
}

TEST_F(CurveData, CopyingReplacesThePointsAndTheCopiesBelongToTheTarget) {
  TZQCurve3DPoints target(&model);
  // Five points, more than the source has, so that leftovers or appended points would change the
  // count of 2 expected after the copy.
  for (int i = 0; i < 5; ++i) target.AddNumericPoint({double(i), 9, 9});
  {
    // The inner scope destroys the source before any check, so the target must live on its own
    // points with itself as their parent.
    TZQCurve3DPoints source(&model);
    source.AddNumericPoint({1, 2, 3});
    source.AddNumericPoint({4, 5, 6});
    source.Points[1]->SetPoint(2, "r");
    source.Periodic = true;
    source.SetOrder(7);
    target.ElAssign(&source, false);
  }
  ASSERT_EQ(target.Points.Count(), 2);
  EXPECT_EQ(target.Points[0]->NumericValue[1], 1);
  EXPECT_EQ(target.Points[1]->GetPoint(2), "r");
  EXPECT_TRUE(target.Periodic);
  EXPECT_EQ(target.Order(), 7);
  ASSERT_NE(target.NurbsCurve(), nullptr) << "the copy is built";
  for (TZQ3DPoint* p : target.Points) EXPECT_EQ(p->Parent(), &target);
  // The source is gone: refreshing the copies must not reach it.
  SetIdent("r", 8);
  target.RefreshNumeric();
  EXPECT_EQ(target.Points[1]->NumericValue[2], 8);
  ExpectNear(target.GetCurvePoint(0), target.NurbsCurve()->GetPoint(0), 0, "rebuilt");
}

TEST_F(CurveData, RefreshRebuildsTheBSplineButNotTheCubicSpline) {
  TZQCurve3DPoints b(&model);
  TZQCurve3DSpline s(&model);
  // The casts give both elements one pointer type, which the braced list needs; the two curves
  // then get identical points and are both built while a is 1.
  for (TZQCurve3DPoints* c : {static_cast<TZQCurve3DPoints*>(&b), static_cast<TZQCurve3DPoints*>(&s)}) {
    c->SetOrder(2);
    c->AddNumericPoint({0, 0, 0});
    c->AddNumericPoint({1, 0, 0})->SetPoint(2, "a");
    c->AddNumericPoint({2, 0, 0});
    c->InitCurve();
  }
  SetIdent("a", 3);
  b.RefreshNumeric();
  s.RefreshNumeric();
  EXPECT_NEAR(b.GetCurvePoint(0.5)[2], 3, 1e-11);
  // The cubic spline keeps its old nodes (y 1 at the middle point) until
  // InitCurve.
  const double tau = std::sqrt(2.0) / (2 * std::sqrt(2.0));
  EXPECT_NEAR(s.GetCurvePoint(tau)[2], 1, 1e-11);
  s.InitCurve();
  const double T = 2 * std::sqrt(10.0);
  EXPECT_NEAR(s.GetCurvePoint(std::sqrt(10.0) / T)[2], 3, 1e-11);
  EXPECT_NE(s.SplineCurve(), nullptr);
  EXPECT_EQ(s.NurbsCurve(), nullptr);
}

TEST_F(CurveData, CubicSplineRunsOverTheChordLength) {
  TZQCurve3DSpline s(&model);
  TVector3 r(4.0), dr(4.0), ddr(4.0);
  s.GetCurvePointsAndDerivs(0.5, true, true, r, dr, ddr);
  ExpectNear(r, TVector3(0.0), 0, "no points");
  ExpectNear(dr, TVector3(0.0), 0, "no points dr");
  ExpectNear(ddr, TVector3(0.0), 0, "no points ddr");

  // Collinear points: the natural spline is the straight line x = tau.
  s.AddNumericPoint({0, 0, 0});
  s.AddNumericPoint({1, 0, 0});
  s.AddNumericPoint({3, 0, 0});
  s.InitCurve();
  // The total chord length is 3, so P = 0.2 lies at x = 0.6, and the rate with respect to P is 3
  // rather than 1.
  for (double P : {0.0, 0.2, 0.5, 1.0}) {
    s.GetCurvePointsAndDerivs(P, true, true, r, dr, ddr);
    ExpectNear(r, TVector3(3 * P, 0, 0), 1e-12, "line");
    ExpectNear(dr, TVector3(3, 0, 0), 1e-12, "line rate");
    ExpectNear(ddr, TVector3(0.0), 1e-12, "line curvature");
  }

  // A bent list: the spline passes through every point at its chord
  // length and has no curvature at the ends.
  TZQCurve3DSpline b(&model);
  const std::vector<TVector3> pts = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {4, 1, 1}};
  for (const auto& p : pts) b.AddNumericPoint(p);
  b.InitCurve();
  std::vector<double> tau = {0};
  // Running sum of the distances between neighbours: sqrt(2), sqrt(3) and sqrt(5) add up to about
  // 5.38, so the second point is expected at P = 1.414 / 5.382, about 0.263.
  for (size_t i = 1; i < pts.size(); ++i) tau.push_back(tau.back() + pts[i].sub(pts[i - 1]).abs());
  for (size_t i = 0; i < pts.size(); ++i) ExpectNear(b.GetCurvePoint(tau[i] / tau.back()), pts[i], 1e-12, "node");
  for (double P : {0.0, 1.0}) {
    b.GetCurvePointsAndDerivs(P, true, true, r, dr, ddr);
    ExpectNear(ddr, TVector3(0.0), 1e-10, "natural end");
  }
  // The derivative with respect to P is the chord-length derivative times T.
  const double h = 1e-6;
  b.GetCurvePointsAndDerivs(0.4, true, true, r, dr, ddr);
  // Central difference: the step from P - h to P + h is 2h wide, so the factor 0.5 / h turns it
  // into a rate per unit of P.
  ExpectNear(dr, b.GetCurvePoint(0.4 + h).sub(b.GetCurvePoint(0.4 - h)).mul_r(0.5 / h), 1e-5, "rate");
}

TEST_F(CurveData, PointsFromTextFiles) {
  namespace fs = std::filesystem;
  // The process id keeps runs that happen at the same time from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("zq_curve_points_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    // Binary mode keeps the CRLF line ends exactly as given. The stream is a temporary, so the
    // file is flushed and closed before its path is returned to the reader.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  TZQCurve3DPoints c(&model);
  // One point and a set flag act as markers: failed reads must leave both alone, while a
  // successful read replaces the points and clears the flag.
  c.AddNumericPoint({7, 7, 7});
  c.Periodic = true;

  EXPECT_FALSE(c.ReadFromTextFile((dir / "missing.txt").string()));
  EXPECT_FALSE(c.ReadFromTextFile(write("empty.txt", "")));
  EXPECT_EQ(c.Points.Count(), 1) << "nothing changes";
  EXPECT_TRUE(c.Periodic);

  // Only lines of two or three numbers become points: the heading, the blank line and the line of
  // four numbers are passed over. A pair gets z = 0, and spaces and tabs both separate values.
  ASSERT_TRUE(c.ReadFromTextFile(write("plane.txt", "x y\r\n1 2\r\n 3.5\t-4 \r\n\r\n5 6 7 8\r\n9 10 11\r\n")));
  EXPECT_FALSE(c.Periodic);
  ASSERT_EQ(c.Points.Count(), 3);
  ExpectNear(c.Points[0]->NumericValue, TVector3(1, 2, 0), 0, "pair");
  ExpectNear(c.Points[1]->NumericValue, TVector3(3.5, -4, 0), 0, "pair with tab");
  ExpectNear(c.Points[2]->NumericValue, TVector3(9, 10, 11), 0, "triple");
  EXPECT_EQ(c.Points[2]->GetPoint(3), "11");
  EXPECT_EQ(c.Points[2]->Parent(), &c);

  // Unlike the empty file, a file with text but no usable numbers counts as read, so the result is
  // true and the old points go.
  EXPECT_TRUE(c.ReadFromTextFile(write("words.txt", "alpha beta\r\ngamma\r\n")));
  EXPECT_EQ(c.Points.Count(), 0) << "a file of words clears the points";
  fs::remove_all(dir);
}

TEST_F(CurveData, RenamingAnIdentifierInPoints) {
  TZQCurve3DPoints c(&model);
  c.AddNumericPoint({0, 0, 0})->SetPoint(1, "a+r");
  c.AddNumericPoint({0, 0, 0})->SetPoint(3, "2*a");
  // One hit in each point, 2 in total. Renaming works on the expression text, so r in the first
  // formula stays, and the new name need not exist in the model.
  EXPECT_EQ(c.ReplaceIdentifier("a", "len"), 2);
  EXPECT_EQ(c.Points[0]->GetPoint(1), "len+r");
  EXPECT_EQ(c.Points[1]->GetPoint(3), "2*len");
}

}  // namespace
