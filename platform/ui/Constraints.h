#pragma once
// A control's size constraints: the least size it takes whoever sizes it
// (its own SetBounds, its parent's alignment or anchors). They are the
// widget's minimum size, which every placing respects. An aligned control
// that its parent cannot hold at this size extends past it; a scroll box
// then scrolls to it.

#include "platform/ui/Controls.h"

namespace zq::ui {

struct TSizeConstraints {
  int MinWidth = 0;  // 0: no bound
  int MinHeight = 0;
  bool operator==(const TSizeConstraints&) const = default;
};

TSizeConstraints Constraints(const TControl& Control);
// Sets the bounds; a control smaller than them grows at once.
void SetConstraints(TControl& Control, const TSizeConstraints& Value);

// The least client size of C that shows every visible child whole: the
// rows and columns its alignment stacks (top and bottom rows at their
// heights, left and right columns at their widths, the client child and
// the stretched sides at their own least sizes), every page of a page
// control, and the far edges of the children it does not align (an
// anchored child at its least size with its distance to the edge). A
// scroll box scrolls its content and needs only its own constraints.
TSizeConstraints ContentLeastSize(const TWinControl& C);

}  // namespace zq::ui
