/*
 * Gives the model editor its element tree, a scrolling host for its pages and a hint window for a
 * running operation. A press in the tree notes the node for the menu commands, updates the
 * multiple selection or starts a drag; each drag-over step then leaves the drop place in newIndex,
 * which the end of the drag reads. The owner hears of results through callbacks that may stay
 * unset. The page host measures the visible controls after a resize and fits its panel and scroll
 * range to them. The hint window cancels its operation whenever it closes, be it by its button or
 * by Escape.
 */
#include "shell/editor/ToolWindows.h"

#include "platform/ui/Constraints.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "platform/Application.h"

namespace zq::shell {

// ================================================================ explorer

TExplorerForm::TExplorerForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ExplorerForm");
  SetCaption("Список элементов");
  HelpContext = 3006;
  SetBorderStyle(ui::bsSizeToolWin);
  SetClientSize(206, 420);
  PanelForExplorer = new ui::TPanel(this);
  PanelForExplorer->SetName("PanelForExplorer");
  PanelForExplorer->SetParent(this);
  PanelForExplorer->SetCaption("");
  PanelForExplorer->SetBevelOuter(ui::bvNone);
  PanelForExplorer->SetAlign(ui::alClient);
  PanelForExplorer->SetCursor(ui::crHandPoint);
  PanelForExplorer->HelpContext = 6;
  // Starts disabled. The press that begins a drag enables it; its own tick or the release of the
  // button switches it off again, so it does not repeat.
  lTimer = new ui::TTimer(this);
  lTimer->SetName("lTimer");
  lTimer->SetEnabled(false);
  lTimer->SetInterval(300);
  lTimer->OnTimer = [this](TObject*) { lTimerTimer(); };

  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  // Without the icon module the menu still works, only without pictures.
  if (base::IconsDataModule) PopupMenu->Images = base::IconsDataModule->InputMainMenuList;
  auto item = [this](ui::TMenu* Menu, const char* Name, const char* Caption, int Image, ui::TNotifyEvent Click) {
    ui::TMenuItem* i = Menu->Items()->AddItem(Caption, std::move(Click));
    i->SetName(Name);
    i->SetImageIndex(Image);
    return i;
  };
  // Rename, copy and delete act on NodeAtCursor, which the right press stores before the menu
  // opens, and not on the tree's current selection.
  miRename = item(PopupMenu, "miRename", "Переименовать", -1, [this](TObject*) { miRenameClick(); });
  miCopy = item(PopupMenu, "miCopy", "Создать копию", 80, [this](TObject*) { miCopyClick(); });
  miDelete = item(PopupMenu, "miDelete", "Удалить элемент", 79, [this](TObject*) { miDeleteClick(); });
  miCopyToClipboard =
      item(PopupMenu, "miCopyToClipboard", "Скопировать в буфер", -1, [this](TObject*) { miCopyToClipboardClick(); });
  miSaveToFile = item(PopupMenu, "miSaveToFile", "Сохранить в файл", -1, [this](TObject*) { miSaveToFileClick(); });
  PopupMenuCreate = new ui::TPopupMenu(this);
  PopupMenuCreate->SetName("PopupMenuCreate");
  miAddElement = item(PopupMenuCreate, "miAddElement", "Добавить элемент к группе", -1,
                      [this](TObject* Sender) { miAddElementClick(Sender); });

  // FormCreate
  SetCaption(base::LocalisedStrings(1373));
  ObjectView = new ui::TTreeView(this);
  ObjectView->SetName("ObjectView");
  ObjectView->SetParent(PanelForExplorer);
  ObjectView->SetAlign(ui::alClient);
  ObjectView->HelpContext = 6;
  ObjectView->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
    ObjectViewMouseDown(Button, Shift, X, Y);
  };
  ObjectView->OnMouseUp = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ObjectViewMouseUp(); };
  ObjectView->OnNodeDragOver = [this](TObject*, ui::TTreeNode* Target, bool& Accept) {
    Accept = ObjectViewDragOver(Target);
  };
  ObjectView->OnEndNodeDrag = [this](TObject*, ui::TTreeNode* Target) { ObjectViewEndDrag(Target); };
  PanelForExplorer->OnResize = [this](TObject*) { ObjectView->Invalidate(); };
  // Stands until the window is first shown; OnShow then puts text 1596 in its place.
  SetCaption("List of elements");
  OnShow = [this](TObject*) {
    if (onShowEx) onShowEx(this);
    SetCaption(base::LocalisedStrings(1596));
  };
  OnHide = [this](TObject*) {
    if (onHideEx) onHideEx(this);
  };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
}

TExplorerForm::~TExplorerForm() { MarkDestroying(); }

// The steady clock never jumps when the system time is set, so the gap between two presses stays
// true. Clock, when set, replaces it.
int64_t TExplorerForm::Now() const {
  if (Clock) return Clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Menus open at a screen point, while the tree's mouse events carry coordinates of the tree, so
// the cursor position is asked for anew.
void TExplorerForm::Popup(ui::TPopupMenu* Menu) {
  const ui::TPoint at = ui::Screen().CursorPos();
  if (OnPopupMenu)
    OnPopupMenu(Menu, at.X, at.Y);
  else
    Menu->Popup(at.X, at.Y);
}

// The node is stored before the drag begins because ObjectViewDragOver refuses any target while
// fDragNode is null. Passing null only forgets the node.
void TExplorerForm::SetDragNode(ui::TTreeNode* Node) {
  fDragNode = Node;
  if (Node)
    ObjectView->BeginNodeDrag(Node);
}

// fMarked holds the nodes painted by the previous call. Those that have left the selection get
// their usual look back, then the present ones are painted and remembered. With A and B marked and
// B and C selected, A is reset and B and C turn red. Nodes in both lists are dereferenced, so they
// must still be in the tree.
void TExplorerForm::RefreshSelectionLook() {
  for (ui::TTreeNode* n : fMarked)
    if (std::find(fSelList->begin(), fSelList->end(), n) == fSelList->end()) {
      n->SetBold(false);
      n->SetTextColor(ui::clDefault);
    }
  for (ui::TTreeNode* n : *fSelList) {
    n->SetBold(true);
    n->SetTextColor(ui::clRed);
  }
  fMarked = *fSelList;
  ObjectView->Invalidate();
}

void TExplorerForm::ObjectViewMouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  // From here to the end of the press cTime is a gap, not a tick count: a release at 10000 and a
  // press at 10300 give 300.
  cTime = Now() - cTime;
  NodeAtCursor = nullptr;
  NodeTextEditing = false;
  ui::TTreeNode* node = ObjectView->GetNodeAt(X, Y);
  std::vector<ui::TTreeNode*>& sel = *fSelList;
  if (Button == ui::mbRight) {
    // Kept for groups as well as elements: miAddElementClick needs a node of level 1, the element
    // commands one of level 2 or more.
    if (node && node->Level() >= 1) NodeAtCursor = node;
    if (node && node->Level() >= 2) {
      // The group is the parent of an element, but the grandparent of an element's child. The menu
      // does not open for nodes of the first group (index 0) or while CanPopUp is off.
      ui::TTreeNode* group = node->Level() == 2 ? node->Parent() : node->Parent()->Parent();
      if (group->Index() != 0 && CanPopUp) {
        miRename->SetEnabled(node->Level() == 2);
        Popup(PopupMenu);
      }
    } else if (node && node->Level() == 1) {
      if (ShouldPopup) ShouldPopup(node);
    }
  }
  // A press without Shift or Ctrl, with either button, drops the multiple selection. The list is
  // emptied first, so that RefreshSelectionLook finds the old nodes in fMarked alone and resets
  // them.
  if (!Shift.Contains(ui::ssShift) && !Shift.Contains(ui::ssCtrl)) {
    if (!sel.empty()) {
      sel.clear();
      RefreshSelectionLook();
    }
    if (Button == ui::mbLeft && node) {
      if (IsElement(node)) OldNode = node;
      // A pressed group never passes: either it differs from OldNode, or CanStartDrag rejects it
      // because OldNode is not an element.
      if (node == OldNode && CanStartDrag()) {
        // A second press within 500 ms belongs to a double click.
        if (cTime < 500) return;
        lTimer->SetEnabled(true);
        oldY = ui::Screen().CursorPos().Y;
        SetDragNode(OldNode);
        OldNode = nullptr;
        platform::ProcessMessages();
      }
    }
  } else if (Shift.Contains(ui::ssCtrl)) {
    // Ctrl toggles the selected element: it joins the list when absent and leaves it when present.
    ui::TTreeNode* s = ObjectView->Selected();
    if (IsElement(s)) {
      auto it = std::find(sel.begin(), sel.end(), s);
      if (it == sel.end())
        sel.push_back(s);
      else
        sel.erase(it);
      RefreshSelectionLook();
    }
  } else {
    ui::TTreeNode* s = ObjectView->Selected();
    // A range needs two elements of the same group. OldNode is the node selected at the end of the
    // previous press.
    if (IsElement(OldNode) && IsElement(s) && OldNode->Parent() == s->Parent()) {
      // The range may run either way: from index 4 to index 1 it gives a = 1 and b = 4. Elements
      // already in the list are not added twice, and those outside the range stay in it.
      const int a = std::min(OldNode->Index(), s->Index()), b = std::max(OldNode->Index(), s->Index());
      for (int i = a; i <= b; ++i) {
        ui::TTreeNode* n = s->Parent()->Item(i);
        if (std::find(sel.begin(), sel.end(), n) == sel.end()) sel.push_back(n);
      }
      RefreshSelectionLook();
    }
  }
  // The selected node becomes the start of a later Shift range, and cTime turns back into a tick
  // count. The double-click return above skips both; there the release sets cTime.
  OldNode = ObjectView->Selected();
  cTime = Now();
}

// An element alone in its group has no other place to go, so at least two are needed. An unset
// callback counts as consent.
bool TExplorerForm::CanStartDrag() {
  if (!IsElement(OldNode) || OldNode->Parent()->Count() < 2) return false;
  if (BelongsToActiveModel && !BelongsToActiveModel()) return false;
  return OnCanStartDrag ? OnCanStartDrag(1, 1) : true;
}

// The release restarts the 500 ms count, so the next press is measured from here and not from the
// press before.
void TExplorerForm::ObjectViewMouseUp() {
  cTime = Now();
  platform::ProcessMessages();
  lTimer->SetEnabled(false);
}

// Any attempt to change the selection ends the text-editing state, even one that Changing then
// blocks.
bool TExplorerForm::ObjectViewChanging() {
  NodeTextEditing = false;
  return !Changing;
}

bool TExplorerForm::ObjectViewEditing(ui::TTreeNode* Node) {
  NodeTextEditing = IsElement(Node);
  return NodeTextEditing;
}

// OnAcceptDrop can only narrow the choice: it is asked once the target is known to be another
// element of the same group. A refusal sets newIndex to -1, so a drop right after it moves
// nothing.
bool TExplorerForm::ObjectViewDragOver(ui::TTreeNode* Target) {
  bool accept = fDragNode && Target && IsElement(fDragNode) && Target->Parent() == fDragNode->Parent() &&
                Target != fDragNode;
  if (accept && OnAcceptDrop) accept = OnAcceptDrop(fDragNode->Index(), Target->Index());
  newIndex = accept ? Target->Index() : -1;
  return accept;
}

void TExplorerForm::ObjectViewEndDrag(ui::TTreeNode* Target) {
  // fDragNode is cleared before any test, so a cancelled or refused drop leaves no drag behind.
  ui::TTreeNode* node = fDragNode;
  fDragNode = nullptr;
  if (!Target || !node || newIndex < 0 || !IsElement(node)) return;
  ui::TTreeNode* group = node->Parent();
  const int from = node->Index(), to = newIndex;
  // The indexes are taken before the move, since MoveTo changes them: dragging element 1 onto
  // element 3 reports from 1 to 3, and the former 2 and 3 become 1 and 2. The tree is not
  // repainted until the owner has followed.
  ObjectView->BeginUpdate();
  // Moving down the node goes behind the target (last when the target is
  // last), moving up in front of it: either way it ends at the target's
  // place.
  node->MoveTo(to);
  if (onChangeElementPosition) onChangeElementPosition(from, to);
  ObjectView->EndUpdate();
  // The owner may have rebuilt the group's nodes.
  if (to < group->Count()) group->Item(to)->SetExpanded(true);
}

// NodeAtCursor is taken and cleared first, so a second call without a new right press does
// nothing. ObjectViewChanging resets NodeTextEditing, which is why the flag is set only after the
// selection and the waiting messages are done.
void TExplorerForm::miRenameClick() {
  ui::TTreeNode* n = NodeAtCursor;
  NodeAtCursor = nullptr;
  if (!IsElement(n)) return;
  ObjectView->SetSelected(n);
  platform::ProcessMessages();
  NodeTextEditing = true;
  n->EditText();
}

// Unlike renaming, copying also accepts a child of an element. The node is selected before the
// owner is called.
void TExplorerForm::miCopyClick() {
  ui::TTreeNode* n = NodeAtCursor;
  NodeAtCursor = nullptr;
  if (!n || n->Level() < 2) return;
  ObjectView->SetSelected(n);
  if (onCopyNode) onCopyNode(n);
}

void TExplorerForm::miDeleteClick() {
  ui::TTreeNode* n = NodeAtCursor;
  NodeAtCursor = nullptr;
  if (!n || n->Level() < 2) return;
  ObjectView->SetSelected(n);
  if (onDeleteNode) onDeleteNode(n);
}

void TExplorerForm::miCopyToClipboardClick() {
  NodeAtCursor = nullptr;
  if (OnMainCopyCommand) OnMainCopyCommand(false);
}

void TExplorerForm::miSaveToFileClick() {
  NodeAtCursor = nullptr;
  if (OnMainCopyCommand) OnMainCopyCommand(true);
}

// Only a group can take a new element. It is selected first because the callback receives just the
// Sender, not the node.
void TExplorerForm::miAddElementClick(TObject* Sender) {
  ui::TTreeNode* n = NodeAtCursor;
  NodeAtCursor = nullptr;
  if (!n || n->Level() != 1) return;
  ObjectView->SetSelected(n);
  if (onAddElement) onAddElement(Sender);
}

// With caNone the framework does nothing more to the form, so it is hidden here and lives on. The
// owner is told once it is already invisible.
void TExplorerForm::FormClose(ui::TCloseAction& Action) {
  Action = ui::caNone;
  SetVisible(false);
  if (onSetUnvisible) onSetUnvisible(this);
}

// ================================================================ inspector

TInspectorForm::TInspectorForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("InspectorForm");
  SetCaption("Инспектор");
  HelpContext = 2071;
  SetBorderStyle(ui::bsSizeToolWin);
  SetClientSize(179, 420);
  ScrollBox = new ui::TScrollBox(this);
  ScrollBox->SetName("ScrollBox");
  ScrollBox->SetParent(this);
  ScrollBox->SetAlign(ui::alClient);
  // The page takes the inspector's width; a page that needs more than the
  // dock gives keeps its least width and scrolls sideways.
  static_cast<QScrollArea*>(ScrollBox->Widget())->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  PanelForData = new ui::TPanel(this);
  PanelForData->SetName("PanelForData");
  PanelForData->SetParent(ScrollBox);
  PanelForData->SetCaption("");
  PanelForData->SetBevelOuter(ui::bvNone);
  // FormCreate
  SetCaption(base::LocalisedStrings(1375));
  OnShow = [this](TObject*) {
    if (onShowEx) onShowEx(this);
    SetCaption(base::LocalisedStrings(1597));
  };
  OnHide = [this](TObject*) {
    if (onHideEx) onHideEx(this);
  };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  OnResize = [this](TObject*) { SetScrollData(); };
  // The scroll area lays out its visible part after its own resize.
  ScrollBox->OnResize = [this](TObject*) { SetScrollData(); };
  // Gives the panel and the scroll range a first size before any page is placed.
  SetScrollClient();
}

namespace {

QScrollBar* VBar(const ui::TScrollBox* Box) {
  return static_cast<QScrollArea*>(Box->Widget())->verticalScrollBar();
}

// The lowest bottom edge among the visible descendants of Parent, whose
// client origin lies Top pixels below the panel's.
int LowestBottom(const ui::TWinControl* Parent, int Top) {
  // Tops add up on the way down: in a page at 0 that fills the panel, a box at 100 holding a
  // button at 40 with height 25 gives 165. Without visible controls the result is 0.
  int lowest = 0;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    const ui::TControl* c = Parent->Controls(i);
    // A hidden control is skipped together with all it holds.
    if (!c->Visible()) continue;
    const int top = Top + c->Top();
    const auto* w = dynamic_cast<const ui::TWinControl*>(c);
    // A control held to the bottom grows with the panel: only what it holds
    // counts.
    const bool followsPanel = w && (c->Anchors().Contains(ui::akBottom) || c->Align() == ui::alClient ||
                                    c->Align() == ui::alLeft || c->Align() == ui::alRight ||
                                    c->Align() == ui::alBottom);
    // Counting a page that fills the panel would feed the panel's own height back: 600 would need
    // 610, then 620, growing with each pass and never shrinking.
    if (!followsPanel) lowest = std::max(lowest, top + c->Height());
    if (w) lowest = std::max(lowest, LowestBottom(w, top));
  }
  return lowest;
}

}  // namespace

// Rows held to the bottom of a panel stand below what its client part
// holds: the page's least size counts them (ContentLeastSize).
int TInspectorForm::NeededHeight() const {
  return std::max(LowestBottom(PanelForData, 0) + 10, ui::ContentLeastSize(*PanelForData).MinHeight);
}

namespace {
// The width the page needs: the largest least width (constraints) among the
// data panel's visible children; 0 when any width will do.
int NeededWidth(const ui::TPanel* PanelForData) {
  // Looks at direct children only, unlike LowestBottom, which goes through all levels.
  int least = 0;
  for (int i = 0; i < PanelForData->ControlCount(); ++i) {
    const ui::TControl* c = PanelForData->Controls(i);
    if (c->Visible()) least = std::max(least, ui::Constraints(*c).MinWidth);
  }
  return least;
}
}  // namespace

int TInspectorForm::ScrollRange() const { return ScrollBox->ClientWidget()->height(); }
int TInspectorForm::ScrollPosition() const { return VBar(ScrollBox)->value(); }
void TInspectorForm::SetScrollPosition(int Value) { VBar(ScrollBox)->setValue(Value); }

void TInspectorForm::SetScrollClient() {
  const int h = ScrollBox->ClientHeight();
  const int w = std::max(NeededWidth(PanelForData), static_cast<QScrollArea*>(ScrollBox->Widget())->viewport()->width());
  PanelForData->SetBounds(0, 0, w, h);
  // The scroll position returns to the top only when the range changes; otherwise it is left
  // alone.
  if (ScrollRange() != h) {
    ScrollBox->ClientWidget()->resize(w, h);
    VBar(ScrollBox)->setSingleStep(10);
    SetScrollPosition(0);
  }
}

// The panel is never lower than the visible part: with 400 visible, a page needing 175 gets 400,
// and one needing 650 gets 650 and scrolls by 250.
void TInspectorForm::SetScrollData() {
  const int needed = NeededHeight();
  auto* area = static_cast<QScrollArea*>(ScrollBox->Widget());
  const int w = std::max(NeededWidth(PanelForData), area->viewport()->width());
  const int height = std::max(needed, area->viewport()->height());
  if (PanelForData->Width() != w) PanelForData->SetWidth(w);
  // Resizing can call this method again through OnResize; the return on unchanged sizes lets that
  // chain end.
  if (ScrollRange() == height && PanelForData->Height() == height && ScrollBox->ClientWidget()->width() == w) return;
  // A maximum of 0 means nothing could be scrolled so far, so the position starts at the top.
  // Otherwise it is kept, and the user does not lose the place.
  if (VBar(ScrollBox)->maximum() == 0) {
    VBar(ScrollBox)->setSingleStep(10);
    SetScrollPosition(0);
  }
  PanelForData->SetHeight(height);
  ScrollBox->ClientWidget()->resize(w, height);
}

// Hidden rather than freed, as with the explorer, so the hosted page survives a close.
void TInspectorForm::FormClose(ui::TCloseAction& Action) {
  Action = ui::caNone;
  SetVisible(false);
  if (onSetUnvisible) onSetUnvisible(this);
}

// ================================================================ drag info

TComponentDragInfoForm::TComponentDragInfoForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ComponentDragInfoForm");
  SetCaption("Добавление элемента к объекту");
  HelpContext = 812;
  SetBorderIcons({ui::biSystemMenu});
  SetClientSize(360, 120);
  Panel1 = new ui::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alRight);
  Panel1->SetWidth(90);
  Button1 = new ui::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel1);
  Button1->SetCaption("Прервать");
  Button1->SetBounds(8, 8, 75, 25);
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  ListBox = new ui::TListBox(this);
  ListBox->SetName("ListBox");
  ListBox->SetParent(this);
  ListBox->SetAlign(ui::alClient);
  // FormCreate
  Closing = false;
  // The list box fills the form beside the button, so Escape is caught from the list.
  ListBox->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { FormKeyDown(Key); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
}

// Only a repeat of the last line is dropped: A, A gives one line, while A, B, A gives three.
void TComponentDragInfoForm::AddLine(const std::string& S) {
  ui::TStrings& items = ListBox->Items();
  if (items.Count() > 0 && items[items.Count() - 1] == S) return;
  items.Add(S);
}

void TComponentDragInfoForm::FormKeyDown(uint16_t& Key) {
  if (Key == ui::VK_ESCAPE) Button1Click();
}

// The button and Escape both end here through Close. Closing is set before onDragCancel runs, so
// the callback can see that the form is on its way out. With caFree the form is destroyed after
// closing, so no pointer to it may be used later.
void TComponentDragInfoForm::FormClose(ui::TCloseAction& Action) {
  Closing = true;
  Action = ui::caFree;
  if (onDragCancel) onDragCancel(nullptr);
}

}  // namespace zq::shell
