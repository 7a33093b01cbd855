// The registry a test of the library's start-up gives it: the library folder
// of the build tree (with the shipped string file) in the machine's values and
// a working directory below $HOME in the user's, so that the start-up finds
// its texts and has nothing to report.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Startup.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"

namespace zq::apps::testing {

// Writes both values and returns the working directory.
inline std::string PrepareLibraryRegistry() {
  platform::TRegistry machine;
  machine.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(machine.OpenKey(base::EditionKey, true));
  machine.WriteString("ZQLumenPath", ZQ_LIBRARY_DIR);
  platform::TRegistry user;
  user.SetRootKey(platform::HKEY_CURRENT_USER);
  EXPECT_TRUE(user.OpenKey(base::EditionKey, true));
  const std::string work = std::string(std::getenv("HOME")) + "/work";
  ForceDirectories(work);
  user.WriteString("WorkingDirectory", work);
  return work;
}

}  // namespace zq::apps::testing
