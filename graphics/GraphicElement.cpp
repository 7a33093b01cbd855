/*
 * Reads faces out of an element's mesh, tests points and planes against them, and keeps the
 * element's editable state: kind, input record, material, position and identifiers.
 * SetGrElementType chooses which record inpelem holds, and the methods that copy, rename or
 * stretch go by that record, so kind and record must change together. The mesh in datelem is
 * separate and may be absent; the methods that need it then do nothing or return an empty result.
 * Placement takes two steps: ElementPosition leads from the element to its graphic object, and the
 * object's own placement leads on from there.
 */
#include "graphics/GraphicElement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/SmallArray.h"
#include "expr/ExpressionText.h"
#include "graphics/FaceContours.h"
#include "graphics/GraphicObject.h"
#include "graphics/RecordText.h"
#include "graphics/RegularZGrid.h"
#include "model/elements/ElementCatalogues.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphics {

using numerics::TVector3;

// The declared count is held to the records that exist: npoly 10 with 8 stored faces gives 8, and
// a negative npoly gives 0. Loops bounded by this cannot run past apoly.
int DsplRec::FaceCount() const { return std::clamp(npoly, 0, int(apoly.size())); }

int DsplRec::VertexCount() const { return std::clamp(npnt, 0, int(apnt.size())); }

// Faces are numbered from 1, so Face(1) is apoly[0]; 0 or a number beyond the count gives null.
const DpolyRec* DsplRec::Face(int Index) const {
  if (Index < 1 || Index > FaceCount()) return nullptr;
  return &apoly[Index - 1];
}

// Entries count from 1 and their sign is ignored: 3 and -3 both give apnt[2], while 0 gives null.
// Widening to 64 bits first keeps the absolute value of the smallest int32 from overflowing.
const TVector3* DsplRec::EntryVertex(int32_t Entry) const {
  const int64_t i = std::llabs(int64_t(Entry));
  if (i < 1 || i > VertexCount()) return nullptr;
  return &apnt[i - 1];
}

namespace {

// The face's entries that name a vertex, in order (at most d_npntp of them).
using TFaceVertices = TSmallArray<const TVector3*, 8>;
// A tessellated face's vertices are its contours', contour after contour
// (WalkFaceContours); Starts gets where each contour begins.
int FaceVertices(const DsplRec& Mesh, const DpolyRec& Face, TFaceVertices& Out, std::vector<int>* Starts = nullptr) {
  Out.clear();
  if (Starts) Starts->clear();
  if (Face.PolyOptions.Contains(poTesselator)) {
    // A contour's start is noted before its vertices are added, so it is an index into Out:
    // contours of 4 and 3 vertices give starts 0 and 4.
    WalkFaceContours(
        Mesh, Face, [&] { if (Starts) Starts->push_back(int(Out.size())); },
        [&](const TVector3& v) { Out.push_back(&v); });
    return int(Out.size());
  }
  const int n = std::clamp(Face.d_npntp, 0, int(Face.d_apntp.size()));
  for (int k = 0; k < n; ++k)
    if (const TVector3* v = Mesh.EntryVertex(Face.d_apntp[k])) Out.push_back(v);
  return int(Out.size());
}

}  // namespace

TVector3 TGraphicElement::GetNormalToFace(int aPolyIndex) const {
  if (!datelem) return TVector3(0.0);
  const DpolyRec* Face = datelem->Face(aPolyIndex);
  if (!Face) return TVector3(0.0);
  TFaceVertices V;
  const int n = FaceVertices(*datelem, *Face, V);
  return CornersNormal(V.data(), n);
}

// Takes the cross product of two successive edges at each corner in turn and returns the first one
// long enough to be scaled to length 1. Corners on a straight line or with repeated vertices are
// skipped this way. For (0,0,0), (1,0,0), (1,1,0) the result is (0,0,1); the opposite walking
// order turns it round. Fewer than three vertices, or all of them on one line, give zero.
TVector3 CornersNormal(const TVector3* const* V, int n) {
  const TVector3 Zero(0.0);
  if (n <= 2) return Zero;
  for (int i = 0; i < n; ++i) {
    const TVector3& A = *V[i];
    const TVector3& B = *V[(i + 1) % n];
    const TVector3& C = *V[(i + 2) % n];
    TVector3 c = B.sub(A).x(C.sub(B));
    const double l = c.abs();
    if (l > 1e-10) return c.mul_r(1 / l);
  }
  return Zero;
}

bool TGraphicElement::FaceIsPlanar(int aIndex) const {
  const DpolyRec* F = datelem ? datelem->Face(aIndex) : nullptr;
  if (!F) return false;
  TFaceVertices V;
  const int n = FaceVertices(*datelem, *F, V);
  return CornersArePlanar(V.data(), n);
}

// Each edge, the closing one included, must be perpendicular to the normal. The product is the
// height difference between the edge's ends along the normal, so the limit of 1e-6 is a length in
// mesh units and does not grow with the face.
bool CornersArePlanar(const TVector3* const* V, int n) {
  if (n <= 2) return false;
  const TVector3 N = CornersNormal(V, n);
  for (int i = 0; i < n; ++i)
    if (std::fabs(N * (*V[i] - *V[(i + 1) % n])) > 1e-6) return false;
  return true;
}

// Scale multiplies the mesh coordinates but not x and y, so the point must already be in scaled
// units. The height of the vertices plays no part.
bool PointInFaceProjection(double x, double y, const DsplRec& Mesh, int FaceIndex, double Scale) {
  const DpolyRec* Face = Mesh.Face(FaceIndex);
  if (!Face) return false;
  TFaceVertices V;
  std::vector<int> starts;
  const int n = FaceVertices(Mesh, *Face, V, &starts);
  if (Face->PolyOptions.Contains(poTesselator)) {
    // Contours with holes: inside when a ray crosses the contours an odd
    // number of times.
    bool inside = false;
    for (size_t c = 0; c < starts.size(); ++c) {
      // The last contour has no following start and ends at n. Each contour closes on its own
      // first vertex, so no edge joins an outline to a hole.
      const int b = starts[c], e = c + 1 < starts.size() ? starts[c + 1] : n;
      for (int k = b; k < e; ++k) {
        const TVector3& P = *V[k];
        const TVector3& Q = *V[k + 1 < e ? k + 1 : b];
        const double px = P[1] * Scale, py = P[2] * Scale, qx = Q[1] * Scale, qy = Q[2] * Scale;
        // Only an edge with one end above y and the other at or below it counts, which skips level
        // edges, keeps the divisor from being zero and counts a vertex shared by two edges
        // correctly. For the edge (2,0) to (2,4) and the point (1,1), the crossing lies at x = 2,
        // right of the point, and flips the result.
        if ((py > y) != (qy > y) && x < px + (y - py) * (qx - px) / (qy - py)) inside = !inside;
      }
    }
    return inside;
  }
  TSmallArray<double, 8> X{size_t(n)}, Y{size_t(n)};
  for (int k = 0; k < n; ++k) {
    X[k] = (*V[k])[1] * Scale;
    Y[k] = (*V[k])[2] * Scale;
  }
  return PointInFaceXYVertices(x, y, X.data(), Y.data(), n);
}

// Expects a convex outline: the point must not lie on the outer side of any edge, and a point on
// an edge counts as inside. For the square (0,0), (1,0), (1,1), (0,1), Turn is 1, so edges are
// taken as they run. The point (2,0.5) gives 1 at the second edge and is rejected.
bool PointInFaceXYVertices(double x, double y, const double* X, const double* Y, int n) {
  if (n < 3) return false;
  const double e1x = X[1] - X[0], e1y = Y[1] - Y[0];
  const double e2x = X[2] - X[1], e2y = Y[2] - Y[1];
  double Turn = e1x * e2y - e1y * e2x;
  if (Turn == 0) {
    // The first corner is straight in XY: the face's signed area tells.
    for (int k = 0; k < n; ++k) {
      const int k1 = (k + 1) % n;
      Turn += X[k] * Y[k1] - X[k1] * Y[k];
    }
  }
  const bool Forward = Turn > 0;
  for (int k = 0; k < n; ++k) {
    int a = k, b = (k + 1) % n;
    // A clockwise outline has its edges turned round, so that one sign test serves both
    // directions.
    if (!Forward) std::swap(a, b);
    const double ex = X[b] - X[a], ey = Y[b] - Y[a];
    const double px = x - X[a], py = y - Y[a];
    if (px * ey - py * ex > 0) return false;
  }
  return true;
}

}  // namespace zq::graphics

// ---------------------------------------------------------------- the element as a model element

namespace zq::graphics {

// Red sits in the lowest byte, then green, then blue: 255 becomes (1, 0, 0, 1). The top byte is
// ignored and alpha is fixed at 1.
TGLColor ColorToGLColor(uint32_t Color) {
  return {float(Color & 0xFF) / 255.0f, float((Color >> 8) & 0xFF) / 255.0f, float((Color >> 16) & 0xFF) / 255.0f,
          1.0f};
}

// Rounding to the nearest step brings each byte back unchanged from ColorToGLColor. Parts outside
// 0 to 1 are clamped so they cannot spill into the neighbouring byte, and alpha is dropped.
uint32_t GLColorToColor(const TGLColor& Color) {
  auto byte = [](float c) { return uint32_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
  return byte(Color[0]) | (byte(Color[1]) << 8) | (byte(Color[2]) << 16);
}

namespace {

constexpr uint32_t kGrey = 8421504;

// The size unit of new records: the owner model's object size, else 1.
double SizeUnit(const TGraphicElement& E) {
  if (auto* mbs = E.MBSOwner()) return mbs->fObjectSize;
  return 1;
}

// Six significant digits hide binary rounding: 0.1 * 3 reads 0.3.
std::string SizeText(double Value) { return zq::FloatToStrGeneral(Value, 6); }

// The graphic object at Index of the model's list; null outside it.
TGraphicObject* ModelGraphicObject(model::TZQCustomObject* Owner, int32_t Index) {
  return Owner ? dynamic_cast<TGraphicObject*>(Owner->GOList.GetItem(Index)) : nullptr;
}

}  // namespace

TGraphicElement::TGraphicElement(TObject* Owner) : model::TBasicElement(Owner) {
  CanCopy = true;
  UniqueName = false;
  BasicElementType = numerics::etGE;
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("face", TFace::StaticClass());
  ClassList->Add("edge", T3DCurve::StaticClass());
  ElementPosition = std::make_unique<model::TSymbolicPosition>(GetElOwner());
}

TGraphicElement::~TGraphicElement() { Clear(); }

std::string TGraphicElement::DefaultKindName(int Kind) {
  // Indexed by kind, so the order must follow the kind numbers. ASC, the highest kind accepted,
  // has no entry and is answered before the table is reached.
  static const int kStrings[] = {1292, 1293, 1294, 1295, 1296, 1297, 1298, 1299, 1300, 1301, 1453, 1454, 1302};
  if (Kind == TGrElementKind::ASC) return "ASC";
  if (Kind < 0 || Kind > TGrElementKind::ASC) return {};
  return base::LocalisedStrings(kStrings[Kind]);
}


void TGraphicElement::Clear() {
  FreeGrInpElem();
  FreeGrDataElem();
}

// Only a different kind discards the input record and the mesh. Setting the same kind again keeps
// both, but still puts the default name back. The new kind must be stored before
// InitInpGrElement_, which chooses the record by it.
void TGraphicElement::SetGrElementType(int Value) {
  if (Value != fGrElementType) {
    FreeGrInpElem();
    FreeGrDataElem();
    fGrElementType = Value;
    InitInpGrElement_();
  }
  if (Value >= 0 && Value <= TGrElementKind::ASC) SetName(DefaultKindName(Value));
}

// Gives the element the record that belongs to its kind, with default sizes as text in proportion
// to the owner's object size: with size 2 a cylinder gets height 2 and radii 0.4. Kinds that set
// no visible side or diffuse colour leave the element's present ones, and an unknown kind leaves
// inpelem as it was.
void TGraphicElement::InitInpGrElement_() {
  fWired = false;
  SelectionPoints.clear();
  hWired = false;
  LineWidth = 1;
  const double u = SizeUnit(*this);
  switch (fGrElementType) {
    case TGrElementKind::POLYGON:
      inpelem = IPolyRec{};
      fGLVisibleSide = vsBoth;
      break;
    case TGrElementKind::ELLIPSE:
      inpelem = IEllRec{};
      fGLVisibleSide = vsBoth;
      Material.Diffuse = ColorToGLColor(kGrey);
      SelectionPoints.assign(5, TVector3{});
      break;
    case TGrElementKind::BAR:
      inpelem = IBarRec{};
      fGLVisibleSide = vsFront;
      break;
    case TGrElementKind::SPRING: {
      ISprRec r;
      r.h = SizeText(u);
      inpelem = r;
      Material.Diffuse = ColorToGLColor(kGrey);
      hWired = true;
      LineWidth = 2;
      break;
    }
    case TGrElementKind::ELLIPSOID:
      inpelem = IEldRec{};
      fGLVisibleSide = vsFront;
      SelectionPoints.assign(6, TVector3{});
      break;
    case TGrElementKind::CYLINDER: {
      ICylRec r;
      r.h = SizeText(u);
      r.r1 = r.r2 = SizeText(0.2 * u);
      inpelem = r;
      fGLVisibleSide = vsFront;
      SelectionPoints.assign(14, TVector3{});
      break;
    }
    case TGrElementKind::PARAMETRICAL:
      inpelem = IParRec{};
      fGLVisibleSide = vsBoth;
      break;
    case TGrElementKind::PROFILED:
      inpelem = IprfRec{};
      fGLVisibleSide = vsBoth;
      break;
    case TGrElementKind::ZPARAMETRICAL:
      inpelem = IZParRec{};
      fGLVisibleSide = vsBoth;
      break;
    case TGrElementKind::SPRING3D:
      inpelem = ISpr3DRec{};
      Material.Diffuse = ColorToGLColor(kGrey);
      break;
    case TGrElementKind::LINK: {
      ILinkRec r;
      r.Points[4] = SizeText(u);
      r.Radius = r.GeWidth = SizeText(0.1 * u);
      inpelem = r;
      fGLVisibleSide = vsFront;
      break;
    }
    case TGrElementKind::PLATE: {
      IPlateRec r;
      r.Points[4] = SizeText(u);
      r.Points[8] = SizeText(u);
      r.Radius = r.GeWidth = SizeText(0.1 * u);
      inpelem = r;
      fGLVisibleSide = vsFront;
      break;
    }
    case TGrElementKind::GO:
      inpelem = IGORec{};
      break;
    case TGrElementKind::ASC:
      inpelem = IASCRec{};
      fGLVisibleSide = vsBoth;
      break;
    default:
      break;
  }
}

// A source record of another kind is ignored, so the caller must set the kind first, as ElAssign
// does.
void TGraphicElement::InpElemAssign(const TGrInput& Source) {
  if (Source.index() != inpelem.index()) return;
  if (auto* a = std::get_if<IASCRec>(&inpelem)) {
    // The display list and the presets stay this element's own.
    const IASCRec mine = *a;
    *a = std::get<IASCRec>(Source);
    a->ListID = mine.ListID;
    a->PresetRadi = mine.PresetRadi;
    a->PresetZLength = mine.PresetZLength;
    return;
  }
  if (auto* p = std::get_if<IprfRec>(&inpelem)) {
    // The contours stay this element's own and take the source's contents.
    auto plot = p->Plot ? p->Plot : std::make_shared<curves::TContinuumList>();
    auto axis = p->AxisPlot ? p->AxisPlot : std::make_shared<curves::TCustomContinuum>();
    const IprfRec& src = std::get<IprfRec>(Source);
    *p = src;
    // Copying the record also copied the source's shared pointers. Putting this element's own back
    // before Assign keeps two elements from sharing a contour, where a change to one would show in
    // the other. The comparisons below skip a contour that is already the same object.
    p->Plot = plot;
    p->AxisPlot = axis;
    if (src.Plot && src.Plot != plot) plot->Assign(*src.Plot);
    if (src.AxisPlot && src.AxisPlot != axis) axis->Assign(*src.AxisPlot);
    return;
  }
  inpelem = Source;
}

void TGraphicElement::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  model::TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TGraphicElement*>(Source);
  if (!src) return;
  if (src->ElementPosition && ElementPosition) ElementPosition->ElAssign(src->ElementPosition.get(), KeepHandle);
  // Has to precede the copies below: a change of kind resets the record, wired flags, line width
  // and, for some kinds, the visible side and diffuse colour, and would undo them.
  SetGrElementType(src->fGrElementType);
  Material = src->Material;
  InpElemAssign(src->inpelem);
  SolidType = src->SolidType;
  Density = src->Density;
  hWired = src->hWired;
  fGLVisibleSide = src->fGLVisibleSide;
  LineWidth = src->LineWidth;
  fWired = src->fWired;
  CannotStretch = src->CannotStretch;
  OnTop = src->OnTop;
  SurfaceWidth = src->SurfaceWidth;
  WireSection = src->WireSection;
  Hide = src->Hide;
  if (src->gEdges) {
    if (!gEdges) gEdges = std::make_unique<std::vector<TEdgeCurve>>();
    gEdges->insert(gEdges->end(), src->gEdges->begin(), src->gEdges->end());
  }
  ContRegularZSurfaceData.Assign(src->ContRegularZSurfaceData);
  fTextured = src->fTextured;
  TextureFileName = src->TextureFileName;
  if (fTextured) InitTexture();
}

// The position holds an owner of its own, which must change together with the element's.
void TGraphicElement::SetElOwner(model::TZQCustomObject* Value) {
  model::TBasicElement::SetElOwner(Value);
  if (ElementPosition) ElementPosition->SetElOwner(Value);
}

// Only ASC elements can report being unmodified; for other kinds neither the flag nor the position
// is consulted.
bool TGraphicElement::Modified() const {
  if (fGrElementType != TGrElementKind::ASC) return true;
  if (fModified) return true;
  return ElementPosition && ElementPosition->Modified();
}

TVector3 TGraphicElement::Position() const { return ElementPosition ? ElementPosition->Position() : TVector3{}; }

numerics::TMatrix3 TGraphicElement::Orientation() const {
  return ElementPosition ? ElementPosition->Orientation() : numerics::TMatrix3{};
}

// Turns first, then shifts: with position (1,0,0) and a quarter turn about z, the point (1,0,0)
// lands at (1,1,0).
TVector3 TGraphicElement::FromGEToGo(const TVector3& Point) const { return Position() + Orientation() * Point; }

// The position is kept as text, so the value is written to ro1 with the digits GeneralText leaves,
// and ro2 is emptied so that no earlier text remains. Refresh follows once all three coordinates
// are in place.
void TGraphicElement::SetPosition(const TVector3& Value) {
  if (!ElementPosition) return;
  for (int i = 1; i <= 3; ++i) {
    ElementPosition->ro1[i] = GeneralText(Value[i], 3, 3);
    ElementPosition->ro2[i].clear();
  }
  ElementPosition->Refresh();
}

void TGraphicElement::SetMaterial(uint32_t Diffuse, uint32_t Specular, uint32_t Emissive, uint32_t Ambient,
                                  int32_t Shininess, int32_t Transparency) {
  Material.Diffuse = ColorToGLColor(Diffuse);
  Material.Specular = ColorToGLColor(Specular);
  Material.Emission = ColorToGLColor(Emissive);
  Material.Ambient = ColorToGLColor(Ambient);
  Material.Shininess = Shininess;
  // Percent to fraction: 100 becomes 1.0. The divisor is a double because whole-number division
  // would turn 50 into 0.
  Material.Transparency = Transparency / 100.0;
}

uint32_t TGraphicElement::GetDiffuseColor() const {
  if (fGrElementType != TGrElementKind::GO) return GLColorToColor(Material.Diffuse);
  // An included object shows the colour of its first element.
  const auto* r = std::get_if<IGORec>(&inpelem);
  const TGraphicObject* go = r ? ModelGraphicObject(GetElOwner(), r->Index) : nullptr;
  const TGraphicElement* first = go ? go->GetGE(0) : nullptr;
  // Reads the first element's own material instead of calling this method on it, so objects that
  // include each other cannot cause endless recursion. No object or no element gives 0.
  return first ? GLColorToColor(first->Material.Diffuse) : 0;
}

// Searches the lists of the model's graphic objects on each call, and the last object that holds
// the element wins. FGrObjectOwner answers only for an element found in none of them.
TGraphicObject* TGraphicElement::GetGrObjectOwner() const {
  TGraphicObject* found = nullptr;
  if (model::TZQCustomObject* owner = GetElOwner())
    for (int i = 0; i < owner->GOList.Count(); ++i)
      if (auto* go = dynamic_cast<TGraphicObject*>(owner->GOList.GetItem(i)))
        if (go->GEList.IndexOf(const_cast<TGraphicElement*>(this)) >= 0) found = go;
  return found ? found : FGrObjectOwner;
}

int TGraphicElement::GetIndexOfSelfInGO() const {
  const TGraphicObject* go = GetGrObjectOwner();
  return go ? go->GEList.IndexOf(const_cast<TGraphicElement*>(this)) : -1;
}

numerics::TMatrix3 TGraphicElement::GetFullOrientation() const {
  const TGraphicObject* go = GetGrObjectOwner();
  return go ? go->GetgoOrientation() * Orientation() : Orientation();
}

// The object's turn applies to the element's position before the object's shift: an object at
// (10,0,0) with a quarter turn about z puts an element at (1,0,0) at (10,1,0). Without an object
// the element's own position is the answer.
TVector3 TGraphicElement::GetFullPosition() const {
  const TGraphicObject* go = GetGrObjectOwner();
  return go ? go->GetgoPosition() + go->GetgoOrientation() * Position() : Position();
}

// An object with several elements has no single material to take, so the material then stays as it
// is.
void TGraphicElement::SetMaterialFromGO(int32_t Index) {
  const TGraphicObject* go = ModelGraphicObject(GetElOwner(), Index);
  if (go && go->GECount() == 1) Material = go->GetGE(0)->Material;
}

// Stretches the spring by the factor L, moving each ring in proportion to its height above
// nStretchBottom. With h 10, 11 rings, zElement at the bottom, scale 1 and L 1.5, the rings move
// by 0, 0.5 and so on up to 5, making the height 15. The old heights go to hArray; call
// ReleaseSpring before stretching again, or stretched heights would be saved as the originals.
void TGraphicElement::CorrectSpring(const TGraphicObject& GO, double L) {
  const auto* r = std::get_if<ISpr3DRec>(&inpelem);
  if (!datelem || !r) return;
  model::TZQCustomObject* owner = GetElOwner();
  const double h = std::fabs(model::GetExpressionValue(owner ? owner->IdentifierList.get() : nullptr, r->h));
  const int64_t rings = int64_t(r->ncoil) * r->n1, per = r->n2;
  DsplRec& m = *datelem;
  // Vertices are taken ring by ring, n2 to a ring. The mesh may hold fewer than the record
  // promises, and the smaller number bounds the loops.
  const int64_t count = std::min<int64_t>(rings * per, m.VertexCount());
  hArray.assign(size_t(std::max<int64_t>(count, 0)), 0);
  const double scale = owner && owner->fObjectSize != 0 ? owner->fObjectSize : 1;
  double e = zElement - GO.nStretchBottom;
  int64_t k = 0;
  for (int64_t ring = 0; ring < rings && k < count; ++ring) {
    for (int64_t j = 0; j < per && k < count; ++j, ++k) {
      hArray[size_t(k)] = m.apnt[size_t(k)][3];
      m.apnt[size_t(k)][3] += e * (L - 1) / scale;
    }
    // A spring of one ring has no height to spread.
    if (rings > 1) e += h / double(rings - 1);
  }
}

// Puts back the heights CorrectSpring saved. Emptying hArray makes a second call harmless, and the
// check against the vertex count covers a mesh that has since become smaller.
void TGraphicElement::ReleaseSpring() {
  if (!datelem) return;
  DsplRec& m = *datelem;
  for (size_t k = 0; k < hArray.size() && k < size_t(m.VertexCount()); ++k) m.apnt[k][3] = hArray[k];
  hArray.clear();
}

int TGraphicElement::geAxesCount() const {
  if (!ElementPosition) return 0;
  int n = 0;
  for (int i = 1; i <= 3; ++i)
    if (ElementPosition->Axes[i] > 0) ++n;
  return n;
}

}  // namespace zq::graphics

namespace zq::graphics {

// Returns how many replacements were made in the record's expression texts. Records without a
// branch, such as IGORec and IASCRec, count 0. A record type with new expression fields needs a
// branch here, or both renaming and InitGEIdentList will miss them.
int32_t TGraphicElement::ReplaceGEIdentifier(const std::string& OldName, const std::string& NewName) {
  int32_t n = 0;
  auto in = [&](std::string& Text) { n += expr::ReplaceIdentifier(OldName, NewName, Text); };
  auto all = [&](auto& Texts) {
    for (std::string& t : Texts) in(t);
  };
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, IPolyRec>) {
          for (TPolyPoint& p : r.PointList) all(p.X);
        } else if constexpr (std::is_same_v<R, IEllRec>) {
          in(r.a), in(r.b);
        } else if constexpr (std::is_same_v<R, IBarRec>) {
          all(r.box);
        } else if constexpr (std::is_same_v<R, ISprRec>) {
          in(r.h), in(r.r);
        } else if constexpr (std::is_same_v<R, IEldRec>) {
          all(r.abc);
        } else if constexpr (std::is_same_v<R, ICylRec>) {
          in(r.h), in(r.r1), in(r.r2);
        } else if constexpr (std::is_same_v<R, IParRec>) {
          all(r.r);
        } else if constexpr (std::is_same_v<R, IprfRec>) {
          all(r.ParamProfile), all(r.ParamAxis);
        } else if constexpr (std::is_same_v<R, ISpr3DRec>) {
          in(r.h), in(r.r), in(r.d);
        } else if constexpr (std::is_same_v<R, ILinkRec> || std::is_same_v<R, IPlateRec>) {
          all(r.Points), in(r.GeWidth), in(r.Radius);
        }
      },
      inpelem);
  return n;
}

void TGraphicElement::InitGEIdentList() {
  GEIdentList.Clear();
  model::TZQCustomObject* owner = GetElOwner();
  if (owner && owner->IdentifierList)
    for (int k = 0; k < owner->IdentifierList->Count(); ++k) {
      model::TIdentifier* id = owner->IdentifierList->GetIdentifier(k);
      // Replacing a name by itself serves as a search: the count tells whether the record uses the
      // identifier.
      if (id && ReplaceGEIdentifier(id->Name(), id->Name()) > 0) GEIdentList.Add(id);
    }
  if (ElementPosition) ElementPosition->InitPositionIdentList();
}

// Relies on the lists InitGEIdentList collects, which must be rebuilt after expressions change.
// Position and shape are reported separately, and both can be set at once.
TGOModificationSet TGraphicElement::GetGEModification() const {
  TGOModificationSet result;
  const model::TZQCustomObject* owner = GetElOwner();
  if (!owner) return result;
  if (ElementPosition && model::ListsShareItem(owner->ModifiedIdents, ElementPosition->PositionIdentifierList))
    result.Include(gomGEPosition);
  if (model::ListsShareItem(owner->ModifiedIdents, GEIdentList)) result.Include(gomGE);
  return result;
}

// The count covers the position's texts as well as the record's.
int32_t TGraphicElement::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  const int32_t own = ElementPosition ? ElementPosition->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
  return own + ReplaceGEIdentifier(OldSymbol, NewSymbol);
}

}  // namespace zq::graphics
