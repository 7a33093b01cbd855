#pragma once
// CPU-time profiler: named segments of code, each marked by a beginning and
// an end; every measured duration is added to the segment's sum and, unless
// the profiler keeps sums only, kept one by one. The results go to a text
// file (UTF-8), either a report of sums and values or a tab-separated table
// with one column per segment.
//
// A profiler is used from one thread; nothing is locked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::sim {

// psCounter measures with the high-resolution counter (nanoseconds),
// psTick with the system millisecond tick count.
enum TProfilerStyle : int { psCounter = 0, psTick = 1 };

class TCustomProfiler;

class TSegment : public TObject {
  ZQ_CLASS(TSegment, TObject)
 public:
  TSegment(TCustomProfiler* Profiler, const std::string& Name);

  const std::string& Name() const { return fName; }
  double Sum() const { return fSum; }
  uint64_t Count() const { return fCount; }
  TCustomProfiler* Profiler() const { return fProfiler; }

  // Reads the clock of the profiler's style; the counter style also counts
  // the beginning.
  void BeginTest();
  // Value -1: reads the clock; otherwise Value is taken as the reading.
  // Then adds the difference to the beginning.
  void EndTest(int64_t Value = -1);
  // Adds Value to the sum and, unless the profiler keeps sums only, keeps it.
  void AddValue(int64_t Value);
  // The last measured duration in seconds (counter style); 0 when the
  // profiler's frequency is below 1.
  double LastInSeconds() const;
  // The name, an empty line, then one line per kept duration.
  void SaveResultsToStrings(TStringList& Lines) const;

  std::vector<int64_t> Durations;
  int64_t fPerformanceCounter1 = 0;
  int64_t fPerformanceCounter2 = 0;

 private:
  friend class TCustomProfiler;
  std::string fName;
  double fSum = 0;
  uint64_t fCount = 0;
  TCustomProfiler* fProfiler = nullptr;
  TProfilerStyle fStyle = psCounter;  // kept; the profiler's style decides
};

class TCustomProfiler : public TObject {
  ZQ_CLASS(TCustomProfiler, TObject)
 public:
  explicit TCustomProfiler(TProfilerStyle Style = psCounter);

  // Appends a segment of that name (duplicates allowed; look-ups find the
  // first) and returns it.
  TSegment* AddSegment(const std::string& Name);
  int SegmentCount() const { return fSegments.Count(); }
  // The segment at a 0-based index.
  TSegment* GetSegment(int Index) const;
  // The first segment of that name; null when none.
  TSegment* GetSegmentByName(const std::string& Name) const;

  // While active: the named segment's beginning / end. A name without a
  // segment is ignored (EndTest then returns null). EndTest reads the clock
  // before it looks the segment up; inactive, it returns null.
  void BeginTest(const std::string& Name);
  TSegment* EndTest(const std::string& Name);
  // Every segment's sum and count become 0; kept durations stay.
  void Reset();

  // Report of sums ("Сумма по сегментам:") and, unless SumOnly, of the kept
  // values; nothing while inactive. False when the file cannot be written.
  bool SaveResultsToFile(const std::string& FileName) const;
  // Tab-separated table: a header of segment names, then one row per kept
  // duration, "0" where a segment has fewer. Without segments the file is
  // empty. Nothing while inactive.
  bool SaveResultsToColumnFile(const std::string& FileName) const;

  bool Active() const { return fActive; }
  void SetActive(bool v) { fActive = v; }
  bool SumOnly() const { return fSumOnly; }
  void SetSumOnly(bool v) { fSumOnly = v; }
  TProfilerStyle Style() const { return fStyle; }
  void SetStyle(TProfilerStyle v) { fStyle = v; }
  // Counter ticks per second.
  int64_t PerformanceFrequency = 0;

  // The reading of the clock of the profiler's style.
  int64_t ReadClock() const;

 private:
  numerics::TOOListOf<TSegment> fSegments;
  bool fActive = true;
  bool fSumOnly = true;
  TProfilerStyle fStyle = psCounter;
};

// The names of the run's two segments.
inline constexpr const char* MainStepTimeSegment = "MainStepTime";
inline constexpr const char* SingleStepTimeSegment = "SingleStepTime";

// The run's profiler (counter style, sums only, the two segments above),
// created on first use; the integration driver switches it on at the start
// of a run and off at its end.
TCustomProfiler& MainProfiler();
void FreeMainProfiler();

}  // namespace zq::sim
