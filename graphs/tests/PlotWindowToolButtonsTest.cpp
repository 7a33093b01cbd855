// The point-curve editor's tool bar: every visible tool button shows what
// it does (a picture or a sign), and its picture on the screen has ink.

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "graphs/plot2d/PlotWindow.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
namespace t = zq::ui::testing;

namespace {

void CollectButtons(ui::TWinControl& Parent, std::vector<ui::TSpeedButton*>& Buttons) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    ui::TControl* c = Parent.Controls(i);
    if (auto* b = dynamic_cast<ui::TSpeedButton*>(c))
      Buttons.push_back(b);
    else if (auto* w = dynamic_cast<ui::TWinControl*>(c))
      CollectButtons(*w, Buttons);
  }
}

TEST(PlotWindowToolButtons, EveryToolButtonShowsAPictureOrASign) {
  graphs::TPlotWindow w(nullptr);
  w.SetBounds(0, 0, 900, 500);
  t::ShowAndActivate(w);
  t::Settle();
  std::vector<ui::TSpeedButton*> buttons;
  CollectButtons(*w.PanelTools, buttons);
  ASSERT_GE(buttons.size(), 15u);
  const std::string png = t::RenderToPng(*w.PanelTools, "plot_window_tool_buttons");
  QImage bar(QString::fromStdString(png));
  ASSERT_FALSE(bar.isNull()) << png;
  // The bar's own colour, at its right end where no button stands.
  const QRgb face = bar.pixel(bar.width() - 2, bar.height() / 2);
  int shown = 0;
  for (ui::TSpeedButton* b : buttons) {
    if (!b->Visible() || !b->Parent()->Visible()) continue;
    ++shown;
    SCOPED_TRACE(b->Name());
    EXPECT_TRUE(!b->IconName().empty() || !b->Caption().empty()) << "a blank button";
    // Its inside on the bar's picture: some pixels differ from the face.
    const ui::TPoint at = w.PanelTools->ScreenToClient(b->ClientToScreen({0, 0}));
    int ink = 0;
    for (int y = at.Y + 4; y < at.Y + b->Height() - 4; ++y)
      for (int x = at.X + 4; x < at.X + b->Width() - 4; ++x)
        if (x < bar.width() && y < bar.height() && qGray(bar.pixel(x, y)) < qGray(face) - 60) ++ink;
    EXPECT_GT(ink, 6) << "nothing drawn on the button";
  }
  EXPECT_GE(shown, 15);
}

}  // namespace
