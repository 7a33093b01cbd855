// Once per benchmark program: the program's strings, an unattended message
// sink (every question answered OK) and the run passes, as a batch run has
// them.
#pragma once

#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "sim/integration/driver/ModelRun.h"

namespace zq::bench {

inline void PrepareBatchRunUnit() {
  static bool done = false;
  if (done) return;
  done = true;
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  platform::SetMessageHandler([](const platform::TMessageRequest&) {
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  sim::InstallModelRunPasses();
}

}  // namespace zq::bench
