#pragma once
// The program-wide lists of graph and histogram windows that a run feeds,
// the two walks over them, and the binding of a run's host to them.
//
// A window never enters a list by itself: the code that creates it adds it
// and takes it out again when the window is destroyed (OnDestroyVarGrWin).

#include <vector>

namespace zq::graphs {

class TZQVarGraphs;

// What a run asks of a histogram window.
class IHistogramRunWindow {
 public:
  virtual ~IHistogramRunWindow() = default;
  virtual void ClearVars(bool StaticIncluded) = 0;
  virtual void RaiseAddPoints(bool Forced) = 0;
};

std::vector<TZQVarGraphs*>& GraphWindowList();
std::vector<IHistogramRunWindow*>& HistogramWindowList();

// Adds the window to GraphWindowList and takes it out when it is destroyed.
void EnterGraphWindow(TZQVarGraphs* Window);

// ClearVars(StaticIncluded) on every window of both lists.
void ClearResultWindows(bool StaticIncluded);
// RaiseAddPoints(Forced) on every window of both lists.
void AddPointsToResultWindows(bool Forced);

// The two walks become the result windows' ClearResultWindows and
// AddPointsToResultWindows (sim::ResultWindowWalks).
void InstallResultWindowWalks();
// A run's host: the start of every run clears the result windows
// (ClearResultWindows(false) through sim::ResultWindows()) and every stored
// step feeds them (AddPointsToResultWindows(false)); handlers bound before
// run first.
void BindResultWindowsToRun();

}  // namespace zq::graphs
