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

}  // namespace zq::ui
