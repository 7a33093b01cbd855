#pragma once
// The search structure of a graphic object whose polygon faces serve as a
// Z-surface for contacts (a terrain, a rail head, any mesh under which
// points must not sink): a tree of rectangular cells in the XY plane of the
// object's own frame (the frame of its elements' meshes, z the height).
// Every leaf lists the (graphic element, face) pairs whose projection falls
// into it, and every cell knows the highest z of the faces below it, so
// that penetration, height and slope queries touch one cell per level and
// the faces of one leaf only.
//
// The root over the object's XY box is split into 25 x 25 cells; a cell of
// more than 4 pairs, wider and deeper than 0.01, is split into
// pairs div 4 parts per axis (4 to 50), unless it keeps more than 90 % of
// its parent's pairs.
//
// Binary form of one tree (no header; the model's zsurface.dat holds the
// trees of its polyhedral Z-surfaces back to back), every number a 32-bit
// signed little-endian integer, a cell being:
//   N (pairs of a leaf, 0 for a split cell), N element indices, N face
//   indices (both only when N > 0), n (sub-cells per axis, 0 for a leaf),
//   then the n x n sub-cells, i (along x) outer, k (along y) inner.
// Rectangles and heights are not stored: the reader rebuilds them from the
// object's XY box.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stream.h"

namespace zq::graphics {

class TGraphicObject;
class TContNonRegularZSurfaceData;
struct DpolyRec;

// One rectangle of the XY plane.
class TContNRZSCell : public TObject {
 public:
  TContNRZSCell(TContNonRegularZSurfaceData* aOwner, TContNRZSCell* aParent, double aXMin, double aXMax,
                double aYMin, double aYMax);
  ~TContNRZSCell() override;
  TContNRZSCell(const TContNRZSCell&) = delete;
  TContNRZSCell& operator=(const TContNRZSCell&) = delete;

  // Fills the cell, or splits it (the root: into 25 x 25 with progress).
  void Init();

  TContNRZSCell* Parent() const { return fParent; }
  TContNonRegularZSurfaceData* Owner() const { return fOwner; }
  double XMin() const { return fXMin; }
  double XMax() const { return fXMax; }
  double YMin() const { return fYMin; }
  double YMax() const { return fYMax; }
  double XStep() const { return fXStep; }
  double YStep() const { return fYStep; }
  double DeltaX() const { return fDeltaX; }
  double DeltaY() const { return fDeltaY; }
  double MaximumZ() const { return fMaximumZ; }
  // The number of live cells when this one was created.
  int32_t Tag() const { return fTag; }
  // Sub-cells per axis; writing it drops the sub-cells, makes n x n empty
  // slots and, for n > 0, sets the steps.
  int32_t SubCellCount() const { return fN; }
  void SetSubCellCount(int32_t n);
  bool UsesSubCells() const { return fN > 0; }
  int32_t FaceCount() const { return int32_t(fGEIndices.size()); }
  // 0 for the root and its sub-cells, one more per further level.
  int Level() const;
  // Sub-cell [i][k] (i along x, k along y, from 0); null outside.
  TContNRZSCell* GetCell(int i, int k) const;
  const std::vector<int32_t>& GEIndices() const { return fGEIndices; }
  const std::vector<int32_t>& FaceIndices() const { return fFaceIndices; }
  // The face of pair Index (faces counted from 1 in the element's mesh);
  // null when the pair names no existing face.
  const DpolyRec* GetFace(int Index) const;

  // The leaf that holds (x, y), with a margin of 0.08 around this cell;
  // null outside.
  const TContNRZSCell* FindCell(double x, double y) const;

  bool GetPenetration(const numerics::TVector3& aPoint, double& aPenetration, numerics::TVector3& aNormal,
                      bool aNeedDetermineContactMaterial, std::string& aContactMaterial,
                      double aMaximumZGap) const;
  void GetZandGradientByXY(double aX, double aY, double& aZ, double& adZdX, double& adZdY) const;
  double GetZByXY(const numerics::TVector3& aPoint) const;
  double GetZByXY(const numerics::TVector3& aPoint, std::string& aContactMaterial) const;

  // Steps of the construction.
  // n x n sub-cells, each built at once; Progress (when given) is told the
  // number of sub-cells made so far.
  void Subdivide(int32_t n, const std::function<void(int)>& aCallBack = {});
  void CollectFaces();
  void CalcMaximumZ();
  void ClearFaceIndices();

  // This cell and its sub-cells in the binary form, appended to Bytes.
  void SaveRegularZToBytes(std::string& Bytes) const;

 private:
  friend class TContNonRegularZSurfaceData;
  friend class TNRZSReader;
  TContNRZSCell* MakeSubCell(int i, int k);

  TContNRZSCell* fParent;
  std::vector<std::unique_ptr<TContNRZSCell>> fCells;  // [i * n + k]
  int32_t fN = 0;
  double fXStep = 0, fYStep = 0;
  double fXMin, fXMax, fYMin, fYMax;
  double fDeltaX, fDeltaY;
  TContNonRegularZSurfaceData* fOwner;
  int32_t fTag;
  double fMaximumZ = 1e10;
  std::vector<int32_t> fGEIndices;
  std::vector<int32_t> fFaceIndices;
};

// The cell tree of one graphic object (which owns it).
class TContNonRegularZSurfaceData : public TObject {
 public:
  explicit TContNonRegularZSurfaceData(TGraphicObject* aOwner);
  ~TContNonRegularZSurfaceData() override;
  TContNonRegularZSurfaceData(const TContNonRegularZSurfaceData&) = delete;
  TContNonRegularZSurfaceData& operator=(const TContNonRegularZSurfaceData&) = delete;

  // Builds the tree over the owner's XY box (prepares its meshes first) and
  // clears the owner's NeedRecalcZSurfaces. Nothing without an owner; an
  // owner without any element box gets no tree.
  void Init();
  // Destroys the tree.
  void Clear();

  bool Calculated() const { return fCalculated; }
  void SetCalculated(bool Value) { fCalculated = Value; }
  TGraphicObject* Owner() const { return fOwner; }
  void SetOwner(TGraphicObject* Value) { fOwner = Value; }
  TContNRZSCell* Root() const { return fRoot.get(); }
  // A reference kept for other users; nothing in the tree uses it.
  TObject* CurrentCaterpillar = nullptr;

  // How deep aPoint lies under the surface (negative below it, as the
  // faces report it) and the face normal there; true when it touches a
  // face. Points not below the cell's highest face plus aMaximumZGap are
  // rejected at once. Without a tree: false, 1e10, zero normal.
  bool GetPenetration(const numerics::TVector3& aPoint, double& aPenetration, numerics::TVector3& aNormal,
                      bool aNeedDetermineContactMaterial, std::string& aContactMaterial,
                      double aMaximumZGap) const;
  // The height of the highest face above (aX, aY) and its slope; -1e10 and
  // zero slope where there is none.
  void GetZandGradientByXY(double aX, double aY, double& aZ, double& adZdX, double& adZdY) const;
  // The height of the highest face above (x, y); 0 where there is none.
  double GetZByXY(const numerics::TVector3& aPoint) const;
  // The same, with the contact material of the winning face's element.
  double GetZByXY(const numerics::TVector3& aPoint, std::string& aContactMaterial) const;

  // The tree at the stream's position; nothing without a tree.
  void SaveRegularZToFile(TStream& aDataFile) const;
  // Reads one tree at the stream's position into a new root over the
  // owner's XY box. True when the tree was read whole and its pairs name
  // existing faces of the owner; then it replaces the old tree, the meshes
  // are prepared and NeedRecalcZSurfaces is cleared. On any failure
  // (truncated or malformed data, pairs that do not fit) false, with the
  // tree, the meshes and the flag as they were. Without an owner, or when
  // the owner has no element box (such an object writes no tree), true and
  // nothing is read.
  bool LoadRegularZFromFile(TStream& aDataFile);
  // The named file, created or opened for reading; false when it cannot be.
  bool SaveRegularZToFile(const std::string& AFileName) const;
  bool LoadRegularZFromFile(const std::string& AFileName);

  // The box of the owner's element meshes in its own frame; false without
  // any.
  bool GetOwnerBox(double& aXMin, double& aYMin, double& aXMax, double& aYMax) const;

 private:
  friend class TContNRZSCell;
  // The faces' XY boxes while a tree is built (a quick test before the
  // exact one); null otherwise.
  struct TBuildData;
  std::unique_ptr<TBuildData> fBuild;
  bool fCalculated = false;
  TGraphicObject* fOwner;
  std::unique_ptr<TContNRZSCell> fRoot;
};

// Process-wide counts: cells alive, and sub-cells created by the last load.
int32_t NRZSLiveCellCount();
int32_t NRZSLoadedCellCount();

// The deepest level a loaded tree may have and the most sub-cells per axis
// it may use (what the builder never exceeds).
inline constexpr int NRZSMaxLoadLevel = 200;
inline constexpr int32_t NRZSMaxSubCells = 50;

}  // namespace zq::graphics
