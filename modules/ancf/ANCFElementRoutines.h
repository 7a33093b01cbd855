#pragma once
// The small routines that the ANCF elements and their templates share: the
// cubic Hermite functions on 0..1 with their first and second derivatives,
// and element access to the node-block matrices (six coordinates a node:
// three translations, then three small rotations).

#include <array>

#include "numerics/VecMat6.h"

namespace zq::modules::ancf {

using numerics::TBlockMatrix6x6;
using numerics::TMatrix6x6;

// Order 0 gives the value, 1 the first and 2 the second derivative; any other
// order gives 0.
// H1 = 2x^3 - 3x^2 + 1 (value 1 at 0, slope 0 at both ends)
double HermiteH1(double x, int Order);
// H2 = 3x^2 - 2x^3 (value 1 at 1)
double HermiteH2(double x, int Order);
// H3 = x(x - 1)^2 (slope 1 at 0)
double HermiteH3(double x, int Order);
// H4 = x^2(x - 1) (slope 1 at 1)
double HermiteH4(double x, int Order);

// A 12 x 12 matrix held as 2 x 2 blocks of 6 x 6: rows and columns 1..6 in
// block [0], 7..12 in block [1].
using TMatrix12 = std::array<std::array<TMatrix6x6, 2>, 2>;

// Element (r, c), 1..12; ERangeError outside.
double GetMatrix12Element(const TMatrix12& M, int r, int c);
void SetMatrix12Element(TMatrix12& M, int r, int c, double Value);
// Element (r, c), 1-based, of the matrix a grid of blocks stands for;
// ERangeError outside the grid.
double GetBlockMatrixElement(const TBlockMatrix6x6& M, int r, int c);
void SetBlockMatrixElement(TBlockMatrix6x6& M, int r, int c, double Value);

}  // namespace zq::modules::ancf
