#pragma once
// The graphic element: one drawable primitive of a graphic object (bar,
// ellipsoid, cylinder, polygon set, imported mesh ...) with its built mesh.
//
// The mesh (DsplRec) holds the placed vertices and the faces; faces refer to
// vertices by 1-based index, and faces themselves are numbered from 1 in every
// operation. An element also carries a regular grid of surface heights
// (TContRegularZSurfaceData) through which it serves as a Z-surface of
// contacts.
//
// This holds the element's kind, its mesh and its height grid, the face
// normal and the point-in-face test that the grid builder needs.

#include <cstdint>
#include <memory>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

namespace zq::graphics {

// The kinds of graphic element (GrElementType), named by their record words.
struct TGrElementKind {
  enum : int {
    POLYGON = 0,
    ELLIPSE = 1,
    BAR = 2,
    SPRING = 3,
    ELLIPSOID = 4,
    CYLINDER = 5,
    PARAMETRICAL = 6,
    PROFILED = 7,
    ZPARAMETRICAL = 8,
    SPRING3D = 9,
    LINK = 10,
    PLATE = 11,
    GO = 12,
    ASC = 13
  };
};

enum TPolyOption : int { poTesselator = 0, poNonConvex = 1 };
using TPolyOptions = TSet<TPolyOption>;

// One face of a mesh.
struct DpolyRec {
  // 0: an outline drawn as an open polyline; otherwise a filled face.
  int32_t seite = 0;
  // Unit face normal; zero when the face has no non-degenerate corner.
  numerics::TVector3 normvect{};
  bool neg_norm = false;
  bool cntrclockwise = false;
  bool degenerate = false;
  int32_t tag = 0;
  numerics::TVector3 geocentr{};
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  // d_apntp holds d_npntp 1-based vertex indices in drawing order; an entry
  // 0 is skipped.
  int32_t d_npntp = 0;
  numerics::TIntArray d_apntp;
  numerics::TIntArray NormIndxs;
  numerics::TIntArray CondensedNormIndxs;
  uint32_t EdgeCallList = 0;
  TPolyOptions PolyOptions;
  double TexCoordX1 = 0, TexCoordY1 = 0, TexCoordX2 = 0, TexCoordY2 = 0;
  double TexCoordX3 = 0, TexCoordY3 = 0, TexCoordX4 = 0, TexCoordY4 = 0;
};

// The mesh of an element.
struct DsplRec {
  int32_t npnt = 0;
  std::vector<numerics::TVector3> apnt;  // vertex i (1-based) is apnt[i - 1]
  int32_t npoly = 0;
  std::vector<DpolyRec> apoly;  // face i (1-based) is apoly[i - 1]
  int32_t cNormals = 0;
  std::vector<numerics::TVector3> Normals;
  numerics::TVector3 GabCenter{};
  numerics::TVector3 Gabarites{};
  numerics::TVector3 GEcenter{};
  numerics::TMatrix3 GEorient{};

  // The number of faces and vertices that are really there.
  int FaceCount() const;
  int VertexCount() const;
  // Face Index (1-based); null outside 1..FaceCount.
  const DpolyRec* Face(int Index) const;
  // The vertex of a face entry (its absolute value); null for an entry 0 or
  // one beyond the vertices.
  const numerics::TVector3* EntryVertex(int32_t Entry) const;
};

// The regular grid of surface heights of an element: fRegularZ[i][j] is the
// height at (fXMin + i*fXStep, fYMin + j*fYStep); -1e10 where no face lies.
class TContRegularZSurfaceData {
 public:
  // The grid holds valid data.
  bool Calculated() const { return fCalculated; }
  // The number of rows (along x), and the length of the first row (-1 when
  // there are no rows).
  int RowCount() const { return int(fRegularZ.size()); }
  int ColCount() const { return RowCount() <= 0 ? -1 : int(fRegularZ[0].size()); }

  bool fCalculated = false;
  int32_t fRowCount = -1;
  int32_t fColCount = -1;
  double fXStep = 0;
  double fYStep = 0;
  double fXMin = 0;
  double fXMax = 0;
  double fYMin = 0;
  double fYMax = 0;
  double fDeltaX = 0;
  double fDeltaY = 0;
  numerics::TArrayOfSingleArray fRegularZ;
};

class TGraphicElement : public TObject {
  ZQ_CLASS(TGraphicElement, TObject)
 public:
  TGraphicElement() = default;

  int GrElementType() const { return fGrElementType; }

  // The unit normal of face aPolyIndex (1-based) from the vertices as they
  // are: (B - A) x (C - B) for the first cyclic triple of entries whose cross
  // product is longer than 1e-10, divided by its length. Zero for a face of
  // fewer than 3 entries, when every triple is degenerate, for a face index
  // outside the mesh and without a mesh.
  numerics::TVector3 GetNormalToFace(int aPolyIndex) const;

  // Builds the height grid from the mesh and marks it calculated. Elements
  // without an owner use the scale 1.
  void CalculateRegularZSurfaceData();

  // The kind (TGrElementKind); -1 when none is set.
  int32_t fGrElementType = -1;
  // The built mesh; null before the first build.
  std::unique_ptr<DsplRec> datelem;
  TContRegularZSurfaceData ContRegularZSurfaceData;
};

// Whether (x, y) lies in the XY projection of face FaceIndex (1-based) of
// Mesh with its vertices multiplied by Scale, boundary included. The face's
// turning sense is that of its first two edges in the XY plane (of its signed
// area when these lie on one line); the point must lie on no edge's outer
// side. False for a face of fewer than 3 valid entries or a face index
// outside the mesh.
bool PointInFaceProjection(double x, double y, const DsplRec& Mesh, int FaceIndex, double Scale);
// The same test on a face's n vertices already scaled, (X[k], Y[k]).
bool PointInFaceXYVertices(double x, double y, const double* X, const double* Y, int n);

}  // namespace zq::graphics
