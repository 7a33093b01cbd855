#pragma once
// zqrun --equilibrium: the static equilibrium of model directories.

#include <iosfwd>

namespace zq::sim {
struct TBatchOptions;
}

namespace zq::apps {

// For every model of Options: opened (its configuration text applied, as a
// run's), its static equilibrium sought unattended; the error of every
// iteration, the result and the coordinates at the end are printed to Out,
// the program's messages to Err. 0 when every equilibrium was found, 1
// otherwise. The equilibrium is sought by the Newton iteration even where
// the model's settings switch the automatic equilibrium off. With Frequencies the natural frequencies about the equilibrium
// follow, in Hz, one a line ("  frequency 1: 1.59155 Hz"); a model whose
// frequencies cannot be computed gives 1 too.
// SolverPath 1 or 2: the stiffness through the linear-analysis solver's
// columns, the tire linearised node by node (1) or as a whole (2).
int RunEquilibria(const sim::TBatchOptions& Options, std::ostream& Out, std::ostream& Err, bool Frequencies = false,
                  int SolverPath = 0);

}  // namespace zq::apps
