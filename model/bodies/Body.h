#pragma once
// Bodies, points and joints of the input model, as far as the expression
// functions read them: a body with its placement and inertia parameters,
// named points on bodies, oriented points (points with axes) and joints.
// The element framework later gives them their common base, records and
// editors.

#include <array>
#include <string>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::model {

class TBody : public TObject {
  ZQ_CLASS(TBody, TObject)
 public:
  TBody() = default;

  std::string Name;
  TObject* ElOwner = nullptr;  // the model object that holds the body
  TObject* GetElOwner() const { return ElOwner; }
  int32_t Handle = 0;
  numerics::TVector3 Position{0.0}, Position0{0.0};  // current and input placement
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0), Orientation0 = numerics::TMatrix3(1.0);

  // The expressions of the inertia parameters in index order: 0 mass, 1 to
  // 3 Ixx, Iyy, Izz, 4 to 6 Ixy, Ixz, Iyz, 7 to 9 the centre of mass x, y, z.
  std::array<std::string, 10> Inertia{"1", "1", "1", "1", "0", "0", "0", "0", "0", "0"};
  // Inertia parameter Index evaluated from its expression (0 for an index
  // outside 0..9 or an expression that cannot be evaluated).
  virtual double GetNumericInertia(int Index) const;
  // A point given in body axes, in global axes: Position + Orientation * Point
  // (the columns of Orientation are the body axes in global axes).
  numerics::TVector3 PointToSC0(const numerics::TVector3& Point) const;
  // The same by the initial placement Position0, Orientation0.
  numerics::TVector3 Point0ToSC0(const numerics::TVector3& Point) const;
  // A global point in body axes: Orientation^T (Point - Position).
  numerics::TVector3 PointToSC1(const numerics::TVector3& Point) const;
};

// The model's base body, "Base0" (local number 0 in every model); null
// until the element framework creates it.
extern TBody* Base0Body;

// A named point; NumericValue holds its coordinates in the axes of its
// parent element (usually a body).
class TZQ3DPoint : public TObject {
  ZQ_CLASS(TZQ3DPoint, TObject)
 public:
  TZQ3DPoint() = default;

  std::string Name;
  TObject* ElOwner = nullptr;
  TObject* fParent = nullptr;  // the element the point belongs to; may be absent
  numerics::TVector3 NumericValue{0.0};
  // The coordinate expressions, Index 1..3 (others are ignored).
  std::array<std::string, 3> Coordinates;
  std::string GetPoint(int Index) const { return Index >= 1 && Index <= 3 ? Coordinates[size_t(Index - 1)] : ""; }
  virtual void SetPoint(int Index, const std::string& Text) {
    if (Index >= 1 && Index <= 3) Coordinates[size_t(Index - 1)] = Text;
  }
  void SetName(const std::string& Value) { Name = Value; }
};

// A point with axes: Orientation is the matrix of its axes relative to its
// body (the columns are the axes in body coordinates).
class TZQ3dOrientedPoint : public TZQ3DPoint {
  ZQ_CLASS(TZQ3dOrientedPoint, TZQ3DPoint)
 public:
  TZQ3dOrientedPoint() = default;
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0);
  // Rotation Index (1..3) about axis Axes (1 x, 2 y, 3 z, 0 none) by Angles
  // degrees; Orientation is the product of the three in order.
  std::array<int, 3> Axes{0, 0, 0};
  std::array<double, 3> Angles{0, 0, 0};
  void SetAxis(int Index, int Axis);
  void SetAngle(int Index, double Degrees);

 private:
  void RebuildOrientation();
};

// A point with a direction.
class TZQ3dVector : public TZQ3DPoint {
  ZQ_CLASS(TZQ3dVector, TZQ3DPoint)
 public:
  TZQ3dVector() = default;
  numerics::TVector3 Vector{0.0};
};

// A joint between two bodies; SimulationElement is its element in the
// running simulation (null outside a run).
class TJoint : public TObject {
  ZQ_CLASS(TJoint, TObject)
 public:
  TJoint() = default;

  std::string Name;
  TObject* ElOwner = nullptr;
  TObject* SimulationElement = nullptr;
};

}  // namespace zq::model
