/*
 * Finds the static equilibrium of the simulated model, builds its matrices by finite differences,
 * and reads and saves the settings for both. PrepareLAComputation opens a computation and
 * FinishLAComputation closes it. In between, the Newton search marks the independent coordinates,
 * forms a base residual, moves one coordinate at a time to get the matrix, and solves for a
 * correction until it is small. The other method integrates a damped motion until the kinetic
 * energy stays low. State snapshot 2 is the fallback of both searches, and the work runs on the
 * first tree with shared simulation flags that are saved and put back.
 */
#include "linan/LASolver.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "linan/ExcitationForce.h"
#include "linan/LASolverState.h"
#include "linan/VibrationSolver.h"
#include "linan/TreeCoordinates.h"
#include "model/data/DataItems.h"
#include "numerics/DoHolets.h"
#include "numerics/DyxLin.h"
#include "numerics/Gauss.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimElements.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/core/tree/SubsystemMassRows.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::VectRPtr;
using sim::TSimSubsystem;
using sim::TTreeInfo;

// The solver that the run hooks of IntegrationEquilibrium call. The stop hook captures nothing, so
// it reaches its solver through this pointer. It is set for the length of a run, then put back to
// its earlier value, and the destructor clears it if it still points to the dying solver.
TLASolver* ActiveLASolver = nullptr;
// While this is true, the equation hook of IntegrationEquilibrium adds no damping.
bool LAWindowEquilibrium = false;

namespace {

constexpr double SolveTolerance = 1e-8;
// A correction above this multiple of the previous one is divergence.
constexpr double DivergenceFactor = 100;
// The diagonal of an auxiliary variable's column in the stiffness for
// eigenfrequencies: its root lies far above every structural one.
constexpr double AuxiliaryDiagonal = 10000000000000.0;

// ---------------------------------------------------------------- parameters

struct TParameterRow {
  const char* SaveName;
  int Caption;
  double Default;
};
// The position in this table is the index that the getters below use: 2 is the relaxation, 3 the
// iteration count, 8 alpha, 9 the degree-of-freedom limit, 10 the beta step and 11 the Lanczos
// count. Moving a row without changing the getters would make them read another parameter.
constexpr TParameterRow ParameterRows[12] = {
    {"la_accuracy", 1991, 1e-8},  {"la_dx", 1992, 1e-8},    {"la_relaxation", 1993, 1},
    {"la_niter", 1994, 20},       {"ke_stop", 1985, 0.001}, {"ke_dt", 1986, 1},
    {"tmin", 1987, 1},            {"tmax", 1988, 100},      {"alpha", 1989, 5},
    {"la_ndof_approxim", 1995, 500}, {"beta_step", 2005, 10}, {"lanczos_num_frequency", 3016, 100},
};

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// Subsystems are numbered from 1, and a number without a subsystem is skipped, so f can take its
// argument as a live reference.
void ForEachSubsystem(const std::function<void(TSimSubsystem&)>& f) {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) f(*ss);
}

TTreeInfo* FirstTree() { return sim::MainObject ? sim::GetTreeInfo(1) : nullptr; }

}  // namespace

TLAParameterData::TLAParameterData(TObject* Owner) : TCustomDataSet(Owner) { SetNReal(12); }

// An index outside the table, or an item that does not hold a real, is left as it is.
void TLAParameterData::InitData(int Index, model::TCustomData* Item) {
  if (!dynamic_cast<model::TRealData*>(Item) || Index < 0 || Index >= 12) return;
  const TParameterRow& r = ParameterRows[Index];
  Item->DisplayName = base::LocalisedStrings(r.Caption);
  Item->SaveName = r.SaveName;
  // Row 1, the coordinate step, starts at 1e-5 instead of 1e-8 when ModelFlag5 is set.
  Item->SetValue(Index == 1 && sim::ModelFlag5 ? 1e-5 : r.Default);
}

// True means that the key is known, not that its value was good: an unreadable value is reported
// through ErrCode, which stays untouched on success. Only the stored name is lowered here, so Key
// must already be in lower case to match.
bool TLAParameterData::ReadSingleData(const std::string& Key, const std::string& Value, int32_t& ErrCode,
                                      model::TSimDataList& List) {
  for (model::TCustomData* item : List)
    if (LowerCase(item->SaveName) == Key) {
      if (!item->SetValueFromString(Value)) ErrCode = 1;
      return true;
    }
  return false;
}

// The allowed range is 0.01 to 1. A value outside it is replaced by 1 in the stored data too, not
// moved to the nearer limit: 0.005 becomes 1, just as 3 does.
double TLAParameterData::LARelaxationFactor() {
  const double v = GetRealValues(2);
  if (v > 1 || v < 0.01) {
    SetRealValues(2, 1);
    return 1;
  }
  return v;
}

// Turns a stored real into a count of at least 1 and writes the corrected count back, so a later
// Save shows what was used. For example -3.6 rounds to -4 and is stored as 4, while 0.4 rounds to
// 0 and is stored as 1.
int TLAParameterData::PositiveCount(int Index) {
  int v = std::abs(RoundHalfEven(GetRealValues(Index)));
  if (v == 0) v = 1;
  if (double(v) != GetRealValues(Index)) SetRealValues(Index, v);
  return v;
}

int TLAParameterData::LANIter() { return PositiveCount(3); }
int TLAParameterData::LAEVDOFApprox() { return PositiveCount(9); }
int TLAParameterData::LanczosNumFrequency() { return PositiveCount(11); }
void TLAParameterData::SetLanczosNumFrequency(int Value) { SetRealValues(11, Value <= 0 ? 1 : Value); }
double TLAParameterData::AlphaDiss() { return std::fabs(GetRealValues(8)); }

// The size is limited to 1 to 20 and written back only when the limit changed it: 25 is stored as
// 20, while -5 is returned as 5 and stays -5 in the data.
double TLAParameterData::BetaStep() {
  const double v = std::fabs(GetRealValues(10));
  const double c = std::clamp(v, 1.0, 20.0);
  if (c != v) SetRealValues(10, c);
  return c;
}

// The value lives at index 12, which exists only when the set holds at least 13 reals. The
// constructor makes 12, so until the set is enlarged this returns -1 and the setter below drops
// its value.
int TLAParameterData::QRNumberEigenVectors() { return NReal() < 13 ? -1 : RoundHalfEven(GetRealValues(12)); }
void TLAParameterData::SetQRNumberEigenVectors(int Value) {
  if (NReal() >= 13) SetRealValues(12, Value);
}

// Takes the work copies that the finite differences and the Newton loop read. The getters for
// relaxation and counts correct bad entries on the way, so the copies are already in range.
void TLAParameterData::UpdateParameters() {
  WorkRelaxationFactor = LARelaxationFactor();
  WorkCoordinateStep = LACoordinateStep();
  WorkAccuracy = LAAccuracy();
  WorkNIter = LANIter();
  WorkEVDOFApprox = LAEVDOFApprox();
}

// ---------------------------------------------------------------- solver

TLASolver::TLASolver(TObject* Owner) : TReadWriteElement(Owner) {
  // The solver is sized for the model loaded at this moment. Without a model fModelSized is not
  // set here, and ModelMatches then refuses each computation that asks it.
  if (sim::MainObject && sim::SimSubsystemCount() > 0) {
    fModelSized = true;
    BVect.resize(size_t(sim::SimSubsystemCount()));
    for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(i)) {
        BVect[size_t(i - 1)].assign(size_t(NCoord(*ss)), 0.0);
        // A subsystem points to one solver, so a solver built later takes over the pointer. The
        // destructor therefore clears only pointers that still lead to itself.
        ss->SLASolver = this;
      }
  }
  LAParameterData = std::make_unique<TLAParameterData>(this);
  DataExt = "la";
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("excitation", TExcitationForce::StaticClass());
  VibrationSolver = std::make_unique<TVibrationSolver>();
  QREVParameters.QRNumberEigenVectors = LAParameterData->QRNumberEigenVectors();
}

TLASolver::~TLASolver() {
  FreeGeneralizedArrays();
  if (sim::MainObject)
    ForEachSubsystem([this](TSimSubsystem& ss) {
      if (ss.SLASolver == this) ss.SLASolver = nullptr;
    });
  if (ActiveLASolver == this) ActiveLASolver = nullptr;
}

// Guards the equilibrium and PrepareLAComputation against a model that changed after construction:
// the number of subsystems and the coordinate count of each must equal the sizes of BVect.
// ComputeRightHandSide rebuilds BVect with the same sizes, so the test still holds after a
// computation.
bool TLASolver::ModelMatches() const {
  if (!fModelSized || !FirstTree() || int(BVect.size()) != sim::SimSubsystemCount()) return false;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss || int(BVect[size_t(i - 1)].size()) != NCoord(*ss)) return false;
  }
  return true;
}

// ---- record

void TLASolver::AddClassVariable(base::TReadWriteElement*& Element) {
  // Excitation forces go into the list of the vibration solver. An element of another kind is
  // refused by setting the caller's pointer to null.
  if (auto* e = dynamic_cast<TExcitationForce*>(Element))
    VibrationSolver->ForceList.emplace_back(e);
  else
    Element = nullptr;
}

int TLASolver::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // The old forces are dropped before the base class reads, so a read replaces the list unless
  // AppendByRead asks to extend it.
  if (!VibrationSolver->AppendByRead) VibrationSolver->ForceList.clear();
  return TReadWriteElement::ReadClassParameters(Reader, S);
}

// Clears the sticking mark of every applied force in the list. The settings file names only the
// forces that stick, so without this a mark from earlier settings would survive reading a file
// that no longer names the force.
void SetDefaultLAFrictionState() {
  if (!sim::MainObject) return;
  TNamedForces list;
  sim::MainObject->GetForceList(list, false);
  for (auto& [name, force] : list)
    if (auto* f = dynamic_cast<sim::TSimAppliedForce*>(force)) f->SetSteadySticking(false);
}

bool TLASolver::ReadFromFile(const std::string& DirPath) {
  SetDefaultLAFrictionState();
  return TReadWriteElement::ReadFromFile(DirPath);
}

// Returns true for a known key even when its value is bad; the error then travels in Err. The
// solver's own keys are tried first, then the parameter table, then the vibration solver, so a
// name used twice is taken by the first of them.
bool TLASolver::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const std::string lower = LowerCase(Value);
  // Any text other than "true", in whatever case, switches the flag off, so "1" reads as false.
  auto flag = [&](const char* k, bool& Target) {
    if (Key != k) return false;
    Target = lower == "true";
    return true;
  };
  if (Key == "align") {
    const int a = base::ReadIntegerValue(Value, Err);
    if (a >= laalTop && a <= laalRight) tbAlign = a;
    return true;
  }
  if (Key == "equilibrium_type") {
    if (Value == "newton_raphson") EquilibriumType = 0;
    if (Value == "integration") EquilibriumType = 1;
    return true;
  }
  // These keys are the file format. The spellings "brake_singular_jacobian" and
  // "qr_maximal_ferquency" must stay the same here and in Save, or saved values would no longer be
  // found.
  if (flag("qr_alg4", UseAlg4Equation) || flag("auto_equilibrium", AutoEquilibrium) ||
      flag("zero_v", ZeroVelocities) || flag("brake_singular_jacobian", BreakBySingularJacobian) ||
      flag("locking_rw_contact", LAContactRWLocking) || flag("locking_ws_rotation", LARollRWLocking) ||
      flag("skip_equilibrium_animation", SkipEquilibriumAnimation) ||
      flag("approximate_dr", ApproximateDampingRatio) || flag("use_threads", numerics::LAUseThreads) ||
      flag("use_lu_decomposition", UseLUDecomposition) ||
      flag("qr_calculate_all_eigen_vectors", QREVParameters.boolCalculateAllEigenVectors))
    return true;
  auto real = [&](const char* k, double& Target) { return Key == k && ReadRealKeeping(Value, Target, Err); };
  if (real("ev_approximate_max_frequency", EVApproximateMaxFrequency) ||
      real("qr_maximal_ferquency", QREVParameters.QRMaximalFrequency))
    return true;
  if (Key == "n_threads") {
    // The value is read with a local error code, so an unreadable number leaves the thread count
    // as it was.
    int32_t e = 0;
    int n = base::ReadIntegerValue(Value, e);
    if (e != 0) {
      Err = e;
      return true;
    }
    const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
    // One processor is kept free: a request above processors - 1 falls back to half of them. With
    // 8 processors 7 stays 7 but 8 gives 4; with one processor the half is 0 and the lower limit
    // makes it 1.
    if (n > processors - 1) n = processors / 2;
    numerics::LAThreadCount = std::max(1, n);
    return true;
  }
  if (Key == "solver_ev_problem") {
    SolverEVProblem = lower == "lanczosh" ? sevpLanczosh : sevpQR;
    return true;
  }
  if (Key == "qr_number_eigenvectors") {
    int32_t e = 0;
    const int n = base::ReadIntegerValue(Value, e);
    if (e != 0) {
      Err = e;
      return true;
    }
    // The number is kept in the eigenvalue parameters, which Save writes, and also in the
    // parameter set when that has a place for it.
    QREVParameters.QRNumberEigenVectors = n;
    LAParameterData->SetQRNumberEigenVectors(n);
    return true;
  }
  // These keys are accepted without effect, so a file that holds them does not end in the "unknown
  // key" result.
  for (const char* ignored : {"fix_wheelsets", "locking_carbody", "locking_tire_equilibrium", "la_zqd_rpm",
                              "la_zqd_useaddedmass", "locking_tire_rotation", "cfrc_disabled"})
    if (Key == ignored) return true;
  if (LAParameterData->ReadParameter(Key, Value, Err)) return true;
  if (VibrationSolver->ReadParameter(Key, Value)) return true;
  // Force names are separated by '#', the sign that Save puts after each name.
  auto names = [&] { return base::SplitToStringList(Value, '#'); };
  if (Key == "cfrc_sticking") {
    auto list = names();
    for (int i = 0; i < list->Count(); ++i)
      if (sim::MainObject)
        if (auto* f = dynamic_cast<sim::TSimAppliedForce*>(sim::MainObject->FindForceByParentFullName((*list)[i])))
          f->SetSteadySticking(true);
    return true;
  }
  // Names are compared trimmed and in lower case. Reading only disables: a force that is not named
  // keeps its state. With a ForceList the first entry of that name is taken, otherwise the main
  // object is asked to disable it.
  if (Key == "disabled_forces") {
    auto list = names();
    for (int i = 0; i < list->Count(); ++i) {
      const std::string name = LowerCase(Trim((*list)[i]));
      if (name.empty()) continue;
      if (ForceList) {
        for (auto& [n, force] : *ForceList)
          if (LowerCase(Trim(n)) == name) {
            if (force) force->SetEnabled(false);
            break;
          }
      } else if (sim::MainObject) {
        sim::MainObject->SetUnEnabledFrc(name, 0, nullptr);
      }
    }
    return true;
  }
  return false;
}

void TLASolver::Save(TStringList& Lines) {
  Lines.Add("align=" + std::to_string(tbAlign) + ";");
  // A type other than the two has no name: no key is written for it (an
  // empty value would swallow the next statement on reading).
  if (EquilibriumType == 0) Lines.Add("equilibrium_type=newton_raphson;");
  if (EquilibriumType == 1) Lines.Add("equilibrium_type=integration;");
  Lines.Add("");
  base::WriteBooleanParameter(Lines, UseAlg4Equation, "qr_alg4");
  base::WriteBooleanParameter(Lines, AutoEquilibrium, "auto_equilibrium");
  base::WriteBooleanParameter(Lines, ApproximateDampingRatio, "approximate_dr");
  base::WriteRealParameter(Lines, EVApproximateMaxFrequency, "ev_approximate_max_frequency");
  Lines.Add("");
  base::WriteBooleanParameter(Lines, ZeroVelocities, "zero_v");
  base::WriteBooleanParameter(Lines, BreakBySingularJacobian, "brake_singular_jacobian");
  base::WriteBooleanParameter(Lines, SkipEquilibriumAnimation, "skip_equilibrium_animation");
  base::WriteBooleanParameter(Lines, numerics::LAUseThreads, "use_threads");
  base::WriteIntegerParameter(Lines, numerics::LAThreadCount, "n_threads");
  Lines.Add("");
  base::WriteBooleanParameter(Lines, UseLUDecomposition, "use_lu_decomposition");
  base::WriteStringParameter(Lines, SolverEVProblem == sevpLanczosh ? "Lanczosh" : "QR", "solver_ev_problem");
  Lines.Add("");
  base::WriteBooleanParameter(Lines, QREVParameters.boolCalculateAllEigenVectors, "qr_calculate_all_eigen_vectors");
  Lines.Add("");
  base::WriteRealParameter(Lines, QREVParameters.QRMaximalFrequency, "qr_maximal_ferquency");
  Lines.Add("");
  base::WriteIntegerParameter(Lines, QREVParameters.QRNumberEigenVectors, "qr_number_eigenvectors");
  LAParameterData->Save(Lines);
  VibrationSolver->Save(Lines);
  if (!VibrationSolver->ForceList.empty()) Lines.Add("  with localend;");
  if (FrictionList && !FrictionList->empty()) {
    Lines.Add("cfrc_sticking = {");
    // Only applied forces that stick are written, because reading starts from a state in which
    // none does.
    for (const auto& [name, force] : *FrictionList)
      if (auto* f = dynamic_cast<sim::TSimAppliedForce*>(force); f && f->SteadySticking()) Lines.Add(name + "#");
    Lines.Add("};");
  }
  Lines.Add("disabled_forces = {");
  if (ForceList)
    for (const auto& [name, force] : *ForceList)
      if (force && !force->Enabled()) Lines.Add(name + "#");
  Lines.Add("};");
}

// ---- bracket

bool TLASolver::PrepareLAComputation() {
  // Opens the bracket of a computation. It keeps the settings it changes, brings the model onto
  // its constraints and starts the tree for linear analysis. FinishLAComputation is the matching
  // end.
  if (!ModelMatches()) return false;
  sim::TMainObject& mo = *sim::MainObject;
  TTreeInfo& t = *FirstTree();
  aMethUse = sim::IntegrationMethod;
  if (sim::IntegrationMethod == sim::ElementParallelSolverMode) sim::IntegrationMethod = 5;
  // In these two model kinds the step may not fall below 1e-9, so the 1e-8 default stays and 1e-10
  // is raised.
  if ((sim::ModelFlag1 || sim::ModelFlag3) && WorkCoordinateStep < 1e-9) WorkCoordinateStep = 1e-9;
  // Besides the special model kinds, switching AutoEquilibrium off sets this too.
  // NewtonEquilibrium then accepts the present state without iterating.
  DirectMatrixEvaluation =
      sim::BallastModel || sim::ModelFlag2 || sim::ModelFlag3 || sim::ModelFlag4 || !AutoEquilibrium;
  if (mo.NeedRefresh) mo.RefreshExpressions(false);
  sim::SimulationErrorCode = 0;
  sim::LAComputing = true;
  mo.SetMOPredictorMode(false);
  cfsave = mo.MOCutForcesCalculation;
  mo.MOCutForcesCalculation = false;
  mo.SetInitialConstraints();
  const std::string fix = sim::RunFixationFileName();
  // The fixation file is optional. When it was read, the cut gearing is added before the
  // constraints are satisfied, so that they take part, and it is removed again right after.
  if (sim::RunModelPasses.ReadFixationFile && sim::RunModelPasses.ReadFixationFile(fix))
    ForEachSubsystem([](TSimSubsystem& ss) {
      ss.Refresh();
      ss.AddCutGearing();
    });
  if (!SatisfyConstraints()) return false;
  ForEachSubsystem([](TSimSubsystem& ss) { ss.RemoveCutGearing(); });
  if (DirectMatrixEvaluation || !sim::ModelFlag1) mo.SimulationStarts(true);
  t.Xss2Pred(true);
  StartTreeForLinearAnalysis(t);
  // This amounts to ModelFlag1 or ModelFlag2, without ModelFlag3: with flags 1 and 3 both set the
  // result is false. When true, base forces are stored once and put back by coordinate index after
  // each column.
  ForceIndexMode = (sim::ModelFlag1 || sim::ModelFlag2 || sim::ModelFlag3) && !sim::ModelFlag3;
  return true;
}

void TLASolver::FinishLAComputation() {
  if (!sim::MainObject) return;
  sim::TMainObject& mo = *sim::MainObject;
  if (!sim::ModelFlag1 && !sim::ModelFlag3) mo.SimulationStarts(false);
  mo.MOCutForcesCalculation = cfsave;
  sim::LAComputing = false;
  mo.SetMOPredictorMode(false);
  ForEachSubsystem([](TSimSubsystem& ss) { ss.RemoveCutGearing(); });
}

bool TLASolver::SatisfyConstraints() { return SatisfyTreeConstraints(1); }

// ---- generalized coordinates

void TLASolver::FreeGeneralizedArrays() {
  if (fGeneralizedSize <= 0) return;
  fC.clear();
  fCRows.clear();
  B0.clear();
  B1.clear();
  GenIndxVar.clear();
  GenIndxSubs.clear();
  GenCoordinates.clear();
  fGeneralizedSize = 0;
}

void TLASolver::SetGeneralizedSize(int n) {
  // The arrays are rebuilt only when the size changes. With the same size the old matrix and
  // residuals stay in them until they are computed anew, while the index arrays below are
  // refreshed at each call.
  if (n != fGeneralizedSize) {
    FreeGeneralizedArrays();
    fGeneralizedSize = std::max(0, n);
    const size_t m = size_t(fGeneralizedSize);
    fC.assign(m * m, 0.0);
    fCRows.assign(m + 1, VectRPtr());
    // Rows of the square matrix lie one after another in fC: with m = 3, row 2 starts at fC[3].
    // The row pointers are read with indexes from 1, so AMatr[j][i] is row j, column i.
    for (size_t i = 1; i <= m; ++i) fCRows[i - 1] = VectRPtr(fC.data() + (i - 1) * m);
    B0.assign(m, 0.0);
    B1.assign(m, 0.0);
    GenIndxVar.assign(m, 0);
    GenIndxSubs.assign(m, 0);
    GenCoordinates.assign(m, {0, 0});
  }
  // The index arrays from the markers, in subsystem order.
  if (TTreeInfo* t = FirstTree()) {
    const std::vector<TFreeCoordinate> free = FreeCoordinates(*t, fGeneralizedSize);
    for (size_t i = 0; i < free.size(); ++i) {
      TSimSubsystem* ss = free[i].k > 0 ? t->Subsystem(free[i].s) : nullptr;
      // A zero here marks an unknown that has no subsystem coordinate behind it. The finite
      // differences and the Newton update test for it before they touch a subsystem.
      GenIndxVar[i] = ss ? free[i].k : 0;
      GenIndxSubs[i] = ss ? ss->ssIndex : 0;
      GenCoordinates[i] = {free[i].s, free[i].k};
    }
  }
}

void TLASolver::ComputeConstraintMatrices(bool FindGeneralizedCoordinates) {
  TTreeInfo& t = *FirstTree();
  int groups = 0;
  // The marking has to come first, because the arrays are sized from SizeGen and their indexes are
  // read from the markers. The constraint groups are freed last.
  MarkGeneralizedCoordinates(1, groups);
  SetGeneralizedSize(t.SizeGen);
  if (FindGeneralizedCoordinates) t.ComputeAuxiliary();
  if (groups > 0) FreeConstraintGroups(1, groups);
}

// Forms the static residual at the present state, files it in BVect by subsystem index and, when P
// is given, reduces it to the independent coordinates. CoordIndex names the coordinate that was
// moved, -1 for the base state.
void TLASolver::ComputeRightHandSide(std::vector<double>* P, bool SkipMass, int CoordIndex,
                                     const std::vector<double>& BaseByCoordinate) {
  GlobalCoordinateIndex = UseGlobalCoordIndex ? CoordIndex : -1;
  TTreeInfo& t = *FirstTree();
  TSubsystemVectors v;
  ComputeStaticResidual(1, v, SkipMass, CoordIndex, BaseByCoordinate);
  BVect.assign(size_t(sim::SimSubsystemCount()), {});
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    std::vector<double>& row = BVect[size_t(ss.ssIndex - 1)];
    row.assign(size_t(NCoord(ss)), 0.0);
    // In mode 1 the entries of auxiliary variables stay zero. With 10 coordinates, 2 of them
    // auxiliary, only the first 8 are copied.
    const int count = sim::LinearizationMode == 1 ? NCoord(ss) - ss.NAuxVar() : NCoord(ss);
    for (int j = 0; j < count && size_t(j) < v[size_t(s - 1)].size(); ++j) row[size_t(j)] = v[size_t(s - 1)][size_t(j)];
  });
  if (P) {
    int count = 0;
    ReduceToGeneralized(BVect, *P, count);
  }
}

void TLASolver::ReduceToGeneralized(const TSubsystemVectors& V, std::vector<double>& R, int& Count) {
  // BVect is by subsystem; the reduction reads tree positions.
  TTreeInfo& t = *FirstTree();
  TSubsystemVectors byPosition(size_t(t.NSubsTree));
  ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) {
    if (size_t(ss.ssIndex - 1) < V.size()) byPosition[size_t(s - 1)] = V[size_t(ss.ssIndex - 1)];
  });
  std::vector<double> out;
  ReduceResidualToGeneralized(1, byPosition, out, Count);
  // R is replaced only when the reduced length equals the number of independent coordinates;
  // otherwise it keeps its former content.
  if (Count == t.SizeGen && int(out.size()) == Count) R = out;
}

// Must run at the unmoved state before ComputeMartixByFiniteDifferences, which compares its
// residuals with B0 and passes fBaseByCoordinate on. The stored forces and the laeStore event are
// what its restore step returns to after a column.
bool TLASolver::ComputeBaseVector() {
  ComputeRightHandSide(&B0, true, -1, {});
  if (sim::SimulationErrorCode != 0) return false;
  sim::TMainObject& mo = *sim::MainObject;
  TTreeInfo& t = *FirstTree();
  fBaseByCoordinate.clear();
  if (ForceIndexMode) {
    TSubsystemVectors byPosition(size_t(t.NSubsTree));
    ForEachTreeSubsystem(t, [&](int s, TSimSubsystem& ss) { byPosition[size_t(s - 1)] = BVect[size_t(ss.ssIndex - 1)]; });
    fBaseByCoordinate = ResidualByCoordinate(t, byPosition);
    mo.GetForcesForIndex();
    mo.StoreForceResults();
  }
  mo.DoLAEvent(sim::laeStore);
  return true;
}

// Builds column i from the residual with independent coordinate i, or its velocity when Coordinate
// is false, moved by WorkCoordinateStep. The moved state is put back before the next column, so
// the columns do not influence one another.
bool TLASolver::ComputeMartixByFiniteDifferences(MatrRPtr AMatr, bool Coordinate) {
  TTreeInfo& t = *FirstTree();
  sim::TMainObject& mo = *sim::MainObject;
  const int n = fGeneralizedSize;
  const double h = WorkCoordinateStep;
  bool result = true;
  std::vector<double> Bm;
  for (int i = 1; i <= n; ++i) {
    if (Progress) Progress->SetPBPosition(int(std::lround(100.0 * i / n)));
    if (InterruptRequested) {
      result = false;
      break;
    }
    const int b = GenIndxVar[size_t(i - 1)];
    const auto [pos, k] = GenCoordinates[size_t(i - 1)];
    TSimSubsystem* ss = b > 0 ? t.Subsystem(pos) : nullptr;
    if (!ss) {
      for (int j = 1; j <= n; ++j) AMatr[j][i] = j == 1 ? 1.0 : 0.0;
      continue;
    }
    // Every perturbation is undone, also when the column fails: the state
    // of snapshot 4 on a constrained tree, the coordinate itself otherwise.
    if (ConstraintsPresent) sim::StoreStateSnapshot(4);
    // Row 1 of the state holds coordinates and row 2 velocities. A coordinate index goes through
    // ActualCoordinate first, a velocity index is used directly.
    const int v = Coordinate ? 1 : 2;
    const int at = Coordinate ? ActualCoordinate(*ss, b) : b;
    const double a = ss->xss[v][at];
    ss->xss[v][at] = a + h;
    if (Coordinate) sim::RecomputeDependentQuaternionComponents(1);
    // The subsystem's shift turns its local index into one that counts through the whole model,
    // the index by which the stored forces are put back.
    const int global = b + ss->SizeShift;
    auto restore = [&] {
      if (ConstraintsPresent) {
        sim::RestoreStateSnapshot(4, true);
      } else {
        ss->xss[v][at] = a;
        ss->IntegrSet.pred_[v][at] = a;
        if (Coordinate) sim::RecomputeDependentQuaternionComponents(1);
      }
      if (ForceIndexMode) mo.ReStoreForceResults(global);
      mo.DoLAEvent(sim::laeRestore);
    };
    // The residual at the coordinate moved to a + Step; false when it
    // cannot be formed.
    auto moved = [&](double Step, std::vector<double>& Into) {
      // The position is set from the saved value a and not from the present one, so calls with -h
      // and then h give a - h and a + h, whatever stood there before.
      ss->xss[v][at] = a + Step;
      if (Coordinate) sim::RecomputeDependentQuaternionComponents(1);
      if (ConstraintsPresent && !SatisfyConstraints()) return false;
      t.Xss2Pred(true);
      ComputeRightHandSide(&Into, true, global, fBaseByCoordinate);
      return sim::SimulationErrorCode == 0;
    };
    // A flexible body's coordinate: a central difference (CentralDifferenceColumn).
    if (Coordinate && CentralDifferenceColumn(*ss)) {
      bool ok = moved(-h, Bm);
      restore();
      if (ok) ok = moved(h, B1);
      if (!ok) {
        restore();
        result = false;
        break;
      }
      CentralColumn(AMatr, i, B1, Bm, n);
      // In mode 1 an auxiliary variable gets the large diagonal in place of the difference. With
      // 10 coordinates, 2 of them auxiliary, this applies to b = 9 and b = 10. It has to follow
      // the filling of the column, which would overwrite it.
      if (sim::LinearizationMode == 1 && b > NCoord(*ss) - ss->NAuxVar()) AMatr[i][i] = AuxiliaryDiagonal;
      restore();
      continue;
    }
    if (ConstraintsPresent && !SatisfyConstraints()) {
      restore();
      result = false;
      break;
    }
    t.Xss2Pred(true);
    ComputeRightHandSide(&B1, true, global, fBaseByCoordinate);
    if (sim::SimulationErrorCode != 0) {
      restore();
      result = false;
      break;
    }
    DifferenceColumn(AMatr, i, B1, B0, n);
    if (sim::LinearizationMode == 1 && b > NCoord(*ss) - ss->NAuxVar()) AMatr[i][i] = AuxiliaryDiagonal;
    restore();
  }
  // The columns left the bodies at the last moved coordinate or velocity.
  EvaluateAtPresentState(1);
  // The loop leaves by break, so this also runs after an interrupt or a failed column. A caller
  // must not close the bracket a second time.
  FinishLAComputation();
  GlobalCoordinateIndex = -1;
  mo.SetMOPredictorMode(false);
  return result;
}

// ---- equilibrium

bool TLASolver::ComputeEquilibrium(bool AnimateIterResult) {
  if (!ModelMatches()) return false;
  // A static analysis (a kind the caller set stays).
  const sim::TCalculationKindScope kind(sim::TCalculationKindScope::StaticAnalysisKind);
  sim::TMainObject& mo = *sim::MainObject;
  // The equilibrium is sought at rest. The velocities are put aside here and brought back on each
  // return below, as is the linearisation mode.
  mo.StoreVelocity();
  mo.SetZeroVelocities();
  const uint8_t savedMode = sim::LinearizationMode;
  sim::LinearizationMode = 3;
  InterruptRequested = false;
  if (!PrepareLAComputation()) {
    sim::LinearizationMode = savedMode;
    mo.ReStoreVelocity();
    return false;
  }
  // This snapshot holds the state after the constraints were met. Both methods return to it when
  // they fail: Newton when the base residual cannot be formed, the integration when its run finds
  // no rest.
  sim::StoreStateSnapshot(2);
  bool result = false;
  // A type other than 0 and 1 computes nothing: the bracket is closed and the result is false.
  if (EquilibriumType == 0)
    result = NewtonEquilibrium(AnimateIterResult);
  else if (EquilibriumType == 1)
    result = IntegrationEquilibrium();
  else
    FinishLAComputation();
  mo.ReStoreVelocity();
  sim::LinearizationMode = savedMode;
  return result;
}

bool TLASolver::NewtonEquilibrium(bool AnimateIterResult) {
  sim::TMainObject& mo = *sim::MainObject;
  TTreeInfo& t = *FirstTree();
  // The start value is so large that the divergence test cannot fire in the first iteration, when
  // there is no earlier correction to compare with.
  double e = 1e20;
  int k = 0;
  mo.SetZeroVelocities();
  if (Progress) {
    Progress->SetSubProcess(base::LocalisedStrings(1974));
    Progress->SetProcessText(base::LocalisedStrings(1976) + "0");
    Progress->SetPBPosition(0);
  }
  // Without evaluations there is nothing to iterate: the state stands as
  // the equilibrium (as the window's own equilibrium does), not the error
  // of an earlier computation.
  if (DirectMatrixEvaluation) {
    EquilibriumConverged = true;
    t.Xss2Pred(false);
    FinishLAComputation();
    return true;
  }
  // While the position is searched the friction laws keep the force they
  // had and note where they stick (the linearisation sticks them there).
  struct TSearch {
    const bool Saved = sim::EquilibriumSearch;
    TSearch() { sim::EquilibriumSearch = true; }
    ~TSearch() { sim::EquilibriumSearch = Saved; }
  } search;
  bool result = false, open = true;
  for (;;) {
    ++k;
    if (Progress) {
      std::string text = base::LocalisedStrings(1976) + std::to_string(k);
      if (k >= 2) text += " (Error=" + FloatToStrF(e, ffGeneral, 6, 2) + ")";
      Progress->SetProcessText(text);
    }
    // Progress is null while the constraints are worked out, so nested code that reads it shows
    // nothing. It is put back before the loop can be left.
    base::TProcessIndicator* progress = std::exchange(Progress, nullptr);
    ComputeConstraintMatrices(true);
    const bool satisfied = !ConstraintsPresent || SatisfyConstraints();
    Progress = progress;
    if (!satisfied) break;
    t.Xss2Pred(false);
    mo.SetMONRightEquations(1);
    if (!ComputeBaseVector()) {
      // If the base residual fails, the search goes back to its starting state and clears the
      // error code, so the failure does not reach the next computation.
      sim::RestoreStateSnapshot(2, true);
      if (EquilibriumServices().RecomputeAndRedraw) EquilibriumServices().RecomputeAndRedraw();
      sim::SimulationErrorCode = 0;
      break;
    }
    if (sim::ModelFlag1) sim::LinearizationMode = 3;
    // The columns end the bracket of the computation.
    const bool columns = ComputeMartixByFiniteDifferences(LocalCMatrix(), true);
    open = false;
    if (!columns || InterruptRequested) break;
    const int n = fGeneralizedSize;
    // The solver gets a copy of the matrix, so fC still holds the computed stiffness afterwards.
    std::vector<double> w(fC);
    std::vector<VectRPtr> rows(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) rows[size_t(i - 1)] = VectRPtr(w.data() + (i - 1) * n);
    // x points into B0 itself. After the solve B0 therefore holds the correction instead of the
    // residual, and the code below reads it as such.
    VectRPtr x(B0.data());
    bool solved = false;
    if (UseLUDecomposition) {
      std::vector<int32_t> rowStart(size_t(n) + 1), colStart(size_t(n) + 1);
      numerics::Vec3RPtr rhs{};
      rhs[1] = x;
      int status = 0;
      numerics::ProfileLUSolve(MatrRPtr(rows.data()), rhs, n, 1, status, numerics::VectIPtr(rowStart.data()),
                               numerics::VectIPtr(colStart.data()), numerics::VectIPtr(), true, true);
      solved = true;
    } else {
      int ok = 1;
      numerics::GaussJordanSolveReg(MatrRPtr(rows.data()), x, n, ok, SolveTolerance, BreakBySingularJacobian);
      solved = ok == 1;
    }
    if (!solved) {
      base::ShowSimulationError(204, "", 1);
      break;
    }
    Errors = 0;
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      // Only the independent coordinates get a value below. Without this clearing the others would
      // add what an earlier step left in dx.
      for (int j = 1; j <= NVel(ss); ++j) ss.IntegrSet.dx[1][j] = 0;
    });
    for (int i = 0; i < n; ++i) {
      Errors = std::max(Errors, std::fabs(B0[size_t(i)]));
      // The error is the largest full correction, taken before relaxation, while the step is
      // relaxed and has the opposite sign: a correction of 0.02 with a factor of 0.5 moves the
      // coordinate by -0.01 and counts as 0.02.
      if (TSimSubsystem* ss = GenIndxVar[size_t(i)] > 0 ? t.Subsystem(GenCoordinates[size_t(i)].first) : nullptr)
        ss->IntegrSet.dx[1][GenIndxVar[size_t(i)]] = -B0[size_t(i)] * WorkRelaxationFactor;
    }
    // The order matters: the increments are expanded for the quaternions before they are added,
    // and the sums are then normalised before the dependent components are computed from them.
    sim::ExpandTreeQuaternions(1);
    ForEachTreeSubsystem(t, [](int, TSimSubsystem& ss) {
      for (int j = 1; j <= NCoord(ss); ++j) ss.xss[1][j] += ss.IntegrSet.dx[1][j];
    });
    sim::NormalizeTreeQuaternions(1);
    sim::RecomputeDependentQuaternionComponents(1);
    if (OnSingleIterationDone) OnSingleIterationDone(this);
    if (ConstraintsPresent && !SatisfyConstraints()) break;
    // The test comes after the update and the constraints, so the accepted state already contains
    // the last small correction.
    if (WorkAccuracy > Errors) {
      EquilibriumConverged = true;
      result = true;
      t.Xss2Pred(false);
      break;
    }
    // With a limit of 20 the question comes after iteration 21. Going on sets the count to zero,
    // which allows another full round, while the last error stays for the divergence test.
    if (k > WorkNIter) {
      // Unattended, nobody could answer: the question counts as Yes.
      if (base::ShowSimulationError(206, "", 3) || base::IsUnattendedRun()) break;
      k = 0;
    }
    // After a correction of 0.001, one above 0.1 ends the search.
    if (Errors > DivergenceFactor * e) {
      base::ShowSimulationError(205, "", 1);
      break;
    }
    e = Errors;
    if (AnimateIterResult) {
      mo.AnimStepEnd();
      if (EquilibriumServices().RepaintAnimationWindows) EquilibriumServices().RepaintAnimationWindows();
    }
  }
  // Needed only when the loop ended before the columns were computed, since those close the
  // bracket themselves.
  if (open) FinishLAComputation();
  return result;
}

namespace {
// The damping of the equilibrium run for one subsystem: alpha M v added to
// its right-hand side B (M the lower triangle the tree holds).
void AddDissipation(double Alpha, TSimSubsystem& ss, MatrRPtr M, VectRPtr B) {
  if (!M || !B) return;
  // Auxiliary variables lie at the end of the coordinates and get no damping.
  const int m = NCoord(ss) - ss.NAuxVar();
  const VectRPtr v = ss.IntegrSet.pred_[2];
  // Rows held over a profile have nothing before their first held column.
  const int32_t* held = sim::HeldMassRowStarts(M);
  for (int j = 1; j <= m; ++j) {
    double s = 0;
    // The upper half is read from the lower triangle by symmetry, so j = 2, k = 3 takes M[3][2].
    // With a profile, an entry before the first held column of its row must not be read: if row 5
    // starts at column 3, it is skipped for j = 2 and used for j = 4.
    for (int k = held ? held[j - 1] : 1; k <= m; ++k)
      if (k <= j || !held || held[k - 1] <= j) s += (k <= j ? M[j][k] : M[k][j]) * v[k];
    B[j] += Alpha * s;
  }
}
}  // namespace

bool TLASolver::IntegrationEquilibrium() {
  sim::TMainObject& mo = *sim::MainObject;
  if (Progress) Progress->SetProcessText(base::LocalisedStrings(10223));
  const double savedEnd = sim::Tout;
  // The run gets the longest allowed time as its end; StepEnd normally stops it earlier through
  // the stop request.
  sim::Tout = LAParameterData->MaxTime();
  ShouldTerminate = EquilibriumComputed = false;
  KEMaxWindow = TBegin = 0;
  aMethUse = sim::IntegrationMethod;
  sim::IntegrationMethod = hMethUse;
  const uint8_t mode = sim::LinearizationMode;
  // With mode 0 the equation hook below, which asks for mode 3, adds no damping for this model
  // kind.
  if (sim::ModelFlag2) sim::LinearizationMode = 0;
  TLASolver* savedActive = std::exchange(ActiveLASolver, this);
  // For the run: the step ends come here through the run's stop request,
  // and the equation assembly adds the damping.
  auto& hk = sim::TreeEvaluationHooks;
  const auto savedEquations = hk.SubsEqCalc;
  const auto savedStop = sim::RunModelPasses.LinearAnalysisStopRequested;
  sim::RunModelPasses.LinearAnalysisStopRequested = [] {
    // The second flag limits the step-end work to the run started here.
    if (!ActiveLASolver || !sim::EquilibriumByIntegration) return false;
    ActiveLASolver->StepEnd();
    return ActiveLASolver->ShouldTerminate;
  };
  hk.SubsEqCalc = [savedEquations](MatrRPtr M, VectRPtr X, VectRPtr V, VectRPtr B, int Subsystem) {
    // The hook that was installed before runs first, so the damping is added to the right-hand
    // side it leaves.
    if (savedEquations) savedEquations(M, X, V, B, Subsystem);
    if (sim::LinearizationMode == 3 && ActiveLASolver && !LAWindowEquilibrium)
      if (TSimSubsystem* ss = sim::GetSimSubsystem(Subsystem))
        AddDissipation(ActiveLASolver->LAParameterData->AlphaDiss(), *ss, M, B);
  };
  // The damped run is not linearised: the laws compute as in a run (a
  // friction sticks and slides) and the cut joints give their Jacobians.
  const bool savedLAEquilibrium = sim::LAEquilibrium;
  sim::LAEquilibrium = true;
  sim::EquilibriumByIntegration = true;
  mo.SimulationStarts(true);
  try {
    sim::IntegrateModel(0);
  } catch (...) {
    // The hooks, the flags and the active solver are shared with other runs, so they are put back
    // before the exception travels on.
    hk.SubsEqCalc = savedEquations;
    sim::RunModelPasses.LinearAnalysisStopRequested = savedStop;
    sim::EquilibriumByIntegration = false;
    sim::LAEquilibrium = savedLAEquilibrium;
    ActiveLASolver = savedActive;
    throw;
  }
  mo.SimulationStarts(false);
  hk.SubsEqCalc = savedEquations;
  sim::RunModelPasses.LinearAnalysisStopRequested = savedStop;
  sim::EquilibriumByIntegration = false;
  sim::LAEquilibrium = savedLAEquilibrium;
  ActiveLASolver = savedActive;
  sim::LinearizationMode = mode;
  sim::Tout = savedEnd;
  const bool result = EquilibriumComputed;
  if (result) {
    // The auxiliary variables, the last NAuxVar coordinates, are set to zero in the state that was
    // found.
    ForEachSubsystem([](TSimSubsystem& ss) {
      for (int j = NCoord(ss) - ss.NAuxVar() + 1; j <= NCoord(ss); ++j) ss.xss[1][j] = 0;
    });
  } else {
    sim::RestoreStateSnapshot(2, false);
    if (EquilibriumServices().RecomputeAndRedraw) EquilibriumServices().RecomputeAndRedraw();
    base::ShowProgramMessage(base::LocalisedStrings(363), base::mtError, {base::mbOK});
  }
  mo.SetZeroVelocities();
  // The independent coordinates are chosen and sized again for the state just reached or restored,
  // so the arrays match it when the method returns.
  ComputeConstraintMatrices(true);
  sim::IntegrationMethod = aMethUse;
  FinishLAComputation();
  return result;
}

void TLASolver::StepEnd() {
  TTreeInfo* t = FirstTree();
  StepEndAt(t ? t->Time() : sim::ModelTime, sim::MainObject ? sim::MainObject->KineticEnergy() : 0);
}

// Watches the kinetic energy in consecutive windows. With a window of 1, a limit of 0.001 and a
// least time of 1, a step at 1.02 closes the first window: a peak of 0.0004 stops the run as
// equilibrium, while a peak of 0.5 starts a new window at 1.02.
void TLASolver::StepEndAt(double Time, double KineticEnergy) {
  // The peak is updated before the window is judged, so the step that closes a window still counts
  // in it.
  KEMaxWindow = std::max(KEMaxWindow, KineticEnergy);
  if (OnLASolverStepEnd) OnLASolverStepEnd(this);
  if (Time > TBegin + LAParameterData->KEWindow()) {
    EquilibriumComputed = LAParameterData->KEStop() > KEMaxWindow && Time > LAParameterData->MinTime();
    ShouldTerminate = EquilibriumComputed;
    KEMaxWindow = 0;
    TBegin = Time;
  }
  // This comes after the window test, which may have set the flag to false. A stop by time alone
  // leaves EquilibriumComputed false, and IntegrationEquilibrium then reports a failure.
  if (Time > LAParameterData->MaxTime()) ShouldTerminate = true;
}

// Adds the same damping as the equation hook, but to the mass matrices and right-hand sides that
// the tree holds, for all its subsystems at once. Without a tree nothing happens.
void TLASolver::AddDissForces() {
  TTreeInfo* t = FirstTree();
  if (!t) return;
  const double alpha = LAParameterData->AlphaDiss();
  ForEachTreeSubsystem(*t, [&](int s, TSimSubsystem& ss) {
    AddDissipation(alpha, ss, t->SMassMatrix[size_t(s - 1)], t->SBVect[size_t(s - 1)][2]);
  });
}

}  // namespace zq::linan
