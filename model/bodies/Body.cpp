#include "model/bodies/Body.h"

#include "expr/Parser.h"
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
  return Position.add(Orientation.T_mul(Point));
}

}  // namespace zq::model
