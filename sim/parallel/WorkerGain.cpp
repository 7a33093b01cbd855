/*
 * Chooses a worker count from timings alone. Start opens a probe on one worker; Record gathers
 * ProbeSamples times per count, compares their median with the best so far, and either moves to a
 * larger count or ends the probe. After the probe Record keeps a short window of times and begins
 * a new probe when their median drifts from the baseline or the retry wait is over.
 */
#include "sim/parallel/WorkerGain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zq::sim {

bool AdaptWorkerCount = true;
std::function<double(int, double)> WorkerStageTimeHook;

namespace {

// The median of the samples, without taking memory (at most 8 of them).
double Median(const std::vector<double>& Samples) {
  std::array<double, 8> v{};
  const size_t n = std::min(Samples.size(), v.size());
  std::copy_n(Samples.begin(), n, v.begin());
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && v[j - 1] > v[j]; --j) std::swap(v[j - 1], v[j]);
  const size_t h = n / 2;
  return n % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

}  // namespace

void TWorkerGain::Start(int Most) {
  fMost = std::max(1, Most);
  fSamples.reserve(ProbeSamples);
  // One slot more than the window, as Record adds the new time before it drops the oldest.
  fRecent.reserve(DriftWindow + 1);
  fCount = fMost;
  fProbing = false;
  fProbes = 0;
  fSamples.clear();
  fRecent.clear();
  fRetry = FirstRetry;
  fSince = 0;
  fBaseline = 0;
  fChosen = 0;
  if (fMost > 1) BeginProbe();
}

void TWorkerGain::BeginProbe() {
  fProbing = true;
  ++fProbes;
  fCount = 1;
  fSamples.clear();
  fBest = 1;
  fBestTime = 0;
}

void TWorkerGain::EndProbe() {
  fProbing = false;
  // The same count as last time: the next retry waits longer.
  if (fBest != fMost && fBest == fChosen)
    fRetry = std::min(2 * fRetry, LastRetry);
  else
    fRetry = FirstRetry;
  fChosen = fBest;
  fCount = fBest;
  fBaseline = fBestTime;
  fSince = 0;
  fRecent.clear();
}

bool TWorkerGain::Record(double Time) {
  if (!std::isfinite(Time) || Time < 0) return false;
  const int before = fCount;
  if (fProbing) {
    fSamples.push_back(Time);
    if (int(fSamples.size()) < ProbeSamples) return false;
    const double t = Median(fSamples);
    fSamples.clear();
    bool go = true;
    if (fCount == 1) {
      fBestTime = t;
      fBest = 1;
    } else if (t < fBestTime * (1 - Margin)) {
      fBest = fCount;
      fBestTime = t;
    } else {
      // More workers did not pay: still more will not either.
      go = false;
    }
    if (go && fCount < fMost) {
      // With fMost 6 the counts tried are 1, 2, 4 and 6.
      fCount = std::min(2 * fCount, fMost);
      return true;
    }
    EndProbe();
    // False when the count just tried is the one kept.
    return fCount != before;
  }
  if (fMost <= 1) return false;
  ++fSince;
  fRecent.push_back(Time);
  if (int(fRecent.size()) > DriftWindow) fRecent.erase(fRecent.begin());
  bool again = false;
  if (int(fRecent.size()) == DriftWindow && fSince >= 2 * DriftWindow) {
    const double m = Median(fRecent);
    // With a baseline of 3, a median above 4.5 or below 2 starts a new probe.
    again = m > fBaseline * Drift || m * Drift < fBaseline;
    // A change of load: the next choice starts its retries afresh.
    if (again) fChosen = 0;
  }
  if (!again && fCount < fMost && fSince >= fRetry) again = true;
  if (!again) return false;
  BeginProbe();
  return fCount != before;
}

}  // namespace zq::sim
