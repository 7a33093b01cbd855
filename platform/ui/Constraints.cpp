#include "platform/ui/Constraints.h"

#include <QWidget>
#include <algorithm>

namespace zq::ui {

TSizeConstraints Constraints(const TControl& Control) {
  const QWidget* w = Control.Widget();
  return w ? TSizeConstraints{w->minimumWidth(), w->minimumHeight()} : TSizeConstraints{};
}

void SetConstraints(TControl& Control, const TSizeConstraints& Value) {
  if (QWidget* w = Control.Widget()) w->setMinimumSize(std::max(0, Value.MinWidth), std::max(0, Value.MinHeight));
}

}  // namespace zq::ui
