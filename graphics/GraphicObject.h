#pragma once
// The graphic object: a named list of graphic elements with a symbolic
// placement. It is the picture of a body, of a two-body element or of the
// scene, and the geometry from which a body's mass properties, contact
// surface and overall size are taken.
//
// A point r in the object's frame lies at goPosition + A r in the frame that
// holds the object (a body's frame for a body picture), A being the
// placement's orientation. Model objects keep their graphic objects in one
// list; elements refer to them by 0-based index (-1 none), and an element of
// kind GO includes another object of the same list by index. Included objects
// come before the objects that include them.
//
// The owner model's list is reached through the hooks below, which the model
// object installs; without them an object knows no other objects (GO-kind
// elements then add nothing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "model/elements/ParameterLists.h"
#include "model/object/ModelGraphicObject.h"
#include "model/elements/SymbolicPosition.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"

namespace zq::model {
class TGrObList;
}

namespace zq::graphics {

class TGraphicObject;
class TContNonRegularZSurfaceData;

// The owner model's graphic object at a 0-based index; null outside the
// list or when the list holds something else.
extern std::function<TGraphicObject*(model::TZQCustomObject* Owner, int32_t Index)> OwnerGraphicObjectAt;
// Called by a destroyed object that had an index in its owner's list: the
// owner renumbers every reference to graphic objects. Left empty in the
// program on purpose: whoever takes an object out of a model (the editor's
// delete, its undo) tells the model (OnDestroyGO) itself, and a model that
// frees its lists must not renumber what it is freeing; a call from here
// as well would renumber twice. Tests watch the destructor through it.
extern std::function<void(model::TZQCustomObject* Owner, int32_t Index)> OwnerDestroyGO;
// Whether the main model of the owner generates its equations symbolically
// (true when unset); Verify reports Z-parametric elements of a model that
// does not.
extern std::function<bool(model::TZQCustomObject* Owner)> OwnerIsSymbolic;
// (graphics/GraphicHooks.h lists these hooks by name.)

// Sets the model's picture-inertia hook (bodies compute their inertia from
// their graphic object through it).
void InstallGraphicObjectHooks();
// The same, with the model objects' graphic object lists as the owners'
// lists and "with go;" records read into TGraphicObject (program start-up).
void InstallModelGraphicObjects();

// The element list of a graphic object. An element that joins it (added,
// read, copied) learns the object that holds it, so that it finds the object
// even when no model list holds that object; an element taken out of it
// forgets the object again.
class TGEList : public numerics::TOOListOf<TGraphicElement> {
 public:
  explicit TGEList(TGraphicObject* Holder) : fHolder(Holder) {}

 protected:
  void Notify(TObject* Item, TListNotification Action) override;

 private:
  TGraphicObject* fHolder;
};

enum TContactManifoldKind : int { cmkPolyhedron = 0, cmkZSurface = 1 };

class TGraphicObject : public model::TModelGraphicObject {
  ZQ_RW_CLASS(TGraphicObject, model::TModelGraphicObject)
 public:
  explicit TGraphicObject(TObject* Owner = nullptr);
  ~TGraphicObject() override;

  // ---- placement and expressions
  numerics::TVector3 GetgoPosition() const { return sPosition->Position(); }
  numerics::TMatrix3 GetgoOrientation() const { return sPosition->Orientation(); }
  int goAxesCount() const;
  std::string goLength() const { return fGOLength; }
  void SetgoLength(const std::string& Text);
  std::string StretchTop() const { return fStretchTop; }
  void SetStretchTop(const std::string& Text);
  std::string StretchBottom() const { return fStretchBottom; }
  void SetStretchBottom(const std::string& Text);
  bool Wired() const { return FWired; }
  void SetWired(bool Value);
  void SetGOLineWidth(int32_t Value);
  void SetDepthTest(bool Value);
  // Marks every element modified so its mesh is rebuilt at the next refresh.
  void SetForcedModified() override;
  // Some element has a density above 0.
  bool CanAutoCalcInertia() const;

  // ---- elements
  int32_t GECount() const override { return GEList.Count(); }
  TGraphicElement* GetGE(int32_t Index) const override {
    return Index >= 0 && Index < GEList.Count() ? GEList[Index] : nullptr;
  }
  // The included object of a GO-kind element (null for other kinds, for -1
  // and without the owner's list).
  TGraphicObject* IncludedObject(const TGraphicElement& E) const;
  bool ASCObjectsExist() const;
  bool ASCObjectsExist() override { return static_cast<const TGraphicObject*>(this)->ASCObjectsExist(); }
  bool CanBeShapeOfPlate() const;
  // The binary mesh records of the ASC elements, in element order (the
  // model's side file holds those of all objects back to back).
  void SaveGEofASCTypeToBinaryFile(TStream& Stream) override;
  void LoadGEofASCTypeFromBinaryFile(TStream& Stream) override;
  // The binary mesh data of each ASC element from the element at the same
  // position of aSource.
  void AssignDataBeyondTextFile(const TGraphicObject& aSource);
  void InitTextures() override;
  // The Z-surface data of every element.
  void InitNRZSData() override;
  // Some body of the owner model has this object as its contact surface of
  // kind Z-surface, or the owner model lists it among the graphic objects
  // that contacts use as polyhedral Z-surfaces.
  bool IsUsedAsZSurface() const;

  // ---- cell tree of the faces (polyhedral Z-surface)
  TContNonRegularZSurfaceData* ContNonRegularZSurfaceData() const { return fContNonRegularZSurfaceData.get(); }
  bool NeedRecalcZSurfaces() const override { return fNeedRecalcZSurfaces; }
  void SetNeedRecalcZSurfaces(bool Value) override { fNeedRecalcZSurfaces = Value; }
  // Builds the cell tree (and clears NeedRecalcZSurfaces).
  void CalculateRegularZSurfaceData() override;
  // Writes the cell tree; a tree still to be computed is built first, so
  // that every object with faces writes the tree its reader expects.
  void SaveRegularZSurfaceToFile(TStream& Stream) override;
  // Reads the cell tree; false (tree kept) when the bytes hold no whole
  // tree that fits the faces.
  bool ReadRegularZSurfaceFromFile(TStream& Stream) override;
  // What changed with the owner's modified identifiers: the placement when
  // it uses one of them.
  enum TGOModification : int { gomGOPosition = 0, gomGEPosition = 1, gomGE = 2 };
  using TGOModifications = TSet<TGOModification>;
  TGOModifications goModification() const;

  // ---- record
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void OnStartRead(base::TReadUtil& Reader) override;
  void Save(TStringList& Lines) override;
  // Save; TextASC writes ASC meshes into the text as well.
  void SaveEx(TStringList& Lines, bool TextASC);
  // A file of the "with go;" form (leading empty and '$' lines skipped), or
  // of the older line form (see OldGraphicText.h), of which the elements of
  // the first object are taken (name and placement are not); false for a
  // missing file, and for an older text that fails or holds no object (the
  // object is then left without elements).
  bool ReadFromFile(const std::string& DirPath) override;

  // ---- element
  void SetElOwner(model::TZQCustomObject* Value) override;
  void ElAssign(model::TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Profiled elements that follow the curve forget it (CurvePictures.cpp).
  void OnDeleteCurve(TObject* Curve) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // Evaluates the expressions, turns legacy rotations into the current
  // order once, refreshes the placement and rebuilds every element's mesh (a
  // failing element does not stop the others).
  void Refresh() override;
  void RefreshPosition() { sPosition->Refresh(); }

  // ---- geometry and mass
  // Mass, centre of mass in the parent frame and inertia tensor about the
  // parent origin in parent axes (I = sum m(|r|^2 E - r r^T)).
  void CalcInertia(double& Mass, numerics::TVector3& Rc, numerics::TMatrix3& Inert) const;
  // The first half axis (with the owner's identifiers) and the placed
  // centre of the last ellipsoid element; false without one.
  bool GetSphere(double& Radius, numerics::TVector3& Center) const;
  // MinGab := (1e300 ...), MaxGab := (-1e300 ...), then every element widens
  // them (mesh units, object axes).
  void CalcGabarites(numerics::TVector3& MinGab, numerics::TVector3& MaxGab) const;
  // The box of all element vertices in the parent frame; false without any.
  bool GetGabarites(double& aMinX, double& aMinY, double& aMinZ, double& aMaxX, double& aMaxY, double& aMaxZ) const;
  double GabariteSize() const;
  double GetGabariteSize() const { return GabariteSize(); }
  // What the model object asks of its pictures: the box widened by every
  // element (false when none has vertices) and the overall size.
  bool WidenGabarites(numerics::TVector3& MinGab, numerics::TVector3& MaxGab) override;
  double GetGabariteSize() override { return GabariteSize(); }
  // Element vertices, hidden elements of 100 and more vertices left out;
  // GO-kind elements count the vertices of their included objects.
  int VertexCount() const;
  // Vertex Index (1-based over the walk) in the parent frame; zero beyond.
  numerics::TVector3 GetVertex(int Index) const;

  // The nearest element point to Point (parent frame), in the parent frame;
  // the image of (1e20, 1e20, 1e20) when no element reports one.
  numerics::TVector3 GetNearestPoint(const numerics::TVector3& Point) const;
  // The elements' key points placed in the parent frame, appended to
  // aPoints as x, y, z triples; their number.
  int GetKeyPoints(std::vector<double>& aPoints) const;
  // Every vertex v of every ASC element becomes A v + r; the meshes are
  // rebuilt.
  void ApplyTransformationToASC(const numerics::TVector3& r, const numerics::TMatrix3& A);
  // Copies of the elements placed in the frame that holds this object, GO-
  // kind elements replaced by the copies of their included objects.
  std::vector<std::unique_ptr<TGraphicElement>> GetCopyIncuded() const;

  // ---- references
  // After object Index left the list: references to it become -1, those
  // above it drop by one.
  void RemoveGOReference(int32_t Index) override;
  void RestoreGoGe(int32_t Index, int32_t lIndex) override;
  // For each element (position i) including object Index: its undo code
  // (model::GOConnectionCode of the handle and i).
  void GetGOReferenceHandle(int32_t Index, std::vector<int64_t>& hArray) const override;
  bool GetIncludedGO(int32_t e, int32_t& Index) const override;
  // "with go; name=<full name in its top model>;", then per element "with
  // ge; type=Polygon;" and the element's mesh as polygon text.
  void SaveGOVertex(TStringList& Lines) override;
  // ASC elements copy the mesh of the source's element at the same index
  // (as far as both have elements).
  void AssignDataBeyondTextFile(const model::TModelGraphicObject& Source) override;
  void SetIncludedGO(int32_t e, int32_t Index) override;
  // Every GO-kind element whose reference is at or above IndexInList: -1.
  void CutForwardReferences();
  // Adds the objects that this one includes, directly or not, to List,
  // which stays ordered by index in the owner's list.
  void GetRecursiveList(std::vector<TGraphicObject*>& List) const;
  // This object and the objects it includes, in list order, ASC meshes in
  // the text; references written as positions within that group.
  void SaveRecursive(TStringList& Lines);
  // The colours to every element, to the included objects instead for
  // GO-kind elements.
  void SetMaterial(uint32_t cDiffuse, uint32_t cSpecular, uint32_t cEmissive, uint32_t cAmbient,
                   int32_t cShininess, int32_t cTransparency);
  void Scan(model::TOnScanZQElem ScanProc, void* Info) override;
  void InitGOIdentList() override;
  // The folder of the owner model's data path; empty without owner.
  std::string GetDataDir() const;
  // Writes Save's lines to the file; a failed write is reported as run
  // error 47 with the file name and gives false.
  bool SaveToFile(const std::string& Filename);
  // The line of the object's full name and, for every element, a polygon
  // record with its vertices (the position side file).
  void SaveGOVertex(TStringList& List) const;

  // ---- contact surface
  // Checks the elements for use as a contact surface (see the messages
  // 1501 to 1504 and 1507). With aList, failures become lines of aList;
  // without, program messages.
  bool IsSuitableForContact(int aContactType, TStringList* aList, const std::string& aName) const;

  // ---- wheel profile
  // For a single ASC element of at least 3 vertices: writes the profile
  // continuum (".wpf") and a profiled graphic object (".img") beside
  // Filename. The object's own mesh is left as it is.
  bool SaveAsWheelProfile(const std::string& Filename) const;

  bool FWired = false;
  std::string fGOLength = "1", fStretchTop = "1", fStretchBottom = "0";
  bool fNeedRecalcZSurfaces = true;
  bool fUseContactMaterial = false;
  std::string fContactMaterial;
  double _R = 0;
  TGEList GEList{this};
  bool Visible = true;
  bool goNewPosType = true;
  std::unique_ptr<model::TSymbolicPosition> sPosition;
  bool goForBiLink = false;
  double nGoLength = 1, nStretchTop = 1, nStretchBottom = 0;
  bool IncludedInFullView = true;
  // The cell tree of the faces, created with the object.
  std::unique_ptr<TContNonRegularZSurfaceData> fContNonRegularZSurfaceData;

 private:
  bool ReadOlderLineForm(const std::string& FileName);
  // Reads a legacy rotation key ("gorot..."): the next free slot.
  void ReadLegacyRotation(const std::string& Rest, const std::string& Value, int32_t& Err);
  bool CheckContact(int aContactType, TStringList* aList, const std::string& aName, int Depth) const;
  void Report(int Message, TStringList* aList, const std::string& aName) const;
};

// The records of all graphic objects of the list, in list order, written
// to one text file; false when anything fails (nothing is reported).
bool SaveGraphicObjectsToFile(const model::TGrObList& List, const std::string& AFileName);

}  // namespace zq::graphics
