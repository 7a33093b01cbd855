#pragma once
// An edit too narrow for its text shows the whole text in its tool tip,
// above the edit's own hint: a person reads a long number that the field
// cuts by resting the pointer on it. The hint itself stays as the program
// set it; the tool tip is made when it shows, so it follows every change of
// the text and of the field's width.

#include <string>

namespace zq::ui {

class TEdit;

// Whether the edit shows less than its whole text at its present width.
bool EditCutsItsText(const TEdit& Edit);
// The tool tip the edit shows: its whole text, a line feed and its hint
// when it cuts the text (the text alone without a hint), else its hint.
std::string EditToolTip(const TEdit& Edit);
// Makes the edit's tool tip EditToolTip (every edit of the layer has it).
void ShowWholeTextInToolTip(TEdit& Edit);

}  // namespace zq::ui
