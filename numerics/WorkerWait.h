#pragma once
// Waiting helpers of the solver worker pools. A waiting thread first spins
// with the processor's pause hint, then sleeps on the stage flag it waits
// for (the other side wakes it after changing the flag). Short waits thus
// cost no sleep, and a machine with fewer processors than threads is not
// flooded by spinners.

#include <atomic>
#include <climits>
#include <cstdint>
#include <type_traits>

#if !defined(__linux__)
#include <thread>
#endif

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace zq::numerics {

// The sleep goes straight to the kernel (SleepWhile, WakeSleepers) rather
// than through std::atomic::wait: the library's wait yields the processor a
// few times on every call before it sleeps, and a yielding thread on a
// loaded machine queues behind every busy thread of its processor, once per
// yield. A stage hand-over of the workers then took milliseconds instead of
// microseconds, and a run with many short stages seemed to stand still.
// A thread that sleeps in the kernel is given a processor as soon as it is
// woken. The waker always calls the kernel: there is no count of sleepers
// to look at, so no sleeper can be missed between its last look at the flag
// and its sleep (the kernel compares the flag with the value seen under its
// own lock).
template <class T>
inline void SleepWhile(const std::atomic<T>& Flag, T Seen) {
  static_assert(sizeof(std::atomic<T>) == 4 && std::is_trivially_copyable_v<T>, "a 32-bit flag");
#if defined(__linux__)
  uint32_t seen;
  __builtin_memcpy(&seen, &Seen, sizeof seen);
  while (Flag.load(std::memory_order_acquire) == Seen)
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&Flag), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
#else
  Flag.wait(Seen, std::memory_order_acquire);
#endif
}

// As SleepWhile, but for at most Nanos nanoseconds: for a thread that also
// watches something that wakes nobody (it looks again after the time), and
// that should not yield its processor meanwhile.
template <class T>
inline void SleepWhileAtMost(const std::atomic<T>& Flag, T Seen, long Nanos) {
  static_assert(sizeof(std::atomic<T>) == 4 && std::is_trivially_copyable_v<T>, "a 32-bit flag");
  if (Flag.load(std::memory_order_acquire) != Seen) return;
#if defined(__linux__)
  uint32_t seen;
  __builtin_memcpy(&seen, &Seen, sizeof seen);
  const timespec span{Nanos / 1000000000L, Nanos % 1000000000L};
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&Flag), FUTEX_WAIT_PRIVATE, seen, &span, nullptr, 0);
#else
  (void)Nanos;
  std::this_thread::yield();
#endif
}

template <class T>
inline void WakeSleepers(std::atomic<T>& Flag) {
  static_assert(sizeof(std::atomic<T>) == 4, "a 32-bit flag");
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&Flag), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
  Flag.notify_all();
#endif
}

// Stores Value in Flag and wakes the threads sleeping on it.
template <class T>
inline void StoreAndWake(std::atomic<T>& Flag, T Value) {
  Flag.store(Value, std::memory_order_seq_cst);
  WakeSleepers(Flag);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

class TSpinBackoff {
 public:
  // One wait step; true once the spin is used up and the thread should
  // sleep on its flag. There is no yielding in between: a thread that
  // yields stays runnable, and on a loaded machine each yield queues it
  // behind every busy thread of its processor, so that it sees the changed
  // flag only after their time slices, where a sleeper is woken and given a
  // processor at once.
  bool Step() {
    if (fCount < kSpins) {
      CpuRelax();
      ++fCount;
      return false;
    }
    return true;
  }
  void Reset() { fCount = 0; }

 private:
  static constexpr int kSpins = 2000;
  int fCount = 0;
};

}  // namespace zq::numerics
