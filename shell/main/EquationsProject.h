#pragma once
// The equations project of a model with symbolic equations: the side files
// the development environment of its language needs, the start of that
// environment on the project, and the check that the chosen compiler
// exists.

#include <functional>
#include <string>
#include <vector>

#include "model/elements/InputOptions.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::shell {

// The file name stem of the equations project and library.
inline constexpr const char* EquationsTaskName = "ZqTask64";

// Writes "<F>/Pascal/ZqTask64.dof" and ".dsk" (INI files, CR LF lines, a
// blank line between sections) for the model folder F with the model's
// identifier; WorkDir is the working folder, LibDir the library folder.
// Raises EInOutError when a file cannot be written.
void WriteDelphiProjectFiles(const std::string& F, const std::string& Identifier, const std::string& WorkDir,
                             const std::string& LibDir);
// Copies the C project files missing in "<F>/C/" from "<LibDir>/com/";
// raises EInOutError when a source cannot be read or a copy written.
void CopyCProjectFiles(const std::string& F, const std::string& LibDir);
// The development environment's program for the language (0 Pascal, 1 C),
// empty when none is found.
std::string DelphiCExePath(int Language, const model::TInputOptions& Options);
// The project file the environment opens.
std::string EquationProjectFileName(const std::string& F, int Language);
// Starts Program with the argument vector Args in Folder without waiting;
// false when it cannot start. Tests replace it.
extern std::function<bool(const std::string& Program, const std::vector<std::string>& Args,
                          const std::string& Folder)>
    StartProgram;
// Opens the equations project of the model (message 20405 when the
// environment cannot start).
void OpenEquationsProject(model::TZQMBSObject& Model, const model::TInputOptions& Options);
// The compiler of the model's language exists; otherwise message 634 offers
// the options dialog until the user declines (false) or one is found.
bool CompilerFound(const model::TZQMBSObject& Model);

}  // namespace zq::shell
