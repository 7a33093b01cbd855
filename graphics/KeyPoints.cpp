// Releasing an element's mesh and display lists, finding and loading its
// texture, its key points and the selectable point nearest to a given one.

#include <cmath>
#include <filesystem>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicsLibrary.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

using numerics::TVector3;

// The instance is built at the first call, so start-up code in other units can install hooks
// whatever the order in which units are initialised. The reference lets callers assign the hooks,
// and later calls see the same object.
TGraphicsLibrary& GraphicsLibrary() {
  static TGraphicsLibrary library;
  return library;
}

// The lists go before the mesh because their numbers are stored in the faces: after the reset
// nothing could name them any more. Without a DeleteList hook the numbers are just dropped. A
// second call returns at once.
void TGraphicElement::FreeGrDataElem() {
  if (!datelem) return;
  for (DpolyRec& F : datelem->apoly) {
    if (F.EdgeCallList != 0 && (F.PolyOptions.Contains(poTesselator) || F.PolyOptions.Contains(poNonConvex))) {
      if (GraphicsLibrary().DeleteList) GraphicsLibrary().DeleteList(F.EdgeCallList);
      F.EdgeCallList = 0;
    }
  }
  datelem.reset();
}

// Clears what the element was described by, while the built mesh in datelem stays. The edge and
// face containers are emptied but kept allocated. With inpelem set to monostate, the typed
// look-ups in GetKeyPoints find no record and give 0 points.
void TGraphicElement::FreeGrInpElem() {
  if (gEdges) gEdges->clear();
  if (gFaces) gFaces->Clear();
  if (auto* a = std::get_if<IASCRec>(&inpelem); a && a->ListID != 0) {
    if (GraphicsLibrary().DeleteList) GraphicsLibrary().DeleteList(a->ListID);
    a->ListID = 0;
  }
  inpelem = std::monostate{};
}

namespace {

// Puts Name in place of the first "%s" of the localised text. A text without the mark comes back
// unchanged, so a translation that lacks it still shows.
std::string WithName(int Text, const std::string& Name) {
  std::string t = base::LocalisedStrings(Text);
  if (const size_t at = t.find("%s"); at != std::string::npos) t.replace(at, 2, Name);
  return t;
}

}  // namespace

void TGraphicElement::InitTexture() {
  if (!fTextured) return;
  namespace fs = std::filesystem;
  // With an error code the file checks do not throw: an unreadable or malformed path counts as not
  // found and the search goes on.
  std::error_code ec;
  std::string file;
  if (!TextureFileName.empty() && fs::is_regular_file(TextureFileName, ec)) {
    file = TextureFileName;
  } else if (!TextureFileName.empty()) {
    // Names written on another system may use either separator. The bare
    // name is looked for in the current model's directory, then in the
    // program's texture folder (where the element form's dialog starts).
    std::string bare = TextureFileName;
    // Cuts after the last separator of either kind: "C:\pics/wood.bmp" becomes "wood.bmp", and a
    // name without separators stays whole. A name ending in a separator leaves nothing, which the
    // loop below skips.
    if (const size_t at = bare.find_last_of("/\\"); at != std::string::npos) bare = bare.substr(at + 1);
    std::vector<fs::path> folders;
    if (!base::ActiveModelFolder.empty() || !base::ActiveModelName.empty())
      folders.push_back(fs::path(base::ActiveModelFolder) / base::ActiveModelName);
    if (!base::LibraryDirectory.empty()) folders.push_back(fs::path(base::LibraryDirectory) / "Graph" / "Textures");
    for (const fs::path& folder : folders) {
      const fs::path there = folder / bare;
      if (bare.empty() || !fs::is_regular_file(there, ec)) continue;
      file = there.string();
      // The path found replaces the stored name, so the next call succeeds at the first check
      // without searching the folders.
      TextureFileName = file;
      break;
    }
  }
  // Also reached with an empty TextureFileName; the warning then carries an empty name.
  if (file.empty()) {
    base::ShowProgramMessage(WithName(61002, TextureFileName), base::mtWarning, {base::mbOK}, 0, false);
    return;
  }
  // Tested after the search, so a missing file is reported even when no drawing layer is
  // installed.
  if (!GraphicsLibrary().LoadTexture) return;
  // The loader works on a copy that starts from the present texture name, so a failed load leaves
  // TextureID as it was.
  uint32_t id = TextureID;
  std::string why;
  if (GraphicsLibrary().LoadTexture(file, id, why)) {
    TextureID = id;
  } else if (!why.empty()) {
    // A reader that failed has shown its own message (why is empty then).
    base::ShowProgramMessage(WithName(61003, file) + "\n" + why, base::mtWarning, {base::mbOK}, 0, false);
  }
}

// Fills Points with x, y, z triples computed from the element's expressions and returns the number
// of points, not of doubles. A return of 0 from inside the switch leaves Points untouched, so
// callers must go by the result and not by the size of the vector.
int TGraphicElement::GetKeyPoints(int, int, std::vector<double>& Points) {
  model::TZQCustomObject* owner = GetElOwner();
  model::TIdentifierList* ids = owner ? owner->IdentifierList.get() : nullptr;
  auto val = [&](const std::string& t) { return model::GetExpressionValue(ids, t); };
  std::vector<TVector3> p;
  bool append = false;
  using K = TGrElementKind;
  switch (fGrElementType) {
    case K::ELLIPSE: {
      auto* r = std::get_if<IEllRec>(&inpelem);
      if (!r) return 0;
      const double a = val(r->a), b = val(r->b);
      p = {TVector3(a, 0, 0), TVector3(0, b, 0), TVector3(-a, 0, 0), TVector3(0, -b, 0)};
      break;
    }
    case K::BAR: {
      auto* r = std::get_if<IBarRec>(&inpelem);
      if (!r || !owner) return 0;
      // The bar is centred on the z axis but stands on z = 0, hence only the first two sizes are
      // halved: sizes 2, 4, 6 give corners at x = ±1, y = ±2 and z = 0 or 6.
      const double X = val(r->box[0]) / 2, Y = val(r->box[1]) / 2, Z = val(r->box[2]);
      p = {TVector3(X, Y, 0), TVector3(X, -Y, 0), TVector3(-X, Y, 0), TVector3(-X, -Y, 0),
           TVector3(X, Y, Z), TVector3(X, -Y, Z), TVector3(-X, Y, Z), TVector3(-X, -Y, Z)};
      break;
    }
    case K::SPRING:
    case K::SPRING3D: {
      if (!owner) return 0;
      std::string h;
      if (auto* r = std::get_if<ISprRec>(&inpelem)) h = r->h;
      else if (auto* r3 = std::get_if<ISpr3DRec>(&inpelem)) h = r3->h;
      else return 0;
      p = {TVector3(0, 0, 0), TVector3(0, 0, val(h))};
      break;
    }
    case K::ELLIPSOID: {
      auto* r = std::get_if<IEldRec>(&inpelem);
      if (!r || !owner) return 0;
      const double a = val(r->abc[0]), b = val(r->abc[1]), c = val(r->abc[2]);
      p = {TVector3(a, 0, 0), TVector3(0, b, 0), TVector3(-a, 0, 0), TVector3(0, -b, 0), TVector3(0, 0, c),
           TVector3(0, 0, -c)};
      break;
    }
    case K::CYLINDER: {
      auto* r = std::get_if<ICylRec>(&inpelem);
      if (!r || !owner) return 0;
      const double r1 = val(r->r1), r2 = val(r->r2), h = val(r->h);
      // An end of zero radius would give four equal points, so it gives its centre alone. With r1
      // = 2, r2 = 0, h = 5 there are five points: four on the base circle and the tip (0, 0, 5).
      if (r1 != 0) p = {TVector3(r1, 0, 0), TVector3(0, r1, 0), TVector3(-r1, 0, 0), TVector3(0, -r1, 0)};
      else p = {TVector3(0, 0, 0)};
      if (r2 != 0) {
        for (const TVector3& q : {TVector3(r2, 0, h), TVector3(0, r2, h), TVector3(-r2, 0, h), TVector3(0, -r2, h)})
          p.push_back(q);
      } else {
        p.push_back(TVector3(0, 0, h));
      }
      break;
    }
    case K::POLYGON:
    case K::PARAMETRICAL:
    case K::ZPARAMETRICAL:
    case K::GO:
    case K::ASC: {
      // These kinds use the eight corners of their bounding box and add them behind what Points
      // already holds; the kinds above replace its contents. Without an owner or a box, p stays
      // empty and the result is 0.
      append = true;
      double x0, y0, z0, x1, y1, z1;
      if (owner && GetGabaritesWithoutPositionAndOrientation(x0, y0, z0, x1, y1, z1))
        p = {TVector3(x1, y1, z0), TVector3(x1, y0, z0), TVector3(x0, y0, z0), TVector3(x0, y1, z0),
             TVector3(x1, y1, z1), TVector3(x1, y0, z1), TVector3(x0, y0, z1), TVector3(x0, y1, z1)};
      break;
    }
    default:
      // Profiled bodies, links and plates take theirs from their own module.
      return 0;
  }
  if (!append) Points.clear();
  for (const TVector3& q : p) {
    Points.push_back(q[1]);
    Points.push_back(q[2]);
    Points.push_back(q[3]);
  }
  return int(p.size());
}

// Searches the selection points first, then for some kinds the mesh vertices, and returns the
// distance. The comparison is strict, so of equally near points the first one stays. Without a
// mesh, or with no point nearer than 1e20, both the distance and the coordinates of Nearest remain
// 1e20, which callers can test for.
double TGraphicElement::GetNearestPoint(const TVector3& Point, TVector3& Nearest) const {
  Nearest = TVector3(1e20, 1e20, 1e20);
  if (!datelem) return 1e20;
  double d = 1e20;
  for (const TVector3& s : SelectionPoints) {
    const double e = (s - Point).abs();
    if (e < d) {
      d = e;
      Nearest = s;
    }
  }
  using K = TGrElementKind;
  const int k = fGrElementType;
  if (k == K::POLYGON || k == K::BAR || k == K::PARAMETRICAL || k == K::PROFILED || k == K::ZPARAMETRICAL) {
    // Mesh vertices are stored in mesh units and need the object scale before they are compared
    // with Point; selection points are compared as stored.
    const double s = ObjectScale();
    for (int i = 0; i < datelem->VertexCount(); ++i) {
      const TVector3 v = datelem->apnt[size_t(i)] * s;
      const double e = (v - Point).abs();
      if (e < d) {
        d = e;
        Nearest = v;
      }
    }
  }
  return d;
}

}  // namespace zq::graphics
