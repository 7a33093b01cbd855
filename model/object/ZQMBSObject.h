#pragma once
// The multibody model object: the lists of bodies, joints, force elements,
// contact elements, connections, sensors and local frames, the derived
// lists that span sub-models, and the one uniform way in which the rest of
// the program reaches any element: by element type and running index, by
// full name, by handle or by the pick name of the 3D view.
//
// Walk order. GetElement(i, T, FullObject) for i from 0 to
// ElementCount(T, FullObject, true) - 1 reaches every element of type T
// once: the object's own list first, then, depth first, the sub-models
// (every multibody sub-model with FullObject, the included ones without).
// Bodies and joints with FullObject come from the full lists, which already
// hold the sub-models'. Look-ups by name and handle return the first match
// in that order. Answers are cached per object and type and kept up to date
// by the change stamps of the element lists (ElementListsChanged), so a
// look-up costs the same however large the model is.
//
// The subsystem element (TSubsystem) places a model object inside its
// owner.

#include <functional>
#include <memory>
#include <unordered_set>
#include <unordered_map>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/OOList.h"

namespace zq::model {

class TSubsystem;
class TMateJoint;
class TSpecialFrc;
class TGearingFRC;
struct TModelLookups;

// A picker name list: lines ending in "#" are leaves, lines ending in "$"
// hold a nested name list as their object, which this list frees with
// itself.
class TNameList : public TStringList {
 public:
  TNameList() = default;
  ~TNameList() override;
  TNameList(const TNameList&) = delete;
  TNameList& operator=(const TNameList&) = delete;
};

// A tree of the editor: a captioned list of elements and nested branches
// (owned by the branch; the elements are only referred to).
class TTreeBranch : public TObject {
 public:
  explicit TTreeBranch(const std::string& aCaption = "") : Caption(aCaption) {}
  ~TTreeBranch() override;
  TTreeBranch(const TTreeBranch&) = delete;
  TTreeBranch& operator=(const TTreeBranch&) = delete;
  int32_t Count() const { return int32_t(Items.size()); }
  TObject* operator[](int32_t i) const { return Items[size_t(i)]; }
  void Add(TObject* Item) { Items.push_back(Item); }
  void AddBranch(std::unique_ptr<TTreeBranch> Branch) { Items.push_back(Branch.release()); }
  void Insert(int32_t i, TObject* Item) { Items.insert(Items.begin() + i, Item); }
  int32_t IndexOf(const TObject* Item) const;

  std::string Caption;
  std::vector<TObject*> Items;
};

// The joint class the joint lists hold.
using TModelJoint = TJoint;

enum TSubsystemType : int {
  ssNoType = 0,
  ssMBSIncluded = 1,
  ssMBSExternal = 2,
  ssANCFBody = 3,
  ssBallast = 4,
  ssRailWheel = 5,
  ssBearing = 6
};
enum TEquationType : int { etNonlinear = 0, etLinear = 1 };

// True for the kinds whose models are only reached with the full object.
inline bool IsSeparateSubsystemType(TSubsystemType T) {
  return T == ssMBSExternal || T == ssANCFBody || T == ssBallast;
}

// Set while a model is read.
extern bool ModelReadInProgress;
// The "version" value read last (90 for one that is not a number).
extern int32_t ModelFileVersion;

// The handler that gives the interface list of the external libraries
// (null when there is none); set by the external-library unit.
extern std::function<TObjectList*()> ExternalInterfaceList;
// The name of an entry of that list (a library's caption); set with it.
extern std::function<std::string(const TObject*)> ExternalInterfaceCaption;

class TZQMBSObject : public TZQCustomObject {
  ZQ_RW_CLASS(TZQMBSObject, TZQCustomObject)
 public:
  explicit TZQMBSObject(TObject* Owner = nullptr);
  ~TZQMBSObject() override;

  // ---- life cycle
  // Fires OnStartClear, empties the undo list, the lists of the root, the
  // bodies, joints, forces, connections, sensors, local frames and CAD
  // gears and the derived lists, then fires OnClear.
  void Clear() override;
  // Refuses the change to a simple model while a rail wheelset is held
  // (message 1410).
  bool CanChangeType(TObjectType NewObjectType);
  void SetModified(bool Value) override;
  void SetObjectSize(double Value) override;
  // Bodies, forces, sensors and local frames read into the object join
  // their lists.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  bool GetCanDragBody() const { return FObjectType != otRailVehicle; }

  // With symbolic equations, the equations library the simulation binds
  // exists, and so does every separate sub-model's (EquationsDllComplete).
  virtual bool GetDllComplete();
  // ---- operations of the directory, tree, position and services; here
  // they answer as for a model without them.
  // The model text, lines joined by CR LF.
  virtual std::string SaveToString();
  virtual TBody* GetSingleBodyToTree() { return nullptr; }
  virtual bool RepresentedInTree() { return true; }
  virtual bool RepresentedInTreeAsSingleBody() { return false; }
  // After a change of the body list; the derived lists follow the lists
  // by themselves.
  virtual void OnBodyListChanged() {}
  // Refresh of every graphic object.
  virtual void RefreshGO();
  // What uses graphic objects as Z-surfaces, gathered once while RefreshGO
  // runs (null otherwise), so that each object's refresh need not search
  // the bodies and contacts for itself: the contact-surface indices of the
  // bodies whose contact surface is a Z-surface, and the polyhedra contacts
  // use as Z-surfaces.
  struct TZSurfaceUse {
    std::unordered_set<int32_t> BodyContactIndices;
    std::unordered_set<const TObject*> Polyhedra;
  };
  const TZSurfaceUse* ZSurfaceUseDuringRefresh() const { return fZSurfaceUse; }
  // Places the bodies from their joints (ZeroCoordinates: all joint
  // coordinates zero).
  virtual void CalcSystemPosition(bool ZeroCoordinates, TObjectList* JntList);
  virtual std::string CoordComment(int32_t Index);
  virtual TBody* GetBodyForPart(TObject*) { return nullptr; }
  virtual TObject* GetPartByName(const std::string&) { return nullptr; }
  // Hands the blocks of ascdata.ge to the imported meshes in the file's order
  // (the CAD object reads them its own way).
  virtual void LoadGEofASCTypeFromBinaryFile(TStream& Stream) { LoadASCDataFromStream(Stream); }

  // ---- model directory (ModelDirectory.cpp)
  bool ReadFromFile(const std::string& Source) override;
  bool SaveToFile(const std::string& DirPath) override;
  void Save(TStringList& Lines) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadFromString(const std::string& ObjectData) override;
  // Writes the model text to one file (no side files).
  bool SimpleSave(const std::string& Filename);
  void Refresh(bool AndSubsystems) override;
  // "bd1=\"...\"; bd2=\"...\"; " of a two-body element.
  std::string BodyNamesForSave(const TBasicElement* Element);
  void ClearResults();
  // The track template of the vehicle's first wheelset (0 without one).
  int32_t GetRailwayTrackTemplate();
  bool GetNeedAutoDetection();
  // Drops the connections whose element or body no longer exists.

  // ---- side files (ModelSideFiles.cpp), in the active model directory
  static std::string SideFileFolder();
  void LoadGEofASCTypeFromBinaryFile();
  // Each replaces its one file; a file that cannot be written raises
  // base::EFileGroupError. A save writes both with input.dat (AddSideFiles).
  void SaveGEofASCTypeToBinaryFile();
  void ReadRegularZSurfaceFromFile();
  void SaveRegularZSurfaceToFile();
  // ascdata.ge and zsurface.dat, those of them the model has content for.
  void AddSideFiles(base::TFileGroupWrite& Group) override;
  // The content of ascdata.ge (false: no ASC meshes) and of zsurface.dat
  // (false: no polygonal z-surfaces).
  bool ASCDataBytes(std::string& Bytes);
  bool ZSurfaceBytes(std::string& Bytes);
  void SaveGOandPositions();
  // Copies the imported (ASC) meshes of Source, a model object of the same
  // structure: graphic object i from Source's graphic object i, then each
  // included sub-model from Source's sub-model at the same subsystem
  // position (as far as Source has them).
  void AssignDataBeyondTextFile(TBasicElement* Source);
  // Every vertex v of every imported (ASC) mesh of the object's own graphic
  // objects becomes r + A01 v (sub-models keep theirs).
  void ApplyTransformationToASC(const numerics::TVector3& r, const numerics::TMatrix3& A01);
  void CompareParWithOldInput(const std::string& FileName, TStringList* IdentToChange);
  // The data files of the file time functions of the joints of this object
  // and its included sub-models (entries may repeat).
  std::unique_ptr<TStringList> GetTFileList();
  double GetTotalMass();

  // ---- kinematic tree (KinematicTree.cpp)
  // Chooses the tree joints: every body of the full (FullObject) or
  // included body list is reached from the base body along the path of
  // least accumulated joint weight; the other joints are cut.
  void CalcTree(bool FullObject);
  // The placement of this object in its owner, then of every sub-model.
  void CalcSSPosition();
  // Groups of mutually joined bodies that the tree does not reach; the
  // caller owns the groups.
  std::vector<std::vector<TBody*>> TreeLists_();
  // Deletes every joint that may be left out of the tree.
  void ClearFictitious();
  void RefreshPositions(bool AndSubsystems);
  // The accumulated tree weight of a body after the last CalcTree
  // (10000000 when not reached, 1 or -1 after TreeLists_).
  double TreeLabel(const TBody* Body) const;
  TBody* TreePredecessor(const TBody* Body) const;
  // A joint linking outside its model object takes part in the tree when
  // it is connected through a point of a body of the top-level model.
  bool IncludedElement(const TBiLinkElement* Element);
  std::function<void(TZQMBSObject*)> fOnCalcSSPosition;  // unused by the program: left empty on purpose

  // ---- initial positions and loop constraints (ConstraintClosure.cpp)
  // Numbers the kept joint coordinates (sets inpCoorIndex) and counts them.
  int32_t GetNCoordinates();
  // Counts the constraint rows into fNConstraints.
  int32_t GetNConstraints();
  // Sizes the coordinate arrays (the fix flags are cleared when the size
  // changes) and maps the kept joints onto iXArray.
  void SetNCoordinates(int32_t n);
  void SetInpCoordinates(const std::vector<double>& cArray);
  void SetNewCoordValues() { SetInpCoordinates(iXArray); }
  void FillSMatrix();
  void PrepareForConstraintComputations();
  // Writes the coordinates and body poses back when ReCalcPositions, then
  // frees the work arrays.
  void ReleaseConstraintComputations(bool ReCalcPositions);
  void InpComputeLocalKinematics();
  // The rows of one joint after row cCount (never past the rows counted
  // for it); cCount advances by the rows written.
  void AddConstraints(TJoint* Joint, numerics::MatrRPtr A, numerics::VectRPtr B, int32_t& cCount);
  // The rows of a mate after row First (never past Limit); the number of
  // rows it has.
  int32_t AddMateRows(TMateJoint& Mate, TJoint* Joint, int32_t First, int32_t Limit, numerics::MatrRPtr A,
                      numerics::VectRPtr B);
  // The row of a complete gear pair.
  void AddGearRow(TSpecialFrc& Force, TGearingFRC& Gear, int32_t Row, numerics::MatrRPtr A, numerics::VectRPtr B);
  void ComputeConstraintMatrices();
  // Newton steps on the loop conditions; true when they hold within
  // ConstrErrTol. A failure writes nothing back.
  bool ComputeConstraints(bool ShouldPrepare);
  // Moves the joint coordinates so that DragStartPoint of DragBody nears
  // Point while the loops stay closed; a failure restores the coordinates.
  bool CalcNearestPosition(const numerics::TVector3& Point);

  std::vector<double> iXArray, iXCopyArray;
  std::vector<int32_t> iFixArray;
  std::vector<TJoint::TJointMatrixEntry> iSMatrix;
  // Work arrays of a constraint computation (Prepare .. Release).
  numerics::MatrRPtr GMatrix;
  numerics::VectRPtr BVector;
  std::vector<int32_t> ConstraintIndex;
  std::vector<numerics::TVector3> bPositions;
  std::vector<numerics::TMatrix3> bOrientations;
  // The drag point of DragBody in body axes.
  numerics::TVector3 DragStartPoint{0.0};
  numerics::TNotifyEvent OnDragCoordinatesCompute;

  // ---- look-ups by type and index
  TObjectList* GetElementList(numerics::TElementType ElType, bool FullObject, bool RealJointList) override;
  int32_t ElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs) override;
  TObject* GetElement(int32_t Index, numerics::TElementType ElType, bool FullObject) override;
  std::vector<TObject*> ElementsOf(numerics::TElementType ElType, bool FullObject) override {
    return ValidElementType(ElType) ? Walk(ElType, FullObject) : std::vector<TObject*>();
  }
  static bool ValidElementType(numerics::TElementType T) {
    return T > numerics::etNoType && T < numerics::ElementTypeCount;
  }
  int32_t IndexOfElement(numerics::TElementType ElType, const TObject* Element, bool FullObject = true);
  int32_t GetElementLocalIndex(numerics::TElementType ElType, const TObject* Element) override;
  using TZQCustomObject::GetElementLocalIndex;
  int32_t GetElementLocalIndexEx(const TObject* Element) override;
  using TZQCustomObject::GetElementLocalIndexEx;
  TObject* GetLocalElement(int32_t Index, numerics::TElementType ElType);
  int32_t LocalElementCount(numerics::TElementType ElType);
  TZQMBSObject* GetMBSSubsystem(int32_t Index);
  int32_t SubsCount(TSubsystemType SubsType);
  TZQMBSObject* GetSubsystem(int32_t Index, TSubsystemType SubsType);

  // ---- look-ups by name, handle and pick name
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& aName,
                                bool FullPath = false) override;
  TObject* GetElementByHandle(numerics::TElementType ElType, int32_t aHandle);
  TObject* GetElementByGLHandle(int64_t aHandle);
  bool GetElementIndicesByName(numerics::TElementType ElType, const std::string& aName, int32_t& lIndex,
                               int32_t& lSubs);
  TModelGraphicObject* GetGOByName(const std::string& Name);
  int32_t GOIndexByFileName(const std::string& AFileName);
  // The own joints of the bodies that must stay in the tree, then JointList.
  TObjectList* GetObjectJointList();

  // ---- bodies
  TBody* GetBodyByName(const std::string& bName);
  int32_t GetBodyIndex(const TBody* Body);
  int32_t GetGlobalBodyIndex(const TBody* Body);
  int32_t GetBodyLocalNumber(const TBody* Body);
  int32_t GetBodyIndexByName(const std::string& bName) { return GetBodyIndex(GetBodyByName(bName)); }
  std::string GetBodyNameByIndex(int32_t bindex, bool FullName);
  int32_t GetJointIndexByName(const std::string& jName);
  std::string GetJointNameByIndex(int32_t jindex);
  std::string GetBodyName(const TBody* Body);
  std::string GetBodyFullName(const TBody* Body);
  std::string GetObjectFullName(bool IncludeRoot);
  std::string GetPathToName();
  // The derived lists (rebuilt when a list of the model changed).
  TObjectList& FullBodyList();
  TObjectList& IncludedBodyList();
  TObjectList& FullJointList();

  // ---- identifiers
  int32_t FullIdentifiersCount();
  bool SetIdentifierValue(const std::string& IdenName, double NewValue, bool FullPath);

  // ---- classification
  // The rail wheelsets held by subsystem elements, in sub-models too.
  int32_t NumberOfRWheels() const;
  int32_t NumberOfTires() const { return 0; }
  bool IsRailVehicle() const { return NumberOfRWheels() > 0; }
  bool IsMagLev() const { return false; }
  bool IsInerialRail() const { return false; }
  bool IsTireGen() const { return false; }
  bool IsTrackedVehicle() const { return false; }
  bool isRoadVehicle() const { return false; }
  // A subsystem element holds a bearing (in sub-models too).
  bool BearingPresented() const;
  bool IsCaterpillar() const { return false; }
  bool IsMonorailTrain() const { return false; }
  bool IsCar() const { return !IsMonorailTrain() && NumberOfTires() > 0; }
  bool IsTrain() const { return fInternalType == itTrain; }
  bool IsTrain3D() const { return IsTrain() && IsRailVehicle(); }
  bool IsRoadWheel();
  bool IsDrillstring() const;
  bool IsCatenary() { return GetCatenaryObject() != nullptr; }
  TZQMBSObject* GetCatenaryObject();
  // True only for a rail vehicle with the stored flag; otherwise the flag
  // is cleared.
  bool RWTestRig();
  void SetRWTestRig(bool Value) { fRWTestRig = Value; }
  int32_t RailUnitCount() const { return 0; }
  TObject* GetRailUnit(int32_t) const { return nullptr; }
  int32_t SimpleRailUnitCount();

  // ---- presence tests
  bool AddedMassPresented();
  bool AutodetectionPresented();
  bool LimitPlaneContactPresented();
  bool FixationPresented();
  bool HaveInvisibleBodies();
  void AllBodyVisible(bool Visible);
  bool ThereArePolyAsZSurfaces();
  std::unique_ptr<TListOf<TModelGraphicObject>> GetPolyAsZSurfaceList();

  // ---- points and graphic elements
  int32_t GetNZQPoints();
  TZQ3DPoint* GetZQPoint(int32_t Index);
  int32_t GetNOrientedPoints();
  TZQ3dOrientedPoint* GetOrientedPoint(int32_t Index);
  TZQ3DPoint* FindPoint(const std::string& aName);
  TZQ3DPoint* GetPointByName(const std::string& aName);
  int32_t GetNGE();
  TBasicElement* GetZQGE(int32_t Index);

  // ---- counts
  int32_t TotalDOFCount(bool AndCut, bool FullObject);
  // The fictitious joints (kind 4) of the whole model.
  int32_t GetNFictitious();
  int32_t GetCutJointCount();
  int32_t ContactElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs);
  TObject* GetContactElement(int32_t Index, numerics::TElementType ElType, bool FullObject);
  int32_t SpecialElementCount(numerics::TElementType ElType, bool FullObject, bool IncludeSubs);
  TObject* GetSpecialElement(int32_t Index, numerics::TElementType ElType, bool FullObject);
  double GetGabaritSizeBodies();
  void SetStandardCFrcLAState();
  void InitGearing();
  int32_t AddRWIrrIdents() { return 0; }
  // External sub-models (Subsystems.cpp): whether there is one, and the
  // directories (Path\ParentName) they come from, each once.
  bool HasExtSubsystems();
  std::unique_ptr<TStringList> GetExtSubsPaths();
  // Connections (Connections.cpp): drops those whose element or body is
  // gone; clears links to bodies outside the object; removes the joints to
  // the External body (sub-models too).
  virtual void RecalcConnection();
  void CancelExternalConnections();
  void RemoveExternal();
  // After the model of a subsystem element was replaced by SubSystem:
  // two-body elements and connections are re-pointed by handle to its
  // bodies and elements; connections whose ends are gone are dropped.
  void CorrectConnection(TZQMBSObject* SubSystem);
  // ---- parked connections (Connections.cpp)
  // The first step of deleting a body: every connection whose point lies on
  // Body, or whose element has Body as body 1 or 2, leaves ConnList and is
  // parked in its element's StoreConnection.
  void ParkConnections(TBody* Body);
  // The same for every body of Bodies, in one pass over ConnList.
  void ParkConnections(const std::unordered_set<const TBody*>& Bodies);
  // On a sub-model: each parked connection goes back to aOwner's ConnList
  // when aOwner's model still has its body (by handle), else it is freed.
  // A connection returns to the place it left (the last parked first), so
  // a deletion and its undo leave the list as it was.
  void CorrectExternalConnection(TZQMBSObject* aOwner);
  // The body is back (undo): the connections parked for it return.
  void RestoreExternalConnection(TBody* Body);
  // Before a subsystem element is deleted: everything of this object
  // attached to the bodies of its sub-model is detached, the connections
  // that use them parked unless KeepConnections.
  void StartSubsystemDeleting(TSubsystem* Element, bool KeepConnections);
  // Removes the joints of the whole model that are not connected, shifting
  // the full-list offsets of the joints after each.
  void ClearExternal();
  // ---- end parked connections

  // ==== verification (ModelVerify.cpp) ====
  // Checks the object and every element (lines of Lists; an error line
  // starts with text 272) and sets DataOK. Lists may be null.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void Verify(TStringList* Lists, const std::string& elName, TObject* Element);
  // A gear pair in the whole model.
  bool NeedFixation();
  // The fixation file (<full path>/<name>.fix) exists.
  bool FixationExists();
  std::string FixationFileName();
  // Bodies of this top-level model outside the tree get own joints placing
  // them where they are.
  void AddFictJoints();
  // A fixed, not deletable body aName at the head of BodyList.
  TBody* AddGround(const std::string& aName);
  // "groundinternal", else "ground", when its own joint has no freedom.
  TBody* GroundBody();
  TBody* BodyWithGreatestMass();
  bool SpecialFrcExist(TSpecialForceType aType);
  bool GetConsistentEquations();
  bool CanArticulated() const { return false; }
  // 0 direct, 1 articulated, 2 composite.
  int32_t GetRecommendedGenerationMethod();

  // ==== name lists and trees (ModelNameLists.cpp) ====
  // Lines end in "#" (a leaf; the object is the element) or "$" (a branch;
  // the object is a nested list the caller owns with the result).
  std::unique_ptr<TStringList> GetBodyNameList();
  std::unique_ptr<TStringList> GetSubsNameList(bool Root);
  std::unique_ptr<TStringList> GetIdentNameList(bool aNumericalOnly, bool aUseTabStructure);
  std::unique_ptr<TStringList> GetIdentNameListForPage(int32_t aPageIndex, bool aNumericalOnly);
  std::unique_ptr<TStringList> GetElementNameList(numerics::TElementType ElType, bool ConnectedOnly,
                                                  bool FullObject, bool BaseInclude) override;
  std::unique_ptr<TStringList> GetNameListSimple(numerics::TElementType ElType, bool FullObject) override;
  void AddElementNames(numerics::TElementType ElType, TStringList& Lines);
  std::unique_ptr<TStringList> GlobalScalarFrcList();
  // Trees: branches captioned with the object's name.
  virtual std::unique_ptr<TTreeBranch> GetTree(bool aIncludeBody0, bool aIncludeAllBodies);
  std::unique_ptr<TTreeBranch> GetBodyTree1(bool aIncludeBody0, bool aIncludeAllBodies);
  std::unique_ptr<TTreeBranch> GetBodyTree2(bool aIncludeBody0, bool aIncludeAllBodies, bool aIncludeBodiesWithGOOnly);
  std::unique_ptr<TTreeBranch> GetJointTree();
  std::unique_ptr<TTreeBranch> GetSensorTree();
  std::unique_ptr<TTreeBranch> GetSTrqTree();
  std::unique_ptr<TTreeBranch> GetIdentTree();
  std::unique_ptr<TTreeBranch> GetCFrcTree();
  std::unique_ptr<TTreeBranch> GetAFrcTree();
  std::unique_ptr<TTreeBranch> GetBFrcTree();
  std::unique_ptr<TTreeBranch> GetLFrcTree();
  std::unique_ptr<TTreeBranch> GetVariablesTree();
  std::unique_ptr<TTreeBranch> GetUserVectorTree() { return GetVariablesTree(); }
  std::unique_ptr<TTreeBranch> GetSpecialFrcTree(TSpecialForceType aType);
  // The driveline kinds form an empty set here.
  std::unique_ptr<TTreeBranch> GetDrivelineFrcTree();
  std::unique_ptr<TTreeBranch> GetSubSysTree(int32_t aLimLevel);
  // Look-ups by comment and text attribute (trimmed, lower case).
  TBasicElement* GetElementByComment(numerics::TElementType eType, const std::string& AComment, bool FullObject,
                                     bool FullMatching) override;
  void GetElementListByComment(numerics::TElementType eType, const std::string& AComment, TList& List,
                               bool FullObject, bool FullMatching) override;
  int32_t CountByTextAttribute(numerics::TElementType eType, const std::string& Attr, bool Hidden);
  TBasicElement* ElementByTextAttribute(int32_t Index, numerics::TElementType eType, const std::string& Attr,
                                        bool Hidden);
  void GetElementListForBody(TBody* aBody, TList& List1, TList& List2);
  // The total list: own bodies, joints, subsystems, bipolar, linear,
  // contact, applied and special forces, graphic objects, scalar torques.
  int32_t TotalElementCount();
  TObject* ElementFromTotalList(int32_t Index, numerics::TElementType& eType, int32_t& lIndex);
  void SetTotalAttribute(const std::string& Attr);
  // Removes every element of the total list whose text attribute is Attr;
  // the lists and the tree are rebuilt once at the end.
  void ClearByAttribute(const std::string& Attr);
  bool ElementPresented(const TBasicElement* Element);
  // Joint forces given by curve lists.
  void GetJFrcCurveListData(TIdentifier*& Ident, int32_t& LineCount);
  TBasicElement* GetJFrcByCurveIdent(const std::string& IdentName);

  // ==== deletion, references and undo (ModelUndo.cpp) ====
  // Detaches every reference to Body (RemoveConnections: also the
  // connections and external connection points).
  void StartBodyDeleting(TBody* Element, bool RemoveConnections);
  // StartBodyDeleting for every body of Gone in one pass.
  void DetachBodiesOf(const std::unordered_set<const TBody*>& Gone, bool RemoveConnections);
  void BodyDeleteKeepHandle(TBody* Element) { StartBodyDeleting(Element, false); }
  void StartGODeleting(TBasicElement*) {}
  // Deletes element Index of the object's own list of the type (nothing
  // beyond the list); bodies and joints rebuild the lists and the tree.
  void RemoveElement(int32_t Index, numerics::TElementType eType);
  void OnDestroyGO(int32_t Index) override;
  void OnDestroyWFrc(TObject* WFrc);
  // A curve of the model is being deleted: the contacts that name it
  // (point-curve, cylinder-circle and points-cylinder data) and the graphic
  // objects forget it.
  void OnDeleteCurve(TObject* Curve);
  void RestoreGOAssignment();
  void CorrectBiLinkElement(TZQMBSObject* SubSystem, TBiLinkElement* Element);
  void CorrectBody(TZQMBSObject* SubSystem, TBody*& Body, int32_t bHandle, bool TryAlways);
  void ReplaceBody(TBody* Source, TBody* Dest, const std::string& Attribute);
  // False for a GOIndex with ".", an unknown body or an index outside GOList.
  bool SetGOtoBody(const std::string& bName, const std::string& GOIndex);
  void SafeUndoElementDelete(TModifyItem* mItem);
  // Identifier rename (or delete, when the new text is a number) with its
  // undo record; Info is a TScanInfo.
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  bool HasChildren(const std::string& Dir);
  void RemoveEmptyET();
  void RefreshFromSimulation();

  // ==== merging, exchange and drag and drop (ModelMerge.cpp) ====
  TBasicDragElement* Append(TZQCustomObject* Source, TModifyItem* mItem) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  TDragElement* GetDragElement() override;
  bool CanDragElement(TBasicElement* Element) override;
  // A new body copying the first body of ZQObject (and its picture) at Point.
  TBody* AddFromDrop(TZQMBSObject* ZQObject, const numerics::TVector3& Point);
  void IdentsFromDrop(double ObjSize) override;
  void AddDragHints(TStringList& hList) override;
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  bool AcceptElement(TObject*, std::string&) override { return true; }
  void CorrectIdentsBeforeDrop();
  void RefreshFromDropWithNewIdents();
  std::string CurrentGearName();
  void CorrectTVDriveline() {}
  // The two drop points of the current gear drag (null before the drops).
  static TZQ3DPoint* DropPoint(int Index);

  // ---- undo model
  bool UndoElementInModel(const TBasicElement* Element) override;
  void ExtractUndoElement(TBasicElement* Element) override;
  // A subsystem element that replaces another: references and connections
  // to the leaving sub-model are re-pointed by handle (CorrectConnection).
  void ReplaceUndoElement(TBasicElement* Current, TBasicElement* Kept) override;
  void InsertUndoElement(TBasicElement* Element, int32_t Index) override;
  TBasicElement* UndoElementByHandle(int32_t Handle) override;

  // ---- building helpers (set the owner and append)
  TBody* AddBody(const std::string& Name);
  TModelJoint* AddJoint(const std::string& Name);
  // A point of the expression functions' own point list (found by its
  // name alone); not part of the bodies' point sequence.
  TZQ3DPoint* AddPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value);
  TZQ3dOrientedPoint* AddOrientedPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value,
                                       const numerics::TMatrix3& Orientation);
  // A subsystem element holding Model (not owned unless OwnsSubSystem is
  // set on the element).
  TSubsystem* AddSubsystem(const std::string& Name, TZQMBSObject* Model, TSubsystemType SubsType = ssMBSIncluded);

  // ---- fields
  numerics::TNotifyEvent OnStartClear;  // nothing follows Clear: left empty on purpose
  numerics::TNotifyEvent OnClear;  // (left empty on purpose, as OnStartClear)
  std::function<void(double)> OnSizeChanged;
  numerics::TNotifyEvent ONExternalFunction;  // set when a subsystem binds its equations library
  bool fNeedAutoDetection = false;
  int32_t fEquationGenerationMethod = 2;
  bool EquationSymbolic = false;
  bool fEquationsOK = false;
  int32_t fNCoordinates = 0, fNConstraints = 0;
  numerics::TVector3 DragDestPoint{0.0};
  bool fDrawCadGear = false;
  // The subsystem element that holds this model; null at top level.
  TSubsystem* fOwnerSubsystem = nullptr;
  bool fIsProtected = false;
  TElementListOf<TBody> BodyList{numerics::etBody};
  TElementListOf<TModelJoint> JointList{numerics::etJoint};
  TElementListOf<TBasicElement> WFrcList{numerics::etWFrc};
  TElementListOf<TBFrc> BFrcList{numerics::etBFrc};
  TElementListOf<TSTrq> STrqList{numerics::etSTrq};
  TElementListOf<TLFrc> LFrcList{numerics::etLFrc};
  TElementListOf<TContFrc> CFrcList{numerics::etCFrc};
  TElementListOf<TAFrc> AFrcList{numerics::etAFrc};
  TElementListOf<TSpecialFrc> SFrcList{numerics::etSFrc};
  TElementListOf<TBasicElement> ConnList{numerics::etConnection};
  TElementListOf<TBasicElement> CollisionHandlerList{numerics::etNoType};
  TElementListOf<TBasicElement> CadGearList{numerics::etNoType};
  TElementListOf<TSensor> Sensors{numerics::etSensor};
  TElementListOf<TLocalSC> LocalSC{numerics::etLSC};
  // JointList, BFrcList, STrqList, LFrcList, CFrcList, AFrcList, SFrcList.
  std::vector<numerics::TOOList*> TwoBodyDataList;
  // The expression functions' points (owning).
  numerics::TOOListOf<TZQ3DPoint> PointList;
  bool JacobianMatricies = false;
  TEquationType EquationType = etNonlinear;
  int32_t EquationLanguage = -1;
  double MaxWeight = 0.0;
  bool AutoGravity = true;
  std::vector<int32_t> JointSequence;
  bool TreeModified = false;
  TBody* DragBody = nullptr;
  bool ComputeConstraintsByDrag = true;
  bool IsMainObject = true;
  int32_t GearsCompCount = 0;
  double cTSimulation = 0, cTInterval = 0, cIntError = 0;
  int32_t ObjectNDOF = 0;
  double ConstrErrTol = 1e-8;
  std::vector<double> XInitial, VInitial;
  numerics::TVector3 AdditionalShift{0.0};

 protected:
  void CutForeignBodies(TBasicElement* Element) override;
  void AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                        TStringList& List) override;
  int64_t* NameNumberMemo(numerics::TElementType ElType, bool Unique, const std::string& Base) override;
  bool PlainNameTaken(numerics::TElementType ElType, const std::string& LowerName) override;

 private:
  friend struct TModelLookups;
  friend void ElementListNotifyAppended(TObject*, numerics::TOOList*, numerics::TElementType, uint64_t);
  friend void ElementListNotifyRenamed(TBasicElement*, const std::string&, uint64_t);
  // The object's own part of the walk of ElType.
  void AppendOwnElements(numerics::TElementType ElType, bool FullObject, std::vector<TObject*>& Seq);
  void AppendWalk(numerics::TElementType ElType, bool FullObject, std::vector<TObject*>& Seq);
  const std::vector<TObject*>& Walk(numerics::TElementType ElType, bool FullObject);
  void RebuildDerivedLists();
  template <class TPoint>
  TPoint* NewPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value);

  bool fRWTestRig = false;
  const TZSurfaceUse* fZSurfaceUse = nullptr;
  std::unique_ptr<TModelLookups> fLookups;
  TObjectList fFullBodyList, fIncludedBodyList, fFullJointList, fObjectJointList;
  uint64_t fDerivedStamp = ~uint64_t(0);
  // Tree state of the bodies (accumulated weight, predecessor).
  struct TTreeMark {
    double label = 10000000.0;
    TBody* pred = nullptr;
    double b_wt = 1100000.0;
  };
  std::unordered_map<const TBody*, TTreeMark> fTreeMarks;
  // Constraint work state: storage behind GMatrix and BVector, the body
  // slots (position in the full body list + 1), the joints counted for
  // rows with their row counts, and the tree walk of the kinematics.
  struct TConstraintWork;
  std::shared_ptr<TConstraintWork> fCWork;
  // The sensitivity of point P of Body to every coordinate of the joints
  // of its tree chain: the coordinate and the point's linear and angular
  // rates in global axes.
  struct TChainColumn {
    int32_t Column;
    numerics::TVector3 Lin, Ang;
    TJoint* Joint = nullptr;  // the joint whose coordinate the column is
  };
  // The body poses from the joints' present relative kinematics, along the
  // tree walk (the second half of InpComputeLocalKinematics).
  void PlaceBodiesByWalk();
  int32_t BodySlot(const TBody* Body) const;
  void GatherChain(TBody* Body, const numerics::TVector3& P, std::vector<TChainColumn>& Chain);
};

// A multibody model taken from another model directory as a subsystem.
class TMBSSubsystem : public TZQMBSObject {
  ZQ_RW_CLASS(TMBSSubsystem, TZQMBSObject)
 public:
  explicit TMBSSubsystem(TObject* Owner = nullptr);

  // (Subsystems.cpp) "scenevisible" and "parent" after the model's keys;
  // "parent" must be a plain folder name, else the key fails with code 300.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The directory the model was read from (Path and ParentName) when read
  // from a folder of its own.
  std::string GetFullPath() override;
  // Reads the external model directory aParent (a plain folder name); the
  // reading itself is the handler ReadExternalModel.
  virtual bool ReadFromParent(const std::string& aParent);
  // ---- external sub-model folders (Subsystems.cpp)
  // The folder holding the directory ParentName: the top model's directory,
  // else the first library folder (sample folder first) holding it, else
  // the folder part of the model's own full path.
  std::string GetParentPath();
  // Writes the model to ParentPath/ParentName/input.dat through a temporary
  // file; false (error 209 shown) with the old file untouched when it
  // cannot be written. Deletes that directory's compiled equations.
  bool SaveToParent();
  // ---- end external sub-model folders

  bool SceneVisible = false;
  std::string ParentPath;
  std::string ParentName;
};

// A two-dimensional ballast layer.
class TBallast : public TMBSSubsystem {
  ZQ_RW_CLASS(TBallast, TMBSSubsystem)
 public:
  explicit TBallast(TObject* Owner = nullptr) : TMBSSubsystem(Owner) {}
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList&, const std::string&, TObject*) override {}
  bool GetDllComplete() override { return true; }

  int32_t Dimension = 2;
};

// True for a folder name that stays inside the folder it is looked up in:
// not empty, not "." or "..", without separators, drive colons or control
// characters.
bool IsPlainFolderName(const std::string& Name);

// ---- sub-model library folders (Subsystems.cpp)
// Folders searched for external sub-models after the model's own folders;
// a folder the user picks while searching is appended.
extern std::vector<std::string> SubsystemLibraryPaths;
// The folder of the sample sub-models, searched before the library folders.
extern std::string SampleSubsystemsFolder;
// ---- end sub-model library folders

// Reads the model directory Folder/Name into Model in place of the search of
// ReadFromParent; the program leaves it empty: a seam for tests.
extern std::function<bool(TMBSSubsystem& Model, const std::string& Folder, const std::string& Name)> ReadExternalModel;
// The class of the bearing sub-model, set when its unit starts.
extern const base::TReadWriteElementClass* BearingClass;

// The element that places a model object inside its owner.
class TSubsystem : public TBasicElement {
  ZQ_RW_CLASS(TSubsystem, TBasicElement)
 public:
  // Named uniquely in its list, copyable, and saved on its own as an "sbs"
  // component file.
  explicit TSubsystem(TObject* Owner) : TBasicElement(Owner) {
    UniqueName = true;
    CanCopy = true;
    BasicElementType = numerics::etSubsystem;
    ComponentFileExt = "sbs";
  }
  ~TSubsystem() override;

  TZQCustomObject* SubSystem() const { return fSubSystem; }
  // Tells the look-ups; prefer it to writing the fields. A multibody
  // sub-model learns its element.
  void SetSubSystem(TZQCustomObject* Value);
  // A new kind: the sub-model is replaced by a new, empty one of the kind's
  // class (owned by the element); the same kind with a sub-model changes
  // nothing.
  void SetSubsType(TSubsystemType Value);
  TSubsystemType SubsType() const { return fSubsType; }
  int32_t GetSubsTypeIndex() const { return int32_t(fSubsType); }
  // The class of the kind's sub-model; null for ssNoType and for kinds
  // whose class is not part of the program.
  const base::TReadWriteElementClass* GetSubsClass() const;
  void GetSimulationRefreshList(TStringList&) override {}

  // ---- placement of the sub-model (Subsystems.cpp); empty or 0 without a
  // multibody sub-model. Index1 1..2, Index2 and i 1..3.
  std::string GetSubsPosition(int Index1, int Index2) const;
  void SetSubsPosition(int Index1, int Index2, const std::string& Value);
  int32_t GetSubsAngleIndices(int i) const;
  void SetSubsAngleIndices(int i, int32_t Value);
  double GetSubsAngles(int i) const;
  void SetSubsAngles(int i, double Value);
  std::string GetSubsIdentifier() const;
  void SetSubsIdentifier(const std::string& Value);

  // ---- element
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // Kind, name, placement and handle, not the sub-model's contents.
  void ElAssignBase(TSubsystem* Source, bool KeepHandle);
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The element itself; an ANCF body's sub-model is scanned too, so that
  // identifier renames reach its parameter set.
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // "type" creates the sub-model; other keys go to it.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The "with subs" record: header, placement line, "ident", then "parent"
  // for an external sub-model or the sub-model's own records.
  void Save(TStringList& Lines) override;
  // ---- sub-model records (Subsystems.cpp)
  // The element's keys, then the embedded sub-model's records up to its
  // "with end;", then the element's keys once more.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // ---- end sub-model records

  TZQCustomObject* fSubSystem = nullptr;
  TSubsystemType fSubsType = ssNoType;
  // The element frees its model with itself.
  bool OwnsSubSystem = false;
  // The element trees and name lists show the sub-model's elements.
  bool CanHaveElements = true;
};

// The model object that holds an element (its owner), null when none.
TZQMBSObject* ElementModelObject(const TObject* Element);

// The class that "with cadgear;" records (the gear sketches of a model made
// from a CAD assembly) are read into: the CAD conversion's gear sketch once
// the CAD unit has started, none until then. A multibody model created
// without it takes the tag as CadGearRecordMarker, and a read that meets
// such a record fails with the reader's code 1000 (nested element not
// created) rather than dropping the record and what follows it.
extern const base::TReadWriteElementClass* CadGearRecordClass;
inline constexpr int CadGearRecordMarker = 300;

// Start-up: the built-in expression functions find elements, their indices
// and body inertia through the model objects.
void InstallFunctionServices();
void RemoveFunctionServices();

}  // namespace zq::model
