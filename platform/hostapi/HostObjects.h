#pragma once
// The objects of the host's 3D model as the library reads them: features
// of the model tree, parts and their placements, bodies with their mass
// properties, faces with meshes and edge curves, entities with their
// definitions, and mates. Objects are handles owned by the host; the
// library compares them by identity and never frees them. Any call may
// throw (zq::Exception or std::exception); the callers say where they
// catch.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::platform {

// Kinds of features of the model tree.
enum : int { hfComponent = 104, hfEntity = 105, hfMarker = 106, hfMateGroup = 107, hfMateGroup2 = 143 };
// Kinds of entities.
enum : int { heCurve = 7, hePoint = 8, heComponentPattern = 41, hePatternFirst = 35, heComponentPlace = 63 };
// Length unit codes of a part: 0 cm, 1 mm, 2 dm, 3 m.
enum : int { huCentimetre = 0, huMillimetre = 1, huDecimetre = 2, huMetre = 3 };

// The root of the objects behind features; the caller views an object as
// the kind it needs (dynamic_cast).
class IHostObject {
 public:
  virtual ~IHostObject() = default;
};

class IHostPart;
class IHostEntity;
class IHostBody;

// A placement: an origin and the end points of the unit x and y axes.
class IHostPlacement {
 public:
  virtual ~IHostPlacement() = default;
  virtual void GetOrigin(double& X, double& Y, double& Z) = 0;
  // Axis 0 (x) or 1 (y): origin plus the unit axis.
  virtual void GetAxisPoint(int Axis, double& X, double& Y, double& Z) = 0;
};

class IHostFeature {
 public:
  virtual ~IHostFeature() = default;
  virtual std::string GetName() = 0;
  // The owning feature; null at the top.
  virtual IHostFeature* GetOwner() = 0;
  virtual int GetKind() = 0;
  // The object behind the feature (a part, an entity, a mate collection),
  // or null.
  virtual IHostObject* GetObject() = 0;
  // The sub-features (1, 1: all, in tree order); none without.
  virtual std::optional<std::vector<IHostFeature*>> GetSubFeatures(int Mode1, int Mode2) = 0;
  // References of the feature's attributes (for GetAttrKeysInfo).
  virtual std::vector<uintptr_t> GetAttributes() = 0;
  // The entities of a kind (7 curves, 8 points); none without.
  virtual std::optional<std::vector<IHostEntity*>> GetEntities(int Kind) = 0;
  // 1 when the feature (a mate's) is excluded.
  virtual int IsExcluded() = 0;
};

// Mass properties of a body (GetMassInertia(19)): SI units.
struct THostMassInertia {
  double Centre[3] = {0, 0, 0};
  double Jxx = 0, Jyy = 0, Jzz = 0, Jxy = 0, Jxz = 0, Jyz = 0;
  double Mass = 0;
  double Further = 0;  // the volume
};

// A face's triangle mesh; vertices in single precision.
class IHostMesh {
 public:
  virtual ~IHostMesh() = default;
  virtual int GetTriangleCount() = 0;
  virtual int GetVertexCount() = 0;
  virtual void GetVertex(int Index, float& X, float& Y, float& Z) = 0;
  // Count is the number of vertices of the triangle (3 normally); indices
  // from 0.
  virtual void GetTriangle(int Index, int& Count, int Indices[3]) = 0;
};

// The control points, weights and knots of a NURBS curve.
struct THostNurbs {
  int Degree = 0;  // the order: polynomial degree + 1; knots = points + order
  bool Closed = false;
  bool Periodic = false;
  std::vector<double> Points;  // x, y, z of each control point
  std::vector<double> Weights;
  std::vector<double> Knots;
};

// A curve of an edge or of a sketch.
class IHostCurve {
 public:
  virtual ~IHostCurve() = default;
  virtual void CurvePointAt(double T, double& X, double& Y, double& Z) = 0;
  virtual double GetParamMin() = 0;
  virtual double GetParamMax() = 0;
  virtual int IsSkipped() = 0;
  virtual int IsLineSegment() = 0;
  virtual int IsArc() = 0;
  virtual int IsCircle() = 0;
  virtual int IsEllipse() = 0;
  virtual int IsNurbs() = 0;
  // Circle, arc and ellipse: their placement (the curve's plane is the xy
  // plane of it), radius, second radius (ellipse) and angle in degrees (arc).
  virtual IHostPlacement* GetCirclePlacement() = 0;
  virtual double GetRadius() = 0;
  virtual double GetRadius2() = 0;
  virtual double GetAngle() = 0;
  // Line segment: start and end.
  virtual void GetLinePoints(double Start[3], double End[3]) = 0;
  virtual THostNurbs GetNurbs() = 0;
};

class IHostEdge {
 public:
  virtual ~IHostEdge() = default;
  virtual IHostCurve* GetCurve() = 0;
};

class IHostFace {
 public:
  virtual ~IHostFace() = default;
  virtual IHostMesh* GetMesh() = 0;
  virtual std::vector<IHostEdge*> GetEdgeCollection() = 0;
};

class IHostBody {
 public:
  virtual ~IHostBody() = default;
  virtual THostMassInertia GetMassInertia(int Kind) = 0;
  virtual std::vector<IHostFace*> GetFaceCollection() = 0;
};

class IHostPart : public IHostObject {
 public:
  virtual std::string GetName() = 0;
  virtual std::string GetFileName() = 0;
  // Makes the component use another part file (command 5 points it at its
  // copy); the document keeps the name when it is saved.
  virtual void SetFileName(const std::string& FileName) = 0;
  virtual IHostPlacement* GetPlacement() = 0;
  virtual IHostFeature* GetFeature() = 0;
  virtual bool IsDetail() = 0;
  virtual int IsExcluded() = 0;
  virtual int IsFixed() = 0;
  // The sub-part of a sub-assembly; null past the last.
  virtual IHostPart* GetSubPart(int Index) = 0;
  virtual IHostBody* GetMassBody() = 0;
  // The part's bodies; none without a collection.
  virtual std::optional<std::vector<IHostBody*>> GetBodyCollection() = 0;
  virtual int GetLengthUnits() = 0;
  // The colour number and six factors.
  virtual void GetColor(uint32_t& Colour, double Factors[6]) = 0;
};

// An entity of the model tree: a curve, a point, a pattern, a placed
// component ...
class IHostEntity : public IHostObject {
 public:
  virtual int GetEntityKind() = 0;
  // The definition: IHostPointDefinition, IHostPatternDefinition or
  // IHostCurve (as IHostObject through IHostCurveDefinition); null without.
  virtual IHostObject* GetDefinition() = 0;
  virtual std::vector<IHostBody*> GetEntityBodies() = 0;
  virtual IHostPart* GetEntityPart() = 0;
  virtual IHostFeature* GetParentFeature() = 0;
};

class IHostPointDefinition : public IHostObject {
 public:
  virtual void GetCoordinates(double& X, double& Y, double& Z) = 0;
};

class IHostPatternDefinition : public IHostObject {
 public:
  virtual std::vector<IHostObject*> GetSources() = 0;
};

// The definition of a curve entity.
class IHostCurveDefinition : public IHostObject {
 public:
  virtual IHostCurve* GetCurve() = 0;
};

class IHostMate {
 public:
  virtual ~IHostMate() = default;
  // A feature whose name is the mate's and whose IsExcluded tells the
  // exclusion; null without.
  virtual IHostFeature* GetMateFeature() = 0;
  virtual int GetMateKind() = 0;    // 0..7
  virtual int GetAlignment() = 0;   // -1, 0, 1
  virtual double GetDistance() = 0; // host length units
  // Side 1 or 2: the geometry kind and its values (point 0-2, direction
  // 3-5, two radii 6-7); false without values.
  virtual bool GetMateGeometry(int Side, int& Kind, std::vector<double>& Values) = 0;
  // The mated object of a side; its GetEntityPart is its part. Null without.
  virtual IHostEntity* GetMatedObject(int Side) = 0;
};

class IHostMateCollection : public IHostObject {
 public:
  virtual int GetCount() = 0;
  virtual IHostMate* GetMate(int Index) = 0;
};

}  // namespace zq::platform
