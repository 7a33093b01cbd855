// The module windows on a screen of the test's own (Xvfb, openbox, xdotool,
// ImageMagick), as a person meets them: each opens whole on the screen, in
// front; a real click on each of its tabs shows that page, with no control
// past its parent and no text cut as the X server shows them; Alt+F4 closes
// it. Each page is grabbed (build/apps/formaudit/ui_shots/module_*.png) for
// a person to look at. Without the programs the tests skip.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "base/tests/BaseTestSupport.h"
#include "base/ui/BaseWindows.h"
#include "curves/Curve.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "model/bodies/Body.h"
#include "modules/ancf/ui/ANCFDataForm.h"
#include "modules/ancf/ui/LaminaEditorForm.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "modules/drillstring/ui/PasswordForm.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tools/CoordTransfForm.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/Param3DContactForm.h"
#include "simshell/ui/TerrainDataForm.h"

using namespace zq;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;
constexpr int kPatience = 10000;

struct TWindowCase {
  const char* Name;
  std::function<ui::TCustomForm*(ui::TComponent* Owner)> Make;
};

void PrintTo(const TWindowCase& C, std::ostream* Out) { *Out << C.Name; }

template <class F>
TWindowCase Case(const char* Name) {
  return {Name, [](ui::TComponent* O) -> ui::TCustomForm* { return new F(O); }};
}

const std::vector<TWindowCase>& WindowCases() {
  namespace an = zq::modules::ancf;
  static const std::vector<TWindowCase> cases = {
      Case<an::TShellPrfEditorForm>("shell_profile_editor"),
      Case<an::TLaminaEditorForm>("lamina_editor"),
      Case<an::TANCFDataForm>("ancf_body_form"),
      Case<modules::drillstring::TdsaPasswordForm>("user_mode_password"),
      Case<modules::irregularities::TRPCConvertForm>("rpc_si_conversion"),
      Case<shell::TCoordTransfForm>("transformation"),
      Case<simshell::TTerrainDataForm>("terrain"),
      // The 3D contact's settings (a page of the simulation inspector) and
      // the settings of one pair of it.
      Case<simshell::TParam3DContactForm>("contact_3d_settings"),
      {"contact_3d_pair",
       [](ui::TComponent* O) -> ui::TCustomForm* {
         // Captioned with its row of the pair list, as the list opens it.
         auto* f = new simshell::TPairParam3DContactForm(O);
         f->SetCaption("Рама - Колесо");
         return f;
       }},
      // The point inspector of the point-curve editor, on a curve of three
      // nodes.
      {"point_inspector",
       [](ui::TComponent* O) -> ui::TCustomForm* {
         static graphs::TContinuum curve;
         if (curve.Count() == 0) {
           for (const auto& [x, y] : {std::pair{"0", "0"}, {"0.125", "1.5e3"}, {"2.75", "-0.003"}})
             curve.Add(curves::CurveClassOf(curves::ctLine)->CreateText(x, y));
           curve.Refresh();
         }
         auto* f = new graphs::TPltPntInspector(O);
         f->SetContinuum(&curve);
         return f;
       }},
      // A data set's form as zqrun --dataset opens it: a soil record.
      {"bekker_data_set",
       [](ui::TComponent* O) -> ui::TCustomForm* {
         static sim::TBekkerData soil;
         return simshell::CreateDataForm(&soil, O);
       }},
  };
  return cases;
}

class ModuleFormsOnScreen : public zq::testing::BaseTest, public ::testing::WithParamInterface<TWindowCase> {
 protected:
  void SetUp() override {
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    BaseTest::SetUp();
    LoadShippedStrings();
    base::InstallBaseWindows();
    Base0.SetName("Base0");
    OldBase = model::Base0Body;
    model::Base0Body = &Base0;
  }
  void TearDown() override {
    if (!gDisplay) return;
    model::Base0Body = OldBase;
    BaseTest::TearDown();
  }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
};

TEST_P(ModuleFormsOnScreen, OpensWholeInFrontShowsEachTabOnAClickAndClosesOnAltF4) {
  const TWindowCase& c = GetParam();
  ui::TCustomForm* form = c.Make(nullptr);
  ASSERT_NE(form, nullptr);
  QWidget* w = form->Widget();
  // A window freed on closing is gone then.
  QPointer<QWidget> alive(w);
  form->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor(
      [w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }, kPatience));
  form->ActivateForFocus();
  uit::TRealDisplay::WaitFor([w] { return w->isActiveWindow(); }, kPatience);
  uit::TRealDisplay::WaitFor([] { return false; }, 300);
  const QImage first = gDisplay->Grab();
  const QRect screen(QPoint(0, 0), first.size());
  EXPECT_TRUE(screen.contains(w->frameGeometry())) << "not whole on the screen";
  // In front: the screen shows the window's own picture where it is.
  const QRect client = uit::ScreenRect(*w);
  EXPECT_LT(uit::DifferentPixels(first.copy(client), w->grab().toImage().scaled(client.size()), 40), 0.05);
  uit::SaveShot(first, std::string("module_") + c.Name);
  int shots = 0;
  for (QTabBar* bar : w->findChildren<QTabBar*>()) {
    if (!bar->isVisible()) continue;
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i) || !bar->isTabEnabled(i)) continue;
      const QPoint at = bar->mapToGlobal(bar->tabRect(i).center());
      ASSERT_TRUE(gDisplay->Click(at));
      EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return bar->currentIndex() == i; }, kPatience))
          << "tab " << bar->tabText(i).toStdString() << " does not open on a click";
      uit::TRealDisplay::WaitFor([] { return false; }, 200);
      uit::SaveShot(gDisplay->Grab(), std::string("module_") + c.Name + "_tab" + std::to_string(++shots));
      const auto offences = uit::AuditLayout(*form);
      EXPECT_TRUE(offences.empty()) << bar->tabText(i).toStdString() << ":\n" << uit::DescribeOffences(offences);
    }
  }
  if (shots == 0) {
    const auto offences = uit::AuditLayout(*form);
    EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  }
  // Closing, as a person closes a window.
  form->ActivateForFocus();
  uit::TRealDisplay::WaitFor([w] { return w->isActiveWindow(); }, kPatience);
  ASSERT_TRUE(gDisplay->Key("alt+F4"));
  // On a loaded machine the window manager may not yet have given the
  // window the input when the keys come: a person who sees it stay
  // presses them again.
  if (!uit::TRealDisplay::WaitFor([&] { return !alive || !w->isVisible(); }, kPatience)) {
    form->ActivateForFocus();
    uit::TRealDisplay::WaitFor([w] { return w->isActiveWindow(); }, kPatience);
    ASSERT_TRUE(gDisplay->Key("alt+F4"));
  }
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return !alive || !w->isVisible(); }, kPatience))
      << "Alt+F4 leaves it open";
  if (alive) delete form;
}

INSTANTIATE_TEST_SUITE_P(ModuleWindows, ModuleFormsOnScreen, ::testing::ValuesIn(WindowCases()),
                         [](const ::testing::TestParamInfo<TWindowCase>& I) { return std::string(I.param.Name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
