/*
 * Turns the elements of a body's contact graphic object into convex primitives and keeps their
 * spheres in step with the body's motion. The constructor makes the body position first, because
 * the position steps of graphic objects hang on it, and then walks the elements recursively,
 * giving each included object a further step below that of its includer. During a run the pose is
 * refreshed first, then the primitives' spheres, then the geometry of primitives still flagged for
 * the near phase. The later stages read the stored pose and do not refresh it themselves.
 */
#include "sim/contact/polyhedral/PrimitiveSets.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::polyhedral {

using graphics::TGrElementKind;
using numerics::TVector3;

namespace {

void Warn(int Text, const std::string& First, const std::string& Second) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), {First, Second}), base::mtWarning, {base::mbOK}, 0,
                           false);
}

std::string NameOf(const model::TBasicElement* E) { return E ? E->Name() : std::string(); }

// The placement of a graphic object (first shift, rotation, second shift)
// in its model's identifiers.
void ReadPlacement(const graphics::TGraphicObject& GO, TShiftRotateShift& Position) {
  // Without a placement record Position keeps the values it already has.
  if (!GO.sPosition) return;
  model::TZQCustomObject* owner = GO.GetElOwner();
  // A graphic object without an owner is evaluated with a null identifier list.
  model::TIdentifierList* idents = owner ? owner->IdentifierList.get() : nullptr;
  for (int k = 1; k <= 3; ++k) {
    Position.Shift[k] = model::GetExpressionValue(idents, GO.sPosition->ro1[k]);
    Position.Shift2[k] = model::GetExpressionValue(idents, GO.sPosition->ro2[k]);
  }
  Position.Rotation = GO.GetgoOrientation();
}

}  // namespace

TCustomContactPrimitives::TCustomContactPrimitives(TSimRigidBody* aBody) : Body(aBody) {
  // The sphere must stay the first shell: InitShells and UpdatePoseForFarContact both address it
  // as Shells[0].
  Shells.AddShell(new TShellSphere());
  const model::TBody* input = aBody ? aBody->ParentBody : nullptr;
  // Only cpGeneral leads to primitives being built below. Without an input body the type stays
  // cpUnknown and the set starts empty.
  if (input) fContactType = input->ContactGOType == model::cmPolyhedron  ? cpGeneral
                            : input->ContactGOType == model::cmZSurface ? cpZSurface
                                                                        : cpUnknown;
  BodyPosition = std::make_unique<TBodyPosition>(aBody);
  Shells.SetBodyPosition(BodyPosition.get());
  // A virtual call from a constructor runs this class's version, so an override in a derived class
  // is not reached here.
  InitFromGraphicObject();
}

TCustomContactPrimitives::~TCustomContactPrimitives() {
  // The primitives go before the positions they hang on.
  fConvexPrimitives.Clear();
}

model::TZQCustomObject* TCustomContactPrimitives::InputModel() const {
  return Body && Body->ParentBody ? Body->ParentBody->GetElOwner() : nullptr;
}

graphics::TGraphicObject* TCustomContactPrimitives::GraphicObjectAt(int Index) const {
  model::TZQCustomObject* m = InputModel();
  return m ? dynamic_cast<graphics::TGraphicObject*>(m->GOList.GetItem(Index)) : nullptr;
}

// Rebuilds the set from nothing. Primitives are cleared before the nested steps and before
// GOPosition is replaced, because they hold raw pointers to those steps as parents.
void TCustomContactPrimitives::InitFromGraphicObject() {
  fConvexPrimitives.Clear();
  fNestedPositions.clear();
  GOPosition = std::make_unique<TShiftRotateShift>(BodyPosition.get());
  // An index of -1 stands for no input body and ends below without a message, while an index of 0
  // or more that finds nothing is reported.
  const int index = Body && Body->ParentBody ? Body->ParentBody->ContactGOIndex() : -1;
  fGO = GraphicObjectAt(index);
  // fGO is already set at this point, so GO() also answers for the types that build no primitives.
  if (fContactType != cpGeneral) return;
  if (!fGO) {
    // A body with a contact index that names no graphic object of its model.
    if (index >= 0) Warn(2871, NameOf(Body ? Body->ParentBody : nullptr), std::to_string(index));
    return;
  }
  AddPrimitivesOfGraphicObject(fGO, GOPosition.get());
  InitShells();
}

void TCustomContactPrimitives::AddPrimitivesOfGraphicObject(graphics::TGraphicObject* aGO,
                                                            TShiftRotateShift* aPosition) {
  std::vector<graphics::TGraphicObject*> path;
  AddElements(aGO, aPosition, path);
}

// Path holds the objects on the current branch of the recursion, not all those visited. If A
// includes B twice, B's elements are added twice, under two separate steps; if A includes B and B
// includes A, the second A is refused.
void TCustomContactPrimitives::AddElements(graphics::TGraphicObject* aGO, TShiftRotateShift* aPosition,
                                           std::vector<graphics::TGraphicObject*>& Path) {
  if (!aGO || !aPosition) return;
  // An object already on the way here refers to itself: it adds nothing
  // again.
  if (std::find(Path.begin(), Path.end(), aGO) != Path.end()) return;
  Path.push_back(aGO);
  ReadPlacement(*aGO, *aPosition);
  for (int i = 0; i < aGO->GEList.Count(); ++i) {
    graphics::TGraphicElement* ge = aGO->GEList[i];
    TCustomContactPrimitive* p = nullptr;
    switch (ge->GrElementType()) {
      case TGrElementKind::POLYGON:
      case TGrElementKind::ELLIPSOID:
      case TGrElementKind::CYLINDER:
      case TGrElementKind::ASC:
        p = new TContactPolyhedron(ge);
        break;
      // Element kinds not named in this switch add nothing and give no message.
      case TGrElementKind::BAR:
        p = new TContactBox(ge);
        break;
      case TGrElementKind::PARAMETRICAL:
      case TGrElementKind::PROFILED:
        // Such a polyhedron would hold no vertex at all.
        Warn(2872, NameOf(ge), NameOf(aGO));
        break;
      case TGrElementKind::GO: {
        const auto* rec = std::get_if<graphics::IGORec>(&ge->inpelem);
        graphics::TGraphicObject* included = rec ? GraphicObjectAt(rec->Index) : nullptr;
        if (!included) {
          Warn(2873, NameOf(ge), NameOf(aGO));
          break;
        }
        // The vector may reallocate while the recursion adds more steps, but the steps live on the
        // heap, so the raw pointers held by primitives and by deeper steps remain valid.
        fNestedPositions.push_back(std::make_unique<TShiftRotateShift>(aPosition));
        AddElements(included, fNestedPositions.back().get(), Path);
        break;
      }
      default:
        break;
    }
    if (!p) continue;
    // The primitive enters the list before it is initialised, so one that turns out empty has to
    // be removed again below.
    AddPrimitive(p);
    // The parent is set before InitPosition and the geometry calls, so that the primitive's
    // placement is chained to that of its graphic object from the start.
    p->Position.Parent = aPosition;
    p->InitPosition();
    p->InitGeometry();
    p->InitGeometry2();
    auto* poly = dynamic_cast<TContactPolyhedron*>(p);
    // An empty polyhedron is dropped before InitShells, as there are no vertices to put a sphere
    // around.
    if (poly && poly->Vertices.empty()) {
      Warn(2872, NameOf(ge), NameOf(aGO));
      fConvexPrimitives.Remove(p);
      continue;
    }
    p->InitShells();
  }
  Path.pop_back();
}

void TCustomContactPrimitives::AddPrimitive(TCustomContactPrimitive* aContactPrimitive) {
  fConvexPrimitives.Add(aContactPrimitive);
  aContactPrimitive->Owner = this;
}

void TCustomContactPrimitives::InitGOPosition() {
  if (fGO && GOPosition) ReadPlacement(*fGO, *GOPosition);
}

// Keeps the existing primitives and refreshes them in the same order as the first build. The set's
// own InitShells comes last because it reads the vertices or the sphere of the primitives just
// rebuilt.
void TCustomContactPrimitives::ReInit() {
  InitGOPosition();
  for (TCustomContactPrimitive* p : fConvexPrimitives) {
    p->InitPosition();
    p->InitGeometry();
    p->InitGeometry2();
    p->InitShells();
    p->BodyPosition = BodyPosition.get();
  }
  InitShells();
}

void TCustomContactPrimitives::GetGabarites(TVector3& aMin, TVector3& aMax) {
  // The limits start inverted so that the first vertex replaces both. With no polyhedron vertex in
  // the set they come back that way, minimum above maximum, which a caller must be ready for.
  aMin = TVector3(1e12);
  aMax = TVector3(-1e12);
  // Every vertex in the body frame: a primitive's own step and the steps
  // of nested graphic objects count as well as the contact object's.
  for (TCustomContactPrimitive* p : fConvexPrimitives)
    if (auto* poly = dynamic_cast<TContactPolyhedron*>(p))
      for (const TCustomVertex* v : poly->Vertices) {
        aMin.is_min(aMin, v->PointBodyCS);
        aMax.is_max(aMax, v->PointBodyCS);
      }
}

double TCustomContactPrimitives::GetBoundingRadius() {
  TVector3 lo, hi;
  GetGabarites(lo, hi);
  // Half the diagonal of the extent: sides of 2, 3 and 6 have a diagonal of 7 and give 3.5. With a
  // single primitive this can differ from the sphere of the set, which is then copied from the
  // primitive.
  return (hi - lo).abs() / 2;
}

void TCustomContactPrimitives::InitShells() {
  auto* sphere = Shells.Count() > 0 ? dynamic_cast<TShellSphere*>(Shells[0]) : nullptr;
  if (!sphere) return;
  // The sphere encloses the box around all vertices and need not be the smallest one. Corners
  // (0,0,0) and (2,4,4) give the centre (1,2,2) and the radius 6 / 2 = 3. An empty set leaves the
  // sphere as it was.
  if (Count() > 1) {
    TVector3 lo, hi;
    GetGabarites(lo, hi);
    sphere->CenterBodyCS = sphere->Center = (lo + hi) * 0.5;
    sphere->R = (hi - lo).abs() / 2;
  } else if (Count() == 1 && Primitives(0)->Shells.Count() > 0) {
    if (const auto* own = dynamic_cast<const TShellSphere*>(Primitives(0)->Shells[0])) {
      sphere->CenterBodyCS = own->CenterBodyCS;
      sphere->Center0 = own->Center0;
      sphere->R = own->R;
    }
  }
}

void TCustomContactPrimitives::UpdateNowForFarContact() {
  UpdatePoseForFarContact();
  UpdatePrimitiveShellsForFarContact();
}

void TCustomContactPrimitives::UpdatePoseForFarContact() {
  BodyPosition->UpdateNow();
  // Every shell is flagged as out of date, but only the first, the sphere, is brought to the new
  // pose here.
  Shells.SetNeedUpdateForAll(true);
  if (Shells.Count() > 0) Shells[0]->UpdateData(BodyPosition.get());
}

void TCustomContactPrimitives::UpdatePrimitiveShellsForFarContact() {
  for (TCustomContactPrimitive* p : fConvexPrimitives) {
    // The near update is only requested here; UpdateNowForNearContact does the work later, for
    // primitives whose flag still stands.
    p->fNeedUpdateNearContact = true;
    p->Shells.SetNeedUpdateForAll(true);
    // Uses the body position as it is, so calling this without UpdatePoseForFarContact before it
    // would place the spheres at the previous pose.
    if (p->Shells.Count() > 0) p->Shells[0]->UpdateData(BodyPosition.get());
  }
}

void TCustomContactPrimitives::UpdateNowForNearContact() {
  for (TCustomContactPrimitive* p : fConvexPrimitives)
    if (p->fNeedUpdateNearContact) p->UpdateNowForNearContact();
}

}  // namespace zq::sim::polyhedral
