#pragma once
// The hourglass cursor for the life of a long editor operation.

#include "platform/Application.h"

namespace zq::shell {

struct THourglassCursor {
  platform::TCursor Old;
  THourglassCursor() : Old(platform::ScreenCursor()) { platform::SetScreenCursor(platform::crHourGlass); }
  ~THourglassCursor() { platform::SetScreenCursor(Old); }
  THourglassCursor(const THourglassCursor&) = delete;
  THourglassCursor& operator=(const THourglassCursor&) = delete;
};

}  // namespace zq::shell
