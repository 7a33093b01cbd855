#pragma once
// What window tests use: pictures of windows as PNG files under the build
// tree, and input as a person gives it (clicks, keys, typing).

#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/ui/Controls.h"

namespace zq::ui {
class TCustomForm;
}

namespace zq::ui::testing {

// The folder of the pictures: $ZQ_UI_SHOTS_DIR, else "ui_shots" in the
// current folder (the test's build folder).
std::string ShotsDirectory();
// Renders the control (a form with a drawn title bar showing its caption)
// into <ShotsDirectory>/<Name>.png and returns the path ("" on failure).
std::string RenderToPng(TControl& Control, const std::string& Name);

// Shows the control's form and makes it the active window.
void ShowAndActivate(TControl& Control);
// A left click in the middle of the control (or at X, Y of it).
void MouseClick(TControl& Control);
void MouseClick(TControl& Control, int X, int Y);
// A key pressed and released on the widget that has the focus (the
// control's, after focusing it).
void PressKey(TWinControl& Control, uint16_t Key, TShiftState Shift = {});
// Types the text into the focused widget of the control, key by key.
void TypeText(TWinControl& Control, const std::string& Text);
// Moves the focus to the control as a person's Tab or click would.
void FocusControl(TWinControl& Control);
// Processes pending events.
void Settle();

// A person's drag of a dockable form by its title strip: the press (on the
// strip, near its left end), moves to screen points with the button held,
// and the release. The form must show its title strip.
class TTitleDrag {
 public:
  explicit TTitleDrag(TCustomForm& Form);
  void MoveTo(TPoint Screen);
  void ReleaseAt(TPoint Screen);
  // Press, moves in Steps steps to Screen, release there.
  static void Drag(TCustomForm& Form, TPoint Screen, int Steps = 4);

 private:
  QPointer<QWidget> fTitle;
  TPoint fLast;
};

}  // namespace zq::ui::testing
