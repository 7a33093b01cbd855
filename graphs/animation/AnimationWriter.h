#pragma once
// The recording of a window's picture while a simulation runs: one frame
// each time the model time has advanced by a step, written as numbered BMP
// pictures, as an AVI video (in segments of at most 2^34 bits of pixel
// data when uncompressed) or as an animated GIF.

#include <cstdint>
#include <memory>
#include <string>

#include "graphs/animation/AviFromBitmaps.h"
#include "graphs/base/CusGrWin.h"

namespace zq::video {
class TGifFileWriter;
}

namespace zq::graphs {

enum TAnimationType { atBMP = 0, atAVI = 1, atGIF = 2 };

struct TAnimSettings {
  double AnimationCopyStep = 0.1;  // model time between frames, s
  double TimeAVIFactor = 1.0;      // slow-down of the video
  std::string FileMask = "zq_animation";
  TAnimationType AnimType = atAVI;
  bool AnimEnabled = false;
  uint32_t Codec = CodecDib;
};

class TAnimationWriter : public TZQCustomGraphs::IAnimationWriter {
 public:
  explicit TAnimationWriter(ui::TComponent* aOwner);
  ~TAnimationWriter() override;

  // Recording is enabled and the model time has reached the next frame
  // (or is 0).
  bool NeedOneMoreFrame() override;
  // Writes the bitmap as the next frame when one is due. A failure shows
  // message 2175, sets the run's error code to 1000 (which ends the run)
  // and writes no further frame.
  void AddFrame(ui::TBitmap& Bitmap) override;
  void Start();
  // Completes the files and switches recording off.
  void Stop() override;
  void ShowSettingsWindow() override;
  bool OwnerFormCanResize() const { return true; }

  const std::string& DirectoryForSaving() const { return fDirectoryForSaving; }
  void SetDirectoryForSaving(const std::string& Value) { fDirectoryForSaving = Value; }
  void SetFileMask(const std::string& Value) { Settings.FileMask = Value; }

  ui::TComponent* Owner;
  TAnimSettings Settings;
  int FrameCounter = 0;
  int AviSegmentCounter = 0;
  int64_t DataSize = 0;  // pixel data of the current segment, bits
  std::string FileName;
  double StartTime = 0;
  bool IsStopped = true;
  // The pixel data after which a new AVI segment begins.
  int64_t SegmentBits = int64_t(1) << 34;

 protected:
  // The AVI writer of a segment.
  virtual std::unique_ptr<TAviFromBitmaps> NewAvi(const std::string& File);
  std::unique_ptr<TAviFromBitmaps> Avi;

 private:
  void WriteFrame(ui::TBitmap& Bitmap);
  std::unique_ptr<video::TGifFileWriter> fGif;
  std::string fDirectoryForSaving;
};

// The model time the recording follows; the run's time unless a test sets
// its own.
double AnimationModelTime();

}  // namespace zq::graphs
