#pragma once
// The program's list of simulation subsystems by global number, apart from
// the subsystem class, so that the tree's lookups can be inline where the
// class is not known.

#include <cstddef>
#include <vector>

namespace zq::sim {

class TSimSubsystem;

// The simulation subsystems by global number; entry 0 is not used (nil).
// The entries are not owned here.
extern std::vector<TSimSubsystem*> SimSubsystems;
// The number of simulation subsystems. Both are asked many times in every
// evaluation, so they are inline.
inline int SimSubsystemCount() { return SimSubsystems.empty() ? 0 : int(SimSubsystems.size()) - 1; }
// The subsystem with global number s; null outside 1..SimSubsystemCount.
inline TSimSubsystem* GetSimSubsystem(int s) {
  return s >= 1 && s <= SimSubsystemCount() ? SimSubsystems[size_t(s)] : nullptr;
}

}  // namespace zq::sim
