#pragma once
// The computation routines of the kinematic built-in functions (distances,
// velocities, angles, accelerations, joint coordinates, body inertia): they
// measure points and oriented points of the input model in the current state
// of the simulation. The start-up installs them into the registry of
// built-in functions, from where every compiled call copies them.

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

// The simulation body of an input body: its local number n in its model and
// the global index s of the model's simulation subsystem; false when the
// body has no model or is not among its bodies.
bool SimBodyIndices(TObject* Body, int& n, int& s);

// The relative accelerations of the callback table handed to user code:
// the acceleration of Point (in body-2 axes) of body 2 relative to body 1
// (with transport and Coriolis terms), and the angular acceleration of body 2
// relative to body 1, both in the axes of the reference body (global axes
// for body 0). Bodies are given by local number and subsystem index; bad
// indices give the zero vector.
void GetRelAcc(int Body1, int Subsystem1, int Body2, int Subsystem2, int ReferenceBody, int ReferenceSubsystem,
               const numerics::TVector3& Point, numerics::TVector3& Result);
void GetRelAccAng(int Body1, int Subsystem1, int Body2, int Subsystem2, int ReferenceBody, int ReferenceSubsystem,
                  numerics::TVector3& Result);

// The routines by keyword, for the functions that are registered.
void KinematicFunctionTable();
// Start-up: creates the registry when needed, appends "dstep" and "ddstep"
// and installs the routines.
void InitKinematicFunctions();

}  // namespace zq::sim
