#pragma once
// TCustomContinuum: a piecewise plane curve, an ordered owning list of
// TCurve nodes. Item 0 is the start node and item k >= 1 the segment from
// node k-1 to node k, of the kind of the item's class. A continuum is open
// or closed (a closed contour of n distinct points is stored with n + 1
// nodes, the last equal to the first; a full circle is the closed shape of
// exactly two items whose second is a TCircle).
//
// Two running coordinates are kept, both 0 at node 0: the parameter
// coordinate (each node's Path; its unit depends on the segment kinds) and
// the arc coordinate (SStart, SEnd of each segment; chords of
// NPointforLength for curved kinds other than arcs).
//
// Changes set Modified and, outside update blocks, call Changed with a flag
// value: 0 end of an update block, 1 closed flag, 2 parameter, 4 a node's X,
// 8 a node's Y, 32 a node's smoothness, 60 a node added or removed. Queries
// call Refresh first when Modified is set.
//
// The text form is one line per node after an optional header line:
//   continuum [closed] [param=<real>]
//   X <TAB> Y [<TAB> edge] [<TAB> M=<int>] [<TAB> N=<int>] [<TAB> L|S|S2|B|C]
// with coordinates as numbers or expression texts in double quotes. Numbers
// are read and written with '.' and nothing global changes, so any thread may
// read or write its own continua.

#include <cstdint>
#include <string>
#include <vector>

#include "curves/Curve.h"
#include "curves/CurveKinds.h"
#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "numerics/Vector2.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Stream.h"

namespace zq::curves {

enum TContinuumExtrapolationMode : int { exmContinue = 0, exmSameValue = 1, exmSameIncline = 2, exmZero = 3 };

using TColor = uint32_t;
constexpr TColor clBlack = 0;

class TCustomContinuum : public TListOf<TCurve> {
  ZQ_CLASS(TCustomContinuum, TObject)
 public:
  TCustomContinuum();
  ~TCustomContinuum() override;

  // Removes and destroys every node; the continuum becomes open and
  // forgets a predefined orientation.
  virtual void Clear();
  // The same without the nodes' own removal notifications.
  void Clear2();

  TCurve* GetItem(int Index) const { return Get(Index); }
  // Replaces node Index (the old one is destroyed).
  void SetItem(int Index, TCurve* ACurve) { Put(Index, ACurve); }
  // Swaps two nodes and their indices without notifications.
  void Exchange(int Index1, int Index2);
  // Every node's index := its position.
  void SetIndexing();
  // Appends the nodes (taking them over) with one numbering and one change
  // notice at the end: a curve of many nodes is built in linear time (Add
  // numbers every node again at each node).
  void AddNodes(const std::vector<TCurve*>& Nodes);

  void BeginUpdate() { ++UpdateLevel; }
  void EndUpdate();
  int GetUpdateLevel() const { return UpdateLevel; }
  // Sets Modified and, outside update blocks, calls Changed.
  void NotifyChange(uint8_t Flags, TCurve* Curve);
  // The hook for descendants.
  virtual void Changed(uint8_t Flags, TCurve* Curve) {}

  bool Closed() const { return FClosed; }
  void SetClosed(bool Value);
  double Parameter() const { return FParameter; }
  void SetParameter(double Value);
  bool Modified() const { return FModified; }
  // Writing false skips the next refresh.
  void SetModified(bool Value);
  // True for clockwise, and when the orientation cannot be told.
  bool Clockwise();
  // Fixes the orientation; it is then not recomputed.
  void SetClockwise(bool Value);
  // Some node's coordinate is an expression.
  bool Symbolic() const;
  // Exactly two items, the second a TCircle.
  bool IsFullCircle() const;

  // Recomputes every segment's data when Modified.
  void Refresh();

  // Text form. Writing a plain open continuum at stream position 0 leaves
  // out the header line; lines end with CR LF.
  bool WriteToStream(TStringStream& Stream, int Spaces) const;
  bool WriteToString(std::string& S, int Spaces) const;
  // The text with 4 blanks of indent; empty without nodes.
  std::string AsString() const;
  // Writes AsString to the file, after its existing lines with AppendMode.
  bool WriteToFile(const std::string& FileName, bool AppendMode) const;
  // Reads one continuum and leaves the stream at the token where reading
  // stopped (the next continuum's header, say). Text without a byte-order
  // mark is UTF-8 in a memory stream and in the ANSI code page otherwise.
  // True when a continuum with at least one node was read.
  bool ReadFromStream(TStream& Stream);
  // Reads a text, also one stored in braces.
  bool ReadFromString(const std::string& S);
  bool ReadFromFile(const std::string& aFileName);
  // Copies through the text form.
  void Assign(const TCustomContinuum& Obj);

  // Evaluation, curvature and measures (ContinuumEvaluation.cpp) ------------
  // Queries that need segment data refresh a modified continuum first. A
  // point is addressed by abscissa x (the continuum read as y(x)), by
  // parameter coordinate s (Path, MaxParam) or by arc coordinate (SStart,
  // SEnd).

  // The segment around s by binary search over the node X (over SEnd); the
  // continuum needs at least 2 nodes. No refresh.
  int FastFindIndexByX(double s) const;
  int FastFindIndexByLength(double s) const;
  // y (degree 0), y' or y'' at x; straight extensions along the end tangents
  // beyond the ends; 0 where no segment covers x. Linear search, binary
  // search, and a walking search from the segment OldIndex of the last call.
  double Derivation_dYdX(int degree, double x);
  double Derivation_dYdXSort(int degree, double x);
  double Derivation_dYdXFast(int degree, double x, int& OldIndex);
  // An x with y(x) = y between the first and last node (0 when none is
  // found); nSolutions and pSolutions are not used.
  double GetArgument(double y, int nSolutions = 0, numerics::VectRPtr pSolutions = numerics::VectRPtr());
  // x of the node table read as a rising function, interpolated linearly
  // (extended beyond the ends); eps is not used.
  double GetArgumentMonotonic(double y, double eps = 0);
  // The parameter coordinate of the point with abscissa x.
  double XtoArcCoord(double x);
  // The point (degree 0) or a derivative with respect to the segment
  // parameter at parameter coordinate s.
  void Derivations(int degree, double s, double& xs, double& ys);
  // Point, first and second derivatives at arc coordinate s.
  void DerivationsEx(double s, double& xs, double& ys, double& dxs, double& dys, double& ddxs, double& ddys);
  // Point, unit tangent and unit normal at arc coordinate s; cIndex walks
  // from the segment of the previous call.
  void GetPointNP(double s, double& xs, double& ys, double& tx, double& ty, double& nx, double& ny, int& cIndex);
  // The unit normal at parameter coordinate s pointing out of the contour;
  // returns the length of the derivative.
  double GetExternalNormal(double s, double& nx, double& ny);

  // Curvature of y(x), its mean over Npoints (>= 2) abscissae around X, and
  // the signed curvature of the circle fitted to y(x) around X (0 when the
  // samples lie on a line).
  double Curvature(double X);
  double SmoothCurvature(double X, double Interval, int Npoints);
  double ApproxCurvature(double X, double Interval, int Npoints);
  // Curvature of the path at arc coordinate S, and the unsigned curvature of
  // the circle fitted to the path around parameter coordinate S.
  double GetCurvatureByArcCoordinate(double S);
  double GetApproxCurvatureByArcCoordinate(double S, double Interval, int Npoints);

  // Parameter lengths: of the whole continuum, and from node Index1 to node
  // Index2.
  double GetParamLength();
  double MaxParam() { return GetParamLength(); }
  double GetParamLengthEx(int Index1, int Index2);
  // Length of the node polygon from node Index1 to node Index2; arc length
  // of the whole continuum; node polygon length of the whole continuum.
  double GetApproximateLength(int Index1, int Index2) const;
  double GetApproximateLength2();
  double GetTotalLength() const;
  double TotalLength() const { return GetTotalLength(); }
  // The largest node Y; y(x) at the first node with the largest Y.
  double GetMax() const;
  double GetMaxY();
  double GetMinXVertex() const;
  double GetMaxXVertex() const;
  double GetMinYVertex() const;
  double GetMaxYVertex() const;
  double MinXVertex() const { return GetMinXVertex(); }
  double MaxXVertex() const { return GetMaxXVertex(); }
  double MinYVertex() const { return GetMinYVertex(); }
  double MaxYVertex() const { return GetMaxYVertex(); }
  void PointsToArrays(numerics::TDoubleArray& hX, numerics::TDoubleArray& hY) const;

  // More than 2 items, or a full circle.
  bool Proper() const;
  bool IsSelected() const;
  bool IsFullSelected() const;
  bool IsMonotoneIncreasing() const;
  bool IsStronglyMonotoneIncreasing() const;
  // -1 when X strictly rises over the nodes, else the first k with
  // X(k-1) >= X(k).
  int IsArgumentStronglyMonotoneIncreasing() const;
  // Whether y(x) is one straight line from x_1 to x_2, with y(x_1) and the
  // slope.
  bool IsStreightSection(double x_1, double x_2, double& y, double& dy) const;
  // Winding test over the nodes of a closed continuum (chords for curves).
  bool PointInsidePolygon(double lX, double lY) const;

  // The integral of y dx along the path by the trapezoid rule over n steps.
  double GetSquare(int n);
  // Area, centroid, principal moments and their angle, and the second
  // moments about the axes of the node polygon; false for a zero area. A
  // clockwise contour gives the same positive values as a counter-clockwise
  // one.
  bool SectionParameters(double& F, double& Xc, double& Yc, double& Jx, double& Jy, double& angle, double& Jx0,
                         double& Jy0, double& Jxy0);

  // Editing (ContinuumEditing.cpp) -------------------------------------------

  // Appends a closing node (the first node's copy at the next refresh).
  void Close();
  // Appends copies of Obj's nodes.
  void Append(const TCustomContinuum& Obj);
  // Turns every node about the origin, clockwise for positive angles.
  void Rotate(double Angle);
  void Translate(double sx, double sy);
  // Reverses the direction of travel, each segment keeping its kind.
  void InvertPoints();
  // Gives every node the class aType; every node of class OldType NewType.
  void ChangeType(RTCurve aType);
  void ReplaceType(RTCurve OldType, RTCurve NewType);
  // Scales all Y so that y(x) reaches the largest node Y at that node's
  // abscissa (within 1 %). False, with the nodes as far as they came, when
  // there is no node, the largest Y is not positive or the scaling does not
  // settle.
  bool StretchToMax();
  // Makes the node abscissae non-decreasing, spreading nodes that go back
  // between their neighbours (packed towards the left for factor > 1).
  // True when a node was moved.
  bool CorrectFunction(double factor);
  // Renames an identifier in the expression texts of the nodes through
  // ReplaceIdentifierHook (nothing while no hook is set).
  void ChangeIdentName(const std::string& OldName, const std::string& NewName);

  // Projection, nearest approach and penetrations (ContinuumProjection.cpp)

  // The nearest point of the segments and nodes to (Xinp, Yinp), the unit
  // normal there, its parameter coordinate and the segment (or node) index.
  bool ProjectPoint(double Xinp, double Yinp, double& Xout, double& Yout, double& NrmX, double& NrmY,
                    double* pArcCoord = nullptr, int* pIndex = nullptr);
  // The same near the answer of a previous call (segment LocalIndex, arc
  // coordinate CurrentS), falling back to the full search.
  bool ProjectPointLocal(double Xinp, double Yinp, double& Xout, double& Yout, double& NrmX, double& NrmY,
                         int& LocalIndex, double& CurrentS, bool UseOldS);
  // Refreshes and answers 0.
  int ProjectPoint_(double Xinp, double Yinp, numerics::TVector2* Points, numerics::TVector2* Normals,
                    numerics::VectRPtr0 ArcCoords);
  // The point of the contour deepest on the side of the line through
  // (Xinp, Yinp) against which its normal (nx0, ny0) points. An open
  // continuum is taken as closed; it is not changed.
  bool FindMinDistToLine(double Xinp, double Yinp, double nx0, double ny0, double& Xout, double& Yout, double& NrmX,
                         double& NrmY);
  // The penetrations between this continuum and Bobbin placed at (dX, dY)
  // turned by dA; the number found, or -1 when the buffers (BufferSize
  // entries) ran short. Outputs are filled from entry 0.
  int FindPenetrations(TCustomContinuum& Bobbin, double dX, double dY, double dA, int BufferSize, double MaxPenetr,
                       numerics::TVector2* pPoints1, numerics::TVector2* pPoints2, numerics::TVector2* pNormals1,
                       numerics::VectRPtr0 pArcCoords1, numerics::VectRPtr0 pArcCoords2);

  // Sampling, inscribed polygons and facets (ContinuumSampling.cpp) ---------

  // About Required parameter coordinates (rising): the ends of straight
  // segments, the starts of curved runs, corners (twice with
  // aDuplicatePoints) and the end, the rest spread over the curved runs in
  // proportion to their parameter length (Required is raised to the number
  // of fixed points). PointsBuffer receives the values; returns their
  // number.
  int OptimizePoints(int Required, numerics::TDoubleArray& PointsBuffer, bool aDuplicatePoints);
  // The point at straight distance ChordLength from the point at parameter
  // coordinate ArcLength0, further along.
  void GetChordPoint(double ArcLength0, double ChordLength, double& ArcLength1, double& ChordPointX,
                     double& ChordPointY);
  // Polygons of equal chords from parameter coordinate Arc0 to the end; the
  // chord lengths must be positive. False (with the vertices so far) for a
  // chord that is not positive or when the vertex count passes
  // MaxSampleCount.
  bool GetInscribedPolygon(double Side, numerics::TDoubleArray& ArcCoords, numerics::TDoubleArray& PolygonX,
                           numerics::TDoubleArray& PolygonY, double Arc0);
  bool GetInscribedPolygonArray(const numerics::TDoubleArray& Side, numerics::TDoubleArray& ArcCoords,
                                numerics::TDoubleArray& PolygonX, numerics::TDoubleArray& PolygonY, double Arc0);
  bool GetInscribedPolygonWithNormal(double Side, numerics::TDoubleArray& ArcCoords,
                                     numerics::TDoubleArray& PolygonX, numerics::TDoubleArray& PolygonY,
                                     numerics::TDoubleArray& NormalX, numerics::TDoubleArray& NormalY, double Arc0);
  // Chords of length Step from node index1 to node index2, the last point
  // computed left out.
  bool GetInscribedPolygonEx(double Step, numerics::TDoubleArray& PolygonX, numerics::TDoubleArray& PolygonY,
                             int index1, int index2);
  // Points at parameter steps Side from Side/2 until X passes 1000*MaxX.
  bool GetInscribedPolygon_(double Side, double MaxX, numerics::TDoubleArray& ArcCoords,
                            numerics::TDoubleArray& PolygonX, numerics::TDoubleArray& PolygonY, double Arc0);
  // Clears the five arrays.
  void GetInscribedPolygonNew(double Step, numerics::TDoubleArray& ArcCoords, numerics::TDoubleArray& PolygonX,
                              numerics::TDoubleArray& PolygonY, numerics::TDoubleArray& NormalX,
                              numerics::TDoubleArray& NormalY, double Arc0);
  // Points at parameter steps aStep, the last at the end; false (arrays
  // unchanged) when there is nothing to sample.
  bool GetPoints(double aStep, numerics::TDoubleArray& aXPoints, numerics::TDoubleArray& aYPoints);
  // Appends the points at the aPointCount parameter coordinates of
  // aPointBuffer to the flat array aPoints: (x*ScaleX, 0, y*ScaleY), or
  // (y*ScaleY, x*ScaleX) for 2D points, at aNewPointCount onwards.
  void AddCurve2DToPoints(int aPointCount, const double* aPointBuffer, double aScaleX, double aScaleY,
                          bool a2DPoint, numerics::TDoubleArray& aPoints, int& aNewPointCount);
  // The section polygon, the chamfer strip and the lid contour of a chamfer
  // of slant height FacetHeight and angle FacetAngle around this closed
  // section. False, with the contours unchanged, when the section gives
  // fewer than 2 distinct points.
  bool BuildFacet(int nPoints, double FacetHeight, double FacetAngle, TCustomContinuum& SectionCont,
                  TCustomContinuum& FacetCont, TCustomContinuum& LidCont);

  TContinuumExtrapolationMode ExtrapolationMode = exmContinue;
  bool Visible = true;
  TColor Color = clBlack;
  bool FClearingInProgress = false;
  bool FastSearch = false;
  int CurrentIndex = 0;
  void* HiddenParent = nullptr;
  int NPointforLength = 20;

 protected:
  void Notify(TCurve* Item, TListNotification Action) override;
  // +1 counter-clockwise, -1 clockwise, 0 unknown.
  int ComputeOrientation();

  bool FClosed = false;
  bool FModified = true;
  double FParameter = 0;
  int UpdateLevel = 0;

 private:
  bool ReadFromStreamAs(TStream& Stream, bool Utf8);

  int FClockwiseTag = 0;
  bool FClockwisePredefined = false;
  bool Indexing = true;
  int IndexFound = 0;
  bool fRefreshing = false;

  friend class TCurve;
  friend class TModifiedHold;
};

using RCustomContinuum = const TClass*;

// The most points a sampling of a continuum produces (inscribed polygons,
// points at steps).
constexpr int MaxSampleCount = 1000000;

// Renames the identifier OldName to NewName in an expression text (whole
// identifiers, any case, quoted texts left alone) and returns the number of
// replacements. The expression unit installs it at start-up; until then
// ChangeIdentName changes nothing.
using TReplaceIdentifierProc = int (*)(const std::string& OldName, const std::string& NewName, std::string& Text,
                                       int Option);
extern TReplaceIdentifierProc ReplaceIdentifierHook;

// Holds a continuum's modified flag off while the segments it prepares are
// evaluated, so that the evaluations do not refresh it again.
class TModifiedHold {
 public:
  explicit TModifiedHold(TCustomContinuum* C);
  ~TModifiedHold();
  TModifiedHold(const TModifiedHold&) = delete;
  TModifiedHold& operator=(const TModifiedHold&) = delete;

 private:
  TCustomContinuum* fC;
  bool fSaved = false;
};

}  // namespace zq::curves
