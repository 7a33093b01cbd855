#pragma once
// The set-up of the window tests over a model: the string file, the
// model's pictures, the run passes and the animation windows' unit, and a
// folder of the test's own (with a copy of a sample's folder).

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "sim/integration/driver/ModelRun.h"
#include "views/AnimationWindow.h"

namespace zq::simshell::testing {

// The set-up, and an empty folder of the test's own for its models.
inline std::filesystem::path FolderForWindows(const std::string& Tag) {
  namespace fs = std::filesystem;
  base::LoadLocalisedStringsFile((fs::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
  views::InitAnimationWindowsUnit();
  const fs::path root = fs::temp_directory_path() / ("zq-" + Tag + "-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// The folder that holds the copy (Root / Sample is the model folder).
inline std::filesystem::path CopySampleForWindows(const char* Sample, const std::string& Tag) {
  namespace fs = std::filesystem;
  const fs::path root = FolderForWindows(Tag);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample, root / Sample);
  return root;
}

}  // namespace zq::simshell::testing
