#pragma once
// The writer of a recording's frames into an AVI file: the listed bitmap
// files in order, at FrameTime milliseconds a frame, with an optional WAV
// sound, through the video library (platform/video).

#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/VideoFrames.h"
#include "platform/video/VideoFiles.h"

namespace zq::views {

using ui::RgbImageOf;

class TAviWriter : public ui::TComponent {
  ZQ_CLASS(TAviWriter, ui::TComponent)
 public:
  // Height and Width a tenth of the screen's, a frame a second, stretched.
  explicit TAviWriter(ui::TComponent* Owner);

  int Height = 0, Width = 0;
  // Milliseconds a frame.
  int FrameTime = 1000;
  bool Stretch = true;
  std::string FileName;
  // Quality 10000 when set, else 8500.
  bool HighQuality = true;
  // The bitmap files to write, in order.
  TStringList FileNameList;

  const std::string& WavFileName() const { return fWavFileName; }
  // Nothing for the current name (in any case); a name that does not end
  // in ".wav" raises video::EVideoError.
  void SetWavFileName(const std::string& Value);

  // Writes FileNameList (with the sound when set) into FileName; the bar,
  // when given, shows the frames written. Nothing for an empty list.
  // Raises video::EVideoError with the writer's text.
  void Write(ui::TProgressBar* ProgressBar);

 private:
  std::string fWavFileName;
};

}  // namespace zq::views
