#pragma once
// The small tool windows of the model editor:
// - TExplorerForm, the list of elements: a dockable window that owns the
//   element tree (the editor takes it as its ObjectView and answers its
//   events), with an element menu, an add-element menu for groups, a
//   multiple selection by Ctrl and Shift and reordering by dragging an
//   element inside its group;
// - TInspectorForm, the dockable inspector: a scrolling panel that hosts
//   the active editor page;
// - TComponentDragInfoForm: the hints of an operation that adds an element
//   (or of a mouse operation in the 3D view), with a button that aborts it.
// Closing the explorer or the inspector only hides it.
//
// Tree levels: 0 the model, 1 a group (an element kind), 2 an element, 3 a
// child of an element.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

class TExplorerForm : public ui::TForm {
  ZQ_CLASS(TExplorerForm, ui::TForm)
 public:
  explicit TExplorerForm(ui::TComponent* Owner);
  ~TExplorerForm() override;

  ui::TPanel* PanelForExplorer;
  ui::TTreeView* ObjectView;
  ui::TTimer* lTimer;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem *miRename, *miCopy, *miDelete, *miCopyToClipboard, *miSaveToFile;
  ui::TPopupMenu* PopupMenuCreate;
  ui::TMenuItem* miAddElement;

  // The multiple selection (the nodes are the tree's). The editor may hand
  // the explorer the list it keeps itself.
  std::vector<ui::TTreeNode*>& SelList() { return *fSelList; }
  void ShareSelList(std::vector<ui::TTreeNode*>* List) { fSelList = List ? List : &fOwnSelList; }
  // Draws the nodes of the multiple selection bold and red (and the others
  // as usual).
  void RefreshSelectionLook();

  ui::TTreeNode* OldNode = nullptr;
  ui::TTreeNode* NodeAtCursor = nullptr;
  int newIndex = -1;
  // Tick count of the last press or release; during a press, the
  // milliseconds since then.
  int64_t cTime = 0;
  int oldY = 0;
  bool NodeTextEditing = false;
  bool CanPopUp = true;
  bool Changing = false;
  ui::TTreeNode* DragNode() const { return fDragNode; }
  void SetDragNode(ui::TTreeNode* Node);

  // The clock of the 500 ms rule (milliseconds); a test seam (tests fill it).
  std::function<int64_t()> Clock;
  // Whether the explorer belongs to the editor of the main window's active
  // model (unset: it does).
  std::function<bool()> BelongsToActiveModel;

  // ---- events, set by the owner
  ui::TNotifyEvent onSetUnvisible, onHideEx, onShowEx;  // onShowEx: left empty on purpose
  std::function<bool(int OldIndex, int NewIndex)> onChangeElementPosition;
  std::function<bool(int DragIndex, int TargetIndex)> OnAcceptDrop;
  std::function<bool(int, int)> OnCanStartDrag;
  std::function<void(ui::TTreeNode* Node)> onDeleteNode, onCopyNode, ShouldPopup;
  ui::TNotifyEvent onAddElement;
  // The main window's copy command (its copy-to-clipboard or copy-to-file
  // button as Sender).
  std::function<void(bool ToFile)> OnMainCopyCommand;
  // Shows a menu at a screen point (the default pops it up); a test seam:
  // tests take it over.
  std::function<void(ui::TPopupMenu* Menu, int X, int Y)> OnPopupMenu;

  // ---- handlers
  void ObjectViewMouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ObjectViewMouseUp();
  bool CanStartDrag();
  // Whether a change of the tree's selection is allowed.
  bool ObjectViewChanging();
  // Whether the node's text may be edited in place (element nodes only).
  bool ObjectViewEditing(ui::TTreeNode* Node);
  // A drag over Target: accepted inside the dragged element's group.
  bool ObjectViewDragOver(ui::TTreeNode* Target);
  // The drag ended over Target (null: nowhere): the node moves in its group
  // and the owner is told.
  void ObjectViewEndDrag(ui::TTreeNode* Target);
  void lTimerTimer() { lTimer->SetEnabled(false); }
  void miRenameClick();
  void miCopyClick();
  void miDeleteClick();
  void miCopyToClipboardClick();
  void miSaveToFileClick();
  void miAddElementClick(TObject* Sender);
  void FormClose(ui::TCloseAction& Action);
  // Docking begins: the tree stops repainting until the owner ends it.
  void FormStartDock() { ObjectView->BeginUpdate(); }

 private:
  int64_t Now() const;
  void Popup(ui::TPopupMenu* Menu);
  bool IsElement(const ui::TTreeNode* Node) const { return Node && Node->Level() == 2; }
  std::vector<ui::TTreeNode*> fOwnSelList;
  std::vector<ui::TTreeNode*>* fSelList = &fOwnSelList;
  std::vector<ui::TTreeNode*> fMarked;
  ui::TTreeNode* fDragNode = nullptr;
};

class TInspectorForm : public ui::TForm {
  ZQ_CLASS(TInspectorForm, ui::TForm)
 public:
  explicit TInspectorForm(ui::TComponent* Owner);
  // The scrolling area and, inside it, the panel the editor page goes to.
  ui::TScrollBox* ScrollBox;
  ui::TPanel* PanelForData;
  ui::TNotifyEvent onSetUnvisible, onHideEx, onShowEx;  // onShowEx: left empty on purpose
  // The data panel takes the client height; the scroll bar is reset when
  // its range differs.
  void SetScrollClient();
  // The scroll range follows the lowest bottom edge of the page's visible
  // controls (plus 10).
  void SetScrollData();
  // The height the page needs: the lowest bottom edge among the visible
  // descendants of the data panel, plus 10.
  int NeededHeight() const;
  int ScrollRange() const;
  int ScrollPosition() const;
  void SetScrollPosition(int Value);
  void FormClose(ui::TCloseAction& Action);
};

class TComponentDragInfoForm : public ui::TForm {
  ZQ_CLASS(TComponentDragInfoForm, ui::TForm)
 public:
  explicit TComponentDragInfoForm(ui::TComponent* Owner);
  ui::TListBox* ListBox;
  ui::TPanel* Panel1;
  ui::TButton* Button1;
  ui::TNotifyEvent onDragCancel;
  bool Closing = false;
  // Appends a line unless the list ends with it already.
  void AddLine(const std::string& S);
  void Button1Click() { Close(); }
  void FormKeyDown(uint16_t& Key);
  void FormClose(ui::TCloseAction& Action);
};

}  // namespace zq::shell
