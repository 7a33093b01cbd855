#pragma once
// Opening a window for a picture test. A window grows, when it shows, to
// the least size that shows its bars whole; a canvas that only grew wider
// would show less of the scene's height, and a perspective view another
// field, than at the size the test asked. So where the window grew, it is
// made taller until its canvas has again the proportions it has at the
// size asked: the canvas shows the same scene, only larger. The tests take
// every pixel position from the canvas's actual size.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::views::testing {

inline void ShowForPictures(ui::TCustomForm& W, const ui::TControl& Canvas, int Width, int Height) {
  W.SetClientSize(Width, Height);
  W.Show();
  ui::testing::Settle();
  if (W.ClientWidth() == Width && W.ClientHeight() == Height) return;
  // The bars above and below the canvas keep their heights.
  const int bars = W.ClientHeight() - Canvas.Height();
  const int sides = W.ClientWidth() - Canvas.Width();
  const double ratio = double(Height - bars) / (Width - sides);
  W.SetClientSize(W.ClientWidth(), bars + int(std::lround(Canvas.Width() * ratio)));
  ui::testing::Settle();
  EXPECT_NEAR(double(Canvas.Height()) / Canvas.Width(), ratio, 1.0 / Canvas.Width());
}

}  // namespace zq::views::testing
