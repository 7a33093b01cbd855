#pragma once
// Relative kinematics of bodies of the running model, the routines of the
// callback table's slots 8 to 15 that user libraries and the plotted
// relative-motion variables call. Body 1 is the body the motion is measured
// against, body 2 the moving one; bodies count from 1 within their
// subsystem, 0 is the base at rest (body 1 takes part only when both its
// numbers are non-zero). With a reference body (bdref and isubsref
// non-zero) the result is given in that body's axes.
//
// Indices: a subsystem outside 0..the subsystem count gives error 1002, a
// body below 0 or above its subsystem's body count error 1001, once, with
// the routine's name; the run's error code becomes 1000 and the outputs
// stay zero. A subsystem 0 together with a body that must be read gives
// 1002 as well.

#include "extlib/GetVarsProc.h"
#include "numerics/VecMat3D.h"

namespace zq::extlib {

using numerics::TVector3;

// r12 = r(P2) - r(P1), global; P1 = ro1 on body 1 (also for body 0), P2 =
// ro2 on body 2.
void GetRelCoord(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                 const TVector3& ro2, TVector3& r12);
// The rate of the distance |P2 - P1| (v) and v times the unit vector from
// P1 to P2 (v12); zero below a distance of 1e-20.
void GetRelVelPoints(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                     const TVector3& ro2, TVector3& v12, double& v);
// The second rate of that distance, from the accelerations of the bodies'
// origins.
void GetRelAccPoints(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                     const TVector3& ro2, TVector3& a12, double& a);
// Velocity of point ro2 of body 2 as seen from body 1's frame (global axes
// unless a reference body is given).
void GetRelVeloc(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro2,
                 TVector3& v12);
// Acceleration of that point as seen from body 1's frame, the Coriolis
// term included.
void GetRelAcc(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro2,
               TVector3& a12);
// The rotation of body 2 relative to body 1 as axis times angle, and the
// angle; FromZeroPosition measures from the bodies' initial orientations.
void GetRelAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& ang12, double& angle,
               bool FromZeroPosition);
void GetRelVelAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& om12);
void GetRelAccAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& e12);

// Puts the routines into slots 8 to 15 of the table.
void StoreRelativeKinematicsCallbacks(TGetVarsProc& Table);

}  // namespace zq::extlib
