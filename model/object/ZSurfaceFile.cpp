/*
 * Streams the contact surface trees of a list of objects one after another, on the same walk for
 * saving and reading.
 */
#include "model/object/ZSurfaceFile.h"

#include "model/object/SideFileReport.h"

namespace zq::model {

void SaveZSurfaceTrees(const TListOf<TModelGraphicObject>& List, TStream& Stream) {
  for (int i = 0; i < List.Count(); ++i)
    if (TModelGraphicObject* go = List.Get(i)) go->SaveRegularZSurfaceToFile(Stream);
}

int ReadZSurfaceTrees(const TListOf<TModelGraphicObject>& List, TStream& Stream) {
  int read = 0;
  for (int i = 0; i < List.Count(); ++i) {
    TModelGraphicObject* go = List.Get(i);
    bool ok = true;  // an empty slot wrote nothing and reads nothing
    try {
      if (go) ok = go->ReadRegularZSurfaceFromFile(Stream);
    } catch (const EStreamError&) {
      ok = false;
    }
    // A null slot leaves ok true, so go can be dereferenced here.
    if (!ok) {
      TSideFileReport::NoteRefused("the contact surface of picture \"" + PictureFullName(*go) + "\"");
      break;
    }
    // Empty slots count too, so a full read returns List.Count().
    ++read;
  }
  return read;
}

}  // namespace zq::model
