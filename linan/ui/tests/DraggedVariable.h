#pragma once
// A plotted variable dragged alone, as the variable lists and windows hand
// it out.

#include <memory>
#include <string>

#include "base/ui/DragUtil.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"

namespace zq::linan::testing {

// A plotted variable of the given kinds, the only item of a drag.
struct TDraggedVariable {
  TDraggedVariable(const std::string& Name, int Type, int LocType, int ResType) {
    auto info = std::make_unique<results::TVariableInfo>(nullptr);
    info->v_ident = Name;
    info->v_type = Type;
    info->v_loctype = LocType;
    info->v_restype = ResType;
    Variable = std::make_unique<results::TCustomVariable>(std::move(info));
    Drag.Items.push_back(Variable.get());
  }
  std::unique_ptr<results::TCustomVariable> Variable;
  base::TZQCustomDragObject Drag;
};

}  // namespace zq::linan::testing
