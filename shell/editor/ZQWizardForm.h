#pragma once
// The editor window of a multibody model: one tree group and one page per
// element kind, each fed by one element list of the model.

#include <set>

#include "model/elements/UndoRecords.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/WizardForm.h"

namespace zq::ui {
class TControlBar;
}

namespace zq::model {
class TNewSymbolsFrm;
class TBiLinkElement;
class TBody;
class TModelGraphicObject;
class TSubsystem;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::shell {

// The new-symbols window while a paste shows it (null otherwise).
extern model::TNewSymbolsFrm* NewSymbolsWindow;

// The selection mode of the 3D view: single elements or whole objects.
enum TViewSelectionMode : int { smElement = 0, smObject = 1 };

// The drag state of the window's 3D view.
enum TDragEvent : int { deDrop = 0, deDrag = 1, deDragCancel = 2 };

// Kinds 0 to 13 are their own tabs; kind 17 is tab 14.
enum TZQElementKind : int {
  zkObject = 0, zkSubsystems, zkGraphicObjects, zkBodies, zkJoints, zkBipolarForces, zkScalarTorques,
  zkLinearForces, zkContactForces, zkAppliedForces, zkSpecialForces, zkConnections, zkCoordinates, zkProtocol
};

// The mode of a model's editor: input, or simulation (the CAD wizard's
// switch).
enum TObjectMode : int { omInput = 0, omSimulation = 1 };

class TZQWizardForm : public TWizardForm {
  ZQ_CLASS(TZQWizardForm, TWizardForm)
 public:
  explicit TZQWizardForm(ui::TComponent* Owner);
  // The tab titles of the kinds in tab order.
  static std::vector<std::string> KindTitles();
  virtual int getIndexToTab(int Kind) const { return Kind == 17 ? 14 : Kind; }
  virtual int getTabToIndex(int Tab) const { return Tab == 14 ? 17 : Tab; }
  // Fills each tab's editor form (from the table by kind) and element list.
  virtual void InitTabForms();
  void SetWizardProject(model::TZQCustomObject* Value) override;
  void SetObjectName(const std::string& Value) override;
  // The icons of the input main-menu image list: a picture per group and,
  // for elements, by kind, type and state.
  int GetIconIndex(int Group, int Index) override;
  // The object page's group holds the model's own nodes: "Кривые" (with a
  // child per curve of the model), "Переменные" and "Атрибуты", in the
  // order of the object page's parts; they keep their children when the
  // tree is rebuilt.
  void ReplaceOwnNodes(int Group) override;
  // A main model closes through the main window's save question.
  // Editor windows of the CAD host: a copy of the main window's menu and its
  // tool bars on the window's own tool panel.
  virtual void HostMainWindow(const ui::TMainMenu& MainMenu, ui::TControlBar* Bars);

  // ---- paste, drops and undo
  // Adds a whole model fragment: from Reader (a model text at a model
  // record) or, without one, the main window's drag object. Identifiers the
  // model lacks are shown in the new-symbols window first; the whole paste
  // is one undo step (text 1161, Comment as its hint).
  void PasteElement(base::TReadUtil* Reader, const std::string& Comment) override;
  // A component was dropped at Point: the main window's drag object goes in.
  void AddFromDrop(const numerics::TVector3& Point);
  // A two-body element dropped into the view becomes a new element of its
  // page, named from its bodies ("j" or "c", body 1, "_", body 2) or from
  // its own name, unique in the model.
  void SetBilinkFromDrop(model::TBiLinkElement* Value);
  // The graphic elements of a dropped picture join the current graphic
  // object.
  void SetGEFromDrop(model::TModelGraphicObject* Value);
  void SetDragEvent(TDragEvent Value);
  TDragEvent DragEvent() const { return fDragEvent; }
  TViewSelectionMode ViewSelectionMode = smElement;
  // The view moved bodies or graphic elements: the page shows them again.
  void OnBodyMove();
  void OnGEMove(model::TBasicElement* Element);
  // Undoes or redoes StepCount steps from the model's undo position.
  bool MakeUnDo(bool UnDo, int StepCount) override;
  // Makes AProject the model object of ASubsystem of AParent in place of
  // AAncestor (one meSubsystem step).
  void RestoreSubsystem(model::TZQCustomObject* AParent, model::TZQCustomObject* AAncestor,
                        model::TZQCustomObject* AProject, model::TSubsystem* ASubsystem);
  // Shows an element in its page (null: page 0).
  void RefreshElement(model::TBasicElement* Element);
  // The kind (tab) of the elements of a type; 0 for the object page.
  static int TabByType(numerics::TElementType Type);

  // ---- icons and explorer menus
  // On the joints tab every node of the group gets its icon again; true
  // when any changed. Tab -1: the active tab.
  bool ModifyIcon(int Index, int Tab);
  void RefreshBodyState(model::TBody* Body);
  void RefreshElementTree() override;
  // The add-element menu for a right click on a group node: graphic
  // objects by catalogue kind, bodies (a body with its joint, and showing
  // all bodies when some are hidden). Other nodes get no menu (false).
  virtual bool FillAddElementMenu(ui::TTreeNode* Node);
  void ExplorerAddElement(TObject* Sender);
  // The element menu, rebuilt on each popup: the fixed items, and for a
  // body node its visibility and wire toggles.
  virtual void RefreshExplorerMenu(TObject* Sender);
  void ToggleBodyVisibleClick(TObject* Sender);
  void ToggleBodyWiredClick(TObject* Sender);
  void ShowAllBodiesClick(TObject* Sender);
  // The node the explorer's menus were opened on (a right press in the tree
  // sets it and chooses the tree's menu).
  ui::TTreeNode* NodeAtCursor = nullptr;
  void SetNodeAtCursor(ui::TTreeNode* Node);
  ui::TPopupMenu* PopupMenuCreate = nullptr;
  ui::TMenuItem* miAddElement = nullptr;
  // The items the element menu always has before the body toggles.
  int FixedElementMenuItems = 0;
  // Copy and save enabling of the element menu; unset, an element at the
  // node enables them. The program leaves them empty: a seam for tests.
  std::function<bool()> CanCopyToClipboard, CanCopyToFile;
  ui::TMenuItem* miCopyToClipboard = nullptr;
  ui::TMenuItem* miSaveToFile = nullptr;
  // The element menu's "save to file"; unset, the main window's write
  // command (the explorer's OnMainCopyCommand) writes the selected element.
  // The program leaves it empty: a seam for tests.
  std::function<void(model::TBasicElement* Element)> OnSaveElementToFile;

  // ---- identifier files and subsystem identifiers
  // Saves the identifiers: the local list, or with subsystems the choice of
  // local list (Tag 0) or the whole tree (Tag 1).
  void SaveIdentifiersClick(TObject* Sender);
  void miSaveLocalIdentsClick(TObject* Sender);
  // Reads identifier values from a ".par" or ".txt" file: new and changed
  // values are reviewed in a check list before they apply.
  void LoadIdentifiersClick(TObject* Sender);
  // Reads the file FileName as LoadIdentifiersClick does after its dialog.
  void LoadIdentifiersFromFile(const std::string& FileName);
  void SetIdentFromSubsystems();
  // Whether the identifier window offers identifiers of subsystems.
  bool IdentsFromSubsystemsOffered() const { return fIdentsFromSubsystems; }
  // The identifier names of the subsystems' models, for the chooser: a
  // first entry text 697 + "$", then per multibody subsystem its name +
  // "$" with its identifiers.
  std::vector<std::pair<std::string, std::vector<model::TIdentifier*>>> SubsystemIdentifierTree() const;
  bool IdentEquate(const std::string&, const std::string&, model::TIdentifier*) { return false; }
  bool IdentEquateSelected(const std::string& Name, const std::string& Value, model::TIdentifier* Ident);
  ui::TPopupMenu* puIdentSave = nullptr;
  ui::TMenuItem* miSaveLocalIdents = nullptr;
  ui::TMenuItem* miSaveIdentTree = nullptr;
  // The last parameter file read or written.
  std::string fFileName;

  ui::TMainMenu* MainMenu = nullptr;
  ui::TPanel* PanelForToolBars = nullptr;

  // ---- model check, modes and subsystem windows (ZQWizardModes.cpp)
  // Switching to the protocol page checks the model and shows its protocol.
  void SetWActiveTab(int Value) override;
  // A double click on a subsystem of the tree opens its sub-model in an
  // editor of its own.
  void OVDblClick() override;
  // A sensor or local frame is shown on the object page's sensors sheet, a
  // model variable in its variables table; then as by the base window.
  void ShowActiveElement(model::TBasicElement* Element) override;
  // The findings of the last check of the protocol page.
  TStringList Errors;
  TObjectMode ObjectMode() const { return fObjectMode; }
  // Switches between input and simulation; the simulation side takes over
  // through ObjectModeHook.
  virtual void SetObjectMode(TObjectMode Value);
  // Called after the mode of an editor changed (the simulation windows
  // open and close from here).
  static std::function<void(TZQWizardForm& Editor, TObjectMode Mode)> ObjectModeHook;
  // Closing a subsystem's editor: by CloseKey 1 the model goes back into
  // its subsystem of ParentObject, 0 discards it, -1 asks message 654; the
  // owner's editor is enabled again. False for the editor of a main model.
  bool CloseSubsystemEditor();

 protected:
  // Editors of other tab sets (the CAD wizard): one caption per tab.
  TZQWizardForm(ui::TComponent* Owner, const std::vector<std::string>& TabCaptions);
  TObjectMode fObjectMode = omInput;

 private:
  void InitExplorerMenus();
  void InitIdentifierFiles();
  // The identifier window's file buttons and events lead here.
  void ConnectIdentifierWindow();
  // The identifier window's "add from list": the identifiers of the
  // subsystems to take over.
  void GetIdentifierFromSubsystem(TObject* Sender);
  // The kind whose group node offers the add menu (graphic objects,
  // bodies), else -1.
  int AddMenuKind(ui::TTreeNode* Node) const;
  // The body of the node the menu was opened on, or null.
  model::TBody* BodyAtCursor() const;
  void ToggleBody(bool Visibility);
  // The steps of one record, and the three element operations they use.
  void UndoRecord(model::TModifyItem& R);
  void RedoRecord(model::TModifyItem& R);
  void UndoNested(model::TModifyItem& R, bool SwapElements);
  void MoveStep(model::TModifyItem& R, bool Undo);
  void InsertElement(model::TModifyItem& R, bool Display, bool Append);
  void RemoveElement(model::TBasicElement* Element);
  // The curves page, when the object page is there, shows its list again.
  void ShowCurvesAgain();
  void RestoreElement(model::TModifyItem& R, bool Display, bool Swap);
  // The owner of a list step takes its kept state (swapped); a body owner
  // is returned with the graphic-object index the copy had.
  model::TBody* RestoreListOwner(model::TModifyItem& R, bool Display, int32_t& GOIndex);
  // After a list or identifier step: tree groups, body tree, positions.
  void FinishListStep(model::TBody* RestoredBody, int32_t GOIndex);
  void ShowListPageAgain();
  void RenameIdentifierStep(const std::string& From, const std::string& To);
  // Groups whose nodes are rebuilt once the running step ends.
  void FlushTreeGroups();
  std::set<int> fDirtyGroups;
  TDragEvent fDragEvent = deDrop;
  // The index of the step MakeUnDo performed last.
  int32_t fLastStepIndex = -1;
  bool fIdentsFromSubsystems = false;
  void InitSubsystemClosing();
};

}  // namespace zq::shell
