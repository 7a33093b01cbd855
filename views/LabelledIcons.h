#pragma once
// The labelled icons of the animation windows' markers: small tags in a
// colour of their own with a short label, drawn by the program itself. The
// numbers are those the drawing uses: 0 a point, 1 a joint, 2 a two-point
// force, 3 a linear force, 4 a centre of mass, 5 a joint of many degrees of
// freedom, 8 a bushing, 9 a rod joint, 10 a combined friction, 11 a
// gearing, 13 a special force, 28 a scalar torque; the others carry their
// number.

#include <string>

#include "platform/ui/Graphics.h"

namespace zq::views {

constexpr int LabelledIconCount = 29;
constexpr int LabelledIconSize = 16;

// The label of icon Index ("" outside 0..LabelledIconCount-1).
std::string LabelledIconLabel(int Index);
// Icon Index on the key colour of its top-left pixel (IconImageBytes makes
// that colour transparent); an empty picture outside the range.
ui::TBitmap LabelledIcon(int Index);

}  // namespace zq::views
