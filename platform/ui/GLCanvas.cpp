/*
 * Draws OpenGL scenes into an offscreen framebuffer, reads the pixels back and paints them as a
 * plain picture in a widget. A paint of the whole widget runs Bind, DrawFrame and KeepFrame in
 * that order, then shows the stored Frame; other paints reuse that Frame when its size still fits.
 * Present, GrabFrame and ReadPixels work on the same framebuffer from outside a paint, and
 * fKeepFrame tells the next paint that a picture is already waiting. Bind comes before any
 * drawing, since it makes the context current and renews the framebuffer after a size change.
 */
#include "platform/ui/GLCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWidget>
#include <GL/gl.h>

#include "platform/ui/Internal.h"

namespace zq::ui {

// The context of a canvas, the surface it is made current on and the
// framebuffer the views draw into; Frame is the picture the control shows.
struct TGLCanvas::TGLState {
  // Members are destroyed in reverse order, so the framebuffer goes before the surface and the
  // context it depends on.
  std::unique_ptr<QOpenGLContext> Context;
  std::unique_ptr<QOffscreenSurface> Surface;
  std::unique_ptr<QOpenGLFramebufferObject> Fbo;
  QImage Frame;
  // Set once making the context or its surface has failed, so that Bind does not try again at
  // every paint.
  bool Failed = false;
};

class TGLWidget : public QWidget {
 public:
  // Null before the canvas has linked itself and again while it is being destroyed; the event
  // handlers check for both.
  TGLCanvas* Canvas = nullptr;

  // Qt does not clear the background first, so paintEvent has to cover the whole widget itself.
  TGLWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }

  // The framebuffer's size for the control's size in device pixels.
  QSize DeviceSize() const {
    // A control of 200 × 100 at a ratio of 1.5 gets 300 × 150 pixels; the lower bound of 1 keeps
    // the framebuffer from being empty.
    const qreal r = devicePixelRatioF();
    return QSize(std::max(1, int(width() * r)), std::max(1, int(height() * r)));
  }

 protected:
  void resizeEvent(QResizeEvent* E) override {
    QWidget::resizeEvent(E);
    if (!Canvas) return;
    // A picture kept by Present has the old size now. Before initialisation no size is reported
    // here, because Bind reports it right after OnInit.
    Canvas->fKeepFrame = false;
    if (Canvas->fInitDone && Canvas->OnResizeGL) Canvas->OnResizeGL(Canvas, width(), height());
  }
  void paintEvent(QPaintEvent* E) override {
    QPainter painter(this);
    // A paint that arrives while EnsureContext is making the context draws no scene and shows what
    // Frame holds.
    if (Canvas && !Canvas->fEnsuring) {
      TGLCanvas::TGLState& g = *Canvas->fGL;
      // A picture kept by Present is shown as it is, and so is the picture
      // behind a part uncovered (a control lying over the canvas, a window
      // moved away); a paint of the whole canvas draws a new frame.
      const bool current = !g.Frame.isNull() && g.Frame.size() == DeviceSize();
      const bool kept = current && (Canvas->fKeepFrame || !E->rect().contains(rect()));
      // The mark holds for one paint; the next full paint draws the scene anew.
      Canvas->fKeepFrame = false;
      if (!kept && Canvas->Bind()) {
        Canvas->DrawFrame();
        Canvas->KeepFrame();
      }
    }
    if (Canvas && !Canvas->fGL->Frame.isNull())
      painter.drawImage(QPoint(0, 0), Canvas->fGL->Frame);
    else
      painter.fillRect(rect(), palette().window());
  }
};

// The availability test and the canvases ask for this same format, so the test answers for what a
// canvas will need.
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
  return new TGLWidget;
}

}  // namespace

TGLCanvas::TGLCanvas(TComponent* Owner) : TWinControl(Owner, NewCanvasWidget()), fGL(std::make_unique<TGLState>()) {
  // The cast fails for the plain widget used without OpenGL. Bind and GLWidget rely on the same
  // cast to find out that there is nothing to draw on.
  if (auto* w = dynamic_cast<TGLWidget*>(Widget())) w->Canvas = this;
  SetBounds(0, 0, 200, 200);
}

TGLCanvas::~TGLCanvas() {
  MarkDestroying();
  // Events that still reach the widget during destruction then find no canvas to call.
  if (auto* w = dynamic_cast<TGLWidget*>(Widget())) w->Canvas = nullptr;
  // A framebuffer object can be deleted properly only while its context is current.
  if (fGL->Context && fGL->Context->makeCurrent(fGL->Surface.get())) {
    fGL->Fbo.reset();
    fGL->Context->doneCurrent();
  }
}

QWidget* TGLCanvas::GLWidget() const { return dynamic_cast<TGLWidget*>(Widget()); }

bool TGLCanvas::Bind() {
  auto* w = dynamic_cast<TGLWidget*>(Widget());
  if (!w) return false;
  TGLState& g = *fGL;
  if (!g.Context) {
    if (g.Failed) return false;
    // Context and surface stay local until both are usable, so the state holds either the pair or
    // neither.
    auto ctx = std::make_unique<QOpenGLContext>();
    ctx->setFormat(CompatibilityFormat());
    if (QOpenGLContext* share = QOpenGLContext::globalShareContext()) ctx->setShareContext(share);
    auto surface = std::make_unique<QOffscreenSurface>();
    if (!ctx->create()) {
      g.Failed = true;
      return false;
    }
    // The surface follows the format the context really got, which may differ from the one
    // requested.
    surface->setFormat(ctx->format());
    surface->create();
    if (!surface->isValid()) {
      g.Failed = true;
      return false;
    }
    g.Context = std::move(ctx);
    g.Surface = std::move(surface);
  }
  if (!g.Context->makeCurrent(g.Surface.get())) return false;
  const QSize size = w->DeviceSize();
  if (!g.Fbo || g.Fbo->size() != size) {
    g.Fbo.reset();
    g.Fbo = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    // The new framebuffer has no picture yet, so nothing is left to present.
    fKeepFrame = false;
  }
  if (!g.Fbo->isValid() || !g.Fbo->bind()) return false;
  if (!fInitDone) {
    // Set before the handlers run, so that a handler which leads back to Bind does not start the
    // initialisation again.
    fInitDone = true;
    glViewport(0, 0, size.width(), size.height());
    if (OnInit) OnInit(this);
    if (OnResizeGL) OnResizeGL(this, w->width(), w->height());
  }
  return true;
}

void TGLCanvas::DrawFrame() {
  const QSize size = fGL->Fbo->size();
  glViewport(0, 0, size.width(), size.height());
  fInPaint = true;
  try {
    if (OnPaint) OnPaint(this);
  } catch (...) {
    // Without this reset an exception from the handler would leave InPaint reporting true for
    // good.
    fInPaint = false;
    throw;
  }
  fInPaint = false;
}

void TGLCanvas::KeepFrame() {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // When reading fails, the previous Frame stays on show.
  if (!ReadFramebuffer(rgba, w, h) || w <= 0 || h <= 0) return;
  // The control shows the picture opaque, as the pictures read it.
  QImage img(rgba.data(), w, h, w * 4, QImage::Format_RGBX8888);
  // The image above merely wraps the local vector, so a deep copy is needed before that vector
  // goes away.
  fGL->Frame = img.copy();
  // With the ratio set, 300 pixels at 1.5 are painted 200 units wide and fill the control exactly.
  if (QWidget* g = GLWidget()) fGL->Frame.setDevicePixelRatio(g->devicePixelRatioF());
}

bool TGLCanvas::Valid() const { return fGL->Context && fGL->Context->isValid(); }

void TGLCanvas::MakeCurrent() {
  // Makes no context by itself; Bind also selects the canvas's framebuffer as the drawing target.
  if (fGL->Context) Bind();
}
void TGLCanvas::DoneCurrent() {
  if (fGL->Context) fGL->Context->doneCurrent();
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
  // The flag keeps a paint arriving meanwhile from drawing, and makes a nested call return false
  // while there is no context.
  fEnsuring = true;
  const bool made = Bind();
  fEnsuring = false;
  return made && Valid();
}

void TGLCanvas::Present() {
  auto* w = dynamic_cast<TGLWidget*>(GLWidget());
  if (!w) return;
  // The picture in the framebuffer is what the control shows next; one of
  // another size than the control's is drawn again by the paint.
  fKeepFrame = false;
  // The size is compared before Bind is called, because Bind would replace a framebuffer of the
  // wrong size with a blank one and the drawn picture would be lost.
  if (Valid() && fGL->Fbo && fGL->Fbo->size() == w->DeviceSize() && Bind()) {
    KeepFrame();
    fKeepFrame = !fGL->Frame.isNull();
  }
  w->update();
}

bool TGLCanvas::ReadFramebuffer(std::vector<uint8_t>& Rgba, int& Width, int& Height) {
  if (!Valid() || !Bind()) return false;
  Width = fGL->Fbo->width();
  Height = fGL->Fbo->height();
  glFinish();
  std::vector<uint8_t> bottomUp(size_t(Width) * size_t(Height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const bool ok = glGetError() == GL_NO_ERROR;
  Rgba.resize(bottomUp.size());
  const size_t row = size_t(Width) * 4;
  // OpenGL delivers the bottom row first, so the rows are reversed: with a height of 3, row 0 of
  // the result is row 2 of the buffer.
  for (int y = 0; y < Height; ++y)
    std::copy_n(bottomUp.data() + size_t(Height - 1 - y) * row, row, Rgba.data() + size_t(y) * row);
  return ok;
}

bool TGLCanvas::GrabFrame(TBitmap& Bitmap) {
  if (!EnsureContext() || !Bind()) return false;
  auto* w = dynamic_cast<TGLWidget*>(GLWidget());
  // A picture waiting from Present is taken as it is, and its mark stays set for the coming paint;
  // otherwise a new frame is drawn.
  if (!(fKeepFrame && fGL->Frame.size() == w->DeviceSize())) {
    DrawFrame();
    KeepFrame();
  }
  if (fGL->Frame.isNull()) return false;
  Bitmap.Image() = fGL->Frame.convertToFormat(QImage::Format_RGB32);
  // The bitmap counts in pixels, so the screen's ratio is removed from it.
  Bitmap.Image().setDevicePixelRatio(1);
  return true;
}

bool TGLCanvas::ReadPixels(std::vector<uint8_t>& Rgba, int& Width, int& Height) {
  if (!EnsureContext() || !Bind()) return false;
  // Frame is left alone here, so the control goes on showing its last picture.
  DrawFrame();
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
  // The proof is a trial: a temporary context is created and made current on a temporary surface.
  // Why is written on failure and left unchanged on success.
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
