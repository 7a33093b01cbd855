/*
 * Checks face normals, the test of a point against a projected face, and the row and column counts
 * of a Z grid on data small enough to work out by hand. Meshes come from MakeMesh as a vertex list
 * plus faces, and both faces and vertex entries count from 1. The tests therefore also ask for
 * face 0 and for faces past the end, where a zero normal or false is expected.
 */
#include "graphics/GraphicElement.h"

#include <gtest/gtest.h>

#include "graphics/tests/MeshTestSupport.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;
using testing::MakeMesh;

void ExpectVector(const TVector3& v, double x, double y, double z) {
  EXPECT_NEAR(v[1], x, 1e-12);
  EXPECT_NEAR(v[2], y, 1e-12);
  EXPECT_NEAR(v[3], z, 1e-12);
}

TEST(GraphicElementTest, NormalToFaceFollowsTheVertexOrder) {
  TGraphicElement E;
  E.datelem = MakeMesh({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 3}},
                       {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2, 5}});
  ExpectVector(E.GetNormalToFace(1), 0, 0, 1);
  // Face 2 lists the vertices of face 1 backwards, so its normal is the opposite one.
  ExpectVector(E.GetNormalToFace(2), 0, 0, -1);
  // The edges (2, 0, 0) and (0, 0, 3) have the cross product (0, -6, 0), which is (0, -1, 0) at
  // unit length.
  ExpectVector(E.GetNormalToFace(3), 0, -1, 0);
}

TEST(GraphicElementTest, NormalToFaceSkipsDegenerateCornersAndAnswersZeroWithoutOne) {
  TGraphicElement E;
  // Face 1 starts with three collinear vertices; face 2 has two entries;
  // face 3 is collinear throughout; face 4 names a vertex that is not there.
  E.datelem = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {3, 0, 0}},
                       {{1, 2, 3, 4}, {1, 2}, {1, 2, 3, 5}, {1, 0, 2, 9, 4}});
  // Corner 1-2-3 has no area; corner 2-3-4 gives (1, 0, 0) x (0, 2, 0) = (0, 0, 2), hence +z.
  ExpectVector(E.GetNormalToFace(1), 0, 0, 1);
  ExpectVector(E.GetNormalToFace(2), 0, 0, 0);
  ExpectVector(E.GetNormalToFace(3), 0, 0, 0);
  ExpectVector(E.GetNormalToFace(4), 0, 0, 1);  // entries 0 and 9 are left out
  ExpectVector(E.GetNormalToFace(0), 0, 0, 0);
  ExpectVector(E.GetNormalToFace(5), 0, 0, 0);
  TGraphicElement NoMesh;
  ExpectVector(NoMesh.GetNormalToFace(1), 0, 0, 0);
}

TEST(GraphicElementTest, PointInFaceProjectionIncludesTheBoundaryWhicheverWayTheFaceTurns) {
  // The heights differ from vertex to vertex to show that only x and y count: both faces project
  // to the square 0..2 by 0..2.
  auto M = MakeMesh({{0, 0, 1}, {2, 0, 2}, {2, 2, 3}, {0, 2, 4}}, {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2}});
  struct Case {
    double x, y;
    bool In;
  };
  const Case Cases[] = {{1, 1, true},   {0, 0, true},     {2, 1, true},   {1, 2, true},
                        {2.01, 1, false}, {1, -0.01, false}, {-1, -1, false}, {3, 3, false}};
  for (int Face : {1, 2})
    for (const Case& c : Cases)
      EXPECT_EQ(PointInFaceProjection(c.x, c.y, *M, Face, 1.0), c.In)
          << "face " << Face << " at " << c.x << ", " << c.y;
  // The scale multiplies the vertices.
  EXPECT_TRUE(PointInFaceProjection(3.9, 3.9, *M, 1, 2.0));
  EXPECT_FALSE(PointInFaceProjection(4.1, 3.9, *M, 1, 2.0));
  // Faces of fewer than three vertices and missing faces contain nothing.
  EXPECT_FALSE(PointInFaceProjection(1, 0, *M, 3, 1.0));
  EXPECT_FALSE(PointInFaceProjection(1, 1, *M, 4, 1.0));
}

TEST(GraphicElementTest, PointInFaceProjectionOfAFaceStartingOnAStraightCorner) {
  // The first three vertices lie on one line; counter-clockwise and
  // clockwise the face holds its interior.
  auto M = MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 2, 3, 4, 5}, {3, 2, 1, 5, 4}});
  for (int Face : {1, 2}) {
    EXPECT_TRUE(PointInFaceProjection(1, 1, *M, Face, 1.0)) << Face;
    EXPECT_TRUE(PointInFaceProjection(1, 0, *M, Face, 1.0)) << Face;
    EXPECT_FALSE(PointInFaceProjection(1, -0.5, *M, Face, 1.0)) << Face;
    EXPECT_FALSE(PointInFaceProjection(2.5, 1, *M, Face, 1.0)) << Face;
  }
}

TEST(GraphicElementTest, RegularZDataCountsRowsAndColumns) {
  TContRegularZSurfaceData D;
  EXPECT_FALSE(D.Calculated());
  // The count follows the stored rows, not fRowCount, which is -1 at the same moment. Without a
  // row there is no width to read, so the column count is -1.
  EXPECT_EQ(D.RowCount(), 0);
  EXPECT_EQ(D.ColCount(), -1);
  EXPECT_EQ(D.fRowCount, -1);
  D.fRegularZ.assign(3, numerics::TSingleArray(4, 0.0f));
  EXPECT_EQ(D.RowCount(), 3);
  EXPECT_EQ(D.ColCount(), 4);
}

}  // namespace
}  // namespace zq::graphics
