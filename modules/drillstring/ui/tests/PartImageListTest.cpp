// The shared list of part scheme pictures: loaded once per file name
// whatever its letter case, the empty default picture for indexes that hold
// none, files that do not load, and parts taking their picture indexes.

#include "modules/drillstring/ui/PartImageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cmake/TestPaths.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"

namespace zq::modules::drillstring {
namespace {

namespace fs = std::filesystem;
using testing::TMessageLog;
using testing::TScratchTest;

// Exercises the shared picture list from a lookup by file name to the part that shows the picture.
// Each test points the global DSDataFolder at its own scratch folder, and Picture writes bitmaps
// into the schematics folder below it, where the list finds them by bare name. Parts reach a list
// only through SetDSPartImages, so the tests with parts install a local list, load the indexes and
// put the former list back before the local one is destroyed.
class PartImages : public TScratchTest {
 protected:
  std::string SavedFolder;
  fs::path Schemes;
  void SetUp() override {
    TScratchTest::SetUp();
    // The folder is global: without this copy, put back in TearDown, later tests would look in
    // this test's scratch folder.
    SavedFolder = DSDataFolder;
    DSDataFolder = Root.string();
    Schemes = Root / "schematics";
    fs::create_directories(Schemes);
  }
  void TearDown() override {
    DSDataFolder = SavedFolder;
    TScratchTest::TearDown();
  }
  void Picture(const std::string& Name, int W, int H) {
    ui::TBitmap b(W, H);
    ASSERT_TRUE(b.SaveToFile((Schemes / Name).string()));
  }
};

TEST_F(PartImages, APictureLoadsOnceForEitherCase) {
  Picture("DC.bmp", 12, 40);
  TDSPartImageList list;
  EXPECT_EQ(list.GetIndexByFilename("DC.bmp"), 0);
  // The second spelling finds entry 0 instead of adding entry 1, since names are compared without
  // regard to case and held in lower case.
  EXPECT_EQ(list.GetIndexByFilename("dc.BMP"), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->Filename, "dc.bmp");
  EXPECT_EQ(list.GetPicture(0).Width(), 12);
  EXPECT_EQ(list.GetPicture(0).Height(), 40);
  // A file that does not exist gives -1 and takes no entry, unlike an existing file that cannot be
  // read as a bitmap, which does take one.
  EXPECT_EQ(list.GetIndexByFilename("missing.bmp"), -1);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(PartImages, IndexesWithoutAPictureGiveTheEmptyDefault) {
  Picture("Bit.bmp", 8, 8);
  TDSPartImageList list;
  ASSERT_EQ(list.GetIndexByFilename("Bit.bmp"), 0);
  // With one entry the valid index is 0, so -1 and 1 are the nearest values outside on either
  // side.
  for (int i : {-1, list.Count()}) {
    // Comparing addresses shows that the shared default object itself comes back. Callers can use
    // GetPicture without a null check, but not GetBitMap or GetItem.
    EXPECT_EQ(&list.GetPicture(i), &list.DefaultPicture) << i;
    EXPECT_TRUE(list.GetPicture(i).Empty());
    EXPECT_EQ(list.GetBitMap(i), nullptr);
    EXPECT_EQ(list.GetItem(i), nullptr);
  }
  ui::TBitmap other(3, 5);
  list.SetPicture(0, other);
  EXPECT_EQ(list.GetPicture(0).Height(), 5);
  // Index 4 is past the single entry: the call is ignored and the list does not grow.
  list.SetPicture(4, other);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(PartImages, AFileThatIsNoBitmapLeavesAnEmptyPictureAndAMessage) {
  {
    // The inner block closes the stream, so the text is on disk before the list reads it.
    std::ofstream f(Schemes / "Motor.bmp", std::ios::binary);
    f << "not a picture";
  }
  TMessageLog log;
  TDSPartImageList list;
  // The unreadable file still gets index 0, so a valid index alone does not prove that a picture
  // loaded.
  EXPECT_EQ(list.GetIndexByFilename("Motor.bmp"), 0);
  EXPECT_TRUE(list.GetPicture(0).Empty());
  EXPECT_EQ(list.GetItem(0)->Filename, "motor.bmp");
  ASSERT_FALSE(log.Requests.empty());
  EXPECT_NE(log.Requests.back().Text.find((Schemes / "Motor.bmp").string()), std::string::npos);
}

TEST_F(PartImages, PartsTakeTheirIndexesFromTheInstalledList) {
  Picture("DC.bmp", 4, 4);
  Picture("DC_H.bmp", 4, 2);
  TDSPart p;
  p.SingularImageFileName = "dc.bmp";
  p.PluralImageFileName = "DC.bmp";
  p.SingularImageFileName_H = TDSPart::GetPictureNameWith_H("DC.bmp");
  p.PluralImageFileName_H = "none.bmp";
  p.LoadSchemeImages();
  EXPECT_EQ(p.SingularImage_Index, -1);  // no list installed
  TDSPartImageList list;
  IDSPartImages* old = SetDSPartImages(&list);
  p.LoadSchemeImages();
  EXPECT_EQ(p.SingularImage_Index, 0);
  // Both names differ only in case and share entry 0; DC_H.bmp becomes entry 1, and none.bmp,
  // which has no file, gives -1. The list therefore ends with two entries.
  EXPECT_EQ(p.PluralImage_Index, 0);
  EXPECT_EQ(p.SingularImage_H_Index, 1);
  EXPECT_EQ(p.PluralImage_H_Index, -1);
  EXPECT_EQ(p.SingularImageFileName, "dc.bmp");
  TDSPart c;
  c.Assign(p, false, true);
  // The copy gets its index from Assign, without a LoadSchemeImages call of its own.
  EXPECT_EQ(c.SingularImage_H_Index, 1);
  EXPECT_EQ(list.Count(), 2);
  SetDSPartImages(old);
}

// A part's pictures: singular for one unit, plural for more; a string's
// widest singular picture, read against the width in the file's header.
TEST_F(PartImages, PartPicturesAndTheWidestOfAString) {
  Picture("DC.bmp", 14, 40);
  Picture("DCS.bmp", 30, 40);
  Picture("BIT.bmp", 22, 10);
  // Reads the width straight from the bitmap header, bytes 18 to 21 with the lowest first, so the
  // expected value does not depend on the list's own loading.
  auto headerWidth = [&](const char* name) {
    std::ifstream f(Schemes / name, std::ios::binary);
    unsigned char h[22] = {};
    f.read(reinterpret_cast<char*>(h), sizeof h);
    return int(h[18] | h[19] << 8 | h[20] << 16 | h[21] << 24);
  };
  TDrillstring ds;
  TDSPart* dc = ds.NewPart(false);
  dc->SingularImageFileName = "DC.bmp";
  dc->PluralImageFileName = "DCS.bmp";
  TDSPart* bit = ds.NewPart(false);
  bit->SingularImageFileName = "BIT.bmp";
  EXPECT_EQ(dc->Picture(), nullptr);  // no list installed
  EXPECT_EQ(ds.GetMaximumPictureWidth(), 0);
  TDSPartImageList list;
  IDSPartImages* old = SetDSPartImages(&list);
  dc->LoadSchemeImages();
  bit->LoadSchemeImages();
  EXPECT_EQ(dc->Picture(), &list.GetPicture(dc->SingularImage_Index));
  EXPECT_EQ(dc->Picture()->Width(), headerWidth("DC.bmp"));
  // A quantity above one switches Picture from the singular bitmap, 14 wide, to the plural one, 30
  // wide.
  dc->SetQuantity(3);
  EXPECT_EQ(dc->Picture()->Width(), headerWidth("DCS.bmp"));
  EXPECT_TRUE(bit->PluralImage()->Empty());  // no plural picture: the default
  EXPECT_EQ(bit->PluralImage(), &list.DefaultPicture);
  // The result is 22, the larger of 14 and 22; the plural 30 does not count even though the
  // quantity is now 3.
  EXPECT_EQ(ds.GetMaximumPictureWidth(), headerWidth("BIT.bmp"));  // the singular pictures only
  SetDSPartImages(old);
}

// The pictures that come with the library: a vertical and a horizontal one
// for each kind, every one a bitmap that loads.
TEST_F(PartImages, TheLibrarysPicturesLoad) {
  // Replaces the scratch folder for this test; TearDown still restores the right value, because
  // SetUp saved it earlier.
  DSDataFolder = (fs::path(zq::testing::LibraryDirPath()) / "drilling").string();
  TMessageLog log;
  TDSPartImageList list;
  for (const char* kind : {"DP", "DC", "STB", "MOTOR", "BIT"}) {
    const std::string v = std::string(kind) + ".bmp";
    const int i = list.GetIndexByFilename(v);
    const int h = list.GetIndexByFilename(TDSPart::GetPictureNameWith_H(v));
    ASSERT_GE(i, 0) << v;
    ASSERT_GE(h, 0) << v;
    EXPECT_GT(list.GetPicture(i).Height(), list.GetPicture(i).Width()) << v;
    EXPECT_GT(list.GetPicture(h).Width(), list.GetPicture(h).Height()) << v;
  }
  // Five kinds with two pictures each make 10 entries, so no two names share one.
  EXPECT_EQ(list.Count(), 10);
  // An unreadable bitmap would also pass the index checks, but it would leave a message here.
  EXPECT_TRUE(log.Requests.empty());
}

}  // namespace
}  // namespace zq::modules::drillstring
