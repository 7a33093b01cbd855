#pragma once
// Messages for numeric error codes of reads and checks.

#include <cstdint>
#include <string>

namespace zq::base {

// The string-file number of the text that tells error Code.
int ErrorCodeTextNumber(int32_t Code);

// Shows the text of error Code, formatted with Text as its one argument when
// Text is not empty: Kind 1 as an error, 2 as information (both with OK), 3 as
// a question with Yes and No. True only for a question answered Yes.
bool ShowErrorByCode(int32_t Code, const std::string& Text, uint8_t Kind);

}  // namespace zq::base
