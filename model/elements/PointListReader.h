#pragma once
// Points from a brace list in a parameter value: groups of three
// coordinates, then for oriented points three rotations (axis, angle) and
// for vectors three components; with names the fourth value of each group is
// the point's name. Only quoted texts ('...'), integers and reals count as
// values; names, commas and stray signs are skipped.

#include <string>

#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"

namespace zq::model {

// New points of PointClass (TZQ3DPoint, TZQ3dOrientedPoint or TZQ3dVector)
// appended to List, which is emptied first (the objects it held are not
// freed); the caller owns the new points. The owner of each point is Owner
// when it is a model object, else Owner's model object. An empty Text
// changes nothing. Coordinates are checked quietly (the check may add new
// identifiers to the model).
void ReadPointsFromText(const std::string& Text, TList& List, TObject* Owner, int& Err, const TClass* PointClass,
                        bool WithNames);

}  // namespace zq::model
