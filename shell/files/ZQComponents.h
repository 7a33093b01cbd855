#pragma once
// Component libraries (".zqc" files): named lists of components, each a
// named reference to a model file with a button picture, a hint and an
// automatic-positioning flag. The main window shows the lists as the tabs
// of its component bar; the component wizard edits one library file.
//
// A library file is model text without end records:
//     candelete=false;
//   with clist; name="<tab>";
//     with zqcomponent; name="<name>";
//       comments="<text>";            (optional)
//     tattribute=<value>;             (optional)
//       path="<path>";
//       hint="<text>";
//       autopositioning=true;         (optional)
// "path" and "hint" are also read without quotes; a '\' in a path (a library
// written on Windows) is read as '/'. A component's picture is
// the bitmap "<trimmed name>.bmp" in the folder of its model file.

#include <cstdint>
#include <memory>
#include <string>

#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"
#include "platform/ui/Graphics.h"

namespace zq::shell {

// The model kinds that have component libraries; 255 is no kind.
enum : uint8_t { zqotMBS = 0, zqotES = 1, zqotFEM = 2, zqotNone = 255 };

// The folder below the working folder where component model files usually
// lie; paths under it are stored relative to it.
std::string ComponentModelFolder();  // "<working folder>/components/RUDA"

// Cuts Folder off the front of Path when Path begins with it (compared
// without letter case when IgnoreCase); any other path is kept as it is.
std::string CutFolderPrefix(const std::string& Path, const std::string& Folder, bool IgnoreCase);

// Text N of the string file with Name in place of its "%s".
std::string TextWithName(int N, const std::string& Name);

// True when the trimmed name can be the base name of a picture file in the
// component's folder: not empty, no path separator, not "." or "..".
bool IsSafePictureName(const std::string& Name);

class TZQComponent : public model::TBasicElement {
  ZQ_RW_CLASS(TZQComponent, model::TBasicElement)
 public:
  explicit TZQComponent(TObject* Owner);
  ~TZQComponent() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // Loads the picture once the record is read.
  void EventAfterRead() override;
  void Save(TStringList& Lines) override;
  // Loads BtnFileName into ButtonGlyph when the file exists.
  void Init();

  // The model file found for ComponentPath (first existing file of: the path
  // itself, <W>/components/RUDA/<path>, <W>/components/<path>,
  // <W>/bin/components/RUDA/<path>), or empty.
  std::string FileName() const;
  bool Exists() const { return !FileName().empty(); }
  // "<folder of FileName>/<trimmed name>.bmp"; empty without a model file or
  // when the name cannot name a file in that folder.
  std::string BtnFileName() const;
  std::string OldBtnFileName() const;

  std::string OldName;
  std::string ComponentPath;
  std::unique_ptr<ui::TBitmap> ButtonGlyph;
  std::string ButtonHint;
  bool GlyphModified = false;
  bool AutoPositioning = false;

 private:
  std::string PictureFile(const std::string& Name) const;
};

class TZQComponentList : public model::TBasicElement {
  ZQ_RW_CLASS(TZQComponentList, model::TBasicElement)
 public:
  explicit TZQComponentList(TObject* Owner);
  ~TZQComponentList() override;

  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void Save(TStringList& Lines) override;
  // Removes every component whose model file cannot be found.
  void RemoveIncomplete();

  numerics::TOOListOf<TZQComponent> ComponentList;
};

class TComponents : public model::TBasicElement {
  ZQ_RW_CLASS(TComponents, model::TBasicElement)
 public:
  // An empty, undeletable library without a name.
  explicit TComponents(TObject* Owner);
  ~TComponents() override;

  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void Save(TStringList& Lines) override;
  // RemoveIncomplete of every list; lists left empty are removed.
  void RemoveIncomplete();
  // Moves the lists of AComponents to the end of Lists, then frees
  // AComponents and sets it to null.
  void Append(TComponents*& AComponents);

  numerics::TOOListOf<TZQComponentList> Lists;
};

}  // namespace zq::shell
