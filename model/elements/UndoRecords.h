#pragma once
// Undo records: every change the user makes to a model object is kept as one
// TModifyItem in the model object's TUNDOList, so that it can be undone and
// redone.
//
// Ownership. A record owns every copy it makes (the state of an edited
// element, the descriptive copy of a top model object) and frees it with
// itself, never the element the copy was made of. An element that a record
// keeps itself (added, deleted or replaced subsystem) belongs to its model
// while the model holds it; when the record is released, the model object
// decides (UndoElementInModel) and the record frees the element only when it
// is no longer part of the model. When the model frees such an element
// itself, it first calls ElementToNil on its records. Nested records belong
// to their compound record. Nothing is freed twice.
//
// The model object takes part through TUndoModel, which it implements; a
// record finds it as the owner of the element concerned.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"

namespace zq::model {

class TIdentifier;
class TIdentifierList;
class TModifyItem;

enum TModifyEvent : int {
  meAdd = 0,
  meDelete = 1,
  meElement = 2,
  meList = 3,
  meIdentRename = 4,
  meIdentDelete = 5,
  meSubsystem = 6
};

// The window control through which a change was made, as far as a record
// keeps it: its name and its parent's name (ParentNameReadable false when
// the parent's name cannot be read).
struct TUndoControl {
  std::string Name;
  std::string ParentName;
  bool ParentNameReadable = true;
};

// What a model object does for its undo records and their replay.
class TUndoModel {
 public:
  virtual ~TUndoModel() = default;
  // The element's index among the model's elements of its kind.
  virtual int32_t GetElementLocalIndexEx(const TBasicElement* Element) = 0;
  // Whether the element is (still) part of the model.
  virtual bool UndoElementInModel(const TBasicElement* Element) = 0;
  // Takes an element out of the model without freeing it, and back in at
  // Index of its kind (-1: at the end); the model then owns it again.
  virtual void ExtractUndoElement(TBasicElement* Element) = 0;
  virtual void InsertUndoElement(TBasicElement* Element, int32_t Index) = 0;
  // The model's element with that handle, null when none.
  virtual TBasicElement* UndoElementByHandle(int32_t Handle) = 0;
  virtual TIdentifierList* UndoIdentifiers() = 0;
  // Adjusts a kept element or copy (a graphic object leaves its list).
  virtual void CorrectUNDOCopy(TBasicElement*) {}
  // The coded handles of what is attached to an element that is deleted,
  // and their re-attachment once the element is back in the model.
  virtual std::vector<int64_t> UndoConnectionHandles(const TBasicElement*) { return {}; }
  virtual void RestoreUndoConnections(TBasicElement*, const std::vector<int64_t>&) {}
  // Puts Kept in the place of Current (a replaced subsystem); the model
  // re-links what referred to Current.
  virtual void ReplaceUndoElement(TBasicElement* Current, TBasicElement* Kept) {
    const int32_t index = GetElementLocalIndexEx(Current);
    ExtractUndoElement(Current);
    InsertUndoElement(Kept, index);
  }
  // A model replaced as a subsystem detaches its connections outside it.
  virtual void CancelExternalConnections() {}
};

class TUNDOList : public numerics::TOOListOf<TModifyItem> {
 public:
  TUNDOList() = default;
  ~TUNDOList() override;
  // Frees every record. An element that several records keep (added by one
  // step, deleted by a later one) is decided on once, by the last of them.
  void Clear();
  TModifyItem* GetItem(int Index) const { return (*this)[Index]; }
  void SetItem(int Index, TModifyItem* Value);
  // True when 0 < CurrentIndex < Count - 1 and the record before it adds
  // an element with the same handle as that of the record at CurrentIndex.
  bool Increment(int CurrentIndex) const;
};

class TModifyItem : public TObject {
  ZQ_CLASS(TModifyItem, TObject)
 public:
  // AElement: a model element, a top model object or an identifier.
  TModifyItem(TModifyEvent AModifyEvent, TObject* AElement, const TUndoControl* AControl);
  ~TModifyItem() override;
  TModifyItem(const TModifyItem&) = delete;
  TModifyItem& operator=(const TModifyItem&) = delete;

  // A nested record with the same arguments, appended to MList.
  void AddToList(TModifyEvent AModifyEvent, TObject* AElement, const TUndoControl* AControl);
  // A nested delete record of an element whose place in its list and whose
  // connection codes the caller knows already (a deletion of many elements
  // finds them in one pass), appended to MList.
  void AddDeleteToList(TBasicElement* AElement, int32_t Index, std::vector<int64_t> Connections);
  bool ElementPresented(const TBasicElement* AElement) const;
  void ElementToNil(const TBasicElement* AElement);
  // The line shown in the undo menu, at most 110 characters and "...".
  std::string GetComments() const;
  std::string Comments() const { return GetComments(); }
  // Whether the record frees OldElement with itself.
  bool OwnsOldElement() const { return fOwnsOldElement; }

  TModifyEvent ModifyEvent;
  TBasicElement* OldElement = nullptr;
  int32_t OldIndex = 0;
  std::string ControlName;
  std::string ControlParentName;
  std::vector<int64_t> DataArray;
  std::string cHint;
  std::string OperationName;
  std::unique_ptr<TUNDOList> MList;

 private:
  bool fOwnsOldElement = false;
};

// The longest menu text of a record before "..." is appended.
inline constexpr size_t MaxUndoCommentLength = 110;

// Replays a record backwards (undo) or forwards (redo) on its model: an
// added element is taken out or back in, a deleted one back in at OldIndex
// or out again, an edited element exchanges its data with the kept copy, an
// identifier is renamed between ControlName and cHint, a deleted identifier
// is made again from the record (name ControlName, expression cHint, comment
// ControlParentName, at OldIndex) with the kept copies of the elements that
// used it, or deleted again with its uses replaced by its value in brackets,
// a replaced subsystem changes places with
// the model's element of its handle, and a compound record replays its nested
// records from the last to the first (undo) or the first to the last
// (redo).
void UndoModifyItem(TModifyItem& Item, TUndoModel& Model);
void RedoModifyItem(TModifyItem& Item, TUndoModel& Model);

}  // namespace zq::model
