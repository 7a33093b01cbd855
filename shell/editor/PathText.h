#pragma once
// A model path shortened to a width: the folders in the middle give way to
// "…" first, so that the start of the path and the model's own folder and
// name stay readable; only when even "…/name" is too wide is the text cut
// inside, keeping its start and end. Widths come from the caller's font.

#include <functional>
#include <string>

namespace zq::shell {

// The width of a text, in pixels, in the font it is shown with.
using TTextWidth = std::function<int(const std::string& Text)>;

// Path itself when it fits Width, else the shortest change of it that does
// (an empty Path, or a Width of 0 or less, gives Path unchanged or "…").
std::string ElidePathMiddle(const std::string& Path, int Width, const TTextWidth& TextWidth);

}  // namespace zq::shell
