#pragma once
// The OpenGL canvas of the 3D views: a control with an OpenGL context of the
// compatibility profile, so that the views draw with the fixed-function
// pipeline (glBegin/glEnd, matrices, lights) and GLU.
//
// The canvas draws into a framebuffer object of its own context (made
// current on an offscreen surface) and shows its pictures by painting the
// pixels read back from it. So the screen shows exactly what pictures and
// copies read, whether the context was made before the control was first
// shown or after, in whatever window the control lives, and with other
// controls lying over it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QWidget;

namespace zq::ui {

class TGLCanvas : public TWinControl {
  ZQ_CLASS(TGLCanvas, TWinControl)
 public:
  explicit TGLCanvas(TComponent* Owner);
  ~TGLCanvas() override;

  // The context is ready (once); no view uses it: left empty on purpose.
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
  // The widget that shows the canvas's pictures; null where the process has
  // no OpenGL (the canvas is then a plain widget that never draws).
  QWidget* GLWidget() const;

  // Whether this process can make OpenGL contexts; Why says why not.
  static bool OpenGLAvailable(std::string& Why);

 private:
  friend class TGLWidget;
  struct TGLState;
  std::unique_ptr<TGLState> fGL;
  // Makes the context, its surface and a framebuffer of the control's size
  // (once; the framebuffer again after a resize); true when current.
  bool Bind();
  // Draws a frame by OnPaint into the framebuffer (the context is current).
  void DrawFrame();
  // Reads the framebuffer into the picture the control shows.
  void KeepFrame();
  bool fInitDone = false;
  bool fEnsuring = false;
  bool fKeepFrame = false;
  bool fInPaint = false;
};

}  // namespace zq::ui
