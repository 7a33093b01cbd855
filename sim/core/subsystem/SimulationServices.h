#pragma once
// The services the bodies, the force pass and user libraries share: the run's
// error code with its messages, the checks of the numbers user code passes,
// the kinematic queries of a body, and the per-subsystem tables of applied
// body forces (global axes) and body moments (body axes).
//
// Numbering: subsystems 1 .. SimSubsystemCount, bodies 1 .. a subsystem's
// body count with 0 its base ("Base0"), coordinates 1 .. its size count.

#include <functional>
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

// ---- refusals of the routines user code calls
// A refused call: the run's error code becomes 1000, and the first refusal
// of each routine and code in a run is shown as the simulation error of the
// code with the routine's name (through the program message function: the
// log in unattended runs). Later ones are noted in SimErrorLog only, so a
// library that calls wrongly in every force evaluation opens one message.
// Nothing raises.
void RefuseCall(int Code, const std::string& Routine);
// Forgets the refusals shown: the next run reports again. The connection
// record's filling at a run's start calls it.
void ResetRefusedCalls();
// The call shows a message once per run: true the first time Key is met
// since the last ResetRefusedCalls.
bool FirstInRun(const std::string& Key);
// 1 <= isubs <= SimSubsystemCount, otherwise refused with 1002.
bool CheckSubsystemIndex(int isubs, const char* Routine);
// 0 <= body <= the body count of subsystem isubs (checked before),
// otherwise refused with 1001.
bool CheckBodyIndex(int isubs, int body, const char* Routine);

// The callback table of user code (extlib's TGetVarsProc), handed to the
// equations libraries in the connection record; null until the start-up
// fills the table.
extern void* CallbackTableAddress;
// Releases what the callback table handed to user code for the model's
// life (the name buffers); called when the model is freed. Empty: nothing.
extern std::function<void()> ReleaseUserCodeBuffers;

// ---- body kinematics
// Coordinate nr of subsystem isubs: deriv 0 its value, 1 its rate (both
// predicted while the subsystem predicts), 2 its acceleration; 0 for another
// deriv. Refused: 1002 or 1003 (code 1000), result 0.
double GetCoord(int nr, int isubs, int deriv);
// The global position of point P (body axes) of the body; body 0 gives the
// base's point. Refused: 1002 or 1001, result 0.
numerics::TVector3 GetPoint(int Body, int Subsystem, const numerics::TVector3& P);
// The global velocity of point P (body axes) of the body; subsystem 0 or
// body 0 give zero without a check.
numerics::TVector3 GetVel(int Body, int Subsystem, const numerics::TVector3& P);
// The body's orientation A (global into body components); A unchanged and
// false on a refusal.
bool GetAi0(int Body, int Subsystem, numerics::TMatrix3& A);
// The small rotation angles (A23, -A13, A12) and the absolute angular
// velocity (global); subsystem 0 or body 0 give zero without a check.
numerics::TVector3 GetLinAngle(int Body, int Subsystem);
numerics::TVector3 GetVelAng(int Body, int Subsystem);
// Acceleration and angular acceleration of the body in global axes or, with
// a frame body (FrameBody != 0, of the same subsystem), in its axes; the
// value unchanged and false on a refusal.
bool AccCalc(int Body, int Subsystem, int FrameBody, numerics::TVector3& a);
bool AccACalc(int Body, int Subsystem, int FrameBody, numerics::TVector3& e);

// ---- applied loads
// bForce[s][b], bMoment[s][b]: subsystem s (global number), body b (0 the
// base). Sized by SizeBodyForceTables for the current subsystems.
extern std::vector<std::vector<numerics::TVector3>> bForce, bMoment;
void SizeBodyForceTables();
void ClearBodyForceTables(int Subsystem);

// F added to the body's force; CoordSystem 0: F in body axes, 1: global
// axes (turned by the transposed base orientation where the subsystem's
// orientation applies), other values: as given. Body 0 and a bad number are
// refused with 1002 (the detail names the subsystem's model); 0 or -1.
int AddForceToBody(int Body, int Subsystem, const numerics::TVector3& F, int CoordSystem);
// M added to the body's moment (body axes); CoordSystem 1: M in global axes.
int AddMomentToBody(int Body, int Subsystem, const numerics::TVector3& M, int CoordSystem);
// The force and moment entries of a body that AddForceToBody and
// AddMomentToBody accept (null both, and false, for one they refuse), with
// the body looked up once for both; a force in global axes goes into Force
// as AddForceToBody with CoordSystem 1 turns it (GlobalLoad).
bool BodyLoadEntries(int Body, int Subsystem, numerics::TVector3*& Force, numerics::TVector3*& Moment);
// The force and moment entries of the subsystem's bodies 0 .. Count - 1 (a
// body of those that the subsystem has is one BodyLoadEntries accepts, body
// 0 aside); false, with Count 0, for a subsystem without tables.
bool BodyLoadRows(int Subsystem, numerics::TVector3*& Forces, numerics::TVector3*& Moments, size_t& Count);
numerics::TVector3 GlobalLoad(int Subsystem, const numerics::TVector3& F);
// A force F and moment M acting on body ib2 at its point P, with the
// reaction on body ib1 (none for ib1 = 0). CoordSystem 0: P, F and M in
// body 2's axes; 1: P in body 2's axes, F and M global; other values: as
// given, without the lever-arm moment. 0, or -1 refused with 1002.
int AddForceToBodyAtPoint(int ib1, int isubs1, int ib2, int isubs2, const numerics::TVector3& P,
                          const numerics::TVector3& F, const numerics::TVector3& M, int CoordSystem);
// F and M on body ib2 and, when ib1 > 0, -F with the moment moved to body
// ib1's origin on body ib1 (global axes both).
int AddForceToPair(int ib1, int isubs1, int ib2, int isubs2, const numerics::TVector3& F,
                   const numerics::TVector3& M);

// ---- force queries
// The force and the second moment of the enabled simulation force made
// from element Index (from 1) of kind ElType of subsystem isubs's model;
// zeros otherwise.
void GetForce(int ElType, int Index, int isubs, numerics::TVector3& Force, numerics::TVector3& Moment);
// The last computed loads of linear force element Index (from 1) of
// subsystem isubs on its first body, as the force variables give them:
// -Force, the first moment in body 1's
// axes, and -preload. 0, or -1 with zeros.
int LinFrcCalc(int Index, int isubs, numerics::TVector3& Force, numerics::TVector3& Moment,
               numerics::TVector3& Force0);

// What the contact elements answer to user code; the contact classes fill
// the entries, empty entries answer nothing (zeros).
struct TContactPairLoads {
  int ibody1 = 0, isubs1 = 0, ibody2 = 0, isubs2 = 0;
  numerics::TVector3 frc1{0.0}, trq1{0.0}, frc2{0.0}, trq2{0.0};
};
struct TContactQueryHooks {
  // Calls Visit with every point-plane contact element of every subsystem.
  std::function<void(const std::function<void(const TContactPairLoads&)>& Visit)> ForEachPointPlaneContact;
  // The quantity vector of contact element Index (from 1, kind etCFrc) of
  // subsystem isubs for ForceType and point ForceIndex (0: all points);
  // false when there is no such element.
  std::function<bool(int Index, int isubs, int ForceType, int ForceIndex, numerics::TVector3& Frc)> ContactQuantity;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ForEachPointPlaneContact", ForEachPointPlaneContact);
    Visit("ContactQuantity", ContactQuantity);
  }
};
extern TContactQueryHooks ContactQueryHooks;
// The sums over the point-plane contacts between the two bodies (in either
// order: the loads of a swapped pair are swapped as well).
void GetPairContactForces(int bd1, int isubs1, int bd2, int isubs2, numerics::TVector3& frc1,
                          numerics::TVector3& trq1, numerics::TVector3& frc2, numerics::TVector3& trq2);
void GetContactForcesElement(int Index, int isubs, int ForceType, int ForceIndex, numerics::TVector3& Frc);

}  // namespace zq::sim
