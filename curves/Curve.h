#pragma once
// TCurve: one node of a plane continuum together with the segment that ends
// at it. Item 0 of a continuum is only its start node; item k >= 1 is the
// segment from node k-1 to node k, whose kind is the item's class (TLine,
// TSpline1, TSpline2, TBSpline, TCircle in CurveKinds.h). Plain TCurve
// objects serve as points (the polyline of Draw) and answer the segment
// operations with the base behaviour.
//
// A node keeps its coordinates both as numbers and as texts. A text that is
// not a number is an expression: the coordinate is then symbolic and its
// value stays as it was until the owner evaluates the expression and calls
// SetXEx/SetYEx. Coordinates set as numbers are stored rounded to 8
// significant digits, like the texts that show them.
//
// A node in a continuum is owned by it: destroying a node removes it from
// its continuum first. Segment data (parameters, coefficients, lengths) are
// valid after the continuum's Refresh, which every query runs first when the
// continuum is modified.

#include <cstdint>
#include <string>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

namespace zq::curves {

class TCustomContinuum;
class TCurve;

// The kinds of segment; the ordinals index the registered classes and the
// kind letters of the continuum text.
enum TCurveType : int {
  ctLine = 0,     // TLine, "L"
  ctSpline = 1,   // TSpline2, "S2"
  ctBSpline = 2,  // TBSpline, "B"
  ctCircle = 3,   // TCircle, "C"
  ctSpline1 = 4   // TSpline1, "S"
};
using TCurveSet = TSet<TCurveType>;

// The class reference of the node classes, with their three constructors.
struct TCurveClass : TClass {
  TCurve* (*CreateXY)(double rx, double ry);
  TCurve* (*CreateText)(const std::string& rx, const std::string& ry);
  TCurve* (*CreateCopy)(const TCurve& ACurve);
};
using RTCurve = const TCurveClass*;

// The registered class of a kind, and the kind of a class (-1 when the
// class is not registered).
RTCurve CurveClassOf(TCurveType Kind);
int CurveTypeOf(RTCurve Class);
// The localised names of the kinds, for the user interface.
std::string CurveTypeName(TCurveType Kind);

// Declares the class reference of a node class T (inside the class body).
#define ZQ_CURVE_CLASS(T, ParentT)                                                                   \
 public:                                                                                             \
  static const ::zq::curves::TCurveClass* StaticClass() {                                            \
    static const ::zq::curves::TCurveClass cls{                                                      \
        {#T, ParentT::StaticClass(), nullptr},                                                       \
        [](double rx, double ry) -> ::zq::curves::TCurve* { return new T(rx, ry); },                 \
        [](const std::string& rx, const std::string& ry) -> ::zq::curves::TCurve* {                  \
          return new T(rx, ry);                                                                      \
        },                                                                                           \
        [](const ::zq::curves::TCurve& c) -> ::zq::curves::TCurve* { return new T(CopyTag(), c); }}; \
    return &cls;                                                                                     \
  }                                                                                                  \
  const ::zq::TClass* ClassType() const override { return StaticClass(); }

class TCurve : public TObject {
 protected:
  struct CopyTag {};

 public:
  static const TCurveClass* StaticClass();
  const TClass* ClassType() const override { return StaticClass(); }
  RTCurve CurveClass() const { return static_cast<RTCurve>(ClassType()); }

  // A node at (rx, ry); the texts show the values with 8 significant digits
  // and the values are read back from them.
  TCurve(double rx, double ry);
  // A node from two coordinate texts (numbers or expressions).
  TCurve(const std::string& rx, const std::string& ry);
  // A free copy of a node: coordinates, texts, flags, Marked and Tag; no
  // segment data.
  TCurve(CopyTag, const TCurve& ACurve);
  ~TCurve() override;
  TCurve(const TCurve&) = delete;
  TCurve& operator=(const TCurve&) = delete;

  // Frees the node without touching its continuum.
  void DestroySimple();

  // Segment operations -------------------------------------------------------

  // The abscissa where this segment's curve ends (the node's X).
  virtual double getXReal() const;
  // y(x) on this segment (Degree 0) or its derivative; Param tells the
  // caller where on the segment x fell. Base: 0.
  virtual double DerivationByX(int Degree, double x, double& Param);
  // Number of polyline points for drawing at a scale.
  virtual int DrawPointCount(double PixelPerUnit);
  // Called after Node (this node) was moved from (OldX, OldY).
  virtual void NodeMoved(TCurve* Node, double OldX, double OldY);
  // Computes the segment's data from the nodes; returns its parameter span.
  virtual double PrepareSegment();
  // Arc length by NPointforLength chords.
  virtual double MeasureLength();
  // Inserts a node of this class at (rx, ry) before this one.
  virtual bool Split(double rx, double ry);
  // The foot (xp, yp) and parameter sp of the normal from (x, y).
  virtual bool ProjectPoint(double x, double y, double& xp, double& yp, double& sp);
  // The point nearest to the line through (lx0, ly0) with normal
  // (nx0, ny0) where the segment's normal faces the line.
  virtual bool FindMinDistToLine(double lx0, double ly0, double nx0, double ny0, double& px, double& py, double& ps,
                                 double& Dist, bool Clw);
  // Appends the segment's polyline to Polygon from position n on.
  virtual bool Draw(numerics::TOOListOf<TCurve>& Polygon, int& n, double PixelPerUnit);
  // The chord's contributions to area, first and second moments.
  virtual void SectionParams(double& dF, double& dSx, double& dSy, double& dJx, double& dJy, double& dJxy);
  // The kind letter of the continuum text (empty for the base).
  virtual std::string SpecialDescription() const;
  // The point (degree 0) or a derivative with respect to the segment
  // parameter s. Base: zeros.
  virtual bool GetDerivation(int degree, double s, double& xs, double& ys);
  // The point and the first and second derivatives at arc coordinate s.
  virtual bool GetDerivationEx(double s, double& xs, double& ys, double& dxs, double& dys, double& ddxs,
                               double& ddys);
  // The parameter coordinate of the point with abscissa xCoord.
  virtual double XtoArc(double xCoord);

  // The unit normal at s, turned to the outside of the continuum.
  void GetNormal(double s, double& nx, double& ny);
  // ls1 := ls2 of the previous item, ls2 := ls1 + (s2 - s1); returns s2 - s1.
  double UpdateParamLengths();
  // Grows List to a + b items, new slots getting points at (0, 0).
  static void GrowPointList(numerics::TOOListOf<TCurve>& List, int a, int b);

  // Replaces this node in its continuum by a node of another registered
  // class (this node is freed). False without a continuum, for a class that
  // is not registered, or when the new node cannot be made.
  bool ChangeType(RTCurve NewType);
  // The same; returns the new node (this node for the own class, null when
  // refused).
  TCurve* ChangeType2(RTCurve NewType);

  // The node's line of the continuum text (fields separated by TAB).
  std::string AsText() const;

  // Properties ----------------------------------------------------------------

  double X() const { return FX; }
  void SetX(double Value);
  double Y() const { return FY; }
  void SetY(double Value);
  const std::string& SymbolicX() const { return FSymbolicX; }
  void SetSymbolicX(const std::string& Value);
  const std::string& SymbolicY() const { return FSymbolicY; }
  void SetSymbolicY(const std::string& Value);
  // An expression text with its evaluated value.
  void SetXEx(const std::string& sX, double rX);
  void SetYEx(const std::string& sY, double rY);
  // The stored numbers, for refresh lists that evaluate a text into them.
  double* XAddress() { return &FX; }
  double* YAddress() { return &FY; }
  void MoveTo(double NewX, double NewY);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool Value);
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value) { FSelected = Value; }
  bool SymbolicValue() const { return SymbolicXValue || SymbolicYValue; }
  double xReal() const { return getXReal(); }
  TCustomContinuum* Continuum() const { return FContinuum; }
  double Par1() const { return s1; }
  double Par2() const { return s2; }
  double Path() const { return FPath; }
  int NodeIndex() const { return Index; }
  // The start node of this segment (the node itself for item 0 or a free
  // node) and its end node.
  TCurve* P1() const;
  TCurve* P2() { return this; }

  int Tag = 1;
  int Marked = -1;
  bool SymbolicXValue = false;
  bool SymbolicYValue = false;
  double LocalLength = 0;
  double SStart = 0;
  double SEnd = 0;

 protected:
  virtual void StartInit();
  // Tells the owning continuum about a change (nothing for a free node).
  void NotifyOwner(uint8_t Code);
  // Refreshes the owning continuum when it is modified.
  void RefreshOwner();
  // Item k of the owning continuum.
  TCurve* Item(int k) const;
  int OwnerCount() const;
  // The first and last item of the run of segments around this one that
  // Same accepts, joined at smooth nodes.
  template <class Pred>
  void FindRun(int& a, int& e, Pred Same) const;
  // Item's derivative of the given order at s, without refreshing the
  // continuum (used while it prepares its segments).
  static bool DerivationHeld(TCurve* ItemC, int degree, double s, double& xs, double& ys);
  // The unit tangent of an item at its start or end, computed while the
  // continuum prepares its segments.
  static void UnitTangent(TCurve* ItemC, bool AtEnd, double& tx, double& ty);

  double FPath = 0;
  bool FromString = false;
  bool FSmooth = true;
  TCustomContinuum* FContinuum = nullptr;
  double s1 = 0;
  double s2 = 0;
  double ls1 = 0;
  double ls2 = 0;
  bool FSelected = false;
  int Index = -1;
  bool NeedRefresh = false;
  std::string FSymbolicY;
  std::string FSymbolicX;
  double FX = 0;
  double FY = 0;

  friend class TCustomContinuum;
  friend class TLine;
  friend class TSpline1;
  friend class TSpline2;
  friend class TBSpline;
  friend class TCircle;
};

template <class Pred>
void TCurve::FindRun(int& a, int& e, Pred Same) const {
  a = e = Index;
  int cnt = OwnerCount();
  while (a - 1 >= 1 && Same(Item(a - 1)) && Item(a - 1)->FSmooth) --a;
  while (e + 1 <= cnt - 1 && Same(Item(e + 1)) && Item(e)->FSmooth) ++e;
}

}  // namespace zq::curves
