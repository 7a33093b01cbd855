// Where a new window of its own opens on a screen with a window manager:
// in front, wholly on the screen and beside the window it was opened from,
// leaving that window's buttons free to click (read back from the X
// server's picture of the screen and its placement of the windows).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

using namespace zq::ui;
namespace uit = zq::ui::testing;

namespace {

constexpr int kPatience = 20000;

bool Exposed(QWidget* W) {
  return uit::TRealDisplay::WaitFor([W] { return W->isVisible() && W->windowHandle() && W->windowHandle()->isExposed(); },
                                    kPatience);
}

// The window's frame on the screen, as the window manager placed it.
QRect FrameOnScreen(QWidget* W) { return W->frameGeometry(); }

TEST(NewWindowPlace, ANewWindowOpensInFrontOnTheScreenAndLeavesItsOpenersButtonsFree) {
  uit::TRealDisplay* display = uit::ScreenOfTests();
  if (!display) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
  // The opener: an editor with its run, stop and close buttons at the
  // bottom, at the screen's left.
  struct TCase {
    const char* Name;
    int Left, Width, Height;  // the opener's place and size
    int NewWidth, NewHeight;  // the new window's size
    bool AboveBeside;         // a window kept above the others stands beside the opener
    bool AboveEverywhere;     // one so large that no place on the screen is clear of it
  } cases[] = {
      {"room beside the opener", 20, 600, 500, 400, 300, false, false},
      {"an opener across the screen", 10, 1200, 700, 500, 260, false, false},
      {"a window kept above the others beside the opener", 20, 600, 500, 400, 300, true, false},
      {"a window kept above the others leaving no place clear of it", 20, 600, 500, 400, 340, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm opener(nullptr);
    opener.SetCaption("Opener");
    opener.SetBounds(c.Left, 20, c.Width, c.Height);
    const char* captions[] = {"Run", "Stop", "Close"};
    for (int i = 0; i < 3; ++i) {
      auto* b = new TButton(&opener);
      b->SetParent(&opener);
      b->SetCaption(captions[i]);
      b->SetBounds(10 + i * 90, opener.ClientHeight() - 34, 80, 26);
    }
    opener.Show();
    ASSERT_TRUE(Exposed(opener.Widget()));
    opener.ActivateForFocus();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return opener.Widget()->isActiveWindow(); }, kPatience));

    // A graph window kept above the others, where the new one would go.
    TForm above(nullptr);
    if (c.AboveBeside || c.AboveEverywhere) {
      above.SetCaption("Kept above");
      above.SetFormStyle(fsStayOnTop);
      // In the middle of the screen, leaving strips narrower than the new
      // window at each side.
      if (c.AboveEverywhere) above.SetBounds(180, 200, 900, 600);
      else above.SetBounds(c.Left + c.Width + 20, 20, 500, 600);
      above.Show();
      ASSERT_TRUE(Exposed(above.Widget()));
      opener.ActivateForFocus();
      ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return opener.Widget()->isActiveWindow(); }, kPatience));
    }
    // A window opened from it without a place of its own.
    TForm added(nullptr);
    added.SetCaption("New window");
    added.SetClientSize(c.NewWidth, c.NewHeight);
    // A colour of its own: the screen shows it, not a window of the same grey.
    added.SetColor(clYellow);
    added.Show();
    ASSERT_TRUE(Exposed(added.Widget()));
    uit::Settle();
    uit::TRealDisplay::WaitFor([] { return false; }, 300);
    const QRect screen(QPoint(0, 0), display->Grab().size());
    const QRect frame = FrameOnScreen(added.Widget());
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    for (QAbstractButton* b : opener.Widget()->findChildren<QAbstractButton*>()) {
      const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
      EXPECT_FALSE(frame.intersects(r)) << b->text().toStdString() << " is under the new window";
    }
    if (c.AboveBeside) EXPECT_FALSE(frame.intersects(FrameOnScreen(above.Widget()))) << "under the window kept above";
    if (c.AboveEverywhere) {
      const QRect a = FrameOnScreen(above.Widget());
      ASSERT_TRUE(frame.intersects(a)) << "the case leaves a clear place";
      // Over as little of it as the screen allows (a corner into it from a
      // strip beside it): less than half of the new window.
      EXPECT_LT(frame.intersected(a).width() * frame.intersected(a).height(), frame.width() * frame.height() / 2);
    }
    // In front: the screen shows the new window where it is.
    const QImage shot = display->Grab();
    uit::SaveShot(shot, std::string("new_window_place_") +
                           (c.AboveEverywhere ? "no_room_beside_kept_above"
                            : c.AboveBeside   ? "kept_above"
                            : c.Width > 1000  ? "wide_opener"
                                              : "beside"));
    const QRect client = uit::ScreenRect(*added.Widget());
    const QImage own = added.Widget()->grab().toImage().scaled(client.size());
    EXPECT_LT(uit::DifferentPixels(shot.copy(client), own, 40), 0.05);
    added.Hide();
    above.Hide();
    opener.Hide();
  }
}

}  // namespace
