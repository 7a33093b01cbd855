#pragma once
// A complex number as two Doubles, the layout the typed arrays and the
// complex routines share.

namespace zq::numerics {

struct TComplex {
  double Re;
  double Im;
};
static_assert(sizeof(TComplex) == 16);

}  // namespace zq::numerics
