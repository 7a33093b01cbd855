#pragma once
// The convex pieces of a body's contact shape: the primitive base, the
// polyhedron built from a graphic element's display mesh and the box built
// from a bar, with their clipping and nearest-face queries, their shells,
// and the division of a non-convex polyhedron into convex pieces.
//
// A built polyhedron holds every edge once (an edge shared by two faces is
// one object, Face1 the first face that holds it, Face2 the next), merges
// points closer than 1e-8 into one vertex, and its face normals point away
// from the centroid of its vertices.

#include <span>
#include <utility>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/contact/polyhedral/ContactPositions.h"
#include "sim/contact/polyhedral/ContactShells.h"
#include "sim/contact/polyhedral/ContactTopology.h"

namespace zq::graphics {
class TGraphicElement;
}
namespace zq::model {
class TContFrc;
}

namespace zq::sim::polyhedral {

class TCustomContactPrimitives;

enum TContactPrimitiveType : int { ptUnknown = 0, ptPolyhedron = 1, ptSphere = 2, ptZSurface = 3 };

class TCustomContactPrimitive : public TSurroundedObject {
  ZQ_CLASS(TCustomContactPrimitive, TSurroundedObject)
 public:
  explicit TCustomContactPrimitive(graphics::TGraphicElement* aGE = nullptr);

  // Clips another primitive's edges to this one; here only whether the
  // primitive is three-dimensional.
  virtual bool ClipEdges(const TEdges& aEdges, TEdges& aClippedEdges, bool aTestOnly);
  // Position := the element's placement (its first shift, rotation and
  // second shift, evaluated in its model's identifiers).
  virtual void InitPosition();
  virtual void InitGeometry() = 0;
  virtual void InitGeometry2() = 0;
  virtual void AddVerticesToBodyZSurfaceForce(model::TContFrc* aContactForce) {}
  virtual bool IsConvex() { return true; }
  virtual void UpdateNowForNearContact() = 0;
  // The centre of shell 0 in the global frame.
  virtual numerics::TVector3 GetSphereCenterCS0();

  int Dimension() const { return fDimension; }
  TContactPrimitiveType ContactType() const { return fType; }
  graphics::TGraphicElement* GE() const { return fGE; }

  TBodyPosition* BodyPosition = nullptr;  // the set's, not owned
  bool fNeedUpdateNearContact = true;
  // The primitive's own step; its parent is the enclosing graphic object's.
  TShiftRotateShift Position;
  TCustomContactPrimitives* Owner = nullptr;

 protected:
  int fDimension = -1;
  graphics::TGraphicElement* fGE = nullptr;
  TContactPrimitiveType fType = ptUnknown;
};

class TContactPolyhedron : public TCustomContactPrimitive {
  ZQ_CLASS(TContactPolyhedron, TCustomContactPrimitive)
 public:
  explicit TContactPolyhedron(graphics::TGraphicElement* aGE = nullptr);
  ~TContactPolyhedron() override;

  // ---- building
  // From the element's display mesh (polygons, ellipsoids, cylinders and
  // ASC meshes; other kinds build nothing): the mesh vertices times the
  // model's object size; planar faces as they are, non-planar
  // quadrilaterals as two triangles, other non-planar faces left out.
  void InitGeometry() override;
  // Adjacent edges and the faces of every edge.
  void InitGeometry2() override;
  // Replaces the geometry by the faces given as 0-based indices into
  // Points, exactly as the face-by-face searches of GetVertexIndex and
  // GetEdgeIndex would build it, but with a point hash and an edge map, so
  // that a large mesh builds in near-linear time.
  void BuildFromFaces(const std::vector<numerics::TVector3>& Points, const std::vector<std::vector<int>>& Faces);
  void FreeVerticesEdgesFaces();

  // ---- shells and frames
  void InitShells() override;
  void GetGabarites(numerics::TVector3& aMin, numerics::TVector3& aMax) override;
  // The largest distance from shell 0's centre to a vertex; -1e6 without
  // vertices.
  double GetBoundingRadius() override;
  void InitNormals();
  void InitVertexBisectrix();
  void InitPointsInBodySC();
  void UpdateNowForNearContact() override;
  bool IsBox() const;

  // ---- queries of the contact phases (global frame, after the near update)
  bool ClipEdges(const TEdges& aEdges, TEdges& aClippedEdges, bool aTestOnly) override;
  TCustomFace* GetNearestFace(const numerics::TVector3& aPoint0, const numerics::TVector3& aExternalNormalBisectrix0);
  void AddVerticesToBodyZSurfaceForce(model::TContFrc* aContactForce) override;

  // ---- look-ups (linear searches)
  // The first vertex closer than 1e-8 to aPoint; -1 when none.
  int GetVertexIndex(const numerics::TVector3& aPoint) const;
  int GetVertexIndex(const TCustomVertex* aVertex) const;
  // The first edge joining the two vertices in either order; -1 when none.
  int GetEdgeIndex(const TCustomVertex* aVertex1, const TCustomVertex* aVertex2) const;
  int GetEdgeIndex(const TCustomEdge* aEdge) const;

  // ---- topology edits (convex decomposition)
  TCustomVertex* AddNewVertex(const numerics::TVector3& aPoint, bool& aNewVertexCreated);
  TCustomEdge* AddNewEdge(const numerics::TVector3& aPoint1, const numerics::TVector3& aPoint2);
  TCustomEdge* AddNewEdge(TCustomVertex* aVertex1, TCustomVertex* aVertex2);
  TCustomEdge* CreateEdge(TCustomVertex* aVertex1, TCustomVertex* aVertex2);
  void AddVertex(TCustomVertex* aVertex) { Vertices.push_back(aVertex); }
  void AddEdge(TCustomEdge* aEdge) { Edges.push_back(aEdge); }
  void AddFace(TCustomFace* aFace) { Faces.push_back(aFace); }
  TCustomFace* AddNewFaceLike(const TCustomFace& aFace);
  TCustomFace* AddFaceByEdgeTagsIfAny(const TCustomFace& aFace);
  void SetContinuousNumberingForEdges();
  TCustomEdge* GetEdgeByTag(int aTag) const;
  void DeleteFace(int aFaceIndex);
  void DeleteEdge(TCustomEdge* aEdge);
  void DeleteVertex(TCustomVertex* aVertex);
  bool HasReferencesTo(const TCustomEdge* aEdge) const;
  bool HasReferencesTo(const TCustomVertex* aVertex) const;
  bool HasVertex(const numerics::TVector3& aPoint) const;
  TCustomFace* GetAnyAdjacentFace(const TCustomFace* aFace) const;

  // ---- convexity and decomposition
  // Cached: no face finds a vertex on the wrong side of its plane.
  bool IsConvex() override;
  // Every edge has two faces (edges are linked to their faces first).
  bool CheckClosure();
  bool CheckConnectivity();
  // Tags the faces by connected part; the number of parts (0 without faces).
  int MarkComponents();
  // The first active, non-convex piece; null when none.
  TContactPolyhedron* GetNonConvexSubPolyhedron();
  // Cuts the polyhedron by its own face planes until every active piece in
  // SubPolyhedrons is convex; the polyhedron itself becomes inactive.
  void DivideIntoConvexPolyhedrons();

  bool Active() const { return fActive; }
  void SetActive(bool Value) { fActive = Value; }
  numerics::TOOListOf<TContactPolyhedron>& SubPolyhedrons() { return fSubPolyhedrons; }

  TVertices Vertices;
  TEdges Edges;
  TFaces Faces;

 protected:
  bool fActive = true;
  bool fConvex = false, fConvexCalculated = false;
  numerics::TOOListOf<TContactPolyhedron> fSubPolyhedrons;
  // The vertex list and the places in it of every edge's ends as the last
  // build made them, for InitGeometry2 while the lists are still those.
  std::vector<TCustomVertex*> fBuiltVertices;
  std::vector<std::pair<int, int>> fBuiltEnds;

 private:
  numerics::TVector3 SphereCenter() const;
  // The build of BuildFromFaces, face f's corners being
  // Corners[Starts[f] .. Starts[f + 1]).
  void BuildFromCorners(std::span<const numerics::TVector3> Points, std::span<const int> Starts,
                        std::span<const int> Corners);
  // Links every edge to the faces that hold it (Face1 first, Face2 next).
  void LinkEdgesToFaces();
  // The same for edges whose faces are already cleared.
  void LinkClearedEdgesToFaces();
  // Steps of the decomposition.
  TCustomFace* FindCuttingFace();
  void SplitAtCuttingFace(numerics::TOOListOf<TContactPolyhedron>& L);
  void SplitCutFaces();
  void RemoveZeroFaces();
  void CloseHoles();
  bool CloseHole();
  void SplitIntoComponents(int k);
  TCustomFace* AddFaceOfVertices(const TVertices& aVertices);
};

// A box from a bar's three sizes, in the element's own frame, z from 0 to c.
class TContactBox : public TContactPolyhedron {
  ZQ_CLASS(TContactBox, TContactPolyhedron)
 public:
  using TContactPolyhedron::TContactPolyhedron;
  void InitGeometry() override;
};

}  // namespace zq::sim::polyhedral
