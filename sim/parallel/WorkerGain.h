#pragma once
// How many workers of a pool pay, found by timing the pool's own work.
//
// A pool of N workers beats one worker only while the processors are its
// own: on a machine that other programs keep busy, a worker taken off its
// processor holds up every stage that waits for it, and fewer workers (down
// to one, the calling thread alone) go faster. The gain is measured, not
// guessed: at the start of a run, and whenever the time of the pool's work
// changes (other programs came or went), the pool runs a few pieces of work
// (steps) on one worker, then on two, four, ... up to N, as long as each
// larger count is faster by more than a small margin; it keeps the last
// count that paid. Workers are added only where they are seen to pay, so
// that a pool on a busy machine costs no more than its probe. While it runs
// on fewer than N it tries the larger counts again now and then (after 32
// pieces, twice as many each time the same count wins, at most 1024),
// since load that went away shows little in the time of a few workers.
//
// The times are given per unit of work (for the element-wise solver: per
// stage), so that the changing work of a step does not count as a change
// of load. Which count ran a piece shows in no result: the pools give the
// same numbers, to the bit, for any count.

#include <cstdint>
#include <functional>
#include <vector>

namespace zq::sim {

class TPZQObject;

// The element-wise solver times its steps on the workers and uses fewer of
// them, down to one, while more do not pay; on at load. Off, every run uses
// all NThreads workers. It stays off for a model whose elements are bound
// to their workers: measured costs, the balanced dealing, symbolic
// branches.
extern bool AdaptWorkerCount;
// When set, the time per stage the worker count is chosen by, given the
// workers that ran the step and the time measured (ms per stage). A test
// seam: the program leaves it empty and chooses by the measured time.
extern std::function<double(int Workers, double Measured)> WorkerStageTimeHook;

// Around each Park step of a model object on workers: the step runs on the
// count the model's TWorkerGain chooses (its lists dealt anew when the
// count changes), and its time per stage goes to the gain. SetUseThreads
// deals every worker its share; the first step starts the probe. ForgetWorkerGain drops the record of a model
// object that goes.
void StartWorkerGainTiming(TPZQObject& Model);
void RecordWorkerGain(TPZQObject& Model);
void ForgetWorkerGain(const TPZQObject* Model);
// The worker gain of a model object on workers (null when it has none).
const class TWorkerGain* WorkerGainOf(const TPZQObject& Model);

class TWorkerGain {
 public:
  // Pieces of work timed per count during a probe (the median counts).
  static constexpr int ProbeSamples = 3;
  // A larger count is taken when its time is below the best so far by more
  // than this fraction.
  static constexpr double Margin = 0.05;
  // The steady time has changed (by this factor either way, as the median
  // of the last DriftWindow pieces) when the load has.
  static constexpr double Drift = 1.5;
  static constexpr int DriftWindow = 4;
  static constexpr int FirstRetry = 32, LastRetry = 1024;
  static_assert(ProbeSamples <= 8 && DriftWindow <= 8, "the medians take at most 8 samples");

  // Begins with one worker and probes at once when Most (at least one) is
  // more.
  void Start(int Most);
  int Most() const { return fMost; }
  // The workers for the next piece of work.
  int Count() const { return fCount; }
  bool Probing() const { return fProbing; }
  // Probes begun since Start.
  int Probes() const { return fProbes; }
  // The time per unit of the last piece of work, run on Count() workers
  // (not finite or negative: ignored). True when Count() changed.
  bool Record(double Time);

 private:
  void BeginProbe();
  void EndProbe();
  int fMost = 1;
  int fCount = 1;
  bool fProbing = false;
  int fProbes = 0;
  std::vector<double> fSamples;
  int fBest = 1;  // the last count of this probe that paid
  double fBestTime = 0;
  // The steady state: the chosen count's probe time, the pieces since the
  // probe, and when the larger counts are tried again.
  double fBaseline = 0;
  int fSince = 0;
  int fRetry = FirstRetry;
  int fChosen = 0;  // the count the last probe chose (0: none)
  std::vector<double> fRecent;
};

}  // namespace zq::sim
