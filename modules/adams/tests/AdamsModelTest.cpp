// Parts, markers, gravity and joints of a dataset as elements of the model.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "expr/ExpressionText.h"

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/OneDofJoint.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsTranslate.h"

namespace zq::modules::adams {
namespace {

using model::TBody;
using model::TJoint;
using numerics::TVector3;

class AdamsModel : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  // Converts Text (statements of pass 1 and the units) into C.
  void Read(const std::string& Text) {
    C.Start();
    C.NewModel();
    C.SetLines(Text);
    C.Log = [this](const std::string& L) { Log.push_back(L); };
    C.ReadDataset();
  }
  TBody* Body(const std::string& Name) {
    for (int i = 0; i < C.ZQObject->BodyList.Count(); ++i)
      if (C.ZQObject->BodyList[i]->Name() == Name) return C.ZQObject->BodyList[i];
    return nullptr;
  }
  TJoint* JointByTag(int Tag) {
    for (int i = 0; i < C.ZQObject->JointList.Count(); ++i)
      if (C.ZQObject->JointList[i]->ZQTag == Tag) return C.ZQObject->JointList[i];
    return nullptr;
  }
  // The Adams ids of the markers on a body (its own frame "LSC" has none).
  static std::vector<int> Tags(TBody* B) {
    std::vector<int> r;
    for (int i = 0; i < B->OrientedPoints.Count(); ++i)
      if (B->OrientedPoints[i]->Name() != "LSC") r.push_back(B->OrientedPoints[i]->ZQTag);
    return r;
  }
  TAdamsModelConversion C;
  std::vector<std::string> Log;
};

TEST_F(AdamsModel, GroundPartIsFixedToTheBase) {
  Read("!  adams_view_name='ground'\nPART/1, GROUND\n");
  TBody* g = Body("ground");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(C.Ground, g);
  EXPECT_EQ(g->ZQTag, 1);
  ASSERT_EQ(C.ZQObject->JointList.Count(), 1);
  TJoint* j = C.ZQObject->JointList[0];
  EXPECT_EQ(j->Name(), "jGround");
  EXPECT_EQ(j->Body1(), model::Base0Body);
  EXPECT_EQ(j->Body2(), g);
  EXPECT_EQ(j->ElementType(), 3);
  ASSERT_NE(j->GeneralizedData(), nullptr);
  ASSERT_EQ(j->GeneralizedData()->ETList.Count(), 1);
  EXPECT_EQ(j->GeneralizedData()->ETList[0]->ETType(), model::etTC);
}

TEST_F(AdamsModel, PartMassInertiaAndCentreOfMass) {
  Read("UNITS/, LENGTH = MM, MASS = KG\n"
       "!  adams_view_name='arm'\n"
       "PART/2, MASS = 2, CM = 5, IP = 1, 2, 3\n"
       "!  adams_view_name='cm'\n"
       "MARKER/5, PART = 2, QP = 10, 20, 30\n"
       "!  adams_view_name='p3'\n"
       "PART/3, IP = 1, 2, 3, 0.1, 0.2, 0.3\n"
       "PART/4, IP = 1, 2, 3, 4\n"
       "PART/6, IP = 1, 2\n");
  TBody* arm = Body("arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->MassBody(), "2");
  EXPECT_EQ(arm->IXBody(), "1E-6");
  EXPECT_EQ(arm->IYBody(), "2E-6");
  EXPECT_EQ(arm->IZBody(), "3E-6");
  auto* m = C.Marker(5);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Tags(arm), std::vector<int>{5});
  EXPECT_EQ(m->Name(), "cm");
  EXPECT_EQ(m->Parent(), arm);
  EXPECT_EQ(m->GetPoint(1), "0.01");
  EXPECT_EQ(m->GetPoint(2), "0.02");
  EXPECT_EQ(m->GetPoint(3), "0.03");
  EXPECT_EQ(arm->BodyData()->GetRCenter(1), "0.01");
  EXPECT_EQ(arm->BodyData()->GetRCenter(2), "0.02");
  EXPECT_EQ(arm->BodyData()->GetRCenter(3), "0.03");
  TBody* p3 = Body("p3");
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(p3->IXYBody(), "1E-7");
  EXPECT_EQ(p3->IXZBody(), "2E-7");
  EXPECT_EQ(p3->IYZBody(), "3E-7");
  // Four numbers: only the moments; two: nothing.
  ASSERT_EQ(C.ZQObject->BodyList.Count(), 4);
  TBody* p4 = C.ZQObject->BodyList[2];
  EXPECT_EQ(p4->IZBody(), "3E-6");
  EXPECT_EQ(p4->IXYBody(), "0");
  TBody* p6 = C.ZQObject->BodyList[3];
  EXPECT_EQ(p6->ZQTag, 6);
  EXPECT_NE(p6->IXBody(), "1E-6");
  // Parts without a name get the standard ones.
  EXPECT_NE(p4->Name(), p6->Name());
}

TEST_F(AdamsModel, InertiaIsTurnedFromTheCentreOfMassMarkerAxes) {
  // IP about a CM marker turned 90 degrees about x: its y axis is the
  // body's z axis and its z axis the body's -y.
  Read("PART/2, MASS = 1, CM = 5, IP = 1, 2, 3\n"
       "MARKER/5, PART = 2, QP = 0, 0, 0, REULER = 0D, 90D, 0D\n"
       "PART/3, MASS = 1, CM = 7, IP = 1, 2, 3\n"
       "MARKER/7, PART = 3\n");
  TBody* b2 = C.ZQObject->BodyList[0];
  EXPECT_EQ(b2->IXBody(), "1");
  EXPECT_EQ(b2->IYBody(), "3");
  EXPECT_EQ(b2->IZBody(), "2");
  EXPECT_EQ(b2->IYZBody(), "0");
  TBody* b3 = C.ZQObject->BodyList[1];
  EXPECT_EQ(b3->IYBody(), "2");
  EXPECT_EQ(b3->IZBody(), "3");
  // A general turn keeps the trace and the eigenvalues (R I R^T).
  numerics::TMatrix3 R(1.0);
  R.is_rot3(0, 0.3, 1.1, -0.7);
  const auto I = TurnInertia({1, 2, 3, 0, 0, 0}, R);
  EXPECT_NEAR(I[0] + I[1] + I[2], 6, 1e-14);
  // The first axis of the frame carries the moment 1: e1^T I e1 = 1 where e1
  // is the frame's first column.
  const TVector3 e(R[1][1], R[2][1], R[3][1]);
  const double q = I[0] * e[1] * e[1] + I[1] * e[2] * e[2] + I[2] * e[3] * e[3] +
                   2 * (I[3] * e[1] * e[2] + I[4] * e[1] * e[3] + I[5] * e[2] * e[3]);
  EXPECT_NEAR(q, 1, 1e-14);
}

TEST_F(AdamsModel, MarkersGoOnThePartTheyName) {
  Read("PART/1, GROUND\nPART/2, MASS = 1\nMARKER/204, PART = 1\nMARKER/205, PART = 2, QP = 0, 2, 0\n"
       "MARKER/9, PART = 77\n");
  TBody* b1 = C.ZQObject->BodyList[0];
  TBody* b2 = C.ZQObject->BodyList[1];
  EXPECT_EQ(Tags(b1), std::vector<int>{204});
  // A part that does not exist: no marker, and the statement is refused.
  EXPECT_EQ(Tags(b2), (std::vector<int>{205}));
  EXPECT_EQ(C.Marker(9), nullptr);
  ASSERT_EQ(C.Refused.size(), 1u);
  EXPECT_NE(C.Refused[0].find(":5: statement 'marker/9,part=77': the part 77 does not exist"), std::string::npos)
      << C.Refused[0];
  EXPECT_EQ(C.Marker(204)->Parent(), b1);
  EXPECT_EQ(C.Marker(1000), nullptr);
}

TEST_F(AdamsModel, MarkerAngles) {
  Read("PART/1\nMARKER/3, PART = 1, REULER = 90D, 90D, 0D\nMARKER/4, PART = 1, REULER = 1.5707963267948966, 0, 0\n");
  auto* m = C.Marker(3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetAxis(1), 3);
  EXPECT_EQ(m->GetAxis(2), 1);
  EXPECT_EQ(m->GetAxis(3), 3);
  EXPECT_EQ(m->GetAngle(1), 90);
  EXPECT_EQ(m->GetAngle(2), 90);
  EXPECT_EQ(m->GetAngle(3), 0);
  // z x z by 90, 90: the marker's z axis is the global x axis.
  EXPECT_NEAR(m->VectorEx()[1], 1, 1e-15);
  EXPECT_NEAR(C.Marker(4)->GetAngle(1), 90, 1e-12);
}

TEST_F(AdamsModel, Gravity) {
  struct Case {
    const char* Text;
    const char* G[3];
    numerics::TMouseRotationStyle Style;
  } cases[] = {
      {"UNITS/, LENGTH = MM\nACCGRAV/, KGRAV = -9806.65\n", {"0", "0", "-0.9996585117"}, numerics::mrsZ},
      {"ACCGRAV/, IGRAV = 5, JGRAV = 5\n", {"0.5096839959", "0.5096839959", "0"}, numerics::mrsSphere},
      {"ACCGRAV/, JGRAV = -9.81\n", {"0", "-1", "0"}, numerics::mrsY},
  };
  for (const Case& c : cases) {
    Read(c.Text);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(C.ZQObject->Gravitation[size_t(i)], c.G[i]) << c.Text;
    EXPECT_EQ(C.ZQObject->MouseRotationStyle(), c.Style) << c.Text;
  }
}

constexpr const char* kTwoParts =
    "PART/1, GROUND\n"
    "MARKER/3, PART = 1, QP = 0, 0, 1\n"
    "MARKER/5, PART = 1, QP = 0, 0, 1\n"
    "MARKER/7, PART = 1\n"
    "MARKER/9, PART = 1\n"
    "PART/2, MASS = 1, CM = 4, IP = 1, 1, 1\n"
    "MARKER/4, PART = 2, QP = 0, 0, 1\n"
    "MARKER/6, PART = 2, QP = 0, 0, 1\n"
    "MARKER/8, PART = 2\n"
    "MARKER/10, PART = 2, REULER = 0D, 90D, 0D\n";

TEST_F(AdamsModel, Joints) {
  Read(std::string(kTwoParts) +
       "!  adams_view_name='pin'\n"
       "JOINT/1, REVOLUTE, I = 3, J = 4\n"
       "JOINT/2, CYLINDRICAL, I = 5, J = 6\n"
       "JOINT/3, HOOKE, I = 7, J = 8\n"
       "JOINT/4, FIXED, I = 3, J = 4\n"
       "JOINT/5, CONVEL, I = 9, J = 10\n"
       "JOINT/6, SCREW, I = 3, J = 4\n"
       "JOINT/7, TRANSLATIONAL, I = 3, J = 4\n"
       "JOINT/8, SPHERICAL, I = 3, J = 4\n"
       "JOINT/9, UNIVERSAL, I = 3, J = 10\n");
  TBody* ground = C.ZQObject->BodyList[0];
  TBody* part = C.ZQObject->BodyList[1];
  TJoint* pin = JointByTag(1);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->ElementType(), 0);
  EXPECT_EQ(pin->Body1(), ground);
  EXPECT_EQ(pin->Body2(), part);
  EXPECT_EQ(pin->Comments, "pin");
  // The name comment names the joint as well.
  EXPECT_EQ(pin->Name(), "pin");
  EXPECT_DOUBLE_EQ(pin->UserWeight, 100000.0);

  auto kinds = [](TJoint* j) {
    std::vector<std::pair<int, TVector3>> r;
    for (int i = 0; i < j->GeneralizedData()->ETList.Count(); ++i) {
      model::TET* et = j->GeneralizedData()->ETList[i];
      if (et->ETType() == model::etRV || et->ETType() == model::etTV) r.push_back({et->ETType(), et->Axis()});
    }
    return r;
  };
  TJoint* cyl = JointByTag(2);
  ASSERT_NE(cyl, nullptr);
  EXPECT_EQ(cyl->ElementType(), 3);
  auto k = kinds(cyl);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].first, model::etRV);
  EXPECT_EQ(k[1].first, model::etTV);
  EXPECT_NEAR((k[0].second - k[1].second).abs(), 0, 1e-12);

  TJoint* hooke = JointByTag(3);
  ASSERT_NE(hooke, nullptr);
  EXPECT_EQ(hooke->ElementType(), 3);
  k = kinds(hooke);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_NEAR((k[0].second - TVector3(1, 0, 0)).abs(), 0, 1e-12);
  EXPECT_NEAR((k[1].second - TVector3(0, 1, 0)).abs(), 0, 1e-12);

  TJoint* fixed = JointByTag(4);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->ElementType(), 3);
  EXPECT_TRUE(kinds(fixed).empty());

  TJoint* convel = JointByTag(5);
  ASSERT_NE(convel, nullptr);
  EXPECT_EQ(convel->ElementType(), 7);
  auto* cv = dynamic_cast<model::TConVelJoint*>(convel->JointData());
  ASSERT_NE(cv, nullptr);
  EXPECT_NEAR((cv->JointVectors[0] - TVector3(0, 0, 1)).abs(), 0, 1e-12);
  EXPECT_NEAR((cv->JointVectors[1] - TVector3(0, -1, 0)).abs(), 0, 1e-12);

  // A screw is not converted: no joint, a line in the log naming it.
  EXPECT_EQ(JointByTag(6), nullptr);
  bool named = false;
  for (const std::string& l : Log) named = named || l.find("joint/6,screw") != std::string::npos;
  EXPECT_TRUE(named);

  TJoint* slide = JointByTag(7);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->ElementType(), 1);

  // A ball: variable rotations about x, y and z.
  TJoint* ball = JointByTag(8);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->ElementType(), 3);
  k = kinds(ball);
  ASSERT_EQ(k.size(), 3u);
  for (size_t i = 0; i < k.size(); ++i) {
    TVector3 e(0.0);
    e[int(i) + 1] = 1;
    EXPECT_EQ(k[i].first, model::etRV);
    EXPECT_NEAR((k[i].second - e).abs(), 0, 1e-12) << i;
  }
  // A universal joint: two perpendicular variable rotations, the first
  // about the I marker's z axis.
  TJoint* cross = JointByTag(9);
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->ElementType(), 3);
  k = kinds(cross);
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0].first, model::etRV);
  EXPECT_EQ(k[1].first, model::etRV);
  EXPECT_NEAR((k[0].second - TVector3(0, 0, 1)).abs(), 0, 1e-12);
  EXPECT_NEAR(k[0].second * k[1].second, 0, 1e-12);
  // It joins both parts.
  EXPECT_EQ(cross->Body1(), ground);
  EXPECT_EQ(cross->Body2(), part);
}

// The cross of a Hooke joint turns about the I marker's x axis and the J
// marker's y axis, whatever the markers' angles: here the markers of the
// public dataset whose axes are (0.5, -0.5, 0.707) and (-0.5, 0.5, 0.707).
// A second part turned against the first keeps its turn in the chain.
TEST_F(AdamsModel, HookeJointsTurnAboutTheirMarkersAxes) {
  Read("PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0, REULER = -45D, 90D, 45D\n"
       "PART/2, MASS = 1, CM = 201, IP = 0.1, 0.1, 0.04\n"
       "MARKER/201, PART = 2, QP = 1.414213562373095, 1.414213562373095, 0\n"
       "MARKER/202, PART = 2, QP = 0, 0, 0, REULER = -45D, 90D, 45D\n"
       "PART/3, MASS = 1, CM = 301, IP = 1, 1, 1, QG = 0, 0, -1, REULER = 0D, 90D, 0D\n"
       "MARKER/301, PART = 3\nMARKER/302, PART = 3, QP = 0, 0, 1\nMARKER/202, PART = 3\n"
       "JOINT/1, HOOKE, I = 102, J = 202\nJOINT/2, HOOKE, I = 201, J = 302\n");
  auto axes = [&](int Tag) {
    std::vector<TVector3> r;
    TJoint* j = JointByTag(Tag);
    EXPECT_NE(j, nullptr);
    if (!j) return r;
    for (int i = 0; i < j->GeneralizedData()->ETList.Count(); ++i)
      if (j->GeneralizedData()->ETList[i]->ETType() == model::etRV) r.push_back(j->GeneralizedData()->ETList[i]->Axis());
    return r;
  };
  const double h = std::sqrt(0.5);
  std::vector<TVector3> a = axes(1);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR((a[0] - TVector3(0.5, -0.5, h)).abs(), 0, 1e-12) << a[0][1] << " " << a[0][2] << " " << a[0][3];
  EXPECT_NEAR((a[1] - TVector3(-0.5, 0.5, h)).abs(), 0, 1e-12) << a[1][1] << " " << a[1][2] << " " << a[1][3];
  // The second marker 202 is refused: its id is given twice.
  bool twice = false;
  for (const std::string& r : C.Refused) twice = twice || r.find("a marker 202 was given before") != std::string::npos;
  EXPECT_TRUE(twice);
  // Part 3 is turned by 90 degrees about x: the J marker's y axis (0, 1, 0)
  // of part 3 is (0, 0, 1) in the axes of part 2, and the chain ends with
  // that turn.
  a = axes(2);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR((a[0] - TVector3(1, 0, 0)).abs(), 0, 1e-12);
  EXPECT_NEAR((a[1] - TVector3(0, 0, 1)).abs(), 0, 1e-12);
  TJoint* j = JointByTag(2);
  double turn = 0;
  for (int i = 0; i < j->GeneralizedData()->ETList.Count(); ++i)
    if (j->GeneralizedData()->ETList[i]->ETType() == model::etRC) turn = j->GeneralizedData()->ETList[i]->Coord();
  EXPECT_NEAR(turn, 90, 1e-12);
}

}  // namespace
}  // namespace zq::modules::adams

namespace zq::modules::adams {
namespace {

// The twist about a one-axis joint's axis that the parts' placement gives
// and the joint's own alignment does not is kept in ConstA, so the model
// starts where the dataset put its parts.
TEST_F(AdamsModel, OneAxisJointsKeepTheDatasetTwist) {
  for (const char* type : {"REVOLUTE", "TRANSLATIONAL"}) {
    Read(std::string("PART/1, GROUND\nMARKER/3, PART = 1\n"
                     "PART/2, MASS = 1, QG = 0, 0, 0, REULER = 30D, 0D, 0D\nMARKER/4, PART = 2\n"
                     "JOINT/1, ") +
         type + ", I = 3, J = 4\n");
    C.CompleteModel();
    TJoint* j = JointByTag(1);
    ASSERT_NE(j, nullptr);
    auto* data = dynamic_cast<model::T1dofJoint*>(j->JointData());
    ASSERT_NE(data, nullptr) << type;
    EXPECT_NEAR(data->ConstA, 30, 1e-9) << type;
    // The ground's joint to the base gets none.
    EXPECT_EQ(C.ZQObject->JointList[0]->Name(), "jGround");
    // The part stands turned by 30 degrees about z, as the dataset put it.
    TBody* part = C.ZQObject->BodyList[1];
    numerics::TMatrix3 expected(1.0);
    expected.is_rot3(0, 30 * M_PI / 180, 0, 0);
    EXPECT_TRUE(part->Orientation.is_equal(expected)) << type << " " << part->Orientation[1][1] << " "
                                                      << part->Orientation[1][2];
  }
}

TEST_F(AdamsModel, SizeIncrementAndGrid) {
  // Half the diagonal of the pictures' box, a twentieth of it, one digit.
  EXPECT_EQ(GridStepOf(1.7), 2);
  EXPECT_EQ(GridStepOf(0.5), 0.5);
  EXPECT_EQ(GridStepOf(0.034), 0.03);
  EXPECT_EQ(GridStepOf(260), 300);
  Read("PART/1, GROUND\n");
  C.CompleteModel();
  // Without pictures the box counts as 1.
  EXPECT_DOUBLE_EQ(C.ZQObject->ObjectSize(), 0.5);
  EXPECT_DOUBLE_EQ(C.ZQObject->LinearIncrement, 0.025);
}

TEST_F(AdamsModel, TwistAngleIsSigned) {
  numerics::TMatrix3 r(1.0);
  r.is_rot3(0, 0.5, 0, 0);
  EXPECT_NEAR(TwistAngleDegrees(r, TVector3(0, 0, 1)), 0.5 * 180 / M_PI, 1e-12);
  EXPECT_NEAR(TwistAngleDegrees(r, TVector3(0, 0, -1)), -0.5 * 180 / M_PI, 1e-12);
}

}  // namespace
}  // namespace zq::modules::adams

namespace zq::modules::adams {
namespace {

TEST_F(AdamsModel, JointPrimitives) {
  Read(std::string(kTwoParts) +
       "MARKER/11, PART = 1, QP = 1, 2, 3, REULER = 90D, 90D, 0D\n"
       "MARKER/12, PART = 2, QP = 0, 0, 1\n"
       "MARKER/15, PART = 2, QP = 0, 0, 2\n"
       "!  adams_view_name='line'\n"
       "JPRIM/6, INLINE, I = 11, J = 12\n"
       "JPRIM/7, ORIENTATION, I = 11, J = 12\n"
       "JPRIM/8, ATPOINT, J = 15\n"
       "JPRIM/9, PERPENDICULAR, I = 3, J = 10\n"
       "JPRIM/10, I = 3, J = 10, PARALLEL_AXES\n");
  TJoint* line = JointByTag(6);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Name(), "line");
  EXPECT_EQ(line->ElementType(), 6);
  auto* mate = dynamic_cast<model::TMateJoint*>(line->JointData());
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(mate->GetManifoldType(1), model::mkPoint);
  EXPECT_EQ(mate->GetManifoldType(2), model::mkAxis);
  EXPECT_EQ(mate->MateType(), model::mtCoincident);
  EXPECT_EQ(line->Body1(), C.ZQObject->BodyList[0]);
  EXPECT_EQ(line->Body2(), C.ZQObject->BodyList[1]);

  TJoint* orient = JointByTag(7);
  ASSERT_NE(orient, nullptr);
  EXPECT_EQ(orient->ElementType(), 2);
  auto* six = dynamic_cast<model::T6DofJoint*>(orient->JointData());
  ASSERT_NE(six, nullptr);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(six->GetEnabledDOF(k), k < 3) << k;

  // The primitive without its I marker holds on one side: refused by name.
  ASSERT_EQ(C.Refused.size(), 1u);
  EXPECT_NE(C.Refused[0].find("statement 'jprim/8,atpoint,j=15': no I marker"), std::string::npos) << C.Refused[0];
  TJoint* point = JointByTag(8);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Body1(), nullptr);
  EXPECT_EQ(point->Body2(), C.ZQObject->BodyList[1]);

  TJoint* perp = JointByTag(9);
  ASSERT_NE(perp, nullptr);
  auto* pm = dynamic_cast<model::TMateJoint*>(perp->JointData());
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->GetManifoldType(1), model::mkAxis);
  EXPECT_EQ(pm->GetManifoldType(2), model::mkAxis);
  EXPECT_EQ(pm->MateType(), model::mtPerpendicular);
}

}  // namespace
}  // namespace zq::modules::adams

namespace zq::modules::adams {
namespace {

// The spring of the public dataset: its ends are markers of the ground part
// (listed after the last part) and of the pendulum, and its force function
// names them by body and marker.
TEST_F(AdamsModel, SpringFunctionNamesTheMarkersOfBothParts) {
  TAdamsFunctionGuard guard;
  C.Start();
  C.NewModel();
  ASSERT_TRUE(C.LoadDataset(std::string(ZQ_TEST_DATA_DIR) + "/chrono/test_TransSpring_Case01.adm"));
  std::string function;
  C.ForceHandlers = {{"sforce/", [&](TAdamsConversion&, const std::string& S) {
                        function = S.substr(S.find("function=") + 9);
                      }}};
  C.ReadDataset();
  ASSERT_NE(C.Marker(204), nullptr);
  EXPECT_EQ(C.Marker(204)->Parent()->Name(), "part_1");
  EXPECT_EQ(C.Marker(205)->Parent()->Name(), "part_2");
  TranslateExpression(function, C.Lookups);
  EXPECT_EQ(function,
            "-100.0*(dm(\"part_1.marker_204\",\"part_2.marker_205\")-2.0)-1.0*vr(\"part_1.marker_204\","
            "\"part_2.marker_205\")+0.0");
}

}  // namespace
}  // namespace zq::modules::adams

namespace zq::modules::adams {
namespace {

TEST_F(AdamsModel, AFailedConversionLeavesNoPartialModel) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("adams_partial_" + std::to_string(::getpid()) + ".adm");
  std::ofstream(file) << "PART/1, GROUND\nPART/2, MASS = 1\nMARKER/x, PART = 2\n";
  std::vector<int> progress;
  C.Progress = [&](int P) { progress.push_back(P); };
  EXPECT_THROW(C.Convert(file.string(), ""), EAdamsConversionError);
  EXPECT_EQ(C.ZQObject->BodyList.Count(), 0);
  EXPECT_EQ(C.ZQObject->JointList.Count(), 0);
  // The progress of the first pass rose with the lines read until the error.
  EXPECT_EQ(progress, (std::vector<int>{0, 33}));  // the last line read of three, in per cent
  // The two functions of the conversion are gone again.
  EXPECT_FALSE(zq::expr::AdamsSyntaxMode);
  fs::remove(file);
  EXPECT_THROW(C.Convert(file.string(), ""), EAdamsConversionError);
}

}  // namespace
}  // namespace zq::modules::adams
