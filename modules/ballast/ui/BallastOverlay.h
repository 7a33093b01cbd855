#pragma once
// The ballast's overlay drawn into the run's animation windows.
#include "modules/ballast/SimBallast.h"
#include "views/AnimationWindow.h"

namespace zq::modules::ballast {

// Draws the ballast's overlay shapes at model time Time into W (during its
// frame), with the information window's settings when it is open.
void DrawBallastOverlay(views::TAnimationWindow& W, const TSimBallast& Ballast, double Time);

// Every open animation window of the run draws the current ballast's
// overlay after its own pictures (its OnDrawWindow).
void InstallOverlayInAnimationWindows();

}  // namespace zq::modules::ballast
