// Typed data items read from arbitrary bytes (corpus: fuzz/corpus/typed_data;
// the first byte picks the item class): every input either loads (and
// can be written again) or is refused with a read error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numerics/TypedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zq::numerics;
  if (Size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  try {
    zq::TMemoryStream s{std::string(bytes)};
    if (Data[0] & 1) {
      TEvalData item;
      item.Load(s);
      zq::TMemoryStream out;
      item.Save(out);
    } else {
      TVarData item;
      item.Load(s);
      zq::TMemoryStream out;
      item.Save(out);
    }
  } catch (const zq::EReadError&) {
  } catch (const zq::EEncodingError&) {
  }
  return 0;
}
