#pragma once
// The width of an element drop-down that shows its captions whole.

#include "forms/ElemListFrm.h"

namespace zq::forms {

// The client width at which every node's caption shows whole, expanded or
// not (the tree's frame and a vertical scroll bar included).
int ElemListContentWidth(const TElemListFrm& List);
// Makes the drop-down at least Least wide and wide enough for its
// captions, within the screen's width.
void FitElemListWidth(TElemListFrm& List, int Least);

}  // namespace zq::forms
