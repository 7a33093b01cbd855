/*
 * Forwards calls to the installed services and, where one is empty, does nothing or returns a
 * neutral value. The services are looked up on each call, so a new set takes effect at once.
 */
#include "platform/Application.h"

namespace zq::platform {

namespace {
TApplicationServices& Services() {
  static TApplicationServices s;
  return s;
}
TCursor gCursor = crDefault;
}  // namespace

// Replaces the whole set, so a member left empty also drops the service installed before.
void SetApplicationServices(TApplicationServices NewServices) { Services() = std::move(NewServices); }

void ProcessMessages() {
  if (Services().ProcessMessages) Services().ProcessMessages();
}

void SetScreenCursor(TCursor Cursor) {
  gCursor = Cursor;
  if (Services().SetCursor) Services().SetCursor(Cursor);
}

void GetScreenSize(int& Width, int& Height) {
  Width = Height = 0;
  if (Services().GetScreenSize) Services().GetScreenSize(Width, Height);
}

bool PeekKeyPressed() { return Services().PeekKeyPressed && Services().PeekKeyPressed(); }

int PeekKeyCode(bool Remove) { return Services().PeekKeyCode ? Services().PeekKeyCode(Remove) : 0; }

void FlushKeyboardMessages() {
  if (Services().FlushKeyboardMessages) Services().FlushKeyboardMessages();
}

// Without GetCursor the answer is the cursor last passed to SetScreenCursor.
TCursor ScreenCursor() { return Services().GetCursor ? Services().GetCursor() : gCursor; }

}  // namespace zq::platform
