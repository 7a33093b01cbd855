#include "views/InpViewHost.h"

namespace zq::views {

namespace {
IInpViewHost* CurrentHost = nullptr;
}

IInpViewHost& NullInpViewHost() {
  static IInpViewHost host;
  return host;
}

IInpViewHost& InpViewHost() { return CurrentHost ? *CurrentHost : NullInpViewHost(); }

void SetInpViewHost(IInpViewHost* Host) { CurrentHost = Host; }

TInpViewModelServices InpViewModelServices;

}  // namespace zq::views
