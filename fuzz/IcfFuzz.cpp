// Arbitrary bytes as a configuration text of a run, read into an open model
// (the crank-slider with a spring and a damper of the simulation shell's
// tests, with a point-curve contact and a 3D contact of two pair settings
// behind the contact interface), then written again. The reading never
// fails outside its messages, leaves every run setting within the ranges
// the reading keeps, and what it leaves is written and read again.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicObject.h"
#include "linan/LASolverState.h"
#include "platform/Dialogs.h"
#include "results/VariableInfo.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

class TContacts : public simshell::IIcfContacts {
 public:
  int PointCurveCount() const override { return 1; }
  std::string PointCurveName(int) const override { return "Cam"; }
  double PointCurvePInitial(int) const override { return P; }
  int PointCurveConstraintType(int) const override { return Type; }
  int FindPointCurve(const std::string& Name) const override { return Name == "Cam" ? 0 : -1; }
  void SetPointCurvePInitial(int, double p) override { P = std::fmin(std::fmax(p, 0.0), 1.0); }
  void SetPointCurveConstraintType(int, int t) override { Type = t; }
  double P = 0.5;
  int Type = 0;
};

TContacts Contacts;
// The 3D contact of the runs: three primitive sets, pairs set by hand.
sim::polyhedral::T3DClippingForces* Engine = nullptr;
fs::path Dir;

void Fail(const char* What) {
  fprintf(stderr, "icf_fuzz: %s\n", What);
  abort();
}
#define Check(Condition) \
  if (!(Condition)) Fail(#Condition)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetMessageHandler([](const platform::TMessageRequest&) { return platform::TMessageAnswer{platform::mrOk}; });
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  graphics::InstallModelGraphicObjects();
  results::InitVariableInfoUnit();
  sim::InstallModelRunPasses();
  Dir = fs::temp_directory_path() / ("zq-icf-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "simshell" / "tests" / "data" / "CrankSliderSpring", Dir / "CrankSliderSpring");
  std::string error;
  if (!sim::BatchRunHooks.OpenModel((Dir / "CrankSliderSpring").string(), error)) abort();
  // The model goes before the program-wide lists it refers to.
  std::atexit([] {
    sim::polyhedral::Global3DContactForces = nullptr;
    delete Engine;
    sim::BatchRunHooks.FreeModel();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  });
  sim::ProcessorCount = 4;
  sim::polyhedral::InitContactPools();
  Engine = new sim::polyhedral::T3DClippingForces();
  for (int i = 0; i < 3; ++i) Engine->AddPrimitiveSet(new sim::polyhedral::TCustomContactPrimitives(nullptr));
  Engine->IncidenceMatrixMode = sim::polyhedral::imManualSettings;
  sim::polyhedral::Global3DContactForces = Engine;
  simshell::IcfContacts = &Contacts;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A configuration text with every key is a few kilobytes.
  if (Size > 1 << 16) return 0;
  const std::string file = (Dir / "fuzz.icf").string();
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  simshell::ReadIcfFile(file, false, false, simshell::icfAll);
  // The ranges the reading keeps.
  Check(std::isfinite(sim::Tout) && sim::Tout > 0);
  Check(std::isfinite(sim::OutputStep) && sim::OutputStep > 0 && sim::OutputStep <= sim::Tout);
  Check(std::isfinite(sim::ErrorTolerance) && sim::ErrorTolerance > 0);
  Check(sim::NThreads >= 1 && sim::NThreads <= sim::ProcessorCount);
  Check(sim::TreeList->Get(0)->KeepDecompositionCount >= 1);
  Check(sim::SolverSettings.parkstartdiscr >= 1);
  Check(sim::SolverSettings.parkminiter <= sim::SolverSettings.parkmaxiter);
  Check(sim::SolverSettings.itermult >= 1e-5 && sim::SolverSettings.itermult <= 1);
  Check(linan::WorkRelaxationFactor >= 0.01 && linan::WorkRelaxationFactor <= 1);
  Check(linan::WorkNIter >= 1);
  // What was read is written, and reads again to the same text.
  const std::string text = simshell::IcfText(file, simshell::icfAll);
  simshell::WriteIcfFile(file, simshell::icfAll);
  simshell::ReadIcfFile(file, false, false, simshell::icfAll);
  Check(simshell::IcfText(file, simshell::icfAll) == text);
  return 0;
}
