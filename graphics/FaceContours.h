// The contours of a tessellated face.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/GraphicElement.h"

namespace zq::graphics {

// A tessellated face's entries are (start, count) pairs of its contours over
// consecutive vertices, a negative count walking back. For each contour that
// lies inside the mesh, Contour() is called at its start, then Vertex(v) with
// each of its vertices in walking order; contours reaching past the vertices
// are passed over.
template <class ContourStart, class VisitVertex>
void WalkFaceContours(const DsplRec& Mesh, const DpolyRec& Face, ContourStart&& Contour, VisitVertex&& Vertex) {
  const int pieces = std::min(Face.d_npntp, int(Face.d_apntp.size() / 2));
  for (int j = 0; j < pieces; ++j) {
    const int64_t start = Face.d_apntp[size_t(2 * j)], count = Face.d_apntp[size_t(2 * j + 1)];
    const int64_t n = count < 0 ? -count : count;
    if (start < 0 || start + n > Mesh.VertexCount()) continue;
    Contour();
    for (int64_t k = 0; k < n; ++k) Vertex(Mesh.apnt[size_t(count < 0 ? start + n - 1 - k : start + k)]);
  }
}

}  // namespace zq::graphics
