#pragma once
// Elementary transformations of a generalized joint: a constant translation
// by three coordinate expressions (kind 0), a rotation about an axis given by
// a time function of the angle (kind 4), a constant rotation about an axis by
// an angle in degrees (kind 5). Only what the symbolic positions build is
// here.

#include <array>
#include <memory>
#include <string>

#include "model/elements/BasicElement.h"
#include "model/elements/TimeFunctions.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

enum : int { etTranslationConst = 0, etRotationTimeFunction = 4, etRotationConst = 5 };

// The data of a constant translation: three coordinate expressions.
class TETtc {
 public:
  // Index 1..3.
  void SetEVector(int Index, const std::string& Text) { Coordinates[size_t(Index - 1)] = Text; }
  std::array<std::string, 3> Coordinates;
};

class TET : public TBasicElement {
  ZQ_RW_CLASS(TET, TBasicElement)
 public:
  explicit TET(TObject* Owner);
  ~TET() override;

  int ETType() const { return fETType; }
  // Replaces the kind-specific data: a translation, a time function of the
  // expression kind, or a constant rotation.
  void SetETType(int Kind);

  std::unique_ptr<TETtc> Translation;           // kind 0
  std::unique_ptr<TTimeFunction> TimeFunction;  // kind 4
  numerics::TVector3 Axis{1.0, 0.0, 0.0};       // kinds 4, 5
  double Angle = 0;                             // kind 5, degrees

 private:
  int fETType = -1;
};

}  // namespace zq::model
