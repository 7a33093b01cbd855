// The smallest C++ program on the same C++ runtime as zqrun: it starts,
// writes a line through the standard streams and ends. The start-up
// benchmark's reference for what any C++ process pays before main's work.
#include <iostream>

int main() {
  std::cout << "started\n";
  return 0;
}
