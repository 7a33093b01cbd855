#pragma once
// The surfaces of CAD faces: plane, sphere, cylinder, cone, torus and NURBS
// surface.
//
// Two maps serve each surface:
//   - GetParPoint(u, v), the drawing map in local coordinates, gives the grid
//     of GetSfArray;
//   - GetPointDerivative(u, v, du, dv), the geometric map, gives placed
//     points (du = dv = 0: A01 p + R) and true partial derivatives (rotated
//     only: A01 p). ProjectPoint inverts it: the point at the projected
//     parameters plus distance times the unit normal is the point projected.
// They are the same map for the sphere, the torus and the NURBS surface. The
// plane draws (u - UMax/2, v - VMax/2) / 10 but maps (u, v); the cylinder
// draws its height as v * Height but maps z = v; the cone maps slant length
// v (radius Radius - v sin Angle, height v cos Angle) and draws v in [0, 1]
// over its height.
//
// Normals (unit, of the geometric map): the plane's local z axis; outwards
// from the axis for the cylinder and cone, from the centre circle for the
// torus, from the centre for the sphere.

#include <memory>
#include <vector>

#include "curves/CurveParams.h"
#include "curves/NurbsParam.h"
#include "numerics/VecMat3D.h"

namespace zq::curves {

using TSurfaceGrid = std::vector<std::vector<numerics::TVector3>>;

class TCustomSurface : public T3DData {
 public:
  explicit TCustomSurface(TObject* aParent = nullptr) : T3DData(aParent) {}
  // The point (du = dv = 0) or the partial derivative of orders du in u and
  // dv in v, placed; the base gives the zero vector.
  virtual numerics::TVector3 GetPointDerivative(double u, double v, int du, int dv) const;
  // Nearest points of this surface (u1, v1) and another (u2, v2) and their
  // distance; false when the pair has no rule.
  virtual bool GetMinDistanceTo(const TCustomSurface& Other, double& u1, double& v1, double& u2, double& v2,
                                double& Distance) const;
  // The parameters and the signed distance along the normal of the point;
  // false when there are none (outputs then unset).
  virtual bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const;
  // The drawing grid; the base draws nothing.
  virtual void GetSfArray(TSurfaceGrid& Grid);
  // The drawing map (local); the base has no point (zero).
  virtual numerics::TVector3 GetParPoint(double u, double v) const;

  double UMin = 0, UMax = 1, VMin = 0, VMax = 1;
  int Nu = 20, Nv = 20;
};

// A surface placed by origin R and axes A01 (columns): placed = A01 p + R.
class TSfPlacementData : public TCustomSurface {
 public:
  explicit TSfPlacementData(TObject* aParent = nullptr) : TCustomSurface(aParent) {}
  int32_t GetDataCount() const override { return 12; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  numerics::TVector3 GetPointDerivative(double u, double v, int du, int dv) const override;
  void GetSfArray(TSurfaceGrid& Grid) override;
  // A01^T (P - R).
  numerics::TVector3 Local(const numerics::TVector3& P) const { return A01.T_mul(P.sub(R)); }

  numerics::TVector3 R = numerics::TVector3(0.0);
  numerics::TMatrix3 A01 = numerics::TMatrix3(1.0);

 protected:
  // The local vector of the geometric map or of its partial derivative.
  virtual numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const = 0;
};

class TPlane : public TSfPlacementData {
 public:
  explicit TPlane(TObject* aParent = nullptr);
  numerics::TVector3 GetParPoint(double u, double v) const override;
  bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const override;
  bool GetMinDistanceTo(const TCustomSurface& Other, double& u1, double& v1, double& u2, double& v2,
                        double& Distance) const override;

 protected:
  numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const override;
};

// u the latitude (-pi/2 to pi/2), v the longitude.
class TSphere : public TSfPlacementData {
 public:
  explicit TSphere(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 13; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  numerics::TVector3 GetParPoint(double u, double v) const override;
  bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const override;
  bool GetMinDistanceTo(const TCustomSurface& Other, double& u1, double& v1, double& u2, double& v2,
                        double& Distance) const override;
  double Radius = 0;

 protected:
  numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const override;
};

class TCylinder : public TSfPlacementData {
 public:
  explicit TCylinder(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 14; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  numerics::TVector3 GetParPoint(double u, double v) const override;
  // False when the local z lies outside 0 .. Height.
  bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const override;
  double Radius = 0, Height = 0;

 protected:
  numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const override;
};

// Radius at the base, Height along the axis and the half angle Angle; the
// radius shrinks by sin Angle per unit of slant length v.
class TCone : public TCylinder {
 public:
  explicit TCone(TObject* aParent = nullptr) : TCylinder(aParent) { ShortName = "Cone"; }
  int32_t GetDataCount() const override { return 15; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  numerics::TVector3 GetParPoint(double u, double v) const override;
  // False when the local z lies outside 0 .. Height; otherwise the outputs
  // are set and the answer tells whether the slant parameter lies within
  // 0 .. Height / cos Angle.
  bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const override;
  double Angle = 0;

 protected:
  numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const override;
};

// Radius the tube, Radius2 the centre circle; u around the axis, v around
// the tube.
class TTorus : public TSfPlacementData {
 public:
  explicit TTorus(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 14; }
  double GetDataValue(int32_t Index) const override;
  void SetDataValue(int32_t Index, double Value) override;
  numerics::TVector3 GetParPoint(double u, double v) const override;
  bool ProjectPoint(const numerics::TVector3& P, double& u, double& v, double& Distance) const override;
  double Radius = 0, Radius2 = 0;

 protected:
  numerics::TVector3 LocalDerivative(double u, double v, int du, int dv) const override;
};

// Rows of control points: row j (Curves[j]) holds the points and weights of
// the j-th v index, i = 0 .. Nu - 1. Not placed.
class TNurbsSurface : public TCustomSurface {
 public:
  explicit TNurbsSurface(TObject* aParent = nullptr);
  int32_t GetDataCount() const override { return 0; }
  double GetDataValue(int32_t) const override { return 0; }
  void SetDataValue(int32_t, double) override {}
  // Nv rows, Nu points a row, ranges within the knots, the two bases; only
  // with knots in u, and only when the knots and rows fit (Initialised).
  void Init() override;
  // The point at knot parameters (u, v); zero when not initialised.
  numerics::TVector3 GetParPoint(double u, double v) const override;
  // The point and its partials up to second order in all (du + dv <= 2).
  numerics::TVector3 GetPointDerivative(double u, double v, int du, int dv) const override;
  // Nu rows of Nv points over the ranges; nothing when not initialised.
  void GetSfArray(TSurfaceGrid& Grid) override;
  // A new row holding the values of a parameter list.
  TNurbsParam& AddRow(const std::vector<double>& Values);
  bool Initialised() const { return fInitialised; }

  TNurbsParam NurbsHelperU, NurbsHelperV;
  std::vector<std::unique_ptr<TNurbsParam>> Curves;
  std::vector<double> KnotVectorU, KnotVectorV;
  bool ClosedU = false, ClosedV = false, PeriodicU = false, PeriodicV = false;
  int DegreeU = 0, DegreeV = 0;

 private:
  bool fInitialised = false;
  // Parameter with the end margin of an open direction.
  static double Margin(double x, double lo, double hi, bool Periodic);
};

// The surface of a face kind (0 plane, 1 sphere, 2 cone, 3 cylinder,
// 4 torus, 5 NURBS surface); none for any other kind.
std::unique_ptr<TCustomSurface> NewSurface(int32_t Kind, TObject* Parent = nullptr);

}  // namespace zq::curves
