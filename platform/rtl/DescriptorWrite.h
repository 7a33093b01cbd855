#pragma once
// Writing to an open file descriptor.

#include <string_view>

namespace zq {

// Writes all of Bytes to Fd, going on after short and interrupted writes;
// false with errno set when a write fails.
bool WriteAllToDescriptor(int Fd, std::string_view Bytes);

}  // namespace zq
