#pragma once
// How much of a run the stored results keep: the simulation model's time
// array and every element's result rows (TMainObject::ComputeResults).

namespace zq::sim {

// True: every output point of a run (the windows that plot an element's
// results read them all, from the run's start). False: the last output
// point only, so that a run nobody plots does not grow with its length.
extern bool KeepResultHistory;

}  // namespace zq::sim
