/*
 * Copies, extends, trims and walks tree branches, where a nested branch belongs to its parent and
 * a plain element is a shared pointer; CreateBranchCopy and AddToBranch call each other to copy
 * nested levels.
 */
#include "model/object/TreeBranch.h"

namespace zq::model {

std::unique_ptr<TTreeBranch> CreateBranchCopy(const TTreeBranch& Source, const std::string& aCaption) {
  auto b = std::make_unique<TTreeBranch>(aCaption.empty() ? Source.Caption : aCaption);
  for (TObject* o : Source.Items) AddToBranch(*b, o);
  return b;
}

void AddToBranch(TTreeBranch& Branch, TObject* Item) {
  if (auto* b = dynamic_cast<TTreeBranch*>(Item)) {
    Branch.AddBranch(CreateBranchCopy(*b));
    return;
  }
  Branch.Add(Item);
}

void DeleteFromBranch(TTreeBranch& Branch, int32_t i) {
  // Deleting the null of a failed cast does nothing, so a plain element is only unlinked; at()
  // throws on a bad index before anything changes.
  delete dynamic_cast<TTreeBranch*>(Branch.Items.at(size_t(i)));
  Branch.Items.erase(Branch.Items.begin() + i);
}

TTreeBranch* AsBranch(const TTreeBranch& Branch, int32_t i) {
  return i >= 0 && i < Branch.Count() ? dynamic_cast<TTreeBranch*>(Branch[i]) : nullptr;
}

TTreeBranch* FirstAsBranch(const TTreeBranch& Branch) { return AsBranch(Branch, 0); }

TTreeBranch* LastAsBranch(const TTreeBranch& Branch) { return AsBranch(Branch, Branch.Count() - 1); }

void CallBranch(TTreeBranch& Branch, const TTreeBranchCallBackProc& Action, bool CallBranchNodes) {
  if (!Action) return;
  for (TObject*& item : Branch.Items) {
    if (dynamic_cast<TTreeBranch*>(item)) {
      if (CallBranchNodes) Action(item);
      // The cast is repeated because Action may have replaced the item: a new branch is walked, a
      // plain element is not.
      if (auto* b = dynamic_cast<TTreeBranch*>(item)) CallBranch(*b, Action, CallBranchNodes);
      continue;
    }
    Action(item);
  }
}

}  // namespace zq::model
