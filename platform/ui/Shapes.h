#pragma once
// A shape: a rectangle (or ellipse) filled with its brush and outlined with
// its pen. Colour pickers show their colour in one and open their dialog
// from its OnMouseDown.

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

namespace zq::ui {

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
  ZQ_CLASS(TShape, TControl)
 public:
  explicit TShape(TComponent* Owner);
  ~TShape() override;
  TShapeType Shape() const { return fShape; }
  void SetShape(TShapeType Value);
  // The fill colour (the brush's).
  TColor BrushColor() const { return fBrush.Color; }
  void SetBrushColor(TColor Value);
  TBrush& Brush() { return fBrush; }
  TPen& Pen() { return fPen; }
  // Paints again after Brush() or Pen() changed.
  void StyleChanged();

 private:
  friend class TShapeWidget;
  TShapeType fShape = stRectangle;
  TBrush fBrush;
  TPen fPen;
};

}  // namespace zq::ui
