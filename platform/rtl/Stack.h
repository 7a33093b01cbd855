#pragma once
// How much of the calling thread's stack is left. Code that recurses on
// outside input (formulas, nested texts) asks before it goes deeper, so that
// an input nested too deeply is refused instead of overflowing the stack,
// whatever stack the thread was given and whatever the build adds to each
// frame.

#include <cstddef>

namespace zq {

// The bytes between the caller's frame and the end of its thread's stack;
// a large value when the stack's bounds cannot be learnt.
size_t StackRemaining();

// StackReserve: bytes of stack that every recursion leaves free for what it
// calls at its deepest point (messages, exceptions, library code).
// StackFrameScale: how much larger the frames of this build are than those
// of an optimised build; a recursion that counts its bytes per level in an
// optimised build multiplies them by it. Under the address sanitizer the
// frames of the calculator's tree walks take about twelve times the bytes;
// an unoptimised build is given four times.
#if defined(__SANITIZE_ADDRESS__)
#define ZQ_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_STACK_SANITIZED 1
#endif
#endif
#if defined(ZQ_STACK_SANITIZED)
inline constexpr size_t StackReserve = 256 * 1024;
inline constexpr size_t StackFrameScale = 12;
#elif !defined(__OPTIMIZE__)
inline constexpr size_t StackReserve = 128 * 1024;
inline constexpr size_t StackFrameScale = 4;
#else
inline constexpr size_t StackReserve = 64 * 1024;
inline constexpr size_t StackFrameScale = 1;
#endif

}  // namespace zq
