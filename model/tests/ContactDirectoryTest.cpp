// A model directory with contact forces of the plane, sphere, circle,
// cylinder and point-set kinds: read from a hand-written directory, filed
// in the model's contact list, and saved back byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;
using numerics::TVector3;

namespace {

using filetests::Bytes;
using filetests::GoldenFolder;

// Fixture for reading and saving a whole model folder. SetUp swaps the global read-error hook and
// message handler for its own and remembers the active model folder and name; TearDown puts all
// four back. The test works on a copy under the temp folder, so saving does not touch the golden
// files.
class ContactDirectory : public ::testing::Test, protected TGlobalBodies {
 public:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // A random number goes into the folder name so that test processes running at the same time do
    // not share a folder.
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_contactdir_" + std::to_string(rd()));
    fs::create_directories(Root);
    // The replacement hook captures this fixture by pointer, so the old hook has to be back in
    // place before the fixture is destroyed.
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) {
      ReadErrors.push_back(std::to_string(Code) + ": " + Text);
    };
    // "Read the model ... into this model?" is answered yes.
    OldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
      // The same answer goes to whatever message is raised, so a test that expects another
      // question needs its own handler.
      platform::TMessageAnswer a;
      a.ModalResult = platform::mrYes;
      return a;
    });
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
  }
  void TearDown() override {
    base::ReadErrorHook = OldErrorHook;
    platform::SetMessageHandler(OldHandler);
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    // With an error_code argument remove_all reports failure instead of throwing, so a file that
    // cannot be deleted does not fail the test.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  fs::path CopyGolden(const std::string& Name) {
    fs::copy(fs::path(GoldenFolder) / Name, Root / Name, fs::copy_options::recursive);
    return Root / Name;
  }

  base::TReadErrorProc OldErrorHook;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> ReadErrors;
  fs::path Root;
  std::string OldFolder, OldName;
};

TEST_F(ContactDirectory, ContactRecordsOfEveryPlaneAndPointKindReadAndSaveBackByteForByte) {
  const fs::path dir = CopyGolden("Contacts");
  // The bytes are taken before the model is read, because the same path is deleted and written
  // again at the end of the test.
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty()) << ::testing::PrintToString(ReadErrors);
  // These counts are asserted, not just expected, since the lines below index the body list up to
  // 2 and the contact list up to 5.
  ASSERT_EQ(model.BodyList.Count(), 3);
  TBody* plate = model.BodyList[0];
  TBody* ball = model.BodyList[1];
  TBody* wheel = model.BodyList[2];
  ASSERT_EQ(model.CFrcList.Count(), 6);

  TContFrc* roll = model.CFrcList[0];
  EXPECT_EQ(roll->Name(), "Ball on plate");
  EXPECT_EQ(roll->ElementType(), ckPlaneSphere);
  EXPECT_EQ(roll->Body1(), ball) << "reverse=true keeps the bodies";
  EXPECT_EQ(roll->Body2(), plate);
  EXPECT_TRUE(roll->ReverseBodySequence);
  auto* sphere = dynamic_cast<TContPlaneSphere*>(roll->CFrcData());
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->f, "mu");
  // Law parameters are kept as the text of the record, which is why this compares a string and not
  // a number. Members such as nPlanePoint and nRadius hold doubles and are compared as such.
  EXPECT_EQ(sphere->cStiff, "1.78E+005");
  EXPECT_EQ(sphere->V_Stribeck, "0.01");
  EXPECT_EQ(sphere->FormFactor, "2");
  // Components are counted from 1, so index 3 is z.
  EXPECT_DOUBLE_EQ(sphere->nPlanePoint._[3], -0.1);
  EXPECT_EQ(sphere->PlaneNormal(), TVector3(0, 0, 1));
  EXPECT_DOUBLE_EQ(sphere->nRadius, 0.05);
  EXPECT_DOUBLE_EQ(sphere->nCenterPoint._[3], 0.05);

  // CFrcData() returns the base type. The cast checks that the record produced the right data
  // class and gives access to the members of that class.
  auto* rim = dynamic_cast<TContPlaneCircle*>(model.CFrcList[1]->CFrcData());
  ASSERT_NE(rim, nullptr);
  EXPECT_FALSE(rim->UnlimitedPlane());
  EXPECT_EQ(rim->minX, "-1");
  EXPECT_EQ(rim->CircleNormal(), TVector3(0, 1, 0));
  EXPECT_EQ(rim->kRoll, "0.001");

  auto* tube = dynamic_cast<TContCylinderCircle*>(model.CFrcList[2]->CFrcData());
  ASSERT_NE(tube, nullptr);
  EXPECT_FALSE(tube->Visible);
  EXPECT_TRUE(tube->VariableRadii);
  EXPECT_DOUBLE_EQ(tube->nCylinderRadius, 0.1);
  EXPECT_EQ(tube->CircleNormal(), TVector3(1, 0, 0));

  TContFrc* feet = model.CFrcList[3];
  EXPECT_EQ(feet->Body1(), plate);
  auto* points = dynamic_cast<TContPlanePoint*>(feet->CFrcData());
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(points->CloseContact());
  EXPECT_TRUE(points->AutoNormal());
  EXPECT_FALSE(points->Unilateral);
  EXPECT_EQ(points->Clearance, "0.001");
  EXPECT_EQ(points->Points.Count(), 3);
  EXPECT_EQ(points->PlaneNormal(), TVector3(0, 0, -1)) << "the automatic normal of the three points";
  // The limit angle is held in radians: pi / 6 is 30 degrees. The tolerance allows for rounding in
  // the last digits.
  EXPECT_NEAR(points->LimitAngle, std::numbers::pi / 6, 1e-15);
  EXPECT_EQ(points->PLimitYMin(), "-r");
  EXPECT_EQ(points->CurveType, 0);

  auto* studs = dynamic_cast<TContPlanePoint*>(model.CFrcList[4]->CFrcData());
  ASSERT_NE(studs, nullptr);
  EXPECT_TRUE(studs->LockingContact());
  EXPECT_EQ(studs->CurveType, 2);
  EXPECT_DOUBLE_EQ(studs->Radius, 0.1);
  EXPECT_TRUE(model.LimitPlaneContactPresented());

  auto* pins = dynamic_cast<TContPointsCylinder*>(model.CFrcList[5]->CFrcData());
  ASSERT_NE(pins, nullptr);
  EXPECT_EQ(model.CFrcList[5]->Body2(), wheel);
  EXPECT_EQ(pins->PlaneNormal(), TVector3(1, 0, 0));
  EXPECT_FALSE(pins->ExternalContact);
  EXPECT_FALSE(pins->Visible);
  EXPECT_DOUBLE_EQ(pins->nRadius, 0.04);
  // Index 0 here yields the data of contact list entry 3, so the index is not a position in
  // CFrcList.
  EXPECT_EQ(model.GetContactElement(0, numerics::etPointsPlaneContact, true), points);

  // Deleting the copied file first means that the comparison below can only pass on a file the
  // save has written. If it stayed, a save that wrote nothing would still match.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

}  // namespace
