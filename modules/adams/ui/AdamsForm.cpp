/*
 * Builds and runs the window that turns a pair of .adm and .cmd files into a model and opens it in
 * the editor. The constructor creates the controls, loads the search folders from the registry and
 * connects the conversion's log and progress callbacks to the memo and the bar; the destructor
 * writes the folders back. Button1Click checks both names, copies the options into Conversion,
 * runs it and hands the result to OpenConvertedModel, which passes the model to the main window as
 * text. InstallAdamsImportWindow registers a factory that keeps one window alive at a time through
 * the AdamsForm pointer, and RemoveAdamsImportWindow takes that factory away.
 */
#include "modules/adams/ui/AdamsForm.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/FileDialogs.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Icons.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "shell/editor/WizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/main/ToolCommands.h"
#include "views/InpAnimationWindow.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::adams {

const char* const AdamsSettingsKey = "\\Software\\Kinemorph Lumen\\14\\ADAMS";
const char* const SharedFilePathsSection = "SharedFilePaths";

namespace {

// Texts of the conversion log.
constexpr int ConvertingText = 183601;
// Filled with the model's name, its number of bodies and its number of joints, in that order.
constexpr int ConvertedText = 183602;
// Logged both when the user declines a model with refused statements and when the opening itself
// fails.
constexpr int NotOpenedText = 183603;
// Filled with the .adm name and the number of refused statements; it is put as a yes/no question.
constexpr int RefusedText = 183690;

using ui::NewControl;

// Loading and saving both take the key from here, so they cannot drift apart.
std::string SectionKey() { return std::string(AdamsSettingsKey) + "\\" + SharedFilePathsSection; }

// A value name that is a position ("0", "1", ...), not a folder.
bool IsPosition(const std::string& Name) {
  // "12" is a position, "/data/12" is not because of the slashes, and an empty name is not one
  // either.
  return !Name.empty() && Name.find_first_not_of("0123456789") == std::string::npos;
}

void ShowError(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// The name with its last four characters replaced by Extension (the whole
// name when it is shorter).
std::string PairedName(const std::string& Name, const char* Extension) {
  // With ".cmd", "arm.adm" (7 characters) keeps its first 3 and becomes "arm.cmd".
  return (Name.size() > 4 ? Name.substr(0, Name.size() - 4) : std::string()) + Extension;
}

// The open-file picture of the browse buttons.
ui::TBitmap BrowseGlyph() {
  ui::TBitmap b(16, 16);
  b.Image() = ui::IconImage("document-open", 16, 16);
  return b;
}

// The hourglass for the life of a conversion.
struct TWaitCursor {
  // The initialiser runs before the constructor body, so Old holds the cursor from before the
  // hourglass. The destructor puts it back on every way out of the scope, early returns and
  // exceptions included; copying is deleted because a copy would restore it a second time.
  platform::TCursor Old = platform::ScreenCursor();
  TWaitCursor() { platform::SetScreenCursor(platform::crHourGlass); }
  ~TWaitCursor() { platform::SetScreenCursor(Old); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The one living window, or null. The factory sets it and the destructor clears it; it does not
// own the form.
TAdamsForm* AdamsForm = nullptr;

}  // namespace

TAdamsForm::TAdamsForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("AdamsForm");
  SetCaption("Конвертер из Adams");
  HelpContext = 4089;
  Position = ui::poScreenCenter;
  SetClientSize(520, 470);

  lbADM = NewControl<ui::TLabel>(this, this, "lbADM", 8, 10, 90, 16);
  lbADM->SetCaption("Файл *.adm");
  feADM = NewControl<ui::TComboEdit>(this, this, "feADM", 100, 6, 412, 22);
  feADM->OnButtonClick = [this](TObject*) { feADMButtonClick(); };
  feADM->Button()->SetGlyph(BrowseGlyph());
  lbCMD = NewControl<ui::TLabel>(this, this, "lbCMD", 8, 38, 90, 16);
  lbCMD->SetCaption("Файл *.cmd");
  feCMD = NewControl<ui::TComboEdit>(this, this, "feCMD", 100, 34, 412, 22);
  feCMD->OnButtonClick = [this](TObject*) { feCMDButtonClick(); };
  feCMD->Button()->SetGlyph(BrowseGlyph());

  chkAdditionalLinkRotation = NewControl<ui::TCheckBox>(this, this, "chkAdditionalLinkRotation", 8, 64, 300, 20);
  chkAdditionalLinkRotation->SetCaption("Дополнительный поворот для звена");
  chkAdditionalLinkRotation->SetChecked(false);
  chkConvertVariables = NewControl<ui::TCheckBox>(this, this, "chkConvertVariables", 8, 86, 300, 20);
  chkConvertVariables->SetCaption("Конвертировать переменные");
  chkConvertVariables->SetChecked(true);
  // Attached after SetChecked(true), so the initial tick cannot reach the handler; the end of the
  // constructor sets the matching flags itself.
  chkConvertVariables->OnClick = [this](TObject*) { chkConvertVariablesClick(); };

  lbDirCaption = NewControl<ui::TLabel>(this, this, "lbDirCaption", 8, 116, 250, 16);
  lbDirCaption->SetCaption("Пути для поиска файлов");
  btnAdd = NewControl<ui::TSpeedButton>(this, this, "btnAdd", 464, 110, 22, 22);
  btnAdd->SetCaption("+");
  btnAdd->SetIconName("list-add");
  btnAdd->SetHint("Добавить путь");
  btnAdd->ShowHint = true;
  btnAdd->OnClick = [this](TObject*) { btnAddClick(); };
  btnDeletePoint = NewControl<ui::TSpeedButton>(this, this, "btnDeletePoint", 490, 110, 22, 22);
  btnDeletePoint->SetCaption("-");
  btnDeletePoint->SetIconName("list-remove");
  btnDeletePoint->SetHint("Удалить выделенную строку");
  btnDeletePoint->ShowHint = true;
  btnDeletePoint->OnClick = [this](TObject*) { btnDeletePointClick(); };
  lbDir = NewControl<ui::TCheckListBox>(this, this, "lbDir", 8, 136, 504, 110);
  lbDir->SetMultiSelect(true);

  Button1 = NewControl<ui::TButton>(this, this, "Button1", 392, 254, 120, 28);
  Button1->SetCaption("Конвертировать");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  ProgressBar = NewControl<ui::TProgressBar>(this, this, "ProgressBar", 8, 258, 376, 20);
  // The range is 0 to 100 because Conversion.Progress passes a percentage straight to SetPosition.
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  Memo = NewControl<ui::TMemo>(this, this, "Memo", 8, 290, 504, 172);
  Memo->SetReadOnly(true);
  Memo->SetScrollBars(ui::ssBoth);
  Memo->SetWordWrap(false);

  // FormCreate.
  LoadSearchFolders();
  // Has to follow LoadSearchFolders: the first stored folder becomes the starting place of the
  // folder dialog, and the home directory serves when the list is empty.
  SharedDir = lbDir->Items().Count() > 0 ? lbDir->Items()[0] : platform::HomeDirectory();
  ConvertVariables = true;
  Conversion.ConvertVariables = true;
  // Both callbacks hold a bare pointer to the form and use Memo and ProgressBar, so the form has
  // to outlive a running conversion.
  Conversion.Log = [this](const std::string& Line) { Log(Line); };
  Conversion.Progress = [this](int Percent) { ProgressBar->SetPosition(Percent); };
}

TAdamsForm::~TAdamsForm() {
  // FormDestroy: the folders go back into the settings.
  try {
    // An exception leaving a destructor would end the program, so a failed save is reported on
    // stderr and the destruction goes on.
    SaveSearchFolders();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zq: the Adams search folders were not saved: %s\n", e.what());
  }
  // Cleared before the callback runs, so a request for the window made from there builds a new
  // form instead of getting this dying one.
  if (AdamsForm == this) AdamsForm = nullptr;
  if (fOnDestroyWindow) fOnDestroyWindow(this);
}

void TAdamsForm::LoadSearchFolders() {
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  const std::string key = SectionKey();
  // With no stored key the list stays empty, and the constructor falls back to the home directory.
  if (!reg.KeyExists(key) || !reg.OpenKeyReadOnly(key)) return;
  TStringList names;
  reg.GetValueNames(names);
  for (int i = 0; i < names.Count(); ++i) {
    // A folder named like an earlier one but for case is kept under its
    // position, the folder being the value (see SaveSearchFolders).
    std::string folder = names[i];
    // An ordinary entry has the folder as its name and its row number as data, and that number is
    // not read back. An entry named "3" has its folder in the data.
    if (IsPosition(folder)) folder = reg.ReadString(names[i]);
    if (folder.empty()) continue;
    const int index = lbDir->Items().Add(folder);
    // Ticks are not stored, so each loaded folder starts ticked, even one that was unticked when
    // saved.
    lbDir->SetChecked(index, true);
  }
}

void TAdamsForm::SaveSearchFolders() const {
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  const std::string key = SectionKey();
  // The key is emptied first; writing alone would leave the values of folders the user has
  // removed, and they would return at the next load.
  reg.DeleteKey(key);
  if (!reg.OpenKey(key, true)) return;
  // Value names are compared without regard to case, folder names are
  // not: a folder that differs from an earlier one only in case is written
  // under its position with the folder as the value.
  for (int i = 0; i < lbDir->Items().Count(); ++i) {
    const std::string folder = lbDir->Items()[i];
    bool clash = false;
    // Only earlier rows are compared, so the first spelling keeps its own name. With "/a/Data" in
    // row 0 and "/a/data" in row 3, the values are "/a/Data" = "0" and "3" = "/a/data". Exact
    // duplicates are no clash: the later one overwrites the earlier, and one row comes back.
    for (int k = 0; k < i && !clash; ++k)
      clash = lbDir->Items()[k] != folder && LowerCase(lbDir->Items()[k]) == LowerCase(folder);
    if (clash) reg.WriteString(std::to_string(i), folder);
    else reg.WriteString(folder, std::to_string(i));
  }
}

// Gives the conversion the ticked folders in list order; unticked ones stay in the list and are
// still saved.
std::vector<std::string> TAdamsForm::SearchFolders() const {
  std::vector<std::string> folders;
  for (int i = 0; i < lbDir->Items().Count(); ++i)
    if (lbDir->Checked(i)) folders.push_back(lbDir->Items()[i]);
  return folders;
}

void TAdamsForm::Log(const std::string& Line) { Memo->Lines().Add(Line); }

void TAdamsForm::chkConvertVariablesClick() {
  ConvertVariables = chkConvertVariables->Checked();
  Conversion.ConvertVariables = ConvertVariables;
}

namespace {

// The file dialog of a file edit; the chosen name, or false.
bool ChooseFile(ui::TComboEdit& Edit, const char* Filter, std::string& Name) {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  const std::string current = base::UnquoteValue(Edit.Text());
  request.FileName = current;
  // With an empty edit no starting folder is requested; otherwise the dialog starts beside the
  // current file.
  request.InitialDir = current.empty() ? std::string() : ExtractFileDir(current);
  request.Filter = Filter;
  request.FileMustExist = true;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  // On cancel Name is left untouched, and the callers return without changing either edit.
  if (!answer.Accepted) return false;
  Name = answer.FileName;
  return true;
}

}  // namespace

void TAdamsForm::feADMButtonClick() {
  std::string name;
  if (!ChooseFile(*feADM, "ADAMS/Solver Files (*.adm)|*.adm", name)) return;
  // Runs before SetText because it strips the quotes from name in place, and the edit should show
  // the stripped form.
  feADMAfterDialog(name);
  feADM->SetText(name);
}

void TAdamsForm::feCMDButtonClick() {
  std::string name;
  if (!ChooseFile(*feCMD, "ADAMS/View Files (*.cmd)|*.cmd", name)) return;
  feCMDAfterDialog(name);
  feCMD->SetText(name);
}

// Fills in the partner file: choosing "/m/arm.adm" puts "/m/arm.cmd" into the other edit if that
// file exists, replacing what was there. If the partner is missing, the other edit keeps its text.
void TAdamsForm::feADMAfterDialog(std::string& Name) {
  Name = base::UnquoteValue(Name);
  if (!FileExists(Name)) return;
  const std::string other = PairedName(Name, ".cmd");
  if (FileExists(other) && other != feCMD->Text()) feCMD->SetText(base::UnquoteValue(other));
}

void TAdamsForm::feCMDAfterDialog(std::string& Name) {
  Name = base::UnquoteValue(Name);
  if (!FileExists(Name)) return;
  const std::string other = PairedName(Name, ".adm");
  if (FileExists(other) && other != feADM->Text()) feADM->SetText(base::UnquoteValue(other));
}

void TAdamsForm::btnAddClick() {
  std::string dir = SharedDir;
  // Cancelling leaves SharedDir as it was; an accepted folder becomes the start of the next
  // dialog.
  if (!ui::SelectDirectory("", SharedDir, dir) || dir.empty()) return;
  SharedDir = dir;
  const int index = lbDir->Items().Add(dir);
  // A new folder starts unticked, so SearchFolders leaves it out until the user ticks it.
  lbDir->SetChecked(index, false);
}

void TAdamsForm::btnDeletePointClick() {
  // Runs from the last row up, because a deletion shifts the rows below it. Going down with rows 1
  // and 2 selected, deleting row 1 would move row 2 into its place and the loop would step past
  // it.
  for (int i = lbDir->Items().Count() - 1; i >= 0; --i)
    if (lbDir->Selected(i)) lbDir->Items().Delete(i);
}

// Returns true only when the converted model was opened; bad names, a failed conversion, a
// declined question and a failed opening all give false.
bool TAdamsForm::Button1Click() {
  const std::string dataset = base::UnquoteValue(Trim(feADM->Text()));
  const std::string commands = base::UnquoteValue(Trim(feCMD->Text()));
  // Both files are needed; a missing one leaves the last model as it is.
  if (dataset.empty() || !std::filesystem::is_regular_file(dataset)) {
    ShowError(Format(base::LocalisedStrings(1836), {dataset}));
    return false;
  }
  if (commands.empty() || !std::filesystem::is_regular_file(commands)) {
    ShowError(Format(base::LocalisedStrings(1837), {commands}));
    return false;
  }
  bool opened = false;
  {
    TWaitCursor wait;
    // Options and folders are read from the controls at each run, so the conversion uses what the
    // window shows at that moment.
    Conversion.ConvertVariables = chkConvertVariables->Checked();
    Conversion.AdditionalLinkRotation = chkAdditionalLinkRotation->Checked();
    Conversion.SearchFolders = SearchFolders();
    Log(Format(base::LocalisedStrings(ConvertingText), {dataset, commands}));
    try {
      Conversion.Convert(dataset, commands);
    } catch (const std::exception& e) {
      // The partly built model is not opened; the window stays usable.
      ProgressBar->SetPosition(0);
      Log(e.what());
      ShowError(e.what());
      return false;
    }
    model::TZQMBSObject& m = *Conversion.ZQObject;
    Log(Format(base::LocalisedStrings(ConvertedText), {m.Name(), m.BodyList.Count(), m.JointList.Count()}));
    Conversion.LogSummary();
    // Statements that would move the model and were not converted: the log
    // names them; the model opens only when the user wants it without them.
    if (!Conversion.Refused.empty()) {
      const int answer = base::ShowProgramMessage(
          Format(base::LocalisedStrings(RefusedText), {dataset, int(Conversion.Refused.size())}), base::mtWarning,
          base::TMsgDlgButtons{base::mbYes, base::mbNo}, 0, false);
      // Any answer but Yes, whatever closed the box, counts as a refusal to open.
      if (answer != platform::mrYes) {
        Log(base::LocalisedStrings(NotOpenedText));
        ProgressBar->SetPosition(0);
        Conversion.MatrixArray.clear();
        Conversion.MatrixIndexArray.clear();
        return false;
      }
    }
    opened = OpenConvertedModel();
    if (!opened) Log(base::LocalisedStrings(NotOpenedText));
    ProgressBar->SetPosition(0);
    // The matrix arrays are dropped once the opening has been tried, whether it worked or not; the
    // declined path above does the same.
    Conversion.MatrixArray.clear();
    Conversion.MatrixIndexArray.clear();
  }
  // Stands outside the block so that the normal cursor is already back; an opened editor may have
  // covered this window.
  if (Visible()) BringToFront();
  return opened;
}

bool TAdamsForm::OpenConvertedModel() {
  // The cast gives null when the owner is absent or is another kind of component; the global main
  // window is used then.
  auto* main = dynamic_cast<shell::TMainForm*>(Owner());
  if (!main) main = shell::MainForm;
  if (!main) return false;
  // With no model open a new editor receives the converted one; the opening
  // asks the save question about the model it replaces.
  if (model::OpenObjectList.Count() == 0 && !main->NewSimple()) return false;
  // The model travels as text, so the editor builds its own object and the conversion keeps
  // ZQObject, whose name is still needed below.
  const std::string text = Conversion.ZQObject->SaveToString();
  if (!main->SimpleOpen(text, "", true)) return false;
  model::TZQCustomObject* active = main->ActiveProject();
  // The model is already open here, so this counts as success; just the naming and view steps are
  // left out.
  if (!active) return true;
  // Named as the conversion named it; never saved, so closing the editor
  // asks before the model is lost.
  active->SetName(Conversion.ZQObject->Name());
  active->SetModified(true);
  if (auto* editor = dynamic_cast<shell::TWizardForm*>(active->GetWizardForm())) {
    // The editor's caption and the window list follow the name.
    editor->SetObjectName(active->Name());
    if (main->dmInputForm) main->dmInputForm->OnRenameWindow(editor);
    if (shell::TInputViewPanel* view = editor->AllAnimationWindow) {
      // The style goes through int between two enumerations, so their numbering has to stay in
      // step.
      if (view->View) view->View->SetMouseRotationStyle(views::TMouseRotationStyle(int(active->MouseRotationStyle())));
      view->Call("FullView");
    }
  }
  return true;
}

void InstallAdamsImportWindow() {
  shell::ToolWindowFactories().ModelImportConverter =
      [](ui::TComponent* Owner, std::function<void(TObject*)> Destroyed) -> ui::TCustomForm* {
    // A second request gets the existing window, and the Destroyed callback passed with it is not
    // used; the first one stays in force.
    if (AdamsForm) return AdamsForm;
    auto* f = new TAdamsForm(Owner);
    // The window is listed with the main window's open windows while it
    // lives; while the main window goes, its list goes with it.
    auto* main = dynamic_cast<shell::TMainForm*>(Owner);
    shell::TdmInputForm* registry = main ? main->dmInputForm : nullptr;
    // Runs from the form's destructor, perhaps while the main window is closing. The test compares
    // the captured main with the global pointer before reading through it, then checks that the
    // window list is still the same one; this order keeps a stale pointer from being followed.
    f->fOnDestroyWindow = [main, registry, Destroyed = std::move(Destroyed)](TObject* Window) {
      if (registry && shell::MainForm == main && main->dmInputForm == registry)
        registry->OnDestroyWindow(static_cast<ui::TCustomForm*>(Window));
      if (Destroyed) Destroyed(Window);
    };
    if (registry) registry->OnAddWindow(f);
    // Set after construction, so a constructor that throws leaves the pointer null and the next
    // request tries again.
    AdamsForm = f;
    return f;
  };
  if (shell::MainForm && shell::MainForm->miImpotMSCAdams) shell::MainForm->miImpotMSCAdams->SetVisible(true);
}

void RemoveAdamsImportWindow() {
  // Stops new windows from being made; one that is already open is not closed here.
  shell::ToolWindowFactories().ModelImportConverter = nullptr;
  if (shell::MainForm && shell::MainForm->miImpotMSCAdams) shell::MainForm->miImpotMSCAdams->SetVisible(false);
}

}  // namespace zq::modules::adams
