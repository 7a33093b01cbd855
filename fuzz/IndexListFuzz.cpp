// Arbitrary bytes as a typed index list with an arbitrary limit: the parse
// ends with one of its codes, never holds more indices than the limit, and
// a successful parse gives exactly its count of indices, each within the
// numbers a list can type.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "results/IndexList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  // The first byte chooses the limit: -1 .. 254.
  const int maxCount = int(Data[0]) - 1;
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::vector<int> indices;
  int count = -1, code = -1;
  zq::results::ParseIndexList(text, indices, maxCount, count, code);
  if (code < 0 || code > 3) abort();
  if (count < 0 || (maxCount > 0 && count > maxCount)) abort();
  if (maxCount <= 0 && (code != 3 || count != 0)) abort();
  if (code == 0) {
    if (indices.size() != size_t(count)) abort();
    for (int i : indices)
      if (i < -32767 || i > 32767) abort();
  }
  return 0;
}
