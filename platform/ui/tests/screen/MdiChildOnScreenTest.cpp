// Children of a frame's area on a screen with a window manager: every new
// child, a large one among them, opens where a person sees it whole inside
// the frame's area (read back from the X server's picture of the screen).
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

using namespace zq::ui;
namespace uit = zq::ui::testing;

namespace {

constexpr int kPatience = 60000;

TEST(MdiChildOnScreen, NewChildrenOpenWholeInsideTheFramesArea) {
  uit::TRealDisplay* display = uit::ScreenOfTests();
  if (!display) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
  TForm frame(nullptr);
  frame.SetCaption("Frame");
  frame.SetClientSize(900, 640);
  frame.SetLeft(20);
  frame.SetTop(20);
  auto* top = new TPanel(&frame);
  top->SetParent(&frame);
  top->SetAlign(alTop);
  top->SetHeight(34);
  auto* status = new TStatusBar(&frame);
  status->SetParent(&frame);
  status->SetAlign(alBottom);
  frame.SetFormStyle(fsMDIForm);
  frame.Show();
  QWidget* fw = frame.Widget();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor(
      [fw] { return fw->isVisible() && fw->windowHandle() && fw->windowHandle()->isExposed(); }, kPatience));
  uit::Settle();
  QMdiArea* area = fw->findChild<QMdiArea*>("MDIClient");
  ASSERT_NE(area, nullptr);

  // Children of ordinary sizes one after another, then one taller and wider
  // than the whole area, and a dialog a little taller than it.
  struct Child {
    int Width, Height;
    TFormBorderStyle Border;
  } sizes[] = {{400, 300, bsSizeable}, {400, 300, bsSizeable}, {500, 420, bsSizeable},
               {1200, 900, bsSizeable}, {404, 629, bsDialog}};
  std::vector<std::unique_ptr<TForm>> children;
  int n = 0;
  for (const Child& c : sizes) {
    auto f = std::make_unique<TForm>(&frame);
    f->SetCaption("Child " + std::to_string(++n));
    f->SetBorderStyle(c.Border);
    f->SetClientSize(c.Width, c.Height);
    auto* button = new TButton(f.get());
    button->SetParent(f.get());
    button->SetCaption("OK");
    button->SetBounds(8, 8, 90, 28);
    f->SetFormStyle(fsMDIChild);
    f->Show();
    uit::Settle();
    QWidget* outer = f->FrameWidget();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([outer] { return outer->isVisible(); }, kPatience));
    uit::Settle();
    const QRect visible = uit::ScreenRect(*area->viewport());
    const QRect child = uit::ScreenRect(*outer);
    EXPECT_TRUE(visible.contains(child)) << "child " << n << " at " << child.x() << "," << child.y() << " "
                                         << child.width() << "x" << child.height() << " outside the area at "
                                         << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                         << visible.height();
    // Its button takes a real click there.
    int clicks = 0;
    button->OnClick = [&clicks](zq::TObject*) { ++clicks; };
    ASSERT_TRUE(display->Click(uit::ScreenRect(*button->Widget()).center()));
    EXPECT_TRUE(uit::TRealDisplay::WaitFor([&clicks] { return clicks == 1; }, kPatience)) << "child " << n;
    children.push_back(std::move(f));
  }
  uit::Settle();
  uit::SaveShot(display->Grab().copy(uit::ScreenRect(*fw).adjusted(-4, -30, 4, 4)), "mdi_children_inside_the_area");
}

}  // namespace
