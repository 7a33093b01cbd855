// A row-indexed sparse matrix read from an arbitrary ".int"/".rel" pair
// (corpus: fuzz/corpus/indmatr). The first byte of the input tells how many
// of the following bytes, times four, form the ".int" file; the rest is the
// ".rel" file. Every pair is either refused or read into a matrix that the
// usual operations handle.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/IndMatr.h"
#include "platform/rtl/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zq::numerics;
  if (Size < 1) return 0;
  static const std::string base = zq::TempDirectory() + "zq_indmatr_fuzz_" + std::to_string(::getpid());
  const size_t intLen = std::min<size_t>(size_t(Data[0]) * 4, Size - 1);
  const std::string bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  zq::WriteFileBytes(base + ".int", bytes.substr(0, intLen));
  zq::WriteFileBytes(base + ".rel", bytes.substr(intLen));
  TIndexMatrix m(2, 2, 0, 2, 2);
  if (!m.ReadMatr(base)) return 0;
  // Reading never deletes the pair it read.
  if (!zq::FileExists(base + ".int")) __builtin_trap();
  std::vector<double> v(size_t(std::max(m.Size, m.Sizej)) + 1, 1.0), out;
  m.MultV(VectRPtr(v.data()), out, false);
  m.MultV(VectRPtr(v.data()), out, true);
  std::string err;
  TIndexMatrix copy(2, 2, 0, 2, 2);
  if (copy.ReadMatr(base) && !m.CompareMatrix(&copy, true, err)) __builtin_trap();
  m.MirrorToFull();
  int nNull = 0;
  std::vector<int32_t> excluded;
  m.DeleteNullStr(nNull, excluded);
  return 0;
}
