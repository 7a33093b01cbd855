// The tire template's contact tables: the grid of points in its order, the
// depth of each point below the element's chord against the circle through
// the element's edges, the force maps at the corners and their partition of
// unity, the torque maps against differences of the element's forms along
// the trapezoid's axes, single-point grids and an element wider than its
// circle.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/ancf/tests/ANCFTestSupport.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

struct TTireOwner : TTestOwner, IANCFTireTemplateOwner {
  int NX = 1, NY = 1;
  double Radius = 0.3;
  double LastS = -1;
  int NContactX() const override { return NX; }
  int NContactY() const override { return NY; }
  double ProfileRadius(double S) const override {
    const_cast<TTireOwner*>(this)->LastS = S;
    return -Radius;  // the profile's y may run below the axis
  }
};

double Entry(const TMatrix3& M, int r, int c) { return M._[r][c]; }

// The corrected forms of the template at the frame point (X, Y) of the
// trapezoid.
TVector3OpenArray FormsAt(const TANCFTireTemplate& T, double X, double Y) {
  TVector3OpenArray S(24);
  const double J = 1 + T.Epsilon * Y / T.B;
  T.GetFormsEx(X / J, Y, S, fctF);
  for (int k = 1; k <= 4; ++k) T.CorrectAForm(S, S, k);
  return S;
}

}  // namespace

// Four points at the corners in the order (-,-), (-,+), (+,-), (+,+); the
// trapezoid's corners are the nodes 1, 2, 4, 3, where each node's force map
// is the identity and the others' are zero; the curvature radius is taken
// in the middle of the profile range.
TEST(ANCFTireTemplate, CornerPointsAndTheirForceMaps) {
  TMessages texts;
  TTireOwner owner;
  TANCFTireTemplate T(&owner);
  ASSERT_EQ(T.TireOwner, static_cast<IANCFTireTemplateOwner*>(&owner));
  const double A = 0.1, B = 0.06, eps = 0.2;
  SetPlate(T, A, B, eps);
  T.S1 = 0.4;
  T.S2 = 0.5;
  ASSERT_TRUE(T.Init()) << T.LastError;
  EXPECT_DOUBLE_EQ(owner.LastS, 0.45);
  EXPECT_EQ(T.CurvatureRadius(), 0.3);
  ASSERT_EQ(T.NContactPoints(), 4);
  ASSERT_EQ(T.ContFrcToNodeF.size(), 16u);
  ASSERT_EQ(T.RoContact.size(), 16u);
  ASSERT_EQ(T.RoContactFull.size(), 16u);
  const double D = A * eps / 4;
  const double corners[4][2] = {{-A / 2 + D, -B / 2}, {-A / 2 - D, B / 2}, {A / 2 - D, -B / 2}, {A / 2 + D, B / 2}};
  const int nodeOf[4] = {0, 1, 3, 2};
  for (int p = 0; p < 4; ++p) {
    EXPECT_NEAR(T.RoContact[size_t(p)]._[1], corners[p][0], 1e-15) << p;
    EXPECT_EQ(T.RoContact[size_t(p)]._[2], corners[p][1]) << p;
    EXPECT_NEAR(T.RoContact[size_t(p)]._[3], 0.0, 1e-15) << p;  // on the circle
    for (int n = 0; n < 4; ++n) {
      const TMatrix3& F = T.ContFrcToNodeF[size_t(4 * p + n)];
      const TMatrix3& R = T.ContFrcToNodeT[size_t(4 * p + n)];
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
          EXPECT_NEAR(Entry(F, r, c), n == nodeOf[p] && r == c ? 1.0 : 0.0, 1e-12) << p << n << r << c;
          // Without drilling a corner's rotations move nothing there.
          EXPECT_NEAR(Entry(R, r, c), 0.0, 1e-12) << p << n << r << c;
        }
    }
  }
}

// The depth of a point below the chord: h(x) = c*e/sqrt(x^2 + e^2) - e,
// e = sqrt(c^2 - A^2/4): c - e in the middle, 0 at the edges.
TEST(ANCFTireTemplate, DepthOfThePointsFollowsTheCircle) {
  TMessages texts;
  TTireOwner owner;
  owner.NX = 4;
  owner.NY = 2;
  TANCFTireTemplate T(&owner);
  const double A = 0.12, B = 0.05, c = 0.3;
  SetPlate(T, A, B, 0.0);
  ASSERT_TRUE(T.Init()) << T.LastError;
  const double e = std::sqrt(c * c - A * A / 4);
  EXPECT_NEAR(T.ChordDistance(), e, 1e-15);
  ASSERT_EQ(T.NContactPoints(), 15);
  for (int i = 0; i <= 4; ++i)
    for (int k = 0; k <= 2; ++k) {
      const double x = -A / 2 + i * A / 4, y = -B / 2 + k * B / 2;
      const TVector3& r = T.RoContact[size_t(3 * i + k)];
      EXPECT_NEAR(r._[1], x, 1e-15);
      EXPECT_NEAR(r._[2], y, 1e-15);
      const double h = c * e / std::sqrt(x * x + e * e) - e;
      EXPECT_NEAR(-r._[3], h, 1e-15) << i << k;
    }
  EXPECT_NEAR(-T.RoContact[6]._[3], c - e, 1e-15);
  EXPECT_NEAR(-T.RoContact[6]._[3], 0.00606123086601863, 1e-15);  // 0.3 - sqrt(0.0864)
  EXPECT_NEAR(T.RoContact[0]._[3], 0.0, 1e-15);
  EXPECT_NEAR(T.RoContact[12]._[3], 0.0, 1e-15);
}

// At any point the nodes' translation forms add up to one (a rigid shift
// of the element moves the point with it), the rotational rows of u and v
// are zero.
TEST(ANCFTireTemplate, ForceMapsArePartitionsOfUnity) {
  TMessages texts;
  TTireOwner owner;
  owner.NX = 3;
  owner.NY = 2;
  TANCFTireTemplate T(&owner);
  SetPlate(T, 0.1, 0.08, 0.3);
  ASSERT_TRUE(T.Init()) << T.LastError;
  for (int p = 0; p < T.NContactPoints(); ++p) {
    TMatrix3 sum(0.0);
    for (int n = 0; n < 4; ++n)
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) sum._[r][c] += T.ContFrcToNodeF[size_t(4 * p + n)]._[r][c];
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(sum._[r][c], r == c ? 1.0 : 0.0, 1e-12) << p << r << c;
  }
}

// The torque maps are the turn of the surface normal each bending form
// makes, (dw/dY, -dw/dX, 0) along the trapezoid's frame axes: against
// central differences of the forms at the point, on a tapered element
// (where a slip in the taper's factor shows off the centre line).
TEST(ANCFTireTemplate, TorqueMapsAreTheFormsSlopes) {
  TMessages texts;
  TTireOwner owner;
  owner.NX = 3;
  owner.NY = 3;
  TANCFTireTemplate T(&owner);
  const double A = 0.1, B = 0.08, eps = 0.4;
  SetPlate(T, A, B, eps);
  ASSERT_TRUE(T.Init()) << T.LastError;
  const double d = 1e-6;
  for (int p = 0; p < T.NContactPoints(); ++p) {
    const double X = T.RoContact[size_t(p)]._[1], Y = T.RoContact[size_t(p)]._[2];
    const TVector3OpenArray xp = FormsAt(T, X + d, Y), xm = FormsAt(T, X - d, Y);
    const TVector3OpenArray yp = FormsAt(T, X, Y + d), ym = FormsAt(T, X, Y - d);
    for (int n = 0; n < 4; ++n) {
      auto turn = [&](int c) {
        const size_t k = size_t(6 * n + c);
        return TVector3((yp[k]._[3] - ym[k]._[3]) / (2 * d), -(xp[k]._[3] - xm[k]._[3]) / (2 * d), 0);
      };
      const TVector3 w = turn(2), tx = turn(3), ty = turn(4);
      const TMatrix3& F = T.ContTrqToNodeF[size_t(4 * p + n)];
      const TMatrix3& R = T.ContTrqToNodeT[size_t(4 * p + n)];
      for (int c = 1; c <= 3; ++c) {
        EXPECT_NEAR(Entry(F, 3, c), w._[c], 1e-7) << p << n << c;
        EXPECT_EQ(Entry(F, 1, c), 0.0);
        EXPECT_EQ(Entry(F, 2, c), 0.0);
        EXPECT_NEAR(Entry(R, 1, c), tx._[c], 1e-7) << p << n << c;
        EXPECT_NEAR(Entry(R, 2, c), ty._[c], 1e-7) << p << n << c;
        EXPECT_EQ(Entry(R, 3, c), 0.0);
      }
    }
  }
  // The nodes' w forms add up to one, so their slopes add up to zero.
  TVector3 slope(0.0);
  for (int n = 0; n < 4; ++n)
    for (int c = 1; c <= 3; ++c) slope._[c] += Entry(T.ContTrqToNodeF[size_t(4 * 5 + n)], 3, c);
  EXPECT_NEAR(slope._[1], 0.0, 1e-9);
  EXPECT_NEAR(slope._[2], 0.0, 1e-9);
}

// Counts of 0 give one point at -A/2 or -B/2; counts below 0 are taken as
// 0; an element wider than its circle lies on the half circle and gives no
// NaN; a radius of 0 leaves the points on the chord.
TEST(ANCFTireTemplate, SmallGridsAndSmallRadii) {
  TMessages texts;
  struct TCase {
    int NX, NY;
    double Radius;
    int Points;
  } cases[] = {{0, 0, 0.3, 1}, {0, 2, 0.3, 3}, {-3, 1, 0.3, 2}, {2, -1, 0.3, 3}, {2, 1, 0.04, 6}, {2, 1, 0.0, 6}};
  for (const TCase& k : cases) {
    TTireOwner owner;
    owner.NX = k.NX;
    owner.NY = k.NY;
    owner.Radius = k.Radius;
    TANCFTireTemplate T(&owner);
    const double A = 0.1, B = 0.06;
    SetPlate(T, A, B, 0.0);
    ASSERT_TRUE(T.Init()) << T.LastError;
    ASSERT_EQ(T.NContactPoints(), k.Points) << k.NX << " " << k.NY;
    ASSERT_EQ(T.ContTrqToNodeT.size(), size_t(4 * k.Points));
    EXPECT_NEAR(T.RoContact[0]._[1], -A / 2, 1e-15);
    EXPECT_NEAR(T.RoContact[0]._[2], -B / 2, 1e-15);
    for (int p = 0; p < k.Points; ++p) {
      for (int c = 1; c <= 3; ++c) EXPECT_TRUE(std::isfinite(T.RoContact[size_t(p)]._[c])) << p;
      for (int n = 0; n < 4; ++n)
        for (int r = 1; r <= 3; ++r)
          for (int c = 1; c <= 3; ++c) {
            EXPECT_TRUE(std::isfinite(T.ContFrcToNodeF[size_t(4 * p + n)]._[r][c]));
            EXPECT_TRUE(std::isfinite(T.ContTrqToNodeT[size_t(4 * p + n)]._[r][c]));
          }
    }
    if (k.Radius == 0.04) {
      // 2c < A: the half circle; the middle point lies c below the chord.
      EXPECT_EQ(T.ChordDistance(), 0.0);
      EXPECT_NEAR(-T.RoContact[2]._[3], 0.04, 1e-15);
    }
    if (k.Radius == 0.0) {
      for (int p = 0; p < k.Points; ++p) EXPECT_EQ(T.RoContact[size_t(p)]._[3], 0.0);
    }
  }
}
