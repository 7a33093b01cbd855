#pragma once
// The element drop-down: the small window without a frame through which
// every picker offers a choice among model elements. It shows an element
// tree list as a tree, lets the user pick a leaf with the mouse or the keys
// and hands the choice back through OnSelectElement; it closes itself when
// the user clicks elsewhere.
//
// Element tree list: a string list whose first entry (of the top list only)
// names the root; an entry ending in "$" is a branch whose object is a
// nested list of the same kind (without a root entry); an entry ending in
// "#" is a leaf for its object (an element, or null), drawn with image 1;
// any other entry is a leaf with its whole text. The lists belong to whoever
// built them, the objects always to the model.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui {
class TCustomComboEdit;
}

namespace zq::forms {

// Frees an element tree list and its nested lists (never the elements) and
// sets the reference to null; nothing for null.
void FreeElementTreeList(TStringList*& List);

// Sender: the drop-down's tree (its selected node's Data is the element);
// ShouldClose (false on entry): set by the handler when it takes the choice.
using TSelectElementEvent = std::function<void(TObject* Sender, bool& ShouldClose)>;

class TElemListFrm : public ui::TForm {
  ZQ_CLASS(TElemListFrm, ui::TForm)
 public:
  explicit TElemListFrm(ui::TComponent* Owner);
  ~TElemListFrm() override;

  // Builds the tree from the list (one update); with more than one node the
  // root is expanded. With DestroyList the list is freed afterwards.
  void SetElemList(TStringList* aList, bool aDestroyList);
  TStringList* ElemList() const { return fElemList; }
  // Moves the window to the screen point, kept on the screen.
  void SetPosition(int X, int Y);
  // Places the window under the combo edit, at least as wide as it.
  void SetComboOwner(ui::TCustomComboEdit* Combo);
  // Selects the node of the element (the last of several); null expands the
  // root of a tree of more than one node.
  void SetSelected(const void* Element);
  // The texts of the node and its ancestors below the root, outermost
  // first, joined by Separator.
  std::string GetFullName(ui::TTreeNode* TreeNode, const std::string& Separator) const;
  // The node's path as child indices from level 1 down to the node.
  std::vector<int> GetIndexArray(ui::TTreeNode* TreeNode) const;
  void GetIndexArray(ui::TTreeNode* TreeNode, std::vector<int>& IntArray) const;
  // Walks the path from the root (-1 entries are skipped; an index past the
  // children stops the walk) and selects the node reached.
  ui::TTreeNode* SetSelectedByIndexArray(const std::vector<int>& IntArray);
  // Selects the first leaf at ALevel (expanding its ancestors) and tells
  // OnSelectElement of it.
  void SetSelectedFirstNodeAtLevel(int ALevel);
  // Expands every node of level 1.
  void Expand();

  TSelectElementEvent OnSelectElement;
  ui::TNotifyEvent OnListFormDestroy;
  ui::TNotifyEvent onDoubleClick;  // the pickers choose on one click: left empty on purpose
  bool FreeOnClose = true;
  bool AcceptFromChangeOnly = false;
  bool CanDrag = false;
  bool CloseOnDeactivate = true;
  bool ExpansionProcess = false;
  bool VariableSelected = false;
  bool ExtSelection = false;
  bool StartProcess = true;

  ui::TPanel* Panel1;
  ui::TTreeView* TreeView1;
  ui::TPopupMenu* ElemListPopupMenu;
  ui::TMenuItem* miEmptyItem;
  ui::TTimer* Timer;
  ui::TImageList* ImageList;

  // ---- the handlers
  void FormDeactivate();
  void FormClose(ui::TCloseAction& Action);
  void TreeView1Change(ui::TTreeNode* Node);
  void TreeView1Click();
  void TreeView1Expanding();
  void TreeView1MouseActivate();
  void TreeView1DblClick();
  void TreeView1KeyDown(uint16_t& Key);
  void TreeView1MouseDown(ui::TMouseButton Button);
  void TreeView1MouseUp();
  void TimerTimer();
  // Set by a drag begun from the drop-down (a test seam; unset, the tree view drags).
  std::function<void(TElemListFrm* Sender, ui::TTreeNode* Node)> OnBeginDrag;

 private:
  void AddNodes(const TStringList* List, ui::TTreeNode* Parent, bool Root);
  TStringList* fElemList = nullptr;
};

}  // namespace zq::forms
