// Arbitrary bytes as a picture text of the older line form, read as the
// model reads its "images" block: the reader either fills the list or
// empties it with an error code of its own, never reads past the lines, and
// leaves the line index within them. Pictures read are saved in the current
// record form, which must not fail either.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ReadUtil.h"
#include "graphics/GraphicObject.h"
#include "graphics/OldGraphicText.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 64 * 1024) return 0;
  static model::TZQMBSObject* owner = new model::TZQMBSObject();
  model::TGrObList list;
  base::TTextLines lines;
  lines.Assign(std::string(reinterpret_cast<const char*>(Data), Size));
  const int count = lines.Count();
  int index = Size > 0 ? Data[0] % 3 : 0;
  if (index > count) index = count;
  const int32_t code = ReadGraphicElementsFromText(owner, list, lines, index);
  static const int32_t known[] = {0, 1, 2, 3, 4, 7, 8, 11, 12, 13};
  bool ok = false;
  for (int32_t k : known) ok = ok || code == k;
  if (!ok) abort();
  if (code != 0 && list.Count() != 0) abort();
  if (index < 0 || index > count || lines.Count() != count) abort();
  for (int i = 0; i < list.Count(); ++i) {
    auto* go = dynamic_cast<TGraphicObject*>(list[i]);
    if (!go || go->IndexInList != -1) abort();
    TStringList text;
    go->Save(text);
  }
  return 0;
}
