#pragma once
// zqrun --curve: the point-curve editor on a curve file (".crv", ".ppt").

#include <string>

namespace zq::apps {

// Opens the editor on FileName (an empty editor when the file does not exist
// yet) until it closes; its Accept button writes the curves back into the
// file, its Cancel button leaves the file alone. With PictureFile the
// editor's picture is written there and the editor closes at once (also
// without a display). 0; 1 without a display, when the file cannot be read
// as curves or the picture cannot be written.
int EditCurveFile(const std::string& FileName, const std::string& PictureFile);

}  // namespace zq::apps
