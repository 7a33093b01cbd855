#pragma once
// The static equilibrium of the simulation model: Newton iterations on the
// free generalized coordinates of a tree until the generalized forces at
// rest (zero velocities and accelerations) vanish, the Jacobian by forward
// differences column by column, the constraints of closed loops kept after
// every change. It works on the one simulation model (sim::MainObject), its
// trees and subsystems, and leaves the Jacobian in BMatr
// (linan/LASolverState.h). Failures are reported through the simulation
// error messages (codes 201 to 206) and leave the coordinates and velocities
// exactly as they were at the call.

#include <functional>
#include <string>
#include <vector>

namespace zq::base {
class TProcessIndicator;
}

namespace zq::linan {

// Where the error of every iteration is shown ("e=" and the error); empty
// for none.
using TErrorLabel = std::function<void(const std::string& Text)>;

// The equilibrium of tree Tree (1-based; the model forms one tree, so any
// other number fails). AnimateIterations with Animate repaints the animation
// windows after every iteration from the second on. NeedMass, NeedStiffness
// and NeedDamping ask for the linear matrices at the equilibrium.
// RestoreOnFailure recomputes and redraws the model after a failure has put
// its state back. Animate: success ends the animation step and repaints the
// animation windows. Progress may be null. True when the equilibrium (and
// the matrices asked for) was obtained.
bool SolveStaticEquilibrium(int Tree, bool AnimateIterations, bool NeedMass, bool NeedStiffness, bool NeedDamping,
                            const TErrorLabel& ErrorLabel, bool RestoreOnFailure, bool Animate,
                            base::TProcessIndicator* Progress);

// The residual of every subsystem of the first tree at the current state:
// entry s - 1 the generalized forces of the subsystem at tree position s
// (its coordinate count, 0-based) with zero accelerations. WithoutMass
// false also forms the subsystems' mass matrices. CoordIndex: the global
// number of a coordinate perturbed from Base (-1 for none); with
// ForceIndexMode the subsystems it cannot act on are not evaluated and take
// their part of Base (the unperturbed residual of every subsystem, indexed
// by global coordinate number from 1, or empty).
using TSubsystemVectors = std::vector<std::vector<double>>;
void ComputeStaticResidual(int Tree, TSubsystemVectors& Out, bool WithoutMass, int CoordIndex,
                           const std::vector<double>& Base);

// The model evaluated once more at its present state, after difference
// columns that evaluated it at moved coordinates or velocities: the bodies'
// frames and velocities, the forces and the residual are those of the
// state again. An error code already set stays as it is.
void EvaluateAtPresentState(int Tree);

// The residual on the generalized coordinates of tree Tree: R = D^T V, the
// dependent coordinates' parts carried over to the independent ones through
// the eliminated constraints. Count: the number of generalized coordinates
// found; a count that differs from the tree's SizeGen is reported (360)
// and Out is left empty.
void ReduceResidualToGeneralized(int Tree, const TSubsystemVectors& In, std::vector<double>& Out, int& Count);

// Brings the coordinates of tree Tree onto its constraints (at most 21
// passes to a constraint norm below 1e-7; 361 when they cannot be met).
bool SatisfyTreeConstraints(int Tree);

// What the equilibrium needs of other parts; an empty entry does nothing,
// except LinearMatrices, without which a call that asks for matrices fails
// after its equilibrium. The library's start-up fills the redraws (the
// windows' coordinate-editor services) and LinearMatrices (the linear
// matrices module); a batch run leaves the redraws empty: it has no
// windows.
struct TEquilibriumServices {
  std::function<void()> RecomputeAndRedraw;
  std::function<void()> RepaintAnimationWindows;
  // The linear matrices of the tree at the equilibrium found.
  std::function<bool(int Tree, bool NeedMass, bool NeedStiffness, bool NeedDamping, base::TProcessIndicator* Progress)>
      LinearMatrices;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("RecomputeAndRedraw", RecomputeAndRedraw);
    Visit("RepaintAnimationWindows", RepaintAnimationWindows);
    Visit("LinearMatrices", LinearMatrices);
  }
};
TEquilibriumServices& EquilibriumServices();

// The linear-analysis unit's start-up: every model read resets the options
// (ResetLAOptions), and the first-order matrices and the coordinate window
// take their equilibrium from SolveStaticEquilibrium.
void InitLinearAnalysisUnit();

}  // namespace zq::linan
