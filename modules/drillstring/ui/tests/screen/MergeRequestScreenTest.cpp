// The merge request form as a person meets it: on an X server of the test's
// own with a window manager, the add button clicked with real input answers
// No, and the screen read back shows the header's text.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "cmake/TestPaths.h"
#include "modules/drillstring/ui/MergeRequestForm.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::drillstring;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

TEST(MergeRequestScreen, AddClickedWithRealInputAnswersNo) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new TDBItemDataMergeRequestForm(nullptr);
  f->Init("Steel", "Steel_well7.dsp", "well7.dsp");
  f->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); },
                                         5000));
  uit::Settle();
  const QImage screen = gDisplay->Grab();
  const QImage header = screen.copy(uit::ScreenRect(*f->lHeader->Widget()));
  int dark = 0;
  for (int y = 0; y < header.height(); ++y)
    for (int x = 0; x < header.width(); ++x) dark += qGray(header.pixel(x, y)) < 100;
  EXPECT_GT(dark, 200) << "the header's text is not on the screen";
  uit::SaveShot(screen, "merge_request_form_screen");
  // Every button shows whole inside the window.
  const QRect window = f->Widget()->frameGeometry();
  for (ui::TButton* b : {f->btnRefineDatabaseWithProjectData, f->btnUseDataFromCurrentDatabase,
                         f->btnAddNewItemFromProjectData})
    EXPECT_TRUE(window.contains(uit::ScreenRect(*b->Widget()))) << b->Caption();
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnAddNewItemFromProjectData->Widget()).center()));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->ModalResult() == ui::mrNo; }, 3000));
  delete f;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
