#pragma once
// The services the bodies, the force pass and user libraries share: the run's
// error code with its messages, and the per-subsystem tables of applied body
// forces (global axes) and body moments (body axes).

#include <string>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::sim {

// The run's error code is SimulationErrorCode (sim/core/MainObject.h).
// The simulation messages shown so far, as "code: detail" (or the detail
// alone for code 0), oldest first.
extern std::vector<std::string> SimErrorLog;
void ShowSimulationError(int Code, const std::string& Detail);
void ShowSimulationMessage(const std::string& Text);

// bForce[s][b], bMoment[s][b]: subsystem s (global number), body b (0 the
// base). Sized by SizeBodyForceTables for the current subsystems.
extern std::vector<std::vector<numerics::TVector3>> bForce, bMoment;
void SizeBodyForceTables();
void ClearBodyForceTables(int Subsystem);

// F added to the body's force; CoordSystem 0: F in body axes, 1: global
// axes (turned by the transposed base orientation where the subsystem's
// orientation applies). A bad body or subsystem number: error 1002 and
// SimulationErrorCode 1000; returns 0 or -1.
int AddForceToBody(int Body, int Subsystem, const numerics::TVector3& F, int CoordSystem);
// M added to the body's moment (body axes); CoordSystem 1: M in global axes.
int AddMomentToBody(int Body, int Subsystem, const numerics::TVector3& M, int CoordSystem);
// F and M on body ib2 and, when ib1 > 0, -F with the moment moved to body
// ib1's origin on body ib1 (global axes both).
int AddForceToPair(int ib1, int isubs1, int ib2, int isubs2, const numerics::TVector3& F,
                   const numerics::TVector3& M);
// The global position of point P (body axes) of the body; error 1002 for a
// bad number.
numerics::TVector3 GetPoint(int Body, int Subsystem, const numerics::TVector3& P);
// The body's orientation; false for bad numbers.
bool GetAi0(int Body, int Subsystem, numerics::TMatrix3& A);
// Acceleration and angular acceleration of the body, in global axes or, with
// a frame body (FrameBody >= 0 of the same subsystem), in its axes.
bool AccCalc(int Body, int Subsystem, int FrameBody, numerics::TVector3& a);
bool AccACalc(int Body, int Subsystem, int FrameBody, numerics::TVector3& e);

}  // namespace zq::sim
