/*
 * Binds the tree functions into the callback table through which the equations-of-motion solver
 * reaches them. Each entry is a captureless lambda that forwards its arguments, so the table
 * itself holds no tree state.
 */
#include "sim/integration/eom/TreeEquationServices.h"

#include "sim/integration/eom/CutJointReactions.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeQuaternions.h"

namespace zq::sim {

TTreeEquationServices BuiltTreeEquationServices() {
  TTreeEquationServices s;
  s.ComputeCutForcesNSM = [](const TCutForcesContext& Context) { ComputeCutForcesNSM(Context); };
  s.ComputeCutForcesRSM = [](int itree) { ComputeCutForcesRSM(itree); };
  s.PrepareTreeQuaternions = [](int itree, bool Prediction) { PrepareTreeQuaternions(itree, Prediction); };
  s.ExpandTreeQuaternions = [](int itree) { ExpandTreeQuaternions(itree); };
  s.EvaluateTreeEquations = [](int itree) { EvaluateTreeEquations(itree); };
  // The target has another name here; it works from the residuals that EvaluateTreeEquations
  // leaves behind, so that entry has to run first.
  s.AssembleTreeRightHandSides = [](int itree) { FillTreeRightHandSides(itree); };
  s.AssembleTreeMassMatrix = [](int itree) { AssembleTreeMassMatrix(itree); };
  // nb is a reference so that the block count reaches the caller.
  s.ComputeTreeConstraintNorms = [](int& nb, int itree, bool Prediction, bool Integration) {
    return ComputeTreeConstraintNorms(nb, itree, Prediction, Integration);
  };
  s.FreeTreeConstraints = [](int itree, int nb) { FreeTreeConstraints(itree, nb); };
  return s;
}

}  // namespace zq::sim
