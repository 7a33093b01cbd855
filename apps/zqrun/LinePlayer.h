#pragma once
// zqrun --line-player: the pneumatic line test player window on its own.

#include <string>

namespace zq::apps {

// Opens the line test player until it closes; with a picture file the
// window's picture goes there (offscreen when there is no display) and it
// closes at once. 0, or 1 when the window cannot be shown or the picture
// cannot be written.
int LinePlayerCommand(const std::string& PictureFile);

}  // namespace zq::apps
