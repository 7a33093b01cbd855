#pragma once
// Controls that show only their drop-down arrow or their button: a combo
// box or an edit with a button made just as wide as the arrow, offering its
// list or its tool without showing a value of its own there. At a width
// with no room for a value such a control is read as a button; wider, it
// shows its value as any other.

class QWidget;

namespace zq::ui {

class TControl;

void SetArrowOnly(TControl& Control, bool Value = true);
bool ArrowOnly(const QWidget* Widget);

}  // namespace zq::ui
