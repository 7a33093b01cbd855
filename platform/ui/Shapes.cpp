/*
 * Draws a filled and outlined shape in a widget that reads type, brush and pen from its TShape at
 * each paint, so that a change needs no more than a stored value and a repaint request.
 */
#include "platform/ui/Shapes.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace zq::ui {

class TShapeWidget : public QWidget {
 public:
  TShape* Shape = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Shape) return;
    QPainter p(this);
    const int w = std::max(1, Shape->fPen.Width);
    p.setPen(QPen(QColor::fromRgba(ColorToArgb(Shape->fPen.Color)), w));
    if (Shape->fBrush.Style == bsClear)
      p.setBrush(Qt::NoBrush);
    else
      p.setBrush(QColor::fromRgba(ColorToArgb(Shape->fBrush.Color)));
    // The rectangle gives way by half the pen so that the outline stays inside the widget: a side
    // of 65 with a pen of 3 starts at 1 and is 62 long.
    QRect r = rect().adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2);
    const TShapeType t = Shape->fShape;
    if (t == stSquare || t == stRoundSquare || t == stCircle) {
      const int side = std::min(r.width(), r.height());
      r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (t) {
      case stEllipse:
      case stCircle: p.drawEllipse(r); break;
      case stRoundRect:
      case stRoundSquare: {
        const int radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
      }
      default: p.drawRect(r); break;
    }
  }
};

TShape::TShape(TComponent* Owner) : TControl(Owner, new TShapeWidget) {
  static_cast<TShapeWidget*>(Widget())->Shape = this;
  fPen.Color = clBlack;
  fPen.Width = 1;
  fBrush.Color = clWhite;
  SetBounds(0, 0, 65, 65);
}

// The base class still holds the widget after this; without the pointer it paints nothing.
TShape::~TShape() { static_cast<TShapeWidget*>(Widget())->Shape = nullptr; }

void TShape::SetShape(TShapeType Value) {
  fShape = Value;
  StyleChanged();
}

void TShape::SetBrushColor(TColor Value) {
  fBrush.Color = Value;
  StyleChanged();
}

void TShape::StyleChanged() { Widget()->update(); }

}  // namespace zq::ui
