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
#include "sim/core/model/FilterParam.h"

namespace zq::results {

using sim::AbsoluteValue;
using sim::Band_Pass;
using sim::Band_Stop;
using sim::DefaultFilterParam;
using sim::FractionValue;
using sim::High_Butterworth;
using sim::High_Pass;
using sim::Low_Butterworth;
using sim::Low_Pass;
using sim::LowRectangular;
using sim::RailVehicleMode;
using sim::TFilterParam;
using sim::TFilterType;
using sim::TPassType;

// The Butterworth orders a record may hold; 0 is the "no section" order of
// a record never set.
constexpr int32_t MaxFilterOrder = 20;

bool SameFilterParams(const TFilterParam& A, const TFilterParam& B);
// One key of the text form; false for any other key. A malformed number,
// or an order outside 0..MaxFilterOrder, sets Err to 1 and keeps the field.
bool ReadFilterParam(TFilterParam& P, const std::string& Key, const std::string& Value, int32_t& Err);
void SaveFilterParam(const TFilterParam& P, TStringList& Lines);

}  // namespace zq::results
