#pragma once
// The fixture of the input-time view's pictures: the model of
// InpViewFixture.h seen from the front in orthographic projection (model y
// to the right, z up, the origin at the picture's centre), its frames read
// back from the canvas, and the colour tests of those pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QImage>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/tests/InpViewFixture.h"
#include "views/tests/gl/GLFrame.h"
#include "views/tests/gl/PictureWindow.h"

namespace zq::views::testing {

class TThrowingInpWindow : public TTestInpWindow {
 public:
  // Throws at the ThrowAt-th size asked during a frame's drawing.
  int ThrowAt = 0;
  mutable int Calls = 0;
  bool InFrame = false;
  void SingleAWindDraw() override {
    Calls = 0;
    InFrame = true;
    TTestInpWindow::SingleAWindDraw();
    InFrame = false;
  }
  double ViewCharactSize() const override {
    if (InFrame && ThrowAt > 0 && ++Calls == ThrowAt) throw std::runtime_error("drawing failed");
    return fCharactSize;
  }
};

inline bool Reddish(const uint8_t* p) { return p[0] > 90 && p[1] < 60 && p[2] < 60; }
inline bool Greenish(const uint8_t* p) { return p[1] > 90 && p[0] < 60 && p[2] < 60; }
inline bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 100; }

class InpViewPictures : public ::testing::Test, protected TInpModel {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    vertex = std::make_unique<TVertexMark>();
    B1->Position = TVector3(0, -2, 1);
    w = std::make_unique<TThrowingInpWindow>();
    w->SetHost(&host);
    w->NeedObject = false;
    w->SetOwnerForm(w.get());
    w->SetZQSimpleObject(&Model);
    ShowForPictures(*w, *w->PaintBox, 320, 240);
    w->SetBgColor(ui::RGBColor(51, 102, 153));
    w->CameraView(w->miFront);
    w->GLView->SetProjectionType(ptOrtho);
    w->SetAxesVisible(false);
    // The background written through re-placed the model, whose bodies the
    // base body does not reach: they count as in the tree again.
    B1->InTree = B2->InTree = true;
  }
  void TearDown() override {
    w.reset();
    vertex.reset();
  }
  TFrame Paint(const char* Name = nullptr) {
    w->FormResize();
    w->GLView->clipLeft = 5;
    w->FormPaint();
    TFrame f;
    EXPECT_TRUE(w->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    if (Name) {
      QImage img(f.Rgba.data(), f.W, f.H, QImage::Format_RGBA8888);
      img.save(QString::fromStdString(std::string("inpview_") + Name + ".png"));
    }
    return f;
  }
  double Ppu() const { return w->GLView->vpWidth / (2 * w->GLView->clipLeft); }
  // The pixel of a model point (y right, z up from the centre).
  void Pixel(const TFrame& f, double y, double z, int& X, int& Y) const {
    X = int(std::lround(f.W / 2.0 + y * Ppu()));
    Y = int(std::lround(f.H / 2.0 - z * Ppu()));
  }
  // The centroid of the pixels that pass Test within R pixels of (X, Y).
  static int Centroid(const TFrame& f, bool (*Test)(const uint8_t*), int X, int Y, int R, double& cx, double& cy) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = std::max(0, Y - R); y < std::min(f.H, Y + R); ++y)
      for (int x = std::max(0, X - R); x < std::min(f.W, X + R); ++x)
        if (Test(f.At(x, y))) sx += x + 0.5, sy += y + 0.5, ++n;
    cx = n ? sx / n : -1;
    cy = n ? sy / n : -1;
    return n;
  }

  ui::TScriptedResponder responder;
  TRecordingHost host;
  std::unique_ptr<TVertexMark> vertex;
  std::unique_ptr<TThrowingInpWindow> w;
};


}  // namespace zq::views::testing
