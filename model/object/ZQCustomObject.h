#pragma once
// The root class of model objects: the top-level model that the user edits
// and each sub-model that a subsystem element holds. A model object is a
// visual element itself; its owner is the model object whose subsystem
// list holds it (none for the top-level model).
//
// The root owns what every kind of model has: identifiers, model variables,
// space curves, graphic objects, subsystem elements, the scene settings of the 3D view,
// the model's folder, the modified state, the undo list, the active element
// and the naming services (full, standard and unique names). The element
// look-ups by type, index and name are declared here and answered by
// TZQMBSObject. Elements are handed out as TObject: identifiers and (for
// now) joints are not TBasicElement; ObjectName, ObjectOwner and
// ObjectHandle read any of them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ReadUtil.h"
#include "expr/ExpressionModel.h"
#include "expr/Parser.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/ParameterLists.h"
#include "model/elements/SpaceCurve.h"
#include "model/elements/UndoRecords.h"
#include "model/object/ModelGraphicObject.h"
#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stream.h"

namespace zq::base {
class TFileGroupWrite;
}

namespace zq::model {

class TBody;
class TSubsystem;
class TZQMBSObject;

using TColor = uint32_t;
enum TSelectionStyle : int { ssGabarites = 0, ssContour = 1 };
enum TObjectType : int { otMBSSimple = 0, otRailVehicle = 1 };
enum TObjectDragType : int {
  odtSimpleElement = 0, odtGears2 = 1, odtGearsInt2 = 2, odtGearsCone2 = 3, odtGearsCone2_1 = 4,
  odtGearsCone2_2 = 5, odtGearSingle = 6
};

// The scene defaults that the object parameters window also resets to.
inline constexpr TColor DefaultBackGroundColor = 0xFFFFFF;
inline constexpr float DefaultAxesSaturation = 100;

// A plain list of elements of any kind (identifiers are not TBasicElement).
using TObjectList = TListOf<TObject>;

// The name, owning model object and handle of anything an element list
// holds (-1 for an object without handle).
std::string ObjectName(const TObject* Element);
TZQCustomObject* ObjectOwner(const TObject* Element);
int32_t ObjectHandle(const TObject* Element);
// Names compared by the look-ups: enclosing double quotes dropped, lower
// case (Cyrillic and other letters as well), every blank removed.
std::string NormalizedLookupName(const std::string& Name);

// The owning list of graphic objects.
class TGrObList : public numerics::TOOListOf<TModelGraphicObject> {
 public:
  TModelGraphicObject* GetItem(int Index) const { return Index >= 0 && Index < Count() ? Get(Index) : nullptr; }
};

// The model's element lists: owning, and they tell the look-up caches of
// every model object about changes of membership.
template <class T>
class TElementListOf : public numerics::TOOListOf<T> {
 public:
  explicit TElementListOf(numerics::TElementType ElType = numerics::etNoType) : fElType(ElType) {}
  ~TElementListOf() override { this->Clear(); }
  numerics::TElementType ElementType() const { return fElType; }
  // Tries the place after the one found last first, so that records saved
  // in list order find their number at once.
  int IndexOf(const TObject* Item) const {
    const int n = this->Count();
    for (int i : {fIndexHint + 1, fIndexHint})
      if (i >= 0 && i < n && this->numerics::TOOList::Get(i) == Item) return fIndexHint = i;
    return fIndexHint = numerics::TOOList::IndexOf(Item);
  }

 protected:
  void Notify(TObject* Item, TListNotification Action) override;

 private:
  numerics::TElementType fElType;
  mutable int fIndexHint = -1;
};

void ElementListNotify(TObject* Item, TListNotification Action, numerics::TElementType ElType,
                       numerics::TOOList* List);
// Keeps the look-ups of the item's model up to date in place after an
// append, when they were current before it (Before: the type's stamp then).
void ElementListNotifyAppended(TObject* Item, numerics::TOOList* List, numerics::TElementType ElType,
                               uint64_t Before);

template <class T>
void TElementListOf<T>::Notify(TObject* Item, TListNotification Action) {
  ElementListNotify(Item, Action, fElType, this);
  numerics::TOOListOf<T>::Notify(Item, Action);
}

class TZQCustomObject : public TVisualElement,
                        public expr::TExpressionModelObject,
                        public TModelVariableHolder,
                        public TUndoModel {
  ZQ_RW_CLASS(TZQCustomObject, TVisualElement)
 public:
  // Owner: the model object that holds this one (a sub-model), or null for
  // a top-level model.
  explicit TZQCustomObject(TObject* Owner = nullptr);
  ~TZQCustomObject() override;

  // ---- the calculator's variable handler
  // ZQObject becomes this object; when Name is the full name of one of its
  // model variables, Value becomes that variable and the result is 0,
  // otherwise the result is -1 and Value is left as it was.
  int GetVariableReference(const std::string& Name, TObject*& Value, TObject*& ZQObject);
  expr::TGetVariableReference VariableReferenceHandler();
  TModelVariables& ModelVariables() override { return VarList; }

  // ---- virtual operations (answered by TZQMBSObject)
  virtual void SetObjectSize(double Value);
  virtual void SetObjectType(TObjectType Value) { FObjectType = Value; }
  virtual void SetModified(bool Value);
  virtual std::string GetFullPath();
  virtual void Clear();
  virtual int32_t ElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs);
  virtual TObject* GetElement(int32_t Index, numerics::TElementType ElType, bool FullObject);
  // Every element GetElement reaches for the type, in order (a copy).
  virtual std::vector<TObject*> ElementsOf(numerics::TElementType ElType, bool FullObject);
  virtual void Refresh(bool) {}
  // The element of kind ElType with the dotted full name Name (relative to
  // this object unless FullPath), null when there is none.
  virtual TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name,
                                        bool FullPath = false);
  // 1-based index among the object's elements of the kind; -1 when absent.
  virtual int32_t GetElementLocalIndex(numerics::TElementType ElType, const TObject* Element);
  int32_t GetElementLocalIndex(numerics::TElementType ElType, const TBasicElement* Element) {
    return GetElementLocalIndex(ElType, static_cast<const TObject*>(Element));
  }
  // The list behind a type: here graphic objects, identifiers and the
  // interfaces of the external libraries; null for other types.
  virtual TObjectList* GetElementList(numerics::TElementType ElType, bool FullObject, bool RealJointList);
  virtual int32_t GetElementLocalIndexEx(const TObject* Element);
  int32_t GetElementLocalIndexEx(const TBasicElement* Element) override {
    return GetElementLocalIndexEx(static_cast<const TObject*>(Element));
  }
  // Checks the expression variables after a rename (warning 2390 for the
  // variables that no longer compile).
  virtual void ElementRenamed(TObject* Element, const std::string& OldName);

  // ---- name-list services (ModelNameLists.cpp, answered by TZQMBSObject)
  virtual TBasicElement* GetElementByComment(numerics::TElementType, const std::string&, bool, bool) {
    return nullptr;
  }
  virtual void GetElementListByComment(numerics::TElementType, const std::string&, TList&, bool, bool) {}
  virtual std::unique_ptr<TStringList> GetElementNameList(numerics::TElementType, bool, bool, bool) {
    return nullptr;
  }
  virtual std::unique_ptr<TStringList> GetNameListSimple(numerics::TElementType, bool) { return nullptr; }

  // ==== deletion, references and undo (ModelUndo.cpp) ====
  // Appends the undo codes (BodyConnectionCode) of every two-body element of
  // the whole model attached to Body: body 1, body 2 (not External), the
  // two automatic-detection reference bodies, an applied force's reference
  // body; sides compared by handle.
  void BodyConnectionHandles(const TBody* Body, std::vector<int64_t>& hArray);
  // The codes BodyConnectionHandles gives, for several bodies in one pass
  // over the model's two-body elements.
  std::unordered_map<const TBody*, std::vector<int64_t>> BodyConnectionHandles(
      const std::unordered_set<const TBody*>& Bodies);
  // Re-attaches Body by those codes (the first code of each element only),
  // then its external connections.
  void RestoreBodyConnectionByHandles(TBody* Body, const std::vector<int64_t>& hArray);
  // The references part of it (no connections).
  void RestoreBodyReferences(TBody* Body, const std::vector<int64_t>& hArray);
  // The scene's, the including graphic objects' and the visual elements'
  // references to GO (GOConnectionCode).
  virtual void GOConnectionHandles(TModelGraphicObject* GO, std::vector<int64_t>& hArray);
  // After GO was put back at its place in GOList.
  virtual void RestoreGOConnectionHandles(TModelGraphicObject* GO, const std::vector<int64_t>& hArray);
  // The graphic object at Index left GOList: every reference is renumbered.
  virtual void OnDestroyGO(int32_t Index);
  bool UnDoExists() const;
  bool ReDoExists() const { return fUnDoPtr != nullptr; }
  void CurrentUnDoIndex(bool UnDo, int32_t& Index) const;
  // Null also clears PreviousUnDoOperation.
  void SetUnDoPtr(TModifyItem* Value);
  void CorrectUNDOCopy(TBasicElement* Element) override;
  // A body's codes, a graphic object's codes, or for a subsystem element
  // with a multibody sub-model, per body of the sub-model a mark
  // (SubModelBodyMark and its handle) followed by the codes of the
  // elements outside the sub-model attached to it.
  std::vector<int64_t> UndoConnectionHandles(const TBasicElement* Element) override;
  void RestoreUndoConnections(TBasicElement* Element, const std::vector<int64_t>& hArray) override;

  // ==== merging, exchange and drag and drop (ModelMerge.cpp) ====
  // Moves identifiers (this object's win), curves, variables, graphic
  // objects and subsystem elements of Source here; Source is left empty.
  virtual TBasicDragElement* Append(TZQCustomObject* Source, TModifyItem* mItem);
  // Moves every element of SList to the end of DList.
  void AppendList(numerics::TOOList& SList, numerics::TOOList& DList, TModifyItem* mItem);
  // Whether a graphic object may move from OldIndex to NewIndex (an object
  // is only included by objects after it); true for other elements.
  bool AcceptExchange(TBasicElement* Source, TBasicElement* Dest, int32_t OldIndex, int32_t NewIndex);
  // After GOList was reordered: every graphic-object index is mapped.
  virtual bool DoExchange(TBasicElement* Source, TBasicElement* Dest, int32_t OldIndex, int32_t NewIndex);
  // ObjectDragType from a model file name.
  void GetDragType(const std::string& Filename);
  virtual TDragElement* GetDragElement();
  virtual bool CanDragElement(TBasicElement* Element);

 protected:
  // A moved element's body references outside this model are cut.
  virtual void CutForeignBodies(TBasicElement*) {}

 public:
  // ---- scene settings
  TColor BackGroundColor() const { return FBackGroundColor; }
  void SetBackGroundColor(TColor Value) { FBackGroundColor = Value; }
  TColor GridColor() const { return FGridColor; }
  void SetGridColor(TColor Value) { FGridColor = Value; }
  float AxesSaturation() const { return FAxesSaturation; }
  void SetAxesSaturation(float Value) { FAxesSaturation = Value; }
  double GridStep() const { return FGridStep; }
  // A step not above 0.01 becomes 0.5 when negative and 0.01 otherwise.
  void SetGridStep(double Value);
  TSelectionStyle SelectionStyle() const { return FSelectionStyle; }
  void SetSelectionStyle(TSelectionStyle Value) { FSelectionStyle = Value; }
  numerics::TMouseRotationStyle MouseRotationStyle() const { return fMouseRotationStyle; }
  void SetMouseRotationStyle(numerics::TMouseRotationStyle Value) { fMouseRotationStyle = Value; }
  // Axis 1..3; others read 0 and write nothing.
  double GetAxeLength(int Index) const { return Index >= 1 && Index <= 3 ? FAxeLength[size_t(Index - 1)] : 0; }
  void SetAxeLength(int Index, double Value);
  bool ComputeNormals() const { return fComputeNormals; }
  // Also in the model of every subsystem element, recursively.
  void SetComputeNormals(bool Value);
  int32_t SceneID() const { return fSceneID; }
  // Also the object's own image index.
  void SetSceneID(int32_t Value);
  // The graphic object at the image index, null outside the list.
  TModelGraphicObject* GetElementGO();

  // ---- size, type, modified state
  double ObjectSize() const { return fObjectSize; }
  TObjectType ObjectType() const { return FObjectType; }
  bool Modified() const { return fModified; }
  bool WasModified() const { return FWasModified; }

  // ---- active element
  // Stores the element, then lets the top-level object's handler show it
  // and the window system process its pending messages.
  void SetActiveElement(TBasicElement* Element);
  TBasicElement* ActiveElement() const { return fActiveElement; }
  TBasicElement* lActiveElement() const { return FlActiveElement; }
  void SetlActiveElement(TBasicElement* Value) { FlActiveElement = Value; }

  // ---- folder, owners, sub-objects
  const std::string& Path() const { return fPath; }
  void SetPath(const std::string& Value) { fPath = Value; }
  TZQCustomObject* RootObject();
  // The model of subsystem element i (i must be valid).
  TZQCustomObject* GetSubObject(int32_t i);
  // The same, null outside the list.
  TZQCustomObject* GetZQSubsystem(int32_t Index);
  // Subsystem elements of the external, ANCF-body and ballast kinds.
  int32_t GetExternalSubsCount();
  int32_t SimLocalIndex() const { return fSimLocalIndex; }
  int32_t SimGlobalIndex() const { return fSimGlobalIndex; }
  // Also in the models of the included subsystems, recursively.
  void SetSimLocalIndex(int32_t Value);
  void SetSimGlobalIndex(int32_t Value);
  // The wizard window at this object's index of the open-model lists, when
  // both lists have the same length; null otherwise.
  TObject* GetWizardForm();
  bool GetMainIsFemObject() const { return false; }
  void AssignBasic(TZQCustomObject* Source);

  // ---- names
  // The dotted name of an element as seen from this object (up to the root
  // with FullPath); empty for null.
  std::string GetElementFullName(const TObject* Element, bool FullPath) const;
  std::string GetElementFullName(const TBasicElement* Element, bool FullPath) const {
    return GetElementFullName(static_cast<const TObject*>(Element), FullPath);
  }
  // The first free name of stdName, stdName1, stdName2, ...; with a
  // StartIndex not negative and below the element's local index, stdName.
  std::string GetStdName(numerics::TElementType ElType, const std::string& stdName, int32_t StartIndex);
  // stdName followed by the first number from 1 that no element of the type
  // (without full object) bears as its name.
  std::string GetElementUniqueName(numerics::TElementType ElType, const std::string& stdName);
  void RefreshNames(numerics::TElementType eType);

  // ---- geometry and meshes
  // The diagonal of the box of all graphic objects; 1 when the box is one
  // point or no graphic object widens it.
  double GetGabaritSize();
  void InitTextures();
  bool CanComputeEdges();
  void ComputeEdges();
  bool ASCObjectsExist();
  void LoadASCDataFromStream(TStream& Stream);
  void SaveASCDataToFile(TStream& DataFile);

  // ---- identifiers and variables
  int32_t GetMBSIdentifierCount() const { return IdentifierList->Count(); }
  TIdentifier* GetMBSIdentifier(int32_t Index) const;
  const std::string& ObjectIdentifier() const { return fObjectIdentifier; }
  // Empty on a sub-model: its name; a sub-model's identifier is numbered
  // (Value1, Value2, ...) until no sibling sub-model has it (any case).
  void SetObjectIdentifier(const std::string& Value);
  // The main identifier, else the name when it is a valid identifier, else
  // "ZQObject"; blanks removed.
  std::string GetMainObjectIdentifier() const;
  void SetSingleIdentValue(const std::string& iName, double Value);
  // Only a numeric identifier; with FullObject also in the non-external
  // sub-models.
  void SetIdentValue(const std::string& identName, double Value, bool FullObject);
  // Empties List, then a line for each numeric identifier named Name of
  // this object and of the models of its subsystems: its relative full
  // name, with " (value)" (8 significant digits) when WithValue, and the
  // identifier as the line's object.
  void GetSimilarIdents(const std::string& Name, bool WithValue, TStringList& List);
  void AddToIdentRapidEvaluationList(const TListOf<TIdentifier>& lIdentList);
  void RapidRefreshIdentValues();
  void ClearIdentRapidEvaluationList();
  void SetNilRapidIdent();
  bool InitModifiedIdentList(bool aClearList, bool aExcludeV0);
  void InitZQObjectGOIdentList();
  // Renames in the gravitation and sub-model placement texts.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The elements of the type that use the identifier are added to EList
  // once each; the result is the number of uses.
  int32_t GetElementsDependingOnIdent(numerics::TElementType eType, const std::string& identName,
                                      TElementList& EList, bool FullObject);
  void GetIdentifiersFromElement(TIdentifierList& IdentList, TBasicElement* Element);
  void AppendIdentsFromExpression(const std::string& s, TIdentifierList* COwner);
  void RemoveUnusedIdentifiers();
  // Takes the identifier out of the list, its pages and the lists of
  // modified, new and rapidly evaluated identifiers, and frees it.
  void DeleteIdentifier(TIdentifier* Ident);
  bool FindVariable(const std::string& aName, TZQVariable*& Variable);
  // Lines of relative full names of the variables allowed in that kind.
  std::unique_ptr<TStringList> GetVariableList(base::TExpressionType ExprType);
  bool ExpressionDependsOnVariable(const std::string& Expression);
  // Dependent (created when null) lists the variables whose expression
  // names Variable; true when there is one.
  bool DependenceVarTest(TZQVariable* Variable, std::unique_ptr<TStringList>& Dependent);
  // Every variable depending on Variable directly or indirectly, once
  // each, never Variable itself; a dependent stands after those that depend
  // on it further down.
  std::unique_ptr<TListOf<TZQVariable>> DependentVarList(TZQVariable* Variable);
  void SetVarNoType();

  // ---- expression checks
  expr::TExpressionIdentifierList* ExpressionIdentifierList() override;
  expr::TExpressionVariable* FindExpressionVariable(const std::string& Name) override;

  // ---- undo model
  bool UndoElementInModel(const TBasicElement* Element) override;
  void ExtractUndoElement(TBasicElement* Element) override;
  void InsertUndoElement(TBasicElement* Element, int32_t Index) override;
  TBasicElement* UndoElementByHandle(int32_t Handle) override;
  TIdentifierList* UndoIdentifiers() override { return IdentifierList.get(); }

  // ---- element
  // The object's name is part of the full names of its elements.
  void SetName(const std::string& Value) override;
  // A nested element read into the object joins its list (subsystem
  // elements, graphic objects, variables).
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void RefreshNumeric() override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // The "images" block of an older model text, through
  // ReadGraphicElementsFromText; false, with the reader's error set, when it
  // cannot be read.
  bool ReadOldImageBlock(base::TReadUtil& Reader);
  void Save(TStringList& Lines) override;
  void GetSimulationRefreshList(TStringList& List) override;

  // ---- model directory (ModelDirectory.cpp)
  // Keys of the "with main;" record.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void EventAfterRead() override;
  // Reads <folder>/<name>/input.dat of the directory DirPath.
  bool ReadFromFile(const std::string& DirPath) override;
  // Writes input.dat in <fPath>/<name>; DirPath is not used. input.dat and
  // the side files are replaced together, and the compiled equations
  // library goes with the old text; a file that cannot be written fails the
  // save with a message naming it and leaves every file as it was.
  bool SaveToFile(const std::string& DirPath) override;
  // Keeps a numbered copy of input.dat in the History folder.
  void BeforeRewrite(const std::string& FileName) override;
  // Writes input.dat of the model directory with the side files.
  void WriteDataFile(const std::string& Path, const TStringList& Lines) override;
  // The files a save writes beside input.dat (Group's folder); none here.
  virtual void AddSideFiles(base::TFileGroupWrite& Group);

  // ---- identifier files (ModelSideFiles.cpp)
  bool SaveIdentifiersToFile(const std::string& aFileName, bool LocalObject, bool ExtSubsystems);
  bool SaveIdentifiersToStringList(TStringList& List, bool LocalObject, bool ExtSubsystems,
                                   const std::string& Prefix);
  // Compares an identifier file with the model's identifiers; each list
  // may be null.
  void IdentsReadWithCompare(const std::string& aFileName, TStringList* NewNames, TStringList* NewExpr,
                             TStringList* LFound, TStringList* lnFound, TStringList* ExprToChange);

  // ---- fields
  bool FWasModified = false;
  TColor FBackGroundColor = DefaultBackGroundColor;
  TColor FGridColor = 0x004040;
  float FAxesSaturation = DefaultAxesSaturation;
  double FGridStep = 0.5;
  TSelectionStyle FSelectionStyle = ssContour;
  std::array<double, 3> FAxeLength{3.0, 3.0, 3.0};
  numerics::TNotifyEvent OnShowActiveElement;
  numerics::TNotifyEvent OnDestroy;  // nothing in the program follows it: left empty on purpose
  std::string fObjectIdentifier;
  int32_t fSimGlobalIndex = 0;
  int32_t fSimLocalIndex = 0;
  std::function<void(TStringList& Lines)> SaveDesktop;
  int32_t AppendGOIndex = 0;
  TBasicDragElement* LastAdded = nullptr;
  bool fSimplifiedMovements = false;
  TModifyItem* fUnDoPtr = nullptr;
  TObject* fWizardForm = nullptr;
  numerics::TNotifyEvent FonShowIdentInfo;
  numerics::TNotifyEvent FonShowUnusedIdent;
  bool MousePickMode = false;
  std::function<void(bool)> OnModified;
  numerics::TNotifyEvent OnAddNewIdentifiers;
  std::string fMainObjectIdentifier = "ZQObject";
  TObjectType FObjectType = otMBSSimple;
  TBasicDragElement* hDragElement = nullptr;
  bool NeedRefresh = true;
  std::string fPath;
  double fObjectSize = 1.0;
  TElementListOf<TSubsystem> SubsList{numerics::etSubsystem};
  bool TextureInitialized = false;
  TModelVariables VarList;
  // The space curves of the model (owning).
  TElementListOf<TZQCurve> CurveList{numerics::etCurve};
  TGrObList GOList;
  std::unique_ptr<TIdentifierList> IdentifierList;
  double LinearIncrement = 0.05;
  double AngleIncrement = 5.0;
  numerics::TVector3 nGravity{0.0};
  std::array<std::string, 3> Gravitation{"", "", "-1"};
  numerics::TVector3 basePosition{0.0};
  numerics::TMatrix3 baseOrientation = numerics::TMatrix3(1.0);
  std::array<std::string, 6> ssPosition;
  numerics::TMatrix3 LocalOrientation = numerics::TMatrix3(1.0);
  numerics::TVector3 LocalPosition{0.0};
  std::array<int32_t, 3> AxisIndicies{0, 0, 0};
  std::array<double, 3> Angles{0, 0, 0};
  numerics::TOOListOf<TGrid> GridList;
  bool DataOK = false;
  bool NewCreated = false;
  numerics::TMatrix3 DesktopOrientation = numerics::TMatrix3(1.0);
  numerics::TVector3 DesktopPoint{0.0};
  double DesktopDistance = 10.0;
  bool FromOldVersion = false;
  std::unique_ptr<TListOf<numerics::TOOList>> VisibleDataList;
  double SensitivityThreshold = 0.05;
  std::unique_ptr<TUNDOList> UndoList;
  bool UnDoProcess = false;
  int32_t PreviousUnDoOperation = 0;
  bool isFemObject = false;
  TObjectDragType ObjectDragType = odtSimpleElement;
  std::unique_ptr<TListOf<TIdentifier>> IdentRapidEvaluationList;
  bool isTrainSimpleVehicle = false;
  TObject* InpAWindow = nullptr;
  std::string OwnerName;
  // The identifiers found modified by the last InitModifiedIdentList (not
  // owned).
  TList ModifiedIdents;

 protected:
  // The first number worth trying for the standard (Unique false) or unique
  // name of that lower-case base, kept until the names of the type change
  // otherwise than by additions; null when the object keeps none.
  virtual int64_t* NameNumberMemo(numerics::TElementType, bool, const std::string&) { return nullptr; }
  // Whether an element of the type counted without the full object bears
  // the trimmed lower-case name.
  virtual bool PlainNameTaken(numerics::TElementType ElType, const std::string& LowerName);
  // Adds this object's lines (relative to Root), then those of the models it
  // includes.
  virtual void AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                TStringList& List);
  TBasicElement* fActiveElement = nullptr;
  TBasicElement* FlActiveElement = nullptr;
  numerics::TMouseRotationStyle fMouseRotationStyle = numerics::mrsSphere;
  bool fComputeNormals = true;
  int32_t fSceneID = -1;
  bool fModified = false;
};

// The open models of the environment and their wizard windows, at equal
// indices; the input shell keeps them.
extern TList OpenObjectList;
extern TList WizardFormList;

// The reader of the older line form of pictures, which a model text carries
// in an "images" block: reads the graphic objects from Lines, beginning at
// LineIndex, into List (new objects owned by Owner) and leaves LineIndex at
// the line where it stopped. The result is its error code, 0 when the block
// was read. The graphics unit installs it; while none is installed a model
// text with such a block fails to read (code 3).
using TOldImageBlockReader =
    std::function<int32_t(TZQCustomObject& Owner, TGrObList& List, base::TTextLines& Lines, int& LineIndex)>;
extern TOldImageBlockReader ReadGraphicElementsFromText;

}  // namespace zq::model
