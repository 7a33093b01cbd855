/*
 * Reads, resolves and writes the text of component libraries, held as a tree of TComponents,
 * TZQComponentList and TZQComponent. On reading, the ClassList of each container maps a keyword to
 * the class to create, and AddClassVariable takes the new element in or refuses it. A component
 * loads its button picture once its parameters are read, because the picture's file follows from
 * both path and name. Save runs down the same tree, appending to one list of lines, and also
 * brings the picture files in line with changed glyphs and names.
 */
#include "shell/files/ZQComponents.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::shell {

namespace {

std::string UnderWorkingFolder(const std::string& Sub) {
  return IncludeTrailingPathDelimiter(base::DataDirectory) + Sub;
}

}  // namespace

std::string TextWithName(int N, const std::string& Name) {
  const std::string text = base::LocalisedStrings(N);
  // The localised text serves as the format: "Component %s" with "Pump" gives "Component Pump". If
  // its placeholders don't fit a single string, the name is put after the text, so a faulty
  // translation raises no error here.
  try {
    return Format(text, {Name});
  } catch (const EConvertError&) {
    return text + " " + Name;
  }
}

std::string ComponentModelFolder() { return UnderWorkingFolder("components/RUDA"); }

// Folder has to end in its delimiter: "lib/" cuts "lib/a" to "a", whereas "lib" would also cut
// "library/a". An empty Folder, or a Path shorter than it, returns Path unchanged.
std::string CutFolderPrefix(const std::string& Path, const std::string& Folder, bool IgnoreCase) {
  if (Folder.empty() || Path.size() < Folder.size()) return Path;
  const std::string_view head(Path.data(), Folder.size());
  const bool match = IgnoreCase ? AnsiSameText(head, Folder) : head == Folder;
  return match ? Path.substr(Folder.size()) : Path;
}

// Accepts a single file name: "pump" passes, while "..", "a/b" and "a\b" do not. PictureFile
// relies on this before it joins the name to a folder.
bool IsSafePictureName(const std::string& Name) {
  const std::string n = Trim(Name);
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\\') == std::string::npos;
}

// ---------------------------------------------------------------- TZQComponent

TZQComponent::TZQComponent(TObject* Owner)
    : model::TBasicElement(Owner), ButtonGlyph(std::make_unique<ui::TBitmap>()) {}

TZQComponent::~TZQComponent() = default;

bool TZQComponent::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TBasicElement::ReadParameter(Key, Value, Err)) {
    // Remembers the name found in the library, by which Save later recognises a renamed component.
    if (Key == "name") OldName = Name();
    return true;
  }
  if (Key == "path") {
    // Libraries written on Windows separate folders with '\'.
    ComponentPath = base::UnquoteValue(Value);
    std::replace(ComponentPath.begin(), ComponentPath.end(), '\\', '/');
  } else if (Key == "hint") {
    ButtonHint = base::UnquoteValue(Value);
  } else if (Key == "autopositioning") {
    // Any value other than exactly "true" switches it off.
    AutoPositioning = Value == "true";
  } else {
    return false;
  }
  return true;
}

void TZQComponent::EventAfterRead() { Init(); }

void TZQComponent::Init() {
  const std::string f = BtnFileName();
  if (!f.empty() && FileExists(f)) ButtonGlyph->LoadFromFile(f);
}

// Tries the path as written, then below the standard folders, and returns the first that exists.
// The order matters when a relative path fits several places. An empty result means that no file
// was found, and PictureFile then names no picture.
std::string TZQComponent::FileName() const {
  if (ComponentPath.empty()) return {};
  const std::string candidates[] = {
      ComponentPath,
      UnderWorkingFolder("components/RUDA/") + ComponentPath,
      UnderWorkingFolder("components/") + ComponentPath,
      UnderWorkingFolder("bin/components/RUDA/") + ComponentPath,
  };
  for (const std::string& c : candidates)
    if (FileExists(c)) return c;
  return {};
}

// The picture lies beside the component's file: "/lib/pump.dat" with the name "P1" gives
// "/lib/P1.bmp".
std::string TZQComponent::PictureFile(const std::string& AName) const {
  // A name that would lead out of the component's folder names no picture.
  if (!IsSafePictureName(AName)) return {};
  const std::string f = FileName();
  if (f.empty()) return {};
  return ExtractFilePath(f) + Trim(AName) + ".bmp";
}

std::string TZQComponent::BtnFileName() const { return PictureFile(Name()); }
std::string TZQComponent::OldBtnFileName() const { return PictureFile(OldName); }

void TZQComponent::Save(TStringList& Lines) {
  Lines.Add("  with zqcomponent; name=\"" + Name() + "\";");
  model::TBasicElement::Save(Lines);
  // Paths in the standard component folder are kept relative to it; only a
  // path that begins with the folder is shortened.
  ComponentPath = CutFolderPrefix(ComponentPath, ComponentModelFolder() + "/", true);
  // The shortened path stays in the object after saving. It still resolves, because FileName also
  // looks below "components/RUDA/".
  Lines.Add("    path=\"" + ComponentPath + "\";");
  Lines.Add("    hint=\"" + ButtonHint + "\";");
  if (AutoPositioning) Lines.Add("    autopositioning=true;");
  // Pictures: failures are ignored, the library text is written regardless.
  try {
    const std::string btn = BtnFileName();
    if (GlyphModified && Exists()) {
      if (!btn.empty()) ButtonGlyph->SaveToFile(btn);
    } else if (!AnsiSameText(Name(), OldName)) {
      // An unchanged glyph needs work just when the name has changed: the picture moves from the
      // old name's file to the new one, written from ButtonGlyph. Without an old file nothing is
      // written.
      const std::string old = OldBtnFileName();
      if (!old.empty() && !btn.empty() && FileExists(old)) {
        DeleteFile(old);
        ButtonGlyph->SaveToFile(btn);
      }
    }
  } catch (const std::exception&) {
  }
  // The next Save compares with the name written now.
  OldName = Name();
}

// ---------------------------------------------------------------- TZQComponentList

TZQComponentList::TZQComponentList(TObject* Owner) : model::TBasicElement(Owner) {
  ClassList = std::make_unique<base::TClassList>();
  // The keyword must match the one TZQComponent::Save writes after "with", or saved libraries
  // could not be read back. The same holds for "clist" in TComponents.
  ClassList->Add("zqcomponent", TZQComponent::StaticClass());
}

TZQComponentList::~TZQComponentList() = default;

void TZQComponentList::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* c = dynamic_cast<TZQComponent*>(Element))
    ComponentList.Add(c);
  else
    Element = nullptr;
}

void TZQComponentList::Save(TStringList& Lines) {
  Lines.Add("with clist; name=\"" + Name() + "\";");
  for (TZQComponent* c : ComponentList) c->Save(Lines);
}

void TZQComponentList::RemoveIncomplete() {
  // Runs backwards, so that a deletion doesn't shift the entries still to be checked.
  for (int i = ComponentList.Count() - 1; i >= 0; --i)
    if (!ComponentList[i]->Exists()) ComponentList.Delete(i);
}

// ---------------------------------------------------------------- TComponents

TComponents::TComponents(TObject* Owner) : model::TBasicElement(Owner) {
  fName.clear();
  CanDelete = false;
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("clist", TZQComponentList::StaticClass());
}

TComponents::~TComponents() = default;

void TComponents::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* l = dynamic_cast<TZQComponentList*>(Element))
    Lists.Add(l);
  else
    Element = nullptr;
}

void TComponents::Save(TStringList& Lines) {
  model::TBasicElement::Save(Lines);
  for (TZQComponentList* l : Lists) l->Save(Lines);
}

// The components are checked before their list is counted, so a list that loses its last component
// goes in the same pass.
void TComponents::RemoveIncomplete() {
  for (int i = Lists.Count() - 1; i >= 0; --i) {
    Lists[i]->RemoveIncomplete();
    if (Lists[i]->ComponentList.Count() == 0) Lists.Delete(i);
  }
}

// Moves the lists over behind the present ones, in their order and without merging equal names.
// Extract detaches a list without freeing it, so deleting the emptied source leaves the moved
// lists alive. The caller's pointer is null afterwards, and a null source does nothing. The source
// must be a different object, since the loop runs until its Lists is empty.
void TComponents::Append(TComponents*& AComponents) {
  if (!AComponents) return;
  while (AComponents->Lists.Count() > 0) {
    TZQComponentList* l = AComponents->Lists.Extract(AComponents->Lists.First());
    Lists.Add(l);
  }
  delete AComponents;
  AComponents = nullptr;
}

}  // namespace zq::shell
