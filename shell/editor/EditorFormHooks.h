#pragma once
// What the element editor forms ask of the input program through their
// hooks: the new-identifier window of the editor that edits a model, and
// the number of a mesh vertex picked in a 3D view.

namespace zq::shell {

void InstallEditorFormHooks();
void RemoveEditorFormHooks();

}  // namespace zq::shell
