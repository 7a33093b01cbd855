#include "modules/pneumatics/airspring/AirSpringTable.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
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
constexpr int ErrorNegativeHeight = 582;
constexpr int ErrorNoPressureBracket = 583;

void ShowError(int Text, const std::string& Argument) {
  base::ShowProgramMessage(TextWithArgument(Text, Argument), base::mtError, {base::mbOK}, 0, false);
}

}  // namespace

TAirSpringSimTable::TAirSpringSimTable(TObject* Owner) : model::TCustomDataSet(Owner) {
  SetNTableData(2);
  ClearTables(1);
  ForceTable().PlotFactor = 0.001;
  VolumeTable().PlotFactor = 1000;
}

void TAirSpringSimTable::InitData(int Index, model::TCustomData* Item) {
  auto* t = dynamic_cast<model::TTableData*>(Item);
  if (!t) return;
  t->SaveName = Index == 0 ? "f_vs_p" : "v_vs_p";
  t->DisplayName = base::LocalisedStrings(Index == 0 ? 475 : 2253);
  t->ZeroCellName = "H \\ P";
  t->RowName = base::LocalisedStrings(2252);
  t->ColName = base::LocalisedStrings(70095);
}

bool TAirSpringSimTable::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const std::string key = LowerCase(Trim(Key));
  const std::string value = Trim(Value);
  if (key == "si") {
    SI = value == "true";
    return true;
  }
  if (key == "dv") {
    fdVolume = StrToFloatDef(value, fdVolume);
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

void TAirSpringSimTable::ChooseVolumeModel() {
  if (VolumeDataCount() == 1) {
    fASVolumeModel = fdVolume > 0 ? asvmExtrapolation : asvmSingleP;
    PVolume = VolumeTable().Table[0][1];
  } else {
    fASVolumeModel = asvmTable;
  }
}

void TAirSpringSimTable::Save(TStringList& Lines) {
  Lines.Add(std::string("si = ") + (SI ? "true" : "false") + ";");
  Lines.Add("dv = " + FloatToStr(fdVolume) + ";");
  Lines.Add(std::string("pressure = ") + (PressureType == ptAbsolute ? "absolute" : "gauge") + ";");
  model::TCustomDataSet::Save(Lines);
}

int TAirSpringSimTable::VolumeDataCount() const { return std::max(0, VolumeTable().DataColCount() - 1); }
double TAirSpringSimTable::PMin() { return ForceTable().MinColValue(); }
double TAirSpringSimTable::PMax() { return ForceTable().MaxColValue(); }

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
  if (!ReadFromFile(path)) {
    ClearTables(1);
    fTableFileName.clear();
    ShowError(TextReadError, path);
    return;
  }
  P0 = FindP0();
  HBumpStop = ForceTable().MinRowValue() * (SI ? 1 : Inch);
}

double TAirSpringSimTable::FindP0() {
  double p = 0;
  if (!ForceTable().GetColValue(Force0 * 1000, Height0 * (SI ? 1 : MetresToInches), p, false)) return 0;
  return p;
}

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
  if (fASVolumeModel == asvmExtrapolation && PVolume != 0) v -= fdVolume * (PVolume - p) / PVolume;
  return v;
}

void TAirSpringSimTable::SolvePressure() {
  const bool gauge = PressureType == ptGauge;
  if (fASVolumeModel == asvmSingleP) {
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
    double step = (t.MaxColValue() - t.MinColValue()) / 500;
    if (step <= 0) step = 200;
    // The bracket never reaches absolute zero, where the gas law has no volume.
    const double floor = gauge ? -PAtm : 0;
    auto below = [&](double p) {
      const double q = p - step;
      return q > floor ? q : (p + floor) / 2;
    };
    double lo, hi;
    int steps = 0;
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
    while (hi - lo > 0.001) {
      cP = (lo + hi) / 2;
      if (g(cP) > 0) lo = cP;
      else hi = cP;
    }
    cP = (lo + hi) / 2;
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
  M0 = V0 * p0Abs / T / airspring_units::GasConstant;
  pvConst = p0Abs * std::pow(V0 / M0, n);
  cP = P0;
  cV = V0;
  cM = M0;
  const double hMin = ForceTable().MinRowValue(), hMax = ForceTable().MaxRowValue();
  dH = (hMax - hMin) / 500;
  const double pMin = PMin(), pMax = PMax(), pSpan = pMax - pMin;
  FArr.clear();
  PArr.clear();
  VArr.clear();
  HArr.clear();
  for (int i = 0; i < 501; ++i) {
    cH = hMin + i * dH;
    SolvePressure();
    if (cP < pMin - 0.1 * pSpan) break;
    if (cP < pMax + 0.1 * pSpan) {
      FArr.push_back(cF);
      PArr.push_back(cP);
      VArr.push_back(cV);
      HArr.push_back(cH);
    }
  }
  ArrayLength = int(HArr.size());
  cP = P0;
  cH = Height0;
  // The look-up interpolates between two neighbouring points at least.
  return ArrayLength >= 2 && dH > 0;
}

double TAirSpringSimTable::ForceValue(double H) {
  PrevH = cH;
  if (H < 0) {
    RunServices().SetError(ErrorNegativeHeight);
    return cF;
  }
  cH = H;
  if (PSEnabled) {
    SolvePressure();
  } else {
    if (ArrayLength < 2 || dH <= 0) return cF;
    const int a = std::clamp(int(std::floor((cH - HArr[0]) / dH)), 0, ArrayLength - 2);
    const double c = (cH - (HArr[0] + a * dH)) / dH;
    const size_t i = size_t(a);
    cF = FArr[i] + c * (FArr[i + 1] - FArr[i]);
    cP = PArr[i] + c * (PArr[i + 1] - PArr[i]);
    cV = VArr[i] + c * (VArr[i + 1] - VArr[i]);
  }
  PrevV = cV;
  PrevP = cP;
  if (HBumpStop > cH) cF += KBumpStop * (HBumpStop - cH);
  return cF;
}

double TAirSpringSimTable::dVdp() {
  switch (fASVolumeModel) {
    case asvmTable:
      return (Volume(cH, cP + 1e-4) - cV) / 1e-4;
    case asvmExtrapolation:
      return PVolume != 0 ? fdVolume / PVolume : 0;
    default:
      return 0;
  }
}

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
