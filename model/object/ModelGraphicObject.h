#pragma once
// What a model object asks of its graphic objects (the named pictures in
// its graphic object list). The graphic object class derives from this
// base and answers for its graphic elements; the base answers as an empty
// picture.

#include <cstdint>
#include <string>
#include <vector>

#include "model/elements/ParameterLists.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Stream.h"

namespace zq::model {

class TModelGraphicObject : public TVisualElement {
  ZQ_RW_CLASS(TModelGraphicObject, TVisualElement)
 public:
  explicit TModelGraphicObject(TObject* Owner) : TVisualElement(Owner) { BasicElementType = numerics::etGO; }

  // Widens Min and Max to the bounding box of its elements; false (nothing
  // widened) when it has no element with geometry.
  virtual bool WidenGabarites(numerics::TVector3&, numerics::TVector3&) { return false; }
  // The largest overall size of its elements.
  virtual double GetGabariteSize() { return 0; }
  // Marks every element modified, so that meshes are rebuilt when drawn.
  virtual void SetForcedModified() {}
  virtual void InitTextures() {}
  // Links the identifiers that its placement and elements use.
  virtual void InitGOIdentList() {}
  // Whether one of its elements is an imported (ASC) mesh.
  virtual bool ASCObjectsExist() { return false; }
  virtual void LoadGEofASCTypeFromBinaryFile(TStream&) {}
  virtual void SaveGEofASCTypeToBinaryFile(TStream&) {}
  // An ASC element asked for its edges and they are not computed yet.
  virtual bool EdgesWanted() { return false; }
  // Computes those edges (merges coincident vertices, rebuilds meshes).
  virtual void ComputeEdges() {}
  // Its graphic elements, in order.
  virtual int32_t GECount() const { return 0; }
  virtual TBasicElement* GetGE(int32_t) const { return nullptr; }
  void GetSimulationRefreshList(TStringList&) override {}

  // ---- references to other graphic objects (elements that include one)
  // The graphic-object index that element e includes; false when element e
  // includes no graphic object (the index may be -1: a lost reference).
  virtual bool GetIncludedGO(int32_t, int32_t&) const { return false; }
  // Sets the index that element e includes (only for such elements).
  virtual void SetIncludedGO(int32_t, int32_t) {}
  // After object Index left the list: references to it become -1, those
  // above it drop by one.
  virtual void RemoveGOReference(int32_t Index);
  // Element lIndex includes object Index again.
  virtual void RestoreGoGe(int32_t Index, int32_t lIndex);
  // For each element e including object Index, the undo code of this
  // object's handle with e (GOConnectionCode).
  virtual void GetGOReferenceHandle(int32_t Index, std::vector<int64_t>& hArray) const;
  // A curve of the model is being deleted.
  virtual void OnDeleteCurve(TObject*) {}

  // ---- data beyond the model text
  // The vertex records of the position side file: a "with go;" line and a
  // polygon record per element.
  virtual void SaveGOVertex(TStringList&) {}
  // Every imported (ASC) element copies the mesh of Source's element at the
  // same position.
  virtual void AssignDataBeyondTextFile(const TModelGraphicObject&) {}
  // Every vertex v of its imported (ASC) elements becomes r + A v; the
  // changed elements rebuild their meshes.
  virtual void ApplyTransformationToASC(const numerics::TVector3&, const numerics::TMatrix3&) {}

  // ---- use as a polyhedral Z-surface (the cell tree of its faces)
  // Its Z-surface data must be recomputed before use.
  virtual bool NeedRecalcZSurfaces() const { return false; }
  virtual void SetNeedRecalcZSurfaces(bool) {}
  // Builds the cell tree of its faces.
  virtual void CalculateRegularZSurfaceData() {}
  // Prepares every element's mesh for height queries.
  virtual void InitNRZSData() {}
  // Writes its cell tree at the stream's position (the model's
  // zsurface.dat holds the trees back to back, without header).
  virtual void SaveRegularZSurfaceToFile(TStream&) {}
  // Reads its cell tree at the stream's position; false when the bytes do
  // not hold a whole tree that fits its faces (it then keeps what it had,
  // and the bytes after the failure cannot be trusted).
  virtual bool ReadRegularZSurfaceFromFile(TStream&) { return true; }

  // The CAD part file the picture was made from.
  std::string PartFileName;
  // The position in the owner model's graphic object list; -1 outside it
  // (an undo copy, an object taken out of the list).
  int32_t IndexInList = -1;
};

// The undo codes of references (64-bit, exact for every 32-bit handle):
// a body side (0 body 1, 1 body 2, 2 and 3 the automatic-detection
// reference bodies, 4 the applied force's reference body) with the element's
// handle; a graphic-object reference by an element's handle, or by element e
// of a graphic object, or (AutoInertia) by a body that computes its inertia
// from the picture.
int64_t BodyConnectionCode(int32_t Side, int32_t Handle);
void DecodeBodyConnection(int64_t Code, int32_t& Side, int32_t& Handle);
// ElementIndex GOContactSurface records a body that uses the picture as its
// contact surface.
inline constexpr int32_t GOContactSurface = -2;
int64_t GOConnectionCode(int32_t Handle, int32_t ElementIndex = -1, bool AutoInertia = false);
// ElementIndex -1 for a plain handle.
void DecodeGOConnection(int64_t Code, int32_t& Handle, int32_t& ElementIndex, bool& AutoInertia);

// The class that "with go;" records of a model object read into: the
// graphic object class once the graphics unit has started, this base until
// then.
extern const base::TReadWriteElementClass* GraphicObjectRecordClass;

}  // namespace zq::model
