// Arbitrary bytes as a stand-in host document: the document is either
// refused with a line number inside the text or read, its faces' triangles
// name vertices they have, and a document read exports to a CAD text that
// ends with "with end;" and reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "platform/hostapi/HostDocumentFile.h"

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Real documents are a few kilobytes; a large assembly with faces given
  // by their vertices may reach a megabyte.
  if (Size > 1 << 20) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  std::unique_ptr<platform::THostModelDocument> doc;
  try {
    doc = platform::ParseHostDocument(text, "fuzz.a3d");
  } catch (const platform::EHostDocumentError& e) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    if (e.Line < 0 || e.Line > lines) abort();
    return 0;
  }
  // A document read names only vertices its faces have.
  for (platform::THostModelPart* part : platform::DocumentComponents(*doc))
    for (platform::THostModelBody* body : part->Bodies)
      for (platform::THostModelFace* face : body->Faces)
        for (const auto& t : face->Mesh.Triangles)
          for (int i : t)
            if (i < 0 || size_t(i) >= face->Mesh.Vertices.size()) abort();
  platform::THostModelApi api;
  api.Document = doc.get();
  platform::SetHostApi(&api);
  cad::ActiveHostDocument = doc.get();
  TStringList* out = cad::ExportDocumentToCadText();
  if (out->Count() == 0 || (*out)[out->Count() - 1] != "with end;") abort();
  cad::TCadTextModel m;
  m.ReadCadText(out->Text());
  cad::ActiveHostDocument = nullptr;
  platform::SetHostApi(nullptr);
  return 0;
}
