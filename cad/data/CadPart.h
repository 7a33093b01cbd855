#pragma once
// A part of the host assembly as the CAD text gives it ("with part;"):
// placement, mass data, file name, points and an inline mesh.

#include <cstdint>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "graphics/GraphicElement.h"
#include "model/bodies/Body.h"
#include "numerics/OOList.h"
#include "model/elements/BasicElement.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"

namespace zq::cad {

// Part file names whose graphic object has been made while reading; the CAD
// model object empties it before every read.
extern TStringList CadPartFiles;

// The owner of parts that says in which axes inline mesh vertices stand.
class ICadPartOwner {
 public:
  virtual ~ICadPartOwner() = default;
  // True when the vertices are in part axes ("scvertices=local").
  virtual bool LocalSCVertices() const = 0;
};

class TPart : public model::TBasicElement {
  ZQ_RW_CLASS(TPart, model::TBasicElement)
 public:
  explicit TPart(TObject* Owner);

  const std::string& GetPartID() const { return fPartID; }
  const std::string& PartID() const { return fPartID; }

  // The keys of a part record: "name" (made unique among the owner's parts;
  // the file name follows it), "partid", "position" (exactly 12 numbers: r,
  // then A column by column), "points", "inertia" (exactly 10 numbers),
  // "filename", "faces" and "vertices" (inline mesh blocks), "fixed",
  // "material", and "cpoints", "opoints", "vectors" (named point lists that
  // replace the part's CAD points); any other key is refused. Other counts of "position" and
  // "inertia" leave the part as it was.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "with part; name=...;", "  filename=" (only when given explicitly),
  // "  partid=", "  inertia=" (centre, mass, Ix, Iy, Iz, Ixy, Ixz, Iyz),
  // "  position=" (r, then A column by column) and "  points=" when there
  // are points; values joined by ',' with 15 significant digits.
  void Save(TStringList& Lines) override;
  // Keeps the "face" and "edge" records read inside the part.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // Reads the record (keeping the reader for the inline mesh blocks), then
  // makes the part's graphic object: the file name becomes the name when
  // empty; the first part of a file (CadPartFiles) reads its pending
  // graphic text as a graphic object of its model, hands its faces and
  // edges to the object's first element when that is an ASC mesh (front
  // side only, no automatic edges when edges came; vertices turned into
  // part axes unless the owner says they are local already) and appends the
  // object to the model's graphic objects. A later part of the same file
  // makes none. Returns the read's result.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;

  // Replaces List by the points of the value (names included).
  void ReadCadPoints(const std::string& Value, int32_t& Err, const TClass* PointClass, numerics::TOOList& List);

  // Turns the centre of mass and the inertia tensor from part axes into
  // assembly axes: c := r + A c, J := A J Aᵀ; the mass stays.
  void ConvertInertiatoGlobal();

  std::string fPartID = "none";  // UTF-8
  base::TReadUtil* lReadPtr = nullptr;
  TObject* Parent = nullptr;
  std::string FileName;
  int32_t goIndex = -1;
  numerics::TVector3 CenterOFMass = numerics::TVector3(0.0);
  double mass = 0;
  double Ix = 0, Iy = 0, Iz = 0, Ixy = 0, Ixz = 0, Iyz = 0;
  bool Fixed = false;
  numerics::TMatrix3 A1l = numerics::TMatrix3(1.0);  // identity
  numerics::TVector3 r1l = numerics::TVector3(0.0);
  double Volume = 0;
  std::vector<numerics::TVector3> Points;
  int32_t Tag = 0;
  bool GEShift = false;  // the file name was given explicitly
  std::vector<numerics::TVector3> Vertices;
  // The exact faces and edges of the part's mesh (owned until the mesh
  // element of the part's graphic object takes them).
  numerics::TOOListOf<graphics::TFace> Faces;
  numerics::TOOListOf<graphics::T3DCurve> Edges;
  // CAD points, oriented points and vectors, with the part as parent.
  numerics::TOOListOf<model::TZQ3DPoint> FCadPoints;
  numerics::TOOListOf<model::TZQ3dOrientedPoint> FCadOrientedPoints;
  numerics::TOOListOf<model::TZQ3dVector> FCadVectorPoints;
  // The graphic text of an inline mesh, read as the part's graphic object
  // when the record ends; empty without one.
  TStringList PendingGraphicText;
};

}  // namespace zq::cad
