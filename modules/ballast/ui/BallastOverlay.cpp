/*
 * Asks OverlayShapes for the ballast's shapes at a model time, paints them into an animation
 * window with OpenGL, and hooks that painting into the OnDrawWindow handler of the run's animation
 * windows.
 */
#include "modules/ballast/ui/BallastOverlay.h"

#include <GL/gl.h>

#include "modules/ballast/Overlay.h"
#include "sim/core/MainObject.h"
#include "simshell/ui/IntAnimationWindow.h"

namespace zq::modules::ballast {

namespace {

// The polygon kinds of the window's polygon drawing.
constexpr unsigned LineLoop = 2, Polygon = 9;

}  // namespace

void DrawBallastOverlay(views::TAnimationWindow& W, const TSimBallast& Ballast, double Time) {
  const std::vector<TOverlayShape> shapes = OverlayShapes(Ballast, BallastInfoSettings, Time);
  if (shapes.empty()) return;
  // The shapes show their own colours, unlit; the light and the current
  // colour are put back afterwards.
  glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  for (const TOverlayShape& s : shapes) {
    const ui::TColor colour = ui::TColor(s.Color);
    // Colours carry red in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
    glColor3ub(GLubyte(s.Color & 0xFF), GLubyte((s.Color >> 8) & 0xFF), GLubyte((s.Color >> 16) & 0xFF));
    switch (s.Kind) {
      case TOverlayShape::okFilled: W.DrawPoly(Polygon, s.Points, colour, 1, false); break;
      case TOverlayShape::okWired: W.DrawPoly(LineLoop, s.Points, colour, 1, true); break;
      case TOverlayShape::okLine:
        // Both ends are needed; a line shape with another number of points is skipped.
        if (s.Points.size() == 2) W.DrawLine(s.Points[0], s.Points[1], colour, 1);
        break;
      case TOverlayShape::okCircle:
        if (!s.Points.empty()) W.DrawCircle(s.Points[0], s.Normal, s.Radius, nullptr, true, nullptr, colour, 1);
        break;
    }
  }
  glPopAttrib();
}

void InstallOverlayInAnimationWindows() {
  for (views::TAnimationWindow* w : views::AnimationWindowList()) {
    auto* window = dynamic_cast<simshell::TIntAnimationWindow*>(w);
    if (!window) continue;
    // The ballast and the time are looked up at each drawing, so a replaced or vanished layer
    // needs no new installation. Without a MainObject the time is 0.
    window->OnDrawWindow = [window](TObject*) {
      if (const TSimBallast* B = CurrentBallast)
        DrawBallastOverlay(*window, *B, sim::MainObject ? sim::MainObject->GetMOTime() : 0.0);
    };
  }
}

}  // namespace zq::modules::ballast
