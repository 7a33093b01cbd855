#pragma once
// One channel of an RPC III time history: its header properties, its raw
// 16-bit samples and a conversion to SI units from a fixed table of
// imperial-to-SI conversions, detected from the channel's unit text or
// chosen by the user. A physical value is the raw sample × Scale, and, when
// the reader converts into SI units, × SIMultiplier as well.

#include <cstdint>
#include <string>
#include <vector>

namespace zq::modules::irregularities {

enum TConvSIType { NoConv, UserConv, LBFtoN, INCtoM, INLBtoNM, DEGtoRAD };

struct TConvSIUnit {
  TConvSIType ConvSIType;
  std::string SIUnit;
  std::string SIComment;
  double SIMultiplier;
};

// The six conversions in the order of TConvSIType (a record's position is
// its type); the comments are the localised texts 1474 to 1479.
const std::vector<TConvSIUnit>& ConvSIUnits();

class TRPCChannel {
 public:
  TRPCChannel();

  double Delta_t = 0;
  std::string Description;
  double LowerLimit = -1;
  int Map = 0;
  int FirstChannel = 0;
  int NChannel = 0;
  double Scale = 1;
  std::string UnitDescription;
  double UpperLimit = 1;
  std::string SIUnit;
  double SIMultiplier = 1;
  std::string SIComment;
  // The raw samples in file order.
  std::vector<int16_t> SIYArray;
  // Not filled by the reader.
  std::vector<double> FPYArray;

  TConvSIType ConvSIType() const { return fConvSIType; }
  // Also takes the multiplier, the SI unit and the comment of the table's
  // record of Value.
  void SetConvSIType(TConvSIType Value);
  // The conversion detected from the unit text (any case); a text the table
  // does not know leaves the conversion as it was.
  void SetSIType();

 private:
  TConvSIType fConvSIType = NoConv;
};

}  // namespace zq::modules::irregularities
