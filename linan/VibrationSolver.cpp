/*
 * Computes the steady harmonic response of the linearised model over a list of frequencies and
 * turns it into curves of user variables. DoVibrationAnalysis groups the enabled excitations by
 * frequency factor, solves one complex system per excitation and frequency through
 * GetSingleExcitation, and writes the cosine and sine amplitudes to a temporary file.
 * ComputeVariables must run after it: it reads those records back, moves the simulation model
 * along the response and samples the variables over one period. Both passes share ForceList,
 * fResponseSize and fSkipped, so the enabled excitations must not change between them.
 */
#include "linan/VibrationSolver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/TextUtils.h"
#include "curves/Interpolation.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/TreeCoordinates.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "numerics/RowMatrices.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::linan {

using numerics::MatrRPtr;
using numerics::VectIPtr;
using numerics::VectRPtr;
using sim::TSimSubsystem;
using sim::TTreeInfo;

namespace {
constexpr double TwoPi = 6.283185307179586;
// Frequency factors closer than this count as one group, in InitLinearVibrations and in the
// lookups by group alike.
constexpr double GroupTolerance = 1e-10;
// The move along a response whose constraint correction expands it.
constexpr double ExpansionStep = 1e-5;
// Marks response entries without a solution, so that a failed frequency cannot be taken for a zero
// response.
const double NaN = std::numeric_limits<double>::quiet_NaN();

void ErrorBox(int Text) { base::ShowProgramMessage(base::LocalisedStrings(Text), base::mtError, {base::mbOK}); }
}  // namespace

// The complex matrix of one analysis over the union of the profiles of C,
// D and M, and the two work vectors of its solves.
struct TVibrationSolver::TComplexSystem {
  explicit TComplexSystem(int n) : RowStart(size_t(n), 1), ColStart(size_t(n), 1), RowEnd(size_t(n), n) {}
  // Row i holds columns RowStart[i]..RowEnd[i] (displaced rows); entries
  // there outside the profile are never written and stay zero.
  void Allocate() {
    // RowStart and RowEnd must be final here, since they fix the length of the rows in the shared
    // blocks. Rows holding columns 1..1, 1..3 and 3..3 take 1 + 3 + 1 = 5 entries and begin at
    // offsets 0, 1 and 4.
    const size_t n = RowStart.size();
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) total += size_t(RowEnd[i] - RowStart[i] + 1);
    ReBlock.assign(total, 0.0);
    ImBlock.assign(total, 0.0);
    ReRows.assign(n, VectRPtr());
    ImRows.assign(n, VectRPtr());
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      // The row pointer is displaced by the row's first column, so that Re()[i][j] takes the
      // 1-based column number although the columns before RowStart are not stored.
      ReRows[i] = numerics::DisplacedRow(ReBlock.data() + at, RowStart[i]);
      ImRows[i] = numerics::DisplacedRow(ImBlock.data() + at, RowStart[i]);
      at += size_t(RowEnd[i] - RowStart[i] + 1);
    }
  }
  // The model's coordinate of the system's i-th (the reversal is its own
  // inverse), and a pair of vectors from the one numbering to the other.
  int Outer(int i) const { return Reversed ? int(RowStart.size()) - i + 1 : i; }
  // Reverses both vectors in place when the system is numbered in reverse, at most their first n
  // entries. Calling it a second time restores the model's order, which the solve relies on for
  // its results.
  void Renumber(std::vector<double>& A, std::vector<double>& B) const {
    if (!Reversed) return;
    std::reverse(A.begin(), A.begin() + std::min(A.size(), RowStart.size()));
    std::reverse(B.begin(), B.begin() + std::min(B.size(), RowStart.size()));
  }
  bool Reversed = false;
  MatrRPtr Re() { return MatrRPtr(ReRows.data()); }
  MatrRPtr Im() { return MatrRPtr(ImRows.data()); }
  std::vector<int32_t> RowStart, ColStart, RowEnd;
  std::vector<double> ReBlock, ImBlock;
  std::vector<VectRPtr> ReRows, ImRows;
  std::vector<double> R, I;
};

// The list starts with one excitation that belongs to no other object.
TVibrationSolver::TVibrationSolver() { ForceList.push_back(std::make_unique<TExcitationForce>(nullptr)); }

TVibrationSolver::~TVibrationSolver() { CloseResultFile(); }

// ---------------------------------------------------------------- record

bool TVibrationSolver::ReadParameter(const std::string& Key, const std::string& Value) {
  // False tells the caller that the key is not one of this record's own.
  if (Key != "flist") return false;
  FrequencyList = Value;
  return true;
}

// Writes the frequency list as text under the key that ReadParameter accepts, followed by the
// records of the excitations, disabled ones included.
void TVibrationSolver::Save(TStringList& Lines) const {
  Lines.Add("  flist=" + FrequencyList + ";");
  for (const auto& e : ForceList) e->Save(Lines);
}

// ---------------------------------------------------------------- checks

bool TVibrationSolver::ParseFrequencies() {
  // The text is parsed afresh into excFrequencyArray, and a list that yields no frequency counts
  // as an error.
  excFrequencyArray.clear();
  return base::ParseRealSeries(FrequencyList, excFrequencyArray) && !excFrequencyArray.empty();
}

// Stops at the first failing check and shows its message. As a side effect excFrequencyArray is
// filled from the current text.
bool TVibrationSolver::Verify() {
  if (!ParseFrequencies()) {
    ErrorBox(1999);
    return false;
  }
  if (!VariableList || VariableList->GetVariableValueCount() == 0) {
    ErrorBox(2001);
    return false;
  }
  if (excEnabledCount() == 0) {
    ErrorBox(2002);
    return false;
  }
  return true;
}

// Collects the distinct frequency factors of the enabled excitations in order of first appearance:
// factors 1, 2, 1 give the two groups {1, 2}. The first factor met stands for its group in later
// comparisons.
void TVibrationSolver::InitLinearVibrations() {
  if (sim::MainObject) sim::MainObject->ClearForcesForIndex();
  MultipleFrequencies.clear();
  for (const auto& e : ForceList) {
    if (!e->Enabled()) continue;
    e->Frequency = 0.10471975511965977;
    bool known = false;
    for (double f : MultipleFrequencies) known = known || std::fabs(f - e->FrequencyFactor) < GroupTolerance;
    if (!known) MultipleFrequencies.push_back(e->FrequencyFactor);
  }
}

void TVibrationSolver::SetMatrixSize(int Value) {
  fMatrixSize = Value;
  for (const auto& e : ForceList) e->SetVectorSize(Value);
}

// ---------------------------------------------------------------- queries

int TVibrationSolver::excEnabledCount() const {
  int n = 0;
  for (const auto& e : ForceList) n += e->Enabled();
  return n;
}

// Index is a 0-based group number and must lie within MultipleFrequencies; it is not checked.
int TVibrationSolver::excForMultipleFrequencyCount(int Index) const {
  int n = 0;
  for (const auto& e : ForceList)
    n += e->Enabled() && std::fabs(e->FrequencyFactor - MultipleFrequencies[size_t(Index)]) < GroupTolerance;
  return n;
}

// Finds the Index2-th (0-based) enabled excitation of group Index1. The counter k advances only
// when the two conditions before it hold, so other excitations are not counted. Null past the last
// one is what ends the inner loop of DoVibrationAnalysis.
TExcitationForce* TVibrationSolver::ExcitationByFrequency(int Index1, int Index2) const {
  int k = 0;
  for (const auto& e : ForceList)
    if (e->Enabled() && std::fabs(e->FrequencyFactor - MultipleFrequencies[size_t(Index1)]) < GroupTolerance &&
        k++ == Index2)
      return e.get();
  return nullptr;
}

// Expects ascending frequencies: it stops at the first one not below aFreq and compares it with
// its predecessor, a tie going to the lower. With 1, 2, 4 and aFreq 3 both neighbours are 1 away,
// so the index is 1. Above the last frequency the last index is returned, and -1 for an empty
// list.
int TVibrationSolver::GetNearestFrequencyIndex(double aFreq) const {
  const int n = excFrequencyCount();
  for (int i = 0; i < n; ++i)
    if (excFrequencyArray[size_t(i)] >= aFreq) {
      if (i > 0 && std::fabs(excFrequencyArray[size_t(i - 1)] - aFreq) <= std::fabs(excFrequencyArray[size_t(i)] - aFreq))
        return i - 1;
      return i;
    }
  return n - 1;
}

// Sums C cos(k Phi) + S sin(k Phi) over the enabled excitations, k being the frequency factor and
// Index 1-based. Phi is the phase of the base frequency, so a factor of 2 runs through two periods
// while Phi covers one. A vector too short for Index adds nothing.
double TVibrationSolver::GetVibraionCoordinate(int Index, double Phi) const {
  double s = 0;
  for (const auto& e : ForceList)
    if (e->Enabled() && size_t(Index) <= e->ExcVectorC.size()) {
      const double k = e->FrequencyFactor;
      s += e->ExcVectorC[size_t(Index - 1)] * std::cos(Phi * k) + e->ExcVectorS[size_t(Index - 1)] * std::sin(Phi * k);
    }
  return s;
}

// The time derivative of GetVibraionCoordinate with Phi = 2 pi Freq t. Freq is in cycles per unit
// of time, and the frequency factor enters w as well as the angle.
double TVibrationSolver::GetVibraionVelocity(int Index, double Phi, double Freq) const {
  double s = 0;
  for (const auto& e : ForceList)
    if (e->Enabled() && size_t(Index) <= e->ExcVectorC.size()) {
      const double k = e->FrequencyFactor, w = TwoPi * Freq * k;
      s += (-e->ExcVectorC[size_t(Index - 1)] * std::sin(Phi * k) + e->ExcVectorS[size_t(Index - 1)] * std::cos(Phi * k)) * w;
    }
  return s;
}

// The second time derivative: each harmonic is its displacement times -w^2, the minus sign being
// taken once at the return.
double TVibrationSolver::GetVibraionAcceleration(int Index, double Phi, double Freq) const {
  double s = 0;
  for (const auto& e : ForceList)
    if (e->Enabled() && size_t(Index) <= e->ExcVectorC.size()) {
      const double k = e->FrequencyFactor, w = TwoPi * Freq * k;
      s += (e->ExcVectorC[size_t(Index - 1)] * std::cos(Phi * k) + e->ExcVectorS[size_t(Index - 1)] * std::sin(Phi * k)) * w * w;
    }
  return -s;
}

// The size of V decides how many coordinates are evaluated; the caller sets it beforehand.
void TVibrationSolver::GetVibrationPositionVector(std::vector<double>& V, double Phi) const {
  for (size_t i = 0; i < V.size(); ++i) V[i] = GetVibraionCoordinate(int(i) + 1, Phi);
}

void TVibrationSolver::GetVibrationVelocityVector(std::vector<double>& V, double Phi, double Freq) const {
  for (size_t i = 0; i < V.size(); ++i) V[i] = GetVibraionVelocity(int(i) + 1, Phi, Freq);
}

void TVibrationSolver::GetVibrationAccelerationVector(std::vector<double>& V, double Phi, double Freq) const {
  for (size_t i = 0; i < V.size(); ++i) V[i] = GetVibraionAcceleration(int(i) + 1, Phi, Freq);
}

std::unique_ptr<TStringList> TVibrationSolver::FrequencyStringList(double aScale) const {
  // The scaling works on a copy, so the frequencies used by the analysis keep their unit.
  numerics::TDoubleArray scaled = excFrequencyArray;
  for (double& f : scaled) f *= aScale;
  return base::SplitToStringList(base::JoinReals(scaled, ' '), ' ');
}

// Gives the excitations, disabled ones too, the angular base frequency without their own factor.
// An index outside the list leaves the previous frequency in place.
void TVibrationSolver::SetAnimationFrequency(int hIndex) {
  if (hIndex < 0 || hIndex >= excFrequencyCount()) return;
  for (const auto& e : ForceList) e->Frequency = excFrequencyArray[size_t(hIndex)] * TwoPi;
}

// ---------------------------------------------------------------- result file

void TVibrationSolver::CloseResultFile() {
  // The stream is closed before its file is removed, and both members are cleared, so a repeated
  // call, as from the destructor, finds nothing left to do.
  if (fFile) std::fclose(fFile);
  fFile = nullptr;
  if (!fResultFileName.empty()) {
    std::error_code ec;
    std::filesystem::remove(fResultFileName, ec);
  }
  fResultFileName.clear();
}

void TVibrationSolver::OpenResultFile() {
  // The file of an earlier analysis goes first; its name would otherwise be lost and the file
  // would stay behind.
  CloseResultFile();
  std::string name = (std::filesystem::temp_directory_path() / "$XXXXXX").string();
  // mkstemp creates the file and replaces the X characters within name, which from then on holds
  // the actual path.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw Exception("Cannot create the file " + name);
  fFile = ::fdopen(fd, "w+b");
  if (!fFile) {
    ::close(fd);
    throw Exception("Cannot open the file " + name);
  }
  fResultFileName = name;
}

// Appends the record of one frequency: for every enabled excitation a cosine block and then a sine
// block, fResponseSize doubles each. ReadexcResult finds records by position alone, so this fixed
// length must hold for failed frequencies as well.
void TVibrationSolver::WriteResults() {
  if (!fFile) return;
  for (const auto& e : ForceList)
    if (e->Enabled())
      for (const std::vector<double>* v : {&e->ExcVectorC, &e->ExcVectorS}) {
        // A vector shorter than the block is padded with NaN and a longer one is cut, which keeps
        // the record length.
        std::vector<double> block(size_t(fResponseSize), NaN);
        std::copy_n(v->begin(), std::min(v->size(), block.size()), block.begin());
        if (std::fwrite(block.data(), sizeof(double), block.size(), fFile) != block.size())
          throw Exception("Cannot write the file " + fResultFileName);
      }
}

void TVibrationSolver::ReadexcResult(int Index) {
  if (!fFile) return;
  // Byte offset of record Index. With 10 coordinates, 2 enabled excitations and 8-byte doubles,
  // record 3 starts at 3 * 10 * 2 * 2 * 8 = 960. Enabling or disabling an excitation after the
  // analysis would shift this offset.
  const long at = long(Index) * long(fResponseSize) * long(excEnabledCount()) * 2 * long(sizeof(double));
  if (std::fseek(fFile, at, SEEK_SET) != 0) throw Exception("Cannot read the file " + fResultFileName);
  for (const auto& e : ForceList)
    if (e->Enabled())
      for (std::vector<double>* v : {&e->ExcVectorC, &e->ExcVectorS}) {
        v->assign(size_t(fResponseSize), 0.0);
        if (std::fread(v->data(), sizeof(double), v->size(), fFile) != v->size())
          throw Exception("Cannot read the file " + fResultFileName);
      }
}

// ---------------------------------------------------------------- analysis

bool TVibrationSolver::Constrained() const {
  if (UsePPLinearization) return false;
  const TTreeInfo* t = sim::GetTreeInfo(1);
  return t && t->NTreeConstraintBlocks(true) > 0;
}

// Runs the sweep over all frequencies and leaves the response in the result file. False means that
// nothing was computed; a frequency that cannot be solved does not fail the run but is recorded in
// fSkipped and listed in a warning at the end.
bool TVibrationSolver::DoVibrationAnalysis(base::TProcessIndicator* ProcessF) {
  ComputedForPP = UsePPLinearization;
  if (ComputedForPP) {
    base::ShowProgramMessage(base::LocalisedStrings(12640), base::mtError, {base::mbOK});
    return false;
  }
  TLASolver* la = ActiveLASolver;
  if (!M || !C || !la || !sim::MainObject || !sim::GetTreeInfo(1)) return false;
  sim::TMainObject& mo = *sim::MainObject;
  // What the analysis changes comes back on every path: the next run
  // computes its forces as an ordinary run.
  struct TRestore {
    uint8_t Mode = sim::LinearizationMode;
    int Method = sim::IntegrationMethod;
    bool Started = false;
    // The simulation is ended while the method and mode of the analysis are still set, and only
    // then do the earlier ones return. Started keeps an early return from ending a simulation that
    // was not begun.
    ~TRestore() {
      if (Started && sim::MainObject) sim::MainObject->SimulationStarts(false);
      sim::IntegrationMethod = Method;
      sim::LinearizationMode = Mode;
    }
  } restore;
  if (sim::IntegrationMethod == sim::ElementParallelSolverMode) sim::IntegrationMethod = 5;
  sim::LinearizationMode = 5;
  InitLinearVibrations();
  ParseFrequencies();
  const int N = excFrequencyCount();
  // Zero when the list has no frequency or no excitation is enabled; the test comes before the
  // simulation is started and the result file opened.
  if (N * MultipleFrequenciesCount() <= 0) return false;
  const int n = M->Size;
  SetMatrixSize(n);
  TTreeInfo& t = *sim::GetTreeInfo(1);
  // The system is solved in the n coordinates of M, but with constraints the response is expanded
  // to all GSize coordinates of the tree, and the records have that length. It is set before
  // OpenResultFile and the first solve, which both lead to its use.
  fResponseSize = Constrained() ? t.GSize : n;
  mo.SetMOPredictorMode(false);
  mo.SimulationStarts(true);
  restore.Started = true;
  if (t.DataSource) t.DataSource->KinemCalculation = 1;
  sim::ComputeTreeEquations(false, 1);
  mo.GetForcesForIndex();
  OpenResultFile();
  if (ProcessF) {
    ProcessF->SetProcessText(base::LocalisedStrings(1970));
    ProcessF->SetSubProcess(base::LocalisedStrings(1971));
    ProcessF->SetPBPosition(0);
  }
  // The excitation vectors are formed once, ahead of the frequency loop, which takes copies of
  // them. Kinematic excitations also get one force amplitude pair per frequency, kept for
  // ComputeVariables.
  for (const auto& e : ForceList) {
    e->ComputeExcitationVector(*la);
    if (e->ExcitationType() == exctKinematic) {
      e->KinFc.assign(size_t(N), 0.0);
      e->KinFs.assign(size_t(N), 0.0);
    }
  }
  // Forces the profile to be built anew for the present matrices; it then serves all frequencies
  // of this run.
  fSystem.reset();
  fSkipped.clear();
  for (int j = 0; j < N; ++j) {
    const double w = TwoPi * excFrequencyArray[size_t(j)];
    sim::LinearizationMode = 5;
    // The handler may refill M and D for this frequency. The profile is taken at the first solve,
    // after the first of these calls, so entries that a later call adds outside it do not enter
    // the system.
    if (OnSetExcitationFrequency) OnSetExcitationFrequency(excFrequencyArray[size_t(j)], M, D);
    bool solved = true;
    for (int g = 0; g < MultipleFrequenciesCount(); ++g)
      for (int i = 0;; ++i) {
        TExcitationForce* e = ExcitationByFrequency(g, i);
        if (!e) break;
        e->Frequency = w;
        // The solve overwrites its right-hand side with the response, so it works on copies and
        // GEVectorC and GEVectorS stay intact for the next frequency.
        e->ExcVectorC = e->GEVectorC;
        e->ExcVectorS = e->GEVectorS;
        if (e->ExcitationType() == exctInertia)
          for (std::vector<double>* v : {&e->ExcVectorC, &e->ExcVectorS})
            for (double& x : *v) x *= w * w;
        // Phase is in degrees. The sine and cosine passed below are the cosine and sine amplitudes
        // of a sin(w t + phi): a phase of 90 degrees gives Sc = a and Ss = 0, a pure cosine.
        const double phi = e->Phase * 0.017453292519943295;
        // The call stands before "&& solved" on purpose: in the other order one failure would
        // short-circuit the remaining excitations and leave their unsolved right-hand sides in the
        // record.
        solved = GetSingleExcitation(w * e->FrequencyFactor, std::sin(phi) * e->KinemFactor(),
                                     std::cos(phi) * e->KinemFactor(), e->ExcitationType() != exctKinematic,
                                     e->ExcVectorC, e->ExcVectorS, e->Fc, e->Fs) &&
                 solved;
        if (e->ExcitationType() == exctKinematic) {
          e->KinFc[size_t(j)] = e->Fc;
          e->KinFs[size_t(j)] = e->Fs;
        }
      }
    // One failing excitation marks the whole frequency as skipped. Its record is still written
    // below, which keeps record j at frequency j.
    if (!solved) fSkipped.push_back(excFrequencyArray[size_t(j)]);
    if (ProcessF) ProcessF->SetPBPosition(int(std::lround(double(j + 1) / N * 100)));
    WriteResults();
  }
  std::fflush(fFile);
  // The handler runs while the simulation is still started and the analysis's mode is set; restore
  // undoes both only on return.
  if (OnEndAnalysis) OnEndAnalysis(this);
  fSystem.reset();
  if (!fSkipped.empty()) {
    std::string list;
    for (double f : fSkipped) list += (list.empty() ? "" : ", ") + FloatToStrF(f, ffGeneral, 15, 0);
    base::ShowProgramMessage(Format(base::LocalisedStrings(12641), {list}), base::mtWarning, {base::mbOK});
  }
  return true;
}

// Frequency is angular. On entry GC and GS hold the cosine and sine amplitudes of the generalized
// force, on return those of the response. Without ForceExcitation GC is the direction vector of a
// kinematic excitation, GS is only written, and Sc, Ss, Fc and Fs come into use. When the system
// cannot be solved the response is filled with NaN and the force amplitudes are set to 0.
bool TVibrationSolver::GetSingleExcitation(double Frequency, double Sc, double Ss, bool ForceExcitation,
                                           std::vector<double>& GC, std::vector<double>& GS, double& Fc, double& Fs) {
  const int n = fMatrixSize;
  if (!M || !C || n < 1 || M->Size != n || C->Size != n) return false;
  // A missing damping matrix, or one of another size, means an undamped system with a zero
  // imaginary part.
  const bool damping = D && D->Size == n;
  if (!fSystem) {
    fSystem = std::make_unique<TComplexSystem>(n);
    // A tracked-vehicle model numbers the coordinates of the dense system
    // in reverse; the profiled storage of the first model kind keeps them.
    fReversed = sim::ModelFlag2 && !sim::ModelFlag1;
    fSystem->Reversed = fReversed;
    if (!fReversed) {
      for (int i = 1; i <= n; ++i) {
        // The smallest start among the matrices covers them all: starts 3, 5 and 4 in row 6 give
        // 3. The clamp below keeps the diagonal inside the profile.
        int row = std::min(C->IndHorL[i], M->IndHorL[i]), col = std::min(C->IndVertU[i], M->IndVertU[i]);
        if (damping) {
          row = std::min(row, D->IndHorL[i]);
          col = std::min(col, D->IndVertU[i]);
        }
        fSystem->RowStart[size_t(i - 1)] = std::clamp(row, 1, i);
        fSystem->ColStart[size_t(i - 1)] = std::clamp(col, 1, i);
      }
    } else {
      // Every entry of the three profiles at its place in the reversed
      // numbering: row i's entries left of the diagonal become column
      // entries above it, and the other way round.
      for (int i = 1; i <= n; ++i) fSystem->RowStart[size_t(i - 1)] = fSystem->ColStart[size_t(i - 1)] = i;
      // Widens the profile to hold entry (i, j) of the model. With n = 5, entry (4, 2) moves to
      // (2, 4), which lies above the diagonal, so column 4 must start at row 2 or higher up.
      auto mark = [&](int i, int j) {
        const int a = n - i + 1, b = n - j + 1;
        int32_t& start = b <= a ? fSystem->RowStart[size_t(a - 1)] : fSystem->ColStart[size_t(b - 1)];
        start = std::min(start, std::min(a, b));
      };
      for (const numerics::TMatrixProfiled* X : {C, M, damping ? D : nullptr}) {
        if (!X) continue;
        for (int i = 1; i <= n; ++i) {
          for (int j = std::clamp(X->IndHorL[i], 1, i); j <= i; ++j) mark(i, j);
          for (int k = std::clamp(X->IndVertU[i], 1, i); k <= i; ++k) mark(k, i);
        }
      }
    }
    // The last column of each row that a column's profile reaches: the
    // largest j whose column starts at or above row i.
    std::vector<int> reach(size_t(n) + 1, 0);
    // With column starts 1, 1, 3, 2 the columns starting at rows 1, 2 and 3 reach to 2, 4 and 3.
    // The running maximum then gives row ends 2, 4, 4, 4, so row 3 has room up to column 4.
    for (int j = 1; j <= n; ++j) {
      int& r = reach[size_t(fSystem->ColStart[size_t(j - 1)])];
      r = std::max(r, j);
    }
    for (int i = 1, last = 0; i <= n; ++i) {
      last = std::max(last, reach[size_t(i)]);
      fSystem->RowEnd[size_t(i - 1)] = std::max(last, i);
    }
    fSystem->Allocate();
  }
  TComplexSystem& s = *fSystem;
  const double w2 = Frequency * Frequency;
  // Entry (i, j) of the system in its own numbering from the model's.
  auto set = [&](int i, int j) {
    const int a = s.Outer(i), b = s.Outer(j);
    s.Re()[i][j] = C->Matrix[a][b] - w2 * M->Matrix[a][b];
    s.Im()[i][j] = damping ? D->Matrix[a][b] * Frequency : 0.0;
  };
  // The system over its profile only: a banded model stays cheap.
  for (int i = 1; i <= n; ++i) {
    for (int j = s.RowStart[size_t(i - 1)]; j <= i; ++j) set(i, j);
    // A row's storage may span columns whose profile starts further down. With column starts 1, 2,
    // 1 row 1 reaches column 3, but entry (1, 2) is outside the profile and is passed over.
    for (int j = i + 1; j <= s.RowEnd[size_t(i - 1)]; ++j)
      if (s.ColStart[size_t(j - 1)] <= i) set(i, j);
  }
  const VectIPtr rows(s.RowStart.data()), cols(s.ColStart.data()), ends(s.RowEnd.data());
  int status = 0;
  numerics::ComplexProfileDecompose(s.Re(), s.Im(), n, status, rows, cols, false, false);
  auto fail = [&] {
    // The length is that of a finished response, expanded if there are constraints, so the caller
    // stores it like any other.
    GC.assign(size_t(fResponseSize > 0 ? fResponseSize : n), NaN);
    GS.assign(GC.size(), NaN);
    Fc = Fs = 0;
    return false;
  };
  if (status != 0) return fail();
  // R + iI := X with ((C - w^2 M) + i w D) X = R - iI.
  auto solve = [&](std::vector<double>& R, std::vector<double>& I) {
    for (double& x : I) x = -x;
    s.Renumber(R, I);
    numerics::Vec3RPtr br{}, bi{};
    br[1] = VectRPtr(R.data());
    bi[1] = VectRPtr(I.data());
    int st = 0;
    numerics::ComplexProfileSolve(s.Re(), s.Im(), br, bi, n, 1, st, rows, cols, ends, false, false, false, false);
    s.Renumber(R, I);
  };
  GC.resize(size_t(n), 0.0);
  GS.resize(size_t(n), 0.0);
  // Example with one coordinate: if C - w^2 M = 0 and w D = 1, a force GC = 1, GS = 0 gives X =
  // 1/i = -i, so GC = 0 and GS = 1, a response a quarter period behind the force.
  if (ForceExcitation) {
    s.R.assign(GC.begin(), GC.end());
    s.I.assign(GS.begin(), GS.end());
    solve(s.R, s.I);
    GC = s.R;
    for (int i = 0; i < n; ++i) GS[size_t(i)] = -s.I[size_t(i)];
  } else {
    const std::vector<double> g(GC.begin(), GC.end());
    std::vector<double> P = g, Q(size_t(n), 0.0);
    solve(P, Q);
    for (double& x : Q) x = -x;
    std::vector<double> R(size_t(n), 0.0), I = g;
    solve(R, I);
    for (double& x : I) x = -x;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (int i = 0; i < n; ++i) {
      s1 += g[size_t(i)] * P[size_t(i)];
      s2 += g[size_t(i)] * Q[size_t(i)];
      s3 += g[size_t(i)] * R[size_t(i)];
      s4 += g[size_t(i)] * I[size_t(i)];
    }
    const double det = s1 * s4 - s2 * s3;
    // A zero determinant gives zero force amplitudes and with them a zero response; it is not
    // treated as a failure.
    if (std::fabs(det) > 0) {
      Fc = (Sc * s4 - Ss * s2) / det;
      Fs = (Ss * s1 - Sc * s3) / det;
    } else {
      Fc = Fs = 0;
    }
    // The system is linear, so the response to both force amplitudes is the sum of the two unit
    // responses, without a third solve.
    for (int i = 0; i < n; ++i) {
      GC[size_t(i)] = P[size_t(i)] * Fc + R[size_t(i)] * Fs;
      GS[size_t(i)] = Q[size_t(i)] * Fc + I[size_t(i)] * Fs;
    }
  }
  // Overflow in a nearly singular system can pass the decomposition's status. The test stands
  // before the expansion, which would move the model along these values.
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(GC[size_t(i)]) || !std::isfinite(GS[size_t(i)])) return fail();
  if (Constrained()) {
    ExpandOverConstraints(GC);
    ExpandOverConstraints(GS);
  }
  return true;
}

// ---------------------------------------------------------------- variables

void TVibrationSolver::ApplyVibrationState(double Phi, double Scale, double Freq) {
  // Starting from the snapshot keeps successive samples from adding up, since the coordinates
  // below are incremented.
  sim::RestoreStateSnapshot(3, false);
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss) continue;
    for (int b = 1; b <= NCoord(*ss); ++b) {
      // The number in the response vector of the subsystem's coordinate b, in the order in which
      // ExpandOverConstraints lays out its result.
      const int c = b + ss->SizeShift;
      ss->xss[1][b] += Scale * GetVibraionCoordinate(c, Phi);
      ss->xss[2][b] = Scale * GetVibraionVelocity(c, Phi, Freq);
      ss->IntegrSet.dx[3][b] = Scale * GetVibraionAcceleration(c, Phi, Freq);
      // The predictors get the same coordinates and velocities, so that both copies of the state
      // agree.
      ss->IntegrSet.pred_[1][b] = ss->xss[1][b];
      ss->IntegrSet.pred_[2][b] = ss->xss[2][b];
    }
    ss->Refresh();
  }
  if (TTreeInfo* t = sim::GetTreeInfo(1)) {
    // The accelerations held belong to the previous state, so their mark is cleared before they
    // are asked for.
    t->AccelerationsComputed = false;
    t->ComputeAccelerations();
    t->TreeComputeForces(1, -1);
  }
}

// Adds the variable for the excitation force, only when the single excitation of the list is
// kinematic. A variable of that type already present ends the call, so repeated calls add no
// duplicate.
void TVibrationSolver::AddForceForKinematics() {
  if (!VariableList || VariableList->Pages.empty() || ForceList.size() != 1 ||
      ForceList[0]->ExcitationType() != exctKinematic)
    return;
  for (int i = 0; i < VariableList->TotalVarCount(); ++i)
    if (const results::TVariableInfo* v = VariableList->GetVariableInfo(i); v && v->v_type == ExcitationForceVariable)
      return;
  auto v = std::make_unique<results::TVariableInfo>(nullptr);
  v->v_type = ExcitationForceVariable;
  v->v_ident = "F(excitation)";
  v->v_comment = base::LocalisedStrings(2003) + ", " + base::LocalisedStrings(983);
  // The excitation is looked up at each value: the list may have changed
  // (excitations deleted, a file read) since the variable was made.
  v->fOnGetRealValue = [this] {
    for (const auto& e : ForceList)
      if (e->ExcitationType() == exctKinematic) return e->GetKinForceValue();
    return 0.0;
  };
  VariableList->Pages.front()->AddVariable(std::move(v));
  if (OnRefreshVariableWindow) OnRefreshVariableWindow();
}

// Each record is the frequency followed by one amplitude or phase per variable value. The values
// are taken at the equilibrium first, then at 29 phases of the scaled response, and the curve
// through the samples gives the result. At the end the model returns to the state it had at the
// snapshot.
void TVibrationSolver::ComputeVariables(base::TProcessIndicator* ProcessF) {
  ResponseRecords.clear();
  if (!VariableList || !sim::MainObject) return;
  const int n = VariableList->GetVariableValueCount();
  if (n <= 0) return;
  // The variables are evaluated as the analysis computed its forces; what
  // that changes comes back on every path.
  struct TRestore {
    uint8_t Mode = sim::LinearizationMode;
    int Method = sim::IntegrationMethod;
    ~TRestore() {
      if (sim::MainObject) sim::MainObject->SimulationStarts(false);
      sim::IntegrationMethod = Method;
      sim::LinearizationMode = Mode;
    }
  } restore;
  if (sim::IntegrationMethod == sim::ElementParallelSolverMode) sim::IntegrationMethod = 5;
  sim::LinearizationMode = 5;
  sim::MainObject->SimulationStarts(true);
  if (ProcessF) {
    ProcessF->SetSubProcess(base::LocalisedStrings(1998));
    ProcessF->SetPBPosition(0);
  }
  VariableList->Mode = results::vlAuto;
  VariableList->RewriteFiles(false);
  std::vector<float> V0(size_t(n), 0.f), P0(size_t(n), 0.f), R(size_t(n) + 1, 0.f);
  // Without this the force amplitudes of the last solved frequency would enter the equilibrium
  // values V0.
  for (const auto& e : ForceList)
    if (e->ExcitationType() == exctKinematic) e->Fc = e->Fs = 0;
  VariableList->Compute(V0.data());
  // The equilibrium, stored once, from which ApplyVibrationState starts each sample.
  sim::StoreStateSnapshot(3);
  double s = 0.01;
  if (sim::ModelFlag3) {
    // With ModelFlag3 the scale brings the largest amplitude found to 0.01: g = 0.05 gives s =
    // 0.2. With g = 0 the scale is 0 and the sampling is left out, which avoids the division 1 /
    // s.
    double g = 0;
    for (const auto& e : ForceList) g = std::max(g, e->MaxVibrCoor());
    s = g > 0 ? 0.01 / g : 0;
  }
  GeometryScaleFactor = s;
  constexpr int Samples = 29;
  // The curves of one frequency (made anew for each: an interpolation keeps
  // the stencil of its last points).
  std::vector<curves::TVibrationInterpolation> shapes;
  auto newShapes = [&] {
    shapes = std::vector<curves::TVibrationInterpolation>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      shapes[size_t(i)].SetCount(Samples);
      shapes[size_t(i)].EquilibriumValue = V0[size_t(i)];
      shapes[size_t(i)].SetOrder(4);
      shapes[size_t(i)].ScaleFactor = s;
      shapes[size_t(i)].Presented = true;
    }
  };
  const int N = excFrequencyCount();
  for (int k = 0; k < N; ++k) {
    ReadexcResult(k);
    for (const auto& e : ForceList)
      if (e->ExcitationType() == exctKinematic && size_t(k) < e->KinFc.size()) {
        // The force amplitudes are scaled like the motion, so that the factor 1 / s applied to the
        // variables suits both.
        e->Fc = e->KinFc[size_t(k)] * s;
        e->Fs = e->KinFs[size_t(k)] * s;
      }
    // A frequency the analysis skipped has no record.
    if (std::find(fSkipped.begin(), fSkipped.end(), excFrequencyArray[size_t(k)]) != fSkipped.end()) continue;
    R[0] = float(excFrequencyArray[size_t(k)]);
    // Without a scale to sample with (no response at all) the values are 0.
    std::fill(R.begin() + 1, R.end(), 0.f);
    if (s > 0) {
      newShapes();
      for (int p = 1; p <= Samples; ++p) {
        // 29 samples make 28 steps, with both ends of the period included: p = 1 is 0, p = 8 a
        // quarter period and p = 29 the full 2 pi.
        const double phi = (p - 1) * TwoPi / (Samples - 1);
        for (const auto& e : ForceList)
          if (e->ExcitationType() == exctKinematic) e->LocalPhi = phi;
        ApplyVibrationState(phi, s, excFrequencyArray[size_t(k)]);
        // During the sampling R serves as scratch for the values at one phase; its first entry,
        // the frequency, is left alone. The final results overwrite the rest below.
        VariableList->ComputeDifference(R.data() + 1, V0.data(), 1 / s);
        for (int i = 0; i < n; ++i) {
          shapes[size_t(i)].XArray[size_t(p - 1)] = phi;
          shapes[size_t(i)].YArray[size_t(p - 1)] = R[size_t(i) + 1];
        }
      }
      for (int i = 0; i < n; ++i) {
        curves::TVibrationInterpolation& f = shapes[size_t(i)];
        if (vaType == vatAmplitude) {
          R[size_t(i) + 1] = float(f.ComputeMaxMin() ? f.MaxAbs() : f.YArray[0]);
        } else if (f.ComputeRoots()) {
          // In degrees and relative to the first frequency: 30 there and 75 here give 45. If the
          // first frequency was skipped or its curve had no roots, P0 stays 0 and the phases
          // appear unshifted.
          const double phase = f.Phase() * 57.29577951308232;
          if (k == 0) P0[size_t(i)] = float(phase);
          R[size_t(i) + 1] = float(phase - P0[size_t(i)]);
        } else {
          R[size_t(i) + 1] = 0;
        }
      }
    }
    VariableList->SaveValues(R.data());
    // Skipped frequencies add no record, so a record's index may differ from its frequency's
    // index; entry 0 identifies it.
    ResponseRecords.push_back(R);
    if (ProcessF) ProcessF->SetPBPosition(int(std::lround(double(k) / N * 100)));
  }
  VariableList->CloseFiles();
  GeometryScaleFactor = 1;
  // A zero scale evaluates the model at the snapshot's coordinates with zero velocities. The
  // restore after it brings back the snapshot's own velocities too.
  ApplyVibrationState(0, 0, 0);
  sim::RestoreStateSnapshot(3, false);
}

// On entry V holds the independent coordinates in tree order, on return all coordinates of the
// tree, the dependent ones following from the constraints. The model is moved for this and put
// back.
void TVibrationSolver::ExpandOverConstraints(std::vector<double>& V) {
  TTreeInfo& t = *sim::GetTreeInfo(1);
  double largest = 0;
  for (double x : V) largest = std::max(largest, std::fabs(x));
  std::vector<double> out(size_t(std::max(fResponseSize, 0)), 0.0);
  // A zero response expands to zeros; the step below would divide by zero.
  if (largest == 0) {
    V = std::move(out);
    return;
  }
  // A move of ExpansionStep along V both ways, the constraints met again
  // after each: the central difference of the constraint solution.
  const double h = ExpansionStep / largest;
  // Snapshot 4 is separate from snapshot 3, which ComputeVariables uses for the equilibrium.
  sim::StoreStateSnapshot(4);
  std::vector<std::vector<double>> saved;
  ForEachTreeSubsystem(t, [&](int, TSimSubsystem& ss) { saved.emplace_back(&ss.xss[1][1], &ss.xss[1][1] + NVel(ss)); });
  for (double sign : {1.0, -1.0}) {
    size_t p = 0;
    ForEachTreeSubsystem(t, [&](int, TSimSubsystem& ss) {
      for (int b = 1; b <= NCoord(ss) && ss.IndxG; ++b)
        if (ss.IndxG[b] == 1 && p < V.size()) ss.xss[1][ActualCoordinate(ss, b)] += sign * h * V[p++];
    });
    sim::RecomputeDependentQuaternionComponents(1);
    // The second pass forms the equations at the coordinates corrected by the first, which reduces
    // the error left by the nonlinear constraints.
    for (int pass = 0; pass < 2; ++pass) {
      if (t.DataSource) t.DataSource->KinemCalculation = 1;
      sim::ComputeTreeEquations(false, 1);
      sim::CorrectTreeConstraints(1, true);
    }
    // Entry SizeShift + b for coordinate b of every subsystem.
    size_t k = 0;
    ForEachTreeSubsystem(t, [&](int, TSimSubsystem& ss) {
      const std::vector<double>& x0 = saved[k++];
      for (int b = 1; b <= NCoord(ss) && b <= int(x0.size()); ++b) {
        const size_t at = size_t(ss.SizeShift + b - 1);
        // The two directions add up to the central difference. Moves of 0.002 and -0.002 at h =
        // 0.005 contribute 0.2 each, giving 0.4; error terms even in h cancel.
        if (at < out.size()) out[at] += sign * (ss.xss[1][b] - x0[size_t(b - 1)]) / (2 * h);
      }
    });
    // Both directions must start from the same state, so the coordinates are put back within the
    // loop.
    sim::RestoreStateSnapshot(4, false);
  }
  // The snapshot returns the state; this call forms the tree's equations for it again after the
  // moved evaluations.
  sim::ComputeTreeEquations(false, 1);
  V = std::move(out);
}

}  // namespace zq::linan
