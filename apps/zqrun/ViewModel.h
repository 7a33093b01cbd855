#pragma once
// zqrun --view: a model folder opened in the input-time view alone.

#include <string>

namespace zq::views {
class TAnimationWindow;
}

namespace zq::apps {

// Paints the window and writes it with its bars to the PNG file (the view's
// frame from its framebuffer); false, with a message, when it has no frame
// or the file cannot be written.
bool WriteWindowPicture(views::TAnimationWindow& Window, const std::string& File);

// Without a display a window that writes its picture runs offscreen and
// unattended, its messages logged (true); one to look at cannot be shown: false, saying so ("the <What> cannot be
// shown").
bool DisplayOrOffscreen(const std::string& PictureFile, const std::string& What);

// Opens the model of ModelDir in the input-time view (object mode, without
// the editor around it): the model is read from a copy of its folder, so
// nothing the view changes (settings written through to the model, dragged
// graphic elements) ever reaches the folder. With a picture file the view's
// first frame goes there and the window closes at once. 0, or 1 when the
// model cannot be read or no display is there to show the window.
int ViewModel(const std::string& ModelDir, const std::string& PictureFile, int Width, int Height);

}  // namespace zq::apps
