#pragma once
// The transformations of the curve editor's "Преобразование" form, on the
// nodes of one plane point curve in place: rotation about a point, shift,
// scaling, mirroring about either axis, ordering by increasing abscissa,
// thinning of nodes and two smoothing filters of the ordinates.
//
// Rotation, shift, scaling and the filters store the new coordinates
// through the nodes' setters (so a node's text follows its value unless the
// coordinate is an expression) within one update of the curve. Mirroring
// writes the values only and marks the curve modified.

#include "curves/Continuum.h"

namespace zq::graphs {

// X' = c(X − x0) − s(Y − y0) + x0, Y' = s(X − x0) + c(Y − y0) + y0 with
// c, s the cosine and sine of AngleDeg (counter-clockwise for a positive
// angle).
void RotateCurveNodes(curves::TCustomContinuum& C, double AngleDeg, double X0, double Y0);
void ShiftCurveNodes(curves::TCustomContinuum& C, double DX, double DY);
void ScaleCurveNodes(curves::TCustomContinuum& C, double FactorX, double FactorY);

// Reverses the node order (each segment keeping its shape) and turns every
// X into −X: the curve runs in the same direction of X as before.
void MirrorCurveAboutVerticalAxis(curves::TCustomContinuum& C);
// Every Y becomes −Y; the node order stays.
void MirrorCurveAboutHorizontalAxis(curves::TCustomContinuum& C);
// Reverses the node order when the first node's X is greater than the
// last node's; nodes in between are not sorted.
void OrderCurveByIncreasingX(curves::TCustomContinuum& C);

// How the thinning measures the distance between nodes.
enum TThinDistance { tdArcCoordinate = 0, tdAbscissa = 1 };

// Drops nodes so that neighbours are at least Step apart (along the curve
// or in X). The first and the last node stay, and so does every key point
// (Marked 0) and every node followed by a node of another segment class.
// Scratch receives copies of the kept nodes (its previous nodes are freed).
// Nothing happens when Step is not above 0 or the curve has fewer than two
// nodes. A closed curve stays closed.
void ThinOutCurve(curves::TCustomContinuum& C, curves::TCustomContinuum& Scratch, double Step,
                  TThinDistance Distance);

// Weighted moving average over three nodes: every inner node takes
// W1·Y(i−1) + W2·Y(i) + W3·Y(i+1) of the ordinates before the filter (the
// weights are not normalised); the end nodes keep their Y. Nothing happens
// when no weight is above 0.
void HammingFilterCurve(curves::TCustomContinuum& C, double W1, double W2, double W3);

// How the Gaussian average measures the distance of a neighbour.
enum TGaussDistance { gdIndex = 0, gdAbscissa = 1, gdArcCoordinate = 2 };

// Moving average over N nodes (N odd) with the weights of a normal
// distribution of deviation Sigma over the distance (index offset,
// difference of abscissae, or difference of arc coordinates): every node i
// from N div 2 to Count − N div 2 − 1 takes Σw·Y / Σw of the ordinates
// before the filter; the N div 2 nodes at each end keep their Y. Nothing
// happens unless N > 0 is odd, Sigma > 0 and the curve has at least N − 1
// nodes.
void GaussFilterCurve(curves::TCustomContinuum& C, int N, double Sigma, TGaussDistance Distance);

}  // namespace zq::graphs
