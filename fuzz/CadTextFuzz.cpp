// Arbitrary bytes as a CAD text, read into the CAD data model: the read
// ends (no crash, no endless loop), the assembly tree's running index agrees
// with its count, and the Save forms of the parts and gears that were read
// read back to the same lines. (An assembly writes nothing once it is
// empty, so a tree of empty assemblies shrinks from round to round.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/data/CadTextModel.h"

using namespace zq;
using namespace zq::cad;

namespace {

std::string SavedText(TCadTextModel& M) {
  TStringList out;
  for (int i = 0; i < M.Parts.Count(); ++i) M.Parts[i]->Save(out);
  for (int i = 0; i < M.Gears.Count(); ++i) M.Gears[i]->Save(out);
  return out.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The CAD text of a large assembly with its meshes reaches a megabyte.
  if (Size > 1 << 20) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TCadTextModel m;
  m.ReadCadText(text);
  const int count = m.Assembly->Count();
  if (count > 0 && !m.Assembly->GetPart(count - 1)) abort();
  if (m.Assembly->GetPart(count)) abort();
  // Names, numbers and lists that were taken are written in forms the
  // reader takes again; a second round writes the same text.
  TStringList tree;
  for (auto& sub : m.Assembly->SubAssemblyList) sub->Save(tree);
  const std::string once = SavedText(m);
  TCadTextModel again;
  again.ReadCadText(once + "with end;\n");
  const std::string twice = SavedText(again);
  TCadTextModel third;
  third.ReadCadText(twice + "with end;\n");
  if (SavedText(third) != twice) abort();
  return 0;
}
