/*
 * Computes the curves of the line player: flow against pressure difference for static lines and
 * orifices, and the pressure response of a dynamic line over time. All elements connect the same
 * two nodes, so a static sweep sets both node pressures before it asks for a flow. The dynamic run
 * prepares line, matrix and solver in a fixed order, then steps the solver, which calls back into
 * LineSolution for its corrections. That callback shares the matrix, right side and excitation
 * values with the run and reports failure through the global simulation error code.
 */
#include "modules/pneumatics/ui/PSLinePlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "numerics/DoHolets.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::modules::pneumatics {

namespace {
constexpr double Atm = AtmosphericPressure;
// The text of the plotted flows ("Flow").
constexpr int TextFlow = 2321;
}  // namespace

// A relative start pressure of -0.99 still leaves 0.01 atmosphere, about 1013 Pa absolute, so the
// pressure stays positive. One section keeps the line's arrays and matrix from being empty, and
// 0.01 ms keeps the step's time constant, a divisor in LineSolution, above zero.
void TLinePlayerParams::ClampDynamic() {
  dlL = std::max(dlL, 0.05);
  dT = std::max(dT, 1e-7);
  NSect = std::max(NSect, 1);
  dlP0Step = std::max(dlP0Step, -0.99);
  dlP0Freq = std::max(dlP0Freq, -0.99);
  dlTs = std::max(dlTs, 0.01);
}

// The plot clock in RunDynamic advances by one DrawStep per plotted point, so longer solver steps
// would leave it behind. With DrawStep 1 a MaxStep of 5 becomes 1.
void TLinePlayerParams::ClampSolver() {
  if (MaxIter < 1) MaxIter = 1;
  if (MaxStep > DrawStep) MaxStep = DrawStep;
}

TPSLinePlayer::TPSLinePlayer() {
  for (int i = 0; i < 2; ++i) NodeList.push_back(std::make_unique<TPSNode>(nullptr));
  NodeList[1]->SetPressure(Atm);
  NodeList[0]->SetPressure(Atm);
  auto connect = [this](TPSConnection& c) {
    c.SetNode(1, NodeList[0].get());
    c.SetNode(2, NodeList[1].get());
  };
  // The four line models in turn; the dynamic one is kept apart.
  for (int k = 0; k <= 3; ++k) {
    auto l = std::make_unique<TPSLine>(nullptr);
    l->fPneumaticLineModel = TPneumaticLineModel(k);
    l->StaticModel = k != plmDynamic;
    connect(*l);
    // StaticCharacteristics takes the index in LineList for the model number, which holds as long
    // as the dynamic model has the highest of the four numbers.
    if (k == plmDynamic)
      DynamicLine = std::move(l);
    else
      LineList.push_back(std::move(l));
  }
  for (int k = 0; k <= 2; ++k) {
    auto o = std::make_unique<TPSOrifice>(nullptr);
    o->fPSOrificeModel = TPSOrificeModel(k);
    connect(*o);
    OriList.push_back(std::move(o));
  }
  fSolver = std::make_unique<sim::TODESolver>(0);
}

TPSLinePlayer::~TPSLinePlayer() = default;

std::vector<TPlayerCurve> TPSLinePlayer::StaticCharacteristics(bool Orifices, bool Nikuradse) {
  std::vector<TPSConnection*> elements;
  if (Orifices) {
    for (size_t k = 0; k < OriList.size(); ++k) {
      TPSOrifice& o = *OriList[k];
      o.SetData(0, P.DOri);
      o.SetData(1, P.Cd);
      o.SetData(2, 0.528);
      // The coefficients are the player's before the start derives the
      // nozzle's flow coefficient from Cd, so that K follows the Cd shown.
      o.Cd = P.Cd;
      o.C = P.C;
      o.Cdivd2 = P.Cdivd2;
      o.SimulationStart();
      o.fPSOrificeModel = TPSOrificeModel(k);
      o.Cd = P.Cd;
      o.C = P.C;
      o.Cdivd2 = P.Cdivd2;
      o.b = P.b;
      elements.push_back(&o);
    }
  } else {
    for (size_t k = 0; k < LineList.size(); ++k) {
      TPSLine& l = *LineList[k];
      l.SetData(0, P.L);
      l.SetData(1, P.D);
      l.SetData(2, P.e_d);
      l.SimulationStart();
      l.fPneumaticLineModel = TPneumaticLineModel(k);
      l.StaticModel = true;
      l.NikuradseModel = Nikuradse;
      elements.push_back(&l);
    }
  }
  const double pl = Orifices ? P.p2Ori : P.p2;
  const double pu = Orifices ? P.p1maxOri : P.p1max;
  // With the defaults 0 and 4 the step is 0.02: the downstream node stays at 101325 Pa while the
  // upstream one climbs from there to 506625 Pa. The first point has equal pressures and X = 0.
  const double dp = (pu - pl) / 200;
  std::vector<TPlayerCurve> curves;
  for (TPSConnection* e : elements) {
    NodeList[1]->SetPressure((pl + 1) * Atm);
    TPlayerCurve c;
    c.Caption = base::LocalisedStrings(TextFlow) + " " + e->ModelTypeName();
    double p = pl;
    for (int i = 0; i <= 200; ++i) {
      if (i > 0) p += dp;
      NodeList[0]->SetPressure((p + 1) * Atm);
      const double flow = e->ComputeFlowRate();
      c.X.push_back(p - pl);
      c.Y.push_back(1000 * flow);
    }
    curves.push_back(std::move(c));
  }
  return curves;
}

int TPSLinePlayer::RunDynamic(TLineTestType Type) {
  fType = Type;
  fIsProcess = true;
  fSteps = 0;
  const int N = std::max(P.NSect, 1);
  fB.assign(size_t(2 * N), 0.0);
  fdlP0 = Type == lttStep ? P.dlP0Step : P.dlP0Freq;
  fP0 = (fdlP0 + 1) * Atm;
  fOm = P.F0;

  // The line: its left pressure prescribed, its right end closed.
  TPSLine& line = *DynamicLine;
  line.fData = {P.dlL, P.dlD, P.dlE_D, P.dlN, double(N)};
  const double pStart = Type == lttStep ? Atm : fP0;
  line.PStat = pStart;
  line.SimulationStart();
  line.fPneumaticLineModel = plmDynamic;
  line.StaticModel = false;
  TPSDynamicLine& dyn = line.Dyn;
  dyn.AtlasFriction = Manager().AtlasFriction;
  dyn.PMinAllowed = Manager().PMinAllowed;
  dyn.SetNSegments(N);
  dyn.SetReference(pStart);
  dyn.StartIndex = 0;
  for (int i = 0; i <= N; ++i) {
    dyn.PArr[size_t(i)] = pStart;
    dyn.QArr[size_t(i)] = 0;
  }
  dyn.PBaundaryCondition = lbcLeft;
  dyn.QBaundaryCondition = lbcRight;
  dyn.SetIndices();

  const double tEnd = Type == lttStep ? P.TEndStep : P.TEndFreq;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (OnPoint) {
    if (Type == lttStep)
      OnPoint(0, (dyn.PArr[size_t(N)] - Atm) / Atm, 0);
    else if (P.FRate > 0)
      OnPoint(P.F0, 0, nan);
    else
      OnPoint(0, (dyn.PArr[size_t(N)] - fP0) / Atm / P.PAmpl, nan);
  }

  // The matrix of the line's 2N unknowns with the line's own profiles.
  const int n = 2 * N;
  fMatr = std::make_unique<numerics::TMatrixProfiled>(n, numerics::MatrRPtr(), false, 0.0, true, 2);
  fMatr->GetMemProfiles();
  for (int i = 1; i <= n; ++i) fMatr->IndHorL[i] = fMatr->IndVertU[i] = fMatr->IndHorR[i] = fMatr->IndVertD[i] = i;
  fMatr->KeepProfile = true;
  sim::TODESolver& S = *fSolver;
  S.Init(n);
  int index = 0;
  line.InitODE(S, *fMatr, index);
  // Derives how far each row extends to the right from how far the columns reach up: if column 5
  // starts at row 3, rows 3 to 5 must extend at least to column 5. The line has to have seen the
  // matrix in InitODE before this.
  for (int j = 1; j <= n; ++j)
    for (int r = std::max(int(fMatr->IndVertU[j]), 1); r <= j; ++r)
      fMatr->IndHorR[r] = std::max(int(fMatr->IndHorR[r]), j);
  fMatr->SetMatrix(numerics::MatrRPtr(), false, false, 2);
  S.SolverStart();
  S.Time = 0;
  for (int i = 1; i <= n; ++i) S.pred[i] = S.X[i];
  S.onDoSolution = [this](sim::TODESolver* Sender) { LineSolution(*Sender); };
  S.SolverError = P.SolverError;
  S.NConstStepMin = 3;
  S.NIterMax = std::max(P.MaxIter, 1);
  S.MaxStep = P.MaxStep / 1000;

  double t = 0;
  double td = P.DrawStep / 1000;
  sim::SimulationErrorCode = 0;
  int failure = 0;
  while (t <= tEnd + P.dT) {
    if (ProcessMessages) ProcessMessages();
    // LineSolution returns nothing, so a failure in it arrives here as a code on the next pass, is
    // cleared and handed on.
    if (sim::SimulationErrorCode != 0) {
      failure = sim::SimulationErrorCode;
      sim::SimulationErrorCode = 0;
      if (OnError) OnError(failure);
      break;
    }
    if (ShouldBreak) break;
    S.DoStep();
    ++fSteps;
    t = S.Time;
    if (t > td && sim::SimulationErrorCode == 0) {
      const double a = dyn.PArr[size_t(N)];
      if (OnPoint) {
        if (Type == lttStep)
          OnPoint(t, (a - Atm) / Atm, (dyn.PArr[0] - Atm) / Atm);
        else
          OnPoint(P.FRate > 0 ? fOm : t, (a - fP0) / Atm / P.PAmpl, nan);
      }
      if (ProcessMessages) ProcessMessages();
      td += P.DrawStep / 1000;
    }
  }
  fMatr.reset();
  fB.clear();
  S.onDoSolution = nullptr;
  ShouldBreak = false;
  fIsProcess = false;
  return failure;
}

// Finds one correction of the 2N unknowns at the solver's predicted values. The matrix is cleared
// and the inlet pressure set in the first iteration of a step; later iterations start from what
// that one left and refill the right side.
void TPSLinePlayer::LineSolution(sim::TODESolver& S) {
  TPSLine& line = *DynamicLine;
  TPSDynamicLine& dyn = line.Dyn;
  const int n = S.NEquations;
  const bool first = S.NIter == 1;
  if (first) {
    fMatr->Is_0();
    const double t = S.Time;
    if (fType == lttStep) {
      // With dlP0Step 6 and dlTs 5 ms the inlet reaches 1 + 6 * 0.632 = 4.79 atmospheres after 5
      // ms and tends to 7.
      const double tau = P.dlTs / 1000;
      dyn.PArr[0] = Atm * (1 + fdlP0 * (1 - std::exp(-t / tau)));
    } else {
      // The phase is the integral of the frequency, hence the halved FRate in the sine. With F0 =
      // 0 and FRate = 4, at t = 2 s the frequency is 8 Hz and (4 * 2 / 2) * 2 = 8 cycles have
      // passed.
      fOm = P.F0 + P.FRate * t;
      dyn.PArr[0] = fP0 + P.PAmpl * Atm * std::sin(2 * std::numbers::pi * (P.F0 + P.FRate * t / 2) * t);
    }
  }
  line.SetPQFromArray(S.pred);
  std::fill(fB.begin(), fB.end(), 0.0);
  const numerics::VectRPtr B(fB.data());
  line.ComputeEquations(S, fMatr->Matrix, B, first);
  numerics::Vec3RPtr b3{};
  b3[1] = B;
  int status = 0;
  numerics::ProfileLUSolve(fMatr->Matrix, b3, n, 1, status, fMatr->IndHorL, fMatr->IndVertU, fMatr->IndHorR, false,
                           first);
  if (status != 0) {
    for (int k = 1; k <= n; ++k) S.DeltaX[k] = 0;
    sim::SimulationErrorCode = 1000;
    return;
  }
  // The solve has overwritten the right side with the solution; the correction is its negative.
  for (int k = 1; k <= n; ++k) S.DeltaX[k] = -B[k];
}

}  // namespace zq::modules::pneumatics
