// The irregularity files byte for byte, read back by the variable list's
// readers and the file excitation, the group file, the file page's reader,
// and writes that fail.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "linan/ExcitationForce.h"
#include "modules/irregularities/IrregularityFiles.h"
#include "modules/irregularities/TrackGenerator.h"
#include "platform/rtl/Files.h"
#include "results/ValuesImport.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace fs = std::filesystem;

namespace {

// Checks how track samples travel from a generator's pages and result rows into files and back.
// Railway profiles are written as bare binary singles and the other kinds as text lines; the tests
// compare the bytes or read them back through the variable list's readers, a file excitation or
// the generator's own file page. The sink collects what the readers deliver, and the fixture
// supplies a scratch folder. Messages pile up in Messages.Requests, so a test that expects exactly
// one first makes sure that the list is empty.
class TSink : public results::TValuesSink {
 public:
  void AddVariable(results::TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
  std::vector<results::TStaticGraphVar> Vars;
};

// Each test gets an empty folder of its own, named after the process so that parallel test
// processes do not collide.
class IrregularityFilesTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = fs::temp_directory_path() / ("zq-irr-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The error code form does not throw on a file system error, so a failed cleanup does not
    // disturb the test result.
    fs::remove_all(Dir, ec);
    BaseTest::TearDown();
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before its path is returned. Binary mode keeps the line ends exactly as given.
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    std::ofstream(Path(Name), std::ios::binary) << Bytes;
    return Path(Name);
  }
  static std::string Read(const std::string& P) { return ReadFileBytes(P); }
  fs::path Dir;
};

// The little-endian bytes of a single, taken apart by hand.
std::string SingleBytes(uint32_t Bits) {
  // Shifting gives the low byte first whatever the byte order of the machine: 0x3A83126F becomes
  // 6F 12 83 3A. The braces make a string of exactly four characters, so zero bytes are kept.
  return std::string{char(Bits & 0xFF), char((Bits >> 8) & 0xFF), char((Bits >> 16) & 0xFF), char(Bits >> 24)};
}

}  // namespace

TEST_F(IrregularityFilesTest, WayAndIrrByteForByte) {
  // The vehicle kind decides the format: the locomotive page writes binary, the car page and the
  // page without a vehicle write text.
  TTrackGenerator loco(vtiLoco), car(vtiCar), none(vtiNone);
  TTrackRealization& r = loco.Pages[tpFormula];
  r.Track = {0.001f, -0.0025f, 0.0f};
  r.Start = 7;  // not written: a saved page profile begins at 0
  ASSERT_TRUE(r.SaveToFile(Path("p.way")));
  // 0.001f = 0x3A83126F, -0.0025f = 0xBB23D70A.
  EXPECT_EQ(Read(Path("p.way")), SingleBytes(0x3A83126F) + SingleBytes(0xBB23D70A) + SingleBytes(0));
  for (TTrackGenerator* g : {&car, &none}) {
    g->Pages[tpFormula].Track = r.Track;
    ASSERT_TRUE(g->Pages[tpFormula].SaveToFile(Path("p.irr")));
    EXPECT_EQ(Read(Path("p.irr")), "0  0.001\r\n0.1  -0.0025\r\n0.2  0\r\n");
  }
  // Six significant digits, small values in the exponent form, abscissae
  // accumulated.
  car.Pages[tpFormula].Track = {1.23456789f, 1e-5f, -123456.7f};
  ASSERT_TRUE(car.Pages[tpFormula].SaveToFile(Path("q.irr")));
  // With six digits 1.23456789 is rounded to 1.23457, and -123456.7 loses its fraction and becomes
  // -123457.
  EXPECT_EQ(Read(Path("q.irr")), "0  1.23457\r\n0.1  1E-5\r\n0.2  -123457\r\n");
  // A realization of 5000 samples is 20 000 bytes and reads back to 499.9.
  loco.Pages[tpFormula].Track.assign(5000, 0.25f);
  ASSERT_TRUE(loco.SavePageProfile(tpFormula, Path("long.way")));
  EXPECT_EQ(fs::file_size(Path("long.way")), 20000u);
  ASSERT_TRUE(loco.LoadProfileFile(Path("long.way")));
  // Finish is the abscissa of the last sample, not the sample count times the step: (5000 - 1) *
  // 0.1 = 499.9.
  EXPECT_NEAR(loco.Pages[tpFile].Finish, 499.9, 1e-12);
  EXPECT_EQ(loco.Pages[tpFile].Track, TSingleArray(5000, 0.25f));
  // Nothing to save without samples.
  loco.Pages[tpBump].Track.clear();
  // An empty track is refused before a file is created, so no empty profile is left on disk.
  EXPECT_FALSE(loco.SavePageProfile(tpBump, Path("none.way")));
  EXPECT_FALSE(fs::exists(Path("none.way")));
}

// Files written here read back through the variable list's readers and a
// file excitation with the same samples and abscissae.
TEST_F(IrregularityFilesTest, PeersReadTheFiles) {
  TSingleArray samples;
  // A sine with a slow drift gives values of both signs and of many sizes, so shifted, dropped or
  // badly rounded samples show up in the comparison.
  for (int i = 0; i < 777; ++i) samples.push_back(float(0.003 * std::sin(0.37 * i) + 1e-6 * i));
  TTrackGenerator loco(vtiLoco), road(vtiCar), excitation(vtiNone);
  loco.Pages[tpFormula].Track = samples;
  road.Pages[tpFormula].Track = samples;
  excitation.Pages[tpFormula].Track = samples;
  ASSERT_TRUE(loco.Pages[tpFormula].SaveToFile(Path("a.way")));
  ASSERT_TRUE(road.Pages[tpFormula].SaveToFile(Path("a.irr")));
  ASSERT_TRUE(excitation.Pages[tpFormula].SaveToFile(Path("a.txt")));

  TSink binary, text;
  ASSERT_TRUE(results::DoReadTwoColumnBinaryFile(binary, Path("a.way")));
  ASSERT_EQ(binary.Vars.size(), 1u);
  // The binary file stores the singles themselves, so the samples must come back exactly; only the
  // text formats need a tolerance.
  EXPECT_EQ(binary.Vars[0].Y, samples);
  ASSERT_EQ(binary.Vars[0].X.size(), samples.size());
  // The variable list shows ".irr" files in millimetres against millimetres.
  results::DoReadTwoColumnTextFile(text, Path("a.irr"));
  ASSERT_EQ(text.Vars.size(), 1u);
  ASSERT_EQ(text.Vars[0].Y.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // A ".way" file holds no abscissae, so the reader makes them up from the 0.1 step.
    EXPECT_FLOAT_EQ(binary.Vars[0].X[i], float(i * 0.1));
    // The tolerance grows with the abscissa and is zero for the first sample, which must therefore
    // be read as exactly 0.
    EXPECT_NEAR(text.Vars[0].X[i] / 1000, i * 0.1, 1e-5 * i * 0.1);
    // Rounding to six significant digits moves a value by at most half a unit of the sixth digit,
    // a relative error of up to 5e-6.
    EXPECT_NEAR(text.Vars[0].Y[i] / 1000, samples[i], 5e-6 * std::fabs(samples[i]));  // 6 digits
  }

  linan::TExcitationForce force(nullptr);
  force.SetFilename(Path("a.txt"));
  ASSERT_EQ(force.File_XValues.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // The excitation takes the numbers as they stand in the file, without the factor of 1000 the
    // variable list applies.
    EXPECT_NEAR(force.File_XValues[i], i * 0.1, 1e-5 * i * 0.1);
    EXPECT_NEAR(force.File_YValues[i], samples[i], 5e-6 * std::fabs(samples[i]));
  }
}

TEST_F(IrregularityFilesTest, ResultProfileAndSelectedRow) {
  TTrackGenerator g(vtiCar);
  // Two components: 1 mm on 0 … 500 m twice, and 2 mm on 0 … 100 m.
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "1"));
  g.AddToResult(tpFormula, "one", true, 2.0f);
  // The first row keeps its own samples: shortening and recomputing the page for the second one
  // must not change it, or the sum would end at 100 m.
  g.Pages[tpFormula].Finish = 100;
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "2"));
  g.AddToResult(tpFormula, "two", true);
  // The false flag keeps this row out of the sum; with it the first sample would be 4 + 5 * 2 = 14
  // mm instead of 4.
  g.AddToResult(tpFormula, "hidden", false, 5.0f);
  ASSERT_TRUE(g.SaveResultProfile(Path("r.irr")));
  TSink s;
  results::DoReadTwoColumnTextFile(s, Path("r.irr"));
  ASSERT_EQ(s.Vars.size(), 1u);
  ASSERT_EQ(s.Vars[0].Y.size(), 5001u);  // abscissae 0 … 500
  // (in millimetres)
  EXPECT_FLOAT_EQ(s.Vars[0].X[5000], 500000);
  // 1 mm times 2 from the first row plus 2 mm from the second.
  EXPECT_FLOAT_EQ(s.Vars[0].Y[0], 4);
  // Sample 999 lies at 99.9 m, the last place where both rows contribute.
  EXPECT_FLOAT_EQ(s.Vars[0].Y[999], 4);
  EXPECT_FLOAT_EQ(s.Vars[0].Y[1000], 2);  // the second component's Finish is 100 m
  EXPECT_FLOAT_EQ(s.Vars[0].Y[4999], 2);
  EXPECT_EQ(s.Vars[0].Y[5000], 0);  // past the first component's last sample
  // The file itself holds metres, 0.004, and the reader turns them into the 4 mm seen above.
  EXPECT_TRUE(Read(Path("r.irr")).rfind("0  0.004\r\n0.1  0.004\r\n", 0) == 0);

  // The selected row alone, with its multiplier.
  g.ResultProfile[0]->Selected = true;
  ASSERT_TRUE(g.SaveSelectedRealization(Path("sel.irr")));
  TSink one;
  results::DoReadTwoColumnTextFile(one, Path("sel.irr"));
  ASSERT_EQ(one.Vars[0].Y.size(), 5001u);
  EXPECT_FLOAT_EQ(one.Vars[0].Y[10], 2);

  // Railway: the binary layout.
  TTrackGenerator loco(vtiLoco);
  ASSERT_TRUE(loco.ComputeFromFormula(tpFormula, "1"));
  loco.AddToResult(tpFormula, "one", true, 0.5f);
  // The profile length limits the file, not the row: 10 / 0.1 + 1 = 101 samples, though the row
  // runs on to 500 m.
  loco.ProfileLength = 10;
  ASSERT_TRUE(loco.SaveResultProfile(Path("r.way")));
  EXPECT_EQ(Read(Path("r.way")).size(), 101u * 4);
}

TEST_F(IrregularityFilesTest, GroupFile) {
  TTrackGenerator g(vtiLoco);
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "1"));
  // A caption without ".way" gives no member name, so the localised default is used. The false
  // flag, which would keep the row out of the summed profile, does not keep it out of the group.
  g.AddToResult(tpFormula, "FRA_Class_3 Z_Left", false);
  g.AddToResult(tpFormula, "track.way", true, 0.5f);              // "0.5*track.way"
  g.AddToResult(tpFormula, "abs(sin(2*pi*x/12.5)).way", true);    // a slash in a caption
  g.AddToResult(tpFormula, "../../escape.way", true);
  // Selected only so that the check after saving can see that SaveTIG clears the selection.
  g.ResultProfile[1]->Selected = true;
  const std::string tig = Path("G1.tig");
  ASSERT_TRUE(g.SaveTIG(tig));
  const std::string folder = Path("G1");
  ASSERT_TRUE(fs::is_directory(folder));
  // Slashes and stars become underscores, and so does each pair of dots: "../../escape" turns into
  // four underscores and "escape". The multiplier is part of the caption, hence "0.5_track".
  const std::string expected = folder + "/" + base::LocalisedStrings(10005) + ".way\r\n" + folder +
                               "/0.5_track.way\r\n" + folder + "/abs(sin(2_pi_x_12.5)).way\r\n" + folder +
                               "/____escape.way\r\n";
  EXPECT_EQ(Read(tig), expected);
  EXPECT_EQ(g.SelectedCount(), 0);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(fs::file_size(e.path()), 5001u * 4) << e.path();
  }
  EXPECT_EQ(files, 4u);
  // A caption with parent folder steps must not place its file outside the group's folder.
  EXPECT_FALSE(fs::exists(Dir / "escape.way"));

  // The group reader of the variable list finds the four profiles.
  TSink s;
  results::DoReadIrregularityGroupFile(s, tig, Dir.string());
  ASSERT_EQ(s.Vars.size(), 4u);
  // 1 mm times 0.5 is 0.0005 m; the group reader leaves the values in metres.
  EXPECT_FLOAT_EQ(s.Vars[1].Y[3], 0.0005f);
  EXPECT_EQ(s.Vars[1].Y.size(), 5001u);
  // The list has to be empty at this point for the count of one below to mean the folder message.
  EXPECT_TRUE(Messages.Requests.empty());

  // A folder that exists: the message, nothing written.
  Write("G2.tig", "old");
  fs::create_directories(Path("G2"));
  // An existing folder is refused even when it is empty, and the old group file beside it keeps
  // its content.
  EXPECT_FALSE(g.SaveTIG(Path("G2.tig")));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Folder creation error: " + Path("G2"));
  EXPECT_EQ(Read(Path("G2.tig")), "old");
  EXPECT_TRUE(fs::is_empty(Path("G2")));
}

TEST_F(IrregularityFilesTest, MemberNames) {
  const struct {
    const char* Caption;
    const char* Name;
  } cases[] = {
      {"Z_Left", "dflt"},
      {"a.way", "a"},
      {"a.WAY.way", "a"},
      {"0.5*a.way", "0.5_a"},
      {"C:\\x\\y.way", "C__x_y"},
      {"a?b<c>d|e\"f.way", "a_b_c_d_e_f"},
      {"...x.way", "_.x"},
      {"/abs/path.way", "_abs_path"},
  };
  // The default stands in for a caption without ".way". Both endings go from "a.WAY.way" whatever
  // their case, and in "...x.way" the first two dots become one underscore while the third stays.
  for (const auto& c : cases) EXPECT_EQ(GroupMemberName(c.Caption, "dflt"), c.Name) << c.Caption;
}

TEST_F(IrregularityFilesTest, ReadingTheFilePage) {
  TTrackGenerator g;
  const struct {
    const char* Name;
    // In text the last number of a line is the sample, so an abscissa may be wrong or absent. In
    // binary a tail shorter than four bytes is dropped: ten bytes give two samples.
    std::string Bytes;
    bool Read;
    TSingleArray Samples;
  } cases[] = {
      {"a.irr", "12.3  0.0015\r\n0.0015\r\n0  -2E-3\n", true, {0.0015f, 0.0015f, -0.002f}},
      {"b.way", SingleBytes(0x3A83126F) + SingleBytes(0xBB23D70A) + "xy", true, {0.001f, -0.0025f}},
      {"c.IRR", "0  1\r\n", false, {}},
      {"d.txt", "0  1\r\n", false, {}},
      {"e.way", "", false, {}},
      {"f.irr", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Marker values that no case contains, so that a refused file can be seen to leave the page
    // alone.
    g.Pages[tpFile].Track = {9};
    g.Pages[tpFile].Finish = 77;
    // The extension alone chooses the reader, since one generator loads both formats. It is
    // matched with its case, which is why ".IRR" is refused.
    EXPECT_EQ(g.LoadProfileFile(Write(c.Name, c.Bytes)), c.Read);
    if (c.Read) {
      EXPECT_EQ(g.Pages[tpFile].Track, c.Samples);
      EXPECT_EQ(g.Pages[tpFile].Start, 0);
      // Three samples end at 0.2, two at 0.1.
      EXPECT_NEAR(g.Pages[tpFile].Finish, (double(c.Samples.size()) - 1) * 0.1, 1e-12);
      EXPECT_TRUE(g.AddEnabled);
    } else {
      EXPECT_EQ(g.Pages[tpFile].Track, TSingleArray{9});
      EXPECT_EQ(g.Pages[tpFile].Finish, 77);
    }
  }
  EXPECT_FALSE(g.LoadProfileFile(Path("missing.irr")));
  EXPECT_TRUE(Messages.Requests.empty());

  // A line that is no number, an empty line: message 39 with the file and
  // line, the page emptied.
  const struct {
    const char* Bytes;
    int Line;
  } bad[] = {{"0  1\r\n0.1  x1\r\n", 2}, {"0  1\r\n\r\n0.2  1\r\n", 2}, {"oops", 1}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Bytes);
    Messages.Requests.clear();
    g.Pages[tpFile].Track = {9};
    const std::string f = Write("bad.irr", b.Bytes);
    EXPECT_FALSE(g.LoadProfileFile(f));
    // Unlike a file refused outright, a bad line is found only while reading, so the earlier
    // samples are given up as well and adding is switched off.
    EXPECT_TRUE(g.Pages[tpFile].Track.empty());
    EXPECT_FALSE(g.AddEnabled);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(f + " (line " + std::to_string(b.Line) + ")"), std::string::npos)
        << Messages.Requests[0].Text;
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  }
}

// A write that fails gives message 47 with the name and keeps the old file.
TEST_F(IrregularityFilesTest, FailedWriteKeepsTheOldFile) {
  TTrackGenerator g(vtiLoco);
  g.Pages[tpFormula].Track = {1, 2, 3};
  const std::string f = Path("keep.way");
  ASSERT_TRUE(g.Pages[tpFormula].SaveToFile(f));
  const std::string old = Read(f);
  g.Pages[tpFormula].Track.assign(5000, 4.0f);
  // The file size limit makes the 20 000-byte write fail part way.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the limit; ignored, it lets the
  // write return an error that the code can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, as a process without privileges could not raise the hard limit
  // again. 1000 bytes are far below the 20 000 to be written.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal handler are restored, so
  // that the limit cannot affect the test's own output.
  const bool written = g.Pages[tpFormula].SaveToFile(f);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  // The old file is the three singles saved first, and it must survive the failed write whole.
  EXPECT_EQ(Read(f), old);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Error while writing the file " + f + ".");
  // A folder that does not exist.
  Messages.Requests.clear();
  EXPECT_FALSE(g.Pages[tpFormula].SaveToFile(Path("no/such/x.way")));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("no/such/x.way"), std::string::npos);
}

TEST_F(IrregularityFilesTest, SaveCommandDefaults) {
  base::LibraryDirectory = "/lib/zq";
  const struct {
    TVehicleTypeIrr Kind;
    // Tag 1 saves the summed result, 2 the page, 3 the selected row and 4 the group of four. The
    // spectrum type matters only to the name suggested for a group.
    int Tag, Spectrum;
    const char* Folder;
    const char* Filter;
    const char* Name;
  } cases[] = {
      {vtiLoco, 1, scFRA, "/lib/zq/rw", "*.way", ""},
      {vtiLoco, 4, scFRA, "/lib/zq/rw", "*.tig", "FRA_Class_3.tig"},
      {vtiLoco, 4, scERRI, "/lib/zq/rw", "*.tig", "UIC_good_500m.tig"},
      {vtiLoco, 4, scPoints, "/lib/zq/rw", "*.tig", "Defined_spectrum.tig"},
      {vtiLoco, 4, scFormula, "/lib/zq/rw", "*.tig", ""},
      {vtiLoco, 3, scFRA, "/lib/zq/rw", "*.way", "sel.way"},
      {vtiCar, 1, scFRA, "/lib/zq/car/irregularities", "*.irr", ""},
      {vtiMonorail, 2, scFRA, "/lib/zq/monorail/irregularities", "*.irr", ""},
      {vtiTrackedVehicle, 1, scFRA, "/lib/zq/caterpillar/irregularities", "*.irr", ""},
      {vtiNone, 1, scFRA, "/lib/zq/drilling/Excitations", "*.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.Tag));
    TTrackGenerator g(c.Kind);
    g.Settings.SpectrumType = c.Spectrum;
    // One selected row lets tag 3 suggest its caption as the file name; the other tags must not
    // pick it up.
    g.AddToResult(tpFormula, "sel.way", true).Selected = true;
    const auto d = g.SaveDefaults(c.Tag);
    EXPECT_EQ(d.Folder, c.Folder);
    EXPECT_EQ(d.Filter, c.Filter);
    EXPECT_EQ(d.Name, c.Name);
  }
}

// The library folders of the vehicle kinds exist in the build tree.
TEST_F(IrregularityFilesTest, LibraryFoldersExist) {
  // A kind whose subfolder were missing would get a save folder that does not exist, so the names
  // are checked against the library itself.
  for (TVehicleTypeIrr k : {vtiLoco, vtiCar, vtiMonorail, vtiTrackedVehicle, vtiNone})
    EXPECT_TRUE(fs::is_directory(std::string(ZQ_LIBRARY_DIR) + "/" + KindSubfolder(k))) << KindSubfolder(k);
}

TEST_F(IrregularityFilesTest, SaveCommandByTag) {
  TTrackGenerator g(vtiCar);
  // Nothing to save yet: nothing is written.
  for (int tag : {1, 2, 3}) EXPECT_FALSE(g.RunSaveCommand(tag, tpFormula, Path("t.irr"))) << tag;
  EXPECT_FALSE(fs::exists(Path("t.irr")));
  EXPECT_TRUE(Messages.Requests.empty());
  // A group needs four result rows. Unlike the other three commands, which refuse silently, this
  // one reports the shortage, and it does so before creating the folder.
  EXPECT_FALSE(g.RunSaveCommand(4, tpFormula, Path("t.tig")));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "TIG should include 4 irregularities");
  EXPECT_FALSE(fs::exists(Path("t")));

  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "1"));
  // The page command needs only computed samples, so it works before a row has been added to the
  // result.
  EXPECT_TRUE(g.RunSaveCommand(2, tpFormula, Path("page.irr")));
  g.AddToResult(tpFormula, "one", true);
  EXPECT_TRUE(g.RunSaveCommand(1, tpFormula, Path("all.irr")));
  EXPECT_FALSE(g.RunSaveCommand(3, tpFormula, Path("sel.irr")));  // none selected
  g.AddToResult(tpFormula, "two", true);
  g.ResultProfile[0]->Selected = g.ResultProfile[1]->Selected = true;
  // Tag 3 wants exactly one selected row; with two it refuses rather than choosing between them.
  EXPECT_FALSE(g.RunSaveCommand(3, tpFormula, Path("sel.irr")));  // two selected
  g.ResultProfile[0]->Selected = false;
  EXPECT_TRUE(g.RunSaveCommand(3, tpFormula, Path("sel.irr")));
  EXPECT_FALSE(fs::exists(Path("t.irr")));
  // The track page saves the rail of the output choice.
  g.Pages[tpTrack].Track = {1, 1};
  g.Pages[tpTrack2].Track = {2, 2};
  // The command below names the first track page, but output rail 1 makes it save the samples of
  // tpTrack2, the twos.
  g.OutputRail = 1;
  ASSERT_TRUE(g.RunSaveCommand(2, tpTrack, Path("rail.irr")));
  EXPECT_EQ(Read(Path("rail.irr")), "0  2\r\n0.1  2\r\n");
}

TEST_F(IrregularityFilesTest, ZeroStepGivesNoSamples) {
  TTrackGenerator g;
  // No sample count can be derived from a zero step. The formula still counts as computed, but the
  // track stays empty and there is nothing to add to the result.
  g.Pages[tpFormula].Step = 0;
  ASSERT_TRUE(g.ComputeFromFormula(tpFormula, "1"));
  EXPECT_TRUE(g.Pages[tpFormula].Track.empty());
  EXPECT_FALSE(g.AddEnabled);
}
