#include "modules/ancf/tire/TireCondensation.h"

#include <cstdio>

#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "sim/core/TireReductionHooks.h"

namespace zq::modules::ancf {

TTireCondensationResult RunTireCondensation(TANCFTire& Tire, const TTireCondensationServices& S) {
  TTireCondensationResult r;
  TTireModelReducer& red = *Tire.Reducer;
  if (!TireCanBeReduced(Tire, r.Error)) return r;
  red.GSize = S.GSize;
  const auto fullAgain = [&Tire] {
    Tire.AssignAdditionalNodeKinematics(false);
    Tire.WheelAngularSteadyVelocity = 0;
    Tire.SetTireModelMode(tmmFullSimulation);
  };
  Tire.SetTireModelMode(tmmFullSimulation);
  if (!S.Equilibrium || !S.Equilibrium()) {
    r.Error = "the static equilibrium was not found";
    return r;
  }
  if (!Tire.SetTireModelMode(tmmReductionProcess)) {
    r.Error = "the tire cannot be condensed";
    return r;
  }
  red.gK = S.Stiffness ? S.Stiffness() : TTireModelReducer::TMatrixAccess();
  if (!red.gK) {
    fullAgain();
    r.Error = "the stiffness matrix could not be formed";
    return r;
  }
  if (!red.GetTireStaticModes(red.gK, red.Modes, S.Progress)) {
    fullAgain();
    r.Error = "the reduced region's stiffness is singular";
    return r;
  }
  red.GetReducedMatrices();
  red.ClearDMatrices();
  r.StaticModeCount = red.StaticModeCount();
  r.ReducedMass = red.ReducedMass();
  r.RegionCoordinates = red.ModeLength();
  r.Done = true;
  red.WheelAngVelSet = {0, 10};
  red.dModes.assign(red.WheelAngVelSet.size(), {});
  Tire.AssignAdditionalNodeKinematics(true);
  for (int a = 0; a < int(red.WheelAngVelSet.size()); ++a) {
    Tire.WheelAngularSteadyVelocity = red.WheelAngVelSet[size_t(a)];
    Tire.SetTireModelMode(tmmFullSimulation);
    if (!S.Equilibrium()) break;
    Tire.SetTireModelMode(tmmReductionProcess);
    const TTireModelReducer::TMatrixAccess k = S.Stiffness();
    if (!k) break;
    red.GetTireStaticModes(k, red.dModes[size_t(a)], S.Progress);
    red.DoTireReductionForAngularVelocity(a, k);
    r.VelocitiesDone = a + 1;
  }
  // The base state's modes make the reducer ready whatever the velocity
  // loop did.
  red.IsReady = true;
  fullAgain();
  return r;
}

namespace {

TANCFTire* FirstTire() {
  const std::vector<TANCFTire*> tires = ANCFTireList();
  return tires.empty() ? nullptr : tires.front();
}

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

}  // namespace

void InstallTireReductionHooks() {
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  h.ReducerSet = []() -> model::TCustomDataSet* {
    TANCFTire* t = FirstTire();
    return t ? t->Reducer.get() : nullptr;
  };
  h.Condense = [](const std::function<bool()>& Equilibrium,
                  const std::function<std::function<double(int, int)>()>& Stiffness, int GSize,
                  const std::function<void(double)>& Progress, std::vector<std::vector<std::string>>& Rows,
                  std::vector<std::string>& Summary) -> std::string {
    Rows.clear();
    Summary.clear();
    TANCFTire* t = FirstTire();
    if (!t) return "the model holds no tire";
    TTireCondensationServices s;
    s.Equilibrium = Equilibrium;
    s.Stiffness = Stiffness;
    s.GSize = GSize;
    s.Progress = Progress;
    const TTireCondensationResult r = RunTireCondensation(*t, s);
    if (!r.Done) return r.Error;
    const TTireModelReducer& red = *t->Reducer;
    // Mode 6i + c: interface node i, component c.
    const std::vector<int>& in = red.Regions.inNodes;
    static const char* comps[] = {"x", "y", "z", "a1", "a2", "a3"};
    for (int i = 0; i < r.StaticModeCount; ++i)
      Rows.push_back({std::to_string(i + 1), i / 6 < int(in.size()) ? std::to_string(in[size_t(i / 6)] + 1) : "",
                      comps[i % 6]});
    Summary.push_back("static modes: " + std::to_string(r.StaticModeCount));
    Summary.push_back("reduced mass: " + Number(r.ReducedMass) + " kg");
    Summary.push_back("velocities done: " + std::to_string(r.VelocitiesDone) + " of 2");
    return {};
  };
  h.FullMode = [](int Mode) -> std::vector<double> {
    TANCFTire* t = FirstTire();
    return t ? t->Reducer->GetFullMode(Mode) : std::vector<double>();
  };
  h.RemoveResults = [] {
    if (TANCFTire* t = FirstTire()) t->Reducer->IsReady = false;
  };
  h.OptimalLinearization = [] {
    TANCFTire* t = FirstTire();
    return t && t->Owner && t->Owner->OptimalLA;
  };
  h.SetOptimalLinearization = [](bool Value) {
    TANCFTire* t = FirstTire();
    if (t && t->Owner) t->Owner->OptimalLA = Value;
  };
  h.IsReady = [] {
    TANCFTire* t = FirstTire();
    return t && t->Reducer->IsReady;
  };
}

}  // namespace zq::modules::ancf
