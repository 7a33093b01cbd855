#pragma once
// The main window's text editor and options commands.

namespace zq::shell {

class TMainForm;
class TEdit_Main;

// The text editor of the main window (null while none is open).
extern TEdit_Main* MainTextEditor;
// Tools, Text editor (Ctrl+E): opens the editor (caption text 1594),
// registered in the window list, or brings the open one forward.
TEdit_Main* OpenTextEditor(TMainForm& Main);
// Tools, Options (F10): the options dialog, modally.
void OpenOptions(TMainForm& Main);

}  // namespace zq::shell
