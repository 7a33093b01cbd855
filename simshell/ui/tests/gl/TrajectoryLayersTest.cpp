// The trajectory window's layers beside its vectors, read back from frames
// of a window over the sample pendulum (looking at the x-z plane): the
// arrow of an excitation force while the vibration animation runs, the
// spheres of the 3D contact's primitive sets, and the patch of a parametric
// point contact with its timing entry. Each check compares a frame with the
// layer against one without it, and places the new pixels by projecting
// the geometry with the frame's own matrices. Needs a display with OpenGL
// (tools/test.sh runs the tests under xvfb-run); without one the tests skip
// and say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/ArrowElements.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "linan/ExcitationForce.h"
#include "linan/LASolver.h"
#include "linan/VibrationSolver.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/tests/PolyhedralBoxes.h"
#include "sim/tests/ParametricSurfaceFixture.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/CameraControl.h"

using namespace zq;
namespace fs = std::filesystem;
using numerics::TVector3;
using sim::testing::MakeParametricSurface;

namespace {

struct TPixel {
  double X, Y;
};

struct TFrame {
  std::vector<uint8_t> Rgba;
  int Width = 0, Height = 0;
  const uint8_t* At(int X, int Y) const { return &Rgba[size_t(4 * (Y * Width + X))]; }
};

bool Red(const uint8_t* p) { return p[0] > 100 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }
bool Blue(const uint8_t* p) { return p[2] > 100 && p[2] > 2 * p[0] && p[2] > 2 * p[1]; }
bool Yellow(const uint8_t* p) { return p[0] > 100 && p[1] > 100 && p[2] < std::min(p[0], p[1]) / 2; }

// The pixels of a colour in After that do not have it in Before, at their
// centres in window coordinates.
std::vector<TPixel> NewPixels(const TFrame& Before, const TFrame& After, bool (*Colour)(const uint8_t*)) {
  std::vector<TPixel> out;
  for (int y = 0; y < After.Height; ++y)
    for (int x = 0; x < After.Width; ++x)
      if (Colour(After.At(x, y)) && !Colour(Before.At(x, y))) out.push_back({x + 0.5, y + 0.5});
  return out;
}

double Distance(const TPixel& A, const TPixel& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

bool AnyNear(const std::vector<TPixel>& Pixels, const TPixel& P, double Radius) {
  for (const TPixel& q : Pixels)
    if (Distance(q, P) <= Radius) return true;
  return false;
}

class TrajectoryLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
    Root = simshell::testing::CopySampleForWindows("PendulumPictureModel", "trajectory-layers");
    graphics::InitArrowObjects();
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel((Root / "PendulumPictureModel").string(), error)) << error;
    Form = new simshell::TSimulationForm(nullptr);
    W = simshell::CreateTrajectoryWindow(Form, true);
    ASSERT_NE(W, nullptr);
    W->Show();
    W->SetClientSize(320 + W->ClientWidth() - W->PaintBox->Width(), 240 + W->ClientHeight() - W->PaintBox->Height());
    ui::testing::Settle();
    W->SetAxesVisible(false);
    // The x-z plane, from -1.3 to 1.3 in both, in view.
    W->CameraView(W->N3);
    FitView(-1.3, 1.3, -1.3, 1.3);
    OldActive = simshell::TrajectoryLayerActive;
    Active = true;
    simshell::TrajectoryLayerActive = [this] { return Active; };
  }
  void TearDown() override {
    if (OldActive) simshell::TrajectoryLayerActive = OldActive;
    if (W) {
      W->CanClose = false;
      delete W;
    }
    delete Form;
    if (!Root.empty()) {
      if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
      views::FinalizeAnimationWindowsUnit();
      fs::remove_all(Root);
    }
  }
  // The rectangle [X0, X1] x [Z0, Z1] of the x-z plane in view.
  void FitView(double X0, double X1, double Z0, double Z1) {
    TVector3 lo(1e300), hi(-1e300);
    for (double x : {X0, X1})
      for (double z : {Z0, Z1}) {
        const TVector3 q = W->GLView->As0.mul_v(TVector3(x, 0, z).mul_r(1 / W->CharactSize()));
        for (int i = 1; i <= 3; ++i) lo[i] = std::min(lo[i], q[i]), hi[i] = std::max(hi[i], q[i]);
      }
    ASSERT_TRUE(views::FitExtents(lo, hi, *W->GLView));
    W->GLView->InitScene();
  }
  TFrame Frame() {
    W->FormPaint();
    TFrame f;
    EXPECT_TRUE(W->PaintBox->ReadFramebuffer(f.Rgba, f.Width, f.Height));
    return f;
  }
  TPixel At(const TVector3& P) {
    TPixel p{0, 0};
    EXPECT_TRUE(simshell::testing::Project(*W, P, p.X, p.Y));
    return p;
  }

  ui::TScriptedResponder Responder;
  fs::path Root;
  simshell::TSimulationForm* Form = nullptr;
  simshell::TIntTrajectoryWindow* W = nullptr;
  std::function<bool()> OldActive;
  bool Active = true;
};

TEST_F(TrajectoryLayers, AnExcitationArrowStandsAtItsPointWhileTheVibrationAnimationRuns) {
  linan::TLASolver solver(nullptr);
  linan::ActiveLASolver = &solver;
  // A force of 60 N along x at (-0.9, 0, 0.9): 0.6 long at ScaleF 100; a
  // disabled one further down.
  auto force = std::make_unique<linan::TExcitationForce>(nullptr);
  force->Arrow.Vector = TVector3(60, 0, 0);
  force->Arrow.Position = TVector3(-0.9, 0, 0.9);
  force->Arrow.Tag = 0;
  auto off = std::make_unique<linan::TExcitationForce>(nullptr);
  off->Arrow.Vector = TVector3(60, 0, 0);
  off->Arrow.Position = TVector3(-0.9, 0, 0.3);
  off->SetEnabled(false);
  solver.VibrationSolver->ForceList.push_back(std::move(force));
  solver.VibrationSolver->ForceList.push_back(std::move(off));
  W->VectorScales.ScaleF = 100;
  // No run: the arrows do not wait for one.
  Active = false;

  const TFrame still = Frame();
  solver.SetVibrationAnimation(true);
  const TFrame animated = Frame();
  const std::vector<TPixel> arrow = NewPixels(still, animated, Red);
  ui::testing::RenderToPng(*W, "trajectory_window_excitation_arrow");
  solver.SetVibrationAnimation(false);
  const TFrame after = Frame();
  linan::ActiveLASolver = nullptr;

  ASSERT_GT(arrow.size(), 20u);
  // Along the shaft from the point to its tip, and nowhere else.
  EXPECT_TRUE(AnyNear(arrow, At(TVector3(-0.9 + 0.15, 0, 0.9)), 2));
  EXPECT_TRUE(AnyNear(arrow, At(TVector3(-0.9 + 0.45, 0, 0.9)), 2));
  const TPixel from = At(TVector3(-0.9, 0, 0.9)), to = At(TVector3(-0.3, 0, 0.9));
  for (const TPixel& p : arrow) {
    EXPECT_GE(p.X, from.X - 4);
    EXPECT_LE(p.X, to.X + 4);
    EXPECT_LE(std::fabs(p.Y - from.Y), 8);
  }
  EXPECT_FALSE(AnyNear(arrow, At(TVector3(-0.6, 0, 0.3)), 6));  // the disabled one
  EXPECT_TRUE(NewPixels(still, after, Red).empty());
}

TEST_F(TrajectoryLayers, SpheresOfBodiesDrawOneSphereOutlinePerPrimitiveSet) {
  sim::polyhedral::T3DClippingForces engine;
  // Two sets of one cube of side 0.4 each: spheres of radius 0.2 √3.
  const TVector3 centres[2] = {TVector3(-0.7, 0, 0.7), TVector3(0.7, 0, 0.7)};
  for (const TVector3& c : centres) {
    auto* set = sim::polyhedral::BoxSet(c[1], c[2], c[3], 0.4, 0.4, 0.4);
    engine.AddPrimitiveSet(set);
    set->UpdateNowForFarContact();
  }
  const double R = 0.2 * std::sqrt(3.0);
  ASSERT_EQ(engine.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const auto* s = sim::polyhedral::AsSphere(engine.GetPrimitive(i)->Shells.GetItem(0));
    ASSERT_NE(s, nullptr);
    ASSERT_NEAR((s->Center0 - centres[i]).abs(), 0, 1e-9);
    ASSERT_NEAR(s->R, R, 1e-9);
  }
  sim::polyhedral::Global3DContactForces = &engine;
  W->f3DContactShowSpheresBody = false;
  const TFrame off = Frame();
  W->f3DContactShowSpheresBody = true;
  const TFrame on = Frame();
  ui::testing::RenderToPng(*W, "trajectory_window_contact_spheres");
  W->f3DContactShowSpheresBody = false;
  // The spheres of the primitives instead, blue (one cube per set: the
  // same spheres).
  W->f3DContactShowSpheresGE = true;
  const TFrame primitives = Frame();
  W->f3DContactShowSpheresGE = false;
  Active = false;  // after the run the shells go
  W->f3DContactShowSpheresBody = true;
  const TFrame ended = Frame();
  sim::polyhedral::Global3DContactForces = nullptr;

  const std::vector<TPixel> red = NewPixels(off, on, Red);
  ASSERT_GT(red.size(), 40u);
  // Every new red pixel on one of the two discs, each sphere's outline
  // reaching its left, right, top and bottom.
  for (int i = 0; i < 2; ++i) {
    const TPixel c = At(centres[i]);
    const double r = Distance(c, At(centres[i] + TVector3(R, 0, 0)));
    int on = 0;
    for (const TPixel& p : red) on += Distance(p, c) <= r + 3;
    EXPECT_GT(on, 20) << i;
    for (const TVector3& d : {TVector3(R, 0, 0), TVector3(-R, 0, 0), TVector3(0, 0, R), TVector3(0, 0, -R)})
      EXPECT_TRUE(AnyNear(red, At(centres[i] + d), 3)) << i;
  }
  for (const TPixel& p : red) {
    const double r = Distance(At(centres[0]), At(centres[0] + TVector3(R, 0, 0)));
    EXPECT_TRUE(Distance(p, At(centres[0])) <= r + 3 || Distance(p, At(centres[1])) <= r + 3);
  }
  EXPECT_TRUE(NewPixels(off, ended, Red).empty());
  const std::vector<TPixel> blue = NewPixels(off, primitives, Blue);
  EXPECT_TRUE(NewPixels(off, primitives, Red).empty());
  for (int i = 0; i < 2; ++i)
    for (const TVector3& d : {TVector3(R, 0, 0), TVector3(-R, 0, 0), TVector3(0, 0, R), TVector3(0, 0, -R)})
      EXPECT_TRUE(AnyNear(blue, At(centres[i] + d), 3)) << i;
}

TEST_F(TrajectoryLayers, APointContactsPatchIsALineStripOnTheIntersectionCircleAndItsTimeIsKept) {
  // A sphere of radius 0.5 pressed 0.1 into the plane y = 0 about
  // (0.7, 0, 0.7), both on the base: the surfaces meet on a circle of
  // radius √(2 R δ − δ²) = 0.3 about the sphere's lowest point, inside the
  // approximate outline's √(2 R δ) = 0.316.
  const double depth = 0.1;
  auto sphere = MakeParametricSurface(true, "0.7+0.5*cos(p2)", "0.4+0.5*sin(p2)*sin(p1)", "0.7-0.5*sin(p2)*cos(p1)",
                                      -std::numbers::pi, std::numbers::pi, 25, 0, std::numbers::pi, 13);
  auto plane = MakeParametricSurface(false, "0.7+p1", "0", "0.7-p2", -0.6, 0.6, 13, -0.6, 0.6, 13);
  auto force = std::make_unique<sim::TPCForce>(nullptr);
  force->SimSf1 = {sphere.get()};
  force->SimSf2 = {plane.get()};
  const bool oldPatch = sim::ApproxPointPatch;
  sim::ApproxPointPatch = true;
  sim::MainObject->fParContactType = sim::pct0D;
  force->SimulationStart();
  force->Compute();
  ASSERT_EQ(force->ContactCount(), 1);
  ASSERT_NEAR(force->Contact(0).SimpleContactPoint.Penetration, depth, 1e-9);
  // The normal force's arrow drawn too short to be seen.
  W->VectorScales.ScaleF = 1e30;
  // The patch and its surroundings in view.
  FitView(0.25, 1.15, 0.25, 1.15);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);

  const TFrame without = Frame();
  ss->PCList.Add(force.get());
  sim::ContactPatchTiming.assign(1, -1.0);
  sim::ApproxPointPatch = false;
  const TFrame notAsked = Frame();
  const std::vector<double> timingNotAsked = sim::ContactPatchTiming;
  sim::ApproxPointPatch = true;
  const TFrame with = Frame();
  ui::testing::RenderToPng(*W, "trajectory_window_contact_patch");
  ss->PCList.Extract(force.get());
  sim::ApproxPointPatch = oldPatch;

  EXPECT_TRUE(NewPixels(without, notAsked, Yellow).empty());
  EXPECT_EQ(timingNotAsked, std::vector<double>{-1.0});
  ASSERT_EQ(sim::ContactPatchTiming.size(), 1u);
  EXPECT_GE(sim::ContactPatchTiming[0], 0.0);
  EXPECT_LT(sim::ContactPatchTiming[0], 60000.0);

  const std::vector<TPixel> patch = NewPixels(without, with, Yellow);
  ASSERT_GT(patch.size(), 60u);
  // The strip follows the circle: every pixel near it, and it goes round.
  const TVector3 centre(0.7, 0, 0.7);
  std::vector<TPixel> circle;
  for (int k = 0; k <= 360; ++k) {
    const double a = k * std::numbers::pi / 180;
    circle.push_back(At(centre + TVector3(0.3 * std::cos(a), 0, 0.3 * std::sin(a))));
  }
  for (const TPixel& p : patch) {
    double best = 1e300;
    for (const TPixel& q : circle) best = std::min(best, Distance(p, q));
    EXPECT_LE(best, 2.5);
  }
  // The approximate outline, blue, on its own circle.
  const std::vector<TPixel> outline = NewPixels(without, with, Blue);
  ASSERT_GT(outline.size(), 60u);
  std::vector<TPixel> approx;
  for (int k = 0; k <= 360; ++k) {
    const double a = k * std::numbers::pi / 180;
    approx.push_back(At(centre + TVector3(std::sqrt(0.1) * std::cos(a), 0, std::sqrt(0.1) * std::sin(a))));
  }
  for (const TPixel& p : outline) {
    double best = 1e300;
    for (const TPixel& q : approx) best = std::min(best, Distance(p, q));
    EXPECT_LE(best, 2.5);
  }
  // A strip of some 20 steps that stops one step short of its start: it
  // covers at least 300 degrees of the circle.
  const TPixel middle = At(centre);
  std::vector<bool> bins(36, false);
  for (const TPixel& p : patch) {
    const double a = std::atan2(p.Y - middle.Y, p.X - middle.X) + std::numbers::pi;
    bins[size_t(std::min(35, int(a / (2 * std::numbers::pi) * 36)))] = true;
  }
  EXPECT_GE(std::count(bins.begin(), bins.end(), true), 30);
}

}  // namespace
