#pragma once
// Videos and animated pictures written from frames in order: AVI files of
// MJPEG frames (over FFmpeg's libraries), with an optional WAV sound, and
// GIF files of 256-colour frames (over giflib). Qt-free.
//
// Both writers write into a uniquely named work file beside the target and
// rename it into place when the file is complete, so a failed write leaves
// no half file and never writes through a name someone else prepared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace zq::video {

// A failure of a writer; the message is the writer's own text.
ZQ_EXCEPTION(EVideoError, Exception);

// An RGB picture: 3 bytes a pixel, rows from the top, no padding.
struct TRgbImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  TRgbImage() = default;
  TRgbImage(int W, int H) : Width(W), Height(H), Rgb(size_t(W) * size_t(H) * 3, 0) {}
  uint8_t* At(int X, int Y) { return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
  const uint8_t* At(int X, int Y) const { return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
};

// The picture at Width x Height: drawn at (0, 0) on a ground of its
// top-left pixel's colour, cut where it is larger.
TRgbImage PadToSize(const TRgbImage& Image, int Width, int Height);

// The quality of a video, 0 (worst) to 10000 (best), on the MJPEG encoder's
// quantiser scale (1 best .. 31 worst): q = 1 + round(30 (10000 - Quality) /
// 10000), the quality first kept within 0 .. 10000. 10000 gives 1, 8500 6.
int MjpegQuantiser(int Quality);

// Whether Name ends in ".wav", in any case.
bool HasWavExtension(const std::string& Name);

// The texts of the writers' failures.
extern const char* const txtWorkFile;         // "Failed to create AVI video work file"
extern const char* const txtVideoStream;      // "Failed to create AVI video stream"
extern const char* const txtStreamFormat;     // "Failed to set AVI stream format"
extern const char* const txtAddFrame;         // "Failed to add frame to AVI. Err=" (+ 8 hex digits)
extern const char* const txtEditableVideo;    // "Could not create Video Stream"
extern const char* const txtAudioStream;      // "Unable to get audio stream"
extern const char* const txtEditableAudio;    // "Failed to create editable AVI audio stream"
extern const char* const txtWavExtension;     // "WavFileName must name a file with the .wav extension"
// The text of a failure to open the sound file with the library's error
// code (a negative AVERROR value).
std::string AudioOpenErrorText(int Code);

// How the frames of an AVI file are stored.
enum class TAviCodec {
  Mjpeg,        // JPEG pictures
  Uncompressed  // device-independent bitmaps (BI_RGB): BGR (24 bits) or
                // BGR and a zero byte (32 bits), each row padded to 4 bytes;
                // the header's negative height puts the top row first
};

struct TAviSettings {
  // Milliseconds a frame; the rate is 1000 / FrameTime frames a second (a
  // frame time below 1 counts as 1).
  int FrameTime = 1000;
  int Quality = 10000;
  // Frames of another size than the first: stretched onto it, or drawn at
  // (0, 0) on its top-left colour.
  bool Stretch = true;
  // A sound put beside the pictures (empty: none).
  std::string WavFileName;
  // When both are positive they give the rate instead: Rate / Scale frames
  // a second, taken as given.
  uint32_t Rate = 0, Scale = 0;
  TAviCodec Codec = TAviCodec::Mjpeg;
  // Bits a pixel of uncompressed frames: 24 or 32.
  int BitsPerPixel = 24;
};

// Writes an AVI file. The first frame fixes the size; frames are added in
// order. Finish completes the file and puts it under its name; a writer
// destroyed without Finish (after an error) removes its work file. After a
// failed AddFrame every later one raises at once.
class TAviFileWriter {
 public:
  // Creates the work file and opens the sound; raises EVideoError.
  TAviFileWriter(const std::string& FileName, const TAviSettings& Settings);
  ~TAviFileWriter();
  TAviFileWriter(const TAviFileWriter&) = delete;
  TAviFileWriter& operator=(const TAviFileWriter&) = delete;
  void AddFrame(const TRgbImage& Image);
  // False, writing nothing, when no frame was added.
  bool Finish();
  int FrameCount() const;
  const std::string& WorkFileName() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// Writes an animated GIF: every frame quantised to 256 colours on the first
// frame's size, no frame delay, no loop count.
class TGifFileWriter {
 public:
  explicit TGifFileWriter(const std::string& FileName);
  ~TGifFileWriter();
  TGifFileWriter(const TGifFileWriter&) = delete;
  TGifFileWriter& operator=(const TGifFileWriter&) = delete;
  void AddFrame(const TRgbImage& Image);
  bool Finish();
  int FrameCount() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// A uniquely named new file beside Target (created empty, readable by its
// owner); raises EVideoError with Text when it cannot be made.
std::string CreateWorkFileBeside(const std::string& Target, const char* Text);

}  // namespace zq::video
