/*
 * Forwards requests about a simulation subsystem to the function pointers of its equations
 * library, and otherwise answers from the subsystem's numeric routines, a stored value or zero, or
 * does nothing. SubsBoundEntries decides whether a library may be used at all; each caller then
 * tests its own entry, since a bound library can still lack it. The whole evaluation, the
 * parameter, user and identifier calls ask SubsLibraryRoutines before they look at the subsystem.
 * Joints are numbered from 1 here but from 0 in SimJointList, and the joint point and joint force
 * requests also add the joint's OfsetIndex.
 */
#include "sim/forcelaws/SubsLibraryCalls.h"

#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/RodJoint.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::sim {

using numerics::Coordin;
using numerics::MatrRPtr;
using numerics::Trans_Matr;
using numerics::VectRPtr;

TSubsLibraryRoutines SubsLibraryRoutines;
std::vector<std::vector<double>> SubsIdentifierValues;
std::string SimulationModelName;
// On false, Point is left untouched, so the caller must test the result before reading it. A
// simulation joint without a model joint behind it also counts as having no input joint.
bool InputJointOfSubsystem(int Isubs, int J, TInputJointPoint& Point) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss || J < 1 || J > ss->SimJointList.Count()) return false;
  const model::TJoint* joint = ss->SimJointList.Get(J - 1)->jdata;
  if (!joint) return false;
  Point.JointPoint = joint->JointPoint();
  const model::TJointData* data = joint->JointData();
  // A dynamic_cast of a null pointer gives null, so a joint without data simply counts as neither
  // kind and gets a zero FirstPoint.
  Point.RodOrFree = dynamic_cast<const model::TRodJoint*>(data) || dynamic_cast<const model::TFictJoint*>(data);
  Point.FirstPoint = Point.RodOrFree ? joint->GetPoints(1) : numerics::TVector3(0.0);
  return true;
}

TInputJointPointFunc InputJointPoint = InputJointOfSubsystem;

// Returns a reference, so the fallback has to be static to outlive the call. A reference to a real
// entry stays valid only until SubsIdentifierValues is resized.
const std::vector<double>& SubsIdentifiers(int Subsystem) {
  static const std::vector<double> none;
  return Subsystem >= 0 && Subsystem < int(SubsIdentifierValues.size()) ? SubsIdentifierValues[size_t(Subsystem)]
                                                                         : none;
}

// The result points into the subsystem object itself and must not be kept beyond its lifetime.
// Non-null also proves that the subsystem exists, which SubsSingleJointFrc relies on.
const AllProcRec* SubsBoundEntries(int Isubs) {
  const TSimSubsystem* ss = GetSimSubsystem(Isubs);
  return ss && !ss->NumericEquations() ? &ss->ssAllProc : nullptr;
}

namespace {

void Copy(Coordin& Dst, const numerics::TVector3& Src) {
  for (int i = 1; i <= 3; ++i) Dst[i] = Src[i];
}

// The shift of joint J into the library's numbering; 0 outside the list.
int JointShift(const TSimSubsystem& ss, int J) {
  // For example, J = 3 reads list item 2; if its OfsetIndex is 2, the caller asks the library for
  // joint 5.
  return J >= 1 && J <= ss.SimJointList.Count() ? ss.SimJointList.Get(J - 1)->OfsetIndex : 0;
}

// Calls the kinematic entry of a body when bound.
void BodyVector(TDoCoor AllProcRec::*Entry, Coordin& r, VectRPtr x, VectRPtr v, int index, int Isubs) {
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->*Entry) (e->*Entry)(&r, x, v, index, Isubs);
}

}  // namespace

void SubsAllCalc(VectRPtr x, VectRPtr v, int& Isubs, double alpha, double alpha2) {
  if (SubsLibraryRoutines.AllCalc) {
    Isubs = SubsLibraryRoutines.AllCalc(x, v, Isubs, alpha, alpha2);
    return;
  }
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoSimb) {
    // One variable carries the subsystem number in and the status out. Afterwards Isubs may hold a
    // failure code such as -2, so a caller that still needs the number must keep its own copy.
    int32_t status = Isubs;
    e->DoSimb(x, v, &status, alpha, alpha2);
    Isubs = status;
  } else {
    ss->DoSimbNumeric(ss->ssPredictorMode(), x, v, Isubs, alpha, alpha2);
  }
}

void SubsAi0Calc(Trans_Matr& ai0, VectRPtr x, VectRPtr v, int n_body, int Isubs) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoAi0)
    e->DoAi0(&ai0, x, v, n_body, Isubs);
  else
    ss->lDoAi0(ai0, x, n_body);
}

void SubsCoorCalc(Coordin& r, VectRPtr x, VectRPtr, int index, int Isubs) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoCoor)
    e->DoCoor(&r, x, VectRPtr(), index, Isubs);
  else
    ss->lDoCoor(r, x, index);
}

void SubsVelCalc(Coordin& vel, VectRPtr x, VectRPtr v, int index, int Isubs) {
  BodyVector(&AllProcRec::DoVel, vel, x, v, index, Isubs);
}

void SubsVelaCalc(Coordin& vel, VectRPtr x, VectRPtr v, int index, int Isubs) {
  BodyVector(&AllProcRec::DoVelA, vel, x, v, index, Isubs);
}

void SubsAccCalc(Coordin& vel, VectRPtr x, VectRPtr v, int index, int Isubs) {
  BodyVector(&AllProcRec::DoAcc, vel, x, v, index, Isubs);
}

void SubsAccaCalc(Coordin& vel, VectRPtr x, VectRPtr v, int index, int Isubs) {
  BodyVector(&AllProcRec::DoAccA, vel, x, v, index, Isubs);
}

void SubsJointPtCalc(Coordin& point, VectRPtr x, VectRPtr, int J, int Isubs) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  TInputJointPoint input;
  const bool hasInput = InputJointPoint && InputJointPoint(Isubs, J, input);
  // The library test comes first: without the entry even a rod or fictitious joint gets its stored
  // JointPoint, not FirstPoint. If there is no input joint either, point keeps its old value.
  if (!e || !e->DoJointPt) {
    if (hasInput) Copy(point, input.JointPoint);
  } else if (hasInput && input.RodOrFree) {
    Copy(point, input.FirstPoint);
  } else {
    // Also reached when no input joint was found; a J outside the joint list then goes to the
    // library unshifted.
    e->DoJointPt(&point, x, VectRPtr(), J + JointShift(*ss, J), Isubs);
  }
}

void SubsConstrCalc(void* Joint, VectRPtr x, VectRPtr v, int J, int Isubs) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  // The range test guards the list access: J = 0 or J = Count + 1 passes null to the numeric
  // routine instead of reading outside the list.
  if (e && e->DoConstr)
    e->DoConstr(Joint, x, v, J, Isubs);
  else
    ss->DoConstrNumeric(Joint, J >= 1 && J <= ss->SimJointList.Count() ? ss->SimJointList.Get(J - 1) : nullptr);
}

void SubsEqCalc(MatrRPtr& a, VectRPtr x, VectRPtr v, VectRPtr& B, MatrRPtr frcj, int Isubs) {
  TSimSubsystem* ss = GetSimSubsystem(Isubs);
  if (!ss) return;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoEq)
    e->DoEq(&a, x, v, &B, frcj, Isubs);
  else
    ss->DoGForceNumeric(B);
}

void SubsJForceCalc(Coordin& f, Coordin& t, VectRPtr x, VectRPtr v, int n_body, int Isubs) {
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->DoFrc) e->DoFrc(&f, &t, x, v, n_body, Isubs);
}

void SubsExtFrcCalc(Coordin& f, Coordin& t, VectRPtr x, VectRPtr v, int n_body, int Isubs) {
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->DoExtFrc) e->DoExtFrc(&f, &t, x, v, n_body, Isubs);
}

void SubsSingleJointFrc(Coordin& f, Coordin& t, VectRPtr x, VectRPtr v, int J, int Isubs) {
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoSingleJFrc) {
    // The subsystem can be dereferenced without a test because e is non-null only when it exists.
    e->DoSingleJFrc(&f, &t, x, v, J + JointShift(*GetSimSubsystem(Isubs), J), Isubs);
    return;
  }
  // Unlike the body force routines above, which leave f and t alone, this one clears both, so the
  // caller never sees stale values.
  for (int i = 1; i <= 3; ++i) f[i] = t[i] = 0;
}

void SubsParCalc(double t, int Isubs, void* p) {
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->DoParam) e->DoParam(t, Isubs, p);
}

void SubsParCalc(double Time, int Subsystem, const std::vector<double>& Values) {
  if (SubsLibraryRoutines.ParCalc) {
    SubsLibraryRoutines.ParCalc(Time, Subsystem, Values);
    return;
  }
  // The conditional has type double*, which converts to void* and so selects the overload above
  // rather than calling this one again. An empty list is passed as null.
  SubsParCalc(Time, Subsystem, Values.empty() ? nullptr : const_cast<double*>(Values.data()));
}

double SubsCalcBiFrc(int nr, int Isubs, double x, double v, double t) {
  const AllProcRec* e = SubsBoundEntries(Isubs);
  return e && e->DoBiFrc ? e->DoBiFrc(nr, Isubs, x, v, t) : 0.0;
}

void SubsUserCalc(VectRPtr x, VectRPtr v, VectRPtr a, int Isubs, int CurrEvent, int& WhatDo) {
  if (SubsLibraryRoutines.UserCalc) {
    WhatDo = SubsLibraryRoutines.UserCalc(x, v, a, Isubs, CurrEvent);
    return;
  }
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->DoUser) {
      // Starting from the caller's value means an entry that never writes its result leaves WhatDo
      // unchanged.
      int32_t what = WhatDo;
      e->DoUser(x, v, a, Isubs, CurrEvent, &what);
      WhatDo = what;
    }
}

void SubsUserConCalc(VectRPtr x, VectRPtr v, MatrRPtr deriv, const TConstraintVectors& constrain, int Isubs, int n_c_,
                     bool predict, int n_right) {
  if (const AllProcRec* e = SubsBoundEntries(Isubs))
    if (e->DoUserCon) {
      // The entry takes a non-const pointer, so it gets a copy: addresses it replaces there do not
      // reach the caller, while writes through them land in the caller's vectors.
      TConstraintVectors copy = constrain;
      e->DoUserCon(x, v, deriv, &copy, Isubs, n_c_, TBoolean(predict ? 1 : 0), n_right);
    }
}

void SubsGetIdentifiers(int Isubs, void*) {
  if (SubsLibraryRoutines.HasIdentifiers) {
    (void)SubsLibraryRoutines.HasIdentifiers(Isubs);
    return;
  }
  // Whether the library's identifier routine should receive the data is
  // not settled; the routine is only looked for.
  if (const AllProcRec* e = SubsBoundEntries(Isubs)) (void)e->DoIdentifiers;
}

}  // namespace zq::sim
