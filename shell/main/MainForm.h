#pragma once
// The main window of the modelling environment: its menu, the control bar of
// tool bars, the open models and the one active model, the registry of open
// windows, the CAD entry and the exception dialog. In the CAD host it is
// never shown: the model editor takes a copy of its menu and its tool bars.

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "shell/files/CompListForm.h"
#include "shell/files/ComponentWizard.h"
#include "shell/files/ZQComponents.h"
#include "shell/main/ModelFiles.h"

namespace zq::base {
class TWindowListForm;
}

namespace zq::shell {

class TMainForm;
class TOpenForm;
// The open-model dialog of the input program (null until first used).
extern TOpenForm* OpenForm;
using base::TWindowListForm;
class TZQWizardForm;
class TComponentDragInfoForm;

// The registry of open windows.
class TdmInputForm : public ui::TDataModule {
  ZQ_CLASS(TdmInputForm, ui::TDataModule)
 public:
  explicit TdmInputForm(ui::TComponent* Owner) : ui::TDataModule(Owner) {}
  ~TdmInputForm() override;
  // Registers a window once.
  void OnAddWindow(ui::TCustomForm* Window);
  void OnDestroyWindow(ui::TCustomForm* Window);
  // A registered window changed its caption.
  void OnRenameWindow(ui::TCustomForm* Window);
  // The identifier window's notice that identifier values changed: the
  // active model is refreshed and marked modified, and its editor redraws.
  void IdentifiersChanged();
  // The open-model dialog (made once, then shown again) on the folder Dir
  // for model folders holding DataFile; true when a model was chosen. Dir
  // receives the chosen folder (without a trailing delimiter).
  bool ZQOpenObject(std::string& Dir, const std::string& DataFile);
  // Protected models are listed by the open-model dialog.
  bool ShowProtectedFiles = false;
  std::vector<ui::TCustomForm*> WindowList;
  TMainForm* Main = nullptr;
};

// The user key of the main window's registry values.
extern const char* const MainUserKey;

// The address and subject of the bug report that the exception dialog
// offers to write.
extern const char* const SupportAddress;
extern const char* const BugReportSubject;
// Opens the desktop's mail program on a mailto: address; tests replace it.
extern std::function<void(const std::string& MailToUrl)> OpenMailProgram;

// The stored Top of a tool bar: beyond twice the bar's height the bar goes
// to its own height.
int RestoredToolBarTop(int StoredTop, int BarHeight);

class TMainForm : public ui::TForm, public TMainModels {
  ZQ_CLASS(TMainForm, ui::TForm)
 public:
  explicit TMainForm(ui::TComponent* Owner);
  ~TMainForm() override;

  // The CAD entry: shows the model's editor modally (with this window's menu
  // and tool bars) and returns when it closes.
  void OpenFromCad(model::TZQCustomObject* Model);
  // The editor OpenFromCad made (null before and after).
  TZQWizardForm* CadWizard() const { return fCadWizard; }

  // Brings the window combo box in line with the registry: one caption added
  // per call, else the captions of windows no longer registered removed.
  void SetWindowList(const std::vector<ui::TCustomForm*>& List);
  void cbWindowListChange();
  // Window, Window list (Alt+0): brings the open list forward, else opens
  // it at the screen's top right with the registered windows and the
  // active model's editor selected.
  void miWindowListClick();
  // F11, F12 and Alt+I: the active editor's element list, inspector and
  // identifier window are shown again.
  void miExplorerClick();
  void miInspectorClick();
  void miIdentifiersClick();
  // The view items are checked while their tool windows are visible.
  void RefreshShowItems();
  // The exception dialog (text 2386), the answer of every exception that
  // reaches the application; Yes opens a bug report in the mail program.
  // Never two at once.
  void ApplicationEventsException(const std::exception& E);
  // Tool-bar places: read at creation, written at destruction.
  void RestoreToolBars();
  void SaveToolBars();
  void MainModelDataModified(bool Value) override;

  // ---- element clipboard and element files (ElementCommands.cpp)
  // Sets the Edit items as the Edit menu opens.
  void miEditClick();
  // The six copy buttons of the component tool bar.
  void SetEnabledCopyButtons();
  // Copies the active editor's element by its kind (TElementCopyKind, the
  // sender's Tag): to the clipboard or an element file, alone or as a
  // component.
  void miCopyToClipboardClick(int Tag);
  // Pastes the clipboard's model text into the active model.
  void miPasteClick();
  // Reads an element file into the active model.
  void miReadFromFileClick();
  // Writes the active model as a component file.
  void miSaveObjectAsComponentClick();
  // The explorer's copy and save commands of an editor go to the copy
  // command.
  void ConnectCopyCommands(TZQWizardForm* Editor);
  ui::TMenuItem *miCopyToClipboard, *miCopyToFile, *miSaveAsComponent, *miCopyToClipboardAsComponent, *miPaste,
      *miReadFromFile, *miSaveObjectAsComponent;
  ui::TSpeedButton *tbtnCopyToClipBoard, *tbtnCopyToFile, *tbtnSaveAsComponent, *tbtnCopyToClipboardAsComponent,
      *tbtnPaste, *tbtnReadFromFile;
  ui::TSaveDialog *DlgSaveElement, *SaveObjectAsComponentDialog;
  ui::TOpenDialog* dlgOpenElement;

  // ---- undo and redo
  // The undo controls are enabled when the active model has a step to
  // undo, the redo controls when it has one to redo.
  void RefreshUnDoButtons();
  // Undo (redo) by the active editor: a menu item undoes its Tag + 1 steps,
  // anything else one step.
  void tbtnUnDoClick(TObject* Sender);
  void tbtnReDoClick(TObject* Sender);
  // Fills the drop-down list of the last steps (at most ten, the nearest
  // first) as the popup P (Tag 0 undo, 1 redo) opens.
  void puUnDoPopup(ui::TPopupMenu* P);
  ui::TPopupMenu *puUnDo, *puReDo;

  // ---- model check, modelling switch and subsystem windows
  // F7: the active model's editor shows its protocol page.
  void miDataVerifyClick(TObject* Sender);
  // Ctrl+M: a multibody model that passes its check switches its editor to
  // simulation; one that fails stays in input with error 210 and its
  // protocol page in front.
  void btnSimulationClick(TObject* Sender);
  // "Режим линейного анализа": the simulation as Ctrl+M opens it, and the
  // static and linear analysis window over it.
  void btnLinearAnalysisClick(TObject* Sender);
  // F2: the active model's editor goes back to input.
  void btnToInputModeClick(TObject* Sender);
  // Opens the model of a subsystem in an editor window of its own: a copy
  // at the origin, the owner's editor disabled until it closes.
  void ShowSubsystem(model::TZQMBSObject* Subsystem) override;
  // The close-subsystem window's answer: the subsystem's editor closes,
  // writing its model back (accepted) or not.
  void CloseSubsystemAnswer(TObject* Sender);
  // The compile and equations commands follow the active model's equation
  // synthesis.
  void SetEquationsType();
  // Shows the close-subsystem window for an active subsystem model with an
  // enabled editor, and closes it when a main model becomes active.
  void RefreshCloseSubsystemWindow();

  // ---- component bar and adding components (ComponentBar.cpp)
  // The merged libraries of each model kind (zqotMBS, zqotES, zqotFEM).
  std::array<std::unique_ptr<TComponents>, 3> Components;
  // The kind whose libraries the bar shows; 255: none.
  uint8_t zqotCurrent() const { return fzqotCurrent; }
  void SetzqotCurrent(uint8_t Kind);
  // Rebuilds the libraries of Kind from its list of library files: each file
  // read, cleaned of components without a model file and of empty lists,
  // appended.
  void ReadLibraries(int Kind);
  // Fills the tab bar with the lists of Kind (hidden without any).
  void SetVCControl(int Kind);
  // Makes the missing buttons once, hides the surplus and shows the
  // components of tab TabIndex.
  void ShowComponentButtons(int TabIndex);
  void btnFirstClick(ui::TSpeedButton* Button);
  // Adds the component at once (mode 0) or starts dragging it into the
  // view (mode 1); subsystems and graphic objects are always added at once.
  void AddComponent(const std::string& FileName, const std::string& Hint, int TabIndex, int Index, bool AutoPos);
  int ComponentAddMode() const { return fComponentAddMode; }
  void SetComponentAddMode(int Value);
  void miVisualComponentAddClick();
  void DragCancel();
  void btnCancelDragClick(TObject* Sender);
  void StartComponentDrag();
  // Appends Path to the subsystem libraries unless listed (letter case
  // ignored).
  void AddSubsPath(const std::string& Path);
  // The driveline unit of the item Tag from "<working folder>/caterpillar/
  // driveline"; message 40021 when its file is missing.
  void miTVDrivelineClick(int Tag);
  void CorrectDriveline();
  ui::TTabControl* ZQComponents;
  ui::TPanel *PanelForButtons, *PanelForDragCancel;
  ui::TSpeedButton *btnFirst, *btnCancelDrag;
  std::vector<ui::TSpeedButton*> cButtons;
  ui::TPopupMenu* puComponents;
  ui::TMenuItem* miVisualComponentAdd;
  TComponentDragInfoForm* ComponentDragInfoForm = nullptr;
  // A double click in the component list window's tree adds the component.
  void ComponentFromList(TZQComponent* Component, const std::string& Text, int ListIndex, int Index);
  // Opens the component list window once (nothing while it is open).
  void btnCompListClick();
  TCompListForm* CompListForm = nullptr;
  // Brings the component wizard forward, else opens it.
  void miCompWizardClick();
  TComponentWizard* ComponentWizard = nullptr;
  ui::TMenuItem *miCompList, *miCompWizard;
  ui::TSpeedButton *tbtnCompList, *tbtnCompWizard;
  // "ГО для кнопки...": the active model drawn as the editor's view shows
  // it, in the modal button-picture window (white background).
  void miButtonGOClick();
  ui::TMenuItem* miButtonGO;
  // Inside the CAD host the commands of the component libraries and of the
  // button picture are not offered.
  void HideComponentToolsForCad();

  ui::TMainMenu* MainMenu;
  // File, Open model folder: the open-model dialog, then the chosen model
  // folder opens (after the save question).
  void miOpenModelFolderClick();
  ui::TMenuItem *miOpenModelFolder, *miOpenZUV;
  ui::TMenuItem *miFile, *miNewMBSObject, *miOpenMBSObject, *miReopen, *miSave, *miSaveAs, *miCloseObject, *miExit;
  ui::TMenuItem *miEdit, *miUnDo, *miReDo;
  ui::TMenuItem *miView, *miExplorer, *miInspector, *miIdentifiers;
  ui::TMenuItem *miTools, *miCheckData, *miToInput, *miModeling, *miTextEditor, *miCoordTransf, *miOptions;
  ui::TMenuItem *miWindow, *miWindowList;
  ui::TMenuItem *miHelp;
  // Tools and Help (ToolCommands.h): the calculator, the element-name file,
  // the converters and external programs, help topics, lessons, manuals and
  // the About box.
  ui::TMenuItem *miCalculator, *miElementFile, *mi3dsAsc, *miImpotMSCAdams, *miRunCADToZQConverter,
      *miFEMSSWizard;
  ui::TMenuItem *miHelpTopics, *miLessons, *miContextHelp, *miManual, *miAbout;
  // Tools, Drilling (DrillingMenu.h): the project, drill-string,
  // part-database and fluid windows and the user mode's radio items, each
  // enabled while its hook is filled.
  ui::TMenuItem *miDrillingDivider, *miDrillingTools, *miDrillingProject, *miDrillString, *miDrillingPartDatabase,
      *miDrillingFluid, *miDrillingUserMode;
  ui::TMenuItem* miUserModes[3];
  // Follows the hooks: enabled items and the checked user mode.
  void UpdateDrillingMenu();
  ui::TControlBar* ControlBarMain;
  ui::TToolBar *ToolBarOpenSave, *ToolBarWindows, *ToolBarTools, *ToolBarProcesses, *ToolBarLinearAnalysis,
      *ToolBarSimulationProcess, *ToolBarComponentTool, *ToolBarComponents;
  std::vector<ui::TToolBar*> tbList;
  ui::TSpeedButton *tbtnNewSimple, *tbtnOpenMBS, *tbtnSave, *tbtnSaveAs, *tbtnVerify, *tbtnUnDo, *tbtnReDo,
      *tbtnEquations, *tbtnCompile, *tbtnLinearAnalysis, *tbtnRun, *tbtnGrWindow, *tbtnAWindow, *tbtnToInputMode,
      *tbtnTextEditor, *tbtnCalculator;
  ui::TComboBox* cbWindowList;
  TdmInputForm* dmInputForm;
  TWindowListForm* WindowListForm = nullptr;
  // The number separators the program needs were refused at creation: the
  // program is to end and opens nothing.
  bool Terminated = false;
  // Called at the end of a granted close (the host link's close control).
  std::function<void(TObject* Sender)> onCLoseInternal;

 protected:
  void ActiveProjectChanged() override;
  TObject* CreateEditor(model::TZQMBSObject* Model) override;
  void EditorOpened(TObject* Editor) override;
  void EditorFreed(TObject* Editor) override;
  void RecentModelsChanged() override { RebuildRecentMenu(); }
  bool OpenEnabled() const override { return miOpenMBSObject->Enabled(); }
  void SaveStateChanged(model::TZQCustomObject* Model) override;

 private:
  void BuildMenu();
  void BuildToolBars();
  void BuildUndoCommands();
  void BuildModelCheckCommands();
  void BuildToolAndHelpCommands();
  void BuildDrillingMenu();
  void BuildElementCommands();
  // What creation reads and destruction writes beyond the tool bars: the
  // recent models, the sub-model libraries and search folders, the options.
  void LoadSettings();
  void SaveSettings();
  // The items of the recent models under File, Reopen.
  void RebuildRecentMenu();
  void FormClose(ui::TCloseAction& Action);
  // The windows of the combo box's items, item by item.
  std::vector<ui::TCustomForm*> fWindowItems;
  TZQWizardForm* fCadWizard = nullptr;
  void BuildComponentBar();
  uint8_t fzqotCurrent = 255;
  int fComponentAddMode = 1;
  bool fExceptionInProgress = false;
  std::function<void(const std::exception&)> fOldExceptionHandler;
};

// The one main window (null while none exists).
extern TMainForm* MainForm;

// Makes the editor of a model opened from the CAD host (the CAD wizard,
// which the CAD windows' start-up installs); empty: the model editor.
extern std::function<TZQWizardForm*(TMainForm& Main)> CadWizardFactory;

}  // namespace zq::shell
