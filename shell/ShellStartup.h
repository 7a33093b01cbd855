#pragma once
// Start-up of the input program's shell: the program kind, the model the
// expression functions see, and host command 3.

#include <string>

namespace zq::model {
class TZQMBSObject;
}

namespace zq::shell {

// The folder of the shipped sample models: <library folder>/Модели.
std::string SampleModelsFolder();

// Host command 3: asks for a model file (starting in the sample folder),
// reads it and shows its editor; returns when the editor closes. No
// exception leaves it.
void ReadModelCommand();

void InstallShell();
void RemoveShell();

}  // namespace zq::shell
