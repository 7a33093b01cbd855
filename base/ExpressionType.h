#pragma once
// The kind of expression a parameter value holds. The ordinals are stored
// and compared; the expression edit box shows the kind as a glyph.

#include <cstdint>
#include <vector>

namespace zq::base {

enum TExpressionType : int {
  etConstant = 0,
  etTimeFunction = 1,
  etBFrcExpression = 2,
  etParGoExpression = 3,
  etCurveExpression = 4,
  etNumeric = 5,
  etAdvancedConst = 6,
  etBrakeCoef = 7,
  etResistance = 8,
  etGeneralExpression = 9,
  etAllTypeExpression = 10,
  etExprNoType = 11,
  etExprError = 12
};

using TExpressionTypeArray = std::vector<TExpressionType>;

// A plane coordinate of the edit controls.
struct TZQCoord {
  double x = 0, y = 0;
};

}  // namespace zq::base
