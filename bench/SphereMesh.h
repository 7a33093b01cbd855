// A closed unit sphere of about 2 n^2 triangles from the parametric builder.
#pragma once

#include <memory>
#include <numbers>
#include <variant>

#include "graphics/GraphicElement.h"

namespace zq::bench {

inline std::unique_ptr<graphics::TGraphicElement> ParametricSphere(int n) {
  auto E = std::make_unique<graphics::TGraphicElement>();
  E->SetGrElementType(graphics::TGrElementKind::PARAMETRICAL);
  auto& p = std::get<graphics::IParRec>(E->inpelem);
  p.r = {"cos(p1)*cos(p2)", "cos(p1)*sin(p2)", "sin(p1)"};
  p.p1min = -std::numbers::pi / 2;
  p.p1max = std::numbers::pi / 2;
  p.p2min = 0;
  p.p2max = 2 * std::numbers::pi;
  p.np1 = n;
  p.np2 = n;
  p.triangl = 1;
  E->GetDataGraphElem(true);
  return E;
}

}  // namespace zq::bench
