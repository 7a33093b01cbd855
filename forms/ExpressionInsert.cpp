/*
 * Splices text into an edited string and turns a checker's error position into a caret position;
 * both functions are plain computations that clamp out-of-range positions instead of rejecting
 * them.
 */
#include "forms/ExpressionInsert.h"

#include <algorithm>

namespace zq::forms {

void InsertIntoText(TTextEditState& State, const std::string& Insert, TInsertMode Mode, int CaretShift) {
  const int size = int(State.Text.size());
  const int start = std::clamp(State.SelStart, 0, size);
  const int length = std::clamp(State.SelLength, 0, size - start);
  if (length == 0) {
    State.Text.insert(size_t(start), Insert);
    State.SelStart = std::clamp(start + int(Insert.size()) + CaretShift, 0, int(State.Text.size()));
    State.SelLength = 0;
    return;
  }
  const std::string selected = State.Text.substr(size_t(start), size_t(length));
  std::string replacement;
  switch (Mode) {
    case imReplace: replacement = Insert; break;
    case imFunction:
      // With Insert "sin()" and "x+1" selected, "sin(" + "x+1" + ")" gives "sin(x+1)"; an empty
      // Insert has no last character to split off, so the selection stays as it is.
      replacement = Insert.empty() ? selected
                                   : Insert.substr(0, Insert.size() - 1) + selected + Insert.substr(Insert.size() - 1);
      break;
    case imOperator: replacement = Insert + "(" + selected + ")"; break;
  }
  State.Text.replace(size_t(start), size_t(length), replacement);
  State.SelStart = start + int(replacement.size());
  State.SelLength = 0;
}

int ErrorCaretPosition(const std::vector<std::string>& Lines, int ErrPos) {
  int total = 0;
  for (const std::string& l : Lines) total += int(l.size());
  const int p = std::clamp(ErrPos, 0, total);
  int line = 0, running = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    running += int(Lines[i].size());
    line = int(i);
    if (running >= p) break;
  }
  return p + 2 * line;
}

}  // namespace zq::forms
