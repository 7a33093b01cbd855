// The pictures a graph window gives away: a bitmap for other code, the
// clipboard, a BMP file, and the frames of a recording.

#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphs/base/CusGrWin.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::graphs {

using namespace ui;

std::unique_ptr<TBitmap> TZQCustomGraphs::GetBitmap(TPixelFormat) {
  // Every bitmap of the windowing layer holds 32 bits per pixel.
  auto b = std::make_unique<TBitmap>(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  DrawGraphs(&b->Canvas(), PaintBox->Height(), PaintBox->Width(), true);
  return b;
}

void TZQCustomGraphs::CopyToClipboardAsPicture() {
  TBitmap b(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  DrawGraphs(&b.Canvas(), PaintBox->Height(), PaintBox->Width(), false);
  Clipboard().Assign(b);
}

void TZQCustomGraphs::miFileClick(TObject*) {
  TBitmap b(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  DrawGraphs(&b.Canvas(), PaintBox->Height(), PaintBox->Width(), false);
  std::string dir = base::GetModelDirectory();
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) dir = base::GetWorkingDirectory();
  std::string name = "zq_plots_snapshot";
  if (!base::SelectFileToSave(dir, name, "*.bmp", 0)) return;
  const std::string path = dir + "/" + name;
  if (!b.SaveToFile(path))
    base::ShowProgramMessage(Format(base::LocalisedStrings(274), {path}), base::mtError, {base::mbOK});
}

std::string TZQCustomGraphs::PictureFolder() {
  // Without a model the model folder would be the bare "/".
  if (base::LastDialogDirectory.empty() && base::ActiveProjectName.empty()) return {};
  const std::string dir = base::GetModelDirectory();
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

void TZQCustomGraphs::miAnimationClick(TObject*) {
  if (AnimationWriter) AnimationWriter->ShowSettingsWindow();
}

void TZQCustomGraphs::AddOneMoreFrameToVideoFile() {
  if (!AnimationWriter || !AnimationWriter->NeedOneMoreFrame()) return;
  // Even sizes: an odd last row or column is cut off.
  TmpBitmap->SetSize(std::max(2, PaintBox->Width() / 2 * 2), std::max(2, PaintBox->Height() / 2 * 2));
  DrawGraphs(&TmpBitmap->Canvas(), PaintBox->Height(), PaintBox->Width(), false);
  AnimationWriter->AddFrame(*TmpBitmap);
}

void TZQCustomGraphs::SaveAnimation() {
  if (AnimationWriter) AnimationWriter->Stop();
}

}  // namespace zq::graphs
