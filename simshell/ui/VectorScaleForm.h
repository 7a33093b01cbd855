#pragma once
// "Настройка векторов": the vector display scales of an animation window.
// The "Масштаб" page holds the seven quantities drawn as one
// characteristic size (velocity, acceleration, angle, angular velocity,
// angular acceleration, force, moment), each an edit with a slider from
// −50 to 50 that scales its base value by x² + 1 (x = position / 5; its
// inverse below 0: 1/101 to 101); the "Размер" page the arrow's length and
// radius and the shaft's radius in characteristic sizes, with a track bar
// that scales all three by position / 5 + 1 (its inverse below 0: 1/11 to
// 11). Every change is written into the bound record at once and reported
// through fonSetScales; "Применить" applies (fOnApplyScales, or closes
// with OK when that is not set).

#include <array>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"
#include "views/ViewMath.h"

namespace zq::simshell {

// A dialog's button of the given name, caption and modal result at
// (Left, Top), 80 x 26; OK is the default button, Cancel the cancel one.
ui::TButton* DialogButton(ui::TForm& Form, const char* Name, const char* Caption, int ModalResult, int Left, int Top);

class TVectorScaleFrm : public ui::TForm {
  ZQ_CLASS(TVectorScaleFrm, ui::TForm)
 public:
  explicit TVectorScaleFrm(ui::TComponent* Owner);

  ui::TPageControl* PageControl1;
  ui::TTabSheet *tsScale, *tsShape;
  ui::TRxCalcEdit *edV, *edA, *edAngle, *edOM, *edE, *edF, *edM;
  ui::TTrackBar *sliderV, *RxSlider1, *RxSlider2, *RxSlider3, *RxSlider4, *RxSlider5, *RxSlider6;
  ui::TRxSpinEdit *seVectorRad, *seArrowRad, *seArrowLength;
  ui::TTrackBar* TrackBarArrow;
  ui::TButton *btnCancel, *btnAccept;

  // The current values, and the base values the sliders scale.
  views::TVectorScales lVectorScales, hVectorScales;
  views::TVectorScales* pVectorScales() const { return fVectorScales; }
  // Binds the record: current and base values become its, the edits show
  // it (the sliders stay where they are).
  void SetpVectorScales(views::TVectorScales* Value);
  ui::TNotifyEvent fonSetScales;
  ui::TNotifyEvent fOnApplyScales;  // unset, Accept closes with OK: left empty on purpose

  // Edit and slider number K (1 velocity ... 7 moment).
  ui::TRxCalcEdit* Edit(int K) const { return fEdits.at(size_t(K - 1)); }
  ui::TTrackBar* Slider(int K) const { return fSliders.at(size_t(K - 1)); }
  // The factors of a slider and of the track bar at position P.
  static double SliderFactor(int P);
  static double TrackBarFactor(int P);

  // Message 1956 when the arrow radius is not larger than the shaft's (the
  // values go on all the same); the edits into the current values, which
  // go into the bound record; then fonSetScales.
  void ChangeSettings();
  void btnAcceptClick();
  void edVExit() { ChangeSettings(); }
  // Enter in edit K: its value becomes base value K and slider K goes to 0.
  void edVKeyDown(int K, uint16_t& Key);
  void sliderVChanged(int K);
  void TrackBarArrowChange();

 private:
  std::array<ui::TRxCalcEdit*, 7> fEdits{};
  std::array<ui::TTrackBar*, 7> fSliders{};
  views::TVectorScales* fVectorScales = nullptr;
  bool fBinding = false;
};

}  // namespace zq::simshell
