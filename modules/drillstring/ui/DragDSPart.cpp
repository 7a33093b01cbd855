/*
 * Keeps the list of parts a drag carries, and the module's one drag object with its own cursor.
 * InstallDragDSPart creates and links the two, DragDSPart hands the object out in between, and
 * UninstallDragDSPart undoes the link before freeing. The part pointers are borrowed, so a part
 * must outlive its stay in the list.
 */
#include "modules/drillstring/ui/DragDSPart.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <memory>

#include "platform/ui/Cursors.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

namespace zq::modules::drillstring {

void TDragDSPart::AddPart(TDSPart* Item) {
  // Adding A, B and A again leaves A, B: the first position counts.
  if (!Item || std::find(fParts.begin(), fParts.end(), Item) != fParts.end()) return;
  fParts.push_back(Item);
}

TDSPart* TDragDSPart::GetPart(int aIndex) const {
  return aIndex >= 0 && aIndex < PartCount() ? fParts[size_t(aIndex)] : nullptr;
}

bool AcceptsDSPartDrop(const TObject* Source) {
  // The cast yields null for a null source as well as for another class, so neither reaches
  // PartCount.
  auto* drag = dynamic_cast<const TDragDSPart*>(Source);
  return drag && drag->PartCount() > 0;
}

namespace {
std::unique_ptr<TDragDSPart> gDragObject;

// A 32 x 32 arrow (hot spot at its tip) with a plus box below right.
ui::TBitmap CopyCursorPicture() {
  ui::TBitmap picture;
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is copied out.
    QPainter p(&image);
    QPolygon arrow;
    arrow << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 19) << QPoint(9, 18) << QPoint(6, 11)
          << QPoint(11, 11);
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    // The fill is 11 pixels wide but the outline below 10, because a one-pixel pen draws a
    // rectangle one pixel larger than its size.
    p.fillRect(QRect(14, 18, 11, 11), Qt::white);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(14, 18, 10, 10));
    p.drawLine(16, 23, 22, 23);
    p.drawLine(19, 20, 19, 26);
  }
  picture.Image() = image;
  return picture;
}
}  // namespace

TDragDSPart* DragDSPart() { return gDragObject.get(); }

void InstallDragDSPart() {
  if (gDragObject) return;
  gDragObject = std::make_unique<TDragDSPart>();
  ui::Screen().SetCursorImage(crDragDSCopy, CopyCursorPicture(), 0, 0);
  ui::SetDragCursor(gDragObject.get(), crDragDSCopy);
}

void UninstallDragDSPart() {
  // The cursor link is undone while the object still exists; after the reset its pointer would be
  // gone.
  ui::SetDragCursor(gDragObject.get(), ui::crDefault);
  gDragObject.reset();
  ui::RemoveCursorImage(crDragDSCopy);
}

}  // namespace zq::modules::drillstring
