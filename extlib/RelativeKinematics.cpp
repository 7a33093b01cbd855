#include "extlib/RelativeKinematics.h"

#include "numerics/Orientation.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"

namespace zq::extlib {

using numerics::TMatrix3;

namespace {

// The checks of one call: every subsystem in 0..count, every body in
// 0..its subsystem's body count. Reports the routine's error once.
bool Refused(const char* Routine, std::initializer_list<std::pair<int, int>> BodiesAndSubsystems) {
  const int n = sim::SimSubsystemCount();
  for (const auto& [b, s] : BodiesAndSubsystems)
    if (s < 0 || s > n) {
      sim::RefuseCall(1002, Routine);
      return true;
    }
  for (const auto& [b, s] : BodiesAndSubsystems) {
    const sim::TSimSubsystem* ss = s >= 1 ? sim::GetSimSubsystem(s) : nullptr;
    if (b < 0 || (ss && b > ss->BodyCount())) {
      sim::RefuseCall(1001, Routine);
      return true;
    }
  }
  return false;
}

// A body that must be read: null (error 1002 reported) for subsystem 0 or a
// missing body.
const sim::TSimCustomBody* BodyOf(int b, int s, const char* Routine) {
  const sim::TSimSubsystem* ss = s >= 1 ? sim::GetSimSubsystem(s) : nullptr;
  const sim::TSimCustomBody* body = ss ? ss->ArrayOfBody.GetItem(b) : nullptr;
  if (!body) {
    sim::RefuseCall(1002, Routine);
  }
  return body;
}

bool Takes(int b, int s) { return b != 0 && s != 0; }

// Kinematics of a body point and of a body; the base at rest gives zeros
// and its own placement.
TVector3 PointOf(const sim::TSimCustomBody* B, const TVector3& ro) {
  if (!B) return ro;
  TVector3 r;
  B->GetBodyPoint(ro, r, 0, false);
  return r;
}
TVector3 VelOf(const sim::TSimCustomBody* B, const TVector3& ro) {
  if (!B) return TVector3(0.0);
  TVector3 v;
  B->GetBodyVeloc(ro, v, 0, false);
  return v;
}
TVector3 OmOf(const sim::TSimCustomBody* B) { return B ? B->GetOmi0Body() : TVector3(0.0); }
TVector3 AccOf(const sim::TSimCustomBody* B) { return B ? B->GetAcc0Body() : TVector3(0.0); }
TVector3 EpsOf(const sim::TSimCustomBody* B) { return B ? B->GetEps0Body() : TVector3(0.0); }
TVector3 PointAccOf(const sim::TSimCustomBody* B, const TVector3& ro) {
  if (!B) return TVector3(0.0);
  TVector3 a;
  B->GetBodyAccel(ro, a, false);
  return a;
}

// The body of a (body, subsystem) pair that takes part, or null for the
// base; Ok false when a body that must be read is missing.
const sim::TSimCustomBody* Part(int b, int s, const char* Routine, bool& Ok) {
  if (!Takes(b, s)) return nullptr;
  const sim::TSimCustomBody* body = BodyOf(b, s, Routine);
  if (!body) Ok = false;
  return body;
}

// The reference step of the velocity and acceleration routines: into the
// axes of body bdref, through the subsystem's own orientation first.
bool Reference(int bdref, int isubsref, TVector3& w, const char* Routine) {
  if (bdref == 0 || isubsref == 0) return true;
  const sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubsref);
  const sim::TSimCustomBody* r = BodyOf(bdref, isubsref, Routine);
  if (!r || !ss) return false;
  if (ss->ApplyOrientation()) w = ss->ssOrientation.T_mul(w);
  w = r->GetAi0Body().mul(w);
  return true;
}

}  // namespace

void GetRelCoord(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                 const TVector3& ro2, TVector3& r12) {
  r12 = TVector3(0.0);
  const char* name = "GetRelCoord";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  // Point 1 always takes part: on the base it is the base's own point.
  const sim::TSimCustomBody* b1 = nullptr;
  if (isubs1 != 0 && !(b1 = BodyOf(bd1, isubs1, name))) return;
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!b2) return;
  TVector3 r = PointOf(b2, ro2).sub(PointOf(b1, ro1));
  if (bdref != 0 && isubsref != 0) {
    const sim::TSimCustomBody* ref = BodyOf(bdref, isubsref, name);
    if (!ref) return;
    r = ref->GetAi0Body().mul(r);
  }
  r12 = r;
}

void GetRelVelPoints(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                     const TVector3& ro2, TVector3& v12, double& v) {
  v12 = TVector3(0.0);
  v = 0;
  const char* name = "GetRelVelPoints";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  TVector3 d;
  GetRelCoord(bd1, isubs1, bd2, isubs2, 0, 0, ro1, ro2, d);
  const double L = d.abs();
  if (L < 1e-20) return;
  const TVector3 e = d.mul_r(1 / L);
  TVector3 w = VelOf(b2, ro2);
  if (b1) w = w.sub(VelOf(b1, ro1));
  const double rate = w.mul(e);
  TVector3 out = e.mul_r(rate);
  if (!Reference(bdref, isubsref, out, name)) return;
  v12 = out;
  v = rate;
}

void GetRelAccPoints(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro1,
                     const TVector3& ro2, TVector3& a12, double& a) {
  a12 = TVector3(0.0);
  a = 0;
  const char* name = "GetRelAccPoints";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  TVector3 d;
  GetRelCoord(bd1, isubs1, bd2, isubs2, 0, 0, ro1, ro2, d);
  const double L = d.abs();
  if (L < 1e-20) return;
  const TVector3 e = d.mul_r(1 / L);
  // The second rate of the distance between the two points: the points'
  // own accelerations (the origins' would leave out the turning of the
  // bodies whenever a point lies off its origin).
  TVector3 w = PointAccOf(b2, ro2), u = VelOf(b2, ro2);
  if (b1) {
    u = u.sub(VelOf(b1, ro1));
    w = w.sub(PointAccOf(b1, ro1));
  }
  const double s = u.mul(e);  // the rate of the distance
  const double value = w.mul(e) + (u.mul(u) - s * s) / L;
  TVector3 out = e.mul_r(value);
  if (!Reference(bdref, isubsref, out, name)) return;
  a12 = out;
  a = value;
}

void GetRelVeloc(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro2,
                 TVector3& v12) {
  v12 = TVector3(0.0);
  const char* name = "GetRelVeloc";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  TVector3 v = VelOf(b2, ro2);
  if (b1) {
    TVector3 r;
    GetRelCoord(bd1, isubs1, bd2, isubs2, 0, 0, TVector3(0.0), ro2, r);
    v = v.sub(VelOf(b1, TVector3(0.0))).sub(OmOf(b1).x(r));
  }
  if (!Reference(bdref, isubsref, v, name)) return;
  v12 = v;
}

void GetRelAcc(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, const TVector3& ro2,
               TVector3& a12) {
  a12 = TVector3(0.0);
  const char* name = "GetRelAcc";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  const TVector3 w2 = OmOf(b2), rho = b2->GetAi0Body().T_mul(ro2);
  TVector3 acc = AccOf(b2).add(w2.x(w2.x(rho))).add(EpsOf(b2).x(rho));
  if (b1) {
    const TVector3 w1 = OmOf(b1);
    TVector3 r, u;
    GetRelCoord(bd1, isubs1, bd2, isubs2, 0, 0, TVector3(0.0), ro2, r);
    // The Coriolis term takes the relative velocity of the point itself.
    GetRelVeloc(bd1, isubs1, bd2, isubs2, 0, 0, ro2, u);
    acc = acc.sub(AccOf(b1)).sub(w1.x(w1.x(r))).sub(EpsOf(b1).x(r)).sub(w1.x(u).mul_r(2));
  }
  if (!Reference(bdref, isubsref, acc, name)) return;
  a12 = acc;
}

void GetRelAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& ang12, double& angle,
               bool FromZeroPosition) {
  ang12 = TVector3(0.0);
  angle = 0;
  const char* name = "GetRelAng";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  const auto current = [&](const sim::TSimCustomBody* B) {
    return FromZeroPosition ? B->Ai0Body0.T_mul(B->GetAi0Body()) : B->GetAi0Body();
  };
  TMatrix3 m = current(b2);
  if (b1) m = m.mul_T(current(b1));
  double a = 0;
  TVector3 axis;
  numerics::MkVectAng(a, axis, m);
  TVector3 v = axis.mul_r(a);
  if (bdref != 0) {
    const sim::TSimCustomBody* ref = BodyOf(bdref, isubsref, name);
    if (!ref) return;
    if (!FromZeroPosition) v = b2->GetAi0Body().T_mul(v);
    v = ref->GetAi0Body().mul(v);
  }
  ang12 = v;
  angle = a;
}

void GetRelVelAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& om12) {
  om12 = TVector3(0.0);
  const char* name = "GetRelVelAng";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  TVector3 w = OmOf(b2);
  if (b1) w = w.sub(OmOf(b1));
  if (!Reference(bdref, isubsref, w, name)) return;
  om12 = w;
}

void GetRelAccAng(int bd1, int isubs1, int bd2, int isubs2, int bdref, int isubsref, TVector3& e12) {
  e12 = TVector3(0.0);
  const char* name = "GetRelAccAng";
  if (Refused(name, {{bd1, isubs1}, {bd2, isubs2}, {bdref, isubsref}})) return;
  bool ok = true;
  const sim::TSimCustomBody* b1 = Part(bd1, isubs1, name, ok);
  const sim::TSimCustomBody* b2 = BodyOf(bd2, isubs2, name);
  if (!ok || !b2) return;
  TVector3 e = EpsOf(b2);
  if (b1) {
    const TVector3 w1 = OmOf(b1);
    e = e.sub(EpsOf(b1)).sub(w1.x(OmOf(b2).sub(w1)));
  }
  if (!Reference(bdref, isubsref, e, name)) return;
  e12 = e;
}

// Every entry keeps exceptions from the library.
void StoreRelativeKinematicsCallbacks(TGetVarsProc& T) {
  T.GetRelCoord = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                     const Coordin* ro1, const Coordin* ro2, Coordin* r12) noexcept {
    try {
      TVector3 r;
      GetRelCoord(bd1, is1, bd2, is2, bdref, isref, VectorAt(ro1), VectorAt(ro2), r);
      StoreVector(r12, r);
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelVelPoints = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                         const Coordin* ro1, const Coordin* ro2, Coordin* v12, double* v) noexcept {
    try {
      TVector3 r;
      double s = 0;
      GetRelVelPoints(bd1, is1, bd2, is2, bdref, isref, VectorAt(ro1), VectorAt(ro2), r, s);
      StoreVector(v12, r);
      if (v) *v = s;
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelAccPoints = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                         const Coordin* ro1, const Coordin* ro2, Coordin* a12, double* a) noexcept {
    try {
      TVector3 r;
      double s = 0;
      GetRelAccPoints(bd1, is1, bd2, is2, bdref, isref, VectorAt(ro1), VectorAt(ro2), r, s);
      StoreVector(a12, r);
      if (a) *a = s;
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelVeloc = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                     const Coordin* ro2, Coordin* v12) noexcept {
    try {
      TVector3 r;
      GetRelVeloc(bd1, is1, bd2, is2, bdref, isref, VectorAt(ro2), r);
      StoreVector(v12, r);
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelAcc = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                   const Coordin* ro2, Coordin* a12) noexcept {
    try {
      TVector3 r;
      GetRelAcc(bd1, is1, bd2, is2, bdref, isref, VectorAt(ro2), r);
      StoreVector(a12, r);
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelAng = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref, Coordin* ang12,
                   double* angle, TBoolean FromZero) noexcept {
    try {
      TVector3 r;
      double a = 0;
      GetRelAng(bd1, is1, bd2, is2, bdref, isref, r, a, FromZero != 0);
      StoreVector(ang12, r);
      if (angle) *angle = a;
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelVelAng = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                      Coordin* om12) noexcept {
    try {
      TVector3 r;
      GetRelVelAng(bd1, is1, bd2, is2, bdref, isref, r);
      StoreVector(om12, r);
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
  T.GetRelAccAng = [](int32_t bd1, int32_t is1, int32_t bd2, int32_t is2, int32_t bdref, int32_t isref,
                      Coordin* e12) noexcept {
    try {
      TVector3 r;
      GetRelAccAng(bd1, is1, bd2, is2, bdref, isref, r);
      StoreVector(e12, r);
    } catch (...) {
      // Nothing reaches the library; the outputs stay as set.
    }
  };
}

}  // namespace zq::extlib
