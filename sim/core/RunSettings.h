#pragma once
// The run-control values of a simulation that the integrators read and
// count: the solver settings (named by their configuration keys), the
// error tolerance, the output step and the step counters of the run.

#include <string>

namespace zq::sim {

struct TSolverSettings {
  int n_step_min_const = 10;
  double bdfminstep = 1e-10;
  int bdfmaxorder = 5;
  double abmminstep = 1e-10;
  int abmmaxorder = 11;
  double parkminstep = 1e-12;
  double parkmaxstep = 0.001;
  // Sub-steps per step of the Park start phase.
  int parkstartdiscr = 2;
  bool parkvarstep = true;
  int parkmaxiter = 1;
  int parkminiter = 1;
  int parkmaxiterconst = 6;
  // Order of the tree predictor: 0 high, 1 medium, 2 low.
  unsigned char parkpredict = 1;
  double itermult = 1.0;
  double parkminstepconst = 0;
  double error_limit = 10.0;
  // More consecutive steps above the tolerance than this always reject.
  int ErrorStepLimit = 20;
};

extern TSolverSettings SolverSettings;
// The run's error tolerance (key "error") and output step (key "step").
extern double ErrorTolerance;
extern double OutputStep;
// Run settings kept in the configuration text: the run solves the inverse
// problem; the identifier file of the last configuration; accelerations
// and reactions are computed with the run; the disabled forces are listed
// before a run; the assembled-matrix routines are used.
extern bool InverseProblem;
extern std::string LastParFile;
extern bool ComputeAccAndReactions;
extern bool InformDisabledForces;
extern bool AsmMatrix;
// Accepted and rejected steps of the run; cleared when an integration begins.
extern long long AcceptedStepCount;
extern long long RejectedStepCount;
// The Park predictor drops to low order after every change of the step.
extern bool DecreasePrediction;
// Set while the initial state of a run is computed; cleared when the
// integration begins.
extern bool SimulationStarting;

// A run ends with error 57 when a coordinate, a velocity, an acceleration
// or a right-hand side of its equations is no longer a finite number. The
// evaluation of a tree's equations notes the first such right-hand side it
// meets; the integration driver checks the state after every step, turns
// either into the error and reports the time noted.
inline constexpr int NonFiniteValueError = 57;
extern bool NonFiniteValueMet;
extern double NonFiniteValueTime;
// Notes Time unless a value was met already.
void NoteNonFiniteValue(double Time);
// Forgets the value met (at the start of a run).
void ClearNonFiniteValue();
// True when the n values from index 1 are all finite (an empty vector is).
bool AllFinite(const double* FirstValue, int n);

// The smallest step a multistep method takes near the time Time, for its
// setting (bdfminstep, abmminstep) and that setting's value
// when the program starts. A setting of the model's own is kept as it is.
// The program's value was chosen for the default tolerance 1e-6 and output
// step 0.01 s: a force that switches on inside a step (a damped contact's
// touch) is passed with steps as short as the velocity tolerance over the
// force's jump, which shrink with the tolerance. So the program's value
// follows the tolerance and the output step (the run's time scale) below
// those defaults (1e-13 s for ABM at 1e-9), never rises above itself, and
// never falls below the steps that still move the time (16 roundings of
// Time).
double MinimumStep(double Setting, double ProgramValue, double Time);
// The same for BDF's, ABM's and the tree Park step's settings (Park and
// Gear 2: 1e-12 s at 1e-6, 1e-15 s at 1e-9). The element-wise Park solver
// keeps its setting as it stands: its joints' own stiff coordinates, scaled
// down with the tolerance, let its steps shrink to the time's resolution.
double BdfMinimumStep(double Time);
double AbmMinimumStep(double Time);
double ParkMinimumStep(double Time);

// The start of a run: a maximum order outside the range the settings page
// allows (BDF 2..5, ABM 3..11) is replaced by the page's largest value, so
// that no order outgrows the step histories.
void BoundIntegratorOrders();

}  // namespace zq::sim
