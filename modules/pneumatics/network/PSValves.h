#pragma once
// Height-control valves and compressors of a pneumatic system, and their
// data files.
//
// A height-control valve (TPSHCV) is a nozzle between a supply node (end 1)
// and a controlled node (end 2) whose flow coefficient follows a flow curve
// of a handle angle, the value of a plotted variable. While the handle
// points to the exhaust side the system's exhaust stands in for end 1, so
// the controlled volume vents. Its modes: 0 closed, 1 open, 2 automatic
// (the run opens and closes it by the handle angle after a waiting window).
// Every switch happens at a step end, restarts the integration of the first
// tree and is smoothed over the manager's valve time constant tau.
//
// A compressor (TPSCompressor) feeds end 1: it switches on when the end's
// gauge pressure is at or below PMin and off when it is above PMax, and
// while running delivers the flow of its capacity curve at that pressure.
//
// Their characteristics are read from files named after the model:
//   <working data folder>/AirSpring/<name>.hcv    (THCValve)
//   <working data folder>/AirSpring/<name>.cmpr   (TCompressorData)
// and, when not there, from the simulated model's folder.
//
// ".hcv":                          ".cmpr":
//   si = true;                       si = true;      (two leading blanks)
//   supply_positive=true;            compressor_curve={...};
//   pressure=0.8106;                (two leading blanks on the items)
//   temperature=20;
//   flow_curve={...};
// Flows are normal litres per minute; the valve's reference pressure is
// gauge, MPa (SI) or psi, its temperature degC; the compressor's curve
// argument is the gauge pressure of end 1 in MPa (SI) or psi.

#include <memory>
#include <string>
#include <vector>

#include "model/data/DataSets.h"
#include "modules/pneumatics/network/PSElements.h"

namespace zq::model {
class TIdentifier;
}
namespace zq::results {
class TVariableInfo;
}

namespace zq::modules::pneumatics {

inline constexpr double PsiPascal = 6897.2285944571895;  // Pa per psi
// Normal litres per minute to kg/s: rho0 * 0.001 / 60.
inline constexpr double NormalLitresPerMinute = 2.0068079314710705e-5;
// p0 / R / 1000: the density of air at p0 and 1 K per litre.
inline constexpr double LitreDensityAt1K = 0.35297744706644657;
// The choked flow function of kappa = 1.4, as the valve's sizing takes it.
inline constexpr double ChokedFlowFunction = 0.484;

// The file of a valve or compressor model Name with extension Ext (".hcv",
// ".cmpr"): the data folder's "AirSpring" folder first, then the folder of
// the simulated model. Empty when neither holds it, or when Name holds a
// path separator or ".." (a name never reaches outside those folders).
// Tried is the first place looked at (for the message).
std::string FindPneumaticDataFile(const std::string& Name, const std::string& Ext, std::string* Tried = nullptr);

class THCValve : public model::TCustomDataSet {
  ZQ_RW_CLASS(THCValve, model::TCustomDataSet)
 public:
  // SI, supply positive; the curve (-30, 100), (0, 0), (30, 100), reference
  // 0.8106 MPa gauge and 20 degC.
  explicit THCValve(TObject* Owner = nullptr);
  void InitData(int Index, model::TCustomData* Item) override;
  // The set's items, then "si" and "supply_positive" (true when "true").
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  bool SI() const { return fSI; }
  // Renames the pressure item by the unit.
  void SetSI(bool Value);
  model::TCurveData* FlowCurve() const { return GetCurve(0); }
  // Absolute reference pressure, Pa.
  double HCV_PRef();
  // Reference temperature, K.
  double HCV_TRef();
  // The curve's end on the supply side, and the other end.
  double HCV_SupplyMax() const;
  double HCV_ExhaustMax() const;
  // The file's lines.
  void SaveFileLines(TStringList& Lines);
  // Writes the file (CR LF lines).
  bool SaveToFile(const std::string& Path) override;
  // The file's text, read into this set.
  bool ReadFile(const std::string& Path);

  bool AirSupplyPositive = true;

 private:
  bool fSI = true;
};

class TCompressorData : public model::TCustomDataSet {
  ZQ_RW_CLASS(TCompressorData, model::TCustomDataSet)
 public:
  // SI; the curve (0, 120), (0.5, 80).
  explicit TCompressorData(TObject* Owner = nullptr);
  void InitData(int Index, model::TCustomData* Item) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  bool SI() const { return fSI; }
  void SetSI(bool Value) { fSI = Value; }
  model::TCurveData* CompressorCurve() const { return GetCurve(0); }
  void SaveFileLines(TStringList& Lines);
  bool SaveToFile(const std::string& Path) override;
  bool ReadFile(const std::string& Path);

 private:
  bool fSI = true;
};

enum TAHCVState : int { ahcvsLocked = 0, ahcvsSupply = 1, ahcvsExhaust = 2, ahcvsToSupply = 3, ahcvsToExhaust = 4 };

class TPSHCV : public TPSOrifice {
 public:
  explicit TPSHCV(TPneumaticSystem* Owner);
  ~TPSHCV() override;

  // "HCV<k>", and " (<model>)" with a model name.
  std::string GetName() const override;
  std::string ModelTypeName() const override { return SaveIdent; }
  std::string DataText() const override { return std::string(); }

  // ---- model and data
  const std::string& HCVModelName() const { return fHCVModelName; }
  // Reads the model's file when the trimmed, lower-cased name differs from
  // the present one; a missing or unreadable file is reported (40021) and
  // data and name stay.
  void SetHCVModelName(const std::string& Value);
  // Reads the present model's file anew (when it exists).
  void RefreshFromFile();
  results::TVariableInfo* HandleVariable() const { return fHandleVariable.get(); }
  // Takes Value (frees the previous variable).
  void SetHandleVariable(std::unique_ptr<results::TVariableInfo> Value);
  // The bound identifier's value rounded, else the stored mode.
  int ValveMode() const;
  // Writes the bound identifier (when there is one) and the stored mode.
  void SetValveMode(int Value);
  model::TIdentifier* StateIdentifier() const { return StateIndentifier; }
  void SetStateIdentifier(model::TIdentifier* Value) { StateIndentifier = Value; }

  // ---- record extras
  void SaveExtraData(std::vector<std::string>& Lines) override;
  bool ReadExtraParameter(const std::string& Key, const std::string& Value, int& Err) override;

  // ---- run
  TPSCustomNode* GetNode(int i) const override;
  void SimulationStart() override;
  void SingleStepEnd() override;
  void SimulationEnd() override;
  double ComputeFlowRate() override;
  double PressureDrop() const override;
  double Velocity() override { return 0; }
  double GetData(int) override { return 0; }
  // 2282/2283, then 2458 (no model) and 2459 (no handle variable).
  bool Verify(std::vector<std::string>& Messages) override;
  // The handle variable's present value; 0 without one.
  double CurrentAngle() const;
  bool ExhaustConnection() const;
  double CurrentK() const;
  // The switch of a step end: the mode, the restart of the first tree, and
  // the ramp's start.
  void SwitchValveMode(int Mode);

  double KRef = 0;
  std::unique_ptr<THCValve> HCValveData;
  double MassFlowRateRefFactor = 0;
  double TStart = 0.5, mdotStart = 0, TWindowBegin = 0;
  mutable double fAngle = 0;
  int fValveMode = 0;
  bool WasExhaustConnection = false;
  double WindowWidth = 5, ThresholdAngleStart = 15, ThresholdAngleEnd = 3;
  model::TIdentifier* StateIndentifier = nullptr;
  bool AutomaticControl = false;
  TAHCVState AHCVState = ahcvsLocked;
  // The switches of the present run: time, new mode, state after it.
  struct TSwitch {
    double Time;
    int Mode;
    int State;
  };
  std::vector<TSwitch> Switches;

 private:
  double Time() const;
  std::string fHCVModelName;
  std::unique_ptr<results::TVariableInfo> fHandleVariable;
};

class TPSCompressor : public TPSConnection {
 public:
  explicit TPSCompressor(TPneumaticSystem* Owner);
  ~TPSCompressor() override;

  // "Compressor<k>", and " (<model>)" with a model name.
  std::string GetName() const override;
  std::string ModelTypeName() const override { return SaveIdent; }
  std::string DataText() const override { return std::string(); }

  const std::string& CompressorModelName() const { return fCompressorModelName; }
  void SetCompressorModelName(const std::string& Value);
  void RefreshFromFile();

  void SaveExtraData(std::vector<std::string>& Lines) override;
  bool ReadExtraParameter(const std::string& Key, const std::string& Value, int& Err) override;

  void SimulationStart() override;
  void SingleStepEnd() override;
  double ComputeFlowRate() override;
  // The gauge pressure of end 1; 0 without it.
  double PressureDrop() const override;
  // 2282, then 2457 (no model).
  bool Verify(std::vector<std::string>& Messages) override;

  std::unique_ptr<TCompressorData> CompressorData;
  double TStart = 0, mdotStart = 0;
  double PMin = 0.6, PMax = 0.8;  // MPa gauge
  int CompressorMode = 0;
  // The switches of the present run: time and new mode.
  std::vector<std::pair<double, int>> Switches;

 private:
  std::string fCompressorModelName;
};

}  // namespace zq::modules::pneumatics
