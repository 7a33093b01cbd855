// The rolling bearing sub-model: its data objects, the template taken apart
// into its pieces, the rebuild with Z rolling bodies, and its record lines.

#include "model/object/Bearing.h"

#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/Identifiers.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

std::string Text(int Number, const char* Fallback) {
  std::string s = base::LocalisedStrings(Number);
  return s.empty() ? std::string(Fallback) : s;
}

// The joint kind whose data is a six-degree-of-freedom chain.
constexpr int32_t kSixDofKind = 2;

}  // namespace

// ---------------------------------------------------------------- data object

TBearingData::TBearingData(TObject* Owner) : TBasicElement(Owner) { AddItem("Z", 120007); }

// The pattern body and joint were extracted from the model's lists, so this object owns them and
// must free them.
TBearingData::~TBearingData() { FreePattern(); }

// The order of the calls fixes the index used by GetDataValue and IdentList: "Z" is 0, and items
// of derived classes follow.
void TBearingData::AddItem(const char* NickName, int Comment) {
  DataNickName.Add(NickName);
  DataComments.Add(base::LocalisedStrings(Comment));
}

TZQMBSObject* TBearingData::Model() const { return dynamic_cast<TZQMBSObject*>(ElOwner()); }

void TBearingData::FreePattern() {
  // The joint refers to the body: it goes first.
  delete RollingBodyJoint;
  RollingBodyJoint = nullptr;
  delete SingleRollingBody;
  SingleRollingBody = nullptr;
}

// Until InitBearing has filled IdentList every index gives 0, the same answer as for an index out
// of range.
double TBearingData::GetDataValue(int32_t Index) {
  if (Index < 0 || size_t(Index) >= IdentList.size() || !IdentList[size_t(Index)]) return 0.0;
  return IdentList[size_t(Index)]->Value();
}

void TBearingData::SetDataValue(int32_t Index, double Value) {
  if (Index < 0 || size_t(Index) >= IdentList.size() || !IdentList[size_t(Index)]) return;
  IdentList[size_t(Index)]->SetValue(Value);
}

// A rolling body is known by its comment, not its name; case and outer blanks do not matter, so "
// RollingBody " counts.
bool TBearingData::IsRollingBody(const TBody* Body) {
  return Body && AnsiLowerCase(Trim(Body->Comments)) == "rollingbody";
}

int32_t TBearingData::GetNRollingBodies() const {
  TZQMBSObject* m = Model();
  if (!m) return 0;
  int32_t n = 0;
  for (TBody* b : m->BodyList)
    if (IsRollingBody(b)) ++n;
  return n;
}

// Index is a place in the model's body list, not a count among rolling bodies. The two agree after
// a rebuild because the rolling bodies are put at the front: with twelve of them, 0 to 11 give
// bodies and 12, the retainer, gives null.
TBody* TBearingData::GetRollingBody(int32_t Index) const {
  TZQMBSObject* m = Model();
  if (!m || Index < 0 || Index >= m->BodyList.Count()) return nullptr;
  TBody* b = m->BodyList[Index];
  return IsRollingBody(b) ? b : nullptr;
}

// "Roller12" becomes "Roller"; a name made of digits alone becomes empty.
std::string TBearingData::RemoveTailDigits(const std::string& aName) {
  std::string s = aName;
  while (!s.empty() && s.back() >= '0' && s.back() <= '9') s.pop_back();
  return s;
}

// The flag goes to the pattern joint as well as to the joints in place, so that copies made by a
// later SetNRollingBodies carry it too.
void TBearingData::SetEnabledDOF(int32_t Index, bool Value) {
  if (Index < 0 || Index >= 6 || fEnabledDOF[size_t(Index)] == Value) return;
  fEnabledDOF[size_t(Index)] = Value;
  const int32_t dof = MappedDOF(Index);
  if (RollingBodyJoint)
    if (TGeneralizedJoint* g = RollingBodyJoint->GeneralizedData()) g->SetEnabledDOF(dof, Value);
  if (TZQMBSObject* m = Model())
    for (TJoint* j : m->JointList)
      if (IsRollingBody(j->Body2()))
        if (TGeneralizedJoint* g = j->GeneralizedData()) g->SetEnabledDOF(dof, Value);
}

void TBearingData::DeleteRollingBodies() {
  TZQMBSObject* m = Model();
  if (!m) return;
  // The rolling bodies and their joints go wherever they stand: the cup,
  // the inner race, the retainer and their joints stay.
  for (int i = m->JointList.Count() - 1; i >= 0; --i)
    if (IsRollingBody(m->JointList[i]->Body2())) m->JointList.Delete(i);
  // The joints had to go first, since their test reads the body they point to. Counting down keeps
  // the indices still to be visited valid after a deletion.
  for (int i = m->BodyList.Count() - 1; i >= 0; --i)
    if (IsRollingBody(m->BodyList[i])) {
      m->StartBodyDeleting(m->BodyList[i], true);
      m->BodyList.Delete(i);
    }
}

void TBearingData::SetNRollingBodies(int32_t Count) {
  TZQMBSObject* m = Model();
  // An equal count leaves the model untouched, so this call does not refresh existing copies from
  // the pattern.
  if (!m || Count == GetNRollingBodies()) return;
  DeleteRollingBodies();
  // Without a pattern the old rolling bodies are gone and no new ones are made.
  if (SingleRollingBody && RollingBodyJoint) {
    const std::string bodyName = SingleRollingBody->Name();
    const std::string jointName = RollingBodyJoint->Name();
    for (int32_t i = 1; i <= Count; ++i) {
      auto* body = new TBody(m);
      // Bodies and joints both fill places 0 to Count - 1 ahead of everything else, so joint i - 1
      // belongs to body i - 1. The tapered bearing's override relies on this.
      m->BodyList.Insert(i - 1, body);
      body->ElAssign(SingleRollingBody, false);
      body->SetName(bodyName + std::to_string(i));
      auto* joint = new TJoint(m);
      m->JointList.Insert(i - 1, joint);
      joint->ElAssign(RollingBodyJoint, false);
      // The bodies and the name are set after the copy, so they replace whatever it brought from
      // the pattern.
      joint->SetBody1(RetainerBody);
      joint->SetBody2(body);
      joint->SetName(jointName + std::to_string(i));
    }
  }
  m->OnBodyListChanged();
}

// Takes the model's cup, inner race, retainer, one rolling body and its joint out, empties the
// lists and builds the bearing again from these pieces. Returns false when a piece or a data
// identifier is not found, with the model's bodies and joints left in place.
bool TBearingData::InitBearing() {
  TZQMBSObject* m = Model();
  if (!m) return false;
  FreePattern();
  auto byComment = [m](const char* Comment) {
    return dynamic_cast<TBody*>(m->GetElementByComment(numerics::etBody, Comment, false, true));
  };
  TBody* cup = byComment("cup");
  TBody* inner = byComment("innerrace");
  TBody* retainer = byComment("retainer");
  TBody* rolling = byComment("RollingBody");
  // Cleared before the check, so a failed call leaves no pointers from an earlier build.
  CupBody = InnerRaceBody = RetainerBody = nullptr;
  if (!cup || !inner || !retainer || !rolling) return false;
  TJoint* joint = nullptr;
  for (TJoint* j : m->JointList)
    if (!joint && j->Body1() == retainer && j->Body2() == rolling) joint = j;
  if (!joint) return false;
  IdentList.clear();
  // IdentList must match DataNickName index by index, so one missing identifier voids the whole
  // list.
  for (int i = 0; i < DataNickName.Count(); ++i) {
    TIdentifier* id = m->IdentifierList->FindByName(DataNickName[i]);
    if (!id) {
      IdentList.clear();
      return false;
    }
    IdentList.push_back(id);
  }
  // Every piece is there: only now does the model give them up, so that a
  // template or a saved bearing that misses one keeps its bodies.
  SingleRollingBody = m->BodyList.Extract(rolling);
  // SetNRollingBodies appends its own numbers: "Roller1" is cut to "Roller", which gives
  // "Roller1", "Roller2" instead of "Roller11", "Roller12".
  SingleRollingBody->SetName(RemoveTailDigits(SingleRollingBody->Name()));
  RollingBodyJoint = m->JointList.Extract(joint);
  RollingBodyJoint->SetName(RemoveTailDigits(RollingBodyJoint->Name()));
  // The pattern must have its flags before the copies are made from it.
  if (TGeneralizedJoint* g = RollingBodyJoint->GeneralizedData())
    for (int32_t k = 0; k < 6; ++k) g->SetEnabledDOF(MappedDOF(k), fEnabledDOF[size_t(k)]);
  CupBody = m->BodyList.Extract(cup);
  InnerRaceBody = m->BodyList.Extract(inner);
  RetainerBody = m->BodyList.Extract(retainer);
  // The extracted pieces are out of the lists by now and survive this; joints go before the bodies
  // they refer to.
  m->JointList.Clear();
  m->BodyList.Clear();

  // Z is rounded to the nearest whole number, so 17.6 gives 18. The retainer must already be set,
  // as each new joint starts from it, and the call reaches a derived class's override.
  SetNRollingBodies(int32_t(std::nearbyint(GetDataValue(0))));
  TBody* base = m->GetBodyByName("Base0");
  auto addJoint = [m](TBody* From, TBody* To) {
    auto* j = new TJoint(m);
    // The kind is set first, because the callers then ask the joint for its six-degree-of-freedom
    // data.
    j->SetElementType(kSixDofKind);
    j->SetName("j" + To->Name());
    m->JointList.Add(j);
    j->SetBody1(From);
    j->SetBody2(To);
    return j;
  };
  m->BodyList.Add(RetainerBody);
  // Index 3 is the one left as it was; the other five are switched off between cup and retainer.
  if (TGeneralizedJoint* g = addJoint(CupBody, RetainerBody)->GeneralizedData())
    for (int32_t k : {0, 1, 2, 4, 5}) g->SetEnabled(k, false);
  m->BodyList.Add(CupBody);
  addJoint(base, CupBody)->UserWeight = 1000;
  m->BodyList.Add(InnerRaceBody);
  addJoint(base, InnerRaceBody)->UserWeight = 1000;
  m->OnBodyListChanged();
  return true;
}

TCustomRadialAxialBearing::TCustomRadialAxialBearing(TObject* Owner) : TBearingData(Owner) {
  AddItem("D_o", 120002);
  AddItem("d", 120001);
  AddItem("Dm", 120003);
  AddItem("T_o", 120008);
}

TTaperedRollerBearing::TTaperedRollerBearing(TObject* Owner) : TCustomRadialAxialBearing(Owner) {
  // Must stay equal to the number of items added below.
  NParameters += 6;
  AddItem("Alpha", 120004);
  AddItem("Dw", 120005);
  AddItem("L", 120006);
  AddItem("C", 120009);
  AddItem("B", 120010);
  AddItem("Tm", 120011);
  SourceObjectName = "TaperedRollerBearing";
}

void TTaperedRollerBearing::SetNRollingBodies(int32_t Count) {
  TZQMBSObject* m = Model();
  // Checked here as well, because the base method returns silently on an equal count and the
  // angles below would still be written anew.
  if (!m || Count == GetNRollingBodies()) return;
  TBearingData::SetNRollingBodies(Count);
  // The first Count joints are the rolling ones, as the base method has just inserted them at the
  // front.
  for (int32_t i = 0; i < Count && i < m->JointList.Count(); ++i) {
    TGeneralizedJoint* g = m->JointList[i]->GeneralizedData();
    if (!g || g->ETList.Count() < 2) continue;
    TET* et = g->ETList[1];
    // The angle is written only where chain position 1 is a rotation driven by time; other joints
    // keep what the pattern gave them.
    if (et->ETType() != etRT || !et->TtRt()) continue;
    // Spreads the rollers evenly: with Z = 12, roller 3 gets 3*2*pi/12 = pi/2, stored below as 90
    // degrees. Z stays a name in the text, not a number.
    et->TtRt()->SetNewSOfT(std::to_string(i) + "*2*pi/Z");
    et->RefreshNumeric();
    // The place of the roller before a run: the driven angle at time 0, in
    // degrees as the chain keeps it.
    et->General()->lCoord0 = et->TtRt()->Value(0) * 180 / std::numbers::pi;
  }
}

// ---------------------------------------------------------------- bearing

const base::TReadWriteElementClass* BearingClass = TBearing::StaticClass();

TBearing::TBearing(TObject* Owner) : TMBSSubsystem(Owner) { BearingNameList.Add(Text(120012, "Tapered roller bearing")); }

TBearing::~TBearing() {
  // The data object's pattern joint refers to the retainer of the model's
  // body list: it goes first.
  BearingData.reset();
}

std::string TBearing::TemplateFolder(const std::string& SourceObjectName) {
  return base::LibraryDirectory + PathDelim + "Bearing" + PathDelim + SourceObjectName;
}

// For a type other than the tapered roller bearing no object is made, so callers test BearingData
// afterwards.
void TBearing::NewDataObject() {
  BearingData.reset();
  if (fBearingType == btTaperedRollerBearing) BearingData = std::make_unique<TTaperedRollerBearing>(this);
}

void TBearing::SetBearingType(TBearingType Value) {
  if (Value == fBearingType) return;
  // The data object goes before Clear, while the retainer its pattern joint refers to still
  // exists.
  BearingData.reset();
  Clear();
  fBearingType = Value;
  NewDataObject();
  if (!BearingData) return;
  const std::string folder = TemplateFolder(BearingData->SourceObjectName);
  // When the template is absent the method ends with the new type set and a data object that has
  // no pattern or identifiers.
  if (!FileExists(folder + PathDelim + "input.dat")) return;
  const std::string name = Name(), path = Path();
  // The template's text is read as a single file: the bearing keeps its
  // name and place and is not taken for the template's directory.
  const bool read = ReadFromFile(folder + PathDelim + "input.dat");
  SetName(name);
  SetPath(path);
  // The bearing is drawn at its owner's scale, as a read of it gives.
  if (ElOwner() && ElOwner() != this) SetObjectSize(ElOwner()->ObjectSize());
  // The flags must be in place before InitBearing, which passes them to the pattern joint.
  for (int32_t k = 0; k < 6; ++k) BearingData->fEnabledDOF[size_t(k)] = hEnabledDOF[size_t(k)];
  if (read && BearingData->InitBearing()) {
    Refresh(true);
    return;
  }
  // A failed read or build leaves an empty bearing of type btNone, not a half-built one.
  BearingData.reset();
  Clear();
  fBearingType = btNone;
}

bool TBearing::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TMBSSubsystem::ReadParameter(Key, Value, Err)) return true;
  if (Key == "bearingtype") {
    // Sets the field directly, not through SetBearingType, which would clear the model and load
    // the template in the middle of a read.
    if (AnsiLowerCase(Trim(Value)) == "tapered_roller") fBearingType = btTaperedRollerBearing;
  } else if (Key == "enabled_dof") {
    // The list as the bearing writes it ends in a comma: the numbers before
    // the empty last item count.
    numerics::TIntArray numbers;
    base::ParseIntegerList(Trim(Value), numbers, ',');
    // A list with fewer than six numbers leaves the flags as they were.
    if (numbers.size() >= 6)
      for (size_t k = 0; k < 6; ++k) hEnabledDOF[k] = numbers[k] != 0;
  }
  // Every other key is taken and has no effect.
  return true;
}

int TBearing::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  BearingData.reset();
  const int result = TMBSSubsystem::ReadClassParameters(Reader, S);
  // The data object is made after the base has read the record, when the type, the flags and the
  // bodies that InitBearing takes apart are known.
  if (fBearingType == btTaperedRollerBearing) NewDataObject();
  if (BearingData) {
    for (int32_t k = 0; k < 6; ++k) BearingData->fEnabledDOF[size_t(k)] = hEnabledDOF[size_t(k)];
    BearingData->InitBearing();
  }
  return result;
}

void TBearing::Save(TStringList& Lines) {
  if (fBearingType == btTaperedRollerBearing) Lines.Add("  bearingtype = tapered_roller;");
  if (BearingData) {
    // Gives for example "enabled_dof=1,1,0,0,0,1,;", with a comma after the last flag too. The
    // flags come from the data object, where SetEnabledDOF changes them, not from hEnabledDOF.
    std::string line = "  enabled_dof=";
    for (int32_t k = 0; k < 6; ++k) line += BearingData->GetEnabledDOF(k) ? "1," : "0,";
    Lines.Add(line + ";");
  }
  TMBSSubsystem::Save(Lines);
}

void TBearing::ElAssign(TBasicElement* Source, bool KeepHandle) {
  // The old pattern must be gone before the base assignment works on the model it refers to.
  BearingData.reset();
  TMBSSubsystem::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBearing*>(Source);
  if (!src) return;
  fBearingType = src->fBearingType;
  hEnabledDOF = src->hEnabledDOF;
  NewDataObject();
  if (!BearingData || !src->BearingData) return;
  // Taken from the source's data object, since its hEnabledDOF does not follow later SetEnabledDOF
  // calls.
  for (int32_t k = 0; k < 6; ++k) BearingData->fEnabledDOF[size_t(k)] = src->BearingData->GetEnabledDOF(k);
  BearingData->SetNRollingBodies(src->BearingData->GetNRollingBodies());
  BearingData->InitBearing();
  // A bearing inside another model has to tell that model that its bodies were rebuilt.
  if (auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner()); owner && owner != this) {
    owner->OnBodyListChanged();
    Refresh(true);
  }
}

}  // namespace zq::model
