#pragma once
// The irregularity files. ".way": no header, one 4-byte little-endian IEEE
// single per sample (metres) at abscissae 0, 0.1, 0.2 ...; written for the
// railway vehicle kind. Two-column text (".irr" for road, monorail and
// tracked vehicles, ".txt" for excitations): one line per sample, the
// abscissa, two blanks and the value, both with at most 6 significant digits
// and '.', lines ended by CR LF. ".tig": four lines, each the full path of a
// ".way" file.
//
// Every writer writes beside the file and renames over it when complete, so
// a failure (message 47 with the name) keeps the previous file.

#include <string>
#include <vector>

#include "modules/irregularities/IrregularitySpectra.h"

namespace zq::modules::irregularities {

// The bytes of a ".way" file.
std::string WayFileBytes(const std::vector<float>& Values);
// The text of a two-column file; abscissa i is Abscissae[i].
std::string TwoColumnText(const std::vector<double>& Abscissae, const std::vector<float>& Values);
// Abscissae 0, 0.1, 0.2 … accumulated by adding 0.1.
std::vector<double> AccumulatedAbscissae(size_t Count);
// Writes Bytes over Path through a file beside it; message 47 with the name
// and false on failure, the previous file kept.
bool WriteIrregularityFile(const std::string& Path, const std::string& Bytes);
// The file of Values as the vehicle kind asks: ".way" bytes for vtiLoco,
// two-column text with Abscissae otherwise.
bool WriteProfile(const std::string& Path, TVehicleTypeIrr Kind, const std::vector<double>& Abscissae,
                  const std::vector<float>& Values);

// A row caption made a file name inside the group folder: ".way" removed
// (any case, every occurrence; when there is none, DefaultName); "*", path
// separators, ':', '?', '"', '<', '>', '|' and ".." become "_".
std::string GroupMemberName(const std::string& Caption, const std::string& DefaultName);

// The library subfolder of a vehicle kind ("rw", "car/irregularities" ...).
std::string KindSubfolder(TVehicleTypeIrr Kind);

}  // namespace zq::modules::irregularities
