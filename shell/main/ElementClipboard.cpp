/*
 * Turns a single element or a whole model into model text and writes such text to a file. The text
 * of an element starts with the identifiers collected from it and its pictures, followed by the
 * picture group, if any, and the element itself. Both text makers switch on the global
 * graphics::SaveASCAsText while they run and then restore it.
 */
#include "shell/main/ElementClipboard.h"

#include <algorithm>
#include <vector>

#include "base/ErrorMessages.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

namespace zq::shell {

namespace {

// Sets the mesh-inline switch for its lifetime and puts the earlier state
// back also when the writing fails.
struct TMeshesInline {
  bool Old = graphics::SaveASCAsText;
  TMeshesInline() { graphics::SaveASCAsText = true; }
  ~TMeshesInline() { graphics::SaveASCAsText = Old; }
};

}  // namespace

bool CanCopyAsComponent(const model::TBasicElement* Element) {
  auto* v = dynamic_cast<const model::TVisualElement*>(Element);
  // A negative index means the element has no picture; ElementCopyText applies the same test.
  return v && v->GOIndex() >= 0;
}

std::string ElementCopyText(model::TZQCustomObject& Model, model::TBasicElement& Element, bool AsComponent) {
  TMeshesInline meshes;
  model::TIdentifierList idents;
  Model.GetIdentifiersFromElement(idents, &Element);
  TStringList lines;
  auto addIdents = [&](const std::vector<graphics::TGraphicObject*>& List) {
    for (graphics::TGraphicObject* g : List) Model.GetIdentifiersFromElement(idents, g);
  };
  auto writeIdents = [&] {
    if (idents.Count() > 0) idents.Save(lines);
  };
  if (auto* g = dynamic_cast<graphics::TGraphicObject*>(&Element)) {
    std::vector<graphics::TGraphicObject*> list{g};
    g->GetRecursiveList(list);
    addIdents(list);
    writeIdents();
    g->SaveRecursive(lines);
    return lines.Text();
  }
  auto* visual = dynamic_cast<model::TVisualElement*>(&Element);
  graphics::TGraphicObject* picture = nullptr;
  std::vector<graphics::TGraphicObject*> list;
  const int32_t oldIndex = visual ? visual->GOIndex() : -1;
  if (AsComponent && visual && oldIndex >= 0)
    picture = dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(oldIndex));
  int32_t indexInText = -1;
  if (picture) {
    list.push_back(picture);
    picture->GetRecursiveList(list);
    // Identifiers of the whole group must be collected before writeIdents, because they stand
    // ahead of everything else in the text.
    addIdents(list);
    // For a group listed as a, b, picture this gives 2.
    indexInText = int32_t(std::find(list.begin(), list.end(), picture) - list.begin());
  }
  writeIdents();
  if (picture) {
    picture->SaveRecursive(lines);
    // The group is written in the order of the model's list (as a rule
    // the picture, which includes the others, comes last): in the text the
    // element points to its picture's place in the group.
    visual->SetGOIndex(indexInText);
  }
  // The element belongs to the live model and carries a changed picture index during Save, so the
  // old index is put back on success and on failure alike.
  try {
    Element.Save(lines);
  } catch (...) {
    if (picture) visual->SetGOIndex(oldIndex);
    throw;
  }
  if (picture) visual->SetGOIndex(oldIndex);
  return lines.Text();
}

std::string ModelComponentText(model::TZQCustomObject& Model) {
  TMeshesInline meshes;
  TStringList lines;
  Model.Save(lines);
  return lines.Text();
}

std::string ElementFileName(const std::string& ElementName) {
  std::string s = ElementName;
  // "Car:Wheel" becomes "Car_Wheel", as Windows file names cannot contain a colon.
  std::replace(s.begin(), s.end(), ':', '_');
  return s;
}

bool WriteElementFile(const std::string& FileName, const std::string& Text) {
  if (FileExists(FileName)) {
    std::string question = base::LocalisedStrings(224);
    try {
      question = Format(question, {FileName});
    } catch (const EConvertError&) {
      // A text whose placeholders do not fit still yields a question that names the file.
      question += " " + FileName;
    }
    if (base::ShowProgramMessage(question, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) !=
        platform::mrYes)
      return false;
  }
  TStringList lines;
  lines.SetText(Text);
  try {
    lines.SaveToFile(FileName);
  } catch (const EFatalError&) {
    // Fatal errors go on to the caller; other failures are shown to the user and end in false, the
    // same result as declining to overwrite.
    throw;
  } catch (...) {
    base::ShowErrorByCode(209, FileName, 1);
    return false;
  }
  return true;
}

}  // namespace zq::shell
