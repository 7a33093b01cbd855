#pragma once
// The drop-down tree of a body edit: the element drop-down over a body
// name list of the model object, kept by its form between openings (closing
// only hides it). TTwoBodyForm::MakeBodyDropDown may give it another.

#include <functional>

#include "forms/ElemListFrm.h"

namespace zq::forms {

class TBodyDropDown : public TElemListFrm {
  ZQ_CLASS(TBodyDropDown, TElemListFrm)
 public:
  explicit TBodyDropDown(ui::TComponent* Owner);

  // Fills the tree from a name list; the node whose element is Current is
  // selected. The list stays the caller's.
  void ShowList(const TStringList* List, TObject* Current);
  // The element of a node (null for a branch or no node).
  static TObject* NodeElement(ui::TTreeNode* Node) { return Node ? static_cast<TObject*>(Node->Data) : nullptr; }
  // Chooses a node as the user would (Enter on it): a leaf goes to the
  // handler, and the window closes when the handler says so.
  void ChooseNode(ui::TTreeNode* Node);
  // The first node (depth first) whose caption is Text, or null.
  ui::TTreeNode* FindNode(const std::string& Text) const;

  // Sender: the tree; ShouldClose: set by the handler to close the window.
  std::function<void(ui::TTreeView* Sender, bool& ShouldClose)> OnSelect;
  ui::TTreeView* Tree;
};

}  // namespace zq::forms
