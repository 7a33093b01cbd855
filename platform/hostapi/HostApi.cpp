/*
 * Picks the host interface anew at each call: the replacement if one is set, else the interface
 * found in the process, else the null host, so a caller gets a reference in each case.
 */
#include "platform/hostapi/HostApi.h"

#include <cstdio>

#include "platform/DynLib.h"
#include "platform/rtl/Encoding.h"

namespace zq::platform {

namespace {
class TNullHost : public IHostApi {
 public:
  IHostDocument3D* ksGetActive3dDocument() override { return nullptr; }
  void Message(const char* AnsiText) override {
    std::fprintf(stderr, "%s\n", AnsiToUtf8(AnsiText ? AnsiText : "").c_str());
  }
  uintptr_t GetHWindow() override { return 0; }
  int ksOpenHelpFile(const char*, int, int) override { return 0; }
  int OpenDocument(const char*, int) override { return 0; }
  int GetAttrKeysInfo(uintptr_t, int&, int&, int&, int&, double&) override { return 0; }
  int ksGetAttrType(double, const char*, std::string&) override { return 0; }
  int ResultNULL() override { return 0; }
};

IHostApi* gOverride = nullptr;
}  // namespace

IHostApi& HostApi() {
  if (gOverride) return *gOverride;
  // The result is kept even when it is null, so a host function that appears after the first
  // lookup is not found later.
  static IHostApi* found = [] {
    auto proc = reinterpret_cast<THostApiProc>(ProcessSymbol(HostApiSymbol));
    return proc ? proc() : nullptr;
  }();
  if (found) return *found;
  static TNullHost null;
  return null;
}

void SetHostApi(IHostApi* Api) { gOverride = Api; }

}  // namespace zq::platform
