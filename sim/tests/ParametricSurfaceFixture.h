// A parametric surface of the contact tests: its point r(p1, p2) as three
// expression texts over parameter ranges with their point counts, its
// bounding spheres made and its picture taken as the simulation's.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"

namespace zq::sim::testing {

inline std::unique_ptr<graphics::TSingleParSf> MakeParametricSurface(bool Reverse, const std::string& X,
                                                                     const std::string& Y, const std::string& Z,
                                                                     double P1Min, double P1Max, int N1, double P2Min,
                                                                     double P2Max, int N2) {
  auto s = std::make_unique<graphics::TSingleParSf>(nullptr);
  auto& r = std::get<graphics::IParRec>(s->lGE->inpelem);
  r.r = {X, Y, Z};
  r.p1min = P1Min, r.p1max = P1Max, r.np1 = N1;
  r.p2min = P2Min, r.p2max = P2Max, r.np2 = N2;
  s->ReverseNormal = Reverse;
  s->GetSphereArray();
  s->SimGE = s->GE();
  return s;
}

}  // namespace zq::sim::testing
