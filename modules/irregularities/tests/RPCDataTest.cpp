// The RPC III reader on files built byte for byte from the format (header
// blocks of four 128-byte records, groups of 256-sample little-endian
// blocks), on a file of another program (test1.rsp of pyRPC3, whose own
// tests give its channels' extremes), the channels' SI conversions and the
// variable list's import through the installed reader.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "modules/irregularities/RPCData.h"
#include "results/ValuesImport.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace fs = std::filesystem;

namespace {

// An RPC III file built from its parts: the header's records in order (the
// block count's record goes second, as the format has it), padded with
// empty records to whole blocks, then the data blocks.
struct TRPCFile {
  // Tests edit these by position, so the order is part of the contract. The block count is not in
  // the list, as Bytes() writes it itself.
  std::vector<std::pair<std::string, std::string>> Records;
  int HeaderBlocks = 0;  // 0: as many as the records take
  std::string CountValue;  // the block count's value, when not the real one
  // Sample blocks appended straight after the padded header, in the order group, channel, block.
  std::string Data;

  // One 128-byte header record: the key in bytes 0 to 31, the value in bytes 32 to 127, zeros
  // behind each. Text that is too long is cut to its field, so a key of 32 characters or more has
  // no zero after it.
  static std::string Record(const std::string& Key, const std::string& Value) {
    std::string r(128, '\0');
    std::memcpy(r.data(), Key.data(), std::min<size_t>(Key.size(), 32));
    std::memcpy(r.data() + 32, Value.data(), std::min<size_t>(Value.size(), 96));
    return r;
  }
  // 256 samples, the rest of the block zero.
  static std::string Block(const std::vector<int>& Samples) {
    std::string b(512, '\0');
    // Samples after the 256th are dropped and missing ones stay zero, so a block is 512 bytes for
    // any input.
    for (size_t j = 0; j < Samples.size() && j < 256; ++j) {
      // The value goes through int16_t to uint16_t so that the shift below works on an unsigned
      // number. For example -2 becomes 0xFFFE and is stored as FE FF, low byte first.
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(Samples[j]));
      b[2 * j] = char(v & 0xFF);
      b[2 * j + 1] = char(v >> 8);
    }
    return b;
  }
  // A block whose every sample is V.
  static std::string Filled(int V) { return Block(std::vector<int>(256, V)); }
  // Lays out the whole file: the records with the block count in second place, zeros up to the
  // block boundary, then Data. It changes no member, so a test can alter Records or Data and call
  // it again for a variant of the same file.
  std::string Bytes() const {
    // One more than the list holds, for the block count's own record.
    const size_t records = Records.size() + 1;
    // Four records fill a 512-byte block, and a started block counts as whole: 13 records give (13
    // + 3) / 4 = 4 blocks, or 2048 bytes.
    const int blocks = HeaderBlocks ? HeaderBlocks : int((records + 3) / 4);
    // CountValue changes only the text in the record. The header keeps its real size, so a test
    // can make the file state a count that does not match its contents.
    const std::string count = CountValue.empty() ? std::to_string(blocks) : CountValue;
    std::string h;
    for (size_t i = 0; i < Records.size(); ++i) {
      // Inserted before the second listed record, which makes it the second record of the file.
      if (i == 1) h += Record("NUM_HEADER_BLOCKS", count);
      h += Record(Records[i].first, Records[i].second);
    }
    // With fewer than two records the loop never reaches index 1, so the count is appended here.
    if (Records.size() < 2) h += Record("NUM_HEADER_BLOCKS", count);
    // Pads with empty records. A HeaderBlocks too small for the records would cut them off here.
    h.resize(size_t(blocks) * 512, '\0');
    return h + Data;
  }
};

// Two channels of 1024 points a frame, two frames a group.
TRPCFile TwoChannels() {
  // Tests change these records by index: 0 is FORMAT, 4 CHANNELS, 5 PTS_PER_FRAME, 6
  // PTS_PER_GROUP, 9 SCALE.CHAN_1 and 10 DESC.CHAN_2. A record inserted in the middle would shift
  // them, so new ones go at the end. Channel 2 has no SCALE record and keeps the default scale of
  // 1.
  TRPCFile f;
  f.Records = {{"FORMAT", "BINARY"},
               {"NUM_PARAMS", "12"},
               {"FILE_TYPE", "TIME_HISTORY"},
               {"DELTA_T", "0.5"},
               {"CHANNELS", "2"},
               {"PTS_PER_FRAME", "1024"},
               {"PTS_PER_GROUP", "2048"},
               {"DESC.CHAN_1", "Left"},
               {"UNITS.CHAN_1", "lbf"},
               {"SCALE.CHAN_1", "0.5"},
               {"DESC.CHAN_2", "Right"},
               {"UNITS.CHAN_2", "mm"}};
  return f;
}

// Gives each test an empty scratch directory and removes it afterwards, together with the reader
// factory a test may have installed.
class RPCDataTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // The process id keeps test processes that run at the same time out of each other's directory.
    Dir = fs::temp_directory_path() / ("zq-rpc-" + std::to_string(::getpid()));
    // Clears what a run with the same process id may have left behind, so a test sees only the
    // files it writes.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // With an error code remove_all does not throw for a file system error, so a failed clean-up
    // cannot skip the lines below.
    std::error_code ec;
    fs::remove_all(Dir, ec);
    // The factory outlives the test object. Left set, it would carry over into later tests of the
    // same process.
    results::RPCReaderFactory = nullptr;
    BaseTest::TearDown();
  }
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    const std::string p = (Dir / Name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is returned. Binary mode keeps the sample bytes from any newline
    // translation.
    std::ofstream(p, std::ios::binary) << Bytes;
    return p;
  }
  fs::path Dir;
};

// Collects the variables that the import hands over, in order of arrival, so that a test can check
// their names and values. It stays empty when nothing is loaded.
class TSink : public results::TValuesSink {
 public:
  void AddVariable(results::TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
  std::vector<results::TStaticGraphVar> Vars;
};

// The macro is the test data directory as a string, joined with the file name at run time.
std::string Test1() { return std::string(ZQ_TEST_DATA_DIR) + "/test1.rsp"; }

}  // namespace

TEST(RPCChannel, DefaultsAndTheConversionTable) {
  TRPCChannel c;
  EXPECT_EQ(c.Delta_t, 0);
  EXPECT_EQ(c.LowerLimit, -1);
  EXPECT_EQ(c.UpperLimit, 1);
  EXPECT_EQ(c.Scale, 1);
  EXPECT_EQ(c.ConvSIType(), NoConv);
  EXPECT_EQ(c.SIMultiplier, 1);
  EXPECT_EQ(c.SIComment, ConvSIUnits()[0].SIComment);
  EXPECT_TRUE(c.SIYArray.empty());
  ASSERT_EQ(ConvSIUnits().size(), 6u);
  // A row's position equals its enum value. Code may therefore index the table by TConvSIType, as
  // the next check does with DEGtoRAD.
  for (size_t i = 0; i < ConvSIUnits().size(); ++i) EXPECT_EQ(size_t(ConvSIUnits()[i].ConvSIType), i);
  EXPECT_DOUBLE_EQ(ConvSIUnits()[DEGtoRAD].SIMultiplier, M_PI / 180);
}

// SetSIType compares the unit's whole text: "deg." is known but "deg" is not, and the trailing
// blank in "lbf " is enough to miss the table.
TEST(RPCChannel, ConversionByUnitText) {
  const struct {
    const char* Unit;
    TConvSIType Type;
    const char* SIUnit;
    double Multiplier;
  } cases[] = {
      {"LBF", LBFtoN, "N", 4.448222},        {"lbs.", LBFtoN, "N", 4.448222},
      {"Pound-Force", LBFtoN, "N", 4.448222}, {"in.", INCtoM, "m", 0.0254},
      {"INCHES", INCtoM, "m", 0.0254},       {"ins", INCtoM, "m", 0.0254},
      {"lbf-in", INLBtoNM, "Nm", 0.11298},   {"Inch-Pounds", INLBtoNM, "Nm", 0.11298},
      {"Degrees", DEGtoRAD, "rad", M_PI / 180}, {"deg.", DEGtoRAD, "rad", M_PI / 180},
      // Not in the table: no conversion.
      {"deg", NoConv, "", 1},                {"mm", NoConv, "", 1},
      {"lbf ", NoConv, "", 1},               {"", NoConv, "", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Unit);
    // A new channel for each unit, because an unknown unit leaves the earlier conversion in place
    // and the row before would show through.
    TRPCChannel c;
    c.UnitDescription = k.Unit;
    c.SetSIType();
    EXPECT_EQ(c.ConvSIType(), k.Type);
    EXPECT_EQ(c.SIUnit, k.SIUnit);
    EXPECT_DOUBLE_EQ(c.SIMultiplier, k.Multiplier);
    EXPECT_EQ(c.SIComment, ConvSIUnits()[size_t(k.Type)].SIComment);
  }
  // An unknown unit leaves a conversion chosen before; the user's keeps a
  // typed multiplier until the conversion changes.
  TRPCChannel c;
  c.SetConvSIType(UserConv);
  EXPECT_EQ(c.SIUnit, "*");
  EXPECT_EQ(c.SIMultiplier, 1);
  // Typed after the conversion is chosen, since choosing one sets the multiplier: UserConv has
  // just set it to 1.
  c.SIMultiplier = 2.5;
  c.UnitDescription = "mm";
  c.SetSIType();
  EXPECT_EQ(c.ConvSIType(), UserConv);
  EXPECT_EQ(c.SIMultiplier, 2.5);
  c.SetConvSIType(INCtoM);
  // The change of conversion replaces the typed 2.5 with the table's factor.
  EXPECT_EQ(c.SIMultiplier, 0.0254);
}

// Reads the header alone, then the whole file with the same object, as the import does around its
// question to the user. The second read must neither lose the user's choices nor add the header's
// contents twice.
TEST_F(RPCDataTest, Test1OfAnotherProgram) {
  TRPCData d(Test1());
  d.ParseHeader();
  // 18 blocks have room for 72 records, of which 59 are in use; RecordCount below leaves out the
  // empty ones.
  EXPECT_EQ(d.BlockCount, 18);
  ASSERT_EQ(d.ChannelCount, 5);
  EXPECT_TRUE(d.ChannelList()[0].SIYArray.empty());  // the header only
  // A conversion chosen between the two reads stays.
  d.ChannelList()[0].SetConvSIType(UserConv);
  // Set after the conversion, which would otherwise reset it. The value 3 is no default, so a
  // channel rebuilt by the second read would show.
  d.ChannelList()[0].SIMultiplier = 3;
  d.ParseAll();
  EXPECT_EQ(d.ChannelList()[0].ConvSIType(), UserConv);
  EXPECT_EQ(d.ChannelList()[0].SIMultiplier, 3);
  EXPECT_EQ(d.BlockCount, 18);
  EXPECT_EQ(d.RecordCount, 59);
  EXPECT_EQ(d.TimeType, RESPONSE);
  EXPECT_EQ(d.FileType(), results::Time_History);
  EXPECT_EQ(d.DataType(), results::SHORT_INTEGER);
  EXPECT_EQ(d.Date, "11:27:28 30-APR-23");
  EXPECT_EQ(d.Operation, "nCode File Creation");
  EXPECT_EQ(d.FramesInGroup, 2);
  EXPECT_DOUBLE_EQ(d.Delta_T, 0.004);
  const struct {
    const char* Description;
    const char* Unit;
    // Maximum first, while minmax_element below returns the minimum first.
    double Max, Min;
  } expected[] = {{"FDO_54xLoc_sh", "N", 241.960, -220.723},
                  {"ACC_76zGlob", "m/s^2", 115.302, 88.133},
                  {"FFG_78zGlob", "N", 123.996, 93.503},
                  {"FAD_7yknc", "N", 155.183, 103.831},
                  {"D_23magLo", "mm", 1001.466, -85.577}};
  ASSERT_EQ(d.ChannelList().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TRPCChannel& c = d.ChannelList()[i];
    EXPECT_EQ(c.Description, expected[i].Description);
    EXPECT_EQ(c.UnitDescription, expected[i].Unit);
    EXPECT_DOUBLE_EQ(c.Delta_t, 0.004);
    // Map counts channels from 1, the list from 0.
    EXPECT_EQ(c.Map, int(i + 1));
    EXPECT_EQ(c.LowerLimit, -1.0);
    ASSERT_EQ(c.SIYArray.size(), 2048u);
    const auto [lo, hi] = std::minmax_element(c.SIYArray.begin(), c.SIYArray.end());
    // SIYArray holds the file's integers, and Scale turns them into the file's unit. The SI
    // multiplier is not in them: channel 1 has a multiplier of 3 here and still gives 241.960.
    EXPECT_NEAR(*hi * c.Scale, expected[i].Max, 1e-3);
    EXPECT_NEAR(*lo * c.Scale, expected[i].Min, 1e-3);
  }
  // PART.CHAN_1 and PART.NCHAN_1 are the first partition's.
  EXPECT_EQ(d.ChannelList()[0].FirstChannel, 1);
  EXPECT_EQ(d.ChannelList()[0].NChannel, 5);
  // Every record, the block count's too, as "KEY = value".
  TStringList lines;
  d.FillHeaderLines(lines);
  EXPECT_EQ(lines.Count(), 59);
  EXPECT_EQ(lines[0], "FORMAT = BINARY");
  EXPECT_EQ(lines[1], "NUM_HEADER_BLOCKS = 18");
}

// Feeds records one at a time without a file, so the reader's state builds up from line to line
// and the order of the calls matters.
TEST_F(RPCDataTest, HeaderRecords) {
  TRPCData d;
  // The values a reader has before any record; a file that omits a record keeps them.
  EXPECT_EQ(d.FrameCount, 2);
  EXPECT_EQ(d.IntFullScale, 32752);
  EXPECT_EQ(d.PTSPerFrame, 256);
  EXPECT_EQ(d.PTSPerGroup, 1);
  // DELTA_T before CHANNELS reaches the channels through CHANNELS; after it,
  // the channels there are.
  d.ParseHeaderRecord("DELTA_T", "0.25");
  d.ParseHeaderRecord("CHANNELS", "4");
  ASSERT_EQ(d.ChannelList().size(), 4u);
  // The last channel is checked, as the early DELTA_T has to reach the whole list.
  EXPECT_EQ(d.ChannelList()[3].Delta_t, 0.25);
  d.ParseHeaderRecord("DELTA_T", "1E-3");
  EXPECT_EQ(d.ChannelList()[0].Delta_t, 1e-3);
  d.ParseHeaderRecord("DESC.CHAN_2", "Left wheel");
  // Channel numbers in keys start at 1, so CHAN_2 is index 1.
  EXPECT_EQ(d.ChannelList()[1].Description, "Left wheel");
  d.ParseHeaderRecord("LOWER_LIMIT.CHAN_3", "-2.5");
  EXPECT_EQ(d.ChannelList()[2].LowerLimit, -2.5);
  d.ParseHeaderRecord("UPPER_LIMIT.CHAN_3", "7");
  EXPECT_EQ(d.ChannelList()[2].UpperLimit, 7);
  d.ParseHeaderRecord("SCALE.CHAN_4", "0.125");
  EXPECT_EQ(d.ChannelList()[3].Scale, 0.125);
  d.ParseHeaderRecord("FILE_TYPE", "ROAD_SURFACE");
  EXPECT_EQ(d.FileType(), results::Road_Surface);
  d.ParseHeaderRecord("FILE_TYPE", "SOMETHING");
  // An unknown value is passed over without an error and the earlier type stays.
  EXPECT_EQ(d.FileType(), results::Road_Surface);
  d.ParseHeaderRecord("TIME_TYPE", "PEAK_PICK");
  EXPECT_EQ(d.TimeType, PEAK_PICK);
  d.ParseHeaderRecord("FORMAT", "ASCII");
  EXPECT_EQ(d.RPCFileFormat, ASCII);
  d.ParseHeaderRecord("PARENT_1", "drive.rsp");
  EXPECT_EQ(d.ParentFile, "drive.rsp");
  d.ParseHeaderRecord("BYPASS_FILTER", "1");
  EXPECT_TRUE(d.ByPassFilter);
  d.ParseHeaderRecord("DATA_TYPE", "FLOATING_POINT");
  EXPECT_EQ(d.DataType(), results::FLOATING_POINT);
  // Without the "_" the record is ignored; unknown keywords too.
  d.ParseHeaderRecord("DESC.CHAN", "none");
  d.ParseHeaderRecord("NCODE_STAT1_CHAN_1", "1,2,3");
  for (const TRPCChannel& c : d.ChannelList()) EXPECT_NE(c.Description, "none");
  // Values that do not convert and channels outside the list end the read.
  EXPECT_THROW(d.ParseHeaderRecord("SCALE.CHAN_1", "1,5"), std::invalid_argument);
  // The usual text conversions accept "nan" as a number, so it needs a refusal of its own.
  EXPECT_THROW(d.ParseHeaderRecord("DELTA_T", "nan"), std::invalid_argument);
  EXPECT_THROW(d.ParseHeaderRecord("FRAMES", "two"), std::invalid_argument);
  EXPECT_THROW(d.ParseHeaderRecord("DESC.CHAN_5", "x"), std::out_of_range);
  // Number 0 would become index -1, so the lower bound needs its check as much as the upper one.
  EXPECT_THROW(d.ParseHeaderRecord("DESC.CHAN_0", "x"), std::out_of_range);
  // A channel number that is no number is a conversion error, unlike the two numbers outside the
  // list above.
  EXPECT_THROW(d.ParseHeaderRecord("DESC.CHAN_x", "x"), std::invalid_argument);
}

TEST_F(RPCDataTest, SamplesByGroupsFramesAndChannels) {
  // Two groups; in each, 2 frames of 4 blocks of channel 1, then of channel 2.
  TRPCFile f = TwoChannels();
  // The loops run in the order of the file: group, then channel, then block. Each block has a
  // value of its own, for example 1013 for channel index 1, group 1, block 3, so a block put in
  // the wrong place shows which one it was.
  for (int g = 0; g < 2; ++g)
    for (int ch = 0; ch < 2; ++ch)
      for (int b = 0; b < 8; ++b) f.Data += TRPCFile::Filled(1000 * ch + 10 * g + b);
  TRPCData d(Write("two.rsp", f.Bytes()));
  d.ParseAll();
  EXPECT_EQ(d.BlockCount, 4);  // 13 records
  EXPECT_EQ(d.FramesInGroup, 2);
  ASSERT_EQ(d.ChannelList().size(), 2u);
  for (int ch = 0; ch < 2; ++ch) {
    const auto& y = d.ChannelList()[size_t(ch)].SIYArray;
    // Two groups of 2048 points for each channel.
    ASSERT_EQ(y.size(), 4096u);
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 8; ++b) {
        // Where the block must land in its channel: group 1, block 3 starts at 2048 + 768 = 2816.
        // The first and the last sample of the block are checked, which would show a shift at
        // either edge.
        const size_t at = size_t(g * 2048 + b * 256);
        EXPECT_EQ(y[at], 1000 * ch + 10 * g + b);
        EXPECT_EQ(y[at + 255], 1000 * ch + 10 * g + b);
      }
  }
  // The extreme integers.
  TRPCFile e = TwoChannels();
  // With frame and group both 256 points a group is one block for each channel, so two blocks make
  // a complete file.
  e.Records[5].second = "256";
  e.Records[6].second = "256";
  e.Data = TRPCFile::Block({32767, -32768, -1, 1}) + TRPCFile::Filled(0);
  TRPCData x(Write("ends.rsp", e.Bytes()));
  x.ParseAll();
  const auto& y = x.ChannelList()[0].SIYArray;
  ASSERT_EQ(y.size(), 256u);
  // The limits of 16 bits come back unchanged and unscaled, although channel 1 has a scale of 0.5.
  EXPECT_EQ(y[0], 32767);
  EXPECT_EQ(y[1], -32768);
  EXPECT_EQ(y[2], -1);
  EXPECT_EQ(y[3], 1);
}

TEST_F(RPCDataTest, FramesCutThePaddingOfTheLastGroup) {
  // Three frames of 256 in groups of two: the second group is half padding.
  TRPCFile f = TwoChannels();
  // Frames of 256 points in groups of 512 give two blocks for each channel in a group.
  f.Records[5].second = "256";
  f.Records[6].second = "512";
  f.Records.push_back({"FRAMES", "3"});
  for (int g = 0; g < 2; ++g)
    for (int ch = 0; ch < 2; ++ch)
      for (int b = 0; b < 2; ++b) f.Data += TRPCFile::Filled(g == 1 && b == 1 ? 9999 : 2 * g + b + 1);
  TRPCData d(Write("pad.rsp", f.Bytes()));
  d.ParseAll();
  for (const TRPCChannel& c : d.ChannelList()) {
    // 3 frames of 256 points are kept out of the 1024 read for each channel.
    ASSERT_EQ(c.SIYArray.size(), 768u);
    EXPECT_EQ(std::count(c.SIYArray.begin(), c.SIYArray.end(), int16_t(9999)), 0);
    // The last sample belongs to the third frame: 2 * 1 + 0 + 1 = 3.
    EXPECT_EQ(c.SIYArray.back(), 3);
  }
  // Without FRAMES every block read is kept.
  f.Records.pop_back();
  // The same data with FRAMES removed: two groups of 512 points, padding included.
  TRPCData all(Write("all.rsp", f.Bytes()));
  all.ParseAll();
  EXPECT_EQ(all.ChannelList()[0].SIYArray.size(), 1024u);
}

// Separates two outcomes: a layout the reader does not take raises TRPCRefusal, while a damaged
// file raises some other exception. The import shows the user its message for a refusal, so the
// two must not be mixed up.
TEST_F(RPCDataTest, RefusedLayoutsAndBrokenFiles) {
  struct TCase {
    const char* Name;
    // Applied to a fresh and complete two-channel file, so each case has one cause.
    std::function<void(TRPCFile&)> Change;
    bool Refused;  // else a read error
  };
  const TCase cases[] = {
      {"big-endian", [](TRPCFile& f) { f.Records[0].second = "BINARY_IEEE_BIG_END"; }, true},
      {"text", [](TRPCFile& f) { f.Records[0].second = "ASCII"; }, true},
      {"frame under a block", [](TRPCFile& f) { f.Records[5].second = "128"; }, true},
      {"frame not whole blocks", [](TRPCFile& f) { f.Records[5].second = "384"; }, true},
      {"no frames in a group", [](TRPCFile& f) { f.Records[6].second = "512"; }, true},
      {"no channels",
       [](TRPCFile& f) {
         f.Records[4].second = "0";
         // The channels' own records go as well. With no channels DESC.CHAN_1 would name one
         // outside the list, which is a read error and not the refusal expected here.
         f.Records.resize(7);
       },
       true},
      {"negative channels", [](TRPCFile& f) { f.Records[4].second = "-3"; }, true},
      {"channels beyond the file", [](TRPCFile& f) { f.Records[4].second = "2000000000"; }, true},
      {"header of no blocks", [](TRPCFile& f) { f.CountValue = "0"; }, true},
      {"header of -1 blocks", [](TRPCFile& f) { f.CountValue = "-1"; }, true},
      {"header beyond the file", [](TRPCFile& f) { f.CountValue = "400"; }, true},
      {"header count no number", [](TRPCFile& f) { f.CountValue = "four"; }, false},
      {"ends inside a group", [](TRPCFile& f) { f.Data.resize(f.Data.size() - 512); }, false},
      {"a torn block", [](TRPCFile& f) { f.Data.resize(f.Data.size() - 3); }, false},
      {"scale no number", [](TRPCFile& f) { f.Records[9].second = "half"; }, false},
      {"channel outside", [](TRPCFile& f) { f.Records[10].first = "DESC.CHAN_3"; }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRPCFile f = TwoChannels();
    // Exactly one group: 8 blocks for each of 2 channels. The two cases that shorten Data
    // therefore end inside it.
    for (int b = 0; b < 16; ++b) f.Data += TRPCFile::Filled(b);
    c.Change(f);
    const std::string path = Write("case.rsp", f.Bytes());
    TRPCData d(path);
    if (c.Refused)
      EXPECT_THROW(d.ParseAll(), results::TRPCRefusal);
    else {
      // The handler for a refusal stands before the general one, so that a refusal fails the case
      // instead of passing as an ordinary error.
      try {
        d.ParseAll();
        // Reached only when ParseAll returns, that is, when the broken file was accepted.
        ADD_FAILURE() << "read";
      } catch (const results::TRPCRefusal& e) {
        ADD_FAILURE() << "refused: " << e.what();
      } catch (const std::exception&) {
      }
    }
  }
  // Constructing a reader for a path that does not exist does not throw; the error comes with the
  // first read.
  TRPCData missing((Dir / "none.rsp").string());
  EXPECT_THROW(missing.ParseHeader(), std::runtime_error);
}

TEST_F(RPCDataTest, TheImportThroughTheInstalledReader) {
  // DoReadRPCFile gets its reader through the factory, so this has to come first. TearDown takes
  // the factory out again.
  InstallRPCReader();
  TRPCFile f = TwoChannels();
  for (int ch = 0; ch < 2; ++ch)
    for (int b = 0; b < 8; ++b) f.Data += TRPCFile::Filled(ch ? -40 : 100);
  const std::string path = Write("two.rsp", f.Bytes());
  // The question sees the header: the channels, their units detected.
  int asked = 0;
  TSink si;
  // The callback stands in for the dialog, and its answer decides the import: mrOk loads SI
  // values, mrNo the file's own units, and mrCancel nothing.
  ASSERT_TRUE(results::DoReadRPCFile(si, path, [&](results::TRPCReader& r) {
    ++asked;
    // A cast to a reference throws if the factory made another kind of reader, so the test cannot
    // go on with a wrong one.
    auto& d = dynamic_cast<TRPCData&>(r);
    EXPECT_EQ(d.ChannelList().size(), 2u);
    EXPECT_TRUE(d.ChannelList()[0].SIYArray.empty());
    // Units are detected here, in the callback. Without this call the channels would keep NoConv
    // and mrOk would convert nothing.
    for (TRPCChannel& c : d.ChannelList()) c.SetSIType();
    return platform::mrOk;
  }));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(si.Vars.size(), 2u);
  // A converted variable names the SI unit first and the file's unit in brackets. One without a
  // conversion, as the next, has only the file's unit.
  EXPECT_EQ(si.Vars[0].Name, "Left, N (lbf)");
  EXPECT_EQ(si.Vars[1].Name, "Right, mm");
  ASSERT_EQ(si.Vars[0].Y.size(), 2048u);
  // Sample, scale and SI factor multiplied: 100 * 0.5 * 4.448222 = 222.4111 N.
  EXPECT_FLOAT_EQ(si.Vars[0].Y[7], float(100 * 0.5 * 4.448222));
  // Time is the index times DELTA_T: 2 * 0.5 = 1.
  EXPECT_FLOAT_EQ(si.Vars[0].X[2], 1.0f);
  EXPECT_FLOAT_EQ(si.Vars[1].Y[2047], -40.0f);
  // Cancel loads nothing; a refused layout gives 1470 and loads nothing.
  TSink none;
  EXPECT_FALSE(results::DoReadRPCFile(none, path, [](results::TRPCReader&) { return platform::mrCancel; }));
  f.Records[0].second = "BINARY_IEEE_BIG_END";
  const std::string big = Write("big.rsp", f.Bytes());
  // Emptied so that the count below covers this import alone.
  Messages.Requests.clear();
  asked = 0;
  // The comma expression counts the call and then answers mrOk, so a question asked by mistake
  // would show in the counter and let the load go on.
  EXPECT_FALSE(results::DoReadRPCFile(none, big, [&](results::TRPCReader&) { return ++asked, platform::mrOk; }));
  // The layout is refused before the user is asked anything.
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(none.Vars.empty());
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "This kind of RPC III file cannot be read.");
  // A floating-point time history is refused too.
  f.Records[0].second = "BINARY";
  // FORMAT is a readable one again, so the data type is the only reason left for a refusal.
  f.Records.push_back({"DATA_TYPE", "FLOATING_POINT"});
  const std::string real = Write("real.rsp", f.Bytes());
  Messages.Requests.clear();
  EXPECT_FALSE(results::DoReadRPCFile(none, real, [&](results::TRPCReader&) { return ++asked, platform::mrOk; }));
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "This kind of RPC III file cannot be read.");
  // test1.rsp as the variable list loads it, in the file's units.
  TSink t;
  ASSERT_TRUE(results::DoReadRPCFile(t, Test1(), [](results::TRPCReader&) { return platform::mrNo; }));
  ASSERT_EQ(t.Vars.size(), 5u);
  EXPECT_EQ(t.Vars[4].Name, "D_23magLo, mm");
  EXPECT_NEAR(*std::max_element(t.Vars[4].Y.begin(), t.Vars[4].Y.end()), 1001.466, 1e-3);
  // The first of the 2048 samples is at time 0, so the last is at 2047 steps, or 8.188 s.
  EXPECT_NEAR(t.Vars[4].X.back(), 2047 * 0.004, 1e-5);
}
