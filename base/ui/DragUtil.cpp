/*
 * Collects the data of the selected items into a drag object when a drag starts. The list owns
 * that object, and the next drag replaces it, so pointers to it must not be kept.
 */
#include "base/ui/DragUtil.h"

namespace zq::base {

TZQListView::TZQListView(ui::TComponent* Owner) : ui::TListView(Owner) { SetDragAutomatic(true); }

void TZQListView::DoStartDrag(ui::TDragObject*& DragObject) {
  ui::TListView::DoStartDrag(DragObject);
  fLastDragObject = std::make_unique<TZQCustomDragObject>();
  for (int i = 0; i < ItemCount(); ++i) {
    ui::TListItem* it = Items(i);
    if (!it->Selected() || !it->Data) continue;
    if (void* carried = DragItemData ? DragItemData(it) : it->Data) fLastDragObject->Items.push_back(carried);
  }
  // With nothing to carry, DragObject stays as the base class left it.
  if (fLastDragObject->Items.empty()) {
    fLastDragObject.reset();
    return;
  }
  fLastDragObject->Sender = this;
  DragObject = fLastDragObject.get();
}

}  // namespace zq::base
