// The line test player as a person sees and uses it, on an X server of the
// test's own with a window manager: a real click on "Построить графики" on
// each static tab draws its curves into the graph, the dynamic tab runs its
// step test, and every text of every tab fits.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "graphs/variables/DragDropGraphs.h"
#include "modules/pneumatics/ui/PSLinePlayerForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace uit = zq::ui::testing;

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

namespace {

TEST(PSLinePlayerScreen, EachTabDrawsByARealClick) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  TPSLinePlayerForm* f = ShowPSLinePlayer(nullptr);
  // First shown small (as in a crowded simulation window), then given room.
  f->SetBounds(20, 20, 420, 260);
  f->Show();
  uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }, 3000);
  ASSERT_TRUE(f->Widget()->isVisible());
  uit::Settle();
  f->SetBounds(20, 20, 1100, 700);
  uit::Settle();
  struct TTab {
    int Page;
    const char* Shot;
    int Vars;
  };
  const TTab tabs[] = {{1, "line_player_orifices", 3}, {0, "line_player_lines", 3}, {2, "line_player_step", 2}};
  f->sgDynamicLinePar->SetEditText(1, 2, "0.05");
  for (const auto& t : tabs) {
    f->PageControl->SetActivePageIndex(t.Page);
    f->GrWindow->BeginUpdate();
    f->GrWindow->Clear();
    f->GrWindow->EndUpDate();
    uit::Settle();
    const QImage before = gDisplay->Grab().copy(uit::ScreenRect(*f->pLeft->Widget()));
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnDraw->Widget()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->GrWindow->Count() == t.Vars && !f->IsProcess(); }, 20000))
        << t.Shot;
    uit::Settle();
    const QImage screen = gDisplay->Grab();
    uit::SaveShot(screen, t.Shot);
    const QImage after = screen.copy(uit::ScreenRect(*f->pLeft->Widget()));
    EXPECT_GT(uit::DifferentPixels(before, after, 40), 0.002) << t.Shot;
    // The ordinate's numbers stand left of the plot area.
    const QImage plot = screen.copy(uit::ScreenRect(*f->GrWindow->PaintBox->Widget()));
    const graphs::TZQDragDropGraphs& g = *f->GrWindow;
    EXPECT_GE(g.OfsLeft(), 25) << t.Shot;
    const QRect strip(0, g.OfsTop(), std::max(0, g.OfsLeft() - 4), plot.height() - g.OfsTop() - g.OfsBottom());
    EXPECT_GE(uit::TextRowsOn(plot, strip, plot.pixel(1, plot.height() / 2), 60), 3) << t.Shot;
  }
  EXPECT_EQ(f->btnDraw->Caption(), "Построить графики");
  const auto offences = uit::AuditEveryPage(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  delete f;
  EXPECT_EQ(PSLinePlayerForm, nullptr);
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
