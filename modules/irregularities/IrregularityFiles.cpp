/*
 * Converts sampled profiles to file contents and reads them back into the generator. Saving ends
 * in WriteProfile, which picks binary or text by vehicle kind, and then in WriteIrregularityFile,
 * which turns a write exception into a message and false. Saving a group marks one component at a
 * time as selected, lets the single-component writer pick it up, and leaves none selected. Loading
 * collects the samples aside and moves them into the file page once the whole file has been read.
 */
#include "modules/irregularities/IrregularityFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "modules/irregularities/TrackGenerator.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::irregularities {

namespace {

// Changes ASCII letters only and keeps the length, so a position in the result is the same
// position in the original. GroupMemberName depends on that.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Only s is folded, so Suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const std::string& Suffix) {
  return s.size() >= Suffix.size() && Lower(s.substr(s.size() - Suffix.size())) == Suffix;
}

// The samples of the resultant grid 0 … ProfileLength at 0.1.
int ResultCount(double ProfileLength) { return std::max(0, RoundHalfEven(ProfileLength / 0.1)) + 1; }

void PlainMessage(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtInformation, {base::mbOK}, 0, false);
}

}  // namespace

std::string WayFileBytes(const std::vector<float>& Values) {
  std::string bytes(Values.size() * 4, '\0');
  for (size_t i = 0; i < Values.size(); ++i) {
    // The bits are copied into an integer and sent out low byte first, which makes the file
    // independent of the byte order of the machine. For example 1.0 is 0x3F800000 and becomes 00
    // 00 80 3F.
    uint32_t u = 0;
    std::memcpy(&u, &Values[i], 4);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + size_t(b)] = char((u >> (8 * b)) & 0xFF);
  }
  return bytes;
}

std::vector<double> AccumulatedAbscissae(size_t Count) {
  std::vector<double> x(Count);
  double a = 0;
  for (size_t i = 0; i < Count; ++i) {
    // Repeated addition drifts slightly: ten steps give 0.9999999999999999 where 10 * 0.1 gives 1.
    // The six digits written to text hide this.
    x[i] = a;
    a += 0.1;
  }
  return x;
}

std::string TwoColumnText(const std::vector<double>& Abscissae, const std::vector<float>& Values) {
  std::string text;
  text.reserve(Values.size() * 20);
  for (size_t i = 0; i < Values.size(); ++i) {
    // Values decides the number of lines; a value without an abscissa is written at 0 instead of
    // reading past the end.
    text += FloatToStrGeneral(i < Abscissae.size() ? Abscissae[i] : 0.0, 6);
    text += "  ";
    text += FloatToStrGeneral(double(Values[i]), 6);
    text += "\r\n";
  }
  return text;
}

bool WriteIrregularityFile(const std::string& Path, const std::string& Bytes) {
  try {
    WriteFileAtomic(Path, Bytes);
    return true;
  } catch (const Exception&) {
    base::ShowSimulationError(47, Path, 1);
    return false;
  }
}

// Abscissae are ignored for vtiLoco, since in that format the position follows from the sample
// index.
bool WriteProfile(const std::string& Path, TVehicleTypeIrr Kind, const std::vector<double>& Abscissae,
                  const std::vector<float>& Values) {
  return WriteIrregularityFile(Path, Kind == vtiLoco ? WayFileBytes(Values) : TwoColumnText(Abscissae, Values));
}

std::string GroupMemberName(const std::string& Caption, const std::string& DefaultName) {
  std::string name;
  const std::string lower = Lower(Caption);
  for (size_t i = 0; i < Caption.size();) {
    // The search runs on the lower-case copy while characters are taken from Caption, so
    // "Left.WAY" gives "Left". Near the end compare() shortens the range by itself, so no length
    // test is needed.
    if (lower.compare(i, 4, ".way") == 0) {
      i += 4;
      continue;
    }
    name += Caption[i++];
  }
  // An unchanged name means no ".way" was found. The default name then goes through the same
  // replacement as a caption would.
  if (name == Caption) name = DefaultName;
  // Nothing of the name may lead out of the group folder.
  std::string safe;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The pair is consumed together and leaves one "_": "a..b" becomes "a_b". A single dot is
    // kept.
    if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
      safe += '_';
      ++i;
    } else if (std::strchr("*/\\:?\"<>|", c) && c != '\0') {
      // strchr also matches the terminating zero of its list, which is why the condition excludes
      // a zero character.
      safe += '_';
    } else {
      safe += c;
    }
  }
  return safe;
}

std::string KindSubfolder(TVehicleTypeIrr Kind) {
  switch (Kind) {
    case vtiLoco:
      return "rw";
    case vtiCar:
      return "car/irregularities";
    case vtiMonorail:
      return "monorail/irregularities";
    case vtiTrackedVehicle:
      return "caterpillar/irregularities";
    case vtiNone:
    default:
      return "drilling/Excitations";
  }
}

// ---- writers

bool TTrackRealization::SaveToFile(const std::string& FileName) const {
  return WriteProfile(FileName, VehicleType(), AccumulatedAbscissae(Track.size()), Track);
}

std::string TTrackGenerator::KindFolder() const { return base::LibraryDirectory + "/" + KindSubfolder(VehicleType); }

bool TTrackGenerator::SaveResultProfile(const std::string& Path) const {
  const int n = ResultCount(ProfileLength);
  std::vector<double> abscissae(static_cast<size_t>(n));
  std::vector<float> values(static_cast<size_t>(n));
  // Sampling starts 1e-9 past the node so that small rounding errors in the running sum do not put
  // a point just before it. The offset is taken off again for the abscissa.
  double x = 1e-9;
  for (int i = 0; i < n; ++i) {
    values[size_t(i)] = ResultValue(x);
    abscissae[size_t(i)] = x - 1e-9;
    x += 0.1;
  }
  return WriteProfile(Path, VehicleType, abscissae, values);
}

bool TTrackGenerator::SaveComponent(int Index, const std::string& Path) const {
  if (Index < 0 || Index >= int(ResultProfile.size())) return false;
  const TTrackRealization& r = ResultProfile[size_t(Index)]->Realization;
  const int n = ResultCount(ProfileLength);
  std::vector<double> abscissae(static_cast<size_t>(n));
  std::vector<float> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    abscissae[size_t(i)] = i * 0.1;
    // The component is resampled on the grid of the whole profile, whatever its own track length,
    // and its multiplier is applied, so the file holds scaled values.
    values[size_t(i)] = r.GetPoint(i * 0.1) * r.Multiplier;
  }
  return WriteProfile(Path, VehicleType, abscissae, values);
}

bool TTrackGenerator::SaveSelectedRealization(const std::string& Path) const {
  // With several components selected, the first one is written.
  for (size_t i = 0; i < ResultProfile.size(); ++i)
    if (ResultProfile[i]->Selected) return SaveComponent(int(i), Path);
  return false;
}

bool TTrackGenerator::SaveTIG(const std::string& Path) {
  std::string folder = Path;
  // The members go into a folder named after the list file: "x/a.tig" puts them in "x/a".
  if (EndsWithNoCase(folder, ".tig")) folder.resize(folder.size() - 4);
  // mkdir also fails when the folder already exists, so saving again under the same name stops
  // here before any file is written.
  if (::mkdir(folder.c_str(), 0777) != 0) {
    PlainMessage("Folder creation error: " + folder);
    return false;
  }
  std::string group;
  bool ok = true;
  for (int i = 0; i < 4 && i < int(ResultProfile.size()); ++i) {
    // SaveSelectedRealization takes the first selected component, so the other flags must be
    // cleared for it to find number i.
    for (auto& c : ResultProfile) c->Selected = false;
    ResultProfile[size_t(i)]->Selected = true;
    const std::string name =
        GroupMemberName(ResultProfile[size_t(i)]->Caption, base::LocalisedStrings(10005 + i));
    const std::string file = folder + "/" + name + ".way";
    // The save stands to the left of && so that the remaining members are still written after one
    // has failed.
    ok = SaveSelectedRealization(file) && ok;
    group += file + "\r\n";
  }
  for (auto& c : ResultProfile) c->Selected = false;
  // The list is written even when a member failed; the result is then still false.
  return WriteIrregularityFile(Path, group) && ok;
}

bool TTrackGenerator::SavePageProfile(int Page, const std::string& Path) const {
  if (Page < 0 || Page >= TrackPageCount) return false;
  // Either track page stands for the pair, and OutputRail decides which of the two is saved.
  const TTrackRealization& r = (Page == tpTrack || Page == tpTrack2) ? Pages[OutputRail == 1 ? tpTrack2 : tpTrack]
                                                                     : Pages[Page];
  if (r.Track.empty()) return false;
  return r.SaveToFile(Path);
}

bool TTrackGenerator::RunSaveCommand(int Tag, int ActivePage, const std::string& Path) {
  switch (Tag) {
    case 1:
      return !ResultProfile.empty() && SaveResultProfile(Path);
    case 2:
      return SavePageProfile(ActivePage, Path);
    case 3:
      return SelectedCount() == 1 && SaveSelectedRealization(Path);
    case 4:
      // SaveTIG itself would accept fewer components, so the exact count is enforced here.
      if (ResultProfile.size() != 4) {
        PlainMessage("TIG should include 4 irregularities");
        return false;
      }
      return SaveTIG(Path);
    default:
      return false;
  }
}

TTrackGenerator::TSaveDefaults TTrackGenerator::SaveDefaults(int Tag) const {
  TSaveDefaults d;
  d.Folder = KindFolder();
  switch (VehicleType) {
    case vtiLoco:
      d.Filter = "*.way";
      if (Tag == 3 && SelectedCount() == 1) {
        for (const auto& c : ResultProfile)
          if (c->Selected) {
            std::string name = c->Caption;
            // Each pass searches from the start again until none is left. Unlike GroupMemberName,
            // this matches lower case only.
            for (size_t p; (p = name.find(".way")) != std::string::npos;) name.erase(p, 4);
            d.Name = name + ".way";
          }
      } else if (Tag == 4) {
        d.Filter = "*.tig";
        switch (Settings.SpectrumType) {
          case scFRA:
            // The class is stored from 0, so 2 is shown as "FRA_Class_3.tig".
            d.Name = "FRA_Class_" + IntToStr(Settings.FRAClass + 1) + ".tig";
            break;
          case scERRI:
            d.Name = std::string("UIC_") + (Settings.ERRICondition == 1 ? "good" : "bad") + "_" +
                     IntToStr(RoundHalfEven(ProfileLength)) + "m.tig";
            break;
          case scPoints:
            d.Name = "Defined_spectrum.tig";
            break;
          default:
            break;
        }
      }
      break;
    case vtiNone:
      d.Filter = "*.txt";
      break;
    default:
      d.Filter = "*.irr";
      break;
  }
  return d;
}

// ---- reader

bool TTrackGenerator::LoadProfileFile(const std::string& FileName) {
  std::error_code ec;
  // The error code overload reports failure as false instead of throwing. Refusals up to the
  // extension test leave the page as it was, whereas a failed read clears it and disables adding.
  if (!std::filesystem::is_regular_file(FileName, ec)) return false;
  const std::string ext = std::filesystem::path(FileName).extension().string();
  if (ext != ".irr" && ext != ".way") return false;
  TTrackRealization& r = Pages[tpFile];
  std::string bytes;
  try {
    bytes = ReadFileBytes(FileName);
  } catch (const Exception&) {
    base::ShowSimulationError(39, FileName, 1);
    r.Track.clear();
    AddEnabled = false;
    return false;
  }
  TSingleArray samples;
  if (ext == ".irr") {
    size_t pos = 0;
    int line = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find('\n', pos);
      std::string text = bytes.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? bytes.size() : end + 1;
      ++line;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      // The abscissa is discarded, since samples are taken to be 0.1 apart: "0.1  0.002" yields
      // 0.002. A line without a blank is read as a bare value.
      const size_t blank = text.find(' ');
      double v = 0;
      if (!TryTextToFloat(Trim(blank == std::string::npos ? text : text.substr(blank)), v)) {
        base::ShowSimulationError(39, FileName + " (line " + IntToStr(line) + ")", 1);
        r.Track.clear();
        AddEnabled = false;
        return false;
      }
      samples.push_back(float(v));
    }
    if (samples.empty()) return false;  // no line: nothing read, as a ".way" without a record
  } else {
    // Integer division ignores an incomplete last record of one to three bytes.
    const size_t count = bytes.size() / 4;
    if (count == 0) return false;
    samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
      uint32_t u = 0;
      // The cast to uint8_t keeps bytes above 127 from being sign-extended over the higher bits.
      for (int b = 0; b < 4; ++b) u |= uint32_t(uint8_t(bytes[i * 4 + size_t(b)])) << (8 * b);
      std::memcpy(&samples[i], &u, 4);
    }
  }
  r.Track = std::move(samples);
  r.Start = 0;
  // The span is one step less than the count: 5001 samples end at 500.
  r.Finish = (double(r.Track.size()) - 1) * 0.1;
  CurrentPage = tpFile;
  AddEnabled = true;
  return true;
}

}  // namespace zq::modules::irregularities
