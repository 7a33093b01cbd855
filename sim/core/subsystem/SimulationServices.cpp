/*
 * Answers the queries that the force pass and user code make about bodies, coordinates and forces,
 * and gathers the loads they apply. The kinematic queries check the numbers they get and, when one
 * is bad, go through RefuseCall, which sets the run's error code and lets the call return zeros or
 * false. Applied loads add up in bForce and bMoment, which the whole program shares.
 * SizeBodyForceTables must run for the current subsystems before a load is accepted, and
 * ClearBodyForceTables zeroes one subsystem's rows so that a new sum can start.
 */
#include "sim/core/subsystem/SimulationServices.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/Messages.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimLinearForce.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

std::vector<std::string> SimErrorLog;
std::vector<std::vector<TVector3>> bForce, bMoment;
void* CallbackTableAddress = nullptr;
std::function<void()> ReleaseUserCodeBuffers;
TContactQueryHooks ContactQueryHooks;

// Only appends to the log, as in "1002: GetVel". The function of the same name in base, called
// from RefuseCall, is the one that shows a message.
void ShowSimulationError(int Code, const std::string& Detail) {
  SimErrorLog.push_back(std::to_string(Code) + ": " + Detail);
}

void ShowSimulationMessage(const std::string& Text) { SimErrorLog.push_back(Text); }

// ---------------------------------------------------------------- refusals

namespace {
std::set<std::string> gShownInRun;
}  // namespace

// The insertion both tests and marks the key, so asking counts as having shown the message.
bool FirstInRun(const std::string& Key) { return gShownInRun.insert(Key).second; }

// Only the keys go; SimErrorLog keeps its entries from before.
void ResetRefusedCalls() { gShownInRun.clear(); }

void RefuseCall(int Code, const std::string& Routine) {
  SimulationErrorCode = 1000;
  ShowSimulationError(Code, Routine);
  // The code is part of the key: "1001 GetPoint" and "1002 GetPoint" each open one message. The
  // log entry above is made before this test, so repeats are still recorded.
  if (!FirstInRun(std::to_string(Code) + " " + Routine)) return;
  // The message function raises in unattended runs after logging: the
  // caller may be foreign code, so nothing goes on from here.
  try {
    base::ShowSimulationError(Code, Routine, 1);
  } catch (...) {
  }
}

bool CheckSubsystemIndex(int isubs, const char* Routine) {
  // The range test comes first, so the lookup sees only numbers in range. A number in range whose
  // subsystem is null is refused too.
  if (isubs >= 1 && isubs <= SimSubsystemCount() && GetSimSubsystem(isubs)) return true;
  RefuseCall(1002, Routine);
  return false;
}

bool CheckBodyIndex(int isubs, int body, const char* Routine) {
  const TSimSubsystem* ss = GetSimSubsystem(isubs);
  // The upper bound is inclusive because 0 is the base: with a body count of 3, bodies 0 to 3 pass
  // and 4 is refused.
  if (ss && body >= 0 && body <= ss->BodyCount() && ss->ArrayOfBody.GetItem(body)) return true;
  RefuseCall(1001, Routine);
  return false;
}

namespace {

// The body after both checks, or null (reported).
TSimCustomBody* CheckedBody(int Body, int Subsystem, const char* Routine) {
  // Evaluation stops at the first failed check, so a call with both numbers bad logs only the 1002
  // of the subsystem.
  if (!CheckSubsystemIndex(Subsystem, Routine) || !CheckBodyIndex(Subsystem, Body, Routine)) return nullptr;
  return GetSimSubsystem(Subsystem)->ArrayOfBody.GetItem(Body);
}

}  // namespace

// ---------------------------------------------------------------- kinematics

double GetCoord(int nr, int isubs, int deriv) {
  if (!CheckSubsystemIndex(isubs, "GetCoord")) return 0;
  const TSimSubsystem* ss = GetSimSubsystem(isubs);
  if (nr <= 0 || nr > ss->SizeCount()) {
    RefuseCall(1003, "GetCoord");
    return 0;
  }
  numerics::VectRPtr v;
  switch (deriv) {
    case 0: v = ss->CurrentX(); break;
    case 1: v = ss->CurrentV(); break;
    case 2: v = ss->IntegrSet.dx[3]; break;
    // No refusal here, so the run's error code stays as it was.
    default: return 0;
  }
  // The vectors count from 1, which is why nr = 0 was refused above. A null vector reads as 0.
  return v ? v[nr] : 0;
}

TVector3 GetPoint(int Body, int Subsystem, const TVector3& P) {
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, "GetPoint");
  if (!b) return TVector3(0.0);
  TVector3 r;
  b->GetBodyPoint(P, r, 0, false);
  return r;
}

TVector3 GetVel(int Body, int Subsystem, const TVector3& P) {
  // This comes before the checks, so body 0 of a subsystem that does not exist gives zero here,
  // while GetPoint refuses it with 1002.
  if (Subsystem == 0 || Body == 0) return TVector3(0.0);
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, "GetVel");
  if (!b) return TVector3(0.0);
  TVector3 v;
  b->GetBodyVeloc(P, v, 0, false);
  return v;
}

bool GetAi0(int Body, int Subsystem, TMatrix3& A) {
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, "GetAi0");
  if (!b) return false;
  A = b->GetAi0Body();
  return true;
}

TVector3 GetLinAngle(int Body, int Subsystem) {
  if (Subsystem == 0 || Body == 0) return TVector3(0.0);
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, "GetLinAngle");
  if (!b) return TVector3(0.0);
  const TMatrix3 A = b->GetAi0Body();
  // These elements are sines, which equal the angles only while they are small. A turn about z by
  // 0.01 rad gives A12 = 0.01 closely, but a turn by 30 degrees gives 0.5 instead of 0.5236.
  return TVector3(A._[2][3], -A._[1][3], A._[1][2]);
}

TVector3 GetVelAng(int Body, int Subsystem) {
  if (Subsystem == 0 || Body == 0) return TVector3(0.0);
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, "GetVelAng");
  return b ? b->GetOmi0Body() : TVector3(0.0);
}

namespace {
// Common path of AccCalc and AccACalc; the name passed on makes a refusal carry the routine that
// was called. The result is written to v only after both bodies have passed, which keeps the
// caller's value on a refusal.
bool FrameValue(int Body, int Subsystem, int FrameBody, TVector3& v, bool Angular) {
  const char* name = Angular ? "AccACalc" : "AccCalc";
  const TSimCustomBody* b = CheckedBody(Body, Subsystem, name);
  if (!b || !CheckBodyIndex(Subsystem, FrameBody, name)) return false;
  TVector3 r = Angular ? b->GetEps0Body() : b->GetAcc0Body();
  // Only the axes change: nothing of the frame body's own motion is subtracted.
  if (FrameBody != 0) r = GetSimSubsystem(Subsystem)->ArrayOfBody.GetItem(FrameBody)->GetAi0Body().mul(r);
  v = r;
  return true;
}
}  // namespace

bool AccCalc(int Body, int Subsystem, int FrameBody, TVector3& a) { return FrameValue(Body, Subsystem, FrameBody, a, false); }
bool AccACalc(int Body, int Subsystem, int FrameBody, TVector3& e) { return FrameValue(Body, Subsystem, FrameBody, e, true); }

// ---------------------------------------------------------------- body tables

void SizeBodyForceTables() {
  const int n = SimSubsystemCount();
  // One row more than there are subsystems lets the subsystem number index directly; row 0 stays
  // empty. Rebuilding the rows drops the loads gathered so far and invalidates pointers taken from
  // BodyLoadEntries or BodyLoadRows.
  bForce.assign(size_t(n + 1), {});
  bMoment.assign(size_t(n + 1), {});
  for (int s = 1; s <= n; ++s) {
    const TSimSubsystem* ss = GetSimSubsystem(s);
    // The extra entry is the base's: a body count of 3 needs at least 4 entries. A null subsystem
    // gets an empty row, so adds to it are refused.
    const size_t bodies = ss ? size_t(std::max(ss->ArrayOfBody.Count(), ss->BodyCount() + 1)) : 0;
    bForce[size_t(s)].assign(bodies, TVector3(0.0));
    bMoment[size_t(s)].assign(bodies, TVector3(0.0));
  }
}

void ClearBodyForceTables(int Subsystem) {
  if (Subsystem < 0 || size_t(Subsystem) >= bForce.size()) return;
  // Zeroing in place keeps the row sizes, so pointers into the rows remain valid.
  for (TVector3& f : bForce[size_t(Subsystem)]) f = TVector3(0.0);
  for (TVector3& m : bMoment[size_t(Subsystem)]) m = TVector3(0.0);
}

namespace {

// AddTo indexes without a check, so both tables must be known to hold the entry before it is
// called.
bool HasTableEntry(int Body, int Subsystem) {
  return Subsystem >= 0 && size_t(Subsystem) < bForce.size() && Body >= 0 &&
         size_t(Body) < bForce[size_t(Subsystem)].size() && size_t(Body) < bMoment[size_t(Subsystem)].size();
}

// A body with entries in the tables, or null.
TSimCustomBody* TableBody(int Body, int Subsystem) {
  TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  TSimCustomBody* b = ss && Body >= 0 && Body <= ss->BodyCount() ? ss->ArrayOfBody.GetItem(Body) : nullptr;
  // A body that the subsystem has but the tables do not cover counts as missing, so the tables
  // must be sized again after bodies are added.
  return b && HasTableEntry(Body, Subsystem) ? b : nullptr;
}

// The detail of a refused add: the routine and the subsystem's model.
std::string AddDetail(const char* Routine, int Subsystem) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  std::string name;
  if (ss && ss->Owner) {
    // A failure while building the name is swallowed so that the refusal is still reported, with
    // an empty name. The detail is also part of RefuseCall's key, so the same routine refused for
    // two models opens two messages.
    try {
      name = ss->Owner->GetObjectFullName(true);
    } catch (...) {
    }
  } else {
    name = std::to_string(Subsystem);
  }
  return std::string(Routine) + " (subsystem " + name + ")";
}

// Turns a vector given in the global axes into the subsystem's axes.
TVector3 IntoSubsystem(int Subsystem, const TVector3& v) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  return ss && ss->ApplyOrientation() ? ss->ssOrientation.T_mul(v) : v;
}

void AddTo(std::vector<std::vector<TVector3>>& Table, int Body, int Subsystem, const TVector3& v) {
  TVector3& e = Table[size_t(Subsystem)][size_t(Body)];
  e = e.add(v);
}

}  // namespace

// The pointers lead into the tables themselves, so a write through them changes the applied loads.
// An empty row still returns true, with Count 0.
bool BodyLoadRows(int Subsystem, TVector3*& Forces, TVector3*& Moments, size_t& Count) {
  Forces = Moments = nullptr;
  Count = 0;
  if (Subsystem < 0 || size_t(Subsystem) >= bForce.size() || size_t(Subsystem) >= bMoment.size()) return false;
  Forces = bForce[size_t(Subsystem)].data();
  Moments = bMoment[size_t(Subsystem)].data();
  Count = std::min(bForce[size_t(Subsystem)].size(), bMoment[size_t(Subsystem)].size());
  return true;
}

// Subsystem 1 takes the load in global axes; from 2 on it is turned where an orientation applies.
TVector3 GlobalLoad(int Subsystem, const TVector3& F) { return Subsystem > 1 ? IntoSubsystem(Subsystem, F) : F; }

int AddForceToBody(int Body, int Subsystem, const TVector3& F, int CoordSystem) {
  // The base has a table entry but takes no load here, hence the test for 1.
  TSimCustomBody* b = Body >= 1 ? TableBody(Body, Subsystem) : nullptr;
  if (!b) {
    RefuseCall(1002, AddDetail("AddForceToBody", Subsystem));
    return -1;
  }
  TVector3 f = F;
  // The transposed orientation leads from body axes to global ones, and the subsystem's turn
  // follows. For a body turned 90 degrees about z, F = (10, 0, 0) becomes (0, 10, 0) before that
  // turn.
  if (CoordSystem == 0)
    f = IntoSubsystem(Subsystem, b->GetAi0Body().T_mul(F));
  else if (CoordSystem == 1)
    f = GlobalLoad(Subsystem, F);
  AddTo(bForce, Body, Subsystem, f);
  return 0;
}

bool BodyLoadEntries(int Body, int Subsystem, TVector3*& Force, TVector3*& Moment) {
  Force = Moment = nullptr;
  // Nothing is reported here; the caller has to act on false itself.
  if (Body < 1 || !TableBody(Body, Subsystem)) return false;
  Force = &bForce[size_t(Subsystem)][size_t(Body)];
  Moment = &bMoment[size_t(Subsystem)][size_t(Body)];
  return true;
}

int AddMomentToBody(int Body, int Subsystem, const TVector3& M, int CoordSystem) {
  TSimCustomBody* b = Body >= 1 ? TableBody(Body, Subsystem) : nullptr;
  if (!b) {
    RefuseCall(1002, AddDetail("AddMomentToBody", Subsystem));
    return -1;
  }
  // Moments are stored in the body's own axes, so the subsystem's orientation does not enter.
  AddTo(bMoment, Body, Subsystem, CoordSystem == 1 ? b->GetAi0Body().mul(M) : M);
  return 0;
}

// Both bodies are checked before anything is added, so a refused call leaves the tables untouched.
// The moment is first brought to body 2's origin; with a reaction it is then held in global axes
// until each body's share is turned into that body's axes.
int AddForceToBodyAtPoint(int ib1, int isubs1, int ib2, int isubs2, const TVector3& Point, const TVector3& Force,
                          const TVector3& Moment, int CoordSystem) {
  const int n = SimSubsystemCount();
  TSimCustomBody* b2 = isubs2 >= 1 && ib2 >= 1 ? TableBody(ib2, isubs2) : nullptr;
  TSimCustomBody* b1 = ib1 >= 1 && isubs1 >= 1 ? TableBody(ib1, isubs1) : nullptr;
  // Body 0 means no reaction and is accepted with any subsystem from 0 to n. Subsystem 0 is
  // accepted only with body 0, and any other body needs table entries.
  const bool firstOk = isubs1 >= 0 && isubs1 <= n && ib1 >= 0 && (isubs1 != 0 || ib1 == 0) && (ib1 == 0 || b1);
  if (!b2 || !firstOk) {
    RefuseCall(1002, "AddForceToBodyAtPoint");
    return -1;
  }
  TVector3 P = Point, F = Force, M = Moment;
  const TMatrix3 A2 = b2->GetAi0Body();
  if (CoordSystem == 0) {
    // The lever arm is taken before F is turned, while P and F are both in body 2's axes.
    M = M.add(P.x(F));
    F = A2.T_mul(F);
    // Without a reaction M is already in the axes in which it is stored, so it stays there.
    if (ib1 > 0) M = A2.T_mul(M);
  } else if (CoordSystem == 1) {
    P = A2.T_mul(P);
    M = M.add(P.x(F));
    if (ib1 == 0) M = A2.mul(M);
  }
  if (ib1 > 0) {
    // Moves the moment to body 1's origin. With unturned bodies, body 1 at the origin, body 2 at
    // (2, 0, 0), F = (0, 5, 0) and M = 0, d is (-2, 0, 0) and F x d is (0, 0, 10), so body 1
    // receives the moment (0, 0, -10).
    const TVector3 d = b1->GetRi0Body().sub(b2->GetRi0Body());
    const TVector3 M1 = b1->GetAi0Body().mul(M.add(F.x(d)));
    M = A2.mul(M);
    AddTo(bForce, ib1, isubs1, IntoSubsystem(isubs1, F).mul_r(-1));
    AddTo(bMoment, ib1, isubs1, M1.mul_r(-1));
  }
  AddTo(bForce, ib2, isubs2, IntoSubsystem(isubs2, F));
  AddTo(bMoment, ib2, isubs2, M);
  return 0;
}

int AddForceToPair(int ib1, int isubs1, int ib2, int isubs2, const TVector3& F, const TVector3& M) {
  TSimCustomBody* b2 = TableBody(ib2, isubs2);
  TSimCustomBody* b1 = ib1 > 0 ? TableBody(ib1, isubs1) : nullptr;
  if (!b2 || (ib1 > 0 && !b1)) {
    RefuseCall(1002, "AddForceToPair");
    return -1;
  }
  // Body 2 may be the base: it then takes no load, but its origin still sets the lever arm for
  // body 1. The results of the adds are not looked at because both bodies have already passed
  // TableBody.
  if (ib2 > 0) {
    AddForceToBody(ib2, isubs2, F, 1);
    AddMomentToBody(ib2, isubs2, M, 1);
  }
  if (b1) {
    AddForceToBody(ib1, isubs1, F.mul_r(-1), 1);
    // -M moved from body 2's origin to body 1's: -(M + (R2 - R1) x F).
    const TVector3 d = b2->GetRi0Body().sub(b1->GetRi0Body());
    AddMomentToBody(ib1, isubs1, M.add(d.x(F)).mul_r(-1), 1);
  }
  return 0;
}

// ---------------------------------------------------------------- force queries

namespace {

// The simulation element made from element Index (from 1) of kind ElType of
// subsystem isubs's model; null when there is none.
TObject* SimulationCounterpart(int ElType, int Index, int isubs) {
  TSimSubsystem* ss = GetSimSubsystem(isubs);
  if (!ss || !ss->Owner || Index < 1) return nullptr;
  TObject* e = ss->Owner->GetElement(Index - 1, numerics::TElementType(ElType), false);
  auto* element = dynamic_cast<model::TBasicElement*>(e);
  return element ? element->SimulationElement : nullptr;
}

}  // namespace

void GetForce(int ElType, int Index, int isubs, TVector3& Force, TVector3& Moment) {
  Force = Moment = TVector3(0.0);
  // The cast also rejects a counterpart that is not a force, so such an element answers zeros.
  auto* f = dynamic_cast<TSimForce*>(SimulationCounterpart(ElType, Index, isubs));
  if (!f || !f->Enabled()) return;
  Force = f->Force;
  Moment = f->Moments[2];
}

int LinFrcCalc(int Index, int isubs, TVector3& Force, TVector3& Moment, TVector3& Force0) {
  Force = Moment = Force0 = TVector3(0.0);
  TSimSubsystem* ss = GetSimSubsystem(isubs);
  // Unlike GetForce, this routine tells a missing element from a zero load, by returning -1. It
  // has no test for Enabled.
  if (Index < 1 || !ss || !ss->Owner || Index > ss->Owner->ElementCount(numerics::etLFrc, false, true)) return -1;
  auto* f = dynamic_cast<TSimLFrc*>(SimulationCounterpart(numerics::etLFrc, Index, isubs));
  if (!f) return -1;
  Force = f->Force.mul_r(-1);
  Force0 = f->sForce0.mul_r(-1);
  const TMatrix3 A1 = f->SimBody1 ? f->SimBody1->GetAi0Body() : TMatrix3(1.0);
  Moment = A1.T_mul(f->Moments[1]);
  return 0;
}

void GetPairContactForces(int bd1, int isubs1, int bd2, int isubs2, TVector3& frc1, TVector3& trq1, TVector3& frc2,
                          TVector3& trq2) {
  frc1 = trq1 = frc2 = trq2 = TVector3(0.0);
  if (!ContactQueryHooks.ForEachPointPlaneContact) return;
  ContactQueryHooks.ForEachPointPlaneContact([&](const TContactPairLoads& c) {
    // A contact stored as bodies 3 and 5 and asked for as 5 and 3 takes the second branch, where
    // its frc2 is added to frc1. A contact that fits both orders is counted once.
    if (c.ibody1 == bd1 && c.isubs1 == isubs1 && c.ibody2 == bd2 && c.isubs2 == isubs2) {
      frc1 = frc1.add(c.frc1), trq1 = trq1.add(c.trq1), frc2 = frc2.add(c.frc2), trq2 = trq2.add(c.trq2);
    } else if (c.ibody1 == bd2 && c.isubs1 == isubs2 && c.ibody2 == bd1 && c.isubs2 == isubs1) {
      frc1 = frc1.add(c.frc2), trq1 = trq1.add(c.trq2), frc2 = frc2.add(c.frc1), trq2 = trq2.add(c.trq1);
    }
  });
}

void GetContactForcesElement(int Index, int isubs, int ForceType, int ForceIndex, TVector3& Frc) {
  Frc = TVector3(0.0);
  // The hook writes into a local vector, so whatever it leaves there before returning false does
  // not reach the caller.
  TVector3 q(0.0);
  if (ContactQueryHooks.ContactQuantity && ContactQueryHooks.ContactQuantity(Index, isubs, ForceType, ForceIndex, q))
    Frc = q;
}

}  // namespace zq::sim
