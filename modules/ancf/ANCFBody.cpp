/*
 * Holds a flexible body as a sub-model with one body, one joint and one picture, plus a parameter
 * record whose class depends on the body's kind. Reading, saving, scanning, renaming and
 * refreshing pass through to that record. Changing the kind replaces the record, so the kind has
 * to be set before the parameters are read or copied.
 */
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"

#include "base/CheckLabels.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"

namespace zq::modules::ancf {

// Indexed by TANCFBodyType for saving and cast back to it on reading, so the order must match the
// enumeration. A new kind needs a word here, a wider loop in ReadParameter and a case in NewParam.
const char* const ANCFBodyTypeWords[6] = {"plate", "tri_plate", "cone", "torus", "sr", "tire"};

TANCFBody::TANCFBody(TObject* Owner) : model::TMBSSubsystem(Owner) {
  model::TBody* body = AddBody("ANCFBody");
  model::TModelJoint* joint = AddJoint("");
  joint->SetBody1(model::Base0Body);
  joint->SetBody2(body);
  joint->SetElementType(2);
  OnBodyListChanged();

  auto* owner = dynamic_cast<model::TZQCustomObject*>(Owner);
  auto* go = new graphics::TGraphicObject(Owner);
  GOList.Add(go);
  // The picture stands in this sub-model's list, not in the owner model's whose
  // graphic objects its references (the tire's rim picture) name.
  go->IndexInList = -1;
  auto* shape = new graphics::TGraphicElement(Owner);
  go->GEList.Add(shape);
  auto* reference = new graphics::TGraphicElement(Owner);
  go->GEList.Add(reference);
  reference->SetGrElementType(graphics::TGrElementKind::GO);
  if (owner) {
    go->SetElOwner(owner);
    shape->SetElOwner(owner);
    reference->SetElOwner(owner);
  }
  // Index 0 is the picture just added to this sub-model's own GOList.
  body->SetGOIndex(0);

  // Set directly, because SetANCFBodyType returns at once for an unchanged kind and might then
  // make no record.
  fANCFBodyType = ancfPlate;
  fANCFBodyParam = NewParam(ancfPlate);
  fANCFBodyParam->Refresh();
}

TANCFBody::~TANCFBody() {
  fANCFBodyParam.reset();
  // The pictures leave with this sub-model: they tell it, not the model
  // around it, that they are gone.
  for (model::TModelGraphicObject* go : GOList) go->SetElOwner(this);
}

// Kind must be one of the six listed, since the record is used right after the switch. The record
// points back here through ANCFParent.
std::unique_ptr<TANCFBodyParam> TANCFBody::NewParam(TANCFBodyType Kind) {
  TObject* owner = ElOwner();
  std::unique_ptr<TANCFBodyParam> p;
  switch (Kind) {
    case ancfPlate: p = std::make_unique<TANCFPlateParam>(owner); break;
    case ancfTriPlate: p = std::make_unique<TANCFTriPlateParam>(owner); break;
    case ancfCone: p = std::make_unique<TANCFAnnulusParam>(owner); break;
    case ancfTorus: p = std::make_unique<TANCFTorusParam>(owner); break;
    case ancfSR: p = std::make_unique<TANCFSRParam>(owner); break;
    case ancfTire: p = std::make_unique<TANCFTireParam>(owner); break;
  }
  if (ElOwner()) p->SetElOwner(ElOwner());
  p->ANCFParent = this;
  return p;
}

// The old record is destroyed with its values, so pointers taken from it earlier, such as the one
// TANCFAnnulus keeps, must not be used afterwards. Setting the same kind again keeps the record.
void TANCFBody::SetANCFBodyType(TANCFBodyType Value) {
  if (Value == fANCFBodyType) return;
  fANCFBodyType = Value;
  fANCFBodyParam = NewParam(Value);
  fANCFBodyParam->Refresh();
}

// The base class has the first say, then the kind, and the remaining keys go to the current
// record. An unknown kind word returns false and leaves the kind as it was.
bool TANCFBody::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TMBSSubsystem::ReadParameter(Key, Value, Err)) return true;
  if (Key == "ancftype") {
    for (int i = 0; i < 6; ++i)
      if (Value == ANCFBodyTypeWords[i]) {
        SetANCFBodyType(TANCFBodyType(i));
        return true;
      }
    return false;
  }
  return fANCFBodyParam->ReadParameter(Key, Value, Err);
}

// Adds a line only when the record reports a count past its bound; the line carries Element, or
// this body when none is given.
void TANCFBody::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  std::string key, why;
  if (fANCFBodyParam && fANCFBodyParam->CountPastBound(key, why))
    Lists.AddObject(base::LocalisedLabel(272) + ": " + (elName.empty() ? FullName() : elName) + " - key " + key + ": " +
                        why,
                    Element ? Element : this);
}

void TANCFBody::Save(TStringList& Lines) {
  // The kind goes first, so that on reading the right record stands before its parameters arrive.
  Lines.Add(std::string("  ancftype=") + ANCFBodyTypeWords[fANCFBodyType] + ";");
  fANCFBodyParam->Save(Lines);
  Lines.Add("  with localend;");
}

void TANCFBody::Refresh(bool AndSubsystems) {
  model::TZQMBSObject::Refresh(AndSubsystems);
  fANCFBodyParam->Refresh();
}

void TANCFBody::Scan(model::TOnScanZQElem ScanProc, void* Info) { fANCFBodyParam->Scan(ScanProc, Info); }

int32_t TANCFBody::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return fANCFBodyParam->ReplaceIdentifier(OldSymbol, NewSymbol);
}

void TANCFBody::SetElOwner(model::TZQCustomObject* Value) {
  model::TMBSSubsystem::SetElOwner(Value);
  // The record can be absent: the constructor makes it last and the destructor drops it first.
  if (fANCFBodyParam) fANCFBodyParam->SetElOwner(Value);
  for (model::TModelGraphicObject* go : GOList) {
    go->SetElOwner(Value);
    for (int32_t i = 0; i < go->GECount(); ++i)
      if (model::TBasicElement* e = go->GetGE(i)) e->SetElOwner(Value);
  }
}

void TANCFBody::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  // The body, the joint and the picture are this sub-model's own: only the
  // element's data, the placement, the kind and the parameters are taken.
  model::TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TANCFBody*>(Source);
  // A source of another class gives only the basic element data, and copying from itself stops
  // here too.
  if (!src || src == this) return;
  Angles = src->Angles;
  AxisIndicies = src->AxisIndicies;
  ssPosition = src->ssPosition;
  ParentName = src->ParentName;
  SetObjectIdentifier(src->ObjectIdentifier());
  SceneVisible = src->SceneVisible;
  // The kind comes before the parameters, so that both records are of the same class: a plate that
  // copies a torus first gets a torus record, then its values.
  SetANCFBodyType(src->fANCFBodyType);
  fANCFBodyParam->ElAssign(src->fANCFBodyParam.get(), KeepHandle);
  fANCFBodyParam->Refresh();
}

// Hands the class to the model layer through ANCFBodyClass, then sets up the simulation side.
void InitANCFBodyUnit() {
  model::ANCFBodyClass = TANCFBody::StaticClass();
  InitANCFSimulationUnit();
}

}  // namespace zq::modules::ancf
