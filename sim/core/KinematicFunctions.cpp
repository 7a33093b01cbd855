/*
 * Computes the kinematic quantities that expressions can ask for and installs the routines into
 * the registered built-in functions. The point routines first resolve input-model points to
 * simulation bodies, then combine the bodies' current pose, velocities and accelerations, and
 * finally turn a vector result into the axes of an optional frame. GetAi0Body takes global
 * components into body axes, so mul_v goes from global to body and T_mul goes back. Inputs that
 * cannot be resolved yield 0 instead of an error. The registry must exist before the routines are
 * installed, which is the order InitKinematicFunctions keeps.
 */
#include "sim/core/KinematicFunctions.h"

#include <algorithm>
#include <cmath>

#include "expr/ZQFunctions.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The simulation body with local number n of subsystem s; null without a
// simulation or outside it.
TSimCustomBody* SimBody(int n, int s) {
  TSimSubsystem* subsystem = GetSimSubsystem(s);
  return subsystem ? subsystem->ArrayOfBody.GetItem(n) : nullptr;
}

// A point belongs to a body only when its direct parent is one; any other object, or null, gives
// null.
model::TBody* BodyOf(TObject* Point) {
  auto* p = dynamic_cast<model::TZQ3DPoint*>(Point);
  return p ? dynamic_cast<model::TBody*>(p->fParent) : nullptr;
}

// The point's coordinates in the axes of its body; an object that is not a point counts as the
// body's origin.
TVector3 Rho(TObject* Point) {
  auto* p = dynamic_cast<model::TZQ3DPoint*>(Point);
  return p ? p->NumericValue : TVector3(0.0);
}

// The axes of an oriented point relative to its body; the identity for a
// plain point.
TMatrix3 Axes(TObject* Point) {
  auto* p = dynamic_cast<model::TZQ3dOrientedPoint*>(Point);
  return p ? p->Orientation : TMatrix3(1.0);
}

// A point resolved to its simulation body.
struct TResolved {
  TSimCustomBody* Body = nullptr;
  int n = 0, s = 1;
};

bool ResolveBody(TObject* Point, TResolved& r) {
  model::TBody* body = BodyOf(Point);
  // The indices in r may already be overwritten when this fails, so callers use r only after a
  // true result.
  if (!body || !SimBodyIndices(body, r.n, r.s)) return false;
  r.Body = SimBody(r.n, r.s);
  return r.Body != nullptr;
}

// The bodies of two points; an absent second point is the base body of
// subsystem 1.
bool ResolvePointBodies(TObject* p1, TObject* p2, TResolved& r1, TResolved& r2) {
  if (!p1 || !ResolveBody(p1, r1)) return false;
  if (!p2) {
    // The base body stands in for the absent point so that later code can use r2 without a null
    // check.
    r2.n = 0;
    r2.s = 1;
    r2.Body = SimBody(0, 1);
    return r2.Body != nullptr;
  }
  return ResolveBody(p2, r2);
}

TVector3 GlobalPosition(TObject* Point, const TSimCustomBody* Body) {
  // Body origin plus the point's offset, turned from body to global axes by the transposed matrix.
  return Body->GetRi0Body().add(Body->GetAi0Body().T_mul(Rho(Point)));
}

// u expressed in the axes of Frame: O^T (A u). False when the frame is
// given with a body but that body is not in the simulation.
bool InFrame(TObject* Frame, TVector3& u) {
  // Without a frame, or with a frame that belongs to no body, u stays in global axes and the call
  // still succeeds.
  if (!Frame || !BodyOf(Frame)) return true;
  TResolved f;
  if (!ResolveBody(Frame, f)) return false;
  u = Axes(Frame).T_mul(f.Body->GetAi0Body().mul_v(u));
  return true;
}

// Vector components count from 1, so i = 1, 2, 3 mean x, y, z.
double Component(const TVector3& u, int i) { return u[i]; }

// ---- positions

bool RelativePosition(TObject* To, TObject* From, TObject* Frame, TVector3& d) {
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return false;
  d = GlobalPosition(To, rt.Body);
  // With no From point the distance is measured from the global origin.
  if (From) d.is_self_sub(GlobalPosition(From, rf.Body));
  return InFrame(Frame, d);
}

double dm(TObject* To, TObject* From) {
  TVector3 d;
  return RelativePosition(To, From, nullptr, d) ? d.abs() : 0.0;
}

// The axis is a template argument so that each component becomes a function of its own, whose
// address can be installed under its keyword.
template <int i>
double dAxis(TObject* To, TObject* From, TObject* Frame) {
  TVector3 d;
  return RelativePosition(To, From, Frame, d) ? Component(d, i) : 0.0;
}

// ---- velocities

bool RelativeVelocity(TObject* To, TObject* From, TObject* ComponentFrame, TObject* DerivativeFrame, TVector3& v) {
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return false;
  // The last argument is false for a point given in body axes, as here, and true for an offset in
  // global axes, as in GetRelAcc.
  rt.Body->GetBodyVeloc(Rho(To), v, 0, false);
  if (From) {
    TVector3 vf;
    rf.Body->GetBodyVeloc(Rho(From), vf, 0, false);
    v.is_self_sub(vf);
  }
  // With a derivative frame the velocity becomes the one seen from that rotating body.
  if (DerivativeFrame && BodyOf(DerivativeFrame)) {
    TResolved c;
    if (!ResolveBody(DerivativeFrame, c)) return false;
    TVector3 d = GlobalPosition(To, rt.Body);
    if (From) d.is_self_sub(GlobalPosition(From, rf.Body));
    // Adding d x w is the same as subtracting w x d. For two points fixed on a body turning at w =
    // (0,0,2) with d = (1,0,0), v is (0,2,0) and d x w is (0,-2,0), so the observer on that body
    // sees zero.
    v.is_self_add(d.x(c.Body->GetOmi0Body()));
  }
  return InFrame(ComponentFrame, v);
}

double vm(TObject* To, TObject* From, TObject* DerivativeFrame) {
  TVector3 v;
  return RelativeVelocity(To, From, nullptr, DerivativeFrame, v) ? v.abs() : 0.0;
}

template <int i>
double vAxis(TObject* To, TObject* From, TObject* ComponentFrame, TObject* DerivativeFrame) {
  TVector3 v;
  return RelativeVelocity(To, From, ComponentFrame, DerivativeFrame, v) ? Component(v, i) : 0.0;
}

// The radial velocity; the routine's third element is not used.
double vr(TObject* To, TObject* From, TObject*) {
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return 0;
  TVector3 v, d = GlobalPosition(To, rt.Body);
  rt.Body->GetBodyVeloc(Rho(To), v, 0, false);
  if (From) {
    TVector3 vf;
    rf.Body->GetBodyVeloc(Rho(From), vf, 0, false);
    v.is_self_sub(vf);
    d.is_self_sub(GlobalPosition(From, rf.Body));
  }
  const double l = d.abs();
  // The projection of the relative velocity on the line between the points, positive when they
  // move apart: d = (3,4,0) and v = (5,0,0) give 15 / 5 = 3. Coinciding points have no direction
  // and give 0.
  return l > 0 ? v.mul(d) / l : 0.0;
}

// ---- angles

template <int Axis>
double ProjectionAngle(TObject* To, TObject* From) {
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return 0;
  // M takes components from the axes of From, or from global axes without it, into those of To. A
  // turn by c about z therefore has cos c in M[1][1] and sin c in M[1][2], and atan2 returns c
  // with the right quadrant.
  TMatrix3 M = Axes(To).T_mul(rt.Body->GetAi0Body());
  if (From) M = M.mul(rf.Body->GetAi0Body().T_mul(Axes(From)));
  switch (Axis) {
    case 1: return std::atan2(-M[3][2], M[3][3]);
    case 2: return std::atan2(M[3][1], M[3][3]);
    default: return std::atan2(M[1][2], M[1][1]);
  }
}

double SequenceAngle(TObject* To, TObject* From, int Sequence, int k) {
  // k selects an entry of the array filled below, whose element 0 is never set, so it must be 1 to
  // 3.
  if (Sequence < 0 || Sequence > 11 || k < 1 || k > 3) return 0;
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return 0;
  // This matrix runs the opposite way to the one in ProjectionAngle, from the axes of To into
  // those of From. Swapping the two would transpose what GetAngles receives.
  TMatrix3 M = rt.Body->GetAi0Body().T_mul(Axes(To));
  if (From) M = Axes(From).T_mul(rf.Body->GetAi0Body()).mul(M);
  double a[4];
  M.GetAngles(Sequence, a[1], a[2], a[3]);
  return a[k];
}

template <int Sequence, int k>
double FixedSequenceAngle(TObject* To, TObject* From) {
  return SequenceAngle(To, From, Sequence, k);
}

double IncludedAngle(TObject* P1, TObject* Vertex, TObject* P2) {
  TResolved r1, rv, r2;
  // Unlike in the two-point routines, no point may be left out here; a missing one gives 0 instead
  // of being replaced by the base body.
  if (!P1 || !Vertex || !P2 || !ResolveBody(P1, r1) || !ResolveBody(Vertex, rv) || !ResolveBody(P2, r2)) return 0;
  const TVector3 v = GlobalPosition(Vertex, rv.Body);
  TVector3 u1 = GlobalPosition(P1, r1.Body).sub(v), u2 = GlobalPosition(P2, r2.Body).sub(v);
  // A leg of no length has no direction and could not be normalised.
  if (u1.is_zero_abs() || u2.is_zero_abs()) return 0;
  u1 = u1.Normalized();
  u2 = u2.Normalized();
  // Rounding can carry the product of two unit vectors slightly past 1 or -1, where acos would
  // return NaN.
  return std::acos(std::clamp(u1.mul(u2), -1.0, 1.0));
}

// ---- angular velocities and accelerations

bool RelativeAngularVelocity(TObject* To, TObject* From, TObject* Frame, TVector3& w) {
  TResolved rt, rf;
  if (!ResolvePointBodies(To, From, rt, rf)) return false;
  // Only the bodies matter here, not where the points sit on them. Without From, the base body's
  // angular velocity is subtracted.
  w = rt.Body->GetOmi0Body().sub(rf.Body->GetOmi0Body());
  return InFrame(Frame, w);
}

double wm(TObject* To, TObject* From) {
  TVector3 w;
  return RelativeAngularVelocity(To, From, nullptr, w) ? w.abs() : 0.0;
}

template <int i>
double wAxis(TObject* To, TObject* From, TObject* Frame) {
  TVector3 w;
  return RelativeAngularVelocity(To, From, Frame, w) ? Component(w, i) : 0.0;
}

// The reference body of the accelerations: the frame's body, else the base
// body of subsystem 1.
bool ReferenceBody(TObject* Frame, int& n, int& s, bool& HasFrame) {
  n = 0;
  s = 1;
  // A frame that belongs to no body is treated as absent, and HasFrame then keeps the callers from
  // applying its axes.
  HasFrame = Frame && BodyOf(Frame);
  return !HasFrame || SimBodyIndices(BodyOf(Frame), n, s);
}

bool RelativeAngularAcceleration(TObject* To, TObject* From, TObject* Frame, TVector3& e) {
  TResolved rt, rf;
  int n3, s3;
  bool frame;
  if (!ResolvePointBodies(To, From, rt, rf) || !ReferenceBody(Frame, n3, s3, frame)) return false;
  // Body 1 of the call is the observer, so From goes first and To second.
  GetRelAccAng(rf.n, rf.s, rt.n, rt.s, n3, s3, e);
  // The result is in the axes of the frame's body; this adds the turn from the body into the frame
  // point's own axes.
  if (frame) e = Axes(Frame).T_mul(e);
  return true;
}

bool RelativeAcceleration(TObject* To, TObject* From, TObject* Frame, TVector3& a) {
  TResolved rt, rf;
  int n3, s3;
  bool frame;
  if (!ResolvePointBodies(To, From, rt, rf) || !ReferenceBody(Frame, n3, s3, frame)) return false;
  // Only To's position on its body enters. From merely names the observing body, because a
  // constant offset fixed to that body does not change an acceleration seen from it.
  GetRelAcc(rf.n, rf.s, rt.n, rt.s, n3, s3, Rho(To), a);
  if (frame) a = Axes(Frame).T_mul(a);
  return true;
}

double wdtm(TObject* To, TObject* From) {
  TVector3 e;
  return RelativeAngularAcceleration(To, From, nullptr, e) ? e.abs() : 0.0;
}

template <int i>
double wdtAxis(TObject* To, TObject* From, TObject* Frame) {
  TVector3 e;
  return RelativeAngularAcceleration(To, From, Frame, e) ? Component(e, i) : 0.0;
}

double accm(TObject* To, TObject* From) {
  TVector3 a;
  return RelativeAcceleration(To, From, nullptr, a) ? a.abs() : 0.0;
}

template <int i>
double accAxis(TObject* To, TObject* From, TObject* Frame) {
  TVector3 a;
  return RelativeAcceleration(To, From, Frame, a) ? Component(a, i) : 0.0;
}

// ---- joints and bodies

// Element k of a vector of n entries; 0 outside or without the vector.
double ArrayElement(numerics::VectRPtr Array, int n, int k) {
  return Array && k >= 1 && k <= n ? Array[k] : 0.0;
}

double JointCoordinateValue(TObject* Joint, int Index, int Type) {
  if (Type < 0 || Type > 2) return 0;
  auto* joint = dynamic_cast<model::TJoint*>(Joint);
  auto* sj = joint ? dynamic_cast<TSimJoint*>(joint->SimulationElement) : nullptr;
  // Index counts the joint's coordinates from 1 to fsNDOF; anything outside gives 0.
  if (!sj || Index < 1 || Index > sj->fsNDOF) return 0;
  TSimSubsystem* subsystem = GetSimSubsystem(sj->jSubs);
  if (!subsystem) return 0;
  // A joint with a jDirection that is not positive has its coordinates read in reverse order. With
  // sCoorIndex = 6 and fsNDOF = 3, Index 1 is element 7 in the forward case and element 9 in the
  // reverse one.
  const int k = sj->jDirection > 0 ? sj->sCoorIndex + Index : sj->sCoorIndex + sj->fsNDOF - Index + 1;
  const int n = subsystem->VarCount();
  // Type 2 is read from dx in either mode; only types 0 and 1 choose between the predicted and the
  // stored state.
  if (Type == 2) return ArrayElement(subsystem->IntegrSet.dx[3], n, k);
  const bool predicted = subsystem->ssPredictorMode() && SolverMode != ElementParallelSolverMode;
  // Type 0 reads array 1 and type 1 reads array 2.
  return ArrayElement(predicted ? subsystem->IntegrSet.pred_[Type + 1] : subsystem->xss[Type + 1], n, k);
}

double BodyInertiaValue(TObject* Body, int Index) {
  auto* body = dynamic_cast<model::TBody*>(Body);
  if (!body) return 0;
  const double time = MainObject ? MainObject->GetMOTime() : 0.0;
  int n, s;
  // At time 0, or when the body has no rigid simulation counterpart, the value comes from the
  // input body instead.
  if (time != 0 && SimBodyIndices(body, n, s))
    if (auto* simBody = dynamic_cast<TSimRigidBody*>(SimBody(n, s))) return simBody->GetNumericInertia(Index);
  return body->GetNumericInertia(Index);
}

template <class TFunction, class TRoutine>
void Install(const char* Keyword, TRoutine Routine) {
  // A keyword that is not registered, or is registered with another class, is skipped silently, so
  // TFunction must match the class behind the keyword.
  if (auto* f = dynamic_cast<TFunction*>(expr::FindBuiltinFunction(Keyword))) f->ExtCompute = Routine;
}

}  // namespace

bool SimBodyIndices(TObject* Body, int& n, int& s) {
  auto* body = dynamic_cast<model::TBody*>(Body);
  model::TZQMBSObject* model = body ? model::ElementModelObject(body) : nullptr;
  // The base body may belong to no model, yet it still needs an address: body 0 of subsystem 1,
  // the pair used here wherever a point or frame is absent.
  if (body && body == model::Base0Body && !model) {
    n = 0;
    s = 1;
    return true;
  }
  if (!model) return false;
  n = model->GetBodyLocalNumber(body);
  s = model->SimGlobalIndex();
  return n >= 0;
}

void GetRelAcc(int Body1, int Subsystem1, int Body2, int Subsystem2, int ReferenceBody, int ReferenceSubsystem,
               const TVector3& Point, TVector3& Result) {
  // The result is cleared first, so a body that cannot be found leaves zero and not the caller's
  // old value.
  Result = TVector3(0.0);
  const TSimCustomBody* b1 = SimBody(Body1, Subsystem1);
  const TSimCustomBody* b2 = SimBody(Body2, Subsystem2);
  const TSimCustomBody* ref = SimBody(ReferenceBody, ReferenceSubsystem);
  if (!b1 || !b2 || !ref) return;
  // The point of body 2: position, velocity and acceleration in global axes.
  const TVector3 rho = b2->GetAi0Body().T_mul(Point);
  const TVector3 w2 = b2->GetOmi0Body();
  const TVector3 rP = b2->GetRi0Body().add(rho);
  TVector3 vP;
  b2->GetBodyVeloc(Point, vP, 0, false);
  // Acceleration of the body origin plus the tangential part eps x rho and the centripetal part w
  // x (w x rho).
  const TVector3 aP = b2->GetAcc0Body().add(b2->GetEps0Body().x(rho)).add(w2.x(w2.x(rho)));
  // Seen from body 1: a_rel = a_P - a_1 - eps1 x r - w1 x (w1 x r) - 2 w1 x v_rel.
  const TVector3 w1 = b1->GetOmi0Body();
  const TVector3 r = rP.sub(b1->GetRi0Body());
  TVector3 v1;
  // The velocity of the place on body 1 that momentarily coincides with the point. Subtracting it
  // leaves the velocity seen from body 1, which the Coriolis term needs.
  b1->GetBodyVeloc(r, v1, 0, true);
  const TVector3 vRel = vP.sub(v1);
  // Check with w1 = (0,0,1) and a point at rest at r = (2,0,0): vRel is (0,-2,0), the centripetal
  // term contributes (2,0,0) and the Coriolis term (-4,0,0). The sum (-2,0,0) points inwards, as
  // it should for the circle of radius 2 that body 1 sees.
  const TVector3 a = aP.sub(b1->GetAcc0Body())
                         .sub(b1->GetEps0Body().x(r))
                         .sub(w1.x(w1.x(r)))
                         .sub(w1.x(vRel).mul_r(2));
  Result = ref->GetAi0Body().mul_v(a);
}

void GetRelAccAng(int Body1, int Subsystem1, int Body2, int Subsystem2, int ReferenceBody, int ReferenceSubsystem,
                  TVector3& Result) {
  Result = TVector3(0.0);
  const TSimCustomBody* b1 = SimBody(Body1, Subsystem1);
  const TSimCustomBody* b2 = SimBody(Body2, Subsystem2);
  const TSimCustomBody* ref = SimBody(ReferenceBody, ReferenceSubsystem);
  if (!b1 || !b2 || !ref) return;
  // d/dt of (w2 - w1) in the axes of body 1: eps2 - eps1 - w1 x w2.
  const TVector3 e = b2->GetEps0Body().sub(b1->GetEps0Body()).sub(b1->GetOmi0Body().x(b2->GetOmi0Body()));
  Result = ref->GetAi0Body().mul_v(e);
}

void KinematicFunctionTable() {
  using namespace expr;
  Install<TZQCoordinate>("coordinate", &JointCoordinateValue);
  Install<TZQDistanceM>("dm", &dm);
  Install<TZQDistanceX>("dx", &dAxis<1>);
  Install<TZQDistanceY>("dy", &dAxis<2>);
  Install<TZQDistanceZ>("dz", &dAxis<3>);
  Install<TZQVelocityM>("vm", &vm);
  Install<TZQVelocityX>("vx", &vAxis<1>);
  Install<TZQVelocityY>("vy", &vAxis<2>);
  Install<TZQVelocityZ>("vz", &vAxis<3>);
  Install<TZQVelocityR>("vr", &vr);
  Install<TZQAngleX>("ax", &ProjectionAngle<1>);
  Install<TZQAngleY>("ay", &ProjectionAngle<2>);
  Install<TZQAngleZ>("az", &ProjectionAngle<3>);
  Install<TZQGeneralAngle>("angle", &SequenceAngle);
  // Yaw, pitch and roll are the three angles of sequence 3, while psi, theta and phi are those of
  // sequence 0; "angle" leaves the sequence to the caller.
  Install<TZQYaw>("yaw", &FixedSequenceAngle<3, 1>);
  Install<TZQPitch>("pitch", &FixedSequenceAngle<3, 2>);
  Install<TZQRoll>("roll", &FixedSequenceAngle<3, 3>);
  Install<TZQPsi>("psi", &FixedSequenceAngle<0, 1>);
  Install<TZQTheta>("theta", &FixedSequenceAngle<0, 2>);
  Install<TZQPhi>("phi", &FixedSequenceAngle<0, 3>);
  Install<TZQIncAng>("incang", &IncludedAngle);
  Install<TZQAVelocityM>("wm", &wm);
  Install<TZQAVelocityX>("wx", &wAxis<1>);
  Install<TZQAVelocityY>("wy", &wAxis<2>);
  Install<TZQAVelocityZ>("wz", &wAxis<3>);
  Install<TZQAccelerationM>("accm", &accm);
  Install<TZQAccelerationX>("accx", &accAxis<1>);
  Install<TZQAccelerationY>("accy", &accAxis<2>);
  Install<TZQAccelerationZ>("accz", &accAxis<3>);
  Install<TZQAAccelerationM>("wdtm", &wdtm);
  Install<TZQAAccelerationX>("wdtx", &wdtAxis<1>);
  Install<TZQAAccelerationY>("wdty", &wdtAxis<2>);
  Install<TZQAAccelerationZ>("wdtz", &wdtAxis<3>);
  Install<TZQBodyInertia>("bodyinertia", &BodyInertiaValue);
}

void InitKinematicFunctions() {
  expr::FunctionRegistry();
  expr::AddStepDerivatives();
  // Must follow the registry's creation, since Install only fills functions it can find.
  KinematicFunctionTable();
}

}  // namespace zq::sim
