#pragma once
// The export of the host's active 3D document to the CAD text: the walk of
// the model tree through the host's objects (platform/hostapi), composing
// the placement of every component, reading mass properties, points, the
// attributes that mark cams and gears, the mates, and the meshes and edge
// curves of the bodies; every item goes to the CAD text writer.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cad/CadSketches.h"
#include "graphics/GraphicElement.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/hostapi/HostApi.h"
#include "platform/rtl/StringList.h"

namespace zq::cad {

// ---- module state
// The document being exported.
extern platform::IHostDocument3D* ActiveHostDocument;
// Parts and bodies exported so far (names "Body" + number).
extern int CadBodyCounter;
// Host length units per metre of the part handled last.
extern double CadUnitFactor;
// Parts whose bodies were exported through an entity of the model tree.
extern std::vector<platform::IHostPart*> HandledBodyOwners;

// The writer hooks of the walk; ExportDocumentToCadText binds them to the
// writer before every walk. A call whose hook is empty is skipped.
struct TCadExportHooks {
  std::function<void(int, const std::string&)> Progress;
  std::function<void(const std::string&, const std::string&)> OpenAssembly;
  std::function<void(const std::string&)> CloseAssembly;
  std::function<void(const std::string&)> TextLines;
  std::function<void(const std::string&, const std::string&, const double*, TObject*, const numerics::TMatrix3&,
                     const numerics::TVector3&, const std::vector<double>&)>
      Part;
  std::function<void(const std::string&, const std::string&, const std::string&, const double*, TObject*, TObject*)>
      Mate;
  std::function<void(const std::vector<const TZQEdge*>&)> Cam;
  std::function<void(const TZQGear*)> Gear;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Progress", Progress);
    Visit("OpenAssembly", OpenAssembly);
    Visit("CloseAssembly", CloseAssembly);
    Visit("TextLines", TextLines);
    Visit("Part", Part);
    Visit("Mate", Mate);
    Visit("Cam", Cam);
    Visit("Gear", Gear);
  }
};
extern TCadExportHooks CadExportHooks;

// The whole text of the active document in CadTextLines (which it returns).
TStringList* ExportDocumentToCadText();

// The walk.
void ExportAssemblyTree();
int ExportComponentFeatures(platform::IHostFeature* Feature, const numerics::TVector3& r,
                            const numerics::TMatrix3& M, const std::string& Indent, int Depth);
int ExportSubParts(platform::IHostPart* P, numerics::TVector3 r, numerics::TMatrix3 M, const std::string& Indent);
int ExportPart(platform::IHostPart* P, platform::IHostBody* B, const numerics::TVector3& r,
               const numerics::TMatrix3& M);
void ReadHostAttributes(platform::IHostFeature* Feature);
void AddPointEntity(platform::IHostEntity* Entity);
void ExportFeatureMates(platform::IHostMateCollection* Mates);
void ExportMate(platform::IHostMate* Mate);

// The part's name: its feature's name behind the names of its owners that
// have an owner themselves, joined by '.' (the top assembly's name never).
std::string HostFullName(platform::IHostPart* P);
// M (axes as columns) and r of a placement; identity and 0 without one.
void PlacementToMatrix(platform::IHostPlacement* Placement, numerics::TMatrix3& M, numerics::TVector3& r);
// The placement of the part in the top assembly (host units).
void GlobalPlacement(platform::IHostPart* P, numerics::TMatrix3& M, numerics::TVector3& r);
// 100, 1000, 10 or 1 by the part's unit code.
double PartUnitsPerMetre(platform::IHostPart* P);
// Moves a direction, a point and a name from part S to part T of a
// pattern (PatternTransform).
void TransformBetweenParts(TObject* S, TObject* T, numerics::TVector3& Direction, numerics::TVector3& Point,
                           std::string& Name);
// The part's file name, or its name when the file is a construction file.
std::string GetPartFileName(platform::IHostPart* P);

// ---- meshes and edge curves of a part's bodies

// Writes the material line, the merged mesh, the edge curves and the faces
// of the part's bodies (or of body B without a part) through the hooks;
// once per part file.
void ExportPartMesh(platform::IHostPart* P, platform::IHostBody* B, const numerics::TVector3& r,
                    const numerics::TMatrix3& M, TStringList& L);
// The face and its edge curves; the face becomes the current face.
void ExportFaceGeometry(platform::IHostFace* Face);
// Adds the face arrays to the merged mesh.
void MergeFaceMesh();
// True when the part file's mesh is not written yet (then recorded).
bool RegisterMeshName(const std::string& Name);
// The index of an equal curve in the curve list (Curve is then freed),
// else Curve appended.
int AddUniqueCurve(graphics::T3DCurve* Curve);

// The state of the mesh being built; tests look at it.
struct TMergedMesh {
  std::vector<numerics::TVector3> Vertices;
  std::vector<std::array<int, 3>> Triangles;
  std::vector<numerics::TVector3> FaceVertices;
  std::vector<std::array<int, 3>> FaceTriangles;
  numerics::TOOListOf<graphics::T3DCurve> Curves;
  numerics::TOOListOf<graphics::TFace> Faces;
  graphics::TFace* CurrentFace = nullptr;
  void Clear();
};
extern TMergedMesh CadMergedMesh;

}  // namespace zq::cad
