#pragma once
// Contact data without a plane or a Z-surface: two spheres, a single point
// of body 1 against a space curve of the model, a point against a sphere or
// a cylinder (kinds made in code only, for particle contacts), and two sets
// of parametric surfaces of the bodies' pictures.
//
// Coordinates and radii are expression texts over the owner model's
// identifiers (empty counts as 0) kept together with their values; a value
// is computed when its text is set through its setter and again by
// RefreshNumeric.
//
// The surfaces of a parametric contact are graphic-layer objects; this
// layer holds them as elements and reaches them through
// ParametricSurfaceServices, which the graphics layer fills.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/forces/ContactForce.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

class TZQCurve;

// Two spheres: sphere 1 of body 1 and sphere 2 of body 2 ("s1x" ... "s2r",
// "internal").
class TContSphereSphere : public TBasicContact {
  ZQ_RW_CLASS(TContSphereSphere, TBasicContact)
 public:
  explicit TContSphereSphere(TObject* Owner);

  const std::string& GetCenterPoint1(int Index) const { return fCenterPoint1[Index]; }
  const std::string& GetCenterPoint2(int Index) const { return fCenterPoint2[Index]; }
  void SetCenterPoint1(int Index, const std::string& Value);
  void SetCenterPoint2(int Index, const std::string& Value);
  const std::string& Radius1() const { return fRadius1; }
  const std::string& Radius2() const { return fRadius2; }
  void SetRadius1(const std::string& Value);
  void SetRadius2(const std::string& Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // Sphere 1 from body 1's picture and sphere 2 from body 2's, each when
  // that picture holds a sphere (the texts in 15 significant digits).
  void TakeSpheresFromImages() override;

  OneBased<std::string, 3> fCenterPoint1{}, fCenterPoint2{};
  std::string fRadius1 = "0.5", fRadius2 = "0.5";
  numerics::TVector3 nCenterPoint1{0.0}, nCenterPoint2{0.0};
  double nRadius1 = 0.5, nRadius2 = 0.5;
  bool InternalContact = false;
};

// A point of body 1 ("pointx", "pointy", "pointz").
class TContPoint : public TBasicContact {
  ZQ_RW_CLASS(TContPoint, TBasicContact)
 public:
  explicit TContPoint(TObject* Owner);

  const std::string& GetPoint(int Index) const { return fPoint[Index]; }
  // Stores the text, then RefreshNumeric.
  void SetPoint(int Index, const std::string& Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  OneBased<std::string, 3> fPoint{};
  numerics::TVector3 nPoint{0.0};
};

// The point against a space curve of the model in body 2's axes ("curve",
// "visible", "disableifout"). The curve is the model's, not owned: the model
// object clears the reference when it deletes the curve.
class TContPointCurve : public TContPoint {
  ZQ_RW_CLASS(TContPointCurve, TContPoint)
 public:
  explicit TContPointCurve(TObject* Owner);

  // The curve point nearest to the contact point, in body 2's axes, and the
  // distance to it; false (outputs untouched) without a curve or without
  // both bodies of the parent. The search starts at CurrentP and leaves the
  // parameter found there.
  bool GetCurvePointAndDistance(numerics::TVector3& CurvePoint, double& Distance);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TZQCurve* Curve = nullptr;
  bool Visible = true;
  bool DisableIfOut = false;
  double CurrentP = 1e300;
};

// A point of body 1 against a sphere of body 2; made in code only (its
// sphere is not part of the model text).
class TContPointSphere : public TContPoint {
  ZQ_RW_CLASS(TContPointSphere, TContPoint)
 public:
  explicit TContPointSphere(TObject* Owner);

  const std::string& GetCenterPoint(int Index) const { return fCenterPoint[Index]; }
  // Stores the text only.
  void SetCenterPoint(int Index, const std::string& Value) { fCenterPoint[Index] = Value; }
  const std::string& Radius() const { return fRadius; }
  // Stores the text, then RefreshNumeric.
  void SetRadius(const std::string& Value);

  void RefreshNumeric() override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  OneBased<std::string, 3> fCenterPoint{};
  std::string fRadius = "0.5";
  numerics::TVector3 nCenterPoint{0.0};
  double nRadius = 0.5;
};

// A point against a cylinder of body 2 whose axis runs along cAxis.
class TContPointCylinder : public TContPointSphere {
  ZQ_RW_CLASS(TContPointCylinder, TContPointSphere)
 public:
  explicit TContPointCylinder(TObject* Owner);
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  numerics::TVector3 cAxis{0, 0, 1};
};

// ---------------------------------------------------------------- parametric surfaces

enum TPContactType : uint8_t { pcNone = 0, pcSimple = 1 };

class TContParametric;

// What the graphics layer does for the surfaces of a parametric contact
// (their class lives there; a surface learns its element through
// SetContactSurfaceParent). Until it is filled the contact makes no
// surfaces of its own and answers as if its bodies had no parametric
// element.
struct TParametricSurfaceServices {
  // A new surface of the owner model, with its list number.
  TBasicElement* (*Create)(TObject* OwnerModel, int SFIndex) = nullptr;
  int (*GetIndex)(const TBasicElement* Surface) = nullptr;
  void (*SetIndex)(TBasicElement* Surface, int SFIndex) = nullptr;
  // Rebuilds the surface's bounding spheres.
  void (*RefreshSpheres)(TBasicElement* Surface) = nullptr;
  // The parametric graphic elements (kind 6) of graphic object GOIndex of
  // the model, in list order; none when the object does not exist.
  std::vector<TBasicElement*> (*ParametricElements)(TZQCustomObject* Model, int32_t GOIndex) = nullptr;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Create", Create);
    Visit("GetIndex", GetIndex);
    Visit("SetIndex", SetIndex);
    Visit("RefreshSpheres", RefreshSpheres);
    Visit("ParametricElements", ParametricElements);
  }
};
extern TParametricSurfaceServices ParametricSurfaceServices;

// Two lists of single-parameter surfaces, of body 1 ("sf_index=1") and of
// body 2 ("sf_index=2"), each surface read from a nested "with parsf"
// record after the "sf_index" that chooses its list.
class TContParametric : public TBasicContact {
  ZQ_RW_CLASS(TContParametric, TBasicContact)
 public:
  explicit TContParametric(TObject* Owner);
  ~TContParametric() override;

  int GetSFCount(int List) const;
  TBasicElement* GetSF(int List, int Index) const;
  // Whether body 1 or 2 of the parent offers parametric elements of its
  // picture (false for a missing body, the ground body "Base0" or a body
  // without picture).
  bool GetCanRef(int Body) const;
  // A new list of those elements' names with the elements as objects; null
  // when there is none.
  std::unique_ptr<TStringList> GetGERefList(int Body) const;
  // Null for a negative index or without such elements; the first element
  // for an index past the end.
  TBasicElement* GetGEByIndex(int Body, int Index) const;
  // Empties both lists (a read "parametric" kind starts from none).
  void ClearSurfaces();

  TPContactType PContactType() const { return fPContactType; }
  void SetPContactType(TPContactType Value) { fPContactType = Value; }

  void SetParent(TContFrc* Value) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  bool KeepsSurface(const TBasicElement* Surface) const override;
  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  TPContactType fPContactType = pcSimple;
  int32_t SfReadIndex = 0;
  // Owning lists: the list forms add, copy and delete surfaces in them.
  numerics::TOOListOf<TBasicElement> SF1List, SF2List;
  // List 1 or 2, null for another number.
  numerics::TOOListOf<TBasicElement>* ListOf(int Number);
  const numerics::TOOListOf<TBasicElement>* ListOf(int Number) const;
};

}  // namespace zq::model
