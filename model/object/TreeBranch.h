#pragma once
// The operations of the editor's tree branches (TTreeBranch, ZQMBSObject.h)
// beyond holding items: copies, items taken as branches, the walk that may
// replace items, and adding and deleting items that are branches.

#include <functional>
#include <memory>
#include <string>

#include "model/object/ZQMBSObject.h"

namespace zq::model {

// A branch holding the items of Source in the same order, its branches
// copied in turn (elements are shared); the caption is aCaption, else
// Source's.
std::unique_ptr<TTreeBranch> CreateBranchCopy(const TTreeBranch& Source, const std::string& aCaption = "");
// Adds Item; a branch is replaced by a copy of it (the added one stays
// with the caller).
void AddToBranch(TTreeBranch& Branch, TObject* Item);
// Removes item i, freeing it when it is a branch.
void DeleteFromBranch(TTreeBranch& Branch, int32_t i);
// The i-th, first and last item as a branch (null when it is none).
TTreeBranch* AsBranch(const TTreeBranch& Branch, int32_t i);
TTreeBranch* FirstAsBranch(const TTreeBranch& Branch);
TTreeBranch* LastAsBranch(const TTreeBranch& Branch);
// Calls Action for every item in order; a branch is given to Action first
// when CallBranchNodes is set, then walked. Action may replace the item it
// is given (the new item is stored in its place). Nothing without Action.
using TTreeBranchCallBackProc = std::function<void(TObject*& Item)>;
void CallBranch(TTreeBranch& Branch, const TTreeBranchCallBackProc& Action, bool CallBranchNodes);

}  // namespace zq::model
