// The rail wheelset sub-model: kinds and their templates, dimensions kept
// in step in the picture and the template identifiers, the track template,
// its record lines, and what the vehicle asks of it.

#include "model/object/RailWheel.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/joints/SixDofJoint.h"
#include "model/elements/ExpressionValues.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// Indexed by TRWheelType, so the order must follow that enumeration. RWSave writes these words and
// ReadParameter compares them with the lower-cased value, so they must stay in lower case, and
// changing one makes records already saved unreadable.
const char* const RWheelTypeWords[6] = {"notype", "6dof", "7dof", "single_left", "single_right", "flexible"};
// Runs in step with RWheelTypeWords; the first and last kinds have no template file.
const char* const RWheelTemplateFiles[6] = {"", "standard.wst", "independent.wst", "Singleleft.wst",
                                            "SingleRight.wst", ""};
// The services may be unset. PictureElement and ParamText test them before each call, and without
// them the lookups answer null and an empty text.
TRailWheelPictureServices RailWheelPictureServices;

namespace {

// Compared with what the ElementKind service returns: the axle and the gears are looked up as
// kCylinder, the wheels as kProfiled.
constexpr int kCylinder = 5;
constexpr int kProfiled = 7;
const char* const kGOWords[3] = {"simple", "fine", "user"};

// The fallback stands in when the localised text is empty. Both go through Format with A as their
// one argument, so both need a place for it.
std::string Message(int Number, const std::string& A, const char* Fallback) {
  std::string s = base::LocalisedStrings(Number);
  if (s.empty()) s = Fallback;
  return Format(s, {A});
}

void ShowError(int Number, const std::string& A, const char* Fallback) {
  base::ShowProgramMessage(Message(Number, A, Fallback), base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Expression parameters: 6 significant digits.
std::string Num6(double x) { return FloatToStrGeneral(x, 6); }

std::string LibraryPath(const std::string& Sub, const std::string& File) {
  return base::LibraryDirectory + PathDelim + "rw" + PathDelim + Sub + PathDelim + File;
}

}  // namespace

// The position in this list is the value of fTrackTemplate, and index 0 is the track without a
// file. The list is shared by all wheelsets and returned by reference because TrackTypeFromName
// appends to it, so entries must not be reordered or removed while a wheelset holds an index.
std::vector<std::string>& TrackTemplateNameList() {
  static std::vector<std::string> names{"Massless", "Simple rigid rails", "Rails with sleeper", "Switch panel"};
  return names;
}

// Kept at the same length as the name list; TrackTypeFromName extends both together.
std::vector<std::string>& TrackTemplateFileList() {
  static std::vector<std::string> files{"", "Simple rigid rails.mtt", "Rails with sleeper.mtt", "Switch panel.mtt"};
  return files;
}

std::vector<TRailWheel*> RailWheelsOf(TZQMBSObject& Model) {
  std::vector<TRailWheel*> wheels;
  for (TObject* o : Model.ElementsOf(numerics::etSubsystem, true))
    if (auto* w = dynamic_cast<TRailWheel*>(static_cast<TSubsystem*>(o)->SubSystem())) wheels.push_back(w);
  return wheels;
}

// The first wheelset answers for the whole vehicle. With no wheelset the answer is 0, the same as
// for "Massless".
int32_t RailwayTrackTemplate(TZQMBSObject& Model) {
  const std::vector<TRailWheel*> wheels = RailWheelsOf(Model);
  return wheels.empty() ? 0 : wheels.front()->TrackTemplate();
}

int32_t TZQMBSObject::GetRailwayTrackTemplate() { return RailwayTrackTemplate(*this); }

// Merely creating a wheelset marks its owner as a rail vehicle. TZQMBSObject::Verify takes the
// mark back once IsRailVehicle() says otherwise.
TRailWheel::TRailWheel(TObject* Owner) : TMBSSubsystem(Owner) {
  if (auto* owner = dynamic_cast<TZQCustomObject*>(Owner)) owner->SetObjectType(otRailVehicle);
}

// ---------------------------------------------------------------- picture

TBasicElement* TRailWheel::PictureElement(int32_t GOIndex, int32_t Index, int Kind) const {
  // The setters address picture elements by fixed positions in the template's picture. The range
  // and kind checks turn a picture laid out differently into null, which SetParam ignores, so an
  // unexpected element is never written.
  TModelGraphicObject* go = GOList.GetItem(GOIndex);
  if (!go || Index < 0 || Index >= go->GECount()) return nullptr;
  TBasicElement* ge = go->GetGE(Index);
  if (!ge || !RailWheelPictureServices.ElementKind || RailWheelPictureServices.ElementKind(ge) != Kind) return nullptr;
  return ge;
}

std::string TRailWheel::ParamText(TBasicElement* GE, const std::string& Key) const {
  return GE && RailWheelPictureServices.ParameterText ? RailWheelPictureServices.ParameterText(GE, Key) : std::string();
}

// The value goes in as text through the element's own record reader, and the error code it returns
// is dropped.
void TRailWheel::SetParam(TBasicElement* GE, const std::string& Key, const std::string& Value) {
  if (!GE) return;
  int32_t err = 0;
  GE->ReadParameter(Key, Value, err);
}

// A missing element or parameter counts as 0, so a gear that is not in the picture falls below the
// 0.01 limit used by the gear queries. Other texts are evaluated with the wheelset's own
// identifiers.
double TRailWheel::ParamValue(TBasicElement* GE, const std::string& Key) {
  const std::string text = ParamText(GE, Key);
  return text.empty() ? 0.0 : GetExpressionValue(IdentifierList.get(), text);
}

void TRailWheel::RefreshPicture(int32_t GOIndex) {
  if (TModelGraphicObject* go = GOList.GetItem(GOIndex)) go->Refresh();
}

TIdentifier* TRailWheel::GetRWheelIdent() const { return IdentifierList->FindByName("rwheel"); }

// SetRadius receives the identifier's own value here, so its difference test finds 0 and the
// identifier is not written again.
void TRailWheel::SetRadiusByIdent() {
  if (TIdentifier* id = GetRWheelIdent()) SetRadius(id->Value());
}

// The field never holds a radius below 0.05: asking for 0.03 stores 0.525, while the picture and
// the identifier get 0.03.
void TRailWheel::SetRadius(double x) {
  fRadius = x < 0.05 ? 0.525 : x;
  // The picture and the identifier take the value asked for: a radius below
  // the field's lower bound is drawn as given.
  const std::string text = FloatToStr(x);
  if (fRWheelType == rwtStandard) {
    SetParam(PictureElement(0, 1, kProfiled), "pscaley", text);
    SetParam(PictureElement(0, 2, kProfiled), "pscaley", text);
  } else if (fRWheelType == rwtIndependent) {
    // An independent wheelset has its second wheel in graphic object 1, so that object is
    // refreshed as well; the other kinds keep their wheels in object 0.
    SetParam(PictureElement(0, 1, kProfiled), "pscaley", text);
    SetParam(PictureElement(1, 0, kProfiled), "pscaley", text);
    RefreshPicture(1);
  } else if (SingleKind()) {
    SetParam(PictureElement(0, 1, kProfiled), "pscaley", text);
  }
  RefreshPicture(0);
  // The identifier is written, and the model refreshed, only if it differs by more than 1e-4. This
  // keeps a call that began with the identifier from starting another refresh.
  if (TIdentifier* id = GetRWheelIdent(); id && std::fabs(id->Value() - x) > 1e-4) {
    id->SetValue(x);
    Refresh(true);
  }
}

// Below 0.1 the field takes 0.79, while the identifier and the picture take the value as given.
// The left wheel stands at +x and the right one at -x, so 0.75 puts them at 0.75 and -0.75.
void TRailWheel::SetSemiBase(double x) {
  fSemiBase = x < 0.1 ? 0.79 : x;
  if (TIdentifier* id = IdentifierList->FindByName("wsemibase")) {
    id->SetValue(x);
    Refresh(true);
  }
  bool changed = false;
  if (StandardLike()) {
    TBasicElement* left = PictureElement(0, 1, kProfiled);
    TBasicElement* right = PictureElement(0, 2, kProfiled);
    // Both wheels must be found before either is moved, so the pair stays symmetrical.
    if (left && right) {
      SetParam(left, "p1y", Num6(x));
      SetParam(right, "p1y", Num6(-x));
      changed = true;
    }
  } else if (TBasicElement* wheel = SingleKind() ? PictureElement(0, 1, kProfiled) : nullptr) {
    SetParam(wheel, "p1y", Num6(fRWheelType == rwtSingleLeft ? x : -x));
    changed = true;
  }
  if (changed) RefreshPicture(0);
}

double TRailWheel::GetAxleLength() {
  if (TIdentifier* id = IdentifierList->FindByName("axlelength")) return id->Value();
  if (StandardLike())
    if (TBasicElement* axle = PictureElement(0, 0, kCylinder)) return std::fabs(ParamValue(axle, "h"));
  return 2.2;
}

// With the identifier present only it is written. Otherwise the cylinder gets the length and half
// of it as its position, so 2.2 gives h = 2.2 and p1y = 1.1.
void TRailWheel::SetAxleLength(double x) {
  if (TIdentifier* id = IdentifierList->FindByName("axlelength")) {
    id->SetValue(x);
    RefreshPicture(0);
  } else if (TBasicElement* axle = PictureElement(0, 0, kCylinder)) {
    SetParam(axle, "h", Num6(x));
    SetParam(axle, "p1y", Num6(x / 2));
    RefreshPicture(0);
  }
}

// A gear is switched off by shrinking it to a radius of 0.005, not by removing it, so the element
// positions stay fixed. Any radius above 0.01 therefore counts as a gear that is shown.
bool TRailWheel::GetDoubleGear() {
  if (!StandardLike()) return false;
  TBasicElement* g1 = PictureElement(0, 3, kCylinder);
  TBasicElement* g2 = PictureElement(0, 4, kCylinder);
  return g1 && g2 && ParamValue(g1, "r1") > 0.01 && ParamValue(g2, "r1") > 0.01;
}

bool TRailWheel::GetGearPresented() {
  // The gear follows the wheels in the picture: after the axle and two wheels it is element 3,
  // after the axle and one wheel element 2.
  TBasicElement* g = PictureElement(0, StandardLike() ? 3 : 2, kCylinder);
  return g && ParamValue(g, "r1") > 0.01;
}

// With two gears the sign of p is dropped and they go to either side: 0.3 gives 0.35 and -0.25. A
// lone gear keeps its sign, so -0.3 gives -0.25. The gears must already have their radii, since
// GetDoubleGear decides between the two cases by them.
void TRailWheel::SetGearPosition(double p) {
  fGearPosition = p;
  if (StandardLike()) {
    TBasicElement* g1 = PictureElement(0, 3, kCylinder);
    TBasicElement* g2 = PictureElement(0, 4, kCylinder);
    if (g1 && g2) {
      if (GetDoubleGear()) {
        SetParam(g1, "p1y", Num6(std::fabs(p) + 0.05));
        SetParam(g2, "p1y", Num6(-std::fabs(p) + 0.05));
      } else {
        SetParam(g1, "p1y", Num6(p + 0.05));
      }
    }
  } else if (SingleKind()) {
    // The kind picks the side here, not the sign of p: positive for a single left wheel, negative
    // for a single right one.
    if (TBasicElement* g = PictureElement(0, 2, kCylinder))
      SetParam(g, "p1y", Num6(fRWheelType == rwtSingleLeft ? std::fabs(p) + 0.05 : -std::fabs(p) + 0.05));
  }
  RefreshPicture(0);
}

void TRailWheel::SetGearRadius(double r) {
  fGearRadius = r;
  const std::string text = Num6(r);
  if (StandardLike()) {
    TBasicElement* g1 = PictureElement(0, 3, kCylinder);
    TBasicElement* g2 = PictureElement(0, 4, kCylinder);
    if (g1 && g2) {
      // Asked before any radius is written, because GetDoubleGear reads the very r1 values that
      // change below. A second gear that is switched off stays so.
      const bool two = GetDoubleGear();
      SetParam(g1, "r1", text);
      SetParam(g1, "r2", text);
      if (two) {
        SetParam(g2, "r1", text);
        SetParam(g2, "r2", text);
      }
    }
  } else if (TBasicElement* g = SingleKind() ? PictureElement(0, 2, kCylinder) : nullptr) {
    SetParam(g, "r1", text);
    SetParam(g, "r2", text);
  }
  RefreshPicture(0);
}

// Switching on restores only the first gear, as the second belongs to SetDoubleGear; switching off
// shrinks both. The 0.005 must stay below the 0.01 limit of GetGearPresented and GetDoubleGear.
// fGearRadius is not touched, so the radius comes back when the gear is switched on again.
void TRailWheel::SetGearPresented(bool On) {
  const std::string radius = On ? Num6(fGearRadius) : std::string("0.005");
  if (StandardLike()) {
    TBasicElement* g1 = PictureElement(0, 3, kCylinder);
    TBasicElement* g2 = PictureElement(0, 4, kCylinder);
    if (g1 && g2) {
      SetParam(g1, "r1", radius);
      SetParam(g1, "r2", radius);
      if (!On) {
        SetParam(g2, "r1", radius);
        SetParam(g2, "r2", radius);
      }
    }
  } else if (TBasicElement* g = SingleKind() ? PictureElement(0, 2, kCylinder) : nullptr) {
    SetParam(g, "r1", radius);
    SetParam(g, "r2", radius);
  }
  // Comes after the radii, since one gear and two gears are placed by different rules.
  SetGearPosition(fGearPosition);
  RefreshPicture(0);
}

// The first gear is shown in either case; On decides only whether the second has the full radius
// or 0.005. The position is set last, once GetDoubleGear gives the new answer.
void TRailWheel::SetDoubleGear(bool On) {
  if (!StandardLike()) return;
  TBasicElement* g1 = PictureElement(0, 3, kCylinder);
  TBasicElement* g2 = PictureElement(0, 4, kCylinder);
  if (!g1 || !g2) return;
  const std::string radius = Num6(fGearRadius);
  SetParam(g1, "r1", radius);
  SetParam(g1, "r2", radius);
  SetParam(g2, "r1", On ? radius : std::string("0.005"));
  SetParam(g2, "r2", On ? radius : std::string("0.005"));
  SetGearPosition(fGearPosition);
}

// ---------------------------------------------------------------- bodies

TBody* TRailWheel::WheelSimple() const {
  for (TBody* b : BodyList)
    if (b->BodyType() == bdRWSimple) return b;
  return nullptr;
}

TBody* TRailWheel::GetWheelRight() const {
  for (TBody* b : BodyList)
    if (b->BodyType() == bdRWRight) return b;
  return nullptr;
}

void TRailWheel::AddBaseBodyConnectionPoint() {
  TBody* wheel = WheelSimple();
  // The point is added only to a wheel that has none, so repeated calls do not pile up points.
  if (!wheel || wheel->Points.Count() > 0) return;
  auto* p = new TZQ3DPoint(this);
  p->SetName("WheelBase");
  p->SetParent(wheel);
  wheel->Points.Add(p);
}

// RWSave turns double quotes in a name into apostrophes, because the value itself stands in double
// quotes. This reverses it: a roller a"b is saved as a'b and searched for as a"b. The comparison
// ignores case.
TBody* TRailWheel::RollerByName(const std::string& Name) {
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (!owner || Name.empty()) return nullptr;
  const std::string wanted = StringReplaceAll(Name, "'", "\"");
  for (TObject* o : owner->ElementsOf(numerics::etBody, true)) {
    auto* b = static_cast<TBody*>(o);
    if (AnsiSameText(owner->GetBodyFullName(b), wanted)) return b;
  }
  return nullptr;
}

// A roller named in the record is found in the vehicle once the vehicle
// has read its bodies.
TBody* TRailWheel::LeftRoller() {
  // Only a successful search is remembered. While the roller is not found each call searches
  // again, and ReadParameter clears the pointer when a new name arrives.
  if (!fLeftRoller) fLeftRoller = RollerByName(LeftRollerName);
  return fLeftRoller;
}

TBody* TRailWheel::RightRoller() {
  if (!fRightRoller) fRightRoller = RollerByName(RightRollerName);
  return fRightRoller;
}

// ---------------------------------------------------------------- kind and track

void TRailWheel::SetRWheelType(TRWheelType Value) {
  // A call with the present kind does nothing, so a caller that wants a rebuild must change
  // fRWheelType first, as SetInertialRail does.
  if (Value == fRWheelType) return;
  // The axle length has no field of its own and is read from the identifier or the picture, so it
  // must be fetched before Clear empties them.
  const double axle = GetAxleLength();
  const int32_t track = fTrackTemplate;
  std::string file;
  // The vehicle's elements let go of the bodies the wheelset is about to
  // free (a spring on the wheel keeps no pointer to a freed body).
  auto detachFromOwner = [this] {
    if (auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner()))
      for (TObject* o : ElementsOf(numerics::etBody, true)) owner->StartBodyDeleting(static_cast<TBody*>(o), true);
  };
  if (Value == rwtFlexible) {
    detachFromOwner();
    Clear();
    OnBodyListChanged();
    fRWheelType = rwtFlexible;
  } else {
    file = LibraryPath("wset", RWheelTemplateFiles[Value]);
  }
  // Nothing is cleared until the template file is known to exist, so a missing one leaves the
  // present wheelset whole. After that the order is fixed: the vehicle lets go of the bodies,
  // Clear frees them, and the template makes new ones.
  if (!file.empty() && FileExists(file)) {
    detachFromOwner();
    Clear();
    // Set to 0 so that SetTrackTemplate below sees a change and loads the track into the new
    // model; with the old index it would return at once.
    fTrackTemplate = 0;
    fRWheelType = Value;
    ReadFromFile(file);
    OnBodyListChanged();
    // The stored dimensions go through their setters to carry them into the new picture and
    // identifiers, which hold the template's own values after reading.
    SetRadius(fRadius);
    SetSemiBase(fSemiBase);
    SetAxleLength(axle);
    SetTrackTemplate(track);
    if (ElOwner()) SetObjectSize(ElOwner()->ObjectSize());
    Refresh(true);
    return;
  }
  if (Value != rwtFlexible || fInertialRail)
    ShowError(10399, file.empty() ? std::string(RWheelTypeWords[Value]) : file, "The wheelset template %s is missing.");
}

// Rebuilds the wheelset from its template and then ties the vehicle's elements to the new bodies.
// At the end the value is passed to the vehicle's other wheelsets, which pass it on in turn. The
// early return stops this: fInertialRail is set before the passing on, so a wheelset reached a
// second time already has the value.
void TRailWheel::SetInertialRail(bool Value) {
  if (Value == fInertialRail) return;
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  // A flexible wheelset is emptied by the rebuild: its flexible wheel, the
  // first sub-model element, is taken out beforehand and put back after,
  // bodies and all.
  TSubsystem* flexible = nullptr;
  if (fRWheelType == rwtFlexible && SubsList.Count() > 0) {
    flexible = SubsList.Extract(SubsList[0]);
    OnBodyListChanged();
  }
  auto* flexibleModel = flexible ? dynamic_cast<TZQMBSObject*>(flexible->SubSystem()) : nullptr;
  auto flexibleBody = [flexibleModel]() -> TBody* {
    return flexibleModel && flexibleModel->BodyList.Count() > 0 ? flexibleModel->BodyList[0] : nullptr;
  };
  // The vehicle's elements on the wheel bodies, by the body's kind (the
  // flexible wheel's body as kind bdNoType).
  // Handle: a body object that only holds the old body's handle until the
  // body the template makes anew takes it over.
  struct TKept {
    TbdType Kind;
    bool Flexible = false;
    TList First, Second;
    TBody Handle{nullptr};
  };
  auto bodyOfKind = [this](TbdType Kind) -> TBody* {
    for (TBody* b : BodyList)
      if (b->BodyType() == Kind) return b;
    return nullptr;
  };
  // Held by pointer so that each handle and its lists stay at one address while the vector grows.
  std::vector<std::unique_ptr<TKept>> kept;
  auto keep = [&](TBody* Body, TbdType Kind, bool Flexible) {
    // Without a vehicle nothing outside the wheelset needs to be tied again, so nothing is kept.
    if (!Body || !owner) return;
    auto k = std::make_unique<TKept>();
    k->Kind = Kind;
    k->Flexible = Flexible;
    k->Handle.ElAssignHandle(Body);
    owner->GetElementListForBody(Body, k->First, k->Second);
    kept.push_back(std::move(k));
  };
  // Must come before the rebuild: SetRWheelType detaches the vehicle's elements from the old
  // bodies and frees these, after which neither links nor handles could be read.
  for (TbdType kind : {bdRWSimple, bdRWHyrostat, bdRWRight}) keep(bodyOfKind(kind), kind, false);
  keep(flexibleBody(), bdNoType, true);
  const TRWheelType kind = fRWheelType;
  // Clearing the kind gets the next call past the early return of SetRWheelType. fInertialRail has
  // to be set before that call, because LoadTrackTemplate reads it during the rebuild.
  fRWheelType = rwtNoType;
  fInertialRail = Value;
  SetRWheelType(kind);
  if (fRWheelType == rwtNoType) fRWheelType = kind;  // no template: the kind stays
  if (flexible) {
    SubsList.Add(flexible);
    OnBodyListChanged();
  }
  for (const auto& k : kept) {
    TBody* body = k->Flexible ? flexibleBody() : bodyOfKind(k->Kind);
    // A kind of body that the rebuilt wheelset does not have is passed over, and its kept elements
    // are not tied to anything.
    if (!body) continue;
    body->ElAssignHandle(&k->Handle);
    if (k->Flexible && flexibleModel->JointList.Count() > 0)
      if (auto* j = dynamic_cast<TJoint*>(static_cast<TObject*>(flexibleModel->JointList[0]))) j->SetBody2(body);
    auto relink = [body](TList& List, bool First) {
      for (int i = 0; i < List.Count(); ++i) {
        auto* e = dynamic_cast<TBiLinkElement*>(static_cast<TObject*>(List[i]));
        if (!e) continue;
        // A joint's data is given the body as well as the joint itself, so both must be changed or
        // they would refer to different bodies.
        First ? e->SetBody1(body) : e->SetBody2(body);
        if (auto* j = dynamic_cast<TJoint*>(e); j && j->JointData())
          First ? j->JointData()->SetBody1(body) : j->JointData()->SetBody2(body);
      }
    };
    relink(k->First, true);
    relink(k->Second, false);
  }
  if (!owner) return;
  owner->OnBodyListChanged();
  for (TSubsystem* s : owner->SubsList)
    if (auto* other = dynamic_cast<TRailWheel*>(s->SubSystem()); other && other != this) other->SetInertialRail(Value);
}

// Does not fail: an unknown name is appended and gets the next index, which is 4 for the first one
// after the four built-in names. The file list gets an empty entry to keep its length equal. Outer
// blanks are ignored, but case matters.
int32_t TRailWheel::TrackTypeFromName(const std::string& aName) {
  const std::string wanted = Trim(aName);
  auto& names = TrackTemplateNameList();
  for (size_t i = 0; i < names.size(); ++i)
    if (Trim(names[i]) == wanted) return int32_t(i);
  names.push_back(aName);
  TrackTemplateFileList().emplace_back();
  return int32_t(names.size()) - 1;
}

// The new index is stored first because LoadTrackTemplate works from the field; if loading fails
// the old index returns.
void TRailWheel::SetTrackTemplate(int32_t Index) {
  if (Index == fTrackTemplate) return;
  const int32_t previous = fTrackTemplate;
  fTrackTemplate = Index;
  if (!LoadTrackTemplate()) fTrackTemplate = previous;
}

bool TRailWheel::LoadTrackTemplate() {
  auto& names = TrackTemplateNameList();
  if (fTrackTemplate < 0 || size_t(fTrackTemplate) >= names.size()) return false;
  // The path is built from the name, so a template added by TrackTypeFromName is loaded from a
  // file of the same name with the ending .mtt. Index 0 needs no file and merely removes the
  // present track.
  const std::string path = LibraryPath("TrackTemplates", names[size_t(fTrackTemplate)] + ".mtt");
  if (fTrackTemplate != 0 && !FileExists(path)) {
    ShowError(389, path, "Cannot read the file %s.");
    return false;
  }
  // Tagging the rails first lets ClearByAttribute remove them along with the old track, in both
  // branches below.
  if (fInertialRail) MarkRailsAsTrackElements();
  if (fTrackTemplate == 0) {
    ClearByAttribute("rw_track_element");
    RemoveUnusedIdentifiers();
    return true;
  }
  // The radius is held over the exchange of tracks and set again at the end, so the picture and
  // the identifier finish with the wheelset's own value.
  const double radius = fRadius;
  // The track is read into a separate model first, so a file that cannot be read leaves the
  // present track in place.
  TZQMBSObject track(nullptr);
  const bool ok = track.ReadFromFile(path);
  if (ok) {
    // The new elements are tagged before Append so that the next change of track can find them.
    // The old ones must go before Append, since they carry the same tag and clearing later would
    // remove the new track too.
    track.SetTotalAttribute("rw_track_element");
    ClearByAttribute("rw_track_element");
    RemoveUnusedIdentifiers();
    Append(&track, nullptr);
    OnBodyListChanged();
    Refresh(true);
    CalcSystemPosition(false, nullptr);
  } else {
    ShowError(389, path, "Cannot read the file %s.");
  }
  SetRadius(radius);
  return ok;
}

void TRailWheel::MarkRailsAsTrackElements() {
  for (const char* comment : {"leftrail", "rightrail"}) {
    auto* rail = dynamic_cast<TBody*>(GetElementByComment(numerics::etBody, comment, false, false));
    // A rail whose attribute is "track", whatever its case and outer blanks, keeps it and so is
    // not removed with the template.
    if (!rail || AnsiLowerCase(Trim(rail->TAttribute)) == "track") continue;
    rail->TAttribute = "rw_track_element";
    if (TBasicElement* j = rail->AdjustedJoint) j->TAttribute = "rw_track_element";
    // Forces on the rail at either end get the tag too, so they go together with the rail and none
    // is left on a removed body.
    for (TSpecialFrc* f : SFrcList)
      if (f->Body1() == rail || f->Body2() == rail) f->TAttribute = "rw_track_element";
  }
}

// ---------------------------------------------------------------- record

bool TRailWheel::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The base class is asked first. True means that the key was recognised, even if Err reports a
  // bad value; false is left for unknown keys.
  if (TMBSSubsystem::ReadParameter(Key, Value, Err)) return true;
  const std::string lower = AnsiLowerCase(Trim(Value));
  if (Key == "semibase") {
    // The sign is dropped, so -0.79 reads as 0.79, and an unreadable number leaves the present
    // value alone.
    const double x = base::ReadRealValue(Value, Err);
    if (Err == 0) SetSemiBase(std::fabs(x));
  } else if (Key == "radius") {
    const double x = base::ReadRealValue(Value, Err);
    if (Err == 0) SetRadius(std::fabs(x));
  } else if (Key == "inertial_rail") {
    // This key and track_template set the fields directly, so reading a record loads no template.
    // They write the same two fields, and the later one in the record wins.
    fInertialRail = lower == "true";
    if (fInertialRail) fTrackTemplate = 1;
  } else if (Key == "track_type") {
    // accepted, no effect
  } else if (Key == "track_template") {
    fTrackTemplate = TrackTypeFromName(base::UnquoteValue(Trim(Value)));
    fInertialRail = fTrackTemplate > 0;
  } else if (Key == "wtype") {
    // A word or its number is accepted, so "7dof" and "2" both give kind 2. A number outside 0 to
    // 5, such as 6, sets Err and leaves the kind as it was.
    int k = -1;
    for (int i = 0; i < 6; ++i)
      if (lower == RWheelTypeWords[i]) k = i;
    if (k < 0) {
      int32_t e = 0;
      k = base::ReadIntegerValue(Value, e);
      if (e != 0 || k < 0 || k > 5) {
        Err = base::rcBadStatement;
        return true;
      }
    }
    fRWheelType = TRWheelType(k);
  } else if (Key == "go") {
    // An empty or unreadable value becomes -1 without an error. RWSave writes anything outside 0
    // to 2 as an empty word, which reads back as -1.
    int k = -1;
    for (int i = 0; i < 3; ++i)
      if (lower == kGOWords[i]) k = i;
    if (k < 0 && !lower.empty()) {
      int32_t e = 0;
      k = base::ReadIntegerValue(Value, e);
      if (e != 0) k = -1;
    }
    fRWheelGOType = k;
  } else if (Key == "left_roller") {
    LeftRollerName = base::UnquoteValue(Trim(Value));
    fLeftRoller = nullptr;
  } else if (Key == "right_roller") {
    RightRollerName = base::UnquoteValue(Trim(Value));
    fRightRoller = nullptr;
  } else {
    return false;
  }
  return true;
}

int TRailWheel::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // The wheelset is emptied first so that the record does not add to what is there. The connection
  // point comes after reading, when the wheel body exists.
  Clear();
  const int result = TMBSSubsystem::ReadClassParameters(Reader, S);
  AddBaseBodyConnectionPoint();
  // The wheelset's own free joint turns in the sequence 3-1-2 once other
  // joints hang on it.
  if (JointList.Count() > 1)
    if (auto* j = dynamic_cast<TJoint*>(static_cast<TObject*>(JointList[0])))
      if (j->JointData() && typeid(*j->JointData()) == typeid(T6DofJoint)) {
        // The exact type match leaves classes derived from T6DofJoint alone and makes this cast
        // valid.
        auto* six = static_cast<T6DofJoint*>(j->JointData());
        if (six->AnglesTypeIndex() != 4) six->SetAnglesTypeIndex(4);
      }
  return result;
}

// Writes what ReadParameter takes back, for example wtype=6dof; go=simple;semibase=0.79;
// radius=0.46; with the track stored by name, because indexes of added templates depend on the
// order in which they were met.
void TRailWheel::RWSave(TStringList& Lines) {
  const std::string go = fRWheelGOType >= 0 && fRWheelGOType <= 2 ? kGOWords[fRWheelGOType] : "";
  Lines.Add(std::string("  wtype=") + RWheelTypeWords[fRWheelType] + ";" + " go=" + go + ";" +
            "semibase=" + FloatToStr(fSemiBase) + "; " + "radius=" + FloatToStr(fRadius) + "; ");
  const auto& names = TrackTemplateNameList();
  const std::string track =
      fTrackTemplate >= 0 && size_t(fTrackTemplate) < names.size() ? names[size_t(fTrackTemplate)] : "";
  Lines.Add("  track_template=\"" + track + "\";");
  // Climbs to the outermost owner; the second test ends the loop at an object that owns itself.
  // Rollers are recorded only if that outermost model is a test rig.
  TZQCustomObject* top = this;
  while (top->ElOwner() && top->ElOwner() != top) top = top->ElOwner();
  auto* topModel = dynamic_cast<TZQMBSObject*>(top);
  auto* owner = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (!topModel || !owner || !topModel->RWTestRig()) return;
  auto rollerLine = [&](const char* Key, TBody* Roller) {
    if (Roller)
      Lines.Add(std::string("  ") + Key + "=\"" + StringReplaceAll(owner->GetBodyFullName(Roller), "\"", "'") +
                "\"; ");
  };
  rollerLine("left_roller", LeftRoller());
  rollerLine("right_roller", RightRoller());
}

void TRailWheel::Save(TStringList& Lines) {
  RWSave(Lines);
  TMBSSubsystem::Save(Lines);
}

// The kind must be copied before the dimensions, because SetSemiBase and SetRadius choose the
// picture elements by it. The rail setting and track index are copied directly, so no template is
// loaded over the copied content. A source of another class gets only the base class copy.
void TRailWheel::ElAssign(TBasicElement* Source, bool KeepHandle) {
  Clear();
  TMBSSubsystem::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TRailWheel*>(Source);
  if (!src) return;
  fRWheelType = src->fRWheelType;
  fRWheelGOType = src->fRWheelGOType;
  SetSemiBase(src->fSemiBase);
  SetRadius(src->fRadius);
  fInertialRail = src->fInertialRail;
  fTrackTemplate = src->fTrackTemplate;
}

void TRailWheel::Verify(TStringList& Lists, const std::string& ElName, TObject* Element) {
  TMBSSubsystem::Verify(Lists, ElName, Element);
  // These entries begin with the same label that TZQMBSObject::Verify looks for, so they count as
  // errors in a list it goes through.
  auto line = [&](int Number, const char* Fallback) {
    std::string text = base::LocalisedStrings(Number);
    if (text.empty()) text = Fallback;
    Lists.AddObject(base::LocalisedLabel(272) + ": " + ElName + " - " + text, Element);
  };
  if (fRWheelType == rwtFlexible) line(10451, "A flexible wheelset cannot be simulated.");
  TZQCustomObject* top = this;
  while (top->ElOwner() && top->ElOwner() != top) top = top->ElOwner();
  auto* topModel = dynamic_cast<TZQMBSObject*>(top);
  if (!topModel || !topModel->RWTestRig()) return;
  // A single wheel needs a roller only on its own side. The calls also search for a roller not yet
  // found, so the message appears only if the named body is missing from the vehicle or no name
  // was given.
  if (!LeftRoller() && fRWheelType != rwtSingleRight) line(10447, "The wheelset has no left roller.");
  if (!RightRoller() && fRWheelType != rwtSingleLeft) line(10448, "The wheelset has no right roller.");
}

}  // namespace zq::model
