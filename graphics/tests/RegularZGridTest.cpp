/*
 * Checks how BuildRegularZGrid turns an element's faces into heights on a regular XY grid. Most
 * tests put a small mesh into an element, run the builder through TGrid and compare nodes with
 * heights that can be worked out by hand; the last one goes through the element's own calculation
 * and reads the stored result. A normal grid spans the mesh extent in 50 steps, so it has 51 nodes
 * each way, with the X index first. Degenerate input must end in one fixed empty grid, and
 * unsupported kinds must leave most outputs alone.
 */
#include "graphics/RegularZGrid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/tests/MeshTestSupport.h"

namespace zq::graphics {
namespace {

using testing::MakeMesh;
using testing::SetMesh;

// Holds every output of the builder between calls. The -7 start values match no expected result,
// so an output the builder leaves untouched can be told from one it wrote.
struct TGrid {
  double XStep = -7, YStep = -7, XMin = -7, XMax = -7, YMin = -7, YMax = -7, DeltaX = -7, DeltaY = -7;
  numerics::TArrayOfSingleArray Z;
  void Build(const TGraphicElement& E, double Scale) {
    BuildRegularZGrid(E, Scale, XStep, YStep, XMin, XMax, YMin, YMax, DeltaX, DeltaY, Z);
  }
};

// The empty grid is a valid 2 by 2 grid over -1..1, with step and extent both 2 and no height at
// its nodes. The size assertion ends only this helper, not the calling test.
void ExpectEmptyGrid(const TGrid& G) {
  EXPECT_EQ(G.XMin, -1);
  EXPECT_EQ(G.XMax, 1);
  EXPECT_EQ(G.YMin, -1);
  EXPECT_EQ(G.YMax, 1);
  EXPECT_EQ(G.DeltaX, 2);
  EXPECT_EQ(G.DeltaY, 2);
  EXPECT_EQ(G.XStep, 2);
  EXPECT_EQ(G.YStep, 2);
  ASSERT_EQ(G.Z.size(), 2u);
  for (const auto& Row : G.Z) EXPECT_EQ(Row, numerics::TSingleArray(2, NoRegularZ));
}

TEST(RegularZGridTest, HorizontalSquareFillsEveryNode) {
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, MakeMesh({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}}, {{1, 2, 3, 4}}));
  TGrid G;
  G.Build(E, 1.0);
  // The 10 wide extent over 50 steps gives 0.2, and both end nodes count, hence 51 rows.
  EXPECT_DOUBLE_EQ(G.XStep, 0.2);
  EXPECT_DOUBLE_EQ(G.YStep, 0.2);
  EXPECT_EQ(G.XMin, 0);
  EXPECT_EQ(G.XMax, 10);
  EXPECT_EQ(G.DeltaY, 10);
  ASSERT_EQ(G.Z.size(), 51u);
  for (const auto& Row : G.Z) {
    ASSERT_EQ(Row.size(), 51u);
    for (float z : Row) EXPECT_EQ(z, 5.0f);
  }
}

TEST(RegularZGridTest, BoxGivesItsTopFaceEverywhere) {
  // A box 0..4 x 0..2 x 1..3 of six outward faces: the bottom lies under the
  // top and the side faces stand vertical, so the grid is the top height.
  TGraphicElement E;
  // Face indices count from 1. The bottom is listed as 4, 3, 2, 1 and the top as 5, 6, 7, 8, so
  // their windings are opposite when seen from above.
  SetMesh(E, TGrElementKind::BAR,
          MakeMesh({{0, 0, 1}, {4, 0, 1}, {4, 2, 1}, {0, 2, 1}, {0, 0, 3}, {4, 0, 3}, {4, 2, 3}, {0, 2, 3}},
                   {{4, 3, 2, 1}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}}));
  TGrid G;
  G.Build(E, 1.0);
  EXPECT_DOUBLE_EQ(G.XStep, 4.0 / 50);
  EXPECT_DOUBLE_EQ(G.YStep, 2.0 / 50);
  ASSERT_EQ(G.Z.size(), 51u);
  for (const auto& Row : G.Z)
    for (float z : Row) EXPECT_EQ(z, 3.0f);
  // The scale multiplies every coordinate.
  G.Build(E, 2.0);
  // The same grid object is built again, so old values must be replaced: 4 * 2 = 8, 2 * 2 = 4, and
  // the top height 3 * 2 = 6.
  EXPECT_EQ(G.XMax, 8);
  EXPECT_EQ(G.YMax, 4);
  EXPECT_EQ(G.Z[25][25], 6.0f);
}

TEST(RegularZGridTest, TiltedPlateMatchesItsPlane) {
  // A diamond |x| + |y| <= 5 on the plane z = 0.5x + 0.25y + 1, as two
  // triangles; the grid nodes outside the diamond stay empty.
  auto Plane = [](double x, double y) { return 0.5 * x + 0.25 * y + 1; };
  TGraphicElement E;
  SetMesh(E, TGrElementKind::ZPARAMETRICAL,
          MakeMesh({{0, -5, Plane(0, -5)}, {5, 0, Plane(5, 0)}, {0, 5, Plane(0, 5)}, {-5, 0, Plane(-5, 0)}},
                   {{1, 2, 3}, {1, 3, 4}}));
  TGrid G;
  G.Build(E, 1.0);
  ASSERT_EQ(G.Z.size(), 51u);
  int Inside = 0, Outside = 0;
  for (int i = 0; i <= 50; ++i)
    for (int j = 0; j <= 50; ++j) {
      const double x = G.XMin + i * G.XStep, y = G.YMin + j * G.YStep;
      // The distance decides the expected result. Nodes within 1e-9 of the edge |x| + |y| = 5 are
      // skipped, since rounding could put them on either side.
      const double d = std::fabs(x) + std::fabs(y);
      if (d < 5 - 1e-9) {
        ++Inside;
        EXPECT_NEAR(G.Z[i][j], Plane(x, y), 1e-5) << i << ", " << j;
      } else if (d > 5 + 1e-9) {
        ++Outside;
        EXPECT_EQ(G.Z[i][j], NoRegularZ) << i << ", " << j;
      }
    }
  // Guards against a loop that checks almost nothing. With step 0.2 there are 1201 nodes inside,
  // 100 on the edge and 1300 outside, 2601 in all.
  EXPECT_GT(Inside, 1000);
  EXPECT_GT(Outside, 1000);
}

TEST(RegularZGridTest, OverlappingFacesKeepTheHighest) {
  TGraphicElement E;
  SetMesh(E, TGrElementKind::ASC,
          MakeMesh({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {1, 0, 4}, {2, 0, 4}, {2, 2, 4}, {1, 2, 4}},
                   {{1, 2, 3, 4}, {5, 6, 7, 8}}));
  TGrid G;
  G.Build(E, 1.0);
  ASSERT_EQ(G.Z.size(), 51u);
  // The extent 0..2 gives a step of 0.04, so index 10 is 0.4 and index 40 is 1.6. The upper face
  // starts at x = 1.
  EXPECT_EQ(G.Z[10][10], 1.0f);  // x = 0.4: the low face only
  EXPECT_EQ(G.Z[40][10], 4.0f);  // x = 1.6: both faces
}

TEST(RegularZGridTest, FaceWithCollinearFirstVerticesUsesItsPlane) {
  // The first three vertices lie on one line in XY; the face still gives
  // the heights of its plane z = 2 + y.
  TGraphicElement E;
  // Vertices 1 to 3 all have y = 0, so a normal taken from them alone has no Z part to divide by;
  // the plane has to come from the whole outline.
  SetMesh(E, TGrElementKind::POLYGON,
          MakeMesh({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {2, 2, 4}, {0, 2, 4}}, {{1, 2, 3, 4, 5}}));
  TGrid G;
  G.Build(E, 1.0);
  for (int i = 0; i <= 50; ++i)
    for (int j = 0; j <= 50; ++j) EXPECT_NEAR(G.Z[i][j], 2 + G.YMin + j * G.YStep, 1e-5);
}

TEST(RegularZGridTest, NoFacingFaceGivesTheEmptyGrid) {
  TGraphicElement E;
  // All vertices have y = 0, so the face is vertical and covers no area in XY.
  SetMesh(E, TGrElementKind::POLYGON, MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 2, 3, 4}}));
  TGrid G;
  G.Build(E, 1.0);
  ExpectEmptyGrid(G);
  // An element of a grid kind that has no mesh yet.
  TGraphicElement NoMesh;
  NoMesh.fGrElementType = TGrElementKind::CYLINDER;
  TGrid G2;
  G2.Build(NoMesh, 1.0);
  ExpectEmptyGrid(G2);
}

TEST(RegularZGridTest, ZeroExtentGivesTheEmptyGridInsteadOfWritingOutside) {
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, MakeMesh({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}}, {{1, 2, 3, 4}}));
  TGrid G;
  // Scale 0 collapses every coordinate to one point, which leaves no extent to divide into steps.
  G.Build(E, 0.0);
  ExpectEmptyGrid(G);
  // Coordinates beyond the range of numbers give no extent either.
  SetMesh(E, TGrElementKind::POLYGON,
          MakeMesh({{0, 0, 5}, {1e308, 0, 5}, {1e308, 1e308, 5}, {0, 1e308, 5}}, {{1, 2, 3, 4}}));
  // 1e308 * 10 exceeds the range of a double and becomes infinity.
  G.Build(E, 10.0);
  ExpectEmptyGrid(G);
}

TEST(RegularZGridTest, OtherKindsComputeNothing) {
  TGraphicElement E;
  SetMesh(E, TGrElementKind::PROFILED, MakeMesh({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, {{1, 2, 3}}));
  TGrid G;
  // A recognisable 1 by 1 grid shows whether the builder resizes or overwrites Z for a kind it
  // does not handle.
  G.Z.assign(1, numerics::TSingleArray(1, 42.0f));
  G.Build(E, 1.0);
  // Steps and bounds are still reset to start values, with minimum above maximum, while the
  // extents keep their -7 and Z its 42.
  EXPECT_EQ(G.XStep, 1e6);
  EXPECT_EQ(G.YStep, 1e6);
  EXPECT_EQ(G.XMin, 1e6);
  EXPECT_EQ(G.YMin, 1e6);
  EXPECT_EQ(G.XMax, -1e6);
  EXPECT_EQ(G.YMax, -1e6);
  EXPECT_EQ(G.DeltaX, -7);
  EXPECT_EQ(G.DeltaY, -7);
  EXPECT_EQ(G.Z, numerics::TArrayOfSingleArray(1, numerics::TSingleArray(1, 42.0f)));
}

TEST(RegularZGridTest, ElementStoresItsGridAndMarksItCalculated) {
  TGraphicElement E;
  SetMesh(E, TGrElementKind::POLYGON, MakeMesh({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}}, {{1, 2, 3, 4}}));
  E.CalculateRegularZSurfaceData();
  const TContRegularZSurfaceData& D = E.ContRegularZSurfaceData;
  EXPECT_TRUE(D.Calculated());
  EXPECT_EQ(D.RowCount(), 51);
  EXPECT_EQ(D.ColCount(), 51);
  EXPECT_DOUBLE_EQ(D.fXStep, 0.2);
  EXPECT_EQ(D.fDeltaX, 10);
  EXPECT_EQ(D.fRegularZ[7][9], 5.0f);
}

}  // namespace
}  // namespace zq::graphics
