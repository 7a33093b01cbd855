// The gear sketches a multibody model keeps: "with cadgear;" records read
// into the CAD conversion's gear sketch and written back as they came.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ReadUtil.h"
#include "cad/CadSketches.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/StringList.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;
using numerics::TVector3;

namespace {

// Binary mode keeps line ends and Windows-1251 letters as they are on disk, which the byte
// comparisons below depend on. A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

const std::string GoldenFolder = std::string(ZQ_SOURCE_DIR) + "/model/tests/data/models";

// Swaps process-wide state (message handler, base bodies, read error hook, gear class, active
// model path) for the test's own and puts the earlier values back in TearDown, so tests in one
// process do not see each other's settings.
class CadGearRecords : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    // The random number keeps separate runs apart, since a test deletes and rewrites the input.dat
    // it copied here.
    Root = fs::temp_directory_path() / ("zq_cadgears_" + std::to_string(rd()));
    fs::create_directories(Root);
    // Answers Yes to whatever is asked, so a message raised while reading or saving cannot leave
    // the run waiting for a user.
    OldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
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
    // The lambda captures this, so the hook has to be taken out again before the fixture is
    // destroyed. It keeps the codes in the order they are reported.
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { ReadErrors.push_back(Code); };
    // Remembered before InstallCadRecordClasses below, so TearDown also undoes the test that sets
    // this pointer to null.
    OldClass = CadGearRecordClass;
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
    cad::InstallCadRecordClasses();
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    Base0Body = OldBase;
    ExternalBody = OldExternal;
    base::ReadErrorHook = OldErrorHook;
    CadGearRecordClass = OldClass;
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    std::error_code ec;
    // With an error_code the removal does not throw, so a folder that cannot be deleted leaves the
    // test result alone.
    fs::remove_all(Root, ec);
  }
  fs::path CopyGolden(const std::string& Name) {
    fs::copy(fs::path(GoldenFolder) / Name, Root / Name, fs::copy_options::recursive);
    return Root / Name;
  }

  TBody Base0, External;
  TBody *OldBase = nullptr, *OldExternal = nullptr;
  base::TReadErrorProc OldErrorHook;
  const base::TReadWriteElementClass* OldClass = nullptr;
  std::vector<int32_t> ReadErrors;
  fs::path Root;
  platform::TMessageHandler OldHandler;
  std::string OldFolder, OldName;
};

TEST_F(CadGearRecords, ADirectoryWithGearSketchesReadsAndSavesBackByteForByte) {
  const fs::path dir = CopyGolden("CadGears");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromFile(dir.string())) << ::testing::PrintToString(ReadErrors);
  EXPECT_TRUE(ReadErrors.empty());

  ASSERT_EQ(model.CadGearList.Count(), 2);
  auto* wheel = dynamic_cast<cad::TCadGear*>(model.CadGearList[0]);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->PartName, "Wheel");
  EXPECT_EQ(wheel->SketchParent(), &model);
  EXPECT_EQ(wheel->GearCentre(), TVector3(0.1, 0, 0.25));
  EXPECT_EQ(wheel->GearNormal(), TVector3(0, 0, 1));
  EXPECT_EQ(wheel->GearRadius(), 0.05);
  EXPECT_EQ(wheel->GearTeeth(), 20);
  auto* pinion = dynamic_cast<cad::TCadGear*>(model.CadGearList[1]);
  ASSERT_NE(pinion, nullptr);
  // The part name as the text reads it (the file is in Windows-1251).
  EXPECT_EQ(pinion->PartName, "\xD0\xA8\xD0\xB5\xD1\x81\xD1\x82\xD0\xB5\xD1\x80\xD0\xBD\xD1\x8F");
  EXPECT_EQ(pinion->GearCentre(), TVector3(-1, 2.5, 0));
  EXPECT_EQ(pinion->GearTeeth(), 0);
  // The records after the gears are read as well.
  ASSERT_EQ(model.Sensors.Count(), 1);
  ASSERT_EQ(model.BodyList.Count(), 2);

  // With the copy gone, the bytes read below can only come from the save.
  fs::remove(dir / "input.dat");
  ASSERT_TRUE(model.SaveToFile(""));
  const std::string saved = Bytes(dir / "input.dat");
  // Line for line first, for a readable failure; then the bytes.
  TStringList a, b;
  a.SetText(golden);
  b.SetText(saved);
  // A fatal check, because the loop indexes b by the line count of a.
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(b[i], a[i]) << "line " << i + 1;
  EXPECT_EQ(saved, golden);
}

// ReadParameter returns whether the key is known; a bad value is reported through err while it
// still returns true. One gear serves all the calls, so later checks build on values set earlier.
TEST_F(CadGearRecords, GearKeysTakeListsOfThreeNumbersOnly) {
  cad::TCadGear gear(nullptr);
  int32_t err = 0;
  EXPECT_TRUE(gear.ReadParameter("point", "{1, 2, 3}", err));
  EXPECT_EQ(gear.GearCentre(), TVector3(1, 2, 3));
  // Items that are no numbers are passed over; a count other than three
  // leaves the value as it was; a trailing separator adds no item.
  EXPECT_TRUE(gear.ReadParameter("point", "(4,\tfour, 5,6)", err));
  EXPECT_EQ(gear.GearCentre(), TVector3(4, 5, 6));
  EXPECT_TRUE(gear.ReadParameter("point", "7,8", err));
  EXPECT_EQ(gear.GearCentre(), TVector3(4, 5, 6));
  EXPECT_TRUE(gear.ReadParameter("axis", "[0,1,0,]", err));
  EXPECT_EQ(gear.GearNormal(), TVector3(0, 1, 0));
  EXPECT_TRUE(gear.ReadParameter("axis", "1,0,0,1", err));
  EXPECT_EQ(gear.GearNormal(), TVector3(0, 1, 0));
  // err has not been reset since the start, so this check covers the five calls above: a list of
  // the wrong length is ignored without an error.
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(gear.ReadParameter("z", "x", err));
  EXPECT_EQ(err, base::rcBadValue);
  EXPECT_EQ(gear.GearTeeth(), 0);
  // Reset so that the next check shows the radius itself setting the code.
  err = 0;
  EXPECT_TRUE(gear.ReadParameter("radius", "big", err));
  EXPECT_EQ(err, base::rcBadValue);
  EXPECT_FALSE(gear.ReadParameter("name", "\"g\"", err));
  EXPECT_FALSE(gear.ReadParameter("normal", "0,0,1", err));

  // Saved without indentation of the record; no tooth number while it is 0.
  TStringList lines;
  // The saved values are those that outlived the calls above: the point from the list with "four"
  // in it, the axis from the bracketed list, and a radius still 0 because "big" was refused.
  gear.Save(lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "with cadgear;");
  EXPECT_EQ(lines[1], "  part=\"\";");
  EXPECT_EQ(lines[2], "  point=4,5,6; axis=0,1,0; radius=0;");
}

TEST_F(CadGearRecords, WithoutTheCadUnitAGearRecordFailsTheReadWithCode1000) {
  // Must come after SetUp, which has just installed the CAD classes.
  CadGearRecordClass = nullptr;
  const fs::path dir = CopyGolden("CadGears");
  const std::string golden = Bytes(dir / "input.dat");
  TZQMBSObject model;
  EXPECT_FALSE(model.ReadFromFile(dir.string()));
  // One code only, although the file holds two gear records.
  EXPECT_EQ(ReadErrors, std::vector<int32_t>{base::rcElementRefused});
  EXPECT_EQ(model.CadGearList.Count(), 0);
  EXPECT_EQ(Bytes(dir / "input.dat"), golden);

  // The same for a model text given as a string.
  ReadErrors.clear();
  TZQMBSObject fromText;
  EXPECT_FALSE(fromText.ReadFromString(golden));
  EXPECT_EQ(ReadErrors, std::vector<int32_t>{base::rcElementRefused});
}

}  // namespace
