// The save window's progress, the button-picture window and its size dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/SaveAnimationWindow.h"

using namespace zq;
using namespace zq::views;

namespace {
// Drives the save window and the button-picture window through their controls and handlers. The
// picture size lives in two globals, ButtonPictureHeight and ButtonPictureWidth, which the size
// dialog writes and the picture window's paint box follows. The fixture sets both to 30 before and
// after a test, so that a size chosen in one test does not reach the next.
class SaveWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    ButtonPictureHeight = ButtonPictureWidth = 30;
  }
  void TearDown() override { ButtonPictureHeight = ButtonPictureWidth = 30; }
  ui::TScriptedResponder responder;
};
}  // namespace

TEST_F(SaveWindows, TheProgressBarOfAHundredIsFullAfterThirtyFourTicks) {
  TSaveAnimationWindow w(nullptr);
  // Stopped, so that the bar moves by the direct calls below and not by the clock as well.
  w.Timer1->SetEnabled(false);
  w.ProgressBar->SetMax(100);
  w.ProgressBar->SetPosition(0);
  EXPECT_EQ(w.Timer1->Interval(), 3);
  // A tick adds 3: 33 ticks give 99, and the 34th would give 102 but is held at the maximum of
  // 100.
  for (int k = 0; k < 33; ++k) w.Timer1Timer(w.Timer1);
  EXPECT_EQ(w.ProgressBar->Position(), 99);
  w.Timer1Timer(w.Timer1);
  EXPECT_EQ(w.ProgressBar->Position(), 100);
  w.Timer1Timer(w.Timer1);
  EXPECT_EQ(w.ProgressBar->Position(), 100);
  EXPECT_EQ(w.DrawObjectType(), awtObject);
  w.SetSimplifiedMovements(true);
  EXPECT_FALSE(w.GetSimplifiedDrawMode());
  EXPECT_FALSE(w.ToolBarButtons->Visible());
}

TEST_F(SaveWindows, ThePictureSizeDialog) {
  TButtonAnumationWindow w(nullptr);
  EXPECT_FALSE(w.AxesVisible());
  EXPECT_EQ(w.GridType(), 0);
  EXPECT_TRUE(w.NeverShowIcons);
  EXPECT_EQ(w.PaintBox->Width(), 30);
  // The row order matters, since the size carries over: Button1 takes the typed 40 by 50, Button3
  // drops 70 by 80 and leaves 40 by 50, Button2 ignores the typed size and sets 30 by 30.
  const struct {
    const char* Button;
    int Height, Width;  // typed
    int NewHeight, NewWidth;
  } rows[] = {{"Button1", 40, 50, 40, 50}, {"Button3", 70, 80, 40, 50}, {"Button2", 70, 80, 30, 30}};
  for (const auto& r : rows) {
    // Registered before the click on N1, which returns after the dialog has run.
    responder.OnModalForm([&](ui::TCustomForm& F) {
      auto& d = dynamic_cast<TPicSizeForm&>(F);
      EXPECT_EQ(PicSizeForm, &d);
      d.seHeight->SetValue(r.Height);
      d.seWidth->SetValue(r.Width);
      ui::testing::RenderToPng(d, "picture_size_dialog");
      const std::string b = r.Button;
      (b == "Button1" ? d.Button1 : b == "Button2" ? d.Button2 : d.Button3)->Click();
    });
    w.N1->Click();
    EXPECT_EQ(ButtonPictureHeight, r.NewHeight) << r.Button;
    EXPECT_EQ(ButtonPictureWidth, r.NewWidth) << r.Button;
    EXPECT_EQ(w.PaintBox->Height(), r.NewHeight) << r.Button;
    EXPECT_EQ(w.PaintBox->Width(), r.NewWidth) << r.Button;
    EXPECT_EQ(PicSizeForm, nullptr);
  }
}
