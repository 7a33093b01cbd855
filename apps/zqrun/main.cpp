// zqrun: runs model directories unattended and prints a summary per model.
//
//   zqrun [/b] [--method=NAME] [--tol=T] [--end=T] [--step=H] [--rkstep=H]
//         [--fin=FILE] [--noxva] [--double] [--exactjm] MODELDIR...
//
// NAME: park (the default), bdf, abm, rk, gear2 or a method code. The result
// file <model>.xva is written into each model directory. The settings of each
// run are printed before it, and on a terminal a progress line during it;
// the usage text gives the defaults. With --exactjm the implicit methods
// take the model's exact force Jacobians (formed by differences) in place
// of the elements' own. The exit code is 0
// when every model ran to its end, 1 on a run error or a model that cannot
// be opened, 2 on a bad command line.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "cad/CadSketches.h"
#include "graphics/GraphicObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  zq::sim::TBatchOptions options;
  std::string error;
  if (!zq::sim::ParseBatchArguments(args, options, error)) {
    std::cerr << "zqrun: " << error << "\n" << zq::sim::BatchUsage();
    return 2;
  }
  // The progress line only on a terminal.
  options.Progress = ::isatty(STDOUT_FILENO) == 1;
  // The string file of the build or installation tree, for the message texts.
  std::error_code ec;
  const auto exe = std::filesystem::canonical(std::filesystem::path("/proc/self/exe"), ec);
  if (!ec) {
    const auto rsc = exe.parent_path().parent_path() / "libs" / "zq" / "zq.rsc";
    if (std::filesystem::exists(rsc, ec)) zq::base::LoadLocalisedStringsFile(rsc.string());
  }
  // Models read their pictures and CAD gear sketches into their own classes.
  zq::graphics::InstallModelGraphicObjects();
  zq::cad::InstallCadRecordClasses();
  zq::results::InitVariableInfoUnit();
  zq::results::InstallFinishConditionsInRuns();
  zq::sim::InstallModelRunPasses();
  zq::results::InitVariableListUnit();
  return zq::sim::RunModelDirectories(options, std::cout, std::cerr);
}
