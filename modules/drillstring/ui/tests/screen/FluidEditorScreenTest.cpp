// The PVT editor as a person meets it: opened by the fluid on an X server of
// the test's own, a coefficient typed into its cell with real keys ("1,5"
// with a comma), Enter, then OK clicked: the fluid holds 1.5 kg/m³ as A1;
// and the fluid viewer with a row and Rheology... clicked.

#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "cmake/TestPaths.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/FluidViewerForm.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/ui/RheologyDataEditorForm.h"
#include "modules/drillstring/units/Units.h"
#include "platform/Dialogs.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::drillstring;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

TEST(FluidEditorScreen, CoefficientTypedWithRealKeysReachesTheFluidAfterOk) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  fluidui::Options().UnitSystem = usSI;
  InstallPVTDataEditor();
  TFluid fluid;
  bool seen = false;
  // A message would wait for a person: recorded and answered instead, so a
  // fault fails the test rather than holding it.
  std::vector<std::string> messages;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    platform::TMessageAnswer a;
    a.ModalResult = platform::mrOk;
    return a;
  });
  // The person's part, while the window runs modally.
  // Polled until the modal window shows (its preparation may run events
  // before it does).
  QTimer poll;
  poll.setInterval(100);
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TPVTDataEditorForm* f = PVTDataEditorForm();
    if (getenv("ZQ_DEBUG_SCREEN"))
      fprintf(stderr, "tick %d form %p visible %d active %d\n", ticks, (void*)f, f ? f->Widget()->isVisible() : -1,
              f ? f->Widget()->isActiveWindow() : -1);
    if (!f || !f->Widget()->isVisible() || !f->Widget()->isActiveWindow()) {
      if (++ticks > 100) {
        poll.stop();
        ADD_FAILURE() << "the PVT window did not show";
        if (f) f->SetModalResult(ui::mrCancel);
      }
      return;
    }
    poll.stop();
    uit::Settle();
    // The cell chosen as the arrow keys would; the keys typed into it are
    // real.
    f->sgQuadratic->SetFocus();
    bool ok = f->sgQuadratic->FocusCell(0, 1) &&
              uit::TRealDisplay::WaitFor([&] { return f->sgQuadratic->Widget()->hasFocus(); }, 2000);
    uit::Settle();
    // Typing on the selected cell replaces its text.
    ok = ok && gDisplay->XDoTool({"type", "--delay", "80", "1,5"});
    uit::Settle();
    if (getenv("ZQ_DEBUG_SCREEN")) uit::SaveShot(gDisplay->Grab(), "pvt_editor_screen_typed");
    ok = ok && gDisplay->Key("Return");
    ok = ok && uit::TRealDisplay::WaitFor([&] { return f->lcPVTData->D_A1 == 1.5; }, 3000);
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), "pvt_editor_screen");
    if (!ok) {
      ADD_FAILURE() << "A1 of the working copy is " << f->lcPVTData->D_A1 << ", the cell shows "
                    << f->sgQuadratic->Cells(0, 1);
      f->SetModalResult(ui::mrCancel);
      return;
    }
    seen = true;
    if (!gDisplay->Click(uit::ScreenRect(*f->btnOK->Widget()).center())) f->SetModalResult(ui::mrCancel);
  });
  poll.start();
  const bool changed = fluid.ShowPVTDataEditor(nullptr, false);
  platform::SetMessageHandler(old);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(changed);
  EXPECT_EQ(fluid.DensityPVTData->D_A1, 1.5);
  delete PVTDataEditorForm();
  SetPVTDataEditorHook(nullptr);
}

// The fluid viewer as a person meets it: a click on the mud's row selects
// it, a click on Rheology... opens the editor on the mud (Bingham plastic,
// yield stress 7.182039 Pa), a click on OK without a change writes nothing,
// and the file stays byte for byte.
TEST(FluidEditorScreen, APersonPicksTheMudInTheViewerAndOpensItsRheology) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  namespace fs = std::filesystem;
  fluidui::Options().UnitSystem = usSI;
  const fs::path dir = fs::temp_directory_path() / ("zq-fluid-viewer-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path db = dir / "fluids.db";
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/drilling/fluids.db", db);
  auto bytes = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string before = bytes(db);
  std::vector<std::string> messages;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    platform::TMessageAnswer a;
    a.ModalResult = platform::mrOk;
    return a;
  });
  auto* v = new TFluidViewerForm(nullptr);
  std::string error;
  ASSERT_TRUE(v->OpenFile(db.string(), error)) << error;
  v->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return v->Widget()->isVisible() && v->Widget()->isActiveWindow(); },
                                         5000));
  uit::Settle();
  // The mud's row, clicked in its name cell.
  const ui::TRect cell = v->sgFluids->CellRect(1, 2);
  const QPoint grid = uit::ScreenRect(*v->sgFluids->Widget()).topLeft();
  ASSERT_TRUE(gDisplay->Click(grid + QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2)));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor(
      [&] { return v->SelectedFluid() && v->SelectedFluid()->Caption() == "Mud 12 ppg"; }, 3000));
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "fluid_viewer_screen");
  bool seen = false, done = false;
  int model = -1;
  double ty = 0;
  QTimer poll;
  poll.setInterval(100);
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TRheologyDataEditorForm* f = RheologyDataEditorForm();
    if (!f || !f->Widget()->isVisible() || !f->Widget()->isActiveWindow()) {
      if (++ticks > 100) {
        poll.stop();
        done = true;
        if (f) f->SetModalResult(ui::mrCancel);
      }
      return;
    }
    poll.stop();
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    uit::Settle();
    seen = true;
    model = int(f->lcRheoData->RheologyModelType());
    ty = f->lcRheoData->Rh_ty;
    uit::SaveShot(gDisplay->Grab(), "fluid_viewer_rheology_screen");
    if (!gDisplay->Click(uit::ScreenRect(*f->btnOK->Widget()).center())) f->SetModalResult(ui::mrOk);
    done = true;
  });
  poll.start();
  // The click's handler runs the editor's modal loop within this wait.
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*v->btnRheology->Widget()).center()));
  uit::TRealDisplay::WaitFor(
      [&] { return done && (!RheologyDataEditorForm() || !RheologyDataEditorForm()->Widget()->isVisible()); }, 15000);
  poll.stop();
  EXPECT_TRUE(seen) << "the rheology editor did not show";
  EXPECT_EQ(model, int(rmtBinghamPlastic));
  EXPECT_DOUBLE_EQ(ty, 7.182039);
  EXPECT_EQ(bytes(db), before);
  platform::SetMessageHandler(old);
  EXPECT_TRUE(messages.empty()) << messages.front();
  delete v;
  delete RheologyDataEditorForm();
  SetRheologyDataEditorHook(nullptr);
  SetPVTDataEditorHook(nullptr);
  fs::remove_all(dir);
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
