#pragma once
// Whether a mesh is closed, asked where its size may be large (the
// orientation of a contact mesh).

namespace zq::graphics {

class TGraphicElement;

// Whether every edge of the element's mesh longer than 1e-6 has an edge of
// another face with the same end points, as IsClosed asks; the edges are
// paired through a map of their end points rounded to 1e-7, so the cost
// grows with the mesh's size times its logarithm.
bool EdgesPairUp(const TGraphicElement& Element);

}  // namespace zq::graphics
