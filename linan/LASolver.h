#pragma once
// The linear-analysis solver object: it brings the simulation model into a
// state fit for linearisation, finds its static equilibrium by Newton
// iterations on the generalized forces or by a damped integration run, and
// keeps its parameters and options in its ".la" record. It always works on
// the first tree of the simulation model and on all its subsystems. Every
// computation is bracketed by PrepareLAComputation and FinishLAComputation
// and leaves the coordinates, velocities and LinearizationMode as it found
// them unless it ends at an equilibrium.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ReadWriteElement.h"
#include "linan/ExcitationLoad.h"
#include "linan/StaticEquilibrium.h"
#include "model/data/DataSets.h"
#include "numerics/DyxLin.h"
#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/core/subsystem/LASolverLink.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::sim {
class TSimForce;
class TSimCustomBody;
}
namespace zq::numerics {
class TMatrixProfiled;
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

class TLASolver;
class TSquareRows;
class TVibrationSolver;

// Called with the eigenvalues (not yet their roots) and mode shapes before
// they are handed out; it may change roots, shapes and damping ratios.
using TCorrectFrequencyProc =
    std::function<void(TLASolver* Solver, int NDOF, numerics::MatrRPtr M, numerics::MatrRPtr C,
                       numerics::MatrRPtr EVectors, std::vector<double>& Root, base::TProcessIndicator* Progress,
                       std::vector<double>* DampingRatio)>;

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

  // ---- linearised matrices (n x n over the generalized coordinates)
  // The lower triangle of the generalized mass matrix at the current state
  // (LinearizationMode 5 evaluated as 2). Refused on the element-parallel
  // path.
  bool ComputeMassMatrix(numerics::MatrRPtr MMatrix);
  // The lower triangle of D^T M D from the subsystems' mass matrices the last
  // right-hand side with mass formed.
  void ComputeGeneralizedMassMatrix(numerics::MatrRPtr MMatrix);
  // M (lower triangle), D and C at the current velocities (mode 2) and Cc at
  // zero velocities (mode 1), each when given and asked for. Leaves
  // LinearizationMode 0, the velocities and the integration method as they
  // were. False, with the coordinates and velocities of entry, when the
  // constraints cannot be met at the start; false when a column fails.
  bool ComputeAllMatrices(numerics::MatrRPtr M, numerics::MatrRPtr D, numerics::MatrRPtr C, numerics::MatrRPtr Cc,
                          bool DCalc, bool CCalc, bool CcCalc);
  // The same into profiled matrices, a missing one made (M symmetric).
  bool ComputeSelectedMatricies(std::unique_ptr<numerics::TMatrixProfiled>& M,
                                std::unique_ptr<numerics::TMatrixProfiled>& D,
                                std::unique_ptr<numerics::TMatrixProfiled>& C,
                                std::unique_ptr<numerics::TMatrixProfiled>& Cc, bool DCalc, bool CCalc, bool CcCalc);
  // S = [0 I; -M^-1 C -M^-1 D] (2n; no damping block with SkipDampingMatrix
  // or without D), made or resized; M is factorised when it is not yet.
  // False (code 4) when M is not positive definite.
  bool GetLASystemMatrix(numerics::TMatrixProfiled* M, numerics::TMatrixProfiled* D, numerics::TMatrixProfiled* C,
                         std::unique_ptr<numerics::TMatrixProfiled>& LASystemMatrix);
  // S = M^-1 C (n x n).
  bool GetLASystemMatrixMC(numerics::TMatrixProfiled* M, numerics::TMatrixProfiled* C,
                           std::unique_ptr<numerics::TMatrixProfiled>& LASystemMatrix);
  // The system matrix projected on the a lowest undamped modes of (M, Cc):
  // a from FreqMax (Hz) through CountModesBelowFrequency, or NumFrequencies
  // modes by the Lanczos method when 0 < NumFrequencies < n (all n modes
  // when NumFrequencies >= n).
  bool GetLAApproximateSystemMatrix(numerics::TMatrixProfiled* M, numerics::TMatrixProfiled* D,
                                    numerics::TMatrixProfiled* C, numerics::TMatrixProfiled* Cc,
                                    std::unique_ptr<numerics::TMatrixProfiled>& LASystemMatrix, double FreqMax,
                                    int NumFrequencies, int NumThreads);

  // ---- eigenfrequencies (Root in rad/s, ascending; a negative eigenvalue
  // gives a negative root). nEVectors: in, the shapes wanted (< 0 all);
  // out, the shapes computed. EVectors (n rows) made when empty. Leaves
  // LinearizationMode 0, or with MatrComputed the mode of entry.
  bool GetFrequencies(numerics::TMatrixProfiled* MassMatrix, numerics::TMatrixProfiled* DampingMatrix,
                      numerics::TMatrixProfiled* StiffnessMatrix, bool MatrComputed, std::vector<double>& Root,
                      TSquareRows& EVectors, bool CalcVectors, numerics::TQRTransformPtr QRTPtr, int& nEVectors,
                      double& aMaximalFrequency, bool NeedShowMessage, std::vector<int>* hComputedModes);

  // ---- excitation loads (vectors over the generalized coordinates)
  // The generalized load of a unit force (or moment) along Vector at the
  // excitation's point: R = D^T (J^T d), the virtual work of the load.
  bool ComputeExcitationLoad(const TExcitationLoad& Excitation, const numerics::TVector3& Vector,
                             std::vector<double>& R);
  // The sine and cosine load vectors of the excitation.
  void GetKinematicExcitation(TExcitationLoad& Excitation);
  // Minus the tree's right-hand sides, reduced.
  void GetforceExcitation(std::vector<double>& Force);

  // ---- vibration animation: the captions of the enabled excitations
  // arrows; every arrow's vector cleared at the end.
  void StartAnimateVibrations();
  void FinishAnimateVibrations();
  bool VibrationAnimation() const { return fVibrationAnimation; }
  void SetVibrationAnimation(bool Value) { fVibrationAnimation = Value; }
  bool AnimationPhase = false;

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
  // The forced-vibration solver with the record's frequencies and
  // excitations.
  std::unique_ptr<TVibrationSolver> VibrationSolver;
  TSolverEVProblem SolverEVProblem = sevpQR;
  TQREVParameters QREVParameters;
  int GlobalCoordinateIndex = -1;
  TCorrectFrequencyProc onCorrectFrequencyProc;  // the window sets none: left empty on purpose (a test seam)
  // Approximate modal damping ratios in percent (GetFrequencies).
  std::vector<double> DampingRatio;

 private:
  // The base right-hand side of the finite differences into B0, with what
  // the locally acting forces keep of it; false on a force-pass error.
  bool ComputeBaseVector();
  struct TMatrixRows {
    numerics::MatrRPtr M, D, C, Cc;
  };
  // ComputeAllMatrices into the rows Rows gives for the generalized count
  // found.
  bool ComputeMatricesInto(const std::function<TMatrixRows(int n)>& Rows, bool DCalc, bool CCalc, bool CcCalc);
  // Ends a computation whose preparation failed: the model's flags and the
  // integration method back, LinearizationMode 0.
  void AbandonLAComputation();
  bool NewtonEquilibrium(bool AnimateIterResult);
  bool IntegrationEquilibrium();
  bool ModelMatches() const;
  bool GetStiffnessForFrequencies(numerics::TMatrixProfiled& Stiffness);

  int fGeneralizedSize = 0;
  bool fVibrationAnimation = false;
  std::vector<double> fC;
  std::vector<numerics::VectRPtr> fCRows;
  std::vector<double> fBaseByCoordinate;
  bool fModelSized = false;
};

// The number of modes a projection keeps for the roots (rad/s, ascending)
// and the highest frequency FreqMax (Hz): up to the last root not above
// it, at least two while some root lies above, never more than the roots
// (nor fewer than one).
int CountModesBelowFrequency(const std::vector<double>& Roots, double FreqMax);

// The solver the equilibrium run reports to and takes its damping from.
extern TLASolver* ActiveLASolver;
// Raised by the windows' own equilibrium computations: no damping forces
// from ActiveLASolver meanwhile.
extern bool LAWindowEquilibrium;

// Every force of the model out of its linear-analysis sticking state.
void SetDefaultLAFrictionState();

}  // namespace zq::linan
