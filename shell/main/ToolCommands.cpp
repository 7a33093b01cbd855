#include "shell/main/ToolCommands.h"

#include "base/LocalisedStrings.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/main/MainForm.h"
#include "shell/tools/TextEditor.h"

namespace zq::shell {

TEdit_Main* MainTextEditor = nullptr;

TEdit_Main* OpenTextEditor(TMainForm& Main) {
  if (MainTextEditor) {
    MainTextEditor->Show();
    MainTextEditor->BringToFront();
    return MainTextEditor;
  }
  auto* editor = new TEdit_Main(&Main);
  editor->SetCaption(base::LocalisedStrings(1594));
  // Opened from a modal window (the model editor in the CAD host), it takes
  // input beside that window.
  for (ui::TCustomForm* f : ui::Screen().Forms)
    if (f->Modal() && f != editor) editor->SetPopupParent(f);
  MainTextEditor = editor;
  TdmInputForm* registry = Main.dmInputForm;
  registry->OnAddWindow(editor);
  editor->OnEditorClose = [registry](TObject* Sender) {
    registry->OnDestroyWindow(static_cast<TEdit_Main*>(Sender));
    if (MainTextEditor == Sender) MainTextEditor = nullptr;
  };
  editor->Show();
  return editor;
}

void OpenOptions(TMainForm& Main) { ShowInputOptions(&Main); }

}  // namespace zq::shell
