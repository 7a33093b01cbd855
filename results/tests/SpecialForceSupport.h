#pragma once
// A special force of a kind between bodies A and B of a test model.

#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"

namespace zq::results::testing {

inline model::TSpecialFrc* AddSpecialForce(model::TZQMBSObject& Model, model::TBody* A, model::TBody* B, int Kind,
                                           const char* Name) {
  auto* f = new model::TSpecialFrc(&Model);
  f->SetName(Name);
  f->SetBody1(A);
  f->SetBody2(B);
  f->SetElementType(Kind);
  Model.SFrcList.Add(f);
  return f;
}

}  // namespace zq::results::testing
