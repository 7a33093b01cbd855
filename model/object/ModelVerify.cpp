// Verification of a multibody model object and the queries and repairs
// around it: fixations, free bodies, the ground body, the heaviest body and
// the equation generation method.

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/ModelNumberChecks.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TElementType;

namespace {

std::string Text(int N) { return base::LocalisedStrings(N); }

// "<kind><position>; <name text>=<name>" of an element of a list.
std::string ElementDescription(int KindText, int Position, const TBasicElement* Element) {
  return Text(KindText) + std::to_string(Position) + "; " + Text(261) + "=" + Element->GetName();
}

// An empty slot is skipped but still counts towards the position, so an element at index 2 is
// reported as number 3 even if slot 1 is null.
template <class TList>
void VerifyList(TStringList& Lists, int KindText, const TList& List) {
  for (int i = 0; i < List.Count(); ++i) {
    TBasicElement* e = List[i];
    if (e) e->Verify(Lists, ElementDescription(KindText, i + 1, e), e);
  }
}

// Adds at most one entry per list: the first element without a parent ends the search. The entry
// carries that element as its object and starts with the label that Verify counts as an error.
template <class TList>
void ReportFirstLostParent(TStringList& Lists, const std::string& ObjectName, const char* What, const TList& List) {
  for (int i = 0; i < List.Count(); ++i)
    if (!List[i]->fParent) {
      Lists.AddObject(base::LocalisedLabel(272) + ": Object " + ObjectName + What + List[i]->GetName(), List[i]);
      return;
    }
}

}  // namespace

void TZQMBSObject::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  Verify(&Lists, elName, Element);
}

// The list may be null. A temporary list then collects the messages and is dropped on return, so
// the caller learns the outcome from DataOK alone.
void TZQMBSObject::Verify(TStringList* Lists, const std::string& elName, TObject* Element) {
  std::unique_ptr<TStringList> own;
  if (!Lists) {
    own = std::make_unique<TStringList>();
    Lists = own.get();
  }
  TStringList& L = *Lists;
  // This text is both the start of the error messages and the test at the end that sets DataOK. A
  // message that must fail the model has to begin with exactly this label; one that begins
  // otherwise is listed but does not count.
  const std::string error = base::LocalisedLabel(272);
  // An object may lack a name only while it has an owner; a name of blanks counts as none.
  if (Trim(Name()).empty() && !ElOwner()) L.AddObject(error + ": " + Text(1198), Element);
  if (FullBodyList().Count() == 0) L.Add(error + ": " + Text(260) + " " + elName + " - " + Text(799));

  // The weight of a model runs with its gravity's numbers: none may be
  // other than finite.
  if (AutoGravity) {
    // The keys pair with Gravitation by index, so k = 1 checks Gravitation[1] and reports it as
    // gravityy. Without AutoGravity the three numbers are not checked here.
    static const char* const keys[3] = {"gravityx", "gravityy", "gravityz"};
    for (int k = 0; k < 3; ++k)
      VerifyModelNumberText(L, Text(260) + " " + (elName.empty() ? Name() : elName), Element, keys[k],
                            IdentifierList.get(), Gravitation[size_t(k)]);
  }
  for (int i = 0; i < VarList.Count(); ++i)
    if (TZQVariable* v = VarList[i]) v->Verify(L, ElementDescription(131, i + 1, v), v);
  VerifyList(L, 1576, GOList);
  VerifyList(L, 262, BodyList);
  VerifyList(L, 263, JointList);
  VerifyList(L, 264, LFrcList);
  VerifyList(L, 265, CFrcList);
  VerifyList(L, 266, BFrcList);
  VerifyList(L, 1518, STrqList);
  VerifyList(L, 267, AFrcList);
  VerifyList(L, 268, SFrcList);
  ReportFirstLostParent(L, Name(), ". Body lost for sensor ", Sensors);
  ReportFirstLostParent(L, Name(), ". Body lost for LSC ", LocalSC);
  VerifyList(L, 269, SubsList);

  // Verify can change the model as well as read it: an object still marked as a rail vehicle falls
  // back to a simple one when IsRailVehicle() no longer holds.
  if (FObjectType == otRailVehicle && !IsRailVehicle()) SetObjectType(otMBSSimple);

  // The whole list is scanned, so errors that elements added and entries the caller's list held
  // before the call count too. rfind with position 0 tests only whether the line starts with the
  // label.
  DataOK = true;
  for (int i = 0; i < L.Count(); ++i)
    if (L[i].rfind(error, 0) == 0) {
      DataOK = false;
      break;
    }
}

// ---------------------------------------------------------------- fixations

bool TZQMBSObject::NeedFixation() {
  // One gearing force is enough, so the search ends at the first.
  for (TObject* o : ElementsOf(numerics::etSFrc, true))
    if (auto* f = dynamic_cast<TSpecialFrc*>(o); f && f->SFrcType() == sfrcGearing) return true;
  return false;
}

// The folder depends on what the full path is. For a model named cart, a full path that is the
// file models/cart.txt gives models/cart.fix, while a path that is the folder models/cart gives
// models/cart/cart.fix. A subsystem uses ParentName in place of its own name.
std::string TZQMBSObject::FixationFileName() {
  std::string name = Name();
  if (auto* sub = dynamic_cast<TMBSSubsystem*>(this)) name = sub->ParentName;
  // A model read from a single model file keeps it in the file's folder,
  // whether its full path is that file or the folder and name the editor
  // gives it (its data path is then the file).
  std::string folder = GetFullPath();
  // With an error code passed in, is_regular_file answers false for a path it cannot examine
  // instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(folder, ec))
    folder = std::filesystem::path(folder).parent_path().string();
  else if (!ElOwner() && !DataPath().empty() && std::filesystem::is_regular_file(DataPath(), ec))
    folder = std::filesystem::path(DataPath()).parent_path().string();
  return folder + "/" + name + ".fix";
}

bool TZQMBSObject::FixationExists() {
  std::error_code ec;
  return std::filesystem::is_regular_file(FixationFileName(), ec);
}

// ---------------------------------------------------------------- free bodies and ground

void TZQMBSObject::AddFictJoints() {
  // Gives a joint to each body outside the tree and loads the body's present position and
  // orientation into the joint's coordinates, so the body stays where it is. InTree must be up to
  // date beforehand, as it decides which bodies are passed over.
  for (TObject* o : FullBodyList()) {
    auto* body = static_cast<TBody*>(o);
    if (body->InTree) continue;
    auto* owner = dynamic_cast<TZQCustomObject*>(body->ElOwner());
    // A body whose owner has another root object is left alone, as is one whose owner is not a
    // TZQCustomObject.
    if (!owner || owner->RootObject() != this) continue;
    body->CreateBodyJoint();
    TJoint* joint = body->BodyJoint();
    auto* data = joint ? joint->GeneralizedData() : nullptr;
    if (!data) continue;
    // Position counts from 1 and the degrees of freedom from 0, so degree 0 takes Position[1].
    // Degrees 0 to 2 are the shifts and 3 to 5 the turns.
    for (int i = 0; i < 3; ++i)
      if (TET* et = data->GetETDOF(i)) et->SetCoord(body->Position[i + 1]);
    double a[3] = {0, 0, 0};
    // The angles come back in radians, while the joint coordinates are in degrees: pi / 2 is
    // stored as 90.
    body->Orientation.GetAngles(1, a[0], a[1], a[2]);
    for (int i = 0; i < 3; ++i)
      if (TET* et = data->GetETDOF(3 + i)) et->SetCoord(a[i] * 180 / M_PI);
    data->JointModification();
    joint->CalcRelativePosition(false, false);
  }
}

// Ground is an ordinary body whose joint has its six degrees of freedom switched off, which is the
// NDOF() == 0 that GroundBody tests. GroundBody also searches by name, so it finds the new body
// only under "ground" or "groundinternal".
TBody* TZQMBSObject::AddGround(const std::string& aName) {
  auto* body = new TBody(this);
  body->SetName(aName);
  body->CreateBodyJoint();
  body->CanDelete = false;
  TJoint* joint = body->BodyJoint();
  if (auto* data = joint->GeneralizedData())
    for (int i = 0; i < 6; ++i)
      if (TET* et = data->GetETDOF(i)) et->SetEnabled(false);
  joint->UserWeight = 0;
  // The new body goes to the front, which moves the index of the bodies already listed up by one.
  // The list change is announced and the tree calculated only after the joint is fully set up.
  BodyList.Insert(0, body);
  OnBodyListChanged();
  CalcTree(false);
  return body;
}

// "groundinternal" takes precedence. If a body of that name exists but can still move or has no
// joint, the answer is null and "ground" is not tried.
TBody* TZQMBSObject::GroundBody() {
  TBody* body = GetBodyByName("groundinternal");
  if (!body) body = GetBodyByName("ground");
  if (!body || !body->BodyJoint()) return nullptr;
  return body->BodyJoint()->NDOF() == 0 ? body : nullptr;
}

TBody* TZQMBSObject::BodyWithGreatestMass() {
  // Starts below every mass, so a model whose masses are all zero or
  // negative still answers with its first body.
  TBody* best = nullptr;
  double bestMass = -HUGE_VAL;
  for (TObject* o : ElementsOf(numerics::etBody, true)) {
    auto* body = static_cast<TBody*>(o);
    auto* owner = dynamic_cast<TZQCustomObject*>(body->ElOwner());
    // The mass is an expression, evaluated with the identifiers of the body's own owner, because
    // the same identifier name may have another value in another object.
    const double m = GetExpressionValue(owner ? owner->IdentifierList.get() : nullptr, body->MassBody());
    // The comparison is strict, so equal masses keep the earlier body: 5, 8, 8 gives the second. A
    // model without bodies gives null.
    if (!best || m > bestMass) {
      best = body;
      bestMass = m;
    }
  }
  return best;
}

// Looks at this object's own forces first and then goes down into each subsystem's model. The test
// against this keeps an object that lists itself from calling itself without end.
bool TZQMBSObject::SpecialFrcExist(TSpecialForceType aType) {
  for (TSpecialFrc* f : SFrcList)
    if (f->SFrcType() == aType) return true;
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m != this && m->SpecialFrcExist(aType))
      return true;
  return false;
}

// ---------------------------------------------------------------- equations

bool TZQMBSObject::GetConsistentEquations() {
  // A single separate subsystem with linear equations makes the answer false. Other subsystem
  // types are passed over, and a model without subsystems is consistent.
  for (TObject* o : ElementsOf(numerics::etSubsystem, true)) {
    auto* s = static_cast<TSubsystem*>(o);
    if (!IsSeparateSubsystemType(s->SubsType())) continue;
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m->EquationType == etLinear) return false;
  }
  return true;
}

// MaxWeight is zeroed before CalcTree and read after it, so a value from an earlier calculation
// cannot decide the choice. A weight of 10 gives method 0. A weight of 11 gives method 2 with 15
// joints, and method 1 with 16 joints if CanArticulated() agrees.
int32_t TZQMBSObject::GetRecommendedGenerationMethod() {
  if (EquationType == etLinear || AddedMassPresented()) return 0;
  MaxWeight = 0;
  CalcTree(false);
  if (MaxWeight <= 10) return 0;
  return ElementCount(numerics::etJoint, true, true) > 15 && CanArticulated() ? 1 : 2;
}

}  // namespace zq::model
