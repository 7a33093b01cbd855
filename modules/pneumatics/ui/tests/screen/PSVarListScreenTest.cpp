// The pneumatic variable list on a screen as a person uses it: real clicks
// on the unit panel change the comments the list shows.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "modules/pneumatics/ui/PSVarListForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CustomVariable.h"
#include "results/VariableList.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace uit = zq::ui::testing;

extern uit::TRealDisplay* gDisplay;
extern std::string gWhy;

namespace {

std::string T(int N) { return base::LocalisedStrings(N); }

TEST(PSVarListScreen, ClicksOnTheUnitPanelRenewTheShownComments) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto list = std::make_unique<results::TVariableList>();
  list->Pages.front()->PageCaption = "Камеры";
  for (int c = 0; c < 2; ++c) {
    auto v = std::make_unique<TPSVarInfo>(nullptr);
    v->v_loctype = 0;
    v->v_loctype_adv = c;
    v->v_index = 0;
    v->SetStandardIdentifierAndComment();
    list->Pages.front()->AddVariable(std::move(v));
  }
  TPSVarListForm* w = ShowPSVariableList(std::move(list));
  w->SetBounds(30, 30, 420, 460);
  w->Show();
  uit::TRealDisplay::WaitFor([&] { return w->Widget()->isVisible() && w->Widget()->isActiveWindow(); }, 3000);
  ASSERT_TRUE(w->Widget()->isVisible());
  // A radio button takes clicks on its mark and caption only: the click
  // goes to its mark.
  auto mark = [](ui::TRadioGroup* G, int Item) {
    const QRect r = uit::ScreenRect(*G->Buttons(Item)->Widget());
    return QPoint(r.left() + 8, r.center().y());
  };
  auto shown = [&](int Row) { return w->ListView->Items(Row)->SubItems()[0]; };
  const std::string chamber = ", " + T(2348) + " 1";
  EXPECT_EQ(shown(0), T(2253) + " (" + T(2337) + ")" + chamber);
  EXPECT_EQ(shown(1), T(70095) + " (bar)" + chamber);
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "ps_var_list_screen_si");

  // "Имперская": both groups go grey and the list shows US units.
  ASSERT_TRUE(gDisplay->Click(mark(w->rgUnitSystem, 1)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->rgUnitSystem->ItemIndex() == 1; }, 3000));
  uit::Settle();
  EXPECT_FALSE(w->rgPressure->Enabled());
  EXPECT_FALSE(w->rgVolume->Enabled());
  EXPECT_EQ(shown(0), T(2253) + " (in³)" + chamber);
  EXPECT_EQ(shown(1), T(70095) + " (psi)" + chamber);
  uit::SaveShot(gDisplay->Grab(), "ps_var_list_screen_imperial");

  // Back to SI, then MPa and cubic metres.
  ASSERT_TRUE(gDisplay->Click(mark(w->rgUnitSystem, 0)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->rgPressure->Enabled(); }, 3000));
  uit::Settle();
  ASSERT_TRUE(gDisplay->Click(mark(w->rgPressure, 1)));
  ASSERT_TRUE(gDisplay->Click(mark(w->rgVolume, 0)));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return w->rgVolume->ItemIndex() == 0; }, 3000));
  uit::Settle();
  EXPECT_EQ(shown(0), T(2253) + " (" + T(183101) + "³)" + chamber);
  EXPECT_EQ(shown(1), T(70095) + " (" + T(2342) + ")" + chamber);
  const auto offences = uit::AuditEveryPage(*w);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  delete w;
}

}  // namespace
