#pragma once
// The OpenGL canvas of the 3D views: a control with an OpenGL context of the
// compatibility profile, so that the views draw with the fixed-function
// pipeline (glBegin/glEnd, matrices, lights) and GLU.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QOpenGLWidget;

namespace zq::ui {

class TGLCanvas : public TWinControl {
  ZQ_CLASS(TGLCanvas, TWinControl)
 public:
  explicit TGLCanvas(TComponent* Owner);
  ~TGLCanvas() override;

  // The context is ready (once).
  TNotifyEvent OnInit;
  // Draw the scene; the context is current and the viewport covers the
  // control.
  TNotifyEvent OnPaint;
  std::function<void(TObject* Sender, int Width, int Height)> OnResizeGL;

  // True once the context exists.
  bool Valid() const;
  void MakeCurrent();
  void DoneCurrent();
  // The "GL_VERSION" text of the context (empty without one).
  std::string GLVersion();
  // Creates the context when it does not exist yet (also for a canvas that
  // is not shown); true when there is a valid one. Draws nothing.
  bool EnsureContext();
  // Shows what was drawn into the canvas's framebuffer outside OnPaint:
  // the next paint of the platform presents that picture instead of
  // calling OnPaint (unless the size changed meanwhile).
  void Present();
  // True while OnPaint runs for a paint of the platform.
  bool InPaint() const { return fInPaint; }
  // The pixels of the canvas's framebuffer as they are (RGBA rows from the
  // top), without drawing; false without a context.
  bool ReadFramebuffer(std::vector<uint8_t>& Rgba, int& Width, int& Height);
  // Draws a frame now and reads its pixels back as RGBA rows from the top;
  // false without a context.
  bool ReadPixels(std::vector<uint8_t>& Rgba, int& Width, int& Height);
  // Draws a frame now into Bitmap.
  bool GrabFrame(TBitmap& Bitmap);
  // The OpenGL widget; null where the process has no OpenGL (the canvas is
  // then a plain widget that never draws).
  QOpenGLWidget* GLWidget() const;

  // Whether this process can make OpenGL contexts; Why says why not.
  static bool OpenGLAvailable(std::string& Why);

 private:
  friend class TGLWidget;
  bool fInitDone = false;
  bool fEnsuring = false;
  bool fKeepFrame = false;
  bool fInPaint = false;
};

}  // namespace zq::ui
