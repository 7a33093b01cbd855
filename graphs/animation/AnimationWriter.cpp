/*
 * Records frames offered through AddFrame. NeedOneMoreFrame compares the model time with
 * StartTime, and WriteFrame opens the output on the first due frame, writes by type and moves
 * StartTime on by one step. Errors inside WriteFrame travel as exceptions up to AddFrame, which
 * turns them into a run error code. Stop closes the writers and resets the state, so the next
 * recording begins with a fresh Start.
 */
#include "graphs/animation/AnimationWriter.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphs/animation/AnimCopyFrm.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/ui/VideoFrames.h"
#include "platform/video/VideoFiles.h"
#include "sim/core/MainObject.h"

namespace zq::graphs {

namespace fs = std::filesystem;

namespace {

// A frame that cannot be written: the text names the file.
ZQ_EXCEPTION(EFrameError, Exception);

}  // namespace

double AnimationModelTime() { return sim::ModelTime; }

TAnimationWriter::TAnimationWriter(ui::TComponent* aOwner)
    : Owner(aOwner), fDirectoryForSaving(base::LibraryDirectory) {}

// Defined here because the header only declares TGifFileWriter, and unique_ptr needs the complete
// type to delete it. It does not call Stop.
TAnimationWriter::~TAnimationWriter() = default;

std::unique_ptr<TAviFromBitmaps> TAnimationWriter::NewAvi(const std::string& File) {
  // Rate 1000 and scale step * factor * 1000: 1 / (step * factor) frames a
  // second.
  const double scale = std::nearbyint(Settings.AnimationCopyStep * Settings.TimeAVIFactor * 1000);
  return std::make_unique<TAviFromBitmaps>(File, Settings.Codec, 1000, uint32_t(std::max(1.0, scale)));
}

bool TAnimationWriter::NeedOneMoreFrame() {
  if (!Settings.AnimEnabled) return false;
  const double t = AnimationModelTime();
  // With StartTime 5 and step 0.1 the next frame is due at 5.1. Near time zero a frame is due
  // whatever StartTime holds.
  return t >= StartTime + Settings.AnimationCopyStep || std::fabs(t) <= 1e-12;
}

void TAnimationWriter::Start() {
  FrameCounter = 0;
  AviSegmentCounter = 0;
  DataSize = 0;
  FileName = IncludeTrailingPathDelimiter(fDirectoryForSaving) + Settings.FileMask;
  if (Settings.AnimType == atAVI) Avi = NewAvi(FileName + ".avi");
  if (Settings.AnimType == atAVI || Settings.AnimType == atGIF) {
    const std::string old = FileName + (Settings.AnimType == atAVI ? ".avi" : ".gif");
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link is found too and the link itself is
    // removed.
    if (fs::exists(fs::symlink_status(old, ec)) && !fs::remove(old, ec)) throw EFrameError(old);
  }
  if (Settings.AnimType == atGIF) {
    try {
      fGif = std::make_unique<video::TGifFileWriter>(FileName + ".gif");
    } catch (const Exception&) {
      throw EFrameError(FileName + ".gif");
    }
  }
  // Set last, so a Start that throws still counts as stopped.
  IsStopped = false;
}

void TAnimationWriter::WriteFrame(ui::TBitmap& Bitmap) {
  if (IsStopped) Start();
  const int n = ++FrameCounter;
  switch (Settings.AnimType) {
    case atBMP: {
      const std::string file = FileName + "_" + std::to_string(n) + ".bmp";
      if (!Bitmap.SaveToFile(file)) throw EFrameError(file);
      break;
    }
    case atAVI: {
      // Even sizes in both directions.
      ui::TBitmap even;
      const ui::TBitmap* frame = &Bitmap;
      const int w = Bitmap.Width() / 2 * 2, h = Bitmap.Height() / 2 * 2;
      if (w != Bitmap.Width() || h != Bitmap.Height()) {
        // Odd sizes are scaled, not cropped: 641 becomes 640, and a width of 1 becomes 2 instead
        // of 0. The bitmap is declared outside this block because frame may point to it until the
        // append.
        even.SetSize(std::max(2, w), std::max(2, h));
        even.Canvas().StretchDraw({0, 0, even.Width(), even.Height()}, Bitmap);
        frame = &even;
      }
      if (Settings.Codec != CodecMjpeg) {
        // The cast makes the product 64-bit. A 1000 x 1000 frame counts 32,000,000 bits, so with
        // the default limit of 2^34 the 537th frame opens a new segment and its own bits start the
        // new count.
        const int64_t bits = int64_t(frame->Width()) * frame->Height() * 32;
        DataSize += bits;
        if (DataSize > SegmentBits) {
          ++AviSegmentCounter;
          if (Avi) Avi->Close();
          const int k = AviSegmentCounter;
          // Segment 1 ends in .01.avi and segment 10 in .10.avi; the first file has no number.
          Avi = NewAvi(FileName + (k < 10 ? ".0" : ".") + std::to_string(k) + ".avi");
          DataSize = bits;
        }
      }
      // A failed append is a frame error like any other: the rest of the
      // recording would be lost without a word.
      if (!Avi || Avi->AppendNewFrame(*frame) != 0) throw EFrameError(Avi ? Avi->FileName : FileName + ".avi");
      break;
    }
    case atGIF:
      try {
        fGif->AddFrame(ui::RgbImageOf(Bitmap));
      } catch (const Exception&) {
        throw EFrameError(FileName + ".gif");
      }
      break;
  }
  // Adds the step instead of taking the current time, so a frame written late does not shift the
  // later due times. A failed write throws before reaching this.
  StartTime += Settings.AnimationCopyStep;
}

void TAnimationWriter::AddFrame(ui::TBitmap& Bitmap) {
  if (!NeedOneMoreFrame() || sim::SimulationErrorCode != 0) return;
  try {
    WriteFrame(Bitmap);
  } catch (const Exception& e) {
    // Set before the message appears, so an AddFrame call arriving meanwhile returns at the check
    // above.
    sim::SimulationErrorCode = 1000;
    base::ShowProgramMessage(Format(base::LocalisedStrings(2175), {e.Message()}), base::mtError, {base::mbOK}, 0,
                             false);
  }
}

void TAnimationWriter::Stop() {
  if (Avi) {
    Avi->Close();
    Avi.reset();
  }
  if (fGif) {
    // A failure to finish is reported but not passed on, so the reset below still happens.
    try {
      fGif->Finish();
    } catch (const Exception&) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(2175), {FileName + ".gif"}), base::mtError,
                               {base::mbOK}, 0, false);
    }
    fGif.reset();
  }
  Settings.AnimEnabled = false;
  IsStopped = true;
  StartTime = 0;
}

void TAnimationWriter::ShowSettingsWindow() {
  std::unique_ptr<TAnimCopyFrm> d(new TAnimCopyFrm(Owner));
  d->SetAnimEnabled(Settings.AnimEnabled);
  d->SetAnimType(Settings.AnimType);
  d->SetAnimationCopyStep(Settings.AnimationCopyStep);
  d->SetDirectoryForSaving(fDirectoryForSaving);
  d->SetFileMask(Settings.FileMask);
  d->SetTimeAVIFactor(Settings.TimeAVIFactor);
  d->SetCodec(Settings.Codec);
  // Any other result leaves Settings and StartTime as they were.
  if (d->ShowModal() != ui::mrOk) return;
  Settings.AnimEnabled = d->AnimEnabled();
  Settings.AnimType = d->AnimType();
  Settings.AnimationCopyStep = d->AnimationCopyStep();
  Settings.FileMask = d->FileMask();
  Settings.TimeAVIFactor = d->TimeAVIFactor();
  Settings.Codec = d->Codec();
  // Counting restarts from the present, so the next frame is due one step after the dialog is
  // accepted.
  StartTime = AnimationModelTime();
}

}  // namespace zq::graphs
