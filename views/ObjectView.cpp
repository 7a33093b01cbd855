#include "views/ObjectView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "model/elements/BasicElement.h"
#include "platform/ui/GLCanvas.h"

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

bool TObjectView::HasContext() const { return fContext && DrawForm && DrawForm->Valid(); }

void TObjectView::SetupGLContext() {
  if (!DrawForm) return;
  NeedSetup = false;
  ++SetupCount;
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
    if (fTProjectionType == ptOrtho)
      glOrtho(-clipLeft, clipLeft, -clipTop, clipTop, clipNear, clipFar);
    else
      gluPerspective(FViewField, AspectR, clipNear, clipFar);
  }
  glMatrixMode(GL_MODELVIEW);
}

void TObjectView::InitScene() {
  if (!DrawForm) return;
  if (!MakeCurrent()) return;
  SetupProjection(true);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void TObjectView::RefreshView(bool /*Full*/) {
  if (!DrawForm || !DrawForm->Enabled()) return;
  if (!MakeCurrent()) return;
  if (vpHeight == 0) return;
  SetupProjection(false);
}

void TObjectView::ViewClear() {
  if (!DrawForm) return;
  if (FeedBackMode) {
    if (!MakeCurrent()) return;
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
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
}

void TObjectView::SetEnvironment() {
  if (!DefaultLight) return;
  glEnable(GL_LIGHTING);
  glEnable(GLenum(GL_LIGHT0 + DefaultLight->Name));
  glPushMatrix();
  for (auto& light : Lights) light->Compile();
  glPopMatrix();
}

void TObjectView::FinishDraw() {
  if (!DrawForm || !HasContext()) return;
  glFinish();
  if (!FeedBackMode && !DrawForm->InPaint()) DrawForm->Present();
}

void TObjectView::Transform(const TMatrix3& Orientation, const TVector3& Shift) {
  double m[16];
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

void TObjectView::GLDraw(graphics::TGraphicElement& Element, const TMatrix3& Orientation, const TVector3& Centre,
                         model::TBasicElement* ZQElement, bool /*Selected*/) {
  // The element's faces with its material, each with its face normal;
  // outlines as lines. The element kinds' own drawing styles come with the
  // drawing of graphic objects.
  if (!HasContext() || Element.Hide || !Element.datelem) return;
  if (ZQElement) glPassThroughZQ(float(ZQElement->GetGLHandle()));
  const graphics::DsplRec& mesh = *Element.datelem;
  ApplyMaterial(Element.Material);
  glPushMatrix();
  Transform(Orientation, Centre);
  const double scale = 1 / OwnerCharactSize();
  glScaled(scale, scale, scale);
  glEnable(GL_NORMALIZE);
  for (int f = 1; f <= mesh.FaceCount(); ++f) {
    const graphics::DpolyRec* face = mesh.Face(f);
    if (!face || face->degenerate) continue;
    const bool filled = face->seite != 0 && !Element.fWired;
    // The corners in the order that agrees with the face normal, so that
    // two-sided lighting takes the front of the face where its normal points.
    std::vector<const numerics::TVector3*> corners;
    for (size_t k = 0; k < size_t(std::max(face->d_npntp, 0)) && k < face->d_apntp.size(); ++k)
      if (const numerics::TVector3* v = mesh.EntryVertex(face->d_apntp[k])) corners.push_back(v);
    const numerics::TVector3 n = face->neg_norm ? face->normvect.mul_r(-1) : face->normvect;
    numerics::TVector3 winding(0.0);
    for (size_t k = 0; k < corners.size(); ++k) {
      const numerics::TVector3& a = *corners[k];
      const numerics::TVector3& b = *corners[(k + 1) % corners.size()];
      winding = winding.add(TVector3((a[2] - b[2]) * (a[3] + b[3]), (a[3] - b[3]) * (a[1] + b[1]),
                                     (a[1] - b[1]) * (a[2] + b[2])));
    }
    if (filled && winding.mul(n) < 0) std::reverse(corners.begin(), corners.end());
    glBegin(filled ? GL_POLYGON : GL_LINE_STRIP);
    glNormal3d(n[1], n[2], n[3]);
    for (const numerics::TVector3* v : corners) glVertex3d((*v)[1], (*v)[2], (*v)[3]);
    glEnd();
  }
  glPopMatrix();
}

void TObjectView::SetViewField(double Value) {
  if (Value == FViewField) return;
  FViewField = Value;
  InitScene();
}

void TObjectView::SetProjectionType(TProjectionType Value) {
  if (!SwitchProjectionType(Value)) return;
  if (vpHeight > 0) InitScene();
  if (Owner) Owner->ViewProjectionChanged(HasContext());
}

void TObjectView::SetBackgroundColor(TColor Value) {
  FBackgroundColor = Value;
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
