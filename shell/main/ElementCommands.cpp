// The Edit commands of the main window: copying an element of the active
// model to the clipboard or an element file, alone or as a component,
// pasting and reading elements, and the model as a component file.
#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "platform/rtl/Files.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ElementClipboard.h"
#include "shell/main/MainForm.h"

namespace zq::shell {

namespace {

// The cast gives null for an editor of another form class, so the callers need one null test for
// both a missing and an unsuitable editor.
TWizardForm* EditorOfActive(model::TZQCustomObject* Model) {
  return dynamic_cast<TWizardForm*>(TMainModels::EditorOf(Model));
}

}  // namespace

// Runs after BuildMenu and BuildToolBars, because it hangs its items and buttons on miEdit,
// miFile, miSaveAs and ToolBarComponentTool, which those create.
void TMainForm::BuildElementCommands() {
  auto item = [this](const char* Name, const std::string& Caption, const char* Keys, int Tag, ui::TNotifyEvent Click) {
    ui::TMenuItem* i = ui::AddMenuItem(miEdit, Name, Caption, Keys, std::move(Click));
    i->Tag = Tag;
    return i;
  };
  // Clicking Edit itself refreshes its items, so their state is worked out when the menu is used
  // and not on every change of selection.
  miEdit->OnClick = [this](TObject*) { miEditClick(); };
  ui::AddMenuItem(miEdit, "N_Copy", "-", "");
  miCopyToClipboard = item("miCopyToClipboard", "&Copy", "Ctrl+C", ckClipboard,
                           [this](TObject*) { miCopyToClipboardClick(ckClipboard); });
  miCopyToClipboardAsComponent =
      item("miCopyToClipboardAsComponent", "Copy as co&mponent", "", ckClipboardAsComponent,
           [this](TObject*) { miCopyToClipboardClick(ckClipboardAsComponent); });
  miPaste = item("miPaste", "&Paste", "Ctrl+V", 0, [this](TObject*) { miPasteClick(); });
  miCopyToFile = item("miCopyToFile", "Write element to &file...", "", ckFile,
                      [this](TObject*) { miCopyToClipboardClick(ckFile); });
  miSaveAsComponent = item("miSaveAsComponent", "Write element as compo&nent...", "", ckFileAsComponent,
                           [this](TObject*) { miCopyToClipboardClick(ckFileAsComponent); });
  miReadFromFile = item("miReadFromFile", "&Read element from file...", "", 0, [this](TObject*) { miReadFromFileClick(); });
  miSaveObjectAsComponent = ui::AddMenuItem(miFile, "miSaveObjectAsComponent", "Save model as co&mponent...", "",
                                            [this](TObject*) { miSaveObjectAsComponentClick(); });
  // The item is taken out and put back right behind Save as: with miSaveAs at index 6 it goes in
  // at 7 and the items from there on move down by one.
  miFile->Remove(miSaveObjectAsComponent);
  miFile->Insert(miFile->IndexOf(miSaveAs) + 1, miSaveObjectAsComponent);

  auto button = [this](const char* Name, const char* Caption, const char* Hint, int Tag, ui::TNotifyEvent Click) {
    ui::TSpeedButton* b = ToolBarComponentTool->AddButton(Name, Caption, Hint);
    b->Tag = Tag;
    b->OnClick = std::move(Click);
    return b;
  };
  tbtnCopyToClipBoard = button("tbtnCopyToClipBoard", "Copy", "Copy the element", ckClipboard,
                               [this](TObject*) { miCopyToClipboardClick(ckClipboard); });
  tbtnCopyToClipboardAsComponent =
      button("tbtnCopyToClipboardAsComponent", "Copy comp.", "Copy the element as a component", ckClipboardAsComponent,
             [this](TObject*) { miCopyToClipboardClick(ckClipboardAsComponent); });
  tbtnPaste = button("tbtnPaste", "Paste", "Paste", 0, [this](TObject*) { miPasteClick(); });
  tbtnCopyToFile = button("tbtnCopyToFile", "To file", "Write the element to a file", ckFile,
                          [this](TObject*) { miCopyToClipboardClick(ckFile); });
  tbtnSaveAsComponent = button("tbtnSaveAsComponent", "Component", "Write the element as a component", ckFileAsComponent,
                               [this](TObject*) { miCopyToClipboardClick(ckFileAsComponent); });
  tbtnReadFromFile = button("tbtnReadFromFile", "Read", "Read an element from a file", 0,
                            [this](TObject*) { miReadFromFileClick(); });

  // The element dialog gets its file name, filter and extension at each copy from the element
  // concerned; the component dialog below has a fixed filter and is set up here once.
  DlgSaveElement = new ui::TSaveDialog(this);
  DlgSaveElement->SetName("DlgSaveElement");
  DlgSaveElement->Title = "Записать элемент";
  dlgOpenElement = new ui::TOpenDialog(this);
  dlgOpenElement->SetName("dlgOpenElement");
  dlgOpenElement->Title = "Прочитать элемент";
  SaveObjectAsComponentDialog = new ui::TSaveDialog(this);
  SaveObjectAsComponentDialog->SetName("SaveObjectAsComponentDialog");
  SaveObjectAsComponentDialog->Title = "Сохранить объект как компоненту";
  SaveObjectAsComponentDialog->Filter = base::GetFileFilter("zqd", 0);
  SaveObjectAsComponentDialog->DefaultExt = "zqd";
  // Has to come after the six buttons are made, since it sets the state of each of them.
  SetEnabledCopyButtons();
}

// Routes the copy command of the editor's element list into miCopyToClipboardClick, with the Tag
// of the matching button as the kind: 1 for a file, 0 for the clipboard. The stored function holds
// this window's pointer, so the window has to outlive its use.
void TMainForm::ConnectCopyCommands(TZQWizardForm* Editor) {
  if (!Editor || !Editor->ExplorerForm) return;
  Editor->ExplorerForm->OnMainCopyCommand = [this](bool ToFile) {
    miCopyToClipboardClick(ToFile ? tbtnCopyToFile->Tag : tbtnCopyToClipBoard->Tag);
  };
}

void TMainForm::miEditClick() {
  TWizardForm* editor = EditorOfActive(ActiveProject());
  if (!ActiveProject() || !editor) {
    for (ui::TMenuItem* i :
         {miCopyToFile, miCopyToClipboard, miSaveAsComponent, miReadFromFile, miPaste, miCopyToClipboardAsComponent})
      i->SetEnabled(false);
    return;
  }
  // May be null when nothing is there to copy; CanCopyAsComponent below gets that null too and has
  // to accept it.
  model::TBasicElement* e = editor->ElementToCopy();
  miCopyToFile->SetEnabled(e != nullptr);
  miCopyToClipboard->SetEnabled(e != nullptr);
  miReadFromFile->SetEnabled(true);
  // With false as its last argument DirectComponentAppend serves as a question, and a result above
  // 0 enables Paste; miPasteClick passes true to carry it out.
  miPaste->SetEnabled(editor->DirectComponentAppend(false, "", "", false) > 0);
  miSaveAsComponent->SetEnabled(CanCopyAsComponent(e));
  // Takes over the state just set, so that both component commands agree and the test runs once.
  miCopyToClipboardAsComponent->SetEnabled(miSaveAsComponent->Enabled());
  SetEnabledCopyButtons();
}

// Applies the rules of miEditClick to the tool buttons. Unlike menu items these are visible all
// the time, so it is also called after each copy.
void TMainForm::SetEnabledCopyButtons() {
  TWizardForm* editor = EditorOfActive(ActiveProject());
  if (!editor) {
    for (ui::TSpeedButton* b : {tbtnCopyToClipBoard, tbtnCopyToFile, tbtnSaveAsComponent, tbtnCopyToClipboardAsComponent,
                                tbtnPaste, tbtnReadFromFile})
      b->SetEnabled(false);
    return;
  }
  model::TBasicElement* e = editor->ElementToCopy();
  tbtnCopyToFile->SetEnabled(e != nullptr);
  tbtnCopyToClipBoard->SetEnabled(e != nullptr);
  tbtnReadFromFile->SetEnabled(true);
  tbtnPaste->SetEnabled(editor->DirectComponentAppend(false, "", "", false) > 0);
  tbtnSaveAsComponent->SetEnabled(CanCopyAsComponent(e));
  tbtnCopyToClipboardAsComponent->SetEnabled(tbtnSaveAsComponent->Enabled());
}

// Serves all four copy kinds: Tag decides between clipboard and file and, separately, whether the
// text includes the graphic objects.
void TMainForm::miCopyToClipboardClick(int Tag) {
  TWizardForm* editor = EditorOfActive(ActiveProject());
  model::TBasicElement* e = editor ? editor->ElementToCopy() : nullptr;
  if (!e) return;
  // The destructor refreshes the buttons on every way out from here on: after a clipboard copy, a
  // cancelled dialog, a written file or an exception.
  struct TRefresh {
    TMainForm* Main;
    ~TRefresh() { Main->SetEnabledCopyButtons(); }
  } refresh{this};
  // The text is made before the dialog opens, so the file gets the element as it was when the
  // command was given.
  const std::string text = ElementCopyText(*ActiveProject(), *e, CopiesAsComponent(Tag));
  if (CopiesToClipboard(Tag)) {
    ui::Clipboard().SetAsText(text);
    return;
  }
  const std::string ext = e->ComponentFileExt;
  DlgSaveElement->FileName = ElementFileName(e->Name());
  DlgSaveElement->Filter = base::GetFileFilter(ext, 0);
  DlgSaveElement->DefaultExt = "*." + ext;
  if (!DlgSaveElement->Execute()) return;
  std::string file = DlgSaveElement->FileName;
  // The extension is added by hand when the dialog returned a name without one. With ext "abc",
  // "beam" becomes "beam.abc" while "beam.txt" stays as typed.
  if (!ext.empty() && ExtractFileExt(file).empty()) file += "." + ext;
  // The folder is remembered for the next save only when the file was really written, not after a
  // declined overwrite.
  if (WriteElementFile(file, text)) DlgSaveElement->InitialDir = ExtractFileDir(file);
}

void TMainForm::miPasteClick() {
  if (TWizardForm* editor = EditorOfActive(ActiveProject())) editor->DirectComponentAppend(false, "", "", true);
}

void TMainForm::miReadFromFileClick() {
  TWizardForm* editor = EditorOfActive(ActiveProject());
  // Without an editor the dialog does not open at all, as there would be nothing to read the
  // element into.
  if (!editor || !dlgOpenElement->Execute()) return;
  // The leading true together with the file name makes the file the source, where miPasteClick
  // passes false and empty names.
  editor->DirectComponentAppend(true, dlgOpenElement->FileName, "", true);
}

void TMainForm::miSaveObjectAsComponentClick() {
  model::TZQCustomObject* m = ActiveProject();
  // The model is tested first, so no dialog appears without one, and the component text is made
  // only after the dialog is confirmed.
  if (!m || !SaveObjectAsComponentDialog->Execute()) return;
  WriteElementFile(SaveObjectAsComponentDialog->FileName, ModelComponentText(*m));
}

}  // namespace zq::shell
