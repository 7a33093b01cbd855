/*
 * Condenses a tire's reduced region into static modes and reduced matrices, first for a base state
 * and then for a set of wheel speeds, and offers this to the rest of the program through hooks.
 * The caller supplies equilibrium, stiffness and evaluation as functions; the tire settles in its
 * full model and is switched to the reduction process before its stiffness is taken. The results
 * stay in the tire's Reducer, whose IsReady flag marks them as usable. The hooks work on the first
 * tire of the list only.
 */
#include "modules/ancf/tire/TireCondensation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/LocalisedStrings.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "platform/rtl/Format.h"
#include "sim/core/TireReductionHooks.h"

namespace zq::modules::ancf {

namespace {

// A text of the string file, Fallback while the file is not loaded.
std::string Text(int Key, const char* Fallback) {
  const std::string t = base::LocalisedStrings(Key);
  return t.empty() ? Fallback : t;
}

// The rim held for the life of the scope.
class TRimHoldScope {
 public:
  // Tied to a scope so that the rim is released on each return path. A copy would release it a
  // second time and too early, so copying is ruled out.
  explicit TRimHoldScope(TTireModelReducer& R) : fR(R) { fR.HoldRim(true); }
  ~TRimHoldScope() { fR.HoldRim(false); }
  TRimHoldScope(const TRimHoldScope&) = delete;
  TRimHoldScope& operator=(const TRimHoldScope&) = delete;

 private:
  TTireModelReducer& fR;
};

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

}  // namespace

std::vector<std::string> CondensationSummary(const TTireCondensationResult& R, int Velocities) {
  return {Format(Text(TextCondensationModes, "Static modes: %s"), {std::to_string(R.StaticModeCount)}),
          Format(Text(TextCondensationMass, "Reduced mass: %s kg"), {Number(R.ReducedMass)}),
          Format(Text(TextCondensationVelocities, "Wheel speeds done: %s of %s"),
                 {std::to_string(R.VelocitiesDone), std::to_string(Velocities)})};
}

// Turning the hold on or off forgets the recorded place, so the next AddRimHold that acts records
// where the rim then stands.
void TTireModelReducer::HoldRim(bool Value) {
  fRimHeld = Value;
  fRimPlaceTaken = false;
}

void TTireModelReducer::AddRimHold(const std::vector<double>& X, numerics::VectRPtr BVect) {
  if (!fRimHeld || !BVect || X.size() < 6) return;
  // The rim's six coordinates are the last of X, while BVect counts from 1: with 30 coordinates r
  // is 24 and the spring forces go to entries 25 to 30. The first call after HoldRim(true) records
  // the place and so adds no force.
  const size_t r = X.size() - 6;
  if (!fRimPlaceTaken) {
    for (size_t i = 0; i < 6; ++i) fRimPlace[i] = X[r + i];
    fRimPlaceTaken = true;
  }
  for (size_t i = 0; i < 6; ++i) BVect[int(r + i) + 1] -= RimHoldStiffness * (X[r + i] - fRimPlace[i]);
}

// Failures up to the static modes return with Done false and a text in Error. A failure at a wheel
// speed only ends the loop: Done stays true and VelocitiesDone counts the speeds finished.
// Tire.Reducer has to exist.
TTireCondensationResult RunTireCondensation(TANCFTire& Tire, const TTireCondensationServices& S) {
  TTireCondensationResult r;
  TTireModelReducer& red = *Tire.Reducer;
  if (!TireCanBeReduced(Tire, r.Error)) return r;
  red.GSize = S.GSize;
  // The rim stays where it stands through the equilibria and the
  // stiffness: the reduced region is linearised about the inflated tire on
  // a fixed rim, however the model carries its hub.
  const TRimHoldScope hold(red);
  r.RimHeld = true;
  // Puts the tire back to the full model at rest, for the failures inside the reduction process
  // and for the normal end.
  const auto fullAgain = [&Tire] {
    Tire.AssignAdditionalNodeKinematics(false);
    Tire.WheelAngularSteadyVelocity = 0;
    Tire.SetTireModelMode(tmmFullSimulation);
  };
  Tire.SetTireModelMode(tmmFullSimulation);
  if (!S.Equilibrium || !S.Equilibrium()) {
    r.Error = Text(TextCondensationNoEquilibrium, "the static equilibrium was not found");
    return r;
  }
  if (!Tire.SetTireModelMode(tmmReductionProcess)) {
    r.Error = Text(TextCondensationRefused, "the tire cannot be condensed");
    return r;
  }
  red.gK = S.Stiffness ? S.Stiffness() : TTireModelReducer::TMatrixAccess();
  if (!red.gK) {
    fullAgain();
    r.Error = Text(TextCondensationNoStiffness, "the stiffness matrix could not be formed");
    return r;
  }
  if (!red.GetTireStaticModes(red.gK, red.Modes, S.Progress)) {
    fullAgain();
    r.Error = Text(TextCondensationSingular, "the reduced region's stiffness is singular");
    return r;
  }
  if (S.Evaluate) S.Evaluate();
  red.GetReducedMatrices();
  // Index -1 stands for the base state; the wheel speeds use their places in WheelAngVelSet, from
  // 0.
  red.TakeReferenceState(-1);
  red.ClearDMatrices();
  r.StaticModeCount = red.StaticModeCount();
  r.ReducedMass = red.ReducedMass();
  r.RegionCoordinates = red.ModeLength();
  r.Done = true;
  red.WheelAngVelSet = {0, 10};
  red.dModes.assign(red.WheelAngVelSet.size(), {});
  Tire.AssignAdditionalNodeKinematics(true);
  // Each speed settles the full tire anew before its stiffness is taken, since rotation shifts the
  // equilibrium. If the second speed finds none, VelocitiesDone stays at 1 of 2.
  for (int a = 0; a < int(red.WheelAngVelSet.size()); ++a) {
    Tire.WheelAngularSteadyVelocity = red.WheelAngVelSet[size_t(a)];
    Tire.SetTireModelMode(tmmFullSimulation);
    if (!S.Equilibrium()) break;
    Tire.SetTireModelMode(tmmReductionProcess);
    const TTireModelReducer::TMatrixAccess k = S.Stiffness();
    if (!k) break;
    red.GetTireStaticModes(k, red.dModes[size_t(a)], S.Progress);
    if (S.Evaluate) S.Evaluate();
    red.DoTireReductionForAngularVelocity(a, k);
    red.TakeReferenceState(a);
    r.VelocitiesDone = a + 1;
  }
  // The base state's modes make the reducer ready whatever the velocity
  // loop did.
  red.IsReady = true;
  fullAgain();
  return r;
}

// Measures how well PredictedKin_in matches a condensation done at Omega: the largest entry error
// over the largest change from the base matrix. For base (100, 50), condensed (110, 50) and
// predicted (108, 51) the result is 2 / 10 = 0.2 and NormError is sqrt(5 / 100), about 0.22. A
// result of -1 means that no ratio could be formed.
double SpinModelError(TANCFTire& Tire, const TTireCondensationServices& S, double Omega, double* NormError) {
  if (NormError) *NormError = -1;
  TTireModelReducer& red = *Tire.Reducer;
  if (!red.IsReady || red.WheelAngVelSet.size() < 2 || red.dKin_in.size() != red.WheelAngVelSet.size() ||
      !S.Equilibrium || !S.Stiffness)
    return -1;
  // The tire settled in steady rotation at Omega and condensed with the
  // base modes, as each velocity of the command is.
  const TRimHoldScope hold(red);
  Tire.AssignAdditionalNodeKinematics(true);
  Tire.WheelAngularSteadyVelocity = Omega;
  Tire.SetTireModelMode(tmmFullSimulation);
  double error = -1;
  if (S.Equilibrium() && Tire.SetTireModelMode(tmmReductionProcess)) {
    if (const TTireModelReducer::TMatrixAccess k = S.Stiffness()) {
      // Frame r from the settled state: the linearisation ends with the
      // model evaluated at its present state again (from the last perturbed
      // place its differences leave behind, 1e-7 rad off, frame r turned
      // the condensation by 0.15 of the change from rest to 5 rad/s).
      red.RefreshFrame();
      std::vector<double> at;
      red.CondenseStiffness(k, red.Modes, at);
      red.TurnToFrameR(at);
      const std::vector<double> predicted = red.PredictedKin_in(Omega);
      double change = 0, worst = 0, change2 = 0, worst2 = 0;
      for (size_t i = 0; i < at.size() && i < predicted.size() && i < red.Kin_in.size(); ++i) {
        change = std::max(change, std::fabs(at[i] - red.Kin_in[i]));
        worst = std::max(worst, std::fabs(predicted[i] - at[i]));
        change2 += (at[i] - red.Kin_in[i]) * (at[i] - red.Kin_in[i]);
        worst2 += (predicted[i] - at[i]) * (predicted[i] - at[i]);
      }
      if (NormError && change2 > 0) *NormError = std::sqrt(worst2 / change2);
      error = change > 0 ? worst / change : (worst == 0 ? 0 : -1);
    }
  }
  Tire.AssignAdditionalNodeKinematics(false);
  Tire.WheelAngularSteadyVelocity = 0;
  Tire.SetTireModelMode(tmmFullSimulation);
  return error;
}

// Picks a scale that shows the largest translation as an eighth of the tire's radius, unless an
// angle would then pass 0.5. With radius 0.4, t = 1 and a = 20, the first scale 0.05 would give an
// angle of 1, so 0.5 / 20 = 0.025 is used. Mode counts from 1; one out of range or all zero gives
// 0.
double StaticModeDisplayScale(TANCFTire& Tire, int Mode) {
  const TTireModelReducer& red = *Tire.Reducer;
  const int n = red.ModeLength();
  if (Mode < 1 || Mode > red.OldModesCount || n <= 0 || red.Modes.size() < size_t(Mode) * size_t(n)) return 0;
  // The region's coordinates come six to a node: three translations, then
  // three angles.
  double t = 0, a = 0;
  const double* m = red.Modes.data() + size_t(Mode - 1) * size_t(n);
  for (int c = 0; c < n; ++c) (c % 6 < 3 ? t : a) = std::max(c % 6 < 3 ? t : a, std::fabs(m[c]));
  double radius = 0;
  for (const TANCFNode& nd : Tire.Nodes) radius = std::max(radius, nd.LocalPosition.abs());
  double s = 0;
  if (t > 0) s = radius / 8 / t;
  if (a > 0 && (s == 0 || s * a > 0.5)) s = 0.5 / a;
  return s;
}

namespace {

TANCFTire* FirstTire() {
  const std::vector<TANCFTire*> tires = ANCFTireList();
  return tires.empty() ? nullptr : tires.front();
}

}  // namespace

// The lambdas capture nothing and look the tire up at each call, so they keep no pointer to a tire
// that may be gone.
void InstallTireReductionHooks() {
  InstallReducedTireSteps();
  sim::TTireReductionHooks& h = sim::TireReductionHooks();
  h.ReducerSet = []() -> model::TCustomDataSet* {
    TANCFTire* t = FirstTire();
    return t ? t->Reducer.get() : nullptr;
  };
  // An empty result means success; otherwise it is the error text, and Rows and Summary are left
  // empty.
  h.Condense = [](const std::function<bool()>& Equilibrium,
                  const std::function<std::function<double(int, int)>()>& Stiffness, int GSize,
                  const std::function<void(double)>& Progress, std::vector<std::vector<std::string>>& Rows,
                  std::vector<std::string>& Summary) -> std::string {
    Rows.clear();
    Summary.clear();
    TANCFTire* t = FirstTire();
    if (!t) return Text(TextCondensationNoTire, "the model holds no tire");
    TTireCondensationServices s;
    s.Equilibrium = Equilibrium;
    s.Stiffness = Stiffness;
    s.GSize = GSize;
    s.Progress = Progress;
    s.Evaluate = sim::TireReductionHooks().EvaluateForces;
    const TTireCondensationResult r = RunTireCondensation(*t, s);
    if (!r.Done) return r.Error;
    const TTireModelReducer& red = *t->Reducer;
    // Mode 6i + c: interface node i, component c.
    const std::vector<int>& in = red.Regions.inNodes;
    static const char* comps[] = {"x", "y", "z", "a1", "a2", "a3"};
    // Six modes belong to each interface node: for i = 13, i / 6 = 2 picks the third node and i %
    // 6 = 1 picks y, in the row numbered 14.
    for (int i = 0; i < r.StaticModeCount; ++i)
      Rows.push_back({std::to_string(i + 1), i / 6 < int(in.size()) ? std::to_string(in[size_t(i / 6)] + 1) : "",
                      comps[i % 6]});
    Summary = CondensationSummary(r, int(red.WheelAngVelSet.size()));
    return {};
  };
  h.FullMode = [](int Mode) -> std::vector<double> {
    TANCFTire* t = FirstTire();
    return t ? t->Reducer->GetFullMode(Mode) : std::vector<double>();
  };
  h.ModeScale = [](int Mode) -> double {
    TANCFTire* t = FirstTire();
    return t ? StaticModeDisplayScale(*t, Mode) : 0.0;
  };
  h.RemoveResults = [] {
    // Only the flag is cleared here; the stored modes and matrices are left in place.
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
