#pragma once
// A host 3D document held in memory: the objects of HostObjects.h as plain
// data. The stand-in host reads its document files into it
// (HostDocumentFile.h) and tests build documents with it in code. The
// document owns every object it hands out.
//
// Curves evaluate themselves (lines, circles, arcs, ellipses and rational
// B-splines); faces and edges can be told to throw, as a failing host does.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hostapi/HostApi.h"
#include "platform/hostapi/HostObjects.h"

namespace zq::platform {

struct TVec3d {
  double x = 0, y = 0, z = 0;
};

class THostModelPlacement : public IHostPlacement {
 public:
  TVec3d Origin, XAxis{1, 0, 0}, YAxis{0, 1, 0};
  void GetOrigin(double& X, double& Y, double& Z) override;
  void GetAxisPoint(int Axis, double& X, double& Y, double& Z) override;
};

class THostModelFeature : public IHostFeature {
 public:
  std::string Name;
  THostModelFeature* Owner = nullptr;
  int Kind = 0;
  IHostObject* Object = nullptr;
  bool HasSubFeatures = true;
  std::vector<THostModelFeature*> Subs;
  std::vector<uintptr_t> Attributes;
  std::map<int, std::vector<IHostEntity*>> Entities;
  int Excluded = 0;

  std::string GetName() override { return Name; }
  IHostFeature* GetOwner() override { return Owner; }
  int GetKind() override { return Kind; }
  IHostObject* GetObject() override { return Object; }
  std::optional<std::vector<IHostFeature*>> GetSubFeatures(int, int) override;
  std::vector<uintptr_t> GetAttributes() override { return Attributes; }
  std::optional<std::vector<IHostEntity*>> GetEntities(int Kind) override;
  int IsExcluded() override { return Excluded; }
};

class THostModelMesh : public IHostMesh {
 public:
  std::vector<std::array<float, 3>> Vertices;
  std::vector<std::array<int, 3>> Triangles;
  int GetTriangleCount() override { return int(Triangles.size()); }
  int GetVertexCount() override { return int(Vertices.size()); }
  void GetVertex(int Index, float& X, float& Y, float& Z) override;
  void GetTriangle(int Index, int& Count, int Indices[3]) override;
};

enum class THostCurveKind { Line, Arc, Circle, Ellipse, Nurbs };

class THostModelCurve : public IHostCurve {
 public:
  THostCurveKind Kind = THostCurveKind::Line;
  TVec3d Start, End;              // line
  THostModelPlacement Placement;  // circle, arc, ellipse: the curve lies in its xy plane
  double Radius = 0, Radius2 = 0;
  double Angle = 0;               // arc, degrees
  THostNurbs Nurbs;
  double TMin = 0, TMax = 1;
  int Skipped = 0;

  void CurvePointAt(double T, double& X, double& Y, double& Z) override;
  double GetParamMin() override { return TMin; }
  double GetParamMax() override { return TMax; }
  int IsSkipped() override { return Skipped; }
  int IsLineSegment() override { return Kind == THostCurveKind::Line; }
  int IsArc() override { return Kind == THostCurveKind::Arc; }
  int IsCircle() override { return Kind == THostCurveKind::Circle; }
  int IsEllipse() override { return Kind == THostCurveKind::Ellipse; }
  int IsNurbs() override { return Kind == THostCurveKind::Nurbs; }
  IHostPlacement* GetCirclePlacement() override { return &Placement; }
  double GetRadius() override { return Radius; }
  double GetRadius2() override { return Radius2; }
  double GetAngle() override { return Angle; }
  void GetLinePoints(double S[3], double E[3]) override;
  THostNurbs GetNurbs() override { return Nurbs; }
};

// Raised by faces and edges told to fail.
class EHostCallFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THostModelEdge : public IHostEdge {
 public:
  THostModelCurve* Curve = nullptr;
  bool Throws = false;
  IHostCurve* GetCurve() override;
};

class THostModelFace : public IHostFace {
 public:
  THostModelMesh Mesh;
  std::vector<THostModelEdge*> Edges;
  bool Throws = false;
  IHostMesh* GetMesh() override;
  std::vector<IHostEdge*> GetEdgeCollection() override;
};

class THostModelBody : public IHostBody {
 public:
  THostMassInertia Mass;
  std::vector<THostModelFace*> Faces;
  THostMassInertia GetMassInertia(int) override { return Mass; }
  std::vector<IHostFace*> GetFaceCollection() override { return {Faces.begin(), Faces.end()}; }
};

class THostModelPart : public IHostPart {
 public:
  std::string Name, FileName;
  THostModelPlacement Placement;
  THostModelFeature* Feature = nullptr;
  bool Detail = true;
  int Excluded = 0, Fixed = 0;
  std::vector<THostModelPart*> SubParts;
  std::vector<THostModelBody*> Bodies;
  int Units = huMetre;
  uint32_t Colour = 0x808080;
  double Factors[6] = {0.5, 0.6, 0.8, 0.8, 0.5, 0.5};
  // Where a document file gave the file name: the bytes of its "file="
  // statement (an empty range: where one goes), and the name as read.
  struct {
    size_t Begin = std::string::npos, End = std::string::npos;
    std::string Read;
  } FileSource;

  std::string GetName() override { return Name; }
  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& Value) override { FileName = Value; }
  IHostPlacement* GetPlacement() override { return &Placement; }
  IHostFeature* GetFeature() override { return Feature; }
  bool IsDetail() override { return Detail; }
  int IsExcluded() override { return Excluded; }
  int IsFixed() override { return Fixed; }
  IHostPart* GetSubPart(int Index) override;
  IHostBody* GetMassBody() override { return Bodies.empty() ? nullptr : Bodies.front(); }
  std::optional<std::vector<IHostBody*>> GetBodyCollection() override;
  int GetLengthUnits() override { return Units; }
  void GetColor(uint32_t& C, double F[6]) override;
};

class THostModelEntity : public IHostEntity {
 public:
  int Kind = 0;
  IHostObject* Definition = nullptr;
  std::vector<IHostBody*> Bodies;
  IHostPart* Part = nullptr;
  IHostFeature* ParentFeature = nullptr;
  int GetEntityKind() override { return Kind; }
  IHostObject* GetDefinition() override { return Definition; }
  std::vector<IHostBody*> GetEntityBodies() override { return Bodies; }
  IHostPart* GetEntityPart() override { return Part; }
  IHostFeature* GetParentFeature() override { return ParentFeature; }
};

class THostModelPoint : public IHostPointDefinition {
 public:
  TVec3d At;
  void GetCoordinates(double& X, double& Y, double& Z) override;
};

class THostModelPattern : public IHostPatternDefinition {
 public:
  std::vector<IHostObject*> Sources;
  std::vector<IHostObject*> GetSources() override { return Sources; }
};

class THostModelCurveDefinition : public IHostCurveDefinition {
 public:
  THostModelCurve* Curve = nullptr;
  IHostCurve* GetCurve() override { return Curve; }
};

struct THostMateSide {
  bool HasGeometry = true;
  int GeometryKind = 0;
  std::vector<double> Values;  // point, direction, two radii
  IHostEntity* Object = nullptr;
};

class THostModelMate : public IHostMate {
 public:
  THostModelFeature* Feature = nullptr;
  int Kind = 0, Alignment = 0;
  double Distance = 0;
  THostMateSide Side[2];
  IHostFeature* GetMateFeature() override { return Feature; }
  int GetMateKind() override { return Kind; }
  int GetAlignment() override { return Alignment; }
  double GetDistance() override { return Distance; }
  bool GetMateGeometry(int Side, int& Kind, std::vector<double>& Values) override;
  IHostEntity* GetMatedObject(int Side) override;
};

class THostModelMates : public IHostMateCollection {
 public:
  std::vector<THostModelMate*> Mates;
  int GetCount() override { return int(Mates.size()); }
  IHostMate* GetMate(int Index) override;
};

// An attribute of a feature: four key numbers and its type's name.
struct THostAttribute {
  int Keys[4] = {0, 0, 0, 0};
  std::string TypeName;
};

class THostModelDocument : public IHostDocument3D {
 public:
  THostModelDocument();
  std::string FileName;
  bool PartDocument = false;
  THostModelPart* Top = nullptr;          // the document's own assembly or detail
  bool HasPartCollection = true;
  THostModelMates Mates;

  std::string GetFileName() override { return FileName; }
  bool IsPartDocument() override { return PartDocument; }
  bool SaveAs(const std::string&) override { return false; }
  IHostPart* GetPart(int Index) override { return Index == -1 ? Top : nullptr; }
  std::optional<std::vector<IHostPart*>> GetPartCollection(int Mode) override;
  IHostMateCollection* GetMateCollection() override { return &Mates; }

  // Objects made by the document and owned by it.
  template <class T>
  T* Make() {
    auto p = std::make_unique<T>();
    T* raw = p.get();
    fOwned.push_back(std::unique_ptr<void, void (*)(void*)>(p.release(), [](void* q) { delete static_cast<T*>(q); }));
    return raw;
  }
  // A feature under Owner (null: none).
  THostModelFeature* NewFeature(const std::string& Name, int Kind, THostModelFeature* Owner, IHostObject* Object);
  // A component: a part with its feature under the assembly feature Owner.
  THostModelPart* NewComponent(const std::string& Name, THostModelFeature* Owner, bool Detail = true);
  // An entity of the kind with a feature under Owner.
  THostModelEntity* NewEntity(int Kind, THostModelFeature* Owner, IHostObject* Definition, const std::string& Name = "");
  // A mate in the document's collection (Group: a mate group feature's
  // collection instead).
  THostModelMate* NewMate(const std::string& Name, int Kind, THostModelMates* Group = nullptr);
  // An attribute of the feature; answered by GetAttrKeysInfo/ksGetAttrType.
  void AddAttribute(THostModelFeature* Feature, const std::string& TypeName, int Key1);

  // The host functions that read attributes.
  int AttrKeysInfo(uintptr_t Reference, int& K1, int& K2, int& K3, int& K4, double& TypeNumber) const;
  int AttrType(double TypeNumber, std::string& TypeName) const;

 private:
  std::vector<std::unique_ptr<void, void (*)(void*)>> fOwned;
  std::vector<THostAttribute> fAttributes;  // reference = index + 1
};

// The host functions over one document (null: none): attributes from it,
// messages to stderr.
class THostModelApi : public IHostApi {
 public:
  THostModelDocument* Document = nullptr;
  IHostDocument3D* ksGetActive3dDocument() override { return Document; }
  void Message(const char* AnsiText) override;
  uintptr_t GetHWindow() override { return 1; }
  int ksOpenHelpFile(const char*, int, int) override { return 0; }
  int OpenDocument(const char*, int) override { return 0; }
  int GetAttrKeysInfo(uintptr_t Attribute, int& K1, int& K2, int& K3, int& K4, double& TypeNumber) override;
  int ksGetAttrType(double TypeNumber, const char*, std::string& TypeName) override;
  int ResultNULL() override { return 1; }
};

}  // namespace zq::platform
