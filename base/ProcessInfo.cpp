/*
 * Tracks a single open table in a static pointer, which the window clears through the callback
 * given to the factory.
 */
#include "base/ProcessInfo.h"

namespace zq::base {

TProcessInfo SavedProcessInfo;
std::function<void()> ContinueAfterPause;

namespace {
TProcessInfoTableFactory& Factory() {
  static TProcessInfoTableFactory f;
  return f;
}
IProcessInfoTable*& Current() {
  static IProcessInfoTable* t = nullptr;
  return t;
}
}  // namespace

void SetProcessInfoTableFactory(TProcessInfoTableFactory NewFactory) { Factory() = std::move(NewFactory); }

IProcessInfoTable* ProcessInfoTable() { return Current(); }

IProcessInfoTable* OpenProcessInfoTable() {
  // Without a factory and an open table, Current() is null, so this one return covers both cases.
  if (Current() || !Factory()) return Current();
  IProcessInfoTable* made = nullptr;
  made = Factory()([] { Current() = nullptr; });
  Current() = made;
  return made;
}

}  // namespace zq::base
