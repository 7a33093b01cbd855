/*
 * Turns a list of bitmap files into one AVI: the first picture is loaded ahead to fix Width and
 * Height, the settings go to a video::TAviFileWriter, and the pictures are added in list order
 * before Finish is called.
 */
#include "views/AviWriter.h"

#include <QImage>

#include <cstring>

#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"

namespace zq::views {

TAviWriter::TAviWriter(ui::TComponent* Owner) : ui::TComponent(Owner) {
  Height = ui::Screen().Height() / 10;
  Width = ui::Screen().Width() / 10;
}

void TAviWriter::SetWavFileName(const std::string& Value) {
  if (SameText(Value, fWavFileName)) return;
  if (!video::HasWavExtension(Value)) throw video::EVideoError(video::txtWavExtension);
  fWavFileName = Value;
}

namespace {
video::TRgbImage LoadFrame(const std::string& File) {
  ui::TBitmap b;
  if (!b.LoadFromFile(File) || b.Empty()) throw video::EVideoError("Invalid bitmap");
  return RgbImageOf(b);
}
}  // namespace

void TAviWriter::Write(ui::TProgressBar* ProgressBar) {
  if (FileNameList.Count() == 0) return;
  video::TRgbImage first = LoadFrame(FileNameList[0]);
  Width = first.Width;
  Height = first.Height;
  video::TAviSettings s;
  s.FrameTime = FrameTime;
  s.Quality = HighQuality ? 10000 : 8500;
  s.Stretch = Stretch;
  s.WavFileName = fWavFileName;
  video::TAviFileWriter w(FileName, s);
  for (int i = 0; i < FileNameList.Count(); ++i) {
    struct TShowProgress {
      ui::TProgressBar* Bar;
      int Done;
      // Runs when the iteration's scope ends, so the bar reaches i + 1 after AddFrame returned,
      // and also while an exception leaves the loop. ProcessMessages lets the window repaint
      // between frames.
      ~TShowProgress() {
        if (Bar) Bar->SetPosition(Done);
        ui::Application().ProcessMessages();
      }
    } show{ProgressBar, i + 1};
    w.AddFrame(i == 0 ? first : LoadFrame(FileNameList[i]));
  }
  w.Finish();
}

}  // namespace zq::views
