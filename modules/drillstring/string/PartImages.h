#pragma once
// What a part asks of the module's shared list of scheme pictures: the
// index of a picture file by its name. The windows install the list; without
// one (logic, batch runs) parts keep their picture indexes at -1.

#include <string>

namespace zq::ui {
class TBitmap;
}

namespace zq::modules::drillstring {

class IDSPartImages {
 public:
  virtual ~IDSPartImages() = default;
  // The index of the picture of that file name (letter case ignored),
  // loaded on first use; -1 when there is no such file.
  virtual int GetIndexByFilename(const std::string& aFilename) = 0;
  // The picture at that index; the list's empty default one for an index
  // that holds none.
  virtual const ui::TBitmap* PictureAt(int) const { return nullptr; }
  // Its width in pixels (0 for the empty default).
  virtual int PictureWidth(int) const { return 0; }
};

// Installs the shared list (none to remove it); returns the previous one.
IDSPartImages* SetDSPartImages(IDSPartImages* aImages);
IDSPartImages* DSPartImages();

}  // namespace zq::modules::drillstring
