#pragma once
// The settings of a frequency filter as the pages of a variable list keep
// them, with their text form inside a "with page;" record:
//
//   filtertype=<low_pass|high_pass|band_stop|band_pass|lowrectangular|
//               low_butterworth|high_butterworth>;
//   lowfreq=<v>; highfreq=<v>;        (6 significant digits)
//   filter20hz=true;                  (absolute low rectangular, rail mode)
//   passtype=<absolutevalue|fractionvalue>;
//   filterorder=<n>;
//
// The graph windows complete it with the filter itself.

#include <cstdint>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::results {

enum TFilterType : uint8_t {
  Low_Pass = 0,
  High_Pass,
  Band_Stop,
  Band_Pass,
  LowRectangular,
  Low_Butterworth,
  High_Butterworth
};
enum TPassType : uint8_t { FractionValue = 0, AbsoluteValue = 1 };

struct TFilterParam {
  TFilterType FilterType = Low_Pass;
  double LowFreq = 0;
  double HighFreq = 20;
  TPassType PassType = AbsoluteValue;
  int32_t FilterOrder = 0;
  bool Filter20Hz = false;
};

// The program-wide defaults that new pages copy.
extern TFilterParam DefaultFilterParam;
// The rail-vehicle mode of the program: the 20 Hz flag is written only in it.
extern bool RailVehicleMode;

bool SameFilterParams(const TFilterParam& A, const TFilterParam& B);
// One key of the text form; false for any other key.
bool ReadFilterParam(TFilterParam& P, const std::string& Key, const std::string& Value, int32_t& Err);
void SaveFilterParam(const TFilterParam& P, TStringList& Lines);

}  // namespace zq::results
