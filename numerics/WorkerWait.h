#pragma once
// Waiting helpers of the solver worker pools. A waiting thread first spins
// with the processor's pause hint, then yields its time slice a few times,
// and finally sleeps on the stage flag it waits for (the other side wakes it
// after changing the flag). Short waits thus cost no system call, and a
// machine with fewer processors than threads is not flooded by spinners.

#include <atomic>
#include <thread>

namespace zq::numerics {

// Stores Value in Flag and wakes the threads sleeping on it. The store is
// sequentially consistent: notify_all looks for sleepers with a load, and
// after a release store that load may go ahead of the store (which still
// waits in the processor's store buffer); a thread that goes to sleep on
// the old value in that moment would never be woken.
template <class T>
inline void StoreAndWake(std::atomic<T>& Flag, T Value) {
  Flag.store(Value, std::memory_order_seq_cst);
  Flag.notify_all();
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
  // One wait step; true once spinning and yielding are used up and the
  // thread should sleep on its flag.
  bool Step() {
    if (fCount < kSpins) {
      CpuRelax();
      ++fCount;
      return false;
    }
    std::this_thread::yield();
    return ++fCount >= kSpins + kYields;
  }
  void Reset() { fCount = 0; }

 private:
  static constexpr int kSpins = 2000;
  static constexpr int kYields = 16;
  int fCount = 0;
};

}  // namespace zq::numerics
