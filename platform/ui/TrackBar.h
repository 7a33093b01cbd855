#pragma once
// A track bar: a slider between Min and Max. OnChange fires whenever the
// position changes, by the user or by the code.

#include "platform/ui/Controls.h"

class QSlider;

namespace zq::ui {

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
  ZQ_CLASS(TTrackBar, TWinControl)
 public:
  explicit TTrackBar(TComponent* Owner);
  int Min() const;
  int Max() const;
  // The position is kept within the new range.
  void SetMin(int Value);
  void SetMax(int Value);
  int Position() const;
  void SetPosition(int Value);
  TTrackBarOrientation Orientation() const { return fOrientation; }
  void SetOrientation(TTrackBarOrientation Value);
  int Frequency = 1;
  TNotifyEvent OnChange;
  QSlider* Slider() const;

 private:
  TTrackBarOrientation fOrientation = trHorizontal;
};

}  // namespace zq::ui
