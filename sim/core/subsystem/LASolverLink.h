#pragma once
// What a subsystem sees of the linear-analysis solver attached to it: the
// global number of the coordinate whose perturbation is being evaluated, so
// that an element can recompute only what that coordinate moves.

namespace zq::sim {

class TLASolverLink {
 public:
  virtual ~TLASolverLink() = default;
  // -1 while no perturbed state is evaluated.
  virtual int PerturbedCoordinateIndex() const = 0;
};

}  // namespace zq::sim
