// CPU accounting of the element-wise solver: the costs the workers measured
// per element and per stage, the cost-balanced assignment of elements to
// workers that a later run of the same model object can use, and the CPU
// report written at the end of a run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PInertElement.h"
#include "sim/parallel/PZQObject.h"
#include "sim/parallel/ParallelSettings.h"

namespace zq::sim {

std::function<void(const std::vector<std::string>&)> PPProtocolHook;

namespace {

template <class L>
double CostSum(const L& List, int Category) {
  // Categories count from 1, the cost array from 0.
  double s = 0;
  for (const auto* e : List) s += e->CPUCost[size_t(Category - 1)];
  return s;
}

}  // namespace

std::string PadRight(const std::string& Text, int Width) {
  // Longer text is returned uncut and pushes the following columns to the right.
  return int(Text.size()) >= Width ? Text : Text + std::string(size_t(Width - int(Text.size())), ' ');
}

std::string FormatCPUValue(double x, int Width) {
  char buf[64];
  // Large and non-finite values take the exponent form, which can be wider than the column.
  if (!std::isfinite(x) || std::fabs(x) >= 1e8) {
    std::snprintf(buf, sizeof buf, "%.7E", x);
  } else {
    // Eight significant digits at most, then four decimals.
    char digits[64];
    // The detour through text drops digits beyond the eighth: 1234567.891 becomes 1.2345679e+06
    // and is printed as 1234567.9000.
    std::snprintf(digits, sizeof digits, "%.7e", x);
    std::snprintf(buf, sizeof buf, "%.4f", std::strtod(digits, nullptr));
  }
  return PadRight(buf, Width);
}

double TPZQObject::GetCPUExpenses(int aWhat) const {
  // The sums are divided by 1000 to turn microseconds into milliseconds. Category 3 is collected
  // from the forces, the other single ones from the bodies. 21 adds 5 to 9, and 20 is the total,
  // which leaves out category 10.
  switch (aWhat) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
      return CostSum(PBodyList, aWhat) / 1000;
    case 3:
      return CostSum(PForceList, 3) / 1000;
    case 21: {
      double s = 0;
      for (int c = 5; c <= 9; ++c) s += GetCPUExpenses(c);
      return s;
    }
    case 20:
      return GetCPUExpenses(1) + GetCPUExpenses(2) + GetCPUExpenses(3) + GetCPUExpenses(4) + GetCPUExpenses(11) +
             GetCPUExpenses(21);
    default:
      return 0;
  }
}

std::vector<TPElement*> TPZQObject::GetPElementList(int aWhat) const {
  // The positions in the returned list are the indices SetOptimalThreading gives to the workers,
  // so the order must match the list a stage runs through.
  switch (aWhat) {
    case 1:
      return PCoorElemList;
    case 3:
      return std::vector<TPElement*>(PForceList.begin(), PForceList.end());
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 11:
      return std::vector<TPElement*>(PBodyList.begin(), PBodyList.end());
    default:
      return {};
  }
}

int TPZQObject::GetPElementCount(int aWhat) const {
  // The cases must stay in step with GetPElementList, because SetOptimalThreading takes its
  // element count from here and the elements from there.
  switch (aWhat) {
    case 1:
      return int(PCoorElemList.size());
    case 3:
      return int(PForceList.size());
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 11:
      return int(PBodyList.size());
    default:
      return 0;
  }
}

double TPZQObject::GetThreadCPU(int Index1, int Index2) const {
  // Workers count from 0 and categories from 1; anything out of range, or a run without threads,
  // answers 0.
  if (!fUseThreads || Index1 < 0 || Index1 >= int(Threads.size()) || Index2 < 1 || Index2 > 10) return 0;
  return Threads[size_t(Index1)]->ThreadCPUCost[size_t(Index2 - 1)];
}

double TPZQObject::GetThreadCPUTotal(int Index1, int Index2) const {
  if (!fUseThreads || Index1 < 0 || Index1 >= int(Threads.size()) || Index2 < 1 || Index2 > 11) return 0;
  return Threads[size_t(Index1)]->ThreadCPUCostTotal[size_t(Index2 - 1)];
}

void TPZQObject::SetOptimalThreading(int aWhat) {
  const int n = int(Threads.size());
  const int count = GetPElementCount(aWhat);
  // With no more elements than workers there is nothing to balance, and the stage's assignment is
  // left untouched.
  if (!fUseThreads || n < 2 || count <= n) return;
  const int c = aWhat - 1;
  const std::vector<TPElement*> L = GetPElementList(aWhat);
  // Positions in L, greatest cost first.
  std::vector<int> S(L.size());
  std::iota(S.begin(), S.end(), 0);
  // The stable sort keeps the list order among equal costs, so the same costs give the same
  // assignment.
  std::stable_sort(S.begin(), S.end(),
                   [&](int a, int b) { return L[size_t(a)]->CPUCost[size_t(c)] > L[size_t(b)]->CPUCost[size_t(c)]; });
  std::vector<double> load(size_t(n), 0.0);
  for (int k = 0; k < n; ++k) {
    TCombiThread& t = *Threads[size_t(k)];
    // Each worker first gets one of the n costliest elements; count > n guarantees that they
    // exist. The reserve covers the case of one worker taking nearly everything.
    t.IndToCompute[size_t(c)].assign(1, S[size_t(k)]);
    t.IndToCompute[size_t(c)].reserve(size_t(count));
    t.CountToCompute[size_t(c)] = 1;
    load[size_t(k)] = L[size_t(S[size_t(k)])]->CPUCost[size_t(c)];
  }
  // The rest go one by one to the worker with the least load. Costs 7, 5, 4, 3, 2 on two workers
  // end as 7 + 3 = 10 and 5 + 4 + 2 = 11.
  for (size_t j = size_t(n); j < S.size(); ++j) {
    // The least loaded worker, the lowest among equal loads.
    const size_t k = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    TCombiThread& t = *Threads[k];
    t.IndToCompute[size_t(c)].push_back(S[j]);
    t.CountToCompute[size_t(c)] += 1;
    load[k] += L[size_t(S[j])]->CPUCost[size_t(c)];
  }
}

void TPZQObject::ChooseBalancedAssignment() {
  // Balancing needs costs from an earlier measured run, so it is off while costs are being
  // measured and when category 4 has none.
  OptimalThreading = GetCPUExpenses(4) > 0 && !ComputeCPUExpenses && fUseThreads && Threads.size() >= 2 &&
                     UseThreadOptimization;
  if (!OptimalThreading) return;
  // The prediction cannot share a stage with kinematics dealt otherwise.
  ShouldExtraPrediciton = true;
  // Old assignments are cleared first, so a stage whose section is off does not keep a previous
  // one.
  for (auto& t : Threads) t->ClearCountToCompute();
  auto section = [](size_t s) {
    return MainObject && s < MainObject->PPOpimizationSections.size() && MainObject->PPOpimizationSections[s];
  };
  // The section number is one below the category it enables; a section beyond the end of the list
  // counts as off.
  if (section(3)) SetOptimalThreading(4);
  if (section(6)) SetOptimalThreading(7);
  if (section(4)) SetOptimalThreading(5);
  if (section(1)) SetOptimalThreading(2);
  if (section(2)) SetOptimalThreading(3);
}

std::vector<std::string> TPZQObject::CPUReport() const {
  constexpr int W = 10;
  // Costs are averaged over the function evaluations; without a count the divisor is 1, so the
  // plain sums appear.
  const double N = pTreeInfo && pTreeInfo->NumberFunctionEvaluation > 0 ? pTreeInfo->NumberFunctionEvaluation : 1;
  auto labels = [](std::initializer_list<const char*> l) {
    std::string s;
    for (const char* t : l) s += PadRight(t, W);
    return s;
  };
  std::vector<std::string> r;
  r.push_back("CPU expenses for elements (microseconds)");
  r.push_back(labels({"-Predic-", "-Kinem-", "-AddFrc-", "-CGM_St-", "-CGM_Dir-", "-CGM_Hd-", "-CGM_Tl-", "-CSM_Fin-",
                      "-ParkFin-"}));
  for (const TPCustomInertElement* e : PBodyList) {
    std::string line;
    // The order must follow the labels above. Forces (3) have a table of their own, and category
    // 10 is not shown.
    for (int c : {1, 2, 4, 5, 6, 7, 8, 9, 11}) line += FormatCPUValue(e->CPUCost[size_t(c - 1)] / N, W);
    r.push_back(line + e->PParentName());
  }
  r.push_back("");
  r.push_back("Force computation (microseconds)");
  for (const TPForce* f : PForceList) r.push_back(FormatCPUValue(f->CPUCost[2] / N, W) + "    " + f->PParentName());
  r.push_back("");
  r.push_back("");
  r.push_back("Total CPU expenses per step (ms)");
  r.push_back(labels({"-Predic-", "-Kinem-", "-Forces-", "-AddFrc-", "-CGM_St-", "-CGM_Dir-", "-CGM_Hd-", "-CGM_Tl-",
                      "-CSM_Fin-", "-ParkFin-", "-CGM_Tot-", "-Total-"}));
  std::string totals;
  // These values are in milliseconds, unlike the element lines, and end with the two sums 21 and
  // 20.
  for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 21, 20}) totals += FormatCPUValue(GetCPUExpenses(c) / N, W);
  r.push_back(totals);
  return r;
}

}  // namespace zq::sim
