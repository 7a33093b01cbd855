// Arbitrary bytes as the side file of ASC meshes, read record by record into
// one element as the model does: a record is either taken whole or refused,
// a refused record leaves the element's mesh data and edges as they were,
// and every triangle taken names existing vertices.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/GraphicElement.h"

using namespace zq;
using namespace zq::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TStringStream in(std::string(reinterpret_cast<const char*>(Data), Size));
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ASC);
  for (int k = 0; k < 64 && in.Position() < in.Size(); ++k) {
    const IASCRec before = std::get<IASCRec>(E.inpelem);
    const size_t edgesBefore = E.gEdges ? E.gEdges->size() : 0;
    const int64_t at = in.Position();
    const int code = E.LoadGEofASCTypeFromBinaryFile(in);
    const IASCRec& a = std::get<IASCRec>(E.inpelem);
    // Compared by their bytes: a record may hold undefined numbers.
    const bool same = a.VertexArray.size() == before.VertexArray.size() &&
                      (a.VertexArray.empty() || std::memcmp(a.VertexArray.data(), before.VertexArray.data(),
                                  a.VertexArray.size() * sizeof(a.VertexArray[0])) == 0) &&
                      a.TriangleArray == before.TriangleArray;
    if (code != 0 && !same) abort();
    if (code != 0 && (E.gEdges ? E.gEdges->size() : 0) != edgesBefore) abort();
    // An edge read is written back as it came.
    if (E.gEdges)
      for (const TEdgeCurve& e : *E.gEdges) {
        TStringStream out;
        e.SaveToBinaryFile(out);
        if (out.Size() != e.GetSizeOfBinaryData()) abort();
      }
    if (a.AscVertexCount != int32_t(a.VertexArray.size()) || a.AscFaceCount != int32_t(a.TriangleArray.size()))
      abort();
    for (const TIndexTriple& t : a.TriangleArray)
      for (int32_t i : {t.i1, t.i2, t.i3})
        if (i < 1 || i > a.AscVertexCount) abort();
    if (in.Position() <= at) break;  // a record that moves nothing ends the file
  }
  E.ASCRemoveEqualPoints();
  return 0;
}
