// The Hermite functions, the block accessors and the shape functions of the
// trapezoid shell template.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/ancf/tests/ANCFTestSupport.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;
using numerics::TVector3;

namespace {

// The second argument of the Hermite functions is the derivative order, and each check runs at
// both ends of 0..1 as well as inside.
TEST(ANCFHermite, InterpolatesValuesAndSlopesAndSumsToOne) {
  // H1 + H2 = 1 everywhere; H1/H2 carry the end values, H3/H4 the end slopes.
  for (double x : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
    EXPECT_NEAR(HermiteH1(x, 0) + HermiteH2(x, 0), 1.0, 1e-15) << x;
    // Derivatives of the constant sum 1 are zero, so H1 and H2 must cancel at orders 1 and 2.
    EXPECT_NEAR(HermiteH1(x, 1) + HermiteH2(x, 1), 0.0, 1e-14) << x;
    EXPECT_NEAR(HermiteH1(x, 2) + HermiteH2(x, 2), 0.0, 1e-14) << x;
    // A cubic p is reproduced from p(0), p(1), p'(0), p'(1).
    auto p = [](double s) { return 2 - 3 * s + 0.5 * s * s + 1.25 * s * s * s; };
    // dp and ddp are p differentiated by hand, so a change to p's coefficients must be carried
    // into both.
    auto dp = [](double s) { return -3 + s + 3.75 * s * s; };
    auto ddp = [](double s) { return 1 + 7.5 * s; };
    for (int o = 0; o <= 2; ++o) {
      // At x = 0.5 and order 0 this is 2*0.5 + 0.75*0.5 - 3*0.125 - 1.75*0.125 = 0.78125, which
      // equals p(0.5).
      const double v = p(0) * HermiteH1(x, o) + p(1) * HermiteH2(x, o) + dp(0) * HermiteH3(x, o) +
                       dp(1) * HermiteH4(x, o);
      const double ref = o == 0 ? p(x) : o == 1 ? dp(x) : ddp(x);
      EXPECT_NEAR(v, ref, 1e-13) << x << " order " << o;
    }
  }
  struct TEnd {
    double (*f)(double, int);
    double v0, v1, s0, s1;
  };
  // Each row holds the value at 0, the value at 1, the slope at 0 and the slope at 1; exactly one
  // of them is 1.
  for (const TEnd& e : {TEnd{HermiteH1, 1, 0, 0, 0}, TEnd{HermiteH2, 0, 1, 0, 0}, TEnd{HermiteH3, 0, 0, 1, 0},
                        TEnd{HermiteH4, 0, 0, 0, 1}}) {
    EXPECT_DOUBLE_EQ(e.f(0, 0), e.v0);
    EXPECT_DOUBLE_EQ(e.f(1, 0), e.v1);
    EXPECT_DOUBLE_EQ(e.f(0, 1), e.s0);
    EXPECT_DOUBLE_EQ(e.f(1, 1), e.s1);
  }
  // Orders above 2 are expected to give exactly 0, even though the true third derivative of this
  // cubic is a nonzero constant.
  EXPECT_EQ(HermiteH3(0.4, 3), 0.0);
}

TEST(ANCFBlockAccess, ElementsLandInTheirBlocksAndParts) {
  TBlockMatrix6x6 M;
  numerics::SetBlockMatrix6x6Size(M, 3);
  // (8, 17): block [1][2] (0-based), local row 2 (a translation) and local
  // column 5 (a rotation): m12, element [2][2].
  SetBlockMatrixElement(M, 8, 17, 2.5);
  EXPECT_EQ(M[1][2].m12._[2][2], 2.5);
  // Row 6 is local row 6 of the first block, the third rotation, and column 1 is a translation,
  // hence m21 element [3][1].
  SetBlockMatrixElement(M, 6, 1, -1);
  EXPECT_EQ(M[0][0].m21._[3][1], -1);
  EXPECT_EQ(GetBlockMatrixElement(M, 8, 17), 2.5);
  EXPECT_EQ(GetBlockMatrixElement(M, 6, 1), -1);
  // Three blocks of six give the valid 1-based range 1..18, so 19 and 0 are the first indices
  // outside it.
  EXPECT_THROW(GetBlockMatrixElement(M, 19, 1), ERangeError);
  EXPECT_THROW(SetBlockMatrixElement(M, 1, 0, 1), ERangeError);

  TMatrix12 K{};
  SetMatrix12Element(K, 12, 7, 3);
  SetMatrix12Element(K, 4, 9, 5);
  // Row 12 is local row 6 of block row 1 and column 7 is local column 1 of block column 1.
  EXPECT_EQ(K[1][1].m21._[3][1], 3);
  EXPECT_EQ(K[0][1].m21._[1][3], 5);
  EXPECT_EQ(GetMatrix12Element(K, 12, 7), 3);
  EXPECT_THROW(GetMatrix12Element(K, 13, 1), ERangeError);
}

// The parameter becomes owner.Beam, set before SetPlate so that the plate is built with the chosen
// forms. The last SetPlate argument, 0, makes it a rectangle, so its corners lie at +-A/2 and
// +-B/2.
class ANCFRectangleForms : public ::testing::TestWithParam<bool> {
 protected:
  TTestOwner owner;
  TANCFRectangleTemplate T{&owner};
  void SetUp() override {
    owner.Beam = GetParam();
    SetPlate(T, 2.0, 1.5, 0.0);
  }
};

TEST_P(ANCFRectangleForms, NodalValuesAndSlopesOfTheForms) {
  const double A = T.A, B = T.B;
  // The corners run round the plate in the template's node order; index k here must match the
  // coordinate block starting at 6 * k.
  const double xs[4] = {-A / 2, -A / 2, A / 2, A / 2}, ys[4] = {-B / 2, B / 2, B / 2, -B / 2};
  TVector3OpenArray F(24), Fx(24), Fy(24);
  for (int node = 0; node < 4; ++node) {
    T.GetFormsEx(xs[node], ys[node], F, fctF);
    T.GetFormsEx(xs[node], ys[node], Fx, fctFX);
    T.GetFormsEx(xs[node], ys[node], Fy, fctFY);
    for (int k = 0; k < 4; ++k) {
      const double own = k == node ? 1 : 0;
      EXPECT_NEAR(F[size_t(6 * k)]._[1], own, 1e-15);
      EXPECT_NEAR(F[size_t(6 * k + 1)]._[2], own, 1e-15);
      EXPECT_NEAR(F[size_t(6 * k + 2)]._[3], own, 1e-15);
      // theta x = dw/dy and theta y = -dw/dx at the node (natural
      // derivatives scaled by 1/B and 1/A).
      EXPECT_NEAR(Fy[size_t(6 * k + 3)]._[3] / B, own, 1e-14);
      EXPECT_NEAR(-Fx[size_t(6 * k + 4)]._[3] / A, own, 1e-14);
      EXPECT_NEAR(Fx[size_t(6 * k + 3)]._[3], 0, 1e-14);
      EXPECT_NEAR(Fy[size_t(6 * k + 4)]._[3], 0, 1e-14);
      EXPECT_NEAR(F[size_t(6 * k + 3)]._[3], 0, 1e-15);
      EXPECT_NEAR(F[size_t(6 * k + 4)]._[3], 0, 1e-15);
      // A unit deflection of a node must not tilt any node, otherwise deflections and rotations
      // would not be independent coordinates.
      EXPECT_NEAR(Fx[size_t(6 * k + 2)]._[3], 0, 1e-14);
      EXPECT_NEAR(Fy[size_t(6 * k + 2)]._[3], 0, 1e-14);
    }
  }
  // Partition of unity of the membrane and the deflection forms, and
  // reproduction of the plane w = 1 + 2x - 3y.
  for (double x : {-0.9, -0.2, 0.35, 0.7})
    for (double y : {-0.7, 0.1, 0.6}) {
      T.GetFormsEx(x, y, F, fctF);
      double su = 0, sw = 0, plane = 0;
      for (int k = 0; k < 4; ++k) {
        su += F[size_t(6 * k)]._[1];
        sw += F[size_t(6 * k + 2)]._[3];
        // The plane has dw/dy = -3 and dw/dx = 2, so each node gets theta x = -3 and theta y = -2
        // besides its own deflection.
        plane += (1 + 2 * xs[k] - 3 * ys[k]) * F[size_t(6 * k + 2)]._[3] - 3 * F[size_t(6 * k + 3)]._[3] -
                 2 * F[size_t(6 * k + 4)]._[3];
      }
      EXPECT_NEAR(su, 1, 1e-14);
      EXPECT_NEAR(sw, 1, 1e-14);
      EXPECT_NEAR(plane, 1 + 2 * x - 3 * y, 1e-13);
    }
}

TEST_P(ANCFRectangleForms, GetFormsWritesOnlyTheEntriesOfItsType) {
  const TVector3 Mark(7, 8, 9);
  // TFormComputeType(9) makes both flags below false, so every checked entry must keep the mark.
  for (TFormComputeType t : {fctFX, fctFY, fctFXX, fctFXY, fctFYY, TFormComputeType(9)}) {
    TVector3OpenArray hD(24, Mark);
    T.GetForms(0.3, -0.2, hD, t);
    for (int k = 0; k < 4; ++k) {
      const bool Membrane = t == fctFX || t == fctFY;
      const bool Bending = t == fctFXX || t == fctFXY || t == fctFYY;
      // The comparison works both ways: the entry must change for a membrane type and must stay
      // untouched for the others.
      EXPECT_EQ(hD[size_t(6 * k)] == Mark, !Membrane) << t;
      EXPECT_EQ(hD[size_t(6 * k + 2)] == Mark, !Bending) << t;
      EXPECT_EQ(hD[size_t(6 * k + 5)], Mark) << t;
    }
  }
  // Frame derivatives of GetForms are the natural ones over A and B.
  TVector3OpenArray a(24), n(24);
  T.GetForms(0.3, -0.2, a, fctFXY);
  T.GetFormsEx(0.3, -0.2, n, fctFXY);
  // (GetForms always gives the tensor-product forms.)
  if (GetParam()) {
    // The picks are w of node 1, theta x of node 2, and theta y of nodes 3 and 4. The mixed
    // derivative takes one factor 1/A and one 1/B.
    for (int c : {2, 9, 16, 22}) EXPECT_NEAR(a[size_t(c)]._[3], n[size_t(c)]._[3] / (T.A * T.B), 1e-14);
  }
}

INSTANTIATE_TEST_SUITE_P(BeamAndCornerForms, ANCFRectangleForms, ::testing::Bool());

TEST(ANCFRectangleDrilling, NodesMirrorAndVanishAtTheCorners) {
  TTestOwner owner;
  owner.Drilling = true;
  TANCFRectangleTemplate T(&owner);
  for (double eps : {0.0, 0.3, -0.4}) {
    SetPlate(T, 1.2, 0.8, eps);
    // The half width grows linearly with Y: for eps = 0.3 it is 0.51 at the lower corners and 0.69
    // at the upper ones.
    const double X[4] = {-0.6 * (1 - eps / 2), -0.6 * (1 + eps / 2), 0.6 * (1 + eps / 2), 0.6 * (1 - eps / 2)};
    const double Y[4] = {-0.4, 0.4, 0.4, -0.4};
    for (int k = 1; k <= 4; ++k)
      for (int c = 0; c < 4; ++c) {
        const TVector3 d = T.DrillingForm(k, X[c], Y[c]);
        EXPECT_NEAR(d._[1], 0, 1e-15);
        EXPECT_NEAR(d._[2], 0, 1e-15);
      }
    for (double x : {-0.5, -0.1, 0.25})
      for (double y : {-0.3, 0.05, 0.37}) {
        // Reflection in the Y axis swaps node 4 with 1 and node 3 with 2; the x component keeps
        // its sign and the y component flips.
        const TVector3 d4 = T.DrillingForm(4, x, y), d1 = T.DrillingForm(1, -x, y);
        const TVector3 d3 = T.DrillingForm(3, x, y), d2 = T.DrillingForm(2, -x, y);
        EXPECT_NEAR(d4._[1], d1._[1], 1e-15);
        EXPECT_NEAR(d4._[2], -d1._[2], 1e-15);
        EXPECT_NEAR(d3._[1], d2._[1], 1e-15);
        EXPECT_NEAR(d3._[2], -d2._[2], 1e-15);
      }
    // The drilling entries of GetFormsEx are values for every type; zero
    // without drilling rotations.
    TVector3OpenArray F(24), Fxx(24);
    T.GetFormsEx(0.2, 0.1, F, fctF);
    T.GetFormsEx(0.2, 0.1, Fxx, fctFXX);
    EXPECT_EQ(F[5], Fxx[5]);
    // GetFormsEx takes x on the rectangle while DrillingForm takes it on the trapezoid, so x is
    // stretched first: for eps = 0.3, 0.2 becomes 0.2075.
    EXPECT_EQ(F[5], T.DrillingForm(1, 0.2 * (1 + eps * 0.1 / 0.8), 0.1));
  }
  owner.Drilling = false;
  // Prefilling with ones shows that the zeros are written, not left over.
  TVector3OpenArray F(24, TVector3(1.0));
  T.GetFormsEx(0.2, 0.1, F, fctF);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(F[size_t(6 * k + 5)], TVector3(0.0));
}

TEST(ANCFRectangleForms, CorrectAFormCombinesThetaYAndThetaX) {
  TTestOwner owner;
  TANCFRectangleTemplate T(&owner);
  T.dk = {0.5, 1, 2, 3};
  T.ck = {0.1, 0.2, 0.3, 0.4};
  TVector3OpenArray src(24), dst(24, TVector3(-1.0));
  // Source vectors are c * (1, 2, 3), so all differ. Node 3 uses dk[2] = 2 and ck[2] = 0.3, and
  // entry 16 becomes (32 + 4.5) * (1, 2, 3).
  for (int c = 0; c < 24; ++c) src[size_t(c)] = TVector3(c, 2 * c, 3 * c);
  T.CorrectAForm(dst, src, 3);
  // Coordinate 17 (theta y of node 3) from 17 and 16.
  EXPECT_EQ(dst[16], src[16] * 2.0 + src[15] * 0.3);
  // All other entries must keep their -1 fill, since the call corrects a single coordinate and
  // copies nothing else.
  for (int c = 0; c < 24; ++c)
    if (c != 16) {
      EXPECT_EQ(dst[size_t(c)], TVector3(-1.0));
    }
}

}  // namespace
