/*
 * Loads part scheme pictures on demand and hands them out by index or by name. GetIndexByFilename
 * is the usual way in: it looks among the loaded images, then in the schematics folder, and
 * appends what it finds there. The other accessors check the index through GetItem, so an index
 * out of range yields an empty default or null.
 */
#include "modules/drillstring/ui/PartImageList.h"

#include <filesystem>

#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/XMLUtils.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

TDSPartImage* TDSPartImageList::NewImage() {
  fImages.push_back(std::make_unique<TDSPartImage>());
  return fImages.back().get();
}

TDSPartImage* TDSPartImageList::AppendImageByFilename(const std::string& aFilename) {
  TDSPartImage* i = NewImage();
  i->Filename = LowerCase(std::filesystem::path(aFilename).filename().string());
  // A picture that fails to load keeps its entry, so its name is found on the next request and the
  // message is not repeated.
  if (!i->Picture.LoadFromFile(aFilename)) {
    i->Picture = ui::TBitmap();
    ShowCannotLoadMessage(aFilename);
  }
  return i;
}

int TDSPartImageList::GetIndexByFilename(const std::string& aFilename) {
  for (int k = 0; k < Count(); ++k)
    if (SameText(fImages[size_t(k)]->Filename, aFilename)) return k;
  // Tested before the disk search, because an empty name joined to the folder gives the folder
  // itself.
  if (aFilename.empty()) return -1;
  const std::filesystem::path folder = std::filesystem::path(DSDataFolder) / "schematics";
  std::filesystem::path file = folder / aFilename;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    // File names are found whatever their letter case, as the part files
    // name them.
    file.clear();
    // A missing or unreadable folder sets ec, which ends the loop without an exception and leaves
    // file empty.
    for (std::filesystem::directory_iterator i(folder, ec), end; !ec && i != end; i.increment(ec))
      if (SameText(i->path().filename().string(), aFilename) && i->is_regular_file(ec)) {
        file = i->path();
        break;
      }
    if (file.empty()) return -1;
  }
  AppendImageByFilename(file.string());
  return Count() - 1;
}

TDSPartImage* TDSPartImageList::GetItem(int Index) const {
  return Index >= 0 && Index < Count() ? fImages[size_t(Index)].get() : nullptr;
}

const ui::TBitmap& TDSPartImageList::GetPicture(int Index) const {
  const TDSPartImage* i = GetItem(Index);
  return i ? i->Picture : DefaultPicture;
}

void TDSPartImageList::SetPicture(int Index, const ui::TBitmap& aPicture) {
  if (TDSPartImage* i = GetItem(Index)) i->Picture.Assign(aPicture);
}

const ui::TBitmap* TDSPartImageList::GetBitMap(int Index) const {
  const TDSPartImage* i = GetItem(Index);
  return i ? &i->Picture : nullptr;
}

}  // namespace zq::modules::drillstring
