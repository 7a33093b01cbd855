/*
 * Reads a part record, saves its main values as text and builds a graphic object from its inline
 * mesh. While the base class reads the record, ReadParameter stores values and gathers mesh text
 * in PendingGraphicText, and AddClassVariable collects faces and edges; ReadClassParameters then
 * parses that text and hands the object to the model. The parts share CadPartFiles, through which
 * a file gets its object from the first part that names it. r1l and A1l place the part, taking
 * part axes to assembly axes.
 */
#include "cad/data/CadPart.h"

#include "cad/CadSketches.h"
#include "cad/data/CadInlineMesh.h"
#include "cad/data/CadText.h"
#include "graphics/GraphicObject.h"
#include "model/elements/PointListReader.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using numerics::TVector3;

namespace {
TStringList MakeCadPartFiles() {
  TStringList l;
  l.CaseSensitive = true;  // file names compare exactly
  return l;
}
}  // namespace

TStringList CadPartFiles = MakeCadPartFiles();

TPart::TPart(TObject* Owner) : model::TBasicElement(Owner) {
  BasicElementType = numerics::etPart;
  // A record word added here also needs a branch in AddClassVariable, which drops elements of
  // other classes.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("face", graphics::TFace::StaticClass());
  ClassList->Add("edge", graphics::T3DCurve::StaticClass());
}

void TPart::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* face = dynamic_cast<graphics::TFace*>(Element))
    Faces.Add(face);
  else if (auto* edge = dynamic_cast<graphics::T3DCurve*>(Element))
    Edges.Add(edge);
  else
    Element = nullptr;  // no other record belongs to a part
}

int TPart::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // ReadParameter receives just a key and a value, so the mesh blocks reach the reader through
  // this pointer. It is set for the duration of the read; without it a "faces" or "vertices" pair
  // is an error.
  lReadPtr = &Reader;
  const int result = model::TBasicElement::ReadClassParameters(Reader, S);
  lReadPtr = nullptr;
  if (FileName.empty()) FileName = base::UnquoteValue(Name());
  // A part with neither file name nor name counts as a first user and is not registered, so
  // nameless parts do not shut each other out.
  bool firstUser = FileName.empty();
  if (!firstUser && CadPartFiles.IndexOf(FileName) < 0) {
    CadPartFiles.Add(FileName);
    firstUser = true;
  }
  if (PendingGraphicText.Count() == 0) return result;
  auto* model = dynamic_cast<model::TZQCustomObject*>(OwnerPointer);
  auto pending = base::TReadUtil::CreateFromString(PendingGraphicText.Text());
  // Emptied before the exit below, so that a part which makes no object keeps no stale text.
  PendingGraphicText.Clear();
  if (!firstUser || !model) return result;
  auto go = std::make_unique<graphics::TGraphicObject>(model);
  std::string s;
  go->ReadClassParameters(*pending, s);
  go->SetName(Name());
  graphics::TGraphicElement* ge = go->GECount() > 0 ? go->GetGE(0) : nullptr;
  // Stays null unless the first element is an ASC mesh; the faces and edges then remain with the
  // part, while the object is still added to the model.
  auto* asc = ge && ge->fGrElementType == graphics::TGrElementKind::ASC ? std::get_if<graphics::IASCRec>(&ge->inpelem)
                                                                         : nullptr;
  if (asc) {
    ge->fGLVisibleSide = graphics::vsFront;
    // Faces are moved, not copied, so that each has one owner; taking index 0 until the list is
    // empty keeps their order.
    auto faces = std::make_unique<numerics::TOOListOf<graphics::TFace>>();
    while (Faces.Count() > 0) faces->Add(Faces.Extract(Faces[0]));
    ge->gFaces = std::move(faces);
    auto edges = std::make_unique<std::vector<graphics::TEdgeCurve>>();
    // The mesh gets a copy of each Curve, after which the edge records are no longer needed.
    for (int i = 0; i < Edges.Count(); ++i) edges->push_back(Edges[i]->Curve);
    Edges.Clear();
    if (!edges->empty()) asc->CanComputeEdges = false;
    ge->gEdges = std::move(edges);
    // Inverts v = r + A p: with r1l = (10,0,0) and A1l the identity, (12,0,0) becomes (2,0,0).
    // Doing this after the whole record is read lets "position" follow the vertices. An owner that
    // is no ICadPartOwner leaves them unchanged.
    const auto* owner = dynamic_cast<const ICadPartOwner*>(OwnerPointer);
    if (owner && !owner->LocalSCVertices())
      for (TVector3& v : asc->VertexArray) v = A1l.mul(v - r1l, true);
  }
  // The part keeps the index of its file's picture: later parts of the
  // same file find it there whatever other files made.
  goIndex = model->GOList.Count();
  // Follows the reading of goIndex because the count before the addition is the new object's
  // index: with 3 objects present it is 3.
  model->GOList.Add(go.release());
  return result;
}

bool TPart::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "name") {
    std::string name = base::UnquoteValue(Value);
    if (auto* model = dynamic_cast<model::TZQCustomObject*>(OwnerPointer))
      name = model->GetStdName(numerics::etPart, name, -1);
    SetName(name);
    // A "name" pair overwrites an earlier file name and clears GEShift, so "filename" has to come
    // after "name", as Save writes them.
    FileName = name;
    GEShift = false;
  } else if (Key == "partid") {
    fPartID = base::UnquoteValue(Value);
  } else if (Key == "position") {
    const std::vector<double> v = ReadCadNumberList(Value);
    if (v.size() == 12) {
      r1l = numerics::TVector3(v[0], v[1], v[2]);
      // The matrix follows the three numbers of r by columns: row 2 of column 3 is v[3 + 6 + 1] =
      // v[10].
      for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 3; ++row) A1l._[row][col] = v[size_t(3 + (col - 1) * 3 + (row - 1))];
    }
  } else if (Key == "points") {
    const std::vector<double> v = ReadCadNumberList(Value);
    // Whole triples count: 7 numbers give 2 points and the last number is dropped.
    Points.assign(v.size() / 3, numerics::TVector3(0.0));
    for (size_t i = 0; i < Points.size(); ++i) Points[i] = numerics::TVector3(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
  } else if (Key == "inertia") {
    const std::vector<double> v = ReadCadNumberList(Value);
    if (v.size() == 10) {
      CenterOFMass = numerics::TVector3(v[0], v[1], v[2]);
      mass = v[3];
      Ix = v[4];
      Iy = v[5];
      Iz = v[6];
      Ixy = v[7];
      Ixz = v[8];
      Iyz = v[9];
    }
  } else if (Key == "filename") {
    FileName = base::UnquoteValue(Value);
    GEShift = true;
  } else if (Key == "faces" || Key == "vertices") {
    // A successful copy also moves the reader to the block's last line, so the raw coordinate
    // lines are not read as pairs.
    if (!lReadPtr || !CopyInlineMeshBlock(*lReadPtr, Key, Value, PendingGraphicText)) Err = base::rcBadValue;
  } else if (Key == "fixed") {
    Fixed = Value == "true";
  } else if (Key == "material") {
    // A material alone starts the pending text, and so can lead to a graphic object without any
    // mesh block.
    StartInlineMesh(PendingGraphicText);
    PendingGraphicText.Add("material=" + Value + ";");
  } else if (Key == "cpoints") {
    ReadCadPoints(Value, Err, model::TZQ3DPoint::StaticClass(), FCadPoints);
  } else if (Key == "opoints") {
    ReadCadPoints(Value, Err, model::TZQ3dOrientedPoint::StaticClass(), FCadOrientedPoints);
  } else if (Key == "vectors") {
    ReadCadPoints(Value, Err, model::TZQ3dVector::StaticClass(), FCadVectorPoints);
  } else {
    return false;
  }
  return true;
}

void TPart::ReadCadPoints(const std::string& Value, int32_t& Err, const TClass* PointClass, numerics::TOOList& List) {
  List.Clear();  // the old points are freed
  int err = Err;
  model::ReadPointList(Value, err, PointClass, this, List, true);
  Err = err;
}

void TPart::Save(TStringList& Lines) {
  auto joined = [](std::initializer_list<double> Values) {
    std::string r;
    for (double v : Values) r += (r.empty() ? "" : ",") + CadNumber(v);
    return r;
  };
  Lines.Add("with part; name=\"" + Name() + "\";");
  if (GEShift) Lines.Add("  filename=\"" + FileName + "\";");
  Lines.Add("  partid=\"" + fPartID + "\";");
  const TVector3& c = CenterOFMass;
  Lines.Add("  inertia=" + joined({c[1], c[2], c[3], mass, Ix, Iy, Iz, Ixy, Ixz, Iyz}) + ";");
  const auto& A = A1l._;
  // Written by columns to match the "position" branch of ReadParameter; the two orders must change
  // together.
  Lines.Add("  position=" + joined({r1l[1], r1l[2], r1l[3], A[1][1], A[2][1], A[3][1], A[1][2], A[2][2], A[3][2],
                                    A[1][3], A[2][3], A[3][3]}) +
            ";");
  if (!Points.empty()) {
    std::string line = "  points=";
    for (const TVector3& p : Points)
      for (int i = 1; i <= 3; ++i) line += CadNumber(p[i]) + ",";
    Lines.Add(line + ";");
  }
}

// Works in place and keeps no mark of having run, so a second call would transform the values
// again. The tensor is rotated only, not shifted by r1l.
void TPart::ConvertInertiatoGlobal() {
  CenterOFMass = r1l + A1l.mul(CenterOFMass);
  // Row and column 0 are padding that lets the indices match the 1-based A1l. Ixy, Ixz and Iyz
  // enter as tensor elements with their signs unchanged.
  const double J[4][4] = {{0, 0, 0, 0}, {0, Ix, Ixy, Ixz}, {0, Ixy, Iy, Iyz}, {0, Ixz, Iyz, Iz}};
  double N[4][4] = {};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      // For a quarter turn about z (A[1][2] = -1, A[2][1] = 1, A[3][3] = 1), Ix = 2, Iy = 5, Ixy =
      // 1 become Ix = 5, Iy = 2, Ixy = -1.
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) s += A1l._[i][k] * J[k][l] * A1l._[j][l];
      N[i][j] = s;
    }
  Ix = N[1][1];
  Iy = N[2][2];
  Iz = N[3][3];
  Ixy = N[2][1];
  Ixz = N[3][1];
  Iyz = N[3][2];
}

}  // namespace zq::cad
