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

// The point list of an element: List is cleared; for the point classes
// (TZQ3DPoint, TZQ3dOrientedPoint, TZQ3dVector) the points of Text are read
// into it as ReadPointsFromText does and Owner becomes each point's
// parent; any other class leaves List empty. A failure while reading keeps
// the points read so far (with their parent). The caller owns the points.
void ReadPointList(const std::string& Text, int& Err, const TClass* PointClass, TObject* Owner, TList& List,
                   bool WithNames);

}  // namespace zq::model
