/*
 * Wraps a Qt slider as a control that keeps range and position in the slider itself, so reads and
 * writes go straight through.
 */
#include "platform/ui/TrackBar.h"

#include <QSlider>

#include "platform/ui/Internal.h"

namespace zq::ui {

TTrackBar::TTrackBar(TComponent* Owner) : TWinControl(Owner, new QSlider(Qt::Horizontal)) {
  Slider()->setRange(0, 10);
  Slider()->setTickPosition(QSlider::TicksBelow);
  // Qt emits this for changes by code too, so SetPosition fires OnChange, but only when the value
  // differs.
  ConnectEvent(this, Slider(), &QSlider::valueChanged, [this](int) {
    if (OnChange) OnChange(this);
  });
  SetBounds(0, 0, 150, 45);
}

QSlider* TTrackBar::Slider() const { return static_cast<QSlider*>(Widget()); }
int TTrackBar::Min() const { return Slider()->minimum(); }
int TTrackBar::Max() const { return Slider()->maximum(); }
// A minimum above the position pulls it up, which also fires OnChange.
void TTrackBar::SetMin(int Value) { Slider()->setMinimum(Value); }
void TTrackBar::SetMax(int Value) { Slider()->setMaximum(Value); }
int TTrackBar::Position() const { return Slider()->value(); }
void TTrackBar::SetPosition(int Value) { Slider()->setValue(Value); }

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  fOrientation = Value;
  Slider()->setOrientation(Value == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}

}  // namespace zq::ui
