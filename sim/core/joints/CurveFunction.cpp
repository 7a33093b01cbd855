/*
 * Wraps a model curve in a callable that holds just the curve's pointer, so the curve must outlive
 * each copy.
 */
#include "sim/core/joints/CurveFunction.h"

#include "model/elements/SpaceCurve.h"

namespace zq::sim {

TSimCutPointCurve::TCurveFunc CurveFunctionOf(const model::TZQCurve* Curve) {
  if (!Curve) return {};
  return [Curve](double P, bool First, bool Second, numerics::TVector3& r, numerics::TVector3& dr,
                 numerics::TVector3& ddr) { Curve->GetCurvePointsAndDerivs(P, First, Second, r, dr, ddr); };
}

}  // namespace zq::sim
