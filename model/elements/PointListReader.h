#pragma once
// Points from a brace list in a parameter value: groups of three
// coordinates, then for oriented points three rotations (axis, angle) and
// for vectors three components; with names the fourth value of each group is
// the point's name. Only quoted texts ('...'), integers and reals count as
// values; names, commas and stray signs are skipped.

#include <string>

#include "numerics/OOList.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

class TBasicElement;
class TZQ3DPoint;
class TZQCustomObject;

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

// The block "    points={", a line per point with its three coordinate
// texts each quoted and followed by a blank, and "    };".
void WriteQuotedPointBlock(TStringList& Lines, const numerics::TOOListOf<TZQ3DPoint>& Points);

// Target becomes new points of Owner with the coordinate texts of Source's
// points, each with Parent as its parent.
void CopyPointTexts(numerics::TOOListOf<TZQ3DPoint>& Target, const numerics::TOOListOf<TZQ3DPoint>& Source,
                    TZQCustomObject* Owner, TBasicElement* Parent);

}  // namespace zq::model
