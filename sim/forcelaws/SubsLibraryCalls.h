#pragma once
// The calls into a simulation subsystem's equations: one flat layer of
// routines addressed by the subsystem's global number. A routine calls the
// matching entry of the subsystem's bound equations library; without it
// (no library, an entry the library lacks, or a subsystem that runs on
// numeric equations) it answers from the subsystem's numeric routines, or
// does nothing, as each routine says. A number without a subsystem calls
// nothing and leaves the outputs as without a library.
//
// Tests may stand in for the libraries: an entry set in
// SubsLibraryRoutines takes its call instead of the subsystem. The program
// leaves them all empty: a seam for tests.

#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"
#include "sim/core/subsystem/EquationsLibrary.h"

namespace zq::sim {

// Stand-ins in front of a loaded library's own entries (AllProcRec), which
// the calls use while these are empty: a test seam the program leaves empty.
struct TSubsLibraryRoutines {
  // ParCalc(time, subsystem, identifier values).
  std::function<void(double Time, int Subsystem, const std::vector<double>& Values)> ParCalc;
  // The equations routine; returns its status (-2: a time function failed,
  // -1: a force function failed, else the subsystem number).
  std::function<int(numerics::VectRPtr X, numerics::VectRPtr V, int Subsystem, double Alpha, double Alpha2)> AllCalc;
  // The user routine with a message code; returns its result.
  std::function<int(numerics::VectRPtr X, numerics::VectRPtr V, numerics::VectRPtr A, int Subsystem, int Code)>
      UserCalc;
  // Whether the library has an identifier routine.
  std::function<bool(int Subsystem)> HasIdentifiers;
};

extern TSubsLibraryRoutines SubsLibraryRoutines;
// Identifier values per subsystem (global number s at entry s; entry 0 not
// used); a missing entry reads as none.
extern std::vector<std::vector<double>> SubsIdentifierValues;
// The name of the model being simulated.
extern std::string SimulationModelName;

// What the joint-point routine needs of input joint J of a subsystem: the
// joint's stored point and, for a rod or free joint, the first attachment
// point of its data.
struct TInputJointPoint {
  numerics::TVector3 JointPoint{0.0};
  bool RodOrFree = false;
  numerics::TVector3 FirstPoint{0.0};
};
// Answers false when subsystem Isubs has no input joint J. It starts as
// InputJointOfSubsystem; tests may put another in. While empty, no joint
// has a point.
using TInputJointPointFunc = std::function<bool(int Isubs, int J, TInputJointPoint& Point)>;
extern TInputJointPointFunc InputJointPoint;
// Input joint J (from 1) of subsystem Isubs: the model joint behind its
// J-th simulation joint, with its stored point and, for a rod or fictitious
// joint, its first attachment point.
bool InputJointOfSubsystem(int Isubs, int J, TInputJointPoint& Point);

const std::vector<double>& SubsIdentifiers(int Subsystem);

// The library entries the layer may call for subsystem Isubs: null when the
// subsystem does not exist or runs on numeric equations.
const AllProcRec* SubsBoundEntries(int Isubs);

// The whole evaluation; Isubs receives the routine's status. Numeric: the
// subsystem's DoSimbNumeric with its tree's predictor mode.
void SubsAllCalc(numerics::VectRPtr x, numerics::VectRPtr v, int& Isubs, double alpha, double alpha2);
// Orientation matrix and position of body n_body (numeric: the body's
// current values); the library is never handed a velocity vector for the
// position.
void SubsAi0Calc(numerics::Trans_Matr& ai0, numerics::VectRPtr x, numerics::VectRPtr v, int n_body, int Isubs);
void SubsCoorCalc(numerics::Coordin& r, numerics::VectRPtr x, numerics::VectRPtr v, int index, int Isubs);
// Velocity, angular velocity, acceleration and angular acceleration of a
// body; without the library the output stays as it was.
void SubsVelCalc(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int index, int Isubs);
void SubsVelaCalc(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int index, int Isubs);
void SubsAccCalc(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int index, int Isubs);
void SubsAccaCalc(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int index, int Isubs);
// The point of joint J: the input joint's stored point without the
// library; the first attachment point of a rod or free joint; else the
// library's, asked for joint J + OfsetIndex without velocities.
void SubsJointPtCalc(numerics::Coordin& point, numerics::VectRPtr x, numerics::VectRPtr v, int J, int Isubs);
// The constraint record of joint J (numeric: DoConstrNumeric with the
// simulation joint J, null outside the joint list).
void SubsConstrCalc(void* Joint, numerics::VectRPtr x, numerics::VectRPtr v, int J, int Isubs);
// Mass matrix and generalized forces (numeric: the forces into B only).
void SubsEqCalc(numerics::MatrRPtr& a, numerics::VectRPtr x, numerics::VectRPtr v, numerics::VectRPtr& B,
                numerics::MatrRPtr frcj, int Isubs);
// Joint and external forces and moments of a body; nothing without the
// library.
void SubsJForceCalc(numerics::Coordin& f, numerics::Coordin& t, numerics::VectRPtr x, numerics::VectRPtr v, int n_body,
                    int Isubs);
void SubsExtFrcCalc(numerics::Coordin& f, numerics::Coordin& t, numerics::VectRPtr x, numerics::VectRPtr v, int n_body,
                    int Isubs);
// Force and moment of joint J, asked for joint J + OfsetIndex; zero without
// the library.
void SubsSingleJointFrc(numerics::Coordin& f, numerics::Coordin& t, numerics::VectRPtr x, numerics::VectRPtr v, int J,
                        int Isubs);
// The parameter routine at time t with the subsystem's identifier data.
void SubsParCalc(double t, int Isubs, void* p);
void SubsParCalc(double Time, int Subsystem, const std::vector<double>& Values);
// The library's bipolar force law nr; 0 without the library.
double SubsCalcBiFrc(int nr, int Isubs, double x, double v, double t);
// The user routine at event CurrEvent; WhatDo is left alone without it.
void SubsUserCalc(numerics::VectRPtr x, numerics::VectRPtr v, numerics::VectRPtr a, int Isubs, int CurrEvent,
                  int& WhatDo);
// The user constraints; the library gets its own copy of the three vector
// addresses.
void SubsUserConCalc(numerics::VectRPtr x, numerics::VectRPtr v, numerics::MatrRPtr deriv,
                     const TConstraintVectors& constrain, int Isubs, int n_c_, bool predict, int n_right);
// Asks whether the library has its identifier routine and calls nothing.
void SubsGetIdentifiers(int Isubs, void* p);

}  // namespace zq::sim
