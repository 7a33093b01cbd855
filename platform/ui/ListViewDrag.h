#pragma once
// The end of a drag that started in a list view: a window that moves what
// it hands out (rather than copying it) learns here that the drop is done.

#include <functional>

#include "platform/ui/ComCtrls.h"

namespace zq::ui {

// Handler runs after every drag from View ended (dropped or cancelled); an
// empty handler removes it. The view's destruction removes it as well.
void SetListViewEndDrag(TListView* View, std::function<void()> Handler);

}  // namespace zq::ui
