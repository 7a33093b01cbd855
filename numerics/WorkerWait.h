#pragma once
// Waiting helpers of the solver worker pools. A waiting thread first spins
// with the processor's pause hint, then yields its time slice, and a worker
// finally parks on its stage flag until the next stage is set.

#include <thread>

namespace zq::numerics {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

class TSpinBackoff {
 public:
  // One wait step; true once spinning and yielding are used up and a worker
  // should park.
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
  static constexpr int kYields = 200;
  int fCount = 0;
};

}  // namespace zq::numerics
