#include "apps/zqrun/EquilibriumRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/StringList.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/TireReductionHooks.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"

namespace zq::apps {

namespace {
// The stiffness at the equilibrium through the linear-analysis solver's own
// columns, the tire linearised node by node (Optimal) or as a whole, into
// K (n x n); the tire's setting is given back.
// The coordinates and velocities of every subsystem.
std::vector<std::vector<double>> ModelState() {
  std::vector<std::vector<double>> state;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    const int n = ss ? ss->SizeCount() : 0;
    std::vector<double> v;
    for (int m = 1; m <= 2; ++m)
      for (int j = 1; j <= n; ++j) v.push_back(ss->xss[m][j]);
    state.push_back(std::move(v));
  }
  return state;
}
void SetModelState(const std::vector<std::vector<double>>& State) {
  for (int i = 1; i <= sim::SimSubsystemCount() && size_t(i) <= State.size(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    const int n = ss ? ss->SizeCount() : 0;
    const std::vector<double>& v = State[size_t(i - 1)];
    if (v.size() != size_t(2 * n)) continue;
    size_t at = 0;
    for (int m = 1; m <= 2; ++m)
      for (int j = 1; j <= n; ++j) ss->xss[m][j] = v[at++];
  }
}

// True when the coordinates of two states agree to round-off (the search
// did not move the model).
bool SameCoordinates(const std::vector<std::vector<double>>& A, const std::vector<std::vector<double>>& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i].size() != B[i].size()) return false;
    const size_t n = A[i].size() / 2;  // coordinates, then velocities
    for (size_t j = 0; j < n; ++j)
      if (std::fabs(A[i][j] - B[i][j]) > 1e-12 * (1 + std::fabs(A[i][j]))) return false;
  }
  return true;
}

// Above this many coordinates the stability of an equilibrium is told by
// the inertia of its matrices.
constexpr int InertiaOrder = 1000;

// True when the equilibrium the search stands at is unstable: its stiffness
// has a negative eigenvalue against the mass (an imaginary frequency, given
// as a negative one), beyond the round-off of the largest.
// The linearisation moves the coordinates (a gear pair's static rule, the
// columns' steps): the state found is put back after it.
bool UnstableEquilibrium() {
  const std::vector<std::vector<double>> found = ModelState();
  // A large model (a flexible body's mesh): the full eigenvalue solve
  // costs the cube of its order (hours at 7 500 coordinates); the inertia
  // of its matrices in their profile answers the same question (an
  // eigenvalue below -1e-10 of the largest), unless a pivot leaves it
  // undecided.
  if (sim::MainObject && sim::MainObject->NumberOfCoordinates() > InertiaOrder) {
    const linan::TInertiaAnswer answer = linan::EquilibriumStabilityByInertia(1, 1e-10);
    linan::FreeLinearMatrices();
    SetModelState(found);
    if (answer == linan::TInertiaAnswer::Failed) return false;
    if (answer != linan::TInertiaAnswer::Undecided) return answer == linan::TInertiaAnswer::Unstable;
  }
  std::vector<double> omega;
  linan::TSquareRows modes;
  const bool ok = linan::ComputeLinearMatrices(1, omega, modes, false, -1, false, numerics::MatrRPtr(), nullptr);
  linan::FreeLinearMatrices();
  SetModelState(found);
  if (!ok) return false;
  double largest = 0;
  for (double w : omega) largest = std::max(largest, w * w);
  for (double w : omega)
    if (w < 0 && w * w > 1e-10 * std::max(1.0, largest)) return true;
  return false;
}

// The damped run of the linear-analysis solver (mass-proportional damping,
// the solver's settings) from the present state, until the kinetic energy
// stays below its stop level: true when it came to rest.
bool SettleByDampedRun() {
  linan::TLASolver solver(nullptr);
  const int savedType = linan::EquilibriumType;
  linan::EquilibriumType = 1;
  solver.hMethUse = sim::IntegrationMethod;
  bool settled = false;
  try {
    settled = solver.ComputeEquilibrium(false);
  } catch (...) {
    linan::EquilibriumType = savedType;
    throw;
  }
  linan::EquilibriumType = savedType;
  return settled;
}

bool SolverStiffness(bool Optimal, numerics::MatrRPtr K) {
  const sim::TTireReductionHooks& h = sim::TireReductionHooks();
  const bool saved = h.OptimalLinearization && h.OptimalLinearization();
  if (h.SetOptimalLinearization) h.SetOptimalLinearization(Optimal);
  linan::TLASolver solver(nullptr);
  const bool ok = solver.ComputeAllMatrices(numerics::MatrRPtr(), numerics::MatrRPtr(), K, numerics::MatrRPtr(), false,
                                            true, false);
  if (h.SetOptimalLinearization) h.SetOptimalLinearization(saved);
  return ok;
}
}  // namespace

int RunEquilibria(const sim::TBatchOptions& Options, std::ostream& Out, std::ostream& Err, bool Frequencies,
                  int SolverPath) {
  // Nobody answers a question here: every message goes to the log.
  const bool oldBatch = base::BatchMode;
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  const auto oldLogged = base::OnMessageLogged;
  base::OnMessageLogged = [&Err](const std::string& Line) { Err << Line << "\n"; };
  int exitCode = 0;
  for (const std::string& dirArg : Options.ModelDirs) {
    const std::filesystem::path dir = std::filesystem::path(dirArg).lexically_normal();
    std::error_code ec;
    const std::string name = sim::ModelNameOfDirectory(dir);
    Out << "model " << dirArg << "\n";
    std::string error;
    if (!std::filesystem::exists(dir / "input.dat", ec))
      error = "no model directory (no input.dat)";
    else if (!sim::BatchRunHooks.OpenModel || !sim::BatchRunHooks.OpenModel(dir.string(), error))
      error = error.empty() ? "the model cannot be read" : error;
    if (!error.empty()) {
      base::ShowProgramMessage("cannot open " + dirArg + ": " + error, base::mtError, {base::mbOK}, 0, false);
      Out << "  rejected: cannot open\n";
      exitCode = 1;
      continue;
    }
    // The linear-analysis settings of the model's configuration text.
    bool refused = false;
    try {
      if (sim::BatchRunHooks.UseConfiguration && sim::BatchRunHooks.UseConfiguration(dir.string(), name).Refused) {
        // A value of the text cannot be read (told already).
        Out << "  rejected: the configuration cannot be read\n";
        refused = true;
      }
    } catch (const std::exception& e) {
      if (!dynamic_cast<const base::EZQExceptionWithMessage*>(&e))
        base::ShowProgramMessage(dirArg + ": " + e.what(), base::mtError, {base::mbOK}, 0, false);
      Out << "  rejected: the search cannot be set up\n";
      refused = true;
    }
    if (refused) {
      exitCode = 1;
      if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
      continue;
    }
    // The command asks for the equilibrium: it is sought by the Newton
    // iteration whatever the model's setting of the automatic equilibrium,
    // as the equilibrium button of the linear-analysis window does. With
    // that setting off the solver evaluates at the present position and
    // counts it as found, which here was printed as an equilibrium found
    // (a pendulum released 120 degrees from hanging "found" where it was,
    // its frequency that of the linearisation there).
    const bool oldAuto = linan::AutoEquilibrium;
    linan::AutoEquilibrium = true;
    struct TRestoreAuto {
      bool Value;
      ~TRestoreAuto() { linan::AutoEquilibrium = Value; }
    } restoreAuto{oldAuto};
    int iterations = 0;
    std::string last = "e=0";
    // An error that ends the search or the frequencies (a singular
    // Jacobian, a model that cannot be evaluated) is logged as it is raised:
    // the model counts as failed, the search has put its state of entry
    // back, and the next model is taken.
    bool searched = false;
    // The search and the frequencies are a static and linear analysis.
    const sim::TCalculationKindScope kind(sim::StaticOrLinearAnalysisKind);
    try {
      const auto search = [&] {
        return linan::SolveStaticEquilibrium(
            1, false, false, false, false,
            [&](const std::string& Text) {
              ++iterations;
              last = Text;
              Out << "  iteration " << iterations << ": " << Text << "\n";
            },
            false, false, nullptr);
      };
      const std::vector<std::vector<double>> entry = ModelState();
      bool found = search();
      // The Newton iteration finds the equilibrium next to the start, which
      // may be an unstable one (a pendulum released 120 degrees from
      // hanging reaches it upright). The static equilibrium sought is the
      // one the model comes to rest in: from an unstable one the model is
      // let settle from its start by the damped run, and the iteration
      // then finds the equilibrium it rests at. A model that starts at an
      // unstable equilibrium (a pendulum exactly upright), or that the
      // damped run brings to rest at one, is in equilibrium there: it is
      // found, and said to be unstable (its frequencies show the imaginary
      // one as negative).
      bool unstable = false;
      if (found && UnstableEquilibrium()) {
        if (SameCoordinates(entry, ModelState())) {
          Out << "  equilibrium: unstable (an imaginary frequency), where the model starts\n";
          unstable = true;
        } else {
          Out << "  equilibrium: unstable after " << iterations << " iterations, " << last
              << " (an imaginary frequency): sought again from the start by a damped run\n";
          SetModelState(entry);
          iterations = 0;
          last = "e=0";
          found = SettleByDampedRun() && search();
          if (found && UnstableEquilibrium()) {
            Out << "  equilibrium: the damped run came to rest at an unstable one\n";
            unstable = true;
          }
        }
      }
      searched = true;
      Out << "  equilibrium: " << (found ? "found" : "not found") << " after " << iterations << " iterations, "
          << last << (found && unstable ? ", unstable" : "") << "\n  coordinates:";
      for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
        const sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
        for (int j = 1; j <= ss->SizeCount(); ++j) Out << " " << FloatToStrF(ss->xss[1][j], ffGeneral, 10, 2);
      }
      Out << "\n";
      if (!found) exitCode = 1;
      if (found && Frequencies) {
        // The matrices at the equilibrium just found.
        std::vector<double> omega;
        linan::TSquareRows modes;
        const int n = sim::GetTreeInfo(1)->SizeGen;
        numerics::MatrRPtr K = SolverPath ? numerics::NewRealMatrix(n, n) : numerics::MatrRPtr();
        const bool ok = (!K || SolverStiffness(SolverPath == 1, K)) &&
                        linan::ComputeLinearMatrices(1, omega, modes, false, -1, false, K, nullptr);
        if (K) numerics::DisposeRealMatrix(K, n);
        if (ok) {
          for (size_t i = 0; i < omega.size(); ++i) {
            char line[64];
            std::snprintf(line, sizeof line, SolverPath ? "%.12g" : "%.6g", omega[i] / (2 * M_PI));
            Out << "  frequency " << i + 1 << ": " << line << " Hz\n";
          }
        } else {
          Out << "  frequencies: not computed\n";
          exitCode = 1;
        }
        linan::FreeLinearMatrices();
      }
    } catch (const std::exception& e) {
      if (!dynamic_cast<const base::EZQExceptionWithMessage*>(&e))
        base::ShowProgramMessage(dirArg + ": " + e.what(), base::mtError, {base::mbOK}, 0, false);
      linan::FreeLinearMatrices();
      if (searched)
        Out << "  frequencies: not computed\n";
      else
        Out << "  equilibrium: not found after " << iterations << " iterations, " << last << " (the search failed)\n";
      exitCode = 1;
    }
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  }
  base::OnMessageLogged = oldLogged;
  base::BatchMode = oldBatch;
  return exitCode;
}

}  // namespace zq::apps
