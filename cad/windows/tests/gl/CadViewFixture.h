#pragma once
// The fixture of the CAD view's tests under a display: a wizard with its 3D
// view (the CAD animation window) on a pendulum whose body frame sits at
// the blue bob: the link hangs from the pivot at its point (0, 0, 1), so
// the body's origin is the bob's centre. The view looks along y at the
// plane of the swing, orthographic, without axes. Run() runs the real
// simulation in the wizard and calls AtOutput after each output point,
// once the view has drawn it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/Startup.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadRunServices.h"
#include "cad/windows/CadWizardForm.h"
#include "cad/windows/tests/CadWindowsTestSupport.h"
#include "graphics/GraphicObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/EditorView.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "views/ViewMath.h"

namespace zq::cad::cadtest {

struct TFrame {
  std::vector<uint8_t> Rgba;
  int W = 0, H = 0;
  const uint8_t* At(int x, int y) const { return &Rgba[size_t(y * W + x) * 4]; }
};

inline bool Bluish(const uint8_t* p) { return p[2] > 90 && p[0] < 70 && p[1] < 70; }

class CadViewTest : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    ShellTest::SetUp();
    graphics::InstallModelGraphicObjects();
    shell::EditorsMakeViews = true;
    Main = std::make_unique<shell::TMainForm>(nullptr);
    Model = ReadSampleCadModel(Home.Dir, "PendulumPictureModel", "BobModel",
                               {{"bd2=\"Link\"; ", "bd2=\"Link\"; ro2z=1; "}, {"p1z=-1", "p1z=0"}, {"rcz=-0.5", "rcz=0.5"}});
    ASSERT_NE(Model, nullptr);
    base::ActiveModelName = "BobModel";
    base::ActiveModelFolder = Home.Dir + "/BobModel";
    Wizard = new TCadWizardForm(Main.get());
    Wizard->HostMainWindow(*Main->MainMenu, Main->ControlBarMain);
    Wizard->SetWizardProject(Model.get());
    View = Wizard->CadView();
    ASSERT_NE(View, nullptr);
    Wizard->SetBounds(0, 0, 900, 700);
    Wizard->Show();
    ui::testing::Settle();
    View->CameraView(View->N3);
    View->GLView->SetProjectionType(views::ptOrtho);
    View->SetAxesVisible(false);
    sim::Tout = 1.0;
    sim::OutputStep = 0.1;
    OldWait = TCadWizardForm::WaitStep;
    OldStepEnd = CadRunDriver().StepEnd;
  }
  void TearDown() override {
    if (Wizard) {
      if (Wizard->ObjectMode() == shell::omSimulation) Wizard->SetObjectMode(shell::omInput);
      Main->ControlBarMain->SetParent(Main.get());
      Wizard->SetWizardProject(nullptr);
      delete Wizard;
      Wizard = nullptr;
    }
    Main.reset();
    Model.reset();
    if (OldWait) TCadWizardForm::WaitStep = OldWait;
    if (OldStepEnd) CadRunDriver().StepEnd = OldStepEnd;
    shell::EditorsMakeViews = false;
    base::ActiveModelName.clear();
    base::ActiveModelFolder.clear();
    sim::ResetIntegrationDriver();
    ShellTest::TearDown();
  }

  // Simulation mode, a run to the end time with AtOutput(t) after each
  // output point, stopped at the end; a pause or the end waits in OnWait
  // (when given) before the run is stopped.
  void Run(const std::function<void(double t)>& AtOutput, const std::function<void()>& OnWait = {}) {
    Wizard->SetObjectMode(shell::omSimulation);
    ASSERT_EQ(Wizard->ObjectMode(), shell::omSimulation);
    CadRunDriver().StepEnd = [this, AtOutput](bool Live) {
      OldStepEnd(Live);
      if (Live && AtOutput) AtOutput(sim::MainObject->GetMOTime());
    };
    TCadWizardForm::WaitStep = [this, OnWait] {
      if (OnWait) OnWait();
      Wizard->btnStopClick(nullptr);
    };
    Wizard->btnStartClick(nullptr);
    CadRunDriver().StepEnd = OldStepEnd;
  }

  TFrame Paint() {
    View->FormPaint();
    TFrame f;
    EXPECT_TRUE(View->PaintBox->ReadFramebuffer(f.Rgba, f.W, f.H));
    return f;
  }
  // The window pixel of a model point as the last frame drew it: x from the
  // left, y down from the top.
  void Pixel(const TVector3& r, double& x, double& y) const {
    const views::TObjectView& v = *View->GLView;
    double mv[16], pr[16], wx, wy, wz;
    v.ProjectionMatrix(pr);
    v.ModelviewMatrix(mv);
    const int vp[4] = {v.vpLeft, v.vpBottom, v.vpWidth, v.vpHeight};
    const TVector3 s = views::GLBaseMatrix().mul_v(r.sub(View->CameraTranslation).mul_r(1 / View->CharactSize()));
    gluProject(s[1], s[2], s[3], mv, pr, vp, &wx, &wy, &wz);
    x = wx;
    y = vp[3] - wy;
  }
  // The bob's centre: the simulated body's origin.
  TVector3 Bob() const { return Model->BodyList[0]->Position; }
  // The number and centroid of the pixels that pass Test within R of (X, Y).
  static int Centroid(const TFrame& f, bool (*Test)(const uint8_t*), double X, double Y, double R, double& cx,
                      double& cy) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = std::max(0, int(Y - R)); y < std::min(f.H, int(Y + R) + 1); ++y)
      for (int x = std::max(0, int(X - R)); x < std::min(f.W, int(X + R) + 1); ++x)
        if (std::hypot(x + 0.5 - X, y + 0.5 - Y) <= R && Test(f.At(x, y))) sx += x + 0.5, sy += y + 0.5, ++n;
    cx = n ? sx / n : -1;
    cy = n ? sy / n : -1;
    return n;
  }
  // The bob's radius in pixels.
  double BobRadius() const {
    double x0, y0, x1, y1;
    Pixel(Bob(), x0, y0);
    Pixel(Bob().add(TVector3(0.12, 0, 0)), x1, y1);
    return std::hypot(x1 - x0, y1 - y0);
  }

  std::unique_ptr<shell::TMainForm> Main;
  std::unique_ptr<TZQCADObject> Model;
  TCadWizardForm* Wizard = nullptr;
  TCadAnimationWindow* View = nullptr;
  std::function<void()> OldWait;
  std::function<void(bool)> OldStepEnd;
};

}  // namespace zq::cad::cadtest
