// Bounding shells of the polyhedral contact: spheres, boxes and their lists.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "sim/contact/polyhedral/ContactPrimitives.h"
#include "sim/contact/polyhedral/ContactShells.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// A polyhedron of loose points (no faces) placed by Position; their body
// frame copies taken along it.
std::unique_ptr<TContactPolyhedron> ShellCloud(const std::vector<TVector3>& Points) {
  auto p = std::make_unique<TContactPolyhedron>();
  for (const TVector3& x : Points) {
    auto* v = new TCustomVertex();
    v->Point = x;
    p->AddVertex(v);
  }
  return p;
}

TMatrix3 ShellRotation(std::mt19937& g) {
  std::normal_distribution<double> n;
  double q[4] = {n(g), n(g), n(g), n(g)};
  const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  const double w = q[0] / l, x = q[1] / l, y = q[2] / l, z = q[3] / l;
  return TMatrix3({1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),  //
                   2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
                   2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)});
}

// The principal box of a random cloud in a random pose, in a list of its
// own (no body position: body frame = global frame).
struct TShellBoxCase {
  TShellList List;
  TShellBox* Box = nullptr;
  std::unique_ptr<TContactPolyhedron> Cloud;
  TShellBoxCase(std::mt19937& g, const TVector3& At) {
    std::uniform_real_distribution<double> u(-1, 1);
    const TVector3 size(0.2 + std::fabs(u(g)), 0.2 + std::fabs(u(g)), 0.2 + std::fabs(u(g)));
    const TMatrix3 R = ShellRotation(g);
    std::vector<TVector3> pts;
    for (int k = 0; k < 30; ++k) pts.push_back(At + R * TVector3(size[1] * u(g), size[2] * u(g), size[3] * u(g)));
    Cloud = ShellCloud(pts);
    for (TCustomVertex* v : Cloud->Vertices) v->PointBodyCS = v->Point;
    Box = new TShellBox();
    List.AddShell(Box);
    Box->InitByPolyhedron(*Cloud);
  }
  bool Contains(const TVector3& x, double Tol = 1e-9) const {
    for (int i = 0; i < 3; ++i)
      if (std::fabs((x - Box->Center.PointBodyCS) * Box->Normals[size_t(i)]) > Box->SemiSizes[size_t(i)] + Tol)
        return false;
    return true;
  }
};

}  // namespace

TEST(PolyhedralShells, SpheresThatOnlyTouchDoNotIntersect) {
  TShellSphere a, b;
  a.R = b.R = 1;
  b.Center0 = TVector3(2, 0, 0);
  EXPECT_FALSE(a.IsIntersectedBy(b));
  b.Center0 = TVector3(0, 1.999, 0);
  EXPECT_TRUE(a.IsIntersectedBy(b));
  // An empty list intersects every list.
  TShellList empty, one;
  one.AddShell(new TShellSphere());
  EXPECT_TRUE(empty.IsIntersectedBy(one));
}

TEST(PolyhedralShells, ParallelLongAxesUseTheDistanceOfTheirLines) {
  TShellBox a, b;
  for (TShellBox* s : {&a, &b}) {
    s->Normals = {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
    s->Normals0 = s->Normals;
    s->SemiSizes = {3, 0.3, 0.4};
    s->BiggestSizeAxisIndex = 0;
  }
  // Capsule radii 0.5 each: lines 1.0001 apart part the pair, whatever the
  // offset along the axes.
  b.Center.Point0 = TVector3(40, 0.6, 0.8001);
  EXPECT_FALSE(a.IntersectsByAxisLines(b));
  b.Center.Point0 = TVector3(40, 0.6, 0.7999);
  EXPECT_TRUE(a.IntersectsByAxisLines(b));
  EXPECT_FALSE(a.IntersectsBySeparatingAxes(b));
  EXPECT_DOUBLE_EQ(a.GetCapsuleRadius(), 0.5);
}

TEST(PolyhedralShells, ShellTestsNeverPartOverlappingShells) {
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  int overlapping = 0, asymmetric = 0;
  for (int trial = 0; trial < 400; ++trial) {
    TShellBoxCase a(g, TVector3(0.0)), b(g, TVector3(u(g), u(g), u(g)));
    // The box holds its cloud.
    for (const TCustomVertex* v : a.Cloud->Vertices) ASSERT_TRUE(a.Contains(v->PointBodyCS));
    // Dense sampling of box a against box b.
    bool overlap = false;
    const int n = 12;
    for (int i = 0; i <= n && !overlap; ++i)
      for (int j = 0; j <= n && !overlap; ++j)
        for (int k = 0; k <= n && !overlap; ++k) {
          const double s[3] = {2.0 * i / n - 1, 2.0 * j / n - 1, 2.0 * k / n - 1};
          TVector3 x = a.Box->Center.PointBodyCS;
          for (int c = 0; c < 3; ++c) x += a.Box->Normals[size_t(c)] * (s[c] * a.Box->SemiSizes[size_t(c)]);
          overlap = b.Contains(x, 0);
        }
    const bool ab = a.List.IsIntersectedBy(b.List), ba = b.List.IsIntersectedBy(a.List);
    asymmetric += ab != ba;
    if (!overlap) continue;
    ++overlapping;
    EXPECT_TRUE(ab);
    EXPECT_TRUE(ba);
    // Spheres around the boxes as well.
    TShellSphere sa, sb;
    sa.Center0 = a.Box->Center.Point0;
    sb.Center0 = b.Box->Center.Point0;
    sa.R = std::sqrt(a.Box->SemiSizes[0] * a.Box->SemiSizes[0] + a.Box->SemiSizes[1] * a.Box->SemiSizes[1] +
                     a.Box->SemiSizes[2] * a.Box->SemiSizes[2]);
    sb.R = std::sqrt(b.Box->SemiSizes[0] * b.Box->SemiSizes[0] + b.Box->SemiSizes[1] * b.Box->SemiSizes[1] +
                     b.Box->SemiSizes[2] * b.Box->SemiSizes[2]);
    EXPECT_TRUE(sa.IsIntersectedBy(sb));
  }
  EXPECT_GT(overlapping, 50);
  // Twice its own half extent on its own axes: the order of a test counts.
  EXPECT_GT(asymmetric, 0);
}

TEST(PolyhedralShells, PrincipalBoxOfAPlacedMeshIsTight) {
  // A 4 x 1 x 0.5 block in a graphic object turned by 30 degrees about z:
  // the principal axes found from the body-frame vertices are the block's
  // own, turned once.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  TShiftRotateShift go;
  go.Rotation = TMatrix3({c, -s, 0, s, c, 0, 0, 0, 1});
  go.Shift = TVector3(1, 2, 3);
  std::vector<TVector3> pts;
  for (int k = 0; k < 8; ++k) pts.push_back(TVector3(k & 1 ? 2 : -2, k & 2 ? 0.5 : -0.5, k & 4 ? 0.25 : -0.25));
  auto p = ShellCloud(pts);
  p->Position.Parent = &go;
  p->InitPointsInBodySC();
  TShellBox box;
  box.InitByPolyhedron(*p);
  EXPECT_NEAR(box.SemiSizes[0], 0.25, 1e-12);
  EXPECT_NEAR(box.SemiSizes[1], 0.5, 1e-12);
  EXPECT_NEAR(box.SemiSizes[2], 2, 1e-12);
  EXPECT_EQ(box.BiggestSizeAxisIndex, 2);
  EXPECT_NEAR(std::fabs(box.Normals[2] * TVector3(c, s, 0)), 1, 1e-12);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(box.Center.PointBodyCS[i], TVector3(1, 2, 3)[i], 1e-12);
  // A cube's longest axis is the first.
  std::vector<TVector3> cube;
  for (int k = 0; k < 8; ++k) cube.push_back(TVector3(k & 1, (k >> 1) & 1, (k >> 2) & 1));
  auto q = ShellCloud(cube);
  q->InitPointsInBodySC();
  box.InitByPolyhedron(*q);
  EXPECT_EQ(box.BiggestSizeAxisIndex, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(box.SemiSizes[size_t(i)], 0.5, 1e-12);
}

}  // namespace zq::sim::polyhedral
