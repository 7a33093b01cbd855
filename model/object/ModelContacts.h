#pragma once
// What the model object does for the references that contact data holds:
// graphic objects used as polygonal Z-surfaces (by index in GOList) and
// curves of the model (point-curve and cylinder contacts). A graphic object
// or a curve that goes clears or renumbers the references; the undo codes
// recorded before let an undo give them back.

#include <cstdint>
#include <vector>

#include "platform/rtl/Object.h"

namespace zq::model {

class TZQMBSObject;

// After the graphic object at Index left GOList: polygonal Z-surface
// contacts on it lose it (-1), those on later objects follow (index - 1).
void ContactsOnDestroyGO(TZQMBSObject& Model, int32_t Index);
// The undo codes of the Z-surface contacts on the graphic object at Index,
// appended to hArray.
void ContactGOConnectionHandles(TZQMBSObject& Model, int32_t Index, std::vector<int64_t>& hArray);
// After a graphic object was put back at Index: later indices move up, the
// recorded contacts take Index again.
void RestoreContactGOConnections(TZQMBSObject& Model, int32_t Index, const std::vector<int64_t>& hArray);
// Whether an undo code of a graphic object is a Z-surface contact's.
bool IsContactGOCode(int64_t Code);

// A curve of the model is being deleted: the contacts that name it forget
// it (point-curve curve, cylinder-circle axis and radii curves, the axis of
// a points-cylinder contact).
void ContactsOnDeleteCurve(TZQMBSObject& Model, const TObject* Curve);
// The undo codes of the contacts that name Curve, appended to hArray.
void ContactCurveHandles(TZQMBSObject& Model, const TObject* Curve, std::vector<int64_t>& hArray);
// After the curve was put back: the recorded contacts name it again.
void RestoreContactCurves(TZQMBSObject& Model, TObject* Curve, const std::vector<int64_t>& hArray);

}  // namespace zq::model
