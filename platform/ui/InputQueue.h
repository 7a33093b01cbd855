#pragma once
// Input held back during long work. While a THeldInput scope is open, key
// presses and releases, mouse moves, left-button presses and wheel turns
// that reach the application are kept in a queue of ours instead of being
// delivered; the routines below look into that queue and purge it without
// delivering anything; what is left is delivered in order when the last
// scope closes (also when it closes by an exception). With no scope open
// nothing is held and nothing waits.

#include <cstdint>

namespace zq::ui {

class TControl;

class THeldInput {
 public:
  THeldInput();
  ~THeldInput();
  THeldInput(const THeldInput&) = delete;
  THeldInput& operator=(const THeldInput&) = delete;
};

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
