/*
 * Looks up embedded SVG data by name, renders it to a transparent picture of the requested size,
 * and fills image lists with the results. A lookup goes through one map, built on first use, and
 * Source picks which design of a name suits the size. IconImage does the drawing and reports
 * failure as a null picture; the list-filling functions go through IconBitmap, which turns that
 * null into an EListError.
 */
#include "platform/ui/Icons.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/ui/ImgList.h"

namespace zq::ui {

namespace icondata {
struct TEntry {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};
extern const TEntry Entries[];
extern const std::size_t Count;
}  // namespace icondata

namespace {

// Built-in names: "breeze/16/NAME", "breeze/22/NAME" and "kinemorph/NAME".
const std::map<std::string, const icondata::TEntry*>& Table() {
  // Built once, on the first call; the map holds pointers into Entries, so the data itself is not
  // copied. If a name occurs twice, the later entry wins.
  static const std::map<std::string, const icondata::TEntry*> table = [] {
    std::map<std::string, const icondata::TEntry*> t;
    for (std::size_t i = 0; i < icondata::Count; ++i) t[icondata::Entries[i].Name] = &icondata::Entries[i];
    return t;
  }();
  return table;
}

const icondata::TEntry* Find(const std::string& Key) {
  const auto& t = Table();
  auto it = t.find(Key);
  return it == t.end() ? nullptr : it->second;
}

// The design to draw for a standard name at a size: the 16 pixel one below
// 22 pixels, else the 22 pixel one (either when only one exists).
const icondata::TEntry* Source(const std::string& Name, int Size, int& Native) {
  if (Name.rfind("kinemorph/", 0) == 0) {
    Native = 22;
    return Find(Name);
  }
  const icondata::TEntry* small = Find("breeze/16/" + Name);
  const icondata::TEntry* large = Find("breeze/22/" + Name);
  if (small && (Size < 22 || !large)) {
    Native = 16;
    return small;
  }
  Native = 22;
  return large;
}

}  // namespace

bool IconExists(const std::string& Name) {
  int native = 0;
  return Source(Name, 22, native) != nullptr;
}

// The result is null for an unknown name, a width or height of zero or less, or data the SVG
// renderer rejects.
QImage IconImage(const std::string& Name, int W, int H) {
  const int size = std::min(W, H);
  int native = 0;
  const icondata::TEntry* e = size > 0 ? Source(Name, size, native) : nullptr;
  if (!e) return {};
  // fromRawData does not copy, so the entry's bytes must outlive the renderer.
  QSvgRenderer svg(QByteArray::fromRawData(reinterpret_cast<const char*>(e->Data), qsizetype(e->Size)));
  if (!svg.isValid()) return {};
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  // At its own size or larger the design keeps its pixel grid (centred);
  // smaller, it is scaled down.
  const int side = size >= native ? native : size;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  svg.render(&p, QRectF((W - side) / 2, (H - side) / 2, side, side));
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

std::vector<std::string> IconNames() {
  std::vector<std::string> names;
  for (const auto& [key, entry] : Table()) {
    std::string name = key;
    // The search starts after "breeze/" (7 characters), so "breeze/16/edit-copy" becomes
    // "edit-copy".
    if (name.rfind("breeze/", 0) == 0) name = name.substr(name.find('/', 7) + 1);
    names.push_back(name);
  }
  // Names with two sizes now occur twice; unique drops only neighbours, so the sort must come
  // first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

namespace {
TBitmap IconBitmap(const std::string& Name, int W, int H) {
  QImage img = IconImage(Name, W, H);
  if (img.isNull()) throw EListError("No built-in icon is named \"" + Name + "\"");
  TBitmap b;
  b.Image() = img;
  return b;
}
}  // namespace

void AddIconPictures(TImageList& List, std::initializer_list<const char*> Names) {
  for (const char* name : Names) List.AddIcon(name, IconBitmap(name, List.Width(), List.Height()));
}

// Names may run past the end, but only by appending without a gap: on an empty list, an empty name
// followed by "edit-copy" throws at index 1, because Count() is still 0. Changes made before a
// throw stay.
void SetListIcons(TImageList& List, const std::vector<std::string>& Names) {
  for (size_t i = 0; i < Names.size(); ++i) {
    if (Names[i].empty()) continue;
    TBitmap b = IconBitmap(Names[i], List.Width(), List.Height());
    if (int(i) < List.Count())
      List.ReplaceByIcon(int(i), Names[i], b);
    else if (int(i) == List.Count())
      List.AddIcon(Names[i], b);
    else
      throw EListError("Image index out of bounds");
  }
}

}  // namespace zq::ui
