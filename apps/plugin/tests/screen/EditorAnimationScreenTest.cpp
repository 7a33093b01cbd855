// The model editor's animation windows as a person uses them, after the
// library's own start-up, on a screen of the test's own (Xvfb with openbox):
// keys and clicks are real input through the X server, and what the windows
// show is read back from the X server. The 3D button's window follows a
// run; the linear analysis's mode animation moves the views; a model
// without pictures still gets its window; closing the linear analysis puts
// the model back where it was. Pictures go to the shots folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "cad/LibraryEntry.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadWizardForm.h"
#include "linan/ui/FrequencyFrm.h"
#include "linan/ui/LinForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;

// The sample model of the folder, saved as a model file of the user's.
std::string SavedModel(const std::string& Sample) {
  const fs::path dir = fs::path(std::getenv("HOME")) / "models" / Sample;
  fs::create_directories(dir);
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data/samples" / Sample / "input.dat", std::ios::binary);
  std::ofstream(dir / "input.zqd", std::ios::binary) << std::string(std::istreambuf_iterator<char>(in), {});
  return (dir / "input.zqd").string();
}

QPoint Centre(ui::TControl& C) { return uit::ScreenRect(*C.Widget()).center(); }

// A real click on the control; the mouse comes from beside it, so that a
// second click on the same button ("Показать", then "Стоп") moves it too.
void Press(ui::TControl& C) {
  const QPoint at = Centre(C);
  gDisplay->XDoTool({"mousemove", std::to_string(at.x() + 3), std::to_string(at.y() + 3)});
  gDisplay->Click(at);
}

// The window as the X server shows it.
QImage OnScreen(ui::TControl& C) { return gDisplay->Grab().copy(uit::ScreenRect(*C.Widget())); }

bool Shown(ui::TControl& C) {
  uit::TRealDisplay::WaitFor([&] { return C.Widget()->isVisible() && C.Widget()->window()->isActiveWindow(); }, 3000);
  uit::Settle();
  return C.Widget()->isVisible();
}

// The first subsystem's coordinates of the simulation model.
std::vector<double> Coordinates() {
  std::vector<double> x;
  sim::TSimSubsystem* s = sim::GetSimSubsystem(1);
  if (!s || !s->xss[1]) return x;
  for (int j = 1; j <= s->VarCount(); ++j) x.push_back(s->xss[1][j]);
  return x;
}

double Distance(const std::vector<double>& A, const std::vector<double>& B) {
  if (A.size() != B.size()) return 1e300;
  double d = 0;
  for (size_t i = 0; i < A.size(); ++i) d = std::max(d, std::fabs(A[i] - B[i]));
  return d;
}

class EditorAnimationWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    gDisplay = uit::ScreenOfTests();
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
    fStarted = true;
  }
  void TearDown() override {
    if (fStarted) apps::ShutdownUnits();
  }

  // Opens the editor on the sample (host command 3) and runs Act in it
  // once the editor is on the screen in simulation mode (Ctrl+M).
  void InEditor(const std::string& Sample, const std::function<void(cad::TCadWizardForm&)>& Act) {
    ui::TScriptedResponder responder;
    responder.AnswerFile(SavedModel(Sample));
    // Questions at the first start are answered Yes, the question whether
    // to save the model No.
    platform::TMessageHandler responderMessages =
        platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
          Messages.push_back(r.Text);
          const bool save = r.Text.find("ave") != std::string::npos;
          return platform::TMessageAnswer{save ? platform::mrNo : platform::mrYes};
        });
    bool scripted = false;
    responder.OnModalForm([&](ui::TCustomForm& Form) {
      auto* wizard = dynamic_cast<cad::TCadWizardForm*>(&Form);
      ASSERT_NE(wizard, nullptr) << Form.Caption();
      scripted = true;
      // The editor on the left, its further windows on the right, as a
      // person arranges them.
      wizard->SetBounds(0, 0, 740, 990);
      ASSERT_TRUE(Shown(*wizard));
      gDisplay->Key("ctrl+m");
      ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return wizard->ObjectMode() == shell::omSimulation; }, 5000))
          << "Ctrl+M did not enter simulation mode";
      uit::Settle();
      Act(*wizard);
      Form.SetModalResult(ui::mrCancel);
    });
    cad::LibraryEntry(3);
    platform::SetMessageHandler(responderMessages);
    ASSERT_TRUE(scripted) << "command 3 opened no editor";
  }

  // The 3D button's window, opened by a real click, placed beside the
  // editor and fitted to the model.
  cad::TCadAnimationWindow* OpenAnimationWindow(cad::TCadWizardForm& Wizard) {
    std::vector<cad::TCadAnimationWindow*> before = cad::CadAnimationWindows();
    EXPECT_NE(Wizard.tbtnAWindow, nullptr);
    if (!Wizard.tbtnAWindow) return nullptr;
    EXPECT_TRUE(Wizard.tbtnAWindow->Widget()->isVisible());
    Press(*Wizard.tbtnAWindow);
    cad::TCadAnimationWindow* w = nullptr;
    uit::TRealDisplay::WaitFor([&] {
      for (cad::TCadAnimationWindow* c : cad::CadAnimationWindows())
        if (std::find(before.begin(), before.end(), c) == before.end()) w = c;
      return w != nullptr;
    });
    if (w) {
      w->SetBounds(760, 40, 500, 450);
      Shown(*w);
      w->tbtnFullViewClick(nullptr);
      uit::Settle();
    }
    return w;
  }

  std::vector<std::string> Messages;

 private:
  bool fStarted = false;
};

// A run started with the run button: the window of the 3D button and the
// editor's own view show the pendulum at its place of the moment while the
// run goes.
TEST_F(EditorAnimationWindows, TheThreeDButtonsWindowFollowsARun) {
  QImage atStart;
  std::vector<QImage> during, ownDuring;
  double timeOfRun = 0;
  InEditor("PendulumPictureModel", [&](cad::TCadWizardForm& Wizard) {
    cad::TCadAnimationWindow* w = OpenAnimationWindow(Wizard);
    ASSERT_NE(w, nullptr) << "the 3D button opened no window";
    ui::TControl& box = *w->PaintBox;
    ASSERT_NE(Wizard.CadView(), nullptr);
    ui::TControl& own = *Wizard.CadView()->PaintBox;
    atStart = OnScreen(box);
    // Pictures while the run goes, then the stop button.
    QTimer timer;
    timer.setInterval(150);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!Wizard.SimulationProcess() || Wizard.PauseMode) return;
      if (during.size() < 5) {
        const QImage screen = gDisplay->Grab();
        during.push_back(screen.copy(uit::ScreenRect(*box.Widget())));
        ownDuring.push_back(screen.copy(uit::ScreenRect(*own.Widget())));
        timeOfRun = sim::MainObject ? sim::MainObject->GetMOTime() : 0;
        return;
      }
      timer.stop();
      Press(*Wizard.tbtnStop);
    });
    timer.start();
    ASSERT_TRUE(Wizard.tbtnRun->Enabled());
    Press(*Wizard.tbtnRun);
    uit::TRealDisplay::WaitFor([&] { return during.size() == 5 && !Wizard.SimulationProcess(); }, 20000);
    timer.stop();
  });
  ASSERT_FALSE(atStart.isNull());
  uit::SaveShot(atStart, "editor_animation_window_start");
  for (size_t i = 0; i < during.size(); ++i) {
    uit::SaveShot(during[i], "editor_animation_window_during_" + std::to_string(i));
    uit::SaveShot(ownDuring[i], "editor_view_during_" + std::to_string(i));
  }
  ASSERT_EQ(during.size(), 5u) << "the run ended before the pictures were taken";
  EXPECT_GT(timeOfRun, 0);
  // The ball and the link move: every picture of the run differs from the
  // one before it and from the start.
  EXPECT_GT(uit::DifferentPixels(atStart, during[0], 40), 0.002);
  // The editor's view (narrow beside the inspector, the pendulum small in
  // it) changes from picture to picture too, and clearly over the run.
  for (size_t i = 1; i < during.size(); ++i) {
    EXPECT_GT(uit::DifferentPixels(during[i - 1], during[i], 40), 0.002) << "pictures " << i - 1 << " and " << i;
    EXPECT_GT(uit::DifferentPixels(ownDuring[i - 1], ownDuring[i], 40), 0)
        << "the editor's view, pictures " << i - 1 << " and " << i;
  }
  EXPECT_GT(uit::DifferentPixels(ownDuring.front(), ownDuring.back(), 40), 0.002) << "the editor's view";
}

// The pendulum without pictures: the 3D button opens its window too (it
// shows the axes and the grid).
TEST_F(EditorAnimationWindows, TheThreeDButtonOpensAWindowForAModelWithoutPictures) {
  bool opened = false;
  InEditor("PendulumModel", [&](cad::TCadWizardForm& Wizard) {
    const size_t shown = Messages.size();
    cad::TCadAnimationWindow* w = OpenAnimationWindow(Wizard);
    opened = w && w->Widget()->isVisible();
    if (w) uit::SaveShot(gDisplay->Grab(), "editor_animation_window_no_pictures");
    // No shown button of the editor is blank: each has its text or its
    // icon (a divider of a tool bar is a few pixels wide and shows neither).
    for (QAbstractButton* b : Wizard.Widget()->window()->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->width() > 12)
        EXPECT_FALSE(b->text().isEmpty() && b->icon().isNull())
            << b->objectName().toStdString() << " shows neither a text nor an icon";
    if (w) {
      // Every shown button of its tool bar shows its icon: on the screen
      // the button holds more than its face.
      w->SetWidth(1000);
      uit::Settle();
      uit::TRealDisplay::WaitFor([] { return false; }, 300);
      const QImage shot = gDisplay->Grab();
      uit::SaveShot(shot.copy(uit::ScreenRect(*w->ToolBarButtons->Widget())), "editor_animation_window_tool_bar");
      ui::TToolBar& bar = *w->ToolBarButtons;
      for (int i = 0; i < bar.ButtonCount(); ++i) {
        auto* b = dynamic_cast<ui::TToolButton*>(bar.Items(i));
        if (!b || b->Style() == ui::tbsDivider || !b->Widget()->isVisible()) continue;
        const QImage face = shot.copy(uit::ScreenRect(*b->Widget()).adjusted(4, 4, -4, -4));
        QSet<QRgb> colours;
        for (int y = 0; y < face.height(); ++y)
          for (int x = 0; x < face.width(); ++x) colours.insert(face.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << b->Name() << " (picture " << b->ImageIndex() << ") shows no icon";
      }
    }
    if (!opened) {
      ASSERT_GT(Messages.size(), shown) << "the 3D button neither opened a window nor said why";
    }
  });
  EXPECT_TRUE(opened);
}

// The linear analysis (Ctrl+L): its frequencies page finds the hanging
// equilibrium, "Показать" swings the pendulum in the editor's view and in
// the 3D button's window; closing the window puts the model back where it
// was, the next run starts there.
TEST_F(EditorAnimationWindows, TheModeAnimationMovesTheViewsAndClosingPutsTheModelBack) {
  std::vector<double> entry, equilibrium, afterClose, runStart;
  std::vector<QImage> view, extra;
  bool animated = false;
  InEditor("PendulumPictureModel", [&](cad::TCadWizardForm& Wizard) {
    cad::TCadAnimationWindow* w = OpenAnimationWindow(Wizard);
    ASSERT_NE(w, nullptr);
    cad::TCadAnimationWindow* own = Wizard.CadView();
    ASSERT_NE(own, nullptr);
    entry = Coordinates();
    ASSERT_NE(Wizard.tbtnLinearAnalysis, nullptr);
    Press(*Wizard.tbtnLinearAnalysis);
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return Wizard.LinForm && Wizard.LinForm->Form()->Widget()->isVisible(); }));
    auto* lin = dynamic_cast<linan::TLinForm*>(Wizard.LinForm->Form());
    ASSERT_NE(lin, nullptr);
    lin->SetBounds(760, 530, 500, 460);
    Shown(*lin);
    // The frequencies page: a click on its tab.
    QTabBar* tabs = lin->PageControl->Widget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const int index = lin->tsFrequencies->PageIndex();
    gDisplay->Click(tabs->mapToGlobal(tabs->tabRect(index).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return lin->PageControl->ActivePage() == lin->tsFrequencies; }));
    uit::Settle();
    linan::TFrequencyFrm* f = lin->FrequencyFrm;
    ASSERT_NE(f, nullptr);
    equilibrium = Coordinates();
    ASSERT_TRUE(f->StartButton->Widget()->isVisible());
    // Pictures of both views while the mode swings, then "Стоп".
    QTimer timer;
    timer.setInterval(60);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!f->Animating()) return;
      animated = true;
      if (view.size() < 6) {
        view.push_back(OnScreen(*own->PaintBox));
        extra.push_back(OnScreen(*w->PaintBox));
        return;
      }
      timer.stop();
      Press(*f->StartButton);
    });
    timer.start();
    Press(*f->StartButton);
    uit::TRealDisplay::WaitFor([&] { return animated && !f->Animating(); }, 20000);
    timer.stop();
    uit::SaveShot(gDisplay->Grab(), "editor_mode_animation");
    // Closed with its close button while nothing runs.
    Press(*lin->btnClose);
    uit::TRealDisplay::WaitFor([&] { return Wizard.LinForm == nullptr; });
    afterClose = Coordinates();
    // The next run: its first output point is a step from the start.
    QTimer stop;
    stop.setInterval(20);
    QObject::connect(&stop, &QTimer::timeout, [&] {
      if (!Wizard.SimulationProcess() || !runStart.empty()) return;
      runStart = Coordinates();
      Press(*Wizard.tbtnStop);
    });
    stop.start();
    Press(*Wizard.tbtnRun);
    uit::TRealDisplay::WaitFor([&] { return !runStart.empty() && !Wizard.SimulationProcess(); }, 20000);
    stop.stop();
  });
  ASSERT_TRUE(animated) << "\"Показать\" started no animation";
  ASSERT_GE(view.size(), 2u);
  for (size_t i = 0; i < view.size(); ++i) {
    uit::SaveShot(view[i], "editor_mode_view_" + std::to_string(i));
    uit::SaveShot(extra[i], "editor_mode_window_" + std::to_string(i));
  }
  // The pictures of each view differ from one another: the mode swings.
  auto moves = [](const std::vector<QImage>& Pictures) {
    double most = 0;
    for (size_t i = 1; i < Pictures.size(); ++i) most = std::max(most, uit::DifferentPixels(Pictures[0], Pictures[i], 40));
    return most;
  };
  EXPECT_GT(moves(view), 0.002) << "the editor's view stood still";
  EXPECT_GT(moves(extra), 0.002) << "the 3D button's window stood still";
  // The pendulum started at 120 degrees and hangs at the equilibrium; the
  // close put it back, and the run started from there.
  ASSERT_FALSE(entry.empty());
  EXPECT_GT(Distance(entry, equilibrium), 0.5);
  EXPECT_LT(Distance(afterClose, entry), 1e-9);
  ASSERT_FALSE(runStart.empty());
  EXPECT_LT(Distance(runStart, entry), 0.2) << "the run started from the equilibrium";
}

}  // namespace
