#pragma once
// Dragging variables and elements between windows: the drag object and the
// list view that hands it out.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ComCtrls.h"

namespace zq::base {

class TZQCustomDragObject;
using TZQDragDrop = std::function<void(TZQCustomDragObject* DragObject, TObject* Sender)>;

class TZQCustomDragObject : public ui::TDragObject {
  ZQ_CLASS(TZQCustomDragObject, ui::TDragObject)
 public:
  TZQDragDrop OnDragDrop;
  // The data of the dragged entries (not owned).
  std::vector<void*> Items;
  // The control the drag started from.
  ui::TWinControl* Sender = nullptr;
};

class TZQListView : public ui::TListView {
  ZQ_CLASS(TZQListView, ui::TListView)
 public:
  explicit TZQListView(ui::TComponent* Owner);
  // Hands out a drag object with the data of the selected items that have
  // data; none when no such item is selected.
  void DoStartDrag(ui::TDragObject*& DragObject) override;
  TZQCustomDragObject* LastDragObject() const { return fLastDragObject.get(); }
  // What a drag carries for a selected item (nil: the item is left out);
  // unset, the item's data.
  std::function<void*(ui::TListItem* Item)> DragItemData;

 private:
  std::unique_ptr<TZQCustomDragObject> fLastDragObject;
};

}  // namespace zq::base
