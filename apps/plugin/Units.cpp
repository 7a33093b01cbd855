#include "apps/plugin/Units.h"

#include <cstdint>
#include <string>

#include "base/ReadUtil.h"
#include "model/elements/DyxInp.h"
#include "shell/ErrorMessages.h"

namespace zq::apps {

// Each unit's start-up runs once when the library is loaded, foundations
// first; shutdown runs in the reverse order when it is unloaded.

void StartupUnits() {
  // Model text: no read errors are shown until the element framework starts.
  base::ReadErrorHook = nullptr;
  // Model element framework: read errors are shown by their code.
  model::InitDyxInp([](int32_t Code, const std::string& Text, bool Flag) {
    shell::ShowErrorByCode(Code, Text, Flag ? 1 : 0);
  });
}

void ShutdownUnits() { model::DoneDyxInp(); }

}  // namespace zq::apps
