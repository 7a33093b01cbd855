#pragma once
// Helpers over a whole tree of controls, a string grid or a list view.

#include <memory>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"

namespace zq::base {

// Enabled on the control and on every control inside it.
void SetEnabledRecursive(ui::TControl* Control, bool Enabled);
// Enabled on every control inside Parent (not Parent itself) that is not of
// one of the classes; every windowed child is searched, excepted or not.
void SetEnabledRecursiveExcept(bool Enabled, ui::TWinControl* Parent, const std::vector<const TClass*>& ExceptClasses);
// The help context on the control and on every control inside it.
void SetHelpContextRecursive(ui::TControl* Control, int HelpContext);
// Every column as wide as its widest text (all rows) plus 20 pixels.
void AutoSizeGridColumns(ui::TStringGrid& Grid);
// One line per row, cells padded to their column's widest text plus 2
// ("-" for an empty cell other than the top-left one).
std::unique_ptr<TStringList> GridToTextLines(ui::TStringGrid& Grid);
// The header line (captions followed by two blanks), then a line per item:
// its caption, then three blanks and each sub-item.
std::unique_ptr<TStringList> ListViewToTextLines(ui::TListView& ListView);

}  // namespace zq::base
