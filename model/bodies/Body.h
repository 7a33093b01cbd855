#pragma once
// Bodies and the named points, oriented points and vectors on them.
//
// A body is a rigid body of the input model (or a special body of the
// railway modules) with its inertia data, its picture (a graphic object of
// the model by index), its points in body axes and an optional own joint that
// places it relative to the base body. Its placement: Position is the origin
// of the body axes in global axes, the columns of Orientation are the body
// axes in global axes, so a body point p lies at Position + Orientation * p.
// Position0 and Orientation0 hold the initial placement (all joint
// coordinates zero).

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "model/bodies/RigidBodyData.h"
#include "model/elements/ParameterLists.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::model {

class TJoint;
class TModelGraphicObject;
class TZQ3DPoint;
class TZQ3dOrientedPoint;
class TZQ3dVector;

// The sphere of graphic object Index of the owner model: the radius (first
// half axis, with the owner's identifiers) and the centre (placed in the
// object's parent frame) of its last ellipsoid element; false when it has
// none. Installed by the graphics library; empty until then.
extern std::function<bool(TZQCustomObject* Owner, int32_t Index, double& Radius, numerics::TVector3& Center)>
    OwnerPictureSphere;
// Checks graphic object Index of the owner model as a contact surface of
// the given kind (0 polyhedron, 1 Z-surface); failures are appended to
// Lists with the body name. Installed by the graphics library.
extern std::function<bool(TZQCustomObject* Owner, int32_t Index, int ContactType, TStringList* Lists,
                          const std::string& Name)>
    OwnerPictureContactCheck;
// The nearest point of graphic object Index of the owner model to Point
// (both in the object's parent frame); a point at least 1e20 away when the
// object has none or there is no such object. Installed by the graphics
// library; empty until then.
extern std::function<numerics::TVector3(TZQCustomObject* Owner, int32_t Index, const numerics::TVector3& Point)>
    OwnerPictureNearestPoint;

// Body kinds; kinds 1 to 4 own inertia data.
enum TbdType : uint8_t { bdNoType = 0, bdGeneral = 1, bdRWSimple = 2, bdRWHyrostat = 3, bdRWRight = 4 };
enum TContactManifoldType : uint8_t { cmPolyhedron = 0, cmZSurface = 1 };

class TBody : public TVisualElement {
  ZQ_RW_CLASS(TBody, TVisualElement)
 public:
  explicit TBody(TObject* Owner = nullptr);
  ~TBody() override;

  // ---- kind and inertia
  TbdType BodyType() const { return fBodyType; }
  // Switching among kinds that own inertia data keeps the data; a kind
  // without inertia frees it, and a kind with inertia after none gets
  // default data.
  void SetBodyType(TbdType Value);
  TRigidBodyData* BodyData() const { return fBodyData.get(); }
  // The mass for kinds 1 to 3 with an owner; 0 otherwise.
  double nMass() const;
  // The mass for any kind with inertia data.
  double MassNumeric() const;
  // The inertia texts m, ixx, iyy, izz, ixy, ixz, iyz (empty without data);
  // the setters store without evaluating.
  std::string MassBody() const { return InertText(TRigidBodyData::inMass); }
  void SetMassBody(const std::string& V) { SetInertText(TRigidBodyData::inMass, V); }
  std::string IXBody() const { return InertText(TRigidBodyData::inIxx); }
  void SetIXBody(const std::string& V) { SetInertText(TRigidBodyData::inIxx, V); }
  std::string IYBody() const { return InertText(TRigidBodyData::inIyy); }
  void SetIYBody(const std::string& V) { SetInertText(TRigidBodyData::inIyy, V); }
  std::string IZBody() const { return InertText(TRigidBodyData::inIzz); }
  void SetIZBody(const std::string& V) { SetInertText(TRigidBodyData::inIzz, V); }
  std::string IXYBody() const { return InertText(TRigidBodyData::inIxy); }
  void SetIXYBody(const std::string& V) { SetInertText(TRigidBodyData::inIxy, V); }
  std::string IXZBody() const { return InertText(TRigidBodyData::inIxz); }
  void SetIXZBody(const std::string& V) { SetInertText(TRigidBodyData::inIxz, V); }
  std::string IYZBody() const { return InertText(TRigidBodyData::inIyz); }
  void SetIYZBody(const std::string& V) { SetInertText(TRigidBodyData::inIyz, V); }
  // The centre-of-mass texts x, y, z (empty without data); the setters store
  // and evaluate them.
  std::string CXBody() const { return fBodyData ? fBodyData->GetRCenter(1) : std::string(); }
  void SetCXBody(const std::string& V) { if (fBodyData) fBodyData->SetRCenter(1, V); }
  std::string CYBody() const { return fBodyData ? fBodyData->GetRCenter(2) : std::string(); }
  void SetCYBody(const std::string& V) { if (fBodyData) fBodyData->SetRCenter(2, V); }
  std::string CZBody() const { return fBodyData ? fBodyData->GetRCenter(3) : std::string(); }
  void SetCZBody(const std::string& V) { if (fBodyData) fBodyData->SetRCenter(3, V); }
  // The inertia parameter Index evaluated: 0 mass, 1 to 3 Ixx, Iyy, Izz, 4 to
  // 6 Ixy, Ixz, Iyz, 7 to 9 the centre of mass x, y, z (0 outside 0..9 and
  // for expressions that cannot be evaluated).
  virtual double GetNumericInertia(int Index) const;
  // "bodyinertia( key, "name" )" for the same index.
  std::string GetInertiaFunction(int Index) const;

  // ---- picture
  // BodyGO when set; else the owner's graphic object at GOIndex; else, for
  // the base body, the owner's scene object; else null.
  TModelGraphicObject* BodyImage() const;
  // A rail wheel (kinds 2 and 4) without a picture borrows that of the
  // wheelset body (the second body of the list, kind 3); else GOIndex.
  int32_t BodyGOIndex() const;
  // The radius and centre of the last ellipsoid of the picture at GOIndex;
  // false without picture or ellipsoid.
  bool GetSphereFromImage(double& Radius, numerics::TVector3& Center) const;

  // ---- contact surface and solver hints
  int32_t ContactGOIndex() const { return fContactGoIndex; }
  // With an owner, an index outside its graphic objects becomes -1.
  void SetContactGOIndex(int32_t Value);
  TContactManifoldType ContactGOType = cmPolyhedron;
  int32_t ParkPJointType() const { return fParkPJointType; }
  // Values other than 0 and 2 to 7 become 0.
  void SetParkPJointType(int32_t Value);

  // ---- points
  // Appends an oriented point "LSC" with the body as parent.
  void AddLSC();
  int32_t NPoints() const { return Points.Count() + Vectors.Count() + OrientedPoints.Count(); }
  // By normalised name over Points, Vectors, OrientedPoints.
  TZQ3DPoint* GetPointByName(const std::string& Name) const;
  // The first oriented point (vector) whose trimmed name equals Name without
  // enclosing double quotes, trimmed, case ignored.
  TZQ3dOrientedPoint* GetOrientedPointByName(const std::string& Name) const;
  TZQ3dVector* GetVectorByName(const std::string& Name) const;
  // Running 0-based index over Points, Vectors, OrientedPoints.
  TZQ3DPoint* GetZQPoint(int32_t Index) const;
  // An item of Points, OrientedPoints, Vectors closer than 1e-9 to aPoint.
  bool PointExists(const numerics::TVector3& aPoint) const;
  // Frees every such item.
  void RemoveEqualPoints(const numerics::TVector3& aPoint);
  // A road wheel: the comment (trimmed, any case) is "wheel_tyre", or the
  // wheel has a joint ("wheel_tyre_joint").
  bool IsRoadWheel() const;
  bool IsRoadWheelWithJoint() const;

  // ---- placement
  // Position + Orientation * Point.
  numerics::TVector3 PointToSC0(const numerics::TVector3& Point) const;
  // Position0 + Orientation0 * Point.
  numerics::TVector3 Point0ToSC0(const numerics::TVector3& Point) const;
  // A global point in body axes: Orientation^T (Point - Position).
  numerics::TVector3 PointToSC1(const numerics::TVector3& Point) const;

  // ---- tree
  // The body on the other side of AdjustedJoint (null without one).
  TBody* PrevBody() const;
  // The body this one is rigidly fixed to through AdjustedJoint; the base
  // body for the base body itself; else null.
  TBody* IsFixedTo() const;
  // This body lies on the way from Body towards the base body.
  bool IsKinematicAncestorOf(const TBody* Body) const;
  // AdjustedJoint is a three-dimensional mass-point joint.
  bool IsMassPoint() const;
  // Fills JointList (made non-owning, emptied) with the joints of the
  // owner's full joint list whose body 1 or body 2 is this body.
  void GetConnectedJoints(TList* JointList) const;
  // The base body: 0 and 1; else the body's local index among the bodies of
  // its top model object and that object's global simulation index.
  void SimIndex(int32_t& Index, int32_t& isubs) const;
  // The 33 result variables in five groups (group text, object: the names).
  TStringList* ResultVariableList() override;

  // ---- own joint
  TJoint* BodyJoint() const { return fBodyJoint.get(); }
  // Creates the own joint (six degrees of freedom, body 1 the base body).
  void CreateBodyJoint();
  // Frees the own joint (the model's lists must be told of the change).
  void ClearBodyJoint();
  // Write the translations (x, y, z) and the rotations of sequence 1-2-3
  // (in degrees) into the initial coordinates of the own joint; nothing
  // without one.
  void SetPosition(const numerics::TVector3& NewPoint);
  void SetOrientation(const numerics::TMatrix3& NewOrientation);

  // ---- dragging the body and dropping onto it (BodyDrag.cpp)
  // The body has an own joint that is not cut.
  bool CanDrag() const;
  const numerics::TVector3& DragStartPoint() const { return fDragStartPoint; }
  // Stores the point (body axes) where a drag starts and forgets the saved
  // coordinates.
  void SetDragStartPoint(const numerics::TVector3& Value);
  // The nearest point of the body's picture to Point; false without a
  // picture or when the picture has no point.
  bool GetNearestPoint(const numerics::TVector3& Point, numerics::TVector3& nPoint) const;
  // Asks onCalcNearestPosition to move the body's joints so that the drag
  // point reaches Point; false without a handler.
  bool CalcNearestPosition(const numerics::TVector3& Point, bool LastJoint);
  // Collects, walking from Body towards the base, the coordinates of the
  // adjusted joints into CoorList and the joints into JntList, until six
  // coordinates are there (with LastJoint, only the first joint that has
  // coordinates). A body met twice ends the walk.
  void GetCoorList(TBody* Body, bool LastJoint);
  // Writes DragStartValues back into the drag's coordinates and places the
  // system again; the saved values are then forgotten.
  void CancelNearestPosition();
  // Undoes a drag: the old coordinates when there are any, else the old
  // position of the own joint.
  void UNDrag(const std::vector<double>& OldCoordinates, const numerics::TVector3& OldPosition);
  // The body that a drag of this body moves: the first body with an own
  // joint that is not cut, reached over joints that may not be cut; null for
  // the base body and when there is none.
  TBody* GroupBody() const;
  bool AcceptElement(TObject* Element, std::string& aMessage) override;
  void AddDragHints(TStringList& hList) override;
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  void RefreshFromDrop() override;

  std::vector<double*> CoorList;
  std::unique_ptr<TListOf<TObject>> JntList;
  std::vector<double> DragStartValues;
  std::function<bool(const numerics::TVector3& Point, bool LastJoint)> onCalcNearestPosition;
  // The joints attached to the body, filled when the model builds its tree.
  std::vector<TJoint*> ConnectedJoints;

  // ---- element
  void SetElOwner(TZQCustomObject* Value) override;
  // Copies the inertia data, points, own joint and picture; keeping the
  // handles also the CAD parts (shared). Kind, visibility, wire and depth
  // flags stay.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // A nested "with jnt6dof;" record reads into the own joint's data (the
  // joint is created when the body has none).
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The common checks, then those of the inertia data.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // A picture given directly instead of by index (not owned).
  TModelGraphicObject* BodyGO = nullptr;
  numerics::TVector3 Position{0.0}, Position0{0.0};
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0), Orientation0 = numerics::TMatrix3(1.0);
  bool InTree = false;
  TBasicElement* AdjustedJoint = nullptr;
  numerics::TOOListOf<TZQ3DPoint> Points;
  numerics::TOOListOf<TZQ3dOrientedPoint> OrientedPoints;
  numerics::TOOListOf<TZQ3dVector> Vectors;
  bool Wired = false;
  bool BodyVisible = true;
  int32_t StoredGOIndex = -1;
  bool DepthTest = true;
  // Part names as read from the record (quotes kept).
  TStringList PartNameList;
  // The CAD parts the body stands for (not owned), in the order of the
  // elements of its picture; the "parts" line names them when there are any.
  std::vector<TBasicElement*> Parts;

 private:
  std::string InertText(int Index) const { return fBodyData ? fBodyData->Inert[size_t(Index)] : std::string(); }
  void SetInertText(int Index, const std::string& V) {
    if (fBodyData) fBodyData->Inert[size_t(Index)] = V;
  }
  bool ReadPoints(const std::string& Text, int32_t& Err, const TClass* ClassRef, bool WithComment);

  numerics::TVector3 fDragStartPoint{0.0};
  int32_t fContactGoIndex = -1;
  int32_t fParkPJointType = 0;
  TbdType fBodyType = bdNoType;
  std::unique_ptr<TRigidBodyData> fBodyData;
  std::unique_ptr<TJoint> fBodyJoint;
};

// The model's base body, "Base0" (local number 0 in every model); null
// until the element framework creates it.
extern TBody* Base0Body;

// A named point given by three coordinate expressions in the axes of its
// parent element (normally a body); NumericValue caches their values.
class TZQ3DPoint : public TVisualElement {
  ZQ_RW_CLASS(TZQ3DPoint, TVisualElement)
 public:
  explicit TZQ3DPoint(TObject* Owner = nullptr);

  TBasicElement* Parent() const { return fParent; }
  // Stores the element and its handle (-1 for none) in ParentHandle.
  void SetParent(TBasicElement* Value);
  // The coordinate expressions, Index 1..3 (others read empty, write nothing).
  std::string GetPoint(int Index) const { return Index >= 1 && Index <= 3 ? fPoint[size_t(Index - 1)] : ""; }
  // Stores the text and re-evaluates the point.
  virtual void SetPoint(int Index, const std::string& Text);
  // Evaluates the three texts over the identifiers of the parent's model
  // (the point's own without a parent) into NumericValue; a point without a
  // model keeps its cached value.
  numerics::TVector3 Value();
  // Sets the three texts from numbers (15 significant digits).
  void SetFromNumeric(const numerics::TVector3& V);
  // The point in global axes by its parent body's placement.
  numerics::TVector3 Point0() const;
  // The direction in global axes; zero for a plain point.
  virtual numerics::TVector3 Vector0() const { return numerics::TVector3(0.0); }
  // "(x,y,z)" with a blank text written as 0.
  std::string StringPoint() const;
  // The parent's full name, two blanks, the quoted name, ": " and
  // StringPoint.
  std::string FullComment() const;
  // 0: the element comment; 1: " r= (x : y : z)"; others empty.
  std::string GetStdComment(int32_t Index) override;
  // 0 for a point of the base body, -1 without a parent, else the global
  // simulation index of the parent's top model object.
  int32_t ExtSSys() const;
  // The parent becomes the body of handle ParentHandle in the point's model
  // object.
  void CorrectParent();
  void RefreshNumeric() override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The item line of a body's point list.
  void Save(TStringList& Lines) override;

  TBasicElement* fParent = nullptr;
  numerics::TVector3 NumericValue{0.0};
  std::string comment;
  int32_t ParentHandle = -1;

 protected:
  std::array<std::string, 3> fPoint;
};

// A point with axes: Orientation is R1 R2 R3, rotation k about axis
// GetAxis(k) (0 none, 1 to 3) by GetAngle(k) degrees, each about an axis of
// the frame already turned; its columns are the axes in the parent's axes.
class TZQ3dOrientedPoint : public TZQ3DPoint {
  ZQ_RW_CLASS(TZQ3dOrientedPoint, TZQ3DPoint)
 public:
  explicit TZQ3dOrientedPoint(TObject* Owner = nullptr);
  numerics::TMatrix3 Orientation = numerics::TMatrix3(1.0);
  int GetAxis(int Index) const { return Index >= 1 && Index <= 3 ? Axes[size_t(Index - 1)] : 0; }
  double GetAngle(int Index) const { return Index >= 1 && Index <= 3 ? Angles[size_t(Index - 1)] : 0; }
  void SetAxis(int Index, int Axis);
  void SetAngle(int Index, double Degrees);
  void CalcOrientation();
  // The third axis.
  numerics::TVector3 VectorEx() const;
  numerics::TVector3 Vector0() const override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Save(TStringList& Lines) override;

  std::array<int, 3> Axes{0, 0, 0};
  std::array<double, 3> Angles{0, 0, 0};
};

// A point with a direction Vector in the parent's axes.
class TZQ3dVector : public TZQ3DPoint {
  ZQ_RW_CLASS(TZQ3dVector, TZQ3DPoint)
 public:
  explicit TZQ3dVector(TObject* Owner = nullptr);
  numerics::TVector3 Vector{1, 0, 0};
  numerics::TVector3 Vector0() const override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Save(TStringList& Lines) override;
};

// An oriented point that stands as an element of its own in the model
// (record "with sensor;"): its body by name, its point as three expressions.
class TSensor : public TZQ3dOrientedPoint {
  ZQ_RW_CLASS(TSensor, TZQ3dOrientedPoint)
 public:
  explicit TSensor(TObject* Owner = nullptr);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

 protected:
  // The sensor's lines after the record header.
  void SaveSensorLines(TStringList& Lines);
};

// A local frame of the model (record "with localsc;"): a sensor with three
// rotations.
class TLocalSC : public TSensor {
  ZQ_RW_CLASS(TLocalSC, TSensor)
 public:
  explicit TLocalSC(TObject* Owner = nullptr);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
};

// A marker of a picked point in the body editor and the 3D view.
class TVisualPoint : public TObject {
  ZQ_CLASS(TVisualPoint, TObject)
 public:
  TVisualPoint(const numerics::TVector3& aPosition, TBasicElement* aOwner) : Owner(aOwner), pPosition(aPosition) {}
  TBasicElement* Owner = nullptr;
  numerics::TVector3 pPosition{0.0};
};

}  // namespace zq::model
