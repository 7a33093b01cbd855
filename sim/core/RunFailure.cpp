#include "sim/core/RunFailure.h"

#include <atomic>

#include "sim/core/MainObject.h"

namespace zq::sim {

namespace {

// The code and text of the last raised error; written only by the call that
// won the exchange.
std::atomic<int> RaisedCode{0};
std::atomic<int> RaisedText{0};

}  // namespace

bool RaiseRunError(int Code, int TextNumber) {
  int expected = 0;
  if (!std::atomic_ref<int>(SimulationErrorCode).compare_exchange_strong(expected, Code)) return false;
  RaisedText.store(TextNumber);
  RaisedCode.store(Code);
  return true;
}

int CurrentRunError() { return std::atomic_ref<int>(SimulationErrorCode).load(); }

int TakeRunErrorText() {
  const int code = RaisedCode.exchange(0);
  const int text = RaisedText.exchange(0);
  return code != 0 && code == CurrentRunError() ? text : 0;
}

}  // namespace zq::sim
