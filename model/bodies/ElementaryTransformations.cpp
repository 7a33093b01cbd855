#include "model/bodies/ElementaryTransformations.h"

namespace zq::model {

TET::TET(TObject* Owner) : TBasicElement(Owner) {}

TET::~TET() = default;

void TET::SetETType(int Kind) {
  fETType = Kind;
  Translation.reset();
  TimeFunction.reset();
  Angle = 0;
  if (Kind == etTranslationConst) {
    Translation = std::make_unique<TETtc>();
  } else if (Kind == etRotationTimeFunction) {
    TimeFunction = std::make_unique<TTimeFunction>(this);
    TimeFunction->SetTimeFunctionType(tfExpression);
  }
}

}  // namespace zq::model
