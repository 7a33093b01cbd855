#pragma once
// The pneumatics manager: the one object that holds the options of the
// pneumatic computation and drives every pneumatic system of the simulation
// model together. It is a parameter data set of four values (the
// environment temperature, the error tolerance of the pneumatic equations,
// their iteration limit and the valve time constant) and carries the
// switches of the computation. It reads and writes the "with pneumatics;"
// record, which holds the "with pneumatic_system;" records of the systems:
//
//   with pneumatics;
//     pneumatic_line_model=atlas;
//     npk_equation=false;
//     pneumatic_orifice_model=rounded;
//   pressure = gauge;
//     smooth_ast=false;
//   with pneumatic_system;
//     ...
//   with localend;
//
// The systems are the module's run state (PSList), made and emptied with
// the simulation model.

#include <memory>
#include <string>
#include <vector>

#include "model/data/DataSets.h"
#include "modules/pneumatics/network/PSElements.h"

namespace zq::base {
class TReadUtil;
}
namespace zq::numerics {
class TMatrixProfiled;
}
namespace zq::sim {
class TODESolver;
}

namespace zq::modules::pneumatics {

class TPneumaticSystem;

enum TPneumaticLineModel : int { plmAtlas = 0, plmFM = 1, plmDarcyWeisbach = 2, plmDynamic = 3 };
enum TPressureType : int { ptAbsolute = 0, ptGauge = 1 };

// The pneumatic systems of the simulation model, in their order.
using TPSList = std::vector<std::unique_ptr<TPneumaticSystem>>;
TPSList& PSList();
// True when some system of PSList is enabled.
bool PSPresented();

class TPSManager : public model::TCustomDataSet {
  ZQ_RW_CLASS(TPSManager, model::TCustomDataSet)
 public:
  explicit TPSManager(TObject* Owner);
  ~TPSManager() override;
  void InitData(int Index, model::TCustomData* Item) override;

  // ---- the record
  // Nothing while PSList is empty.
  void Save(TStringList& Lines) override;
  void SaveLines(std::vector<std::string>& Lines) const;
  // Reads the statements after the header "with pneumatics;": options, and
  // a system for every nested "with pneumatic_system;" record (appended to
  // PSList). Another "with pneumatics;" goes on into this manager. Returns
  // the keyword number of the header that ends the record (its statement
  // in S), 0 at the end of the text. A key that is not the record's is
  // reported (text 347) and skipped; a bad value leaves the option.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  // ---- options
  TPSOrificeModel PSOrificeModel() const { return fPSOrificeModel; }
  // Sets the model of every orifice of every system as well.
  void SetPSOrificeModel(TPSOrificeModel Value);
  // The record's pressure type: gauge while the model has no air spring.
  TPressureType GetPressureType() const;
  void SetPressureType(TPressureType Value) { fPressureType = Value; }
  // The pressure type last set (by the record or the editor).
  TPressureType StoredPressureType() const { return fPressureType; }

  double T_Envir();   // degC
  double T_EnvirK();  // K
  double ODEErrorTolerance();
  int NMaxIterDynLines();
  double ValveTimeConstant();  // s

  // ---- run
  // Start: the run's corrector-iteration limit (parkmaxiter) is kept and,
  // under the dynamic line model, becomes NMaxIterDynLines, and the
  // enabled lines of the enabled systems make DynamicLineList. Stop: the
  // limit comes back.
  void SimulationStart(bool Start);

  // ---- the ODE system of the dynamic lines: the lines' states in
  // DynamicLineList order, each line node's pressure right after the last
  // of its dynamic lines, the line nodes no dynamic line reaches at the end
  // ("dynamic" line model only; otherwise empty).
  // The enabled lines of the enabled systems of List (dynamic model only).
  std::vector<TPSLine*> ExportDynamicLineList(const TPSList& List) const;
  // Also numbers the lines' states and the systems' line nodes.
  int ODESize();
  bool UseODESolver() { return ODESize() > 0; }
  int ConstraintSize();
  void InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix, int& Index);
  // The rows (with ComputeMatrix) and the right-hand side of one iteration.
  void ComputeEquations(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B, bool ComputeMatrix);
  // Every dynamic line takes its end nodes' pressures.
  void SetODEBoundaryConditions();
  std::vector<TPSLine*> DynamicLineList;
  // The first state of each line of DynamicLineList less one (ODESize's).
  std::vector<int> fLineStart;
  // Every system's check (all of them, or the enabled ones only); the
  // element-parallel method refuses enabled systems (text 2310).
  bool Verify(std::vector<std::string>& Messages, bool EnabledOnly);
  // At the end of a run that asked to keep the air springs' state: asks
  // text 2398 and, on Yes, takes the reached state as the new start state.
  void EarlyFinish();

  // ---- rigid-chamber strings
  std::string SaveRigidChamberDataAsString() const;
  // Replaces the chambers' data in place when Text has one line per chamber;
  // otherwise changes nothing.
  void ReadRigidChamberDataFromString(TPneumaticSystem& System, const std::string& Text);

  // ---- start values: the systems' local nodes in order
  int InitialCount() const;
  std::string GetInitialName(int Index) const;
  double GetInitialValue(int Index) const;
  void SetInitialValue(int Index, double Value);

  TPneumaticLineModel PneumaticLineModel = plmAtlas;
  bool AdvancedPSComp = true;
  bool SmoothedPsi = true;
  bool SmoothASTableData = false;
  bool NPKEquation = false;
  double PMinAllowed = 0;
  bool AtlasFriction = false;
  bool ProfiledMemory = false;
  bool AcceptASState = false;
  int NormalNMaxIterDynLines = 0;
  // NormalNMaxIterDynLines holds the run's limit until the stop.
  bool IterationLimitKept = false;

 private:
  TPSOrificeModel fPSOrificeModel = pomRounded;
  TPressureType fPressureType = ptGauge;
};

// The single manager (made by InitPneumaticsUnit; null before).
extern TPSManager* PSManager;
// The manager, made on first use when the unit has not started.
TPSManager& Manager();

}  // namespace zq::modules::pneumatics
