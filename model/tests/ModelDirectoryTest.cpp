// The model directory: hand-written model directories read into a model
// object and save back line for line; the keys of the main record; history
// copies; single files, protected directories and strings; the question
// before reading into a model that holds another one; failures that leave
// every file whole; side files and identifier files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/InputOptions.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;
using zq::numerics::TMatrix3;
using zq::numerics::TVector3;
namespace fs = std::filesystem;

namespace {

using filetests::Bytes;
using filetests::Crlf;
using filetests::GoldenFolder;
using filetests::Put;

// Shared fixture. The code under test talks to process-wide hooks and variables, so SetUp saves
// and replaces them and TearDown puts them back; a test that changes another global has to restore
// it itself. Messages and read error codes are recorded instead of shown, so a test can check both
// what was reported and that nothing was.
class ModelDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The random number in the folder name keeps test runs from sharing a directory, since each
    // test writes, deletes and counts files below Root.
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_modeldir_" + std::to_string(rd()));
    fs::create_directories(Root);
    // The handler captures this, so it must not outlive the fixture; TearDown reinstates the old
    // one for that reason.
    OldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      platform::TMessageAnswer a;
      // A request that offers a Yes button is a question and gets Answer; a plain notice is closed
      // with OK. A test steers the question by setting Answer before the call.
      a.ModalResult = (r.Buttons.Contains(platform::mbYes) ? Answer : platform::mrOk);
      return a;
    });
    Base0.SetName("Base0");
    // Base0Body is a global pointer. It is aimed at the fixture's own body for the test, so joints
    // given &Base0 are tied to what the model code sees as Base0Body.
    OldBase = Base0Body;
    Base0Body = &Base0;
    OldErrorHook = base::ReadErrorHook;
    // Codes are appended in the order they are reported, so back() is the latest one. Tests that
    // read several times clear the vector between reads.
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
    // Reading a model directory overwrites the active folder and name, so both are kept here for
    // TearDown.
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    Base0Body = OldBase;
    base::ReadErrorHook = OldErrorHook;
    // Reset here because one test switches batch mode on and would otherwise silence the question
    // in the tests after it.
    base::BatchMode = false;
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    // The history tests create this global; dropping it brings back the state without options for
    // the next test.
    InputOptions.reset();
    // The error_code overload is used so that a failed clean-up does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // A copy of a golden model directory under the test folder.
  fs::path CopyGolden(const std::string& Name) {
    // Tests work on a copy because they save into the directory, delete its files and add others;
    // the golden one has to stay as it is for the remaining tests.
    fs::copy(fs::path(GoldenFolder) / Name, Root / Name, fs::copy_options::recursive);
    return Root / Name;
  }
  // A model directory holding the text (LF turned into CR LF).
  fs::path MakeModel(const std::string& Name, const std::string& Text) {
    // The text is written with CR LF, so a later comparison with the file's bytes must pass the
    // expected text through Crlf too.
    Put(Root / Name / "input.dat", Crlf(Text));
    return Root / Name;
  }
  // Searches for a fragment rather than the full text, so a test depends on the name a message
  // mentions and not on its wording.
  bool AnyMessageHas(const std::string& Part) const {
    for (const std::string& m : Messages)
      if (m.find(Part) != std::string::npos) return true;
    return false;
  }

  // Base0Body points at this member between SetUp and TearDown, so it has to live as long as the
  // fixture.
  TBody Base0;
  TBody* OldBase = nullptr;
  base::TReadErrorProc OldErrorHook;
  std::vector<int32_t> ReadErrors;
  fs::path Root;
  platform::TMessageHandler OldHandler;
  std::vector<std::string> Messages;
  // Yes by default: a test that does not care about the question gets its model read.
  int Answer = platform::mrYes;
  std::string OldFolder, OldName;
};

// The main record of a new top-level model as the writer lays it out.
const std::string MainRecord =
    "with main; version=90 ;\n"
    "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
    "  objectidentifier=ZQObject;\n"
    "  bkgcolor=16777215; gridcolor=16448; axessaturation= 1.E2; \n"
    "  gridstep= 5.E-1; axelengthx= 3.; axelengthy= 3.; axelengthz= 3.; \n"
    "  rotationstyle = sphere;\n"
    "  mousepick=false;\n"
    "  sensitivity_threshold=0.050;\n";

}  // namespace

// ---------------------------------------------------------------- golden directories

TEST_F(ModelDirectory, HandWrittenModelReadsAndSavesBackLineForLine) {
  const fs::path dir = CopyGolden("Pendulum");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  // On failure the last recorded message is printed, which usually tells more than the bare false.
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << (Messages.empty() ? "" : Messages.back());
  EXPECT_EQ(model.Name(), "Pendulum");
  // The directory path is split in two: its last part becomes the model name and the parent
  // becomes the path, so Path() is Root and not Root/Pendulum.
  EXPECT_EQ(model.Path(), Root.string());
  ASSERT_EQ(model.BodyList.Count(), 2);
  EXPECT_EQ(model.BodyList[0]->Name(), "\xD0\xA0\xD0\xB0\xD0\xBC\xD0\xB0");  // "Рама" in UTF-8
  ASSERT_EQ(model.JointList.Count(), 2);
  // Joints refer to bodies by name in the text; comparing pointers proves the names were resolved
  // to the very objects in BodyList.
  EXPECT_EQ(model.JointList[1]->Body1(), model.BodyList[0]);
  EXPECT_EQ(model.JointList[1]->Body2(), model.BodyList[1]);
  ASSERT_EQ(model.BFrcList.Count(), 1);
  EXPECT_EQ(model.BFrcList[0]->Body2(), model.BodyList[1]);
  ASSERT_EQ(model.GetMBSIdentifierCount(), 2);
  EXPECT_DOUBLE_EQ(model.GetMBSIdentifier(1)->Value(), 1.0);
  EXPECT_FALSE(model.Modified());

  // With the old file gone, the comparison below can only succeed if the save wrote the text anew.
  // The empty argument makes SaveToFile use the directory the model was read from.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);
}

TEST_F(ModelDirectory, TrailingDelimiterAndExtensionStillReadTheDirectory) {
  const fs::path dir = CopyGolden("Pendulum");
  // A directory name with a dot in it could be mistaken for a file with an extension, so the same
  // model is also read under such a name.
  fs::copy(dir, Root / "Pendulum.v2", fs::copy_options::recursive);
  for (const std::string& path : {dir.string() + "/", (Root / "Pendulum.v2").string()}) {
    TZQMBSObject model;
    ASSERT_TRUE(model.ReadFromFile(path)) << path;
    EXPECT_EQ(model.BodyList.Count(), 2) << path;
    EXPECT_EQ(model.JointList.Count(), 2) << path;
    // Checked for both spellings: a trailing delimiter must not make the model directory itself
    // the active folder.
    EXPECT_EQ(base::ActiveModelFolder, Root.string());
  }
  // The loop ends with the dotted directory, so this shows that the part after the dot stays in
  // the active name.
  EXPECT_EQ(base::ActiveModelName, "Pendulum.v2");
}

// ---------------------------------------------------------------- main record keys

TEST_F(ModelDirectory, MainRecordKeysTakeTheirEdgeValues) {
  // A body record follows the main record in every case, so the reader also has to find its way
  // past the keys under test.
  const std::string body = "with body1; name=\"A\"; ppjoint=0; \nwith end;\n";
  struct Case {
    std::string Keys;
    std::function<void(TZQMBSObject&)> Check;
  };
  // Taken from an untouched model, as the case with too few numbers expects the starting
  // orientation to survive.
  const TMatrix3 startOrientation = TZQMBSObject().DesktopOrientation;
  // Each entry pairs a fragment of the main record with a check of the resulting state. Many
  // fragments are edge values that the reader accepts but changes: size 0 becomes 1, size -2.5
  // becomes 2.5, and distance 0 becomes 10.
  const std::vector<Case> cases = {
      {"type=railvehicle; ", [](TZQMBSObject& m) { EXPECT_EQ(m.ObjectType(), otMBSSimple); }},
      {"type=mbs; size=0; ", [](TZQMBSObject& m) { EXPECT_EQ(m.ObjectSize(), 1.0); }},
      {"size=-2.5; ", [](TZQMBSObject& m) { EXPECT_EQ(m.ObjectSize(), 2.5); }},
      {"distance=0; ", [](TZQMBSObject& m) { EXPECT_EQ(m.DesktopDistance, 10.0); }},
      {"distance=-4; ", [](TZQMBSObject& m) { EXPECT_EQ(m.DesktopDistance, 4.0); }},
      {"a={1 2 3 4 5 6 7 8}; ",
       [&](TZQMBSObject& m) { EXPECT_EQ(m.DesktopOrientation[1][2], startOrientation[1][2]); }},
      {"a={1 2 3 4 5 6 7 8 9}; ",
       [](TZQMBSObject& m) {
         // Nine numbers fill the matrix row by row with indices from 1: the second lands in [1][2]
         // and the seventh in [3][1]. With only eight numbers, as in the case before, the matrix
         // is left unchanged.
         EXPECT_EQ(m.DesktopOrientation[1][2], 2.0);
         EXPECT_EQ(m.DesktopOrientation[3][1], 7.0);
       }},
      {"target={1 2 3}; ", [](TZQMBSObject& m) { EXPECT_EQ(m.DesktopPoint[3], 3.0); }},
      {"rotationstyle=X; ", [](TZQMBSObject& m) { EXPECT_EQ(int(m.MouseRotationStyle()), 3); }},
      {"rotationstyle=y; ", [](TZQMBSObject& m) { EXPECT_EQ(int(m.MouseRotationStyle()), 1); }},
      {"scene=-3; ", [](TZQMBSObject& m) { EXPECT_EQ(m.SceneID(), 2); }},
      {"mousepick=TRUE; ", [](TZQMBSObject& m) { EXPECT_FALSE(m.MousePickMode); }},
      {"mousepick=true; ", [](TZQMBSObject& m) { EXPECT_TRUE(m.MousePickMode); }},
      {"sensitivity_threshold=-0.25; ", [](TZQMBSObject& m) { EXPECT_EQ(m.SensitivityThreshold, 0.25); }},
      {"language=VisualC; ", [](TZQMBSObject& m) { EXPECT_EQ(m.EquationLanguage, 1); }},
      {"language=fortran; ", [](TZQMBSObject& m) { EXPECT_EQ(m.EquationLanguage, -1); }},
      {"generation=articulated; ",
       [](TZQMBSObject& m) {
         // The generation key also switches symbolic equations on, without a symbolic key in the
         // text. The value "articulated" selects method 1, while the unknown word in the next case
         // still selects method 2.
         EXPECT_TRUE(m.EquationSymbolic);
         EXPECT_EQ(m.fEquationGenerationMethod, 1);
       }},
      {"generation=other; ",
       [](TZQMBSObject& m) {
         EXPECT_TRUE(m.EquationSymbolic);
         EXPECT_EQ(m.fEquationGenerationMethod, 2);
       }},
      {"eqn_ok=True; ",
       [](TZQMBSObject& m) {
         // Here "True" with a capital counts as true, whereas mousepick above takes only the
         // lower-case spelling. The language becomes 0 although no language key is given.
         EXPECT_TRUE(m.fEquationsOK);
         EXPECT_EQ(m.EquationLanguage, 0);
       }},
      {"axis2=-3; angle2=1.5; ",
       [](TZQMBSObject& m) {
         // The key's number counts from 1 and the array from 0, so axis2 and angle2 set element 1.
         // The sign of the axis is dropped, so -3 is stored as 3, but the angle is kept as
         // written.
         EXPECT_EQ(m.AxisIndicies[1], 3);
         EXPECT_EQ(m.Angles[1], 1.5);
       }},
      {"autogravity=FALSE; ", [](TZQMBSObject& m) { EXPECT_FALSE(m.AutoGravity); }},
  };
  for (const Case& c : cases) {
    // A fresh model for each case, so no key read earlier can influence the check.
    TZQMBSObject model;
    EXPECT_TRUE(model.ReadFromString("with main; " + c.Keys + "\n" + body)) << c.Keys;
    c.Check(model);
  }
}

TEST_F(ModelDirectory, VersionKeyMarksOldModelsAndWarnsOfNewerOnes) {
  {
    TZQMBSObject model;
    // A version that is not a number does not fail the read: the file counts as version 90,
    // neither old nor newer, and nothing is reported.
    ASSERT_TRUE(model.ReadFromString("with main; version=abc ;\nwith end;\n"));
    EXPECT_EQ(ModelFileVersion, 90);
    EXPECT_FALSE(model.FromOldVersion);
    EXPECT_TRUE(Messages.empty());
  }
  {
    TZQMBSObject model;
    // Version 35 marks the model as old, but silently; only a newer version brings up a message.
    ASSERT_TRUE(model.ReadFromString("with main; version=35 ;\nwith end;\n"));
    EXPECT_EQ(ModelFileVersion, 35);
    EXPECT_TRUE(model.FromOldVersion);
    EXPECT_TRUE(Messages.empty());
  }
  {
    // The warning names the active model, and reading from a string gives none of its own, so the
    // name is set by hand.
    base::ActiveModelName = "Crane";
    TZQMBSObject model;
    ASSERT_TRUE(model.ReadFromString("with main; version=91 ;\nwith body1; name=\"A\"; ppjoint=0; \nwith end;\n"));
    EXPECT_EQ(ModelFileVersion, 91);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Crane"), std::string::npos) << Messages[0];
    // The message shows the version with a decimal point: 91 in the file appears as 9.1.
    EXPECT_NE(Messages[0].find("9.1"), std::string::npos) << Messages[0];
    // The reading goes on after the warning.
    EXPECT_EQ(model.BodyList.Count(), 1);
  }
}

TEST_F(ModelDirectory, BadInputFailsWithItsCodeAndTouchesNoFile) {
  const fs::path dir = CopyGolden("Pendulum");
  const std::string before = Bytes(dir / "input.dat");
  // The two codes tell the failures apart: 3 for a key the main record does not know, 1 for a
  // known key whose value is not a number.
  const struct {
    std::string Statement;
    int32_t Code;
  } cases[] = {{"colour=5; ", 3}, {"bkgcolor=red; ", 1}};
  for (const auto& c : cases) {
    // Both cases use the same directory, so this overwrites the text of the case before.
    const fs::path bad = MakeModel("Bad", "with main; " + c.Statement + "\nwith end;\n");
    ReadErrors.clear();
    TZQMBSObject model;
    model.SetPath(Root.string());
    model.SetName("Bad");
    EXPECT_FALSE(model.ReadFromFile(bad.string())) << c.Statement;
    TZQMBSObject other;
    // ReadFromFile only returns false, so the same text is read a second time through a reader of
    // the test's own, whose Err_Code can be inspected afterwards.
    auto reader = base::TReadUtil::CreateFromString("with main; " + c.Statement + "\nwith end;\n");
    std::string s;
    other.ReadClassParameters(*reader, s);
    EXPECT_EQ(reader->Err_Code, c.Code) << c.Statement;
    EXPECT_EQ(Bytes(bad / "input.dat"), Crlf("with main; " + c.Statement + "\nwith end;\n"));
  }
  // The bad reads happen beside a good model directory, which must come out of them byte for byte
  // the same.
  EXPECT_EQ(Bytes(dir / "input.dat"), before);
  TZQMBSObject model;
  // Reading from a string goes through the same checks and fails in the same way, with no file
  // involved.
  EXPECT_FALSE(model.ReadFromString("with main; colour=5; \nwith end;\n"));

  // A record that no level of the model takes: what follows it would be
  // lost, so the read fails with code 3 in a directory and a single file.
  const std::string unknown = "with main; \nwith gadget; x=1;\nwith body; name=\"b\";\nwith end;\n";
  const fs::path odd = MakeModel("Odd", unknown);
  // The first path is taken as a model directory, the second as a single file; both ways in must
  // report the unknown record.
  for (const fs::path& source : {odd, odd / "input.dat"}) {
    ReadErrors.clear();
    TZQMBSObject m;
    m.SetPath(Root.string());
    m.SetName("Odd");
    EXPECT_FALSE(m.ReadFromFile(source.string())) << source;
    // Asserted before back() is called, which would be undefined on an empty vector.
    ASSERT_FALSE(ReadErrors.empty()) << source;
    EXPECT_EQ(ReadErrors.back(), 3) << source;
    EXPECT_EQ(Bytes(odd / "input.dat"), Crlf(unknown));
  }
}

// ---------------------------------------------------------------- writing

TEST_F(ModelDirectory, NewModelWritesTheMainRecordInItsOrder) {
  TZQMBSObject model;
  model.SetName("Empty");
  const std::string expected = MainRecord +
                               "with egravity; gravityz=-1; \n"
                               "$ ---------------- Bodies\n"
                               "\n"
                               "$ ---------------- Joints\n"
                               "with end;\n";
  // A new model has no bodies or joints, yet their headings are written, while the heading for
  // subsystems is left out. The strings in the test use LF and the writer produces CR LF, hence
  // Crlf.
  EXPECT_EQ(model.SaveToString(), Crlf(expected));
}

TEST_F(ModelDirectory, OptionalKeysAndLinesFollowTheModel) {
  TZQMBSObject model;
  // Several of these settings differ from a new model's, so that the writer has to emit keys which
  // do not appear in MainRecord.
  model.EquationSymbolic = true;
  model.fEquationGenerationMethod = 1;
  model.fEquationsOK = true;
  model.EquationLanguage = 1;
  model.GearsCompCount = 2;
  model.JointSequence = {3, 1, 2};
  model.fSimplifiedMovements = true;
  model.SetSelectionStyle(ssGabarites);
  model.SetMouseRotationStyle(numerics::TMouseRotationStyle(2));
  model.SetObjectSize(2.5);
  // The writer keeps three decimals, so 0.1234 goes out as 0.123. The comparison at the end still
  // holds because the value read back is already the rounded one.
  model.SensitivityThreshold = 0.1234;
  const std::string text = model.SaveToString();
  // One long fragment is searched for instead of single keys, which pins their order and spacing
  // and the line breaks as well. The generation key stands where MainRecord has "symbolic =
  // false".
  EXPECT_NE(text.find("  type=mbs;  autogravity=true;  generation = articulated;  eqn_ok=true;language=cplusplus; "
                      "size=2.5; scene=0;  gears_comp=2;\r\n  jointseq=3,1,2;\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  rotationstyle = z;\r\n  mousepick=false;\r\n  selectionstyle = gabarites;\r\n"
                      "  simplified_movements=true;\r\n  sensitivity_threshold=0.123;\r\n"),
            std::string::npos)
      << text;
  TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromString(text));
  EXPECT_EQ(back.EquationLanguage, 1);
  EXPECT_EQ(back.fEquationGenerationMethod, 1);
  EXPECT_TRUE(back.fEquationsOK);
  EXPECT_EQ(back.GearsCompCount, 2);
  EXPECT_EQ(back.ObjectSize(), 2.5);
  // "jointseq" and "selectionstyle" are read without effect.
  std::string expected = text;
  for (const char* line : {"  jointseq=3,1,2;\r\n", "  selectionstyle = gabarites;\r\n"})
    expected.erase(expected.find(line), std::string(line).size());
  // Saving the model that was read back must give the same text apart from the two lines removed
  // above, so no other key is lost or altered on the way.
  EXPECT_EQ(back.SaveToString(), expected);
}

TEST_F(ModelDirectory, SubModelsAreIndentedAndCarryNoVersion) {
  TZQMBSObject model;
  auto* sub1 = new TZQMBSObject(&model);
  auto* sub2 = new TZQMBSObject(&model);
  sub1->SetName("S1");
  sub2->SetName("S2");
  TSubsystem* s1 = model.AddSubsystem("S1", sub1);
  TSubsystem* s2 = model.AddSubsystem("S2", sub2);
  // The subsystems take over the sub-models allocated above; the test does not delete them itself.
  s1->OwnsSubSystem = s2->OwnsSubSystem = true;
  TStringList subLines;
  sub1->Save(subLines);
  // Saved with an owner, the main record opens without the version key that a top-level model
  // writes, even when the sub-model is saved on its own.
  EXPECT_EQ(subLines[0], "with main;");
  const std::string text = model.SaveToString();
  const size_t heading = text.find("\r\n$ ---------------- Subsystems\r\n");
  ASSERT_NE(heading, std::string::npos) << text;
  const size_t bodies = text.find("$ ---------------- Bodies");
  // Every line between the two headings starts with two blanks, the empty
  // lines after each record as well.
  std::string between = text.substr(heading + 33, bodies - heading - 33);
  int blanks = 0;
  // Walks line by line, skipping the two characters of CR LF each time. This relies on the slice
  // ending with a line break, which it does because the Bodies heading starts its own line.
  for (size_t p = 0; p < between.size();) {
    size_t e = between.find("\r\n", p);
    const std::string line = between.substr(p, e - p);
    EXPECT_EQ(line.substr(0, 2), "  ") << line;
    if (line == "  ") ++blanks;
    p = e + 2;
  }
  // One empty line per sub-model, so two here; an empty line without the indent would already have
  // failed the check inside the loop.
  EXPECT_EQ(blanks, 2) << between;
}

// ---------------------------------------------------------------- saving the directory

TEST_F(ModelDirectory, SaveDeletesTheEquationsLibraryAndClearsModified) {
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  // The library goes in after the read, so its disappearance can only be due to the save. It
  // belongs to the equations of the old text, which a successful save replaces.
  Put(dir / "ZqTask64.so", "library");
  model.SetModified(true);
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_FALSE(fs::exists(dir / "ZqTask64.so"));
  EXPECT_FALSE(model.Modified());
  // No temporary file is left beside the model text.
  int files = 0;
  // Subdirectories are not counted; the one regular file left must be input.dat.
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST_F(ModelDirectory, FailedSaveKeepsLibraryModifiedAndSideFiles) {
  TZQMBSObject model;
  model.SetPath(Root.string());
  // The directory Root/Missing is not created, and the save must not create it either: it fails,
  // names the model in a message and leaves the model marked as modified.
  model.SetName("Missing");
  model.SetModified(true);
  base::RunMode = 0;
  EXPECT_FALSE(model.SaveToFile(""));
  EXPECT_TRUE(model.Modified());
  EXPECT_FALSE(fs::exists(Root / "Missing"));
  EXPECT_TRUE(AnyMessageHas("Missing"));
}

TEST_F(ModelDirectory, FourthSaveAddsTheFourthHistoryCopy) {
  // The options are a global that the save consults; without this object there would be no
  // SaveHistory to set.
  InputOptions = std::make_unique<TInputOptions>();
  InputOptions->SaveHistory = true;
  const fs::path dir = CopyGolden("Pendulum");
  // Names whose rest is not a number are skipped.
  Put(dir / "History" / "inputold.dat", "x");
  // The stray inputold.dat is already in the History folder when the first save looks for a free
  // number; numbering still has to start at 1.
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  const std::string first = Bytes(dir / "input.dat");
  for (int i = 0; i < 4; ++i) {
    // Every save gets another size, 1, 2, 3 and 4 in turn, so the text shows which save it came
    // from.
    model.SetObjectSize(1.0 + i);
    ASSERT_TRUE(model.SaveToFile(""));
  }
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(fs::exists(dir / "History" / ("input" + std::to_string(k) + ".dat"))) << k;
  EXPECT_FALSE(fs::exists(dir / "History" / "input5.dat"));
  // The first copy is the text from before any save, thus the golden file itself and not the
  // result of the first save.
  EXPECT_EQ(Bytes(dir / "History" / "input1.dat"), first);
  // Copy k holds the text before the k-th save: size k - 1 + 1.
  EXPECT_NE(Bytes(dir / "History" / "input4.dat").find("size=3;"), std::string::npos);
  EXPECT_NE(Bytes(dir / "input.dat").find("size=4;"), std::string::npos);
}

TEST_F(ModelDirectory, WithoutHistoryOptionNoCopyIsMade) {
  InputOptions = std::make_unique<TInputOptions>();
  InputOptions->SaveHistory = false;
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  ASSERT_TRUE(model.SaveToFile(""));
  // Not even an empty History folder may appear when the option is off.
  EXPECT_FALSE(fs::exists(dir / "History"));
}

// ---------------------------------------------------------------- single files, protected, strings

TEST_F(ModelDirectory, SingleFileReadsWithoutTouchingTheActiveModel) {
  const fs::path dir = CopyGolden("Pendulum");
  fs::copy_file(dir / "input.dat", Root / "copy.zqd");
  // Made-up values that no read would produce, so any write to them by the single-file read would
  // show.
  base::ActiveModelFolder = "/elsewhere";
  base::ActiveModelName = "Other";
  TZQMBSObject model;
  // The path names a file and not a directory, so only its contents are taken; unlike a directory
  // read, it leaves the active model alone.
  ASSERT_TRUE(model.ReadFromFile((Root / "copy.zqd").string()));
  EXPECT_EQ(model.BodyList.Count(), 2);
  EXPECT_EQ(base::ActiveModelFolder, "/elsewhere");
  EXPECT_EQ(base::ActiveModelName, "Other");
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ModelDirectory, ProtectedDirectoryReadsNothing) {
  Put(Root / "Secret" / "input.dat.protected", "xxxx");
  TZQMBSObject model;
  model.SetPath(Root.string());
  model.SetName("Secret");
  // The result is deliberately not checked. What counts is that the protected flag is set and that
  // no body was read from the directory, which holds only the protected file.
  model.ReadFromFile((Root / "Secret").string());
  EXPECT_TRUE(model.fIsProtected);
  EXPECT_EQ(model.BodyList.Count(), 0);
}

TEST_F(ModelDirectory, SimpleSaveWritesOneFileAndNoSideFile) {
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  // Unlike SaveToFile, SimpleSave writes a copy elsewhere and leaves the model's own state alone,
  // so the flag set here must still be set afterwards.
  model.SetModified(true);
  // This library lies next to the target. It must disappear along with the write, which leaves
  // model.zqd as the single entry.
  Put(Root / "out" / "ZqTask64.so", "lib");
  ASSERT_TRUE(model.SimpleSave((Root / "out" / "model.zqd").string()));
  EXPECT_EQ(Bytes(Root / "out" / "model.zqd"), Bytes(dir / "input.dat"));
  EXPECT_FALSE(fs::exists(Root / "out" / "ZqTask64.so"));
  EXPECT_TRUE(model.Modified());
  int files = 0;
  // The second term is multiplied by zero, so every entry counts as one, subdirectories included.
  for (const auto& e : fs::directory_iterator(Root / "out")) files += 1 + 0 * int(e.is_regular_file());
  EXPECT_EQ(files, 1);
}

// ---------------------------------------------------------------- the question before reading

TEST_F(ModelDirectory, DecliningTheQuestionKeepsModelAndActiveModel) {
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  model.SetName("Mine");
  // A body makes the model non-empty, which is what leads to the question before it is
  // overwritten.
  model.AddBody("Kept");
  base::ActiveModelFolder = "/before";
  base::ActiveModelName = "Before";
  Answer = platform::mrNo;
  EXPECT_FALSE(model.ReadFromFile(dir.string()));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("Pendulum"), std::string::npos);
  EXPECT_EQ(model.BodyList.Count(), 1);
  // Refusing must happen before anything is changed: the model's name and body and the active
  // model are all as they were.
  EXPECT_EQ(model.Name(), "Mine");
  EXPECT_EQ(base::ActiveModelFolder, "/before");
  EXPECT_EQ(base::ActiveModelName, "Before");

  Answer = platform::mrYes;
  EXPECT_TRUE(model.ReadFromFile(dir.string()));
  // Two and not three: after a Yes the old content is replaced, so the body "Kept" is gone.
  EXPECT_EQ(model.BodyList.Count(), 2);

  // In batch mode nobody is asked and the model is read.
  Messages.clear();
  TZQMBSObject other;
  other.SetName("Other");
  base::BatchMode = true;
  // A No is prepared on purpose: were the question asked in batch mode, the read would be refused
  // and the next check would fail.
  Answer = platform::mrNo;
  EXPECT_TRUE(other.ReadFromFile(dir.string()));
  EXPECT_EQ(other.BodyList.Count(), 2);
  EXPECT_TRUE(Messages.empty());
}

// ---------------------------------------------------------------- small operations

TEST_F(ModelDirectory, BodyNamesForSaveQuoteFullNames) {
  TZQMBSObject model;
  TBody* a = model.AddBody("Arm \"left\"");
  TBody* b = model.AddBody("B");
  TModelJoint* j = model.AddJoint("J");
  j->SetBody1(a);
  j->SetBody2(b);
  // Full names are put in double quotes, so a double quote inside a name is turned into a single
  // one; otherwise it would end the string early.
  EXPECT_EQ(model.BodyNamesForSave(j), "bd1=\"Arm 'left'\"; bd2=\"B\"; ");
  j->SetBody1(nullptr);
  // A joint end without a body leaves its key out altogether instead of writing an empty name.
  EXPECT_EQ(model.BodyNamesForSave(j), "bd2=\"B\"; ");
}

// ---------------------------------------------------------------- side files

TEST_F(ModelDirectory, GoPositionListsBodiesColumnByColumn) {
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  TBody* wheel = model.BodyList[1];
  wheel->Position = TVector3(1.0, 2.0, 0.5);
  // 90 degrees about z: x axis to y, y axis to -x.
  TMatrix3 r(0.0);
  r[1][2] = -1;
  r[2][1] = 1;
  r[3][3] = 1;
  wheel->Orientation = r;
  // No path is passed: the file goes into the directory the model was read from.
  model.SaveGOandPositions();
  const std::string text = Bytes(dir / "GoPosition.dat");
  EXPECT_NE(text.find(Crlf("with body; name=\"Wheel\";\n"
                           "  position=1,2,0.5;\n"
                           "  orientation=0,1,0,-1,0,0,0,0,1;\n")),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("goname"), std::string::npos);
}

namespace {
// A picture that writes one vertex line and remembers whose meshes it copied.
class TVertexGO : public TModelGraphicObject {
 public:
  using TModelGraphicObject::TModelGraphicObject;
  // Writes a recognisable line with the picture's name, so the order of pictures in the output can
  // be checked.
  void SaveGOVertex(TStringList& Lines) override { Lines.Add("with go; name=\"" + Name() + "\";"); }
  // Keeps only the address of the source, which is enough to see which picture was paired with
  // which. Null means the method was not called.
  void AssignDataBeyondTextFile(const TModelGraphicObject& Source) override { CopiedFrom = &Source; }
  const TModelGraphicObject* CopiedFrom = nullptr;
  // With Asc set, its mesh block is its name after a one-byte length.
  bool ASCObjectsExist() override { return Asc; }
  // The length goes out as a single byte, so names have to stay short. A picture without mesh
  // writes nothing at all, not even a zero length.
  void SaveGEofASCTypeToBinaryFile(TStream& S) override {
    if (!Asc) return;
    S.WriteBuffer(std::string(1, char(Name().size())).data(), 1);
    S.WriteString(Name());
  }
  // Mirrors the writer: one length byte, then that many characters. Nothing in the stream names
  // the picture, so reader and writer must visit pictures in the same order with the same Asc
  // flags.
  void LoadGEofASCTypeFromBinaryFile(TStream& S) override {
    if (!Asc) return;
    // A negative result means there was no length to read; Loaded then stays empty.
    const int n = S.ReadByte();
    if (n < 0) return;
    Loaded.resize(size_t(n));
    S.ReadBuffer(Loaded.data(), n);
  }
  void ApplyTransformationToASC(const TVector3& r, const TMatrix3& A) override {
    Moves.push_back({r, A});
  }
  bool Asc = false;
  std::string Loaded;
  std::vector<std::pair<TVector3, TMatrix3>> Moves;
};

// Appends to the end of GOList, so the order of calls sets the index by which the tests look
// pictures up.
TVertexGO* VertexGO(TZQCustomObject& M, const std::string& Name) {
  auto* g = new TVertexGO(&M);
  g->SetName(Name);
  M.GOList.Add(g);
  return g;
}

// A model with pictures p1, p2 and the sub-models "in" (included, picture
// q), "out" (external, picture r).
struct TPictured {
  TZQMBSObject Model;
  TZQMBSObject *In = nullptr, *Out = nullptr;
  // Tag goes in front of every picture name, so the pictures of two such models differ in name and
  // can only be paired by position.
  explicit TPictured(const std::string& Tag) {
    VertexGO(Model, Tag + "p1");
    VertexGO(Model, Tag + "p2");
    In = new TMBSSubsystem(&Model);
    In->SetName("in");
    // Included and external sub-models are built alike and differ only in this kind, so a
    // difference in their treatment must come from it.
    Model.AddSubsystem("in", In, ssMBSIncluded)->OwnsSubSystem = true;
    VertexGO(*In, Tag + "q");
    Out = new TMBSSubsystem(&Model);
    Out->SetName("out");
    Model.AddSubsystem("out", Out, ssMBSExternal)->OwnsSubSystem = true;
    VertexGO(*Out, Tag + "r");
  }
  // The cast is valid because the pictures in these models are all added through VertexGO.
  TVertexGO* G(TZQMBSObject& M, int i) { return static_cast<TVertexGO*>(M.GOList[i]); }
};
}  // namespace

TEST_F(ModelDirectory, GoPositionListsThePicturesVerticesBeforeTheBodies) {
  const fs::path dir = CopyGolden("Pendulum");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  VertexGO(model, "g1");
  auto* sub = new TMBSSubsystem(&model);
  sub->SetName("s");
  model.AddSubsystem("s", sub, ssMBSIncluded)->OwnsSubSystem = true;
  VertexGO(*sub, "g2");
  model.SaveGOandPositions();
  const std::string text = Bytes(dir / "GoPosition.dat");
  // rfind with position 0 tests for a prefix: the file must begin with the model's own picture,
  // then that of the included sub-model, then the first body.
  EXPECT_EQ(text.rfind(Crlf("with go; name=\"g1\";\nwith go; name=\"g2\";\nwith body; "), 0), 0u) << text;
}

TEST_F(ModelDirectory, MeshDataAreCopiedByPositionIntoIncludedSubModelsOnly) {
  TPictured target("t"), source("s");
  target.Model.AssignDataBeyondTextFile(&source.Model);
  EXPECT_EQ(target.G(target.Model, 0)->CopiedFrom, source.G(source.Model, 0));
  EXPECT_EQ(target.G(target.Model, 1)->CopiedFrom, source.G(source.Model, 1));
  EXPECT_EQ(target.G(*target.In, 0)->CopiedFrom, source.G(*source.In, 0));
  // The external sub-model has a counterpart with a picture in the source and is still passed
  // over.
  EXPECT_EQ(target.G(*target.Out, 0)->CopiedFrom, nullptr);

  // A smaller source: what it lacks is left alone.
  TPictured bigger("b");
  // The target now has three pictures and two sub-models against a source with a single picture,
  // so pairing by index has to stop at the shorter list.
  VertexGO(bigger.Model, "b3");
  TZQMBSObject small;
  VertexGO(small, "only");
  bigger.Model.AssignDataBeyondTextFile(&small);
  EXPECT_EQ(bigger.G(bigger.Model, 0)->CopiedFrom, small.GOList[0]);
  EXPECT_EQ(bigger.G(bigger.Model, 1)->CopiedFrom, nullptr);
  EXPECT_EQ(bigger.G(*bigger.In, 0)->CopiedFrom, nullptr);
  // A null source must simply be accepted; nothing is checked afterwards because the call itself
  // is the test.
  bigger.Model.AssignDataBeyondTextFile(nullptr);
}

TEST_F(ModelDirectory, AscDataHoldsTheMeshesOfTheObjectThenOfIncludedSubModelsDepthFirst) {
  TPictured pictured("");
  TZQMBSObject& model = pictured.Model;
  // A sub-model included in the included one, and a picture without mesh.
  auto* deeper = new TMBSSubsystem(pictured.In);
  deeper->SetName("deeper");
  pictured.In->AddSubsystem("deeper", deeper, ssMBSIncluded)->OwnsSubSystem = true;
  VertexGO(*deeper, "z");
  VertexGO(model, "plain");
  // The list type is spelled out because the pointers are of two types, TZQMBSObject and
  // TMBSSubsystem, from which no common type would be deduced. The external sub-model gets the
  // mesh flag as well, so its absence from the file is not for want of a mesh.
  for (TZQMBSObject* m : std::initializer_list<TZQMBSObject*>{&model, pictured.In, pictured.Out, deeper})
    for (TModelGraphicObject* g : m->GOList) static_cast<TVertexGO*>(g)->Asc = g->Name() != "plain";
  // The mesh file is placed by the active model's folder and name, not by those of the model
  // object, which has neither here. The test does not create the directory M beforehand.
  base::ActiveModelFolder = Root.string();
  base::ActiveModelName = "M";
  model.SaveGEofASCTypeToBinaryFile();
  // p1, p2 of the object, q of the included sub-model, z below it; the
  // external sub-model's r is not written.
  const std::string bytes = Bytes(Root / "M" / "ascdata.ge");
  // The blocks are 3, 3, 2 and 2 bytes long, ten in all. The picture "plain" contributes no byte.
  EXPECT_EQ(bytes, std::string("\2p1\2p2\1q\1z", 10));

  // Reading hands the blocks out in the same order.
  TPictured again("");
  auto* deeper2 = new TMBSSubsystem(again.In);
  again.In->AddSubsystem("deeper", deeper2, ssMBSIncluded)->OwnsSubSystem = true;
  // Named differently from the picture that was saved: it still receives "z", because blocks are
  // matched by order and not by name.
  VertexGO(*deeper2, "other name");
  for (TZQMBSObject* m : std::initializer_list<TZQMBSObject*>{&again.Model, again.In, again.Out, deeper2})
    for (TModelGraphicObject* g : m->GOList) static_cast<TVertexGO*>(g)->Asc = true;
  // Reads the file written above, since the active folder and name have not changed.
  again.Model.LoadGEofASCTypeFromBinaryFile();
  EXPECT_EQ(again.G(again.Model, 0)->Loaded, "p1");
  EXPECT_EQ(again.G(again.Model, 1)->Loaded, "p2");
  EXPECT_EQ(again.G(*again.In, 0)->Loaded, "q");
  EXPECT_EQ(static_cast<TVertexGO*>(deeper2->GOList[0])->Loaded, "z");
  // This picture is ready to read a block, so an empty result shows that it was not asked. Had it
  // been, it would have taken the block meant for another picture.
  EXPECT_EQ(again.G(*again.Out, 0)->Loaded, "");
}

TEST_F(ModelDirectory, MovingTheMeshesMovesTheObjectsOwnPicturesOnly) {
  TPictured pictured("");
  TMatrix3 A(0.0);
  A[1][2] = -1;
  A[2][1] = 1;
  A[3][3] = 1;
  const TVector3 r(1, 2, 3);
  pictured.Model.ApplyTransformationToASC(r, A);
  for (int i : {0, 1}) {
    const TVertexGO* g = pictured.G(pictured.Model, i);
    ASSERT_EQ(g->Moves.size(), 1u);
    // The shift and the rotation must arrive unchanged and exactly once per picture; one
    // distinctive element of each is compared.
    EXPECT_EQ(g->Moves[0].first[3], 3);
    EXPECT_EQ(g->Moves[0].second[1][2], -1);
  }
  EXPECT_TRUE(pictured.G(*pictured.In, 0)->Moves.empty());
  EXPECT_TRUE(pictured.G(*pictured.Out, 0)->Moves.empty());
}

namespace {

// Stands in for the reader of the older picture lines: each line up to
// "end;" is a picture of that name; a line "bad;" is error 8.
int32_t PicturesByLine(TZQCustomObject& Owner, TGrObList& List, base::TTextLines& Lines, int& LineIndex) {
  // LineIndex belongs to the caller and is moved along directly, so the caller learns where the
  // block stopped.
  for (; LineIndex < Lines.Count(); ++LineIndex) {
    const std::string s = Trim(Lines[LineIndex]);
    // Leaves LineIndex on the faulty line and keeps what was already added to List; dealing with
    // those pictures is up to the caller.
    if (s == "bad;") return 8;
    if (s == "end;") {
      // Steps over "end;" so that the caller goes on with the first line after the block.
      ++LineIndex;
      return 0;
    }
    auto* go = new TModelGraphicObject(&Owner);
    go->SetName(s);
    List.Add(go);
  }
  // Lines that run out without "end;" count as a finished block here.
  return 0;
}

// The golden pendulum with a picture record and an image block before its
// bodies.
std::string WithImageBlock(const std::string& Golden, const std::string& Block) {
  // The block is inserted just before the Bodies heading, so bodies and joints follow it and show
  // whether reading went on at the right line.
  const size_t at = Golden.find("$ ---------------- Bodies");
  return Golden.substr(0, at) + "with go; name=\"first\";\r\nwith images;\r\n" + Block +
         Golden.substr(at);
}

}  // namespace

TEST_F(ModelDirectory, AnOldImageBlockAddsItsPicturesAndTheReadGoesOnAfterIt) {
  // The golden file is only read here; the altered texts go into directories under Root.
  const std::string golden = Bytes(fs::path(GoldenFolder) / "Pendulum" / "input.dat");
  // The reader is a global hook that TearDown does not restore, so the old value is kept and put
  // back at the end of this test.
  auto old = ReadGraphicElementsFromText;
  ReadGraphicElementsFromText = PicturesByLine;
  // The first line is indented on purpose: the name expected below has no blanks in front.
  Put(Root / "Old" / "input.dat", WithImageBlock(golden, "  object 1\r\nobject 2\r\nend;\r\n"));
  TZQMBSObject model;
  EXPECT_TRUE(model.ReadFromFile((Root / "Old").string()));
  EXPECT_TRUE(ReadErrors.empty());
  ASSERT_EQ(model.GOList.Count(), 3);
  EXPECT_EQ(model.GOList[0]->Name(), "first");
  EXPECT_EQ(model.GOList[1]->Name(), "object 1");
  EXPECT_EQ(model.GOList[2]->Name(), "object 2");
  // The index runs on across both sources: one picture from the ordinary record, then two from the
  // block.
  EXPECT_EQ(model.GOList[2]->IndexInList, 2);
  // The bodies and joints after the block are read.
  ASSERT_EQ(model.BodyList.Count(), 2);
  EXPECT_EQ(model.BodyList[1]->Name(), "Wheel");
  EXPECT_EQ(model.JointList.Count(), 2);

  // A block that fails: the read fails with its code, the pictures read
  // before it stay, and the directory is left as it was.
  const std::string bad = WithImageBlock(golden, "object 1\r\nbad;\r\nend;\r\n");
  Put(Root / "Bad" / "input.dat", bad);
  TZQMBSObject failed;
  EXPECT_FALSE(failed.ReadFromFile((Root / "Bad").string()));
  EXPECT_EQ(ReadErrors, std::vector<int32_t>{8});
  // "object 1" was already in the list handed to the reader when "bad;" was met, yet it does not
  // show up in the model: a failed block adds none of its pictures.
  ASSERT_EQ(failed.GOList.Count(), 1);
  EXPECT_EQ(failed.GOList[0]->Name(), "first");
  EXPECT_EQ(Bytes(Root / "Bad" / "input.dat"), bad);

  // Without a reader of the older lines the read fails with code 3.
  ReadGraphicElementsFromText = nullptr;
  ReadErrors.clear();
  TZQMBSObject unread;
  // The same directory was read successfully above, so the failure is due to the missing reader
  // alone.
  EXPECT_FALSE(unread.ReadFromFile((Root / "Old").string()));
  EXPECT_EQ(ReadErrors, std::vector<int32_t>{3});
  ReadGraphicElementsFromText = old;
}

TEST_F(ModelDirectory, ModelWithoutMeshesLeavesOldAscDataAlone) {
  const fs::path dir = CopyGolden("Pendulum");
  // Put there before the read, as if left from earlier work. The model has no meshes to write, and
  // the save must then neither empty nor delete the file.
  Put(dir / "ascdata.ge", "old bytes");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  ASSERT_TRUE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "ascdata.ge"), "old bytes");
}

// ---------------------------------------------------------------- identifier files

TEST_F(ModelDirectory, IdentifierFilesCompareWithTheModel) {
  TZQMBSObject model;
  model.IdentifierList->AddIdentifierExpression("a", "1", "", true);
  model.IdentifierList->AddIdentifierExpression("b", "2", "", true);
  auto* sub = new TZQMBSObject(&model);
  sub->SetName("S");
  sub->IdentifierList->AddIdentifierExpression("c", "5", "", true);
  model.AddSubsystem("S", sub)->OwnsSubSystem = true;

  const std::string par = (Root / "p.par").string();
  // The first flag decides about sub-models: with false their identifiers are written with the
  // sub-model's name in front, as S.c; with true, in the second call, they are left out.
  ASSERT_TRUE(model.SaveIdentifiersToFile(par, false, false));
  EXPECT_EQ(Bytes(par), "par\r\na = 1\r\nb = 2\r\nS.c = 5\r\n");
  ASSERT_TRUE(model.SaveIdentifiersToFile(par, true, false));
  EXPECT_EQ(Bytes(par), "par\r\na = 1\r\nb = 2\r\n");

  // One line per case: "a" is unchanged, "b" and "S.c" have other values, "X.d" names a sub-model
  // the model lacks, "new" is unknown, "q 4" has no equals sign and "=5" has no name. Only b and
  // S.c count as changes, and only "new" as a new name; the last two lines are skipped.
  Put(Root / "cmp.par", "par\r\na = 1\r\nb=3\r\nS.c = 6\r\nX.d = 1\r\nnew = 7\r\nq 4\r\n=5\r\n");
  TStringList newNames, newExpr, found, lnFound, change;
  model.IdentsReadWithCompare((Root / "cmp.par").string(), &newNames, &newExpr, &found, &lnFound, &change);
  ASSERT_EQ(change.Count(), 2);
  EXPECT_EQ(change[0], "3");
  EXPECT_EQ(change[1], "6");
  ASSERT_EQ(found.Count(), 2);
  // The file's line, then the model's expression under the text 2065.
  EXPECT_EQ(found[0], "b=3 | Current=2");
  ASSERT_EQ(newNames.Count(), 1);
  EXPECT_EQ(newNames[0], "new");
  EXPECT_EQ(newExpr[0], "7");
  // The list keeps the whole line as it stands in the file, next to the name and expression that
  // were split from it.
  EXPECT_EQ(lnFound[0], "new = 7");

  // In a ".txt" file a name, a blank and a value make a line.
  Put(Root / "cmp.txt", "a 1\r\nb 9\r\n");
  TStringList change2;
  // Lists the caller does not need may be null. Identifier "a" has the same value in file and
  // model, so only the 9 for "b" is reported.
  model.IdentsReadWithCompare((Root / "cmp.txt").string(), nullptr, nullptr, nullptr, nullptr, &change2);
  ASSERT_EQ(change2.Count(), 1);
  EXPECT_EQ(change2[0], "9");
}

// ---------------------------------------------------------------- failures

namespace {

// An element whose record cannot be written: the save fails half-way.
class TFailingRecord : public TBasicElement {
 public:
  explicit TFailingRecord(TObject* Owner) : TBasicElement(Owner) {}
  // Adds a line before throwing, so the save is interrupted with part of its text already
  // produced.
  void Save(TStringList& Lines) override {
    Lines.Add("with broken;");
    throw EInOutError("disk full");
  }
};

}  // namespace

TEST_F(ModelDirectory, SaveCutOffHalfWayLeavesEveryFileWhole) {
  const fs::path dir = CopyGolden("Pendulum");
  Put(dir / "ascdata.ge", "old meshes");
  Put(dir / "ZqTask64.so", "library");
  const std::string before = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string()));
  model.SetModified(true);
  // Added only after the read, so loading works as usual and the failure strikes while saving.
  model.CollisionHandlerList.Add(new TFailingRecord(&model));
  // The exception must not reach the caller: it is turned into a false result. The old text, the
  // meshes and the library then have to be intact, and the model still counts as modified.
  EXPECT_FALSE(model.SaveToFile(""));
  EXPECT_EQ(Bytes(dir / "input.dat"), before);
  EXPECT_EQ(Bytes(dir / "ascdata.ge"), "old meshes");
  EXPECT_EQ(Bytes(dir / "ZqTask64.so"), "library");
  EXPECT_TRUE(model.Modified());
  // What was written before the failure went beside the model text.
  EXPECT_TRUE(fs::exists(dir / "input.err"));
}

TEST_F(ModelDirectory, SingleFileThatCannotBeReadIsReported) {
  // A folder with an extension and without input.dat is taken for a file.
  fs::create_directories(Root / "odd.zqd");
  // The folder exists, so the path is found, but opening it as a file cannot work; the message has
  // to name it.
  TZQMBSObject model;
  EXPECT_FALSE(model.ReadFromFile((Root / "odd.zqd").string()));
  EXPECT_TRUE(AnyMessageHas("odd.zqd"));
}

TEST_F(ModelDirectory, FileTimeFunctionsListTheirDataFiles) {
  // Declared before the model so that it is destroyed after it: a joint inside the model keeps a
  // pointer to this body.
  TBody external;
  TZQMBSObject model;
  // This path need not exist, since only file names are put together and nothing is opened.
  model.SetPath("/models");
  model.SetName("Drive");
  TBody* a = model.AddBody("A");
  TModelJoint* j = model.AddJoint("J");
  j->SetBody1(&Base0);
  j->SetBody2(a);
  // This element type gives the joint its generalized data, to which the elements below are added;
  // the assertion guards the pointer before it is used.
  j->SetElementType(3);
  ASSERT_NE(j->GeneralizedData(), nullptr);
  auto addTimeET = [&](int Kind, int FunctionType, const std::string& File) {
    auto* et = new TET(&model);
    et->SetETType(Kind);
    et->TtRt()->SetTimeFunctionType(FunctionType);
    et->TtRt()->TimeFunction->sFileName = File;
    j->GeneralizedData()->ETList.Add(et);
  };
  addTimeET(etTT, tfFile, "lift.txt");
  addTimeET(etRT, tfFile, "turn.txt");
  // It carries a file name, but its function type is not tfFile, so the name must not be listed.
  addTimeET(etRT, 0, "ignored.txt");
  // A rod of an included sub-model whose length follows a file: the file
  // lies beside the main model; a rod tied to the outside is left out.
  auto* sub = new TMBSSubsystem(&model);
  sub->SetName("S");
  model.AddSubsystem("S", sub, ssMBSIncluded)->OwnsSubSystem = true;
  TBody* c = sub->AddBody("C");
  // Builds a rod from body C of the sub-model to the given body, with a length that follows the
  // given file; the two rods differ only in their second body and file.
  auto rod = [&](const std::string& Name, TBody* B2, const std::string& File) {
    TModelJoint* r = sub->AddJoint(Name);
    r->SetElementType(jtRod);
    r->SetBody1(c);
    r->SetBody2(B2);
    auto* data = dynamic_cast<TRodJoint*>(r->JointData());
    data->SetTimeFunctionType(tfFile);
    data->TimeFunction->sFileName = File;
  };
  external.SetName("External");
  // Another global that TearDown does not know of; it is replaced while the rods are built and the
  // list is made, then put back before the checks.
  TBody* oldExternal = ExternalBody;
  ExternalBody = &external;
  // Base0 is the body Base0Body points at, so this rod is tied to the base and its file is listed,
  // unlike the one tied to ExternalBody.
  rod("R", &Base0, "stroke.txt");
  rod("Out", &external, "outside.txt");
  auto list = model.GetTFileList();
  ExternalBody = oldExternal;
  // Two files come from the joint of the main model and one from the rod, in that order. Each is
  // the path, the model name and the file name joined, so stroke.txt is placed under Drive and not
  // under S.
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ((*list)[0], "/models/Drive/lift.txt");
  EXPECT_EQ((*list)[1], "/models/Drive/turn.txt");
  EXPECT_EQ((*list)[2], "/models/Drive/stroke.txt");
}
