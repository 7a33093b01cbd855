#pragma once
// The window's messages between the steps of an output interval. The step
// loop hands the hosting window its messages at every output point; an
// interval of many slow steps (a stiff flexible body, a large output step)
// would otherwise leave the window unpainted and its stop and pause buttons
// unanswered until the interval ends. When a pump is set, the step loop
// calls it after a tree step once at least IntervalSeconds of wall time have
// passed since the interval began or the pump last ran; a pause or a stop
// asked for in it is taken before the next step.

#include <functional>

namespace zq::sim {

struct TStepMessagePump {
  std::function<void()> ProcessMessages;  // empty: messages only at the output points
  double IntervalSeconds = 0.1;
};

// The run's pump; the hosting window sets it for its runs and clears it after.
TStepMessagePump& StepMessagePump();

}  // namespace zq::sim
