#pragma once
// The module's shared list of part scheme pictures: Windows bitmaps of the
// "schematics" folder of the module's data folder, each loaded once and
// found again by its file name whatever the letter case; pictures handed out
// by index, an empty default one for an index that holds none.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/string/PartImages.h"
#include "platform/ui/Graphics.h"

namespace zq::modules::drillstring {

struct TDSPartImage {
  ui::TBitmap Picture;
  std::string Filename;  // without folder, lower case
};

class TDSPartImageList : public IDSPartImages {
 public:
  ui::TBitmap DefaultPicture;

  int Count() const { return int(fImages.size()); }
  TDSPartImage* NewImage();
  // Appends the file's picture; a file that does not load leaves an empty
  // picture, with a message naming the file.
  TDSPartImage* AppendImageByFilename(const std::string& aFilename);
  int GetIndexByFilename(const std::string& aFilename) override;
  const ui::TBitmap* PictureAt(int Index) const override { return &GetPicture(Index); }
  int PictureWidth(int Index) const override { return GetPicture(Index).Width(); }
  TDSPartImage* GetItem(int Index) const;
  const ui::TBitmap& GetPicture(int Index) const;
  void SetPicture(int Index, const ui::TBitmap& aPicture);
  const ui::TBitmap* GetBitMap(int Index) const;

 private:
  std::vector<std::unique_ptr<TDSPartImage>> fImages;
};

}  // namespace zq::modules::drillstring
