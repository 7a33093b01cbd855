#pragma once
// The plane-curve unit: nodes and segment kinds, continua and their text.
// Other folders hold classes of the same names (the graphic primitive
// zq::graphics::TCircle, for one); the plane-curve classes are reachable both
// as zq::curves::TCircle and, by their unit name, as
// zq::curves::Geometry::TCircle.

#include "curves/Continuum.h"
#include "curves/Curve.h"
#include "curves/CurveKinds.h"

namespace zq::curves::Geometry {

using zq::curves::CurveClassOf;
using zq::curves::CurveTypeName;
using zq::curves::CurveTypeOf;
using zq::curves::RCustomContinuum;
using zq::curves::RTCurve;
using zq::curves::TBSpline;
using zq::curves::TCircle;
using zq::curves::TContinuumExtrapolationMode;
using zq::curves::TCurve;
using zq::curves::TCurveClass;
using zq::curves::TCurveSet;
using zq::curves::TCurveType;
using zq::curves::TCustomContinuum;
using zq::curves::TLine;
using zq::curves::TSpline1;
using zq::curves::TSpline2;

}  // namespace zq::curves::Geometry
