/*
 * Reads, applies and saves the characteristics of height-control valves and compressors, and
 * computes both elements' mass flow during a run. A model name is resolved to a file, the file is
 * read into a fresh data set, and that set's values are copied into the element's own. In a run,
 * SimulationStart sets the initial mode and sizing, ComputeFlowRate works with the present mode,
 * and SingleStepEnd decides on switches once a step is finished. TStart and mdotStart link the
 * two: a switch stores its time and the last flow there, and later flow evaluations ramp from
 * them.
 */
#include "modules/pneumatics/network/PSValves.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "results/VarValues.h"
#include "results/VariableInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::modules::pneumatics {

namespace {

// Counts from 1, so 0 is left to mean "not in the list": the first valve is named HCV1, and one
// without a system or outside its list HCV0.
template <class List, class T>
int PositionIn(const List& L, const T* Item) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].get() == Item) return int(i) + 1;
  return 0;
}

void ReportMissingFile(const std::string& Path) {
  base::ShowProgramMessage(TextWithArgument(TextFileNotFound, Path), base::mtError, {base::mbOK}, 0, false);
}

// A model name may not lead out of the folders its files are looked for in.
bool NameLeavesFolder(const std::string& Name) {
  // Both separators are refused whatever the platform, and ".." is refused anywhere in the name,
  // so a name such as "a..b" is turned down too.
  return Name.find('/') != std::string::npos || Name.find('\\') != std::string::npos ||
         Name.find("..") != std::string::npos;
}

// Reads Path into a fresh set and, only when the whole file was read, takes
// its values over: a file that fails leaves the set as it was.
template <class TSet>
bool ReadSetFile(TSet& Set, const std::string& Path) {
  // An item the file leaves out takes the fresh set's default, not the value the element held
  // before.
  TSet fresh;
  if (!fresh.ReadFile(Path)) return false;
  // The unit flag travels with the numbers, which are copied unconverted: 0.8 from a file with si
  // false stays 0.8 and means psi.
  Set.SetSI(fresh.SI());
  // Only THCValve has this member; the constexpr test keeps the line from being compiled for the
  // compressor's set.
  if constexpr (std::is_same_v<TSet, THCValve>) Set.AirSupplyPositive = fresh.AirSupplyPositive;
  for (int i = 0; i < Set.NReal() && i < fresh.NReal(); ++i) Set.SetRealValues(i, fresh.GetRealValues(i));
  for (int i = 0; i < Set.NCurves() && i < fresh.NCurves(); ++i)
    Set.GetCurve(i)->SetValueFromString(fresh.GetCurve(i)->GetValueAsString());
  Set.SetDataPath(Path);
  return true;
}

bool WriteLines(const std::string& Path, const TStringList& Lines) {
  // Only a file error becomes false; any other exception passes on to the caller.
  try {
    base::WriteModelTextFile(Path, Lines);
    return true;
  } catch (const EInOutError&) {
    return false;
  }
}

void SetCurveNodes(model::TCurveData& Curve, std::initializer_list<std::pair<double, double>> Nodes) {
  numerics::TDoubleArray x, y;
  for (const auto& [a, b] : Nodes) {
    x.push_back(a);
    y.push_back(b);
  }
  Curve.SetValueFromArrays(x, y);
}

}  // namespace

std::string FindPneumaticDataFile(const std::string& Name, const std::string& Ext, std::string* Tried) {
  const std::string first = IncludeTrailingPathDelimiter(base::DataDirectory) + "AirSpring" + PathDelim + Name + Ext;
  // Filled in before any test, so that an empty or refused name still leaves the caller a path to
  // show in its message.
  if (Tried) *Tried = first;
  if (Name.empty() || NameLeavesFolder(Name)) return std::string();
  if (FileExists(first)) return first;
  // The simulated model's folder, as for the air-spring tables: a shipped
  // model carries its valves and compressors with it.
  for (const std::string& dir : {AirSpringModelDirectory(), sim::ModelFolder, base::ActiveModelFolder}) {
    // A folder that is not set is skipped, because a path built from an empty one would point to a
    // place outside the folders meant here.
    if (dir.empty()) continue;
    const std::string p = IncludeTrailingPathDelimiter(dir) + Name + Ext;
    if (FileExists(p)) return p;
  }
  return std::string();
}

// ---------------------------------------------------------------- valve data

THCValve::THCValve(TObject* Owner) : model::TCustomDataSet(Owner) {
  SetNReal(2);
  SetNCurves(1);
}

// The curve is recognised by its type and returns early; Index is looked at only for the plain
// numbers, where 0 is the pressure and anything else the temperature.
void THCValve::InitData(int Index, model::TCustomData* Item) {
  if (auto* curve = dynamic_cast<model::TCurveData*>(Item)) {
    curve->SaveName = "flow_curve";
    curve->DisplayName = base::LocalisedStrings(2399);
    // The flow is the same on both sides of the neutral handle.
    SetCurveNodes(*curve, {{-30, 100}, {0, 0}, {30, 100}});
    return;
  }
  if (Index == 0) {
    Item->SaveName = "pressure";
    Item->DisplayName = base::LocalisedStrings(70095) + ", " + base::LocalisedStrings(fSI ? 2342 : 183403);
    Item->SetValue(0.8106);
  } else {
    Item->SaveName = "temperature";
    Item->DisplayName = base::LocalisedStrings(2274) + ", \xC2\xB0" "C";
    Item->SetValue(20);
  }
}

bool THCValve::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TCustomDataSet::ReadParameter(Key, Value, Err)) return true;
  if (Key == "si") {
    // The comparison is exact, so "True" or "1" reads as false.
    SetSI(Value == "true");
    return true;
  }
  if (Key == "supply_positive") {
    AirSupplyPositive = Value == "true";
    return true;
  }
  return false;
}

// Only the flag and the label change. The stored pressure is not converted, so whoever changes the
// unit must also supply a number that fits it.
void THCValve::SetSI(bool Value) {
  fSI = Value;
  if (NReal() > 0)
    RealDataList.GetItem(0)->DisplayName =
        base::LocalisedStrings(70095) + ", " + base::LocalisedStrings(fSI ? 2342 : 183403);
}

// The unit is turned into Pa before the atmosphere is added: 0.8106 in SI gives 810600 Pa plus
// AtmosphericPressure. The sizing in SimulationStart divides by this absolute value.
double THCValve::HCV_PRef() { return GetRealValues(0) * (fSI ? 1e6 : PsiPascal) + AtmosphericPressure; }
double THCValve::HCV_TRef() { return GetRealValues(1) + 273.15; }

// Relies on the curve's nodes running from negative to positive angles. With (-30, 80), (0, 0),
// (30, 100) and a positive supply side this gives 100 and HCV_ExhaustMax gives 80; with a negative
// supply side they change places.
double THCValve::HCV_SupplyMax() const {
  const model::TCurveData* c = FlowCurve();
  if (!c) return 0;
  return AirSupplyPositive ? c->LastY() : c->StartY();
}

double THCValve::HCV_ExhaustMax() const {
  const model::TCurveData* c = FlowCurve();
  if (!c) return 0;
  return AirSupplyPositive ? c->StartY() : c->LastY();
}

void THCValve::SaveFileLines(TStringList& Lines) {
  Lines.Add(fSI ? "si = true;" : "si = false;");
  Lines.Add(AirSupplyPositive ? "supply_positive=true;" : "supply_positive=false;");
  Save(Lines);
}

bool THCValve::SaveToFile(const std::string& Path) {
  TStringList lines;
  SaveFileLines(lines);
  // The file is replaced whole or not at all; a failed write keeps the old
  // file and the set's own path, and the caller tells the person.
  if (!WriteLines(Path, lines)) return false;
  SetDataPath(Path);
  return true;
}

bool THCValve::ReadFile(const std::string& Path) { return ReadFromFile(Path); }

// ---------------------------------------------------------------- compressor data

TCompressorData::TCompressorData(TObject* Owner) : model::TCustomDataSet(Owner) { SetNCurves(1); }

void TCompressorData::InitData(int, model::TCustomData* Item) {
  Item->SaveName = "compressor_curve";
  Item->DisplayName = base::LocalisedStrings(2447);
  if (auto* curve = dynamic_cast<model::TCurveData*>(Item)) SetCurveNodes(*curve, {{0, 120}, {0.5, 80}});
}

bool TCompressorData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TCustomDataSet::ReadParameter(Key, Value, Err)) return true;
  if (Key == "si") {
    SetSI(Value == "true");
    return true;
  }
  return false;
}

void TCompressorData::SaveFileLines(TStringList& Lines) {
  Lines.Add(fSI ? "  si = true;" : "  si = false;");
  Save(Lines);
}

bool TCompressorData::SaveToFile(const std::string& Path) {
  TStringList lines;
  SaveFileLines(lines);
  // The file is replaced whole or not at all; a failed write keeps the old
  // file and the set's own path, and the caller tells the person.
  if (!WriteLines(Path, lines)) return false;
  SetDataPath(Path);
  return true;
}

bool TCompressorData::ReadFile(const std::string& Path) { return ReadFromFile(Path); }

// ---------------------------------------------------------------- valve

TPSHCV::TPSHCV(TPneumaticSystem* Owner) : TPSOrifice(Owner), HCValveData(std::make_unique<THCValve>()) {
  fPSOrificeModel = pomRounded;
  // The nozzle takes no entered parameters of its own here; SimulationStart derives its area and
  // diameter from the valve's data set.
  SetNParams(0);
  SaveIdent = "hcv_data";
}

// Defined here because the header only forward-declares TVariableInfo, and the unique_ptr member
// needs the complete class to delete it.
TPSHCV::~TPSHCV() = default;

std::string TPSHCV::GetName() const {
  std::string s = "HCV" + std::to_string(fPS ? PositionIn(fPS->HCVList, this) : 0);
  if (!fHCVModelName.empty()) s += " (" + fHCVModelName + ")";
  return s;
}

void TPSHCV::SetHCVModelName(const std::string& Value) {
  // An empty name on a valve without a model ends here without a message. An empty name on a valve
  // that has one finds no file, is reported and leaves the old model in place, so this method
  // cannot clear the name.
  if (LowerCase(Trim(Value)) == LowerCase(fHCVModelName)) return;
  std::string tried;
  const std::string path = FindPneumaticDataFile(Value, ".hcv", &tried);
  if (path.empty() || !ReadSetFile(*HCValveData, path)) {
    ReportMissingFile(path.empty() ? tried : path);
    return;
  }
  // Set last, so that the name changes only together with data that was really read.
  fHCVModelName = Trim(Value);
}

void TPSHCV::RefreshFromFile() {
  if (FindPneumaticDataFile(fHCVModelName, ".hcv").empty()) return;
  const std::string name = fHCVModelName;
  // Cleared first, since SetHCVModelName returns at once when the name is unchanged and the file
  // would not be read again.
  fHCVModelName.clear();
  SetHCVModelName(name);
  // A file that went bad meanwhile keeps the name with the data read last.
  if (fHCVModelName.empty()) fHCVModelName = name;
}

void TPSHCV::SetHandleVariable(std::unique_ptr<results::TVariableInfo> Value) { fHandleVariable = std::move(Value); }

int TPSHCV::ValveMode() const {
  if (StateIndentifier) return int(std::lround(StateIndentifier->Value()));
  return fValveMode;
}

// With a bound identifier the value is also written into the model, where ValveMode reads it back;
// the stored copy serves when no identifier is bound.
void TPSHCV::SetValveMode(int Value) {
  if (StateIndentifier) StateIndentifier->SetValue(Value);
  fValveMode = Value;
}

void TPSHCV::SaveExtraData(std::vector<std::string>& Lines) {
  Lines.push_back("  hcv_model=\"" + fHCVModelName + "\";");
  // The mode goes before the identifier. Read back in that order into a new valve, it sets only
  // the stored mode, as no identifier is bound yet whose value it could overwrite.
  Lines.push_back("  hcv_state=" + std::to_string(ValveMode()) + ";");
  std::string ident;
  if (StateIndentifier) {
    auto* m = model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
    // Without a model to ask for the full name, the identifier's own name is written.
    ident = m ? m->GetElementFullName(StateIndentifier, false) : StateIndentifier->Name();
  }
  Lines.push_back("  hcv_state_ident=" + ident + ";");
  if (fHandleVariable) {
    TStringList lines;
    fHandleVariable->Save(lines);
    for (int i = 0; i < lines.Count(); ++i) Lines.push_back(lines[i]);
  }
}

// The result tells only whether the key belongs to the valve. A known key with a bad number
// returns true and reports the failure through Err, leaving the mode as it was.
bool TPSHCV::ReadExtraParameter(const std::string& Key, const std::string& Value, int& Err) {
  if (Key == "hcv_model") {
    SetHCVModelName(base::UnquoteValue(Value));
  } else if (Key == "hcv_state") {
    int32_t e = 0;
    const int32_t n = base::ReadIntegerValue(Value, e);
    if (e)
      Err = 1;
    else
      SetValveMode(n);
  } else if (Key == "hcv_state_ident") {
    auto* m = model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
    const std::string name = Trim(base::UnquoteValue(Value));
    // A name that is not found, or that belongs to another kind of element, gives null without an
    // error; the valve then follows its stored mode.
    StateIndentifier = m && !name.empty()
                           ? dynamic_cast<model::TIdentifier*>(m->GetElementByFullName(numerics::etIdentifier, name))
                           : nullptr;
  } else {
    return false;
  }
  return true;
}

double TPSHCV::Time() const { return fPS ? fPS->Times().Time : 0; }

double TPSHCV::CurrentAngle() const {
  if (!fHandleVariable) return 0;
  results::Coordin v, p;
  return results::SafeGetVarValue(fHandleVariable.get(), v, p);
}

// Judges the angle last stored in fAngle and does not read the handle itself, so callers must have
// refreshed it. With a positive supply side, -20 means exhaust and 20 supply; exactly 0 counts as
// not exhaust.
bool TPSHCV::ExhaustConnection() const {
  const bool positive = HCValveData->AirSupplyPositive;
  return (positive && fAngle < 0) || (!positive && fAngle > 0);
}

// Unlike K in ComputeFlowRate, this includes neither the conversion to kg/s nor the opening ramp.
// It is 0 until SimulationStart has set KRef.
double TPSHCV::CurrentK() const {
  model::TCurveData* c = HCValveData->FlowCurve();
  return KRef * (c ? c->Value(CurrentAngle()) : 0);
}

TPSCustomNode* TPSHCV::GetNode(int i) const {
  if (i != 1 || !fPS) return TPSConnection::GetNode(i);
  const double t = Time();
  // Before the run has advanced, and outside the initial computation, callers see the node that is
  // really connected to end 1.
  if (!(t > 0) && !RunServices().InInitialComputation()) return TPSConnection::GetNode(1);
  const double tau = Manager().ValveTimeConstant();
  if (fValveMode == 1) {
    // The angle is refreshed before the side is judged; this is why fAngle is mutable in a const
    // method.
    fAngle = CurrentAngle();
    // Holds only while a ramp is still running after a switch later than tau. With tau 0.1 and a
    // switch at 2, time 2.05 still gives the exhaust and time 2.2 the connected node.
    if (ExhaustConnection()) return fPS->Exhaust.get();
  } else if (TStart > tau && tau > t - TStart && WasExhaustConnection) {
    // Closing from the exhaust side: the flow fades out towards the exhaust.
    return fPS->Exhaust.get();
  }
  return TPSConnection::GetNode(1);
}

void TPSHCV::SimulationStart() {
  Switches.clear();
  const int mode = ValveMode();
  AutomaticControl = mode == 2;
  if (AutomaticControl) {
    // An automatic run starts closed, whatever the angle. A handle already beyond the threshold
    // starts in a waiting state with its window counted from time 0, so it opens at the first step
    // end after WindowWidth.
    fValveMode = 0;
    TWindowBegin = 0;
    // Must precede the choice of state, because ExhaustConnection reads fAngle.
    fAngle = CurrentAngle();
    AHCVState = std::fabs(fAngle) > ThresholdAngleStart ? (ExhaustConnection() ? ahcvsToExhaust : ahcvsToSupply)
                                                        : ahcvsLocked;
  } else {
    fValveMode = mode;
  }
  const double Tref = HCValveData->HCV_TRef(), pref = HCValveData->HCV_PRef();
  // Converts litres per minute at the reference temperature to kg/s. For 20 degC it is 0.352977 /
  // 293.15 / 60 = 2.0068e-5, the same as NormalLitresPerMinute.
  MassFlowRateRefFactor = LitreDensityAt1K / Tref / 60;
  Cd = 1;
  C = 1;
  b = 0.528;
  // The area that passes 1 kg/s of choked flow at the reference pressure and temperature, from
  // mdot = A * p * 0.484 * sqrt(2 / (R * T)).
  double A = 1 / pref / ChokedFlowFunction * std::sqrt(Tref * GasConstant / 2);
  // Taken before A is scaled below, so KRef stays per kg/s and can be multiplied by the curve's
  // flow at any angle.
  KRef = A * Cd * std::sqrt(TwoByRT0);
  // Now the area for the full supply flow. With the default data, 100 l/min is about 0.002 kg/s.
  A = A * HCValveData->HCV_SupplyMax() * MassFlowRateRefFactor;
  K = A;
  // The diameter of a circle of area A. A curve whose supply end is 0 gives A = 0, and the tests
  // here and in the next line then avoid a division by zero.
  const double D = A > 0 ? 2 * std::sqrt(A / std::numbers::pi) : 0;
  RStar = D * K > 0 ? A * LaminarConstant / (D * K * AtmosphericPressure) : 0;
  TStart = 0.5;
  mdotStart = 0;
  // The nozzle's own start, from the sizing's area.
  fPSOrificeModel = pomRounded;
  Area = A;
  Diameter = D;
  DeriveCoefficients();
  WasExhaustConnection = false;
}

// An open valve scales K by the curve and the ramp and leaves the flow to the nozzle's law; a
// closed one ignores the pressures and only fades out the flow it had when it was switched.
double TPSHCV::ComputeFlowRate() {
  fAngle = CurrentAngle();
  const double tau = Manager().ValveTimeConstant();
  double a = 1;
  // With tau at 0 the ramp would have no width, so a stays 1 and a switch takes full effect at
  // once.
  if (tau > 0) a = std::clamp(numerics::CubicStep(Time(), TStart, 0, TStart + tau, 1), 0.0, 1.0);
  if (fValveMode != 0) {
    model::TCurveData* c = HCValveData->FlowCurve();
    // At the default curve's 30 degrees the flow is 100 l/min, so K is KRef * 100 *
    // MassFlowRateRefFactor, and half of that when a is 0.5.
    K = KRef * (c ? c->Value(fAngle) : 0) * MassFlowRateRefFactor * a;
    return TPSOrifice::ComputeFlowRate();
  }
  // A flow of 0.004 kg/s at the switch is 0.002 when a is 0.5 and 0 once the ramp has ended.
  mdot = mdotStart * (1 - a);
  return mdot;
}

double TPSHCV::PressureDrop() const {
  if (fValveMode != 1) return 0;
  // During a run this call also refreshes fAngle in mode 1, so it has to come before
  // ExhaustConnection below.
  TPSCustomNode* n1 = GetNode(1);
  TPSCustomNode* n2 = GetNode(2);
  if (!n1 || !n2) return 0;
  if (ExhaustConnection()) return n1->GetPressure() - n2->GetPressure();
  return n2->GetPressure() - AtmosphericPressure;
}

// The automatic control sets AHCVState before calling this, because the entry added to Switches
// records the state after the switch.
void TPSHCV::SwitchValveMode(int Mode) {
  fValveMode = Mode;
  RunServices().RestartIntegration();
  TStart = Time();
  // mdot still holds the last flow of the old mode, which is the value a closing valve fades from.
  mdotStart = mdot;
  WasExhaustConnection = ExhaustConnection();
  Switches.push_back({TStart, Mode, int(AHCVState)});
}

// Automatic control with two thresholds. With the default values, an angle of 20 first seen at
// time 10 starts the wait, and the valve opens at the first step end after 15. It then stays open
// at an angle of 10 and closes only below 3, so small movements around one threshold do not make
// it switch back and forth.
void TPSHCV::SingleStepEnd() {
  TPSConnection::SingleStepEnd();
  const double t = Time();
  if (AutomaticControl) {
    const double angle = std::fabs(fAngle);
    switch (AHCVState) {
      case ahcvsLocked:
        if (angle > ThresholdAngleStart) {
          TWindowBegin = t;
          AHCVState = ExhaustConnection() ? ahcvsToExhaust : ahcvsToSupply;
        }
        break;
      case ahcvsSupply:
      case ahcvsExhaust:
        if (angle < ThresholdAngleEnd) {
          AHCVState = ahcvsLocked;
          SwitchValveMode(0);
        }
        break;
      case ahcvsToSupply:
      case ahcvsToExhaust:
        if (angle < ThresholdAngleStart) {
          // No switch is needed, since the valve has not opened while waiting; the next excursion
          // starts a new window.
          AHCVState = ahcvsLocked;
        } else if (t - TWindowBegin > WindowWidth) {
          // The side is judged again, as the handle may have crossed to the other side during the
          // wait.
          AHCVState = ExhaustConnection() ? ahcvsExhaust : ahcvsSupply;
          SwitchValveMode(1);
        }
        break;
    }
    return;
  }
  if (StateIndentifier) {
    const int mode = int(std::lround(StateIndentifier->Value()));
    // Switching only on a change keeps the integration from being restarted and the ramp from
    // beginning anew at each step.
    if (mode != fValveMode) SwitchValveMode(mode);
  }
}

void TPSHCV::SimulationEnd() {
  // The run used fValveMode for its momentary 0 or 1; putting 2 back lets the next start and a
  // saved record find automatic control again.
  if (AutomaticControl) fValveMode = 2;
}

bool TPSHCV::Verify(std::vector<std::string>& Messages) {
  bool ok = TPSConnection::Verify(Messages);
  if (fHCVModelName.empty()) {
    Messages.push_back(TextWithArgument(TextValveWithoutModel, FullName(true)));
    ok = false;
  }
  if (!fHandleVariable) {
    Messages.push_back(TextWithArgument(TextValveWithoutHandle, FullName(true)));
    ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------- compressor

TPSCompressor::TPSCompressor(TPneumaticSystem* Owner)
    : TPSConnection(Owner), CompressorData(std::make_unique<TCompressorData>()) {
  SaveIdent = "compressor_data";
  ShouldDoubleNodes = false;
}

TPSCompressor::~TPSCompressor() = default;

std::string TPSCompressor::GetName() const {
  std::string s = "Compressor" + std::to_string(fPS ? PositionIn(fPS->CompressorList, this) : 0);
  if (!fCompressorModelName.empty()) s += " (" + fCompressorModelName + ")";
  return s;
}

// Follows the valve's rules: the name changes only after the file was read, and a failure is
// reported and leaves name and data alone.
void TPSCompressor::SetCompressorModelName(const std::string& Value) {
  if (LowerCase(Trim(Value)) == LowerCase(fCompressorModelName)) return;
  std::string tried;
  const std::string path = FindPneumaticDataFile(Value, ".cmpr", &tried);
  if (path.empty() || !ReadSetFile(*CompressorData, path)) {
    ReportMissingFile(path.empty() ? tried : path);
    return;
  }
  fCompressorModelName = Trim(Value);
}

void TPSCompressor::RefreshFromFile() {
  if (FindPneumaticDataFile(fCompressorModelName, ".cmpr").empty()) return;
  const std::string name = fCompressorModelName;
  // As for the valve, the cleared name makes the setter read the file again; the name is put back
  // below if that read fails.
  fCompressorModelName.clear();
  SetCompressorModelName(name);
  if (fCompressorModelName.empty()) fCompressorModelName = name;
}

void TPSCompressor::SaveExtraData(std::vector<std::string>& Lines) {
  Lines.push_back("  compressor_model=\"" + fCompressorModelName + "\";");
  Lines.push_back("  compressor_pmin=" + FloatToStr(PMin) + ";");
  Lines.push_back("  compressor_pmax=" + FloatToStr(PMax) + ";");
}

bool TPSCompressor::ReadExtraParameter(const std::string& Key, const std::string& Value, int& Err) {
  if (Key == "compressor_model") {
    SetCompressorModelName(base::UnquoteValue(Value));
  } else if (Key == "compressor_pmin" || Key == "compressor_pmax") {
    int32_t e = 0;
    const double v = base::ReadRealValue(Value, e);
    // A number that cannot be read leaves the limit as it was and is reported through Err, while
    // the key still counts as handled.
    if (e)
      Err = 1;
    else
      (Key == "compressor_pmin" ? PMin : PMax) = v;
  } else {
    return false;
  }
  return true;
}

// Starts switched off with no flow to fade; the first step end at or below PMin turns it on.
void TPSCompressor::SimulationStart() {
  CompressorMode = 0;
  TStart = 0;
  mdotStart = 0;
  Switches.clear();
}

// Between the two limits the mode stays as it is. With 0.6 and 0.8 the compressor starts at 600000
// Pa gauge or less and runs until the pressure exceeds 800000 Pa.
void TPSCompressor::SingleStepEnd() {
  TPSConnection::SingleStepEnd();
  TPSCustomNode* n = GetNode(1);
  if (!n) return;
  const double g = n->GetPressure() - AtmosphericPressure;
  const double t = fPS ? fPS->Times().Time : 0;
  if (CompressorMode == 0) {
    if (PMin * 1e6 >= g) {
      TStart = t;
      CompressorMode = 1;
      Switches.emplace_back(t, 1);
    }
  } else if (g > PMax * 1e6) {
    TStart = t;
    // Kept so that the flow fades out from its last value; switching on needs no such value, since
    // its ramp rises from 0.
    mdotStart = mdot;
    CompressorMode = 0;
    Switches.emplace_back(t, 0);
  }
}

double TPSCompressor::ComputeFlowRate() {
  const double t = fPS ? fPS->Times().Time : 0;
  const double tau = Manager().ValveTimeConstant();
  const double a = std::clamp(numerics::CubicStep(t, TStart, 0, TStart + tau, 1), 0.0, 1.0);
  if (CompressorMode == 1) {
    TPSCustomNode* n = GetNode(1);
    const double g = n ? n->GetPressure() - AtmosphericPressure : 0;
    model::TCurveData* c = CompressorData->CompressorCurve();
    // The curve is entered in its file's own unit: 600000 Pa is looked up as 0.6 in SI and as
    // about 87 in psi.
    const double Q = c ? c->Value(CompressorData->SI() ? g / 1e6 : g / PsiPascal) : 0;
    // Negative because the compressor feeds end 1. A capacity of 80 l/min gives -80 * 2.0068e-5,
    // about -0.0016 kg/s, at the end of the ramp.
    mdot = -Q * NormalLitresPerMinute * a;
  } else {
    mdot = mdotStart * (1 - a);
  }
  return mdot;
}

double TPSCompressor::PressureDrop() const {
  TPSCustomNode* n = GetNode(1);
  return n ? n->GetPressure() - AtmosphericPressure : 0;
}

bool TPSCompressor::Verify(std::vector<std::string>& Messages) {
  bool ok = TPSConnection::Verify(Messages);
  if (fCompressorModelName.empty()) {
    Messages.push_back(TextWithArgument(TextCompressorWithoutModel, FullName(true)));
    ok = false;
  }
  return ok;
}

}  // namespace zq::modules::pneumatics
