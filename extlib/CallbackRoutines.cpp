/*
 * Gives callers access to the simulated model through plain numbers and names: values, counts,
 * names, paths, identifiers, user vectors, messages and set-up. Routines that take isubs turn it
 * into a solver subsystem or the model object owning it, test the element index, and answer a bad
 * one with 0, -1, false or an empty result. Some of them pass their name to CheckSubsystemIndex,
 * others test the pointers themselves. Element indices count from 1 while the model's lists count
 * from 0, hence the index - 1 in the lookups. Shared state lives mainly in globals of sim, such as
 * MainObject and InputObject, which are tested for null before use.
 */
#include "extlib/CallbackRoutines.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "curves/Interpolation.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/CompiledTimeFunction.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ParameterLists.h"
#include "model/elements/TimeFunctions.h"
#include "model/forces/ExternalInterface.h"
#include "model/joints/Joint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::extlib {

using numerics::TElementType;
using numerics::TVector3;

namespace {

sim::TSimSubsystem* Subsystem(int isubs) { return sim::GetSimSubsystem(isubs); }

// The model object of subsystem isubs, null outside 1..count.
model::TZQMBSObject* ModelOf(int isubs) {
  sim::TSimSubsystem* ss = Subsystem(isubs);
  return ss ? ss->Owner : nullptr;
}

// The whole digits of Text cut to at most 10 characters; false for an
// empty or non-numeric text.
bool SmallInteger(const std::string& Text, int& Value) {
  const std::string t = Text.substr(0, 10);
  if (t.empty()) return false;
  long long v = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    // A sign is skipped only when something follows it. A lone + or - falls through to the digit
    // test and is refused.
    if (k == 0 && (t[k] == '+' || t[k] == '-') && t.size() > 1) continue;
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    v = v * 10 + (t[k] - '0');
  }
  Value = int(t[0] == '-' ? -v : v);
  return true;
}

bool IsPlaceholderBody(const std::string& Name) { return LowerCase(Name) == "nobody"; }

}  // namespace

// ---------------------------------------------------------------- symbols

bool GetSymbolValue(const std::string& Name, double& Value) {
  if (Name == "t") {
    // The main object's time is used once it exists and has tree information; before that
    // ModelTime stands in, so t always has a value.
    Value = sim::MainObject && sim::GetTreeInfo(1) ? sim::MainObject->GetMOTime() : sim::ModelTime;
    return true;
  }
  const size_t bar = Name.find('_');
  // A name is a kind letter, the subsystem number, an underscore and the coordinate number: x2_15
  // is coordinate 15 of subsystem 2. An underscore before position 2 leaves no room for the
  // subsystem number, so x_3 is refused.
  if (bar == std::string::npos || bar < 2) return false;
  const char kind = Name[0];
  if (kind != 'x' && kind != 'v' && kind != 'a') return false;
  int s = 0, i = 0;
  if (!SmallInteger(Name.substr(1, bar - 1), s) || !SmallInteger(Name.substr(bar + 1), i)) return false;
  const sim::TSimSubsystem* ss = Subsystem(s);
  // The coordinate number is used below as it stands, because the vectors are indexed from 1. This
  // test is what keeps the access within the subsystem's coordinates.
  if (!ss || i < 1 || i > ss->SizeCount()) return false;
  const numerics::VectRPtr v = kind == 'x' ? ss->xss[1] : kind == 'v' ? ss->xss[2] : ss->IntegrSet.dx[3];
  // Before the run's vectors exist (while the model's formulas compile)
  // the name is known and its value 0.
  Value = v ? v[i] : 0;
  return true;
}

// ---------------------------------------------------------------- counts and indices

int GetNBodies(int isubs) { return sim::CheckSubsystemIndex(isubs, "GetNBodies") ? Subsystem(isubs)->BodyCount() : 0; }
// A refused subsystem number gives 0, which a caller can't tell from a subsystem without
// coordinates. The same holds for the counts of bodies and joints.
int GetNCoord(int isubs) { return sim::CheckSubsystemIndex(isubs, "GetNCoords") ? Subsystem(isubs)->SizeCount() : 0; }
int GetNJoints(int isubs) { return sim::CheckSubsystemIndex(isubs, "GetNJoints") ? Subsystem(isubs)->JointCount() : 0; }

int GetJointIndexByName(const std::string& Name, int isubs) {
  // A valid subsystem number is not enough: the subsystem may have no owning model object, and
  // then the answer is 0 as well.
  if (!sim::CheckSubsystemIndex(isubs, "GetJointIndexByName") || !ModelOf(isubs)) return 0;
  return ModelOf(isubs)->GetJointIndexByName(Name);
}

int GetBodyIndexByName(const std::string& Name, int isubs) {
  if (!sim::CheckSubsystemIndex(isubs, "GetBodyIndexByName") || !ModelOf(isubs)) return 0;
  return ModelOf(isubs)->GetBodyIndexByName(Name);
}

// Name is cleared first, so a caller that ignores the result finds an empty text and not the name
// from an earlier call.
bool GetJointNameByIndex(int index, int isubs, std::string& Name) {
  Name.clear();
  if (!sim::CheckSubsystemIndex(isubs, "GetJointNameByIndex") || !ModelOf(isubs)) return false;
  Name = ModelOf(isubs)->GetJointNameByIndex(index);
  return true;
}

bool GetBodyNameByIndex(int index, int isubs, std::string& Name) {
  Name.clear();
  // Body 0 is the base. It is answered before the subsystem is checked, so it works with any
  // isubs.
  if (index == 0) {
    Name = "Base0";
    return true;
  }
  if (!sim::CheckSubsystemIndex(isubs, "GetBodyNameByIndex") || !ModelOf(isubs)) return false;
  Name = ModelOf(isubs)->GetBodyNameByIndex(index, false);
  // A placeholder body counts as found: the result is true, but the name is empty.
  if (IsPlaceholderBody(Name)) Name.clear();
  return true;
}

// Drops the success flag, so a bad index and a placeholder body both come back as an empty text.
std::string GetBodyNameByIndexStr(int body, int isubs) {
  std::string name;
  GetBodyNameByIndex(body, isubs, name);
  return name;
}

std::string GetElementFullNameByIndex(int kind, int index, int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  // InputObject is needed too, because full names are formed from the top of the model and not
  // from the subsystem.
  if (!m || !sim::InputObject || index < 1 || index > m->ElementCount(TElementType(kind), false, true)) return {};
  TObject* e = m->GetElement(index - 1, TElementType(kind), false);
  return e ? sim::InputObject->GetElementFullName(e, false) : std::string();
}

std::string GetBodyFullNameByIndex(int body, int isubs) {
  if (body == 0) return "Base0";
  if (!sim::CheckSubsystemIndex(isubs, "GetBodyNameByIndex")) return {};
  const std::string name = GetElementFullNameByIndex(numerics::etBody, body, isubs);
  // The full name carries its owners before dots, so only the part after the last dot is compared
  // with the placeholder: car.nobody gives an empty text.
  const size_t dot = name.rfind('.');
  return IsPlaceholderBody(dot == std::string::npos ? name : name.substr(dot + 1)) ? std::string() : name;
}

bool GetJointCoordIndex(int ijoint, int isubs, int& first, int& ncoor) {
  if (!sim::CheckSubsystemIndex(isubs, "GetJointCoordIndex")) return false;
  sim::TSimSubsystem* ss = Subsystem(isubs);
  // The index has to lie within both the joint count and the list of solver joints, since the list
  // is what is read below.
  if (ijoint < 1 || ijoint > ss->JointCount() || ijoint > ss->SimJointList.Count()) {
    sim::RefuseCall(1004, "GetJointCoordIndex");
    return false;
  }
  const sim::TSimJoint* j = ss->SimJointList.Get(ijoint - 1);
  // The stored index counts from 0 and the caller's from 1: with sCoorIndex 6 and fsNDOF 3 the
  // caller gets first = 7 and ncoor = 3.
  first = j->sCoorIndex + 1;
  ncoor = j->fsNDOF;
  return true;
}

int ElementCount(int ElementType, int isubs, bool FullObject) {
  // The count over the whole model ignores isubs. Here -1 means that there is no model, while 0 is
  // a true count.
  if (FullObject) return sim::InputObject ? sim::InputObject->ElementCount(TElementType(ElementType), true, true) : -1;
  model::TZQMBSObject* m = ModelOf(isubs);
  return m ? m->ElementCount(TElementType(ElementType), false, true) : -1;
}

// Gives the same count as ElementCount without FullObject, but a bad subsystem also leaves error
// code 1000 behind.
int GetNElements(int elType, int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  if (!m) {
    sim::SimulationErrorCode = 1000;
    return -1;
  }
  return m->ElementCount(TElementType(elType), false, true);
}

int GetNElementsLocal(int elType, int index, int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  if (!m || index < 1 || index > m->SubsList.Count()) {
    sim::SimulationErrorCode = 1000;
    return -1;
  }
  model::TSubsystem* sub = m->SubsList.Get(index - 1);
  model::TZQCustomObject* o = sub ? sub->SubSystem() : nullptr;
  // An entry of the list that has no object behind it counts as having no elements, which is not
  // an error.
  return o ? o->ElementCount(TElementType(elType), false, true) : 0;
}

// Returns 0 when the element is found and -1 when not, with index and isubs holding the position.
// External libraries differ: for them the returned value is itself the library's index.
int FindElementIndexByName(int elType, const std::string& Name, int& index, int& isubs) {
  index = isubs = -1;
  if (elType == numerics::etInterface) {
    // The run's external libraries, by caption; index and isubs stay -1.
    sim::TSimulExternalLibraryList* libraries = sim::SimulExternalLibraries;
    return libraries && libraries->Count() > 0 ? libraries->GetLibraryIndexByCaption(Name) : -1;
  }
  model::TZQMBSObject* top = sim::InputObject;
  if (!top) return -1;
  // The caller's name starts below the top object, so the top object's own name is put in front to
  // make it a full one.
  TObject* found = top->GetElementByFullName(TElementType(elType), top->Name() + "." + Name, true);
  if (!found) return -1;
  // An identifier gives its subsystem itself, whereas other elements take it from their main
  // owner. Both outputs are set only after the subsystem's model is found, so a failure leaves
  // them at -1.
  if (elType == numerics::etIdentifier) {
    auto* ident = dynamic_cast<model::TIdentifier*>(found);
    const int s = ident ? ident->SimSubsIndex() : -1;
    model::TZQMBSObject* m = ModelOf(s);
    if (!m) return -1;
    isubs = s;
    index = m->GetElementLocalIndex(numerics::etIdentifier, found);
    return 0;
  }
  auto* element = dynamic_cast<model::TBasicElement*>(found);
  model::TZQCustomObject* owner = element ? element->GetMainOwner() : nullptr;
  if (!owner) return -1;
  isubs = owner->SimGlobalIndex();
  // For a subsystem, index and isubs are the same number; other kinds get their position within
  // the owner.
  index = elType == numerics::etSubsystem ? isubs : owner->GetElementLocalIndex(TElementType(elType), found);
  return 0;
}

int GetElementIndexByRelativeName(int elType, const std::string& Name, int ParentISubs, int& index, int& isubs) {
  index = isubs = -1;
  model::TZQMBSObject* parent = ModelOf(ParentISubs);
  if (!parent) return -1;
  // The parent's full name is put in front and the rest is left to FindElementIndexByName, so the
  // results and return codes are the same.
  return FindElementIndexByName(elType, parent->GetObjectFullName(false) + Name, index, isubs);
}

std::vector<int> SubsystemsByParentName(const std::string& pName) {
  std::vector<int> found;
  const std::string wanted = LowerCase(Trim(pName));
  // Without this test a blank name would match the external subsystems whose ParentName is empty.
  if (wanted.empty()) return found;
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s) {
    auto* sub = dynamic_cast<model::TMBSSubsystem*>(ModelOf(s));
    // Only subsystems taken from an external model are considered. A missing model object also
    // ends here, because the cast of a null pointer gives null.
    if (!sub || !sub->fOwnerSubsystem || sub->fOwnerSubsystem->SubsType() != model::ssMBSExternal) continue;
    if (LowerCase(sub->ParentName) == wanted) found.push_back(s);
  }
  return found;
}

std::string GetSubsNameInObject(int isubs) {
  model::TZQCustomObject* o = ModelOf(isubs);
  std::string text;
  // Climbs from the subsystem to the top and puts each owner's name in front. The top object has
  // no owner and is left out: B inside A inside the model gives A.B, and the model itself an empty
  // text.
  while (o && o->GetElOwner()) {
    text = text.empty() ? o->Name() : o->Name() + "." + text;
    o = o->GetElOwner();
  }
  return text;
}

std::string GetPathToSubsystem(int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  return m ? m->GetFullPath() + "/" : std::string();
}

std::string GetPathToObject(const std::string& FileName) {
  return base::DataDirectory + "/" + sim::SimulationModelName + "/" + FileName;
}

void* GetSubsParameters(int isubs) {
  // The subsystem is confirmed before its library entries are asked for. An entry without a
  // parameter routine gives null too.
  if (!Subsystem(isubs)) return nullptr;
  const sim::AllProcRec* e = sim::SubsBoundEntries(isubs);
  return e && e->DoSubsParameters ? e->DoSubsParameters(isubs) : nullptr;
}

// ---------------------------------------------------------------- identifiers

namespace {

// Sets a numeric identifier and its entry in the connection record.
void SetNumericIdentifier(model::TIdentifier* Ident, double v) {
  if (!Ident || !Ident->Numerical()) return;
  Ident->SetValue(v);
  // The value is kept in two places. Writing both keeps the connection record from holding the old
  // number after the identifier has changed.
  if (Ident->SimulArrayValue) *Ident->SimulArrayValue = v;
}

}  // namespace

void PutSymbol(const std::string& Name, double v, int isubs) {
  // A blank name is dropped before the subsystem number is looked at, so it passes silently even
  // with a bad number.
  if (Trim(Name).empty() || !sim::CheckSubsystemIndex(isubs, "PutSymbol")) return;
  model::TZQMBSObject* m = ModelOf(isubs);
  // A name that is not found needs no test here, since SetNumericIdentifier ignores null and
  // identifiers that are not numerical.
  if (m && m->IdentifierList) SetNumericIdentifier(m->IdentifierList->FindByName(Trim(Name)), v);
}

void SetIdentifierValue(int index, int isubs, double value) {
  if (!sim::CheckSubsystemIndex(isubs, "SetIdentifierValue")) return;
  model::TZQMBSObject* m = ModelOf(isubs);
  if (!m || index < 1 || index > m->ElementCount(numerics::etIdentifier, false, true)) return;
  SetNumericIdentifier(dynamic_cast<model::TIdentifier*>(m->GetElement(index - 1, numerics::etIdentifier, false)),
                       value);
}

// Redraws the one graphic object and nothing more; RefreshElement may also recompute the whole
// model after it.
void RefreshGo(int igo, int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  if (!m || igo < 1 || igo > m->ElementCount(numerics::etGO, false, true)) return;
  if (auto* go = dynamic_cast<model::TVisualElement*>(m->GetElement(igo - 1, numerics::etGO, false))) go->Refresh();
}

// A hook that may be empty, so it is tested before each call.
std::function<void()> RecomputeWholeModel;

// The return value depends on the kind: a graphic object that can't be found gives -1, while other
// kinds with an index beyond the count give 0 and do nothing. A bad subsystem or an index below 1
// gives -1 for all kinds.
int RefreshElement(int elType, int index, int isubs) {
  model::TZQMBSObject* m = ModelOf(isubs);
  if (!m || index <= 0) return -1;
  if (elType == numerics::etGO) {
    if (index > m->ElementCount(numerics::etGO, false, true)) return -1;
    auto* go = dynamic_cast<model::TVisualElement*>(m->GetElement(index - 1, numerics::etGO, false));
    if (!go) return -1;
    go->Refresh();
    // Not inside a run, a linear analysis or a replay: they compute and
    // draw the model themselves, and a recomputation inside them would
    // disturb their state.
    if (RecomputeWholeModel && !sim::IntegrationRunning && !sim::LAComputing && !sim::ResultReplay)
      RecomputeWholeModel();
    return 0;
  }
  // This number selects no element: it refreshes the expressions of the whole main object. The
  // index is not used, but it must still be above 0 to get past the first test.
  if (elType == 100) {
    if (sim::MainObject) sim::MainObject->RefreshExpressions(false);
    return 0;
  }
  if (index > m->ElementCount(TElementType(elType), false, true)) return 0;
  auto* element = dynamic_cast<model::TBasicElement*>(m->GetElement(index - 1, TElementType(elType), false));
  if (!element) return 0;
  if (dynamic_cast<model::TJoint*>(element)) {
    // A joint's expressions sit in the joint forces whose Parent is that joint, so the list is
    // searched for them. The subsystem can't be null here, because the model object was reached
    // through it.
    sim::TSimSubsystem* ss = Subsystem(isubs);
    for (TObject* o : ss->JointFrcList)
      if (auto* f = dynamic_cast<sim::TSimBasicElement*>(o); f && f->Parent == element) f->RefreshExpressions(true);
  } else if (auto* counterpart = dynamic_cast<sim::TSimBasicElement*>(element->SimulationElement)) {
    counterpart->RefreshExpressions(true);
  }
  return 0;
}

int AddUserVector(const std::string& Name, int vtype) {
  if (!sim::MainObject) return 0;
  auto* v = new graphics::TAVector();
  v->Name = Name;
  v->LocalVectorType = vtype;
  sim::MainObject->UserVectors.Add(v);
  // The new count is also the index of the vector just added, counted from 1 as SetVectorValue
  // expects. A 0 means that there is no main object.
  return sim::MainObject->UserVectors.Count();
}

int SetVectorValue(int index, const TVector3& Value, const TVector3& Point) {
  if (!sim::MainObject || index < 1 || index > sim::MainObject->UserVectors.Count()) return -1;
  graphics::TAVector* v = sim::MainObject->UserVectors.Get(index - 1);
  v->Vector = Value;
  v->Position = Point;
  return 0;
}

// ---------------------------------------------------------------- messages

bool ZQMessage(const std::string& Text, int MessageType) {
  // Only type 0 asks something, and its result tells whether Yes was chosen. The other types
  // return true, and an unknown type shows nothing.
  switch (MessageType) {
    case 0:
      return base::ShowProgramMessage(Text, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) ==
             platform::mrYes;
    case 1: base::ShowProgramMessage(Text, base::mtInformation, {base::mbOK}, 0, false); return true;
    case 2: base::ShowProgramMessage(Text, base::mtError, {base::mbOK}, 0, false); return true;
    default: return true;
  }
}

namespace {
// Holds the window from ZQPMessageCreate to ZQPMessageClose; null means that no progress message
// is shown.
std::unique_ptr<base::TProcessIndicator> gProgressWindow;
}  // namespace

// The first call opens the window and later ones only change its text, so it can be called
// repeatedly during a long computation.
void ZQPMessageCreate(const std::string& Text) {
  if (!gProgressWindow) {
    gProgressWindow = base::CreateProcessIndicator();
    if (!gProgressWindow) return;
    // The text is set before the window is shown, so that it doesn't appear empty.
    gProgressWindow->SetProcessText(Text);
    gProgressWindow->Show();
  }
  gProgressWindow->SetProcessText(Text);
  // Lets the application handle pending events, so that the new text can be drawn while the caller
  // goes on computing.
  platform::ProcessMessages();
}

void ZQPMessageClose() {
  if (!gProgressWindow) return;
  gProgressWindow->Close();
  // Releasing the window is what allows the next ZQPMessageCreate to open a new one.
  gProgressWindow.reset();
}

bool ZQPMessageShown(std::string& Text) {
  // Text is left as it was when no window is open.
  if (!gProgressWindow) return false;
  Text = gProgressWindow->ProcessText();
  return true;
}

// ---------------------------------------------------------------- set-up

int GetSNumber() { return 0; }

void SetAdditionalVariables(int isubs, int nvariables, int order) {
  // A call outside the permitted time is reported once per run and then still carried out. An
  // exception from the message is swallowed, so that it can't stop the set-up below.
  if (!sim::AllowAdditionalVariables && sim::FirstInRun("827 SetAdditionalVariables")) {
    try {
      base::ShowProgramMessage(Format(base::LocalisedStrings(827), {std::string("SetAdditionalVariables")}),
                               base::mtError, {base::mbOK}, 0, false);
    } catch (...) {
    }
  }
  if (!sim::CheckSubsystemIndex(isubs, "SetAdditionalVariables")) return;
  sim::TSimSubsystem* ss = Subsystem(isubs);
  // The sign is dropped, so -3 asks for 3 variables. An order other than 1 or 2 changes nothing.
  const int n = nvariables < 0 ? -nvariables : nvariables;
  if (order == 1) ss->SetNAuxVariables1(n);
  if (order == 2) ss->SetNAuxVariables2(n);
}

int AddUserConstraints(int isubs, int NUserConstraints) {
  sim::TSimSubsystem* ss = Subsystem(isubs);
  // At least one constraint has to be asked for: 0 or a negative number is refused, and the count
  // set before stays.
  if (!ss || NUserConstraints <= 0) return -1;
  ss->SetNUserConstr(NUserConstraints);
  return 0;
}

void GetTFunctionFromFile(int isubs, int index, double& Value, double& dValue, double& ddValue) {
  // Clearing the results first means that a bad index, an empty curve or an entry not yet compiled
  // gives zeros.
  Value = dValue = ddValue = 0;
  sim::TSimSubsystem* ss = Subsystem(isubs);
  // Unlike the element indices elsewhere, this one counts from 0.
  if (!ss || index < 0 || size_t(index) >= ss->tFileFuncList.size()) return;
  const double t = ss->ssTreeInfo ? ss->ssTreeInfo->Time() : 0;
  TObject* entry = ss->tFileFuncList[size_t(index)];
  if (auto* c = dynamic_cast<curves::TCustomContinuum*>(entry)) {
    // A curve that belongs to a time function is evaluated by that function, so its own points are
    // not used. The static cast relies on HiddenParent being a TTimeFunction.
    if (c->HiddenParent) {
      static_cast<model::TTimeFunction*>(c->HiddenParent)->ValueForSolver(t, Value, dValue, ddValue);
      return;
    }
    numerics::TDoubleArray x, y;
    c->PointsToArrays(x, y);
    if (x.empty()) return;
    // From the last point on the curve holds its final value with zero derivatives: points (0, 1)
    // and (2, 5) give 5, 0, 0 at t = 2 and later. The test for an empty curve has to come first,
    // because back() needs an element.
    if (t < x.back()) {
      Value = c->Derivation_dYdX(0, t);
      dValue = c->Derivation_dYdX(1, t);
      ddValue = c->Derivation_dYdX(2, t);
    } else {
      Value = y.back();
    }
  } else if (auto* et = dynamic_cast<model::TETttrt*>(entry)) {
    // Nothing is evaluated at t here: the value and its two derivatives are copied as the compiled
    // function last left them. The same goes for the rod joint below.
    if (et->Compiled) Value = et->Compiled->_xt, dValue = et->Compiled->_vt, ddValue = et->Compiled->_at;
  } else if (auto* rod = dynamic_cast<model::TRodJoint*>(entry)) {
    if (rod->Compiled) Value = rod->Compiled->_xt, dValue = rod->Compiled->_vt, ddValue = rod->Compiled->_at;
  } else if (auto* f = dynamic_cast<curves::TInterpolationFunction*>(entry)) {
    f->Compute(t, Value, dValue, ddValue, 2);
  }
}

}  // namespace zq::extlib
