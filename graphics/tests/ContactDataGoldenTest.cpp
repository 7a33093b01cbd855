// A model directory with contact data of the Z-surface, sphere-pair and
// curve kinds, polygonal surfaces given by graphic objects, reads and saves
// back byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "graphics/ContactDataServices.h"
#include "graphics/ContactSurface.h"
#include "model/forces/ContactPlane.h"
#include "graphics/GraphicObject.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Stream.h"

using namespace zq;
using namespace zq::graphics;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as they are on disk, which a byte comparison needs. A file that
// cannot be opened gives an empty string, not an error.
std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// SetUp swaps process-wide hooks and pointers for its own and keeps the old values in the fOld
// members, which TearDown puts back. A new hook needs all three: a member, a save before the
// install calls, and a restore.
class ContactDataGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // Freeing first means the function table is filled afresh, whatever an earlier test in the
    // same process left in it.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // These saves must stay ahead of the two install calls below; taken later, they would record
    // the test's own hooks and TearDown would restore those.
    fOldClass = model::GraphicObjectRecordClass;
    fOldAt = OwnerGraphicObjectAt;
    fOldInertia = model::OwnerPictureInertia;
    fOldZ = model::ZSurfacePictureServices;
    fOldPar = model::ParametricSurfaceServices;
    fOldFolder = base::ActiveModelFolder;
    fOldName = base::ActiveModelName;
    InstallModelGraphicObjects();
    InstallContactDataServices();
    // The process id keeps test processes running at the same time in separate folders. Clearing
    // the folder first drops leftovers of an earlier run that had the same id.
    Root = fs::temp_directory_path() / ("zq_contact_golden-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    // Each message is answered with Yes, so a question raised during a read or save does not wait
    // for a user.
    fOldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
      platform::TMessageAnswer a;
      a.ModalResult = platform::mrYes;
      return a;
    });
    fOldErrorHook = base::ReadErrorHook;
    // The hook captures this fixture, so it must not outlive it; TearDown puts the old one back.
    // An entry is the code, a space and the text.
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) {
      Errors.push_back(std::to_string(Code) + " " + Text);
    };
    Base0.SetName("Base0");
    fOldBase0 = model::Base0Body;
    // The global points at a member of the fixture and would dangle after the test if TearDown did
    // not reset it.
    model::Base0Body = &Base0;
  }
  void TearDown() override {
    model::Base0Body = fOldBase0;
    fs::remove_all(Root);
    base::ReadErrorHook = fOldErrorHook;
    platform::SetMessageHandler(fOldHandler);
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
    model::GraphicObjectRecordClass = fOldClass;
    OwnerGraphicObjectAt = fOldAt;
    model::OwnerPictureInertia = fOldInertia;
    model::ZSurfacePictureServices = fOldZ;
    model::ParametricSurfaceServices = fOldPar;
    // The parser is cleared while the functions still exist, the reverse of the order in SetUp.
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The test deletes and rewrites files in the model folder, so it works on a copy and leaves the
  // source tree unchanged. A failed copy throws, which fails the test.
  fs::path Copy(const std::string& Name) {
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "model/tests/data/models" / Name, Root / Name, fs::copy_options::recursive);
    return Root / Name;
  }

  fs::path Root;
  std::vector<std::string> Errors;
  model::TBody Base0;

 private:
  const base::TReadWriteElementClass* fOldClass = nullptr;
  decltype(OwnerGraphicObjectAt) fOldAt;
  decltype(model::OwnerPictureInertia) fOldInertia;
  model::TZSurfacePictureServices fOldZ;
  model::TParametricSurfaceServices fOldPar;
  std::string fOldFolder, fOldName;
  platform::TMessageHandler fOldHandler;
  decltype(base::ReadErrorHook) fOldErrorHook;
  model::TBody* fOldBase0 = nullptr;
};

TEST_F(ContactDataGolden, TerrainReadsAndSavesBackByteForByte) {
  const fs::path dir = Copy("Terrain");
  // Taken before anything is saved, since the save replaces this very file.
  const std::string golden = Bytes(dir / "input.dat");
  model::TZQMBSObject m;
  ASSERT_TRUE(m.ReadFromFile(dir.string())) << ::testing::PrintToString(Errors);
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  ASSERT_EQ(m.GOList.Count(), 2);
  ASSERT_EQ(m.CFrcList.Count(), 9);
  ASSERT_EQ(m.CurveList.Count(), 1);

  // Contacts are addressed by their place in the list. The cast yields null, and the test stops,
  // if a record was read as another kind.
  auto* tyres = dynamic_cast<model::TContZPoints*>(m.CFrcList[0]->CFrcData());
  ASSERT_NE(tyres, nullptr);
  EXPECT_EQ(m.CFrcList[0]->Body1(), m.BodyList[1]);
  EXPECT_EQ(m.CFrcList[0]->Body2(), m.BodyList[0]);
  EXPECT_EQ(tyres->FunctionDescription(), model::fdPolyGO);
  // The index counts from 0 in GOList: 0 is the object named Ground, and the 1 of the next contact
  // is Step.
  EXPECT_EQ(tyres->PolyGOIndex(), 0);
  EXPECT_EQ(tyres->Points.Count(), 4);
  EXPECT_EQ(tyres->f, "0.6");

  auto* kerb = dynamic_cast<model::TContZSphere*>(m.CFrcList[1]->CFrcData());
  ASSERT_NE(kerb, nullptr);
  EXPECT_EQ(kerb->PolyGOIndex(), 1);
  EXPECT_EQ(kerb->NormalDirection(), model::ndSurface);
  EXPECT_DOUBLE_EQ(kerb->nRadius, 0.25);

  auto* hill = dynamic_cast<model::TContZSphere*>(m.CFrcList[2]->CFrcData());
  ASSERT_NE(hill, nullptr);
  EXPECT_EQ(hill->ContactFunction(), "h*sin(p1)*cos(p2)");
  EXPECT_EQ(hill->NormalDirection(), model::ndCircle);
  // Vector components are numbered from 1, so [3] is the third one.
  EXPECT_DOUBLE_EQ(hill->nCenterPoint[3], -0.01);

  auto* wheel = dynamic_cast<model::TContZCircle*>(m.CFrcList[3]->CFrcData());
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->FunctionDescription(), model::fdExternal);
  EXPECT_EQ(wheel->ContactFunction(), "Road_Profile");
  EXPECT_EQ(wheel->CircleNormal(), numerics::TVector3(0, 1, 0));

  auto* marbles = dynamic_cast<model::TContSphereSphere*>(m.CFrcList[5]->CFrcData());
  ASSERT_NE(marbles, nullptr);
  EXPECT_TRUE(marbles->InternalContact);
  EXPECT_DOUBLE_EQ(marbles->nRadius2, 0.5);
  EXPECT_EQ(marbles->nCenterPoint2, numerics::TVector3(0.2, 0, 0.4));

  auto* follower = dynamic_cast<model::TContPointCurve*>(m.CFrcList[6]->CFrcData());
  ASSERT_NE(follower, nullptr);
  // Comparing pointers shows that the contact refers to the model's own curve object, not an equal
  // copy; the cylinder contact below shares the same one.
  EXPECT_EQ(follower->Curve, m.CurveList[0]);
  EXPECT_TRUE(follower->DisableIfOut);
  EXPECT_TRUE(follower->Visible);
  EXPECT_EQ(follower->nPoint, numerics::TVector3(0, 0.5, -0.25));

  auto* roller = dynamic_cast<model::TContCylinderCircle*>(m.CFrcList[7]->CFrcData());
  ASSERT_NE(roller, nullptr);
  EXPECT_EQ(roller->AxisCurve, m.CurveList[0]);

  auto* shells = dynamic_cast<model::TContParametric*>(m.CFrcList[8]->CFrcData());
  ASSERT_NE(shells, nullptr);
  ASSERT_EQ(shells->GetSFCount(0), 2);
  EXPECT_EQ(shells->GetSFCount(1), 0);
  auto* first = dynamic_cast<TSingleParSf*>(shells->GetSF(0, 0));
  auto* second = dynamic_cast<TSingleParSf*>(shells->GetSF(0, 1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both entries carry index 1 and differ in ReverseNormal, so entries merged by index would fail
  // here.
  EXPECT_EQ(first->SFIndex, 1);
  EXPECT_EQ(second->SFIndex, 1);
  EXPECT_FALSE(first->ReverseNormal);
  EXPECT_TRUE(second->ReverseNormal);
  EXPECT_FALSE(second->SlidingP1);
  // The parent is the contact force in the list, not the data object that holds the surfaces.
  EXPECT_EQ(first->Parent(), m.CFrcList[8]);

  // Both objects are surfaces, the ground once though two contacts use it.
  EXPECT_TRUE(m.ThereArePolyAsZSurfaces());
  auto list = m.GetPolyAsZSurfaceList();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ((*list)[0]->Name(), "Ground");
  EXPECT_EQ((*list)[1]->Name(), "Step");

  // With the old file gone, the comparison can only pass on bytes the save wrote.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(m.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);

  // zsurface.dat: the ground's cell tree, then the step's, back to back,
  // without header or count; the ground once though two contacts use it.
  const std::string trees = Bytes(dir / "zsurface.dat");
  TStringStream ground, step;
  m.GOList[0]->SaveRegularZSurfaceToFile(ground);
  m.GOList[1]->SaveRegularZSurfaceToFile(step);
  // Without these two checks, empty trees would equal a zsurface.dat that is empty or absent, as
  // Bytes gives an empty string for both.
  ASSERT_FALSE(ground.DataString().empty());
  ASSERT_FALSE(step.DataString().empty());
  EXPECT_EQ(trees, ground.DataString() + step.DataString());

  // Read back, the objects take their trees from the file.
  model::TZQMBSObject again;
  ASSERT_TRUE(again.ReadFromFile(dir.string())) << ::testing::PrintToString(Errors);
  ASSERT_EQ(again.GOList.Count(), 2);
  // False means the trees came in with the read; the byte comparison below then confirms the
  // content for the ground.
  EXPECT_FALSE(again.GOList[0]->NeedRecalcZSurfaces());
  EXPECT_FALSE(again.GOList[1]->NeedRecalcZSurfaces());
  TStringStream ground2;
  again.GOList[0]->SaveRegularZSurfaceToFile(ground2);
  EXPECT_EQ(ground2.DataString(), ground.DataString());
}

}  // namespace
