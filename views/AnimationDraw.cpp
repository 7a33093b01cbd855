// The drawing side of the animation window: graphic objects with their
// references, selection marks, brackets and axes; one element with its
// stretching; the stretched picture of a two-point element; the extents
// pass of "full view".
#include <GL/gl.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <typeinfo>
#include <optional>
#include <cmath>
#include <vector>

#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ElementCatalogues.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/joints/RodJoint.h"
#include "platform/rtl/Strings.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/MathFunc.h"
#include "platform/Dialogs.h"
#include "views/AnimationWindow.h"
#include "views/ScopeExit.h"

namespace zq::views {

using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;

namespace {

// Saves the z coordinates of a mesh and writes them back exactly when the
// scope ends.
class TSavedHeights {
 public:
  // The mesh is not owned and must outlive this object. A null mesh is accepted and turns every
  // operation into a no-op. Vectors are indexed from 1, so v[3] is z.
  explicit TSavedHeights(graphics::DsplRec* Mesh) : fMesh(Mesh) {
    if (!fMesh) return;
    fZ.reserve(fMesh->apnt.size());
    for (const TVector3& v : fMesh->apnt) fZ.push_back(v[3]);
  }
  ~TSavedHeights() {
    if (!fMesh) return;
    // Writing the saved values back, rather than subtracting the shift, avoids rounding errors
    // that would add up in the mesh from frame to frame. The double bound covers a mesh whose
    // vertex count changed meanwhile.
    for (size_t i = 0; i < fZ.size() && i < fMesh->apnt.size(); ++i) fMesh->apnt[i][3] = fZ[i];
  }
  // A copy would restore the same mesh a second time, possibly over newer heights.
  TSavedHeights(const TSavedHeights&) = delete;
  TSavedHeights& operator=(const TSavedHeights&) = delete;
  void Raise(double dz) {
    if (fMesh)
      for (TVector3& v : fMesh->apnt) v[3] += dz;
  }

 private:
  graphics::DsplRec* fMesh;
  std::vector<double> fZ;
};

// The wire flag, bold flag, line width and material of a set of elements,
// put back when the scope ends.
class TSavedLooks {
 public:
  void Keep(TGraphicElement& E) { fSaved.push_back({&E, E.fWired, E.hWired, E.BoldWire, E.LineWidth, E.Material}); }
  ~TSavedLooks() {
    // Goes backwards so that, for an element kept twice, the look saved first is written last and
    // wins.
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      it->E->fWired = it->fWired;
      it->E->hWired = it->hWired;
      it->E->BoldWire = it->Bold;
      it->E->LineWidth = it->Width;
      it->E->Material = it->Material;
    }
  }

 private:
  struct TLook {
    TGraphicElement* E;
    bool fWired, hWired, Bold;
    int32_t Width;
    TMaterial Material;
  };
  std::vector<TLook> fSaved;
};

bool ElementWired(const TGraphicElement& E) { return E.fWired || E.Wired(); }

int ReferencedIndex(const TGraphicElement& E) {
  // Yields -1 for an element whose input record is not a reference; the caller skips negative
  // indexes.
  const auto* r = std::get_if<graphics::IGORec>(&E.inpelem);
  return r ? r->Index : -1;
}

// The textures of a model load the first time one of its textured elements
// is drawn, with the view's context current (once per model object). What
// the loading has to tell (a missing or unreadable file) is shown once the
// frame is over: a message box inside a frame would let other windows draw
// into the frame's context.
void LoadModelTextures(TGraphicElement& E) {
  model::TZQCustomObject* owner = E.GetElOwner();
  if (!owner || owner->TextureInitialized) return;
  std::vector<platform::TMessageRequest> told;
  // While the textures load, messages are collected and answered with OK instead of being shown.
  // The handler refers to the local list told, so it must be replaced before this function ends,
  // also when InitTextures throws; that is why both paths put the old handler back.
  platform::TMessageHandler old = platform::SetMessageHandler([&told](const platform::TMessageRequest& R) {
    told.push_back(R);
    return platform::TMessageAnswer{platform::mrOk};
  });
  try {
    owner->InitTextures();
  } catch (...) {
    platform::SetMessageHandler(std::move(old));
    throw;
  }
  platform::SetMessageHandler(std::move(old));
  if (told.empty()) return;
  // A zero timer fires from the event loop, after the current drawing call has returned. The list
  // is captured by value because the local one is gone by then.
  QTimer::singleShot(0, QCoreApplication::instance(), [told] {
    for (const platform::TMessageRequest& r : told) platform::ShowMessageRequest(r);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame begin and end

void TAnimationWindow::ClearDrawing() {
  // In the extents pass nothing is painted, so the view is neither cleared here nor finished in
  // FinishDrawing.
  if (fDrawMode == dmSimpleDraw && GLView) GLView->ViewClear();
}

void TAnimationWindow::FinishDrawing() {
  if (fDrawMode == dmSimpleDraw && GLView) GLView->FinishDraw();
}

// ---------------------------------------------------------------------------
// Graphic objects

void TAnimationWindow::DrawGO(TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter, bool ShowGabarits,
                              bool ShowAxes, TObject* ZQElement, double eLength) {
  DrawGOPicks(GO, Aoi, Rcenter, ShowGabarits, ShowAxes, ZQElement, nullptr, eLength);
}

void TAnimationWindow::DrawGO(TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter, bool ShowGabarits,
                              bool ShowAxes, const std::vector<TObject*>& ZQElements, double eLength) {
  DrawGOPicks(GO, Aoi, Rcenter, ShowGabarits, ShowAxes, nullptr, &ZQElements, eLength);
}

// Works in four stages: referenced objects, the object's own elements, the selection mark, then
// brackets and axes. Rcenter is a global point in model units. The references are drawn while Rc
// is still in those units, because the nested call does its own conversion to scene units.
void TAnimationWindow::DrawGOPicks(TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter,
                                   bool ShowGabarits, bool ShowAxes, TObject* Single,
                                   const std::vector<TObject*>* Many, double eLength) {
  if (!GO || GO->GEList.Count() == 0) return;
  auto pickFor = [&](int i) -> TObject* {
    // With a list, element i is picked as entry i, and elements beyond the end of the list get no
    // pick object. Without one, all elements share Single.
    if (!Many) return Single;
    return i >= 0 && size_t(i) < Many->size() ? (*Many)[size_t(i)] : nullptr;
  };
  const int count = GO->GEList.Count();
  TVector3 Rc = Rcenter.add(Aoi.mul_v(GO->GetgoPosition()));
  const TMatrix3 A = Aoi.mul(GO->GetgoOrientation());

  // References to objects earlier in the model's list (never back to this
  // one or a later one, so that objects referring to each other end).
  if (model::TZQCustomObject* owner = GO->ElOwner(); owner && graphics::OwnerGraphicObjectAt) {
    for (int i = 0; i < count; ++i) {
      TGraphicElement& E = *GO->GEList[i];
      if (E.GrElementType() != TGrElementKind::GO || E.Hide) continue;
      const int k = ReferencedIndex(E);
      if (k < 0) continue;
      // With a single pick object, an object outside the list (IndexInList below 0) may refer to
      // any index; with a pick list it draws no references. An object at index 5 draws a reference
      // to 3 in both cases and skips 5 and 7. Since the index falls with each nested call, the
      // recursion ends.
      if (Many ? !(GO->IndexInList >= 0 && k < GO->IndexInList) : !(GO->IndexInList < 0 || k < GO->IndexInList))
        continue;
      TGraphicObject* ref = graphics::OwnerGraphicObjectAt(owner, k);
      if (!ref || ref == GO) continue;
      // The referenced object is shared with its other users, so its wire flag and the looks of
      // its elements are changed just for this nested draw and return to their old values at the
      // end of the loop pass.
      const TTemporaryValue<bool> wired(ref->FWired, GO->FWired ? true : E.fWired);
      TSavedLooks looks;
      for (int j = 0; j < ref->GEList.Count(); ++j) {
        looks.Keep(*ref->GEList[j]);
        ref->GEList[j]->LineWidth = E.LineWidth;
        if (ref->FWired) ref->GEList[j]->fWired = true;
      }
      // A lone element takes the material of the referring element; an object of several elements
      // keeps its own materials.
      if (ref->GEList.Count() == 1) ref->GEList[0]->Material = E.Material;
      DrawGOPicks(ref, A.mul(E.Orientation()), Rc.add(A.mul_v(E.Position())), ShowGabarits, false, Single, nullptr,
                  1);
    }
  }

  // From model units to scene units: relative to the camera translation, divided by the
  // characteristic size. With x = 12, a translation of 2 and a size of 5, x becomes 2. DrawElemNew
  // expects Rc in this form.
  Rc = Rc.sub(CameraTranslation).mul_r(1 / fCharactSize);
  const bool contour = ShowGabarits && FSelectionStyle == ssContour;
  for (int i = 0; i < count; ++i) {
    TGraphicElement& E = *GO->GEList[i];
    if (E.GrElementType() == TGrElementKind::GO) continue;
    if (contour && (ElementWired(E) || fGraphicsType == gtWireFrame)) continue;
    DrawElemNew(*GO, E, 0, 1, A, Rc, pickFor(i), eLength);
  }

  // The selection mark: the elements again as bold wire.
  auto highlighted = [&](int i) {
    TGraphicElement& E = *GO->GEList[i];
    // Restores the element when the lambda returns, so the bold wire look does not leak into the
    // next frame.
    TSavedLooks looks;
    looks.Keep(E);
    E.fWired = true;
    E.BoldWire = true;
    DrawElemNew(*GO, E, 0, 1, A, Rc, pickFor(i), eLength);
  };
  // The contour style marks all the object's own elements. Otherwise just those with Selected set
  // are marked, and not when a pick list was given. References are left out in both cases, having
  // been handled by the nested calls above.
  if (contour && !GetEconomDrawMode()) {
    for (int i = 0; i < count; ++i)
      if (GO->GEList[i]->GrElementType() != TGrElementKind::GO) highlighted(i);
  } else if (!Many) {
    for (int i = 0; i < count; ++i)
      if (GO->GEList[i]->GrElementType() != TGrElementKind::GO && GO->GEList[i]->Selected) highlighted(i);
  }

  if ((!ShowGabarits && !ShowAxes) || GetEconomDrawMode()) return;
  // Brackets and axes are direct OpenGL calls, so they need a current context and have no part in
  // the extents pass.
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  // The box of the object in its own axes.
  numerics::TMiniMaxer box[3];
  for (auto& b : box) b.Init();
  for (int i = 0; i < count; ++i) {
    const TGraphicElement& E = *GO->GEList[i];
    if (!E.datelem) continue;
    const graphics::DsplRec& m = *E.datelem;
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2)
        for (int sz = -1; sz <= 1; sz += 2) {
          // Gabarites are half sizes, so the signs give the eight corners of the mesh's box. Each
          // corner is turned and shifted into the object's axes before it is added, because a
          // rotated box can reach further than its own half sizes. The box array counts from 0,
          // the vector from 1.
          const TVector3 c = m.GabCenter.add(
              TVector3(sx * m.Gabarites[1], sy * m.Gabarites[2], sz * m.Gabarites[3]));
          const TVector3 p = m.GEcenter.add(m.GEorient.mul_v(c));
          for (int a = 0; a < 3; ++a) box[a].Add(p[a + 1]);
        }
  }
  // An x range of 1 to 4 gives centre 2.5 and half size 1.5. If no element has a mesh, the half
  // size is multiplied by fCharactSize, which the glScaled call below cancels again.
  TVector3 centre(0.0), half(0.5);
  if (box[0].HasValue) {
    for (int a = 0; a < 3; ++a) {
      centre[a + 1] = (box[a].Min + box[a].Max) / 2;
      half[a + 1] = (box[a].Max - box[a].Min) / 2;
    }
  } else {
    // Without a mesh the box is -0.5..0.5 in scene units.
    half = half.mul_r(fCharactSize);
  }
  const TMatrix3& G = GLBaseMatrix();
  const double scale = 1 / fCharactSize;
  if (ShowGabarits && FSelectionStyle == ssGabarites) {
    glPushMatrix();
    const TScopeExit pop([] {
      glPopMatrix();
      glLineWidth(1);
    });
    GLView->Transform(G.mul(A), G.mul_v(Rc));
    glScaled(scale, scale, scale);
    glLineWidth(3);
    TMaterial m = ColouredMaterial(0x004040);
    SetGLColor(m.Diffuse, 0, 0, 0, m.Diffuse[3]);
    ApplyMaterial(m);
    glBegin(GL_LINES);
    for (int i = -1; i <= 1; i += 2)
      for (int j = -1; j <= 1; j += 2)
        for (int k = -1; k <= 1; k += 2) {
          const TVector3 c = centre.add(TVector3(i * half[1], j * half[2], k * half[3]));
          // From each corner three lines run inwards along the box edges, each 0.4 of the half
          // size and so a fifth of the edge. For x from 1 to 4 the corner at 4 draws to 3.4 and
          // the one at 1 to 1.6, leaving the middle open.
          const double d[3] = {-i * 0.4 * half[1], -j * 0.4 * half[2], -k * 0.4 * half[3]};
          for (int a = 0; a < 3; ++a) {
            TVector3 e = c;
            e[a + 1] += d[a];
            glVertex3d(c[1], c[2], c[3]);
            glVertex3d(e[1], e[2], e[3]);
          }
        }
    glEnd();
  }
  if (ShowAxes) {
    glPushMatrix();
    const TScopeExit pop([] {
      glPopMatrix();
      glLineWidth(1);
    });
    // The axes stand in the frame the caller passed, Aoi at Rcenter, not in the object's own frame
    // A at Rc that the brackets use.
    GLView->Transform(G.mul(Aoi), G.mul_v(Rcenter.sub(CameraTranslation).mul_r(scale)));
    glScaled(scale, scale, scale);
    glLineWidth(3);
    // One and a half times the largest half size: halves of 1.5, 1 and 0.5 give axes 2.25 long,
    // which reach out of a box centred on the origin.
    const double length = 1.5 * std::max({half[1], half[2], half[3]});
    const TColor colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int a = 0; a < 3; ++a) {
      ApplyMaterial(ColouredMaterial(colours[a]));
      glBegin(GL_LINES);
      glVertex3d(0, 0, 0);
      glVertex3d(a == 0 ? length : 0, a == 1 ? length : 0, a == 2 ? length : 0);
      glEnd();
    }
  }
}

// ---------------------------------------------------------------------------
// One element

void TAnimationWindow::DrawElemNew(TGraphicObject& GO, TGraphicElement& GrElement, int identy, int activ,
                                   const TMatrix3& A01In, const TVector3& Rc, TObject* ZQElement, double eLength,
                                   bool /*Wired*/) {
  if (fDrawMode == dmGabariteComputation && !GO.IncludedInFullView) return;
  // A wired object draws its elements as wire.
  TSavedLooks objectWire;
  // Lets the element follow its object's wire flag for this call; objectWire lives until the
  // function ends, so the old look returns on all exits.
  if (GO.FWired && !GrElement.fWired) {
    objectWire.Keep(GrElement);
    GrElement.fWired = true;
  }
  TMatrix3 A01 = A01In;
  const bool spring = GrElement.GrElementType() == TGrElementKind::SPRING3D;
  // Stretching: the saved heights and the spring go back when this ends.
  std::optional<TSavedHeights> heights;
  bool springCorrected = false;
  const TScopeExit releaseSpring([&] {
    if (springCorrected) GrElement.ReleaseSpring();
  });
  // A factor of practically 1 skips the stretching and leaves the mesh and the matrix untouched.
  if (std::fabs(eLength - 1) > fCharactSize * 1e-5) {
    const double span = GO.nStretchTop - GO.nStretchBottom;
    // StretchedPlacement multiplied the z column by the factor. Dividing it out again keeps rigid
    // elements and springs from being distorted. The factor can be 0 when a two-point element is
    // squeezed by its whole stretchable span, hence the test.
    if ((GrElement.CannotStretch || spring) && eLength != 0)
      for (int r = 1; r <= 3; ++r) A01[r][3] /= eLength;
    if (spring) {
      // The spring takes up the length itself instead of being scaled. The flag makes the scope
      // guard release it on every way out, including the early return further down.
      GrElement.CorrectSpring(GO, eLength);
      springCorrected = true;
    }
    if (GrElement.CannotStretch) {
      // A rigid element at the top end moves with that end without changing shape. With a span of
      // 2 and a factor of 1.5 it rises by 1, just as much as the span grows.
      if (GrElement.OnTop && GrElement.datelem) {
        heights.emplace(GrElement.datelem.get());
        heights->Raise((eLength - 1) * span);
      }
    } else if (!spring && GO.nGoLength != 0 && GrElement.datelem &&
               numerics::RelativeDifference(span, GO.nGoLength) > 1e-3) {
      heights.emplace(GrElement.datelem.get());
      heights->Raise((1 - eLength) * GO.nStretchBottom);
    }
  }

  // Every draw of the element passes through here, so the extents pass, the skipping of small
  // elements and the texture loading apply alike to filled and wire passes. Depending on mode and
  // type, the call measures the mesh, draws the element or draws the referenced object.
  auto drawWithFlag = [&](bool Flag) {
    if (GrElement.GrElementType() != TGrElementKind::GO) {
      if (fDrawMode == dmGabariteComputation) {
        if (!GrElement.datelem || !GLView) return;
        // Extents are collected after the view's As0 is applied, in scene units. The mesh points
        // are in model units and need the scale, while Rc has been converted by the caller.
        const TMatrix3 A = GLView->As0.mul(A01);
        const TVector3 r = GLView->As0.mul_v(Rc);
        const double scale = 1 / fCharactSize;
        for (const TVector3& p : GrElement.datelem->apnt) {
          const TVector3 q = r.add(A.mul_v(p.mul_r(scale)));
          SizeX.Add(q[1]);
          SizeY.Add(q[2]);
          SizeZ.Add(q[3]);
        }
        return;
      }
      if (GetSimplifiedDrawMode() && GrElement.datelem) {
        const TVector3& g = GrElement.datelem->Gabarites;
        // Gabarites are half sizes, hence the 2. With a largest half size of 0.02, a threshold of
        // 0.05 and fMaxGESize of 1, the size 0.04 falls below the limit and the element is
        // skipped.
        const double size = 2 * std::max({std::fabs(g[1]), std::fabs(g[2]), std::fabs(g[3])});
        if (size <= SensitivityThreshold * fMaxGESize) return;
      }
      if (!GLView) return;
      // Loading is tried before the draw, as the element needs its texture in this very frame.
      // LoadModelTextures returns at once when the model's textures were initialised earlier.
      if (GrElement.fTextured && GrElement.TextureID == 0) LoadModelTextures(GrElement);
      ++ElementsDrawn;
      GLView->GLDraw(GrElement, A01, Rc, ZQElement, Flag);
      return;
    }
    // A reference drawn as a whole object at the element's place.
    TGraphicObject* ref = GO.IncludedObject(GrElement);
    if (!ref || GrElement.Hide) return;
    TSavedLooks looks;
    const TTemporaryValue<bool> wired(ref->FWired, GO.FWired ? true : GrElement.fWired);
    for (int j = 0; j < ref->GEList.Count(); ++j) {
      looks.Keep(*ref->GEList[j]);
      ref->GEList[j]->LineWidth = GrElement.LineWidth;
    }
    if (ref->GEList.Count() == 1) ref->GEList[0]->Material = GrElement.Material;
    // DrawGO takes a global point in model units, so the conversion made in DrawGOPicks is undone
    // first: with size 5 and translation 2, a scene x of 2 is 12 again. DrawGOPicks draws
    // references in its own loop and never passes one here, so this path serves direct calls of
    // DrawElemNew.
    DrawGO(ref, A01.mul(GrElement.Orientation()),
           Rc.mul_r(fCharactSize).add(CameraTranslation).add(A01.mul_v(GrElement.Position())), Flag, false,
           ZQElement, 1);
  };

  const bool reference = GrElement.GrElementType() == TGrElementKind::GO;
  // Two passes: the element as it is, then the same element as thin wire on top. An element that
  // is wire already needs no second pass.
  if (fGraphicsType == gtHiddenLineRemoved) {
    drawWithFlag(reference);
    if (!ElementWired(GrElement)) {
      TSavedLooks looks;
      looks.Keep(GrElement);
      GrElement.fWired = true;
      GrElement.BoldWire = false;
      drawWithFlag(reference);
    }
  } else if (identy == activ) {
    if (ZQElement == &GrElement && fDrawMode == dmSimpleDraw)
      DrawShortAxesEx(Rc.mul_r(fCharactSize).add(A01.mul_v(GrElement.Position())),
                      A01.mul(GrElement.Orientation()), false, false, 1);
    // For the active element this style needs a single pass with the flag set. For a reference the
    // flag becomes ShowGabarits of DrawGO and brings the brackets.
    if (FSelectionStyle == ssGabarites) {
      drawWithFlag(true);
    } else {
      // The contour style draws the normal picture first and the bold wire over it. Wire-frame
      // graphics skip the first pass, since the wire pass shows the same lines. In the extents
      // pass one pass is enough, as a second would add the same points again.
      if (fGraphicsType != gtWireFrame) {
        drawWithFlag(reference);
        if (GetEconomDrawMode() || fDrawMode == dmGabariteComputation) return;
      }
      TSavedLooks looks;
      looks.Keep(GrElement);
      GrElement.fWired = true;
      GrElement.BoldWire = true;
      drawWithFlag(reference);
    }
  } else {
    drawWithFlag(false);
  }
}

// ---------------------------------------------------------------------------
// Faces of CAD parts

void TAnimationWindow::DrawFace(unsigned LineType, TGraphicElement& GE, const graphics::TFace& Face, TColor Color,
                                int lWidth, bool Wired) {
  if (Face.TriStartIndex < 0 || fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const auto* asc = std::get_if<graphics::IASCRec>(&GE.inpelem);
  if (!asc) return;
  // Puts the polygon mode back and the line width to 1 when the function ends, so that the fill
  // mode chosen here does not affect later drawing.
  const TPolygonModeKeeper keep;
  glLineWidth(GLfloat(std::max(lWidth, 1)));
  const TMaterial m = ColouredMaterial(Color);
  glPolygonMode(GL_FRONT_AND_BACK, Wired ? GL_LINE : GL_FILL);
  ApplyMaterial(m);
  const TMatrix3& G = GLBaseMatrix();
  const double scale = 1 / fCharactSize;
  // The end index is inclusive and is clipped to the array: with 10 triangles, a face from 8 to 12
  // draws 8 and 9.
  const int last = std::min<int>(Face.TriEndIndex, int(asc->TriangleArray.size()) - 1);
  glBegin(GLenum(LineType));
  for (int i = Face.TriStartIndex; i <= last; ++i) {
    const graphics::TIndexTriple& t = asc->TriangleArray[size_t(i)];
    for (int32_t v : {t.i1, t.i2, t.i3}) {
      // Vertex numbers count from 1; numbers outside the array are skipped rather than read.
      if (v < 1 || size_t(v) > asc->VertexArray.size()) continue;
      const TVector3 p = G.mul_v(asc->VertexArray[size_t(v - 1)].mul_r(scale));
      glVertex3d(p[1], p[2], p[3]);
    }
  }
  glEnd();
}

// ---------------------------------------------------------------------------
// Two-point elements

bool TAnimationWindow::StretchedPlacement(const TGraphicObject& GO, const TVector3& r12, const TMatrix3& A01,
                                          TMatrix3& P, double& k) const {
  // Computes the matrix P that lays the object's z axis along r12 and the factor k by which z is
  // stretched. A zero length counts as 1 and a zero span as the whole length, so the division
  // below always has a divisor. False means that the two points give no usable direction, and P
  // and k are then left unset.
  double L0 = GO.nGoLength;
  if (L0 == 0) L0 = 1;
  double span = GO.nStretchTop - GO.nStretchBottom;
  if (span == 0) span = L0;
  // The direction is needed in the axes of A01, because R is built there and A01 is applied to it
  // from the left.
  const TVector3 d = A01.mul_v(r12, true);
  double f = std::sqrt(d.mul(d));
  if (f == 0) return false;
  const TVector3 u = d.mul_r(1 / f);
  // The direction u is taken before the cap, so a very distant end point shortens the picture
  // without turning it. With a size of 1, a distance of 5000 is drawn as 2000, and one below
  // 0.0001 is not drawn.
  f = std::min(f, 2000 * fCharactSize);
  if (f / fCharactSize < 1e-4) return false;
  // The rotation that turns the object's z axis to u, about (-u.y, u.x, 0).
  const TVector3 axis(-u[2], u[1], 0);
  // The sine of the angle between z and u. The max guards the root against a tiny negative value
  // when rounding makes u[3] slightly larger than 1.
  const double s = std::sqrt(std::max(0.0, 1 - u[3] * u[3]));
  TMatrix3 R;
  // Close to -z the axis shrinks towards zero while the angle nears a half turn, which makes the
  // direct rotation ill-conditioned. So z is first flipped by a half turn about x and then turned
  // by the small rest. For u = (0.6, 0, -0.8) the rest is atan(0.6 / -0.8), about -36.9 degrees
  // about y, which takes (0, 0, -1) to u.
  if (u[3] < -0.7) {
    TMatrix3 flip(1.0);
    numerics::ElementaryRotation(flip, 1, M_PI);
    R = numerics::AxisAngleMatrix(axis, std::atan(s / u[3])).mul(flip);
  } else {
    double theta;
    // The first case avoids dividing by a near-zero u[3], the second the vanishing axis when u is
    // already z. Otherwise atan gives a negative angle for a downward u, and adding pi corrects
    // it: u[3] = -0.5 gives -60 degrees, then 120.
    if (std::fabs(u[3]) < 1e-5)
      theta = M_PI / 2;
    else if (std::fabs(u[3] - 1) < 1e-5)
      theta = 0;
    else {
      theta = std::atan(s / u[3]);
      if (theta < 0) theta += M_PI;
    }
    R = numerics::AxisAngleMatrix(axis, theta);
  }
  P = A01.mul(R);
  // The whole change in length goes into the stretchable span. For L0 = 2, span 1 and distance 3,
  // k is 2: the span grows from 1 to 2 and the remaining 1 keeps its length. A distance of 1 gives
  // k = 0.
  k = (f - L0) / span + 1;
  for (int r = 1; r <= 3; ++r) P[r][3] *= k;
  return true;
}

// Draws the object between r1 and r1 + r12. The factor travels twice, in the z column of P and as
// eLength, so that DrawElemNew can take it out again for rigid parts. Nothing is drawn if
// StretchedPlacement finds no direction.
void TAnimationWindow::ShowElement(TGraphicObject* GO, const TVector3& r1, const TVector3& r12, TObject* Element,
                                   bool Active, const TMatrix3& A01) {
  if (!GO) return;
  TMatrix3 P;
  double k = 1;
  if (!StretchedPlacement(*GO, r12, A01, P, k)) return;
  DrawGO(GO, P, r1, Active, false, Element, k);
}

// ---------------------------------------------------------------------------
// Extents

void TAnimationWindow::GetObjectGabarites(TVector3& vMin, TVector3& vMax) {
  // Runs a normal FormPaint with the mode switched, so that DrawElemNew adds mesh points to SizeX,
  // SizeY and SizeZ instead of drawing them. The ranges must be reset before the paint, and the
  // guard brings back the drawing mode even if the paint throws.
  fDrawMode = dmGabariteComputation;
  const TScopeExit back([this] { fDrawMode = dmSimpleDraw; });
  SizeX.Init();
  SizeY.Init();
  SizeZ.Init();
  FormPaint();
  // With no mesh point collected the ranges hold no values, and both corners are returned as zero.
  if (!SizeX.HasValue) {
    vMin = TVector3(0.0);
    vMax = TVector3(0.0);
    return;
  }
  vMin = TVector3(SizeX.Min, SizeY.Min, SizeZ.Min);
  vMax = TVector3(SizeX.Max, SizeY.Max, SizeZ.Max);
}

// ---------------------------------------------------------------------------
// Short axes

void TAnimationWindow::DrawShortAxes(const TVector3& r, const TMatrix3& A, int AxIndex, bool DepthTest, int Width) {
  // Here r is already in scene units and turned by the base matrix, whereas A is not and is turned
  // below. AxIndex selects one axis from 1 to 3, or all three with -1.
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const TScopeExit restore([depth] {
    if (depth) glEnable(GL_DEPTH_TEST);
    glLineWidth(1);
  });
  // Without the depth test the axes show through whatever lies in front of them; the guard above
  // turns it on again if it was on.
  if (!DepthTest) glDisable(GL_DEPTH_TEST);
  glLineWidth(GLfloat(std::max(Width, 1)));
  const TMatrix3& G = GLBaseMatrix();
  const TColor colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int a = 1; a <= 3; ++a) {
    if (AxIndex != -1 && AxIndex != a) continue;
    // Column a of A is the direction of axis a. The length of 0.2 is in scene units and so does
    // not depend on the size of the model.
    const TVector3 end = r.add(G.mul_v(TVector3(A[1][a], A[2][a], A[3][a])).mul_r(0.2));
    ApplyMaterial(ColouredMaterial(colours[a - 1]));
    glBegin(GL_LINES);
    glVertex3d(r[1], r[2], r[3]);
    glVertex3d(end[1], end[2], end[3]);
    glEnd();
  }
}

void TAnimationWindow::DrawShortAxesEx(const TVector3& r, const TMatrix3& A, bool XOnly, bool DepthTest,
                                       int Width) {
  // Takes the point in model units and brings it to the scaled and turned form that DrawShortAxes
  // expects.
  DrawShortAxes(GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize)), A, XOnly ? 1 : -1, DepthTest, Width);
}

}  // namespace zq::views

namespace zq::views {

// OpenGL returns two values for this query, the front and the back mode, so the array needs both
// places; the destructor sets each side separately.
TPolygonModeKeeper::TPolygonModeKeeper() : fMode{GL_FILL, GL_FILL} { glGetIntegerv(GL_POLYGON_MODE, fMode); }

TPolygonModeKeeper::~TPolygonModeKeeper() {
  glPolygonMode(GL_FRONT, GLenum(fMode[0]));
  glPolygonMode(GL_BACK, GLenum(fMode[1]));
  glLineWidth(1);
}

}  // namespace zq::views

namespace zq::views {

namespace {

// The marker of a disconnected external element: by its exact class.
int DisconnectedIcon(const model::TBiLinkElement& E) {
  // Compares exact classes, so a class derived from one of these does not match and gets marker 0.
  // That is still a marker: DrawBiLinkElement leaves it out just for negative numbers.
  const std::type_info& t = typeid(E);
  if (t == typeid(model::TJoint)) return 1;
  if (t == typeid(model::TBFrc)) return 2;
  if (t == typeid(model::TLFrc)) return 3;
  if (t == typeid(model::TSpecialFrc)) return 13;
  if (t == typeid(model::TRodJoint)) return 9;
  return 0;
}

// The connection point of an element: a rod joint's is its joint's.
model::TZQ3DPoint* ConnectionPointOf(const model::TBiLinkElement& E) {
  if (auto* rod = dynamic_cast<const model::TRodJoint*>(&E))
    if (auto* parent = dynamic_cast<model::TBiLinkElement*>(rod->jParent)) return parent->ExtConnectionPoint();
  return E.ExtConnectionPoint();
}

// A point of a body in global axes; the base body's points are global.
TVector3 InBody(const model::TBody& Body, const TVector3& p) {
  return &Body == model::Base0Body ? p : model::BodyPointToGlobal(Body, p);
}

// The end point B1 of a linear force (body 1's axes) from its expressions.
TVector3 LinearForceEnd(const model::TLFrc& F) {
  model::TIdentifierList* idents = F.ElOwner() ? F.ElOwner()->IdentifierList.get() : nullptr;
  TVector3 q(0.0);
  // The coordinates are expressions, evaluated anew on each call with the identifiers of the
  // owning model, so the point follows their current values.
  for (int c = 1; c <= 3; ++c) q[c] = model::GetExpressionValue(idents, F.GetAttachmentPoints21(c));
  return q;
}

// A linear force whose end point B1 is given draws it with its own axes.
bool DrawsEndPoint(const model::TLFrc& F) {
  // One non-blank coordinate is enough.
  for (int c = 1; c <= 3; ++c)
    if (!Trim(F.GetAttachmentPoints21(c)).empty()) return true;
  return false;
}

}  // namespace

// Finds the two global end points. False means that the element is not to be drawn; the points may
// then be partly set and must not be used. MarkerIcon stays -1 unless a disconnected element is to
// be marked.
bool TAnimationWindow::BiLinkElementEnds(model::TBiLinkElement& Element, TVector3& P1, TVector3& P2,
                                         int& MarkerIcon) const {
  MarkerIcon = -1;
  if (!Element.ElementVisible) return false;
  // A rod joint is connected through its joint's connection point.
  model::TZQ3DPoint* cp = ConnectionPointOf(Element);
  const bool disconnected = Element.ExternalEl() && !Element.Connected() && !cp;
  if (disconnected && base::ProgramMode != 1) return false;
  model::TBody* b1 = Element.Body1();
  model::TBody* b2 = Element.Body2();
  if (Element.GOIndex() < 0 || !b1 || !b2) return false;
  P1 = model::BodyPointToGlobal(*b1, Element.GetPoints(1));
  auto* linear = dynamic_cast<model::TLFrc*>(&Element);
  const bool autoEnd = linear && linear->AutoDetection2();
  auto* special = dynamic_cast<model::TSpecialFrc*>(&Element);
  if (special && special->SFrcType() == model::sfrcComboFriction) {
    // Along the element's axis by the friction element's length.
    auto* friction = dynamic_cast<model::TComboFriction*>(special->SFrcData());
    if (!friction) return false;
    // The length is used without its sign and, for a unilateral element, capped: -0.3 becomes 0.3,
    // and with nLMax at 0.25 it becomes 0.25.
    double L = std::fabs(friction->CurrentLength());
    if (friction->Unilateral) L = std::min(L, friction->nLMax);
    P2 = P1.add(b1->Orientation.mul_v(friction->Normal[1].mul_r(L)));
  } else if (cp || disconnected) {
    if (!cp) {
      // A disconnected element has no partner to place its second point, so that point is read in
      // the axes of body 1 and turned to global with b1.
      const TVector3 p2 = autoEnd && b2 == model::ExternalBody ? linear->nAttachmentPoints21 : Element.GetPoints(2);
      P2 = model::BodyPointToGlobal(*b1, p2);
      if (fShowDisconnectedExternalElements) MarkerIcon = DisconnectedIcon(Element);
    } else if (autoEnd) {
      P2 = model::BodyPointToGlobal(*b2, Element.GetPoints(2));
    } else {
      // The second point belongs to the body that owns the connection point, not to Body2. If the
      // owner is not a body, there is no frame to place it in and the element is not drawn.
      auto* owner = dynamic_cast<model::TBody*>(cp->fParent);
      if (!owner) return false;
      P2 = model::BodyPointToGlobal(*owner, Element.GetPoints(2));
    }
  } else {
    P2 = InBody(*b2, Element.GetPoints(2));
  }
  return true;
}

void TAnimationWindow::DrawBiLinkElement(model::TBiLinkElement* Element, bool Active) {
  if (!Element) return;
  TVector3 P1, P2;
  int icon = -1;
  if (!BiLinkElementEnds(*Element, P1, P2, icon)) return;
  auto* GO = dynamic_cast<TGraphicObject*>(Element->GetElementGO());
  if (!GO) return;
  model::TBody* b1 = Element->Body1();
  if (Element->Selected()) Active = true;
  // A rod joint is picked as its joint.
  TObject* pick = Element;
  if (auto* rod = dynamic_cast<model::TRodJoint*>(Element); rod && rod->jParent) pick = rod->jParent;
  // Passing the orientation of body 1 makes the picture turn with that body about its own length
  // as well.
  ShowElement(GO, P1, P2.sub(P1), pick, Active, b1->Orientation);
  if (auto* linear = dynamic_cast<model::TLFrc*>(Element);
      linear && linear->ElementType() == 0 && DrawsEndPoint(*linear)) {
    const bool base = b1 == model::Base0Body;
    const TVector3 q = InBody(*b1, LinearForceEnd(*linear));
    // Points of the base body are global already, so the axes there are the global ones; on
    // another body they combine its orientation with the force's first frame.
    DrawShortAxesEx(q, base ? TMatrix3::_1() : b1->Orientation.mul(linear->Orientation[1]), false, false, 1);
  }
  if (icon >= 0) {
    TVector3 p = P2;
    DrawSinglePoint(p, nullptr, icon, true, 0x00FFFF);
  }
}

void TAnimationWindow::DrawElementEndPoint(model::TBiLinkElement* Element) {
  auto* linear = dynamic_cast<model::TLFrc*>(Element);
  // Serves just linear forces of element type 0, and just while really drawing, since the lines
  // below are direct OpenGL output.
  if (!linear || linear->ElementType() != 0 || fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext())
    return;
  model::TBody* b1 = linear->Body1();
  model::TBody* b2 = linear->Body2();
  if (!b1 || !b2) return;
  GLView->EmitPickName(linear);
  const TVector3 P1 = model::BodyPointToGlobal(*b1, linear->GetPoints(1));
  const TVector3 Q = model::BodyPointToGlobal(*b1, LinearForceEnd(*linear));
  TVector3 q = Q;
  DrawSinglePoint(q, linear, 3, false, 0x00FFFF);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  // Restores the depth test to whichever state it had, on the early returns below too. It is off
  // in between so that the line and the axes stay visible through bodies.
  const TScopeExit back([depth] { depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); });
  glDisable(GL_DEPTH_TEST);
  DrawLine(P1, Q, 0xFFFFFF, 1);
  const TMatrix3 A1 = b1->Orientation.mul(linear->Orientation[1]);
  DrawShortAxesEx(P1, A1, false, false, 1);
  DrawShortAxesEx(Q, A1, false, false, 1);
  model::TZQ3DPoint* cp = linear->ExtConnectionPoint();
  // In these cases point 2 has no frame of its own to show: it is detected automatically, or the
  // external side is not connected to anything.
  if (linear->AutoDetection2() || (linear->ExternalEl() && !cp && b2 == model::ExternalBody)) return;
  // Point 2 with its frame, through the connection point or body 2.
  if (cp) {
    auto* owner = dynamic_cast<model::TBody*>(cp->fParent);
    if (!owner) return;
    TMatrix3 A = owner->Orientation;
    // An oriented connection point adds its own rotation to that of its body; a plain point shows
    // the axes of the body.
    if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(cp)) A = A.mul(oriented->Orientation);
    DrawShortAxesEx(model::BodyPointToGlobal(*owner, linear->GetPoints(2)), A, false, false, 1);
  } else {
    // Without a connection point, body 2 carries point 2, and the force's second orientation gives
    // the frame there.
    DrawShortAxesEx(InBody(*b2, linear->GetPoints(2)), b2->Orientation.mul(linear->Orientation[2]), false, false,
                    1);
  }
}

}  // namespace zq::views
