#pragma once
// Penetrations of two segments of plane profiles in contact: the pairs of
// points, one on each segment, where the segments face each other along a
// common normal, with their segment parameters, the normal of the reference
// side and the depth along it.
//
// Each side has a query record. Points of a side are carried into the other
// side's frame as R*p + ShiftVect (R from pRotMatr, the identity when null);
// directions by R alone. The reference side (Direct of the first record) owns
// the normals; the other side's points end in the reference frame. A pair
// stays when the other side's point lies behind the reference point along
// the reference normal by at most MaxPenetration; without a normal array on
// the reference side every geometric pair stays.
//
// The computation is chosen by the kinds of the two segments:
//
//   pair of kinds        computed by
//   line   - line        none
//   line   - spline      the spline (tangent parallel to the line)
//   line   - circle      the circle (foot of the centre on the line)
//   spline - spline      the numerical method (5 x 5 Newton starts)
//   spline - circle      the spline (feet of the normals from the centre)
//   circle - circle      the circle (centre line; opposite points of full
//                        circles too)
//   any pair with a TSpline1 segment or a plain TCurve: none.
//
// TSpline2 and TBSpline count as splines. The caller owns the output arrays
// and sizes them for the largest count: 2 for spline-line, 5 for
// spline-circle, 1 for circle-line, 4 for circle-circle, N1*N2 for the
// numerical method.

#include "curves/Curve.h"
#include "numerics/Vector2.h"

namespace zq::curves {

struct TCurvePenetrationRec {
  // The segment of this side.
  TCurve* Curve = nullptr;
  // Read from the first record only: this side is the reference.
  bool Direct = false;
  // Outputs from entry 0: segment parameters, points, and (reference side)
  // unit normals; a null pNormals on the reference side switches the depth
  // test off.
  double* Arcs = nullptr;
  numerics::TVector2* Points = nullptr;
  numerics::TVector2* pNormals = nullptr;
  // This side's frame in the other side's frame.
  numerics::TVector2 ShiftVect{0.0, 0.0};
  const numerics::TMatrix2* pRotMatr = nullptr;
  // Read from the first record only: the largest accepted depth.
  double MaxPenetration = 0;

  // A point (direction) of this side in the other side's frame.
  numerics::TVector2 CarryPoint(const numerics::TVector2& p) const;
  numerics::TVector2 CarryDirection(const numerics::TVector2& d) const;
};

// The pairs of Rec1.Curve and Rec2.Curve; returns their number, written to
// both records' arrays from entry 0.
int Penetrations(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2);
// Rec1.Curve against a partner Rec2.Curve of the named kind.
int PenetrateWithSpline(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2);
int PenetrateWithCircle(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2);
int PenetrateWithLine(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2);
// Newton solves from N1 x N2 (each at most 10) start pairs spread inside
// both segments; pairs within a relative 0.001 of a stored pair on both
// sides are dropped.
int PenetrateWithCurveNumerically(int N1, int N2, TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2);
// Newton solve of parallel tangents with the joining vector normal to
// Rec2's segment, from (sa, sb); true when the solver succeeded.
bool SolvePenetration(TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2, double& sa, double& sb);
// Stores the pair (a, b) at entry Count, computing the points when
// CalcPoints, carries the other side's point into the reference frame, takes
// Normal (or the reference segment's normal) and keeps the pair (Count + 1)
// when it passes the depth test.
void AddPenetration(double a, double b, TCurvePenetrationRec& Rec1, TCurvePenetrationRec& Rec2, int& Count,
                    bool CalcPoints, const numerics::TVector2* Normal);

}  // namespace zq::curves
