/*
 * Keeps the arrow-only mark as a dynamic Qt property on the widget; an unset property or null
 * widget reads as false.
 */
#include "platform/ui/ArrowOnly.h"

#include <QVariant>
#include <QWidget>

#include "platform/ui/Controls.h"

namespace zq::ui {

namespace {
const char* const kArrowOnly = "zqArrowOnly";
}

void SetArrowOnly(TControl& Control, bool Value) { Control.Widget()->setProperty(kArrowOnly, Value); }

bool ArrowOnly(const QWidget* Widget) { return Widget && Widget->property(kArrowOnly).toBool(); }

}  // namespace zq::ui
