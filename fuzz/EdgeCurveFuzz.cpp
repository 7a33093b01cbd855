// Arbitrary bytes as edge blocks of an imported mesh, read one after another:
// a block is taken whole or refused, a block taken is written back to bytes
// that read and write the same, and its curve gives drawing points without reading outside its
// lists, dividing by zero into a crash or raising.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  TStringStream in(bytes);
  for (int k = 0; k < 16 && in.Position() < in.Size(); ++k) {
    const int64_t at = in.Position();
    TEdgeCurve e;
    try {
      e.LoadFromBinaryFile(in);
    } catch (const EReadError&) {
      break;
    }
    if (in.Position() <= at) abort();
    // Written, read and written again: the same bytes.
    TStringStream out;
    e.SaveToBinaryFile(out);
    if (out.Size() != e.GetSizeOfBinaryData()) abort();
    TEdgeCurve again;
    out.SetPosition(0);
    again.LoadFromBinaryFile(out);
    TStringStream twice;
    again.SaveToBinaryFile(twice);
    if (twice.DataString() != out.DataString()) abort();
    // Drawing points of a sane count: huge lists are skipped.
    if (e.Data.size() + e.Points.size() + e.Knots.size() < 4096) {
      e.ComputePoints(1.5);
      if (e.MeshPoints.size() > 100000) abort();
      if (auto p = e.Parameters()) {
        p->GetPoint(0.5);
        p->MirrorReflect(2);
        p->Reflect(1);
        p->GetEndPoint();
      }
      (void)e.EqualTo(e);
    }
  }
  return 0;
}
