// Adams/View command files and shell files: the command reader with its
// continued lines, the shape, attribute and property-file commands over a
// small converted dataset, and the shell reader over arbitrary lines.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "expr/ZQFunctions.h"
#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"

using namespace zq::modules::adams;

namespace {

const char* kDataset =
    "ADAMS/View model name: m\nPART/1, GROUND\nMARKER/101, PART = 1\n"
    "!adams_view_name='p'\nPART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
    "!adams_view_name='a'\nMARKER/201, PART = 2, QP = 1, 2, 3, REULER = 10D, 20D, 30D\n"
    "!adams_view_name='s'\nSPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 101, K = 1, C = 1\nEND\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static bool registered = (zq::expr::FunctionRegistry(), true);
  (void)registered;
  if (Size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TAdamsModelConversion c;
  c.SetLines(kDataset);
  c.ReadDataset();
  if (Data[0] & 1) {
    // The text as a shell file.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    zq::graphics::TGraphicElement e(c.ZQObject.get());
    e.SetElOwner(c.ZQObject.get());
    e.SetGrElementType(zq::graphics::TGrElementKind::ASC);
    c.ReadShellLines(lines, "fuzz.shl", e);
  } else {
    // The text as a command file (with every shape's mesh built).
    c.SetCommandLines(text);
    try {
      c.ReadCommandFile();
    } catch (const EAdamsConversionError&) {
    }
    c.MovePicturesToModel();
  }
  return 0;
}
