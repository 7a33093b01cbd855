/*
 * Point texts in braces are read into an untyped TList and compared value by value, with and
 * without names, for plain points, oriented points and vectors. The tests call ReadPointsFromText
 * or ReadPointList, then move the resulting raw pointers into owning pointers with Take before the
 * same list is filled again. Points that live on the stack are put into the list too, and those
 * must never go through Take.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/elements/PointListReader.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;

namespace {

// Takes the points of the list into ownership.
std::vector<std::unique_ptr<TZQ3DPoint>> Take(TList& List) {
  std::vector<std::unique_ptr<TZQ3DPoint>> r;
  for (TObject* o : List) r.emplace_back(static_cast<TZQ3DPoint*>(o));
  // The returned vector frees the points, so the list has to forget them before it is filled
  // again.
  List.Clear();
  return r;
}

// GetPoint counts its coordinates from 1 and gives texts, so expressions such as len*2 can be
// compared unevaluated.
std::vector<std::string> Coordinates(const TZQ3DPoint& P) { return {P.GetPoint(1), P.GetPoint(2), P.GetPoint(3)}; }

using V = std::vector<std::string>;

TEST(PointLists, PlainPointsWithAndWithoutNames) {
  TList list;
  int err = 0;
  // With names each plain point takes four values, so these eight give two points. The number 3e-7
  // comes back rewritten as 3E-0007, while the quoted len*2 keeps its text.
  ReadPointsFromText("{1, -2.5, 'len*2', 'A', 0.125, 7, 3e-7, 'B'}", list, nullptr, err, TZQ3DPoint::StaticClass(),
                     true);
  auto points = Take(list);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(Coordinates(*points[0]), (V{"1", "-2.5", "len*2"}));
  EXPECT_EQ(points[0]->Name(), "A");
  EXPECT_EQ(Coordinates(*points[1]), (V{"0.125", "7", "3E-0007"}));
  EXPECT_EQ(points[1]->Name(), "B");
  EXPECT_EQ(err, 0);

  // Names, commas and signs that belong to no number are skipped.
  ReadPointsFromText("  {x 1 , 2 ; 3 ,, 4 }", list, nullptr, err, TZQ3DPoint::StaticClass(), false);
  points = Take(list);
  // Four numbers in groups of three start a second point, whose missing coordinates stay empty.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(Coordinates(*points[0]), (V{"1", "2", "3"}));
  EXPECT_EQ(Coordinates(*points[1]), (V{"4", "", ""}));

  // A point on the stack is taken out again with Clear, because Take would delete it.
  TZQ3DPoint kept;
  list.Add(&kept);
  ReadPointsFromText("", list, nullptr, err, TZQ3DPoint::StaticClass(), false);
  EXPECT_EQ(list.Count(), 1) << "an empty text changes nothing";
  list.Clear();
}

TEST(PointLists, OrientedPointsAndVectors) {
  TList list;
  int err = 0;
  // After the name come pairs of axis number and angle in degrees: 90 about axis 3, then 45 about
  // axis 1.
  ReadPointsFromText("{0, 0, 1, 'P', 3, 90, 1, 45, 0, 0}", list, nullptr, err, TZQ3dOrientedPoint::StaticClass(),
                     true);
  auto points = Take(list);
  ASSERT_EQ(points.size(), 1u);
  auto* p = static_cast<TZQ3dOrientedPoint*>(points[0].get());
  EXPECT_EQ(p->Name(), "P");
  const Eigen::Matrix3d R = (Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()) *
                             Eigen::AngleAxisd(M_PI / 4, Eigen::Vector3d::UnitX()))
                                .toRotationMatrix();
  // Orientation counts rows and columns from 1, Eigen from 0.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(p->Orientation._[i][j], R(i - 1, j - 1), 1e-12);

  // Without names the group has nine values and the fourth is still taken
  // as the name: here the first axis.
  ReadPointsFromText("{0, 0, 1, 3, 90, 1, 45, 0, 0}", list, nullptr, err, TZQ3dOrientedPoint::StaticClass(), false);
  points = Take(list);
  ASSERT_EQ(points.size(), 1u);
  p = static_cast<TZQ3dOrientedPoint*>(points[0].get());
  EXPECT_EQ(p->Name(), "3");
  // With 3 used up as the name, the values move up by one and 90 lands in the first axis.
  EXPECT_EQ(p->Axes[0], 90);

  ReadPointsFromText("{1, 2, 3, 'v', 0.5, -1, 2}", list, nullptr, err, TZQ3dVector::StaticClass(), true);
  points = Take(list);
  ASSERT_EQ(points.size(), 1u);
  auto* v = static_cast<TZQ3dVector*>(points[0].get());
  EXPECT_EQ(v->Vector[1], 0.5);
  EXPECT_EQ(v->Vector[2], -1);
  EXPECT_EQ(v->Vector[3], 2);
}

TEST(PointLists, PointsOfAModel) {
  TZQCustomObject model;
  TList list;
  int err = 0;
  ReadPointsFromText("{'len', 0, 'len/2'}", list, &model, err, TZQ3DPoint::StaticClass(), false);
  auto points = Take(list);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->ElOwner(), &model);
  EXPECT_EQ(Coordinates(*points[0]), (V{"len", "0", "len/2"}));
  EXPECT_EQ(err, 0) << "the quiet check reports nothing";
}

TEST(PointLists, TheElementsPointListHasTheElementAsParent) {
  TZQCustomObject model;
  TBody body(&model);
  TList list;
  // ReadPointList has to drop this entry without deleting it; the count of two below shows that
  // the list was started anew.
  TZQ3DPoint stale;
  list.Add(&stale);
  int err = 0;
  ReadPointList("{1, 2, 3, 4, 5, 6}", err, TZQ3DPoint::StaticClass(), &body, list, false);
  auto points = Take(list);
  ASSERT_EQ(points.size(), 2u);
  for (const auto& p : points) {
    EXPECT_EQ(p->Parent(), &body);
    EXPECT_EQ(p->ElOwner(), &model);
  }
  EXPECT_EQ(Coordinates(*points[1]), (V{"4", "5", "6"}));
  // A class that is no point class leaves the list empty.
  list.Add(&stale);
  ReadPointList("{1, 2, 3}", err, TBody::StaticClass(), &body, list, false);
  EXPECT_EQ(list.Count(), 0);
  ReadPointList("{1, 2, 3}", err, nullptr, &body, list, false);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
