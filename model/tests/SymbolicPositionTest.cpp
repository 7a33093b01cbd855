/*
 * Checks a placement held as texts (two shifts and three axis-angle pairs) against rotations built
 * independently with Eigen. Texts go in through ReadParameter or straight into the fields, and
 * Refresh turns them into the matrix and vector that the tests compare. The opposite direction is
 * covered too: SetOrientation and SetPosition produce texts from numbers, and a further Refresh
 * must give the same placement again. Further tests cover the modes, the lists of elementary
 * transformations, the saved record, identifier replacement and oriented points.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <string>

#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/Identifiers.h"
#include "model/elements/SymbolicPosition.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/VecMat3D.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The right-handed rotation about a coordinate axis, from Eigen.
Eigen::Matrix3d Rot(int Axis, double Degrees) {
  // An Axis other than 1 or 2 falls through to z, so 0 would not mean "no rotation" here.
  const Eigen::Vector3d e = Axis == 1 ? Eigen::Vector3d::UnitX() : Axis == 2 ? Eigen::Vector3d::UnitY()
                                                                             : Eigen::Vector3d::UnitZ();
  return Eigen::AngleAxisd(Degrees * M_PI / 180, e).toRotationMatrix();
}

TMatrix3 FromEigen(const Eigen::Matrix3d& M) {
  TMatrix3 r;
  // The cells of TMatrix3 count from 1 and Eigen's from 0, hence the shift by one.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r._[i][j] = M(i - 1, j - 1);
  return r;
}

// Sums the absolute differences of the nine cells, so a bound on the result also bounds the error
// of each single cell.
double Distance(const TMatrix3& A, const Eigen::Matrix3d& B) {
  double s = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += std::fabs(A._[i][j] - B(i - 1, j - 1));
  return s;
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on with the key unread.
void Read(TSymbolicPosition& P, const std::string& Key, const std::string& Value) {
  int32_t err = 0;
  ASSERT_TRUE(P.ReadParameter(Key, Value, err)) << Key;
  EXPECT_EQ(err, 0) << Key;
}

// Each test gets its own fixture with len = 2 and phi = 30, so a test that changes phi does not
// disturb the others.
class SymbolicPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    model.IdentifierList->AddIdentifier("len", 2, true, posLast, "");
    model.IdentifierList->AddIdentifier("phi", 30, true, posLast, "");
    model.IdentifierList->RefreshNumeric();
  }
  TZQCustomObject model;
};

TEST_F(SymbolicPositions, ExpressionsToMatrixAndVector) {
  TSymbolicPosition p(&model);
  Read(p, "axis1", "3");
  Read(p, "angle1", "90");
  Read(p, "angle2", "45");  // axis 2 is 0: ignored
  p.Refresh();
  EXPECT_LT(Distance(p.Orientation(), Rot(3, 90)), 1e-12);

  Read(p, "axis2", "-1");
  Read(p, "angle2", "phi*2");
  Read(p, "axis3", "2");
  Read(p, "angle3", "-phi");
  Read(p, "p1x", "len");
  Read(p, "ro1z", "1");
  Read(p, "p2y", "len*2");
  Read(p, "ro2x", "0.5");
  EXPECT_EQ(p.Axes[2], 1) << "a negative axis reads as its absolute value";
  p.Refresh();
  // Rotations multiply from left to right in axis order; phi*2 gives 60 and -phi gives -30.
  const Eigen::Matrix3d R = Rot(3, 90) * Rot(1, 60) * Rot(2, -30);
  EXPECT_LT(Distance(p.Orientation(), R), 1e-12);
  // The first shift (len, 0, 1) = (2, 0, 1) lies outside the rotation, while the second, (0.5,
  // len*2, 0) = (0.5, 4, 0), is turned by R. The p and ro spellings of a key fill the same shift.
  const Eigen::Vector3d x = Eigen::Vector3d(2, 0, 1) + R * Eigen::Vector3d(0.5, 4, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.Position()[i], x(i - 1), 1e-12);
  EXPECT_TRUE(p.Presented);

  // Mirror axes: 2 reflects y; 4 is no axis.
  TSymbolicPosition m(&model);
  Read(m, "mirroraxle", "2");
  m.Refresh();
  EXPECT_LT(Distance(m.Orientation(), Eigen::Vector3d(1, -1, 1).asDiagonal().toDenseMatrix()), 1e-15);
  Read(m, "mirroraxle", "4");
  m.Refresh();
  EXPECT_LT(Distance(m.Orientation(), Eigen::Matrix3d::Identity()), 1e-15);
  EXPECT_FALSE(m.Presented);
}

TEST_F(SymbolicPositions, MatrixToAnglesForEverySequence) {
  // Every sequence of three elementary rotations, with angles that lead to
  // both the 1-2-3 and the 1-2-1 form.
  const double angles[][3] = {{20, -35, 50}, {170, 10, -80}, {-45, 70, 15}, {5, -88, 33}};
  int sequences = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) {
        // Equal neighbours would merge into one rotation; skipping them leaves 3*2*2 = 12 of the
        // 27 triples.
        if (i == j || j == k) continue;
        ++sequences;
        for (const auto& a : angles)
          for (int mirror : {0, 1, 2, 3}) {
            Eigen::Matrix3d R = Rot(i, a[0]) * Rot(j, a[1]) * Rot(k, a[2]);
            if (mirror) {
              // Multiplying from the left negates one row of R, which makes the determinant -1,
              // something no product of rotations can reach.
              Eigen::Vector3d d(1, 1, 1);
              d(mirror - 1) = -1;
              R = d.asDiagonal() * R;
            }
            TSymbolicPosition p(&model);
            p.SetMirrorAxle(mirror == 2 ? 0 : mirror);  // no axis set: 2 is taken
            p.SetOrientation(FromEigen(R));
            if (mirror) EXPECT_EQ(p.MirrorAxle(), mirror);
            // The sequence i, j, k is not recovered: the result starts with axes 1 and 2 whatever
            // the input was, and only the matrix has to agree.
            EXPECT_EQ(p.Axes[1], 1);
            EXPECT_EQ(p.Axes[2], 2);
            p.Refresh();
            EXPECT_LT(Distance(p.Orientation(), R), 1e-9)
                << i << j << k << " " << a[0] << " " << a[1] << " " << a[2] << " mirror " << mirror << ": "
                << p.Angles[1] << " " << p.Angles[2] << " " << p.Angles[3];
          }
      }
  EXPECT_EQ(sequences, 12);

  // Near the singularity of 1-2-3 the 1-2-1 form is taken.
  TSymbolicPosition p(&model);
  // In the 1-2-3 form a middle angle of 90 degrees is singular. At 80 the third axis becomes 1, at
  // 30 it is 3 again, also on an object that held the other form before.
  p.SetOrientation(FromEigen(Rot(2, 80)));
  EXPECT_EQ(p.Axes[3], 1);
  p.SetOrientation(FromEigen(Rot(2, 30)));
  EXPECT_EQ(p.Axes[3], 3);
  EXPECT_EQ(p.Angles[2], "30");
}

TEST_F(SymbolicPositions, PositionsAndModes) {
  TSymbolicPosition p(&model);
  // Only the first shift is written, with 1/3 cut to twelve digits; the second stays empty.
  p.SetPosition(TVector3(1.5, -2, 1.0 / 3));
  EXPECT_EQ(p.ro1[1], "1.5");
  EXPECT_EQ(p.ro1[3], "0.333333333333");
  EXPECT_EQ(p.ro2[1], "");

  TSymbolicPosition n(&model);
  n.ro1[1] = "len";
  n.SetMode(spNumeric);
  n.SetPosition(TVector3(4, 5, 6));
  EXPECT_EQ(n.ro1[1], "len") << "numeric mode leaves the texts";
  // Refresh must keep the numbers from SetPosition here and not evaluate the texts: ro1[2] is
  // empty, yet the position still holds 5.
  n.Refresh();
  EXPECT_EQ(n.Position()[2], 5);

  TSymbolicPosition d(&model);
  d.SetMode(spDirect);
  d.Axes[1] = 3;
  d.Angles[1] = "90";
  // In direct mode the texts are not evaluated, so 90 degrees about z leaves the identity.
  d.Refresh();
  EXPECT_LT(Distance(d.Orientation(), Eigen::Matrix3d::Identity()), 1e-15);
  EXPECT_FALSE(d.Modified());

  TSymbolicPosition s(&model);
  s.Axes[1] = 3;
  s.Angles[1] = "phi";
  // Asking resets the answer, so the second call gives false. A new value of phi counts as a
  // change although the text "phi" is the same.
  EXPECT_TRUE(s.Modified());
  EXPECT_FALSE(s.Modified());
  model.IdentifierList->SetValueByName("phi", 31);
  EXPECT_TRUE(s.Modified());
}

TEST_F(SymbolicPositions, ElementaryTransformations) {
  TSymbolicPosition empty(&model);
  auto list = empty.GetETList(false);
  // Even an empty placement gives five entries: shift, three rotations, shift. Unset rotations
  // appear as angle 0 about axis 1.
  ASSERT_EQ(list->Count(), 5);
  const int kinds[] = {etTranslationConst, etRotationConst, etRotationConst, etRotationConst, etTranslationConst};
  for (int i = 0; i < 5; ++i) {
    auto* et = static_cast<TET*>(list->Get(i));
    EXPECT_EQ(et->ETType(), kinds[i]);
    if (et->ETType() == etRotationConst) {
      EXPECT_EQ(et->Coord(), 0);
      EXPECT_EQ(et->Axis()[1], 1);
    }
  }

  TSymbolicPosition p(&model);
  p.ro1[1] = "len";
  p.ro1[2] = "2";
  p.ro2[3] = "-1";
  p.Axes[1] = 3;
  p.Angles[1] = "phi";
  p.Axes[2] = 2;
  p.Angles[2] = "12.5";
  auto forward = p.GetETList(false);
  auto reverse = p.GetETList(true);
  ASSERT_EQ(forward->Count(), 5);
  ASSERT_EQ(reverse->Count(), 5);
  auto at = [](numerics::TOOList& L, int i) { return static_cast<TET*>(L.Get(i)); };
  EXPECT_EQ(at(*forward, 0)->Tc()->GetEVector(1), "len");
  EXPECT_EQ(at(*forward, 1)->ETType(), etRotationTimeFunction);
  // An angle with an identifier becomes a time function in radians, and the brackets keep a sum
  // whole under the factor. The plain number 12.5 below stays a constant in degrees.
  EXPECT_EQ(at(*forward, 1)->TtRt()->TimeFunction->sExpression, "(phi)*pi/180");
  EXPECT_EQ(at(*forward, 1)->Axis()[3], 1);
  EXPECT_EQ(at(*forward, 2)->Coord(), 12.5);
  EXPECT_EQ(at(*forward, 2)->Axis()[2], 1);
  EXPECT_EQ(at(*forward, 4)->Tc()->GetEVector(3), "-1");

  // The reverse list is the inverse transformation: the order is turned round and each sign
  // flipped, so the second shift comes first and its "-1" becomes "1".
  EXPECT_EQ(at(*reverse, 0)->Tc()->GetEVector(3), "1");
  EXPECT_EQ(at(*reverse, 2)->Coord(), -12.5);
  EXPECT_EQ(at(*reverse, 3)->TtRt()->TimeFunction->sExpression, "-(phi)*pi/180");
  EXPECT_EQ(at(*reverse, 4)->Tc()->GetEVector(1), "-(len)");
  EXPECT_EQ(at(*reverse, 4)->Tc()->GetEVector(2), "-2");
}

TEST_F(SymbolicPositions, RecordsIdentifiersAndRefreshLists) {
  TSymbolicPosition p(&model);
  Read(p, "mirroraxle", "3");
  Read(p, "p1x", "len");
  Read(p, "axis2", "2");
  Read(p, "angle2", "phi+len");
  int32_t err = 0;
  EXPECT_FALSE(p.ReadParameter("name", "x", err)) << "the common keys are not read";
  TStringList lines;
  lines.Add("with ge;");
  p.Save(lines);
  // Empty shifts are written, but axes that are not set are left out together with their angles.
  EXPECT_EQ(lines[lines.Count() - 1], "  mirroraxle=3; p1x=len; p1y=; p1z=; p2x=; p2y=; p2z=; axis2=2; angle2=phi+len; ");

  p.InitPositionIdentList();
  // len occurs in p1x and in angle2 but is listed once, beside phi; the replacement below counts
  // both uses.
  EXPECT_EQ(p.PositionIdentifierList.Count(), 2);
  EXPECT_EQ(p.ReplaceIdentifier("len", "l2"), 2);
  EXPECT_EQ(p.Angles[2], "phi+l2");

  TStringList refresh;
  p.GetSimulationRefreshList(refresh);
  ASSERT_EQ(refresh.Count(), 2);
  EXPECT_EQ(refresh[0], "l2");
  // The object slot carries the address of the number that the expression fills, not a real
  // TObject, so it must not be used or deleted as one.
  EXPECT_EQ(refresh.Objects(0), reinterpret_cast<TObject*>(&p.nro1[1]));
  EXPECT_EQ(refresh[1], "phi+l2");
  EXPECT_EQ(refresh.Objects(1), reinterpret_cast<TObject*>(&p.nAngles[2]));
}

TEST_F(SymbolicPositions, OrientedPoints) {
  TSymbolicPosition p(&model);
  p.ro1[1] = "len";
  p.ro1[3] = "1";
  p.ro2[2] = "5";  // the second shift is not carried
  p.Axes[1] = 1;
  p.Angles[1] = "phi";
  p.Refresh();
  // The point takes the shift as text but the rotation as a matrix, so phi arrives as plain 30
  // degrees.
  auto point = p.GetZQOrientedPoint();
  EXPECT_EQ(point->ElOwner(), &model);
  EXPECT_EQ(point->GetPoint(1), "len");
  EXPECT_EQ(point->GetPoint(2), "");
  EXPECT_LT(Distance(point->Orientation, Rot(1, 30)), 1e-12);

  TSymbolicPosition q(&model);
  point->SetPoint(2, "len*3");
  point->Orientation = FromEigen(Rot(3, -40));
  q.SetZQOrientedPoint(*point);
  EXPECT_EQ(q.ro1[2], "len*3");
  q.Refresh();
  EXPECT_LT(Distance(q.Orientation(), Rot(3, -40)), 1e-9);
  // The text len*3 was carried over and evaluates to 2*3 = 6.
  EXPECT_NEAR(q.Position()[2], 6, 1e-12);
}

}  // namespace
