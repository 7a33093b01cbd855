#pragma once
// The geometry of the survey-station curves (TZQCurveArcIntegration and
// TZQCurveMinimalCurvatureMethod, declared in CurveData.h).
//
// A station has an arc length s along the path, an inclination I and an
// azimuth A. The direction of inclination I and azimuth A (radians) is
//   t(I, A) = (sin I sin phi, sin I cos phi, -cos I),  phi = A - 90 deg,
// that is (-sin I cos A, sin I sin A, -cos I): inclination 0 points along
// -z, azimuth 0 along -x, azimuth 90 deg along +y.
//
// The path parameter P runs from 0 to 1 over the arc lengths s(0) .. s(n-1);
// S = s(n-1) - s(0). Inside a segment of length L from station k, the point
// of parameter P lies at the distance u = s(0) + P S - s(k) from station k.
//
//   - Interpolated angles (TZQCurveArcIntegration): I and phi vary linearly
//     with u; the displacement is the exact integral of t(I(v), phi(v)) for
//     v from 0 to u. The azimuth turns the shorter way: an azimuth change of
//     more than 180 degrees is taken as the change less 360 degrees (350 to
//     10 degrees turns through +20 degrees), for the position and its
//     derivatives alike, at every point of the segment.
//   - Minimum curvature (TZQCurveMinimalCurvatureMethod): the circular arc
//     of radius L / beta (beta the angle between the stations' directions)
//     that leaves station k along its direction and reaches station k + 1
//     along that station's direction; a straight line for parallel
//     directions.
//
// Copies (ElAssign of a station curve):
//   - from a station curve: its points (a minimum-curvature source copied
//     into minimum-curvature data gives the points as the source's numbers);
//   - from plain B-spline or cubic-spline point data: stations sampled from
//     the source's n points at P = i/(n-1): the chord lengths as arc
//     lengths, the inclination arccos(-d_z/|d|) and the azimuth
//     atan2(d_y, -d_x) (in [0, 360) degrees) of the source's tangent d, so
//     that the station direction t(I, A) is the source's tangent direction;
//   - from anything else: nothing changes.
// Plain point data that copy a station curve get one point per station
// position (TZQCurve3DPoints::ElAssign).

#include "model/elements/CurveData.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

// t(I, A) of angles in radians.
numerics::TVector3 StationDirection(double Inclination, double Azimuth);

// Inclination and azimuth (degrees; azimuth in [0, 360)) of a direction d,
// inverse of StationDirection; (0, 0) for the zero vector.
void DirectionToIncAzi(const numerics::TVector3& d, double& Inclination, double& Azimuth);

// One segment between two stations (angles in radians): its length L, the
// rate S of the arc length with respect to the path parameter, and the
// distance u from the first station. The functions give the displacement D
// from the first station and its first and second derivatives with respect
// to the path parameter (dD = t S, ddD = dt/du S^2). Absent outputs (null)
// are not computed.
struct TStationSegment {
  double I0 = 0, A0 = 0;  // first station
  double I1 = 0, A1 = 0;  // second station
  double L = 0;           // segment length (> 0)
  double S = 0;           // total arc length of the path (> 0)
};
void ArcIntegrationDisplacement(const TStationSegment& Seg, double u, numerics::TVector3* D, numerics::TVector3* dD,
                                numerics::TVector3* ddD);
void MinimalCurvatureDisplacement(const TStationSegment& Seg, double u, numerics::TVector3* D,
                                  numerics::TVector3* dD, numerics::TVector3* ddD);

}  // namespace zq::model
