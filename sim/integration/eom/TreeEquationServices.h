#pragma once
// The tree services the equations-of-motion solver calls: the evaluation and
// assembly of a tree's equations, its constraint blocks, the Euler-parameter
// layout and the cut-joint reactions. They are reached through this one
// table so that the solver does not depend on how they are built; the run
// control fills it, tests fill it with trees of their own. An empty entry
// does nothing (a constraint pass then reports no blocks).

#include <functional>

#include "numerics/DyxSt.h"

namespace zq::sim {

// What the cut-joint reactions of a null-space solve receive: the tree, the
// multipliers of its kept constraint equations (in block order, 1..Count)
// and the lower triangle of the tree matrix as it was before factorisation
// (rows 1..GSize, row i over columns 1..i).
struct TCutForcesContext {
  int itree = 0;
  numerics::VectRPtr Lambda;
  int Count = 0;
  numerics::MatrRPtr MassCopy;
};

struct TTreeEquationServices {
  // Forces and equations at the predicted state: every subsystem's mass
  // matrix and residual (SBVect[s][2]); sets SimulationErrorCode on failure.
  std::function<void(int itree)> EvaluateTreeEquations;
  // GBVect[1..NRightEquations] from the residuals and f_corr.
  std::function<void(int itree)> AssembleTreeRightHandSides;
  // The tree matrix and its profile; leaves it alone while KeepDecomposition.
  std::function<void(int itree)> AssembleTreeMassMatrix;
  // Computes the constraint blocks; nb their number (0 for none); returns the
  // constraint norm.
  std::function<double(int& nb, int itree, bool Prediction, bool Integration)> ComputeTreeConstraintNorms;
  std::function<void(int itree, int nb)> FreeTreeConstraints;
  // Euler-parameter sets into their compacted form and back.
  std::function<void(int itree, bool Prediction)> PrepareTreeQuaternions;
  std::function<void(int itree)> ExpandTreeQuaternions;
  // Distributes the multipliers to the cut joints of the tree.
  std::function<void(const TCutForcesContext& Context)> ComputeCutForcesNSM;
  // Distributes the multipliers of a range-space solve (kept in the tree's
  // range-space arrays) to the cut joints of the tree.
  std::function<void(int itree)> ComputeCutForcesRSM;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("EvaluateTreeEquations", EvaluateTreeEquations);
    Visit("AssembleTreeRightHandSides", AssembleTreeRightHandSides);
    Visit("AssembleTreeMassMatrix", AssembleTreeMassMatrix);
    Visit("ComputeTreeConstraintNorms", ComputeTreeConstraintNorms);
    Visit("FreeTreeConstraints", FreeTreeConstraints);
    Visit("PrepareTreeQuaternions", PrepareTreeQuaternions);
    Visit("ExpandTreeQuaternions", ExpandTreeQuaternions);
    Visit("ComputeCutForcesNSM", ComputeCutForcesNSM);
    Visit("ComputeCutForcesRSM", ComputeCutForcesRSM);
  }
};

// The table with the services built so far (the others empty); the global
// table starts as this one.
TTreeEquationServices BuiltTreeEquationServices();

extern TTreeEquationServices TreeEquationServices;

}  // namespace zq::sim
