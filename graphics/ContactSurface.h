#pragma once
// Contact surface data of graphic elements: the allowed penetration below a
// surface face and the parametric contact surface element.

#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"

namespace zq::model {
class TContFrc;
}

namespace zq::graphics {

// How deep a point may lie below a face and still count as touching it;
// a run sets it from its configuration.
extern double MaxSurfacePenetration;

// What a parametric contact offers its surfaces: whether surface list
// SFIndex may refer to elements of the contact's graphic object, and the
// element GEIndex of that list.
class TParSurfaceOwner {
 public:
  virtual ~TParSurfaceOwner() = default;
  virtual bool GetCanRef(int SFIndex) const = 0;
  virtual TGraphicElement* GetGEByIndex(int SFIndex, int GEIndex) const = 0;
};

// One surface of a parametric contact: its own parametric element, or a
// reference to an element of the contact's graphic object.
class TSingleParSf : public model::TBasicElement {
  ZQ_RW_CLASS(TSingleParSf, model::TBasicElement)
 public:
  explicit TSingleParSf(TObject* Owner = nullptr);
  ~TSingleParSf() override;

  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // The element in use: the referenced one when referring, else its own.
  TGraphicElement* GE() const;
  TGraphicElement* rGE() const;
  // An index the contact cannot use becomes -1 (no reference possible) or
  // 0 (the first element).
  int GEIndex();
  void SetGEIndex(int Value) { fGEIndex = Value; }
  bool ReferenceGE();
  void SetReferenceGE(bool Value);
  int n1() const;
  int n2() const;
  void Setn1(int Value);
  void Setn2(int Value);
  // Rebuilds the bounding spheres from the element in use.
  void GetSphereArray();
  // The contact element that holds the surface; setting it makes the
  // element's parametric data the Owner, through an owner of the surface's
  // own that asks the element's current data object (none when the data
  // offers no surfaces).
  model::TContFrc* Parent() const { return fParent; }
  void SetParent(model::TContFrc* Value);

  bool fReferenceGE = false;
  int fGEIndex = -1;
  std::unique_ptr<TGraphicElement> lGE;
  bool ReverseNormal = false;
  std::vector<TPSphere> PSphereArray;
  TParSurfaceOwner* Owner = nullptr;
  int SFIndex = 1;
  bool DrawNormals = true;
  bool SlidingP1 = true;
  TGraphicElement* SimGE = nullptr;

 private:
  model::TContFrc* fParent = nullptr;
  // The parametric contact data of fParent seen as TParSurfaceOwner.
  std::unique_ptr<TParSurfaceOwner> fDataOwner;
};

// Contact elements read their "with parsf" records into TSingleParSf and
// give each surface its element.
void InstallContactSurfaceRecords();

}  // namespace zq::graphics
