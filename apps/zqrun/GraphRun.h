#pragma once
// zqrun --graph: a model run plotted live in a variable graph window.

#include <string>

namespace zq::sim {
struct TBatchOptions;
}

namespace zq::apps {

// Runs the first model of Options with a variable graph window of the list
// file's variables (ListFile empty: every subsystem's coordinates) fed at
// time 0 and at every output point; a ListFile ending in ".tgr" given
// without a model shows its stored variables as static curves. With a
// picture file the window's picture goes there at the end (offscreen when
// there is no display); else the window stays until closed. The window is
// a filter window (the filter command of its list, the interval
// statistics, its parameter files); a ParamsFile given is read into it
// first; with Gradient the window is a gradient window (coloured areas,
// figures and limit regions besides); with Histogram a histogram window of
// the same variables opens as well, fed at the same points (its picture
// goes beside the graph's picture as <name>_histogram.png). 0, or 1 when the model, list, parameter file or picture cannot be
// had, no display is there to show the window, or the run fails.
int GraphRun(const sim::TBatchOptions& Options, const std::string& ListFile, const std::string& PictureFile, int Width,
             int Height, const std::string& ParamsFile = {}, bool Gradient = false, bool Histogram = false);

}  // namespace zq::apps
