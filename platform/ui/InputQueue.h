#pragma once
// Input looked at during long work without being delivered. While a
// THeldInput scope is open, the queue routines below gather the key
// presses and releases, mouse moves, left-button presses and wheel turns
// that wait for the application and keep them in a queue of ours: they look
// into it and purge it without delivering anything. The processing of the
// application's messages (TApplication::ProcessMessages) during the work
// delivers what was kept, except the keys, and keeps the keys that arrive
// meanwhile: a key pressed during the work always reaches the work's look.
// Inside a TReleasedInput scope (a pause that takes the user's input)
// nothing is kept and the processing delivers everything. When the last
// THeldInput scope closes (also by an exception) what is left is delivered,
// in order. Modal windows' own loops are not touched. With no scope open
// nothing is held and nothing waits.

#include <cstdint>
#include <functional>

namespace zq::ui {

class TControl;

class THeldInput {
 public:
  THeldInput();
  ~THeldInput();
  THeldInput(const THeldInput&) = delete;
  THeldInput& operator=(const THeldInput&) = delete;
};

class TReleasedInput {
 public:
  TReleasedInput();
  ~TReleasedInput();
  TReleasedInput(const TReleasedInput&) = delete;
  TReleasedInput& operator=(const TReleasedInput&) = delete;
};

// The scopes as pairs of calls (the application services' hooks of the
// logic layers): every Begin is matched by one End, every Suspend by one
// Resume.
void BeginHeldInput();
void EndHeldInput();
void SuspendHeldInput();
void ResumeHeldInput();
// Whether input is held now (a THeldInput scope is open, no TReleasedInput).
bool HoldingInput();
// Delivers everything kept, in order.
void DeliverHeldInput();
// Runs Process, the processing of the application's messages, as described
// above.
void ProcessHoldingKeys(const std::function<void()>& Process);

// Whether a key press other than Shift and Ctrl waits; Shift and Ctrl
// presses set their flags (their repeats are dropped), releases are dropped
// and clear their flags; an empty queue clears both flags.
bool PeekKeyPressed();
// The virtual key of the first waiting key message (press or release),
// removed when Remove; letters as lower case unless the Shift flag is set;
// 0 (both flags cleared) when none waits.
int PeekKeyCode(bool Remove);
void FlushKeyboardMessages();
void FlushMouseMoveMessages();
void FlushMouseDownMessages();
void FlushMouseWheelMessages();
// The Shift and Ctrl flags as last seen in the queue.
bool QueueShiftFlag();
bool QueueCtrlFlag();
// The number of held events (for tests).
int HeldInputCount();
// Whether the mouse cursor lies on the control's screen rectangle, edges
// included.
bool MouseInPaintBox(const TControl* PaintBox);

}  // namespace zq::ui
