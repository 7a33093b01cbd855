#include "model/elements/UndoRecords.h"

#include <unordered_map>

#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

TUndoModel* ModelOf(const TBasicElement* Element) {
  return Element ? dynamic_cast<TUndoModel*>(Element->ElOwner()) : nullptr;
}

// A new element of the element's class for its model, equal to it and with
// its handle.
// An element's state given to another of its class. A model variable's
// text is no part of what ElAssign copies, so it goes along here: an
// identifier deletion keeps the variables that used the identifier.
void AssignState(TBasicElement* To, TBasicElement* From) {
  To->ElAssign(From, true);
  auto* to = dynamic_cast<TZQVariable*>(To);
  auto* from = dynamic_cast<TZQVariable*>(From);
  if (to && from) to->SetExpression(from->Expression());
}

TBasicElement* StateCopy(TBasicElement* Element) {
  auto* copy = dynamic_cast<TBasicElement*>(Element->ElementClass()->Create(Element->ElOwner()));
  if (!copy) return nullptr;
  AssignState(copy, Element);
  return copy;
}

// Whether an element a record keeps is (still) part of the model; a
// sub-model is while a subsystem element of the model holds it.
bool KeptInModel(TUndoModel& Model, const TBasicElement* Element) {
  if (Model.UndoElementInModel(Element)) return true;
  if (auto* sub = dynamic_cast<const TZQMBSObject*>(Element))
    if (TSubsystem* holder = sub->fOwnerSubsystem; holder && holder->SubSystem() == sub)
      return Model.UndoElementInModel(holder);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- TUNDOList

namespace {

// The records at any depth that keep an element of the model themselves.
void CollectKeepers(const TUNDOList& List, std::vector<TModifyItem*>& Keepers) {
  for (int i = 0; i < List.Count(); ++i) {
    TModifyItem* item = List.GetItem(i);
    const bool keeps = item->ModifyEvent == meAdd || item->ModifyEvent == meDelete || item->ModifyEvent == meSubsystem;
    if (keeps && item->OldElement && !item->OwnsOldElement()) Keepers.push_back(item);
    if (item->MList) CollectKeepers(*item->MList, Keepers);
  }
}

}  // namespace

TUNDOList::~TUNDOList() { Clear(); }

void TUNDOList::Clear() {
  std::vector<TModifyItem*> keepers;
  CollectKeepers(*this, keepers);
  std::unordered_map<const TBasicElement*, int> left;
  for (TModifyItem* k : keepers) ++left[k->OldElement];
  for (TModifyItem* k : keepers)
    if (--left[k->OldElement] > 0) k->ElementToNil(k->OldElement);
  numerics::TOOListOf<TModifyItem>::Clear();
}

void TUNDOList::SetItem(int Index, TModifyItem* Value) { Put(Index, Value); }

bool TUNDOList::Increment(int CurrentIndex) const {
  if (CurrentIndex <= 0 || CurrentIndex >= Count() - 1) return false;
  const TModifyItem* before = GetItem(CurrentIndex - 1);
  const TModifyItem* current = GetItem(CurrentIndex);
  return before->ModifyEvent == meAdd && before->OldElement && current->OldElement &&
         before->OldElement->Handle() == current->OldElement->Handle();
}

// ---------------------------------------------------------------- TModifyItem

TModifyItem::TModifyItem(TModifyEvent AModifyEvent, TObject* AElement, const TUndoControl* AControl)
    : ModifyEvent(AModifyEvent) {
  auto* element = dynamic_cast<TBasicElement*>(AElement);
  auto* top = dynamic_cast<TZQCustomObject*>(AElement);
  if (element && AModifyEvent == meSubsystem) {
    OldElement = element;
  } else if (top && !top->ElOwner()) {
    // A top model object keeps only its descriptive texts and size.
    auto* copy = dynamic_cast<TZQCustomObject*>(top->ElementClass()->Create(nullptr));
    if (copy) {
      copy->SetName(top->Name());
      copy->Comments = top->Comments;
      copy->TAttribute = top->TAttribute;
      copy->fObjectSize = top->fObjectSize;
      OldElement = copy;
      fOwnsOldElement = true;
    }
  } else if (element) {
    if (AModifyEvent == meAdd || AModifyEvent == meDelete) {
      OldElement = element;
    } else {
      OldElement = StateCopy(element);
      fOwnsOldElement = OldElement != nullptr;
    }
    if (TUndoModel* model = ModelOf(element); model && OldElement) model->CorrectUNDOCopy(OldElement);
  } else if (auto* ident = dynamic_cast<TIdentifier*>(AElement)) {
    ControlName = ident->Name();
    OldIndex = ident->Owner ? ident->Owner->IndexOf(ident) : -1;
    cHint = ident->Expression();
    ControlParentName = ident->comment;
  }

  if (AControl) {
    ControlName = AControl->Name;
    ControlParentName = AControl->ParentNameReadable ? AControl->ParentName : "Unknown";
  }

  switch (AModifyEvent) {
    case meDelete:
      if (TUndoModel* model = ModelOf(element)) {
        OldIndex = model->GetElementLocalIndexEx(element);
        DataArray = model->UndoConnectionHandles(element);
      }
      break;
    case meList:
    case meIdentDelete: MList = std::make_unique<TUNDOList>(); break;
    case meSubsystem:
      if (auto* mbs = dynamic_cast<TZQMBSObject*>(AElement))
        if (auto* model = dynamic_cast<TUndoModel*>(mbs)) model->CancelExternalConnections();
      break;
    default: break;
  }
}

TModifyItem::~TModifyItem() {
  if (OldElement) {
    if (fOwnsOldElement) {
      delete OldElement;
    } else if (ModifyEvent == meAdd || ModifyEvent == meDelete || ModifyEvent == meSubsystem) {
      // An element taken out of its model and never put back.
      TUndoModel* model = ModelOf(OldElement);
      if (model && !KeptInModel(*model, OldElement)) delete OldElement;
    }
    OldElement = nullptr;
  }
  DataArray.clear();
  MList.reset();
}

void TModifyItem::AddToList(TModifyEvent AModifyEvent, TObject* AElement, const TUndoControl* AControl) {
  if (MList) MList->Add(new TModifyItem(AModifyEvent, AElement, AControl));
}

void TModifyItem::AddDeleteToList(TBasicElement* AElement, int32_t Index, std::vector<int64_t> Connections) {
  if (!MList || !AElement) return;
  // Made as an addition record (which keeps the element and computes
  // nothing), then told what it is.
  auto* r = new TModifyItem(meAdd, AElement, nullptr);
  r->ModifyEvent = meDelete;
  r->OldIndex = Index;
  r->DataArray = std::move(Connections);
  MList->Add(r);
}

bool TModifyItem::ElementPresented(const TBasicElement* AElement) const {
  if (AElement && OldElement == AElement) return true;
  if (MList)
    for (int i = 0; i < MList->Count(); ++i)
      if (MList->GetItem(i)->ElementPresented(AElement)) return true;
  return false;
}

void TModifyItem::ElementToNil(const TBasicElement* AElement) {
  if (AElement && OldElement == AElement) {
    OldElement = nullptr;
    fOwnsOldElement = false;
  }
  if (MList)
    for (int i = 0; i < MList->Count(); ++i) MList->GetItem(i)->ElementToNil(AElement);
}

std::string TModifyItem::GetComments() const {
  std::string s;
  switch (ModifyEvent) {
    case meAdd: s = base::LocalisedStrings(1131); break;
    case meDelete: s = base::LocalisedStrings(1132); break;
    case meElement: s = base::LocalisedStrings(1133); break;
    case meList: s = OperationName; break;
    case meIdentRename: s = base::LocalisedStrings(1163); break;
    case meIdentDelete: s = base::LocalisedStrings(1162); break;
    case meSubsystem: s = base::LocalisedStrings(1165); break;
  }
  if (OldElement) s += ": " + OldElement->Name();
  if (!cHint.empty()) {
    if (ModifyEvent == meIdentRename)
      s += " (" + cHint + "->" + ControlName + ")";
    else if (ModifyEvent == meIdentDelete)
      s += " (" + ControlName + "=" + cHint + ")";
    else
      s += " (" + cHint + ")";
  }
  if (s.size() > MaxUndoCommentLength) s = s.substr(0, MaxUndoCommentLength) + "...";
  return s;
}

// ---------------------------------------------------------------- replay

namespace {

// Exchanges the data of the model's element with those of the kept copy.
void ExchangeWithCopy(TModifyItem& Item, TUndoModel& Model) {
  if (!Item.OldElement) return;
  TBasicElement* current = Model.UndoElementByHandle(Item.OldElement->Handle());
  if (!current) return;
  std::unique_ptr<TBasicElement> now(StateCopy(current));
  if (!now) return;
  AssignState(current, Item.OldElement);
  AssignState(Item.OldElement, now.get());
}

// Puts the kept element in the place of the model's element with its
// handle and keeps that one instead (a replaced subsystem).
void ExchangeWithModel(TModifyItem& Item, TUndoModel& Model) {
  if (!Item.OldElement) return;
  TBasicElement* current = Model.UndoElementByHandle(Item.OldElement->Handle());
  if (!current || current == Item.OldElement) return;
  Model.ReplaceUndoElement(current, Item.OldElement);
  Item.OldElement = current;
}

void RenameIdentifier(TUndoModel& Model, const std::string& From, const std::string& To) {
  TIdentifierList* list = Model.UndoIdentifiers();
  if (!list) return;
  if (TIdentifier* ident = list->FindByName(From)) ident->ChangeName(To);
}

// Gives the model's element the state of the kept copy; the copy stays (an
// identifier deletion is redone by replacing the name again, not from it).
void RestoreFromCopy(const TModifyItem& Item, TUndoModel& Model) {
  if (!Item.OldElement) return;
  if (TBasicElement* current = Model.UndoElementByHandle(Item.OldElement->Handle()))
    AssignState(current, Item.OldElement);
}

// The identifier a deletion record names (ControlName, with its expression
// in cHint and its comment in ControlParentName) back at its index.
void MakeIdentifierAgain(TUndoModel& Model, const TModifyItem& Item) {
  TIdentifierList* list = Model.UndoIdentifiers();
  if (!list || Trim(Item.ControlName).empty() || list->FindByName(Item.ControlName)) return;
  auto ident = std::make_unique<TIdentifier>(list);
  ident->SetName(Item.ControlName);
  ident->SetExpression(Item.cHint);
  ident->comment = Item.ControlParentName;
  const int at = Item.OldIndex >= 0 && Item.OldIndex <= list->Count() ? Item.OldIndex : list->Count();
  list->Identifiers.Insert(at, ident.release());
  list->InvalidateDependence();
}

// Deletes the identifier again as the deletion did: every use of its name
// in the model becomes its current value in brackets, then it goes.
void DeleteIdentifierAgain(TUndoModel& Model, const TModifyItem& Item) {
  TIdentifierList* list = Model.UndoIdentifiers();
  TIdentifier* ident = list ? list->FindByName(Item.ControlName) : nullptr;
  if (!ident) return;
  const std::string value = "(" + FloatToStrGeneral(ident->Value(), 12) + ")";
  if (TZQCustomObject* owner = list->Owner) {
    // A replayed change is not recorded again.
    const bool replaying = owner->UnDoProcess;
    owner->UnDoProcess = true;
    std::string protocol;
    owner->ReplaceIdentifiers(Item.ControlName, value, protocol);
    owner->UnDoProcess = replaying;
    owner->DeleteIdentifier(ident);
  } else {
    list->Identifiers.Remove(ident);
    list->InvalidateDependence();
  }
}

void Replay(TModifyItem& Item, TUndoModel& Model, bool Undo) {
  switch (Item.ModifyEvent) {
    case meAdd:
    case meDelete:
      if (!Item.OldElement) return;
      if ((Item.ModifyEvent == meAdd) == Undo) {
        Model.ExtractUndoElement(Item.OldElement);
      } else {
        Model.InsertUndoElement(Item.OldElement, Item.ModifyEvent == meDelete ? Item.OldIndex : -1);
        if (Item.ModifyEvent == meDelete) Model.RestoreUndoConnections(Item.OldElement, Item.DataArray);
      }
      break;
    case meElement: ExchangeWithCopy(Item, Model); break;
    case meIdentRename:
      // ControlName is the name after the change, cHint the one before.
      if (Undo)
        RenameIdentifier(Model, Item.ControlName, Item.cHint);
      else
        RenameIdentifier(Model, Item.cHint, Item.ControlName);
      break;
    case meIdentDelete:
      // The record names the identifier; its nested records keep the
      // elements whose texts used it as they were before.
      if (Undo) {
        MakeIdentifierAgain(Model, Item);
        if (Item.MList)
          for (int i = Item.MList->Count() - 1; i >= 0; --i) {
            TModifyItem& nested = *Item.MList->GetItem(i);
            if (nested.ModifyEvent == meElement)
              RestoreFromCopy(nested, Model);
            else
              Replay(nested, Model, true);
          }
      } else {
        DeleteIdentifierAgain(Model, Item);
        if (Item.MList)
          for (int i = 0; i < Item.MList->Count(); ++i)
            if (TModifyItem& nested = *Item.MList->GetItem(i); nested.ModifyEvent != meElement)
              Replay(nested, Model, false);
      }
      break;
    case meList:
      if (!Item.MList) return;
      if (Undo) {
        for (int i = Item.MList->Count() - 1; i >= 0; --i) Replay(*Item.MList->GetItem(i), Model, true);
      } else {
        for (int i = 0; i < Item.MList->Count(); ++i) Replay(*Item.MList->GetItem(i), Model, false);
      }
      break;
    case meSubsystem: ExchangeWithModel(Item, Model); break;
  }
}

}  // namespace

void UndoModifyItem(TModifyItem& Item, TUndoModel& Model) { Replay(Item, Model, true); }
void RedoModifyItem(TModifyItem& Item, TUndoModel& Model) { Replay(Item, Model, false); }

}  // namespace zq::model
