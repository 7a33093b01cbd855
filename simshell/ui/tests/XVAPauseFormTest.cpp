// The pause window of a replay: the display step, its two answers, the end
// pause, and closing it by its frame, which continues the replay; the
// pictures of the simulation window, the body dialog and the pause window.
#include <gtest/gtest.h>

#include <QTimer>

#include "base/LocalisedStrings.h"

#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/ListForm.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/XVAPauseForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace t = zq::ui::testing;

namespace {

// Answers the pause window once it shows, through Act.
int PauseAnsweredBy(bool AtEnd, std::function<void(TXVAPauseForm&)> Act) {
  InstallXVAPauseWindow();
  QTimer::singleShot(0, [Act] {
    ASSERT_NE(XVAPauseForm, nullptr);
    Act(*XVAPauseForm);
  });
  const bool answer = PauseXVAReplay(AtEnd);
  XVAPauseRequest = nullptr;
  return answer ? 1 : 0;
}

}  // namespace

TEST(XVAPauseForm, AnswersAndTheDisplayStep) {
  XVAReplayStep = 7;
  {
    TXVAPauseForm form(nullptr);
    EXPECT_EQ(form.PauseResult, -1);
    EXPECT_EQ(form.seXVAStep->AsInteger(), 7);
    EXPECT_EQ(form.Caption(), "Режим паузы XVA - анализа");
    EXPECT_EQ(form.HelpContext, 2231);
  }
  // Continue takes the step from the spin edit.
  bool requested = false;
  EXPECT_EQ(PauseAnsweredBy(false, [&](TXVAPauseForm& F) {
              requested = XVAPauseRequested;
              EXPECT_TRUE(F.btnInterrupt->Enabled());
              F.seXVAStep->SetValue(10);
              F.btnContinue->Click();
            }),
            1);
  EXPECT_TRUE(requested);
  EXPECT_FALSE(XVAPauseRequested);
  EXPECT_EQ(XVAReplayStep, 10);
  EXPECT_EQ(XVAPauseForm, nullptr);
  // Interrupt.
  EXPECT_EQ(PauseAnsweredBy(false, [](TXVAPauseForm& F) { F.btnInterrupt->Click(); }), 0);
  // Closed by its frame: the replay goes on instead of waiting for ever.
  EXPECT_EQ(PauseAnsweredBy(false, [](TXVAPauseForm& F) { F.Close(); }), 1);
  // The end pause offers only continuing.
  EXPECT_EQ(PauseAnsweredBy(true, [](TXVAPauseForm& F) {
              EXPECT_FALSE(F.btnInterrupt->Enabled());
              EXPECT_FALSE(F.seXVAStep->Enabled());
              EXPECT_EQ(F.btnContinue->Caption(), base::LocalisedStrings(24));
              F.btnContinue->Click();
            }),
            1);
  XVAReplayStep = 1;
}

class ShellPictures : public simshell::testing::ShellModel {};

TEST_F(ShellPictures, TheSimulationWindowTheBodyDialogAndThePauseWindow) {
  // Answers the message of a view without OpenGL.
  ui::TScriptedResponder responder;
  TdmSimulation module(nullptr);
  TSimulationForm form(nullptr);
  TIntAnimationWindow* w = CreateTrajectoryWindow(nullptr, true);
  ASSERT_NE(w, nullptr);
  module.OnAddWindow(w);
  form.Show();
  t::Settle();
  form.cbWindowList->SetItemIndex(0);
  EXPECT_FALSE(t::RenderToPng(form, "simshell_simulation_window").empty());
  responder.OnModalForm([](ui::TCustomForm& F) {
    F.Show();
    t::Settle();
    EXPECT_FALSE(t::RenderToPng(F, "simshell_body_visibility_dialog").empty());
    F.SetModalResult(ui::mrCancel);
  });
  w->itVisible->Click();
  TXVAPauseForm pause(nullptr);
  pause.Show();
  t::Settle();
  EXPECT_FALSE(t::RenderToPng(pause, "simshell_replay_pause_window").empty());
  module.OnDestroyWindow(w);
  delete w;
}
