// A subsystem's parameters follow the identifiers of its input model when
// it refreshes: body inertia, gravity, base placement, sensors and the
// expression points of its time functions' curves.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "curves/Curve.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/Identifiers.h"
#include "model/elements/TimeFunctions.h"
#include "platform/Dialogs.h"
#include "sim/tests/InputModelFixtures.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::testing;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

// Builds a subsystem from a model with one jointed body, then changes the identifier k and checks
// what RefreshExpressions carries over into the simulation side. Mass, gravity, a sensor point and
// a curve point are all written as expressions in k, so one SetValue should move them together.
// The fixture also records every message shown during a refresh, which lets the test count
// warnings.
class SubsystemRefresh : public InputModelWorld {
 protected:
  void SetUp() override {
    InputModelWorld::SetUp();
    fPrevious = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Shown.push_back({r.Text, r.Type});
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    k = Model.IdentifierList->AddIdentifier("k", 2, true, model::posLast, "");
    body = Body("B", 1, Matrix3d::Identity(), Vector3d::Zero());
    Joint(&Base0, body, {{model::etRV, Vector3d::UnitZ()}});
  }
  void TearDown() override {
    // The installed handler captures this fixture, so the previous one goes back before the
    // fixture is destroyed.
    platform::SetMessageHandler(fPrevious);
    InputModelWorld::TearDown();
  }
  struct TShown {
    std::string Text;
    platform::TMsgDlgType Type;
  };
  std::vector<TShown> Shown;
  model::TIdentifier* k = nullptr;
  model::TBody* body = nullptr;
  platform::TMessageHandler fPrevious;
};

TEST_F(SubsystemRefresh, ParametersFollowTheIdentifiers) {
  model::TRigidBodyData* d = body->BodyData();
  d->Inert[model::TRigidBodyData::inMass] = "3*k";
  Model.Gravitation = {"0", "k", "-1"};
  Build();
  auto& simBody = static_cast<TSimRigidBody&>(*ss->ArrayOfBody.Get(1));
  // Sensors: one on the body (its point an expression), one without a body.
  auto* onBody = new model::TSensor(&Model);
  onBody->SetName("s1");
  onBody->SetParent(body);
  onBody->SetPoint(1, "k");
  onBody->SetPoint(2, "0.5");
  onBody->SetPoint(3, "-k");
  Model.Sensors.Add(onBody);
  auto* loose = new model::TSensor(&Model);
  loose->SetName("s2");
  Model.Sensors.Add(loose);
  // Preset entries tell a write from a skip: the first sensor must be overwritten, while the 9s
  // and body 7 of the bodiless second one must survive each refresh.
  ss->SimSensors = {numerics::TVector3(0.0), numerics::TVector3(9, 9, 9)};
  ss->SimSensorBodies = {0, 7};
  // A time function's curve with an expression point.
  model::TTimeFunction tf(body);
  tf.Parent = body;
  tf.Curve.Add(new curves::TCurve("0", "0"));
  tf.Curve.Add(new curves::TCurve("1", "4*k"));
  tf.Curve.HiddenParent = &tf;
  // The list holds a pointer to a curve inside the local tf, so it has to be emptied before tf
  // goes out of scope.
  ss->tFileFuncList.push_back(&tf.Curve);
  // A base placement a round-off away from the unit matrix stays unplaced.
  Model.basePosition = numerics::TVector3(0, 5e-13, 0);
  Model.baseOrientation._[1][2] = 4e-13;

  // k already starts at 2, so only the second round changes it. At 3 the mass is 9, gravity (0, 3,
  // -1), the sensor point (3, 0.5, -3) and the curve's second value 12.
  for (double value : {2.0, 3.0}) {
    k->SetValue(value);
    Shown.clear();
    ss->RefreshExpressions(false);
    EXPECT_DOUBLE_EQ(simBody.FMass, 3 * value);
    EXPECT_EQ(ss->IGravitation[2], value);
    EXPECT_EQ(ss->IGravitation[3], -1.0);
    EXPECT_FALSE(ss->PositionPresented);
    EXPECT_FALSE(ss->OrientationPresented);
    ASSERT_EQ(ss->SimSensors.size(), 2u);
    EXPECT_EQ(ss->SimSensors[0][1], value);
    EXPECT_EQ(ss->SimSensors[0][3], -value);
    EXPECT_EQ(ss->SimSensorBodies[0], 1);
    EXPECT_EQ(ss->SimSensors[1][1], 9.0);  // kept
    EXPECT_EQ(ss->SimSensorBodies[1], 7);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Type, platform::mtWarning);
    EXPECT_NE(Shown[0].Text.find("s2"), std::string::npos);
    EXPECT_EQ(tf.Curve.Get(1)->Y(), 4 * value);
  }
  // Only the forces: the bodies and the base placement stay.
  Model.basePosition = numerics::TVector3(1, 0, 0);
  // Eigen counts from 0 and the model's matrix from 1, hence the shift. The off-diagonal entry
  // checked at the end, -sin 0.3, would change sign if the matrix were transposed.
  const Matrix3d Q = Eigen::AngleAxisd(0.3, Vector3d::UnitZ()).toRotationMatrix();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) Model.baseOrientation._[i][j] = Q(i - 1, j - 1);
  k->SetValue(5);
  ss->RefreshExpressions(true);
  // Still 3 * 3 from the loop's last round although k is 5; gravity has already followed to 5, and
  // the full refresh below brings the mass to 15.
  EXPECT_DOUBLE_EQ(simBody.FMass, 9);
  EXPECT_FALSE(ss->PositionPresented);
  EXPECT_EQ(ss->IGravitation[2], 5.0);
  ss->RefreshExpressions(false);
  EXPECT_DOUBLE_EQ(simBody.FMass, 15);
  EXPECT_TRUE(ss->PositionPresented);
  EXPECT_TRUE(ss->OrientationPresented);
  EXPECT_EQ(ss->ssPosition[1], 1.0);
  EXPECT_EQ(ss->ssOrientation._[1][2], Q(0, 1));
  ss->tFileFuncList.clear();
}

}  // namespace
