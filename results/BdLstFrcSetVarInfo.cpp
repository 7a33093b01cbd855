/*
 * Collects the forces and moments acting on chosen bodies as named vectors with points, and
 * reduces the forces to one number when a scalar is wanted. GetSetOfVectorValue resolves a body
 * number to the body, its number in its own model and its subsystem, then has a TSetBuilder fill a
 * list as the condition entries ask; GetVarValue sums that list. The list is built anew on every
 * call, so nothing is cached here. Numbers of bodies, subsystems and local elements start at 1,
 * while the index given to GetElement starts at 0.
 */
#include "results/BdLstFrcSetVarInfo.h"

#include "base/LocalisedStrings.h"
#include "base/TextUtils.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"

namespace zq::results {

using numerics::TVector3;

namespace {

std::string Text(int N) { return base::LocalisedStrings(N); }

// Null when there is no simulation object or it is of another type, so callers test the result
// before use.
model::TZQMBSObject* CurrentModel() { return dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject); }

// Gives an empty name for a null element, which lets a simulation force without a parent still be
// listed.
std::string FullNameOf(model::TZQMBSObject& Model, const TObject* Element) {
  return Element ? Model.GetElementFullName(Element, false) : std::string();
}

// Subsystems are numbered from 1 to SimSubsystemCount() inclusive; 0 or a number past the end
// yields null instead of reaching GetSimSubsystem.
sim::TSimSubsystem* Subsystem(int ISubs) {
  return ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
}

// The body of a set: its model, its number there and its simulation
// subsystem.
struct TSetBody {
  model::TBody* Body = nullptr;
  model::TZQMBSObject* Owner = nullptr;
  // 0 in Local or Subs means not located; Locate accepts only numbers from 1 up.
  int Local = 0;
  int Subs = 0;
};

// The element's own model, its number there and its simulation subsystem.
bool Locate(model::TBasicElement* Element, numerics::TElementType Kind, int& Local, int& Subs) {
  // Succeeds only if the owner is a model and both numbers are at least 1. Local and Subs may
  // already be overwritten when the result is false, so use them only after true.
  auto* owner = dynamic_cast<model::TZQMBSObject*>(Element ? Element->GetElOwner() : nullptr);
  if (!owner) return false;
  Local = owner->GetElementLocalIndex(Kind, Element);
  Subs = owner->SimGlobalIndex();
  return Local >= 1 && Subs >= 1;
}

// The side of the body in a two-body element: 1, 2 or 0 (not attached).
int SideOf(const model::TBiLinkElement& E, const model::TBody* Body) {
  // Body1 is tested first, so an element with both ends on the same body counts as side 1.
  if (E.Body1() == Body) return 1;
  if (E.Body2() == Body) return 2;
  return 0;
}

// Appends the contributions of one body after another to a single list. It keeps references to the
// model and the list, so both must outlive it; ForAttached finds the elements and Add is the one
// place where vectors enter the list.
class TSetBuilder {
 public:
  TSetBuilder(model::TZQMBSObject& Model, sim::TFixedVectorList& List, bool Reverse)
      : fModel(Model), fList(List), fReverse(Reverse) {}

  void Add(const std::string& Name, const TVector3& V, const TVector3& P, sim::TVectorType Type) {
    sim::TFixedVector* f = fList.NewVector();
    f->Name = Name;
    // Reversal happens here alone, so weight, element forces, reactions and inertia all flip
    // alike. Callers pass the unreversed vector and must not negate it for fReverse themselves.
    f->Vector = fReverse ? -V : V;
    f->Point = P;
    f->VectorType = Type;
    fList.Add(f);
  }

  // The elements of a kind of the whole model attached to the body, with
  // their number in their own model, subsystem and side.
  template <class F>
  void ForAttached(numerics::TElementType Kind, const model::TBody* Body, F&& Each) {
    // Walks the elements of the kind in the whole model for each body, by index from 0. The
    // callback gets the number within the element's own model instead, because the vector
    // functions address an element by local number and subsystem.
    const int32_t n = fModel.ElementCount(Kind, true, true);
    for (int32_t i = 0; i < n; ++i) {
      auto* e = dynamic_cast<model::TBiLinkElement*>(fModel.GetElement(i, Kind, true));
      const int side = e ? SideOf(*e, Body) : 0;
      int local = 0, subs = 0;
      // Elements of another type, not attached to the body, or without a valid local number or
      // subsystem are passed over silently.
      if (side == 0 || !Locate(e, Kind, local, subs)) continue;
      Each(*e, local, subs, side, FullNameOf(fModel, e));
    }
  }

  // Adds the weight, then the forces and moments of attached elements, then the simulation's
  // special forces. Joint vectors and the moment of an etLFrc element are left out when zero; the
  // other entries appear even with a zero vector.
  void ActiveForces(const TSetBody& B, sim::TSimSubsystem& Ss, const TVector3& C, double Mass) {
    // Weight.
    sim::TSimSubsystem* g = B.Owner->AutoGravity ? Subsystem(1) : &Ss;
    // With AutoGravity the gravity vector of subsystem 1 applies to the body, otherwise that of
    // its own subsystem. If subsystem 1 cannot be had, the weight is still listed, as a zero
    // vector.
    const TVector3 gravity = g ? g->IGravitation : TVector3(0.0);
    // IGravitation is scaled by 9.81 here: mass 2 and (0, 0, -1) give (0, 0, -19.62).
    Add(Text(133), gravity * (Mass * 9.81), C, sim::vtForce);
    ForAttached(numerics::etJoint, B.Body, [&](model::TBiLinkElement&, int Local, int Subs, int Side, const std::string& N) {
      TVector3 v(0.0), p(0.0);
      GetJointForceVectors(Local, Subs, Side, false, v, p);
      if (v.abs() != 0) Add(Format(Text(140), {N}), v, p, sim::vtForce);
      // Cleared between the two calls so that the moment entry cannot inherit the force or its
      // point.
      v = p = TVector3(0.0);
      GetJointForceVectors(Local, Subs, Side, true, v, p);
      if (v.abs() != 0) Add(Format(Text(141), {N}), v, p, sim::vtMoment);
    });
    ForAttached(numerics::etBFrc, B.Body, [&](model::TBiLinkElement&, int Local, int Subs, int Side, const std::string& N) {
      TVector3 f, p;
      double value, coord, rate;
      GetBFrcVectors(Local, Subs, Side, f, p, value, coord, rate);
      Add(Text(703) + " \"" + N + "\"", f, p, sim::vtForce);
    });
    ForAttached(numerics::etSTrq, B.Body, [&](model::TBiLinkElement&, int Local, int Subs, int Side, const std::string& N) {
      TVector3 t(0.0), p(0.0);
      double value = 0, coord = 0, rate = 0;
      GetSTrqVectors(Local, Subs, Side, t, p, value, coord, rate);
      Add(Text(1518) + " \"" + N + "\"", t, p, sim::vtMoment);
    });
    ForAttached(numerics::etLFrc, B.Body, [&](model::TBiLinkElement& E, int, int Subs, int Side, const std::string& N) {
      TVector3 f, t, p, f0(0.0), dl(0.0), da(0.0);
      // These elements are looked up by pointer and not by local number. f0, dl and da only
      // receive further results of the call and are not used in the set.
      GetLFrcVectors(&E, Subs, Side, f, t, p, f0, dl, da);
      Add(Format(Text(138), {N}), f, p, sim::vtForce);
      if (t.abs() > 0) Add(Format(Text(139), {N}), t, p, sim::vtMoment);
    });
    ForAttached(numerics::etAFrc, B.Body, [&](model::TBiLinkElement& E, int, int Subs, int Side, const std::string& N) {
      TVector3 v(0.0), p(0.0);
      // The fourth argument selects the result: 0 for the force, 1 for the moment below.
      GetAFrcVectors(&E, Subs, Side, 0, v, p);
      Add(Format(Text(138), {N}), v, p, sim::vtForce);
      v = p = TVector3(0.0);
      GetAFrcVectors(&E, Subs, Side, 1, v, p);
      Add(Format(Text(139), {N}), v, p, sim::vtMoment);
    });
    SimulationElements(B);
  }

  // The special forces of every subsystem that act on the body: gears,
  // springs, air springs and bushings at their points, negated on body 1.
  void SimulationElements(const TSetBody& B) {
    // All subsystems are searched, not just the body's own, because a force names its two bodies
    // by subsystem and number and may be stored in a subsystem other than the body's.
    for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
      sim::TSimSubsystem* ss = sim::GetSimSubsystem(s);
      if (!ss) continue;
      // The order matters: the index k tells the kinds apart below, with 1 and 2 the springs and
      // air springs. Inserting or moving a list means changing those tests too.
      const numerics::TOOList* lists[] = {&ss->GearingList, &ss->SpringList, &ss->AirSpringList, &ss->BushingList};
      for (size_t k = 0; k < 4; ++k)
        for (int i = 0; i < lists[k]->Count(); ++i) {
          auto* f = dynamic_cast<sim::TSimForce*>(lists[k]->Get(i));
          if (!f) continue;
          // Both numbers must match, since body 3 of subsystem 1 and body 3 of subsystem 2 are
          // different bodies.
          const bool on1 = f->ibody1 == B.Local && f->isubs1 == B.Subs;
          const bool on2 = f->ibody2 == B.Local && f->isubs2 == B.Subs;
          if (!on1 && !on2) continue;
          // Springs act at the attachment point of the body's side; the
          // others at their (first) point.
          const bool spring = k == 1 || k == 2;
          const TVector3 p = spring && !on1 ? f->GlobalPoints[2] : k == 3 ? f->GlobalPoints[2] : f->GlobalPoints[1];
          // For a stored force of (0, 0, 5), body 1 gets (0, 0, -5) and body 2 gets (0, 0, 5). If
          // both bodies are in the set, the two entries cancel in the sum that GetVarValue forms.
          Add(FullNameOf(fModel, f->Parent), on1 ? -f->Force : f->Force, p, sim::vtForce);
        }
    }
  }

  // Unlike the active joint forces, reactions are listed even when they are zero, so a joint
  // attached to the body yields one force and one moment entry.
  void Reactions(const TSetBody& B) {
    ForAttached(numerics::etJoint, B.Body, [&](model::TBiLinkElement&, int Local, int Subs, int Side, const std::string& N) {
      TVector3 v(0.0), p(0.0);
      GetJointReactionVectors(Local, Subs, Side, false, v, p);
      Add(Format(Text(136), {N}), v, p, sim::vtForce);
      v = p = TVector3(0.0);
      GetJointReactionVectors(Local, Subs, Side, true, v, p);
      Add(Format(Text(137), {N}), v, p, sim::vtMoment);
    });
  }

  void Inertia(sim::TSimSubsystem& Ss, const sim::TSimCustomBody& Body, const TVector3& C) {
    TVector3 force = Body.IForce;
    // The moment goes through the body's matrix first, while the force is taken as stored; only
    // then does the subsystem's orientation, if present, turn both.
    TVector3 moment = Body.GetAi0Body().T_mul(Body.IMoment);
    if (Ss.OrientationPresented) {
      force = Ss.ssOrientation.mul(force);
      moment = Ss.ssOrientation.mul(moment);
    }
    Add(Text(134), force, C, sim::vtForce);
    Add(Text(135), moment, C, sim::vtMoment);
  }

 private:
  model::TZQMBSObject& fModel;
  sim::TFixedVectorList& fList;
  bool fReverse;
};

}  // namespace

TBdLstFrcSetVarInfo::TBdLstFrcSetVarInfo(TObject* Owner) : TVectorSetVarInfo(Owner, StaticClass()) {
  // With all conditions at 0 a new variable yields an empty list until conditions are set.
  // Component 4 is the whole set, named "VSet".
  v_SetOfConditions.assign(5, 0);
  v_component = 4;
}

void TBdLstFrcSetVarInfo::SaveKeys(TStringList& Lines) {
  TVectorSetVarInfo::SaveKeys(Lines);
  // Bodies 1 and 3 with active and inertia forces are written as "bdset=1 3;" and "conditions=1 0
  // 1 0 0;".
  Lines.Add(GetIndent() + "  bdset=" + base::JoinIntegers(v_SetOfIndices, ' ') + ";");
  Lines.Add(GetIndent() + "  conditions=" + base::JoinIntegers(v_SetOfConditions, ' ') + ";");
}

bool TBdLstFrcSetVarInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "bdset" || Key == "conditions") {
    numerics::TIntArray& a = Key == "bdset" ? v_SetOfIndices : v_SetOfConditions;
    // Cleared first so that the list read replaces the old one, including the five zeros of the
    // constructor. The length afterwards is whatever the text holds, which is why readers of the
    // conditions check the size.
    a.clear();
    base::ParseIntegerList(Value, a, ' ');
    return true;
  }
  return TVectorSetVarInfo::ReadParameter_(Key, Value, Err);
}

void TBdLstFrcSetVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVectorSetVarInfo::Assign(Source, Index);
  if (const auto* s = dynamic_cast<const TBdLstFrcSetVarInfo*>(Source)) {
    v_SetOfConditions = s->v_SetOfConditions;
    v_SetOfIndices = s->v_SetOfIndices;
  }
}

bool TBdLstFrcSetVarInfo::EqualTo(TVariableInfo& Other) {
  const auto* s = dynamic_cast<const TBdLstFrcSetVarInfo*>(&Other);
  // The lists are compared in order, so bodies 1, 2 and bodies 2, 1 count as different variables.
  if (!s || s->v_SetOfConditions != v_SetOfConditions || s->v_SetOfIndices != v_SetOfIndices) return false;
  return TVectorSetVarInfo::EqualTo(Other);
}

bool TBdLstFrcSetVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  // The base check runs first even though a failed CheckRefBody overrides its result, because it
  // may also set NeedSetName. It is TVariableInfo's version that is called, bypassing the classes
  // in between.
  const bool base = TVariableInfo::CheckCompatibilityWithCurrentObject(NeedSetName, IgnoreNonCompatible);
  return CheckRefBody() ? base : false;
}

void TBdLstFrcSetVarInfo::InitTargets() {
  TVariableInfo::InitTargets();
  TFrcTrqVarInfo::InitTargets();
}

// Never returns null: without a model the list is empty, and a body that cannot be resolved is
// skipped while the rest are still added. A body number given twice adds its vectors twice.
std::unique_ptr<sim::TFixedVectorList> TBdLstFrcSetVarInfo::GetSetOfVectorValue() {
  auto list = std::make_unique<sim::TFixedVectorList>();
  model::TZQMBSObject* model = CurrentModel();
  if (!model) return list;
  // Only the value 1 switches a condition on; a missing entry counts as off.
  const auto condition = [&](size_t i) { return i < v_SetOfConditions.size() && v_SetOfConditions[i] == 1; };
  TSetBuilder builder(*model, *list, v_loctype == 1);
  const int32_t bodies = model->ElementCount(numerics::etBody, true, true);
  for (int32_t b : v_SetOfIndices) {
    if (b < 1 || b > bodies) continue;
    TSetBody body;
    // The stored number starts at 1 and the element index at 0, hence b - 1.
    body.Body = dynamic_cast<model::TBody*>(model->GetElement(b - 1, numerics::etBody, true));
    if (!body.Body || !Locate(body.Body, numerics::etBody, body.Local, body.Subs)) continue;
    body.Owner = dynamic_cast<model::TZQMBSObject*>(body.Body->GetElOwner());
    sim::TSimSubsystem* ss = Subsystem(body.Subs);
    const sim::TSimCustomBody* simBody = ss ? ss->ArrayOfBody.GetItem(body.Local) : nullptr;
    if (!ss || !simBody) continue;
    // The mass and centre of the run's per-body tables, else the body's own.
    double mass = simBody->Mass();
    TVector3 rc = simBody->rc;
    if (sim::MainObject) {
      const auto& m = sim::MainObject->GlobalMass;
      const auto& r = sim::MainObject->GlobalRCenter;
      // The tables are indexed directly by the 1-based subsystem and body numbers. Mass and centre
      // are checked separately, so one may come from the tables and the other from the body.
      if (size_t(body.Subs) < m.size() && size_t(body.Local) < m[size_t(body.Subs)].size())
        mass = m[size_t(body.Subs)][size_t(body.Local)];
      if (size_t(body.Subs) < r.size() && size_t(body.Local) < r[size_t(body.Subs)].size())
        rc = r[size_t(body.Subs)][size_t(body.Local)];
    }
    // The weight and the inertia vectors are all placed at this point.
    const TVector3 c = sim::GetPoint(body.Local, body.Subs, rc);
    if (condition(0)) builder.ActiveForces(body, *ss, c, mass);
    if (condition(1)) builder.Reactions(body);
    if (condition(2)) builder.Inertia(*ss, *simBody, c);
  }
  return list;
}

double TBdLstFrcSetVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  TVariableInfo::GetVarValue(Vector, Point);
  const std::unique_ptr<sim::TFixedVectorList> list = GetSetOfVectorValue();
  TVector3 sum(0.0);
  for (int i = 0; i < list->Count(); ++i)
    if (list->Get(i)->VectorType == sim::vtForce) sum = sum + list->Get(i)->Vector;
  if (v_component == 3) return sum.abs();
  double value = 0;
  // The extra rotation only together with a reference body.
  return ComponentOf(sum, true, false, value) ? value : 0;
}

// Component 0 with active and inertia conditions gives "FSet:x{AI}". A component outside 0 to 4
// leaves only the part in braces.
std::string TBdLstFrcSetVarInfo::GetStandardIdentifier(int, const std::string&) const {
  static const char* const names[] = {"FSet:x", "FSet:y", "FSet:z", "FSet:m", "VSet"};
  std::string t = v_component >= 0 && v_component <= 4 ? names[v_component] : "";
  const auto condition = [&](size_t i) { return i < v_SetOfConditions.size() && v_SetOfConditions[i] == 1; };
  t += "{";
  if (condition(0)) t += "A";
  if (condition(1)) t += "R";
  if (condition(2)) t += "I";
  return t + "}";
}

std::string TBdLstFrcSetVarInfo::GetStandardComment(int, const std::string&) const {
  model::TZQMBSObject* model = CurrentModel();
  if (!model) return {};
  const int32_t bodies = model->ElementCount(numerics::etBody, true, true);
  std::string t;
  for (int32_t b : v_SetOfIndices)
    if (b >= 1 && b <= bodies)
      if (auto* body = dynamic_cast<model::TBody*>(model->GetElement(b - 1, numerics::etBody, true)))
        t += model->GetBodyName(body) + ";";
  return t;
}

}  // namespace zq::results
