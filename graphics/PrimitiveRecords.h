#pragma once
// Geometry that belongs to the input records of the graphic primitives: the
// axis curve of a profiled element and its end frame, the profiles that
// links and plates are drawn with, the numeric values of a plate, texture
// corners of mesh faces, the point-in-face test of Z-surfaces and the
// extent of ASC meshes.
//
// Expressions are evaluated with the identifiers of the element's owner
// model (none without an element or owner); an empty text gives 0.

#include <functional>
#include <memory>

#include "curves/Continuum.h"
#include "graphics/GraphicElement.h"
#include "numerics/VecMat3D.h"

namespace zq::graphics {

// TexCoordX1..X4 (Y1..Y4) for aIndex 1 to 4; 0 for any other index.
double GetTexCoordXByIndex(const DpolyRec& Face, int aIndex);
double GetTexCoordYByIndex(const DpolyRec& Face, int aIndex);
inline int GetVertexCountOgreStyle(const DsplRec&) { return 0; }
inline int GetVertexCountOgreStyle2(const DsplRec&) { return 0; }

// The curves that the axis of a profiled element may follow: the user axis
// curve (atUser, x and z of the plane curve) and a model curve (atCurve3D:
// its point and first and second derivative at a length S, and its total
// length; unset when the element refers to no curve).
struct TAxisCurves {
  curves::TCustomContinuum* AxisPlot = nullptr;
  std::function<void(double S, numerics::TVector3& Point, numerics::TVector3& D1, numerics::TVector3& D2)> Curve;
  double CurveLength = 0;
};

// The axis point (aDerivativeIndex 0) or its first or second derivative at
// S; y starts at 0, and another derivative index leaves x and z as they
// are. index is the point of an at3DPoints axis.
void GetAxisData(const IprfRec& Rec, int aDerivativeIndex, double S, double& x, double& y, double& z,
                 const TGraphicElement* aGE, int index, const TAxisCurves& Curves = {});
// The parameter range of the axis.
double GetAxisMinParam(const IprfRec& Rec, const TAxisCurves& Curves = {});
double GetAxisMaxParam(const IprfRec& Rec, const TAxisCurves& Curves = {});
// The axis point at S and the axis frame: columns t (unit tangent), n (the
// second derivative freed of its part along t, (0, 1, 0) when it is shorter
// than 0.01) and b = t x n.
void GetEndPositionOrientation(const IprfRec& Rec, double S, numerics::TVector3& aPosition,
                               numerics::TMatrix3& aOrientation, const TGraphicElement* aGE,
                               const TAxisCurves& Curves = {});

// A profiled element made by a link or a plate: its record and the closed
// profile curve it is swept with.
struct TGeneratedProfile {
  IprfRec Rec;
  std::unique_ptr<curves::TCustomContinuum> Plot;
};

// End point 1 or 2 of a link, evaluated.
numerics::TVector3 LinkPoint(const ILinkRec& Rec, const TGraphicElement* aGE, int aPointIndex);
// Point 2 minus point 1.
numerics::TVector3 LinkDirection(const ILinkRec& Rec, const TGraphicElement* aGE);
// Columns d x e, d and e, d the unit direction and e the unit x^ x d (d x y^
// when that is shorter than 0.1); for LocationPlane 3 turned on the right by
// a right angle about the second axis.
numerics::TMatrix3 LinkA01Matrix(const ILinkRec& Rec, const TGraphicElement* aGE);
// The link drawn as a slot of length L, width W and end radius R.
std::unique_ptr<TGeneratedProfile> GenerateLinkProfile(double L, double W, double R);
std::unique_ptr<TGeneratedProfile> GenerateLinkProfile(const ILinkRec& Rec, const TGraphicElement* aGE);

// The numeric values of a plate.
struct TPlateValues {
  numerics::TVector3 NumPoints[3]{};
  double NumRadius = 0, NumWidth = 0;
  numerics::TVector3 Num_dR1{}, Num_dR2{}, Num_dR3{};
  double Alpha = 0, Beta = 0;  // radians
  numerics::TMatrix3 A01{};
};
// Evaluates the corners, radius and width; side vectors, angles, frame and
// the second side in that frame. Three corners on a line keep the previous
// angles, frame and second side.
void RefreshPlateValues(const IPlateRec& Rec, const TGraphicElement* aGE, TPlateValues& V);
// The triangle of the three corners with corners rounded by the radius,
// as thick as the width.
std::unique_ptr<TGeneratedProfile> GeneratePlateProfile(const TPlateValues& V);

// (x, y) lies inside or on the border of the XY projection of mesh face
// Face (1-based; vertices scaled by Scale).
bool PointInFaceXY(double x, double y, const DsplRec& Mesh, int Face, double Scale);

// The extents of the vertices along x, y, z and the largest distance of a
// vertex from the z axis; zero for a mesh without vertices.
numerics::TVector3 GetASCMeshExtent(const IASCRec& Rec, double& Radius);
// Scales the coordinate Index (0 to 2) of every vertex so that the extent
// becomes Value, or (Index 3) x and y so that the radius becomes Value;
// nothing when that extent or radius is 0.
void SetASCMeshExtent(IASCRec& Rec, int Index, double Value);

}  // namespace zq::graphics
