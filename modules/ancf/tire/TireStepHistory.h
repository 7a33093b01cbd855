#pragma once
// The step history a reduced tire keeps for every node of the tire: four
// levels (0 the newest accepted step) of the node coordinates and velocities
// in the numbering of full simulation, so that nodes that move from the
// reduced into the full region when the wheel turns by a section can hand
// the integrator a history of their own.

#include <array>
#include <vector>

namespace zq::modules::ancf {

struct TTireStepHistory {
  // Levels 0..3 of coordinates and velocities, FullCoordCount doubles each.
  std::array<std::vector<double>, 4> X, V;
  // The integrator increased the step since the last step end.
  bool StepIncreased = false;

  // Every level zero-filled with Count entries; StepIncreased cleared.
  void Allocate(int Count);
  void Free();
  bool Allocated() const { return !X[0].empty(); }
  // The step end's move of the levels: after a step increase levels 2 and
  // 3 change places and nothing else moves; otherwise every level moves
  // back by one (3 <- 2 <- 1 <- 0) and the old level 3 becomes level 0, to
  // be written by the step end. The mark of a step increase is not cleared
  // here.
  void ExchangeArrays();
  // After the step was halved: for the six entries at each start (0-based)
  // level 2 := level 1 and level 1 := 0.375 x0 + 0.75 x1 - 0.125 x2, the
  // quadratic through the three levels at the middle of the last step;
  // coordinates and velocities alike.
  void Interpolate(const std::vector<int>& Starts);
};

}  // namespace zq::modules::ancf
