#pragma once
// The numbers of a 3D view and what follows from them without a graphics
// library: the projection and camera settings with their defaults, the
// matrices they give, and the picking helpers that turn screen points and
// feedback-buffer vertices back into model points.
//
// Axes. Model points are turned into the view's world axes by GLBaseMatrix
// (model x, y, z become world y, z, x: the model's z is up, its y points to
// the right and its x towards the viewer). The camera's orientation O turns
// view axes into world axes; a frame's modelview matrix is the translation
// by ShiftVector = -TargetPnt - (0, 0, Distance) after the rotation by O^T,
// so TargetPnt is given in view axes and the eye looks along -z.
//
// Scene units. Positions handed to the view are model units divided by the
// owner's characteristic size; UnprojectPoint multiplies by it again.

#include <cstdint>

#include "numerics/VecMat3D.h"

namespace zq::views {

using numerics::TMatrix3;
using numerics::TVector3;

enum TProjectionType { ptOrtho, ptPerspective };

// [[0,1,0],[0,0,1],[1,0,0]]: the elementary rotation by -pi/2 about axis 1
// times the one by -pi/2 about axis 3.
const TMatrix3& GLBaseMatrix();

// The scales of the animation vectors: each scale is the amount of its
// quantity drawn as one characteristic size; the last three size the arrow
// head and the shaft as fractions of the characteristic size.
struct TVectorScales {
  double ScaleV = 1;      // velocity, m/s
  double ScaleA = 10;     // acceleration, m/s^2
  double ScaleAng = 0.1;  // rotation angle, rad
  double ScaleOM = 1;     // angular velocity, rad/s
  double ScaleE = 10;     // angular acceleration, rad/s^2
  double ScaleF = 100;    // force, N
  double ScaleM = 100;    // moment, N m
  double ArrowLength = 0.2;
  double ArrowRad = 0.05;
  double VectorRad = 0.025;
  void Init() { *this = TVectorScales{}; }
  bool operator==(const TVectorScales&) const = default;
};

// One vertex of the feedback buffer of a picking frame: window x and y
// (pixels from the viewport's lower left corner), window depth z, clip w,
// colour and texture coordinates.
struct TFeedbackVertex {
  float x = 0, y = 0, z = 0, w = 1;
  float Color[4] = {0, 0, 0, 0};
  float Tex[4] = {0, 0, 0, 0};
  double Depth() const { return double(z) * double(w); }
};
static_assert(sizeof(TFeedbackVertex) == 12 * sizeof(float));

// Pixel distances of the picking helpers.
constexpr double PickLineDistance = 7;
constexpr double PickPointDistance = 21;

class TViewGeometry {
 public:
  // The perspective defaults: field of view 30 degrees, distance 10, near
  // 0.1, far 1000, the target at the origin, identity orientation.
  TViewGeometry();
  virtual ~TViewGeometry() = default;

  double FViewField = 30;
  TProjectionType fTProjectionType = ptPerspective;
  TMatrix3 fOrientation = TMatrix3::_1();
  double FDistance = 10;
  int vpLeft = 0, vpBottom = 0, vpWidth = 0, vpHeight = 0;
  double clipNear = 0.1, clipFar = 1000;
  double AspectR = 1;
  // The orthographic projection uses clipLeft as the half width and
  // clipTop as the half height of the view volume.
  double clipLeft = 0, clipRight = 0, clipTop = 0, clipBottom = 0;
  TVector3 TargetPnt{0.0};
  TVector3 ShiftVector{0.0};
  // O^T * GLBaseMatrix: view points back into model axes.
  TMatrix3 As0 = GLBaseMatrix();
  // The size of one pixel at unit distance in perspective.
  double muv = 0;

  // The owner's characteristic size (model units per scene unit).
  virtual double OwnerCharactSize() const { return 1; }

  // Stores the type with its defaults (the target back at the origin);
  // false, changing nothing, when the type is the current one.
  bool SwitchProjectionType(TProjectionType Value);
  // fOrientation := M; As0 := M^T * GLBaseMatrix.
  void SetOrientationMatrix(const TMatrix3& M);
  // The projection numbers of a frame for a viewport of positive size:
  // AspectR, muv (when WithMuv) and, in orthographic projection, clipTop
  // from clipLeft. False, changing nothing, for an empty viewport.
  bool ComputeProjection(bool WithMuv);
  // ShiftVector := -TargetPnt - (0, 0, FDistance).
  void ComputeShift();
  // The OpenGL matrices (column by column) of the projection (glOrtho or
  // gluPerspective of the numbers above) and of the camera (after
  // ComputeShift).
  void ProjectionMatrix(double M[16]) const;
  void ModelviewMatrix(double M[16]) const;

  // The model point (scaled by the owner's characteristic size, without
  // the owner's camera translation) of a viewport point and depth: in
  // orthographic projection xp from the window's left, yp downwards and zp
  // the window depth; in perspective yp upwards and zp the window depth
  // times the clip w, as the feedback buffer gives them.
  TVector3 UnprojectPoint(double xp, double yp, double zp) const;
  // The beam through a window point (y downwards): origin and direction in
  // scene units; in perspective both in model axes, in orthographic
  // projection the direction in model axes and the origin in view axes.
  void GetEyeBeam(double x, double y, TVector3& o, TVector3& d) const;
  // A screen point in view axes: the direction e of its beam and the point
  // r on it (perspective: at the depth of the target plane), without the
  // viewport's left edge.
  void GlScreenVector(double x, double y, TVector3& e, TVector3& r) const;
  // Whether (xp, yp) lies inside the polygon of n feedback vertices; on a
  // hit pnt is the polygon's point under it. A polygon whose plane cannot be
  // solved (seen edge-on) is no hit.
  bool PointInPolygon(double xp, double yp, int n, const TFeedbackVertex* Poly, TVector3& pnt) const;
  // Whether (xp, yp) lies within 7 pixels of the segment of two vertices;
  // on a hit pnt is the segment's point under it.
  bool PointNearLine(double xp, double yp, const TFeedbackVertex* Poly, TVector3& pnt) const;
  // Whether (xp, yp) lies within 21 pixels of the vertex. pnt: with OverAll
  // the eye point EyeP lengthened by the distance / 1000, else the vertex's
  // point.
  bool PointNearPoint(double xp, double yp, const TFeedbackVertex* Poly, TVector3& pnt, const TVector3& EyeP,
                      bool OverAll) const;
  // The unit normal of the plane of the first three vertices in model
  // axes, components below 1e-4 dropped; zero for a degenerate triangle.
  TVector3 ComputeNormal(const TFeedbackVertex* Poly) const;
};

// Solves the 3x3 system A x = b by elimination with row pivoting; false
// when the matrix is singular at a relative size of 1e-12.
bool Solve3(double A[3][3], double b[3], double x[3]);

}  // namespace zq::views
