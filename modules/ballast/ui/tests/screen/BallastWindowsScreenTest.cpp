// The ballast windows as a person uses them, on an X server of the test's
// own with a window manager: a refused width typed into the parameters
// window keeps its value and the focus, a vertical frequency entered with
// Enter rewrites the walls' drives, the tool button opens the information
// window, and a click on its size slider moves the local-porosity
// rectangle. The screen is read back through the X server. The sample
// layer's animation window draws the rectangle and shows it move when the
// position slider is pushed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/ballast/ui/BallastInfoForm.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Random.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/tests/gl/Projection.h"
#include "simshell/ui/tests/gl/SampleWindows.h"
#include "views/AnimationWindow.h"
#include "views/ViewMath.h"
#include "modules/ballast/Overlay.h"

namespace uit = zq::ui::testing;

namespace zq::modules::ballast {
namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

QImage Shot(ui::TControl& C) { return gDisplay->Grab().copy(uit::ScreenRect(*C.Widget()).adjusted(-4, -30, 4, 4)); }

TEST(BallastWindowsScreen, EditTheLayerAndWatchItsRectangle) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  RandSeed = 5;
  model::TZQMBSObject m;
  {
    TSimBallast B(&m);
    B.NewBallastBodyCount = 4;
    B.BoxVAmplitude = 0.02;
    B.GenerateLayer();
    B.BoxWidth = 2;
    B.BoxHeight = 1;
    B.xb = -0.5, B.xe = 0.5, B.yb = 0.2, B.ye = 0.4;

    TBallastForm* f = ShowBallastForm(nullptr);
    ASSERT_NE(f, nullptr);
    f->SetLeft(40);
    f->SetTop(40);
    f->PageControl->SetActivePage(f->tsFilling);
    uit::ShowAndActivate(*f);
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }));
    // The window manager has placed the window.
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    uit::Settle();

    // Letters in the width, then Tab: the old width back, the focus kept.
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->ebBallastWidth->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebBallastWidth->Focused(); }));
    gDisplay->Key("ctrl+a");
    gDisplay->XDoTool({"type", "--delay", "20", "abc"});
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebBallastWidth->Text() == "abc"; }));
    gDisplay->Key("Tab");
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebBallastWidth->Text() == "1.9"; }));
    uit::Settle();
    EXPECT_TRUE(f->ebBallastWidth->Focused());
    EXPECT_EQ(B.Grid.BallastWidth, 1.9);
    uit::SaveShot(Shot(*f), "ballast_parameters_filling");

    // A particle count past the layer's bound, then Tab: a message box
    // tells it; Enter closes it and the edit shows the count again.
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->ebNumOfParticles->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebNumOfParticles->Focused(); }));
    gDisplay->Key("ctrl+a");
    gDisplay->XDoTool({"type", "--delay", "20", "10001"});
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebNumOfParticles->Text() == "10001"; }));
    bool boxSeen = false;
    std::string boxText;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      poll.stop();
      uit::TRealDisplay::WaitFor([] { return false; }, 500);
      uit::Settle();
      for (QLabel* l : w->findChildren<QLabel*>()) boxText += l->text().toStdString() + "\n";
      uit::SaveShot(gDisplay->Grab(), "ballast_particle_count_refused");
      boxSeen = true;
      gDisplay->Key("Return");
    });
    poll.start();
    gDisplay->Key("Tab");
    uit::TRealDisplay::WaitFor([&] { return boxSeen && !QApplication::activeModalWidget(); }, 10000);
    poll.stop();
    EXPECT_TRUE(boxSeen);
    EXPECT_NE(boxText.find("10001 particles are more than the 10000 a ballast layer holds."), std::string::npos) << boxText;
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebNumOfParticles->Text() == "4"; }));
    EXPECT_EQ(B.NewBallastBodyCount, 4);

    // The vertical frequency 5 with Enter.
    f->PageControl->SetActivePage(f->tsCompaction);
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->ebVerticalFrequency->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ebVerticalFrequency->Focused(); }));
    gDisplay->Key("ctrl+a");
    gDisplay->XDoTool({"type", "--delay", "20", "5"});
    gDisplay->Key("Return");
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return B.BoxVFrequency == 5; }));
    for (int k = 4; k < 7; ++k) {
      auto* j = dynamic_cast<model::TJoint*>(m.GetElement(k, numerics::etJoint, false));
      auto* t = dynamic_cast<model::TETttrt*>(j->GeneralizedData()->ETList.Get(1)->Data());
      ASSERT_TRUE(t);
      EXPECT_EQ(t->TimeFunction->sExpression, "0.02*sin(31.4159265358979*t)") << k;
    }

    // The information window through its tool button.
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->ToolButton7->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return BallastInfoForm && BallastInfoForm->Widget()->isVisible(); }));
    TBallastInfoForm* info = BallastInfoForm;
    // It opens wholly on the screen, its frame too.
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    uit::Settle();
    {
      const QRect frame = info->Widget()->frameGeometry();
      const QRect room = info->Widget()->screen()->availableGeometry();
      uit::SaveShot(gDisplay->Grab(), "ballast_information_opened");
      EXPECT_TRUE(room.contains(frame)) << "the window at " << frame.x() << ',' << frame.y() << ' ' << frame.width()
                                        << 'x' << frame.height() << " on a screen of " << room.width() << 'x'
                                        << room.height();
    }
    info->SetLeft(500);
    info->SetTop(60);
    info->PageControl->SetActivePage(info->tsStructure);
    uit::ShowAndActivate(*info);
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*info->cbLocalPorosity->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->cbLocalPorosity->Checked(); }));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->sbHorSize->Position() == 50; }));
    // The size slider taken by its handle (in its middle at 50 %) and
    // pushed to its end with the End key: the rectangle spans the box.
    const QRect r = uit::ScreenRect(*info->sbHorSize->Widget());
    ASSERT_TRUE(gDisplay->Click(r.center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->sbHorSize->Focused(); }));
    gDisplay->Key("End");
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->sbHorSize->Position() == 100; }));
    uit::Settle();
    EXPECT_DOUBLE_EQ(B.xb, -1);
    EXPECT_DOUBLE_EQ(B.xe, 1);
    EXPECT_EQ(info->ebXe->Text(), FloatToStr(B.xe));
    uit::SaveShot(Shot(*info), "ballast_information_structure");

    for (ui::TControl* w : {static_cast<ui::TControl*>(f), static_cast<ui::TControl*>(info)}) {
      const auto offences = uit::AuditEveryPage(*w);
      EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
    }
    delete info;
    delete f;
    uit::Settle();
  }
  model::Base0Body = oldBase;
}

// The sample layer in a run's animation window on the screen: with the
// local porosity checked in the information window the rectangle is drawn
// in green over the layer; the position slider taken with the mouse and
// pushed to its end with the End key moves it to the right edge of the
// box, and the screen shows the green there.
TEST(BallastWindowsScreen, TheRectangleMovesInTheAnimationWindow) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  namespace fs = std::filesystem;
  const fs::path root = simshell::testing::CopySampleForWindows("BallastModel", "ballast-screen");
  InitBallastSimulationUnit();
  InstallBallastWindows();
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel((root / "BallastModel").string(), error)) << error;
  ASSERT_NE(CurrentBallast, nullptr);
  TSimBallast& B = *CurrentBallast;
  B.xb = -0.8, B.xe = -0.4, B.yb = 1.4, B.ye = 1.8;
  auto* form = new simshell::TSimulationForm(nullptr);
  simshell::TIntTrajectoryWindow* w = simshell::CreateTrajectoryWindow(form, true);
  ASSERT_NE(w, nullptr);
  w->SetLeft(40);
  w->SetTop(40);
  w->SetClientSize(320 + w->ClientWidth() - w->PaintBox->Width(), 320 + w->ClientHeight() - w->PaintBox->Height());
  uit::ShowAndActivate(*w);
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::Settle();
  w->SetAxesVisible(false);
  w->CameraView(w->miFront);
  numerics::TVector3 lo(1e300), hi(-1e300);
  for (double y : {-1.3, 1.3})
    for (double z : {-0.3, 2.3}) {
      const numerics::TVector3 q = w->GLView->As0.mul_v(numerics::TVector3(0, y, z).mul_r(1 / w->CharactSize()));
      for (int i = 1; i <= 3; ++i) lo[i] = std::min(lo[i], q[i]), hi[i] = std::max(hi[i], q[i]);
    }
  ASSERT_TRUE(views::FitExtents(lo, hi, *w->GLView));
  w->GLView->InitScene();

  TBallastInfoForm* info = ShowBallastInfoForm(nullptr);
  ASSERT_NE(info, nullptr);
  // Beside the animation window, not over it.
  info->SetLeft(uit::ScreenRect(*w->Widget()).right() + 60);
  info->SetTop(40);
  info->PageControl->SetActivePage(info->tsStructure);
  uit::ShowAndActivate(*info);
  uit::TRealDisplay::WaitFor([] { return false; }, 500);
  uit::Settle();
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*info->cbLocalPorosity->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->cbLocalPorosity->Checked(); }));
  uit::Settle();
  // The green of the rectangle on the screen: how many pixels and their
  // mean column, as a share of the picture's width.
  auto green = [&](double& Column) {
    w->FormPaint();
    uit::Settle();
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    const QImage shot = gDisplay->Grab().copy(uit::ScreenRect(*w->PaintBox->Widget()));
    int count = 0;
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) <= 2 && std::abs(qGreen(p) - 128) <= 2 && qBlue(p) <= 2) ++count, sum += x;
      }
    Column = count > 0 ? sum / count / shot.width() : -1;
    return count;
  };
  // Where the frame puts a point of the layer's plane, as a share of the
  // picture's width.
  auto column = [&](double H, double V) {
    double x = 0, y = 0;
    EXPECT_TRUE(simshell::testing::Project(*w, numerics::TVector3(0, H, V), x, y));
    return x / w->PaintBox->ClientWidth();
  };
  double before = 0, after = 0;
  ASSERT_GT(green(before), 100) << "the rectangle is on the screen";
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*w->Widget()).adjusted(-4, -30, 4, 4)),
                "ballast_overlay_rectangle");
  // The rectangle's middle at -0.6, 1.6.
  EXPECT_NEAR(before, column(-0.6, 1.6), 0.03);
  const QRect r = uit::ScreenRect(*info->sbHorPos->Widget());
  ASSERT_TRUE(gDisplay->Click(r.center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->sbHorPos->Focused(); }));
  gDisplay->Key("End");
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return info->sbHorPos->Position() == 100; }));
  uit::Settle();
  // At 100 % the middle is at the box's right edge, 1.
  EXPECT_NEAR(B.xb, 0.8, 1e-12);
  EXPECT_NEAR(B.xe, 1.2, 1e-12);
  EXPECT_GT(green(after), 100);
  EXPECT_NEAR(after, column(1, 1.6), 0.03);
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(*w->Widget()).adjusted(-4, -30, 4, 4)),
                "ballast_overlay_rectangle_moved");
  delete info;
  w->CanClose = false;
  delete w;
  delete form;
  uit::Settle();
  InstallOverlay = nullptr;
  RegenerateBallastLayer = nullptr;
  if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  views::FinalizeAnimationWindowsUnit();
  fs::remove_all(root);
}

}  // namespace
}  // namespace zq::modules::ballast

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(zq::modules::ballast::gWhy)) zq::modules::ballast::gDisplay = &display;
  zq::ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
