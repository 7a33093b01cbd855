#include <gtest/gtest.h>
#include <gsl/gsl_spline.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curves/Geometry.h"

using namespace zq;
using namespace zq::curves;

namespace {

// A continuum read from node lines; the test fails when the text does not read.
std::unique_ptr<TCustomContinuum> Read(const std::string& Text) {
  auto c = std::make_unique<TCustomContinuum>();
  EXPECT_TRUE(c->ReadFromString(Text)) << Text;
  c->Refresh();
  return c;
}

void Point(TCurve* Segment, int Degree, double s, double& x, double& y) {
  ASSERT_TRUE(Segment->GetDerivation(Degree, s, x, y));
}

}  // namespace

TEST(Curve, NodesAndTheirTexts) {
  TCurve third(1.0 / 3, 2.0);
  EXPECT_EQ(third.X(), 0.33333333);
  EXPECT_EQ(third.SymbolicX(), "0.33333333");
  EXPECT_FALSE(third.SymbolicValue());
  third.SetX(2.0 / 3);  // numbers keep 8 significant digits
  EXPECT_EQ(third.X(), 0.66666667);

  TCurve expr(std::string("1/3"), std::string("2"));
  EXPECT_TRUE(expr.SymbolicXValue);
  EXPECT_EQ(expr.X(), 0);
  EXPECT_FALSE(expr.SymbolicYValue);
  EXPECT_EQ(expr.Y(), 2);
  expr.SetXEx("1/3", 1.0 / 3);  // the owner's evaluation
  EXPECT_EQ(expr.X(), 1.0 / 3);
  EXPECT_EQ(expr.SymbolicX(), "1/3");

  TCurve precise(std::string(" 0.123456789012 "), std::string("-2e-3"));  // texts keep every digit
  EXPECT_EQ(precise.X(), 0.123456789012);
  EXPECT_EQ(precise.Y(), -0.002);

  // The line of a node: X, Y, then edge, M=, N= and the kind letter.
  EXPECT_EQ(TCurve(0.5, 2.0).AsText(), "0.5\t2");
  EXPECT_EQ(TLine(0.5, 2.0).AsText(), "0.5\t2\tL");
  TLine tagged(1.0, -1.5);
  tagged.Tag = 2;
  tagged.Marked = 0;
  EXPECT_EQ(tagged.AsText(), "1\t-1.5\tM=0\tN=2\tL");
  TCircle c(std::string("0.5"), std::string("h/2"));
  c.SetSmooth(false);
  c.Marked = 3;
  EXPECT_EQ(c.AsText(), "0.5\t\"h/2\"\tedge\tM=3\tC");
  TCurve big(1e20, -1.25e-7);
  EXPECT_EQ(big.AsText(), "1E20\t-1.25E-7");

  // A copy takes the node's data but no continuum.
  auto cont = Read("0 0\n1 1 edge M=2 N=5 C\n2 0 C\n");
  std::unique_ptr<TCurve> copy(TCircle::StaticClass()->CreateCopy(*cont->GetItem(1)));
  EXPECT_EQ(copy->Continuum(), nullptr);
  EXPECT_EQ(copy->NodeIndex(), -1);
  EXPECT_EQ(copy->AsText(), "1\t1\tedge\tM=2\tN=5\tC");
}

TEST(Curve, RegisteredClassesAndKindChange) {
  EXPECT_EQ(CurveClassOf(ctLine), TLine::StaticClass());
  EXPECT_EQ(CurveClassOf(ctSpline), TSpline2::StaticClass());
  EXPECT_EQ(CurveClassOf(ctBSpline), TBSpline::StaticClass());
  EXPECT_EQ(CurveClassOf(ctCircle), TCircle::StaticClass());
  EXPECT_EQ(CurveClassOf(ctSpline1), TSpline1::StaticClass());
  EXPECT_EQ(CurveTypeOf(TCurve::StaticClass()), -1);
  EXPECT_TRUE(TBSpline::StaticClass()->InheritsFrom(TSpline2::StaticClass()));
  // The unit name reaches the same classes.
  EXPECT_EQ(Geometry::TCircle::StaticClass(), TCircle::StaticClass());

  auto c = Read("0 0\n1 0\n2 1\n3 0\n");
  TCurve* item2 = c->GetItem(2);
  EXPECT_TRUE(item2->ChangeType(TLine::StaticClass()));  // its own class
  EXPECT_EQ(c->GetItem(2), item2);
  EXPECT_EQ(item2->ChangeType2(TLine::StaticClass()), item2);
  EXPECT_FALSE(item2->ChangeType(TCurve::StaticClass()));  // not registered
  EXPECT_EQ(item2->ChangeType2(TCurve::StaticClass()), nullptr);
  TLine free(0.0, 0.0);
  EXPECT_FALSE(free.ChangeType(TCircle::StaticClass()));

  item2->SetSmooth(false);
  item2->Marked = 7;
  ASSERT_TRUE(item2->ChangeType(TSpline2::StaticClass()));  // item2 is gone now
  ASSERT_EQ(c->Count(), 4);
  TCurve* n = c->GetItem(2);
  EXPECT_TRUE(n->Is<TSpline2>());
  EXPECT_EQ(n->X(), 2);
  EXPECT_EQ(n->Y(), 1);
  EXPECT_FALSE(n->Smooth());
  EXPECT_EQ(n->Marked, 7);
  EXPECT_EQ(n->Continuum(), c.get());
  EXPECT_EQ(n->NodeIndex(), 2);
  TCurve* n3 = n->ChangeType2(TCircle::StaticClass());
  EXPECT_EQ(c->GetItem(2), n3);
  EXPECT_TRUE(n3->Is<TCircle>());
}

TEST(Curve, SplitOpensAFullCircle) {
  auto c = Read("0 0 C\n2 0 C\n");
  ASSERT_TRUE(c->IsFullCircle());
  EXPECT_TRUE(c->Closed());
  ASSERT_TRUE(c->GetItem(1)->Split(1, 1));
  EXPECT_FALSE(c->Closed());
  ASSERT_EQ(c->Count(), 3);
  EXPECT_TRUE(c->GetItem(1)->Is<TCircle>());
  EXPECT_EQ(c->GetItem(1)->X(), 1);
  EXPECT_EQ(c->GetItem(2)->X(), 2);
  TCircle free(0.0, 0.0);
  EXPECT_FALSE(free.Split(1, 1));
}

TEST(Curve, FullCircleAndMovingItsCentre) {
  auto c = Read("1 1 C\n4 5 C\n");
  auto* arc = static_cast<TCircle*>(c->GetItem(1));
  EXPECT_TRUE(c->Closed());
  EXPECT_DOUBLE_EQ(arc->Rad, 5);
  EXPECT_EQ(arc->xc, 1);
  EXPECT_EQ(arc->yc, 1);
  EXPECT_NEAR(arc->Par2() - arc->Par1(), 10 * M_PI, 1e-12);
  EXPECT_NEAR(arc->SEnd, 10 * M_PI, 1e-12);
  EXPECT_FALSE(c->Clockwise());
  double x, y;
  Point(arc, 0, arc->Par1() + 5 * M_PI / 2, x, y);  // a quarter turn from angle 0
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 6, 1e-12);

  c->GetItem(0)->MoveTo(2, 3);
  EXPECT_EQ(c->GetItem(1)->X(), 5);
  EXPECT_EQ(c->GetItem(1)->Y(), 7);
  c->Refresh();
  EXPECT_EQ(arc->xc, 2);

  // Projection onto the full circle; the nearest approach to a line below.
  double xp, yp, sp;
  ASSERT_TRUE(arc->ProjectPoint(2, -10, xp, yp, sp));
  EXPECT_NEAR(xp, 2, 1e-12);
  EXPECT_NEAR(yp, -2, 1e-12);
  EXPECT_NEAR(sp, arc->Par1() + 1.5 * M_PI * 5, 1e-9);
  double px, py, ps, dist;
  ASSERT_TRUE(arc->FindMinDistToLine(0, -4, 0, 1, px, py, ps, dist, false));
  EXPECT_NEAR(px, 2, 1e-6);
  EXPECT_NEAR(py, -2, 1e-9);
  EXPECT_NEAR(dist, 2, 1e-9);
}

TEST(Curve, FilletBetweenLines) {
  // Corner of y = 0 and x = 10: the arc is tangent to both and its end node
  // moves onto the second line.
  auto c = Read("0 0\n8 0\n10 3 C\n10 9\n");
  auto* arc = static_cast<TCircle*>(c->GetItem(2));
  EXPECT_NEAR(arc->Rad, 2, 1e-12);
  EXPECT_NEAR(arc->xc, 8, 1e-12);
  EXPECT_NEAR(arc->yc, 2, 1e-12);
  EXPECT_FALSE(arc->ClockArrow);
  EXPECT_NEAR(arc->X(), 10, 1e-7);
  EXPECT_NEAR(arc->Y(), 2, 1e-7);
  // Tangent at both ends, and the arc coordinate continues the line's.
  double tx, ty;
  Point(arc, 1, arc->Par1(), tx, ty);
  EXPECT_NEAR(tx, 1, 1e-12);
  EXPECT_NEAR(ty, 0, 1e-12);
  Point(arc, 1, arc->Par2(), tx, ty);
  EXPECT_NEAR(tx, 0, 1e-7);
  EXPECT_NEAR(ty, 1, 1e-7);
  EXPECT_NEAR(arc->Par1(), 8, 1e-12);
  EXPECT_NEAR(arc->Par2(), 8 + M_PI, 1e-7);
  EXPECT_NEAR(arc->SStart, 8, 1e-12);
  EXPECT_NEAR(c->GetItem(3)->Path(), 8 + M_PI + 7, 1e-6);

  // Parallel lines: a half circle.
  auto u = Read("0 0\n5 0\n9 4 C\n0 4\n");
  auto* half = static_cast<TCircle*>(u->GetItem(2));
  EXPECT_NEAR(half->Rad, 2, 1e-12);
  EXPECT_NEAR(half->X(), 5, 1e-12);
  EXPECT_NEAR(half->Y(), 4, 1e-12);
  EXPECT_NEAR(half->Par2() - half->Par1(), 2 * M_PI, 1e-12);

  // A circle segment without smooth neighbouring lines is straight.
  auto s = Read("0 0\n1 0 edge\n2 1 edge C\n3 1\n");
  auto* straight = static_cast<TCircle*>(s->GetItem(2));
  EXPECT_EQ(straight->Rad, 0);
  double x, y;
  Point(straight, 0, (straight->Par1() + straight->Par2()) / 2, x, y);
  EXPECT_NEAR(x, 1.5, 1e-12);
  EXPECT_NEAR(y, 0.5, 1e-12);
  double param;
  EXPECT_NEAR(straight->DerivationByX(0, 1.25, param), 0.25, 1e-12);

  // A run of two arcs after a line, ending in a tangent line.
  auto r = Read("0 0\n2 0\n3 1 C\n2 2 C\n0 2\n");
  auto* a1 = static_cast<TCircle*>(r->GetItem(2));
  auto* a2 = static_cast<TCircle*>(r->GetItem(3));
  EXPECT_NEAR(a1->Rad, 1, 1e-12);
  EXPECT_NEAR(a2->Rad, 1, 1e-7);
  EXPECT_NEAR(a2->X(), 2, 1e-7);
  EXPECT_NEAR(a2->Y(), 2, 1e-7);
  EXPECT_NEAR(a2->LocalLength, a2->Par2() - a2->Par1(), 1e-12);
}

TEST(Curve, CircleQueries) {
  auto c = Read("0 0\n2 0\n3 1 C\n3 3\n");  // quarter arc about (2, 1)
  auto* arc = static_cast<TCircle*>(c->GetItem(2));
  double param;
  EXPECT_NEAR(arc->DerivationByX(0, 2.6, param), 1 - std::sqrt(1 - 0.36), 1e-12);
  EXPECT_NEAR(arc->DerivationByX(1, 2.6, param), -(0.6) / -std::sqrt(1 - 0.36), 1e-12);
  EXPECT_EQ(arc->DerivationByX(0, 3.5, param), 0);  // beyond the circle's x range
  EXPECT_EQ(arc->DrawPointCount(1), 5);
  EXPECT_EQ(arc->DrawPointCount(100), 25);
  EXPECT_EQ(arc->DrawPointCount(1e12), 1000);
  double xp, yp, sp;
  ASSERT_TRUE(arc->ProjectPoint(4, -1, xp, yp, sp));
  EXPECT_NEAR(xp, 2 + std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(sp, arc->Par1() + M_PI / 4, 1e-12);
  ASSERT_TRUE(arc->ProjectPoint(0, 3, xp, yp, sp));  // the opposite side: the opposite foot
  EXPECT_NEAR(xp, 2 + std::sqrt(0.5), 1e-12);
  EXPECT_FALSE(arc->ProjectPoint(3, 2, xp, yp, sp));
  // Arc derivatives of order 2 and 3.
  double x2, y2, x3, y3;
  Point(arc, 2, arc->Par1(), x2, y2);
  Point(arc, 3, arc->Par1(), x3, y3);
  EXPECT_NEAR(x2, 0, 1e-12);
  EXPECT_NEAR(y2, 1, 1e-12);
  EXPECT_NEAR(x3, -1, 1e-12);
  EXPECT_NEAR(y3, 0, 1e-12);
}

TEST(Curve, LineQueries) {
  auto c = Read("0 0\n4 3\n");
  auto* line = static_cast<TLine*>(c->GetItem(1));
  double xp, yp, sp;
  EXPECT_FALSE(line->ProjectPoint(-1, -1, xp, yp, sp));
  EXPECT_FALSE(line->ProjectPoint(5, 5, xp, yp, sp));
  ASSERT_TRUE(line->ProjectPoint(4 + 3, 3 - 4, xp, yp, sp));  // exactly over the end node
  EXPECT_NEAR(xp, 4, 1e-12);
  EXPECT_NEAR(sp, 5, 1e-12);
  ASSERT_TRUE(line->ProjectPoint(2 - 3, 1.5 + 4, xp, yp, sp));
  EXPECT_NEAR(yp, 1.5, 1e-12);
  EXPECT_NEAR(sp, 2.5, 1e-12);
  double param;
  EXPECT_NEAR(line->DerivationByX(0, 2, param), 1.5, 1e-12);
  EXPECT_NEAR(line->DerivationByX(1, 2, param), 0.75, 1e-12);
  EXPECT_NEAR(param, 2.5, 1e-12);
  double dF, dSx, dSy, dJx, dJy, dJxy;
  line->SectionParams(dF, dSx, dSy, dJx, dJy, dJxy);
  EXPECT_DOUBLE_EQ(dF, -6);
  // Draw: k + 1 points per segment (k = 2 for a line); the last point is
  // overwritten only when it is the segment's own end node.
  auto p = Read("0 0\n1 0\n1 1\n");
  numerics::TOOListOf<TCurve> poly;
  int n = 0;
  for (int k = 1; k < p->Count(); ++k) p->GetItem(k)->Draw(poly, n, 10);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(poly.Count(), 6);
  EXPECT_EQ(poly[1]->X(), 0.5);
  EXPECT_EQ(poly[3]->X(), 1);
  EXPECT_EQ(poly[3]->Y(), 0);
  EXPECT_EQ(poly[4]->Y(), 0.5);
  n = 6;  // the last point is the second segment's end node: written over
  p->GetItem(2)->Draw(poly, n, 10);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(poly[5]->Y(), 0);
}

TEST(Curve, Spline1BetweenLines) {
  // y(x) through the inner nodes, with the end slopes of the smooth lines.
  auto c = Read("-1 -1\n0 0\n1 2 S\n2 1 S\n3 3 S\n4 4\n");
  auto* first = c->GetItem(2);
  auto* last = c->GetItem(4);
  double x, y;
  Point(first, 1, first->Par1(), x, y);
  EXPECT_NEAR(y, 1, 1e-12);  // the slope of the line from (-1, -1) to (0, 0)
  Point(last, 1, last->Par2(), x, y);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_EQ(first->Par1(), 0);
  EXPECT_EQ(first->Par2(), 1);
  for (int k = 2; k <= 4; ++k) {
    Point(c->GetItem(k), 0, c->GetItem(k)->Par2(), x, y);
    EXPECT_NEAR(y, c->GetItem(k)->Y(), 1e-12);
  }
  // Without lines the ends are natural.
  auto n = Read("0 0\n1 2 S\n2 1 S\n3 3 S\n");
  Point(n->GetItem(1), 2, 0, x, y);
  EXPECT_NEAR(y, 0, 1e-12);
  Point(n->GetItem(3), 2, 3, x, y);
  EXPECT_NEAR(y, 0, 1e-12);
  // The numerical projection onto a y(x) segment.
  auto s = Read("0 0\n1 1 S\n2 2 S\n");
  double xp, yp, sp;
  ASSERT_TRUE(s->GetItem(1)->ProjectPoint(0, 1, xp, yp, sp));
  EXPECT_NEAR(xp, 0.5, 1e-5);
  EXPECT_NEAR(yp, 0.5, 1e-5);
  // The parameter coordinate of an abscissa: the offset into the segment
  // after the coordinate at its start.
  EXPECT_NEAR(s->GetItem(2)->XtoArc(1.5), 1.5, 1e-5);
  EXPECT_NEAR(s->GetItem(1)->XtoArc(0.25), 0.25, 1e-5);
  auto l = Read("0 0\n2 0\n3 0\n");
  EXPECT_NEAR(l->GetItem(2)->XtoArc(2.5), 2.5, 1e-5);
  // Outside the segment's x range: the middle of the segment.
  TCurve* seg = s->GetItem(2);
  EXPECT_DOUBLE_EQ(seg->XtoArc(7), seg->Path() - (seg->Par2() - seg->Par1()) / 2);
}

TEST(Curve, Spline2AgreesWithGslAndProjects) {
  std::vector<double> X{0, 1, 3, 4, 3.5}, Y{0, 2, 1, 3, 5};
  std::string text;
  for (size_t i = 0; i < X.size(); ++i)
    text += std::to_string(X[i]) + " " + std::to_string(Y[i]) + (i ? " S2\n" : "\n");
  auto c = Read(text);
  // Natural cubic splines of x and y over the chord length.
  std::vector<double> t{0};
  for (size_t i = 1; i < X.size(); ++i) t.push_back(t.back() + std::hypot(X[i] - X[i - 1], Y[i] - Y[i - 1]));
  gsl_interp_accel* acc = gsl_interp_accel_alloc();
  gsl_spline* gx = gsl_spline_alloc(gsl_interp_cspline, X.size());
  gsl_spline* gy = gsl_spline_alloc(gsl_interp_cspline, X.size());
  gsl_spline_init(gx, t.data(), X.data(), X.size());
  gsl_spline_init(gy, t.data(), Y.data(), Y.size());
  for (int k = 1; k < c->Count(); ++k) {
    TCurve* seg = c->GetItem(k);
    EXPECT_NEAR(seg->Par1(), t[size_t(k) - 1], 1e-12);
    for (double s = seg->Par1(); s <= seg->Par2(); s += 0.05) {
      double x, y, dx, dy;
      Point(seg, 0, s, x, y);
      Point(seg, 1, s, dx, dy);
      EXPECT_NEAR(x, gsl_spline_eval(gx, s, acc), 1e-10);
      EXPECT_NEAR(y, gsl_spline_eval(gy, s, acc), 1e-10);
      EXPECT_NEAR(dx, gsl_spline_eval_deriv(gx, s, acc), 1e-9);
      EXPECT_NEAR(dy, gsl_spline_eval_deriv(gy, s, acc), 1e-9);
    }
    // The arc measured by chords is no shorter than the chord between the nodes.
    EXPECT_GE(seg->LocalLength, (seg->Par2() - seg->Par1()) * (1 - 1e-12));
    EXPECT_NEAR(seg->SEnd - seg->SStart, seg->LocalLength, 1e-12);
  }
  // The foot of the normal from a point.
  TCurve* seg = c->GetItem(2);
  double x, y, dx, dy;
  double sm = (seg->Par1() + seg->Par2()) / 2;
  Point(seg, 0, sm, x, y);
  Point(seg, 1, sm, dx, dy);
  double xp, yp, sp;
  ASSERT_TRUE(seg->ProjectPoint(x + 0.1 * dy, y - 0.1 * dx, xp, yp, sp));
  EXPECT_NEAR(sp, sm, 1e-9);
  EXPECT_NEAR(xp, x, 1e-9);
  // y(x) at a node abscissa.
  double param;
  EXPECT_NEAR(seg->DerivationByX(0, 3, param), 1, 1e-9);
  EXPECT_NEAR(param, seg->Par2(), 1e-6);
  gsl_spline_free(gx);
  gsl_spline_free(gy);
  gsl_interp_accel_free(acc);
}

TEST(Curve, BSplineRuns) {
  // Three nodes between smooth lines: the curve leaves the first node along
  // the first line, ends at the last node along the second line, and the two
  // segments join with equal first and second derivatives.
  auto c = Read("-2 0\n0 0\n1 2 B\n3 1 B\n3 -2\n");
  TCurve* b1 = c->GetItem(2);
  TCurve* b2 = c->GetItem(3);
  double x, y, x2, y2;
  Point(b1, 0, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  Point(b1, 1, 0, x, y);
  EXPECT_NEAR(x, 1, 1e-12);  // the unit direction of the first line
  EXPECT_NEAR(y, 0, 1e-12);
  Point(b2, 0, 1, x, y);
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  Point(b2, 1, 1, x, y);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, -1, 1e-12);
  for (int d = 0; d <= 2; ++d) {
    Point(b1, d, 1, x, y);
    Point(b2, d, 0, x2, y2);
    EXPECT_NEAR(x, x2, 1e-12) << d;
    EXPECT_NEAR(y, y2, 1e-12) << d;
  }
  EXPECT_EQ(b1->Par1(), 0);
  EXPECT_EQ(b1->Par2(), 1);
  EXPECT_NEAR(c->GetItem(4)->Path() - c->GetItem(1)->Path(), 2 + 3, 1e-12);
  EXPECT_NEAR(b1->xReal(), static_cast<TBSpline*>(b1)->xr, 0);
  EXPECT_EQ(c->GetItem(0)->xReal(), -2);

  // Four or more nodes: the uniform basis; the ends are the first and last node.
  auto m = Read("0 0\n1 1 B\n2 0 B\n3 1 B\n4 0 B\n");
  Point(m->GetItem(1), 0, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-12);
  Point(m->GetItem(4), 0, 1, x, y);
  EXPECT_NEAR(x, 4, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  for (int k = 1; k < 4; ++k)
    for (int d = 0; d <= 1; ++d) {
      Point(m->GetItem(k), d, 1, x, y);
      Point(m->GetItem(k + 1), d, 0, x2, y2);
      EXPECT_NEAR(x, x2, 1e-12);
      EXPECT_NEAR(y, y2, 1e-12);
    }

  // A run of one B-spline segment is a parametric spline segment.
  auto one = Read("0 0\n3 4 B\n");
  auto two = Read("0 0\n3 4 S2\n");
  Point(one->GetItem(1), 0, 2.5, x, y);
  Point(two->GetItem(1), 0, 2.5, x2, y2);
  EXPECT_NEAR(x, x2, 1e-12);
  EXPECT_NEAR(y, y2, 1e-12);
  EXPECT_NEAR(one->GetItem(1)->Par2(), 5, 1e-12);
}
