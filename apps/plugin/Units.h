#pragma once
// The start-up and shutdown of the library's units, in the program's order.

namespace zq::apps {

void StartupUnits();
void ShutdownUnits();

}  // namespace zq::apps
