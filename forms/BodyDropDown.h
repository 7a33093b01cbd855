#pragma once
// The drop-down tree of a body edit: a small window without a frame that
// shows a name list of the model object (lines ending in "#" are elements,
// lines ending in "$" branches holding a nested list) and reports the node
// the user chooses. The element list window of the editor can take its
// place through TTwoBodyForm::MakeBodyDropDown.

#include <functional>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

namespace zq::forms {

class TBodyDropDown : public ui::TForm {
  ZQ_CLASS(TBodyDropDown, ui::TForm)
 public:
  explicit TBodyDropDown(ui::TComponent* Owner);

  // Fills the tree from a name list; the node whose element is Current is
  // selected. The list stays the caller's.
  void ShowList(const TStringList* List, TObject* Current);
  // The element of a node (null for a branch or no node).
  static TObject* NodeElement(ui::TTreeNode* Node) { return Node ? static_cast<TObject*>(Node->Data) : nullptr; }
  // Chooses a node as the user would (a click or Enter on it): the handler
  // runs and the window closes when the handler says so.
  void ChooseNode(ui::TTreeNode* Node);
  // The first node (depth first) whose caption is Text, or null.
  ui::TTreeNode* FindNode(const std::string& Text) const;

  // Sender: the tree; ShouldClose: set by the handler to close the window.
  std::function<void(ui::TTreeView* Sender, bool& ShouldClose)> OnSelect;
  ui::TTreeView* Tree;

 private:
  void AddLines(const TStringList* List, ui::TTreeNode* Parent, TObject* Current);
};

}  // namespace zq::forms
