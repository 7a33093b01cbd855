#pragma once
// The survey as CSV text, in the unit system of the module options (SI
// without options): lengths in the system's length unit, angles in its
// plane-angle unit, dogleg in its dogleg unit.

#include <string>

#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring {

// Reads lines of at least three fields MD, inclination, azimuth (";" or ","
// between them; further fields ignored). A line with fewer fields is
// skipped, and so is a line none of whose first three fields is a number (a
// header) before the first station; a field that is no number reads as 0.
// MD is converted from the length unit, angles are taken as degrees. The
// tortuosity is applied and the survey recomputed. A missing file (message
// 181019) or one without lines (181018) shows its error and changes
// nothing; so does, named "<file>, line <n>: <why>", a file with no
// station, a line without numbers after the first station, a number that
// is not finite, or a station whose MD is not greater than the one before.
// False then.
bool LoadSurveyFromCSVFile(TWellpath& aWellpath, const std::string& aFileName);

// The header (one line; two in the 3D-view style) and one row per station
// (aApproximationType -1) or per whole metre of MD up to the last station,
// interpolated by that approximation type. Every value is followed by
// aSeparator; the 3D-view style leaves out VSEC and Dogleg. False, with the
// file error shown, when the file cannot be written.
bool SaveSurveyToCSVFile(const TWellpath& aWellpath, const std::string& aFileName, const std::string& aSeparator,
                         bool a3DViewCSVStyle, int aApproximationType);

}  // namespace zq::modules::drillstring
