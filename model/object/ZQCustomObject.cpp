/*
 * Implements the common base of model objects: it owns the element lists, answers look-ups by
 * type, index and name, and hands out free names. Most queries end in GetElementList, which maps
 * an element type to its list; ElementCount and GetElement read that list, ElementsOf collects
 * from those two, and the name searches scan the result. Because these steps are virtual, a
 * derived model changes the answers by overriding the lower ones. Membership changes and renames
 * report through ElementListsChanged so that cached look-ups do not go stale. Several operations
 * descend through SubsList into the sub-models, and some of them stop at separate subsystems.
 */
#include "model/object/ZQCustomObject.h"

#include <cmath>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/ParameterReaders.h"
#include "model/object/ZQMBSObject.h"
#include "model/elements/ExpressionValues.h"
#include "platform/Application.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

const base::TReadWriteElementClass* GraphicObjectRecordClass = TModelGraphicObject::StaticClass();

TList OpenObjectList;
TList WizardFormList;

namespace {

// The section keywords of the records the object reads itself.
constexpr int SectionMain = 18;
constexpr int SectionConst = 14;
constexpr int SectionCExpr = 15;
constexpr int SectionCnstPages = 21;
constexpr int SectionEGravity = 52;
constexpr int SectionImages = 31;

}  // namespace

// Elements and identifiers name themselves; anything else is left to the ExternalInterfaceCaption
// hook, and without that hook the name is empty.
std::string ObjectName(const TObject* Element) {
  if (!Element) return {};
  if (auto* e = dynamic_cast<const TBasicElement*>(Element)) return e->Name();
  if (auto* i = dynamic_cast<const TIdentifier*>(Element)) return i->Name();
  if (ExternalInterfaceCaption) return ExternalInterfaceCaption(Element);
  return {};
}

TZQCustomObject* ObjectOwner(const TObject* Element) {
  if (!Element) return nullptr;
  if (auto* e = dynamic_cast<const TBasicElement*>(Element)) return e->ElOwner();
  if (auto* i = dynamic_cast<const TIdentifier*>(Element)) return i->ElOwner();
  return nullptr;
}

// Needs no null test of its own, since dynamic_cast of a null pointer yields null and the result
// is then -1.
int32_t ObjectHandle(const TObject* Element) {
  if (auto* e = dynamic_cast<const TBasicElement*>(Element)) return e->Handle();
  return -1;
}

// Quotes go only when they enclose the whole trimmed text, so "My Body 1" in quotes becomes
// mybody1, while a quote on one side stays and takes part in the comparison.
std::string NormalizedLookupName(const std::string& Name) {
  std::string s = Trim(Name);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  std::string lower = AnsiLowerCase(s);
  std::string out;
  out.reserve(lower.size());
  for (char c : lower)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// Runs from TElementListOf::Notify before the base class handles the same notification, so Item
// can still be examined by the casts here even when it is leaving the list.
void ElementListNotify(TObject* Item, TListNotification Action, numerics::TElementType ElType,
                       numerics::TOOList* List) {
  // Must be read before any ElementListsChanged below: the append step uses this older stamp to
  // tell whether the look-ups were current before the change.
  const uint64_t before = ElementListsStamp(ElType);
  auto* element = dynamic_cast<TBasicElement*>(Item);
  if (element) {
    // Every action other than lnAdded counts as a removal, and the count stops at zero.
    if (Action == lnAdded)
      ++element->ListedCount;
    else if (element->ListedCount > 0)
      --element->ListedCount;
  }
  // A change of the sub-models moves every type; a two-body element moves
  // the external elements as well.
  if (ElType == numerics::etSubsystem || ElType == numerics::etNoType) {
    // A change of the sub-models ends here, without the in-place update that other appends get.
    ElementListsChanged(numerics::etNoType);
    return;
  }
  ElementListsChanged(ElType);
  if (dynamic_cast<TBiLinkElement*>(Item)) ElementListsChanged(numerics::etExternal);
  // A body brings its own joint into the full joint list.
  if (auto* body = dynamic_cast<TBody*>(Item); body && body->BodyJoint()) ElementListsChanged(numerics::etJoint);
  if (Action == lnAdded) ElementListNotifyAppended(Item, List, ElType, before);
}

// ---------------------------------------------------------------- life cycle

TZQCustomObject::TZQCustomObject(TObject* Owner) : TVisualElement(Owner) {
  // The visual elements check their picture index against the graphic
  // objects of their model.
  if (!OwnerGraphicObjectCount)
    OwnerGraphicObjectCount = [](TZQCustomObject* Model) { return Model ? Model->GOList.Count() : 0; };
  fName = "ZqObject";
  OwnerName.clear();
  // The working folder was read once at start-up; a new model never asks
  // the registry again (nor warns again of a missing key).
  fPath = (base::DataDirectory.empty() ? base::DefaultDataDirectory() : base::DataDirectory) + "/My models";
  FObjectType = otMBSSimple;
  fObjectSize = 1.0;
  // Set directly because the SetObjectSize(1.0) below returns at once on an unchanged size and
  // would not derive this step.
  LinearIncrement = 1.0 / 20;
  AngleIncrement = 5.0;
  IdentifierList = std::make_unique<TIdentifierList>(this);
  SetSceneID(-1);
  SetObjectSize(1.0);
  for (int g = 0; g < 3; ++g) {
    auto* grid = new TGrid();
    grid->SetStdGrid(g);
    GridList.Add(grid);
  }
  DesktopOrientation = numerics::TMatrix3::rot(2, -M_PI / 6) * numerics::TMatrix3::rot(1, -M_PI / 6);
  ClassList = std::make_unique<base::TClassList>();
  // Keywords mapped to a section number are records the model reads itself; those mapped to a
  // class describe nested elements, which AddClassVariable puts into their lists.
  ClassList->Add("main", SectionMain);
  ClassList->Add("const", SectionConst);
  ClassList->Add("cnstpages", SectionCnstPages);
  ClassList->Add("egravity", SectionEGravity);
  ClassList->Add("images", SectionImages);
  ClassList->Add("subs", TSubsystem::StaticClass());
  ClassList->Add("go", GraphicObjectRecordClass);
  ClassList->Add("var", TZQVariable::StaticClass());
  ClassList->Add("curve", TZQCurve::StaticClass());
  // The expression records of the identifiers, read with "const".
  ClassList->Add("cexpr", SectionCExpr);
  UndoList = std::make_unique<TUNDOList>();
}

TZQCustomObject::~TZQCustomObject() {
  fActiveElement = nullptr;
  // This list refers to identifiers that IdentifierList holds, so it goes before them.
  IdentRapidEvaluationList.reset();
  GOList.Clear();
  // Curves compile their formulas over the identifiers: they go first.
  CurveList.Clear();
  IdentifierList.reset();
  SubsList.Clear();
}

// Empties the model for reuse: unlike the destructor it keeps the IdentifierList object itself,
// and it leaves the name, folder, object size and undo list as they are.
void TZQCustomObject::Clear() {
  GOList.Clear();
  // Curves evaluate their formulas over the identifiers while they go (a
  // tube that loses its radii curve is rebuilt): they go first.
  CurveList.Clear();
  // Dropped first so that no entry refers to an identifier that the next line removes.
  ClearIdentRapidEvaluationList();
  IdentifierList->Clear();
  SubsList.Clear();
  VarList.List().Clear();
  // Back to the initial texts, with only the third component set.
  Gravitation = {"", "", "-1"};
}

// ---------------------------------------------------------------- calculator

int TZQCustomObject::GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject) {
  ZQObject = this;
  TObject* v = GetElementByFullName(numerics::etVariable, Name, false);
  if (!v) return -1;
  Value = v;
  return 0;
}

// The returned function captures this object by pointer, so it must not be called after the model
// is destroyed.
expr::TGetVariableReference TZQCustomObject::VariableReferenceHandler() {
  return [this](const std::string& Name, TObject*& Value, TObject*& ZQObject) {
    return GetVariableReference(Name, Value, ZQObject);
  };
}

expr::TExpressionIdentifierList* TZQCustomObject::ExpressionIdentifierList() { return IdentifierList.get(); }

// Yields null both when no variable has the name and when the element found is not an expression
// variable.
expr::TExpressionVariable* TZQCustomObject::FindExpressionVariable(const std::string& Name) {
  return dynamic_cast<expr::TExpressionVariable*>(GetElementByFullName(numerics::etVariable, Name, false));
}

// ---------------------------------------------------------------- root answers

int32_t TZQCustomObject::ElementCount(numerics::TElementType ElType, bool FullObject, bool) {
  TObjectList* list = GetElementList(ElType, FullObject, false);
  return list ? list->Count() : 0;
}

TObject* TZQCustomObject::GetElement(int32_t Index, numerics::TElementType ElType, bool FullObject) {
  TObjectList* list = GetElementList(ElType, FullObject, false);
  return list && Index >= 0 && Index < list->Count() ? list->Get(Index) : nullptr;
}

// Goes through the virtual ElementCount and GetElement, so a derived model that overrides these
// two gets a matching result. The copy lets callers change the lists while they loop.
std::vector<TObject*> TZQCustomObject::ElementsOf(numerics::TElementType ElType, bool FullObject) {
  std::vector<TObject*> all;
  const int32_t n = ElementCount(ElType, FullObject, true);
  for (int32_t i = 0; i < n; ++i) all.push_back(GetElement(i, ElType, FullObject));
  return all;
}

// A linear scan in which both sides are normalized, so case and blanks do not matter, and the
// first match in list order wins. Each call builds the full name of the elements it passes, which
// makes repeated calls costly on large models.
TObject* TZQCustomObject::GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool FullPath) {
  const std::string wanted = NormalizedLookupName(Name);
  for (TObject* e : ElementsOf(ElType, true))
    if (e && NormalizedLookupName(GetElementFullName(e, FullPath)) == wanted) return e;
  return nullptr;
}

// Counts from 1, unlike GetElementLocalIndexEx, which counts from 0; mixing the two shifts
// positions by one.
int32_t TZQCustomObject::GetElementLocalIndex(numerics::TElementType ElType, const TObject* Element) {
  const int32_t n = ElementCount(ElType, false, true);
  for (int32_t i = 0; i < n; ++i)
    if (GetElement(i, ElType, false) == Element) return i + 1;
  return -1;
}

// Both flags are ignored at this level, so the answers cover this object's own lists only.
// Subsystem elements are not answered here either, although SubsList is a member.
TObjectList* TZQCustomObject::GetElementList(numerics::TElementType ElType, bool, bool) {
  switch (ElType) {
    case numerics::etGO: return &GOList;
    case numerics::etIdentifier: return &IdentifierList->Identifiers;
    case numerics::etVariable: return &VarList.List();
    case numerics::etCurve: return &CurveList;
    case numerics::etInterface: return ExternalInterfaceList ? ExternalInterfaceList() : nullptr;
    default: return nullptr;
  }
}

// Takes the type from the element itself and returns a 0-based position. An identifier is not a
// TBasicElement and therefore gives -1, even when it is in the model.
int32_t TZQCustomObject::GetElementLocalIndexEx(const TObject* Element) {
  auto* e = dynamic_cast<const TBasicElement*>(Element);
  TObjectList* list = e ? GetElementList(e->BasicElementType, false, false) : nullptr;
  return list ? list->IndexOf(Element) : -1;
}

// ---------------------------------------------------------------- scene

void TZQCustomObject::SetGridStep(double Value) {
  if (Value <= 0.01) Value = Value < 0 ? 0.5 : 0.01;
  FGridStep = Value;
}

void TZQCustomObject::SetAxeLength(int Index, double Value) {
  if (Index >= 1 && Index <= 3) FAxeLength[size_t(Index - 1)] = Value;
}

void TZQCustomObject::SetComputeNormals(bool Value) {
  fComputeNormals = Value;
  for (int i = 0; i < SubsList.Count(); ++i)
    if (TZQCustomObject* sub = SubsList[i]->fSubSystem) sub->SetComputeNormals(Value);
}

void TZQCustomObject::SetSceneID(int32_t Value) {
  fSceneID = Value;
  // Scene and image index are kept equal, and GetElementGO finds its graphic object by the latter.
  SetGOIndex(Value);
}

// GetItem checks the range, so the initial index of -1 gives null.
TModelGraphicObject* TZQCustomObject::GetElementGO() { return GOList.GetItem(fGoIndex); }

// ---------------------------------------------------------------- size, type, modified

void TZQCustomObject::SetObjectSize(double Value) {
  if (Value == fObjectSize) return;
  fObjectSize = Value;
  // One twentieth of the size: a size of 2 gives a step of 0.1.
  LinearIncrement = Value / 20;
  // Graphic objects are marked only after a real change of size, because an equal value has
  // already returned above.
  for (TObject* o : ElementsOf(numerics::etGO, true))
    if (auto* go = dynamic_cast<TModelGraphicObject*>(o)) go->SetForcedModified();
}

// Clearing the flag calls no handler and leaves FWasModified set, so that field still tells of
// earlier changes after fModified is reset. While OnModified runs, fModified is already true but
// FWasModified may not be yet.
void TZQCustomObject::SetModified(bool Value) {
  fModified = Value;
  if (!Value) return;
  if (OnModified) OnModified(true);
  FWasModified = true;
}

// ---------------------------------------------------------------- active element

void TZQCustomObject::SetActiveElement(TBasicElement* Element) {
  fActiveElement = Element;
  // The handler is looked up on the top-level object, so selecting an element inside a sub-model
  // is shown by the same handler.
  TZQCustomObject* top = RootObject();
  if (top->OnShowActiveElement) {
    top->OnShowActiveElement(Element);
    // Pending messages are handled before this returns, so callers should expect that other
    // handlers may have run in between and changed the model.
    platform::ProcessMessages();
  }
}

// ---------------------------------------------------------------- folder, owners

std::string TZQCustomObject::GetFullPath() {
  // OwnerName takes the place of the model's name when set: with fPath "/data" and the name "Car"
  // the folder is "/data/Car", with OwnerName "Train" it is "/data/Train".
  return fPath + "/" + (OwnerName.empty() ? Name() : OwnerName);
}

TZQCustomObject* TZQCustomObject::RootObject() {
  TZQCustomObject* o = this;
  while (o->ElOwner()) o = o->ElOwner();
  return o;
}

TZQCustomObject* TZQCustomObject::GetSubObject(int32_t i) { return SubsList[i]->fSubSystem; }

TZQCustomObject* TZQCustomObject::GetZQSubsystem(int32_t Index) {
  return Index >= 0 && Index < SubsList.Count() ? SubsList[Index]->fSubSystem : nullptr;
}

int32_t TZQCustomObject::GetExternalSubsCount() {
  int32_t n = 0;
  for (TSubsystem* s : SubsList)
    if (IsSeparateSubsystemType(s->fSubsType)) ++n;
  return n;
}

// A separate subsystem ends the descent, so its model and everything below it keep their own
// index. SetSimGlobalIndex follows the same rule.
void TZQCustomObject::SetSimLocalIndex(int32_t Value) {
  fSimLocalIndex = Value;
  for (TSubsystem* s : SubsList)
    if (!IsSeparateSubsystemType(s->fSubsType) && s->fSubSystem) s->fSubSystem->SetSimLocalIndex(Value);
}

void TZQCustomObject::SetSimGlobalIndex(int32_t Value) {
  fSimGlobalIndex = Value;
  for (TSubsystem* s : SubsList)
    if (!IsSeparateSubsystemType(s->fSubsType) && s->fSubSystem) s->fSubSystem->SetSimGlobalIndex(Value);
}

TObject* TZQCustomObject::GetWizardForm() {
  // The two lists are paired by position, so with different lengths an index in one says nothing
  // about the other.
  if (OpenObjectList.Count() != WizardFormList.Count()) return nullptr;
  const int i = OpenObjectList.IndexOf(this);
  return i >= 0 ? static_cast<TObject*>(WizardFormList.Get(i)) : nullptr;
}

void TZQCustomObject::AssignBasic(TZQCustomObject* Source) {
  Gravitation = Source->Gravitation;
  // Uses the setter so that the linear step and the graphic objects follow the new size.
  SetObjectSize(Source->fObjectSize);
}

// ---------------------------------------------------------------- names

std::string TZQCustomObject::GetElementFullName(const TObject* Element, bool FullPath) const {
  if (!Element) return {};
  std::string name = ObjectName(Element);
  TZQCustomObject* owner = ObjectOwner(Element);
  // A point with a parent is named through it, so point p of parent c becomes "c.p" before the
  // model names are put in front.
  if (auto* point = dynamic_cast<const TZQ3DPoint*>(Element); point && point->fParent)
    name = point->fParent->Name() + "." + name;
  // Climbs from the owner to the top, putting each model's name in front. For element a in
  // sub-model sub of model Car, Car gets "sub.a", or "Car.sub.a" with FullPath, and sub itself
  // gets just "a". When this object is not among the owners the climb reaches the root either way.
  for (TZQCustomObject* o = owner; o; o = o->ElOwner()) {
    if (!FullPath && o == this) break;
    name = o->Name() + "." + name;
  }
  return name;
}

std::string TZQCustomObject::GetStdName(numerics::TElementType ElType, const std::string& stdName,
                                        int32_t StartIndex) {
  TObject* named = GetElementByFullName(ElType, stdName, false);
  if (StartIndex >= 0) {
    const int32_t index = named ? GetElementLocalIndex(ElType, named) : -1;
    // An element that bears the name further on does not block it: with the bearer at local index
    // 5 and StartIndex 2, stdName is returned unchanged. A free name gives index -1 and falls
    // through to the next test.
    if (StartIndex < index) return stdName;
  }
  if (!named) return stdName;
  // Additions never free a name: the search goes on where it ended last.
  int64_t* memo = NameNumberMemo(ElType, false, NormalizedLookupName(stdName));
  int64_t k = memo && *memo > 1 ? *memo : 1;
  while (GetElementByFullName(ElType, stdName + IntToStr(k), false)) ++k;
  // Stores the number now handed out, not the one after it, because the name is not taken until
  // the caller uses it. With Body, Body1 and Body2 present the result is Body3 and 3 is kept; the
  // next search tests 3 again.
  if (memo) *memo = k;
  return stdName + IntToStr(k);
}

// LowerName must already be trimmed and in lower case. Blanks inside a name count here, unlike in
// GetElementByFullName, and only the object's own elements are asked for.
bool TZQCustomObject::PlainNameTaken(numerics::TElementType ElType, const std::string& LowerName) {
  for (TObject* e : ElementsOf(ElType, false))
    if (AnsiLowerCase(Trim(ObjectName(e))) == LowerName) return true;
  return false;
}

// The result carries a number even when the bare name is free: with Wheel1 and Wheel2 present,
// Wheel gives Wheel3, and with none present Wheel1.
std::string TZQCustomObject::GetElementUniqueName(numerics::TElementType ElType, const std::string& stdName) {
  const std::string base = AnsiLowerCase(Trim(stdName));
  // The result is dropped on purpose; the call has to come before NameNumberMemo so that the
  // remembered number belongs to the current names.
  PlainNameTaken(ElType, base + "1");  // brings the kept names up to date
  int64_t* memo = NameNumberMemo(ElType, true, base);
  int64_t k = memo && *memo > 1 ? *memo : 1;
  while (PlainNameTaken(ElType, AnsiLowerCase(Trim(stdName + IntToStr(k))))) ++k;
  if (memo) *memo = k;
  return stdName + IntToStr(k);
}

void TZQCustomObject::RefreshNames(numerics::TElementType eType) {
  TObjectList* list = GetElementList(eType, true, false);
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* e = dynamic_cast<TBasicElement*>(list->Get(i))) e->SetName(GetStdName(eType, e->Name(), -1));
}

void TZQCustomObject::ElementRenamed(TObject* Element, const std::string& OldName) {
  const std::string oldLower = AnsiLowerCase(OldName);
  std::string lines;
  for (TObject* o : ElementsOf(numerics::etVariable, true)) {
    auto* v = dynamic_cast<TZQVariable*>(o);
    if (!v) continue;
    const base::TExpressionType kind = v->VariableExpressionType();
    // Variables already in error are tried again too, since the rename may have made their
    // expression valid.
    if (kind != base::etGeneralExpression && kind != base::etExprError) continue;
    // A plain substring test that may also hit longer names containing the old one, for instance
    // "a" inside "max". That only costs an extra check, because the expression is judged anew
    // below.
    if (AnsiLowerCase(v->Expression()).find(oldLower) == std::string::npos) continue;
    // Drops the stored type first, so that the query on the next line does not answer from before
    // the rename.
    v->ResetExpressionType();
    if (v->ExpressionType() == base::etExprError) {
      if (!lines.empty()) lines += "\n";
      lines += v->Name() + ": " + v->Expression();
    }
  }
  // Failures are gathered so that one message lists them all, one variable per line, and nothing
  // is shown when every expression still works.
  if (!lines.empty())
    base::ShowProgramMessage(Format(base::LocalisedStrings(2390), {ObjectName(Element), lines}), base::mtWarning,
                             {base::mbOK}, 0, false);
}

// ---------------------------------------------------------------- geometry

double TZQCustomObject::GetGabaritSize() {
  numerics::TVector3 lo(1e30), hi(-1e30);
  bool widened = false;
  for (TModelGraphicObject* go : GOList) {
    // Each object gets a fresh inverted box, so an axis it leaves untouched still has its minimum
    // above its maximum and is skipped below.
    numerics::TVector3 mn(1e30), mx(-1e30);
    if (!go->WidenGabarites(mn, mx)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (mn[k] > mx[k]) continue;
      lo[k] = std::min(lo[k], mn[k]);
      hi[k] = std::max(hi[k], mx[k]);
      widened = true;
    }
  }
  // Without any box the diagonal of the empty box would be some 3.5e30.
  if (!widened) return 1;
  // An axis that no object widened is flattened to zero, so it adds nothing to the diagonal:
  // extents of 3 and 4 on the other two axes give 5.
  for (int k = 1; k <= 3; ++k)
    if (lo[k] > hi[k]) lo[k] = hi[k] = 0;
  const double d = (hi - lo).abs();
  return d == 0 ? 1 : d;
}

void TZQCustomObject::InitTextures() {
  // The work is done once per model; graphic objects added later are not reached by this method
  // until TextureInitialized is cleared.
  if (TextureInitialized) return;
  for (TModelGraphicObject* go : GOList) go->InitTextures();
  TextureInitialized = true;
}

bool TZQCustomObject::CanComputeEdges() {
  for (TModelGraphicObject* go : GOList)
    if (go->EdgesWanted()) return true;
  return false;
}

void TZQCustomObject::ComputeEdges() {
  for (TModelGraphicObject* go : GOList)
    if (go->EdgesWanted()) go->ComputeEdges();
}

// Looks into sub-models of the ssMBSIncluded kind only, the same ones that the load and save
// methods below descend into.
bool TZQCustomObject::ASCObjectsExist() {
  for (TModelGraphicObject* go : GOList)
    if (go->ASCObjectsExist()) return true;
  for (TSubsystem* s : SubsList)
    if (s->fSubsType == ssMBSIncluded && s->fSubSystem && s->fSubSystem->ASCObjectsExist()) return true;
  return false;
}

// Walks exactly as SaveASCDataToFile does, own graphic objects first and then the included
// sub-models in list order. The order of both lists decides which object reads which data, so the
// two methods must change together.
void TZQCustomObject::LoadASCDataFromStream(TStream& Stream) {
  for (TModelGraphicObject* go : GOList) go->LoadGEofASCTypeFromBinaryFile(Stream);
  for (TSubsystem* s : SubsList)
    if (s->fSubsType == ssMBSIncluded && s->fSubSystem) s->fSubSystem->LoadASCDataFromStream(Stream);
}

void TZQCustomObject::SaveASCDataToFile(TStream& DataFile) {
  for (TModelGraphicObject* go : GOList) go->SaveGEofASCTypeToBinaryFile(DataFile);
  for (TSubsystem* s : SubsList)
    if (s->fSubsType == ssMBSIncluded && s->fSubSystem) s->fSubSystem->SaveASCDataToFile(DataFile);
}

// ---------------------------------------------------------------- element

void TZQCustomObject::SetName(const std::string& Value) {
  // Compared before the base class call, which stores the new name.
  const bool changed = Value != fName;
  TVisualElement::SetName(Value);
  // The model's name is a part of its elements' full names, so the look-ups of every type are
  // outdated, not only those of one kind.
  if (changed) ElementListsChanged(numerics::etNoType);
}

// Sorts a nested element into its list by its actual class; a kind not known here is passed to the
// base class.
void TZQCustomObject::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* s = dynamic_cast<TSubsystem*>(Element))
    SubsList.Add(s);
  else if (auto* go = dynamic_cast<TModelGraphicObject*>(Element))
    GOList.Add(go);
  else if (auto* v = dynamic_cast<TZQVariable*>(Element))
    VarList.Add(v);
  else if (auto* c = dynamic_cast<TZQCurve*>(Element))
    CurveList.Add(c);
  else
    TVisualElement::AddClassVariable(Element);
}

void TZQCustomObject::RefreshNumeric() {
  TVisualElement::RefreshNumeric();
  // Identifiers come first because the gravity texts are evaluated over their values.
  IdentifierList->RefreshNumeric();
  for (int k = 0; k < 3; ++k) {
    // The vector counts from 1 and the texts from 0, so the default "-1" in Gravitation[2] ends up
    // in nGravity[3].
    nGravity[k + 1] = GetExpressionValue(IdentifierList.get(), Gravitation[size_t(k)]);
  }
}

void TZQCustomObject::Save(TStringList& Lines) {
  // Calls TBasicElement directly and so passes over any Save of TVisualElement; the identifiers
  // follow the element's own lines.
  TBasicElement::Save(Lines);
  IdentifierList->Save(Lines);
}

void TZQCustomObject::GetSimulationRefreshList(TStringList&) {}

// ---------------------------------------------------------------- undo model (root)

bool TZQCustomObject::UndoElementInModel(const TBasicElement* Element) {
  return Element && GetElementLocalIndexEx(Element) >= 0;
}

void TZQCustomObject::ExtractUndoElement(TBasicElement* Element) {
  if (!Element) return;
  if (TObjectList* list = GetElementList(Element->BasicElementType, false, true)) {
    // Extract takes the element out without freeing it, so it can be put back later by
    // InsertUndoElement.
    if (auto* owning = dynamic_cast<numerics::TOOList*>(list)) owning->Extract(Element);
  }
}

void TZQCustomObject::InsertUndoElement(TBasicElement* Element, int32_t Index) {
  if (!Element) return;
  auto* owning = dynamic_cast<numerics::TOOList*>(GetElementList(Element->BasicElementType, false, true));
  if (!owning) return;
  // Index is 0-based, as GetElementLocalIndexEx gives it. A negative index or one beyond the end
  // appends, so an element whose old place no longer exists still returns to the model.
  if (Index < 0 || Index > owning->Count())
    owning->Add(Element);
  else
    owning->Insert(Index, Element);
}

// At this level only graphic objects are searched; the handle of any other kind of element gives
// null.
TBasicElement* TZQCustomObject::UndoElementByHandle(int32_t Handle) {
  for (TModelGraphicObject* go : GOList)
    if (go->Handle() == Handle) return go;
  return nullptr;
}

}  // namespace zq::model
