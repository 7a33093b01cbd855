#pragma once
// What the element editor forms ask of the input program through their
// hooks: the new-identifier window of the editor that edits a model, the
// number of a mesh vertex picked in a 3D view, and the surface normals the
// cam form picks in the editors' 3D views.

namespace zq::shell {

void InstallEditorFormHooks();
void RemoveEditorFormHooks();

}  // namespace zq::shell
