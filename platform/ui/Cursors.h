#pragma once
// Shapes of the screen's cursor table beyond those of Controls.h: no
// pointer at all, and the two splitter shapes.

#include "platform/ui/Controls.h"

namespace zq::ui {

constexpr TCursor crNone = TCursor(-1), crHSplit = TCursor(-14), crVSplit = TCursor(-15);

}  // namespace zq::ui

namespace zq::ui {

// Forgets the picture registered with TScreen::SetCursorImage for Number (a
// number known only by its picture is then unknown again).
void RemoveCursorImage(TCursor Number);

// The cursor that BeginDrag shows while Object is dragged over a control
// that takes it (crDefault, the screen's own drag cursor, again forgets it).
// A number of the cursor table with a picture (the program's own or one
// registered with TScreen::SetCursorImage) keeps its hot spot.
void SetDragCursor(const TDragObject* Object, TCursor Cursor);
TCursor DragCursor(const TDragObject* Object);

}  // namespace zq::ui
