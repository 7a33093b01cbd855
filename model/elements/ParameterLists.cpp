/*
 * Implements the classes between the basic element and the concrete ones: keyed lists of
 * expression texts, elements placed by drag and drop, and references to other elements.
 * ReadParameter takes values in by key, Save writes text lines, and ElAssign copies one object
 * into another. A graphic object or a referenced element is kept as a number, an index or a
 * handle, and looked up in the owner model at each use, so the answer follows the model's present
 * state.
 */
#include "model/elements/ParameterLists.h"

#include <cstdlib>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// While this is empty, SetGOIndex counts zero graphic objects and turns any index given to an
// owned element into -1.
std::function<int32_t(TZQCustomObject* Owner)> OwnerGraphicObjectCount;

// ---------------------------------------------------------------- TGrid

TGrid::TGrid() = default;

void TGrid::SetStdGrid(int32_t Value) {
  Point = numerics::TVector3(0.0);
  fStdGrid = Value;
  switch (Value) {
    case 0:
      Orientation = numerics::TMatrix3(1.0);
      Normal = numerics::TVector3(0, 0, 1);
      break;
    case 1:
      Orientation = numerics::TMatrix3({0, 0, -1, 0, 1, 0, 1, 0, 0});
      Normal = numerics::TVector3(1, 0, 0);
      break;
    case 2:
      Orientation = numerics::TMatrix3({1, 0, 0, 0, 0, 1, 0, -1, 0});
      Normal = numerics::TVector3(0, 1, 0);
      break;
    // fStdGrid already holds the new number here, while Orientation and Normal stay those of the
    // plane set before.
    default: break;
  }
}

// ---------------------------------------------------------------- TParameterList

TParameterList::TParameterList(TObject* Owner) : TBasicElement(Owner) {}

// The count is replaced but the list only grows: a call with 3 and then one with 2 leaves five
// entries, of which the accessors reach indices 0 and 1.
void TParameterList::SetNParameter(int32_t Value) {
  FNparameter = Value;
  for (int32_t i = 0; i < Value; ++i) ParameterList.Add("");
}

std::string TParameterList::GetParameter(int32_t Index) const {
  // Both limits are tested because ParameterList is public and its length can differ from
  // FNparameter.
  if (Index < 0 || Index >= FNparameter || Index >= ParameterList.Count()) return {};
  return ParameterList[Index];
}

void TParameterList::SetParameterEx(int32_t Index, const std::string& Value) {
  if (Index < 0 || Index >= FNparameter || Index >= ParameterList.Count()) return;
  ParameterList[Index] = Value;
}

std::string TParameterList::GetParameterIdent(int32_t Index) const {
  // LocalTypeInfo is filled separately from the count, so an index can be valid for the texts and
  // still have no key.
  if (Index < 0 || Index >= FNparameter || size_t(Index) >= LocalTypeInfo.size()) return {};
  return LowerCase(LocalTypeInfo[size_t(Index)]);
}

std::string TParameterList::GetParameterByIdent(const std::string& Ident) const {
  const std::string key = LowerCase(Ident);
  for (int32_t i = 0; i < FNparameter; ++i)
    if (GetParameterIdent(i) == key) return GetParameter(i);
  // An unknown key and a parameter with an empty text give the same result.
  return {};
}

// True means that the key is known. The text is still dropped by SetParameterEx when the key's
// index lies outside the parameter count.
bool TParameterList::SetParameterByIdent(const std::string& Ident, const std::string& Value) {
  const std::string key = LowerCase(Ident);
  for (size_t i = 0; i < LocalTypeInfo.size(); ++i)
    if (LowerCase(LocalTypeInfo[i]) == key) {
      SetParameterEx(int32_t(i), Value);
      return true;
    }
  return false;
}

std::string TParameterList::GetParameterName(int32_t Index) const {
  return OnGetParameterName ? OnGetParameterName(Index) : std::string();
}

double TParameterList::GetParameterValue(int32_t Index) const {
  // The text is evaluated against the identifiers of the owner model; without an owner the
  // evaluator gets a null list.
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, GetParameter(Index));
}

bool TParameterList::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  return SetParameterByIdent(Key, Value);
}

void TParameterList::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  // Written in index order under the lower-case key: member "Mass" with the text "2*m" gives "
  // mass=2*m;", which ReadParameter can match again.
  for (int32_t i = 0; i < FNparameter; ++i) Lines.Add("  " + GetParameterIdent(i) + "=" + GetParameter(i) + ";");
}

// Texts are matched by index, not by key, and the target keeps its own count and keys. Source
// entries beyond the target's range are ignored, so the target needs its parameters set up before
// the copy.
void TParameterList::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TParameterList*>(Source))
    for (int32_t i = 0; i < s->FNparameter; ++i) SetParameterEx(i, s->GetParameter(i));
}

int32_t TParameterList::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (int i = 0; i < ParameterList.Count(); ++i) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, ParameterList[i]);
  return n;
}

// ---------------------------------------------------------------- TBasicDragElement

TBasicDragElement::TBasicDragElement(TObject* Owner) : TBasicElement(Owner) {}

void TBasicDragElement::AddDragHints(TStringList& hList) { hList.Add(base::LocalisedStrings(30008)); }

void TBasicDragElement::SetNewIdentValue(const std::string& aName, double Multiplier) {
  TZQCustomObject* model = ElOwner();
  // A model object can itself be dragged in as an element; having no owner, it then supplies its
  // own identifiers.
  if (!model) model = dynamic_cast<TZQCustomObject*>(this);
  if (!model || !model->IdentifierList) return;
  TIdentifier* ident = model->IdentifierList->FindByName(aName);
  if (ident && ident->Numerical()) ident->SetValue(ident->Value() * Multiplier);
}

TZQDragEvents TBasicDragElement::DragEvent(const numerics::TVector3& Position, TObject*, TObject*,
                                           const std::string&) {
  ElementPoint = Position;
  ++EventsCount;
  // A plain element needs a single drop, so the first event already ends the drag.
  return hdeDrop;
}

bool TBasicDragElement::AcceptElement(TObject* Element, std::string& aMessage) {
  aMessage.clear();
  return dynamic_cast<TGrid*>(Element) != nullptr;
}

// ---------------------------------------------------------------- TDragElement

TDragElement::TDragElement(TBasicDragElement* AElement) { SetElement(AElement); }

void TDragElement::SetElement(TBasicDragElement* Value) {
  fElement = Value;
  // The listener is handed over here as well as in SetonSendInfo, so the element and the listener
  // may be set in either order.
  if (fElement) fElement->onSendInfo = fonSendInfo;
}

void TDragElement::SetonSendInfo(TGetStringProcedure Value) {
  fonSendInfo = std::move(Value);
  if (fElement) fElement->onSendInfo = fonSendInfo;
}

void TDragElement::SetAutoPos(bool Value) {
  fAutoPos = Value;
  if (fElement) fElement->AutoPos = Value;
}

TZQDragEvents TDragElement::DragEvent(const numerics::TVector3& Position, TObject* hElement, TObject* Point) {
  const TZQDragEvents result = fElement ? fElement->DragEvent(Position, hElement, Point, "") : hdeSkip;
  // The first hint belongs to the current step. A skipped step, or a wrapper without an element,
  // keeps it for the next try.
  if (result != hdeSkip && OperationHints.Count() > 0) OperationHints.Delete(0);
  return result;
}

// ---------------------------------------------------------------- TVisualElement

TVisualElement::TVisualElement(TObject* Owner) : TBasicDragElement(Owner) {}

void TVisualElement::SetGOIndex(int32_t Value) {
  // With three graphic objects, 2 is kept and 3 becomes -1. Without an owner there is nothing to
  // check against and the index is stored as given.
  if (ElOwner()) {
    const int32_t count = OwnerGraphicObjectCount ? OwnerGraphicObjectCount(ElOwner()) : 0;
    if (Value < 0 || Value >= count) Value = -1;
  }
  fGoIndex = Value;
}

numerics::TVector3 TVisualElement::GetPosition() {
  return fOnGetPosition ? fOnGetPosition() : GetDefaultPosition();
}

numerics::TMatrix3 TVisualElement::GetOrientation() {
  return fOnGetOrientation ? fOnGetOrientation() : GetDefaultOrientation();
}

bool TVisualElement::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key != "igrobj") return false;
  const int32_t n = base::ReadIntegerValue(Value, Err);
  // The sign is dropped and the number made 0-based: 3 and -3 both give index 2, and 0 gives -1,
  // meaning no graphic object.
  SetGOIndex(int32_t(std::abs(int64_t(n))) - 1);
  return true;
}

void TVisualElement::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  // Copied without the range check of SetGOIndex, so the index may not fit the target's owner;
  // GetElementGO then finds nothing.
  if (auto* s = dynamic_cast<TVisualElement*>(Source)) fGoIndex = s->fGoIndex;
}

TVisualElement* TVisualElement::GetElementGO() {
  return ElOwner() ? ElOwner()->GOList.GetItem(fGoIndex) : nullptr;
}

// The graphic object is a TVisualElement too, so the call is passed on to the same method. Without
// the test against this, an element found as its own picture would recurse without end.
int32_t TVisualElement::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  TVisualElement* go = GetElementGO();
  // A picture is never its own picture.
  return go && go != this ? go->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
}

// ---------------------------------------------------------------- THolder

THolder::THolder(TObject* Owner) : TBasicElement(Owner) { fHandle = -1; }

TBasicElement* THolder::GetData() const {
  TZQMBSObject* model = MBSOwner();
  // The lookup goes by handle and never through fData, so an element that has left the model
  // yields null instead of a stale pointer.
  if (!model || fHandle < 0) return nullptr;
  return dynamic_cast<TBasicElement*>(model->GetElementByHandle(DataType, fHandle));
}

// Only the handle matters for later lookups. DataType is not taken from the element, so it has to
// be set to the matching kind separately.
void THolder::SetData(TBasicElement* Value) {
  fData = Value;
  fHandle = Value ? Value->Handle() : -1;
}

void THolder::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<THolder*>(Source);
  if (!s) return;
  // The source is resolved in its own model. If nothing is found there, the handle stays as the
  // base copy left it.
  if (TBasicElement* data = s->GetData()) SetData(data);
  DataType = s->DataType;
}

void THolder::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  TBasicElement* data = GetData();
  if (!data || DataType != numerics::etWFrc) return;
  const std::string name = ElOwner() ? ElOwner()->GetElementFullName(data, false) : data->Name();
  // The name stands between double quotes, so those inside it become single ones: A"b is written
  // as "A'b".
  Lines.Add("  wfrc=\"" + StringReplaceAll(name, "\"", "'") + "\"; ");
}

}  // namespace zq::model
