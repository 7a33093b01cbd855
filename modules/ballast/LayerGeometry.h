#pragma once
// The geometry of layer generation that needs no model: the starting grid of
// the particles, the particle outlines drawn from a particle state (random
// star polygons, dents, cut corners, circles), the box walls, the masses of
// polygon particles, the joint coordinates a particle keeps, the wall
// vibration expressions and the block profile of the particles' mass matrix.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/ballast/BallastStatistic.h"
#include "modules/ballast/Grain.h"

namespace zq::modules::ballast {

enum TFillMethod : int32_t { flmRectangle = 0, flmFan = 1 };

// The figures of the filling grid.
struct TGridSettings {
  TFillMethod FillMethod = flmRectangle;
  double BallastWidth = 1.9, InitialHeight = 0.1, Clearance = 0, YBallast = 0;
  double BallastWidthe = 1.9, BallastPeriod = 0.5, BallastWidth2 = 1, InitialHeight2 = 0.1, Clearance2 = 0,
         YBallast2 = 0;
};

// Particles per row (at least 1) for cells of half-size R.
int GridColumns(const TGridSettings& G, double R);
// The starting place (horizontal, vertical) of particle m, counted from 0.
void GridPosition(const TGridSettings& G, double R, int m, double& Horizontal, double& Vertical);

// An outline in the particle's frame: first and second in-plane coordinate.
struct TOutline {
  std::vector<double> X, Y;
  int Count() const { return int(X.size()); }
};

// A star polygon on the ellipse Rx, Ry with uneven angular gaps (process
// generator: n gaps, then the phase).
TOutline RandomPolygon(const TStatState& State);
// Pushes a run of points towards the origin (process generator).
void DentPolygon(TOutline& Poly);
// Replaces every acute corner by two points at 5 % of the shorter edge;
// false when no corner was cut.
bool CutAcuteCorners(TOutline& Poly);
// 25 points on the circle Rx (the last one short of closing it).
TOutline CircleOutline(double Rx);
// The outline of a new body from its state: walls are never circles; a
// polygon is drawn, dented three times when not convex, and its acute
// corners are cut. Gives the centroid (mean of the points).
TOutline BuildGrainOutline(TStatState State, bool IsWall, double& Cx, double& Cy);

// The box: the walls' outlines (corners in the plane, counter-clockwise)
// and their placements. Index 0 the left wall, 1 the bottom, 2 the right
// wall; the inner faces of the side walls stand at BoxHOffset -+ W/2, the
// bottom's top face at 0.
struct TBoxWall {
  double Cx = 0, Cy = 0, Ex = 0, Ey = 0;  // outline centre and sizes
  double Px = 0, Py = 0;                  // placement of the wall's frame
  double PictureR = 0;
};
void BuildBoxWalls(double BoxHeight, double BoxWidth, double Delta, double BoxHOffset, TBoxWall Walls[3]);

// Mass and principal moment of a polygon particle of area Square and polar
// moment PolarMoment (already times the density): thickness sqrt(Square)/2.
void PolygonParticleInertia(double Square, double PolarMoment, double Density, double& Mass, double& Moment);

// The 0-based joint coordinates (3 translations, 3 rotations) of a
// particle's six-degree-of-freedom joint: the horizontal, the vertical and
// the three disabled ones.
struct TParticleCoordinates {
  int Horizontal, Vertical;
  int Disabled[3];
};
TParticleCoordinates ParticleCoordinates(TBallastPlane Plane);

// The time function of a wall's vibration: A*sin(omega*t), omega = 2 pi f.
std::string VibrationExpression(double Amplitude, double Frequency);

// The mass-matrix profile of 3 x 3 diagonal blocks: for row i (1-based) the
// first column of its block, i - (i - 1) mod 3.
void BlockProfile(int Size, std::vector<int32_t>& FirstColumn);
// Clears, in every row i, the columns of its block up to and including i.
void ClearBlockLowerTriangle(std::vector<std::vector<double>>& Matrix);

// The identifier of the "Phisics" page that a name sets (qualifiers up to
// the last '.' dropped, any letter case): 0 "_particle_f0", 1 "_particle_f",
// 2 "_particle_k", 3 "_particle_beta", -1 none.
int PhysicsIdentifierIndex(const std::string& Name);

}  // namespace zq::modules::ballast
