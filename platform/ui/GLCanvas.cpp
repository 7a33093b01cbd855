#include "platform/ui/GLCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <GL/gl.h>

#include "platform/ui/Internal.h"

namespace zq::ui {

class TGLWidget : public QOpenGLWidget {
 public:
  TGLCanvas* Canvas = nullptr;

 protected:
  void initializeGL() override {
    if (Canvas && !Canvas->fInitDone) {
      Canvas->fInitDone = true;
      if (Canvas->OnInit) Canvas->OnInit(Canvas);
    }
  }
  void resizeGL(int w, int h) override {
    if (Canvas) Canvas->fKeepFrame = false;
    if (Canvas && Canvas->OnResizeGL) Canvas->OnResizeGL(Canvas, w, h);
  }
  void paintGL() override {
    if (!Canvas || Canvas->fEnsuring) return;
    if (Canvas->fKeepFrame) {
      // The picture drawn outside this paint stays in the framebuffer.
      Canvas->fKeepFrame = false;
      return;
    }
    const qreal r = devicePixelRatioF();
    glViewport(0, 0, GLsizei(width() * r), GLsizei(height() * r));
    Canvas->fInPaint = true;
    try {
      if (Canvas->OnPaint) Canvas->OnPaint(Canvas);
    } catch (...) {
      Canvas->fInPaint = false;
      throw;
    }
    Canvas->fInPaint = false;
  }
};

static QSurfaceFormat CompatibilityFormat() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setDepthBufferSize(24);
  return f;
}

namespace {

// Whether the process can make OpenGL contexts, asked once.
bool ProcessHasOpenGL() {
  static const bool has = [] {
    std::string why;
    return TGLCanvas::OpenGLAvailable(why);
  }();
  return has;
}

// An OpenGL widget where the platform has OpenGL; elsewhere a plain widget,
// since an OpenGL widget cannot even be shown there.
QWidget* NewCanvasWidget() {
  InitWindowingLayer();
  if (!ProcessHasOpenGL()) {
    auto* plain = new QWidget;
    plain->setAutoFillBackground(true);
    return plain;
  }
  auto* w = new TGLWidget;
  w->setFormat(CompatibilityFormat());
  // The framebuffer keeps its picture between paints: a frame drawn outside
  // a paint (Present) is what the next paint shows and what pictures read.
  w->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  return w;
}

}  // namespace

TGLCanvas::TGLCanvas(TComponent* Owner) : TWinControl(Owner, NewCanvasWidget()) {
  if (auto* w = dynamic_cast<TGLWidget*>(Widget())) w->Canvas = this;
  SetBounds(0, 0, 200, 200);
}

TGLCanvas::~TGLCanvas() {
  MarkDestroying();
  if (auto* w = dynamic_cast<TGLWidget*>(Widget())) w->Canvas = nullptr;
}

QOpenGLWidget* TGLCanvas::GLWidget() const { return dynamic_cast<QOpenGLWidget*>(Widget()); }

bool TGLCanvas::Valid() const {
  QOpenGLWidget* g = GLWidget();
  return g && g->context() && g->context()->isValid();
}

void TGLCanvas::MakeCurrent() {
  if (QOpenGLWidget* g = GLWidget()) g->makeCurrent();
}
void TGLCanvas::DoneCurrent() {
  if (QOpenGLWidget* g = GLWidget()) g->doneCurrent();
}

std::string TGLCanvas::GLVersion() {
  if (!Valid()) return {};
  MakeCurrent();
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  std::string s = v ? v : "";
  DoneCurrent();
  return s;
}

bool TGLCanvas::EnsureContext() {
  if (Valid()) return true;
  if (fEnsuring || !GLWidget()) return false;
  fEnsuring = true;
  // Grabbing a frame makes the context and the framebuffer of a canvas
  // that has not been shown; the paint it asks for is skipped.
  GLWidget()->grabFramebuffer();
  fEnsuring = false;
  return Valid();
}

void TGLCanvas::Present() {
  if (!GLWidget()) return;
  fKeepFrame = true;
  GLWidget()->update();
}

bool TGLCanvas::ReadFramebuffer(std::vector<uint8_t>& Rgba, int& Width, int& Height) {
  if (!Valid()) return false;
  MakeCurrent();
  const qreal r = GLWidget()->devicePixelRatioF();
  Width = int(GLWidget()->width() * r);
  Height = int(GLWidget()->height() * r);
  glFinish();
  std::vector<uint8_t> bottomUp(size_t(Width) * size_t(Height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const bool ok = glGetError() == GL_NO_ERROR;
  Rgba.resize(bottomUp.size());
  const size_t row = size_t(Width) * 4;
  for (int y = 0; y < Height; ++y)
    std::copy_n(bottomUp.data() + size_t(Height - 1 - y) * row, row, Rgba.data() + size_t(y) * row);
  return ok;
}

bool TGLCanvas::GrabFrame(TBitmap& Bitmap) {
  if (!GLWidget()) return false;
  QImage img = GLWidget()->grabFramebuffer();
  if (img.isNull() || !Valid()) return false;
  Bitmap.Image() = img.convertToFormat(QImage::Format_RGB32);
  return true;
}

bool TGLCanvas::ReadPixels(std::vector<uint8_t>& Rgba, int& Width, int& Height) {
  // grabFramebuffer makes the context and draws a frame.
  if (!GLWidget()) return false;
  QImage frame = GLWidget()->grabFramebuffer();
  if (frame.isNull() || !Valid()) return false;
  MakeCurrent();
  const qreal r = GLWidget()->devicePixelRatioF();
  glViewport(0, 0, int(GLWidget()->width() * r), int(GLWidget()->height() * r));
  if (OnPaint) OnPaint(this);
  const bool ok = ReadFramebuffer(Rgba, Width, Height);
  DoneCurrent();
  return ok;
}

bool TGLCanvas::OpenGLAvailable(std::string& Why) {
  InitWindowingLayer();
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") {
    Why = "the Qt platform \"" + S(platform) + "\" has no OpenGL (run under a display, e.g. xvfb-run)";
    return false;
  }
  QOpenGLContext ctx;
  ctx.setFormat(CompatibilityFormat());
  if (!ctx.create()) {
    Why = "no OpenGL context can be created on the platform \"" + S(platform) + "\"";
    return false;
  }
  QOffscreenSurface surface;
  surface.setFormat(ctx.format());
  surface.create();
  if (!ctx.makeCurrent(&surface)) {
    Why = "the OpenGL context cannot be made current";
    return false;
  }
  ctx.doneCurrent();
  return true;
}

}  // namespace zq::ui
