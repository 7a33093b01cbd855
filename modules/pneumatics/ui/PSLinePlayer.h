#pragma once
// The bench behind the pneumatic line test player: private elements on two
// nodes of no system, their static flow characteristics, and the time
// response of a dynamic line closed at its right end and driven at its
// left end by a pressure step or a linear chirp, integrated with Park's
// solver.
//
// Pressures entered here are gauge pressures in atmospheres: a value g is
// the absolute pressure (g + 1) 101325 Pa. Flows are plotted in g/s.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/pneumatics/network/PSElements.h"

namespace zq::numerics {
class TMatrixProfiled;
}
namespace zq::sim {
class TODESolver;
}

namespace zq::modules::pneumatics {

enum TLineTestType : int { lttStep = 0, lttFrequency = 1 };

// The player's parameters with their defaults (units as entered).
struct TLinePlayerParams {
  // static lines
  double p1max = 4, p2 = 0, L = 10, D = 5, e_d = 0.01;
  // static orifices
  double p1maxOri = 4, p2Ori = 0, DOri = 5, Cd = 1, C = 3.2e-8, Cdivd2 = 1.33e-9, b = 0.528;
  // the dynamic line and its excitation
  double dlN = 1, TEndStep = 0.2, TEndFreq = 35;
  double dT = 1e-4;  // s
  int NSect = 15;
  double dlP0Step = 6, dlP0Freq = 7, dlL = 2, dlD = 2.5, dlE_D = 0.01;
  double dlTs = 5;  // ms
  double FRate = 4, F0 = 0, PAmpl = 0.1;
  // the integrator
  double SolverError = 0.001;
  double MaxStep = 1;  // ms
  int MaxIter = 1;
  double DrawStep = 1;  // ms

  // The lower limits of the dynamic entries (all of them at once).
  void ClampDynamic();
  // MaxIter at least 1, MaxStep at most DrawStep.
  void ClampSolver();
};

// A plotted curve.
struct TPlayerCurve {
  std::string Caption;
  std::vector<double> X, Y;
};

class TPSLinePlayer {
 public:
  TPSLinePlayer();
  ~TPSLinePlayer();
  TPSLinePlayer(const TPSLinePlayer&) = delete;
  TPSLinePlayer& operator=(const TPSLinePlayer&) = delete;

  TLinePlayerParams P;

  // The flow of each of the three static lines (Orifices false; the
  // Nikuradse form of the smooth-pipe friction by Nikuradse) or of the three
  // orifices against the pressure difference: 201 points each, captioned
  // by the element's model.
  std::vector<TPlayerCurve> StaticCharacteristics(bool Orifices, bool Nikuradse);

  // ---- the dynamic run
  // Called with the first points (B first at (0, 0) in the step test), then
  // with every plotted point: X the time (or the present frequency of a
  // chirp with R > 0), A the closed end's pressure, B the inlet's (step
  // test only; NaN otherwise). Relative to 101325 Pa above the start
  // pressure (step), or to p0 in units of the amplitude (frequency).
  std::function<void(double X, double A, double B)> OnPoint;
  // Runs once per solver step and after every plotted point (the window
  // processes its messages there).
  std::function<void()> ProcessMessages;
  // A solver failure: its code ("Internal error = " and the code).
  std::function<void(int Code)> OnError;
  // Asked from outside (a button, a tab change, a close): the loop ends
  // after the present solver step; a request made before the run begins
  // ends it before its first step. The run clears it when it ends.
  bool ShouldBreak = false;
  bool IsProcess() const { return fIsProcess; }
  // Runs the test to its end time, a stop request or a solver failure;
  // returns the failure's code (0 otherwise).
  int RunDynamic(TLineTestType Type);
  // Solver steps taken by the last run.
  int StepsDone() const { return fSteps; }

  // The private elements (the static lines and orifices in model order).
  std::vector<std::unique_ptr<TPSNode>> NodeList;
  std::vector<std::unique_ptr<TPSLine>> LineList;
  std::vector<std::unique_ptr<TPSOrifice>> OriList;
  std::unique_ptr<TPSLine> DynamicLine;

 private:
  void LineSolution(sim::TODESolver& S);
  std::unique_ptr<sim::TODESolver> fSolver;
  std::unique_ptr<numerics::TMatrixProfiled> fMatr;
  std::vector<double> fB;
  TLineTestType fType = lttStep;
  double fP0 = 0, fdlP0 = 0, fOm = 0;
  bool fIsProcess = false;
  int fSteps = 0;
};

}  // namespace zq::modules::pneumatics
