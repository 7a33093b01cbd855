/*
 * Reads an RPC III file block by block into channels of raw 16-bit samples and hands them to the
 * import. ParseHeader and ParseAll both open the file, split its header into keyword and value
 * records and apply these to the reader's fields; CheckLayout then refuses what the sample loop
 * could not read. ParseAll goes through the header a second time, keeping the channels of the
 * first pass, before it distributes the blocks over them. Channels copies the outcome into the
 * import's own record type.
 */
#include "modules/irregularities/RPCData.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/WaitForm.h"

namespace zq::modules::irregularities {

namespace {

constexpr int RecordSize = 128;
constexpr int KeyWordSize = 32;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// from_chars stops at the first character it cannot use, so the end pointer is compared as well:
// "256" passes, while "256x", "2.5", an empty text and a number too large for int throw.
int IntegerOf(const std::string& KeyWord, const std::string& Value) {
  const std::string_view t = Trimmed(Value);
  int v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
    throw std::invalid_argument("the value \"" + Value + "\" of " + KeyWord + " is not an integer");
  return v;
}

double RealOf(const std::string& KeyWord, const std::string& Value) {
  std::string_view t = Trimmed(Value);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The conversion itself accepts "inf" and "nan"; isfinite keeps them out of scales, limits and
  // the time step.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
    throw std::invalid_argument("the value \"" + Value + "\" of " + KeyWord + " is not a number");
  return v;
}

// The text from P up to its zero byte, at most to End (a text that fills
// its field runs on into the next field of the block).
std::string ZeroEnded(const unsigned char* P, const unsigned char* End) {
  const unsigned char* z = P;
  while (z < End && *z) ++z;
  return std::string(reinterpret_cast<const char*>(P), size_t(z - P));
}

// Position (from 0) of the channel named by the number after the first "_"
// at or after From in KeyWord; false when there is no "_" there.
bool ChannelIndex(const std::string& KeyWord, size_t From, int& Index) {
  const size_t u = From == std::string::npos ? From : KeyWord.find('_', From);
  if (u == std::string::npos) return false;
  Index = IntegerOf(KeyWord, KeyWord.substr(u + 1)) - 1;
  return true;
}

std::ifstream OpenForReading(const std::string& FileName, long long& Bytes) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + FileName);
  f.seekg(0, std::ios::end);
  Bytes = static_cast<long long>(f.tellg());
  f.seekg(0);
  if (Bytes < 0 || !f) throw std::runtime_error("cannot read " + FileName);
  return f;
}

void ReadBlock(std::istream& File, RPCBlock& Block, const std::string& FileName) {
  if (!File.read(reinterpret_cast<char*>(Block), RPCBlockSize))
    throw std::runtime_error("unexpected end of " + FileName);
}

}  // namespace

// ---------------------------------------------------------------- header

std::vector<TRPCData::TRecord> TRPCData::ReadHeaderRecords(std::istream& File, long long FileBlocks,
                                                           int& Blocks) const {
  std::vector<TRecord> records;
  RPCBlock block;
  // One block is assumed until the second record of the first block replaces the count, which
  // moves the loop's bound while it runs. The check against FileBlocks keeps that bound within the
  // file.
  Blocks = 1;
  for (int b = 0; b < Blocks; ++b) {
    ReadBlock(File, block, FileName);
    for (int r = 0; r < RPCBlockSize / RecordSize; ++r) {
      const unsigned char* rec = block + r * RecordSize;
      const unsigned char* end = block + RPCBlockSize;
      const std::string key = ZeroEnded(rec, end), value = ZeroEnded(rec + KeyWordSize, end);
      if (b == 0 && r == 1) {
        // The number of header blocks; its keyword is not looked at.
        Blocks = IntegerOf("the header's block count", value);
        if (Blocks < 1 || Blocks > FileBlocks)
          throw results::TRPCRefusal("a header of " + value + " blocks in a file of " + std::to_string(FileBlocks));
      }
      // Record slots without a keyword are dropped. The count's record is marked so that
      // ReadHeader passes over it while FillHeaderLines still lists it.
      if (!key.empty()) records.push_back({key, value, b == 0 && r == 1});
    }
  }
  return records;
}

void TRPCData::ReadHeader(std::istream& File, long long FileBlocks, bool KeepChannels) {
  // Read again before the samples, the header keeps the channels it made
  // the first time, with the conversions chosen on them meanwhile.
  if (!KeepChannels) fChannels.clear();
  // The samples go even when the channels stay, because ParseAll appends blocks and a second run
  // would otherwise double them.
  for (TRPCChannel& c : fChannels) c.SIYArray.clear();
  ChannelCount = 0;
  FramesGiven = false;
  FormatText.clear();
  int blocks = 0;
  const std::vector<TRecord> records = ReadHeaderRecords(File, FileBlocks, blocks);
  BlockCount = blocks;
  for (const TRecord& r : records)
    if (!r.BlockCount) ParseHeaderRecord(r.KeyWord, r.Value);
}

void TRPCData::ParseHeader() {
  long long bytes = 0;
  std::ifstream f = OpenForReading(FileName, bytes);
  // The size must be known before the header is parsed, since the CHANNELS record is checked
  // against it.
  fFileBytes = bytes;
  ReadHeader(f, bytes / RPCBlockSize, false);
  CheckLayout();
}

void TRPCData::ParseHeaderRecord(const std::string& KeyWord, const std::string& Value) {
  // The position of the matching name becomes the enumerator, so each list must follow the order
  // of its enum: "MULT_DRIVE" is third and gives 2. A name outside the list leaves the field
  // unchanged.
  auto member = [&](std::initializer_list<const char*> Names, auto& Field) {
    int i = 0;
    for (const char* n : Names) {
      if (Value == n) {
        Field = static_cast<std::remove_reference_t<decltype(Field)>>(i);
        return;
      }
      ++i;
    }
  };
  // Finds the channel that a keyword refers to, "DESC.CHAN_3" being position 2. On a first parse
  // the CHANNELS record must come before the channel records, or the range check throws. Null
  // means a keyword without an underscore, whose record is ignored.
  auto channel = [&](size_t From) -> TRPCChannel* {
    int n = 0;
    if (!ChannelIndex(KeyWord, From, n)) return nullptr;
    if (n < 0 || n >= int(fChannels.size()))
      throw std::out_of_range("the channel of " + KeyWord + " is not among the " + std::to_string(fChannels.size()) +
                              " channels");
    return &fChannels[size_t(n)];
  };
  auto contains = [&](const char* Part) { return KeyWord.find(Part) != std::string::npos; };
  if (KeyWord == "FORMAT") {
    FormatText = Value;
    if (Value == "BINARY") RPCFileFormat = Binary;
    else if (Value == "ASCII") RPCFileFormat = ASCII;
  } else if (KeyWord == "NUM_PARAMS") {
    RecordCount = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "FILE_TYPE") {
    member({"TIME_HISTORY", "CONFIGURATION", "MATRIX", "FATIGUE", "ROAD_SURFACE", "SPECTRAL", "START"}, fFileType);
  } else if (KeyWord == "DATE") {
    Date = Value;
  } else if (KeyWord == "OPERATION") {
    Operation = Value;
  } else if (KeyWord == "BYPASS_FILTER") {
    ByPassFilter = IntegerOf(KeyWord, Value) != 0;
  } else if (KeyWord == "CHANNELS") {
    const int n = IntegerOf(KeyWord, Value);
    // Every channel is described by header records of 128 bytes: a count
    // beyond what the file could describe is not a file of this format.
    if (n < 0 || (fFileBytes > 0 && n > fFileBytes / RecordSize))
      throw results::TRPCRefusal("CHANNELS " + Value + " in a file of " + std::to_string(fFileBytes) + " bytes");
    ChannelCount = n;
    // Existing channels stay in place and only a surplus is cut or a shortfall added, which
    // preserves the conversions chosen after ParseHeader. New channels take a DELTA_T that came
    // earlier; a later one reaches them through its own branch.
    if (fChannels.size() > size_t(n)) fChannels.resize(size_t(n));
    while (fChannels.size() < size_t(n)) {
      fChannels.emplace_back();
      if (Delta_T > 0) fChannels.back().Delta_t = Delta_T;
    }
  } else if (KeyWord == "DATA_TYPE") {
    if (Value == "SHORT_INTEGER") fDataType = results::SHORT_INTEGER;
    else if (Value == "FLOATING_POINT") fDataType = results::FLOATING_POINT;
  } else if (KeyWord == "DELTA_T") {
    Delta_T = RealOf(KeyWord, Value);
    for (TRPCChannel& c : fChannels) c.Delta_t = Delta_T;
  } else if (contains("PARENT")) {
    ParentFile = Value;
  } else if (KeyWord == "FRAMES") {
    FrameCount = IntegerOf(KeyWord, Value);
    FramesGiven = true;
  } else if (KeyWord == "HALF_FRAMES") {
    HalfFrames = IntegerOf(KeyWord, Value) != 0;
  } else if (KeyWord == "INT_FULL_SCALE") {
    IntFullScale = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "PARTITIONS") {
    Partiotions = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "PTS_PER_FRAME") {
    PTSPerFrame = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "PTS_PER_GROUP") {
    PTSPerGroup = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "REPEATS") {
    Repeats = IntegerOf(KeyWord, Value);
  } else if (KeyWord == "TIME_TYPE") {
    member({"DRIVE", "RESPONSE", "MULT_DRIVE", "MULT_RESP", "CONFIG_DRIVE", "CONFIG_RESP", "PEAK_PICK"}, TimeType);
  } else if (contains("DESC.CHAN")) {
    if (TRPCChannel* c = channel(0)) c->Description = Value;
  } else if (contains("LOWER_LIMIT.CHAN")) {
    // The search starts at "CHAN" because "LOWER_LIMIT" has an underscore of its own; from
    // position 0 the number text would be "LIMIT.CHAN_1" and fail to convert.
    if (TRPCChannel* c = channel(KeyWord.find("CHAN"))) c->LowerLimit = RealOf(KeyWord, Value);
  } else if (contains("MAP.CHAN")) {
    if (TRPCChannel* c = channel(0)) c->Map = IntegerOf(KeyWord, Value);
  } else if (contains("PART.CHAN")) {
    if (TRPCChannel* c = channel(0)) c->FirstChannel = IntegerOf(KeyWord, Value);
  } else if (contains("PART.NCHAN")) {
    if (TRPCChannel* c = channel(0)) c->NChannel = IntegerOf(KeyWord, Value);
  } else if (contains("SCALE.CHAN")) {
    if (TRPCChannel* c = channel(0)) c->Scale = RealOf(KeyWord, Value);
  } else if (contains("UNITS.CHAN")) {
    if (TRPCChannel* c = channel(0)) c->UnitDescription = Value;
  } else if (contains("UPPER_LIMIT.CHAN")) {
    if (TRPCChannel* c = channel(KeyWord.find("CHAN"))) c->UpperLimit = RealOf(KeyWord, Value);
  }
}

// Runs after the records are applied and before any sample is read. A data type other than 16-bit
// integers passes without an exception once the format is accepted; ParseAll then returns with no
// samples, and DataType tells the caller why.
void TRPCData::CheckLayout() const {
  auto refuse = [](const std::string& Why) { throw results::TRPCRefusal(Why); };
  // Other formats (big-endian, text, IEEE reals) are not little-endian
  // integers: read as such they would be silently wrong.
  if (!FormatText.empty() && FormatText != "BINARY" && FormatText != "BINARY_IEEE_LITTLE_END")
    refuse("the format " + FormatText);
  if (fDataType != results::SHORT_INTEGER) return;
  if (ChannelCount < 1) refuse("no channels");
  // This test also keeps zero and negative frame lengths out of the division that follows.
  if (PTSPerFrame < 256 || PTSPerFrame % 256 != 0)
    refuse("PTS_PER_FRAME " + std::to_string(PTSPerFrame) + " is not a whole number of blocks of 256");
  // 2048 points per group with 1024 per frame make 2 frames; a group shorter than a frame, as with
  // the default of 1, gives 0 and is refused.
  if (PTSPerGroup / PTSPerFrame < 1) refuse("no frames in a group");
}

void TRPCData::ParseAll() {
  long long bytes = 0;
  std::ifstream f = OpenForReading(FileName, bytes);
  fFileBytes = bytes;
  const long long fileBlocks = bytes / RPCBlockSize;
  ReadHeader(f, fileBlocks, true);
  CheckLayout();
  if (fDataType != results::SHORT_INTEGER) return;
  FramesInGroup = PTSPerGroup / PTSPerFrame;
  const int blocksInFrame = PTSPerFrame / 256;
  long long read = BlockCount;
  RPCBlock block;
  // The samples start at the block after the header.
  f.seekg(static_cast<std::streamoff>(BlockCount) * RPCBlockSize);
  // The end of the file is accepted only between groups. Once a group has begun, each of its
  // blocks must be there, and a partial one makes ReadBlock throw.
  while (f.peek() != std::char_traits<char>::eof()) {
    for (int i = 0; i < ChannelCount; ++i) {
      for (int frame = 0; frame < FramesInGroup; ++frame)
        for (int k = 0; k < blocksInFrame; ++k) {
          ReadBlock(f, block, FileName);
          ++read;
          AddIntBlockToChannel(block, i);
        }
      // Reading fills the scale up to 50: 100 of 200 blocks show 25. The count began with the
      // header blocks so that it can reach the whole file.
      if (base::CurrentWaitForm && fileBlocks > 0)
        base::WaitFormProgressCallback(int(std::lround(double(read) / double(fileBlocks) * 50)));
    }
  }
  // Whole groups are stored, so the last may hold padding. With FRAMES 3 and 1024 points per
  // frame, 3072 samples stay of the 4096 that two groups of 2048 delivered; a channel with fewer
  // is not extended.
  if (FramesGiven && FrameCount >= 0) {
    const size_t n = size_t(FrameCount) * size_t(PTSPerFrame);
    for (TRPCChannel& c : fChannels)
      if (c.SIYArray.size() > n) c.SIYArray.resize(n);
  }
}

void TRPCData::AddIntBlockToChannel(const unsigned char* aBlock, int aChannelNumber) {
  if (aChannelNumber < 0 || aChannelNumber >= int(fChannels.size()))
    throw std::out_of_range("channel " + std::to_string(aChannelNumber + 1) + " is not among the " +
                            std::to_string(fChannels.size()) + " channels");
  std::vector<int16_t>& y = fChannels[size_t(aChannelNumber)].SIYArray;
  const size_t at = y.size();
  y.resize(at + 256);
  // The low byte comes first: 0x34 0x12 gives 0x1234, which is 4660. Going through uint16_t to
  // int16_t restores the sign, so 0xFF 0xFF becomes -1.
  for (size_t j = 0; j < 256; ++j)
    y[at + j] = static_cast<int16_t>(static_cast<uint16_t>(aBlock[2 * j] | (aBlock[2 * j + 1] << 8)));
}

// Opens and reads the file on its own, so it works before ParseHeader and leaves the parsed fields
// as they are.
void TRPCData::FillHeaderLines(TStringList& HeaderLines) const {
  long long bytes = 0;
  std::ifstream f = OpenForReading(FileName, bytes);
  int blocks = 0;
  for (const TRecord& r : ReadHeaderRecords(f, bytes / RPCBlockSize, blocks))
    HeaderLines.Add(r.KeyWord + " = " + r.Value);
}

// Rebuilds the mirror at every call, samples included. A change made through ChannelList therefore
// appears only after another call, and that call invalidates references to the earlier elements.
// The samples stay raw, with scale and multiplier beside them unapplied.
const std::vector<results::TRPCChannel>& TRPCData::Channels() const {
  fMirror.clear();
  fMirror.reserve(fChannels.size());
  for (const TRPCChannel& c : fChannels) {
    results::TRPCChannel m;
    m.FDescription = c.Description;
    m.FUnitDescription = c.UnitDescription;
    m.FSIUnit = c.SIUnit;
    m.FConvSIType = int(c.ConvSIType());
    m.FScale = c.Scale;
    m.FSIMultiplier = c.SIMultiplier;
    m.FDelta_t = c.Delta_t;
    m.SIYArray.assign(c.SIYArray.begin(), c.SIYArray.end());
    fMirror.push_back(std::move(m));
  }
  return fMirror;
}

void InstallRPCReader() {
  // A new reader has only stored the file name; nothing is opened until it is asked to parse.
  results::RPCReaderFactory = [](const std::string& FileName) -> std::unique_ptr<results::TRPCReader> {
    return std::make_unique<TRPCData>(FileName);
  };
}

}  // namespace zq::modules::irregularities
