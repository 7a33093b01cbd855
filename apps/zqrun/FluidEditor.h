#pragma once
// zqrun --fluid-editor=FILE [--fluid=CAPTION] [--rheology] [--shot=PNG]:
// opens the PVT editor (or with --rheology the rheology editor) on a fluid
// of a fluid database (the first one without --fluid) and writes the
// database back when the window closes with OK and a change (the
// installation's fluids.db into the user's own copy). With --shot
// the window's picture is written instead and nothing is changed.

#include <string>

namespace zq::apps {

// 0 when done; 1 when the file is no fluid database, the fluid is missing
// or the file or picture cannot be written (the reason on standard error).
int FluidEditorCommand(const std::string& FileName, const std::string& Caption, bool Rheology,
                       const std::string& PictureFile);

}  // namespace zq::apps
