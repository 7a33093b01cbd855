#pragma once
// Small pieces the graph windows share: the 16 standard colours, rectangle
// tests, a guarded decimal logarithm, the choice of points in an x range,
// rounding to pixels, the kinds of model elements and the drag object of the
// graph windows' lists.

#include <cstdint>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

namespace zq::graphs {

using ui::TColor;
using ui::TPoint;
using ui::TRect;

// The standard colours in table order (the order is each colour's image index
// in the colour swatch list).
const std::vector<TColor>& StdColors();
bool IsStdColor(TColor Color);
// The table index of the colour; 0 for a colour outside the table.
int StdColorToImageIndex(TColor Color);
// The colour after Color in the cycle black, green, purple, blue, red, teal,
// maroon, navy, gray, fuchsia, silver, lime, olive, yellow, aqua, black;
// white and colours outside the table give black.
TColor NextStdColor(TColor Color);

// Borders included on every side.
bool PointInRect(TPoint P, const TRect& R);
bool RectInRect(const TRect& A, const TRect& R);

// log10(x) for x above 1e-10, else -10.
double SafeLog10(double X);

// The pairs (X[i], Y[i]) with A <= X[i] <= B, in order; both results are
// empty unless X and Y are non-empty and of equal length.
void SelectXYInRange(const std::vector<double>& X, const std::vector<double>& Y, double A, double B,
                     std::vector<double>& RX, std::vector<double>& RY);

void SwapIntegers(int& A, int& B);
void SwapDoubles(double& A, double& B);

// Value rounded to the nearest integer, halves to the even neighbour, held
// within +-PixelLimit (NaN gives 0): no conversion is ever undefined, and a
// pixel plus or minus another stays an int.
constexpr int PixelLimit = 1000000000;
int RoundPixel(double Value);

enum TZQBasicType {
  btNone, btBody, btJoint, btLinkPoint, btLinkPointX, btLinkPointY, btLinkPointZ, btImage,
  btSubSystem, btSphericalJoint, btGeneralizedJoint, btCylinderJoint, btRotationalJoint,
  btTranslationalJoint, btCardanJoint, btFictitiousJoint, btRodJoint, btPlotPoints, btForce,
  btGroup, btPrimitive, btBox, btCylinder, btEllipsoid, btPolyhedron, btSpring, btTorus,
  btContainerBody
};

enum TObjectType { otNone, otImage };

// What a graph window's list carries while one of its entries is dragged to
// another place of the same list (not the model-element drag object of
// base/ui).
class TZQCustomDragObject : public ui::TDragObject {
  ZQ_CLASS(TZQCustomDragObject, ui::TDragObject)
 public:
  TZQCustomDragObject() = default;
  TObjectType ObjType = otNone;
  TZQBasicType ObjTag = btNone;
  void* Data = nullptr;
};

}  // namespace zq::graphs
