#pragma once
// The layout audit of a shown window: every control that a person could
// not read or reach as placed. A control extends past its parent's visible
// area (the content of a scroll box may, it scrolls), an edit or combo box
// is too narrow to show a value, or a caption is cut: a label's, button's,
// check or radio box's caption, an edit's text, a combo box's current item
// or a tab's caption is wider, by the font's metrics, than the rectangle the
// style gives it; a tab lies outside its tab bar. Only controls that are
// showing are audited; AuditEveryPage shows each page of every page control
// in turn.

#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace zq::ui::testing {

struct TLayoutOffence {
  std::string Window;   // the name of the control's form
  std::string Control;  // the control's name (its class without a name)
  std::string Problem;
};

std::vector<TLayoutOffence> AuditLayout(TControl& Root);
// The audit of Root with each page of every page control under it shown
// once (the active pages are restored).
std::vector<TLayoutOffence> AuditEveryPage(TControl& Root);
// One line per offence: "window / control: problem".
std::string DescribeOffences(const std::vector<TLayoutOffence>& Offences);

}  // namespace zq::ui::testing
