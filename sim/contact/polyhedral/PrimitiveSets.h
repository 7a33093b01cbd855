#pragma once
// The primitive set of one body for the polyhedral contact: the convex
// primitives made from the elements of the body's contact graphic object
// (and of the graphic objects it refers to), the position steps that place
// them on the body, and a bounding sphere around all of them.

#include <memory>
#include <set>
#include <vector>

#include "numerics/OOList.h"
#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/ContactShells.h"

namespace zq::graphics {
class TGraphicObject;
}
namespace zq::model {
class TZQCustomObject;
}

namespace zq::sim::polyhedral {

// The pair settings of the contact forces object (made there).
class T3DContactSettings;
class TCustom3DContactForces;

enum T3DContactPrimitives : int { cpUnknown = 0, cpGeneral = 1, cpZSurface = 2 };

class TPrimitiveList : public numerics::TOOListOf<TCustomContactPrimitive> {
 public:
  TCustomContactPrimitive* Items(int Index) const { return Get(Index); }
};

class TCustomContactPrimitives : public TSurroundedObject {
  ZQ_CLASS(TCustomContactPrimitives, TSurroundedObject)
 public:
  // Builds every primitive of the body's contact graphic object and the
  // set's sphere.
  explicit TCustomContactPrimitives(TSimRigidBody* aBody);
  ~TCustomContactPrimitives() override;

  virtual void InitFromGraphicObject();
  // Adds the primitives of aGO's elements, aPosition taking aGO's placement.
  void AddPrimitivesOfGraphicObject(graphics::TGraphicObject* aGO, TShiftRotateShift* aPosition);
  void AddPrimitive(TCustomContactPrimitive* aContactPrimitive);
  void InitGOPosition();
  // At a run's start: placements and identifier values read again, every
  // primitive rebuilt with the set's body position.
  void ReInit();

  // The sphere of the set: around the body-frame vertices of every
  // primitive (one primitive: that primitive's sphere).
  void InitShells() override;
  // The extent of every primitive's body-frame vertices.
  void GetGabarites(numerics::TVector3& aMin, numerics::TVector3& aMax) override;
  double GetBoundingRadius() override;

  // The body's pose, the set's own shells, then every primitive's flags
  // and sphere: UpdatePoseForFarContact and UpdatePrimitiveShellsForFarContact.
  void UpdateNowForFarContact();
  // The body's pose and the set's own shells (all the broad phase reads).
  void UpdatePoseForFarContact();
  // Every primitive flagged for the near phase and its shells, its sphere
  // brought to the pose (after UpdatePoseForFarContact).
  void UpdatePrimitiveShellsForFarContact();
  void UpdateNowForNearContact();

  TCustomContactPrimitive* Primitives(int Index) const { return fConvexPrimitives.Get(Index); }
  TCustomContactPrimitive* GetPrimitive(int Index) const { return Primitives(Index); }
  int Count() const { return fConvexPrimitives.Count(); }
  const TPrimitiveList& PrimitiveList() const { return fConvexPrimitives; }
  T3DContactPrimitives ContactType() const { return fContactType; }
  // For sets built without an input body (tools, benchmarks).
  void SetContactType(T3DContactPrimitives Value) { fContactType = Value; }
  graphics::TGraphicObject* GO() const { return fGO; }

  TSimRigidBody* Body = nullptr;
  std::unique_ptr<TBodyPosition> BodyPosition;
  std::unique_ptr<TShiftRotateShift> GOPosition;
  int GlobalIndex = -1;
  // The engine that holds this set and the settings of its pairs (not owned).
  TCustom3DContactForces* Engine = nullptr;

 private:
  // The model that owns the input body, and its graphic object at Index
  // (null outside its list).
  model::TZQCustomObject* InputModel() const;
  graphics::TGraphicObject* GraphicObjectAt(int Index) const;
  void AddElements(graphics::TGraphicObject* aGO, TShiftRotateShift* aPosition,
                   std::vector<graphics::TGraphicObject*>& Path);

  T3DContactPrimitives fContactType = cpUnknown;
  TPrimitiveList fConvexPrimitives;
  graphics::TGraphicObject* fGO = nullptr;
  std::vector<std::unique_ptr<TShiftRotateShift>> fNestedPositions;
};

}  // namespace zq::sim::polyhedral
