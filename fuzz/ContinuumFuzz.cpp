// Arbitrary bytes through the curve text scanner and the continuum reader,
// then the refresh of whatever was read and the writer; what was written
// must read again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "curves/Geometry.h"
#include "platform/rtl/Stream.h"

using namespace zq;
using namespace zq::curves;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  // As a memory stream, several continua one after another.
  TStringStream s(bytes);
  for (int i = 0; i < 8; ++i) {
    int64_t before = s.Position();
    TCustomContinuum c;
    bool ok = c.ReadFromStream(s);
    std::string text = c.AsString();
    if (c.Count() > 0) {
      TCustomContinuum again;
      again.ReadFromString(text);
      double x = 0, y = 0;
      for (int k = 1; k < again.Count(); ++k) again.GetItem(k)->GetDerivation(1, again.GetItem(k)->Par1(), x, y);
    }
    if (!ok || s.Position() == before) break;
  }
  // As a stored string.
  TCustomContinuum d;
  d.ReadFromString(bytes);
  return 0;
}
