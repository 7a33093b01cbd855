#pragma once
// The characteristic tables of a table-model air spring: the force table and
// the volume table, both over height (rows) and pressure (columns), read from
// and written to ".ast" files (the data-set text, led by "si", "dv" and
// "pressure"). From the nominal state (Height0, Force0) the table finds the
// start pressure, volume and air mass, pre-tabulates force, pressure and
// volume at constant air mass over the table's heights (p (V/m)^n constant),
// and answers the force at the spring's current height from those arrays,
// or, when the spring's chamber is computed in a pneumatic system, by solving
// the pressure for the chamber's air mass. Below HBumpStop the bump stop adds
// KBumpStop (HBumpStop - h).
//
// Units: SI (m, Pa, N, m^3) or imperial (in, psi, lbf, in^3); ConvertUnits
// switches. Pressures are gauge or absolute by PressureType.

#include <string>
#include <vector>

#include "model/data/DataSets.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "numerics/DyxOArr.h"

namespace zq::modules::pneumatics {

enum TASVolumeModel : int { asvmTable = 0, asvmExtrapolation = 1, asvmSingleP = 2 };

namespace airspring_units {
constexpr double Inch = 0.0254;                      // m
constexpr double PoundForce = 4.449816;              // N
constexpr double Psi = 4.449816 / 0.00064516;        // Pa
constexpr double CubicInch = 1.6387064e-5;           // m^3
constexpr double MetresToInches = 39.37007874015748;
constexpr double PAtm = 101325;                      // Pa
constexpr double GasConstant = 287.058;              // J/(kg K)
}  // namespace airspring_units


class TAirSpringSimTable : public model::TCustomDataSet {
  ZQ_RW_CLASS(TAirSpringSimTable, model::TCustomDataSet)
 public:
  explicit TAirSpringSimTable(TObject* Owner = nullptr);

  void InitData(int Index, model::TCustomData* Item) override;
  // The two tables are taken whole or not at all: each number finite, as
  // many as the size the table states, the heights (first column) and the
  // pressures (first row) rising. A table or a "dv" that is refused sets
  // LoadProblem with the file, line and key.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void OnStartRead(base::TReadUtil& Reader) override;
  // The base read; false as well when a table was refused or is missing
  // (LoadProblem says where).
  bool ReadFromFile(const std::string& DirPath) override;
  // "si", "dv" and "pressure", then the two tables.
  void Save(TStringList& Lines) override;

  // Loads the file when the name differs from the present one: message 19
  // when no file is found; a file that does not read, holds a damaged table
  // or lacks one of the two tables is refused with LoadProblem (its file and
  // line) shown; the tables and the name are cleared then. P0 and HBumpStop
  // follow the loaded tables.
  void SetTableFileName(const std::string& Value);
  // Why the last file given was refused ("<file>, line <n>, key <key>: ..."),
  // empty when it was read.
  const std::string& LoadProblem() const { return fLoadProblem; }
  // Both tables were read whole since the last SetTableFileName.
  bool TablesRead() const { return fForceRead && fVolumeRead; }
  const std::string& TableFileName() const { return fTableFileName; }
  bool DataPresented() const { return !fTableFileName.empty(); }

  void ConvertUnits();
  // After the volume table was read: one pressure column gives
  // asvmExtrapolation when dVolume > 0, else asvmSingleP (PVolume = that
  // column's pressure); more columns give asvmTable.
  void ChooseVolumeModel();
  // The nominal state and the pre-tabulation; false when the nominal force
  // is not reached on the row of the nominal height, or fewer than two
  // points could be tabulated.
  bool SetStartData();
  // The force (N) at height H (m); a negative height raises run error 582
  // and keeps the last force.
  double ForceValue(double H);
  // The pressure solved at cH for the air mass cM; sets cP, cV and cF.
  void SolvePressure();
  double dVdp();
  // Shape of both tables (messages 2297, 2298 added to Messages when given).
  bool VerifyTable(std::vector<std::string>* Messages);

  double Volume(double h, double p);  // the volume model's V(h, p)
  double AbsolutePressure() const { return PressureType == ptGauge ? cP + airspring_units::PAtm : cP; }
  double GaugePressure() const { return PressureType == ptGauge ? cP : cP - airspring_units::PAtm; }
  double Pressure() const { return AbsolutePressure(); }
  double Height() const { return cH; }
  double CurrentVolume() const { return cV; }
  int VolumeDataCount() const;
  double PMin();
  double PMax();
  model::TTableData& ForceTable() const { return *GetTData(0); }
  model::TTableData& VolumeTable() const { return *GetTData(1); }
  TASVolumeModel ASVolumeModel() const { return fASVolumeModel; }
  double dVolume() const { return fdVolume; }
  void SetdVolume(double Value) { fdVolume = Value; }

  std::string ModelDir;  // folder of the simulated model, for the file search
  std::string fName;
  bool PSEnabled = false;
  double pvConst = 0, n = 1.4;
  double LateralStiffness = 0, LongitudinalDamping = 0, LateralDamping = 0;
  double dH = 0, PrevH = 0, PrevP = 0, PrevV = 0, PVolume = 0;
  bool SI = true;
  TPressureType PressureType = ptGauge;
  double Height0 = 0.5, Force0 = 10;
  double P0 = 0, V0 = 0, M0 = 0;
  double HBumpStop = 0, KBumpStop = 1e7;
  double cH = 0, cP = 0, cV = 0, cF = 0, cM = 0;
  int ArrayLength = 501;
  numerics::TDoubleArray FArr, PArr, VArr, HArr;

 private:
  double FindP0();
  // Reads a table's text into Table; empty, or the reason with the index
  // (from 0) of the offending number in Token (-1: the table's end).
  std::string ReadTable(model::TTableData& Table, const std::string& Value, int& Token);
  // Sets LoadProblem: the file, the line of number Token of the statement
  // being read (-1: its last line), the key and why.
  void Refuse(const std::string& Key, int Token, const std::string& Why);
  std::string fTableFileName;
  std::string fLoadProblem;
  base::TReadUtil* fReader = nullptr;  // during SetTableFileName's read
  bool fForceRead = false, fVolumeRead = false;
  TASVolumeModel fASVolumeModel = asvmTable;
  double fdVolume = 0;
};

}  // namespace zq::modules::pneumatics
