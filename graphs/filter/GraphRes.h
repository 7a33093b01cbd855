#pragma once
// The graph windows' own texts, read once at load from "GraphRes.rsc" in
// the library folder (beside the program's string file zq.rsc).
//
// The file is a list of lines "number=text"; blank lines and lines whose
// trimmed text begins with '$' are comments. A line counts when its
// number (the trimmed text before the first '=') lies in 30001..39999; its
// text is everything after that '=', unchanged. The later of two lines
// with one number wins; numbers no line gives have empty texts.

#include <string>

#include "platform/rtl/StringList.h"

namespace zq::graphs {

// Start-up, after the program paths are set: reads
// <LibraryDirectory>/GraphRes.rsc. A missing file is reported once
// ("Resource file <folder>/GraphRes.rsc not found! ...") and every text is
// then empty.
void LoadGraphResStrings();
// Reads the given file in place of the current texts (byte-order mark
// honoured, the ANSI code page otherwise); false and no texts when it
// cannot be read.
bool LoadGraphResFile(const std::string& FileName);
// Takes the texts from the lines of a file.
void SetGraphResLines(const TStringList& Lines);
// Unload: no texts.
void FreeGraphResStrings();

// Text number N: N in 1..30000 is the short form of 30000 + N. One leading
// and one trailing double quote are removed and each "\n" (backslash, n)
// becomes CR LF. Empty when the number has no text.
std::string GraphResString(int N);

}  // namespace zq::graphs
