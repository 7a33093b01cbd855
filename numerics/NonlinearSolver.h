#pragma once
// Newton's method for n residual functions of m unknowns, with the linear
// steps solved by ProfileMatrixSolver. The caller supplies the residuals
// (and the Jacobian, or asks for finite differences) through a callback,
// may change the settings in an initialisation callback and shorten each
// step through a step-length callback.

#include <random>

#include "numerics/DyxSt.h"

namespace zq::numerics {

struct TNonlinearSystemData;

// Fills F with the residuals at X and, when J is not null, fills J or sets
// Data.DiffStep to ask for a finite-difference Jacobian with that relative
// step. J is null for the evaluations of the finite differences.
using TNonlinearEvaluate = void (*)(VectRPtr X, VectRPtr F, MatrRPtr J, void* UserData, TNonlinearSystemData& Data);
using TNonlinearInit = void (*)(TNonlinearSystemData& Data, void* UserData);
// May change Lambda, the fraction of Step that is taken.
using TStepLengthProc = void (*)(VectRPtr Step, double& Lambda, void* UserData);

// Shared by the solver and its callbacks. The solver sets N, M, UserData and
// Flags = 1 before the initialisation callback, which may change anything.
struct TNonlinearSystemData {
  int N = 0;                     // equations
  int M = 0;                     // unknowns
  VectRPtr X;                    // current point (M); allocated when null
  VectRPtr F;                    // residuals, then the correction step (max(N, M)); allocated when null
  MatrRPtr J;                    // Jacobian, N rows of M; allocated when null
  double DiffStep = 0;           // cleared before every evaluation
  void* UserData = nullptr;
  double Tolerance = 0;          // relative; |Tolerance|, its reciprocal when above 1; 0: none
  TStepLengthProc StepLength = nullptr;
  int Attempts = 0;              // raised to 1
  int MaxNoImprove = 0;          // 5 when below 1
  int EvalCount = 0;             // main evaluations
  VectIPtr First, Last;          // row profile of J for the linear solve
  int Flags = 0;                 // flags of the linear solve
  // For callbacks that perturb the point at random: seeded with a fixed value
  // at the start and again, differently, for every further attempt, so runs
  // repeat exactly.
  std::mt19937_64 Random;
};

// X0 (M doubles) is the start and receives the best point evaluated. M < 0
// means N. False at once without Evaluate; otherwise whether the residual
// came down (to the tolerance, when one is set).
bool SolveNonlinearSystem(TNonlinearEvaluate Evaluate, int N, VectRPtr X0, void* UserData,
                          TNonlinearInit Init = nullptr, int M = -1);

}  // namespace zq::numerics
