#pragma once
// Failures of a run that element work on worker threads may report while the
// calling thread waits for them. Such code never shows a message itself: it
// sets the run's error code once, and the run control reports it on the
// calling thread when the run ends.

namespace zq::sim {

// Sets SimulationErrorCode to Code when it is 0 by one atomic
// compare-and-exchange, so that several threads failing at once set it once.
// The call that sets it also records TextNumber (0: none), the localised text
// the run control shows in place of the code's own when the run ends on this
// code. True for the call that set the code.
bool RaiseRunError(int Code, int TextNumber = 0);
// The TextNumber of an error whose report was given where it was raised (a
// refusal that names what it refuses): the run control shows nothing more
// for it, and the run still ends with its code.
constexpr int RunErrorReportedText = -1;
// SimulationErrorCode, read atomically (for code that may run on a worker
// thread while another one raises an error).
int CurrentRunError();
// The text recorded with the current error code (0 when none, or when the
// code has changed since it was recorded; RunErrorReportedText when its
// report was given already); clears the record.
int TakeRunErrorText();

}  // namespace zq::sim
