// The questions callers ask about the whole simulation model and the
// switches applied to all its elements at once. Element indices count from
// 0 across the subsystems in index order; an index outside the total gives
// null.

#include <cmath>

#include "model/elements/BiLinkElement.h"
#include "model/elements/Identifiers.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquations.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Numbers that give no subsystem are skipped. The walk has no early stop, so a search built on it
// has to remember its hit.
template <class F>
void ForEachSubsystem(F f) {
  for (int i = 1; i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) f(*ss);
}

// Element index of the model, found by the subsystems' counts: the element
// at local position index - offset of the first subsystem whose running
// total exceeds index.
template <class Count, class Item>
auto Lookup(int index, Count count, Item item) -> decltype(item(std::declval<TSimSubsystem&>(), 0)) {
  if (index < 0) return nullptr;
  int offset = 0;
  for (int i = 1; i <= SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss) continue;
    // With counts of 3 and 2, index 4 is not below 3, so offset becomes 3; the second subsystem
    // then has 4 < 5 and gives its item at position 1. Index 5 runs through both and ends in null.
    const int n = count(*ss);
    if (index < offset + n) return item(*ss, index - offset);
    offset += n;
  }
  return nullptr;
}

std::string TrimLower(const std::string& s) {
  // Cuts bytes up to the space character at both ends, so tabs and control characters go too. The
  // casts to unsigned char keep bytes above 127 from counting as negative: they would be trimmed
  // like blanks, and std::tolower is not defined for them.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  std::string r = s.substr(a, b - a);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Every force element (TSimForce) of the model's elements in every
// subsystem's force lists.
template <class F>
void ForEachForce(F f) {
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (numerics::TOOList* list : ss.SimForceList)
      // The forces of the model's elements: an excitation's force is
      // switched and named by its excitation.
      if (list && list != &ss.ExcitationFrcList)
        for (TObject* o : *list)
          if (auto* e = dynamic_cast<TSimForce*>(o)) f(*e);
  });
}

// The identifiers GetIdentValues walks: the object's and those of its
// included sub-models.
int IdentValueCount(model::TZQCustomObject* ZQObject) {
  if (!ZQObject || !ZQObject->IdentifierList) return 0;
  int n = ZQObject->IdentifierList->Count();
  for (model::TSubsystem* sub : ZQObject->SubsList) {
    const model::TSubsystemType t = sub->SubsType();
    if (t == model::ssMBSExternal || t == model::ssANCFBody || t == model::ssBallast) continue;
    if (sub->SubSystem() && sub->SubSystem() != ZQObject) n += IdentValueCount(sub->SubSystem());
  }
  return n;
}

// Forgets the entries the identifiers of the walk point at, before the
// value array moves.
void DetachIdentValues(model::TZQCustomObject* ZQObject) {
  if (!ZQObject || !ZQObject->IdentifierList) return;
  for (int k = 0; k < ZQObject->IdentifierList->Count(); ++k)
    ZQObject->IdentifierList->GetIdentifier(k)->SimulArrayValue = nullptr;
  // Goes into every included sub-model, also the kinds GetIdentValues passes over. The comparison
  // with ZQObject keeps a sub-model that refers back to the object itself from recursing without
  // end.
  for (model::TSubsystem* sub : ZQObject->SubsList)
    if (sub->SubSystem() && sub->SubSystem() != ZQObject) DetachIdentValues(sub->SubSystem());
}

// The force's top model object is ZQObject (every force when null).
bool InScope(const TSimForce& f, const TObject* ZQObject) {
  if (!ZQObject) return true;
  // A force without a Parent is in scope only when no object is given.
  return f.Parent && static_cast<const TObject*>(f.Parent->GetMainOwner()) == ZQObject;
}

template <class Count>
int Sum(Count count) {
  int n = 0;
  ForEachSubsystem([&](TSimSubsystem& ss) { n += count(ss); });
  return n;
}

}  // namespace

int TMainObject::BodyCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.BodyCount(); });
}

TSimCustomBody* TMainObject::GetSimBody(int index) const {
  // ArrayOfBody.GetItem counts from 1 while Lookup hands out positions from 0, hence k + 1.
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.BodyCount(); },
      [](TSimSubsystem& ss, int k) { return ss.ArrayOfBody.GetItem(k + 1); });
}

int TMainObject::JointCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.SimJointList.Count(); });
}

TSimJoint* TMainObject::GetSimJoint(int index) const {
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.SimJointList.Count(); },
      [](TSimSubsystem& ss, int k) { return ss.SimJointList.Get(k); });
}

int TMainObject::CJointCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.CutJointList.Count(); });
}

TObject* TMainObject::GetCJoint(int index) const {
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.CutJointList.Count(); },
      [](TSimSubsystem& ss, int k) { return ss.CutJointList.Get(k); });
}

int TMainObject::ForceCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.ForceCount(); });
}

TSimAppliedForce* TMainObject::GetSimForce(int index) const {
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.ForceCount(); },
      [](TSimSubsystem& ss, int k) { return ss.GetSimForce(k); });
}

std::string TMainObject::GetCJointName(int index) const {
  const auto* c = dynamic_cast<const TSimBasicElement*>(GetCJoint(index));
  return c && c->Parent ? c->Parent->GetFullName() : std::string();
}

int TMainObject::BushingCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.BushingList.Count(); });
}

// The cast gives null for a listed object of another class, so the result can be null even for an
// index below BushingCount().
TSimBasicElement* TMainObject::GetBushing(int index) const {
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.BushingList.Count(); },
      [](TSimSubsystem& ss, int k) { return dynamic_cast<TSimBasicElement*>(ss.BushingList.Get(k)); });
}

std::string TMainObject::GetBushingName(int index) const {
  const TSimBasicElement* b = GetBushing(index);
  return b && b->Parent ? b->Parent->GetFullName() : std::string();
}

TSimBasicElement* TMainObject::GetBushingByName(const std::string& aName) const {
  const std::string key = TrimLower(aName);
  for (int k = 0; k < BushingCount(); ++k)
    if (TrimLower(GetBushingName(k)) == key) return GetBushing(k);
  return nullptr;
}

int TMainObject::PointCurveContactCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.PointCurveList.Count(); });
}

TSimBasicElement* TMainObject::GetPointCurveContact(int index) const {
  return Lookup(
      index, [](TSimSubsystem& ss) { return ss.PointCurveList.Count(); },
      [](TSimSubsystem& ss, int k) { return dynamic_cast<TSimBasicElement*>(ss.PointCurveList.Get(k)); });
}

// Tree 1 answers for the whole model, which holds as long as the value is changed through the
// setter below, since that writes the same number to every tree. TimePrevious, PredictorMode and
// the constraint norm follow the same pattern. Without a tree 1 the getters give 0 or false.
int TMainObject::GetMONRightEquations() const {
  const TTreeInfo* t = GetTreeInfo(1);
  return t ? t->NRightEquations() : 0;
}

void TMainObject::SetMONRightEquations(int v) {
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->SetNRightEquations(v);
}

void TMainObject::SetMOCutForcesCalculation(bool v) {
  // The value is also kept in the model object, so it is remembered when there is no TreeList to
  // pass it to.
  MOCutForcesCalculation = v;
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->SetCutForcesCalculation(v);
}

int TMainObject::VarCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.VarCount(); });
}

int TMainObject::TotalSizeCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.SizeCount(); });
}

int TMainObject::TotalAuxVarCount() const {
  return Sum([](TSimSubsystem& ss) { return ss.NAuxVar(); });
}

TSimSubsystem* TMainObject::GetSimSubsystem(int index) const { return sim::GetSimSubsystem(index); }

TSimSubsystem* TMainObject::GetSubsByParent(const TObject* p) const {
  for (int i = 1; p && i <= SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i); ss && static_cast<const TObject*>(ss->Owner) == p) return ss;
  return nullptr;
}

bool TMainObject::NumericEquationsOnly() const {
  bool all = true;
  // A model without subsystems answers true.
  ForEachSubsystem([&](TSimSubsystem& ss) { all = all && ss.NumericEquations(); });
  return all;
}

double TMainObject::TotalMass() const {
  double m = 0;
  ForEachSubsystem([&](TSimSubsystem& ss) { m += ss.TotalMass(); });
  return m;
}

// A flexible body's frame body stands for no mass of its own: the flexible
// body's energy takes its place.
double TMainObject::KineticEnergy() const {
  return RigidBodiesKineticEnergy() + (FlexibleBodiesKineticEnergy ? FlexibleBodiesKineticEnergy() : 0.0);
}

TVector3 TMainObject::CenterOFMass() const {
  const double M = TotalMass();
  // Written as !(M > 0) so that a NaN mass is caught as well as a zero or negative one, before the
  // division below.
  if (!(M > 0)) return TVector3(0.0);
  TVector3 c(0.0);
  ForEachSubsystem([&](TSimSubsystem& ss) {
    // Masses 1 at x = 0 and 3 at x = 4 sum to 12, and 12 / 4 puts the centre at x = 3. The divisor
    // is TotalMass(), so it has to agree with the FMass values summed here.
    for (int b = 1; b <= ss.BodyCount(); ++b)
      if (const TSimCustomBody* body = ss.ArrayOfBody.GetItem(b)) c = c.add(body->RCenter0().mul_r(body->FMass));
  });
  return c.mul_r(1 / M);
}

TVector3 TMainObject::MomentsOFInerta() const {
  if (!(TotalMass() > 0)) return TVector3(0.0);
  const TVector3 C = CenterOFMass();
  TVector3 I(0.0);
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (int b = 1; b <= ss.BodyCount(); ++b) {
      const TSimCustomBody* body = ss.ArrayOfBody.GetItem(b);
      if (!body) continue;
      // Shifts each body to the common centre by the parallel axis theorem, diagonal terms only;
      // vector and matrix indices count from 1. A body of mass 2 at d = (0, 3, 4) adds 2 * 25 = 50
      // to the first moment, 2 * 16 = 32 to the second and 2 * 9 = 18 to the third, besides its
      // own diagonal of TI0().
      const TVector3 d = body->RCenter0().sub(C);
      const TMatrix3 Ib = body->TI0();
      const double m = body->FMass;
      I = I.add(TVector3(m * (d[2] * d[2] + d[3] * d[3]) + Ib._[1][1], m * (d[1] * d[1] + d[3] * d[3]) + Ib._[2][2],
                         m * (d[1] * d[1] + d[2] * d[2]) + Ib._[3][3]));
    }
  });
  return I;
}

bool TMainObject::GetPostionsFromArray(const double* a, int Length) {
  // The length is tested before anything is written, so a short array leaves all positions as they
  // were; surplus entries are ignored.
  if (!a || Length < VarCount()) return false;
  int k = 0;
  ForEachSubsystem([&](TSimSubsystem& ss) {
    // k runs on across the subsystems while j restarts: with 3 and 2 variables, the second
    // subsystem's xss[1][1] gets a[3].
    for (int j = 1; j <= ss.VarCount(); ++j) ss.xss[1][j] = a[k++];
  });
  return true;
}

double TMainObject::GetMOTPrevious() const {
  const TTreeInfo* t = GetTreeInfo(1);
  return t ? t->TimePrevious : 0;
}

void TMainObject::SetMOTPrevious(double t) {
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->TimePrevious = t;
}

bool TMainObject::GetMOPredictorMode() const {
  const TTreeInfo* t = GetTreeInfo(1);
  return t && t->PredictorMode;
}

void TMainObject::SetMOPredictorMode(bool v) {
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->PredictorMode = v;
}

// Each tree counts its own evaluations, so the trees are summed here instead of asking tree 1. The
// setter gives v to every tree; writing 0 resets the sum whatever the number of trees.
int TMainObject::GetMONumberFunctionEvaluation() const {
  int n = 0;
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) n += tree->NumberFunctionEvaluation;
  return n;
}

void TMainObject::SetMONumberFunctionEvaluation(int v) {
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->NumberFunctionEvaluation = v;
}

double TMainObject::GetMOConstraintNorm(int index) const {
  const TTreeInfo* t = GetTreeInfo(1);
  return t ? t->GetConstraintNorm(index) : 0;
}

void TMainObject::SetMOConstraintNorm(int index, double Value) {
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->SetConstraintNorm(index, Value);
}

// Marks in IndxG the coordinates of joint freedoms that the model declares fixed. It only writes
// ones and leaves the other entries as they are.
void TMainObject::SetFixation() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    if (!ss.IndxG) return;
    for (TSimJoint* j : ss.SimJointList) {
      model::TJoint* J = j->jdata;
      if (j->sJointCut || !J || !J->IsGeneralizedFamily()) continue;
      model::TGeneralizedJoint* g = J->GeneralizedData();
      for (int d = 0; g && d < j->fsNDOF; ++d)
        if (g->GetIsFixation(d)) {
          // With sCoorIndex 6, the freedom d = 2 is coordinate 6 + 2 + 1 = 9. The range test below
          // keeps the write inside 1..SizeCount().
          const int k = j->sCoorIndex + d + 1;  // coordinate (from 1) of freedom d
          if (k >= 1 && k <= ss.SizeCount()) ss.IndxG[k] = 1;
        }
    }
  });
}

void TMainObject::SetAllEnabled(int Mode, const TObject* ZQObject) {
  // The whole model as scope is turned into no scope, so forces without a Parent are reached too.
  // Mode 0 enables, mode 1 makes stiff, and another mode changes nothing.
  if (ZQObject == SimulationModelObject) ZQObject = nullptr;
  ForEachForce([&](TSimForce& f) {
    if (!InScope(f, ZQObject)) return;
    if (Mode == 0) f.SetEnabled(true);
    if (Mode == 1) f.SetStiff(true);
  });
}

void TMainObject::SetUnEnabledFrc(const std::string& Name, int Mode, const TObject* ZQObject) {
  if (ZQObject == SimulationModelObject) ZQObject = nullptr;
  const std::string key = TrimLower(Name);
  ForEachForce([&](TSimForce& f) {
    if (!InScope(f, ZQObject)) return;
    // The key is compared with a different name in each case: ForceName() within one object, the
    // parent's full name over the whole model. Every force that matches is switched, not only the
    // first.
    const std::string name = ZQObject ? f.ForceName() : (f.Parent ? f.Parent->GetFullName() : std::string());
    if (TrimLower(name) != key) return;
    if (Mode == 0) f.SetEnabled(false);
    if (Mode == 1) f.SetStiff(false);
  });
}

void TMainObject::AllForcesStiff(bool Value) {
  ForEachForce([&](TSimForce& f) { f.SetStiff(Value); });
}

// Appends to ForceList without emptying it. The entries point at the model's own force objects and
// hold only while those exist.
void TMainObject::GetForceList(std::vector<std::pair<std::string, TSimForce*>>& ForceList, bool FrictionOnly) const {
  ForEachForce([&](TSimForce& f) {
    if (!FrictionOnly || f.IsFrictionForce()) ForceList.emplace_back(f.ForceName(), &f);
  });
}

std::unique_ptr<std::vector<std::string>> TMainObject::DisabledForceList() const {
  std::unique_ptr<std::vector<std::string>> list;
  ForEachForce([&](TSimForce& f) {
    if (f.Enabled() || !f.ShowInDisabledForcesList) return;
    // The list is made at the first hit, so a null result means there is no disabled force to
    // show, and callers have to test for it.
    if (!list) list = std::make_unique<std::vector<std::string>>();
    list->push_back(f.ForceName());
  });
  return list;
}

TSimForce* TMainObject::FindForceByParentFullName(const std::string& aName) const {
  const std::string key = TrimLower(aName);
  TSimForce* found = nullptr;
  ForEachForce([&](TSimForce& f) {
    // The test of found keeps the first match, as the walk cannot be stopped. The cast stands
    // before GetFullName() because it also fails for a null Parent.
    if (!found && dynamic_cast<model::TBiLinkElement*>(f.Parent) && TrimLower(f.Parent->GetFullName()) == key)
      found = &f;
  });
  return found;
}

std::vector<TSimBasicElement*> TMainObject::ForceListForBody(const model::TBody* Body) const {
  std::vector<TSimBasicElement*> list;
  ForEachSubsystem([&](TSimSubsystem& ss) { ss.AddForceList(list, Body); });
  return list;
}

void TMainObject::JointListForBody(int iBody, int Isubs, std::vector<TSimJoint*>& List) const {
  ForEachSubsystem([&](TSimSubsystem& ss) {
    for (TSimJoint* j : ss.SimJointList) {
      const bool connected = j->jdata && j->jdata->Connected();
      // The first body counts only for a connected joint, the second body in either case. Body
      // numbers are compared together with jSubs, so the same number in another subsystem does not
      // match.
      if ((connected && j->jBody1 == iBody && j->jSubs == Isubs) || (j->jBody2 == iBody && j->jSubs == Isubs))
        List.push_back(j);
    }
  });
}

void TMainObject::SetInitialCompliantForces() {
  ForEachSubsystem([](TSimSubsystem& ss) {
    for (TObject* o : ss.CutJointList)
      if (auto* c = dynamic_cast<TSimCutJoint*>(o)) {
        // Takes the present Force and Moments[2] as the joint's starting values, so it has to run
        // while these still hold the state wanted.
        c->Force0 = c->Force;
        c->Moment0 = c->Moments[2];
        c->FirstComputation = true;
      }
  });
}

TIdentifierControl* TMainObject::GetIdentifierControlByIndent(const model::TIdentifier* Ident) const {
  TIdentifierControl* found = nullptr;
  // There is no early exit: when several enabled controls name the same identifier, the last one
  // in the list is returned.
  for (TIdentifierControl* c : IdentControlList)
    if (c->Enabled && c->GetIdentifier() == Ident) found = c;
  return found;
}

void TMainObject::GetIdentifierValues() {
  ForEachSubsystem([&](TSimSubsystem& ss) {
    int index = 0;
    GetIdentValues(ss.Owner, index, ss.ssIndex);
  });
}

void TMainObject::GetIdentValues(model::TZQCustomObject* ZQObject, int& index, int Isubs) {
  if (!ZQObject || Isubs < 1 || !ZQObject->IdentifierList) return;
  // Subsystem numbers count from 1, so slot 0 stays unused. Growing the outer vector moves the
  // inner ones, which keep their buffers, so pointers set earlier into other subsystems' arrays
  // stay valid. A slot made here is empty and its identifiers point nowhere.
  if (SubsIdentifierValues.size() <= size_t(Isubs)) SubsIdentifierValues.resize(size_t(Isubs) + 1);
  std::vector<double>& values = SubsIdentifierValues[size_t(Isubs)];
  const model::TIdentifierList& ids = *ZQObject->IdentifierList;
  // The array holds as many entries as the subsystem's identifiers were
  // counted when it was made: identifiers beyond it point nowhere and
  // nothing is written past its end.
  for (int k = 0; k < ids.Count(); ++k) {
    model::TIdentifier* id = ids.GetIdentifier(k);
    // index is shared by reference with the sub-models and goes up also for identifiers without a
    // place. In an array of 3, the fourth identifier finds 3 < 3 false and gets null.
    ++index;
    if (index - 1 < int(values.size())) {
      values[size_t(index - 1)] = id->Value();
      id->SimulArrayValue = &values[size_t(index - 1)];
    } else {
      id->SimulArrayValue = nullptr;
    }
  }
  for (model::TSubsystem* sub : ZQObject->SubsList) {
    const model::TSubsystemType t = sub->SubsType();
    if (t == model::ssMBSExternal || t == model::ssANCFBody || t == model::ssBallast) continue;
    if (sub->SubSystem() && sub->SubSystem() != ZQObject) GetIdentValues(sub->SubSystem(), index, Isubs);
  }
}

model::TIdentifier* TMainObject::AddIdentifier(const std::string& aName, const std::string& aComment,
                                               int idPosition) {
  auto* main = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject);
  if (!main || !main->IdentifierList) return nullptr;
  // A name already in the list gives the existing identifier back unchanged; aComment and
  // idPosition are then ignored.
  if (model::TIdentifier* id = main->IdentifierList->FindByName(aName)) return id;
  model::TIdentifier* id =
      main->IdentifierList->AddIdentifier(aName, 0, false, model::TIdPosition(idPosition), aComment);
  if (SubsIdentifierValues.size() < 2) SubsIdentifierValues.resize(2);
  // The resize can move the values and would leave SimulArrayValue pointing into freed memory, so
  // the pointers are cleared first and set again by GetIdentifierValues(). The first subsystem's
  // owner and the main object are both cleared, since nothing here requires them to be the same
  // object.
  if (TSimSubsystem* first = sim::GetSimSubsystem(1)) DetachIdentValues(first->Owner);
  DetachIdentValues(main);
  SubsIdentifierValues[1].resize(size_t(std::max(main->FullIdentifiersCount(), 0)), 0.0);
  GetIdentifierValues();
  return id;
}

bool TMainObject::PSPresented() const { return PneumaticHooks.Presented && PneumaticHooks.Presented(); }

void TMainObject::RefreshPositions() {
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(s)) ss->Refresh();
}

void TMainObject::RefreshPosition(bool RecalcKinematics) {
  RefreshPositions();
  if (!RecalcKinematics) return;
  ParCalcAllSubsystems();
  // Trees are numbered from 1 for ComputeTreeEquations but from 0 in TreeList, hence t - 1.
  // KinemCalculation is set before the tree's equations are computed, and a missing TreeList ends
  // the loop at once.
  for (int t = 1; TreeList && t <= TreeList->Count(); ++t) {
    TTreeInfo& tree = *TreeList->Get(t - 1);
    if (tree.DataSource) tree.DataSource->KinemCalculation = 1;
    ComputeTreeEquations(false, t);
  }
}

}  // namespace zq::sim
