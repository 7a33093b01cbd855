// Segment clipping of the two-dimensional graph window, built with the
// undefined-behaviour sanitizer: random segments with ends far outside the
// plot area, up to the clamped pixel coordinates, clipped and compared with
// the Liang–Barsky reference. Any undefined operation stops the program.
#include <cstdio>
#include <random>

#include "graphs/tests/ClipReference.h"

int main() {
  using namespace zq::graphs::testing;
  std::mt19937_64 gen(20261214);
  const TClipArea area;
  int failures = 0;
  for (int i = 0; i < 200000; ++i) {
    const int32_t x1 = RandomCoordinate(gen), y1 = RandomCoordinate(gen), x2 = RandomCoordinate(gen),
                  y2 = RandomCoordinate(gen);
    const std::string e = CheckClip(area, x1, y1, x2, y2);
    if (!e.empty() && ++failures <= 10)
      std::printf("(%d, %d) - (%d, %d): %s\n", int(x1), int(y1), int(x2), int(y2), e.c_str());
  }
  std::printf("%d of 200000 segments disagree\n", failures);
  return failures == 0 ? 0 : 1;
}
