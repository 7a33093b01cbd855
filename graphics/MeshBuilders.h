#pragma once
// The mesh builders of the element kinds and the shading helpers of
// imported triangle meshes.
//
// Each builder fills the mesh's faces (and vertex normals) and the local
// vertex array in element axes and model units; the rebuild then places the
// mesh (PlaceMesh). Builders that compile formulas use the process's single
// expression parser and must not run concurrently.

#include <vector>

#include "graphics/GraphicElement.h"

namespace zq::graphics {

bool BuildPolygon(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildEllipse(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildSpring(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildASC(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildParametric(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildZParametric(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildBar(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildEllipsoid(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildCylinder(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildSpring3D(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);

// Clears the global parser (made when there is none) when a build starts
// and however it leaves.
struct TParserUse {
  TParserUse();
  ~TParserUse();
  TParserUse(const TParserUse&) = delete;
  TParserUse& operator=(const TParserUse&) = delete;
};

// The parametric grid of Rec (counts corrected in Rec) into Mesh and Local.
bool BuildParametricGrid(TGraphicElement& E, IParRec& Rec, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);

// A triangle of 0-based vertex indices.
struct TTriangle0 {
  int32_t v[3];
};

// Corner normals of a triangle mesh smoothed across edges whose faces meet
// at less than CreaseAngle degrees; Corner[3*i + j] is corner j of triangle
// i. Corners of non-manifold vertices get their face normal.
void ComputeASCNormals(const std::vector<numerics::TVector3>& Vertices, const std::vector<TTriangle0>& Triangles,
                       double CreaseAngle, std::vector<numerics::TVector3>& Corner);

// The feature edges of a triangle mesh (faces meeting at more than
// CreaseAngle degrees), joined into chains of vertex indices; the edges are
// recorded in the order they are met. Linear in the mesh size.
std::vector<std::vector<int32_t>> ComputeASCEdgeChains(const std::vector<numerics::TVector3>& Vertices,
                                                       const std::vector<TTriangle0>& Triangles, double CreaseAngle);

}  // namespace zq::graphics
