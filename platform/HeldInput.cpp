/*
 * Each scope calls one hook on construction and copies its partner into fEnd, so the destructor
 * needs no second look at the shared services.
 */
#include "platform/HeldInput.h"

namespace zq::platform {

THeldInputServices& HeldInputServices() {
  static THeldInputServices s;
  return s;
}

void SetHeldInputServices(THeldInputServices Services) { HeldInputServices() = std::move(Services); }

THeldInputScope::THeldInputScope() {
  THeldInputServices& s = HeldInputServices();
  // Both hooks must be present, so a begin never runs without its end.
  if (s.BeginHeldInput && s.EndHeldInput) {
    s.BeginHeldInput();
    fEnd = s.EndHeldInput;
  }
}

THeldInputScope::~THeldInputScope() {
  if (fEnd) fEnd();
}

TReleasedInputScope::TReleasedInputScope() {
  THeldInputServices& s = HeldInputServices();
  if (s.SuspendHeldInput && s.ResumeHeldInput) {
    s.SuspendHeldInput();
    fEnd = s.ResumeHeldInput;
  }
}

TReleasedInputScope::~TReleasedInputScope() {
  if (fEnd) fEnd();
}

}  // namespace zq::platform
