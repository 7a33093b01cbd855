#pragma once
// Per-tree work shared by the integrators and the equations-of-motion
// solvers: the evaluation of a tree's equations, the user routines of a tree's subsystems, the weighted
// right-hand sides of the tree system, the row profile of the tree matrix
// from the subsystems' profiles, and the projection of coordinates and
// velocities onto the tree's constraints. Trees are given by their 1-based
// index in the tree list; an unknown index does nothing.

#include <functional>

#include "numerics/DyxSt.h"

namespace zq::sim {

class TSimSubsystem;

// The quaternion correction of the constraint projection is active.
extern bool QuaternionCorrection;

// The subsystem-side work of an evaluation that other parts of the
// simulation model supply; an empty entry does nothing.
struct TTreeEvaluationHooks {
  // The start of a new evaluation of the model.
  std::function<void()> StartNewStep;
  // The kinematics of a subsystem after its parameter routine.
  std::function<void(TSimSubsystem& Subsystem)> ComputeFirst;
  // The force elements of the tree.
  std::function<void(int itree)> TreeComputeForces;
  // The right-hand sides of a subsystem's auxiliary variables, written into
  // B2 from index First on (before they are negated).
  std::function<void(TSimSubsystem& Subsystem, numerics::VectRPtr B2, int First)> AuxiliaryRightHandSides;
  // The mass matrix of a subsystem with numeric equations after the
  // kinematics pass.
  std::function<void(TSimSubsystem& Subsystem)> CorrectSMatrix;
  // The generalized forces of a subsystem into B (its equations routine).
  std::function<void(numerics::MatrRPtr M, numerics::VectRPtr X, numerics::VectRPtr V, numerics::VectRPtr B,
                     int Subsystem)>
      SubsEqCalc;
  // Whether the force or the moment of body b (1..BodyCount) of the
  // subsystem is not a number.
  std::function<bool(TSimSubsystem& Subsystem, int Body)> BodyForceIsNaN;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("StartNewStep", StartNewStep);
    Visit("ComputeFirst", ComputeFirst);
    Visit("TreeComputeForces", TreeComputeForces);
    Visit("AuxiliaryRightHandSides", AuxiliaryRightHandSides);
    Visit("CorrectSMatrix", CorrectSMatrix);
    Visit("SubsEqCalc", SubsEqCalc);
    Visit("BodyForceIsNaN", BodyForceIsNaN);
  }
};
extern TTreeEvaluationHooks TreeEvaluationHooks;

// The equations of every subsystem of the tree at the iterate (pred_): a
// kinematics pass (parameter routines, equations with KinemCalculation 1), a
// force pass (user routines with 190 for the tree and 191 before each
// subsystem, the tree's forces, auxiliary right-hand sides, the equations
// with ForcesCalculation 1), then, when the tree computes them, the
// subsystem mass matrices (MassMatrixCalculation 1 into SMassMatrix) and
// the generalized forces into B2. The tree's data source flags are cleared
// again on return and its predictor mode is left on. A body force that is
// not a number is reported through the program message function
// ("NAN detected in Forces") and sets error 1000000.
void EvaluateTreeEquations(int itree);

// Every subsystem's user routine with the iterate and the code; returns the
// last result. A -1 from any subsystem is reported (message 1139 with the
// code, through the program message function) and sets error 1000; the
// other subsystems are still called.
int UserCalcTree(int itree, int Code);

// For every subsystem coordinate j, with r = B2[j] on entry (B1, B2, B3 the
// subsystem's SBVect): B3 = -r (three right-hand sides), B1 = -r*_GAlpha2,
// B2 = -r*_GAlpha (two or more); then GBVect[k] over the tree = Bk plus the
// symmetric subsystem matrix (its lower profile) times f_corr[k], for
// k = 1..NRightEquations.
void FillTreeRightHandSides(int itree);

// GMassHor of the tree from the subsystems' row profiles, shifted to the
// tree rows.
void CopySubsystemMassProfiles(int itree);

// The row profile GMassHor of a tree with an unsymmetric matrix: the
// subsystems' profiles, widened so that every coordinate of a body reaches
// back to the first coordinate of each body of another subsystem it is
// coupled with.
void BuildCoupledMassProfile(int itree);

// The force Jacobians added to the tree matrix: with the model object's
// UseExactJM, its JMq/JMv (AddExactJM) for the first tree when that tree
// holds every subsystem in index order; otherwise the element Jacobians of
// every subsystem (the model object's AddToJacobian).
void AddToJacobian(int itree);

// The tree matrix GMassMatrix and its profile from the subsystems' mass
// matrices (lower profiles) and, with UseJacobians, the element Jacobians:
// lower rows of a symmetric tree (cleared first when MustMMClear), or full
// rows of an unsymmetric one, whose subsystem blocks are mirrored from
// their lower parts and whose column ends GMassHorRight come from the
// coupled profile. Nothing while the tree keeps its decomposition.
void AssembleTreeMassMatrix(int itree);

// The tree's constraint equations at the current state (Prediction: at the
// iterate): every subsystem's joint matrices, then, when the tree has
// constraint blocks, their rows and right-hand sides (GMatr, CVect,
// GijInfo). Count is the number of blocks formed (0 for none). The squared
// residual sums the cut joints gather become the tree's constraint norms 1
// and 2 (norm 3 is cleared); the answer is norm 1, or norm 2 when the tree
// has two or more right-hand sides.
double ComputeTreeConstraintNorms(int& Count, int itree, bool Prediction, bool Integration);

// Frees the tree's constraint blocks; the second argument is not read.
void FreeTreeConstraints(int itree, int nb);

// Computes the tree's constraint blocks at the current state (through the
// tree services), eliminates them and leaves in dx[1], dx[2] the
// corrections of the dependent coordinates and velocities that satisfy
// them; with Apply they are added to the coordinates and velocities. The
// Euler-parameter sets are normalised in any case, the constraint memory
// freed and the cut-force switch restored; NRightEquations stays 2.
void CorrectTreeConstraints(int itree, bool Apply);

}  // namespace zq::sim
