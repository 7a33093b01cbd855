// Model directories that hold sub-models and connections: the embedded
// records of included and ballast sub-models, connections of a sub-model's
// element to a body of the owner, read from a hand-written directory and
// saved back byte for byte; likewise a directory with the force, sensor,
// frame and variable records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/SpringForce.h"
#include "model/object/Connections.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

using filetests::Bytes;
using filetests::Crlf;
using filetests::GoldenFolder;
using filetests::Put;

// Gives a test a private folder and records what the model code reports. The message handler, the
// read error hook, the two base bodies and the active model's folder and name are globals; SetUp
// remembers the old values and TearDown puts them back. The handler and the hook capture this
// object, so they must not outlive it.
class SubModelDirectory : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    // The random suffix keeps test processes running side by side out of each other's folder.
    Root = fs::temp_directory_path() / ("zq_submodeldir_" + std::to_string(rd()));
    fs::create_directories(Root);
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      platform::TMessageAnswer a;
      // A question is answered yes unless a text part in Answers matches. The loop does not stop
      // at a match, so the last matching entry wins and a test can override an earlier answer by
      // appending one.
      a.ModalResult = platform::mrYes;
      for (const auto& [part, answer] : Answers)
        if (r.Text.find(part) != std::string::npos) a.ModalResult = answer;
      return a;
    });
    Base0.SetName("Base0");
    External.SetName("External");
    OldBase = Base0Body;
    OldExternal = ExternalBody;
    Base0Body = &Base0;
    ExternalBody = &External;
    OldErrorHook = base::ReadErrorHook;
    // Codes are only collected here, so that a test can assert that there were none and print them
    // when a read fails.
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
    // Besides being restored in TearDown, these two serve as the expected values where a test
    // checks that reading a sub-model leaves the active model alone.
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
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test at this point.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // Tests delete and rewrite input.dat, so they work on a copy under Root and leave the reference
  // directory as it was.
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
  std::vector<std::pair<std::string, int>> Answers;  // text part -> answer
  std::string OldFolder, OldName;
};

TEST_F(SubModelDirectory, EmbeddedSubModelsAndAConnectionReadAndSaveBackByteForByte) {
  const fs::path dir = CopyGolden("Crane");
  // The bytes are taken before anything is read or written, since the file itself is deleted later
  // in the test.
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());

  // The owner keeps its own records; the sub-models keep theirs.
  ASSERT_EQ(model.BodyList.Count(), 1);
  EXPECT_EQ(model.BodyList[0]->Name(), "Mast");
  ASSERT_EQ(model.JointList.Count(), 1);
  ASSERT_EQ(model.SubsList.Count(), 2);
  // An element in SubsList is only the holder; the model or ballast behind it comes from
  // SubSystem(), and the cast tells which of the two was read.
  TSubsystem* arm = model.SubsList[0];
  EXPECT_EQ(arm->SubsType(), ssMBSIncluded);
  auto* armModel = dynamic_cast<TMBSSubsystem*>(arm->SubSystem());
  ASSERT_NE(armModel, nullptr);
  EXPECT_EQ(armModel->Name(), "Arm");
  EXPECT_EQ(armModel->ObjectIdentifier(), "arm");
  // Placement keeps the kinds of value apart: the position stays an expression in the owner's
  // identifiers, while the axis is an index and the angle a number in degrees.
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
  // The ballast contributes no body, so the full list below is the mast plus the arm's one body.
  EXPECT_EQ(ground->BodyList.Count(), 0);
  // The owner's full list holds the sub-model's body after its own.
  EXPECT_EQ(model.FullBodyList().Count(), 2);

  // The connection ties the sub-model's joint to a point on the mast.
  ASSERT_EQ(model.ConnList.Count(), 1);
  auto* conn = dynamic_cast<TConnection*>(model.ConnList[0]);
  ASSERT_NE(conn, nullptr);
  // This compares pointers: the connection must refer to the joint object inside the sub-model,
  // not to a copy or a namesake.
  EXPECT_EQ(conn->Element(), hinge);
  ASSERT_NE(conn->Point(), nullptr);
  EXPECT_EQ(conn->Point()->fParent, model.BodyList[0]);
  EXPECT_EQ(conn->Point()->GetPoint(3), "h");
  // Reading the connection also has to update the joint: its outer point is the connection's
  // point, and its second body becomes the owner's mast.
  EXPECT_EQ(hinge->ExtConnectionPoint(), conn->Point());
  EXPECT_EQ(hinge->Body2(), model.BodyList[0]);
  EXPECT_EQ(conn->ExtBodyHandle, model.BodyList[0]->Handle());

  // With the old file gone, the comparison can only succeed on a file that the save has written
  // again in the same directory.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

TEST_F(SubModelDirectory, AnExternalSubModelAndItsConnectionReadAndSaveBackByteForByte) {
  const fs::path dir = CopyGolden("Harbour");
  const fs::path hookDir = dir / "Hook";
  const std::string golden = Bytes(dir / "input.dat");
  // The sub-model's own file is remembered too, to show at the end that saving the owner did not
  // touch it.
  const std::string hookText = Bytes(hookDir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());

  // The sub-model is read from its folder inside the owner's directory.
  ASSERT_EQ(model.SubsList.Count(), 1);
  EXPECT_EQ(model.SubsList[0]->SubsType(), ssMBSExternal);
  auto* hook = dynamic_cast<TMBSSubsystem*>(model.SubsList[0]->SubSystem());
  ASSERT_NE(hook, nullptr);
  // ParentName holds just the folder name, which is also what the owner's record stores.
  EXPECT_EQ(hook->ParentName, "Hook");
  ASSERT_EQ(hook->BodyList.Count(), 1);
  EXPECT_EQ(hook->BodyList[0]->Name(), "Block");
  ASSERT_EQ(hook->JointList.Count(), 1);
  TJoint* rope = hook->JointList[0];
  // The rope hangs from a point of the pier, given in the owner's identifiers.
  ASSERT_EQ(model.BodyList.Count(), 1);
  TBody* pier = model.BodyList[0];
  EXPECT_EQ(pier->Name(), "\xD0\x9F\xD0\xB8\xD1\x80\xD1\x81");  // UTF-8
  ASSERT_EQ(model.ConnList.Count(), 1);
  auto* conn = dynamic_cast<TConnection*>(model.ConnList[0]);
  ASSERT_NE(conn, nullptr);
  // Joint and point live in different models: the rope belongs to the hook's joint list, its
  // attachment point to the pier in the owner.
  EXPECT_EQ(conn->Element(), rope);
  ASSERT_NE(rope->ExtConnectionPoint(), nullptr);
  EXPECT_EQ(rope->ExtConnectionPoint()->fParent, pier);
  EXPECT_EQ(rope->Body2(), pier);
  EXPECT_EQ(conn->Point()->GetPoint(3), "depth");

  // The owner writes the folder name only; the sub-model's directory is not
  // written by the owner's save.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
  EXPECT_EQ(Bytes(hookDir / "input.dat"), hookText);
}

// Variables, a scalar torque, a linear, an applied and a special (spring)
// force, a sensor and a local frame, each in its own record form.
TEST_F(SubModelDirectory, EveryForceSensorFrameAndVariableRecordReadsAndSavesBackByteForByte) {
  // The checks below run record by record and look at values from different places in each record,
  // because a byte-for-byte save alone would not show that a value landed in the right field.
  const fs::path dir = CopyGolden("Workshop");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());
  ASSERT_EQ(model.BodyList.Count(), 2);
  TBody* arm = model.BodyList[0];
  TBody* wheel = model.BodyList[1];

  ASSERT_EQ(model.VarList.Count(), 2);
  EXPECT_EQ(model.VarList[1]->Name(), "lift");
  // Expressions are kept as text and not replaced by their value, otherwise the saved file could
  // not match.
  EXPECT_EQ(model.VarList[1]->Expression(), "speed*l");

  // The torque is filed as a torque, not as a bipolar force.
  EXPECT_EQ(model.BFrcList.Count(), 0);
  ASSERT_EQ(model.STrqList.Count(), 1);
  TSTrq* motor = model.STrqList[0];
  EXPECT_EQ(motor->Body1(), arm);
  EXPECT_EQ(motor->Body2(), wheel);
  EXPECT_EQ(motor->Position[1]->ro1[1], "l");
  EXPECT_EQ(motor->Position[1]->Axes[1], 2);
  EXPECT_EQ(motor->Position[1]->Angles[1], "90");
  // Here the angle is a text, unlike the angles of the linear force and the local frame, which are
  // compared as numbers.
  EXPECT_EQ(motor->BipolarForce->ForceType(), sftLinear);
  auto* law = dynamic_cast<TBFrcLinear*>(motor->BFrcData());
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->cStiff, "2*k");

  ASSERT_EQ(model.LFrcList.Count(), 1);
  TLFrc* mount = model.LFrcList[0];
  EXPECT_EQ(mount->Body2(), wheel);
  EXPECT_EQ(mount->ElementMatrix[3][3], "5000");
  EXPECT_EQ(mount->ElementMatrix[6][6], "2*k");
  EXPECT_EQ(mount->Force0[1][3], "-10");
  EXPECT_EQ(mount->NCoils, 5);
  // The first argument picks one of the two rotation sets, the second the step within it. The sets
  // are tested at different steps so that a mix-up of the two indices shows.
  EXPECT_EQ(mount->GetAxis(1, 1), 3);
  EXPECT_DOUBLE_EQ(mount->GetAngle(1, 1), 90.0);
  EXPECT_EQ(mount->GetAxis(2, 3), 1);
  EXPECT_DOUBLE_EQ(mount->GetAngle(2, 3), -30.0);
  EXPECT_EQ(mount->DissMatrix[2][2], "5");
  // The neighbour is looked at as well, so that a 5 filed one column too far would be noticed.
  EXPECT_EQ(mount->DissMatrix[2][3], "");

  ASSERT_EQ(model.AFrcList.Count(), 1);
  TAFrc* push = model.AFrcList[0];
  EXPECT_EQ(push->BodyRef(), arm);
  // Force is indexed from 0: the entry [0][0] is the first text.
  EXPECT_EQ(push->Force[0][0], "10*sin(t)");
  EXPECT_EQ(push->Force[1][2], "1");

  ASSERT_EQ(model.SFrcList.Count(), 1);
  TSpecialFrc* coil = model.SFrcList[0];
  EXPECT_EQ(coil->GetElementType(), sfrcSpring);
  auto* spring = dynamic_cast<TSpringFrc*>(coil->SFrcData());
  ASSERT_NE(spring, nullptr);
  // The height is an identifier, and it turns up in brackets in the end point checked below.
  EXPECT_EQ(spring->Height(), "l");
  EXPECT_EQ(spring->NumOfCoil, "8");
  // The end point is the start point moved by the height along +z.
  EXPECT_EQ(spring->GetAttachmentPoints21(3), "0.2+(l)");

  // The local frame is filed as a frame, not as a sensor.
  ASSERT_EQ(model.Sensors.Count(), 1);
  ASSERT_EQ(model.LocalSC.Count(), 1);
  TSensor* tip = model.Sensors[0];
  EXPECT_EQ(tip->Name(), "Tip");
  EXPECT_EQ(tip->fParent, wheel);
  EXPECT_EQ(tip->GetPoint(3), "l");
  EXPECT_EQ(tip->comment, "rim contact");
  TLocalSC* hub = model.LocalSC[0];
  EXPECT_EQ(hub->Name(), "\xD0\xA1\xD1\x82\xD1\x83\xD0\xBF\xD0\xB8\xD1\x86\xD0\xB0");  // UTF-8
  EXPECT_EQ(hub->fParent, arm);
  // The rotation steps are checked in order, 90 degrees about axis 3 and then 45 about axis 1,
  // since swapping them would describe another orientation.
  EXPECT_EQ(hub->GetAxis(1), 3);
  EXPECT_DOUBLE_EQ(hub->GetAngle(1), 90.0);
  EXPECT_EQ(hub->GetAxis(2), 1);
  EXPECT_DOUBLE_EQ(hub->GetAngle(2), 45.0);

  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

// Two gear pairs: an external pair with all its texts given, and an internal
// one dropped as gear component 2, whose "gearing" key follows that line.
TEST_F(SubModelDirectory, GearPairRecordsReadAndSaveBackByteForByte) {
  const fs::path dir = CopyGolden("Gearbox");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());
  ASSERT_EQ(model.BodyList.Count(), 3);
  ASSERT_EQ(model.SFrcList.Count(), 2);

  TSpecialFrc* pair = model.SFrcList[0];
  EXPECT_EQ(pair->SFrcType(), sfrcGearing);
  EXPECT_EQ(pair->Body1(), model.BodyList[0]);
  EXPECT_EQ(pair->Body2(), model.BodyList[1]);
  auto* gear = dynamic_cast<TGearingFRC*>(pair->SFrcData());
  ASSERT_NE(gear, nullptr);
  // The two gear axes sit at index 1 and 2, and so do the component indices further down.
  EXPECT_EQ(gear->Vectors[1], numerics::TVector3(1, 0, 0));
  EXPECT_EQ(gear->Vectors[2], numerics::TVector3(1, 0, 0));
  EXPECT_EQ(gear->GearRatio, "0.5");
  EXPECT_EQ(gear->Clearance, "1e-5");
  EXPECT_EQ(gear->cStiffness, "c");
  EXPECT_EQ(gear->GearAngle, "20");
  EXPECT_TRUE(gear->ExternalGearing);
  // Zero means that no gear component is named for this side, as against the 2 in the second pair.
  EXPECT_EQ(gear->GearComponentIndex[1], 0);

  TSpecialFrc* annulus = model.SFrcList[1];
  EXPECT_EQ(annulus->Body2(), model.BodyList[2]);
  auto* ring = dynamic_cast<TGearingFRC*>(annulus->SFrcData());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->Vectors[2], numerics::TVector3(0, 0, -1));
  EXPECT_EQ(ring->GearRatio, "0.25");
  // The key for an internal pair is read after the component line, so handling the component must
  // neither swallow that key nor set the flag back.
  EXPECT_FALSE(ring->ExternalGearing);
  EXPECT_EQ(ring->GearComponentIndex[1], 2);
  EXPECT_EQ(ring->GearComponentIndex[2], 0);

  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

// ---------------------------------------------------------------- external sub-models

// A model directory Folder/Hook whose only body is named Marker.
void PutHook(const fs::path& Folder, const std::string& Marker) {
  // The marker is the body's name, so a test can tell from the model in memory which of several
  // Hook folders was read.
  Put(Folder / "Hook" / "input.dat",
      Crlf("with main;\n  type=mbs; \nwith body1; name=\"" + Marker + "\"; ppjoint=0; \nwith end;\n"));
}

// Adds an owner model "Top" with one external sub-model element, plus sample and library folders
// to search. The search settings, the reader hook and the file dialog handler are globals and are
// restored in TearDown before the base fixture's own.
class ExternalSubModels : public SubModelDirectory {
 public:
  void SetUp() override {
    // The base fixture goes first: it creates Root, which the paths below are built on, and
    // installs the message handler that uses Answers.
    SubModelDirectory::SetUp();
    OldLibrary = SubsystemLibraryPaths;
    OldSample = SampleSubsystemsFolder;
    OldReader = ReadExternalModel;
    // No reader hook is in force during these tests, so models are read from the folders on disk.
    ReadExternalModel = nullptr;
    // Plays the user in the folder dialog: a call takes the front entry of Choices, and once the
    // list is empty the answer is left unaccepted, which counts as a cancel. The titles are kept
    // so that a test can count how often it was asked.
    OldDialog = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& r) {
      DialogTitles.push_back(r.Title);
      platform::TFileDialogAnswer a;
      if (!Choices.empty()) {
        a.Accepted = true;
        a.FileName = Choices.front().string();
        Choices.erase(Choices.begin());
      }
      return a;
    });
    // Path and name together give the owner's directory Root/Top, the first place where the search
    // looks for the sub-model's folder.
    Top.SetPath(Root.string());
    Top.SetName("Top");
    fs::create_directories(Root / "Top");
    Element = new TSubsystem(&Top);
    Element->SetName("crane hook");
    Top.SubsList.Add(Element);
    // Setting the type gives the element the sub-model object that Sub() casts to, so this must
    // come before Sub() is used.
    Element->SetSubsType(ssMBSExternal);
    SampleSubsystemsFolder = (Root / "Samples").string();
    SubsystemLibraryPaths = {(Root / "Lib1").string(), (Root / "Lib2").string()};
    // This stays the first entry, because the test of failing reads cuts Answers back to one
    // element between its cases.
    Answers.push_back({"Read the model", platform::mrYes});
  }
  void TearDown() override {
    SubsystemLibraryPaths = OldLibrary;
    SampleSubsystemsFolder = OldSample;
    ReadExternalModel = OldReader;
    platform::SetFileDialogHandler(OldDialog);
    SubModelDirectory::TearDown();
  }
  TMBSSubsystem* Sub() { return dynamic_cast<TMBSSubsystem*>(Element->SubSystem()); }
  // The "parent" key as the reader hands it over; the read error code.
  int32_t ReadParent(const std::string& Name) {
    int32_t err = 0;
    // A key that is refused without a code is reported as 3, so a return of 0 does mean that the
    // model was read.
    if (!Sub()->ReadParameter("parent", Name, err) && err == 0) err = 3;
    return err;
  }
  std::string ReadMarker() { return Sub()->BodyList.Count() == 1 ? Sub()->BodyList[0]->Name() : "<none>"; }

  TZQMBSObject Top;
  TSubsystem* Element = nullptr;
  std::vector<fs::path> Choices;
  std::vector<std::string> DialogTitles;
  std::vector<std::string> OldLibrary;
  std::string OldSample;
  std::function<bool(TMBSSubsystem&, const std::string&, const std::string&)> OldReader;
  platform::TFileDialogHandler OldDialog;
};

TEST_F(ExternalSubModels, TheSearchTakesOwnerFolderThenSamplesThenLibrariesInOrder) {
  // Each case: folders holding a "Hook" model; the one read is named after
  // its folder.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Top", "Samples", "Lib1"}, "Top"},
      {{"Samples", "Lib1", "Lib2"}, "Samples"},
      {{"Lib2", "Lib1"}, "Lib1"},
      {{"Lib2"}, "Lib2"},
  };
  for (const auto& [folders, expected] : cases) {
    // Folders from the previous case are cleared first; a leftover Hook in Top would otherwise win
    // the search in the cases after it.
    for (const char* f : {"Top", "Samples", "Lib1", "Lib2"}) fs::remove_all(Root / f / "Hook");
    for (const std::string& f : folders) PutHook(Root / f, f);
    Messages.clear();
    EXPECT_EQ(ReadParent("Hook"), 0) << expected;
    EXPECT_EQ(ReadMarker(), expected);
    // Both paths name the folder that contains Hook, not Hook itself; the folder name is held
    // separately in ParentName.
    EXPECT_EQ(Sub()->ParentPath, (Root / expected).string());
    EXPECT_EQ(Sub()->Path(), (Root / expected).string());
    EXPECT_EQ(Sub()->ParentName, "Hook");
    EXPECT_EQ(Sub()->GetParentPath(), expected == "Top" ? (Root / "Top").string() : (Root / expected).string());
    // Finding a model in a known folder must not add to the library list or reorder it.
    EXPECT_EQ(SubsystemLibraryPaths, (std::vector<std::string>{(Root / "Lib1").string(), (Root / "Lib2").string()}));
    // Reading another model must leave the active model's folder and name as they were before.
    EXPECT_EQ(base::ActiveModelFolder, OldFolder);
    EXPECT_EQ(base::ActiveModelName, OldName);
  }
}

TEST_F(ExternalSubModels, AMissingFolderIsLookedForWithTheUsersChoice) {
  PutHook(Root / "Elsewhere", "chosen");
  fs::create_directories(Root / "Wrong");
  // The first choice holds no Hook folder, so the user is asked again and the second one is taken.
  // That is why two dialog titles are expected for a single key.
  Choices = {Root / "Wrong", Root / "Elsewhere"};
  EXPECT_EQ(ReadParent("Hook"), 0);
  EXPECT_EQ(ReadMarker(), "chosen");
  EXPECT_EQ(DialogTitles.size(), 2u);
  EXPECT_EQ(DialogTitles[0], base::LocalisedStrings(316));
  // The chosen folder joins the library folders; the others stay.
  EXPECT_EQ(SubsystemLibraryPaths, (std::vector<std::string>{(Root / "Lib1").string(), (Root / "Lib2").string(),
                                                              (Root / "Elsewhere").string()}));
  bool asked234 = false, asked235 = false;
  for (const std::string& m : Messages) {
    // The flags gather over all messages, so the test needs each question to appear but does not
    // fix their order. The first is recognised by the element's name, the second by its wording.
    asked234 |= m.find("crane hook") != std::string::npos;
    asked235 |= m.find("Choose again") != std::string::npos;
  }
  EXPECT_TRUE(asked234);
  EXPECT_TRUE(asked235);
}

TEST_F(ExternalSubModels, DecliningOrCancellingOrBatchModeFailTheKeyWithCode300) {
  struct Case {
    const char* What;
    std::function<void(ExternalSubModels&)> Setup;
  };
  // The setups do not capture the fixture but receive it as an argument. All four must end in the
  // same code 300, whichever way the search is given up.
  const std::vector<Case> cases = {
      {"declined", [](ExternalSubModels& t) { t.Answers.push_back({"Look for it", platform::mrNo}); }},
      {"cancelled", [](ExternalSubModels& t) { t.Choices.clear(); }},
      {"wrong folder, no retry",
       [](ExternalSubModels& t) {
         fs::create_directories(t.Root / "Wrong");
         t.Choices = {t.Root / "Wrong"};
         t.Answers.push_back({"Choose again", platform::mrNo});
       }},
      {"batch", [](ExternalSubModels&) { base::BatchMode = true; }},
  };
  for (const Case& c : cases) {
    // Only the answer placed by SetUp is kept, so a refusal added for one case does not decide the
    // next.
    Answers.resize(1);
    Messages.clear();
    DialogTitles.clear();
    c.Setup(*this);
    // A fresh log is swapped in so that the count of one below covers this case alone; the old log
    // is moved back at the end of the round.
    std::unique_ptr<TStringList> oldLog = std::move(base::MessageLog);
    base::MessageLog = std::make_unique<TStringList>();
    EXPECT_EQ(ReadParent("Hook"), 300) << c.What;
    // Neither a refused search nor a wrong folder may enter the library list, which keeps its two
    // entries.
    EXPECT_EQ(SubsystemLibraryPaths.size(), 2u) << c.What;
    if (base::BatchMode) {
      // Logged, never a question, and the process goes on.
      ASSERT_EQ(base::MessageLog->Count(), 1);
      EXPECT_NE((*base::MessageLog)[0].find("crane hook cannot be read"), std::string::npos);
      EXPECT_TRUE(Messages.empty());
      EXPECT_TRUE(DialogTitles.empty());
    }
    base::MessageLog = std::move(oldLog);
    // The flag is global and would turn off the questions in later tests if it stayed set.
    base::BatchMode = false;
  }
}

TEST_F(ExternalSubModels, SaveToParentReplacesTheFileWholeAndDropsThatDirectorysEquations) {
  PutHook(Root / "Lib1", "Lib1");
  ASSERT_EQ(ReadParent("Hook"), 0);
  const fs::path dir = Root / "Lib1" / "Hook";
  // An equations library matches the model it was generated from, so saving a changed model has to
  // remove the one in its directory.
  Put(dir / EquationsLibraryName(), "stale");
  // Another model's equations under the active model's name stay.
  base::ActiveModelName = "Top";
  // This file lies beside Hook under the active model's name. It would be hit if the directory
  // were worked out from ActiveModelName instead of the sub-model's own folder.
  Put(Root / "Lib1" / "Top" / EquationsLibraryName(), "other");
  Sub()->BodyList[0]->SetName("renamed");
  ASSERT_TRUE(Sub()->SaveToParent());
  EXPECT_NE(Bytes(dir / "input.dat").find("name=\"renamed\""), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / EquationsLibraryName()));
  EXPECT_TRUE(fs::exists(Root / "Lib1" / "Top" / EquationsLibraryName()));
  // A successful save also clears the modified mark that renaming the body leaves behind.
  EXPECT_FALSE(Sub()->Modified());

  // A directory that cannot be written: error, and the old file stays whole.
  const std::string before = Bytes(dir / "input.dat");
  // Without write permission no file can be created or replaced in the directory, while the old
  // one can still be read for the comparison.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  Messages.clear();
  Sub()->BodyList[0]->SetName("lost");
  // The result is kept in a variable so that the permissions are restored before anything is
  // checked, as TearDown has to be able to delete the folder.
  const bool saved = Sub()->SaveToParent();
  fs::permissions(dir, fs::perms::owner_all);
  if (::geteuid() != 0) {  // the superuser writes anyway
    EXPECT_FALSE(saved);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Bytes(dir / "input.dat"), before);
  }
  // A folder that is not there: error code 209, shown with the text 274.
  Messages.clear();
  Sub()->ParentName = "Gone";
  EXPECT_FALSE(Sub()->SaveToParent());
  ASSERT_EQ(Messages.size(), 1u);
  // The message gives the full path of the file, built from the sub-model's path, its ParentName
  // and input.dat, so the user can see which folder was meant.
  EXPECT_EQ(Messages[0], "Cannot create the folder or the file " + (Root / "Lib1" / "Gone" / "input.dat").string() + ".");
  // A folder name leading out of the model tree is never written to.
  Sub()->ParentName = "..";
  EXPECT_FALSE(Sub()->SaveToParent());
}

}  // namespace
