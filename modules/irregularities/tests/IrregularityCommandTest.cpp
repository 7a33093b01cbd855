// The unattended generator behind "zqrun --irregularity": its options, the
// files it writes and its refusals.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "modules/irregularities/IrregularityCommand.h"
#include "modules/irregularities/TrackRealization.h"
#include "platform/rtl/Files.h"
#include "results/ValuesImport.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace fs = std::filesystem;

namespace {

// Runs the unattended generator against a scratch folder and checks the return codes, the files
// and the texts it leaves. Most checks go through Run, which parses KEY=VALUE items into a
// request, generates the named file and keeps the outcome in Summary and Error. The option test
// looks at the parsed request directly. The group test goes furthest: it reads the four written
// profiles back and compares their samples with harmonic sums it builds itself from the same
// options and seeds.
class IrregularityCommandTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // The process id keeps test processes that run side by side out of each other's folder, and
    // the removal below clears what an earlier process with the same id may have left.
    Dir = fs::temp_directory_path() / ("zq-irrcmd-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // With an error code remove_all does not throw on a file system error, so a failed cleanup
    // cannot hide the result of the test.
    std::error_code ec;
    fs::remove_all(Dir, ec);
    BaseTest::TearDown();
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  // Returns 2 when the options do not parse, the code the generator itself uses for a request it
  // refuses, and otherwise whatever the generator returns, 0 being success.
  int Run(const std::string& Name, const std::vector<std::string>& Items) {
    TIrregularityRequest r;
    Summary.clear();
    Error.clear();
    if (!ParseIrregularityOptions(Items, r, Error)) return 2;
    return GenerateIrregularityFile(Path(Name), r, Summary, Error);
  }
  fs::path Dir;
  std::string Summary, Error;
};

}  // namespace

TEST_F(IrregularityCommandTest, OptionsAreRead) {
  TIrregularityRequest r;
  std::string error;
  ASSERT_TRUE(ParseIrregularityOptions({"kind=tracked", "spectrum=erri", "class=4", "type=Y", "condition=bad",
                                        "lmin=2", "lmax=120", "harmonics=500", "length=250", "seed=4294967295",
                                        "factor=0.25", "level=guidance", "a=-2e-6", "m=3"},
                                       r, error))
      << error;
  EXPECT_EQ(r.Settings.VehicleType, vtiTrackedVehicle);
  EXPECT_TRUE(r.KindGiven);
  EXPECT_EQ(r.Settings.SpectrumType, scERRI);
  // Choices are stored as zero-based indices: class=4 becomes 3, and type=Y becomes 2 in the order
  // Z+, Z-, Y+, Y-.
  EXPECT_EQ(r.Settings.FRAClass, 3);
  EXPECT_EQ(r.Settings.ERRIType, 2);
  EXPECT_EQ(r.Settings.ERRICondition, 0);
  EXPECT_EQ(r.Settings.Lmin, 2);
  EXPECT_EQ(r.Settings.Lmax, 120);
  EXPECT_EQ(r.Settings.NHarmonics, 500);
  EXPECT_EQ(r.Length, 250);
  // The largest unsigned 32-bit value, 2^32 - 1, which a signed 32-bit reading would not hold.
  EXPECT_EQ(r.Seed, 4294967295u);
  EXPECT_EQ(r.Settings.FRAFactor, 0.25);
  EXPECT_EQ(r.Settings.MaglevLevel, 1);
  // The sign is dropped: a=-2e-6 is kept as 2e-6.
  EXPECT_EQ(r.Settings.MagLevA, 2e-6);
  EXPECT_EQ(r.Settings.MaglevM, 3);

  const struct {
    const char* Item;
    const char* Says;
  } bad[] = {
      {"class=7", "--irr=class=7: the class is 1 to 6"},
      {"type=X", "--irr=type=X: the type is"},
      {"lmin=1,5", "--irr=lmin=1,5: 1,5 is not a number"},
      {"harmonics=1", "--irr=harmonics=1: the number of harmonics is an integer of at least 2"},
      {"length=0", "--irr=length=0: must be above 0"},
      {"factor=-1", "--irr=factor=-1: must be above 0"},
      {"seed=-1", "--irr=seed=-1: the seed is"},
      {"colour=red", "--irr=colour=red: unknown key"},
      {"class", "--irr=class: KEY=VALUE expected"},
  };
  for (const auto& b : bad) {
    // A fresh request for each item, so that no earlier item can influence the refusal.
    TIrregularityRequest q;
    EXPECT_FALSE(ParseIrregularityOptions({b.Item}, q, error)) << b.Item;
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the option as it was typed.
    EXPECT_EQ(error.rfind(b.Says, 0), 0u) << error;
  }
}

TEST_F(IrregularityCommandTest, FilesByTheirExtension) {
  // ".way": the railway band method, Round(length/0.1) + 1 samples (0 to
  // the length).
  ASSERT_EQ(Run("a.way", {"seed=5", "length=100", "harmonics=300"}), 0) << Error;
  // 100 / 0.1 + 1 = 1001 samples of four bytes each, with no header.
  EXPECT_EQ(fs::file_size(Path("a.way")), 1001u * 4);
  EXPECT_NE(Summary.find("1001 samples"), std::string::npos) << Summary;
  // The same seed gives the same file, another seed another one.
  const std::string first = ReadFileBytes(Path("a.way"));
  ASSERT_EQ(Run("a.way", {"seed=5", "length=100", "harmonics=300"}), 0);
  EXPECT_EQ(ReadFileBytes(Path("a.way")), first);
  ASSERT_EQ(Run("a.way", {"seed=6", "length=100", "harmonics=300"}), 0);
  EXPECT_NE(ReadFileBytes(Path("a.way")), first);

  // ".irr": a road profile by the curve method, text lines.
  ASSERT_EQ(Run("b.irr", {"seed=1", "length=50", "spectrum=erri", "harmonics=200"}), 0) << Error;
  const std::string text = ReadFileBytes(Path("b.irr"));
  // 50 / 0.1 + 1 = 501 samples, and the last line ends with a line break too.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 501);
  EXPECT_EQ(text.rfind("0  ", 0), 0u);
  // ".txt": an excitation from a formula density.
  ASSERT_EQ(Run("c.txt", {"formula=1e-6/(1+w^2)", "length=20", "seed=3"}), 0) << Error;
  EXPECT_TRUE(fs::exists(Path("c.txt")));
  // A monorail from the library's maglev curve.
  base::LibraryDirectory = ZQ_LIBRARY_DIR;
  // The library directory has to be set before this run, as the curve is looked up below it.
  ASSERT_EQ(Run("d.irr", {"kind=monorail", "length=30", "seed=2"}), 0) << Error;

  // ".tig": the four railway irregularities in their folder.
  ASSERT_EQ(Run("g.tig", {"seed=9", "class=2", "harmonics=300", "length=60"}), 0) << Error;
  const std::string group = ReadFileBytes(Path("g.tig"));
  EXPECT_EQ(std::count(group.begin(), group.end(), '\n'), 4);
  // The member folder is the group file's name without its extension, and each line of the group
  // file holds the path of one member.
  EXPECT_EQ(group.rfind(Path("g") + "/" + base::LocalisedStrings(10005) + ".way\r\n", 0), 0u) << group;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(Path("g"))) {
    ++files;
    // 60 / 0.1 + 1 = 601 singles.
    EXPECT_EQ(fs::file_size(e.path()), 601u * 4);
  }
  EXPECT_EQ(files, 4u);
}

namespace {

// Keeps the variables in the order the reader delivers them, so that Vars[k] can be matched with
// the k-th line of the group file.
class TSink : public results::TValuesSink {
 public:
  void AddVariable(results::TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
  std::vector<results::TStaticGraphVar> Vars;
};

}  // namespace

// The group of four railway irregularities, read back by the group reader:
// every file runs from 0 to the length, and each sample, the last one at the
// length included, is the left or right rail of the semi-sum and
// semi-difference harmonic sums, Σ a_k cos(ω_k x + φ_k), evaluated term by
// term with the phases of the seeds the run took (9, 10, 11, 12 for Z+, Z-,
// Y+, Y-).
TEST_F(IrregularityCommandTest, GroupFilesEndWithTheirLastSample) {
  const std::vector<std::string> items = {"seed=9", "class=2", "harmonics=300", "length=60"};
  ASSERT_EQ(Run("g.tig", items), 0) << Error;
  TSink sink;
  results::DoReadIrregularityGroupFile(sink, Path("g.tig"), Dir.string());
  ASSERT_EQ(sink.Vars.size(), 4u);

  TIrregularityRequest request;
  // Parsing the same items again gives the settings of the run, including the wavelength limits
  // the items leave at their defaults.
  ASSERT_TRUE(ParseIrregularityOptions(items, request, Error));
  TDensityContext ctx;
  ctx.ClassIndex = request.Settings.FRAClass;
  ctx.FRAFactor = request.Settings.FRAFactor;
  // A wavenumber is 2π over the wavelength, so the shortest wave gives the upper limit and the
  // longest the lower one.
  const double wMax = 2 * M_PI / request.Settings.Lmin, wMin = 2 * M_PI / request.Settings.Lmax;
  std::vector<THarmonics> h;
  for (int type = 0; type < 4; ++type) {
    ctx.TypeIndex = type;
    // Each type starts its own random source; with a shared one the phases would depend on how
    // many the earlier types had drawn.
    TPhaseRandom random(9u + uint32_t(type));
    h.push_back(FRAHarmonics(ctx, wMax, wMin, 300, random, true));
  }
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const auto& v = sink.Vars[size_t(k)];
    ASSERT_EQ(v.Y.size(), 601u);
    EXPECT_FLOAT_EQ(v.X.back(), 60);
    // Profiles 0 and 1 are the vertical pair from h[0] and h[1], profiles 2 and 3 the lateral pair
    // from h[2] and h[3]. Even profiles add the difference and odd ones subtract it: profile 3 is
    // h[2] - h[3].
    const THarmonics& sum = h[size_t(k < 2 ? 0 : 2)];
    const THarmonics& diff = h[size_t(k < 2 ? 1 : 3)];
    const double side = k % 2 == 0 ? 1 : -1;
    double largest = 0;
    for (size_t i = 0; i < v.Y.size(); ++i) {
      const double x = 0.1 * double(i);
      const double expected = sum.SumDirect(x) + side * diff.SumDirect(x);
      largest = std::max(largest, std::fabs(expected));
      // The tolerance is absolute because the sum crosses zero, and it leaves room for rounding to
      // singles. The assertion stops at the first bad sample instead of reporting hundreds.
      ASSERT_NEAR(v.Y[i], expected, 1e-8) << "sample " << i;
    }
    // The last sample is the profile's, not a step to 0.
    EXPECT_GT(std::fabs(v.Y.back()), 1e-3 * largest);
  }
}

TEST_F(IrregularityCommandTest, Refusals) {
  const struct {
    const char* Name;
    std::vector<std::string> Items;
    // In these cases 2 means the request itself was refused and 1 that generating or writing
    // failed. lmin=0.001 is a valid number and passes the parser, so it fails only later, with 1.
    int Code;
    const char* Says;
  } cases[] = {
      {"a.dat", {}, 2, "the file is .way, .tig, .irr or .txt"},
      {"a.way", {"kind=car"}, 2, ".way files hold railway profiles"},
      {"a.tig", {"spectrum=formula", "formula=1"}, 2, "needs spectrum=fra or erri"},
      {"a.irr", {"spectrum=formula"}, 2, "spectrum=formula needs formula=TEXT"},
      {"a.irr", {"lmin=0.001"}, 1, "nothing generated"},
      {"a.irr", {"formula=1-w"}, 1, "The spectral density is negative"},
      {"a.irr", {"formula=1/q"}, 1, ""},
      {"no/such/dir/a.irr", {"length=5"}, 1, "Error while writing the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Run(c.Name, c.Items), c.Code);
    EXPECT_NE(Error.find(c.Says), std::string::npos) << Error;
    // A refused or failed run must not leave a file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(Path(c.Name)));
  }
  // The seed source is global state that outlives a run, so it has to be unset again even after
  // runs that failed.
  EXPECT_EQ(PhaseSeedSource, nullptr);
}
