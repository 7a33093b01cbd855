#pragma once
// The recording settings of an animation window: what the recording is
// written as, the base name of its files, whether it records, the interval
// of model time between frames and the factor from model time to video
// time. A plain dialog until the graph windows bring their own.

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::views {

// What a recording becomes: the frames kept as pictures, an AVI video or
// an animated GIF.
enum TAnimationType { atBMP = 0, atAVI = 1, atGIF = 2 };

class TAnimCopyFrm : public ui::TForm {
  ZQ_CLASS(TAnimCopyFrm, ui::TForm)
 public:
  explicit TAnimCopyFrm(ui::TComponent* Owner);

  ui::TComboBox* cbAnimType;
  ui::TEdit* edFileMask;
  ui::TCheckBox* cbAnimEnabled;
  ui::TEdit *edCopyStep, *edTimeFactor;
  ui::TButton *btnOK, *btnCancel;

  void SetAnimType(TAnimationType Value);
  void SetFileMask(const std::string& Value);
  void SetAnimEnabled(bool Value);
  void SetAnimationCopyStep(double Value);
  void SetTimeAVIFactor(double Value);

  // The choices, taken from the controls when the dialog closes with OK
  // (a number that does not convert, or is not positive, keeps the loaded
  // value).
  TAnimationType fAnimType = atAVI;
  bool FAnimEnabled = false;
  std::string FFileMask;
  double FAnimationCopyStep = 0.1;
  double fTimeAVIFactor = 1;

  void btnOKClick(TObject* Sender);
};

}  // namespace zq::views
