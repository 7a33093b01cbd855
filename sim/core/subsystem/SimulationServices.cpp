#include "sim/core/subsystem/SimulationServices.h"

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

std::vector<std::string> SimErrorLog;
std::vector<std::vector<TVector3>> bForce, bMoment;

void ShowSimulationError(int Code, const std::string& Detail) {
  SimErrorLog.push_back(std::to_string(Code) + ": " + Detail);
}

void ShowSimulationMessage(const std::string& Text) { SimErrorLog.push_back(Text); }

void SizeBodyForceTables() {
  const int n = SimSubsystemCount();
  bForce.assign(size_t(n + 1), {});
  bMoment.assign(size_t(n + 1), {});
  for (int s = 1; s <= n; ++s) {
    const TSimSubsystem* ss = GetSimSubsystem(s);
    const size_t bodies = ss ? size_t(std::max(ss->ArrayOfBody.Count(), ss->BodyCount() + 1)) : 0;
    bForce[size_t(s)].assign(bodies, TVector3(0.0));
    bMoment[size_t(s)].assign(bodies, TVector3(0.0));
  }
}

void ClearBodyForceTables(int Subsystem) {
  if (Subsystem < 0 || size_t(Subsystem) >= bForce.size()) return;
  for (TVector3& f : bForce[size_t(Subsystem)]) f = TVector3(0.0);
  for (TVector3& m : bMoment[size_t(Subsystem)]) m = TVector3(0.0);
}

namespace {

// The body of the tables, or null with error 1002 (code 1000).
TSimCustomBody* TableBody(int Body, int Subsystem, const char* Detail) {
  TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  TSimCustomBody* b = ss ? ss->ArrayOfBody.GetItem(Body) : nullptr;
  if (!b || size_t(Subsystem) >= bForce.size() || Body < 0 || size_t(Body) >= bForce[size_t(Subsystem)].size()) {
    ShowSimulationError(1002, Detail);
    SimulationErrorCode = 1000;
    return nullptr;
  }
  return b;
}

}  // namespace

int AddForceToBody(int Body, int Subsystem, const TVector3& F, int CoordSystem) {
  TSimCustomBody* b = TableBody(Body, Subsystem, "AddForceToBody");
  if (!b) return -1;
  TVector3 f = F;
  if (CoordSystem == 0) {
    f = b->GetAi0Body().T_mul(F);
  } else if (Subsystem > 1) {
    const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
    if (ss->ApplyOrientation()) f = ss->ssOrientation.T_mul(F);
  }
  TVector3& e = bForce[size_t(Subsystem)][size_t(Body)];
  e = e.add(f);
  return 0;
}

int AddMomentToBody(int Body, int Subsystem, const TVector3& M, int CoordSystem) {
  TSimCustomBody* b = TableBody(Body, Subsystem, "AddMomentToBody");
  if (!b) return -1;
  const TVector3 m = CoordSystem == 1 ? b->GetAi0Body().mul(M) : M;
  TVector3& e = bMoment[size_t(Subsystem)][size_t(Body)];
  e = e.add(m);
  return 0;
}

int AddForceToPair(int ib1, int isubs1, int ib2, int isubs2, const TVector3& F, const TVector3& M) {
  TSimCustomBody* b2 = TableBody(ib2, isubs2, "AddForceToPair");
  TSimCustomBody* b1 = ib1 > 0 ? TableBody(ib1, isubs1, "AddForceToPair") : nullptr;
  if (!b2 || (ib1 > 0 && !b1)) return -1;
  AddForceToBody(ib2, isubs2, F, 1);
  AddMomentToBody(ib2, isubs2, M, 1);
  if (b1) {
    AddForceToBody(ib1, isubs1, F.mul_r(-1), 1);
    // -M moved from body 2's origin to body 1's: -(M + (R2 - R1) x F).
    const TVector3 d = b2->GetRi0Body().sub(b1->GetRi0Body());
    AddMomentToBody(ib1, isubs1, M.add(d.x(F)).mul_r(-1), 1);
  }
  return 0;
}

TVector3 GetPoint(int Body, int Subsystem, const TVector3& P) {
  TSimCustomBody* b = TableBody(Body, Subsystem, "GetPoint");
  if (!b) return TVector3(0.0);
  TVector3 r;
  b->GetBodyPoint(P, r, 0, false);
  return r;
}

bool GetAi0(int Body, int Subsystem, TMatrix3& A) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  const TSimCustomBody* b = ss ? ss->ArrayOfBody.GetItem(Body) : nullptr;
  if (!b) return false;
  A = b->GetAi0Body();
  return true;
}

namespace {
bool FrameValue(int Body, int Subsystem, int FrameBody, TVector3& v, bool Angular) {
  const TSimSubsystem* ss = GetSimSubsystem(Subsystem);
  const TSimCustomBody* b = ss ? ss->ArrayOfBody.GetItem(Body) : nullptr;
  if (!b) return false;
  v = Angular ? b->GetEps0Body() : b->GetAcc0Body();
  if (FrameBody >= 0) {
    const TSimCustomBody* f = ss->ArrayOfBody.GetItem(FrameBody);
    if (!f) return false;
    v = f->GetAi0Body().mul(v);
  }
  return true;
}
}  // namespace

bool AccCalc(int Body, int Subsystem, int FrameBody, TVector3& a) { return FrameValue(Body, Subsystem, FrameBody, a, false); }
bool AccACalc(int Body, int Subsystem, int FrameBody, TVector3& e) { return FrameValue(Body, Subsystem, FrameBody, e, true); }

}  // namespace zq::sim
