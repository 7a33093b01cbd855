/*
 * Edits a library of component lists, with one tab per list and a page that edits the components
 * of the chosen list. The wizard owns the library and lends the page a pointer to one
 * ComponentList at a time through ReplaceData, so the page must be detached before that list or
 * the library goes. Tab i always stands for Lists[i], and additions, deletions and renames touch
 * both. Edits on the page reach the wizard through MarkModified, and the modified flag drives the
 * Save button and the save questions.
 */
#include "shell/files/ComponentWizard.h"

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "expr/ParameterReaders.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/NewControl.h"

namespace zq::shell {

namespace {

using ui::NewControl;

}  // namespace

// ---------------------------------------------------------------- component page

TZQComponentListForm::TZQComponentListForm(ui::TComponent* Owner) : forms::TDataListForm(Owner) {
  SetName("ZQComponentListForm");
  DataClass = TZQComponent::StaticClass();
  StdName = "ruDA";
  Label1 = NewControl<ui::TLabel>(this, PanelForData, "Label1", 8, 8, 60, 16);
  Label1->SetCaption("Подсказка");
  EdHint = NewControl<ui::TEdit>(this, PanelForData, "EdHint", 80, 6, 260, 21);
  EdHint->OnChange = [this](TObject*) { EdHintChange(); };
  Label3 = NewControl<ui::TLabel>(this, PanelForData, "Label3", 8, 36, 60, 16);
  Label3->SetCaption("Файл");
  FilenameEdit = NewControl<ui::TEdit>(this, PanelForData, "FilenameEdit", 80, 34, 260, 21);
  FilenameEdit->SetReadOnly(true);
  Image = NewControl<ui::TImage>(this, PanelForData, "Image", 8, 64, 34, 34);
  Button1 = NewControl<ui::TButton>(this, PanelForData, "Button1", 80, 64, 120, 25);
  Button1->SetCaption("Образ кнопки");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  OpenPictureDialog = new ui::TOpenDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->Filter = "*.bmp|*.bmp";
  chkAutopositioning = NewControl<ui::TCheckBox>(this, PanelForData, "chkAutopositioning", 80, 96, 200, 17);
  chkAutopositioning->SetCaption("Автопозиционирование");
  chkAutopositioning->OnClick = [this](TObject*) { chkAutopositioningClick(); };
  // Deletion is reported through this hook, while additions are reported by the btnAddClick
  // override.
  OnStartDeleting = [this](model::TBasicElement*, bool) { MarkModified(); };
  edName->OnChange = [this](TObject* Sender) {
    // The comparison comes before edNameChange, so it sees the name the component had before that
    // handler runs. Text equal to the name, as when the field is merely filled, leaves the library
    // unmodified.
    if (TZQComponent* c = Component(); c && edName->Text() != c->Name()) MarkModified();
    edNameChange(Sender);
  };
}

void TZQComponentListForm::MarkModified() {
  if (ParentForm) ParentForm->SetModified(true);
}

// Shows one element on the page. fFilling is raised around the whole refill because setting
// controls from code can fire their change handlers, which would otherwise write back to the
// component and mark the library modified.
void TZQComponentListForm::SetCurrentData(model::TBasicElement* Value) {
  fFilling = true;
  forms::TDataListForm::SetCurrentData(Value);
  gbComments->SetVisible(false);
  if (TZQComponent* c = dynamic_cast<TZQComponent*>(Value)) {
    FilenameEdit->SetText(c->ComponentPath);
    EdHint->SetText(c->ButtonHint);
    Image->Picture().Assign(*c->ButtonGlyph);
    Image->PictureChanged();
    // An empty glyph keeps the previous bounds, so the image control never shrinks to zero size.
    if (!c->ButtonGlyph->Empty()) Image->SetBounds(Image->Left(), Image->Top(), c->ButtonGlyph->Width(), c->ButtonGlyph->Height());
    chkAutopositioning->SetChecked(c->AutoPositioning);
  }
  fFilling = false;
}

void TZQComponentListForm::btnAddClick(TObject* Sender) {
  forms::TDataListForm::btnAddClick(Sender);
  MarkModified();
}

void TZQComponentListForm::EdHintChange() {
  // Ignores events raised while SetCurrentData fills the controls or while NewDataInit is set;
  // only later edits go on to the component.
  if (fFilling || NewDataInit) return;
  if (TZQComponent* c = Component(); c && c->ButtonHint != EdHint->Text()) {
    c->ButtonHint = EdHint->Text();
    MarkModified();
  }
}

void TZQComponentListForm::chkAutopositioningClick() {
  if (fFilling || NewDataInit) return;
  if (TZQComponent* c = Component(); c && c->AutoPositioning != chkAutopositioning->Checked()) {
    c->AutoPositioning = chkAutopositioning->Checked();
    MarkModified();
  }
}

void TZQComponentListForm::Button1Click() {
  if (OpenPictureDialog->Execute()) LoadPicture(OpenPictureDialog->FileName);
}

// Replaces the glyph of the current component from a file. With no component, a missing file or a
// failed load it returns before the preview, GlyphModified or the modified mark change.
void TZQComponentListForm::LoadPicture(const std::string& FileName) {
  TZQComponent* c = Component();
  if (!c || !FileExists(FileName)) return;
  if (!c->ButtonGlyph->LoadFromFile(FileName)) return;
  Image->Picture().Assign(*c->ButtonGlyph);
  Image->PictureChanged();
  c->GlyphModified = true;
  // The next picture dialog opens in the folder of the last picture that loaded.
  OpenPictureDialog->InitialDir = ExtractFileDir(FileName);
  MarkModified();
}

// Binds a model text file to the current component and names the component after it. The path is
// stored and the name changed only if a component is current and the file exists and passes
// IsModelTextFile.
void TZQComponentListForm::FilenameEditAfterDialog(const std::string& FileName) {
  FilenameEdit->SetText(FileName);
  TZQComponent* c = Component();
  if (!c || !FileExists(FileName) || !expr::IsModelTextFile(FileName)) return;
  // Only a path that begins with the component folder becomes relative.
  const std::string path = CutFolderPrefix(FileName, AppendPath, false);
  FilenameEdit->SetText(path);
  c->ComponentPath = path;
  ModelFileInitialDir = ExtractFileDir(FileName);
  // Drops both folder and extension: a path ending in valves/ball.txt gives the name ball.
  const std::string name = ChangeFileExt(ExtractFileName(FileName), "");
  MarkModified();
  edName->SetText(name);
  // Sets the name directly as well, so it does not depend on what the edit's change handler does
  // with the text.
  c->SetName(name);
  MatchTabs(true);
}

// ---------------------------------------------------------------- wizard

TComponentWizard::TComponentWizard(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ComponentWizard");
  SetCaption("Мастер компонент");
  SetBounds(0, 0, 520, 420);
  // Lets the form see keys before the focused control does, so Ctrl+S works while an edit has the
  // focus.
  KeyPreview = true;
  ToolPanel = NewControl<ui::TPanel>(this, this, "ToolPanel", 0, 0, 520, 30);
  ToolPanel->SetAlign(ui::alTop);
  auto button = [this](const char* Name, const char* Hint, int Left, std::function<void()> Click) {
    auto* b = NewControl<ui::TSpeedButton>(this, ToolPanel, Name, Left, 2, 26, 26);
    b->SetFlat(true);
    b->SetHint(Hint);
    b->ShowHint = true;
    b->OnClick = [Click = std::move(Click)](TObject*) { Click(); };
    return b;
  };
  btnAdd = button("btnAdd", "Новая закладка", 2, [this] { btnAddClick(); });
  btnDelete = button("btnDelete", "Удалить закладку", 30, [this] { btnDeleteClick(); });
  btnIdensSave = button("btnIdensSave", "Сохранить в файл ", 58, [this] { btnIdensSaveClick(); });
  btnIdensRead = button("btnIdensRead", "Прочитать из файла", 86, [this] { btnIdensReadClick(); });
  btnSaveAs = button("btnSaveAs", "Сохранить как...", 114, [this] { btnSaveAsClick(); });
  edListName = NewControl<ui::TEdit>(this, ToolPanel, "edListName", 146, 4, 520 - 146 - 5, 21);
  edListName->OnChange = [this](TObject*) { edListNameChange(); };
  ToolPanel->OnResize = [this](TObject*) {
    // The edit fills the rest of the panel, less a margin of 5, and never gets narrower than 10.
    // With Left at 146, a panel 300 wide gives 149, while one 150 wide would give -1 and so gets
    // 10.
    edListName->SetWidth(std::max(10, ToolPanel->Width() - edListName->Left() - 5));
  };
  TabControl = NewControl<ui::TTabControl>(this, this, "TabControl", 0, 30, 520, 390);
  TabControl->SetAlign(ui::alClient);
  TabControl->SetMultiLine(true);
  TabControl->OnChange = [this](TObject*) { TabControlChange(); };
  gbParent = NewControl<ui::TGroupBox>(this, TabControl, "gbParent", 4, 4, 500, 340);
  gbParent->SetAlign(ui::alClient);
  gbParent->SetCaption("Компоненты");
  gbParent->Font().SetColor(ui::clRed);
  OpenDialog = new ui::TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->DefaultExt = "zqc";
  OpenDialog->Filter = "Библиотека ZQ компонент (*.zqc)|*.zqc";
  OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };

  ZQComponentListForm = new TZQComponentListForm(this);
  // Only the page's panel is moved into the wizard; the form around it serves as its owner and
  // logic.
  ZQComponentListForm->PanelData->SetParent(gbParent);
  ZQComponentListForm->PanelData->SetAlign(ui::alClient);
  // MarkModified reports to this pointer and does nothing while it is null.
  ZQComponentListForm->ParentForm = this;
  SetModified(false);
  ZQComponentListForm->AppendPath = ComponentModelFolder();
  OpenDialog->InitialDir = IncludeTrailingPathDelimiter(base::DataDirectory) + "components/";
  dName = "ZQComponents";
  SetComponents(std::make_unique<TComponents>(nullptr));
  hFileName.clear();
}

TComponentWizard::~TComponentWizard() {
  // The page lets go of the lists before the library goes.
  ZQComponentListForm->ReplaceData(nullptr);
  if (OnFreed) OnFreed();
}

// Save needs both a change and a known file, so a library that has never had a file can only go
// through Save as. Set hFileName before calling this, since the button state is worked out here
// and nowhere else.
void TComponentWizard::SetModified(bool Value) {
  fModified = Value;
  btnIdensSave->SetEnabled(Value && !hFileName.empty());
}

// Takes ownership of the library and rebuilds the tabs. The page is detached first because the
// assignment to fComponents destroys the old library. The modified flag is left to the caller.
void TComponentWizard::SetComponents(std::unique_ptr<TComponents> Value) {
  ZQComponentListForm->ReplaceData(nullptr);
  TabControl->Tabs().Clear();
  fComponents = std::move(Value);
  if (!fComponents) fComponents = std::make_unique<TComponents>(nullptr);
  // A null or empty library gets one list, so there is a tab to select at index 0.
  if (fComponents->Lists.Count() == 0) {
    auto* l = new TZQComponentList(nullptr);
    l->SetName("ZQComponent");
    fComponents->Lists.Add(l);
  }
  for (TZQComponentList* l : fComponents->Lists) TabControl->Tabs().Add(l->Name());
  TabControl->SetTabIndex(0);
  TabControlChange();
}

// Points the page and the name edit at the list of the current tab. Code that moves the tab index
// calls this itself afterwards, so the refresh does not rely on the control raising OnChange.
void TComponentWizard::TabControlChange() {
  const int i = TabControl->TabIndex();
  if (i < 0 || i >= fComponents->Lists.Count()) {
    ZQComponentListForm->ReplaceData(nullptr);
    edListName->SetText("");
    return;
  }
  ZQComponentListForm->ReplaceData(&fComponents->Lists[i]->ComponentList);
  // This can fire edListNameChange, which finds the text equal to the list's name and returns, so
  // switching tabs does not count as an edit.
  edListName->SetText(fComponents->Lists[i]->Name());
}

void TComponentWizard::btnAddClick() {
  auto* l = new TZQComponentList(nullptr);
  l->SetName("NoName");
  fComponents->Lists.Add(l);
  TabControl->Tabs().Add("NoName");
  // The new list was appended to both Lists and the tabs, so the last tab index is also its list
  // index.
  TabControl->SetTabIndex(TabControl->Tabs().Count() - 1);
  TabControlChange();
  SetModified(true);
}

void TComponentWizard::btnDeleteClick() {
  const int i = TabControl->TabIndex();
  if (TabControl->Tabs().Count() == 0 || i < 0) return;
  if (base::ShowProgramMessage(TextWithName(346, TabControl->Tabs()[i]), base::mtConfirmation,
                               {base::mbYes, base::mbNo}, 0, false) != platform::mrYes)
    return;
  // The page still points into the list about to be removed, so it lets go first.
  ZQComponentListForm->ReplaceData(nullptr);
  fComponents->Lists.Delete(i);
  TabControl->Tabs().Delete(i);
  // Selects the left neighbour: deleting tab 2 selects 1. Deleting tab 0 selects the new tab 0, or
  // -1 if none is left, and TabControlChange then empties the page.
  if (i > 0)
    TabControl->SetTabIndex(i - 1);
  else
    TabControl->SetTabIndex(TabControl->Tabs().Count() > 0 ? 0 : -1);
  TabControlChange();
  SetModified(true);
}

void TComponentWizard::edListNameChange() {
  const int i = TabControl->TabIndex();
  if (TabControl->Tabs().Count() == 0 || i < 0 || i >= fComponents->Lists.Count()) return;
  TZQComponentList* l = fComponents->Lists[i];
  // Stops here when the text was set by TabControlChange rather than typed.
  if (edListName->Text() == l->Name()) return;
  l->SetName(edListName->Text());
  TabControl->Tabs().Put(i, edListName->Text());
  SetModified(true);
}

// Asks about unsaved changes before the library is replaced. An unmodified library passes without
// a question, and Cancel returns false, which tells the caller to stop.
bool TComponentWizard::AskToSave() {
  if (!fModified) return true;
  const int answer = base::ShowProgramMessage(TextWithName(195, dName + ".zqc"), base::mtWarning,
                                              {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
  if (answer == platform::mrCancel) return false;
  if (answer == platform::mrYes) {
    if (hFileName.empty())
      btnSaveAsClick();
    else
      btnIdensSaveClick();
  }
  return true;
}

void TComponentWizard::btnIdensReadClick() {
  // Cancel in the save question stops the read; the shown library stays
  // until a file is chosen.
  if (!AskToSave()) return;
  if (OpenDialog->Execute()) {
    // The file is read into a separate library, so the page keeps working on the old one until
    // SetComponents swaps them.
    auto lib = std::make_unique<TComponents>(nullptr);
    lib->ReadFromFile(OpenDialog->FileName);
    dName = ChangeFileExt(ExtractFileName(OpenDialog->FileName), "");
    hFileName = OpenDialog->FileName;
    SetComponents(std::move(lib));
  }
  SetModified(false);
}

void TComponentWizard::btnIdensSaveClick() {
  if (hFileName.empty()) return;
  fComponents->SaveToFile(hFileName);
  SetModified(false);
}

void TComponentWizard::btnSaveAsClick() {
  std::string dir = IncludeTrailingPathDelimiter(base::DataDirectory) + "components";
  std::string name = dName;
  // The chosen folder and name are used from dir and name after the dialog; if it is cancelled,
  // the file name and the modified flag stay as they were.
  if (!base::SelectFileToSave(dir, name, "*.zqc", 0, OpenDialog->Filter)) return;
  hFileName = IncludeTrailingPathDelimiter(dir) + name;
  fComponents->SaveToFile(hFileName);
  // Keeps the name without its extension, since the save questions append .zqc: pumps.zqc is held
  // as pumps.
  dName = ChangeFileExt(ExtractFileName(name), "");
  SetModified(false);
}

void TComponentWizard::FormKeyDown(uint16_t& Key, ui::TShiftState Shift) {
  // The button's enabled state doubles as the test for a change and a known file, so the shortcut
  // follows the same rule as the button.
  if ((Key == 'S' || Key == 's') && Shift.Contains(ui::ssCtrl) && btnIdensSave->Enabled()) btnIdensSaveClick();
}

void TComponentWizard::FormClose(ui::TCloseAction& Action) {
  // Closing frees the form by default, which runs the destructor and so OnFreed.
  Action = ui::caFree;
  if (fModified) {
    const int answer = base::ShowProgramMessage(TextWithName(195, dName + ".zqc"), base::mtWarning,
                                                {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
    if (answer == platform::mrCancel) {
      // Cancel keeps the window open with its changes intact.
      Action = ui::caNone;
      return;
    }
    if (answer == platform::mrYes) {
      if (hFileName.empty())
        btnSaveAsClick();
      else
        btnIdensSaveClick();
    }
  }
}

}  // namespace zq::shell
