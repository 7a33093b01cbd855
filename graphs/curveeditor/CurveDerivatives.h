#pragma once
// The derivative and curvature graphs of the curve editor's tools menu, as
// point lists: 2001 points of one plane curve.
//
//   kind 1: dy/dx over x from the first to the last node's X for a function
//           curve; else (dy/ds)/(dx/ds) over the arc coordinate s from the
//           first to the last node (0 where dx/ds is 0);
//   kind 2: d²y/dx² over x;
//   kind 3: the curvature by arc coordinate, over x(s) for a function curve
//           and over s otherwise;
//   kind 4: the smoothed curvature: s runs from the first node's arc
//           coordinate to the summed arc length L; for a function curve the
//           curvature of the circle fitted over 10 points within an
//           interval of 1 around x(s), over x(s); otherwise that of the
//           circle fitted over 25 points within 25 steps of s, over s.

#include <vector>

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::graphs {

constexpr int DerivativePointCount = 2001;

// False (no points) for a curve of fewer than two nodes or another kind.
bool CurveDerivativePoints(curves::TCustomContinuum& C, int Kind, bool FunctionOnly, std::vector<double>& X,
                           std::vector<double>& Y);

}  // namespace zq::graphs
