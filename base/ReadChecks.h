#pragma once
// Checks that a top-level reader applies once the whole text has been read.
#include "base/ReadUtil.h"

namespace zq::base {

// Command is what the top element's ReadClassParameters returned. A record
// header that no level of the text takes comes back to the top unread
// (-1, no closing record met): the rest of the text after it was never
// read, so the read fails with code 3 and the header is reported, as an
// unknown key is.
void RefuseUntakenHeader(int Command, TReadUtil& Reader);

}  // namespace zq::base
