#pragma once
// The settings record of a frequency filter: the program-wide default set
// kept with the simulator options, and the copies the pages of variable
// lists and the filter windows keep. The text form of the record lives with
// the variable lists (results/FilterParam.h); the filter itself with the
// graph windows (graphs/filter/Filters.h).

#include <cstdint>

namespace zq::sim {

// Stored and written as its ordinal.
enum TFilterType : uint8_t {
  Low_Pass = 0,
  High_Pass = 1,
  Band_Stop = 2,
  Band_Pass = 3,
  LowRectangular = 4,  // centred moving average
  Low_Butterworth = 5,
  High_Butterworth = 6
};
constexpr int FilterTypeCount = 7;

// How the frequencies are given: as fractions of the Nyquist frequency, or
// in cycles per abscissa unit (Hz when the abscissa is time).
enum TPassType : uint8_t { FractionValue = 0, AbsoluteValue = 1 };

struct TFilterParam {
  TFilterType FilterType = Low_Pass;
  double LowFreq = 0;
  double HighFreq = 20;  // upper frequency, or the window length of LowRectangular
  TPassType PassType = AbsoluteValue;
  int32_t FilterOrder = 0;  // Butterworth order
  bool Filter20Hz = false;  // 20 Hz pre-filter of the moving average in rail mode
};

// The program-wide default filter: the options fill it from the registry,
// the default buttons of the filter dialogs overwrite it, new variable pages
// copy it.
extern TFilterParam DefaultFilterParam;

// The evaluation of rail vehicles: the filters take a distance abscissa
// travelled at a reference speed and offer the 20 Hz pre-filter. Reading a
// model clears it.
extern bool RailVehicleMode;

}  // namespace zq::sim
