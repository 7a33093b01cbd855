#pragma once
// The parameters dialog of an animation window: its caption, the lengths
// of its axes, its grid step, the perspective and the projection type.

#include <functional>

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace zq::views {

class TAnimationWindow;

class TAminWindParForm : public ui::TForm {
  ZQ_CLASS(TAminWindParForm, ui::TForm)
 public:
  explicit TAminWindParForm(ui::TComponent* Owner);

  ui::TEdit* edCaption;
  ui::TRxSpinEdit *seXLength, *seYLength, *seZLength, *seGridStep;
  ui::TTrackBar* SliderPerspect;
  ui::TRadioGroup* rgProjectionType;

  TAnimationWindow* fAWindow = nullptr;
  // Changes of the controls are ignored while set.
  bool Creation = false;
  // The new field of view of the slider.
  std::function<void(int)> perspChange;
  ui::TNotifyEvent onAxisLengthChanged;  // the dialog never calls it: left empty on purpose

  // Binds the window and loads its settings.
  void SetAWindow(TAnimationWindow* Window);
  void edCaptionExit(TObject* Sender);
  // The axis lengths and grid step of the four spin edits to the window,
  // unless they equal its own.
  void SpinEditChanged(TObject* Sender);
  void rgProjectionTypeClick(TObject* Sender);
  void SliderPerspectChanged(TObject* Sender);
  void FormKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
};

}  // namespace zq::views
