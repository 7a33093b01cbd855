// Drawn vectors and the shapes built for one drawing only.
#include "views/TempShapes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "curves/Continuum.h"
#include "graphics/AVector.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/forces/SpecialForce.h"
#include "platform/rtl/Numbers.h"
#include "views/AnimationWindow.h"
#include "views/ScopeExit.h"

namespace zq::views {

using graphics::TGraphicElement;
using graphics::TGrElementKind;

// ---------------------------------------------------------------------------
// Arithmetic

bool ArrowPlacement(const graphics::TAVector* Vector, TArrowPlacement& Out) {
  if (!Vector || !Vector->Visible) return false;
  const TVector3 v = Vector->Vector / Vector->cScale();
  double L = v.abs();
  if (!(L > 0)) return false;
  const TVector3 u = v / L;
  L = std::min(L, 200.0);
  if (L < 1e-6) return false;
  // The turn of the local z axis onto u.
  if (std::fabs(u[3] + 1) < 1e-5) {
    Out.R = AxisAngleMatrix(TVector3(1, 0, 0), M_PI);
  } else if (std::fabs(u[3] - 1) < 1e-5) {
    Out.R = TMatrix3::_1();
  } else {
    double theta = M_PI / 2;
    if (std::fabs(u[3]) >= 1e-5) {
      theta = std::atan(std::sqrt(1 - u[3] * u[3]) / u[3]);
      if (theta < 0) theta += M_PI;
    }
    Out.R = AxisAngleMatrix(TVector3(-u[2], u[1], 0), theta);
  }
  TVector3 s = Vector->Shift;
  if (Vector->VolumeStyle) L = std::cbrt(L);
  if (Vector->WayDraw == 1) s = s - u * L;
  Out.Centre = Vector->Position + s;
  Out.Length = L;
  return true;
}

namespace {

// theta(i of n) = 2 pi (i - 1) / (n - 1): the first and last vertex of a
// ring coincide.
double RingAngle(int i, int n) { return n > 1 ? 2 * M_PI * (i - 1) / (n - 1) : 0; }

// The mesh vertices of an element of the kind with input and at least
// Count vertices; null otherwise.
std::vector<TVector3>* Vertices(TGraphicElement* E, int Kind, size_t Count) {
  if (!E || !E->datelem || (Kind >= 0 && E->fGrElementType != Kind)) return nullptr;
  std::vector<TVector3>& v = E->datelem->apnt;
  return v.size() >= Count ? &v : nullptr;
}

// The faces of an element whose vertices moved: their compiled lists hold
// the old corners, so each is marked to be compiled again at its next
// drawing (the mark lets the list go in the drawing context).
void RecompileFaces(TGraphicElement* E) {
  if (!E || !E->datelem) return;
  for (graphics::DpolyRec& f : E->datelem->apoly)
    if (f.EdgeCallList != 0 && f.EdgeCallList <= 1000000000u) f.EdgeCallList += 1000000000u;
}

}  // namespace

void ReshapeArrow(graphics::TGraphicObject& GO, double L, bool VolumeStyle, double RadFactor,
                  const TVectorScales& Scales) {
  if (GO.GEList.Count() < 2) return;
  const double a = VolumeStyle ? L : 1;
  const double k = a * RadFactor;
  const double b = Scales.ArrowRad * k, c = Scales.ArrowLength * k, d = Scales.VectorRad * k;

  // The head: the base ring, then the tip ring.
  TGraphicElement* head = GO.GEList[0];
  if (const auto* cyl = head ? std::get_if<graphics::ICylRec>(&head->inpelem) : nullptr) {
    const int f = cyl->npc + 1;
    if (auto* v = f > 0 ? Vertices(head, -1, size_t(2 * f)) : nullptr) {
      const double rb = L >= c ? b : b * L / c, zb = L >= c ? L - c : 0;
      for (int i = 1; i <= f; ++i) {
        const double t = RingAngle(i, f);
        (*v)[size_t(i - 1)] = TVector3(rb * std::cos(t), rb * std::sin(t), zb);
        (*v)[size_t(f + i - 1)][3] = L;
      }
      RecompileFaces(head);
    }
  }

  // The shaft, a cylinder from the point to the head's base.
  TGraphicElement* shaft = GO.GEList[1];
  const auto* scyl = shaft ? std::get_if<graphics::ICylRec>(&shaft->inpelem) : nullptr;
  const int n = scyl ? scyl->npc + 1 : 0;
  auto* sv = scyl && n > 0 ? Vertices(shaft, TGrElementKind::CYLINDER, size_t(2 * n)) : nullptr;
  if (!sv) return;
  for (int j = 1; j <= n; ++j) {
    const double t = RingAngle(j, n);
    const TVector3 ring(d * std::cos(t), d * std::sin(t), 0);
    (*sv)[size_t(j - 1)] = L < c ? TVector3(0.0) : ring;
    (*sv)[size_t(n + j - 1)] = L < c ? TVector3(0.0) : TVector3(ring[1], ring[2], L - c);
  }
  RecompileFaces(shaft);

  // The ring: a torus of tube radius d/2 and centre radius 2d about the
  // shaft, half a head length below the head.
  if (GO.GEList.Count() < 3) return;
  TGraphicElement* torus = GO.GEList[2];
  const auto* par = torus ? std::get_if<graphics::IParRec>(&torus->inpelem) : nullptr;
  if (!par || par->np1 <= 0 || par->np2 <= 0) return;
  const int g = par->np1, h = par->np2;
  auto* tv = Vertices(torus, TGrElementKind::PARAMETRICAL, size_t(g) * size_t(h));
  if (!tv) return;
  const bool hidden = L < 1.5 * c + d / 2;
  for (int j = 1; j <= g; ++j) {
    const double phi = RingAngle(j, g);
    const double rho = 2 * d + d / 2 * std::cos(phi), z = d / 2 * std::sin(phi) + L - 1.5 * c;
    for (int m = 1; m <= h; ++m) {
      const double psi = RingAngle(m, h);
      (*tv)[size_t((j - 1) * h + m - 1)] = hidden ? TVector3(0.0) : TVector3(rho * std::cos(psi), rho * std::sin(psi), z);
    }
  }
  RecompileFaces(torus);
}

int CirclePointCount(double Radius, double CharactSize) {
  const double n = std::nearbyint(Radius / CharactSize) * 50;
  return int(std::clamp(n, 50.0, 5000.0));
}

TMatrix3 CircleOrientation(const TVector3& Normal) {
  const TVector3 n = Normal.Normalized();
  const TVector3 e = TVector3(0, 0, 1).x(n);
  if (!(e.abs() > 0)) return TMatrix3::_1();
  return AxisAngleMatrix(e, std::atan2(e.abs(), n[3]));
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Switches the depth test off for the scope when asked; on again at its end.
class TDepthTestOff {
 public:
  TDepthTestOff(bool Off, bool Context) : fOff(Off && Context) {
    if (fOff) glDisable(GL_DEPTH_TEST);
  }
  ~TDepthTestOff() {
    if (fOff) glEnable(GL_DEPTH_TEST);
  }
  TDepthTestOff(const TDepthTestOff&) = delete;
  TDepthTestOff& operator=(const TDepthTestOff&) = delete;

 private:
  bool fOff;
};

// A graphic object of one element of the kind, owned by Owner's model
// object, freed with its element when the drawing ends.
struct TTemporaryShape {
  graphics::TGraphicObject GO;
  TGraphicElement* E;
  TTemporaryShape(TObject* Owner, int Kind) : GO(Owner), E(new TGraphicElement(Owner)) {
    GO.GEList.Add(E);
    E->SetGrElementType(Kind);
  }
};

// The material of the temporary shapes: the diffuse colour, everything else
// black, shininess 255, opaque.
void ShapeMaterial(TGraphicElement& E, TColor Color) { E.SetMaterial(uint32_t(Color), 0, 0, 0, 255, 100); }

}  // namespace

void TAnimationWindow::DrawVector(graphics::TAVector* AVector, TObject* vObject, bool DepthTest) {
  if (!AVector || !AVector->Visible) return;
  const TDepthTestOff depth(!DepthTest, GLView && GLView->HasContext());
  AVector->SetColor(AVector->Color());
  TArrowPlacement a;
  if (!ArrowPlacement(AVector, a) || !AVector->GO) return;
  ReshapeArrow(*AVector->GO, a.Length, AVector->VolumeStyle, AVector->RadFactor, VectorScales);
  DrawGO(AVector->GO, a.R, a.Centre, false, false, vObject ? vObject : AVector, 1);
}

void TAnimationWindow::DrawSphere(const TVector3& Position, double Radius, model::TBasicElement* Owner,
                                  bool DepthTest, TColor AColor, int aLineWidth, bool Wired) {
  const TDepthTestOff depth(!DepthTest, GLView && GLView->HasContext());
  TTemporaryShape shape(Owner, TGrElementKind::ELLIPSOID);
  TGraphicElement& e = *shape.E;
  e.fWired = Wired;
  e.LineWidth = aLineWidth;
  auto& rec = std::get<graphics::IEldRec>(e.inpelem);
  rec.abc = {FloatToStr(Radius), FloatToStr(Radius), FloatToStr(Radius)};
  rec.nm = 20;
  rec.nl = 15;
  ShapeMaterial(e, AColor);
  e.GetDataGraphElem(true);
  DrawGO(&shape.GO, TMatrix3::_1(), Position, false, false, nullptr, 1);
}

void TAnimationWindow::DrawCircle(const TVector3& Position, const TVector3& Normal, double Radius,
                                  model::TBasicElement* Owner, bool DepthTest, TObject* Element, TColor Color,
                                  int Width) {
  const TDepthTestOff depth(!DepthTest, GLView && GLView->HasContext());
  TTemporaryShape shape(Owner, TGrElementKind::ELLIPSE);
  TGraphicElement& e = *shape.E;
  e.fWired = true;
  auto& rec = std::get<graphics::IEllRec>(e.inpelem);
  rec.a = rec.b = FloatToStr(Radius);
  rec.n = CirclePointCount(Radius, fCharactSize);
  ShapeMaterial(e, Color);
  e.LineWidth = Width;
  e.GetDataGraphElem(true);
  DrawGO(&shape.GO, CircleOrientation(Normal), Position, false, false, Element, 1);
}

void TAnimationWindow::DrawZSurface(const TVector3& Position, const TMatrix3& Orientation, const std::string& Surface,
                                    model::TBasicElement* Owner) {
  TTemporaryShape shape(Owner, TGrElementKind::PARAMETRICAL);
  TGraphicElement& e = *shape.E;
  e.fWired = true;
  auto& rec = std::get<graphics::IParRec>(e.inpelem);
  rec.r = {"p1", "p2", Surface};
  rec.p1min = rec.p2min = -fCharactSize;
  rec.p1max = rec.p2max = fCharactSize;
  rec.np1 = rec.np2 = 100;
  e.GetDataGraphElem(true);
  DrawGO(&shape.GO, Orientation, Position, false, false, nullptr, 1);
}

void TAnimationWindow::DrawContinuum(curves::TCustomContinuum* Curve, const TVector3& Point, const TMatrix3& A01,
                                     int nPoints, TColor Color, bool yz) {
  if (!Curve || Curve->Count() == 0) return;
  auto at = [&](double s) {
    double x = 0, y = 0;
    Curve->Derivations(0, s, x, y);
    const TVector3 local = yz ? TVector3(0, x, y) : TVector3(x, y, 0);
    return GLBaseMatrix().mul_v((Point + A01.mul_v(local)) / fCharactSize);
  };
  TVector3 p = at(0);
  const double S = Curve->GetParamLength();
  if (S == 0) return;
  for (int i = 1; i <= nPoints + 1; ++i) {
    // The last line closes the figure back to the start.
    const TVector3 q = i == nPoints + 1 ? at(0) : at(S * i / nPoints);
    DrawSingleLine(p, q, Color, 2);
    p = q;
  }
}

void TAnimationWindow::DrawChain(model::TChainGearFrc* Element) {
  if (!Element) return;
  if (GLView && GLView->HasContext()) GLView->EmitPickName(Element->Parent());
  const TVector3 c1 = Element->GetCHcenter(1) - CameraTranslation, c2 = Element->GetCHcenter(2) - CameraTranslation;
  const double r1 = Element->Radii[1], r2 = Element->Radii[2];
  const TVector3 up = Element->eF1.x(Element->LocalEY), down = Element->eF2.x(Element->LocalEY);
  constexpr TColor red = 0x0000FF;
  DrawLine(c1 + up * r1, c2 + up * r2, red, 3);
  DrawLine(c1 - down * r1, c2 - down * r2, red, 3);
}

}  // namespace zq::views
