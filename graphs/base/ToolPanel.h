#pragma once
// The tool panel of a graph window: docked along the window's top edge or
// floating over it, called by the pointer and hidden again by a timer once
// the pointer has left it.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::graphs {

// The status bar along the bottom of a graph window (owned by it): five
// panels of 70, 70, 50, 50 and 50 pixels.
ui::TStatusBar* NewGraphStatusBar(ui::TWinControl* Window);

// Docked (Locked): the pull-up timer stops, the panel is aligned to the top
// and shown, the lock button shows image 1. Floating: the timer runs, the
// panel is released from its alignment, the button shows image 0. The
// button is down exactly when Locked.
void SetToolPanelLocked(ui::TPanel& Panel, ui::TTimer& PullUp, ui::TToolButton& LockButton, bool Locked);
// A tick of the pull-up timer: a hidden panel stops the timer; a floating
// panel that the pointer has left by more than 3 pixels is hidden and the
// timer stopped. True when the panel was hidden now.
bool PullUpToolPanel(ui::TPanel& Panel, ui::TTimer& PullUp, bool Locked);
// Whether the screen's pointer lies outside the control enlarged by Margin
// pixels on each side.
bool PointerOutside(const ui::TControl& Control, int Margin);

}  // namespace zq::graphs
