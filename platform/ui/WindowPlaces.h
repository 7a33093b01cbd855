#pragma once
// Where windows open on the screen: the marks a window gives the placement
// of the windows that open after it.

namespace zq::ui {

class TCustomForm;

// Marks a window whose picture a person watches while other windows come
// and go (an animation window): a window that opens centred (a progress or
// pause window, a message) moves aside from it to the nearest place on the
// screen that leaves it free.
void KeepClearOnScreen(TCustomForm& F);
bool KeptClearOnScreen(const TCustomForm& F);

}  // namespace zq::ui
