#pragma once
// The linear-analysis solver object: it brings the simulation model into a
// state fit for linearisation, finds its static equilibrium by Newton
// iterations on the generalized forces or by a damped integration run, and
// keeps its parameters and options in its ".la" record. It always works on
// the first tree of the simulation model and on all its subsystems. Every
// computation is bracketed by PrepareLAComputation and FinishLAComputation
// and leaves the coordinates, velocities and LinearizationMode as it found
// them unless it ends at an equilibrium.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ReadWriteElement.h"
#include "linan/StaticEquilibrium.h"
#include "model/data/DataSets.h"
#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "sim/core/subsystem/LASolverLink.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::sim {
class TSimForce;
}

namespace zq::linan {

// The twelve real parameters of linear analysis (save names "la_accuracy"
// .. "lanczos_num_frequency"); the getters apply the read rules and write a
// replaced value back.
class TLAParameterData : public model::TCustomDataSet {
  ZQ_RW_CLASS(TLAParameterData, model::TCustomDataSet)
 public:
  explicit TLAParameterData(TObject* Owner);
  void InitData(int Index, model::TCustomData* Item) override;
  // A value that is no number sets Err to 1 and keeps the stored value.
  bool ReadSingleData(const std::string& Key, const std::string& Value, int32_t& ErrCode,
                      model::TSimDataList& List) override;

  double LAAccuracy() { return GetRealValues(0); }
  double LACoordinateStep() { return GetRealValues(1); }
  double LARelaxationFactor();
  int LANIter();
  double KEStop() { return GetRealValues(4); }
  double KEWindow() { return GetRealValues(5); }
  double MinTime() { return GetRealValues(6); }
  double MaxTime() { return GetRealValues(7); }
  double AlphaDiss();
  int LAEVDOFApprox();
  double BetaStep();
  int LanczosNumFrequency();
  void SetLanczosNumFrequency(int Value);
  // -1 (all mode shapes) while the set holds fewer than 13 reals, which it
  // always does; the setter stores only into a thirteenth real.
  int QRNumberEigenVectors();
  void SetQRNumberEigenVectors(int Value);

  // The working values of the Newton iteration and the approximate models
  // from the parameters.
  void UpdateParameters();

 private:
  int PositiveCount(int Index);
};

// An excitation record kept as its statements until the forced-vibration
// solver reads them itself: written back as it was read.
class TExcitationRecord : public base::TReadWriteElement {
  ZQ_RW_CLASS(TExcitationRecord, base::TReadWriteElement)
 public:
  explicit TExcitationRecord(TObject* Owner);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  std::vector<std::pair<std::string, std::string>> Statements;
};

// What the forced-vibration solver keeps in the solver's record: its
// frequency list and its excitations.
struct TVibrationRecord {
  std::optional<std::string> FList;
  std::vector<std::unique_ptr<TExcitationRecord>> Excitations;
  bool ReadParameter(const std::string& Key, const std::string& Value);
  void Save(TStringList& Lines) const;
};

enum TSolverEVProblem : int { sevpQR = 0, sevpLanczosh = 1 };

struct TQREVParameters {
  bool boolCalculateAllEigenVectors = false;
  int QRNumberEigenVectors = -1;
  double QRMaximalFrequency = 50.0;
};

// Alignment codes of the record's "align".
enum TLAAlign : int { laalTop = 1, laalBottom = 2, laalLeft = 3, laalRight = 4 };

// Forces by name with their simulation elements, as the windows list them.
using TNamedForces = std::vector<std::pair<std::string, sim::TSimForce*>>;

class TLASolver : public base::TReadWriteElement, public sim::TLASolverLink {
  ZQ_RW_CLASS(TLASolver, base::TReadWriteElement)
 public:
  // Sized from the simulation model's subsystems, to which it attaches
  // itself (SLASolver): a solver made before the model has built them
  // refuses to compute.
  explicit TLASolver(TObject* Owner);
  // Detaches itself; clears ActiveLASolver when it is this solver.
  ~TLASolver() override;
  int PerturbedCoordinateIndex() const override { return GlobalCoordinateIndex; }

  // ---- record (extension "la")
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // The linear-analysis friction states of the model reset, then the read.
  bool ReadFromFile(const std::string& DirPath) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // ---- computations
  bool PrepareLAComputation();
  void FinishLAComputation();
  // At most 21 passes to a constraint norm below 1e-7; 202 when not met.
  bool SatisfyConstraints();
  // The static equilibrium by EquilibriumType; true when found.
  bool ComputeEquilibrium(bool AnimateIterResult);
  // At every step end of the equilibrium run: the kinetic-energy window
  // test at the model time; StepEndAt takes the time and energy given.
  void StepEnd();
  void StepEndAt(double Time, double KineticEnergy);
  // The damping -AlphaDiss M v of the equilibrium run into the tree's
  // right-hand sides.
  void AddDissForces();

  // ---- what the Newton iteration needs
  int GeneralizedSize() const { return fGeneralizedSize; }
  void SetGeneralizedSize(int n);
  void FreeGeneralizedArrays();
  void ComputeConstraintMatrices(bool FindGeneralizedCoordinates);
  // The tree's right-hand sides into BVect and, with P, their reduction.
  // CoordIndex: the global number of a perturbed coordinate (-1 none);
  // BaseByCoordinate: the unperturbed right-hand sides by global number.
  void ComputeRightHandSide(std::vector<double>* P, bool SkipMass, int CoordIndex,
                            const std::vector<double>& BaseByCoordinate);
  // R = D^T V; 201 and R unchanged when the dependent count is wrong.
  void ReduceToGeneralized(const TSubsystemVectors& V, std::vector<double>& R, int& Count);
  // Forward differences of B0 into AMatr (n x n): C with Coordinate, D
  // without. Every perturbed coordinate is put back; false, after the
  // bracket has ended, when a column could not be formed (constraints, a
  // force pass error, an interrupt).
  bool ComputeMartixByFiniteDifferences(numerics::MatrRPtr AMatr, bool Coordinate);

  const std::vector<double>& ForceVector() const { return B0; }
  numerics::MatrRPtr LocalCMatrix() { return numerics::MatrRPtr(fCRows.data()); }

  // ---- fields
  int aMethUse = 0;
  bool DirectMatrixEvaluation = false;
  bool cfsave = false;
  TSubsystemVectors BVect;
  std::vector<double> B0, B1;
  std::vector<int> GenIndxVar, GenIndxSubs;
  std::vector<std::pair<int, int>> GenCoordinates;
  numerics::TNotifyEvent OnSingleIterationDone;
  numerics::TNotifyEvent OnLASolverStepEnd;
  double TBegin = 0;
  double KEMaxWindow = 0;
  bool EquilibriumComputed = false;
  base::TProcessIndicator* Progress = nullptr;
  bool ShouldTerminate = false;
  std::unique_ptr<TLAParameterData> LAParameterData;
  std::optional<TNamedForces> FrictionList, ForceList;
  int tbAlign = laalTop;
  int hMethUse = 0;
  double Errors = 0;
  TVibrationRecord VibrationSolver;
  TSolverEVProblem SolverEVProblem = sevpQR;
  TQREVParameters QREVParameters;
  int GlobalCoordinateIndex = -1;

 private:
  bool NewtonEquilibrium(bool AnimateIterResult);
  bool IntegrationEquilibrium();
  bool ModelMatches() const;

  int fGeneralizedSize = 0;
  std::vector<double> fC;
  std::vector<numerics::VectRPtr> fCRows;
  std::vector<double> fBaseByCoordinate;
  bool fModelSized = false;
};

// The solver the equilibrium run reports to and takes its damping from.
extern TLASolver* ActiveLASolver;
// Raised by the windows' own equilibrium computations: no damping forces
// from ActiveLASolver meanwhile.
extern bool LAWindowEquilibrium;

// Every force of the model out of its linear-analysis sticking state.
void SetDefaultLAFrictionState();

}  // namespace zq::linan
