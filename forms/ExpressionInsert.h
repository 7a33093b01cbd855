#pragma once
// The text work of the expression dialog without its window: inserting a
// button's or a name's text into the edited text, and the caret position of
// a checker's error.

#include <string>
#include <vector>

namespace zq::forms {

// How an inserted text meets a selection: it replaces it, wraps it as the
// argument of a function (the selection goes before the text's closing
// bracket), or becomes the operand of an operator ("+(S)").
enum TInsertMode { imReplace, imFunction, imOperator };

// The edited text with its selection (0-based character positions).
struct TTextEditState {
  std::string Text;
  int SelStart = 0;
  int SelLength = 0;
};

// Inserts Insert at the caret (no selection; the caret then moves by the
// inserted length plus CaretShift) or into the selection by Mode (the
// caret then follows the new text, no selection left).
void InsertIntoText(TTextEditState& State, const std::string& Insert, TInsertMode Mode, int CaretShift);

// The caret position of an error at position ErrPos of the lines joined
// without separators, counted with two characters per line break before the
// error's line: ErrPos (at most the text's length) plus twice the index of
// the first line where the running length reaches ErrPos.
int ErrorCaretPosition(const std::vector<std::string>& Lines, int ErrPos);

}  // namespace zq::forms
