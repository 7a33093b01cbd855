#pragma once
// The RPC III time-history reader. The file is read in blocks of 512 bytes.
// The header is the first BlockCount blocks, four records of 128 bytes each
// (a keyword of 32 bytes and a value of 96, zero-ended 8-bit texts); the
// value of the first block's second record is BlockCount. The samples follow
// in groups: for every channel in turn FramesInGroup frames of
// PTSPerFrame / 256 blocks of 256 little-endian signed 16-bit integers.
//
// Only 16-bit integer time histories in the binary little-endian format
// are read; a layout that cannot be read as such (another FORMAT, a frame
// that is not a whole number of blocks, no channels, no frames in a group)
// raises results::TRPCRefusal before any sample is read. A file that cannot
// be opened, that ends inside a group or inside its header raises
// std::runtime_error; a value that does not convert, std::invalid_argument;
// a channel number outside the list, std::out_of_range. The file is opened
// read-only by each ParseHeader and ParseAll and closed on every path.
//
// Usual order: create with the file name, SetSIConversion(false),
// ParseHeader, the conversion window on the channels, SetSIConversion from
// the user's choice, ParseAll, then the channels.

#include <memory>
#include <string>
#include <vector>

#include "modules/irregularities/RPCChannel.h"
#include "platform/rtl/StringList.h"
#include "results/ValuesImport.h"

namespace zq::modules::irregularities {

using results::TRPCDataType;
using results::TRPCFileType;

enum TRPCFileFormat { Binary, ASCII };
enum TRPCTimeType { DRIVE, RESPONSE, MULT_DRIVE, MULT_RESP, CONFIG_DRIVE, CONFIG_RESP, PEAK_PICK };

constexpr int RPCBlockSize = 512;
using RPCBlock = unsigned char[RPCBlockSize];

class TRPCData : public results::TRPCReader {
 public:
  TRPCData() = default;
  explicit TRPCData(std::string aFileName) : FileName(std::move(aFileName)) {}

  TRPCFileFormat RPCFileFormat = Binary;
  std::string FileName;
  int BlockCount = 0;
  int RecordCount = 0;
  TRPCFileType fFileType = results::Time_History;
  std::string Date;
  std::string Operation;
  bool ByPassFilter = false;
  int ChannelCount = 0;
  TRPCDataType fDataType = results::SHORT_INTEGER;
  double Delta_T = 0;
  std::string ParentFile;
  int FrameCount = 2;
  bool HalfFrames = false;
  int IntFullScale = 32752;
  int Partiotions = 1;
  int PTSPerFrame = 256;
  int PTSPerGroup = 1;
  int Repeats = 0;
  TRPCTimeType TimeType = DRIVE;
  int FramesInGroup = 0;
  // The FORMAT value as the file gives it (empty when it gives none).
  std::string FormatText;
  // Whether the header gave FRAMES: each channel then keeps FRAMES ×
  // PTS_PER_FRAME samples, the padding of the last group left out.
  bool FramesGiven = false;

  std::vector<TRPCChannel>& ChannelList() { return fChannels; }
  const std::vector<TRPCChannel>& ChannelList() const { return fChannels; }

  // results::TRPCReader
  void SetSIConversion(bool Value) override { fSIConversion = Value; }
  bool SIConversion() const override { return fSIConversion; }
  void ParseHeader() override;
  void ParseAll() override;
  TRPCDataType DataType() const override { return fDataType; }
  TRPCFileType FileType() const override { return fFileType; }
  // The channels as the import takes them (raw values, scale, conversion).
  const std::vector<results::TRPCChannel>& Channels() const override;

  // Applies one header record.
  void ParseHeaderRecord(const std::string& KeyWord, const std::string& Value);
  // Appends the 256 samples of aBlock to channel aChannelNumber (from 0).
  void AddIntBlockToChannel(const unsigned char* aBlock, int aChannelNumber);
  // "KEYWORD = value" for every non-empty header record, the block count's
  // record included.
  void FillHeaderLines(TStringList& HeaderLines) const;

 private:
  struct TRecord {
    std::string KeyWord, Value;
    bool BlockCount = false;  // the first block's second record
  };
  // The header's records (empty ones left out), read from the open file.
  std::vector<TRecord> ReadHeaderRecords(std::istream& File, long long FileBlocks, int& Blocks) const;
  void ReadHeader(std::istream& File, long long FileBlocks, bool KeepChannels);
  void CheckLayout() const;

  bool fSIConversion = false;
  std::vector<TRPCChannel> fChannels;
  mutable std::vector<results::TRPCChannel> fMirror;
  long long fFileBytes = 0;
};

// Installs the reader as results::RPCReaderFactory.
void InstallRPCReader();

}  // namespace zq::modules::irregularities
