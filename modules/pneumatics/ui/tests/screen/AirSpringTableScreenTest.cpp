// The air-spring table window on a screen as a person uses it: generated
// tables shown in the grid, a real click on "Имперская" asks and converts
// the shown numbers, and the window's texts fit.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace uit = zq::ui::testing;

extern uit::TRealDisplay* gDisplay;
extern std::string gWhy;

namespace {

TEST(AirSpringTableScreen, ARealClickOnImperialConvertsTheShownTable) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  ui::TScriptedResponder responder;
  TAirSpringTableForm* w = AirSpringTableWindow();
  {
    TASTGeneratorForm g(w);
    g.EffArea->Add(new curves::TLine(0.1, 0.05));
    g.EffArea->Add(new curves::TLine(0.5, 0.05));
    g.Volume->Add(new curves::TLine(0.1, 0.01));
    g.Volume->Add(new curves::TLine(0.5, 0.03));
    g.OnGenerate = [w](TASTGeneratorForm& G) { w->Generate(G); };
    g.Button1Click();
  }
  w->SetBounds(30, 30, 660, 560);
  w->Show();
  uit::TRealDisplay::WaitFor([&] { return w->Widget()->isVisible() && w->Widget()->isActiveWindow(); }, 3000);
  ASSERT_TRUE(w->Widget()->isVisible());
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "air_spring_table_si");
  EXPECT_EQ(w->sgTable->Cells(1, 0), "100000");
  const QRect r = uit::ScreenRect(*w->rgUnitSystem->Buttons(1)->Widget());
  responder.Messages.clear();
  responder.AnswerMessage(ui::mrYes);
  ASSERT_TRUE(gDisplay->Click(QPoint(r.left() + 8, r.center().y())));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !w->Data().SI; }, 3000));
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "air_spring_table_imperial");
  ASSERT_EQ(responder.Messages.size(), 1u);
  // 100000 Pa in psi (1 psi = 4.449816 N / 0.00064516 m^2).
  EXPECT_NEAR(std::stod(w->sgTable->Cells(1, 0)), 100000 / (4.449816 / 0.00064516), 1e-6);
  const auto offences = uit::AuditEveryPage(*w);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  // Closing after the conversion asks to save; No lets it go.
  responder.AnswerMessage(ui::mrNo);
  EXPECT_TRUE(w->CloseQuery());
  EXPECT_EQ(responder.Messages.size(), 2u);
  delete w;
}

}  // namespace
