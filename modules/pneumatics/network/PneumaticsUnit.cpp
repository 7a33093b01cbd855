/*
 * Connects the pneumatic systems, the air springs and their manager to the simulation through
 * tables of callbacks: the reader and writer of the configuration, the run services and the hooks
 * called during a run. InitPneumaticsUnit fills these tables, FreePneumaticsUnit empties the
 * configuration and hook tables and destroys the systems and the manager. In a run the start hook
 * checks the model first, then starts springs, systems and manager in that order; after that come
 * the force evaluations and the step ends. The functions share the global lists of systems and
 * springs, and the report prints the state from those same lists.
 */
#include "modules/pneumatics/network/PneumaticsUnit.h"

#include "modules/pneumatics/network/PSVarInfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "platform/rtl/StringList.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/RunFailure.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/integrators/ODESolver.h"
#include "simshell/ConfigText.h"

namespace zq::modules::pneumatics {

namespace {

// Holds no data of its own: what is read lands in the global lists and the manager, so one
// instance serves each reading and writing.
class TIcfPneumatics : public simshell::IIcfPneumatics {
 public:
  // Dropping the earlier systems makes the new configuration replace them, and lets the default
  // names count from "PS 1" again.
  void BeginReading() override { PSList().clear(); }
  int ReadPneumatics(base::TReadUtil& Reader, std::string& S) override {
    return Manager().ReadClassParameters(Reader, S);
  }
  int ReadPneumaticSystem(base::TReadUtil& Reader, std::string& S) override {
    // The size is taken before the new element is added, so the first system gets Count 0 and the
    // name "PS 1", the second Count 1 and "PS 2".
    PSList().push_back(std::make_unique<TPneumaticSystem>(int(PSList().size())));
    return PSList().back()->ReadClassParameters(Reader, S);
  }
  void WritePneumatics(TStringList& Lines) override { Manager().Save(Lines); }
  int ReadAst(base::TReadUtil& Reader, std::string& S) override {
    // Without springs in the run the section stays as it was written.
    if (ASTList().empty()) return -1;
    ASTFileList().clear();
    return pneumatics::ReadAST(ASTList(), Reader, S);
  }
  void WriteAst(TStringList& Lines) override {
    if (ASTList().empty()) return;
    const std::string text = SaveASTAsString(true);
    size_t start = 0;
    // Splits the text at CR LF and keeps empty lines. For "a\r\nb" it adds "a", moves start to 3,
    // adds "b", and then start 6 exceeds the size 4 and ends the loop. A text that ends with CR LF
    // yields one empty last line.
    while (!text.empty() && start <= text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      Lines.Add(text.substr(start, end - start));
      start = end + 2;
    }
  }
};

TIcfPneumatics IcfReader;

// Without a first tree the times stay 0.
TPSStepTimes FirstTreeTimes() {
  TPSStepTimes t;
  sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  if (!tree) return t;
  t.Time = tree->Time();
  t.TimePrevious = tree->TimePrevious;
  // The initial computation makes no step: its evaluations move no air.
  t.IntegrationStep = sim::InitialComputationRunning ? 0 : tree->CurrentIntegrationStep;
  // With the previous time equal to the present one, the elapsed time is 0 as well as the step.
  if (sim::InitialComputationRunning) t.TimePrevious = t.Time;
  return t;
}

// Passes only when the manager agrees and has left no message, so a message alone is enough to
// refuse the run. All problems go into one dialog, one per line.
bool Verified() {
  std::vector<std::string> problems;
  if (Manager().Verify(problems, true) && problems.empty()) return true;
  std::string text = base::LocalisedStrings(2284);
  for (const std::string& p : problems) text += "\n" + p;
  base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
  return false;
}

// Called with true at the start of a run and with false otherwise; the false call skips the check
// and the springs and goes straight to the systems and the manager.
void SimulationStarts(bool Start) {
  if (PSList().empty() && ASTList().empty() && DiffAirSprings().empty()) return;
  if (Start) {
    if ((PSPresented() || !ASTList().empty() || !DiffAirSprings().empty()) && !Verified()) {
      // The run does not start with systems or springs it cannot compute.
      sim::RaiseRunError(2284, 2284);
      return;
    }
    // A spring whose chamber is in an enabled system takes its force from
    // its air; the others look it up at their constant air.
    for (TPSSimAirSpring* a : ASTList()) {
      // A disabled system does not count, even when one of its connections ends at this spring's
      // chamber.
      const bool inSystem = std::any_of(PSList().begin(), PSList().end(),
                                        [a](const auto& s) { return s->Enabled && s->ASTIncluded(*a); });
      // In an analysis no spring is switched to its system's air, whatever it is joined to. The
      // flag is set before the spring's own start.
      a->SetPSEnabled(inSystem && !RunServices().InAnalysis());
      a->SimulationStart();
    }
    // Counted per run; the report prints the number with each valve.
    RunServices().Restarts = 0;
    // The differential models start from their start state.
    for (TPSSimAirSpring* a : DiffAirSprings()) a->SimulationStart();
    RunServices().RunStartFlag = true;
  }
  for (const auto& s : PSList()) s->SimulationStart(Start);
  Manager().SimulationStart(Start);
}

}  // namespace

void InitPneumaticsUnit() {
  // A repeated call keeps the existing manager and only sets the callbacks again.
  if (!PSManager) PSManager = new TPSManager(nullptr);
  RegisterPSVarInfo();
  simshell::IcfPneumatics = &IcfReader;
  TPSRunServices& r = RunServices();
  r.TreeTimes = FirstTreeTimes;
  r.AnalysisMode = [] { return sim::StaticAnalysis || sim::LAComputing; };
  // Speeds are zeroed before the snapshots are stored, so both are taken after that change.
  // Snapshot 2 is the one RestoreAcceptedState goes back to.
  r.KeepReachedState = [] {
    if (sim::MainObject) sim::MainObject->SetZeroSpeed();
    sim::StoreStateSnapshot(1);
    sim::StoreStateSnapshot(2);
  };
  r.RestoreAcceptedState = [] { sim::RestoreStateSnapshot(2, false); };
  r.InitialComputation = [] { return sim::InitialComputationRunning; };
  r.RestartFirstTree = [] {
    if (sim::TTreeInfo* tree = sim::GetTreeInfo(1)) tree->SetIntegrBegin(true);
  };
  RigidChamberUserValues = [](double Pressure, double Mass) {
    // Only into a block the equations libraries were given.
    if (!sim::DllConnection.UVarsPtr) return;
    auto* block = static_cast<sim::TMainObject::TUserVariables*>(sim::DllConnection.UVarsPtr);
    block->Values[1] = Pressure;
    block->Values[2] = Mass;
  };
  // Fills the caller's list and shows no dialog, unlike the check at the run's start.
  sim::MainObjectHooks.VerifyPneumatics = [](std::vector<std::string>& Problems) {
    return Manager().Verify(Problems, true);
  };
  sim::TPneumaticHooks& h = sim::PneumaticHooks;
  h.SimulationStarts = SimulationStarts;
  h.Presented = [] { return PSPresented(); };
  // At the run's end, while the reached state is still there: the springs'
  // reached state may become the new start state, even without a system.
  h.EarlyFinish = [] {
    if (PSPresented() || !ASTList().empty()) Manager().EarlyFinish();
  };
  // Frees the systems but keeps the manager, so a new configuration can be read without another
  // InitPneumaticsUnit.
  h.Free = [] {
    if (PSManager) PSManager->AcceptASState = false;
    PSList().clear();
  };
  h.Compute = [] {
    // The first tree's solver of the dynamic lines, when the run has one.
    sim::TTreeInfo* tree = sim::GetTreeInfo(1);
    // Null without a tree or a solver; the systems are then computed without taking a predicted
    // state for lines and line nodes.
    sim::TODESolver* solver = tree ? tree->ODESolver.get() : nullptr;
    for (const auto& s : PSList()) s->Compute(solver);
  };
  // Size 0 in an analysis means that the dynamic lines add no states to the integration there.
  h.ODESize = [] { return RunServices().InAnalysis() ? 0 : Manager().ODESize(); };
  h.ODEErrorTolerance = [] { return Manager().ODEErrorTolerance(); };
  h.ProfiledMemory = [] { return Manager().ProfiledMemory; };
  h.InitODE = [](sim::TODESolver& S, numerics::TMatrixProfiled& M) {
    int index = 0;
    Manager().InitODE(S, M, index);
  };
  h.ComputeODEEquations = [](sim::TODESolver& S, numerics::MatrRPtr M, numerics::VectRPtr B, bool ComputeMatrix) {
    Manager().ComputeEquations(S, M, B, ComputeMatrix);
  };
  h.StepEnd = [] {
    for (const auto& s : PSList()) s->SingleStepEnd();
  };
}

void FreePneumaticsUnit() {
  // Cleared only while it still points to this reader, so a reader registered by someone else
  // stays in place.
  if (simshell::IcfPneumatics == &IcfReader) simshell::IcfPneumatics = nullptr;
  sim::MainObjectHooks.VerifyPneumatics = nullptr;
  // The hooks are reset before the systems and the manager are destroyed, because their lambdas
  // use both.
  sim::PneumaticHooks = {};
  RigidChamberUserValues = nullptr;
  PSList().clear();
  delete PSManager;
  PSManager = nullptr;
}

std::string PneumaticsReport(const std::string& Indent) {
  std::string out;
  for (const TPSSimAirSpring* a : ASTList()) out += Indent + a->Report() + "\n";
  for (const TPSSimAirSpring* a : DiffAirSprings()) out += Indent + a->Report() + "\n";
  char buf[512];
  // 17 significant digits are enough to read back the same double, so reports can be compared
  // exactly.
  auto number = [&buf](double v) {
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  for (const auto& s : PSList()) {
    out += Indent + "system \"" + s->Name + "\"" + (s->Enabled ? "" : " (disabled)") + "\n";
    // The chambers are collected at run start, so a system that has not been started lists none. A
    // chamber without air prints temperature 0 instead of having it computed.
    for (const TPSChamber* c : s->ChamberList)
      out += Indent + "  chamber \"" + c->GetName() + "\": pressure " + number(c->GetPressure()) + " Pa, air " +
             number(c->AirMass) + " kg, temperature " + number(c->AirMass > 0 ? c->GetTemperature() : 0) +
             " K, volume " + number(c->GetVolume()) + " m3, exponent " + number(c->n) + "\n";
    for (const auto& n : s->NodeList)
      out += Indent + "  node \"" + n->GetName() + "\": pressure " + number(n->GetPressure()) + " Pa\n";
    for (const auto& v : s->HCVList) {
      // The supply reads "exhaust" when the valve's node 1 is the system's exhaust node, and
      // "node1" for any other node.
      out += Indent + "  valve \"" + v->GetName() + "\": mode " + std::to_string(v->fValveMode) + ", state " +
             std::to_string(int(v->AHCVState)) + ", angle " + number(v->fAngle) + ", flow " + number(v->mdot) +
             " kg/s, supply " + (v->GetNode(1) == s->Exhaust.get() ? "exhaust" : "node1") + ", restarts " +
             std::to_string(RunServices().Restarts) + ", switches";
      // Each switch is printed as time:mode:state, so " 0.5:1:2" is a switch at time 0.5 to mode 1
      // and state 2.
      for (const auto& w : v->Switches)
        out += " " + number(w.Time) + ":" + std::to_string(w.Mode) + ":" + std::to_string(w.State);
      out += "\n";
    }
    for (const auto& c : s->CompressorList) {
      out += Indent + "  compressor \"" + c->GetName() + "\": mode " + std::to_string(c->CompressorMode) + ", flow " +
             number(c->mdot) + " kg/s, switches";
      for (const auto& w : c->Switches) out += " " + number(w.first) + ":" + std::to_string(w.second);
      out += "\n";
    }
    // The first and last entries of the pressure array belong to end 1 and end 2; lines that are
    // not dynamic or not enabled are left out.
    for (const auto& l : s->LineList)
      if (l->Dynamic() && l->Enabled())
        out += Indent + "  line \"" + l->GetName() + "\": air " + number(l->AirMass) + " kg, flow at end 1 " +
               number(l->GetMDotNode(1)) + " kg/s, at end 2 " + number(l->GetMDotNode(2)) + " kg/s, pressure at end 1 " +
               number(l->Dyn.PArr.front()) + " Pa, at end 2 " + number(l->Dyn.PArr.back()) + " Pa\n";
    const double total = s->TotalAirMass() + s->GetLineAirMass();
    // The change is 0 until a first step end has stored a mass. With 2.5 kg stored and 2.75 kg
    // now, it prints 0.25 kg.
    out += Indent + "  air " + number(total) + " kg, change since the first step end " +
           number(s->FirstStepEndMass > 0 ? total - s->FirstStepEndMass : 0) + " kg\n";
  }
  return out;
}

}  // namespace zq::modules::pneumatics
