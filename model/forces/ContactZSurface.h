#pragma once
// Contact data against a Z-surface of body 2: a height z over the (x, y)
// plane of that body's axes, given as an expression z(p1, p2), as a routine
// of the model's generated equations library named by its text, or as the
// faces of a graphic object of the model (a polygonal surface, by its
// 0-based index in the model's graphic object list).
//
// TZContact is the base of a sphere (TContZSphere) or a circle
// (TContZCircle) of body 1 against the surface; TContZPoints is the
// point-set contact whose counterpart is such a surface. Both describe the
// surface with one TZSurfaceFunction and read and write the same keys.
//
// The expression is compiled with its two partial derivatives for the
// simulation (InitRapidParser); the simulation writes x and y into
// CurrentP1 and CurrentP2 before it evaluates.

#include <cstdint>
#include <memory>
#include <string>

#include "expr/Parser.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPoints.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

class TModelGraphicObject;

// The function kinds of a Z-surface and their record words.
inline constexpr int32_t fdExpression = 7;  // "expression"
inline constexpr int32_t fdExternal = 8;    // "external"
inline constexpr int32_t fdPolyGO = 18;     // "polygo"

enum TNormalDirection : uint8_t { ndCircle = 0, ndSurface = 1 };

// What the graphics layer answers about the elements of a graphic object
// used as a polygonal surface. Until it is filled every element counts as
// usable.
struct TZSurfacePictureServices {
  // The kind of a graphic element (0 polygon, 1 ellipse, ... 13 ASC mesh).
  int (*ElementKind)(const TBasicElement* GE) = nullptr;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ElementKind", ElementKind);
  }
};
extern TZSurfacePictureServices ZSurfacePictureServices;

// Whether a graphic element of that kind can be part of a polygonal
// surface: polygon, bar, ellipsoid, cylinder, Z-parametric surface, ASC
// mesh.
bool IsZSurfaceElementKind(int Kind);

// The surface description shared by both families.
class TZSurfaceFunction {
 public:
  TZSurfaceFunction() = default;
  TZSurfaceFunction(const TZSurfaceFunction&) = delete;
  TZSurfaceFunction& operator=(const TZSurfaceFunction&) = delete;

  const std::string& ContactFunction() const { return fContactFunction; }
  void SetContactFunction(const std::string& Value) { fContactFunction = Value; }
  int32_t FunctionDescription() const { return FFunctionDescription; }
  // A new kind empties the function text first.
  void SetFunctionDescription(int32_t Value);
  int32_t PolyGOIndex() const { return fPolyGOIndex; }
  // Stores Value when Data has an owner model holding a graphic object at
  // that index; -1 otherwise.
  void SetPolyGOIndex(const TBasicElement* Data, int32_t Value);

  // Compiles the expression (formula 0) and its derivatives by p1 and p2
  // (formulas 1 and 2) with the global parser; nothing unless the kind is
  // an expression. The parser is cleared before and after.
  void InitRapidParser(TZQCustomObject* Owner);
  // The compiled formula Index at (P1, P2); 0 before InitRapidParser.
  double Evaluate(int Index, double P1, double P2);

  // The keys "functiontype", "z(x,y)", "functionname", "polygoindex".
  bool ReadParameter(const TBasicElement* Data, const std::string& Key, const std::string& Value, int32_t& Err);
  // A line of four blanks, then the kind's line.
  void Save(TStringList& Lines) const;
  void Assign(const TZSurfaceFunction& Source);
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol);
  // The kind's checks; SizeCheck adds the object-size warning of polygonal
  // surfaces.
  void Verify(const TBasicElement* Data, TStringList& Lists, const std::string& elName, TObject* Element,
              bool SizeCheck) const;

  std::string fContactFunction;
  int32_t FFunctionDescription = fdExpression;
  int32_t fPolyGOIndex = -1;
  double CurrentP1 = 0, CurrentP2 = 0;
  std::unique_ptr<expr::TEvaluatorList> EvaluatorList;
};

// True when Text is an expression of p1 and p2 over the identifiers of
// Owner (names it does not know are errors, not new identifiers); a blank
// text passes.
bool CheckZSurfaceExpression(const std::string& Text, TZQCustomObject* Owner);

// A body-1 shape against the Z-surface (the base of the sphere and circle).
class TZContact : public TBasicContact {
  ZQ_RW_CLASS(TZContact, TBasicContact)
 public:
  explicit TZContact(TObject* Owner);

  const std::string& ContactFunction() const { return Surface.ContactFunction(); }
  void SetContactFunction(const std::string& Value) { Surface.SetContactFunction(Value); }
  int32_t FunctionDescription() const { return Surface.FunctionDescription(); }
  void SetFunctionDescription(int32_t Value) { Surface.SetFunctionDescription(Value); }
  int32_t PolyGOIndex() const { return Surface.PolyGOIndex(); }
  void SetPolyGOIndex(int32_t Value) { Surface.SetPolyGOIndex(this, Value); }
  TNormalDirection NormalDirection() const { return fNormalDirection; }
  void SetNormalDirection(TNormalDirection Value) { fNormalDirection = Value; }
  void InitRapidParser() { Surface.InitRapidParser(ElOwner()); }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TZSurfaceFunction Surface;
  TNormalDirection fNormalDirection = ndSurface;
};

// A sphere of body 1 ("zsx", "zsy", "zsz", "zsr").
class TContZSphere : public TZContact {
  ZQ_RW_CLASS(TContZSphere, TZContact)
 public:
  explicit TContZSphere(TObject* Owner);

  const std::string& GetCenterPoint(int Index) const { return fCenterPoint[Index]; }
  // Stores the text and evaluates the coordinate.
  void SetCenterPoint(int Index, const std::string& Value);
  const std::string& Radius() const { return fRadius; }
  void SetRadius(const std::string& Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  OneBased<std::string, 3> fCenterPoint{};
  std::string fRadius = "0.5";
  numerics::TVector3 nCenterPoint{0.0};
  double nRadius = 0;
};

// A circle of body 1: the sphere's centre and radius and the circle's
// normal in body 1 axes, as given ("zcircle_ex", "zcircle_ey",
// "zcircle_ez").
class TContZCircle : public TContZSphere {
  ZQ_RW_CLASS(TContZCircle, TContZSphere)
 public:
  explicit TContZCircle(TObject* Owner);

  double GetCircleNormalComponent(int Index) const { return fCircleNormal._[Index]; }
  void SetCircleNormalComponent(int Index, double Value) { fCircleNormal._[Index] = Value; }
  const numerics::TVector3& CircleNormal() const { return fCircleNormal; }
  void SetCircleNormal(const numerics::TVector3& Value) { fCircleNormal = Value; }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  numerics::TVector3 fCircleNormal{1, 0, 0};
};

// The point set of a point-set contact against a Z-surface instead of a
// plane. The contact materials are not part of the model text.
class TContZPoints : public TContPlanePoint {
  ZQ_RW_CLASS(TContZPoints, TContPlanePoint)
 public:
  explicit TContZPoints(TObject* Owner);
  ~TContZPoints() override;

  const std::string& ContactFunction() const { return Surface.ContactFunction(); }
  void SetContactFunction(const std::string& Value) { Surface.SetContactFunction(Value); }
  int32_t FunctionDescription() const { return Surface.FunctionDescription(); }
  void SetFunctionDescription(int32_t Value) { Surface.SetFunctionDescription(Value); }
  int32_t PolyGOIndex() const { return Surface.PolyGOIndex(); }
  void SetPolyGOIndex(int32_t Value) { Surface.SetPolyGOIndex(this, Value); }
  void InitRapidParser() { Surface.InitRapidParser(ElOwner()); }

  const std::string& ContactMaterialForZSurface() const { return fContactMaterialForZSurface; }
  const std::string& ContactMaterialForPoints() const { return fContactMaterialForPoints; }
  // A changed name is stored and marks the materials changed.
  void SetContactMaterialForZSurface(const std::string& Value);
  void SetContactMaterialForPoints(const std::string& Value);
  bool ContactMaterialsWasChanged() const { return fContactMaterialsWasChanged; }
  void SetContactMaterialsWasChanged(bool Value) { fContactMaterialsWasChanged = Value; }

  // The point-set setter, then the automatic normal is switched off (also
  // when close contact is switched off).
  void SetCloseContact(bool Value) override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TZSurfaceFunction Surface;
  std::string fContactMaterialForZSurface;
  std::string fContactMaterialForPoints;
  bool fContactMaterialsWasChanged = false;
};

// The surface description of a Z-surface contact's data (either family);
// null for any other data.
TZSurfaceFunction* ZSurfaceOf(TBasicElement* Data);

}  // namespace zq::model
