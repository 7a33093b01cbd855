#pragma once
// The base of every element of the input model: bodies, joints, forces,
// points, variables, curves, graphic elements, subsystems and the model
// objects themselves derive from TBasicElement.
//
// An element has a name, the model object that owns it (ElOwner, may be
// null), a handle unique in the running library, a kind, deletion and copy
// permissions, comments and a text attribute, arrays of stored results, the
// common keys of its model-text record, and the list of expressions that a
// running simulation re-evaluates.
//
// Subclasses override ReadParameter, Save, ElAssign and Verify by calling the
// inherited operation first and then handling their own keys, fields and
// checks. Save writes only the common keys: a subclass writes its
// "with <tag>;" header and its own pairs first.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "numerics/DyxSt.h"
#include "platform/Application.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/List.h"
#include "platform/rtl/StringList.h"

namespace zq::numerics {
class TOOList;
}

namespace zq::model {

class TZQCustomObject;
class TZQMBSObject;
class TBasicElement;

// Raised by an operation that a class must override and did not.
ZQ_EXCEPTION(EAbstractError, Exception);

// The legacy model kind of an element.
enum TInternalType : int { itNoType = 0, itTrain = 1, itRailVehicle = 2, itShockAbsorber = 3 };

using TSingleArray = std::vector<float>;
using TElementList = TListOf<TBasicElement>;

// Called by Scan for the element and each of its parts.
using TOnScanZQElem = void (*)(TBasicElement* Sender, void* Info);

// What an identifier scan carries (the Info of Scan for a rename): the old
// name, the new text, the protocol and running count of replacements, and
// the list collecting the changed elements (may be null).
struct TScanInfo {
  const std::string* Old = nullptr;
  const std::string* New = nullptr;
  std::string Protocol;
  int32_t Count = 0;
  TElementList* EList = nullptr;
};

// What the element editors hand to SetParameter.
struct TSetParRecord {
  int32_t intIndexOfField = 0;
  std::string strValue;
  bool Success = false;
  std::string comment;
  TBasicElement* ObjectSet = nullptr;
  numerics::TOOList* ListSet = nullptr;
  int32_t intNewState = 0;
  bool boolNewObjectAfterChangeState = false;
  int32_t intStyleSet = 0;
  int32_t intDirectReadSet = 0;
  int32_t intEventExpected = 0;
  bool boolCreateNewObjectFromTemplate = false;
};

class TBasicElement : public base::TReadWriteElement {
  ZQ_RW_CLASS(TBasicElement, base::TReadWriteElement)
 public:
  // The virtual constructor. An owner that is a model object becomes
  // ElOwner; any other owner (a reading list) leaves the element without one.
  explicit TBasicElement(TObject* Owner);
  ~TBasicElement() override;

  // ---- names and owners
  virtual std::string GetName() const;
  virtual void SetName(const std::string& Value);
  std::string Name() const { return GetName(); }
  virtual std::string GetLongName() const;
  std::string LongName() const { return GetLongName(); }
  // The owners' names and the element's name joined by "." below the
  // outermost model object; the name alone without owner.
  std::string GetFullName() const;
  std::string FullName() const { return GetFullName(); }

  TZQCustomObject* GetElOwner() const { return fElOwner; }
  TZQCustomObject* ElOwner() const { return fElOwner; }
  virtual void SetElOwner(TZQCustomObject* Value);
  // The top model object: climbs through subsystems that are merely
  // included; stops at an external model, an ANCF body or a ballast.
  TZQCustomObject* GetMainOwner() const;
  TZQCustomObject* MainOwner() const { return GetMainOwner(); }
  // The outermost model object on the ElOwner chain; null without owner.
  TZQCustomObject* GetParentOwner() const;
  TZQCustomObject* ParentOwner() const { return GetParentOwner(); }
  TZQMBSObject* MBSOwner() const { return fMBSOwner; }
  // The outermost element of the BasicOwner chain; the element itself when
  // it has none.
  virtual TBasicElement* GetBasicOwner();
  virtual void SetBasicOwner(TBasicElement* Value);
  TBasicElement* BasicOwner() { return GetBasicOwner(); }
  // True when ZQObject is on the ElOwner chain.
  bool IsIn(const TZQCustomObject* ZQObject) const;

  int32_t GetGlobalSimSubsIndex() const;
  int32_t GlobalSimSubsIndex() const { return GetGlobalSimSubsIndex(); }
  int32_t GetElemIndex();
  int32_t ElemIndex() { return GetElemIndex(); }
  int32_t Handle() const { return fHandle; }
  // Takes Source's handle (a copy that stands for Source).
  void ElAssignHandle(const TBasicElement* Source) { if (Source) fHandle = Source->fHandle; }
  // The pick name under which the 3D view draws the element: the element
  // type's ordinal plus one in the high 32 bits, the handle in the low ones,
  // so that DecodeGLHandle gives back type and handle for every handle.
  int64_t GetGLHandle() const;
  int64_t GLHandle() const { return GetGLHandle(); }

  int32_t NResults() const { return fNResults; }
  void SetNResults(int32_t Value);
  TInternalType InternalType() const { return fInternalType; }
  void SetInternalType(TInternalType Value);

  // ---- operations
  virtual std::string GetStdComment(int32_t Index);
  virtual void Activate();
  virtual void Deactivate();
  virtual void AddResults();
  void ClearResults();
  virtual bool Complete();
  // A copy made with the class's virtual constructor and ElAssign; null when
  // CanCopy is false.
  virtual TBasicElement* ElCopy();
  virtual void ElAssign(TBasicElement* Source, bool KeepHandle);
  virtual std::string GetStatusBarInfo(int32_t num, int32_t Shift);
  virtual platform::TCursor GetCursor(int32_t Shift);
  // Renames an identifier in the element's own expressions; the number of
  // replacements (0 in the base).
  virtual int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol);
  // Renames an identifier in the element and all its parts. Protocol lists
  // "LongName(n)" of each element that changed, ", "-separated; EList (when
  // given) collects the outermost containing element of each.
  int32_t ReplaceIdentifiers(const std::string& Old, const std::string& New, std::string& Protocol,
                             TElementList* EList = nullptr);
  // A new list of the element's result variables (the caller owns it);
  // null in the base.
  virtual TStringList* ResultVariableList();
  // Calls ScanProc for the element; subclasses add their parts.
  virtual void Scan(TOnScanZQElem ScanProc, void* Info);
  virtual void SetParameter(TSetParRecord* psr);
  // Lists the element's expressions that a run re-evaluates (see
  // AddToSimulationRefreshStringList). Classes with such expressions
  // override it; the base raises EAbstractError.
  virtual void GetSimulationRefreshList(TStringList& List);
  // Adds one line "elementname - name is empty" to Lists when the trimmed
  // name is empty.
  virtual void Verify(TStringList& Lists, const std::string& elName, TObject* Element);

  // A formula that is blank or a real number goes straight into *aDouble
  // (0 when blank); any other formula sets *aDouble to 0 and is listed with
  // aDouble as the line's object, for the run to evaluate into it.
  static void AddToSimulationRefreshStringList(TStringList& List, const std::string& Formula, double* aDouble);

  // ---- persistence
  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // Nested records of element classes are created with this element (a
  // model object) or its owner as their owner.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  // ---- fields
  bool IdentFound = false;
  std::string Comments;
  TObject* SimulationElement = nullptr;
  std::string DefaultName;
  bool CanCopy = false;
  bool CanDelete = true;
  bool UniqueName = true;
  std::string ComponentFileExt;
  numerics::TElementType BasicElementType = numerics::etNoType;
  std::vector<TSingleArray> Results;
  int32_t ZQTag = 0;
  std::string TAttribute;
  TObject* ComElement = nullptr;
  bool ComSaveType = false;
  bool IncludeOwnerNameToNameForTree = false;
  // Set by the constructor: the element reads protected keys.
  bool CanReadProtected = true;
  // The number of model-object element lists that hold the element (kept by
  // those lists); a rename of a listed element tells the look-ups.
  int32_t ListedCount = 0;

 protected:
  int32_t fNResults = 0;
  TZQMBSObject* fMBSOwner = nullptr;
  TBasicElement* fBasicOwner = nullptr;
  TInternalType fInternalType = itNoType;
  std::string fName = "NoName";
  TZQCustomObject* fElOwner = nullptr;
  int32_t fHandle = 0;
};

// The handle the next element will get (handles start at 0 and are never
// reused).
int32_t NextElementHandle();

// The pick name of an element of type ElType with handle Handle, and its
// inverse; a pick name not above 0 decodes to etNoType and -1.
int64_t EncodeGLHandle(numerics::TElementType ElType, int32_t Handle);
void DecodeGLHandle(int64_t PickName, int32_t& ElType, int32_t& Handle);

// Change stamps of the element lists, for the look-up caches of the model
// objects: ElementListsChanged(T) is called whenever the membership, a name
// or the owner of an element of type T in some model object changes
// (etNoType: of every type). ElementListsStamp(T) grows with every change of
// type T or of every type.
void ElementListsChanged(numerics::TElementType ElType);
uint64_t ElementListsStamp(numerics::TElementType ElType);
class TBasicElement;
// Told of a rename of a listed element (its type's stamp was Before until
// then), so that a model's look-up caches may follow it in place.
extern void (*ElementRenamedHook)(TBasicElement* Element, const std::string& OldName, uint64_t Before);

}  // namespace zq::model
