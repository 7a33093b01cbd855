#pragma once
// Inline mesh blocks of a part record: a "faces" or "vertices" pair opens a
// block whose raw lines run up to the first line holding '}':
//     vertices={
//       0,0,0;
//       1,0,0;
//     };
// The block goes into the part's pending graphic text, which the part reads
// as a graphic object when its record ends.

#include <string>

#include "base/ReadUtil.h"
#include "platform/rtl/StringList.h"

namespace zq::cad {

// The first line of a pending graphic text.
inline constexpr const char* InlineMeshHeader = "  with ge; type=ASC;";

// Starts the pending text with InlineMeshHeader when it is empty.
void StartInlineMesh(TStringList& Pending);

// Appends the block of a "faces" or "vertices" pair (Key, Value as the
// reader split them) to Pending: a line Key + "={", a line with the value
// trimmed, without its first '{', followed by ";", then the raw lines of Reader from the line after the
// current one (for "faces" whose value holds no '{', from the current line)
// up to and including the first line holding '}'; the reader then goes on
// after that line.
// A block that meets a "with" statement or the end of the text before such
// a line is broken: the pending text is emptied (the part keeps no mesh),
// the block's lines are passed over (the reader goes on at that "with"
// statement or at the end of the text) and the result is false.
bool CopyInlineMeshBlock(base::TReadUtil& Reader, const std::string& Key, const std::string& Value,
                         TStringList& Pending);

}  // namespace zq::cad
