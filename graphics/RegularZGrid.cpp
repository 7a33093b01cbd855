#include "graphics/RegularZGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "curves/ZSurface.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

bool KindHasGrid(int Kind) {
  switch (Kind) {
    case TGrElementKind::POLYGON:
    case TGrElementKind::BAR:
    case TGrElementKind::ELLIPSOID:
    case TGrElementKind::CYLINDER:
    case TGrElementKind::ZPARAMETRICAL:
    case TGrElementKind::ASC:
      return true;
    default:
      return false;
  }
}

// The scaled XY (and Z) coordinates of a face's valid entries.
struct TFaceXYZ {
  std::vector<double> X, Y, Z;
  int n = 0;
  void Load(const DsplRec& Mesh, const DpolyRec& Face, double Scale) {
    X.clear();
    Y.clear();
    Z.clear();
    const int m = std::clamp(Face.d_npntp, 0, int(Face.d_apntp.size()));
    for (int k = 0; k < m; ++k)
      if (const TVector3* v = Mesh.EntryVertex(Face.d_apntp[k])) {
        X.push_back((*v)[1] * Scale);
        Y.push_back((*v)[2] * Scale);
        Z.push_back((*v)[3] * Scale);
      }
    n = int(X.size());
  }
};

// Grid count from extent / step: rounded to nearest (ties to even), 50..500.
int GridCount(double Ratio) {
  if (!(Ratio >= 50)) return 50;  // also NaN
  if (Ratio > 500) return 500;
  return int(std::nearbyint(Ratio));
}

// A grid index from a position in grid units, clamped to 0..n (NaN: 0).
int ClampIndex(double v, int n) {
  if (!(v >= 0)) return 0;
  if (v >= n) return n;
  return int(v);
}

// The plane of a face: through its first three vertices, or, when these lie
// on one line in the XY plane, through the first vertex and the first later
// pair that spans an area (the same plane for a planar face). False when
// every triple is collinear in XY.
bool PlaneTriangle(const TFaceXYZ& F, curves::TTrianglePoints& T) {
  auto Area = [&](int a, int b, int c) {
    return (F.X[b] - F.X[a]) * (F.Y[c] - F.Y[a]) - (F.X[c] - F.X[a]) * (F.Y[b] - F.Y[a]);
  };
  for (int i = 1; i < F.n - 1; ++i)
    for (int k = i + 1; k < F.n; ++k)
      if (Area(0, i, k) != 0) {
        T = {F.X[0], F.Y[0], F.Z[0], F.X[i], F.Y[i], F.Z[i], F.X[k], F.Y[k], F.Z[k]};
        return true;
      }
  return false;
}

void EmptyGrid(double& XStep, double& YStep, double& XMin, double& XMax, double& YMin, double& YMax, double& DeltaX,
               double& DeltaY, numerics::TArrayOfSingleArray& RegularZ) {
  XMin = -1;
  XMax = 1;
  DeltaX = 2;
  XStep = 2;
  YMin = -1;
  YMax = 1;
  DeltaY = 2;
  YStep = 2;
  RegularZ.assign(2, numerics::TSingleArray(2, NoRegularZ));
}

}  // namespace

void BuildRegularZGrid(const TGraphicElement& Element, double Scale, double& XStep, double& YStep, double& XMin,
                       double& XMax, double& YMin, double& YMax, double& DeltaX, double& DeltaY,
                       numerics::TArrayOfSingleArray& RegularZ) {
  XStep = YStep = 1e6;
  XMin = YMin = 1e6;
  XMax = YMax = -1e6;
  if (!KindHasGrid(Element.fGrElementType)) return;

  const DsplRec* Mesh = Element.datelem.get();
  const int FaceCount = Mesh ? Mesh->FaceCount() : 0;
  std::vector<char> Used(size_t(FaceCount) + 1, 0);
  bool AnyUsed = false;
  TFaceXYZ F;
  for (int p = 1; p <= FaceCount; ++p) {
    if (!(std::fabs(Element.GetNormalToFace(p)[3]) > 0.001)) continue;
    Used[p] = 1;
    AnyUsed = true;
    F.Load(*Mesh, Mesh->apoly[p - 1], Scale);
    for (int k = 0; k < F.n; ++k) {
      XMin = std::min(XMin, F.X[k]);
      XMax = std::max(XMax, F.X[k]);
      YMin = std::min(YMin, F.Y[k]);
      YMax = std::max(YMax, F.Y[k]);
      const int k1 = (k + 1) % F.n;
      const double dx = std::fabs(F.X[k1] - F.X[k]), dy = std::fabs(F.Y[k1] - F.Y[k]);
      if (dx != 0 && dx < XStep) XStep = dx;
      if (dy != 0 && dy < YStep) YStep = dy;
    }
  }
  if (!AnyUsed) {
    EmptyGrid(XStep, YStep, XMin, XMax, YMin, YMax, DeltaX, DeltaY, RegularZ);
    return;
  }

  DeltaX = XMax - XMin;
  DeltaY = YMax - YMin;
  // Faces without an extent in x or y (a zero scale, say) or with coordinates
  // out of range give no grid to sample: the empty grid.
  if (!(DeltaX > 0) || !(DeltaY > 0) || !std::isfinite(DeltaX) || !std::isfinite(DeltaY)) {
    EmptyGrid(XStep, YStep, XMin, XMax, YMin, YMax, DeltaX, DeltaY, RegularZ);
    return;
  }
  const int nx = GridCount(DeltaX / XStep);
  const int ny = GridCount(DeltaY / YStep);
  XStep = DeltaX / nx;
  YStep = DeltaY / ny;
  RegularZ.assign(size_t(nx) + 1, numerics::TSingleArray(size_t(ny) + 1, NoRegularZ));

  for (int p = 1; p <= FaceCount; ++p) {
    if (!Used[p]) continue;
    F.Load(*Mesh, Mesh->apoly[p - 1], Scale);
    if (F.n < 3) continue;
    const auto [gx0, gx1] = std::minmax_element(F.X.begin(), F.X.end());
    const auto [gy0, gy1] = std::minmax_element(F.Y.begin(), F.Y.end());
    const int i0 = ClampIndex(std::floor((*gx0 - XMin) / DeltaX * nx), nx);
    const int i1 = ClampIndex(std::ceil((*gx1 - XMin) / DeltaX * nx), nx);
    const int j0 = ClampIndex(std::floor((*gy0 - YMin) / DeltaY * ny), ny);
    const int j1 = ClampIndex(std::ceil((*gy1 - YMin) / DeltaY * ny), ny);
    curves::TTrianglePoints T;
    if (!PlaneTriangle(F, T)) continue;
    for (int i = i0; i <= i1; ++i) {
      const double x = XMin + i * XStep;
      numerics::TSingleArray& Row = RegularZ[i];
      for (int j = j0; j <= j1; ++j) {
        const double y = YMin + j * YStep;
        if (!PointInFaceXYVertices(x, y, F.X.data(), F.Y.data(), F.n)) continue;
        const double z = curves::TrianglePlaneZ(x, y, T);
        if (std::isfinite(z) && z > Row[j]) Row[j] = float(z);
      }
    }
  }
}

}  // namespace zq::graphics
