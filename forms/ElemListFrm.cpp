/*
 * Turns an element tree list into tree nodes and reports the leaf the user picks. SetElemList
 * builds the nodes, whose Data carries the element pointers; mouse and key events then meet in
 * TreeView1Change, which calls OnSelectElement. Three flags shared by the handlers decide whether
 * a selection change counts as a choice: ExtSelection mutes changes made by code or arrow keys,
 * ExpansionProcess those from opening a branch, and StartProcess those before the first click.
 * Code here that moves the selection therefore sets ExtSelection first and clears it afterwards.
 * The remaining functions fit the window to its captions and the screen, and convert between nodes
 * and index paths.
 */
#include "forms/ElemListFrm.h"
#include "forms/ElemListWidth.h"

#include <QAbstractItemDelegate>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <algorithm>

#include "platform/Application.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/RxCtrls.h"

namespace zq::forms {

void FreeElementTreeList(TStringList*& List) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    const std::string& s = (*List)[i];
    // Only a "$" entry holds a nested list to free; the objects of other entries belong to the
    // model and must survive.
    if (s.empty() || s.back() != '$') continue;
    // An object that is not a string list casts to null, which the recursive call ignores.
    auto* nested = dynamic_cast<TStringList*>(List->Objects(i));
    FreeElementTreeList(nested);
  }
  delete List;
  List = nullptr;
}

namespace {

// Image 0 stays empty; image 1 marks the leaves of elements.
void FillImages(ui::TImageList& Images) {
  ui::TBitmap blank(16, 16);
  {
    ui::TCanvas c(&blank.Image());
    c.Brush.Color = ui::clWhite;
    c.FillRect({0, 0, 16, 16});
  }
  ui::TBitmap leaf(16, 16);
  {
    ui::TCanvas c(&leaf.Image());
    c.Brush.Color = ui::clWhite;
    c.FillRect({0, 0, 16, 16});
    c.Brush.Color = ui::TColor(0x00A05A28);
    c.Pen.Color = ui::TColor(0x00703C14);
    c.Ellipse(4, 4, 12, 12);
  }
  // The order of adding fixes the image indices: AddNodes gives "#" leaves index 1, so the blank
  // picture has to go in first.
  Images.Add(blank);
  Images.Add(leaf);
}

}  // namespace

TElemListFrm::TElemListFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ElemListFrm");
  SetBorderStyle(ui::bsNone);
  SetBorderIcons({});
  SetFormStyle(ui::fsStayOnTop);
  KeyPreview = true;
  SetClientSize(158, 220);
  Panel1 = new ui::TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetAlign(ui::alClient);
  TreeView1 = new ui::TTreeView(this);
  TreeView1->SetName("TreeView1");
  TreeView1->SetParent(Panel1);
  TreeView1->SetAlign(ui::alClient);
  ImageList = new ui::TImageList(this, 16, 16);
  ImageList->SetName("ImageList");
  ImageList->ColorDepth = ui::cd32Bit;
  FillImages(*ImageList);
  TreeView1->Images = ImageList;
  ElemListPopupMenu = new ui::TPopupMenu(this);
  ElemListPopupMenu->SetName("ElemListPopupMenu");
  miEmptyItem = ElemListPopupMenu->Items()->AddItem("Empty item", {});
  miEmptyItem->SetName("miEmptyItem");
  miEmptyItem->SetVisible(false);
  // The menu does not pop up by itself: it is not the tree's context menu.
  Timer = new ui::TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(300);
  Timer->OnTimer = [this](TObject*) { TimerTimer(); };

  TreeView1->OnChange = [this](TObject*, ui::TTreeNode* Node) { TreeView1Change(Node); };
  TreeView1->OnClick = [this](TObject*) { TreeView1Click(); };
  TreeView1->OnExpanding = [this](TObject*, ui::TTreeNode*) { TreeView1Expanding(); };
  TreeView1->OnDblClick = [this](TObject*) { TreeView1DblClick(); };
  TreeView1->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { TreeView1KeyDown(Key); };
  TreeView1->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
    TreeView1MouseDown(Button);
  };
  TreeView1->OnMouseUp = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { TreeView1MouseUp(); };
  OnDeactivate = [this](TObject*) { FormDeactivate(); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  // FormCreate
  FreeOnClose = true;
  CloseOnDeactivate = true;
  StartProcess = true;
  TreeView1->SetMultiSelect(true);
}

TElemListFrm::~TElemListFrm() { MarkDestroying(); }

// Recurses once per "$" branch, passing the new node as Parent. For example, "Model", "Bodies$"
// with the nested list "Wheel#" gives Model > Bodies > Wheel, where Wheel carries its object in
// Data and image 1.
void TElemListFrm::AddNodes(const TStringList* List, ui::TTreeNode* Parent, bool Root) {
  for (int i = 0; i < List->Count(); ++i) {
    std::string text = (*List)[i];
    TObject* object = List->Objects(i);
    if (Root && i == 0) {
      if (!text.empty() && (text.back() == '#' || text.back() == '$')) text.pop_back();
      // Replacing Parent here hangs the remaining entries of the top list under the root.
      Parent = TreeView1->AddRoot(text);
      continue;
    }
    const char last = text.empty() ? '\0' : text.back();
    ui::TTreeNode* node = nullptr;
    auto add = [&](const std::string& Text) { return Parent ? Parent->AddChild(Text) : TreeView1->AddRoot(Text); };
    if (last == '$') {
      node = add(text.substr(0, text.size() - 1));
      if (auto* nested = dynamic_cast<const TStringList*>(object)) AddNodes(nested, node, false);
    } else if (last == '#') {
      node = add(text.substr(0, text.size() - 1));
      node->SetImageIndex(1);
      node->Data = object;
    } else {
      node = add(text);
      node->Data = object;
    }
  }
}

void TElemListFrm::SetElemList(TStringList* aList, bool aDestroyList) {
  TreeView1->BeginUpdate();
  // Stays set until the root has been expanded, so that clearing and filling the tree is not
  // reported as a choice.
  ExtSelection = true;
  TreeView1->Clear();
  if (aList) AddNodes(aList, nullptr, true);
  fElemList = aList;
  TreeView1->EndUpdate();
  int total = 0;
  // Counts roots and their direct children, stopping once two are found: a lone root gives 1 and
  // stays as it is, a root with one child gives 2 and is expanded.
  for (int i = 0; i < TreeView1->Count() && total < 2; ++i) total += 1 + TreeView1->Roots(i)->Count();
  if (total > 1 && TreeView1->Count() > 0) TreeView1->Roots(0)->SetExpanded(true);
  ExtSelection = false;
  if (aDestroyList) {
    // The list can go now because the branch nodes keep no pointer to their nested lists;
    // fElemList is cleared so that ElemList() does not return a freed list.
    FreeElementTreeList(aList);
    fElemList = nullptr;
  }
}

void TElemListFrm::SetPosition(int X, int Y) {
  const int sw = ui::Screen().Width(), sh = ui::Screen().Height();
  const int w = Width() + NonClientWidth(), h = Height() + NonClientHeight();
  // With a screen 1920 wide and a window 200 wide, X = 1800 becomes 1720. The later limit to 0
  // wins when the window is larger than the screen, keeping its left and top edges visible.
  if (X + w > sw) X = sw - w;
  if (Y + h > sh) Y = sh - h;
  SetLeft(std::max(0, X));
  SetTop(std::max(0, Y));
}

void TElemListFrm::SetComboOwner(ui::TCustomComboEdit* Combo) {
  if (!Combo) return;
  // The width must be settled before SetPosition, which uses it to keep the window on the screen.
  FitElemListWidth(*this, Combo->Width());
  const ui::TPoint p = Combo->ClientToScreen({-2, Combo->Height() - 2});
  SetPosition(p.X, p.Y);
}

namespace {
// The widest item below Parent: its indentation, picture and caption.
int WidestItem(const QTreeWidget* Tree, const QStyleOptionViewItem& Option, const QModelIndex& Parent, int Depth) {
  const QAbstractItemModel* m = Tree->model();
  int widest = 0;
  for (int row = 0; row < m->rowCount(Parent); ++row) {
    const QModelIndex i = m->index(row, 0, Parent);
    widest = std::max(widest, Depth * Tree->indentation() + Tree->itemDelegate()->sizeHint(Option, i).width());
    widest = std::max(widest, WidestItem(Tree, Option, i, Depth + 1));
  }
  return widest;
}
}  // namespace

int ElemListContentWidth(const TElemListFrm& List) {
  const QTreeWidget* t = List.TreeView1->Tree();
  QStyleOptionViewItem option;
  option.initFrom(t);
  option.font = t->font();
  option.decorationSize = t->iconSize().isValid() ? t->iconSize() : QSize(16, 16);
  option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  // Decorated roots are themselves indented by one step, hence the starting depth of 1.
  const int items = WidestItem(t, option, QModelIndex(), t->rootIsDecorated() ? 1 : 0);
  // Around the items: the tree's frame, a scroll bar and what lies between
  // the window's client edge and the tree.
  const int frame = 2 * t->frameWidth();
  const int bar = t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
  const int around = List.ClientWidth() - List.TreeView1->Width();
  return items + frame + bar + around + 4;
}

void FitElemListWidth(TElemListFrm& List, int Least) {
  // Least also raises the upper limit, so it wins over the screen width. With Least 150 and a
  // screen of 1920, content of 400 gives 400 and content of 2500 gives 1920; with Least 2000 the
  // result is 2000.
  const int width = std::min(std::max(Least, ElemListContentWidth(List)), std::max(Least, ui::Screen().Width()));
  if (width != List.ClientWidth()) List.SetClientWidth(width);
}

namespace {
template <class F>
void ForEachNode(ui::TTreeNode* Node, F&& Visit) {
  // Visits a node before its children, in tree order and without stopping early; callers wanting
  // the first match must test for it themselves.
  Visit(Node);
  for (int i = 0; i < Node->Count(); ++i) ForEachNode(Node->Item(i), Visit);
}
}  // namespace

void TElemListFrm::SetSelected(const void* Element) {
  ExtSelection = true;
  if (Element) {
    ui::TTreeNode* found = nullptr;
    for (int i = 0; i < TreeView1->Count(); ++i)
      ForEachNode(TreeView1->Roots(i), [&](ui::TTreeNode* n) {
        if (n->Data == Element) found = n;
      });
    if (found) TreeView1->SetSelected(found);
  } else if (TreeView1->Count() > 0 && (TreeView1->Count() > 1 || TreeView1->Roots(0)->Count() > 0)) {
    TreeView1->Roots(0)->SetExpanded(true);
  }
  ExtSelection = false;
}

std::string TElemListFrm::GetFullName(ui::TTreeNode* TreeNode, const std::string& Separator) const {
  std::string name;
  // Climbs from the node and puts each text in front, stopping before the root: Wheel under Bodies
  // with separator "." gives "Bodies.Wheel". A null node or the root gives an empty string.
  for (ui::TTreeNode* n = TreeNode; n && n->Level() > 0; n = n->Parent())
    name = name.empty() ? n->Text() : n->Text() + Separator + name;
  return name;
}

std::vector<int> TElemListFrm::GetIndexArray(ui::TTreeNode* TreeNode) const {
  std::vector<int> a;
  GetIndexArray(TreeNode, a);
  return a;
}

void TElemListFrm::GetIndexArray(ui::TTreeNode* TreeNode, std::vector<int>& IntArray) const {
  // A node at level n needs n slots, filled from the back while climbing. The third child of the
  // root's second child gives {1, 2}; null or a root gives an empty array.
  IntArray.assign(size_t(TreeNode ? TreeNode->Level() : 0), 0);
  for (ui::TTreeNode* n = TreeNode; n && n->Level() > 0; n = n->Parent()) IntArray[size_t(n->Level() - 1)] = n->Index();
}

ui::TTreeNode* TElemListFrm::SetSelectedByIndexArray(const std::vector<int>& IntArray) {
  if (TreeView1->Count() == 0) return nullptr;
  ui::TTreeNode* n = TreeView1->Roots(0);
  for (int i : IntArray) {
    // This test must precede the range check, which would end the walk at -1. So {1, -1, 2} leads
    // to child 1 of the root and then to its child 2.
    if (i == -1) continue;
    if (i < 0 || i >= n->Count()) break;
    n = n->Item(i);
  }
  ExtSelection = true;
  TreeView1->SetSelected(n);
  ExtSelection = false;
  return n;
}

void TElemListFrm::SetSelectedFirstNodeAtLevel(int ALevel) {
  ui::TTreeNode* found = nullptr;
  for (int i = 0; i < TreeView1->Count() && !found; ++i)
    ForEachNode(TreeView1->Roots(i), [&](ui::TTreeNode* n) {
      if (!found && n->Count() == 0 && n->Level() == ALevel) found = n;
    });
  if (!found) return;
  std::vector<ui::TTreeNode*> chain;
  for (ui::TTreeNode* p = found->Parent(); p; p = p->Parent()) chain.insert(chain.begin(), p);
  for (ui::TTreeNode* p : chain) p->SetExpanded(true);
  ExtSelection = true;
  TreeView1->SetSelected(found);
  ExtSelection = false;
  // The muted selection above reports nothing, so the handler is called directly. Its shouldClose
  // answer is not used here, and the window stays open.
  if (OnSelectElement) {
    bool shouldClose = false;
    OnSelectElement(TreeView1, shouldClose);
  }
}

void TElemListFrm::Expand() {
  std::vector<ui::TTreeNode*> level1;
  for (int i = 0; i < TreeView1->Count(); ++i)
    ForEachNode(TreeView1->Roots(i), [&](ui::TTreeNode* n) {
      if (n->Level() == 1) level1.push_back(n);
    });
  // The nodes are gathered first, so no branch is expanded while the tree is being walked.
  for (auto it = level1.rbegin(); it != level1.rend(); ++it) (*it)->SetExpanded(true);
}

// ---------------------------------------------------------------- handlers

void TElemListFrm::FormDeactivate() {
  if (CloseOnDeactivate) Close();
}

void TElemListFrm::FormClose(ui::TCloseAction& Action) {
  if (!FreeOnClose) {
    Action = ui::caHide;
    return;
  }
  // Keeps a selection change that arrives while the pending messages are processed from being
  // reported by a closing window.
  ExtSelection = true;
  platform::ProcessMessages();
  Action = ui::caFree;
  if (OnListFormDestroy) OnListFormDestroy(this);
}

void TElemListFrm::TreeView1Change(ui::TTreeNode* Node) {
  if (ExtSelection || ExpansionProcess || StartProcess) return;
  // A node with children is not a choice; clearing VariableSelected also keeps a following double
  // click from reaching onDoubleClick.
  if (!Node || Node->Count() > 0 || !OnSelectElement) {
    VariableSelected = false;
    return;
  }
  VariableSelected = true;
  const bool saved = CloseOnDeactivate;
  // The handler may open another window and so deactivate this one, which must not close it
  // meanwhile. The old setting returns only if the window stays open; otherwise Close follows with
  // deactivation still switched off.
  CloseOnDeactivate = false;
  bool shouldClose = false;
  OnSelectElement(TreeView1, shouldClose);
  if (!shouldClose)
    CloseOnDeactivate = saved;
  else
    Close();
}

void TElemListFrm::TreeView1Click() {
  StartProcess = false;
  if (AcceptFromChangeOnly) return;
  // The click that opened a branch just uses up the flag, so expanding does not choose the node
  // selected at the time.
  if (ExpansionProcess) {
    ExpansionProcess = false;
    return;
  }
  if (ui::TTreeNode* n = TreeView1->Selected()) {
    // Arrow keys leave ExtSelection set; a click is a deliberate choice, so it is lifted before
    // the change is handled.
    ExtSelection = false;
    TreeView1Change(n);
  }
}

void TElemListFrm::TreeView1Expanding() { ExpansionProcess = true; }

void TElemListFrm::TreeView1MouseActivate() {
  ExpansionProcess = false;
  StartProcess = false;
}

void TElemListFrm::TreeView1DblClick() {
  StartProcess = false;
  if (VariableSelected && onDoubleClick) onDoubleClick(TreeView1);
}

void TElemListFrm::TreeView1KeyDown(uint16_t& Key) {
  switch (Key) {
    case ui::VK_RETURN:
      // Accepts a node with an element or without children, though TreeView1Change still turns
      // away one that has children.
      if (ui::TTreeNode* n = TreeView1->Selected(); n && (n->Data || n->Count() == 0)) {
        ExtSelection = false;
        TreeView1Change(n);
      }
      break;
    case ui::VK_ESCAPE:
      if (Visible()) Close();
      break;
    case ui::VK_LEFT:
    case ui::VK_UP:
    case ui::VK_RIGHT:
    case ui::VK_DOWN:
      // Lets the user move through the tree without choosing; the flag outlasts the key press, and
      // Enter or a click lifts it.
      ExtSelection = true;
      break;
    default:
      break;
  }
}

void TElemListFrm::TreeView1MouseDown(ui::TMouseButton Button) {
  ui::TTreeNode* n = TreeView1->Selected();
  // A drag starts only if the button is held until the timer fires after 300 ms; releasing it
  // earlier stops the timer.
  if (Button == ui::mbLeft && CanDrag && n && n->Data) Timer->SetEnabled(true);
}

void TElemListFrm::TreeView1MouseUp() { Timer->SetEnabled(false); }

void TElemListFrm::TimerTimer() {
  // The timer would otherwise fire repeatedly; one press gives at most one drag.
  Timer->SetEnabled(false);
  if (!CanDrag) {
    CanDrag = true;
    return;
  }
  if (OnBeginDrag) {
    OnBeginDrag(this, TreeView1->Selected());
    return;
  }
  ui::TDragObject drag;
  ui::BeginDrag(TreeView1, &drag);
}

}  // namespace zq::forms
