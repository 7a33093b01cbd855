#pragma once
// Colour schemes and the coloured areas of gradient graph windows.
//
// TColorScheme maps a value to a colour in two stages: a piecewise-linear
// table (the coloring) turns the value into a marker value, and a sorted
// list of colour points turns the marker into a colour by interpolating the
// red, green and blue channels between neighbouring points. A callback may
// replace the whole mapping.
//
// TGradientVar is one coloured area between an upper and a lower line with
// the scheme that colours it; it may carry one level of sub-areas, drawn
// after it with their own lines.

#include <functional>
#include <memory>
#include <vector>

#include "curves/Interpolation.h"
#include "numerics/DyxOArr.h"
#include "platform/rtl/Object.h"
#include "platform/ui/Graphics.h"

namespace zq::results {
class TCustomVariable;
}

namespace zq::graphs {

using numerics::TSingleArray;
using ui::TColor;

enum TColoringStyle { cstSmooth = 0, cstDiscrete = 1 };

struct TColorPoint {
  float Value = 0;
  TColor Color = 0;  // as given (a system colour stays one)
  uint8_t Red = 0, Green = 0, Blue = 0;  // Color resolved to RGB
};
using TColorDataArray = std::vector<TColorPoint>;

using TOnGetColorForValue = std::function<TColor(float Value)>;

class TColorScheme : public TObject {
  ZQ_CLASS(TColorScheme, TObject)
 public:
  TColorScheme();
  ~TColorScheme() override;

  // Empties the colour points and the coloring.
  void Clear();
  // Sorts the colour points by value (selection sort, the first of equal
  // values first) and keeps only the first point of each value.
  void InitColorData();
  // The colour of a parameter value. A marker that falls between no two
  // points (NaN) takes the first point's colour; two neighbouring points of
  // one value take the lower one's colour.
  TColor GetColorForValue(float aParamValue);
  // Appends the point, then InitColorData.
  void AddColor(TColor aNewColor, float aNewValue);
  // One colour point per coloring point, at its parameter value, with the
  // standard colour i, (start + i) or the one given (modulo 16; a negative
  // number counts from the end of the table), or one colour for all.
  void InitColorsByDefault();
  void InitColorsFromStartColorIndex(int aStartColorIndex);
  void InitWithSingleColor(int aColorIndex);
  void SetUniformColor(TColor aColor);
  // Replaces the coloring by the points (aParamArr[i], aMarkerArr[i]) and
  // the marker range by theirs; false (nothing changed) for empty arrays or
  // arrays of unequal length.
  bool SetColoring(const TSingleArray& aParamArr, const TSingleArray& aMarkerArr);
  // Coloring, colour points, style and transparency; not the callback.
  void Assign(const TColorScheme* aSource);
  // Colours from the variable's values: two points, at the smallest and the
  // largest marker; nothing changes without a variable or values.
  void InitByGraphVar(const results::TCustomVariable* aVar, TColor aMinColor, TColor aMaxColor);
  // clRed for an index outside the points.
  TColor GetColor(int aIndex) const;
  // Nothing for a negative index; an index past the end adds a point at 0.
  void SetColor(int aIndex, TColor Value);

  int Count() const { return int(fColorData.size()); }
  // A negative count empties the points; new points are black at 0.
  void SetCount(int Value);
  const TColorPoint& Point(int Index) const { return fColorData[size_t(Index)]; }
  const curves::TCustomInterpolation& Coloring() const { return *fColoring; }
  float MarkerMin() const { return fMarkerMin; }
  float MarkerMax() const { return fMarkerMax; }

  TColoringStyle Style = cstSmooth;
  // Percent by which every computed colour is lightened.
  int Transparency = 0;
  // When set, it alone decides the colour of a value. The program colours
  // by the scheme: it leaves it empty on purpose.
  TOnGetColorForValue OnGetColorForValue;

 private:
  std::unique_ptr<curves::TCustomInterpolation> fColoring;
  TColorDataArray fColorData;
  float fMarkerMin = 0;
  float fMarkerMax = 0;
};

// The colour with its red, green and blue (system colours resolved).
TColorPoint ResolveColor(TColor Color);
// Standard colour number Index, modulo 16 (negative numbers from the end).
TColor StdColorByIndex(int Index);

enum TGradientOrientation { gorVertical = 0, gorHorizontal = 1, gorCenterline = 2 };

class TGradientVar;

// What a gradient variable asks of the window that lists it.
class IGradientVarOwner {
 public:
  virtual ~IGradientVarOwner() = default;
  // The variable is being destroyed: it leaves the window's list.
  virtual void GradientVarLeaves(TGradientVar* Var) = 0;
  virtual void RefreshGradients() = 0;
};

class TGradientVar : public TObject {
  ZQ_CLASS(TGradientVar, TObject)
 public:
  explicit TGradientVar(IGradientVarOwner* aOwner);
  // Leaves its window's and its parent's lists; sub-variables are not
  // destroyed (they lose their parent).
  ~TGradientVar() override;

  // Empties both lines and clears the colour scheme.
  void ClearArrays();
  // Lines, scheme, orientation, drawing order, visibility and brush size.
  void Assign(const TGradientVar* aSource);
  // Appends the points to the lines (as many as both arrays of a line hold)
  // and, when both colour arrays hold values, sets the scheme's coloring.
  void SetArrays(const TSingleArray& aUpperX, const TSingleArray& aUpperY, const TSingleArray& aLowerX,
                 const TSingleArray& aLowerY, const TSingleArray& aColorX, const TSingleArray& aColorY);
  // Ignored for a sub-variable; a newcomer without its own scheme gets a
  // copy of this variable's.
  void AddSubVar(TGradientVar* aNewSubGradVar);
  // Destroys the first sub-variable until at most aCountToStore remain.
  void ClearSubVars(int aCountToStore);
  TGradientVar* GetSubVar(int Index) const { return fSubVars.at(size_t(Index)); }
  int SubVarCount() const { return int(fSubVars.size()); }
  void SetSubVarCount(int Value);

  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  IGradientVarOwner* Owner() const { return fOwner; }
  void SetOwner(IGradientVarOwner* Value) { fOwner = Value; }
  TGradientVar* VarOwner() const { return fVarOwner; }
  curves::TCustomInterpolation& UpperLine() { return *fUpperLine; }
  curves::TCustomInterpolation& LowerLine() { return *fLowerLine; }

  TGradientOrientation Orientation = gorVertical;
  bool DrawBeforeMarkingEx = false;
  std::unique_ptr<TColorScheme> ColorScheme;
  // Half the side of a square of the centerline drawing, in pixels.
  int BrushSize = 1;
  bool SelfColorScheme = true;

 private:
  IGradientVarOwner* fOwner = nullptr;
  std::unique_ptr<curves::TCustomInterpolation> fUpperLine, fLowerLine;
  bool fVisible = true;
  TGradientVar* fVarOwner = nullptr;
  std::vector<TGradientVar*> fSubVars;
};

}  // namespace zq::graphs
