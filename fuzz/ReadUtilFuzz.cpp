// Arbitrary bytes through the model text reader: decoding, statement cutting,
// header matching, splitting and every converter.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ReadUtil.h"
#include "platform/rtl/Encoding.h"

using namespace zq;
using namespace zq::base;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  std::string text = DecodeText(bytes);
  auto reader = TReadUtil::CreateFromString(text);
  // Every call consumes text or a line, so the end comes within this bound.
  const size_t bound = 4 * (text.size() + 16);
  for (size_t i = 0; i < bound; ++i) {
    std::string s;
    int k = ReadSectionHeader(*reader, s);
    if (k == 17) break;
    if (k == 0 && s != "with end") {
      std::string key, value;
      SplitParameter(s, key, value, *reader);
      SplitKeyValue(s, key, value);
      int32_t err = 0;
      ReadRealValue(value, err);
      ReadIntegerValue(value, err);
      ReadHexValue(value, err);
      ReadBooleanValue(value, err);
      UnquoteValue(value);
    }
    if (i + 1 == bound) __builtin_trap();  // the reader did not come to its end
  }
  reader->DataCount();
  reader->RemoveFirstLine();
  return 0;
}
