#pragma once
// What the graph windows that take dropped variables share: the test of the
// program's variable carrier and of its items.

#include "base/ui/DragUtil.h"
#include "results/CustomVariable.h"

namespace zq::graphs {

// The carrier when Source is the program's variable carrier and the drag did
// not start at Sender; else null.
base::TZQCustomDragObject* VariableCarrier(TObject* Sender, TObject* Source);
// The variable an item of a carrier stands for (null for other objects).
results::TCustomVariable* CarriedVariable(void* Item);
// The variable may be dropped on graph windows.
bool AllowedInGraphWindows(const results::TCustomVariable* V);

}  // namespace zq::graphs
