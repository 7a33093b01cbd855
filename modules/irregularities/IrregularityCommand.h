#pragma once
// The unattended generator: "zqrun --irregularity=FILE --irr=KEY=VALUE ..."
// writes a random profile synthesised from a spectrum to FILE, or, for a
// ".tig" file, the group of the four railway irregularities.
//
// Keys (each in its own --irr option):
//   kind=loco|car|monorail|tracked|none  (default by the extension: ".way" and
//                                         ".tig" loco, ".irr" car, ".txt" none)
//   spectrum=fra|erri|formula            (default fra; for a monorail fra is
//                                         the maglev curve, erri the law A/w^m)
//   class=1..6, type=Z+|Z-|Y+|Y- (ERRI: Z+|Z-|Y), condition=good|bad,
//   level=levitation|guidance, formula=TEXT of w (rad/m; sets spectrum=formula),
//   lmin=, lmax= (m), harmonics=N, length= (m, default 500), factor= (FRA),
//   a=, m= (maglev law), seed=N (fixed phases: syntheses take N, N+1 ...).

#include <cstdint>
#include <string>
#include <vector>

#include "modules/irregularities/IrregularitySpectra.h"

namespace zq::modules::irregularities {

struct TIrregularityRequest {
  TSpectrumSettings Settings;
  bool KindGiven = false;
  double Length = 500;
  bool FixedSeed = false;
  uint32_t Seed = 0;
  std::string Formula;
};

// Reads the KEY=VALUE items into Request; false with Error naming the item
// that is wrong.
bool ParseIrregularityOptions(const std::vector<std::string>& Items, TIrregularityRequest& Request, std::string& Error);

// Generates and writes FileName. 0 on success with Summary (samples, RMS);
// 2 for a request that does not fit the file; 1 when the generation or the
// write fails; Error tells why.
int GenerateIrregularityFile(const std::string& FileName, TIrregularityRequest Request, std::string& Summary,
                             std::string& Error);

}  // namespace zq::modules::irregularities
