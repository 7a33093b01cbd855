#pragma once
// The regular height grid of a graphic element's mesh: the faces that face
// up or down (|n_z| > 0.001) seen as a function z(x, y), sampled on a
// rectangular grid of (nx + 1) x (ny + 1) nodes with 50 <= nx, ny <= 500.
// Each node holds the highest face above it, or -1e10 where no face lies.
// The grid serves the Z-surface contacts as a cheap height function.

#include "graphics/GraphicElement.h"
#include "numerics/DyxOArr.h"

namespace zq::graphics {

// The value of a grid node that no face covers.
constexpr float NoRegularZ = -1e10f;

// Fills the grid for Element, every vertex coordinate multiplied by Scale.
// Only POLYGON, BAR, ELLIPSOID, CYLINDER, ZPARAMETRICAL and ASC elements get
// a grid; for other kinds the steps and extents get their start values
// (steps and minima 1e6, maxima -1e6) and the rest stays untouched. When no
// face takes part, or the faces have no extent in x or y, the grid is 2 x 2
// nodes of -1e10 over -1..1 in both directions with steps 2.
void BuildRegularZGrid(const TGraphicElement& Element, double Scale, double& XStep, double& YStep, double& XMin,
                       double& XMax, double& YMin, double& YMax, double& DeltaX, double& DeltaY,
                       numerics::TArrayOfSingleArray& RegularZ);

}  // namespace zq::graphics
