/*
 * Records bitmaps as an AVI video: the first frame creates the file writer with the settings of
 * that moment, and later frames go to the same writer. A failed frame drops the writer and leaves
 * the object refusing further frames, while closing it completes the file. The quality is one
 * value shared by every recorder; the small dialog edits it, and a recording already under way
 * keeps the quality it started with.
 */
#include "graphs/animation/AviFromBitmaps.h"

#include <memory>

#include "base/LocalisedStrings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/VideoFrames.h"
#include "platform/video/VideoFiles.h"

namespace zq::graphs {

int MjpegQuality = 10000;

// Undoes FourCC: the low byte becomes the first character, so 0x47504A4D gives "MJPG".
std::string FourCCText(uint32_t Code) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += char((Code >> (8 * k)) & 0xFF);
  return s;
}

TAviFromBitmaps::TAviFromBitmaps() = default;

TAviFromBitmaps::TAviFromBitmaps(const std::string& FileName_, uint32_t Codec, uint32_t FrameRate,
                                 uint32_t FrameScale)
    : FileName(FileName_), FCCHandler(Codec), Rate(FrameRate), Scale(FrameScale) {}

// An exception leaving a destructor would end the program, so everything is swallowed here.
TAviFromBitmaps::~TAviFromBitmaps() {
  try {
    Close();
  } catch (...) {
  }
}

// The error text is left alone, so the message set just before the call stays readable. No method
// leads out of state 0.
void TAviFromBitmaps::Release() {
  fState = 0;
  fWriter.reset();  // an unfinished file is removed
}

int32_t TAviFromBitmaps::AppendNewFrame(const ui::TBitmap& Bitmap) {
  if (fState == 0) return E_FAIL;
  if (fState == 1) {
    video::TAviSettings s;
    s.Rate = Rate;
    s.Scale = Scale;
    s.Stretch = true;
    s.Quality = MjpegQuality;
    s.Codec = FCCHandler == CodecMjpeg ? video::TAviCodec::Mjpeg : video::TAviCodec::Uncompressed;
    s.BitsPerPixel = 32;  // the bitmaps of the windowing layer
    try {
      fWriter = std::make_unique<video::TAviFileWriter>(FileName, s);
    } catch (const Exception&) {
      fErrMsg = "Unable to Create the Movie File";
      Release();
      return E_FAIL;
    }
    try {
      fWriter->AddFrame(ui::RgbImageOf(Bitmap));
    } catch (const Exception&) {
      fErrMsg = "Unable to Create Compressed Stream: Check your CODEC options";
      Release();
      return E_FAIL;
    }
    // Writing state is reached only once the first frame has been accepted.
    fState = 2;
    ++fSample;
    return 0;
  }
  try {
    fWriter->AddFrame(ui::RgbImageOf(Bitmap));
  } catch (const Exception&) {
    fErrMsg = "Unable to Write Video Stream to the output Movie File";
    Release();
    return E_FAIL;
  }
  ++fSample;
  return 0;
}

bool TAviFromBitmaps::Close() {
  if (!fWriter) return false;
  // The writer is taken out of the member first, so a second Close, or the destructor after a
  // throwing Finish, finds nothing to finish again.
  std::unique_ptr<video::TAviFileWriter> w = std::move(fWriter);
  fState = 0;
  try {
    return w->Finish();
  } catch (const Exception&) {
    fErrMsg = "Unable to Write Video Stream to the output Movie File";
    return false;
  }
}

void TAviFromBitmaps::GetCompressorList(std::vector<std::string>& List) {
  List.clear();
  List.push_back(base::LocalisedStrings(1935));
  List.push_back(FourCCText(CodecMjpeg) + " Motion JPEG");
}

void TAviFromBitmaps::ShowCodecConfigureWindow(uint32_t Codec, ui::TComponent* Parent) {
  if (Codec != CodecMjpeg) return;
  ui::TForm f(Parent);
  f.SetName("MjpegQualityForm");
  f.SetCaption("Motion JPEG");
  f.SetBorderStyle(ui::bsDialog);
  f.Position = ui::poOwnerFormCenter;
  f.SetClientSize(260, 90);
  auto* label = new ui::TLabel(&f);
  label->SetParent(&f);
  label->SetCaption("Quality, %");
  label->SetBounds(12, 16, 120, 20);
  auto* edit = new ui::TRxSpinEdit(&f);
  edit->SetName("seQuality");
  edit->SetParent(&f);
  edit->SetMinValue(1);
  edit->SetMaxValue(100);
  // The dialog works in percent and the setting in hundredths of one: 8500 is shown as 85, and 85
  // is stored as 8500.
  edit->SetValue(MjpegQuality / 100.0);
  edit->SetBounds(140, 12, 100, 24);
  auto* ok = new ui::TButton(&f);
  ok->SetParent(&f);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->ModalResult = ui::mrOk;
  ok->SetBounds(90, 52, 75, 26);
  auto* cancel = new ui::TButton(&f);
  cancel->SetParent(&f);
  cancel->SetCaption("Cancel");
  cancel->Cancel = true;
  cancel->ModalResult = ui::mrCancel;
  cancel->SetBounds(170, 52, 75, 26);
  if (f.ShowModal() == ui::mrOk) MjpegQuality = int(edit->Value()) * 100;
}

}  // namespace zq::graphs
