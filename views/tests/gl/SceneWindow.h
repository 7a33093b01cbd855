#pragma once
// The window of the GL tests that draw a scene of their own: its frame
// draws Scene; opened at 240 x 200 in the front view and the projection
// asked, after the string file is read. Model points are taken to window
// pixels through gluProject of the frame's own matrices.
#include <GL/gl.h>
#include <GL/glu.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/AnimationWindow.h"
#include "views/tests/gl/PictureWindow.h"

namespace zq::views::testing {

class TSceneWindow : public TAnimationWindow {
 public:
  TSceneWindow() : TAnimationWindow(nullptr) { SetOwnerForm(this); }
  std::function<void()> Scene;
  void SingleAWindDraw() override {
    if (Scene) Scene();
  }
};

// The window, or null with the reason when the process has no OpenGL.
inline std::unique_ptr<TSceneWindow> OpenSceneWindow(TProjectionType Projection, std::string& Why) {
  if (!ui::TGLCanvas::OpenGLAvailable(Why)) return nullptr;
  base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  auto w = std::make_unique<TSceneWindow>();
  ShowForPictures(*w, *w->PaintBox, 240, 200);
  w->CameraView(w->miFront);
  w->GLView->SetProjectionType(Projection);
  return w;
}

// The frame's matrices (model point -> window) and viewport.
inline void FrameMatrices(const TAnimationWindow& W, double Modelview[16], double Projection[16], int Viewport[4]) {
  const TObjectView& v = *W.GLView;
  v.ProjectionMatrix(Projection);
  v.ModelviewMatrix(Modelview);
  Viewport[0] = v.vpLeft, Viewport[1] = v.vpBottom, Viewport[2] = v.vpWidth, Viewport[3] = v.vpHeight;
}

// The window point of a model point: x from the left, y down from the top.
inline void ModelPointPixel(const TAnimationWindow& W, const TVector3& r, double& x, double& y) {
  double mv[16], pr[16], wx, wy, wz;
  int vp[4];
  FrameMatrices(W, mv, pr, vp);
  const TVector3 s = GLBaseMatrix().mul_v(r / W.CharactSize());
  gluProject(s[1], s[2], s[3], mv, pr, vp, &wx, &wy, &wz);
  x = wx;
  y = vp[3] - wy;
}

}  // namespace zq::views::testing
