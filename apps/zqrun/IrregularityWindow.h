#pragma once
// zqrun --irregularities[=KIND]: the irregularity generator window alone.

#include <string>

namespace zq::apps {

// Opens the generator window for the vehicle kind ("loco", "car",
// "monorail", "tracked" or "none"; empty: "none") until it closes. With
// PictureFile the window's picture is written there and it closes at once.
// 0; 1 for an unknown kind, without a display or when the picture cannot be
// written.
int ShowIrregularityWindow(const std::string& Kind, const std::string& PictureFile);

}  // namespace zq::apps
