/*
 * Condenses the first tire of a model and spins it up, by wrapping the batch runner's hooks, and
 * also runs the condensation alone with a printed report. Each installer copies the hook it finds
 * and calls that copy first, so the hook installed last works on the state the earlier ones left.
 * Both the hook and the report go through CondenseFirstTire, which fills the caller's services and
 * reports failure in its result. The hook then puts the state back before it switches the tire to
 * reduced simulation, while the report only reads the tire's reducer.
 */
#include "apps/zqrun/TireReduce.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/TireReductionPage.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireCondensation.h"
#include "platform/rtl/StringList.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/BatchRunReport.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::apps {


namespace {

// The snapshot row that keeps the state from before a condensation (rows
// 1 and 2 belong to the run, 3 and 7 to the linear analysis).
constexpr int StateBeforeCondensation = 9;

// The condensation command on the model's first tire over the batch
// runner's equilibrium and stiffness. Error says why when it fails.
modules::ancf::TTireCondensationResult CondenseFirstTire(modules::ancf::TTireCondensationServices& s,
                                                         std::string& why) {
  s.Equilibrium = [] { return linan::SolveStaticEquilibrium(1, false, false, false, false, {}, false, false, nullptr); };
  // Holds a reference to the caller's string, so that string must live as long as s is used.
  // RunTireReductions uses s again after this function has returned, for the spin model error.
  s.Stiffness = [&why] { return linan::TreeStiffnessCopy(why); };
  s.Evaluate = linan::EvaluateTreeForces;
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  s.GSize = t ? t->GSize : 0;
  modules::ancf::TTireCondensationResult r;
  const std::vector<modules::ancf::TANCFTire*> tires = modules::ancf::ANCFTireList();
  // Done stays unset on this path, and callers go by Done rather than by the text.
  if (tires.empty()) {
    r.Error = "the model holds no tire";
    return r;
  }
  r = modules::ancf::RunTireCondensation(*tires.front(), s);
  // The matrices are needed only while the command runs. An exception skips this line, which is
  // why the handler in RunTireReductions frees them too.
  linan::FreeLinearMatrices();
  return r;
}

}  // namespace

// Out is kept by reference in the configuration hook and must outlive every run started after this
// call.
void InstallReducedTireRuns(std::ostream& Out) {
  // After the run: how often the regions moved and how the steps right
  // after a move fared against the others.
  const auto other = sim::BatchRunEndReport;
  // The earlier report is held by value and comes first; this one is appended to it. Without a
  // tire in reduced mode the text passes through unchanged.
  sim::BatchRunEndReport = [other] {
    std::string text = other ? other() : std::string();
    const std::vector<modules::ancf::TANCFTire*> tires = modules::ancf::ANCFTireList();
    // The mode is tested before Reducer is dereferenced on the next line.
    if (tires.empty() || tires.front()->TireModelMode() != modules::ancf::tmmReducedSimulation) return text;
    const auto& m = tires.front()->Reducer->MoveStatistics;
    // Steps are split into those right after a move and the others, each with its own count of
    // rejections. With 4 rejections before 10 steps after a move and 5 before 100 others, the
    // moves cost 0.4 rejections a step against 0.05.
    text += "  reduced tire " + tires.front()->Name() + ": regions moved " + std::to_string(m.Moves) +
            " times; rejected steps before the " + std::to_string(m.StepsAfterMoves) +
            " accepted steps right after a move " + std::to_string(m.RejectedAfterMoves) + ", before the " +
            std::to_string(m.OtherSteps) + " others " + std::to_string(m.RejectedOther) + "\n";
    return text;
  };
  auto original = sim::BatchRunHooks.UseConfiguration;
  sim::BatchRunHooks.UseConfiguration = [original, &Out](const std::string& ModelDir, const std::string& ModelName) {
    sim::TRunConfiguration c = original ? original(ModelDir, ModelName) : sim::TRunConfiguration{};
    // A refused configuration goes back at once, before any work on the tire.
    if (c.Refused) return c;
    // A tire that would meet the road with its reduced region is refused
    // before the condensation's work.
    if (const std::vector<modules::ancf::TANCFTire*> tires = modules::ancf::ANCFTireList(); !tires.empty())
      if (const std::string refused = tires.front()->ReducedRoadRefusal(); !refused.empty()) {
        // The text is shown first and then thrown, so whoever catches this exception type need not
        // show it again.
        base::ShowProgramMessage(ModelDir + ": " + refused, base::mtError, {base::mbOK}, 0, true);
        throw base::EZQExceptionWithMessage(refused);
      }
    modules::ancf::TTireCondensationServices s;
    std::string why;
    // The run starts from the state it would have had: the condensation's
    // equilibria are undone.
    sim::StoreStateSnapshot(StateBeforeCondensation);
    // This must stand between storing and restoring the snapshot, since solving the equilibria
    // changes the state the run would start from.
    const modules::ancf::TTireCondensationResult r = CondenseFirstTire(s, why);
    sim::RestoreStateSnapshot(StateBeforeCondensation, true);
    // Called once the state has been put back, just as InstallTireSpin calls it after writing its
    // velocities, so that the bodies follow the state now in force.
    for (modules::ancf::TSimANCFBody* b : modules::ancf::ANCFList()) b->OnReadInitials();
    // Null when the condensation did not finish, so the test below covers that failure and a
    // refused change of mode together.
    modules::ancf::TANCFTire* tire =
        r.Done && !modules::ancf::ANCFTireList().empty() ? modules::ancf::ANCFTireList().front() : nullptr;
    // The mode is changed only for a condensed tire, because the null test comes first.
    if (!tire || !tire->SetTireModelMode(modules::ancf::tmmReducedSimulation)) {
      // The reason in brackets is added only when it says something new: Error "a" with why "b"
      // gives "a (b)", while two equal texts give "a" once. An empty Error, possible when only the
      // change of mode was refused, reads "not condensed".
      const std::string text = "the tire cannot run reduced: " + (r.Error.empty() ? std::string("not condensed") : r.Error) +
                                (why.empty() || why == r.Error ? "" : " (" + why + ")");
      base::ShowProgramMessage(ModelDir + ": " + text, base::mtError, {base::mbOK}, 0, true);
      throw base::EZQExceptionWithMessage(text);
    }
    char mass[64];
    std::snprintf(mass, sizeof mass, "%.6g", r.ReducedMass);
    Out << "  tire " << tire->Name() << " condensed: " << r.StaticModeCount << " static modes, reduced mass " << mass
        << " kg" << (r.RimHeld ? ", the rim held in place while condensing" : "") << "\n";
    // Read after the change of mode, so the first count is that of the reduced tire and the second
    // that of the full one.
    Out << "  reduced simulation: " << tire->GetVarCount() << " tire coordinates of " << tire->GetFullVarCount()
        << "\n";
    return c;
  };
}

// Writes a rigid rotation into the starting velocities: each free node gets the speed om x (p -
// r0) and matching angle rates, and the rim gets its spin alone. The positions are only read.
void InstallTireSpin(double W) {
  auto original = sim::BatchRunHooks.UseConfiguration;
  sim::BatchRunHooks.UseConfiguration = [original, W](const std::string& ModelDir, const std::string& ModelName) {
    sim::TRunConfiguration c = original ? original(ModelDir, ModelName) : sim::TRunConfiguration{};
    // A refused configuration, a model without a tire or a state that is not laid out yet leaves
    // the velocities as they are, without a message.
    if (c.Refused) return c;
    const std::vector<modules::ancf::TANCFTire*> tires = modules::ancf::ANCFTireList();
    if (tires.empty()) return c;
    modules::ancf::TANCFTire& t = *tires.front();
    sim::TSimSubsystem* ss = t.Owner ? t.Owner->Subsystem : nullptr;
    // The state rows count from 1. Taking the address of element 1 makes x (positions) and v
    // (velocities) count from 0, as CoordIndex does below.
    double* x = ss && ss->xss[1] ? &ss->xss[1][1] : nullptr;
    double* v = ss && ss->xss[2] ? &ss->xss[2][1] : nullptr;
    // The rim's six coordinates are the last of bX. With fewer than six, n - 6 below would wrap
    // round to a huge unsigned index.
    if (!x || !v || t.bX.size() < 6) return c;
    t.AbsoluteToRelative(true);
    const numerics::TMatrix3 a = t.GetAi0Body();
    // The second row of the matrix is the body's y axis. For an unturned rim and W = 10 the axis
    // is (0, 1, 0) and om is (0, 10, 0).
    const numerics::TVector3 axis(a._[2][1], a._[2][2], a._[2][3]), om = axis * W, r0 = t.GetRi0Body();
    for (modules::ancf::TANCFNode& nd : t.Nodes) {
      // Nodes fixed to a rigid body, inactive ones and those without coordinates have no
      // velocities of their own to set. A negative index must not reach the cast to size_t.
      if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0) continue;
      const size_t k = size_t(nd.CoordIndex);
      // With om = (0, 10, 0) and a node 0.3 m from the centre along x, u is (0, 0, -3) m/s.
      const numerics::TVector3 p(x[k], x[k + 1], x[k + 2]), u = om.x(p - r0);
      double r1 = 0, r2 = 0, r3 = 0;
      // The rates of a node's angles are in general not the components of om, so the node converts
      // them from its own angles.
      nd.GetAngleRates(om, r1, r2, r3);
      const double rates[6] = {u._[1], u._[2], u._[3], r1, r2, r3};
      // The three speeds and three angle rates stand in v at the same offsets as the node's
      // coordinates in x.
      for (int i = 0; i < 6; ++i) v[k + size_t(i)] = rates[i];
    }
    // The rim's angles turn about its own y axis: the last of its 3-1-2
    // angles, at rest about the other two.
    const size_t n = t.bX.size();
    // For 138 coordinates this fills entries 132 to 137: W goes to 137 and zero to the rest. The
    // rim's centre is thus at rest, which the node speeds taken about r0 rely on.
    for (int i = 0; i < 6; ++i) v[n - 6 + size_t(i)] = i == 5 ? W : 0;
    for (modules::ancf::TSimANCFBody* b : modules::ancf::ANCFList()) b->OnReadInitials();
    return c;
  };
}

// Works through the models one by one: a failure is printed, sets the exit code to 1 and lets the
// next model go on. The global message settings are changed for the duration and put back at the
// end.
int RunTireReductions(const sim::TBatchOptions& Options, std::ostream& Out, std::ostream& Err) {
  const bool oldBatch = base::BatchMode;
  base::BatchMode = true;
  if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
  const auto oldLogged = base::OnMessageLogged;
  // Refers to the caller's stream, so the old handler has to be put back before this function
  // returns.
  base::OnMessageLogged = [&Err](const std::string& Line) { Err << Line << "\n"; };
  int exitCode = 0;
  for (const std::string& dirArg : Options.ModelDirs) {
    const std::filesystem::path dir = std::filesystem::path(dirArg).lexically_normal();
    std::error_code ec;
    Out << "model " << dirArg << "\n";
    // An empty text means that all is well so far. Each check below runs only while it is still
    // empty, and a failed opening that gives no reason gets a general one.
    std::string error;
    if (!std::filesystem::exists(dir / "input.dat", ec))
      error = "no model directory (no input.dat)";
    else if (!sim::BatchRunHooks.OpenModel || !sim::BatchRunHooks.OpenModel(dir.string(), error))
      error = error.empty() ? "the model cannot be read" : error;
    // The hook is called for its effect on the opened model; of its result only Refused is looked
    // at.
    if (error.empty() && sim::BatchRunHooks.UseConfiguration &&
        sim::BatchRunHooks.UseConfiguration(dir.string(), sim::ModelNameOfDirectory(dir)).Refused)
      error = "the configuration cannot be read";
    if (!error.empty()) {
      Out << "  rejected: " << error << "\n";
      exitCode = 1;
      // The continue skips the release at the end of the loop, so a rejected model is released
      // here.
      if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
      continue;
    }
    try {
      const std::vector<modules::ancf::TANCFTire*> tires = modules::ancf::ANCFTireList();
      if (tires.empty()) {
        Out << "  rejected: the model holds no tire\n";
        exitCode = 1;
      } else {
        modules::ancf::TTireCondensationServices s;
        std::string why;
        const auto r = CondenseFirstTire(s, why);
        if (!r.Done) {
          const std::string text = r.Error + (why.empty() || why == r.Error ? "" : " (" + why + ")");
          base::ShowProgramMessage(dirArg + ": " + text, base::mtError, {base::mbOK}, 0, false);
          Out << "  condensation failed: " << text << "\n";
          exitCode = 1;
        } else {
          char mass[64];
          std::snprintf(mass, sizeof mass, "%.6g", r.ReducedMass);
          Out << "  tire: " << tires.front()->Name() << "\n";
          Out << "  static modes: " << r.StaticModeCount << "\n";
          Out << "  reduced region coordinates: " << r.RegionCoordinates << "\n";
          Out << "  reduced mass: " << mass << " kg\n";
          Out << "  velocities done: " << r.VelocitiesDone << " of 2\n";
          if (r.RimHeld) Out << "  rim held in place while condensing\n";
          char g[64];
          const modules::ancf::TTireModelReducer& red = *tires.front()->Reducer;
          double gsum[3] = {0, 0, 0};
          for (int i = 0; i < 3; ++i) {
            // The matrices are 3 x 3 in nine successive numbers, so 4 * i picks 0, 4 and 8, the
            // diagonal. The rim's part and those of the interface nodes are added up.
            gsum[i] = red.Gr_o[size_t(4 * i)];
            for (const auto& gi : red.Gr_in) gsum[i] += gi[size_t(4 * i)];
          }
          std::snprintf(g, sizeof g, "%.10g %.10g %.10g", gsum[0], gsum[1], gsum[2]);
          Out << "  condensed weight diagonal: " << g << " kg\n";
          {
            // The preload's resultant on the reduced region, frame r: the
            // interface nodes' forces and their moments about the rim
            // centre, with the rim's.
            numerics::TVector3 F(0.0), M(0.0);
            // Stops at the shorter of the two lists, so that each force has its node.
            for (size_t i = 0; i < red.F0_in.size() && i < red.Regions.inNodes.size(); ++i) {
              const numerics::TVector3 f(red.F0_in[i][0], red.F0_in[i][1], red.F0_in[i][2]);
              const numerics::TVector3 m(red.F0_in[i][3], red.F0_in[i][4], red.F0_in[i][5]);
              F += f;
              // A force acts at its node and so adds a moment about the rim centre: an offset of
              // (0, 0, 0.3) m with a force of (100, 0, 0) N gives (0, 30, 0) N m, to which the
              // node's own moment is added.
              M += red.NodeOffset(red.Regions.inNodes[i]).x(f) + m;
            }
            // The rim's force acts at the reference point itself and needs no lever arm.
            F += numerics::TVector3(red.F0_o[0], red.F0_o[1], red.F0_o[2]);
            M += numerics::TVector3(red.F0_o[3], red.F0_o[4], red.F0_o[5]);
            char b[160];
            std::snprintf(b, sizeof b, "%.10g %.10g %.10g N, moment %.6g %.6g %.6g N m", F._[1], F._[2], F._[3],
                          M._[1], M._[2], M._[3]);
            Out << "  preload resultant: " << b << "\n";
          }
          // Entry 1 belongs to the second condensed wheel speed, so both must be there and the
          // second must not be zero.
          if (red.dF0_o.size() == 2 && red.WheelAngVelSet.size() == 2 && red.WheelAngVelSet[1] != 0) {
            // The spin's preload per squared rate: the reduced region's
            // resultant pull on the interface nodes and the rim, frame r.
            numerics::TVector3 F(red.dF0_o[1][0], red.dF0_o[1][1], red.dF0_o[1][2]);
            for (const auto& f : red.dF0_in[1]) F += numerics::TVector3(f[0], f[1], f[2]);
            char b[128];
            std::snprintf(b, sizeof b, "%.10g %.10g %.10g", F._[1], F._[2], F._[3]);
            Out << "  spin sensitivity of the preload: " << b << " N s^2\n";
          }
          if (r.VelocitiesDone == 2) {
            double en = -1;
            // Calls the services in s once more, so s and why must still be in scope here.
            const double e = modules::ancf::SpinModelError(*tires.front(), s, 5, &en);
            char b[96];
            std::snprintf(b, sizeof b, "%.3g (in the Frobenius norm %.3g)", e, en);
            Out << "  spin model error at 5 rad/s: " << b << "\n";
          }
        }
      }
    } catch (const std::exception& e) {
      // An EZQExceptionWithMessage has had its text shown where it was thrown; for other
      // exceptions the text is shown here.
      if (!dynamic_cast<const base::EZQExceptionWithMessage*>(&e))
        base::ShowProgramMessage(dirArg + ": " + e.what(), base::mtError, {base::mbOK}, 0, false);
      // The exception may have left CondenseFirstTire before its own release of the matrices.
      linan::FreeLinearMatrices();
      Out << "  condensation failed\n";
      exitCode = 1;
    }
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  }
  base::OnMessageLogged = oldLogged;
  base::BatchMode = oldBatch;
  return exitCode;
}

}  // namespace zq::apps
