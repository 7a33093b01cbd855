#pragma once
// The five kinds of continuum segment:
//   TLine     straight segment; parameter: arc length;
//   TSpline1  cubic spline y(x); parameter: the abscissa;
//   TSpline2  parametric cubic spline; parameter: chord length over the run;
//   TBSpline  uniform cubic B-spline (the curve does not pass through its
//             inner nodes); parameter: 0..1 per segment;
//   TCircle   circular arc; parameter: arc length.
// Neighbouring segments of one kind joined at smooth nodes form a run that
// is prepared together; a smooth node between a run and a straight segment
// makes the run tangent to it. Preparation may move nodes: the end node of a
// fillet, the end node of a run of arcs followed by a tangent line, and the
// far node of that line when it lies inside the last circle.

#include "curves/Curve.h"

namespace zq::curves {

class TLine : public TCurve {
  ZQ_CURVE_CLASS(TLine, TCurve)
 public:
  TLine(double rx, double ry) : TCurve(rx, ry) {}
  TLine(const std::string& rx, const std::string& ry) : TCurve(rx, ry) {}
  TLine(CopyTag t, const TCurve& c) : TCurve(t, c) {}

  double DerivationByX(int Degree, double x, double& Param) override;
  int DrawPointCount(double PixelPerUnit) override { return 2; }
  double PrepareSegment() override;
  bool ProjectPoint(double x, double y, double& xp, double& yp, double& sp) override;
  std::string SpecialDescription() const override { return "L"; }
  bool GetDerivation(int degree, double s, double& xs, double& ys) override;

  // The segment from P1 to P2 over the parameters s1..s2: the point
  // (degree 0), its direction per unit parameter (degree 1), zero above.
  static void Evaluate(const TCurve* P1, const TCurve* P2, double s1, double s2, int degree, double s, double& xs,
                       double& ys);
  // The foot of the normal from (x, y) onto the segment P1-P2, when it lies
  // between the nodes (ends included); sp = s1 + its distance from P1.
  static bool ProjectOnto(const TCurve* P1, const TCurve* P2, double s1, double x, double y, double& xp, double& yp,
                          double& sp);

  // a*x + b*y + c = 0 through the two nodes.
  double a = 0;
  double b = 0;
  double c = 0;
};

class TSpline1 : public TCurve {
  ZQ_CURVE_CLASS(TSpline1, TCurve)
 public:
  TSpline1(double rx, double ry) : TCurve(rx, ry) {}
  TSpline1(const std::string& rx, const std::string& ry) : TCurve(rx, ry) {}
  TSpline1(CopyTag t, const TCurve& c) : TCurve(t, c) {}

  double DerivationByX(int Degree, double x, double& Param) override;
  int DrawPointCount(double PixelPerUnit) override { return 10; }
  double PrepareSegment() override;
  std::string SpecialDescription() const override { return "S"; }
  bool GetDerivation(int degree, double s, double& xs, double& ys) override;

  // y(x) = cfs[0] + cfs[1]*x + cfs[2]*x^2 + cfs[3]*x^3.
  double cfs[4] = {0, 0, 0, 0};
};

class TSpline2 : public TCurve {
  ZQ_CURVE_CLASS(TSpline2, TCurve)
 public:
  TSpline2(double rx, double ry) : TCurve(rx, ry) {}
  TSpline2(const std::string& rx, const std::string& ry) : TCurve(rx, ry) {}
  TSpline2(CopyTag t, const TCurve& c) : TCurve(t, c) {}

  double DerivationByX(int Degree, double X, double& Param) override;
  double PrepareSegment() override;
  bool ProjectPoint(double x, double y, double& xp, double& yp, double& sp) override;
  std::string SpecialDescription() const override { return "S2"; }
  bool GetDerivation(int degree, double s, double& xs, double& ys) override;

  // The real roots t (without DeltaS) of the feet of the normals from
  // (x, y) onto the segment's cubic, at most 5; returns their number.
  int FindFootParams(double x, double y, double* Values) const;

  // x(t), y(t) = cfs[0] + cfs[1]*t + cfs[2]*t^2 + cfs[3]*t^3, t = s - DeltaS.
  double cfsx[4] = {0, 0, 0, 0};
  double cfsy[4] = {0, 0, 0, 0};
  double DeltaS = 0;

 protected:
  // The cubics at t (no refresh).
  void EvaluateCubic(int degree, double t, double& xs, double& ys) const;
};

class TBSpline : public TSpline2 {
  ZQ_CURVE_CLASS(TBSpline, TSpline2)
 public:
  TBSpline(double rx, double ry) : TSpline2(rx, ry) {}
  TBSpline(const std::string& rx, const std::string& ry) : TSpline2(rx, ry) {}
  TBSpline(CopyTag t, const TCurve& c) : TSpline2(t, c) {}

  double getXReal() const override;
  double PrepareSegment() override;
  std::string SpecialDescription() const override { return "B"; }
  bool GetDerivation(int degree, double s, double& xs, double& ys) override;

  // The curve point at the end of the segment.
  double xr = 0;
  double yr = 0;
};

class TCircle : public TCurve {
  ZQ_CURVE_CLASS(TCircle, TCurve)
 public:
  TCircle(double rx, double ry) : TCurve(rx, ry) {}
  TCircle(const std::string& rx, const std::string& ry) : TCurve(rx, ry) {}
  TCircle(CopyTag t, const TCurve& c) : TCurve(t, c) {}

  double DerivationByX(int Degree, double x, double& Param) override;
  int DrawPointCount(double PixelPerUnit) override;
  void NodeMoved(TCurve* Node, double OldX, double OldY) override;
  double PrepareSegment() override;
  bool ProjectPoint(double x, double y, double& xp, double& yp, double& sp) override;
  std::string SpecialDescription() const override { return "C"; }
  bool GetDerivation(int degree, double s, double& xs, double& ys) override;

  // Polar angles of the start and end node about the centre; phi2 is
  // unwrapped to the turning side of phi1.
  double phi1 = 0;
  double phi2 = 0;
  bool ClockArrow = false;
  double xc = 0;
  double yc = 0;
  // 0: the arc degenerates to its chord.
  double Rad = 0;

  // Circle constructions (static on circle segments).
  static void ComputeArc(TCircle* Circle);
  double ArcAngle(double dy, double dx) const;
  static void FitTangentAt(double a, double b, TCircle* Circle, bool AtStart);
  static void FitArcBetweenLines(TCurve* Prev, TCurve* Next, TCircle* Circle);
  static void FitArcThroughThreeNodes(TCircle* A, TCircle* B);
  static void FitTangentToNextLine(TCircle* Circle, TCurve* Line);
  // Parameters over a chord of the given length (Rad 0).
  void SetChordSpan(double Length) {
    s1 = 0;
    s2 = Length;
    LocalLength = Length;
    SStart = 0;
    SEnd = Length;
  }

 protected:
  void StartInit() override;

 private:
  // The direction of travel at the start or end node.
  void TangentAt(bool AtEnd, double& tx, double& ty) const;
};

}  // namespace zq::curves
