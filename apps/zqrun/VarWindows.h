#pragma once
// zqrun --varlist and --wizard: the variable list window on a list file, and
// the variable wizard on a model with a list window to drag its variables to.

#include <string>

namespace zq::apps {

// The list window on a ".var" or ".tgr" file until it closes. 0, or 1
// without a display or file.
int ShowVariableListFile(const std::string& FileName);
// The model of ModelDir (read, never written), the variable wizard on it and
// an empty list window, until both close. 0, or 1 without a display or when
// the model cannot be read.
int ShowVariableWizardOnModel(const std::string& ModelDir);

}  // namespace zq::apps
