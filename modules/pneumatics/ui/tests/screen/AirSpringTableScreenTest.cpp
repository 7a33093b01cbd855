// The air-spring table window on a screen as a person uses it: generated
// tables shown in the grid, a real click on "Имперская" asks and converts
// the shown numbers, and the window's texts fit; the effective-area plot
// asked for through the tool button's menu opens in front of the table
// window, with the numbers of its ordinate.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <string>

#include "graphs/filter/FilterGraphs.h"

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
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


TEST(AirSpringTableScreen, TheEffectiveAreaPlotOpensInFrontWithItsOrdinateNumbers) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  ui::TScriptedResponder responder;
  TAirSpringTableForm* w = AirSpringTableWindow();
  {
    TASTGeneratorForm g(w);
    g.EffArea->Add(new curves::TLine(0.1, 0.05));
    g.EffArea->Add(new curves::TLine(0.5, 0.06));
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
  // The tool button "Графики" opens the plot menu (its own loop runs until
  // an entry is chosen): a timer within that loop clicks its first entry
  // for real.
  bool clicked = false;
  int polls = 0;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (++polls > 200) {
      poll.stop();
      if (menu) menu->close();
      return;
    }
    if (clicked || !menu || !menu->isVisible()) return;
    for (QAction* a : menu->actions())
      if (a->text().startsWith(QString::fromUtf8("Эффективная площадь"))) {
        poll.stop();
        uit::SaveShot(gDisplay->Grab(), "air_spring_plot_menu");
        clicked = gDisplay->Click(menu->mapToGlobal(menu->actionGeometry(a).center()));
        return;
      }
  });
  poll.start();
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*w->btnDrawData->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return clicked; }, 12000));
  poll.stop();
  graphs::TZQFilterGraphs* plot = nullptr;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* g = dynamic_cast<graphs::TZQFilterGraphs*>(ui::FindControl(top)); g && top->isVisible()) plot = g;
    return plot != nullptr;
  }, 5000));
  uit::TRealDisplay::WaitFor([&] { return plot->Widget()->isActiveWindow(); }, 3000);
  uit::Settle();
  const QImage screen = gDisplay->Grab();
  uit::SaveShot(screen, "air_spring_effective_area_plot");
  // In front: what the screen shows where the plot is, is the plot as it
  // draws itself.
  const QRect at = uit::ScreenRect(*plot->PaintBox->Widget());
  ASSERT_TRUE(QRect(QPoint(0, 0), screen.size()).contains(at)) << "the plot lies off the screen";
  const QImage own = plot->PaintBox->Widget()->grab().toImage().scaled(at.size());
  EXPECT_LT(uit::DifferentPixels(screen.copy(at), own, 40), 0.02);
  EXPECT_TRUE(plot->Widget()->isActiveWindow());
  // The ordinate's numbers stand left of the plot area, one per grid line.
  const QImage field = screen.copy(at);
  const QRect strip(0, plot->OfsTop(), std::max(0, plot->OfsLeft() - 4), field.height() - plot->OfsTop() - plot->OfsBottom());
  EXPECT_GE(plot->OfsLeft(), 25);
  EXPECT_GE(uit::TextRowsOn(field, strip, field.pixel(1, field.height() / 2), 60), 3);
  delete plot;
  delete w;
}

}  // namespace
