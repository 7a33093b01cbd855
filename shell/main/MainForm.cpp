/*
 * Builds the main window with its menu and tool bars, keeps its settings in the registry and hosts
 * the model editors. The constructor makes the menu and bars before it reads the stored settings
 * and places; the destructor writes them back. Editors are reported to TdmInputForm when they open
 * and go, and it passes its list on to the window combo box and the window list form. The active
 * model decides which commands are enabled, which ActiveProjectChanged sets together. A model from
 * CAD runs in a modal editor that borrows the tool bars until it closes.
 */
#include "shell/main/MainForm.h"

#include "shell/editor/ObjParamForm.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "shell/files/InpOptionsForm.h"

#include "model/ui/IdentifierForm.h"
#include "shell/editor/IdentifierDock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "model/elements/InputOptions.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ControlBarPlaces.h"
#include "platform/rtl/Strings.h"
#include "shell/editor/ZQWizardForm.h"
#include "base/ui/WindowListForm.h"
#include "shell/files/OpenForm.h"
#include "shell/main/ToolCommands.h"
#include "shell/tools/CoordTransfForm.h"
#include "shell/tools/TextEditor.h"

namespace zq::shell {

// Set by the constructor and cleared by the destructor, provided it still points to that window.
TMainForm* MainForm = nullptr;
// Made by the first ZQOpenObject and kept for later calls, so the tree it has read can be shown
// again. Its owner is the TdmInputForm that made it.
TOpenForm* OpenForm = nullptr;
// Lets the CAD entry use an editor of its own; when it is unset or returns null, OpenFromCad makes
// a plain TZQWizardForm.
std::function<TZQWizardForm*(TMainForm& Main)> CadWizardFactory;
const char* const MainUserKey = "Software\\Kinemorph Lumen\\14";
const char* const SupportAddress = "support@kinemorph.example";
const char* const BugReportSubject = "Kinemorph 9 Bug Report";

namespace {
// Starts the desktop's opener on the address without waiting for it; the
// intermediate child is reaped at once, so no process is left behind.
void StartMailProgram(const std::string& Url) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::fork() == 0) {
      ::execlp("xdg-open", "xdg-open", Url.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
}
}  // namespace

// A variable so that the opener can be replaced; ApplicationEventsException tests it for being
// empty before the call.
std::function<void(const std::string&)> OpenMailProgram = StartMailProgram;

namespace {
const std::string RecentModelsKey = std::string(MainUserKey) + "\\VURIVInputProjects";

// A list of paths stored one value per entry, "0", "1", ... in order.
std::vector<std::string> ReadNumberedList(const std::string& Key) {
  std::vector<std::string> list;
  platform::TRegistry reg;
  if (!reg.KeyExists(Key) || !reg.OpenKeyReadOnly(Key)) return list;
  // Reading ends at the first missing number: with "0", "1" and "3" stored the list has two
  // entries.
  for (int i = 0; reg.ValueExists(std::to_string(i)); ++i) list.push_back(reg.ReadString(std::to_string(i)));
  return list;
}

void WriteNumberedList(const std::string& Key, const std::vector<std::string>& List) {
  platform::TRegistry reg;
  // The old key goes first, otherwise a shorter list would leave old entries behind: three paths
  // written over five would read back as five.
  reg.DeleteKey(Key);
  if (!reg.OpenKey(Key, true)) return;
  for (size_t i = 0; i < List.size(); ++i) reg.WriteString(std::to_string(i), List[i]);
}

// A list of paths stored as value names (the data is the position), as the
// model editor's options store theirs.
std::vector<std::string> ReadNamedList(const std::string& Key) {
  std::vector<std::string> list;
  platform::TRegistry reg;
  if (!reg.KeyExists(Key) || !reg.OpenKeyReadOnly(Key)) return list;
  TStringList names;
  reg.GetValueNames(names);
  // The stored positions are not read; the list has the order in which GetValueNames gives the
  // names.
  for (int i = 0; i < names.Count(); ++i) list.push_back(names[i]);
  return list;
}

void WriteNamedList(const std::string& Key, const std::vector<std::string>& List) {
  platform::TRegistry reg;
  reg.DeleteKey(Key);
  if (!reg.OpenKey(Key, true)) return;
  // The path is the value's name, so a path listed twice ends up as one value with the later
  // position.
  for (size_t i = 0; i < List.size(); ++i) reg.WriteString(List[i], std::to_string(i));
}
}  // namespace

// ---------------------------------------------------------------- window registry

void TdmInputForm::OnAddWindow(ui::TCustomForm* Window) {
  // A window is listed once: null and repeated notices end here without touching the displays.
  if (!Window || std::find(WindowList.begin(), WindowList.end(), Window) != WindowList.end()) return;
  WindowList.push_back(Window);
  if (!Main) return;
  Main->SetWindowList(WindowList);
  if (Main->WindowListForm) Main->WindowListForm->SetWindowList(WindowList);
}

void TdmInputForm::OnDestroyWindow(ui::TCustomForm* Window) {
  // The entry is removed before the displays are told, so they do not ask a window that is going
  // for its caption. An unknown window leaves the list as it is.
  WindowList.erase(std::remove(WindowList.begin(), WindowList.end(), Window), WindowList.end());
  // Main is null once the main window's destructor has detached itself; the list is still kept up
  // to date then.
  if (!Main) return;
  Main->SetWindowList(WindowList);
  if (Main->WindowListForm) Main->WindowListForm->SetWindowList(WindowList);
}

void TdmInputForm::OnRenameWindow(ui::TCustomForm* Window) {
  if (!Main) return;
  // The item of that window takes its new caption.
  Main->SetWindowList(WindowList);
  if (Main->WindowListForm) Main->WindowListForm->RefreshCaptions();
  (void)Window;
}

void TdmInputForm::IdentifiersChanged() {
  model::TZQCustomObject* m = Main ? Main->ActiveProject() : nullptr;
  if (!m) return;
  // The model is refreshed and marked modified before the editor is told, so the editor shows
  // values that already follow the new identifiers.
  m->Refresh(true);
  m->SetModified(true);
  if (IModelEditor* editor = TMainModels::EditorOf(m)) {
    editor->IdentifiersChanged();
    editor->ObjectDataModified(true);
  }
}

// Dir goes in as the folder to start from and comes out as the folder in the dialog's path field,
// also when the dialog was cancelled. Callers have to go by the result before they use it.
bool TdmInputForm::ZQOpenObject(std::string& Dir, const std::string& DataFile) {
  std::vector<std::string> folders;
  for (int i = 0; i < ModelFolderPaths.Count(); ++i) folders.push_back(ModelFolderPaths[i]);
  if (OpenForm) {
    OpenForm->SetShowProtectedModels(ShowProtectedFiles);
    OpenForm->SetDirPaths(folders);
    // The tree is cleared and read again only for another folder or file, compared without regard
    // to case; otherwise the user finds it as it was left.
    if (AnsiLowerCase(OpenForm->CurrentDir()) != AnsiLowerCase(Dir) ||
        AnsiLowerCase(OpenForm->SearchFile) != AnsiLowerCase(DataFile)) {
      OpenForm->tvObjects->Clear();
      OpenForm->SearchFile = DataFile;
      OpenForm->SetCurrentDir(Dir);
    }
    OpenForm->ShowModal();
  } else {
    OpenForm = new TOpenForm(this);
    OpenForm->SetShowProtectedModels(ShowProtectedFiles);
    OpenForm->SetDirPaths(folders);
    OpenForm->ceProjectPath->SetButtonWidth(0);
    OpenForm->SearchFile = DataFile;
    OpenForm->SetCurrentDir(Dir);
    OpenForm->ShowModal();
  }
  const bool chosen = OpenForm->ModalResult() == platform::mrOk;
  Dir = ExcludeTrailingPathDelimiter(OpenForm->ceProjectPath->Text());
  if (!Dir.empty() && model::InputOptions) {
    std::string folder = ExtractFileDir(Dir);
    // The parent folder is remembered, not the model's own: "/m/arm" gives "/m". When no parent is
    // left the root stands in for it.
    if (folder.empty()) folder = PathDelim;
    model::InputOptions->LastInpObjectPathes = folder;
  }
  return chosen;
}

TdmInputForm::~TdmInputForm() {
  // An owned form is freed along with this object, so the global pointer must not keep its
  // address.
  if (OpenForm && OpenForm->Owner() == this) OpenForm = nullptr;
}

// The window combo box's design width.
constexpr int WindowListWidth = 180;

// Keeps a stored place from putting a bar far below the others. With a bar height of 30 a stored
// top of 60 stays, while 75 is more than two rows and becomes 30.
int RestoredToolBarTop(int StoredTop, int BarHeight) { return StoredTop > 2 * BarHeight ? BarHeight : StoredTop; }

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("MainForm");
  SetCaption(base::LocalisedStrings(565));
  MainForm = this;
  // The order matters: the later builders add to the menus and bars made by these two, for example
  // BuildElementCommands to miEdit and ToolBarComponentTool.
  BuildMenu();
  BuildToolBars();
  BuildUndoCommands();
  BuildModelCheckCommands();
  BuildToolAndHelpCommands();
  BuildElementCommands();
  BuildComponentBar();
  BuildDrillingMenu();
  // Default places, once every bar holds its buttons: one row, bars side by
  // side.
  {
    int left = 0;
    // Bars follow one another with a gap of 2: widths of 100 and 60 put the first three at 0, 102
    // and 164.
    for (ui::TToolBar* b : tbList) {
      b->SetLeft(left);
      b->SetTop(0);
      left += b->Width() + 2;
    }
    ControlBarMain->AdjustHeight();
    if (const int height = ControlBarMain->FlowBars(ControlBarMain->ClientWidth()); height > 0)
      ControlBarMain->SetHeight(height);
  }
  dmInputForm = new TdmInputForm(this);
  dmInputForm->SetName("dmInputForm");
  // Without this link the window registry would keep its list but update neither the combo box nor
  // the window list form.
  dmInputForm->Main = this;
  {
    // The flag is true as long as this window exists; the destructor sets it back to false.
    platform::TRegistry reg;
    if (reg.OpenKey(MainUserKey, true)) reg.WriteBool("InpRun", true);
  }
  base::ProgramMode = 1;
  ui::Application().Title = base::LocalisedStrings(565);
  {
    std::error_code ec;
    // The error code overload is used so that a missing file, the normal case, or one that cannot
    // be removed does not throw out of the constructor.
    std::filesystem::remove(base::DataDirectory + "/bugreport/stackinfo.txt", ec);
  }
  if (!base::ApplyDefaultSettings()) Terminated = true;
  // Has to run before RebuildRecentMenu, which shows the list of recent models read here.
  LoadSettings();
  for (int k = 0; k < int(Components.size()); ++k) ReadLibraries(k);
  HelpFile = base::LibraryDirectory + "/help/ZQ_help.chm";
  RebuildRecentMenu();
  PathName = base::LibraryDirectory;
  // Comes after the default places were set, because a bar without a stored place keeps its
  // default.
  RestoreToolBars();
  SetActiveProject(nullptr);
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  OnActivate = [this](TObject*) { FormActivate(); };
  SetOnDropFiles([this](TObject*, const std::vector<std::string>& Paths) { DropFiles(Paths); });
  // Every exception that reaches the application comes to this window.
  fOldExceptionHandler = std::exchange(ui::Application().OnException,
                                       [this](const std::exception& E) { ApplicationEventsException(E); });
}

TMainForm::~TMainForm() {
  MarkDestroying();
  // The installed handler holds this window's pointer, so the former one is put back before
  // anything is taken apart.
  ui::Application().OnException = std::move(fOldExceptionHandler);
  // The window list goes first: its notice must not reach a window that is
  // no longer there.
  if (WindowListForm) {
    WindowListForm->OnWindowDestroy = nullptr;
    delete WindowListForm;
    WindowListForm = nullptr;
  }
  ComponentLibraryHooks = {};
  // The object page's equations-type notice reached this window only.
  TMBSObjParamForm::EquationsTypeChanged = nullptr;
  // These windows may outlive this one; without their notice they can no longer call back into it.
  if (CompListForm) CompListForm->OnFreed = nullptr;
  if (ComponentWizard) ComponentWizard->OnFreed = nullptr;
  DragCancel();
  // Settings and bar places are written while the lists and the bars still exist.
  SaveSettings();
  SaveToolBars();
  {
    platform::TRegistry reg;
    if (reg.OpenKey(MainUserKey, true)) reg.WriteBool("InpRun", false);
  }
  // The data module is owned by this window and goes after this body has run; window notices that
  // reach it until then must not use the main window.
  dmInputForm->Main = nullptr;
  // The tool windows this window owns go with it.
  if (MainTextEditor && MainTextEditor->Owner() == this) MainTextEditor = nullptr;
  // Only a window owned here is about to be freed; one with another owner stays valid and keeps
  // its pointer.
  if (MainCoordTransfForm && MainCoordTransfForm->Owner() == this) MainCoordTransfForm = nullptr;
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildMenu() {
  MainMenu = new ui::TMainMenu(this);
  MainMenu->SetName("MainMenu");
  // Click may be left out: such an item is made with its name, caption and shortcut but without a
  // handler.
  auto item = [](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, const char* Keys,
                 ui::TNotifyEvent Click = {}) { return ui::AddMenuItem(Parent, Name, Caption, Keys, std::move(Click)); };
  ui::TMenuItem* root = MainMenu->Items();
  miFile = item(root, "miFile", "&File", "");
  miNewMBSObject = item(miFile, "miNewMBSObject", "&New model", "Ctrl+N", [this](TObject*) { NewSimple(); });
  miOpenMBSObject = item(miFile, "miOpenMBSObject", "&Open...", "Ctrl+O", [this](TObject*) { OpenZQDClick(); });
  miOpenZUV = item(miFile, "miOpenZUV", "Open &CAD text...", "", [this](TObject*) { miOpenZUVClick(); });
  miOpenModelFolder =
      item(miFile, "miOpenModelFolder", "Open model &folder...", "", [this](TObject*) { miOpenModelFolderClick(); });
  miReopen = item(miFile, "miReopen", "&Reopen", "");
  miSave = item(miFile, "miSave", "&Save", "Ctrl+S", [this](TObject*) { Save(); });
  miSaveAs = item(miFile, "miSaveAs", "Save &as...", "", [this](TObject*) { SaveAs(); });
  // Tests for an active model itself, so the command does nothing when it is called without one.
  miCloseObject = item(miFile, "miCloseObject", "&Close model", "", [this](TObject*) {
    if (ActiveProject()) CloseProject(ActiveProject(), true, true);
  });
  miCloseObject->SetVisible(false);
  miExit = item(miFile, "miExit", "E&xit", "Alt+X", [this](TObject*) { Close(); });
  miEdit = item(root, "miEdit", "&Edit", "");
  miUnDo = item(miEdit, "miUnDo", "&Undo", "Ctrl+Z");
  miReDo = item(miEdit, "miReDo", "&Redo", "Ctrl+Shift+Z");
  miView = item(root, "miView", "&View", "");
  miExplorer = item(miView, "miExplorer", "&Element list", "F11", [this](TObject*) { miExplorerClick(); });
  miInspector = item(miView, "miInspector", "&Inspector", "F12", [this](TObject*) { miInspectorClick(); });
  miIdentifiers = item(miView, "miIdentifiers", "I&dentifiers", "Alt+I", [this](TObject*) { miIdentifiersClick(); });
  miTools = item(root, "miTools", "&Tools", "");
  miCheckData = item(miTools, "miCheckData", "&Check data", "F7");
  miToInput = item(miTools, "miToInput", "Back to &input", "F2");
  miModeling = item(miTools, "miModeling", "&Modelling", "Ctrl+M");
  miTextEditor = item(miTools, "miTextEditor", "&Text editor", "Ctrl+E", [this](TObject*) { OpenTextEditor(*this); });
  miCoordTransf = item(miTools, "miCoordTransf", "Coordinate &transformation", "Alt+T",
                       [this](TObject*) { OpenCoordTransform(*this); });
  miOptions = item(miTools, "miOptions", "&Options...", "F10", [this](TObject*) { OpenOptions(*this); });
  miWindow = item(root, "miWindow", "&Window", "");
  miWindowList = item(miWindow, "miWindowList", "Window &list", "Alt+0", [this](TObject*) { miWindowListClick(); });
  miHelp = item(root, "miHelp", "&Help", "");
  // The menu is attached after it has been filled. Later builders still add to it through the item
  // pointers kept in the members.
  SetMenu(MainMenu);
}

void TMainForm::BuildToolBars() {
  ControlBarMain = new ui::TControlBar(this);
  ControlBarMain->SetName("ControlBarMain");
  ControlBarMain->SetParent(this);
  ControlBarMain->SetAlign(ui::alTop);
  auto bar = [this](const char* Name) {
    auto* b = new ui::TToolBar(this);
    b->SetName(Name);
    // The order in tbList is the order in which the constructor lines the bars up from left to
    // right, and also that in which places are stored and restored.
    tbList.push_back(b);
    return b;
  };
  ToolBarOpenSave = bar("ToolBarOpenSave");
  ToolBarWindows = bar("ToolBarWindows");
  ToolBarTools = bar("ToolBarTools");
  ToolBarProcesses = bar("ToolBarProcesses");
  ToolBarLinearAnalysis = bar("ToolBarLinearAnalysis");
  ToolBarSimulationProcess = bar("ToolBarSimulationProcess");
  ToolBarComponentTool = bar("ToolBarComponentTool");
  ToolBarComponents = bar("ToolBarComponents");
  tbtnNewSimple = ToolBarOpenSave->AddButton("tbtnNewSimple", "New", "New model");
  tbtnNewSimple->OnClick = [this](TObject*) { NewSimple(); };
  tbtnOpenMBS = ToolBarOpenSave->AddButton("tbtnOpenMBS", "Open", "Open a model");
  tbtnOpenMBS->OnClick = [this](TObject*) { OpenZQDClick(); };
  tbtnSave = ToolBarOpenSave->AddButton("tbtnSave", "Save", "Save the model");
  tbtnSave->OnClick = [this](TObject*) { Save(); };
  tbtnSaveAs = ToolBarOpenSave->AddButton("tbtnSaveAs", "Save as", "Save the model as");
  tbtnSaveAs->OnClick = [this](TObject*) { SaveAs(); };
  cbWindowList = new ui::TComboBox(this);
  cbWindowList->SetName("cbWindowList");
  cbWindowList->SetWidth(WindowListWidth);
  cbWindowList->OnChange = [this](TObject*) { cbWindowListChange(); };
  ToolBarWindows->AddControl(cbWindowList);
  tbtnVerify = ToolBarTools->AddButton("tbtnVerify", "Check", "Check the model");
  tbtnUnDo = ToolBarTools->AddButton("tbtnUnDo", "Undo");
  tbtnReDo = ToolBarTools->AddButton("tbtnReDo", "Redo");
  tbtnCompList = ToolBarTools->AddButton("tbtnCompList", "Components", "Список компонент");
  tbtnCompWizard = ToolBarTools->AddButton("tbtnCompWizard", "Wizard", "Мастер компонент");
  tbtnEquations = ToolBarProcesses->AddButton("tbtnEquations", "Equations");
  tbtnCompile = ToolBarProcesses->AddButton("tbtnCompile", "Compile");
  tbtnLinearAnalysis = ToolBarLinearAnalysis->AddButton("tbtnLinearAnalysis", "Linear", "Режим линейного анализа");
  tbtnRun = ToolBarSimulationProcess->AddButton("tbtnRun", "Run", "Запустить моделирование");
  tbtnGrWindow = ToolBarSimulationProcess->AddButton("tbtnGrWindow", "Graph", "Открыть графическое окно");
  tbtnAWindow = ToolBarSimulationProcess->AddButton("tbtnAWindow", "3D", "Открыть анимациое окно");
  tbtnToInputMode = ToolBarSimulationProcess->AddButton("tbtnToInputMode", "Input");
  for (ui::TToolBar* b : tbList) ControlBarMain->AddBar(b);
  ToolBarComponentTool->SetVisible(false);
  // The bars keep to the window's width: a row that does not fit flows on
  // into the next (not while the editor hosts them).
  ControlBarMain->OnResize = [this](TObject*) {
    if (ControlBarMain->Parent() != this) return;
    const int height = ControlBarMain->FlowBars(ControlBarMain->ClientWidth());
    // The height is set only when it differs; setting it on each call could bring on the next
    // resize and so go round in circles.
    if (height > 0 && height != ControlBarMain->Height()) ControlBarMain->SetHeight(height);
  };
  // No model is open yet, so there is nothing to compile, undo or redo.
  tbtnEquations->SetEnabled(false);
  tbtnCompile->SetEnabled(false);
  tbtnUnDo->SetEnabled(false);
  tbtnReDo->SetEnabled(false);
  miUnDo->SetEnabled(false);
  miReDo->SetEnabled(false);
}

void TMainForm::LoadSettings() {
  RecentModels = ReadNumberedList(RecentModelsKey + "\\VURIVInputProjects");
  // Options that are already loaded are kept, including changes not yet stored.
  if (!model::InputOptions) {
    model::InputOptions = std::make_unique<model::TInputOptions>();
    model::InputOptions->LoadFromRegistry();
  }
  // A name that is already set goes before the last model. Otherwise the first recent entry is
  // taken out of the list: from a, b, c the model a is loaded and b, c remain for the menu.
  if (model::InputOptions->OpenLastObject && !RecentModels.empty() && Load_Object_Name.empty()) {
    Load_Object_Name = RecentModels.front();
    RecentModels.erase(RecentModels.begin());
  }
  model::SubsystemLibraryPaths = ReadNamedList(std::string(MainUserKey) + "\\SSLibraries");
  if (!model::SubsystemSearchPaths) model::SubsystemSearchPaths = std::make_unique<TStringList>();
  // The list object is shared and may have been filled before; without this the stored paths would
  // be added a second time.
  model::SubsystemSearchPaths->Clear();
  for (const std::string& p : ReadNamedList(std::string(MainUserKey) + "\\SearchPath"))
    model::SubsystemSearchPaths->Add(p);
}

void TMainForm::SaveSettings() {
  // Must use the same key and the same numbered form as LoadSettings, or the recent models would
  // not be found at the next start.
  WriteNumberedList(RecentModelsKey + "\\VURIVInputProjects", RecentModels);
  try {
    WriteNamedList(std::string(MainUserKey) + "\\SSLibraries", model::SubsystemLibraryPaths);
  } catch (...) {
    // The libraries stay as they were stored; the other settings still go.
  }
}

void TMainForm::RestoreToolBars() {
  platform::TRegistry reg;
  for (ui::TToolBar* b : tbList) {
    // One registry object serves all bars, so the key of the previous bar is closed before the
    // next is opened.
    reg.CloseKey();
    const std::string key = std::string(MainUserKey) + "\\ToolBars\\ZQCAD\\" + b->Name();
    // A bar that was not stored before keeps the place the constructor gave it.
    if (!reg.KeyExists(key) || !reg.OpenKeyReadOnly(key)) continue;
    // The bar's present height is used for the limit, so a top stored with other bar heights is
    // judged by today's rows.
    if (reg.ValueExists("Top")) b->SetTop(RestoredToolBarTop(reg.ReadInteger("Top"), b->Height()));
    if (reg.ValueExists("Left")) b->SetLeft(reg.ReadInteger("Left"));
  }
  // The component bar stays right of the other visible bars.
  int right = 0, left = 0, top = 0;
  for (ui::TToolBar* b : tbList)
    if (b != ToolBarComponents && b->Visible()) {
      ui::WantedBarPlace(*b, left, top);
      // Ends up as the right edge of the furthest visible bar, by the places wanted and not by
      // those the bars have flowed to.
      right = std::max(right, left + b->Width());
    }
  ui::WantedBarPlace(*ToolBarComponents, left, top);
  // The bar moves only when it would start left of that edge, and then keeps the row it wanted:
  // with an edge at 400 a left of 250 becomes 400, while 450 stays.
  if (left < right) {
    ToolBarComponents->SetLeft(right);
    ToolBarComponents->SetTop(top);
  }
  // Stored places that leave rows empty or overlap are packed; the width
  // the bars get once shown makes them flow (FlowBars on a resize).
  if (const int height = ControlBarMain->FlowBars(0); height > 0) ControlBarMain->SetHeight(height);
}

void TMainForm::SaveToolBars() {
  platform::TRegistry reg;
  for (ui::TToolBar* b : tbList) {
    reg.CloseKey();
    // A key that cannot be opened costs the place of this one bar; the others are still written.
    if (!reg.OpenKey(std::string(MainUserKey) + "\\ToolBars\\ZQCAD\\" + b->Name(), true)) continue;
    // The places wanted, not those a narrow window made the bars flow to.
    int left = 0, top = 0;
    ui::WantedBarPlace(*b, left, top);
    reg.WriteBool("Visible", b->Visible());
    reg.WriteInteger("Left", left);
    reg.WriteInteger("Top", top);
  }
}

// ---------------------------------------------------------------- active model

void TMainForm::ActiveProjectChanged() {
  const bool active = ActiveProject() != nullptr;
  for (ui::TMenuItem* i :
       {miSave, miSaveAs, miCloseObject, miCheckData, miExplorer, miInspector, miEdit, miElementFile, miButtonGO})
    i->SetEnabled(active);
  tbtnSaveAs->SetEnabled(active);
  tbtnVerify->SetEnabled(active);
  auto* mbs = ActiveMBSProject();
  // Modelling needs more than an active model: it must be a TZQMBSObject and the main object, so a
  // subsystem does not offer it.
  miModeling->SetEnabled(mbs && mbs->IsMainObject);
  // Save follows the model's modified state; SaveStateChanged and MainModelDataModified keep it up
  // to date afterwards.
  tbtnSave->SetEnabled(active && ActiveProject()->Modified());
  RefreshUnDoButtons();
  RebuildRecentMenu();
  // The editor's copy of the menu follows.
  if (fCadWizard) fCadWizard->HostMainWindow(*MainMenu, nullptr);
  if (WindowListForm && ActiveProject())
    WindowListForm->SetActiveForm(dynamic_cast<ui::TCustomForm*>(ActiveProject()->GetWizardForm()));
  SetEquationsType();
  RefreshCloseSubsystemWindow();
  SetzqotCurrent(ActiveMBSProject() ? zqotMBS : zqotNone);
}

void TMainForm::MainModelDataModified(bool Value) {
  tbtnSave->SetEnabled(Value);
  RefreshUnDoButtons();
}

void TMainForm::miOpenModelFolderClick() {
  // The active model is dealt with first; when SaveWithRequest returns false nothing is opened.
  if (ActiveProject() && !SaveWithRequest()) return;
  std::string dir = PathName.empty() ? base::GetWorkingDirectory() : PathName;
  // On success dir has been replaced by the chosen folder, which is what gets opened.
  if (!dmInputForm->ZQOpenObject(dir, ModelFolderFileName)) return;
  OpenZQDModelFile(dir);
}

void TMainForm::RebuildRecentMenu() {
  // Items are reused, never freed: an item may be the one being clicked.
  for (size_t i = 0; i < RecentModels.size(); ++i) {
    if (int(i) >= miReopen->Count())
      miReopen->AddItem("", [this, i](TObject*) {
        // The handler holds the position and not the path, so a reused item opens what the list
        // has there now. The test covers a list that has become shorter since the item was made.
        if (i < RecentModels.size()) MRUManagerClick(RecentModels[i]);
      });
    miReopen->Items(int(i))->SetCaption(RecentModels[i]);
    miReopen->Items(int(i))->SetVisible(true);
  }
  // Surplus items are hidden: after five models have become three, items 3 and 4 stay in the menu
  // unseen until they are needed again.
  for (int i = int(RecentModels.size()); i < miReopen->Count(); ++i) miReopen->Items(i)->SetVisible(false);
  miReopen->SetEnabled(!RecentModels.empty());
}

// Makes and connects an editor but neither registers nor shows it; EditorOpened does that. The
// model passed in is not used here.
TObject* TMainForm::CreateEditor(model::TZQMBSObject*) {
  auto* wizard = new TZQWizardForm(this);
  wizard->Models = this;
  ConnectCopyCommands(wizard);
  wizard->OnRefreshShowItems = [this] { RefreshShowItems(); };
  wizard->OnUndoKey = [this](bool Undo) {
    if (Undo)
      tbtnUnDoClick(tbtnUnDo);
    else
      tbtnReDoClick(tbtnReDo);
  };
  // Without a control bar the editor gets a copy of the menu while the tool bars stay in the main
  // window; OpenFromCad passes the bars as well.
  wizard->HostMainWindow(*MainMenu, nullptr);
  return wizard;
}

void TMainForm::EditorOpened(TObject* Editor) {
  auto* wizard = dynamic_cast<TZQWizardForm*>(Editor);
  if (!wizard) return;
  // The editor is marked ready and registered before its dock is filled and it is shown, so the
  // window list already has it when it appears.
  wizard->FormReady = true;
  dmInputForm->OnAddWindow(wizard);
  wizard->FillDockL();
  wizard->Show();
}

namespace {
TWizardForm* ActiveEditorOf(model::TZQCustomObject* Model) {
  // Null without a model, without an editor or with one of another class; the View commands below
  // rely on this single test.
  return Model ? dynamic_cast<TWizardForm*>(Model->GetWizardForm()) : nullptr;
}
}  // namespace

void TMainForm::miExplorerClick() {
  TWizardForm* w = ActiveEditorOf(ActiveProject());
  if (!w) return;
  // Both calls are needed: the first shows the list itself, the second has the editor show the
  // place that holds it.
  w->ExplorerForm->SetVisible(true);
  w->SetVisible(w->ExplorerForm);
}

void TMainForm::miInspectorClick() {
  TWizardForm* w = ActiveEditorOf(ActiveProject());
  if (!w) return;
  // The docked inspector's panel takes its width before the inspector shows
  // in it again.
  if (!w->InspectorForm->Floating()) w->SetVisible(w->InspectorForm);
  w->InspectorForm->SetVisible(true);
  RefreshShowItems();
}

void TMainForm::miIdentifiersClick() {
  TWizardForm* w = ActiveEditorOf(ActiveProject());
  model::TIdentifierForm* ident = w ? EditorIdentifierWindow(*w) : nullptr;
  if (!ident) return;
  w->SetVisible(ident);
  RefreshShowItems();
}

// Sets the check marks from what is really visible, so it has to be called after each change.
// Without an editor all three are cleared. For the identifiers the panel around the window counts,
// not the window itself.
void TMainForm::RefreshShowItems() {
  TWizardForm* w = ActiveEditorOf(ActiveProject());
  model::TIdentifierForm* ident = w ? EditorIdentifierWindow(*w) : nullptr;
  miExplorer->SetChecked(w && w->ExplorerForm->Visible());
  miInspector->SetChecked(w && w->InspectorForm->Visible());
  miIdentifiers->SetChecked(ident && ident->ParentPanel->Visible());
}

void TMainForm::EditorFreed(TObject* Editor) {
  if (auto* form = dynamic_cast<ui::TCustomForm*>(Editor)) dmInputForm->OnDestroyWindow(form);
}

void TMainForm::SaveStateChanged(model::TZQCustomObject* Model) {
  // The Save button belongs to the active model; changes of state in other open models must not
  // alter it.
  if (Model == ActiveProject()) tbtnSave->SetEnabled(Model->Modified());
}

// ---------------------------------------------------------------- CAD entry

void TMainForm::OpenFromCad(model::TZQCustomObject* Model) {
  // An editor opened from CAD works on the one model handed over, so the commands to edit, create
  // or set options are hidden or disabled before the menu is copied into it.
  miEdit->SetVisible(false);
  miOptions->SetVisible(false);
  miNewMBSObject->SetVisible(false);
  miElementFile->SetVisible(false);
  miInspector->SetEnabled(false);
  miExplorer->SetEnabled(false);
  miIdentifiers->SetEnabled(false);
  tbtnNewSimple->SetEnabled(false);
  tbtnEquations->SetEnabled(false);
  // Five steps of the opening, each with text 1108.
  std::unique_ptr<base::TWaitIndicator> wait = base::CreateProgressWaitForm(base::LocalisedStrings(565), base::LocalisedStrings(1108), 5, true);
  struct {
    base::TWaitIndicator* w;
    // Tolerates a missing indicator, so the opening steps need no tests of their own.
    void Step(int i) { if (w) w->SetProgressPosition(i); }
    void Done() { if (w) w->SetVisible(false); }
  } progress{wait.get()};
  progress.Step(0);
  // The shared pictures of the trees and menus, owned by this window.
  if (!base::IconsDataModule) base::IconsDataModule = new base::TIconsDataModule(this);
  // The model is listed as open and made active before the editor exists; the editor's setup below
  // then already finds it.
  model::OpenObjectList.Add(Model);
  SetActiveProject(Model);
  TZQWizardForm* wizard = CadWizardFactory ? CadWizardFactory(*this) : nullptr;
  if (!wizard) wizard = new TZQWizardForm(this);
  // From here on ActiveProjectChanged copies later menu changes into this editor as well.
  fCadWizard = wizard;
  wizard->Models = this;
  ConnectCopyCommands(wizard);
  int w = 0, h = 0;
  platform::GetScreenSize(w, h);
  // Nearly the full width and four fifths of the height: a screen of 1920 by 1080 gives left 5,
  // top 162, width 1910 and height 864. An unknown screen size leaves the editor's own bounds.
  if (w > 0 && h > 0) wizard->SetBounds(5, int(0.15 * h + 0.5), w - 10, int(0.8 * h + 0.5));
  model::WizardFormList.Add(wizard);
  progress.Step(1);
  // The CAD wizard offers no component tools; its menu copies the main menu.
  HideComponentToolsForCad();
  // Passing ControlBarMain moves the tool bars into the editor, which is why they are fetched back
  // after it closes.
  wizard->HostMainWindow(*MainMenu, ControlBarMain);
  progress.Step(2);
  wizard->SetWizardProject(Model);
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Model)) mbs->CalcSystemPosition(false, nullptr);
  progress.Step(3);
  wizard->ReplaceAllData();
  wizard->OnRefreshShowItems = [this] { RefreshShowItems(); };
  wizard->FillDockL();
  progress.Step(4);
  platform::ProcessMessages();
  // Made active a second time, now that the editor is complete, so that the commands and the
  // window list can take it into account.
  SetActiveProject(Model);
  SetVCControl(zqotCurrent());
  dmInputForm->OnAddWindow(wizard);
  progress.Step(5);
  progress.Done();
  wizard->FormReady = true;
  platform::ProcessMessages();
  // Returns only when the editor closes; everything after it undoes the setup.
  wizard->ShowModal();
  platform::ProcessMessages();
  dmInputForm->OnDestroyWindow(wizard);
  // The tool bars come home before the editor goes.
  ControlBarMain->SetParent(this);
  ControlBarMain->SetAlign(ui::alTop);
  if (const int height = ControlBarMain->FlowBars(ControlBarMain->ClientWidth()); height > 0)
    ControlBarMain->SetHeight(height);
  // Cleared before the editor is deleted, so that a change of the active model no longer reaches
  // it.
  fCadWizard = nullptr;
  if (model::WizardFormList.IndexOf(wizard) >= 0) {
    // Still open (closed by the host): the model goes with the main window.
    wizard->Models = nullptr;
  }
  delete wizard;
}

// ---------------------------------------------------------------- window list

namespace {

// The width at which the combo box shows Text whole beside its button.
int ComboWidthToShow(ui::TComboBox& Combo, const QString& Text) {
  QComboBox* c = Combo.Combo();
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = c->isEditable();
  opt.rect = c->rect();
  // The style is asked for the width of the text field, since the room for button and frame
  // depends on it. With a combo box 180 wide, a field of 150 and a text of 200 the result is 180 -
  // 150 + 4 + 200 = 234.
  const int field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
  // The line edit keeps 2 pixels on each side of its text.
  return c->width() - field + 4 + c->fontMetrics().horizontalAdvance(Text);
}

// The window combo box shows its longest caption whole ("Model editor ..."
// names its model at the end), at least at its design width and at most a
// third of the screen; the bars after it in its row move right.
void FitWindowList(TMainForm& Main) {
  ui::TComboBox* combo = Main.cbWindowList;
  int width = WindowListWidth;
  for (int i = 0; i < combo->Items().Count(); ++i)
    width = std::max(width, ComboWidthToShow(*combo, QString::fromStdString(combo->Items()[i])));
  // The design width wins over the third of the screen: 1920 pixels allow up to 640, but 480 would
  // allow only 160 and the limit stays at 180.
  width = std::min(width, std::max(WindowListWidth, ui::Screen().Width() / 3));
  if (width == combo->Width()) return;
  combo->SetWidth(width);
  ui::TToolBar* bar = Main.ToolBarWindows;
  bar->ChildWidened(combo);
  int right = bar->Left() + bar->Width();
  std::vector<ui::TToolBar*> row;
  // Only bars in the same row and to the right are affected; other rows keep their places.
  for (ui::TToolBar* b : Main.tbList)
    if (b != bar && b->Top() == bar->Top() && b->Left() > bar->Left()) row.push_back(b);
  // Sorted from left to right, so that each bar is measured against the one before it after that
  // one has moved.
  std::stable_sort(row.begin(), row.end(), [](ui::TToolBar* a, ui::TToolBar* b) { return a->Left() < b->Left(); });
  for (ui::TToolBar* b : row) {
    // A bar moves only as far as needed. With an edge at 300, bars at 290 and 380, each 100 wide,
    // go to 302 and 404; one that is already clear stays.
    if (b->Left() < right + 2) b->SetLeft(right + 2);
    right = b->Left() + b->Width();
  }
}

}  // namespace

void TMainForm::SetWindowList(const std::vector<ui::TCustomForm*>& List) {
  for (ui::TCustomForm* w : List) {
    // Position i in fWindowItems and item i of the combo box stand for the same window; each
    // insertion and deletion here has to be made in both.
    if (std::find(fWindowItems.begin(), fWindowItems.end(), w) != fWindowItems.end()) continue;
    fWindowItems.push_back(w);
    cbWindowList->Items().Add(w->Caption());
    // A new window becomes the selected item. The call ends after adding it, as OnAddWindow
    // reports each window by itself.
    cbWindowList->SetItemIndex(cbWindowList->Items().Count() - 1);
    FitWindowList(*this);
    return;
  }
  // Runs backwards so that deleting an item does not shift those still to be visited. A window
  // missing from List may be on its way out, so its pointer is compared but not used.
  for (int i = int(fWindowItems.size()) - 1; i >= 0; --i) {
    if (std::find(List.begin(), List.end(), fWindowItems[size_t(i)]) != List.end()) {
      // Captions follow their windows.
      if (cbWindowList->Items()[i] != fWindowItems[size_t(i)]->Caption())
        cbWindowList->Items().Put(i, fWindowItems[size_t(i)]->Caption());
      continue;
    }
    fWindowItems.erase(fWindowItems.begin() + i);
    cbWindowList->Items().Delete(i);
  }
  FitWindowList(*this);
}

void TMainForm::miWindowListClick() {
  // There is one window list at a time; a second call brings it to the front.
  if (WindowListForm) {
    WindowListForm->BringToFront();
    return;
  }
  WindowListForm = new TWindowListForm(this);
  // The pointer is cleared however the form goes, so the next call makes a new one.
  WindowListForm->OnWindowDestroy = [this](TObject*) { WindowListForm = nullptr; };
  WindowListForm->SetWindowList(dmInputForm->WindowList);
  int w = 0, h = 0;
  platform::GetScreenSize(w, h);
  // The form's outer size: Width() and Height() of a form are its client's.
  const int width = WindowListForm->ClientWidth() + WindowListForm->NonClientWidth();
  const int height = WindowListForm->ClientHeight() + WindowListForm->NonClientHeight();
  // Puts the form in the upper right corner: a width of 300 on a screen of 1920 gives a left of
  // 1620.
  WindowListForm->SetBounds(w - width, 0, width, height);
  WindowListForm->Show();
  if (ActiveProject())
    WindowListForm->SetActiveForm(dynamic_cast<ui::TCustomForm*>(ActiveProject()->GetWizardForm()));
}

void TMainForm::cbWindowListChange() {
  const int i = cbWindowList->ItemIndex();
  // Each item carries its own window.
  if (i < 0 || i >= int(fWindowItems.size())) return;
  ui::TCustomForm* w = fWindowItems[size_t(i)];
  // Shown first, because a hidden window could not take the focus.
  w->SetVisible(true);
  w->ActivateForFocus();
}

// ---------------------------------------------------------------- closing, exceptions

void TMainForm::FormClose(ui::TCloseAction& Action) {
  Action = ui::caFree;
  // All models are asked about before anything is closed, so a refusal leaves the window and its
  // models as they were.
  if (!CanCloseAllModels()) {
    Action = ui::caNone;
    return;
  }
  if (WindowListForm) {
    // The window list goes before the models, so it does not have to follow each editor that
    // closes.
    WindowListForm->Close();
    WindowListForm = nullptr;
  }
  CloseAllModels();
  if (onCLoseInternal) onCLoseInternal(this);
}

void TMainForm::ApplicationEventsException(const std::exception& E) {
  // The message box handles events while it is open, so another exception can arrive in the
  // meantime; it is dropped instead of opening a second box on top.
  if (fExceptionInProgress) return;
  fExceptionInProgress = true;
  try {
    const int answer = base::ProgramMessageDlg(base::LocalisedStrings(2386) + "\n\n" + E.what(), base::mtError,
                                               {base::mbYes, base::mbNo}, 0, "Kinemorph 9");
    if (answer == platform::mrYes && OpenMailProgram) {
      std::string subject = BugReportSubject;
      // Spaces are not allowed in a mailto address: "a b c" becomes "a%20b%20c". The search goes
      // on from the replaced place, which no longer holds a space.
      for (size_t i = 0; (i = subject.find(' ', i)) != std::string::npos;) subject.replace(i, 1, "%20");
      OpenMailProgram(std::string("mailto:") + SupportAddress + "?subject=" + subject);
    }
  } catch (...) {
  }
  // Reached after a failure in the message or the mail program too, because the empty catch
  // swallows it; otherwise later exceptions would no longer be shown.
  fExceptionInProgress = false;
}

}  // namespace zq::shell
