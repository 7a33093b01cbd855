// Model directories that hold sub-models and connections: the embedded
// records of included and ballast sub-models, connections of a sub-model's
// element to a body of the owner, read from a hand-written directory and
// saved back byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

std::string Crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

const std::string GoldenFolder = std::string(ZQ_SOURCE_DIR) + "/model/tests/data/models";

class SubModelDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_submodeldir_" + std::to_string(rd()));
    fs::create_directories(Root);
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      platform::TMessageAnswer a;
      a.ModalResult = platform::mrYes;
      return a;
    });
    Base0.SetName("Base0");
    External.SetName("External");
    OldBase = Base0Body;
    OldExternal = ExternalBody;
    Base0Body = &Base0;
    ExternalBody = &External;
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    Base0Body = OldBase;
    ExternalBody = OldExternal;
    base::ReadErrorHook = OldErrorHook;
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  fs::path CopyGolden(const std::string& Name) {
    fs::copy(fs::path(GoldenFolder) / Name, Root / Name, fs::copy_options::recursive);
    return Root / Name;
  }

  TBody Base0, External;
  TBody *OldBase = nullptr, *OldExternal = nullptr;
  base::TReadErrorProc OldErrorHook;
  std::vector<int32_t> ReadErrors;
  fs::path Root;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
  std::string OldFolder, OldName;
};

TEST_F(SubModelDirectory, EmbeddedSubModelsAndAConnectionReadAndSaveBackByteForByte) {
  const fs::path dir = CopyGolden("Crane");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());

  // The owner keeps its own records; the sub-models keep theirs.
  ASSERT_EQ(model.BodyList.Count(), 1);
  EXPECT_EQ(model.BodyList[0]->Name(), "Mast");
  ASSERT_EQ(model.JointList.Count(), 1);
  ASSERT_EQ(model.SubsList.Count(), 2);
  TSubsystem* arm = model.SubsList[0];
  EXPECT_EQ(arm->SubsType(), ssMBSIncluded);
  auto* armModel = dynamic_cast<TMBSSubsystem*>(arm->SubSystem());
  ASSERT_NE(armModel, nullptr);
  EXPECT_EQ(armModel->Name(), "Arm");
  EXPECT_EQ(armModel->ObjectIdentifier(), "arm");
  EXPECT_EQ(armModel->ssPosition[2], "h");
  EXPECT_EQ(armModel->AxisIndicies[0], 3);
  EXPECT_DOUBLE_EQ(armModel->Angles[0], 90.0);
  ASSERT_EQ(armModel->BodyList.Count(), 1);
  EXPECT_EQ(armModel->BodyList[0]->Name(), "\xD0\xA1\xD1\x82\xD1\x80\xD0\xB5\xD0\xBB\xD0\xB0");  // UTF-8
  ASSERT_EQ(armModel->JointList.Count(), 1);
  TJoint* hinge = armModel->JointList[0];
  auto* ground = dynamic_cast<TBallast*>(model.SubsList[1]->SubSystem());
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->Dimension, 2);
  EXPECT_EQ(ground->BodyList.Count(), 0);
  // The owner's full list holds the sub-model's body after its own.
  EXPECT_EQ(model.FullBodyList().Count(), 2);

  // The connection ties the sub-model's joint to a point on the mast.
  ASSERT_EQ(model.ConnList.Count(), 1);
  auto* conn = dynamic_cast<TConnection*>(model.ConnList[0]);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->Element(), hinge);
  ASSERT_NE(conn->Point(), nullptr);
  EXPECT_EQ(conn->Point()->fParent, model.BodyList[0]);
  EXPECT_EQ(conn->Point()->GetPoint(3), "h");
  EXPECT_EQ(hinge->ExtConnectionPoint(), conn->Point());
  EXPECT_EQ(hinge->Body2(), model.BodyList[0]);
  EXPECT_EQ(conn->ExtBodyHandle, model.BodyList[0]->Handle());

  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

}  // namespace
