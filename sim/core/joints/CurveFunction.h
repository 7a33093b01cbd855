#pragma once
// The point-curve cut joint takes its curve as a function of the parameter;
// this adapter gives it a space curve of the model: the curve's point and,
// as asked, its first and second derivatives (the curve's own placement
// applied), unchanged outputs without a curve.

#include "sim/core/joints/SimCutPointPoint.h"

namespace zq::model {
class TZQCurve;
}

namespace zq::sim {

// Null curve: an empty function (the joint then keeps its point at zero).
TSimCutPointCurve::TCurveFunc CurveFunctionOf(const model::TZQCurve* Curve);

}  // namespace zq::sim
