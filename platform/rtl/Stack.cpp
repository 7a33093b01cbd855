#include "platform/rtl/Stack.h"

#include <pthread.h>

#include <cstdint>
#include <limits>

namespace zq {

namespace {

// The lowest address of the calling thread's stack (stacks grow down on the
// platforms built for), 0 when it cannot be learnt. Learnt once per thread.
uintptr_t StackLow() {
  thread_local uintptr_t low = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
    void* addr = nullptr;
    size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &addr, &size) == 0;
    pthread_attr_destroy(&attr);
    return ok ? reinterpret_cast<uintptr_t>(addr) : uintptr_t(0);
  }();
  return low;
}

}  // namespace

size_t StackRemaining() {
  const uintptr_t low = StackLow();
  // The frame itself, not a local: the address sanitizer may keep locals
  // apart from the stack.
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (low == 0 || here <= low) return std::numeric_limits<size_t>::max() / 2;
  return size_t(here - low);
}

}  // namespace zq
