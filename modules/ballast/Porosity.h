#pragma once
// What the layer shows of its packing: the upper envelope of the polygon
// grains sampled on columns across the box, its mean level, the shrinkage
// against a reference level, the global porosity under the envelope and the
// porosity inside a rectangle; and the scalings of the colouring channels.
#include <vector>

#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

// The columns of the profile: x_k = BoxWidth·k/(N − 1) − BoxWidth/2.
double ProfileColumn(double BoxWidth, int ShellN, int k);

// The height of the upper envelope at every column: the largest height at
// which an edge of a polygon grain crosses the column strictly between its
// ends (0 where none does). Circles do not contribute. The grains are
// brought up to date.
std::vector<double> SurfaceProfile(const std::vector<TGrain*>& Grains, double BoxWidth, int ShellN);

// The area under the profile by the trapezium rule.
double ProfileArea(const std::vector<double>& Shell, double BoxWidth);

// The mean of the positive heights among all columns but the last; 0 when
// none is positive.
double ProfileLevel(const std::vector<double>& Shell);

// (1 − Level/Level0)·100; 0 without a reference level.
double ShrinkagePercent(double Level, double Level0);

// 100 − GrainArea·100/ProfileArea; 0 under an empty profile.
double PorosityPercent(double GrainArea, double ProfileArea);

// The porosity (percent) inside the rectangle [Xb, Xe] × [Yb, Ye]: each
// grain whose box lies inside adds its area; one cut by any of its sides
// adds its area inside them (a band across a grain takes the grain's part
// in the band). 0 for a rectangle without area.
double LocalPorosityPercent(const std::vector<TGrain*>& Grains, double Xb, double Xe, double Yb, double Ye);

// 0 below Lo, 1 above Hi, linear in between.
double ScaleToUnit(double X, double Lo, double Hi);
// (1 − B/(N² + B))·0.9 + 0.1.
double VertexCountShade(int N, double B);

}  // namespace zq::modules::ballast
