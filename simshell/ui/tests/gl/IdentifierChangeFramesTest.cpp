// A pendulum whose bob hangs at the length identifier "len" (0.5) below the
// pivot is run from the inspector (F9) and paused at its second far turning
// point; in the pause "len" is typed as 2 on the inspector's identifier
// page, as a person changes it. The frame drawn next shows the blue bob
// where the new length puts it, R_y(q) (0, 0, -len) at the paused angle q,
// within 1.5 pixels of its projection, and none of it where the old length
// put it; the frame before the change showed it there. The rest of the run
// swings with the new period: the compound pendulum's
// 4 sqrt(I/(m g l)) K(sin(a/2)), I = Jc + m l^2, about twice the period
// before (sqrt(2 / 0.5)). Two models: the bob drawn at -len in the link's
// picture (the picture follows the identifier), and the bob at the link's
// origin with the pivot's point on the link at len (the link's frame
// follows it). Needs a display with OpenGL (xvfb-run); without one the
// test skips and says why.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Grids.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"

using namespace zq;
namespace fs = std::filesystem;
namespace t = zq::ui::testing;

namespace {

struct TLengthModel {
  const char* Name;
  // The bob's place in the link's picture, the link's centre of mass, and
  // the pivot's point on the link.
  const char* BobZ;
  const char* CentreZ;
  const char* PivotOnLink;
};

const TLengthModel LengthModels[] = {
    {"LengthInThePicture", "-len", "-len", "ro2z=;"},
    {"LengthInThePivotPoint", "", "", "ro2z=len;"},
};

// The pendulum: a grey support (the scene), a blue ball of radius 0.12 on
// a link of mass 1 and 1e-4 about its centre, released at rest 20 degrees
// out on a pivot about y, gravity along -z.
std::string PendulumText(const TLengthModel& M) {
  return std::string(
             "with main; version=90 ;\n"
             "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=1; \n"
             "  objectidentifier=ZQObject;\n"
             "  bkgcolor=16777215; gridcolor=16448; axessaturation= 1.E2; \n"
             "  gridstep= 5.E-1; axelengthx= 3.; axelengthy= 3.; axelengthz= 3.; \n"
             "  rotationstyle = sphere;\n"
             "  mousepick=false;\n"
             "  sensitivity_threshold=0.050;\n"
             "with const;\n"
             "  cnst=(len# 0.5);\n"
             "with egravity; gravityz=-1; \n"
             "with go;\n"
             "  name=\"Support\";\n"
             "  p1x=; p1y=; p1z=0.05; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
             "  with ge; type=BAR;\n"
             "  VisibleSide=vsFront;  material=8421504,0,0,0,10,1;\n"
             "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
             "  width=1;\n"
             "  Density=7800; SurfaceWidth=5; WireSection=5;\n"
             "  discret=0;  box=0.3,0.5,0.1;\n"
             "with go;\n"
             "  name=\"BobPicture\";\n"
             "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
             "  with ge; type=ELLIPSOID;\n"
             "  VisibleSide=vsFront;  material=16711680,0,0,0,10,1;\n"
             "  p1x=; p1y=; p1z=") +
         M.BobZ +
         "; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
         "  width=1;\n"
         "  Density=7800; SurfaceWidth=5; WireSection=5;\n"
         "  abc=0.12,0.12,0.12; nm=16; nl=12;\n"
         "with body1; name=\"Link\"; ppjoint=0; igrobj=2; \n"
         "  m=1; ixx=0.0001; ixy=; ixz=; iyy=0.0001; iyz=; izz=0.0001; rcx=; rcy=; rcz=" +
         M.CentreZ +
         "; \n"
         "    opoints={\n"
         "      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'\n"
         "    };\n"
         "with joint1; name=\"Pivot\"; type=rotat; bd1=\"Base0\"; bd2=\"Link\"; \n"
         "  with jnt1dof; \n"
         "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; " +
         M.PivotOnLink +
         " \n"
         "  e1y=1; e2x=1; \n"
         "  x0=20; \n"
         "with end;\n";
}

// The bob's centre for the pivot angle Q and the length L: R_y(Q) (0, 0, -L).
numerics::TVector3 BobCentre(double Q, double L) {
  return numerics::TVector3(-L * std::sin(Q), 0, -L * std::cos(Q));
}

struct TFrame {
  std::vector<uint8_t> Rgba;
  int Width = 0, Height = 0;
};

struct TBlue {
  double X = 0, Y = 0;
  int Count = 0;
};

// The blue pixels of the frame within Radius pixels of (X, Y): their
// number and centroid.
TBlue BluePixelsAround(const TFrame& F, double X, double Y, double Radius) {
  TBlue b;
  for (int y = 0; y < F.Height; ++y)
    for (int x = 0; x < F.Width; ++x) {
      const uint8_t* p = &F.Rgba[(size_t(y) * size_t(F.Width) + size_t(x)) * 4];
      const double dx = x + 0.5 - X, dy = y + 0.5 - Y;
      if (dx * dx + dy * dy > Radius * Radius) continue;
      if (p[2] > 120 && p[0] < 60 && p[1] < 60) b.X += x + 0.5, b.Y += y + 0.5, ++b.Count;
    }
  if (b.Count > 0) b.X /= b.Count, b.Y /= b.Count;
  return b;
}

void SaveFrame(const TFrame& F, const std::string& Name) {
  const QImage picture(F.Rgba.data(), F.Width, F.Height, F.Width * 4, QImage::Format_RGBA8888);
  EXPECT_TRUE(picture.save(QString::fromStdString(t::ShotsDirectory() + "/" + Name + ".png")));
}

class IdentifierChangeFrames : public ::testing::TestWithParam<TLengthModel> {};

}  // namespace

TEST_P(IdentifierChangeFrames, ALengthTypedInAPauseMovesTheBobInTheNextFrameAndTheRunSwingsWithTheNewPeriod) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  const TLengthModel& M = GetParam();
  const fs::path root = simshell::testing::FolderForWindows(std::string("identchange-") + M.Name);
  const fs::path dir = root / "Pendulum";
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat", std::ios::binary) << PendulumText(M);

  const double m = 1, Jc = 1e-4, g = 9.81, release = 20 * std::numbers::pi / 180;
  const double oldLength = 0.5, newLength = 2;
  struct TSwingPoint {
    double T, Angle, Rate;
  };
  std::vector<TSwingPoint> points;
  size_t firstAfter = 0;
  bool paused = false, ran = false;
  double angleAtPause = 0, rateAtPause = 0, lengthTaken = 0;
  TFrame before, after;
  double oldX = 0, oldY = 0, newX = 0, newY = 0, ballPixels = 0;
  std::string error;
  const int code = simshell::InspectModelInWindows(dir.string(), error, [&] {
    simshell::TIntegrationForm* inspector = simshell::IntegrationForm;
    simshell::TSimulationForm* sf = simshell::SimulationForm;
    ASSERT_NE(inspector, nullptr);
    ASSERT_NE(sf, nullptr);
    ASSERT_FALSE(views::AnimationWindowList().empty());
    auto* w = dynamic_cast<simshell::TIntAnimationWindow*>(views::AnimationWindowList().front());
    ASSERT_NE(w, nullptr);
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
    ASSERT_NE(ss, nullptr);
    auto* input = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
    ASSERT_NE(input, nullptr);
    // The swing's plane from the front, no blue axis beside the bob.
    w->SetAxesVisible(false);
    w->CameraView(w->N3);
    w->SetClientSize(320 + w->ClientWidth() - w->PaintBox->Width(), 320 + w->ClientHeight() - w->PaintBox->Height());

    sim::IntegrationMethod = 5;
    sim::ErrorTolerance = 1e-9;
    sim::OutputStep = 0.01;
    sim::Tout = 9;
    sim::SaveXVA = false;
    sim::UseAutoVars = false;
    inspector->RefreshCFG();
    sf->OnOutputPoint = [&] {
      const TSwingPoint p{sim::CurrSimParams.ModelTime, ss->xss[1][1], ss->xss[2][1]};
      // The pause at the second far turning point, where the link rests.
      if (!paused && p.T > 1 && !points.empty() && points.back().Rate < 0 && p.Rate >= 0)
        sim::PauseRequested = true;
      points.push_back(p);
    };
    sim::IntegrationFunctions.DoPause = [&](bool, char, int, bool&) {
      paused = true;
      sim::PauseRequested = false;
      firstAfter = points.size();
      angleAtPause = ss->xss[1][1];
      rateAtPause = ss->xss[2][1];
      simshell::testing::Project(*w, BobCentre(angleAtPause, oldLength), oldX, oldY);
      simshell::testing::Project(*w, BobCentre(angleAtPause, newLength), newX, newY);
      // The ball's radius in pixels, at the new place.
      double edgeX = 0, edgeY = 0;
      simshell::testing::Project(*w, BobCentre(angleAtPause, newLength).add(numerics::TVector3(0.12, 0, 0)), edgeX,
                                 edgeY);
      ballPixels = std::hypot(edgeX - newX, edgeY - newY);
      w->PaintBox->ReadPixels(before.Rgba, before.Width, before.Height);
      // The person types the new length on the inspector's identifier page.
      inspector->pcIntegrator->SetActivePage(inspector->tsIdentifiers);
      ui::TStringGrid& grid = *inspector->IdentServiceForm->IdentifierForm->StringGrid;
      int row = -1;
      for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(0, r) == "len") row = r;
      if (row > 0) {
        t::FocusControl(grid);
        grid.FocusCell(1, row);
        grid.TypeIntoEditor("2");
        t::PressKey(grid, ui::VK_RETURN);
      }
      lengthTaken = input->IdentifierList->FindByName("len")->Value();
      w->PaintBox->ReadPixels(after.Rgba, after.Width, after.Height);
      EXPECT_FALSE(t::RenderToPng(*inspector, std::string("identifier_change_inspector_") + M.Name).empty());
      return true;
    };
    t::FocusControl(*inspector->btnIntegration);
    t::PressKey(*inspector, 120);  // F9
    t::Settle();
    ran = !points.empty();
    sim::IntegrationFunctions.DoPause = nullptr;
    sf->OnOutputPoint = nullptr;
    sf->LeaveSimulation();
  });
  ASSERT_EQ(code, 0) << error;
  ASSERT_TRUE(ran);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
  ASSERT_TRUE(paused);
  EXPECT_EQ(lengthTaken, newLength);
  ASSERT_GT(before.Width, 0);
  ASSERT_GT(after.Width, 0);
  SaveFrame(before, std::string("identifier_change_before_") + M.Name);
  SaveFrame(after, std::string("identifier_change_after_") + M.Name);

  // The frame before: the bob at the old length; the next frame: at the new
  // one, and nothing of it left at the old place.
  ASSERT_GT(ballPixels, 4);
  const TBlue wasThere = BluePixelsAround(before, oldX, oldY, 3 * ballPixels);
  ASSERT_GT(wasThere.Count, 20);
  EXPECT_NEAR(wasThere.X, oldX, 1.5);
  EXPECT_NEAR(wasThere.Y, oldY, 1.5);
  const TBlue isThere = BluePixelsAround(after, newX, newY, 3 * ballPixels);
  ASSERT_GT(isThere.Count, 20);
  EXPECT_NEAR(isThere.X, newX, 1.5);
  EXPECT_NEAR(isThere.Y, newY, 1.5);
  EXPECT_EQ(BluePixelsAround(after, oldX, oldY, 0.8 * ballPixels).Count, 0);

  // Far turning points, interpolated in the rate.
  const auto turns = [&](size_t From, size_t To) {
    std::vector<double> tp;
    for (size_t k = From + 1; k < To; ++k) {
      const TSwingPoint &a = points[k - 1], &b = points[k];
      if (a.Rate < 0 && b.Rate >= 0) tp.push_back(a.T + (b.T - a.T) * (-a.Rate) / (b.Rate - a.Rate));
    }
    return tp;
  };
  ASSERT_GT(firstAfter, 1u);
  ASSERT_LT(firstAfter + 1, points.size());
  const std::vector<double> beforeTurns = turns(0, firstAfter), afterTurns = turns(firstAfter + 1, points.size());
  ASSERT_GE(beforeTurns.size(), 2u);
  ASSERT_GE(afterTurns.size(), 2u);
  const double shortPeriod = beforeTurns[1] - beforeTurns[0];
  const double longPeriod = (afterTurns.back() - afterTurns.front()) / double(afterTurns.size() - 1);
  const auto period = [&](double l, double a) {
    const double I = Jc + m * l * l;
    return 4 * std::sqrt(I / (m * g * l)) * std::comp_ellint_1(std::sin(a / 2));
  };
  // The amplitude after the change from the energy at the pause.
  const double I = Jc + m * newLength * newLength;
  const double amplitude =
      std::acos(std::cos(angleAtPause) - I * rateAtPause * rateAtPause / (2 * m * g * newLength));
  EXPECT_NEAR(shortPeriod, period(oldLength, release), 1e-3 * shortPeriod);
  EXPECT_NEAR(longPeriod, period(newLength, amplitude), 1e-3 * longPeriod);
  EXPECT_NEAR(longPeriod / shortPeriod, std::sqrt(newLength / oldLength), 1e-3 * std::sqrt(newLength / oldLength));
  views::FinalizeAnimationWindowsUnit();
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(TwoModels, IdentifierChangeFrames, ::testing::ValuesIn(LengthModels),
                         [](const ::testing::TestParamInfo<TLengthModel>& Info) { return Info.param.Name; });
