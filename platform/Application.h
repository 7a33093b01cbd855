#pragma once
// Services of the application object that the logic layers call without
// knowing the windowing layer: processing pending window messages and the
// screen cursor. The windowing layer installs the real ones; without it they
// do nothing.

#include <functional>

namespace zq::platform {

enum TCursor : int { crDefault = 0, crHourGlass = -11, crArrow = -2 };

struct TApplicationServices {
  std::function<void()> ProcessMessages;
  std::function<void(TCursor)> SetCursor;
  std::function<TCursor()> GetCursor;
  // The screen's size in pixels.
  std::function<void(int& Width, int& Height)> GetScreenSize;
  // The held-input queue (nothing waits without a windowing layer).
  std::function<bool()> PeekKeyPressed;
  std::function<int(bool Remove)> PeekKeyCode;
  std::function<void()> FlushKeyboardMessages;
};

// Installs the services (empty members keep the do-nothing ones).
void SetApplicationServices(TApplicationServices Services);

void ProcessMessages();
void SetScreenCursor(TCursor Cursor);
TCursor ScreenCursor();
// The screen's width and height in pixels; 0, 0 without a windowing layer.
void GetScreenSize(int& Width, int& Height);
// Whether a key press (other than Shift and Ctrl) waits in the held input;
// the virtual key of the first waiting key message (0: none), removed when
// Remove; removing every waiting key press.
bool PeekKeyPressed();
int PeekKeyCode(bool Remove);
void FlushKeyboardMessages();

}  // namespace zq::platform
