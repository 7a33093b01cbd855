/*
 * Builds Qt mouse and wheel events by hand, sends them straight to the control's own widget and
 * processes pending events before returning. Nothing is remembered between calls: the buttons and
 * keys held come from the Shift of each call, so a drag must pass its button again with every
 * move.
 */
#include "platform/ui/testing/MouseInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace zq::ui::testing {

namespace {

Qt::MouseButton QtButton(TMouseButton B) {
  switch (B) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    // Any value but mbRight and mbMiddle counts as the left button.
    default: return Qt::LeftButton;
  }
}

Qt::MouseButtons QtButtons(TShiftState S) {
  Qt::MouseButtons b;
  if (S.Contains(ssLeft)) b |= Qt::LeftButton;
  if (S.Contains(ssRight)) b |= Qt::RightButton;
  if (S.Contains(ssMiddle)) b |= Qt::MiddleButton;
  return b;
}

Qt::KeyboardModifiers QtKeys(TShiftState S) {
  Qt::KeyboardModifiers m;
  if (S.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (S.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (S.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

void Send(TControl& Control, QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Buttons,
          TShiftState Shift, int X, int Y) {
  QWidget* w = Control.Widget();
  const QPointF local(X, Y);
  QMouseEvent e(Type, local, w->mapToGlobal(local), Button, Buttons, QtKeys(Shift));
  QApplication::sendEvent(w, &e);
  QApplication::processEvents();
}

}  // namespace

void MousePress(TControl& Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Qt's button state for a press includes the button going down, so mbLeft with an empty Shift
  // still gives LeftButton.
  Send(Control, QEvent::MouseButtonPress, QtButton(Button), QtButtons(Shift) | QtButton(Button), Shift, X, Y);
}

void MouseMoveTo(TControl& Control, TShiftState Shift, int X, int Y) {
  Send(Control, QEvent::MouseMove, Qt::NoButton, QtButtons(Shift), Shift, X, Y);
}

void MouseRelease(TControl& Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A release reports only the buttons still held: ssLeft and ssRight with mbLeft leave
  // RightButton.
  Send(Control, QEvent::MouseButtonRelease, QtButton(Button), QtButtons(Shift) & ~QtButton(Button), Shift, X, Y);
}

void MouseWheel(TControl& Control, int Delta, TShiftState Shift, int X, int Y) {
  QWidget* w = Control.Widget();
  const QPointF local(X, Y);
  // The turn goes into the vertical angle delta, in eighths of a degree (120 is 15 degrees); the
  // pixel delta stays null.
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, Delta), QtButtons(Shift), QtKeys(Shift),
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  QApplication::processEvents();
}

}  // namespace zq::ui::testing
