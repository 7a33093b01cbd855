#include "model/bodies/Body.h"

#include <cmath>

#include "expr/Parser.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

TBody* Base0Body = nullptr;

double TBody::GetNumericInertia(int Index) const {
  if (Index < 0 || Index > 9) return 0;
  double value;
  if (TryTextToFloat(Inertia[size_t(Index)], value)) return value;
  expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
  expr::TEvaluatorList list;
  try {
    list.AddFormula(Inertia[size_t(Index)]);
  } catch (const Exception&) {
    expr::GlobalParser->Clear();
    return 0;
  }
  expr::GlobalParser->Clear();
  return list.GetEvaluate(0);
}

numerics::TVector3 TBody::PointToSC0(const numerics::TVector3& Point) const {
  return Position.add(Orientation.mul(Point));
}

numerics::TVector3 TBody::Point0ToSC0(const numerics::TVector3& Point) const {
  return Position0.add(Orientation0.mul(Point));
}

numerics::TVector3 TBody::PointToSC1(const numerics::TVector3& Point) const {
  return Orientation.T_mul(Point.sub(Position));
}

void TZQ3dOrientedPoint::SetAxis(int Index, int Axis) {
  if (Index < 1 || Index > 3) return;
  Axes[size_t(Index - 1)] = Axis;
  RebuildOrientation();
}

void TZQ3dOrientedPoint::SetAngle(int Index, double Degrees) {
  if (Index < 1 || Index > 3) return;
  Angles[size_t(Index - 1)] = Degrees;
  RebuildOrientation();
}

void TZQ3dOrientedPoint::RebuildOrientation() {
  numerics::TMatrix3 O(1.0);
  for (size_t i = 0; i < 3; ++i)
    if (Angles[i] != 0) numerics::ApplyElementaryRotation(Angles[i] * M_PI / 180, Axes[i], O, true);
  Orientation = O;
}

}  // namespace zq::model
