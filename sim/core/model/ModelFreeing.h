#pragma once
// What goes with the open simulation model beyond the simulation model
// itself, and the names of the model's side files that the analyses read.

#include <functional>
#include <string>

namespace zq::sim {

// The fixation file of the open model (its FixationFileName: beside its
// model text, in the file's folder for a model read from a single model
// file), which the run start, the equilibrium and the linear analysis read;
// empty without an input model.
std::string RunFixationFileName();

// The matrices of the static and linear analysis, freed while the model is
// freed: the next model's may have another order (the linear-analysis unit
// fills it).
extern std::function<void()> FreeLinearMatricesWithModel;

}  // namespace zq::sim
