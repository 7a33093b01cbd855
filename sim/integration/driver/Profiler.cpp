/*
 * Times named stretches of code and writes the totals to a text file. A beginning stores a clock
 * reading in the segment, an end subtracts it from a second reading, and the difference passes
 * through AddValue, where the profiler's active and sums-only switches decide what is kept. Both
 * readings must come from the same clock, so the style must not change between a beginning and its
 * end. One shared profiler for the run is built on first request and lives until it is freed.
 */
#include "sim/integration/driver/Profiler.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "base/Startup.h"
#include "platform/rtl/Numbers.h"

namespace zq::sim {

namespace {

// The steady clock does not go backwards, so a later reading minus an earlier one is not negative;
// nanoseconds match the default PerformanceFrequency of 1000000000.
int64_t CounterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ---- TSegment

TSegment::TSegment(TCustomProfiler* Profiler, const std::string& Name)
    : fName(Name), fProfiler(Profiler), fStyle(Profiler ? Profiler->Style() : psCounter) {}

void TSegment::BeginTest() {
  fPerformanceCounter1 = fProfiler ? fProfiler->ReadClock() : CounterNow();
  if (!fProfiler || fProfiler->Style() == psCounter) ++fCount;
}

void TSegment::EndTest(int64_t Value) {
  if (Value == -1)
    fPerformanceCounter2 = fProfiler ? fProfiler->ReadClock() : CounterNow();
  else
    fPerformanceCounter2 = Value;
  // The beginning is not cleared, so a second end without a new beginning adds the whole time
  // since that same beginning again.
  AddValue(fPerformanceCounter2 - fPerformanceCounter1);
}

void TSegment::AddValue(int64_t Value) {
  if (fProfiler && !fProfiler->Active()) return;
  // A double holds whole nanoseconds exactly up to 2^53, about 104 days in one sum.
  fSum += double(Value);
  if (fProfiler && fProfiler->SumOnly()) return;
  try {
    Durations.push_back(Value);
  } catch (const std::exception&) {
    // A duration that cannot be kept is dropped; the sum holds it.
  }
}

double TSegment::LastInSeconds() const {
  if (!fProfiler || fProfiler->PerformanceFrequency < 1) return 0;
  // With the nanosecond counter, a difference of 2500000 gives 0.0025 s.
  return double(fPerformanceCounter2 - fPerformanceCounter1) / double(fProfiler->PerformanceFrequency);
}

void TSegment::SaveResultsToStrings(TStringList& Lines) const {
  Lines.Add(fName);
  Lines.Add("");
  for (int64_t d : Durations) Lines.Add(IntToStr(d));
}

// ---- TCustomProfiler

TCustomProfiler::TCustomProfiler(TProfilerStyle Style) : PerformanceFrequency(1000000000), fStyle(Style) {}

int64_t TCustomProfiler::ReadClock() const {
  if (fStyle == psTick) return int64_t(base::GetTickCountPositive());
  return CounterNow();
}

TSegment* TCustomProfiler::AddSegment(const std::string& Name) {
  auto* s = new TSegment(this, Name);
  fSegments.Add(s);
  return s;
}

TSegment* TCustomProfiler::GetSegment(int Index) const {
  if (Index < 0 || Index >= fSegments.Count()) return nullptr;
  return fSegments.Get(Index);
}

TSegment* TCustomProfiler::GetSegmentByName(const std::string& Name) const {
  for (TSegment* s : fSegments)
    if (s->Name() == Name) return s;
  return nullptr;
}

void TCustomProfiler::BeginTest(const std::string& Name) {
  if (!fActive) return;
  // The look-up comes before the segment reads its clock, so the name search stays out of the
  // measurement; EndTest reads the clock first for the same reason.
  if (TSegment* s = GetSegmentByName(Name)) s->BeginTest();
}

TSegment* TCustomProfiler::EndTest(const std::string& Name) {
  if (!fActive) return nullptr;
  const int64_t now = ReadClock();
  TSegment* s = GetSegmentByName(Name);
  if (s) s->EndTest(now);
  return s;
}

void TCustomProfiler::Reset() {
  for (TSegment* s : fSegments) {
    s->fSum = 0;
    s->fCount = 0;
  }
}

namespace {

bool WriteLines(const TStringList& Lines, const std::string& FileName) {
  try {
    Lines.SaveToFile(FileName, TTextEncoding::Utf8);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TCustomProfiler::SaveResultsToFile(const std::string& FileName) const {
  // True here means that nothing failed, not that a file was written.
  if (!fActive) return true;
  TStringList lines;
  lines.Add("Сумма по сегментам:");
  for (TSegment* s : fSegments) lines.Add(s->Name() + "\t" + FloatToStr(s->Sum()));
  if (!fSumOnly) {
    lines.Add("");
    lines.Add("");
    lines.Add("Значения по сегментам:");
    for (TSegment* s : fSegments) {
      lines.Add("");
      lines.Add("");
      lines.Add("*** New profile ***");
      lines.Add("");
      s->SaveResultsToStrings(lines);
    }
  }
  return WriteLines(lines, FileName);
}

bool TCustomProfiler::SaveResultsToColumnFile(const std::string& FileName) const {
  if (!fActive) return true;
  TStringList lines;
  if (fSegments.Count() > 0) {
    size_t rows = 0;
    std::string header;
    for (TSegment* s : fSegments) {
      rows = std::max(rows, s->Durations.size());
      header += s->Name() + "\t";
    }
    lines.Add(header);
    // Two segments with 3 and 1 kept durations give three rows, the second column reading "0" in
    // the last two.
    for (size_t i = 0; i < rows; ++i) {
      std::string row;
      for (TSegment* s : fSegments) row += (i < s->Durations.size() ? IntToStr(s->Durations[i]) : "0") + "\t";
      lines.Add(row);
    }
  }
  return WriteLines(lines, FileName);
}

// ---- the run's profiler

namespace {
std::unique_ptr<TCustomProfiler> TheMainProfiler;
}

TCustomProfiler& MainProfiler() {
  if (!TheMainProfiler) {
    TheMainProfiler = std::make_unique<TCustomProfiler>(psCounter);
    TheMainProfiler->SetSumOnly(true);
    TheMainProfiler->AddSegment(MainStepTimeSegment);
    TheMainProfiler->AddSegment(SingleStepTimeSegment);
  }
  return *TheMainProfiler;
}

// References obtained from MainProfiler dangle after this; the next call to it builds a new
// profiler with its sums at zero.
void FreeMainProfiler() { TheMainProfiler.reset(); }

}  // namespace zq::sim
