/*
 * Keeps one handler for the whole process in a function-local static, built at first use, and
 * forwards each request to it without any locking.
 */
#include "platform/FileDialogs.h"

namespace zq::platform {

namespace {
TFileDialogHandler& Handler() {
  static TFileDialogHandler h;
  return h;
}
}  // namespace

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler NewHandler) {
  TFileDialogHandler old = std::move(Handler());
  Handler() = std::move(NewHandler);
  return old;
}

TFileDialogAnswer ShowFileDialogRequest(const TFileDialogRequest& Request) {
  if (Handler()) return Handler()(Request);
  return {};
}

}  // namespace zq::platform
