// The sample model directories of data/samples read with the input model's
// reader: no read error, no message, and the bodies, joints, loop closure
// and initial positions they are written with.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/OneDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

const fs::path Samples = fs::path(ZQ_SOURCE_DIR) / "data" / "samples";

class SampleModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      // Reading into a fresh model object asks before replacing its content.
      if (r.Buttons.Contains(platform::mbYes)) return platform::TMessageAnswer{platform::mrYes, false};
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    Base0.SetName("Base0");
    OldBase = Base0Body;
    Base0Body = &Base0;
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) {
      ReadErrors.push_back(std::to_string(Code) + " " + Text);
    };
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    Base0Body = OldBase;
    base::ReadErrorHook = OldErrorHook;
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    base::FreeLocalisedStrings();
  }

  // Reads the sample; every message and read error fails the test.
  void Read(TZQMBSObject& Model, const std::string& Name) {
    EXPECT_TRUE(Model.ReadFromFile((Samples / Name).string()));
    for (const std::string& m : Messages) ADD_FAILURE() << "message: " << m;
    for (const std::string& e : ReadErrors) ADD_FAILURE() << "read error: " << e;
    EXPECT_EQ(Model.Name(), Name);
  }

  // The joint's one-freedom data: initial coordinate and axis.
  static T1dofJoint* OneDof(TJoint* j) { return dynamic_cast<T1dofJoint*>(j->JointData()); }

  TBody Base0;
  TBody* OldBase = nullptr;
  base::TReadErrorProc OldErrorHook;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages, ReadErrors;
  std::string OldFolder, OldName;
};

TEST_F(SampleModels, PendulumIsOneBodyOnARevoluteJointAt120Degrees) {
  TZQMBSObject model;
  Read(model, "PendulumModel");
  ASSERT_EQ(model.BodyList.Count(), 1);
  TBody* link = model.BodyList[0];
  EXPECT_EQ(link->Name(), "Link");
  EXPECT_DOUBLE_EQ(link->MassNumeric(), 2.0);
  EXPECT_DOUBLE_EQ(link->GetNumericInertia(2), 0.2) << "moment of inertia about y, centre of mass";
  EXPECT_DOUBLE_EQ(link->GetNumericInertia(9), -0.5) << "centre of mass below the pivot";
  ASSERT_EQ(model.JointList.Count(), 1);
  TJoint* pivot = model.JointList[0];
  EXPECT_EQ(pivot->Name(), "Pivot");
  EXPECT_EQ(pivot->GetElementType(), jtRotational);
  EXPECT_EQ(pivot->Body2(), link);
  EXPECT_FALSE(pivot->CutJoint());
  T1dofJoint* d = OneDof(pivot);
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->Coordinate(), 120);
  EXPECT_EQ(d->JointVectors[0], numerics::TVector3(0, 1, 0));
  // The axis is at right angles to gravity (-z), so the link swings.
  EXPECT_EQ(model.Gravitation[2], "-1");
}

TEST_F(SampleModels, CrankSliderIsAClosedLoop) {
  TZQMBSObject model;
  Read(model, "CrankSliderModel");
  ASSERT_EQ(model.BodyList.Count(), 3);
  EXPECT_EQ(model.BodyList[0]->Name(), "Crank");
  EXPECT_EQ(model.BodyList[1]->Name(), "Rod");
  EXPECT_EQ(model.BodyList[2]->Name(), "Slider");
  ASSERT_EQ(model.JointList.Count(), 4);
  struct TExpected {
    const char* Name;
    int Type;
    int Body1, Body2;  // -1 the base
    bool Cut;
  };
  const TExpected expected[] = {{"Crankshaft", jtRotational, -1, 0, false},
                                {"Crankpin", jtRotational, 0, 1, false},
                                {"Guide", jtTranslational, -1, 2, false},
                                {"Wristpin", jtRotational, 1, 2, true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].Name);
    TJoint* j = model.JointList[i];
    EXPECT_EQ(j->Name(), expected[i].Name);
    EXPECT_EQ(j->GetElementType(), expected[i].Type);
    if (expected[i].Body1 >= 0) EXPECT_EQ(j->Body1(), model.BodyList[expected[i].Body1]);
    EXPECT_EQ(j->Body2(), model.BodyList[expected[i].Body2]);
    EXPECT_EQ(j->CutJoint(), expected[i].Cut);
    ASSERT_NE(OneDof(j), nullptr);
  }
  // The crank pin at the crank's end, the wrist pin at the rod's end (x in
  // the first body's axes).
  EXPECT_EQ(OneDof(model.JointList[1])->GetAttachmentPoint(1, 1), "0.1");
  EXPECT_EQ(OneDof(model.JointList[3])->GetAttachmentPoint(1, 1), "0.3");
  // The written positions close the loop: crank r at phi, rod l at phi+psi
  // (angles about y, x turning towards -z), the slider's pin on the guide.
  const double r = 0.1, l = 0.3;
  const double phi = OneDof(model.JointList[0])->Coordinate() * M_PI / 180;
  const double psi = phi + OneDof(model.JointList[1])->Coordinate() * M_PI / 180;
  const double s = OneDof(model.JointList[2])->Coordinate();
  EXPECT_NEAR(r * std::cos(phi) + l * std::cos(psi), s, 1e-6);
  EXPECT_NEAR(r * std::sin(phi) + l * std::sin(psi), 0.0, 1e-6);
  // The wrist pin turns the slider back level with the guide.
  EXPECT_NEAR(OneDof(model.JointList[3])->Coordinate() * M_PI / 180, -psi, 1e-9);
  // Every joint's direction is the same on both sides (the revolute axes
  // along y, the guide along x), so all turns are in the x-z plane.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].Name);
    const T1dofJoint* d = OneDof(model.JointList[i]);
    EXPECT_EQ(d->JointVectors[0], d->JointVectors[1]);
    EXPECT_EQ(d->JointVectors[0], i == 2 ? numerics::TVector3(1, 0, 0) : numerics::TVector3(0, 1, 0));
  }
}

}  // namespace
