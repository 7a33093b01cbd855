#pragma once
// What a model object asks of its graphic objects (the named pictures in
// its graphic object list). The graphic object class derives from this
// base and answers for its graphic elements; the base answers as an empty
// picture.

#include <cstdint>
#include <string>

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

  // The CAD part file the picture was made from.
  std::string PartFileName;
};

// The class that "with go;" records of a model object read into: the
// graphic object class once the graphics unit has started, this base until
// then.
extern const base::TReadWriteElementClass* GraphicObjectRecordClass;

}  // namespace zq::model
