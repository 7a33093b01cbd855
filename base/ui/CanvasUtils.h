#pragma once
// Copying what a canvas shows to the clipboard, to bitmap files and from
// the screen.

#include <memory>
#include <string>

#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

namespace zq::base {

// The folder of the last bitmap saved through the dialog.
extern std::string LastBitmapDirectory;
// Unit end: empties LastBitmapDirectory.
void FreeCanvasUtils();

// Puts the pixels of the rectangle on the clipboard as a picture.
void CopyCanvasRectToClipboard(ui::TCanvas& Canvas, const ui::TRect& Rect);
// Saves the paint box's client area as a bitmap file (asking for the file
// when FileName is empty); false only when writing failed.
bool SavePaintBoxToBitmap(ui::TPaintBox& PaintBox, const std::string& FileName);
// Saves the rectangle, stretched onto (width + 1) × (height + 1) pixels.
bool SaveCanvasToBitmap(ui::TCanvas& Canvas, const ui::TRect& Rect, const std::string& FileName);
// A copy of the screen's rectangle.
std::unique_ptr<ui::TBitmap> CaptureScreenRect(const ui::TRect& Rect);

}  // namespace zq::base
