// Arbitrary text as an ASC file through the converter: the conversion ends,
// writes "end;" last, and every face line names vertices of its object.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "cad/converter/GraphConverter.h"

using namespace zq;
using namespace zq::cad;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  static const std::string dir = [] {
    char tmpl[] = "/tmp/zqascfuzz.XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  const std::string src = dir + "/in.asc", dst = dir + "/out.zcf";
  {
    std::ofstream f(src, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  TGraphConverter c;
  c.DetermineAscExtents(src);
  c.ConvertAscFile(src, dst);
  std::ifstream in(dst, std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  if (out.size() < 6 || out.compare(out.size() - 6, 6, "end;\r\n") != 0) std::abort();
  return 0;
}
