#pragma once
// Long work that asks whether a key waits (a run, a replay: "press a key to
// stop") opens a THeldInputScope for its time: inside it the queue routines
// of the application (PeekKeyPressed, PeekKeyCode, FlushKeyboardMessages in
// Application.h) look into the input that waits for the windows without
// delivering it; ProcessMessages delivers what they kept except the keys
// and keeps the keys that arrive meanwhile, so that the work finds every
// key pressed during it; what is left is delivered when the scope closes.
// A pause of such work, which waits for the user's input (typing
// included), opens a TReleasedInputScope for its time: nothing is held
// inside it. The windowing layer installs the services; without them the
// scopes do nothing and no key ever waits.

#include <functional>

namespace zq::platform {

struct THeldInputServices {
  std::function<void()> BeginHeldInput;
  std::function<void()> EndHeldInput;
  std::function<void()> SuspendHeldInput;
  std::function<void()> ResumeHeldInput;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("BeginHeldInput", BeginHeldInput);
    Visit("EndHeldInput", EndHeldInput);
    Visit("SuspendHeldInput", SuspendHeldInput);
    Visit("ResumeHeldInput", ResumeHeldInput);
  }
};

// Installs the services (empty ones: the scopes do nothing).
void SetHeldInputServices(THeldInputServices Services);
THeldInputServices& HeldInputServices();

class THeldInputScope {
 public:
  THeldInputScope();
  ~THeldInputScope();
  THeldInputScope(const THeldInputScope&) = delete;
  THeldInputScope& operator=(const THeldInputScope&) = delete;

 private:
  // The services that opened it close it (they may change meanwhile).
  std::function<void()> fEnd;
};

class TReleasedInputScope {
 public:
  TReleasedInputScope();
  ~TReleasedInputScope();
  TReleasedInputScope(const TReleasedInputScope&) = delete;
  TReleasedInputScope& operator=(const TReleasedInputScope&) = delete;

 private:
  std::function<void()> fEnd;
};

}  // namespace zq::platform
