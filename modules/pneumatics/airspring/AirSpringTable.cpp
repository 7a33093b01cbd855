/*
 * Reads the force and volume tables of an air spring from text, refuses damaged ones with the file
 * and line of the fault, and computes the spring's force from its height. Loading runs from
 * SetTableFileName through ReadFromFile to ReadParameter, where ReadTable checks the numbers and
 * Refuse records the first problem. SetStartData must succeed before ForceValue is called, because
 * it derives the start pressure, the air mass, the gas law constant and a curve of solved points.
 * ForceValue then either solves the pressure anew or interpolates on that curve. The current
 * height, pressure, volume, mass and force are members that these methods pass on to one another,
 * so the order of calls matters.
 */
#include "modules/pneumatics/airspring/AirSpringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/LocalisedStrings.h"
#include "base/BadValuePlace.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::pneumatics {

using namespace airspring_units;

namespace {

constexpr int TextNoFile = 19;
constexpr int TextReadError = 20;
constexpr int TextForceTableShape = 2297;
constexpr int TextVolumeTableShape = 2298;
// These two go to the run's SetError, while the Text numbers above are turned into messages.
constexpr int ErrorNegativeHeight = 582;
constexpr int ErrorNoPressureBracket = 583;

void ShowError(int Text, const std::string& Argument) {
  base::ShowProgramMessage(TextWithArgument(Text, Argument), base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

// Table 0 is the force table and table 1 the volume table, as InitData names them. The plot
// factors are those ConvertUnits sets for SI.
TAirSpringSimTable::TAirSpringSimTable(TObject* Owner) : model::TCustomDataSet(Owner) {
  SetNTableData(2);
  ClearTables(1);
  ForceTable().PlotFactor = 0.001;
  VolumeTable().PlotFactor = 1000;
}

void TAirSpringSimTable::InitData(int Index, model::TCustomData* Item) {
  auto* t = dynamic_cast<model::TTableData*>(Item);
  if (!t) return;
  // ReadParameter looks for these same two names as keys, so they must change together.
  t->SaveName = Index == 0 ? "f_vs_p" : "v_vs_p";
  t->DisplayName = base::LocalisedStrings(Index == 0 ? 475 : 2253);
  t->ZeroCellName = "H \\ P";
  t->RowName = base::LocalisedStrings(2252);
  t->ColName = base::LocalisedStrings(70095);
}

void TAirSpringSimTable::OnStartRead(base::TReadUtil& Reader) {
  model::TCustomDataSet::OnStartRead(Reader);
  // Borrowed for the length of one read, so that Refuse can name the file and line; ReadFromFile
  // drops it afterwards.
  fReader = &Reader;
}

namespace {

// Line breaks (CR LF, LF or CR) in Text[From, To).
int LineBreaks(const std::string& Text, size_t From, size_t To) {
  int n = 0;
  // The LF of a CR LF pair is what counts, and a lone CR counts by itself: "a\r\nb\r" gives 2.
  for (size_t i = From; i < To && i < Text.size(); ++i)
    if (Text[i] == '\n' || (Text[i] == '\r' && (i + 1 >= Text.size() || Text[i + 1] != '\n'))) ++n;
  return n;
}

// What stands between the numbers of a table.
constexpr const char* kTableBlanks = " \t\r\n{}";

// Token as a number: 0 when it is a finite one (in V), 1 when it is a
// number that is not finite (nan, inf, an overflow), 2 when it is none.
int NumberKind(const std::string& Token, double& V) {
  if (TryTextToFloat(Token, V)) return 0;
  char* end = nullptr;
  const double x = std::strtod(Token.c_str(), &end);
  return !Token.empty() && end == Token.c_str() + Token.size() && !std::isfinite(x) ? 1 : 2;
}

}  // namespace

// Fills Table from the text and returns an empty string, or returns the reason for refusing it.
// Token then is the index, from 0, of the number at fault, or -1 when no single number is to
// blame.
std::string TAirSpringSimTable::ReadTable(model::TTableData& Table, const std::string& Value, int& Token) {
  // The numbers in their order; the braces are no numbers.
  std::vector<double> numbers;
  size_t i = 0;
  while (i < Value.size()) {
    // A NUL character counts as a blank too, since strchr also finds the terminator of its string.
    if (std::strchr(kTableBlanks, Value[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < Value.size() && !std::strchr(kTableBlanks, Value[end])) ++end;
    const std::string token = Value.substr(i, end - i);
    Token = int(numbers.size());
    double v = 0;
    const int kind = NumberKind(token, v);
    if (kind == 1) return "the value " + token + " is not a finite number";
    if (kind == 2) return "\"" + token + "\" is no number";
    numbers.push_back(v);
    i = end;
  }
  Token = -1;
  if (numbers.size() < 2) return "the table holds no size (rows and columns)";
  const double rows = numbers[0], cols = numbers[1];
  Token = 0;
  if (rows != std::floor(rows) || cols != std::floor(cols) || rows < 1 || cols < 1)
    return "the size " + FloatToStr(rows) + " x " + FloatToStr(cols) + " is no count of rows and columns";
  // The sizes are compared as doubles before they become size_t, so an absurd size such as 1e300
  // is refused here and is never converted or allocated.
  const double stated = rows * cols;
  if (stated != double(numbers.size() - 2)) {
    Token = -1;
    return "the table states " + FloatToStr(rows) + " x " + FloatToStr(cols) + " = " + FloatToStr(stated) +
           " numbers but holds " + std::to_string(numbers.size() - 2) + " (a cut or damaged table)";
  }
  const size_t R = size_t(rows), C = size_t(cols);
  // The two sizes come first, so in a 3 x 4 table row 1, column 2 is number 2 + 1 * 4 + 2 = 8. Row
  // 0 holds the pressures, column 0 the heights, and their shared corner is no argument; the
  // checks therefore begin at index 2, the first value with a predecessor. Equal neighbours are
  // refused as well, as they would leave an interval of zero width.
  auto at = [&](size_t r, size_t c) { return 2 + r * C + c; };
  // The arguments rise: the look-up interpolates between neighbours.
  for (size_t c = 2; c < C; ++c)
    if (!(numbers[at(0, c)] > numbers[at(0, c - 1)])) {
      Token = int(at(0, c));
      return "the pressures of the first row do not rise (" + FloatToStr(numbers[at(0, c - 1)]) + " then " +
             FloatToStr(numbers[at(0, c)]) + ")";
    }
  for (size_t r = 2; r < R; ++r)
    if (!(numbers[at(r, 0)] > numbers[at(r - 1, 0)])) {
      Token = int(at(r, 0));
      return "the heights of the first column do not rise (" + FloatToStr(numbers[at(r - 1, 0)]) + " then " +
             FloatToStr(numbers[at(r, 0)]) + ")";
    }
  // Written after all checks have passed, so a refused text leaves the table as it was.
  Table.Table.assign(R, std::vector<double>(C, 0.0));
  for (size_t r = 0; r < R; ++r)
    for (size_t c = 0; c < C; ++c) Table.Table[r][c] = numbers[at(r, c)];
  return {};
}

void TAirSpringSimTable::Refuse(const std::string& Key, int Token, const std::string& Why) {
  // The first problem is kept, as later ones may merely follow from it.
  if (!fLoadProblem.empty()) return;
  std::string place = "the table text";
  if (fReader && fReader->Lines && !fReader->fFilename.empty()) {
    place = fReader->fFilename;
    // The reader stands on the statement's last line; the statement begins
    // on the line of its key. Token n (from 0) of the value is found by
    // counting the values of those lines.
    const int last = std::min(fReader->index, fReader->Lines->Count() - 1);
    int first = last;
    while (first > 0 && LowerCase(std::string(fReader->Lines->View(first))).find(Key) == std::string::npos) --first;
    // This stays the answer when Token is -1 or is not found by counting.
    int line = last;
    int k = 0;
    for (int l = first; l <= last && Token >= 0 && line == last; ++l) {
      std::string text(fReader->Lines->View(l));
      // The key and the equals sign are no values, so counting on the first line starts after the
      // sign.
      if (l == first) {
        const size_t eq = text.find('=');
        text = eq == std::string::npos ? std::string() : text.substr(eq + 1);
      }
      for (size_t p = 0; p < text.size();) {
        if (std::strchr(kTableBlanks, text[p]) || text[p] == ';') {
          ++p;
          continue;
        }
        if (k++ == Token) {
          line = l;
          break;
        }
        while (p < text.size() && !std::strchr(kTableBlanks, text[p]) && text[p] != ';') ++p;
      }
    }
    // Lines are indexed from 0 but reported from 1.
    place += ", line " + std::to_string(line + 1);
  }
  fLoadProblem = place + ", key " + Key + ": " + Why;
}

// A bad value still returns true, because the key was recognised; Err and the recorded problem
// carry the failure. Keys not handled here go to the base class.
bool TAirSpringSimTable::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const std::string key = LowerCase(Trim(Key));
  const std::string value = Trim(Value);
  if (key == "si") {
    // The value is not lower-cased as the key is: exactly "true" selects SI, and other text
    // selects imperial units.
    SI = value == "true";
    return true;
  }
  if (key == "dv") {
    double v = 0;
    if (const int kind = NumberKind(value, v); kind != 0) {
      Err = 1;
      Refuse(key, 0, kind == 1 ? "the value " + value + " is not a finite number" : "\"" + value + "\" is no number");
      return true;
    }
    fdVolume = v;
    return true;
  }
  if (key == "f_vs_p" || key == "v_vs_p") {
    int token = -1;
    const std::string why = ReadTable(key == "f_vs_p" ? ForceTable() : VolumeTable(), Value, token);
    if (!why.empty()) {
      Err = 1;
      Refuse(key, token, why);
      return true;
    }
    (key == "f_vs_p" ? fForceRead : fVolumeRead) = true;
    // The choice depends on fdVolume, so dv has to stand before v_vs_p in the file.
    if (key == "v_vs_p") ChooseVolumeModel();
    return true;
  }
  if (key == "pressure") {
    PressureType = value == "absolute" ? ptAbsolute : ptGauge;
    return true;
  }
  const bool taken = model::TCustomDataSet::ReadParameter(Key, Value, Err);
  if (taken && key == "v_vs_p") ChooseVolumeModel();
  return taken;
}

// With a single pressure column the table cannot show how volume changes with pressure. A positive
// dv then supplies a linear change around that column's pressure, and without it the volume
// depends on height alone.
void TAirSpringSimTable::ChooseVolumeModel() {
  if (VolumeDataCount() == 1) {
    fASVolumeModel = fdVolume > 0 ? asvmExtrapolation : asvmSingleP;
    PVolume = VolumeTable().Table[0][1];
  } else {
    fASVolumeModel = asvmTable;
  }
}

// dv is written ahead of what the base class saves, because reading v_vs_p picks the volume model
// from it.
void TAirSpringSimTable::Save(TStringList& Lines) {
  Lines.Add(std::string("si = ") + (SI ? "true" : "false") + ";");
  Lines.Add("dv = " + FloatToStr(fdVolume) + ";");
  Lines.Add(std::string("pressure = ") + (PressureType == ptAbsolute ? "absolute" : "gauge") + ";");
  model::TCustomDataSet::Save(Lines);
}

int TAirSpringSimTable::VolumeDataCount() const { return std::max(0, VolumeTable().DataColCount() - 1); }
double TAirSpringSimTable::PMin() { return ForceTable().MinColValue(); }
double TAirSpringSimTable::PMax() { return ForceTable().MaxColValue(); }

bool TAirSpringSimTable::ReadFromFile(const std::string& DirPath) {
  fLoadProblem.clear();
  fForceRead = fVolumeRead = false;
  // The read's first bad place is the model's, not this file's.
  const base::TBadValuePlace modelPlace = base::FirstBadValue;
  const bool read = model::TCustomDataSet::ReadFromFile(DirPath);
  base::FirstBadValue = modelPlace;
  fReader = nullptr;  // the read's reader is gone
  // An empty DataFile means that DirPath is already the full path of the file, which is how
  // SetTableFileName calls this.
  const std::string path = DataFile.empty() ? DirPath : DirPath + DataFile + "." + DataExt;
  if (read && fLoadProblem.empty() && !TablesRead()) {
    // A table that never ended: the file ends in it.
    std::string bytes;
    try {
      bytes = ReadFileBytes(path);
    } catch (const std::exception&) {
    }
    // A last line without a line break counts too: "a\nb" and "a\nb\n" both give 2.
    const int last = std::max(1, LineBreaks(bytes, 0, bytes.size()) + (bytes.empty() || bytes.back() == '\n' ? 0 : 1));
    fLoadProblem = path + ", line " + std::to_string(last) + ", key " + (fForceRead ? "v_vs_p" : "f_vs_p") +
                   ": the table is missing or not ended by \"};\" (a cut or damaged file)";
  }
  return read && fLoadProblem.empty();
}

void TAirSpringSimTable::SetTableFileName(const std::string& Value) {
  if (Value == fTableFileName) return;
  ClearTables(1);
  const std::string path = FindAirSpringTableFile(Value, ModelDir);
  fTableFileName = path;
  if (path.empty()) {
    ShowError(TextNoFile, Value);
    return;
  }
  DataFile.clear();
  const bool read = ReadFromFile(path);
  if (!read || !fLoadProblem.empty()) {
    ClearTables(1);
    // With the name cleared, setting the same file again is not skipped by the comparison at the
    // top and loads it anew.
    fTableFileName.clear();
    if (fLoadProblem.empty()) fLoadProblem = TextWithArgument(TextReadError, path);
    base::ShowProgramMessage(fLoadProblem, base::mtError, {base::mbOK}, 0, false);
    return;
  }
  P0 = FindP0();
  HBumpStop = ForceTable().MinRowValue() * (SI ? 1 : Inch);
}

// Returns the pressure at which the force table gives Force0 at Height0, or 0 when the look-up
// fails; SetStartData refuses to start on 0.
double TAirSpringSimTable::FindP0() {
  double p = 0;
  if (!ForceTable().GetColValue(Force0 * 1000, Height0 * (SI ? 1 : MetresToInches), p, false)) return 0;
  return p;
}

// Both lambdas read SI as it stands, so it may flip only after the tables, fdVolume and PVolume
// are converted, while the plot factors need the new value.
void TAirSpringSimTable::ConvertUnits() {
  // Imperial to SI multiplies by the factors, SI to imperial divides.
  auto to = [&](double x, double f) { return SI ? x / f : x * f; };
  auto convert = [&](model::TTableData& t, double fData) {
    for (size_t r = 0; r < t.Table.size(); ++r)
      for (size_t c = 0; c < t.Table[r].size(); ++c) {
        if (r == 0 && c == 0) continue;
        double& x = t.Table[r][c];
        x = to(x, r == 0 ? Psi : c == 0 ? Inch : fData);
      }
  };
  convert(ForceTable(), PoundForce);
  convert(VolumeTable(), CubicInch);
  fdVolume = to(fdVolume, CubicInch);
  PVolume = to(PVolume, Psi);
  SI = !SI;
  ForceTable().PlotFactor = SI ? 0.001 : 1;
  VolumeTable().PlotFactor = SI ? 1000 : 1;
}

double TAirSpringSimTable::Volume(double h, double p) {
  double v = VolumeTable().Value(h, p);
  // With PVolume 100 and fdVolume 2, a pressure of 50 takes 1 off the table's volume and 200 adds
  // 2. A zero PVolume skips the correction, which would divide by it.
  if (fASVolumeModel == asvmExtrapolation && PVolume != 0) v -= fdVolume * (PVolume - p) / PVolume;
  return v;
}

// Finds the pressure at which the air mass cM fills the spring's volume at height cH. The old cP
// serves as the first guess; cP, cV and cF are replaced.
void TAirSpringSimTable::SolvePressure() {
  const bool gauge = PressureType == ptGauge;
  if (fASVolumeModel == asvmSingleP) {
    // In this model the volume does not depend on pressure, so the gas law gives the answer
    // directly without a search.
    cV = Volume(cH, cP);
    cP = pvConst * std::pow(cM / cV, n) - (gauge ? PAtm : 0);
  } else {
    // The air's volume at p less the spring's: falls as p rises.
    auto g = [&](double p) {
      const double pAbs = gauge ? p + PAtm : p;
      cV = Volume(cH, p);
      return cM * std::pow(pvConst / pAbs, 1 / n) - cV;
    };
    const model::TTableData& t = fASVolumeModel == asvmTable ? VolumeTable() : ForceTable();
    // A range from 100000 to 600000 gives steps of 1000. A table with one pressure has no span,
    // and a zero step would never move the bracket.
    double step = (t.MaxColValue() - t.MinColValue()) / 500;
    if (step <= 0) step = 200;
    // The bracket never reaches absolute zero, where the gas law has no volume.
    const double floor = gauge ? -PAtm : 0;
    auto below = [&](double p) {
      const double q = p - step;
      // Near the floor the distance is halved instead: with floor 0 and step 1000, 600 goes to
      // 300.
      return q > floor ? q : (p + floor) / 2;
    };
    double lo, hi;
    int steps = 0;
    // A negative g means the air needs less room than the spring has, so the pressure sought is
    // lower; otherwise it is higher. Both searches leave g positive or zero at lo and negative or
    // zero at hi, unless they give up after 10000 steps.
    if (g(cP) < 0) {
      lo = cP;
      do {
        hi = lo;
        lo = below(lo);
        if (++steps > 10000) {
          RunServices().SetError(ErrorNoPressureBracket);
          break;
        }
      } while (g(lo) < 0);
    } else {
      hi = cP + step;
      lo = cP;
      while (g(hi) > 0) {
        lo = hi;
        hi += step;
        if (++steps > 10000) {
          RunServices().SetError(ErrorNoPressureBracket);
          break;
        }
      }
    }
    // The bracket is at most one step wide, so a step of 1000 takes about 20 halvings.
    while (hi - lo > 0.001) {
      cP = (lo + hi) / 2;
      if (g(cP) > 0) lo = cP;
      else hi = cP;
    }
    cP = (lo + hi) / 2;
    // g overwrites cV at every trial pressure, so it is computed again for the final one.
    cV = Volume(cH, cP);
  }
  cF = ForceTable().Value(cH, cP) * (SI ? 1 : PoundForce);
}

bool TAirSpringSimTable::SetStartData() {
  P0 = FindP0();
  if (P0 <= 0) return false;
  const bool smooth = Manager().SmoothASTableData;
  ForceTable().SetSmoothed(smooth);
  VolumeTable().SetSmoothed(smooth);
  if (VolumeTable().DataColCount() > 1) PVolume = VolumeTable().Table[0][1];
  V0 = Volume(Height0 * (SI ? 1 : MetresToInches), P0);
  const double T = Manager().T_EnvirK();
  const double p0Abs = PressureType == ptGauge ? P0 + PAtm : P0;
  // The ideal gas law gives the mass from absolute pressure, hence the added PAtm for gauge
  // tables. pvConst is then chosen so that M0 in V0 gives back exactly this pressure.
  M0 = V0 * p0Abs / T / airspring_units::GasConstant;
  pvConst = p0Abs * std::pow(V0 / M0, n);
  cP = P0;
  cV = V0;
  cM = M0;
  const double hMin = ForceTable().MinRowValue(), hMax = ForceTable().MaxRowValue();
  dH = (hMax - hMin) / 500;
  const double pMin = PMin(), pMax = PMax(), pSpan = pMax - pMin;
  // Emptied so that a second start does not append to the old curve.
  FArr.clear();
  PArr.clear();
  VArr.clear();
  HArr.clear();
  // 501 points span 500 intervals, so both end heights are included. The mass stays M0, and each
  // solution is the first guess for the next height.
  for (int i = 0; i < 501; ++i) {
    cH = hMin + i * dH;
    SolvePressure();
    // Pressures may leave the table by a tenth of its span: for 200 to 700, points from 150 up to
    // below 750 are kept. ForceValue finds its interval by dividing by dH, so the kept heights
    // have to be evenly spaced.
    if (cP < pMin - 0.1 * pSpan) break;
    if (cP < pMax + 0.1 * pSpan) {
      FArr.push_back(cF);
      PArr.push_back(cP);
      VArr.push_back(cV);
      HArr.push_back(cH);
    }
  }
  ArrayLength = int(HArr.size());
  // The sweep moved the current state along the curve, so pressure and height return to the start.
  cP = P0;
  cH = Height0;
  // The look-up interpolates between two neighbouring points at least.
  return ArrayLength >= 2 && dH > 0;
}

double TAirSpringSimTable::ForceValue(double H) {
  PrevH = cH;
  if (H < 0) {
    // A negative height reports the error and returns the last force, leaving cH unchanged.
    RunServices().SetError(ErrorNegativeHeight);
    return cF;
  }
  cH = H;
  if (PSEnabled) {
    // The stored curve holds for the mass M0 alone; this path uses the current cM.
    SolvePressure();
  } else {
    if (ArrayLength < 2 || dH <= 0) return cF;
    // With HArr[0] 0.1 and dH 0.002, a height of 0.205 gives interval 52 and c 0.5. Heights beyond
    // the curve are clamped to the end intervals, where c leaves 0 to 1 and the line is extended.
    const int a = std::clamp(int(std::floor((cH - HArr[0]) / dH)), 0, ArrayLength - 2);
    const double c = (cH - (HArr[0] + a * dH)) / dH;
    const size_t i = size_t(a);
    cF = FArr[i] + c * (FArr[i + 1] - FArr[i]);
    cP = PArr[i] + c * (PArr[i + 1] - PArr[i]);
    cV = VArr[i] + c * (VArr[i + 1] - VArr[i]);
  }
  PrevV = cV;
  PrevP = cP;
  // Below HBumpStop the stop adds a force in proportion to the depth. cF was set afresh above, so
  // the addition does not pile up from call to call.
  if (HBumpStop > cH) cF += KBumpStop * (HBumpStop - cH);
  return cF;
}

double TAirSpringSimTable::dVdp() {
  switch (fASVolumeModel) {
    case asvmTable:
      // A forward difference, which needs cV to be the volume at the present cH and cP.
      return (Volume(cH, cP + 1e-4) - cV) / 1e-4;
    case asvmExtrapolation:
      // The slope of the linear correction that Volume applies.
      return PVolume != 0 ? fdVolume / PVolume : 0;
    default:
      return 0;
  }
}

// Both tables are checked even if the first fails, so that Messages, which may be null, receives
// every complaint. The volume table may have one column fewer than the force table, which is the
// single-pressure case of ChooseVolumeModel.
bool TAirSpringSimTable::VerifyTable(std::vector<std::string>* Messages) {
  bool ok = true;
  if (ForceTable().DataColCount() <= 2 || ForceTable().DataRowCount() <= 2) {
    ok = false;
    if (Messages) Messages->push_back(TextWithArgument(TextForceTableShape, fName));
  }
  if (VolumeTable().DataColCount() <= 1 || VolumeTable().DataRowCount() <= 2) {
    ok = false;
    if (Messages) Messages->push_back(TextWithArgument(TextVolumeTableShape, fName));
  }
  return ok;
}

}  // namespace zq::modules::pneumatics
