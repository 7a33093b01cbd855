#pragma once
// Whether a mesh is closed, asked where its size may be large (the
// orientation of a contact mesh).

namespace zq::graphics {

class TGraphicElement;

// Whether every edge of the element's mesh longer than 1e-6 has an edge of
// another face with the same end points rounded to 1e-7 (IsClosed also
// takes end points within 1e-6 that round otherwise). The vertices are
// numbered by their rounded position through a hash table and the edges
// bucketed by those numbers, so the cost grows with the mesh's size; a
// vertex too far out to be rounded leaves its edges unpaired.
bool EdgesPairUp(const TGraphicElement& Element);

}  // namespace zq::graphics
