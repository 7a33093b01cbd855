#pragma once
// The cell trees of the graphic objects that contacts use as polyhedral
// Z-surfaces, as the model directory's zsurface.dat holds them: one tree
// after another in the order of the given list, without header or count.
// A tree carries no name, so reading relies on the same objects in the same
// order as when the file was written.

#include "model/object/ModelGraphicObject.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Stream.h"

namespace zq::model {

// Every object of List, in list order, writes its tree at the stream's
// position. Write failures of the stream are raised.
void SaveZSurfaceTrees(const TListOf<TModelGraphicObject>& List, TStream& Stream);
// Every object of List, in list order, reads its tree from the stream;
// reading stops at the first object that fails (the bytes after a failure
// cannot be matched to the objects that follow, which keep their trees).
// The number of objects that read their trees: List.Count() when all did.
// The object that failed is noted in the current side-file report.
int ReadZSurfaceTrees(const TListOf<TModelGraphicObject>& List, TStream& Stream);

}  // namespace zq::model
