/*
 * Plays a drag synchronously by sending Qt enter and drop events straight to the control's widget,
 * with the drag object set as current throughout.
 */
#include "platform/ui/testing/DragAndDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <memory>

#include "platform/ui/Internal.h"

namespace zq::ui::testing {

bool DragAndDrop(TControl& Target, TDragObject& Object, int X, int Y) {
  std::unique_ptr<QMimeData> data(NewDragMimeData(&Object));
  SetCurrentDragObject(&Object);
  QDragEnterEvent enter(QPoint(X, Y), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target.Widget(), &enter);
  const bool accepted = enter.isAccepted();
  // A refused enter gets no drop, but the current drag object is cleared either way.
  if (accepted) {
    QDropEvent drop(QPointF(X, Y), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target.Widget(), &drop);
  }
  SetCurrentDragObject(nullptr);
  return accepted;
}

}  // namespace zq::ui::testing
