#pragma once
// "Настройки записи анимации": the recording settings of a window's
// animation (whether it records, as what, the model time between frames,
// the file mask, the slow-down and compressor of a video).

#include <cstdint>
#include <string>

#include "graphs/animation/AnimationWriter.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

class TAnimCopyFrm : public ui::TForm {
  ZQ_CLASS(TAnimCopyFrm, ui::TForm)
 public:
  explicit TAnimCopyFrm(ui::TComponent* Owner);

  ui::TCheckBox* chkSaveAnimation;
  ui::TLabel* lbAnimType;
  ui::TComboBox* cbAnimType;
  ui::TLabel* lbFrameStep;
  ui::TRxSpinEdit* seFrameStep;
  ui::TLabel* lbFileMask;
  ui::TEdit* edFileMask;
  ui::TLabel* lbTimeFactor;
  ui::TRxSpinEdit* seTimeFactor;
  ui::TSpeedButton* tbOpenFolder;
  ui::TGroupBox* gbVideoCompression;
  ui::TLabel* lbCodec;
  ui::TComboBox* cbVideoCodecList;
  ui::TButton* btnConfigure;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;

  bool AnimEnabled() const { return fAnimEnabled; }
  void SetAnimEnabled(bool Value);
  TAnimationType AnimType() const { return fAnimType; }
  void SetAnimType(TAnimationType Value);
  double AnimationCopyStep() const { return fStep; }
  void SetAnimationCopyStep(double Value);
  const std::string& FileMask() const { return fFileMask; }
  void SetFileMask(const std::string& Value);
  double TimeAVIFactor() const { return fFactor; }
  void SetTimeAVIFactor(double Value);
  uint32_t Codec() const { return fCodec; }
  void SetCodec(uint32_t Value);
  const std::string& DirectoryForSaving() const { return fDirectory; }
  void SetDirectoryForSaving(const std::string& Value);

  virtual void SetControlsEnabled(bool Value);
  virtual void ApplyControls();
  void cbAnimTypeChange(TObject* Sender);
  void cbVideoCodecListChange(TObject* Sender);
  // Shows the folder through the desktop's file manager.
  void tbOpenFolderClick(TObject* Sender);
  void btnOKClick(TObject* Sender);
  // How the folder is shown (the desktop services; tests set their own).
  static std::function<void(const std::string& Folder)> OpenFolder;

 private:
  void UpdateVideoControls();
  bool fAnimEnabled = false;
  TAnimationType fAnimType = atAVI;
  double fStep = 0.1, fFactor = 1;
  std::string fFileMask = "ZQAnm", fDirectory;
  uint32_t fCodec = CodecDib;
};

}  // namespace zq::graphs
