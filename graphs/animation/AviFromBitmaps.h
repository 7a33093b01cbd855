#pragma once
// A sequence of bitmaps written as the video stream of an AVI file. The
// first frame fixes the size; a frame of another size is stretched onto it.
// States: 1 (no file yet), 2 (writing), 0 (failed: every later frame fails
// at once). The file is completed when the writer is destroyed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

namespace zq::video {
class TAviFileWriter;
}

namespace zq::graphs {

// The failure result of the append operations.
constexpr int32_t E_FAIL = int32_t(0x80004005u);

// Four-character codes as the AVI header stores them (first character in
// the low byte); a shorter text is filled up with blanks.
constexpr uint32_t FourCC(std::string_view C) {
  uint32_t code = 0;
  for (size_t k = 0; k < 4; ++k) code |= uint32_t(uint8_t(k < C.size() ? C[k] : ' ')) << (8 * k);
  return code;
}
// Uncompressed frames ("DIB" and a blank).
constexpr uint32_t CodecDib = FourCC("DIB ");
constexpr uint32_t CodecMjpeg = FourCC("MJPG");
std::string FourCCText(uint32_t Code);

// The quality of MJPEG recordings, 0..10000 (10000 best); the configuration
// dialog of the MJPEG entry edits it.
extern int MjpegQuality;

class TAviFromBitmaps {
 public:
  TAviFromBitmaps();
  // No file is opened before the first frame. A code that no compressor
  // has gives uncompressed frames.
  TAviFromBitmaps(const std::string& FileName, uint32_t Codec, uint32_t FrameRate, uint32_t FrameScale);
  virtual ~TAviFromBitmaps();

  // 0, or E_FAIL with the failing step's text in GetLastErrorMessage.
  virtual int32_t AppendNewFrame(const ui::TBitmap& Bitmap);
  const std::string& GetLastErrorMessage() const { return fErrMsg; }
  int State() const { return fState; }
  int FrameCount() const { return int(fSample); }
  // Completes the file (the destructor does it too); false when no frame
  // was written or the file could not be completed.
  virtual bool Close();

  // Text 1935 (uncompressed frames) first, then "MJPG" and its description.
  static void GetCompressorList(std::vector<std::string>& List);
  // The quality dialog of the MJPEG entry; nothing for uncompressed frames.
  static void ShowCodecConfigureWindow(uint32_t Codec, ui::TComponent* Parent);

  std::string FileName;
  uint32_t FCCHandler = CodecDib;
  uint32_t Rate = 1, Scale = 1;

 private:
  void Release();
  std::unique_ptr<video::TAviFileWriter> fWriter;
  std::string fErrMsg = "Method Succeeded";
  int fState = 1;
  int64_t fSample = 0;
};

}  // namespace zq::graphs
