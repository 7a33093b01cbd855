#include "graphics/GraphicElement.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/RegularZGrid.h"

namespace zq::graphics {

using numerics::TVector3;

int DsplRec::FaceCount() const { return std::clamp(npoly, 0, int(apoly.size())); }

int DsplRec::VertexCount() const { return std::clamp(npnt, 0, int(apnt.size())); }

const DpolyRec* DsplRec::Face(int Index) const {
  if (Index < 1 || Index > FaceCount()) return nullptr;
  return &apoly[Index - 1];
}

const TVector3* DsplRec::EntryVertex(int32_t Entry) const {
  const int64_t i = std::llabs(int64_t(Entry));
  if (i < 1 || i > VertexCount()) return nullptr;
  return &apnt[i - 1];
}

namespace {

// The face's entries that name a vertex, in order (at most d_npntp of them).
int FaceVertices(const DsplRec& Mesh, const DpolyRec& Face, std::vector<const TVector3*>& Out) {
  Out.clear();
  const int n = std::clamp(Face.d_npntp, 0, int(Face.d_apntp.size()));
  for (int k = 0; k < n; ++k)
    if (const TVector3* v = Mesh.EntryVertex(Face.d_apntp[k])) Out.push_back(v);
  return int(Out.size());
}

}  // namespace

TVector3 TGraphicElement::GetNormalToFace(int aPolyIndex) const {
  const TVector3 Zero(0.0);
  if (!datelem) return Zero;
  const DpolyRec* Face = datelem->Face(aPolyIndex);
  if (!Face) return Zero;
  std::vector<const TVector3*> V;
  const int n = FaceVertices(*datelem, *Face, V);
  if (n <= 2) return Zero;
  for (int i = 0; i < n; ++i) {
    const TVector3& A = *V[i];
    const TVector3& B = *V[(i + 1) % n];
    const TVector3& C = *V[(i + 2) % n];
    TVector3 c = B.sub(A).x(C.sub(B));
    const double l = c.abs();
    if (l > 1e-10) return c.mul_r(1 / l);
  }
  return Zero;
}

void TGraphicElement::CalculateRegularZSurfaceData() {
  TContRegularZSurfaceData& D = ContRegularZSurfaceData;
  BuildRegularZGrid(*this, 1.0, D.fXStep, D.fYStep, D.fXMin, D.fXMax, D.fYMin, D.fYMax, D.fDeltaX, D.fDeltaY,
                    D.fRegularZ);
  D.fCalculated = true;
}

bool PointInFaceProjection(double x, double y, const DsplRec& Mesh, int FaceIndex, double Scale) {
  const DpolyRec* Face = Mesh.Face(FaceIndex);
  if (!Face) return false;
  std::vector<const TVector3*> V;
  const int n = FaceVertices(Mesh, *Face, V);
  std::vector<double> X(n), Y(n);
  for (int k = 0; k < n; ++k) {
    X[k] = (*V[k])[1] * Scale;
    Y[k] = (*V[k])[2] * Scale;
  }
  return PointInFaceXYVertices(x, y, X.data(), Y.data(), n);
}

bool PointInFaceXYVertices(double x, double y, const double* X, const double* Y, int n) {
  if (n < 3) return false;
  const double e1x = X[1] - X[0], e1y = Y[1] - Y[0];
  const double e2x = X[2] - X[1], e2y = Y[2] - Y[1];
  double Turn = e1x * e2y - e1y * e2x;
  if (Turn == 0) {
    // The first corner is straight in XY: the face's signed area tells.
    for (int k = 0; k < n; ++k) {
      const int k1 = (k + 1) % n;
      Turn += X[k] * Y[k1] - X[k1] * Y[k];
    }
  }
  const bool Forward = Turn > 0;
  for (int k = 0; k < n; ++k) {
    int a = k, b = (k + 1) % n;
    if (!Forward) std::swap(a, b);
    const double ex = X[b] - X[a], ey = Y[b] - Y[a];
    const double px = x - X[a], py = y - Y[a];
    if (px * ey - py * ex > 0) return false;
  }
  return true;
}

}  // namespace zq::graphics
