// The valve and compressor file forms on a screen as a person uses them:
// opened on the sample files, a real click on the other unit system (and
// on the valve's supply side) counts as an edit, the window's own close
// button asks whether to save it, and No lets the form go; the texts fit.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/ui/PSFileDataForms.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace uit = zq::ui::testing;
namespace fs = std::filesystem;

extern uit::TRealDisplay* gDisplay;
extern std::string gWhy;

namespace {

// The sample files in an "AirSpring" folder of a data folder of the test's own.
struct PSFileDataFormsScreen : ::testing::Test {
  fs::path Dir;
  std::string OldData;
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("psfileforms_screen_" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "AirSpring");
    const fs::path samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "LevelingModel";
    fs::copy_file(samples / "LevelingValve.hcv", Dir / "AirSpring" / "LevelingValve.hcv");
    fs::copy_file(samples / "LevelingCompressor.cmpr", Dir / "AirSpring" / "LevelingCompressor.cmpr");
    OldData = base::DataDirectory;
    base::DataDirectory = Dir.string();
  }
  void TearDown() override {
    base::DataDirectory = OldData;
    fs::remove_all(Dir);
  }
  // Shows the form on the screen, clicks the other unit system (and the
  // other item of Extra when given), then presses the window's close keys.
  void ClickUnitsAndClose(TPSFileDataForm* F, const std::string& Shot, ui::TRadioGroup* Extra) {
    ui::TScriptedResponder responder;
    F->SetBounds(40, 40, 640, 460);
    F->Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor(
        [&] { return F->Widget()->isVisible() && F->Widget()->isActiveWindow(); }, 3000));
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), Shot);
    EXPECT_FALSE(F->Modified());
    const auto offences = uit::AuditEveryPage(*F);
    EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
    auto mark = [](ui::TRadioGroup* G, int I) {
      const QRect r = uit::ScreenRect(*G->Buttons(I)->Widget());
      return QPoint(r.left() + 8, r.center().y());
    };
    const int other = 1 - F->rgUnitSystem->ItemIndex();
    ASSERT_TRUE(gDisplay->Click(mark(F->rgUnitSystem, other)));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return F->rgUnitSystem->ItemIndex() == other; }, 3000));
    if (Extra) {
      const int o = 1 - Extra->ItemIndex();
      ASSERT_TRUE(gDisplay->Click(mark(Extra, o)));
      ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return Extra->ItemIndex() == o; }, 3000));
    }
    EXPECT_TRUE(F->Modified());
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), Shot + "_imperial");
    // Alt+F4 asks 343; No closes the form (it frees itself).
    responder.AnswerMessage(ui::mrNo);
    bool gone = false;
    F->OnDestroyWindow = [&gone](TObject*) { gone = true; };
    // The keys go to the active window: the form must hold the focus when
    // they are pressed. A press the window manager has not passed on (no
    // question asked, the form still there) is made once more.
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return F->Widget()->isActiveWindow(); }, 3000));
    const auto closed = [&] { return gone || !F->Widget()->isVisible(); };
    ASSERT_TRUE(gDisplay->Key("alt+F4"));
    if (!uit::TRealDisplay::WaitFor(closed, 3000) && responder.Messages.empty()) {
      F->Widget()->activateWindow();
      ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return F->Widget()->isActiveWindow(); }, 3000));
      ASSERT_TRUE(gDisplay->Key("alt+F4"));
    }
    ASSERT_TRUE(uit::TRealDisplay::WaitFor(closed, 5000));
    ASSERT_EQ(responder.Messages.size(), 1u);
    EXPECT_EQ(responder.Messages[0].Text, base::LocalisedStrings(343));
    uit::Settle();
  }
};

TEST_F(PSFileDataFormsScreen, TheValveFormAsksToSaveAfterRealClicks) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new THCVForm(nullptr);
  f->ReadFromFile("LevelingValve");
  f->ModelStart = "LevelingValve";
  ASSERT_EQ(f->HCValve->DataFileName(), "LevelingValve");
  ClickUnitsAndClose(f, "ps_valve_form", f->rgAbscissPositiveType);
}

TEST_F(PSFileDataFormsScreen, TheCompressorFormAsksToSaveAfterARealClick) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new TCompressorForm(nullptr);
  f->ReadFromFile("LevelingCompressor");
  f->ModelStart = "LevelingCompressor";
  ClickUnitsAndClose(f, "ps_compressor_form", nullptr);
}

}  // namespace
