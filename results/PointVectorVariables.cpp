/*
 * Builds ready-to-show vector variables for a point picked on a body. The requested kind is first
 * split into an ordered list of sorts, and each sort starts as a plain descriptor that is changed
 * to the class it needs, numbered, named and then wrapped in a TCustomVariable. Motion and
 * body-force sorts are numbered from the body itself, while the element-force sort takes its class
 * and number from the force element and may yield two variables. Names come last because their
 * text depends on the numbers set before.
 */
#include "results/PointVectorVariables.h"

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/FrcTrqVarInfo.h"
#include "results/RelMotionVarInfo.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::results {

namespace {

// An empty localised string counts as missing, so the caller's English text is used instead.
std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// The sorts a kind asks for, in order: L0..L2 the point's position,
// velocity and acceleration, A1, A2 the angular velocity and acceleration,
// F the body's force set, E the force of one element.
enum TSort { L0, L1, L2, A1, A2, F, E };

// The order here is the order of the resulting variables: pvAllLinear gives position, velocity,
// acceleration. An unknown kind gives an empty list, so the caller's loop does not run.
std::vector<TSort> SortsOf(int Kind) {
  switch (Kind) {
    case pvAllForces:
      return {F};
    case pvTrajectory:
      return {L0};
    case pvVelocity:
      return {L1};
    case pvAcceleration:
      return {L2};
    case pvAngularVelocity:
      return {A1};
    case pvAngularAcceleration:
      return {A2};
    case pvAllLinear:
      return {L0, L1, L2};
    case pvAllAngular:
      return {A1, A2};
    case pvElementForce:
      return {E};
    default:
      return {};
  }
}

// The body's number (from 1) among the bodies of the current model object;
// -1 when it has none such.
int BodyPositionInModel(const model::TBody* Body) {
  // The cast also covers a missing simulation object: a null pointer stays null and the answer is
  // -1.
  auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  if (!m) return -1;
  const int n = m->ElementCount(numerics::etBody, true, true);
  // Bodies are compared by address, not by name. The count and the lookup must walk the same set
  // of bodies, or the position would be wrong.
  for (int i = 0; i < n; ++i)
    if (m->GetElement(i, numerics::etBody, true) == Body) return i + 1;
  return -1;
}

// The class of a force element's variable by its kind; null for others.
const base::TReadWriteElementClass* ForceClassOf(numerics::TElementType Kind) {
  // The switch is on int so that the plain number 28 can stand beside the enumerators.
  switch (int(Kind)) {
    case numerics::etBFrc:
      return TBFrcVarInfo::StaticClass();
    case numerics::etLFrc:
      return TLFrcVarInfo::StaticClass();
    case numerics::etCFrc:
      return TCsingleFrcVarInfo::StaticClass();
    case numerics::etAFrc:
      return TAFrcVarInfo::StaticClass();
    case numerics::etSFrc:
      return TSFrcVarInfo::StaticClass();
    case 28:  // scalar torque
      return TSTrqVarInfo::StaticClass();
    default:
      return nullptr;
  }
}

// A variable holding the descriptor (the variable takes it).
std::unique_ptr<TCustomVariable> Wrap(std::unique_ptr<TVariableInfo> Info) {
  auto v = std::make_unique<TCustomVariable>(std::move(Info));
  // The event hook is a global that may be unset; the variable is then returned without standard
  // events.
  if (SetStandardVarEvents) SetStandardVarEvents(*v);
  return v;
}

}  // namespace

std::vector<std::unique_ptr<TCustomVariable>> CreatePointVectorVariables(model::TBody* Body, const Coordin& Point,
                                                                          int Kind, sim::TSimBasicElement* ForceItem) {
  std::vector<std::unique_ptr<TCustomVariable>> out;
  if (!Body) return out;
  model::TZQCustomObject* owner = model::ObjectOwner(Body);
  for (TSort sort : SortsOf(Kind)) {
    std::unique_ptr<TVariableInfo> d = std::make_unique<TVariableInfo>(nullptr);
    d->v_component = 4;
    d->v_ro = Point;
    // ChangeClassType takes the owning pointer itself and may put another object in it, so raw
    // pointers into the descriptor are taken only after the last change.
    TVariableInfo::ChangeClassType(d, TRelLinVarInfo::StaticClass());
    switch (sort) {
      case L0:
      case L1:
      case L2:
        // The linear sorts are consecutive in TSort, so the difference is the loctype: L2 gives 2,
        // which TRelLinVarInfo answers with the acceleration.
        d->v_loctype = int(sort) - int(L0);
        break;
      case A1:
      case A2:
        TVariableInfo::ChangeClassType(d, TRelAngVarInfo::StaticClass());
        d->v_component = 4;
        // Loctype 0 of the angular class is the rotation, so velocity and acceleration start at 1.
        d->v_loctype = sort == A1 ? 1 : 2;
        break;
      case F: {
        TVariableInfo::ChangeClassType(d, TBdLstFrcSetVarInfo::StaticClass());
        auto* set = static_cast<TBdLstFrcSetVarInfo*>(d.get());
        set->v_SetOfConditions = {1, 1, 1};
        // The set holds one index, the body's position from 1 in the whole model, unlike v_nr
        // below, which is a local number.
        set->v_SetOfIndices = {BodyPositionInModel(Body)};
        break;
      }
      case E:
        break;
    }
    if (sort != E) {
      auto* top = dynamic_cast<model::TZQMBSObject*>(Body->GetMainOwner());
      d->v_nr = top ? top->GetBodyLocalNumber(Body) : 0;
      d->v_isubs = owner ? owner->SimGlobalIndex() : 0;
      d->SetStandardIdentifier();
      if (sort == F)
        d->v_comment = Format(Text(859, "Forces on the body %s"), {Body->FullName()});
      else
        d->SetStandardComment();
      out.push_back(Wrap(std::move(d)));
      continue;
    }
    // The force of one element acting on the body.
    auto* element = ForceItem ? dynamic_cast<model::TBasicElement*>(ForceItem->Parent) : nullptr;
    // Without a force item, or with a parent that is not a model element, this sort adds nothing
    // and the result stays empty.
    if (!element) continue;
    const numerics::TElementType kind = element->BasicElementType;
    if (const base::TReadWriteElementClass* cls = ForceClassOf(kind)) TVariableInfo::ChangeClassType(d, cls);
    auto* frc = dynamic_cast<TFrcTrqVarInfo*>(d.get());
    auto* link = dynamic_cast<model::TBiLinkElement*>(element);
    // The answer is 1 only when the picked body is the link's first body; an element that is not a
    // two-body link gets 2.
    if (frc) frc->v_ActsOnBody = link && link->Body1() == Body ? 1 : 2;
    model::TZQCustomObject* elementOwner = model::ObjectOwner(element);
    d->v_nr = elementOwner ? elementOwner->GetElementLocalIndex(kind, element) : 0;
    d->v_isubs = 1;
    std::unique_ptr<TVariableInfo> second;
    // These two kinds are shown as two variables. The copy is made after the body side and element
    // number are set, so both share them and differ in one selector only.
    if (kind == numerics::etCFrc) {
      d->v_loctype_adv = 1;
      second = d->MakeInfoCopy(-1);
      second->v_loctype_adv = 2;
    } else if (kind == numerics::etAFrc) {
      d->v_loctype = 0;
      second = d->MakeInfoCopy(-1);
      second->v_loctype = 1;
    }
    // Naming waits until the copy exists, so each of the pair builds its text from its own
    // selector.
    d->SetStandardIdentifierAndComment();
    out.push_back(Wrap(std::move(d)));
    if (second) {
      second->SetStandardIdentifierAndComment();
      out.push_back(Wrap(std::move(second)));
    }
  }
  return out;
}

}  // namespace zq::results
