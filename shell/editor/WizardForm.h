#pragma once
// The model editor window: the model's elements as a tree grouped by kind
// (the explorer), the editor form of the chosen kind in the inspector and the
// model's 3D view between them. Descendants fix the kinds, their editor
// forms and their element lists.

#include <functional>
#include <string>
#include <vector>

#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/editor/ToolWindows.h"
#include "shell/main/ModelFiles.h"

namespace zq::base {
class TReadUtil;
}
namespace zq::forms {
class TElemListFrm;
}
namespace zq::views {
class TInpAnimationWindow;
}
namespace zq::model {
class TIdentifier;
}

namespace zq::shell {

// The standard width of the editor's dock panels and of the inspector.
extern int StdDockPanelWidth;
// The least share of the window's width that the 3D view keeps when the
// inspector's dock widens to a wide page.
inline constexpr double InspectorViewShare = 0.5;

// The panel of the editor's 3D view: in the model's background colour, it
// holds the input-time view (EditorView.h) and hands on to it what the
// editor asks (Call), which it also records.
class TInputViewPanel : public ui::TPanel {
  ZQ_CLASS(TInputViewPanel, ui::TPanel)
 public:
  explicit TInputViewPanel(ui::TComponent* Owner);
  void Call(const std::string& What);
  // The view shows Model (null: none) from the camera its text kept.
  void BindModel(model::TZQCustomObject* Model);
  // The view's camera as lines of the model text ("a", "target" and
  // "distance"); nothing without a view.
  void SaveDesktopView(TStringList& Lines) const;
  std::vector<std::string> Calls;
  views::TInpAnimationWindow* View = nullptr;
};

class TWizardForm : public ui::TForm, public forms::IEditorHost, public IModelEditor {
  ZQ_CLASS(TWizardForm, ui::TForm)
 public:
  // TabCaptions: one per tab, in tab order (the tree's groups).
  TWizardForm(ui::TComponent* Owner, const std::vector<std::string>& TabCaptions);
  ~TWizardForm() override;

  // ---- IModelEditor
  void SetWizardProject(model::TZQCustomObject* Value) override;
  void ActivateWizard(bool) override {}
  void ObjectDataModified(bool Value) override;
  // The model's size became Size: the 3D view takes it as its
  // characteristic size and repaints.
  void ObjectSizeChanged(double Size);
  bool EditorEnabled() const override { return Enabled(); }
  void BringEditorToFront() override {}
  void IdentifiersChanged() override;
  model::TZQCustomObject* EditorAncestorObject() const override { return AncestorObject; }

  // ---- IEditorHost
  model::TZQCustomObject* EditedModel() const override { return fWizardProject; }
  model::TZQMBSObject* ActiveModel() const override;
  void FormDataModified(model::TBasicElement* Element) override;
  // Records one undo step in the edited model's undo list (nothing while the
  // model replays its steps or for a null element): the steps that could be
  // redone are forgotten; with a control, the step's hint tells what the
  // control shows, and a control on a tab page keeps the tab's index.
  void AddModifyEvent(model::TModifyEvent Kind, model::TBasicElement* Element, ui::TControl* Control) override;
  bool IsQuitProcess() const override { return QuitProcess; }
  bool HasView() const override { return AllAnimationWindow != nullptr; }
  void RepaintView() override;
  // The main window opens the sub-model's editor.
  void ShowSubsystem(model::TZQMBSObject* SubModel) override;
  void TreeAddNode(int Group, const std::string& Name) override;
  void TreeRemoveNode(int Group, int Index) override;
  void TreeSetNodeName(int Group, int Index, const std::string& Name) override;
  void TreeSelectNode(int Group, int Index) override;
  void TreeSetChildren(int Group, int Index, const std::vector<std::pair<std::string, int>>* Children) override;
  // With a child node chosen, chooses the sibling at Index; with an
  // expanded element node chosen, its child at Index; else nothing.
  void TreeSelectChild(int Index) override;
  forms::TDataForm* GroupForm(int Group) const override {
    return Group >= 0 && size_t(Group) < DataFormSet.size() ? DataFormSet[size_t(Group)] : nullptr;
  }
  void TreeRefreshIcons() override { RefreshElementTree(); }
  bool TreeModifyIcon(int Index, int Child) override;
  // The 3D view's pick handler: the view (the panel records it) calls
  // it with a picked point or object (PickInView).
  void SetOnSelectPoint(std::function<void(TObject* Picked)> Handler, const void* Installer) override;
  const void* OnSelectPointInstaller() const override { return fSelectPointInstaller; }
  bool GetDrawFull() const override { return fDrawFull; }
  void DoDrawFullClick() override;
  // The view's connection mode; the handler told of every switch of the
  // drawing mode.
  void SetConnectionMode(bool Value) override;
  bool ConnectionMode() const { return fConnectionMode; }
  void SetOnDrawModeChanged(std::function<void()> Handler) override { fOnDrawModeChanged = std::move(Handler); }
  // A pick in the 3D view: the installed handler gets the object; false
  // when none is installed.
  bool PickInView(TObject* Picked);
  // The handler of points picked on a surface of the view (the handler owns
  // the point), and such a pick: false (the point freed) without a handler.
  void SetOnGetPoint(std::function<void(model::TVisualPoint* Point)> Handler, const void* Installer) override;
  const void* OnGetPointInstaller() const override { return fGetPointInstaller; }
  bool PickSurfaceInView(model::TVisualPoint* Point);
  // The part set the view draws for the parts page of a CAD model (kept
  // here and handed to the view as its placed parts), the view's drawing
  // kind, and a group's nodes rebuilt.
  void SetPartSet(std::function<std::vector<TObject*>()> Handler, const void* Installer) override;
  bool HasPartSet() const override { return bool(fPartSet); }
  std::vector<TObject*> PartSet() const { return fPartSet ? fPartSet() : std::vector<TObject*>{}; }
  void SetDrawObjectType(int Type) override;
  int DrawObjectType() const { return fDrawObjectType; }
  void TreeRebuildGroup(int Group) override { ReplaceGroupData(Group); }
  // Frames, normals and points built by mouse clicks in the view.
  int ViewMouseOperation() const override;
  bool CanPickInView() const override;
  void StartViewPick(int Operation, bool ReverseNormal, TFrameAnswer OnFrame, TNormalAnswer OnNormal) override;
  void EndViewPick() override;

  // ---- element operations of the tree
  // The Delete key in the tree: without a multiple selection the active
  // page deletes its current element (or child); with one, after message
  // 1137 is answered Yes, the selected elements of the first selected
  // node's group go in one undo step, the largest index first.
  void ObjectViewKeyDown(uint16_t& Key, ui::TShiftState Shift);
  // A double click in the tree (nothing here).
  virtual void OVDblClick() {}
  // The explorer's delete (the Delete key without shift) and copy commands.
  void ExplorerDeleteNode();
  void ExplorerCopyNode();
  // The current element of the active list page, or null.
  model::TBasicElement* ElementToCopy() const;
  // Reordering by drag: nothing on page 0; the model's exchange rule
  // decides; the element moves by neighbour exchanges and the tree, the
  // list and the page's current index follow.
  bool ExplorerCanStartDrag() const { return fWActiveTab != 0; }
  bool ExplorerAcceptDrop(int From, int To);
  // The move is one undo step (a meList step of the moved element with
  // DataArray = {From, To} and no nested steps).
  bool ExplorerChangeElementPosition(int From, int To);
  static bool IsMoveStep(const model::TModifyItem& R);
  // Moves element From of a tab's list to To by neighbour exchanges; the
  // model maps its graphic-object references and the group's nodes follow.
  void MoveElement(int Tab, int From, int To);
  // Index below 1000: adds an element on that tab; else tab Index / 1000
  // and element type Index % 1000.
  void AddElementFromMenu(int Index);
  // Prepares the model before an element leaves its list: bodies and
  // subsystems let go of what is attached to them.
  virtual void StartDeleting(model::TBasicElement* Element);
  // The list page of the active tab, or null.
  forms::TDataListForm* ActiveListForm() const;

  // ---- appending components
  // Appends from a component file (FromFile) or from the clipboard's text:
  // nothing without an active model; a ".zuv" file is refused with message
  // 1707; a ".zqi" file becomes a new graphic object of the model. For a
  // model text the result is the command number of its first statement (0
  // at its end or without text); with Paste and a result not 0 the text's
  // elements go into the model (PasteElement).
  virtual int DirectComponentAppend(bool FromFile, const std::string& FileName, const std::string& Comment,
                                    bool Paste);
  // Inserts the elements of a model text positioned at its first line; the
  // base has none to insert.
  virtual void PasteElement(base::TReadUtil* Reader, const std::string& Comment) {}
  // Undoes (UnDo) or redoes StepCount recorded steps of the model; the base
  // has no steps to perform. The answer is always false.
  virtual bool MakeUnDo(bool UnDo, int StepCount) { return false; }
  // After a coupler component was appended: every joint without a second
  // body takes the body whose comment is "carbody".
  void DoFeaturesForAppend(const std::string& FileName);
  std::function<void(TObject* Sender)> onAppendAction;

  // ---- identifiers
  // The model's identifiers that neither another identifier's expression
  // nor an element uses, in list order ("v0" never counts as unused).
  std::vector<model::TIdentifier*> UnusedIdentifiers() const;
  // Lists them for the user to tick (text 1386 when there are none); the
  // ticked ones are removed, each marking the model modified.
  void ShowUnusedIdentifiers();
  // The model's new identifiers (those expression checks created) are
  // shown in the new-symbols window, where the user gives their values and
  // comments and, with CanRename, renames them (each rename reaches
  // OnReplace); afterwards, with ListClear, the model's list of new
  // identifiers is emptied, and the model is marked modified. Without new
  // identifiers the identifier window only shows the model's list.
  void AddNewIdentifiers(bool ListClear, bool CanRename,
                         const std::function<int(const std::string& OldName, const std::string& NewName)>& OnReplace);
  // Removes one identifier (the identifier window does, where there is one).
  std::function<void(model::TIdentifier* Ident)> IdentRemove;
  // Where an identifier (or a model variable) is used: with no user, a
  // message (text 1386, and the names of the identifiers or variables that
  // depend on it); else the entries of the drop-down of its uses go to
  // OnShowIdentUses: the name, then per user its kind text, "-->", its name
  // and "#".
  void ShowIdentInfo(TObject* Sender);
  // The program leaves it empty (the drop-down below shows the uses): a
  // seam for tests.
  std::function<void(const std::vector<std::pair<std::string, model::TBasicElement*>>& Entries)> OnShowIdentUses;
  // The drop-down of an identifier's uses (OnShowIdentUses unset): at the
  // mouse cursor, 350 pixels wide; choosing a user makes it the model's
  // active element.
  void ShowIdentUsesDropDown(const std::vector<std::pair<std::string, model::TBasicElement*>>& Entries);
  forms::TElemListFrm* ElemListForm = nullptr;
  // The kind text of a user in that list ("Unknown type" for other classes).
  static std::string IdentUserKindText(const model::TBasicElement* Element);

  model::TZQCustomObject* WizardProject() const { return fWizardProject; }
  int WActiveTab() const { return fWActiveTab; }
  // Switches to the page of tab Value (a tab without an editor form class
  // falls back to tab 0; its page then stays empty).
  virtual void SetWActiveTab(int Value);
  // The caption: the model's name after the window's title.
  virtual void SetObjectName(const std::string& Value);
  // Rebuilds the element nodes of every group from the element lists.
  void ReplaceAllData();
  // The page shown takes its data from the edited model as it now is: a
  // list page its group's element list, any other page the model itself.
  void RebindActivePage();
  // Selects the node of an element and shows its page.
  virtual void ShowActiveElement(model::TBasicElement* Element);
  // An element node at the end of a group; a group that does not exist is
  // ignored (null).
  ui::TTreeNode* AddZQNode(int Group, const std::string& Name);
  // The image of a node: Group -1 with Index -1 the root, Index -1 a group,
  // else element Index of the group. The base has no icons (-1).
  virtual int GetIconIndex(int Group, int Index) { return -1; }
  // Elements appended to a list beyond its group's nodes get the model's
  // standard names and their nodes; then the icons of every node again.
  virtual void RefreshElementTree();
  // Rebuilds the element nodes of one group from its list; a group without
  // a list gets its own nodes (ReplaceOwnNodes).
  void ReplaceGroupData(int Group);
  // The nodes of a group without an element list: none in the base.
  virtual void ReplaceOwnNodes(int Group);
  ui::TTreeNode* RootNode() const;
  ui::TTreeNode* GroupNode(int Group) const;
  int TabCount() const { return int(TabList.size()); }
  // The element list of a tab (null for a tab without one).
  numerics::TOOList* ElementList(int Tab) const {
    return Tab >= 0 && Tab < TabCount() ? ElementLists[size_t(Tab)] : nullptr;
  }

  // Keys of the window (it sees every key first): F9 shows the whole scene,
  // Ctrl+Space or F6 makes the next open model active, Ctrl+Alt with a
  // letter of TabHotKeys opens that tab, Ctrl+Alt+X focuses the tree,
  // Ctrl+Alt+W the 3D view, Ctrl+Alt+Left shows the element before the
  // current one. While the tree has the focus, Shift held selects several
  // elements.
  void FormKeyDown(uint16_t& Key, ui::TShiftState Shift);
  void FormKeyUp(uint16_t& Key, ui::TShiftState Shift);
  // The multiple selection: element nodes chosen with Shift held.
  const std::vector<ui::TTreeNode*>& SelList() const { return fSelList; }
  // Makes Nodes the multiple selection (as choosing them one by one would).
  void SetSelList(std::vector<ui::TTreeNode*> Nodes) { fSelList = std::move(Nodes); }
  bool ShiftState() const { return fShiftState; }
  void SetShiftState(bool Value);
  // Starts editing the selected element node's name in place (the tree's
  // Rename command).
  void RenameSelectedElement();
  // Ctrl+Z (Undo true) and Ctrl+Shift+Z: the main window's commands when it
  // sets this, else one step of the model directly.
  std::function<void(bool Undo)> OnUndoKey;
  // One character per tab: Ctrl+Alt with it opens the tab.
  std::string TabHotKeys;
  ui::TPopupMenu* ElementMenu;
  ui::TMenuItem* miRename;

  // The model manager that saves and closes (the main window).
  TMainModels* Models = nullptr;

  // ---- the tool windows and their docks (WizardDocking.cpp)
  // Docks the tool windows once: the explorer into the left panel (it
  // floats at the screen's left edge while the tree has 1000 nodes or
  // more), the inspector into the right one, the identifier window under
  // the explorer.
  virtual void FillDockL();
  // A tool window ended a drag, docked in Target or floating.
  virtual void InspectorEndDock(TObject* Sender, TObject* Target);
  virtual void InspectorStartDock() {}
  // The user closed (hid) a tool window.
  virtual void ToolWindowSetUnvisible(TObject* Sender);
  // A tool window was hidden.
  virtual void RefreshInspectorDock(TObject* Sender);
  // A tool window is shown again: its dock gets its width back, a floating
  // one comes to the front.
  virtual void SetVisible(TObject* Sender);
  using ui::TForm::SetVisible;
  // The identifier window's panel was hidden or shown in its dock.
  void cDockClientSetUnvisible(TObject* Sender);
  // Makes the explorer and the inspector, docked, and the splitters and
  // dock rules of the two panels.
  void CreateToolWindows();
  // The dock panels' rules: which windows each takes, where, and the
  // widths they snap to.
  void DockPanelLGetSiteInfo(ui::TControl* DockClient, ui::TRect& InfluenceRect, bool& CanDock);
  void DockPanelR_GetSiteInfo(ui::TControl* DockClient, ui::TRect& InfluenceRect, bool& CanDock);
  void DockPanelLDockOver(ui::TDragDockObject& Source, bool& Accept);
  void DockPanelR_DockOver(ui::TDragDockObject& Source, bool& Accept);
  void DockPanelDockDrop(ui::TPanel* Panel, ui::TDragDockObject& Source);
  void DockPanelUnDock(ui::TPanel* Panel, ui::TControl* Client, bool& Allow);
  void DockPanelLCanResize(int& NewWidth, bool& Resize);
  void DockPanelRCanResize(int& NewWidth, bool& Resize);
  void SplitterRightCanResize(int& NewSize, bool& Accept);
  // The window is kept at least 280 x 460 pixels.
  void FormCanResize(int& NewWidth, int& NewHeight, bool& Resize);
  void FormResize();
  // The wheel over the window: the 3D view moves one step, unless the tree
  // has the focus (then the wheel is left to the tree). True when handled.
  bool FormMouseWheelUp();
  bool FormMouseWheelDown();
  // The 3D view starts and ends a mouse operation: its hints go to the
  // information window meanwhile.
  void AnimationMouseOperation(const std::string& OperationName);
  void AnimationEndMouseOperation(TObject* Sender);
  // The panel widths while nothing is docked.
  static constexpr int EmptyDockWidth = 4;
  TExplorerForm* ExplorerForm;
  TInspectorForm* InspectorForm;
  TComponentDragInfoForm* MouseOperationInfoForm = nullptr;
  ui::TSplitter* SplitterLeft;
  ui::TSplitter* SplitterRight;
  bool Docking = false;
  bool DockDone = false;
  std::function<void(TObject* Client)> fOnUndockForm, fOndockForm;  // cleared at creation: left empty on purpose
  // The tree's update begun when the explorer's drag started.
  bool fExplorerDockUpdate = false;
  // The main window's view items follow the tool windows.
  std::function<void()> OnRefreshShowItems;
  // The 3D view ends its mouse operation (the information window was
  // closed or the operation ended).
  std::function<void()> OnEndViewMouseOperation;

  ui::TPanel* PanelForTabs;
  ui::TTabControl* TabControl;
  ui::TPanel* DockPanelL;
  ui::TPanel* DockPanelR;
  ui::TTreeView* ObjectView;
  ui::TPanel* PanelForData;
  TInputViewPanel* AllAnimationWindow;
  model::TZQCustomObject* ParentObject = nullptr;
  model::TZQCustomObject* AncestorObject = nullptr;
  int DefaultTab = 0;
  int CloseKey = -1;
  bool QuitProcess = false;
  bool FormReady = false;
  // The wheel's turns over the 3D view (5 up, 6 down), for the view.
  std::function<void(int WindEvent)> OnViewWheel;
  std::vector<forms::TDataForm*> DataFormSet;
  // Frees every page, those still shown and those that left their tab.
  void DeletePages();

 protected:
  void ObjectViewChange(ui::TTreeNode* Node);
  void ShowNodeChoice(ui::TTreeNode* Node);
  bool fChoosingNode = false;
  // A page chose a child node: the page shows that child already.
  bool fSelectingChild = false;
  // A page asked for another page (TreeSelectNode): the page it leaves may
  // still be running the handler that asked, so it is freed afterwards.
  bool fPageNavigation = false;
  std::vector<forms::TDataForm*> fLeftPages;
  void FreeLeftPages();
  // A node's text edited in place: a text that another node of the group
  // carries already (trimmed, any case) is refused with error 206 and S goes
  // back to the old text; otherwise the element takes the name.
  void ObjectViewEdited(ui::TTreeNode* Node, std::string& S);
  // Renames the element of an element node, by the rules of the name edit:
  // a double quote (221) or an empty name (208) is refused and S goes back
  // to the element's name. An accepted new name marks the model modified.
  virtual void RenameElement(ui::TTreeNode* Node, std::string& S);
  // The element of a node of level 2, or null.
  model::TBasicElement* ElementOfNode(ui::TTreeNode* Node) const;
  void DeleteSelectedElements();
  // Takes the elements (with their places, the largest first) out of List,
  // the model prepared for each, a delete record in Step for each; true when
  // no step keeps them (the caller frees them).
  bool ExtractElements(numerics::TOOList* List, const std::vector<std::pair<int, model::TBasicElement*>>& Gone,
                       model::TModifyItem* Step);
  // The active page follows its list after elements left or joined it
  // behind its back: its current element (or the one at the list's Tag, or
  // none) and its tabs.
  void RefreshListPage(int Group);
  void FormClose(ui::TCloseAction& Action);
  bool FormCloseQuery();
  std::vector<std::string> TabList;
  // Per tab: the kind's editor form factory (empty: none) and element list.
  std::vector<forms::TDataFormFactory> FormReferenceList;
  std::vector<numerics::TOOList*> ElementLists;
  model::TZQCustomObject* fWizardProject = nullptr;
  std::vector<ui::TTreeNode*> fSelList;
  bool fShiftState = false;
  int fWActiveTab = -1;
  // The place of a graphic object the page is deleting.
  int fDeletedGOIndex = -1;
  bool Created = false;
  std::string fObjectName;
  std::string fTitle;
  std::function<void(TObject* Picked)> fOnSelectPoint;
  const void* fSelectPointInstaller = nullptr;
  std::function<void(model::TVisualPoint* Point)> fOnGetPoint;
  const void* fGetPointInstaller = nullptr;
  bool fDrawFull = true;
  bool fConnectionMode = false;
  std::function<std::vector<TObject*>()> fPartSet;
  int fDrawObjectType = 0;
  std::function<void()> fOnDrawModeChanged;
  // The model's events that bind it to this window, cleared.
  static void UnbindModelEvents(model::TZQCustomObject* Model);
};

}  // namespace zq::shell
