// Arbitrary bytes as the ascdata.ge file of a model directory, read back
// into a model whose graphic objects hold ASC meshes, as a model read
// does: whatever the bytes, every mesh either takes a whole block or keeps
// what it had, and every triangle names existing vertices.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::model;

namespace {

// A graphic object holding one ASC mesh element.
class TMeshGO : public TModelGraphicObject {
 public:
  explicit TMeshGO(TObject* Owner) : TModelGraphicObject(Owner) { E.SetGrElementType(graphics::TGrElementKind::ASC); }
  bool ASCObjectsExist() override { return true; }
  void LoadGEofASCTypeFromBinaryFile(TStream& S) override { E.LoadGEofASCTypeFromBinaryFile(S); }
  graphics::TGraphicElement E;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq_sidefiles_fuzz" / "M";
  static bool made = std::filesystem::create_directories(dir) || true;
  (void)made;
  {
    std::ofstream f(dir / "ascdata.ge", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
  }
  base::ActiveModelFolder = dir.parent_path().string();
  base::ActiveModelName = "M";
  TZQMBSObject model;
  auto* a = new TMeshGO(&model);
  auto* b = new TMeshGO(&model);
  model.GOList.Add(a);
  model.GOList.Add(b);
  model.LoadGEofASCTypeFromBinaryFile();
  for (TMeshGO* go : {a, b}) {
    const graphics::IASCRec& m = std::get<graphics::IASCRec>(go->E.inpelem);
    if (m.AscVertexCount != int32_t(m.VertexArray.size()) || m.AscFaceCount != int32_t(m.TriangleArray.size()))
      abort();
    for (const graphics::TIndexTriple& t : m.TriangleArray)
      for (int32_t i : {t.i1, t.i2, t.i3})
        if (i < 1 || i > m.AscVertexCount) abort();
  }
  return 0;
}
