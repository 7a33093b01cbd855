/*
 * Keeps the two program-wide window lists as function-local statics, built at first use, and lets
 * a run empty and feed the windows in them. The lists hold plain pointers and own nothing.
 * InstallResultWindowWalks hands the two walks to the simulation side, and BindResultWindowsToRun
 * hooks the run's prepare and store handlers, which reach the walks through sim::ResultWindows().
 */
#include "graphs/variables/GraphWindowLists.h"

#include <algorithm>

#include "graphs/variables/VarGraphs.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::graphs {

std::vector<TZQVarGraphs*>& GraphWindowList() {
  static std::vector<TZQVarGraphs*> list;
  return list;
}

std::vector<IHistogramRunWindow*>& HistogramWindowList() {
  static std::vector<IHistogramRunWindow*> list;
  return list;
}

void EnterGraphWindow(TZQVarGraphs* Window) {
  if (!Window) return;
  auto& list = GraphWindowList();
  if (std::find(list.begin(), list.end(), Window) == list.end()) list.push_back(Window);
  // The earlier handler is captured by copy and runs after the removal, so it finds the window
  // already out of the list. Assigning OnDestroyVarGrWin later without chaining would leave a
  // stale pointer behind.
  auto previous = Window->OnDestroyVarGrWin;
  Window->OnDestroyVarGrWin = [previous](TObject* Sender) {
    auto& l = GraphWindowList();
    l.erase(std::remove(l.begin(), l.end(), static_cast<TZQVarGraphs*>(Sender)), l.end());
    if (previous) previous(Sender);
  };
}

// The walks go over copies: a window may close while it is fed.
void ClearResultWindows(bool StaticIncluded) {
  for (TZQVarGraphs* w : std::vector<TZQVarGraphs*>(GraphWindowList())) w->ClearVars(StaticIncluded);
  for (IHistogramRunWindow* w : std::vector<IHistogramRunWindow*>(HistogramWindowList())) w->ClearVars(StaticIncluded);
}

void AddPointsToResultWindows(bool Forced) {
  for (TZQVarGraphs* w : std::vector<TZQVarGraphs*>(GraphWindowList())) w->RaiseAddPoints(Forced);
  for (IHistogramRunWindow* w : std::vector<IHistogramRunWindow*>(HistogramWindowList())) w->RaiseAddPoints(Forced);
}

void InstallResultWindowWalks() {
  sim::ResultWindowWalks.Clear = ClearResultWindows;
  sim::ResultWindowWalks.AddPoints = AddPointsToResultWindows;
}

void BindResultWindowsToRun() {
  auto& f = sim::IntegrationFunctions;
  // Copied before the field is overwritten, as the lambda would otherwise call itself. Each
  // further call wraps again: after two, every stored step feeds the windows twice.
  auto prepare = f.PrepareForIntegration;
  f.PrepareForIntegration = [prepare](int Kind) {
    if (prepare) prepare(Kind);
    sim::ResultWindows().ClearResultWindows(false);
  };
  auto store = f.StoreStepResults;
  f.StoreStepResults = [store] {
    if (store) store();
    sim::ResultWindows().AddPointsToResultWindows(false);
  };
}

}  // namespace zq::graphs
