#pragma once
// Subsystems bound to the equations libraries built for the tests: the
// double pendulum library of sim/tests/eqlibs in its variants, each in the
// folder ZQ_EQLIB_DIR/<variant>. The fixture collects the messages and the
// log, resets the probe the libraries write and restores the run-wide
// values it changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/eqlibs/Probe.h"

namespace zq::sim::testing {

inline std::string EquationLibraryFolder(const std::string& Variant) {
  return std::string(ZQ_EQLIB_DIR) + "/" + Variant;
}

struct TShownMessage {
  std::string Text;
  platform::TMsgDlgType Type;
  platform::TDialogKind Kind;
};

class TEquationsLibraryFixture {
 public:
  TEquationsLibraryFixture() {
    EXPECT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fPrevious = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back({r.Text, r.Type, r.Kind});
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    fOldLog = std::move(base::MessageLog);
    base::MessageLog = std::make_unique<TStringList>();
    zq_eqlib_probe_reset();
    ModelVersion = 90;
    ExternalTask = false;
    SimulationModelName = "pendulum";
    SimSubsystems.assign(1, nullptr);
  }
  ~TEquationsLibraryFixture() {
    SimSubsystems.clear();
    InputJointPoint = nullptr;
    SimulationModelName.clear();
    ExternalTask = false;
    ModelVersion = 90;
    base::MessageLog = std::move(fOldLog);
    platform::SetMessageHandler(fPrevious);
    base::FreeLocalisedStrings();
  }
  TEquationsLibraryFixture(const TEquationsLibraryFixture&) = delete;
  TEquationsLibraryFixture& operator=(const TEquationsLibraryFixture&) = delete;

  // A main model whose equations library is that of Variant (a folder name
  // under ZQ_EQLIB_DIR, or any other folder name).
  model::TZQMBSObject& MainModel(const std::string& Variant, bool Symbolic = true) {
    auto m = std::make_unique<model::TZQMBSObject>();
    m->fPath = ZQ_EQLIB_DIR;
    m->SetName(Variant);
    m->EquationSymbolic = Symbolic;
    Models.push_back(std::move(m));
    return *Models.back();
  }
  // A sub-model of Main taken from the model ParentName, with its own
  // simulation subsystem.
  model::TMBSSubsystem& SubModel(model::TZQMBSObject& Main, const std::string& ParentName) {
    auto m = std::make_unique<model::TMBSSubsystem>();
    m->fPath = ZQ_EQLIB_DIR;
    m->ParentName = ParentName;
    Main.AddSubsystem(ParentName, m.get(), model::ssMBSExternal);
    auto* raw = m.get();
    SubModels.push_back(std::move(m));
    return *raw;
  }
  // A subsystem of Input with the given generation method and language,
  // registered under the next global number.
  TSimSubsystem& Subsystem(model::TZQMBSObject& Input, int Method = 2, int Language = 0) {
    auto ss = std::make_unique<TSimSubsystem>(&Input);
    ss->lGenerationMethod = Method;
    ss->EquationLanguage = Language;
    ss->ssIndex = int(SimSubsystems.size());
    SimSubsystems.push_back(ss.get());
    Subsystems.push_back(std::move(ss));
    return *Subsystems.back();
  }
  // Frees the subsystems, last first, as the model does.
  void FreeSubsystems() {
    while (!Subsystems.empty()) Subsystems.pop_back();
    SimSubsystems.assign(1, nullptr);
  }
  // Whether the log holds a line with Text.
  bool Logged(const std::string& Text) const {
    for (int i = 0; i < base::MessageLog->Count(); ++i)
      if ((*base::MessageLog)[i].find(Text) != std::string::npos) return true;
    return false;
  }

  std::vector<TShownMessage> Messages;
  std::vector<std::unique_ptr<model::TZQMBSObject>> Models;
  std::vector<std::unique_ptr<model::TMBSSubsystem>> SubModels;  // freed before their main models
  std::vector<std::unique_ptr<TSimSubsystem>> Subsystems;        // freed first

 private:
  platform::TMessageHandler fPrevious;
  std::unique_ptr<TStringList> fOldLog;
};

}  // namespace zq::sim::testing
