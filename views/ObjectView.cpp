/*
 * Drives the OpenGL frames of one view: it obtains a context, loads viewport, projection and
 * camera, and draws graphic elements with their materials. The same drawing path serves two kinds
 * of frame. A normal frame fills the canvas and is presented by FinishDraw, while a frame with
 * FeedBackMode set skips materials and presentation and puts numbered pass-through tokens between
 * the primitives instead. Those numbers index PickTable, which ViewClear empties and
 * DecodePickToken reads back, so ViewClear has to come before the GLDraw calls of a frame. GLDraw
 * multiplies each placement onto the camera matrix that ViewClear loads.
 */
#include "views/ObjectView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/BasicElement.h"
#include "platform/ui/GLCanvas.h"

#ifndef CALLBACK
#define CALLBACK
#endif

namespace zq::views {

int PixelFormatIndex = -1;

TObjectView::TObjectView() {
  // The perspective defaults, reached through a switch to orthographic and
  // back, as a new view always is.
  SwitchProjectionType(ptOrtho);
  SwitchProjectionType(ptPerspective);
}

TObjectView::~TObjectView() {
  Lights.clear();
  DefaultLight = nullptr;
}

// fContext records that a setup succeeded, while Valid asks the canvas again on each call, so a
// context lost later turns the answer false without further bookkeeping.
bool TObjectView::HasContext() const { return fContext && DrawForm && DrawForm->Valid(); }

void TObjectView::SetupGLContext() {
  if (!DrawForm) return;
  // Cleared before the outcome is known: after a failed setup MakeCurrent does not retry by
  // itself, so a replaced canvas needs NeedSetup set to true again.
  NeedSetup = false;
  ++SetupCount;
  // DefaultLight is a bare pointer into Lights, so both have to be renewed together; clearing the
  // vector alone would leave it pointing at a destroyed light.
  Lights.clear();
  Lights.push_back(std::make_unique<TLight>(0));
  DefaultLight = Lights.front().get();
  fContext = DrawForm->EnsureContext();
  if (!fContext) {
    if (NoContextReports == 0) {
      ++NoContextReports;
      base::ShowProgramMessage(base::LocalisedStrings(916), base::mtError, {base::mbOK}, 0, false);
    }
    return;
  }
  PixelFormatIndex = 1;
  DrawForm->MakeCurrent();
}

bool TObjectView::MakeCurrent() {
  if (!DrawForm) return false;
  if (NeedSetup || !DrawForm->Valid()) {
    // A context that was lost is built again; a canvas that never had one
    // is not asked again after its report.
    if (NeedSetup || fContext) SetupGLContext();
    // Tested again because the setup may have failed, or may have been skipped for a canvas that
    // never had a context.
    if (!fContext || !DrawForm->Valid()) return false;
  }
  DrawForm->MakeCurrent();
  return true;
}

// The viewport, the clear colour and the projection of a frame.
void TObjectView::SetupProjection(bool WithMuv) {
  if (vpHeight > 0) glViewport(vpLeft, vpBottom, vpWidth, vpHeight);
  if (Owner && Owner->ViewHiddenLineMode())
    glClearColor(1, 1, 1, 1);
  else
    glClearColor(BackgroundGLColor[0], BackgroundGLColor[1], BackgroundGLColor[2], BackgroundGLColor[3]);
  // An empty viewport keeps the projection of the last frame.
  if (vpHeight > 0 && vpWidth > 0 && ComputeProjection(WithMuv)) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // clipLeft and clipTop are half sizes: a clipLeft of 2 shows x from -2 to 2. The perspective
    // branch passes FViewField as the vertical angle in degrees, as gluPerspective expects.
    if (fTProjectionType == ptOrtho)
      glOrtho(-clipLeft, clipLeft, -clipTop, clipTop, clipNear, clipFar);
    else
      gluPerspective(FViewField, AspectR, clipNear, clipFar);
  }
  // Selected on every path, also when the projection was left alone, so that matrix calls made
  // afterwards do not land on the projection.
  glMatrixMode(GL_MODELVIEW);
}

void TObjectView::InitScene() {
  if (!DrawForm) return;
  if (!MakeCurrent()) return;
  SetupProjection(true);
  // GLDraw relies on these blend factors: it switches GL_BLEND on but does not choose the factors
  // itself.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The lighter counterpart of InitScene: it passes false for WithMuv, leaves the blend factors
// alone, and gives up on a disabled canvas or a viewport without height.
void TObjectView::RefreshView(bool /*Full*/) {
  if (!DrawForm || !DrawForm->Enabled()) return;
  if (!MakeCurrent()) return;
  if (vpHeight == 0) return;
  SetupProjection(false);
}

void TObjectView::ViewClear() {
  if (!DrawForm) return;
  // Feedback rendering writes no pixels, so this branch clears no buffers and sets no lights; it
  // only resets the pick table and simplifies the shading.
  if (FeedBackMode) {
    if (!MakeCurrent()) return;
    // Both containers are emptied together, since fPickIndex holds positions in PickTable. Tokens
    // and entry pointers of an earlier frame are meaningless from here on.
    PickTable.clear();
    fPickIndex.clear();
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
  } else {
    if (!MakeCurrent()) return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(Smoothing ? GL_SMOOTH : GL_FLAT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The lights are set with the identity matrix: they stay fixed to the eye.
    SetEnvironment();
  }
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  ComputeShift();
  double m[16];
  ModelviewMatrix(m);
  glLoadMatrixd(m);
  // Filled polygons are pushed slightly away from the eye in depth, so that edges drawn later at
  // the same depth pass the depth test instead of flickering through the faces.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
}

void TObjectView::SetEnvironment() {
  if (!DefaultLight) return;
  glEnable(GL_LIGHTING);
  // Light names count from 0, so the default light, built with name 0, is GL_LIGHT0.
  glEnable(GLenum(GL_LIGHT0 + DefaultLight->Name));
  // The push and pop keep matrix changes made while the lights are compiled away from the matrix
  // the caller has loaded.
  glPushMatrix();
  for (auto& light : Lights) light->Compile();
  glPopMatrix();
}

void TObjectView::FinishDraw() {
  if (!DrawForm || !HasContext()) return;
  glFinish();
  // A feedback frame has no picture to show, and while the canvas is inside its own paint the
  // frame is finished but not presented from here.
  if (!FeedBackMode && !DrawForm->InPaint()) DrawForm->Present();
}

void TObjectView::Transform(const TMatrix3& Orientation, const TVector3& Shift) {
  double m[16];
  // OpenGL stores matrices column by column, while Orientation is indexed from 1 by row and
  // column: the entry in row 1, column 2 goes to m[4]. The shift fills the fourth column, m[12] to
  // m[14].
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[c * 4 + r] = Orientation[r + 1][c + 1];
  m[3] = m[7] = m[11] = 0;
  m[12] = Shift[1];
  m[13] = Shift[2];
  m[14] = Shift[3];
  m[15] = 1;
  glMultMatrixd(m);
}

void TObjectView::glPassThroughZQ(float Value) {
  if (FeedBackMode) glPassThrough(Value);
}

// ---------------------------------------------------------------------------
// Picking

int64_t TObjectView::PickNameOf(TObject* Object) {
  if (!Object) return 0;
  // The order matters for an object that is both: its own GLPickName wins over the GL handle of a
  // model element.
  if (auto* named = dynamic_cast<IPickNamed*>(Object)) return named->GLPickName();
  if (auto* e = dynamic_cast<model::TBasicElement*>(Object)) return e->GetGLHandle();
  return 0;
}

float TObjectView::PickToken(TObject* Object, int64_t Name, int Vertex) {
  // Entry 0 is a placeholder, so that the first real object gets token 1 and token 0 stays free
  // for "no object".
  if (PickTable.empty()) {
    PickTable.push_back(TPickEntry{});
    fPickIndex.clear();
  }
  const auto key = std::make_tuple(Object, Name, Vertex);
  auto it = fPickIndex.find(key);
  if (it == fPickIndex.end()) {
    // The number is the table size before the push, which is the position the new entry takes:
    // with the placeholder and two entries present, the next one gets 3. A repeated key returns
    // its old number and adds nothing.
    it = fPickIndex.emplace(key, uint32_t(PickTable.size())).first;
    PickTable.push_back(TPickEntry{Object, Name, Vertex});
  }
  return float(it->second);
}

void TObjectView::EmitPickName(TObject* Object, int Vertex) {
  if (!FeedBackMode) return;
  if (!Object) {
    // The reader credits primitives to the last token it met, so drawing without an object must
    // send 0 or it would be taken for the previous object.
    glPassThrough(0);
    return;
  }
  glPassThrough(PickToken(Object, PickNameOf(Object), Vertex));
}

void TObjectView::EmitAxisPickName(int Axis) {
  if (!FeedBackMode || Axis < 1 || Axis > 3) return;
  // Axes have no object, only a name: axis 2 is entered as 100002 with a null object, and this is
  // how the decoding tells them from other entries.
  glPassThrough(PickToken(nullptr, AxisPickNameX + Axis - 1, -1));
}

const TPickEntry* TObjectView::DecodePickToken(float Token) const {
  // The negated comparison also turns away NaN, which would pass a plain "Token < 1" test.
  if (!(Token >= 1) || Token != std::floor(Token) || Token >= float(PickTable.size())) return nullptr;
  // The pointer leads into a vector: a further PickToken call may move the entries and ViewClear
  // removes them, so copy what is needed at once.
  return &PickTable[size_t(Token)];
}

// ---------------------------------------------------------------------------
// One element

namespace {

// The OpenGL state a drawn element may change, put back when the scope ends.
class TGLStateKeeper {
 public:
  // The matrix pushed here is popped by the destructor, so an instance must exist before the
  // element's placement is multiplied on and must end in the same matrix mode.
  TGLStateKeeper() {
    glGetIntegerv(GL_POLYGON_MODE, fPolygonMode);
    glGetIntegerv(GL_SHADE_MODEL, &fShadeModel);
    glGetIntegerv(GL_CULL_FACE_MODE, &fCullMode);
    fCull = glIsEnabled(GL_CULL_FACE);
    fDepth = glIsEnabled(GL_DEPTH_TEST);
    fBlend = glIsEnabled(GL_BLEND);
    fAlpha = glIsEnabled(GL_ALPHA_TEST);
    fTexture = glIsEnabled(GL_TEXTURE_2D);
    glPushMatrix();
  }
  ~TGLStateKeeper() {
    glPopMatrix();
    // OpenGL reports the polygon mode as two values, front then back, and the sides may differ, so
    // each is put back by itself.
    glPolygonMode(GL_FRONT, GLenum(fPolygonMode[0]));
    glPolygonMode(GL_BACK, GLenum(fPolygonMode[1]));
    glShadeModel(GLenum(fShadeModel));
    glCullFace(GLenum(fCullMode));
    // The width is not read beforehand: it goes back to 1, the OpenGL default.
    glLineWidth(1);
    Set(GL_CULL_FACE, fCull);
    Set(GL_DEPTH_TEST, fDepth);
    Set(GL_BLEND, fBlend);
    Set(GL_ALPHA_TEST, fAlpha);
    Set(GL_TEXTURE_2D, fTexture);
    glGetError();
  }
  TGLStateKeeper(const TGLStateKeeper&) = delete;
  TGLStateKeeper& operator=(const TGLStateKeeper&) = delete;

 private:
  static void Set(GLenum Cap, GLboolean On) { On ? glEnable(Cap) : glDisable(Cap); }
  GLint fPolygonMode[2]{GL_FILL, GL_FILL};
  GLint fShadeModel = GL_SMOOTH, fCullMode = GL_BACK;
  GLboolean fCull = 0, fDepth = 0, fBlend = 0, fAlpha = 0, fTexture = 0;
};

// Keeps the fourth component, so recolouring a material leaves its alpha as it was.
void SetColour(TGLColor& C, float R, float G, float B) { SetGLColor(C, R, G, B, C[3]); }

void CALLBACK TessBegin(GLenum Mode) { glBegin(Mode); }
// Data is the last argument of gluTessVertex, here the coordinates held in the contours of
// CompileTessellatedFace.
void CALLBACK TessVertex(void* Data) { glVertex3dv(static_cast<const GLdouble*>(Data)); }
void CALLBACK TessEnd() { glEnd(); }

// Compiles and runs the display list of a tessellated face: the face normal,
// then its contours through the GLU tessellator (odd winding rule).
void CompileTessellatedFace(const graphics::DsplRec& Mesh, graphics::DpolyRec& Face, bool NonConvex) {
  std::vector<std::vector<std::array<GLdouble, 3>>> contours;
  auto vertex = [&](int32_t Number, std::vector<std::array<GLdouble, 3>>& Into) {
    // Numbers without a vertex in the mesh are dropped, so a contour can come out shorter than its
    // index list.
    if (const numerics::TVector3* v = Mesh.EntryVertex(Number)) Into.push_back({(*v)[1], (*v)[2], (*v)[3]});
  };
  const size_t n = size_t(std::max(Face.d_npntp, 0));
  // A non-convex face lists its vertex numbers directly as one contour. Otherwise d_apntp holds
  // pairs of start and count, one pair per contour, and d_npntp counts the pairs.
  if (NonConvex) {
    contours.emplace_back();
    for (size_t k = 0; k < n && k < Face.d_apntp.size(); ++k) vertex(Face.d_apntp[k], contours.back());
  } else {
    for (size_t c = 0; c < n && 2 * c + 1 < Face.d_apntp.size(); ++c) {
      const int32_t start = Face.d_apntp[2 * c], count = Face.d_apntp[2 * c + 1];
      contours.emplace_back();
      const int32_t m = std::abs(count);
      // A negative count runs the contour backwards: start 10 with count 3 gives 11, 12, 13, and
      // with count -3 gives 13, 12, 11.
      for (int32_t i = 1; i <= m; ++i) vertex(count >= 0 ? start + i : start + m + 1 - i, contours.back());
    }
  }
  GLuint list = glGenLists(1);
  if (list == 0) list = 1;
  // From now on the face is drawn from this list, with its normal and contours as they are at this
  // moment; a later change of the mesh shows only after EdgeCallList is reset.
  Face.EdgeCallList = list;
  // Compiling and executing at once makes the first use draw the face as well, so the caller
  // issues no glCallList for it.
  glNewList(list, GL_COMPILE_AND_EXECUTE);
  const numerics::TVector3 nv = Face.neg_norm ? Face.normvect.mul_r(-1) : Face.normvect;
  glNormal3d(nv[1], nv[2], nv[3]);
  GLUtesselator* tess = gluNewTess();
  if (tess) {
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(CALLBACK*)()>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(CALLBACK*)()>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(CALLBACK*)()>(&TessEnd));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessBeginPolygon(tess, nullptr);
    for (auto& contour : contours) {
      gluTessBeginContour(tess);
      // The tessellator keeps these pointers until gluTessEndPolygon, so the contours must be
      // complete beforehand and must not grow or move in between.
      for (auto& p : contour) gluTessVertex(tess, p.data(), p.data());
      gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
  }
  glEndList();
}

// The CAD edges of the element that are visible, as line strips (points in
// the mesh's axes and units).
void DrawCadEdges(const graphics::TGraphicElement& Element) {
  // The caller has to make sure that gEdges is not null.
  for (const graphics::TEdgeCurve& edge : *Element.gEdges) {
    if (!edge.Visible) continue;
    const bool mesh = !edge.MeshPoints.empty();
    const std::vector<numerics::TVector3>& points = mesh ? edge.MeshPoints : edge.Points;
    glBegin(GL_LINE_STRIP);
    for (const numerics::TVector3& p : points) {
      // MeshPoints are already in the mesh's axes; the plain Points, used when there are none, are
      // converted one by one.
      const numerics::TVector3 q = mesh ? p : Element.FromGEToGo(p);
      glVertex3d(q[1], q[2], q[3]);
    }
    glEnd();
  }
}

}  // namespace

// After the pick name, the saved state and the placement, a material copy and polygon mode are
// chosen for the graphics type. Then one source is drawn: CAD edges in wire mode, else the mesh
// faces, else the bare vertices as a line. Blue degenerate faces and black CAD edges may follow on
// top. Materials are not applied in feedback mode.
void TObjectView::GLDraw(graphics::TGraphicElement& Element, const TMatrix3& Orientation, const TVector3& Centre,
                         TObject* ZQElement, bool /*Selected*/) {
  if (!HasContext() || Element.Hide) return;
  glGetError();
  EmitPickName(ZQElement);
  const TGraphicsType type = Owner ? Owner->ViewGraphicsType() : gtShaded;
  const TGLStateKeeper keep;
  const TMatrix3& G = GLBaseMatrix();
  // The base matrix is applied to the whole placement: G(Rv + C) equals (GR)v + GC, which is why
  // both arguments are multiplied by it.
  Transform(G.mul(Orientation), G.mul_v(Centre));
  // The scale is multiplied on last and so acts on the vertices first: with a characteristic size
  // of 100, a vertex at 250 comes to 2.5, while Centre, already in scene units, is not scaled.
  const double scale = 1 / OwnerCharactSize();
  glScaled(scale, scale, scale);
  // The scale also changes the length of the normals; without renormalising, the lighting would
  // depend on the model's size.
  glEnable(GL_NORMALIZE);

  const bool hasCadFaces = Element.gFaces && Element.gFaces->Count() > 0;
  const bool hasCadEdges = Element.gEdges && !Element.gEdges->empty();
  // With the depth test off, the element is drawn over what is already in the picture, whatever
  // its depth.
  if (!hasCadFaces && !Element.lDepthTest) glDisable(GL_DEPTH_TEST);
  glLineWidth(1);
  // The element's own material is never changed: the drawing works on a copy.
  TMaterial m = Element.Material;
  const bool elementWired = Element.fWired || Element.Wired();
  const bool wire = type == gtWireFrame || elementWired;
  if (wire) {
    // glLineWidth rejects widths of zero or less, so LineWidth is raised to at least 1.
    glLineWidth(Element.BoldWire ? 1.0f : GLfloat(std::max(Element.LineWidth, 1)));
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
    if (type == gtHiddenLineRemoved) {
      // Black edges: the ambient colour is taken off as well, else the scene
      // ambient tints them with it.
      SetColour(m.Emission, 0, 0, 0);
      SetColour(m.Diffuse, 0, 0, 0);
      SetColour(m.Specular, 0, 0, 0);
      SetColour(m.Ambient, 0, 0, 0);
      glLineWidth(2);
    } else {
      if (Element.BoldWire) SetColour(m.Diffuse, 1, 1, 0);
      // The line colour moves into the emission, which does not depend on light direction. It has
      // to be copied before the next line blackens the diffuse colour.
      SetColour(m.Emission, m.Diffuse[0], m.Diffuse[1], m.Diffuse[2]);
      if (!(elementWired && Element.BoldWire)) SetColour(m.Diffuse, 0, 0, 0);
      SetColour(m.Specular, 0, 0, 0);
    }
    m.Shininess = 0;
  } else {
    switch (Element.fGLVisibleSide) {
      case graphics::vsBoth:
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
      case graphics::vsFront:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glPolygonMode(GL_FRONT, GL_FILL);
        break;
      default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glPolygonMode(GL_BACK, GL_FILL);
        break;
    }
    glShadeModel(Smoothing && !FeedBackMode ? GL_SMOOTH : GL_FLAT);
    // Full white emission saturates the result, so the faces stay evenly white under any light.
    if (type == gtHiddenLineRemoved) {
      SetColour(m.Diffuse, 1, 1, 1);
      SetColour(m.Specular, 0, 0, 0);
      SetColour(m.Emission, 1, 1, 1);
    }
  }
  if (m.Transparency != 1) glEnable(GL_BLEND);
  if (!FeedBackMode) ApplyMaterial(m);
  const TMaterial held = m;

  // When CAD edges exist they stand in for the mesh, so its facets are not outlined; without them
  // the faces below are drawn in line mode.
  if (wire && hasCadEdges) {
    DrawCadEdges(Element);
  } else if (Element.datelem && Element.datelem->FaceCount() > 0) {
    graphics::DsplRec& mesh = *Element.datelem;
    bool heldNeeded = false;
    for (int f = 1; f <= mesh.FaceCount(); ++f) {
      graphics::DpolyRec& face = mesh.apoly[size_t(f - 1)];
      // A value above 1000000000 marks a list to be discarded: 1000000007 deletes list 7. The zero
      // then makes the face compile anew below.
      if (face.EdgeCallList > 1000000000u) {
        glDeleteLists(face.EdgeCallList - 1000000000u, 1);
        face.EdgeCallList = 0;
      }
      if (face.seite == 0) {
        // An outline: drawn unlit in its material's diffuse colour.
        if (!wire && type != gtWireFrame && !FeedBackMode) {
          TMaterial unlit = held;
          SetColour(unlit.Emission, held.Diffuse[0], held.Diffuse[1], held.Diffuse[2]);
          SetColour(unlit.Diffuse, 0, 0, 0);
          SetColour(unlit.Specular, 0, 0, 0);
          ApplyMaterial(unlit);
          heldNeeded = true;
        }
        glBegin(GL_LINE_STRIP);
        for (size_t k = 0; k < size_t(std::max(face.d_npntp, 0)) && k < face.d_apntp.size(); ++k)
          if (const numerics::TVector3* v = mesh.EntryVertex(face.d_apntp[k])) glVertex3d((*v)[1], (*v)[2], (*v)[3]);
        glEnd();
        continue;
      }
      // An outline has replaced the material; it is put back only when a filled face follows, so
      // consecutive outlines do not switch back and forth.
      if (heldNeeded && !FeedBackMode) {
        ApplyMaterial(held);
        heldNeeded = false;
      }
      const bool tess = face.PolyOptions.Contains(graphics::poTesselator);
      const bool nonConvex = face.PolyOptions.Contains(graphics::poNonConvex);
      if (tess || nonConvex) {
        // Line mode would also outline the inner triangles the tessellator makes, so these faces
        // are left out of wire pictures.
        if (wire) continue;
        if (face.EdgeCallList != 0)
          glCallList(face.EdgeCallList);
        else
          CompileTessellatedFace(mesh, face, !tess);
        continue;
      }
      if (face.degenerate) continue;
      const bool textured = Element.fTextured && Element.TextureID != 0;
      if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, Element.TextureID);
      } else {
        glDisable(GL_TEXTURE_2D);
      }
      // Holds positions in d_apntp, not vertex numbers, so that the normal and texture coordinate
      // of a corner are still found after the order is reversed.
      std::vector<int32_t> corners;
      for (size_t k = 0; k < size_t(std::max(face.d_npntp, 0)) && k < face.d_apntp.size(); ++k)
        if (mesh.EntryVertex(face.d_apntp[k])) corners.push_back(int32_t(k));
      // OpenGL draws no polygon with fewer than three corners, so a face of two is drawn as a line
      // in the element's width.
      if (corners.size() == 2) {
        GLfloat before = 1;
        glGetFloatv(GL_LINE_WIDTH, &before);
        glLineWidth(GLfloat(std::max(Element.LineWidth, 1)));
        glBegin(GL_LINES);
        for (int32_t k : corners) {
          const numerics::TVector3& v = *mesh.EntryVertex(face.d_apntp[size_t(k)]);
          glVertex3d(v[1], v[2], v[3]);
        }
        glEnd();
        glLineWidth(before);
        continue;
      }
      const numerics::TVector3 n = face.neg_norm ? face.normvect.mul_r(-1) : face.normvect;
      // The corners in the order that agrees with the face normal, so that
      // two-sided lighting takes the front of the face where its normal points.
      numerics::TVector3 winding(0.0);
      for (size_t k = 0; k < corners.size(); ++k) {
        const numerics::TVector3& a = *mesh.EntryVertex(face.d_apntp[size_t(corners[k])]);
        const numerics::TVector3& b = *mesh.EntryVertex(face.d_apntp[size_t(corners[(k + 1) % corners.size()])]);
        // Newell's sum: its direction is the normal of the corner order and its length twice the
        // area. The unit square (0,0), (1,0), (1,1), (0,1) gives (0, 0, 2); against a face normal
        // of (0, 0, -1) the product is -2 and the corners are reversed.
        winding = winding.add(TVector3((a[2] - b[2]) * (a[3] + b[3]), (a[3] - b[3]) * (a[1] + b[1]),
                                       (a[1] - b[1]) * (a[2] + b[2])));
      }
      if (winding.mul(n) < 0) std::reverse(corners.begin(), corners.end());
      // Vertex normals are read by corner position, so they are used only if there is an index for
      // each listed corner.
      const bool vertexNormals = face.NormIndxs.size() >= size_t(std::max(face.d_npntp, 0)) && !mesh.Normals.empty();
      // Four listed and four valid corners keep k within the four rows of tex.
      const bool texCoords = textured && corners.size() == 4 && face.d_npntp == 4;
      const double tex[4][2] = {{face.TexCoordX1, face.TexCoordY1},
                                {face.TexCoordX2, face.TexCoordY2},
                                {face.TexCoordX3, face.TexCoordY3},
                                {face.TexCoordX4, face.TexCoordY4}};
      glBegin(GL_POLYGON);
      if (!vertexNormals && !FeedBackMode) glNormal3d(n[1], n[2], n[3]);
      for (int32_t k : corners) {
        if (!FeedBackMode) {
          if (vertexNormals) {
            const int32_t ni = face.NormIndxs[size_t(k)];
            // Normal indices count from 1; one outside the mesh's normals falls back to the face
            // normal.
            if (ni >= 1 && size_t(ni) <= mesh.Normals.size()) {
              const numerics::TVector3& vn = mesh.Normals[size_t(ni - 1)];
              glNormal3d(vn[1], vn[2], vn[3]);
            } else {
              glNormal3d(n[1], n[2], n[3]);
            }
          }
          if (texCoords) glTexCoord2d(tex[k][0], tex[k][1]);
        }
        const numerics::TVector3& v = *mesh.EntryVertex(face.d_apntp[size_t(k)]);
        glVertex3d(v[1], v[2], v[3]);
      }
      glEnd();
    }
    glDisable(GL_TEXTURE_2D);
  } else if (Element.datelem && !Element.datelem->apnt.empty()) {
    // A mesh without faces: a line through its vertices in its colour.
    TMaterial line = held;
    SetColour(line.Emission, held.Diffuse[0], held.Diffuse[1], held.Diffuse[2]);
    if (!FeedBackMode) ApplyMaterial(line);
    glBegin(GL_LINE_STRIP);
    for (const numerics::TVector3& v : Element.datelem->apnt) glVertex3d(v[1], v[2], v[3]);
    glEnd();
  }

  // The external-normal display of a Z-surface's picture: its degenerate
  // faces as blue lines.
  if (graphics::ExternalNormalDisplay && Element.datelem) {
    const graphics::TGraphicObject* go = Element.GetGrObjectOwner();
    if (go && go->IsUsedAsZSurface()) {
      TMaterial blue = held;
      SetColour(blue.Emission, 0, 0, 1);
      SetColour(blue.Diffuse, 0, 0, 0);
      SetColour(blue.Specular, 0, 0, 0);
      if (!FeedBackMode) ApplyMaterial(blue);
      const graphics::DsplRec& mesh = *Element.datelem;
      glBegin(GL_LINES);
      for (const graphics::DpolyRec& face : mesh.apoly) {
        if (!face.degenerate) continue;
        for (size_t k = 0; k < size_t(std::max(face.d_npntp, 0)) && k < face.d_apntp.size(); ++k)
          if (const numerics::TVector3* v = mesh.EntryVertex(face.d_apntp[k])) glVertex3d((*v)[1], (*v)[2], (*v)[3]);
      }
      glEnd();
    }
  }

  // The edges go over the faces already drawn, and the polygon offset set in ViewClear keeps them
  // visible. Ambient is blackened too, else scene ambient light would tint them.
  if (type == gtShadedWithEdges && hasCadEdges) {
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
    TMaterial black = held;
    SetColour(black.Emission, 0, 0, 0);
    SetColour(black.Diffuse, 0, 0, 0);
    SetColour(black.Specular, 0, 0, 0);
    SetColour(black.Ambient, 0, 0, 0);
    black.Shininess = 0;
    if (!FeedBackMode) ApplyMaterial(black);
    DrawCadEdges(Element);
  }
  if (!Element.lDepthTest) glEnable(GL_DEPTH_TEST);
}

void TObjectView::SetViewField(double Value) {
  if (Value == FViewField) return;
  // InitScene follows at once to carry the new angle into the projection. Picking writes
  // FViewField directly to change several values first and rebuild once.
  FViewField = Value;
  InitScene();
}

void TObjectView::SetProjectionType(TProjectionType Value) {
  if (!SwitchProjectionType(Value)) return;
  // Without a viewport there is no projection to build yet; SetViewPort calls InitScene when one
  // arrives. The owner is told in either case.
  if (vpHeight > 0) InitScene();
  if (Owner) Owner->ViewProjectionChanged(HasContext());
}

void TObjectView::SetBackgroundColor(TColor Value) {
  FBackgroundColor = Value;
  // Only stored here: OpenGL receives the colour at the next SetupProjection, through InitScene or
  // RefreshView, and ViewClear alone would still clear with the old one.
  ColorToGLColor(BackgroundGLColor, Value);
  if (Owner && DrawForm) Owner->ViewBackgroundChanged(Value);
}

void TObjectView::SetViewPort(int Left, int Bottom, int Width, int Height) {
  vpLeft = Left;
  vpBottom = Bottom;
  vpWidth = Width;
  vpHeight = Height;
  InitScene();
}

}  // namespace zq::views
