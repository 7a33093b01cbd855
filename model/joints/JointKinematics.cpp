// Relative kinematics of a joint: where body 2's joint frame is relative to
// body 1's (fA12, r12), with velocities, accelerations and the local joint
// matrix during a run.
#include <cmath>

#include "base/Startup.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/PairProducts.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/Orientation.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TMatrix3 Rot(const TVector3& e, double Phi) { return numerics::AxisAngleMatrix(e, Phi); }

TVector3 UnitAxis(const TVector3& e) {
  TVector3 n = e;
  const double l = n.abs();
  if (l > 0) n = n / l;
  return n;
}

TMatrix3 Transposed(const TMatrix3& M) {
  TMatrix3 T;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) T[i][j] = M[j][i];
  return T;
}

bool IsZeroVector(const TVector3& v) {
  return std::fabs(v[1]) <= 1e-12 && std::fabs(v[2]) <= 1e-12 && std::fabs(v[3]) <= 1e-12;
}

double SimulationTime() { return ModelTimeCell ? *ModelTimeCell : 0.0; }

// R := the rotation about the unit axis n by phi, as TMatrix3::is_rot gives
// it; about a coordinate axis the products with its zero components are
// passed over, and the entry along the axis is its exact 1.
void AxisRotation(TMatrix3& R, const TVector3& n, double phi) {
  const double x = n._[1], y = n._[2], z = n._[3];
  const int along = x == 0 && y == 0 && z == 1 ? 3 : x == 0 && y == 1 && z == 0 ? 2 : x == 1 && y == 0 && z == 0 ? 1 : 0;
  if (!along) {
    R.is_rot(n, phi);
    return;
  }
  const double c = std::cos(phi), s = std::sin(phi);
  R = TMatrix3(1.0);
  // The plane of the other two axes, in their cyclic order (i, j).
  const int i = along % 3 + 1, j = i % 3 + 1;
  R._[i][i] = c;
  R._[i][j] = -s;
  R._[j][i] = s;
  R._[j][j] = c;
}

// Value, rate and acceleration of a driven ET at time t.
void DrivenValues(TETttrt& D, double t, double& x, double& v, double& a) {
  x = v = a = 0;
  switch (D.TimeFunctionType()) {
    case 0:  // expression
    case 1:  // light
    case 2:  // schedule
      D.ValueForSolver(t, x, v, a);
      break;
    default:
      // file, curve and other kinds: the time function's value; rates by
      // central differences of its values.
      {
        // For x = t * t at t = 1 this gives v = 2 and a = 2. The step must not shrink much: a
        // divides by h * h = 1e-10, so rounding of about 1e-16 in x already shows as about 1e-6 in
        // a.
        const double h = 1e-5;
        x = D.Value(t);
        const double xp = D.Value(t + h), xm = D.Value(t - h);
        v = (xp - xm) / (2 * h);
        a = (xp - 2 * x + xm) / (h * h);
      }
      break;
  }
}

}  // namespace

// For a general joint the point comes from a trial run of CalcRelativePosition at zero
// coordinates. That run writes members the joint uses elsewhere, so they are saved before and put
// back after. Index 1 gives the point in body 1's axes, another index in body 2's: with no
// rotation, a point (1, 0, 0) and r12 = (3, 0, 0) give (-2, 0, 0).
TVector3 TJoint::GetJPoints(int Index) const {
  if (fElementType != jtGeneral || !fJointData) return TBiLinkElement::GetJPoints(Index);
  auto* self = const_cast<TJoint*>(this);
  const TVector3 keepR = r12, keepJ = FJointPoint, keepR0 = r120;
  const TMatrix3 keepA = fA12, keepA0 = A120;
  const auto keepC = FConnectPoint;
  self->CalcRelativePosition(true, false);
  const TVector3 result = Index == 1 ? FJointPoint : Transposed(fA12) * (FJointPoint - r12);
  self->r12 = keepR;
  self->FJointPoint = keepJ;
  self->fA12 = keepA;
  self->r120 = keepR0;
  self->A120 = keepA0;
  self->FConnectPoint = keepC;
  return result;
}

// ---------------------------------------------------------------- positions

void TJoint::CalcRelativePosition(bool ZeroCoordinates, bool AddAuto) {
  if (!fJointData) return;
  switch (fElementType) {
    case jtRotational:
    case jtTranslational:
      if (GeneralizedData()) ChainPosition(ZeroCoordinates, true);
      break;
    case jtSixDof:
    case jtGeneral:
      if (GeneralizedData()) ChainPosition(ZeroCoordinates, false);
      break;
    case jtFictitious: FictPosition(ZeroCoordinates); break;
    case jtRod:
    case jtConVel: FJointPoint = fJointData->nAttachmentPoints[0]; break;
    default: break;
  }
  // The pose at zero coordinates is kept because the correction below uses it, so a call with
  // ZeroCoordinates must come before one that applies the correction.
  if (ZeroCoordinates) {
    r120 = r12;
    A120 = fA12;
  }
  TBody* b2 = Body2();
  if (fAutoDetection && AddAuto && !ZeroCoordinates && fbody1 && b2 && b2 != ExternalBody) {
    const TMatrix3& A1 = fbody1->Orientation0;
    const TMatrix3& A2 = b2->Orientation0;
    fA12 = fA12 * Transposed(A1) * A2 * A120;
    r12 = r12 - fA12 * (Transposed(A2) * (fbody1->Position0 + A1 * r120 - b2->Position0));
  }
}

// Walks ETList from front to back whatever the direction, building r and A as it goes: a
// translation adds A * d, a rotation multiplies A from the right, so each step acts in the axes
// left by the steps before it. OneDof changes just the sign of a constant translation at the end
// of the list.
void TJoint::ChainPosition(bool ZeroCoordinates, bool OneDof) {
  TGeneralizedJoint* g = GeneralizedData();
  const int32_t n = g->ETList.Count();
  TVector3 r(0.0);
  TMatrix3 A(1.0);
  FJointPoint = TVector3(0.0);
  bool jointPointSet = false, connectSet = false;
  TVector3 rc(0.0);
  TMatrix3 Ac(1.0);
  const bool reversed = direction < 0;
  auto rememberConnect = [&] {
    if (connectSet) return;
    connectSet = true;
    rc = r;
    Ac = A;
  };
  for (int32_t i = 0; i < n; ++i) {
    TET* et = g->ETList[i];
    if (!et->Enabled() || !et->Data()) continue;
    const int32_t kind = et->ETType();
    if (IsTimeETKind(kind)) {
      // The stored value of a driven coordinate is its value at time 0, in
      // the sense the tree passes the joint.
      double x0 = et->TtRt()->Value(0);
      // lCoord0 holds angles in degrees, while the time function gives radians.
      if (kind == etRT) x0 *= 180 / M_PI;
      // The sign set for a reversed joint is taken back where lCoord0 is used below: a value of 5
      // is stored as -5 and enters the chain as 5 again.
      et->General()->lCoord0 = reversed ? -x0 : x0;
    }
    switch (kind) {
      case etTC: {
        const TVector3 d = et->Tc()->NumVector;
        // In a one-degree joint the last translation holds the point on body 2, measured from that
        // body's origin, so it is subtracted. With no rotation or travel, points (1, 0, 0) and
        // (0.5, 0, 0) give r12 = (0.5, 0, 0).
        if (OneDof && i == n - 1)
          r = r - A * d;
        else
          r = r + A * d;
        break;
      }
      case etTV:
      case etTT: {
        rememberConnect();
        // ZeroCoordinates zeroes variable coordinates alone; a driven step keeps its value at time
        // 0.
        double s = (kind == etTV && ZeroCoordinates) ? 0.0 : et->General()->lCoord0;
        if (reversed) s = -s;
        r = r + (A * UnitAxis(et->General()->SimEVector)) * s;
        if (!jointPointSet) {
          FJointPoint = r;
          jointPointSet = true;
        }
        break;
      }
      case etRV:
      case etRT:
      case etRC: {
        if (kind != etRC) rememberConnect();
        double theta = (kind == etRV && ZeroCoordinates) ? 0.0 : et->General()->lCoord0;
        if (reversed && kind != etRC) theta = -theta;
        if (theta != 0) A = A * Rot(et->General()->SimEVector, theta * M_PI / 180);
        if (kind != etRC && !jointPointSet) {
          FJointPoint = r;
          jointPointSet = true;
        }
        break;
      }
      default: break;
    }
  }
  if (ExternalEl() && Connected() && fExtConnectionPoint) r = r - A * fExtConnectionPoint->NumericValue;
  fA12 = A;
  r12 = r;
  FConnectPoint[0] = connectSet ? fA12 * (Transposed(Ac) * rc) : TVector3(0.0);
  if (!jointPointSet) {
    if (auto* six = dynamic_cast<T6DofJoint*>(g))
      FJointPoint = six->Position(1)->Position();
    else
      FJointPoint = r12;
  }
  // The point on body 2: back from the end over the constant ETs.
  TMatrix3 B(1.0);
  TVector3 sum(0.0);
  // Goes back until the first step that is not constant. Rotations enter with the opposite angle,
  // and the sign of the last translation is the reverse of the one above: a general joint whose
  // only constant step at the end is (0, 0, -0.3) gives (0, 0, 0.3), the joint point seen from
  // body 2.
  for (int32_t i = n - 1; i >= 0; --i) {
    TET* et = g->ETList[i];
    if (et->ETType() == etTC && et->Tc()) {
      const TVector3 d = B * et->Tc()->NumVector;
      if (!OneDof && i == n - 1)
        sum = sum - d;
      else
        sum = sum + d;
    } else if (et->ETType() == etRC && et->General()) {
      B = B * Rot(et->General()->SimEVector, -et->General()->lCoord0 * M_PI / 180);
    } else {
      break;
    }
  }
  FConnectPoint[1] = sum;
}

// An uncut joint takes its frame from its own coordinates, a cut one from where the two bodies
// stand now. A cut joint that lacks a body or ends at ExternalBody keeps the former fA12 and r12.
void TJoint::FictPosition(bool ZeroCoordinates) {
  auto* f = dynamic_cast<TFictJoint*>(fJointData.get());
  if (!f) return;
  const TVector3 p1 = f->nAttachmentPoints[0], p2 = f->nAttachmentPoints[1];
  TBody* b2 = Body2();
  if (!f->CutJoint()) {
    TVector3 c = ZeroCoordinates ? TVector3(0.0) : f->Coordinates;
    for (int i = 1; i <= 3; ++i)
      if (!f->TranslationsEnabled[size_t(i - 1)]) c[i] = 0;
    const TMatrix3 A = ZeroCoordinates ? TMatrix3(1.0) : Rot(f->SimEVector, f->angle * M_PI / 180);
    fA12 = A;
    // p1 + c is where p2 lies, and going back by A * p2 reaches body 2's origin: p1 = (1, 0, 0), c
    // = 0, no rotation and p2 = (0.2, 0, 0) give (0.8, 0, 0).
    r12 = p1 + c - A * p2;
  } else if (fbody1 && b2 && b2 != ExternalBody) {
    fA12 = Transposed(fbody1->Orientation) * b2->Orientation;
    r12 = p1 - fA12 * p2;
  }
  FJointPoint = p1;
  FConnectPoint[0] = p1;
  FConnectPoint[1] = p2;
}

// ---------------------------------------------------------------- kinematics

void TJoint::CalcRelativeKinematics(bool Prediction, bool CalcAccelerations) {
  if (!fJointData) return;
  switch (fElementType) {
    case jtRotational:
    case jtTranslational:
      // WalkPlan has to run first, because ChainKinematics reads fWalk and does not check whether
      // it is up to date.
      if (WalkPlan()) ChainKinematics(Prediction, CalcAccelerations, true);
      break;
    case jtSixDof:
    case jtGeneral:
      if (WalkPlan()) ChainKinematics(Prediction, CalcAccelerations, false);
      break;
    case jtFictitious: FictKinematics(Prediction, CalcAccelerations); break;
    case jtRod:
    case jtConVel: FJointPoint = fJointData->nAttachmentPoints[0]; break;
    default: break;
  }
}

// Returns the generalized data, or null when there is none, and makes fWalk match it. The plan is
// kept between calls and rebuilt when the data object, the direction, the layout generation or the
// entries of ETList differ.
TGeneralizedJoint* TJoint::WalkPlan() {
  TJointData* d = fJointData.get();
  if (d != fWalkSource) {
    fWalkSource = d;
    fWalkGeneralized = dynamic_cast<TGeneralizedJoint*>(d);
    fWalkSixDof = dynamic_cast<T6DofJoint*>(d) != nullptr;
    fWalkBuilt = false;
  }
  TGeneralizedJoint* g = fWalkGeneralized;
  if (!g) return nullptr;
  const bool reversed = direction < 0;
  const int32_t n = g->ETList.Count();
  // No ET anywhere changed its kind, data or flag, nor was any made or
  // destroyed: the same entries mean the same plan.
  const uint64_t generation = TET::LayoutGeneration();
  bool valid = fWalkBuilt && reversed == fWalkReversed && generation == fWalkGeneration &&
               size_t(n) == fWalkKeys.size();
  if (valid) {
    auto key = fWalkKeys.begin();
    for (TObject* item : g->ETList)
      if (*key++ != static_cast<TET*>(item)) {
        valid = false;
        break;
      }
  }
  if (valid) return g;
  fWalkGeneration = generation;
  fWalkKeys.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) fWalkKeys[size_t(i)] = g->ETList[i];
  fWalk.clear();
  for (int32_t i = 0; i < n; ++i) {
    // A negative direction is walked from the end, unlike ChainPosition, which keeps the list
    // order.
    TET* et = g->ETList[reversed ? n - 1 - i : i];
    if (!et->Enabled() || !et->Data()) continue;
    TWalkStep step;
    step.Kind = et->ETType();
    step.General = et->General();
    step.Dof = et->TvRv();
    step.Driven = et->TtRt();
    step.Tc = et->Tc();
    fWalk.push_back(step);
  }
  fWalkReversed = reversed;
  fWalkBuilt = true;
  return g;
}

// Goes through fWalk once and carries position, velocity, acceleration and the joint matrix S
// along together. S[k] holds the effect of coordinate k on body 2, t for its translation and r for
// its rotation. A later translation still changes the t of earlier entries, so S is complete only
// after the loop. k counts the variable steps in walk order, the order the coordinate arrays must
// follow.
void TJoint::ChainKinematics(bool Prediction, bool CalcAccelerations, bool OneDof) {
  // Returns before anything is cleared, so the former results stay; the test for bodies further
  // down comes after the clearing and leaves the identity and zeros.
  if (CanRemoveJoint()) return;
  r12 = v12 = om12 = w12 = e12 = TVector3(0.0);
  fA12 = TMatrix3(1.0);
  TBody* b2 = Body2();
  if (!fbody1 || !b2 || b2 == ExternalBody) return;
  const bool reversed = direction < 0;
  const double* q = Prediction ? SLocalCoordArrayPredict : SLocalCoordArray;
  const double* qd = Prediction ? SLocalVelocArrayPredict : SLocalVelocArray;
  const double* qdd = Prediction ? nullptr : SLocalAccArray;
  const double t = SimulationTime();
  // The force list is filled on the first call and later calls find their entry by the counter j,
  // so the order of steps with a jointForce must not change while the list lives. The entries
  // point into the dof objects, which have to outlive them.
  const bool creating = !SingleJointForceList;
  if (creating) SingleJointForceList = std::make_unique<numerics::TOOListOf<TSingleJointForce>>();
  int32_t k = -1, j = -1;
  bool jointPointSet = false;

  TJointMatrixEntry* const S = SLocalJointMatrix.data();
  const size_t sCount = SLocalJointMatrix.size();
  // While no step has turned the frame, fA12 is the identity, and while no
  // step has turned with a rate, om12 and e12 are zero: products with them
  // are passed over (the values differ at most in a zero's sign).
  bool unit = true, still = true;
  // The enabled ETs with data in walk order (WalkPlan, made by the caller).
  const size_t steps = fWalk.size();
  for (size_t w = 0; w < steps; ++w) {
    TWalkStep& et = fWalk[w];
    const int32_t kind = et.Kind;
    // A constant translation of zero length and a constant rotation by
    // zero change nothing (a joint's own frames are mostly such steps):
    // passed over before anything is read for them.
    if (kind == etTC ? IsZeroVector(et.Tc->NumVector) : kind == etRC && et.General->lCoord0 * M_PI / 180 == 0)
      continue;
    const bool lastVisited = w + 1 == steps;
    double x = 0, v = 0, a = 0;
    TSingleJointForce* force = nullptr;
    if (IsVariableETKind(kind)) {
      ++k;
      x = q ? q[k] : 0.0;
      v = qd ? qd[k] : 0.0;
      a = qdd ? qdd[k] : 0.0;
      // The reversed walk goes against the chain: the coordinate turns the
      // other way, as the driven and constant transformations do, so the
      // bodies stand where the model places them.
      if (reversed) {
        x = -x;
        v = -v;
        a = -a;
      }
      TETtvrv* dof = et.Dof;
      if (dof && dof->jointForce) {
        ++j;
        if (creating) {
          auto* f = new TSingleJointForce();
          f->ForceValue = &dof->ForceValue;
          f->JacobianFactor = &dof->JacobianFactor;
          f->frcStiff = &dof->Stiff;
          f->frcEnabled = &dof->frcEnabled;
          f->lCoorIndex = k;
          f->eType = kind;
          SingleJointForceList->Add(f);
        }
        if (j < SingleJointForceList->Count()) force = (*SingleJointForceList)[j];
      }
    } else if (IsTimeETKind(kind)) {
      DrivenValues(*et.Driven, t, x, v, a);
      if (reversed) {
        x = -x;
        v = -v;
        a = -a;
      }
    }
    // The frame before this step (read before a rotation below changes it).
    const TMatrix3& A = fA12;
    // The unit axis, made again only when the axis changed.
    const TVector3 axis = et.General ? et.General->SimEVector : TVector3(0.0);
    if (!(axis == et.AxisFrom)) {
      et.AxisFrom = axis;
      et.Axis = UnitAxis(axis);
      et.RotationAxis = axis.Normalized();
    }
    const TVector3 e = et.Axis;
    // For a variable step its own entry is left out, as its t or r is set directly: the third
    // variable step has k = 2 and corrects entries 0 and 1. Other steps correct up to k.
    const int32_t kBefore = IsVariableETKind(kind) ? k - 1 : k;
    if (kind == etTC || kind == etTV || kind == etTT) {
      TVector3 d(0.0), dv(0.0), da(0.0);
      if (kind == etTC) {
        // Not of zero length: passed over above.
        d = unit ? et.Tc->NumVector : A * et.Tc->NumVector;
        // A one-degree joint subtracts just its last constant translation, the point on body 2;
        // other kinds subtract each one in a reversed walk, which runs against the chain.
        if (OneDof ? lastVisited : reversed) d = -d;
      } else if (kind == etTV) {
        const TVector3 d0 = unit ? e : A * e;
        TJointMatrixEntry entry;
        entry.t = reversed ? -d0 : d0;
        if (size_t(k) < sCount) S[k] = entry;
        d = d0 * x;
        dv = d0 * v;
        if (CalcAccelerations) da = d0 * a;
        if (force) {
          force->E = entry.t;
          force->r12 = r12;
        }
      } else {
        const TVector3 d0 = unit ? e : A * e;
        d = d0 * x;
        dv = d0 * v;
        da = d0 * a;
        if (!jointPointSet) {
          FJointPoint = r12;
          jointPointSet = true;
        }
      }
      r12 += d;
      if (still) {
        // om12 and e12 are zero: only the step's own rates.
        if (kind != etTC) {
          v12 += dv;
          if (CalcAccelerations) w12 += da;
        }
      } else {
        // The usual sum for motion in a turning frame: own rate plus om12 x d, and for
        // acceleration the e12, centripetal and Coriolis terms. With om12 = (0, 0, 2) and d = (1,
        // 0, 0) the velocity part is (0, 2, 0) and the centripetal part (-4, 0, 0).
        v12 += dv + om12.x(d);
        if (CalcAccelerations) w12 += da + e12.x(d) + om12.x(om12.x(d)) + (om12.x(dv)) * 2.0;
      }
      // An earlier rotation swings the new arm d about its axis: r = (0, 0, 1) and d = (1, 0, 0)
      // add (0, 1, 0) to t. Entries of translations have no r and stay as they are.
      for (int32_t i = 0; i <= kBefore; ++i)
        if (size_t(i) < sCount) S[i].t += S[i].r.x(d);
      if (kind != etTC && !jointPointSet) {
        FJointPoint = r12;
        jointPointSet = true;
      }
    } else if (kind == etRV || kind == etRT || kind == etRC) {
      double phi = 0;
      TVector3 omega(0.0), eps(0.0);
      if (kind == etRV) {
        const TVector3 axis = unit ? e : A * e;
        TJointMatrixEntry entry;
        entry.r = reversed ? -axis : axis;
        if (size_t(k) < sCount) S[k] = entry;
        phi = x;
        omega = axis * v;
        if (CalcAccelerations) eps = axis * a;
        if (force) force->E = entry.r;
      } else if (kind == etRT) {
        phi = x;
        const TVector3 axis = unit ? e : A * e;
        omega = axis * v;
        eps = axis * a;
      } else {
        // Not by zero: passed over above.
        phi = et.General->lCoord0 * M_PI / 180;
        if (reversed) phi = -phi;
      }
      // Rot(axis, phi) with the axis normalised once, not at every call.
      TMatrix3 R;
      AxisRotation(R, et.RotationAxis, phi);
      // Multiplied from the right because the axis is given in the frame of this step. omega may
      // use the frame from before, since a rotation leaves its own axis in place.
      fA12 = unit ? R : pair::Times(fA12, R);
      unit = false;
      if (kind == etRC) {
        // No rates of its own: om12 and e12 stay.
      } else if (still) {
        // om12 was zero, and omega x omega is.
        om12 = omega;
        if (CalcAccelerations) e12 = eps;
        still = false;
      } else {
        // om12 is raised first; the product below still gives the old rate times omega, as omega x
        // omega is zero.
        om12 += omega;
        if (CalcAccelerations) e12 += eps + om12.x(omega);
      }
      if (kind != etRC && !jointPointSet) {
        FJointPoint = r12;
        jointPointSet = true;
      }
    }
  }
  if (!jointPointSet) {
    if (fWalkSixDof)
      FJointPoint = static_cast<T6DofJoint*>(fWalkGeneralized)->Position(1)->Position();
    else
      FJointPoint = r12;
  }
}

void TJoint::FictKinematics(bool Prediction, bool CalcAccelerations) {
  auto* f = dynamic_cast<TFictJoint*>(fJointData.get());
  if (!f) return;
  nAttachmentPoints = f->nAttachmentPoints;
  const TVector3 p1 = f->nAttachmentPoints[0], p2 = f->nAttachmentPoints[1];
  const double* q = Prediction ? SLocalCoordArrayPredict : SLocalCoordArray;
  const double* qd = Prediction ? SLocalVelocArrayPredict : SLocalVelocArray;
  const double* qdd = Prediction ? nullptr : SLocalAccArray;
  // Compact layout: the free translations first, then the Euler parameters.
  const int32_t k = f->FreeTranslationCount();
  TVector3 c(0.0), cd(0.0), cdd(0.0);
  {
    // i counts the enabled translations while comp names the axis. With x and z enabled k is 2:
    // q[0] is x, q[1] is z, and q[2] to q[5] are the Euler parameters.
    int32_t i = 0;
    for (int comp = 1; comp <= 3; ++comp) {
      if (!f->TranslationsEnabled[size_t(comp - 1)]) continue;
      if (q) c[comp] = q[i];
      if (qd) cd[comp] = qd[i];
      if (qdd) cdd[comp] = qdd[i];
      ++i;
    }
  }
  double e[4] = {1, 0, 0, 0}, ed[4] = {0, 0, 0, 0}, edd[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (q) e[i] = q[k + i];
    if (qd) ed[i] = qd[k + i];
    if (qdd) edd[i] = qdd[k + i];
  }
  // Linear in d, so it serves for both rates: with ed it gives the angular velocity and with edd
  // the angular acceleration, because the term in ed twice cancels. e = (1, 0, 0, 0) and d = (0,
  // 0, 0, 0.5) give (0, 0, 1).
  auto omega = [&](const double* d) {
    return TVector3(-e[1] * d[0] + e[0] * d[1] - e[3] * d[2] + e[2] * d[3],
                    -e[2] * d[0] + e[3] * d[1] + e[0] * d[2] - e[1] * d[3],
                    -e[3] * d[0] - e[2] * d[1] + e[1] * d[2] + e[0] * d[3]) *
           2.0;
  };
  w12 = e12 = TVector3(0.0);
  if (CalcAccelerations && !Prediction && qdd) {
    w12 = cdd;
    e12 = omega(edd);
  }
  fA12 = numerics::EulerParamsToMatrix(e[0], e[1], e[2], e[3]);
  om12 = omega(ed);
  const TVector3 rho = -(fA12 * p2);
  r12 = p1 + c + rho;
  v12 = cd + om12.x(rho);
  // Without accelerations e12 and the sum so far are zero, which leaves the centripetal part alone
  // in w12.
  w12 += e12.x(rho) + om12.x(om12.x(rho));
  {
    int32_t i = 0;
    for (int comp = 1; comp <= 3; ++comp) {
      if (!f->TranslationsEnabled[size_t(comp - 1)]) continue;
      if (size_t(i) < SLocalJointMatrix.size()) {
        TJointMatrixEntry entry;
        entry.t[comp] = 1;
        SLocalJointMatrix[size_t(i)] = entry;
      }
      ++i;
    }
  }
  // The four vectors are the columns of the omega sum above, one for each parameter rate; they
  // need entries k to k + 3, hence the size test.
  if (base::RunMode == 1 && size_t(k + 3) < SLocalJointMatrix.size()) {
    const TVector3 rs[4] = {TVector3(-e[1], -e[2], -e[3]) * 2.0, TVector3(e[0], e[3], -e[2]) * 2.0,
                            TVector3(-e[3], e[0], e[1]) * 2.0, TVector3(e[2], -e[1], e[0]) * 2.0};
    for (int i = 0; i < 4; ++i) SLocalJointMatrix[size_t(k + i)] = TJointMatrixEntry{TVector3(0.0), rs[i]};
  }
}

// ---------------------------------------------------------------- frames

std::vector<bool> TJoint::DisableFrom(int32_t From) {
  // Holds the former state of the whole list, including entries before From, and must be handed to
  // RestoreEnabled before the joint is used again.
  std::vector<bool> flags;
  TGeneralizedJoint* g = GeneralizedData();
  if (!g) return flags;
  for (int32_t i = 0; i < g->ETList.Count(); ++i) {
    flags.push_back(g->ETList[i]->Enabled());
    if (i >= From) g->ETList[i]->SetEnabled(false);
  }
  return flags;
}

void TJoint::RestoreEnabled(const std::vector<bool>& Flags) {
  TGeneralizedJoint* g = GeneralizedData();
  if (!g) return;
  for (int32_t i = 0; i < g->ETList.Count() && size_t(i) < Flags.size(); ++i) g->ETList[i]->SetEnabled(Flags[size_t(i)]);
}

// Measures the frame just behind entry Index by switching off the entries after it and running the
// chain. The second run after RestoreEnabled brings fA12 and r12 back to the full chain, and the
// result for a negative direction, seen from the chain's end, relies on that.
void TJoint::GetETPosition(int32_t Index, TVector3& r, TMatrix3& A01) {
  r = TVector3(0.0);
  A01 = TMatrix3(1.0);
  if (!IsGeneralizedFamily()) return;
  const std::vector<bool> flags = DisableFrom(Index + 1);
  CalcRelativePosition(false, false);
  r = r12;
  A01 = fA12;
  RestoreEnabled(flags);
  CalcRelativePosition(false, false);
  if (direction < 0) {
    r = Transposed(fA12) * (r - r12);
    A01 = Transposed(fA12) * A01;
  }
}

// Orientation reached ahead of the first enabled variable or driven step; a chain without one
// gives the identity, even if it holds constant rotations.
TMatrix3 TJoint::CalcA12PartialMatrix() {
  if (!IsGeneralizedFamily()) return TMatrix3(1.0);
  TGeneralizedJoint* g = GeneralizedData();
  for (int32_t i = 0; i < g->ETList.Count(); ++i) {
    TET* et = g->ETList[i];
    const int32_t kind = et->ETType();
    if (!et->Enabled() || (!IsVariableETKind(kind) && !IsTimeETKind(kind))) continue;
    const std::vector<bool> flags = DisableFrom(i);
    CalcRelativePosition(false, false);
    const TMatrix3 result = fA12;
    RestoreEnabled(flags);
    CalcRelativePosition(false, false);
    return result;
  }
  return TMatrix3(1.0);
}

// Index counts from zero over the enabled variable and driven steps, leaving out driven ones that
// are constant.
void TJoint::CalcCoordinateVectorPoint(int32_t Index, TVector3& Vector, TVector3& Point, TMatrix3& A,
                                       bool RealCoords) {
  Vector = Point = TVector3(0.0);
  A = TMatrix3(1.0);
  auto compute = [&] {
    if (RealCoords)
      CalcRelativeKinematics(false, false);
    else
      CalcRelativePosition(false, false);
  };
  // The model object keeps no base placement of its own yet: the base
  // frame is the global one.
  const TVector3 basePosition(0.0);
  const TMatrix3 baseOrientation(1.0);
  const bool onBase = fbody1 && fbody1 == Base0Body;
  if (IsGeneralizedFamily()) {
    TGeneralizedJoint* g = GeneralizedData();
    int32_t count = 0;
    for (int32_t m = 0; m < g->ETList.Count(); ++m) {
      TET* et = g->ETList[m];
      const int32_t kind = et->ETType();
      if (!et->Enabled() || (!IsVariableETKind(kind) && !IsTimeETKind(kind))) continue;
      if (IsTimeETKind(kind) && et->TtRt() && et->TtRt()->IsConstant()) continue;
      if (++count != Index + 1) continue;
      const std::vector<bool> flags = DisableFrom(m);
      compute();
      Vector = fA12 * UnitAxis(et->Axis());
      // The flags go back here, but fA12 and r12 keep the shortened chain until compute runs again
      // below, and the lines between need just that.
      RestoreEnabled(flags);
      // Turns z onto the axis, the second argument being brought onto the first as in CardanStep,
      // so the third column of A follows the axis.
      numerics::RotationBetweenVectors(et->Axis(), TVector3(0, 0, 1), A);
      if (onBase) {
        Point = basePosition + baseOrientation * r12;
        A = baseOrientation * fA12 * A;
        Vector = baseOrientation * Vector;
      } else {
        Point = r12;
        A = fA12 * A;
      }
      compute();
      if (direction < 0) {
        Vector = Transposed(fA12) * Vector;
        Point = Transposed(fA12) * (Point - r12);
        A = Transposed(fA12) * A;
      }
      return;
    }
    // No step has this Index: the outputs stay zero and identity, but the joint's frame is still
    // refreshed.
    compute();
    return;
  }
  // A fictitious joint gets a point alone; Vector stays zero and A the identity.
  if (fElementType == jtFictitious) {
    compute();
    Point = onBase ? basePosition + baseOrientation * r12 : r12;
  }
}

}  // namespace zq::model
