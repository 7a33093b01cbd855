// A run of the sample pendulum in a trajectory window that shows the bob's
// trajectory (green) and its velocity (aqua), its frames read back at the
// output points of the run: the trajectory's pixels lie on the bob's circle
// projected with the frame's matrices, the arrow lies along the projected
// tangent, picking the arrow's middle gives its drawn vector, and once the
// run has ended the window's vectors are gone. Needs a display with OpenGL
// (tools/test.sh runs the tests under xvfb-run); without one the test skips
// and says why.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/VectorDoubles.h"
#include "views/CameraControl.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "views/ViewMath.h"

using namespace zq;
namespace fs = std::filesystem;
using numerics::TVector3;

namespace {

using simshell::testing::Project;

struct TPixel {
  double X, Y;
};

// A frame read back with what it must show.
struct TFrame {
  std::vector<uint8_t> Rgba;
  int Width = 0, Height = 0;
  std::vector<TPixel> Circle;  // the bob's circle, projected
  TPixel Bob{0, 0}, Ahead{0, 0};  // the bob and a point a little along its velocity
  int TrajectoryPoints = 0;
  double Speed = 0;
};

bool Green(const uint8_t* p) { return p[1] > 120 && p[0] < 90 && p[2] < 90; }
bool Aqua(const uint8_t* p) { return p[1] > 90 && p[2] > 90 && p[0] < 70; }

std::vector<TPixel> PixelsOf(const TFrame& F, bool (*Kind)(const uint8_t*)) {
  std::vector<TPixel> out;
  for (int y = 0; y < F.Height; ++y)
    for (int x = 0; x < F.Width; ++x)
      if (Kind(&F.Rgba[size_t(4 * (y * F.Width + x))])) out.push_back({x + 0.5, y + 0.5});
  return out;
}

// The distance of P from the polyline.
double DistanceToPolyline(const TPixel& P, const std::vector<TPixel>& Line) {
  double best = 1e300;
  for (size_t i = 1; i < Line.size(); ++i) {
    const double ax = Line[i - 1].X, ay = Line[i - 1].Y, bx = Line[i].X, by = Line[i].Y;
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((P.X - ax) * dx + (P.Y - ay) * dy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    best = std::min(best, std::hypot(P.X - ax - t * dx, P.Y - ay - t * dy));
  }
  return best;
}

TEST(TrajectoryFrames, TheBobsTrajectoryAndVelocityAreDrawnWhereTheyProject) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  graphics::InstallModelGraphicObjects();
  graphics::InitArrowObjects();
  results::InitVariableInfoUnit();
  sim::InstallModelRunPasses();
  views::InitAnimationWindowsUnit();
  ui::TScriptedResponder responder;
  const fs::path root = fs::temp_directory_path() / ("zq-trajectory-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumPictureModel", root / "PendulumPictureModel");
  const fs::path dir = root / "PendulumPictureModel";
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  sim::ModelFolder = dir.string();
  sim::MainObject->ModelPath = dir.string();
  sim::XVAName = "PendulumPictureModel";
  sim::IntegrationMethod = 5;
  sim::ErrorTolerance = 0.001;
  sim::OutputStep = 0.01;
  sim::Tout = 0.4;
  sim::UseJacobians = false;
  sim::SaveXVA = false;
  sim::UseAutoVars = false;

  auto* model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  ASSERT_NE(model, nullptr);
  auto* link = dynamic_cast<model::TBody*>(model->GetElement(0, numerics::etBody, true));
  ASSERT_NE(link, nullptr);
  auto* form = new simshell::TSimulationForm(nullptr);
  simshell::TIntTrajectoryWindow* w = simshell::CreateTrajectoryWindow(form, true);
  ASSERT_NE(w, nullptr);
  w->Show();
  w->SetClientSize(320 + w->ClientWidth() - w->PaintBox->Width(), 240 + w->ClientHeight() - w->PaintBox->Height());
  ui::testing::Settle();
  w->SetAxesVisible(false);
  // Looking at the plane of the swing, the whole circle in view.
  w->CameraView(w->N3);
  {
    TVector3 lo(1e300), hi(-1e300);
    for (int k = 0; k < 72; ++k) {
      const double a = k * M_PI / 36;
      const TVector3 p(1.3 * std::sin(a), 0, 1.3 * std::cos(a));
      const TVector3 q = w->GLView->As0.mul_v(p.mul_r(1 / w->CharactSize()));
      for (int i = 1; i <= 3; ++i) lo[i] = std::min(lo[i], q[i]), hi[i] = std::max(hi[i], q[i]);
    }
    ASSERT_TRUE(views::FitExtents(lo, hi, *w->GLView));
    w->GLView->InitScene();
  }
  w->VectorScales.ScaleV = 3;

  // The bob's trajectory, a set of forces (pick name -2) and its velocity.
  const results::Coordin bob{0, 0, -1};
  auto trajectory = results::CreatePointVectorVariables(link, bob, results::pvTrajectory);
  auto velocity = results::CreatePointVectorVariables(link, bob, results::pvVelocity);
  ASSERT_EQ(trajectory.size(), 1u);
  ASSERT_EQ(velocity.size(), 1u);
  simshell::TAnimationVector* path = w->AddVariable(*trajectory[0]);
  auto setVariable = std::make_unique<results::TCustomVariable>(std::make_unique<simshell::testing::TVectorSetDouble>());
  simshell::SetStandardVarEvents(*setVariable);
  simshell::TAnimationVector* set = w->AddVariable(*setVariable);
  simshell::TAnimationVector* arrow = w->AddVariable(*velocity[0]);
  w->SetVectorScales();
  ASSERT_EQ(path->vType(), simshell::vtTrajectory);
  ASSERT_EQ(set->Vector->GLHandle, -2);
  ASSERT_EQ(arrow->vType(), simshell::vtVector);
  path->SetColor(0x00FF00);
  arrow->SetColor(0xFFFF00);

  std::vector<TFrame> frames;
  int output = 0;
  TObject* picked = nullptr;
  std::vector<TObject*> setElements;
  form->OnOutputPoint = [&] {
    ++output;
    if (output % 5 != 0) return;
    TFrame f;
    ASSERT_TRUE(w->PaintBox->ReadFramebuffer(f.Rgba, f.Width, f.Height));
    for (int k = 0; k <= 720; ++k) {
      const double a = k * M_PI / 360;
      TPixel p{};
      ASSERT_TRUE(Project(*w, TVector3(std::sin(a), 0, std::cos(a)), p.X, p.Y));
      f.Circle.push_back(p);
    }
    const double q = sim::GetSimSubsystem(1)->xss[1][1];
    const double qd = sim::GetSimSubsystem(1)->xss[2][1];
    // The link turned by q about y from hanging: the bob at (-sin q, 0,
    // -cos q), moving along (-cos q, 0, sin q) q'.
    const TVector3 at(-std::sin(q), 0, -std::cos(q));
    const TVector3 along = TVector3(-std::cos(q), 0, std::sin(q)).mul_r(qd > 0 ? 0.05 : -0.05);
    ASSERT_TRUE(Project(*w, at, f.Bob.X, f.Bob.Y));
    ASSERT_TRUE(Project(*w, at.add(along), f.Ahead.X, f.Ahead.Y));
    f.TrajectoryPoints = path->TrajectoryPointCount();
    f.Speed = std::fabs(qd);
    if (output == 40) {
      QImage image(f.Rgba.data(), f.Width, f.Height, QImage::Format_RGBA8888);
      image.save(QString::fromStdString(ui::testing::ShotsDirectory() + "/trajectory_window_pendulum_frame.png"));
    }
    frames.push_back(f);
    if (output == 20) {
      // Picking the arrow's middle during the run.
      const std::vector<TPixel> shaft = PixelsOf(f, Aqua);
      ASSERT_FALSE(shaft.empty());
      double mx = 0, my = 0;
      for (const TPixel& p : shaft) mx += p.X, my += p.Y;
      mx /= double(shaft.size()), my /= double(shaft.size());
      TPixel nearest = shaft[0];
      for (const TPixel& p : shaft)
        if (std::hypot(p.X - mx, p.Y - my) < std::hypot(nearest.X - mx, nearest.Y - my)) nearest = p;
      TVector3 P(0.0), N(0.0);
      w->SetMousePickMode(true);
      picked = w->GetNearestObject(int(nearest.X), int(nearest.Y), P, N, nullptr, false);
      ASSERT_NE(set->ListOfVectors, nullptr);
      ASSERT_EQ(set->ListOfVectors->Count(), 3);
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(w->GetWindowObjectByGLHandle(-2001 - j), set->ListOfVectors->Get(j)) << j;
      setElements.assign(3, nullptr);
      ui::testing::RenderToPng(*w, "trajectory_window_pendulum");
    }
  };
  form->RunIntegration();
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_GE(frames.size(), 6u);

  EXPECT_EQ(picked, arrow->Vector.get());
  EXPECT_EQ(setElements.size(), 3u);

  int checked = 0;
  size_t pathPixels = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TFrame& f = frames[i];
    // The trajectory.
    const std::vector<TPixel> path = PixelsOf(f, Green);
    // Early on the bob still covers most of its path.
    if (f.TrajectoryPoints > 25) EXPECT_GT(path.size(), 15u);
    pathPixels += path.size();
    double worst = 0;
    for (const TPixel& p : path) worst = std::max(worst, DistanceToPolyline(p, f.Circle));
    EXPECT_LE(worst, 1.5);
    // The arrow, when it reaches out of the bob (0.12 in radius): its
    // pixels' main direction along the projected tangent.
    if (f.Speed / w->VectorScales.ScaleV < 0.3) continue;
    const std::vector<TPixel> shaft = PixelsOf(f, Aqua);
    ASSERT_GT(shaft.size(), 20u);
    double mx = 0, my = 0;
    for (const TPixel& p : shaft) mx += p.X, my += p.Y;
    mx /= double(shaft.size()), my /= double(shaft.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const TPixel& p : shaft) sxx += (p.X - mx) * (p.X - mx), syy += (p.Y - my) * (p.Y - my), sxy += (p.X - mx) * (p.Y - my);
    const double axis = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double tangent = std::atan2(f.Ahead.Y - f.Bob.Y, f.Ahead.X - f.Bob.X);
    double diff = std::fmod(std::fabs(axis - tangent), M_PI);
    diff = std::min(diff, M_PI - diff);
    EXPECT_LT(diff * 180 / M_PI, 4.0);
    // It points ahead of the bob: its pixels' centre lies on the velocity's side.
    EXPECT_GT((mx - f.Bob.X) * (f.Ahead.X - f.Bob.X) + (my - f.Bob.Y) * (f.Ahead.Y - f.Bob.Y), 0);
    ++checked;
  }
  EXPECT_GE(checked, 4);
  EXPECT_GT(pathPixels, 150u);

  // After the run the layer draws none of the window's vectors.
  w->FormPaint();
  TFrame after;
  ASSERT_TRUE(w->PaintBox->ReadFramebuffer(after.Rgba, after.Width, after.Height));
  EXPECT_TRUE(PixelsOf(after, Green).empty());
  EXPECT_TRUE(PixelsOf(after, Aqua).empty());

  w->CanClose = false;
  delete w;
  delete form;
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  views::FinalizeAnimationWindowsUnit();
  fs::remove_all(root);
}

}  // namespace
