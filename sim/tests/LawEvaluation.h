#pragma once
// One evaluation of a scalar force law, its outputs preset to 7 so that an
// output the law leaves alone shows.

#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim::testing {

struct TLawOut {
  double F = 0, dx = 0, dv = 0;
};

inline TLawOut Eval(TBasicScalarForce& Law, double x, double v, double t = 0) {
  TLawOut o{7, 7, 7};
  Law.compute(x, v, t, o.F, o.dx, o.dv);
  return o;
}

}  // namespace zq::sim::testing
