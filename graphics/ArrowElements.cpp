// The elements of the standard arrow pictures.

#include "graphics/ArrowElements.h"

#include <numbers>

#include "graphics/GraphicObject.h"
#include "model/elements/VectorPictures.h"

namespace zq::graphics {

namespace {

// Sizes are passed as text, as the element's input record holds them. Black specular and emission
// leave the diffuse colour as the element set it.
std::unique_ptr<TGraphicElement> Cylinder(const char* h, const char* r1, const char* r2) {
  auto E = std::make_unique<TGraphicElement>();
  E->SetGrElementType(TGrElementKind::CYLINDER);
  auto& c = std::get<ICylRec>(E->inpelem);
  c.h = h, c.r1 = r1, c.r2 = r2;
  E->Material.Specular = TGLColor{0, 0, 0, 1};
  E->Material.Emission = TGLColor{0, 0, 0, 1};
  return E;
}

}  // namespace

// The first cylinder narrows from 0.05 to 0 and so forms the cone of the head; the second has
// equal radii and forms the shaft.
std::vector<std::unique_ptr<TGraphicElement>> CreateArrowElements(bool Ring) {
  std::vector<std::unique_ptr<TGraphicElement>> r;
  r.push_back(Cylinder("0.2", "0.05", "0"));
  r.back()->ElementPosition->ro1[3] = "0.9";
  r.push_back(Cylinder("0.5", "0.025", "0.025"));
  if (Ring) {
    auto E = std::make_unique<TGraphicElement>();
    E->SetGrElementType(TGrElementKind::PARAMETRICAL);
    auto& p = std::get<IParRec>(E->inpelem);
    // A torus whose tube radius equals its ring radius: p1 = 0 gives the outer radius 2, p1 = pi
    // gives 0, so the tube just touches the axis.
    p.r = {"(1+cos(p1))*cos(p2)", "(1+cos(p1))*sin(p2)", "sin(p1)"};
    p.p1min = p.p2min = 0;
    p.p1max = p.p2max = 2 * std::numbers::pi;
    p.np1 = 15, p.np2 = 20;
    r.push_back(std::move(E));
  }
  // Runs last, once every input field is set, including the head's shift.
  for (auto& e : r) e->GetDataGraphElem(true);
  return r;
}

TGraphicObject* ArrowObject = nullptr;
TGraphicObject* RingArrowObject = nullptr;

namespace {

std::unique_ptr<TGraphicObject> ArrowPicture(bool Ring) {
  auto go = std::make_unique<TGraphicObject>(nullptr);
  // release() passes the element to the list; otherwise it would be destroyed together with r.
  for (auto& e : CreateArrowElements(Ring)) go->GEList.Add(e.release());
  go->Refresh();
  return go;
}

}  // namespace

std::unique_ptr<TGraphicObject> CreateArrowObject() { return ArrowPicture(false); }
std::unique_ptr<TGraphicObject> CreateRingArrowObject() { return ArrowPicture(true); }

// Repeated calls keep the pictures that exist.
void InitArrowObjects() {
  if (!ArrowObject) ArrowObject = CreateArrowObject().release();
  if (!RingArrowObject) RingArrowObject = CreateRingArrowObject().release();
  model::VectorArrowPicture = [](bool Ring) { return Ring ? RingArrowObject : ArrowObject; };
}

// The hook goes first, so nobody can fetch a deleted picture through it. Null pointers let
// InitArrowObjects build the pictures anew.
void FreeArrowObjects() {
  model::VectorArrowPicture = nullptr;
  delete RingArrowObject;
  RingArrowObject = nullptr;
  delete ArrowObject;
  ArrowObject = nullptr;
}

}  // namespace zq::graphics
