#pragma once
// Helpers shared by the layer's sources (not for the windows).

#include <QCursor>
#include <QString>
#include <Qt>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/EventConnections.h"

class QMimeData;
class QEvent;

namespace zq::ui {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string S(const QString& s) { return s.toStdString(); }

TShiftState ShiftFromQt(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons);
// Keypad: the key comes from the numeric pad (its plus and minus are the
// virtual keys 107 and 109).
uint16_t VirtualKeyFromQt(int Key, bool Keypad = false);
int QtKeyFromVirtual(uint16_t Key);
// The cursor of the screen's cursor table (an arrow for unknown numbers).
QCursor QtCursor(TCursor C);
// The drag object of a drag that the program started, or null.
TDragObject* CurrentDragObject(const QMimeData* Data);
// The data of a drag that the program starts with Object (the caller owns
// it), and the drag object that such data stands for while the drag runs.
QMimeData* NewDragMimeData(TDragObject* Object);
void SetCurrentDragObject(TDragObject* Object);
// The mouse, double clicks and drags of a widget whose origin lies at
// (DX, DY) in C, handed to C's handlers in C's coordinates. False for any
// other event; Consumed tells whether the widget must not see the event
// (drags and drops).
bool PointerEvent(TControl& C, QEvent* Event, int DX, int DY, bool& Consumed);
// Installs the Qt message, file and modal-form handlers.
void InstallDialogHandlers();

}  // namespace zq::ui
