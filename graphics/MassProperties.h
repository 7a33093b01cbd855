#pragma once
// Mass properties of meshes: the integrals of one polygon face as part of a
// closed solid (divergence theorem), of a thin shell or of a wire frame.

#include <cstddef>
#include <cstdint>

#include "numerics/VecMat3D.h"

namespace zq::graphics {

// Integration modes: 3 volume, 2 surface, 1 wire.
enum TIntegrationMode : int { imWire = 1, imSurface = 2, imVolume = 3 };

// Adds the integrals of one face. The face has |n| vertices: Vertices[Index[i]
// - 1] for a 1-based index list, else |n| consecutive entries from Vertices
// (VertexCount bounds both; entries outside are skipped). Measure gets the
// volume, area or length share, First (when given) the first moments
// (integral of x, y, z) and Second (when given) the inertia-like tensor
// (diagonal y^2 + z^2 ..., off-diagonal -xy ...). For volume the shares of
// the faces of a closed mesh whose vertices turn counter-clockwise seen from
// outside sum to the integrals of the enclosed solid. The sign of n
// multiplies the results except for the exact triangle and quadrilateral
// shell formulas. Returns this face's measure.
double AddFaceIntegrals(int n, const numerics::TVector3* Vertices, size_t VertexCount, const int32_t* Index,
                        const numerics::TVector3& Normal, int Mode, double& Measure, numerics::TVector3* First,
                        numerics::TMatrix3* Second);

}  // namespace zq::graphics
