/*
 * Gives a body of the tree its motion, its loads and its share of the equations of motion.
 * Kinematic values come either from getters, which ask the subsystem's routines and cache the
 * answer behind a flag, or from a recursion from parent to child that marks the fields current.
 * The composite pass then sums mass, inertia and force from the leaves inward, about the global
 * origin, and the force and mass matrix passes project these sums on the joints' motion columns.
 * Each pass reads fields left by the one before, so kinematics come first, composites next, and
 * forces and mass matrix last.
 */
#include "sim/core/tree/SimBody.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/joints/Joint.h"
#include "model/joints/PairProducts.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// A number written with '.'; anything else (also trailing characters) 0.
double TextValue(const std::string& Text) {
  size_t b = Text.find_first_not_of(" \t");
  size_t e = Text.find_last_not_of(" \t");
  if (b == std::string::npos) return 0.0;
  double v = 0;
  const char* first = Text.data() + b;
  const char* last = Text.data() + e + 1;
  // from_chars accepts a minus sign but no leading plus, so the plus is stepped over: "+2.5" reads
  // as 2.5.
  if (*first == '+') ++first;
  auto r = std::from_chars(first, last, v);
  // The number has to use up the trimmed text. "1,5" stops at the comma and gives 0, and so do an
  // overflow and an infinity.
  return r.ec == std::errc() && r.ptr == last && std::isfinite(v) ? v : 0.0;
}

// Cross-product matrix of v.
TMatrix3 Tilde(const TVector3& v) {
  TMatrix3 m(0.0);
  m._[1][2] = -v[3];
  m._[1][3] = v[2];
  m._[2][1] = v[3];
  m._[2][3] = -v[1];
  m._[3][1] = -v[2];
  m._[3][2] = v[1];
  return m;
}

bool HasNaN(const TMatrix3& m) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::isnan(m._[i][j])) return true;
  return false;
}

double Dot6(const model::TJoint::TJointMatrixEntry& S, const numerics::TVector6& X) {
  return S.t.mul(X.t) + S.r.mul(X.r);
}

// The subsystem of a body and the joint that carries it (null when not
// found), as Subsystem and BodySimJoint answer them; inline, for the walks
// over the body tree that ask them for every body in every evaluation.
inline TSimSubsystem* SubsystemOf(const TSimCustomBody& b) { return GetSimSubsystem(b.subsIndex); }

inline TSimJoint* CarryingJoint(const TSimCustomBody& b, const TSimGeneralSubsystem* s) {
  // AdjustedJoint counts from 1 and the list from 0, so joint 1 is Get(0) and 0 means no joint.
  if (!s || b.AdjustedJoint < 1 || b.AdjustedJoint > s->SimJointList.Count()) return nullptr;
  return s->SimJointList.Get(b.AdjustedJoint - 1);
}

// A^T J A. For a symmetric J (the tensors SetInertia makes) the upper
// entries of A^T (J A), mirrored, with J A from the rows of A scaled when J
// is diagonal; else the full product (A^T J) A.
TMatrix3 GlobalInertia(const TMatrix3& A, const TMatrix3& J) {
  // The nine entries lie row by row, so 1 and 3, 2 and 6, 5 and 7 are the mirrored pairs. The test
  // is for exact equality, which tensors mirrored by SetInertia meet.
  const double* j = J.data();
  if (!(j[1] == j[3] && j[2] == j[6] && j[5] == j[7]))
    return model::pair::Times(model::pair::TransposedTimes(A, J), A);
  const double* a = A.data();
  double b[9];
  if (j[1] == 0 && j[2] == 0 && j[5] == 0) {
    // With a diagonal J, row k of J A is row k of A times J's k-th diagonal entry, which data()
    // holds at 4 k.
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) b[3 * k + i] = j[4 * k] * a[3 * k + i];
  } else {
    const TMatrix3 B = model::pair::Times(J, A);
    std::copy_n(B.data(), 9, b);
  }
  TMatrix3 R;
  double* r = R.data();
  for (int i = 0; i < 3; ++i)
    for (int k = i; k < 3; ++k) r[3 * i + k] = r[3 * k + i] = (a[i] * b[k] + a[3 + i] * b[3 + k]) + a[6 + i] * b[6 + k];
  return R;
}

}  // namespace

// The velocity of a point is that of the body's origin plus omega x r, with r in global axes. Ai0
// takes global axes to body axes, so its transpose turns a rho given in body axes.
void TSimRigidBody::GetBodyVeloc(const TVector3& rho, TVector3& v, int&, bool roGlobal) const {
  const TVector3 r = roGlobal ? rho : GetAi0Body().T_mul(rho);
  v = GetVi0Body().add(GetOmi0Body().x(r));
}

// ---------------------------------------------------------------- cached kinematics

void TSimCustomBody::SetNotPresented() {
  // Just the flags are cleared. The old values stay in the fields and are what a routine's output
  // starts from at the next request.
  Ai0Presented = Ri0Presented = Omi0Presented = Vi0Presented = Wi0Presented = Ei0Presented = false;
  Rc0Presented = false;
}

// Rc0 is left out because the body-tree recursion does not set it; GetRc0Body still derives it
// from the new Ai0 when asked.
void TSimCustomBody::SetAllPresented() {
  Ai0Presented = Ri0Presented = Omi0Presented = Vi0Presented = Wi0Presented = Ei0Presented = true;
}

namespace {

// The subsystem whose routines answer for the body: its own subsystem when
// the body is one of its bodies 1 and up; null for the base body and for a
// body outside a subsystem (its fields are its values).
TSimSubsystem* RoutineSubsystem(const TSimCustomBody& b) {
  if (b.bodyIndex < 1) return nullptr;
  TSimSubsystem* ss = GetSimSubsystem(b.subsIndex);
  // Comparing the pointer keeps out a body that carries valid numbers but is not the one the
  // subsystem holds under them.
  return ss && ss->ArrayOfBody.GetItem(b.bodyIndex) == &b ? ss : nullptr;
}

// A library answers angular velocities and accelerations in body axes
// (generation methods 0, 1 and 2), when it has the routine.
bool LibraryAnswersInBodyAxes(const TSimSubsystem& ss, TDoCoor AllProcRec::*Entry) {
  const AllProcRec* e = SubsBoundEntries(ss.ssIndex);
  return e && e->*Entry && ss.lGenerationMethod >= 0 && ss.lGenerationMethod <= 2;
}

// A body vector through the routine: the output starts as the cached
// value, so a routine that gives nothing leaves it.
template <class TRoutine>
void AskVector(TRoutine Routine, TVector3& Value, TSimSubsystem& ss, int Body) {
  numerics::Coordin c = Value._;
  Routine(c, ss.CurrentX(), ss.CurrentV(), Body, ss.ssIndex);
  Value._ = c;
}

}  // namespace

// The handler comes before the cache: while it is set it is asked at every call and the flag is
// not looked at. Its answer is also stored, so that code reading the field Ai0 sees the latest
// one.
TMatrix3 TSimRigidBody::GetAi0Body() const {
  if (OnGetAi0Body) {
    Ai0 = OnGetAi0Body();
    return Ai0;
  }
  if (Ai0Presented) return Ai0;
  // The flag is set before the routine runs, so a nested request for the same matrix returns the
  // field instead of recursing. The other getters keep the same order.
  Ai0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    numerics::Trans_Matr a = Ai0._;
    SubsAi0Calc(a, ss->CurrentX(), ss->CurrentV(), bodyIndex, ss->ssIndex);
    Ai0._ = a;
    // Ai0 takes global axes to body axes, so the subsystem's orientation enters transposed from
    // the right, while vectors are multiplied by it from the left.
    if (ss->ApplyOrientation()) Ai0 = Ai0.mul_T(ss->ssOrientation);
  }
  return Ai0;
}

TVector3 TSimRigidBody::GetRi0Body() const {
  if (Ri0Presented) return Ri0;
  Ri0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    numerics::Coordin c = Ri0._;
    SubsCoorCalc(c, ss->CurrentX(), ss->CurrentV(), bodyIndex, ss->ssIndex);
    Ri0._ = c;
    if (ss->ApplyOrientation()) Ri0 = ss->ssOrientation.mul(Ri0);
    // The shift is added after the turn, so ssPosition itself is not turned. With numeric
    // equations it is not added here.
    if (ss->PositionPresented && !ss->NumericEquations()) Ri0 = Ri0.add(ss->ssPosition);
  }
  return Ri0;
}

TVector3 TSimRigidBody::GetVi0Body() const {
  if (Vi0Presented) return Vi0;
  Vi0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    AskVector(SubsVelCalc, Vi0, *ss, bodyIndex);
    if (ss->ApplyOrientation()) Vi0 = ss->ssOrientation.mul(Vi0);
  }
  return Vi0;
}

// The flag for Acc0 is Wi0Presented and the one for Eps0 is Ei0Presented; the names do not match
// the fields they guard.
TVector3 TSimRigidBody::GetAcc0Body() const {
  if (Wi0Presented) return Acc0;
  Wi0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    AskVector(SubsAccCalc, Acc0, *ss, bodyIndex);
    if (ss->ApplyOrientation()) Acc0 = ss->ssOrientation.mul(Acc0);
  }
  return Acc0;
}

TVector3 TSimRigidBody::GetOmi0Body() const {
  if (Omi0Presented) return Omi0;
  Omi0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    AskVector(SubsVelaCalc, Omi0, *ss, bodyIndex);
    // An answer in body axes is brought to global axes by the transposed Ai0. That matrix already
    // includes the subsystem's orientation where it applies, so no separate turn follows.
    if (LibraryAnswersInBodyAxes(*ss, &AllProcRec::DoVelA)) Omi0 = GetAi0Body().T_mul(Omi0);
  }
  return Omi0;
}

TVector3 TSimRigidBody::GetEps0Body() const {
  if (Ei0Presented) return Eps0;
  Ei0Presented = true;
  if (TSimSubsystem* ss = RoutineSubsystem(*this)) {
    AskVector(SubsAccaCalc, Eps0, *ss, bodyIndex);
    if (LibraryAnswersInBodyAxes(*ss, &AllProcRec::DoAccA)) Eps0 = GetAi0Body().T_mul(Eps0);
  }
  return Eps0;
}

// The vector from the body's origin to its mass centre in global axes, without Ri0. It has its own
// flag, which must be cleared whenever Ai0 or rc changes, or the old direction is returned.
TVector3 TSimRigidBody::GetRc0Body() const {
  if (!Rc0Presented) {
    Rc0Presented = true;
    Rc0 = GetAi0Body().T_mul(rc);
  }
  return Rc0;
}

numerics::TVector6 TSimRigidBody::GetSStar_i(int Index1, int) const {
  const TSimSubsystem* ss = GetSimSubsystem(subsIndex);
  if (!ss || Index1 < 0 || size_t(Index1) >= CoordArray.size()) return numerics::TVector6(0.0);
  // Two index bases meet here: Index1 counts from 0, the coordinate it finds counts from 1. With
  // CoordArray 4, 7 an Index1 of 1 gives coordinate 7 and so SJointMatrix[6]; an index outside
  // either list gives a zero vector.
  const int c = CoordArray[size_t(Index1)];
  return c >= 1 && size_t(c) <= ss->SJointMatrix.size() ? ss->SJointMatrix[size_t(c - 1)] : numerics::TVector6(0.0);
}

void TSimCustomBody::AddWeight(const TVector3& Direction, int Body, int Isubs) const {
  // AddForceToBody(W, global axes) and AddMomentToBody(body axes), with the
  // body's entries looked up once; a refused body goes through both, which
  // report it.
  TVector3 *force, *moment;
  if (!BodyLoadEntries(Body, Isubs, force, moment)) {
    const TVector3 W = Direction.mul_r(FMass * 9.81);
    AddForceToBody(Body, Isubs, W, 1);
    if (rcPresented) AddMomentToBody(Body, Isubs, rc.x(GetAi0Body().mul(W)), 0);
    return;
  }
  AddWeightTo(Direction, Isubs, *force, *moment);
}

void TSimCustomBody::AddWeightTo(const TVector3& Direction, int Isubs, TVector3& Force, TVector3& Moment) const {
  // Direction is a multiple of 9.81 and not an acceleration: mass 10 with direction (0, 0, -1)
  // gives a weight of (0, 0, -98.1).
  const TVector3 W = Direction.mul_r(FMass * 9.81);
  Force = Force.add(GlobalLoad(Isubs, W));
  // With the mass centre at the body's origin the weight has no lever arm, so the moment and the
  // orientation it would need are skipped.
  if (!rcPresented) return;
  // CurrentOrientation's matrix, read in place where the fields hold it.
  const TMatrix3* A = OrientationInFields(*this);
  const TVector3 w = A ? A->mul(W) : GetAi0Body().mul(W);
  // The moment is summed in body axes, where rc is given, so the weight is turned to body axes
  // before the cross product.
  Moment = Moment.add(rc.x(w));
}

void TSimRigidBody::AddGravity() const {
  // Every body takes the gravity of subsystem 1, whatever subsystem it belongs to; with no
  // subsystem the direction is zero and so is the weight.
  const TSimSubsystem* first = GetSimSubsystem(1);
  AddWeight(first ? first->IGravitation : TVector3(0.0), bodyIndex, subsIndex);
}

void TSimCustomBody::GetBodyPoint(const TVector3& rho, TVector3& r, int&, bool roGlobal) const {
  r = GetRi0Body().add(roGlobal ? rho : GetAi0Body().T_mul(rho));
}

void TSimCustomBody::GetBodyAccel(const TVector3& rho, TVector3& a, bool roGlobal) const {
  const TVector3 r = roGlobal ? rho : GetAi0Body().T_mul(rho);
  const TVector3 om = GetOmi0Body();
  // Origin acceleration, then the angular acceleration's part, then the centripetal part. With
  // omega (0, 0, 2) and r (1, 0, 0) the last is (-4, 0, 0), pointing back at the axis.
  a = GetAcc0Body().add(GetEps0Body().x(r)).add(om.x(om.x(r)));
}

void TSimCustomBody::GetBodyAngVel(const TVector3&, TVector3& Value, int&) const { Value = GetOmi0Body(); }

void TSimCustomBody::GetBodyAngAcc(const TVector3&, TVector3& Value) const { Value = GetEps0Body(); }

void TSimCustomBody::GetBodyOrientation(const TVector3& rho, TMatrix3& Value, int index, bool ForConstraints) const {
  if (OnGetBodyOrientation)
    OnGetBodyOrientation(rho, Value, index, ForConstraints);
  else
    Value = GetAi0Body();
}

TMatrix3 TSimCustomBody::Ai0ForDraw() const { return OnGetAi0ForDraw ? OnGetAi0ForDraw() : GetAi0Body(); }

void TSimCustomBody::GetBodyPositionForDraw(TVector3& r, TMatrix3& ai0) const {
  if (OnGetBodyPositionForDraw) {
    OnGetBodyPositionForDraw(isubsParent, bodyIndex, r, ai0);
    return;
  }
  r = GetRi0Body();
  ai0 = GetAi0Body();
}

// Reads the fields and not the getters, so Ai0 and Ri0 must already be current for the state;
// nothing here brings them up to date. The overload below asks the same of both bodies.
TVector3 TSimRigidBody::RToBody(const TVector3& R0, const TSimCustomBody*) const { return Ai0.mul(R0.sub(Ri0)); }

TVector3 TSimRigidBody::RoToBody(const TVector3& ro, const TSimRigidBody& Body) const {
  return Ai0.mul(Body.Ri0.add(Body.Ai0.T_mul(ro)).sub(Ri0));
}

void TSimCustomBody::SetInertia(double m, const TMatrix3& J, const TVector3& c, bool AboutOrigin) {
  FMass = m;
  rc = c;
  // Offsets up to 1e-12 in each component count as none. The flag then lets the weight and
  // composite code skip their lever arm terms, though rc keeps its tiny value.
  rcPresented = std::fabs(c[1]) > 1e-12 || std::fabs(c[2]) > 1e-12 || std::fabs(c[3]) > 1e-12;
  FInertiaTensor = J;
  // The lower triangle is overwritten from the upper one, so entries below J's diagonal have no
  // effect and the stored tensor is exactly symmetric.
  FInertiaTensor._[2][1] = J._[1][2];
  FInertiaTensor._[3][1] = J._[1][3];
  FInertiaTensor._[3][2] = J._[2][3];
  if (!AboutOrigin || !rcPresented) {
    FInertiaTensorO = FInertiaTensor;
  } else {
    const TMatrix3 t = Tilde(rc);
    // The parallel axis term: the square of Tilde(rc) is negative on the diagonal, so subtracting
    // it adds inertia. With m = 2 and rc = (0, 0, 3) the square is diag(-9, -9, 0), and 18 is
    // added to the first two diagonal entries.
    FInertiaTensorO = FInertiaTensor.sub(t.mul(t).mul_r(m));
  }
}

// Translation uses the velocity of the mass centre, and rotation the tensor about that centre. The
// tensor is in body axes, so omega is turned there first; using FInertiaTensorO instead would
// count the offset twice.
double TSimCustomBody::KineticEnergy() const {
  const TMatrix3 A = GetAi0Body();
  const TVector3 om = GetOmi0Body();
  const TVector3 wb = A.mul(om);
  const TVector3 vc = GetVi0Body().add(om.x(A.T_mul(rc)));
  return (FMass * vc.abs2() + wb.mul(FInertiaTensor.mul(wb))) / 2;
}

void TSimCustomBody::Refresh() {
  // The Jacobian arrays keep their storage; with a count of zero their old entries are no longer
  // searched and are overwritten in turn.
  JArrayCount = 0;
  afrcPresented = atrqPresented = false;
  applForce = applMoment = rc0 = TVector3(0.0);
  AForce = AMoment = IForce = IMoment = RForce = RMoment = TVector3(0.0);
  // Numeric equations set the kinematics in their body-tree recursion.
  const TSimGeneralSubsystem* s = GetSimSubsystem(subsIndex);
  if (!s || !s->NumericEquations()) SetNotPresented();
  Rc0Presented = false;
}

void TSimCustomBody::ComputeResults() {
  auto* rigid = dynamic_cast<TSimRigidBody*>(this);
  model::TBody* in = rigid ? rigid->ParentBody : nullptr;
  if (!in || in->Results.empty()) return;
  in->AddResults();
  // Results is indexed by column and then by row, and the values go to the last row there is after
  // AddResults.
  const size_t row = in->Results[0].size() - 1;
  TVector3 pos = GetRi0Body(), vel = GetVi0Body(), acc = GetAcc0Body();
  // For a body with an offset mass centre, position, velocity and acceleration are those of the
  // centre, not of the body's origin.
  if (rcPresented) {
    pos = RCenter0();
    GetBodyVeloc(rc, vel, 0, false);
    GetBodyAccel(rc, acc, false);
  }
  const TVector3 values[11] = {pos,     vel,    acc,     GetOmi0Body(), GetEps0Body(), AForce,
                               AMoment, RForce, RMoment, IForce,        IMoment};
  // Eleven vectors of three components fill columns 0 to 32 in the order of the list: angular
  // velocity takes 9 to 11 and AForce starts at 15. Reordering the list moves the columns; a
  // missing column is passed over.
  size_t k = 0;
  for (const TVector3& v : values)
    for (int c = 1; c <= 3; ++c, ++k)
      if (k < in->Results.size() && row < in->Results[k].size()) in->Results[k][row] = float(v[c]);
}

// Upper means the smallest number, the one nearest the matrix's top. With SizeShift 6 and
// coordinates 2 and 5 this gives 8 and LowerCoordinate 11. Without coordinates the results are
// 10000000 and 0, which leave a minimum or maximum over several bodies unchanged.
int TSimCustomBody::UpperCoordinate() const {
  if (CoordArray.empty()) return 10000000;
  const TSimGeneralSubsystem* s = GetSimSubsystem(subsIndex);
  const int shift = s ? s->SizeShift : 0;
  int r = 10000000;
  for (int c : CoordArray) r = std::min(r, shift + c);
  return r;
}

int TSimCustomBody::LowerCoordinate() const {
  if (CoordArray.empty()) return 0;
  const TSimGeneralSubsystem* s = GetSimSubsystem(subsIndex);
  const int shift = s ? s->SizeShift : 0;
  int r = 0;
  for (int c : CoordArray) r = std::max(r, shift + c);
  return r;
}

// index is both input and output: it comes in as the number looked for and, on a match, leaves as
// the 0-based slot. Without a match it is unchanged.
bool TSimCustomBody::GetBodyJacobianIndex(int& index, int Isubs) const {
  for (int k = 0; k < JArrayCount && k < int(JIndexArray.size()) && k < int(JSubsArray.size()); ++k)
    if (JIndexArray[size_t(k)] == index && JSubsArray[size_t(k)] == Isubs) {
      index = k;
      return true;
    }
  return false;
}

void TSimCustomBody::SetBodyJacobianBlock(int index, int Isubs, const TJacobiBlock& Value) {
  // All four matrices are checked before anything is stored, so a block with a NaN leaves the sums
  // as they were and just raises the error code.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j)
      if (HasNaN(Value[i][j])) {
        ShowSimulationMessage("NAN detected in Jacobians");
        SimulationErrorCode = 1000000;
        return;
      }
  // The search overwrites its argument with a slot, so it gets a copy; index itself is still
  // needed below to label a new entry.
  int k = index;
  if (GetBodyJacobianIndex(k, Isubs)) {
    TJacobiBlock& e = JArray[size_t(k)];
    // A second block for the same index and subsystem is added to the first, so several
    // contributions end up in one entry.
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) e[i][j] = e[i][j].add(Value[i][j]);
    return;
  }
  // The arrays grow when the count passes their size and are not shrunk, so after a Refresh the
  // same slots are filled again without allocation.
  ++JArrayCount;
  const size_t n = size_t(JArrayCount);
  if (JArray.size() < n) JArray.resize(n);
  if (JIndexArray.size() < n) JIndexArray.resize(n);
  if (JSubsArray.size() < n) JSubsArray.resize(n);
  JArray[n - 1] = Value;
  JIndexArray[n - 1] = index;
  JSubsArray[n - 1] = Isubs;
}

double TSimRigidBody::GetNumericInertia(int Index) const {
  switch (Index) {
    case 0: return FMass;
    case 1: return FInertiaTensor._[1][1];
    case 2: return FInertiaTensor._[2][2];
    case 3: return FInertiaTensor._[3][3];
    case 4: return FInertiaTensor._[1][2];
    case 5: return FInertiaTensor._[1][3];
    case 6: return FInertiaTensor._[2][3];
    // Indices 7 to 9 map to components 1 to 3 of the mass centre, for instance 8 to rc[2].
    case 7: case 8: case 9: return rc[Index - 6];
    default: return 0.0;
  }
}

void TSimRigidBody::RefreshInertia(bool NumericEquations) {
  const model::TRigidBodyData* d = ParentBody ? ParentBody->BodyData() : nullptr;
  if (!d) return;
  // The flag is passed as AboutOrigin: numeric equations also get the tensor moved to the body's
  // origin, while otherwise FInertiaTensorO equals the central one.
  SetInertia(d->nMass, d->JMatrix, d->rCenter, NumericEquations);
  hAddedMassPresented = d->AddedMassPresented();
  if (!hAddedMassPresented) return;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // The added mass table is 6 x 6, split into 3 x 3 blocks. The mixed block is read in full;
      // the two diagonal blocks are read above the diagonal and mirrored. For i = 1, j = 2 the
      // entries read are (1, 5), (1, 2) and (4, 5).
      AM12._[i][j] = TextValue(d->GetAddedMass(i, j + 3));
      if (i <= j) {
        AM11._[i][j] = AM11._[j][i] = TextValue(d->GetAddedMass(i, j));
        AM22._[i][j] = AM22._[j][i] = TextValue(d->GetAddedMass(i + 3, j + 3));
      }
    }
}

void TSimRigidBody::RefreshExpressions(bool ForcesOnly) {
  model::TRigidBodyData* d = ParentBody ? ParentBody->BodyData() : nullptr;
  if (!d) return;
  TSimCustomBody::RefreshExpressions(ForcesOnly);
  // The model data is refreshed before RefreshInertia copies from it, and the global tables
  // further down take what that copy set. Another order would pass on values from the previous
  // refresh.
  d->RefreshNumeric();
  const TSimGeneralSubsystem* s = Subsystem();
  RefreshInertia(s && s->NumericEquations());
  if (!MainObject || subsIndex < 0 || bodyIndex < 0) return;
  const size_t si = size_t(subsIndex), bi = size_t(bodyIndex);
  // The tables are indexed by subsystem, then body, and each is checked for size by itself, so one
  // that is too short is skipped without holding up the others.
  if (si < MainObject->GlobalMass.size() && bi < MainObject->GlobalMass[si].size()) MainObject->GlobalMass[si][bi] = FMass;
  if (si < MainObject->GlobalRCenter.size() && bi < MainObject->GlobalRCenter[si].size())
    MainObject->GlobalRCenter[si][bi] = rc;
  if (si < MainObject->GlobalInertia.size() && bi < MainObject->GlobalInertia[si].size())
    MainObject->GlobalInertia[si][bi] = FInertiaTensor;
}

TSimGeneralSubsystem* TSimRigidBody::Subsystem() const { return SubsystemOf(*this); }

TSimJoint* TSimRigidBody::BodySimJoint() const { return CarryingJoint(*this, SubsystemOf(*this)); }

void TSimRigidBody::SetFictPosition(bool Value) {
  if (Value == fFictPosition) return;
  fFictPosition = Value;
  // Switching on saves the pose and velocities through the getters, which brings them up to date
  // first; switching off puts them back into the fields. Accelerations are not saved, and the
  // cache flags are not restored.
  if (Value) {
    hRi0 = GetRi0Body();
    hVi0 = GetVi0Body();
    hOmi0 = GetOmi0Body();
    hAi0 = GetAi0Body();
  } else {
    Ri0 = hRi0;
    Vi0 = hVi0;
    Omi0 = hOmi0;
    Ai0 = hAi0;
  }
}

// The body goes before its children, because each child builds its motion on its parent's finished
// values.
void TSimRigidBody::ComputeBodyKinematics() {
  OwnKinematics();
  for (TSimCustomBody* c : OutBodySet) c->ComputeBodyKinematics();
}

namespace {

// A body's kinematic values as its getters give them.
struct TBodyFrame {
  TMatrix3 A;
  TVector3 R, V, Om, Acc, Eps;
};

// The rigid body whose fields are its values (what its getters would
// return): all of them current and no orientation routine of its own; null
// otherwise.
const TSimRigidBody* FrameInFields(const TSimCustomBody& b) {
  const TSimRigidBody* r = OwnRigid(b);
  return r && !r->OnGetAi0Body && r->Ai0Presented && r->Ri0Presented && r->Vi0Presented && r->Omi0Presented &&
                 r->Wi0Presented && r->Ei0Presented
             ? r
             : nullptr;
}

// The values of body b through its getters.
void ReadFrame(const TSimCustomBody& b, TBodyFrame& f) {
  f.A = b.GetAi0Body();
  f.R = b.GetRi0Body();
  f.V = b.GetVi0Body();
  f.Om = b.GetOmi0Body();
  f.Acc = b.GetAcc0Body();
  f.Eps = b.GetEps0Body();
}

}  // namespace

void TSimRigidBody::OwnKinematics() {
  // The recursion gives every kinematic value of the state (the base keeps
  // its fields).
  SetAllPresented();
  const TSimGeneralSubsystem* s = SubsystemOf(*this);
  const TSimJoint* sj = bodyIndex > 0 ? CarryingJoint(*this, s) : nullptr;
  const model::TJoint* J = sj ? sj->jdata : nullptr;
  const TSimCustomBody* p = s && sj ? s->ArrayOfBody.GetItem(AdjustedBody) : nullptr;
  // Without a joint or parent the fields stay as they are, already marked current, so the getters
  // return them without calling a routine.
  if (!J || !p) return;
  TMatrix3 heldA12;
  // heldA12 lives as long as the reference, so a matrix that the joint returns by value can be
  // read through it too.
  const TMatrix3& A12 = J->A12InPlace() ? *J->A12InPlace() : (heldA12 = J->A12());
  if (p->bodyIndex != 0) {
    // From the parent's values, read in place where its fields hold them.
    // A joint that does not translate (a hinge's usual case) has v12 and
    // w12 exactly zero: their terms are passed over (the values differ at
    // most in a zero's sign).
    auto zero = [](const TVector3& v) { return v._[1] == 0 && v._[2] == 0 && v._[3] == 0; };
    const bool slides = !zero(J->v12), thrusts = !zero(J->w12);
    auto place = [&](const TMatrix3& Ap, const TVector3& pR, const TVector3& pV, const TVector3& pom,
                     const TVector3& pAcc, const TVector3& pEps) {
      const TVector3 r120 = model::pair::TransposedTimes(Ap, J->r12);
      // The joint keeps its vector in global axes as a by-product, which is why the const is cast
      // away; the base branch does the same.
      const_cast<model::TJoint*>(J)->r120 = r120;
      const TVector3 omr = model::pair::TransposedTimes(Ap, J->om12);
      Ri0 = pR.add(r120);
      // A12 takes body axes to parent axes, hence the transpose: global to parent by Ap, then
      // parent to body.
      Ai0 = model::pair::TransposedTimes(A12, Ap);
      Omi0 = pom.add(omr);
      // The parent's acceleration carried to the joint's end: the tangential part and the
      // centripetal part. What the joint's own motion adds follows below.
      TVector3 acc = pAcc.add(pEps.x(r120).add(pom.x(pom.x(r120))));
      if (slides) {
        const TVector3 vr = model::pair::TransposedTimes(Ap, J->v12);
        Vi0 = pV.add(pom.x(r120).add(vr));
        // The Coriolis term, twice omega x relative velocity: with omega (0, 0, 2) and vr (3, 0,
        // 0) it is (0, 12, 0).
        acc = acc.add(pom.x(vr.mul_r(2)));
      } else {
        Vi0 = pV.add(pom.x(r120));
      }
      Acc0 = thrusts ? acc.add(model::pair::TransposedTimes(Ap, J->w12)) : acc;
      // A relative rotation carried by a turning parent changes direction, which gives the pom x
      // omr term besides the joint's own angular acceleration.
      Eps0 = pEps.add(pom.x(omr).add(model::pair::TransposedTimes(Ap, J->e12)));
    };
    // One place called once: the parent's fields, or its getters' values.
    TBodyFrame f;
    const TMatrix3* Ap = &f.A;
    const TVector3 *pR = &f.R, *pV = &f.V, *pom = &f.Om, *pAcc = &f.Acc, *pEps = &f.Eps;
    // The pointers start at the local frame and are moved to the parent's fields when those are
    // current, which saves copying six values per body.
    if (const TSimRigidBody* r = FrameInFields(*p)) {
      Ap = &r->Ai0;
      pR = &r->Ri0;
      pV = &r->Vi0;
      pom = &r->Omi0;
      pAcc = &r->Acc0;
      pEps = &r->Eps0;
    } else {
      ReadFrame(*p, f);
    }
    place(*Ap, *pR, *pV, *pom, *pAcc, *pEps);
  } else {
    const TMatrix3 Ap = p->GetAi0Body();
    // The base is fixed: the base placement of the model object that
    // holds the joint places it (the base body's own without one).
    const model::TZQMBSObject* owner = sj->JointModel();
    const TVector3 Rb = owner ? owner->basePosition : p->GetRi0Body();
    // The model's base orientation is transposed so that Mb takes global axes to base axes, as Ap
    // does, and the formulas below fit either source.
    const TMatrix3 Mb = owner ? owner->baseOrientation.T() : Ap;
    const_cast<model::TJoint*>(J)->r120 = Mb.T_mul(J->r12);
    Ri0 = Rb.add(Mb.T_mul(J->r12));
    Ai0 = A12.T_mul(Mb);
    // With a base at rest there are no transport or Coriolis terms; the joint's vectors are just
    // turned to global axes.
    Vi0 = Mb.T_mul(J->v12);
    Omi0 = Mb.T_mul(J->om12);
    Acc0 = Mb.T_mul(J->w12);
    Eps0 = Mb.T_mul(J->e12);
  }
}

// The own values must come first because they are assigned and not added; they would wipe out the
// children's sums. The motion columns' products come last because they need the complete sums.
void TSimRigidBody::ComputeCompositeBodyMatrices() {
  OwnCompositeBodyMatrices();
  for (TSimCustomBody* ch : OutBodySet) {
    ch->ComputeCompositeBodyMatrices();
    AddChildComposite(*ch);
  }
  OwnSComposite();
}

void TSimRigidBody::OwnCompositeBodyMatrices() {
  if (bodyIndex <= 0) return;
  // Worked in locals and stored once: the members are written only at the
  // end, so that the compiler need not reload what a store might have
  // changed.
  const TMatrix3 A = Ai0;
  const TVector3 om = Omi0, eps = Eps0;
  const double m = FMass;
  mComposite = m;
  // The centre's offset in global axes is worked out from the fields, not through GetRc0Body, so
  // Ai0 and the other kinematic fields must be current when this runs.
  const TVector3 rc0 = model::pair::TransposedTimes(A, rc);
  const TVector3 c = rcPresented ? Ri0.add(rc0) : Ri0;
  mrComposite = c.mul_r(m);
  const TMatrix3 Jc = GlobalInertia(A, FInertiaTensor);
  InertiaTensor0 = Jc;
  TVector3 appliedForce(0.0), appliedMoment(0.0);
  // Loads are looked up by subsystem and body; a body outside the tables gets zero loads. The
  // applied moment is kept in body axes and is turned to global axes here.
  if (subsIndex >= 0 && size_t(subsIndex) < bForce.size() && size_t(bodyIndex) < bForce[size_t(subsIndex)].size()) {
    appliedForce = bForce[size_t(subsIndex)][size_t(bodyIndex)];
    appliedMoment = model::pair::TransposedTimes(A, bMoment[size_t(subsIndex)][size_t(bodyIndex)]);
  }
  TVector3 force, moment;
  if (rcPresented) {
    const TVector3 inertial = Acc0.add(om.x(om.x(rc0))).add(eps.x(rc0)).mul_r(m);
    IForce = inertial;
    force = inertial.sub(appliedForce);
    // The moment about the body's origin: the rate of angular momentum about the mass centre plus
    // the lever arm of the inertia force.
    moment = Jc.mul(eps).add(om.x(Jc.mul(om))).add(rc0.x(inertial));
  } else {
    force = Acc0.mul_r(m).sub(appliedForce);
    moment = Jc.mul(eps).add(om.x(Jc.mul(om)));
  }
  IMoment = moment;
  AForce = force;
  // Moving the moment to the global origin gives all bodies one reference point. With Ri0 (2, 0,
  // 0) and force (0, 0, 5) the shift adds (0, -10, 0).
  AMoment = moment.sub(appliedMoment).add(Ri0.x(force));
  // The inertia about the global origin: Jc + m (|c|^2 E - c c^T).
  const double c2 = c.abs2();
  // Entry by entry Jc(i, j) + ((i == j ? |c|^2 : 0) - c_i c_j) m, the first
  // two of a row at once.
  using model::pair::TPair;
  TMatrix3 composite;
  const double* jc = Jc.data();
  double* out = composite.data();
  const TPair c12 = model::pair::Load(c.data());
  // For m = 2 and c = (1, 0, 0) the added part is diag(0, 2, 2): no gain about the axis through
  // the centre, m |c|^2 about the other two.
  for (int i = 0; i < 3; ++i) {
    const double ci = c.data()[i];
    const TPair diagonal = {i == 0 ? c2 : 0.0, i == 1 ? c2 : 0.0};
    model::pair::Store(out + 3 * i, model::pair::Load(jc + 3 * i) + (diagonal - ci * c12) * m);
    out[3 * i + 2] = jc[3 * i + 2] + ((i == 2 ? c2 : 0.0) - ci * c.data()[2]) * m;
  }
  InertiaComposite = composite;
}

// Plain sums are enough because both sides refer to the global origin and global axes. The child's
// values must already contain its own branch; the base body collects nothing.
void TSimRigidBody::AddChildComposite(const TSimCustomBody& ch) {
  if (bodyIndex <= 0) return;
  mComposite += ch.mComposite;
  mrComposite = mrComposite.add(ch.mrComposite);
  InertiaComposite = InertiaComposite.add(ch.InertiaComposite);
  AForce = AForce.add(ch.AForce);
  AMoment = AMoment.add(ch.AMoment);
}

void TSimRigidBody::OwnSComposite() {
  const TSimGeneralSubsystem* s = SubsystemOf(*this);
  const TSimJoint* sj = bodyIndex > 0 ? CarryingJoint(*this, s) : nullptr;
  if (!sj || !sj->jdata || !s || !s->ssMMCompute) return;
  const auto& S = sj->jdata->SLocalJointMatrix;
  const size_t n = size_t(std::max(sj->fsNDOF, 0));
  if (SComposite.size() != n) SComposite.resize(n);
  const size_t count = std::min(n, S.size());
  numerics::TVector6* const C = SComposite.data();
  // The force and moment about the global origin that the whole branch needs for a unit motion of
  // freedom i. With mass 2 centred at (1, 0, 0), turning about the third axis gives mrComposite
  // (2, 0, 0) and a force of (0, 2, 0).
  for (size_t i = 0; i < count; ++i) {
    C[i].t = S[i].t.mul_r(mComposite).sub(mrComposite.x(S[i].r));
    C[i].r = mrComposite.x(S[i].t).add(InertiaComposite.mul(S[i].r));
  }
}

void TSimRigidBody::CalcGeneralForcesForTree() {
  OwnGeneralForces();
  for (TSimCustomBody* c : OutBodySet) c->CalcGeneralForcesForTree();
}

void TSimRigidBody::OwnGeneralForces() {
  const TSimGeneralSubsystem* s = SubsystemOf(*this);
  const TSimJoint* sj = CarryingJoint(*this, s);
  if (!s || !sj || !sj->jdata || !s->ssBVect) return;
  const auto& S = sj->jdata->SLocalJointMatrix;
  numerics::VectRPtr B = (*s->ssBVect)[2];
  const int count = std::min(sj->fsNDOF, int(S.size())), c = sj->sCoorIndex;
  // sCoorIndex is the number of coordinates before the joint's own: with 4 and two freedoms,
  // entries 5 and 6 are written. They are assigned, so AForce and AMoment must already hold the
  // sums of the whole branch.
  for (int i = 1; i <= count; ++i) B[c + i] = S[size_t(i - 1)].t.mul(AForce) + S[size_t(i - 1)].r.mul(AMoment);
}

namespace {

// The entries of body D's joint J with joint K of one of its ancestors:
// S_j(K) . SComposite_i(D), in the lower triangle.
void CouplingEntries(const TSimGeneralSubsystem& s, const TSimCustomBody& D, const TSimJoint& J, const TSimJoint& K) {
  const auto& SK = K.jdata->SLocalJointMatrix;
  const int nJ = std::min<int>(J.fsNDOF, int(D.SComposite.size()));
  const int nK = std::min<int>(K.fsNDOF, int(SK.size()));
  for (int i = 1; i <= nJ; ++i)
    for (int j = 1; j <= nK; ++j) {
      const double x = Dot6(SK[size_t(j - 1)], D.SComposite[size_t(i - 1)]);
      // The joint with the larger coordinate gives the row, which keeps the entry below the
      // diagonal: J at 5 and K at 2 write [6][3], and so would J at 2 and K at 5.
      if (K.sCoorIndex < J.sCoorIndex)
        s.ssMassMatrix[J.sCoorIndex + i][K.sCoorIndex + j] = x;
      else
        s.ssMassMatrix[K.sCoorIndex + j][J.sCoorIndex + i] = x;
    }
}

}  // namespace

void TSimRigidBody::CalcMassMatrixForTree() {
  const TSimGeneralSubsystem* s = Subsystem();
  const TSimJoint* sj = BodySimJoint();
  if (s && sj && sj->jdata && s->ssMassMatrix && sj->fsNDOF > 0) {
    const auto& S = sj->jdata->SLocalJointMatrix;
    const int c = sj->sCoorIndex;
    const int n = std::min<int>(sj->fsNDOF, int(std::min(S.size(), SComposite.size())));
    // Half of the joint's own block is enough, as the matrix is symmetric and just its lower
    // triangle is filled.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) s->ssMassMatrix[c + i][c + j] = Dot6(S[size_t(j - 1)], SComposite[size_t(i - 1)]);
    // Each joint is carried through the whole branch below it, so a body's couplings with all its
    // ancestors arise from their separate walks.
    for (TSimCustomBody* ch : OutBodySet) ch->CalcMassMatrixForBranch(*sj);
  }
  for (TSimCustomBody* ch : OutBodySet) ch->CalcMassMatrixForTree();
}

void TSimRigidBody::CalcMassMatrixForBranch(const TSimJoint& K) {
  const TSimGeneralSubsystem* s = Subsystem();
  const TSimJoint* sj = BodySimJoint();
  // A body without freedoms of its own writes nothing, but the walk goes on, since bodies further
  // out still couple with K.
  if (AdjustedDOF > 0 && s && sj && K.jdata && s->ssMassMatrix) CouplingEntries(*s, *this, *sj, K);
  for (TSimCustomBody* c : OutBodySet) c->CalcMassMatrixForBranch(K);
}

namespace {

// The body's own diagonal block; false when it has none (nor couplings).
bool OwnDiagonalBlock(const TSimGeneralSubsystem* s, const TSimJoint* sj, const TSimCustomBody& b) {
  if (!s || !sj || !sj->jdata || !s->ssMassMatrix || sj->fsNDOF <= 0) return false;
  const auto& S = sj->jdata->SLocalJointMatrix;
  const int c = sj->sCoorIndex;
  const int n = std::min<int>(sj->fsNDOF, int(std::min(S.size(), b.SComposite.size())));
  if (n == 1) {
    s->ssMassMatrix[c + 1][c + 1] = Dot6(S[0], b.SComposite[0]);
    return true;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) s->ssMassMatrix[c + i][c + j] = Dot6(S[size_t(j - 1)], b.SComposite[size_t(i - 1)]);
  return true;
}

}  // namespace

void TSimCustomBody::TMassPath::Clear() {
  Depth = 0;
  Others = 0;
}

// Adds an ancestor to the end of the path. A joint given here must have its jdata set, as it is
// read without a test; a null joint is allowed and counts among Others.
void TSimCustomBody::TMassPath::Push(const TSimCustomBody* Body, const TSimJoint* Joint) {
  if (Depth == Joints.size()) {
    // Room for one more, in every array.
    const size_t n = Depth + 1;
    Joints.resize(n);
    Column.resize(n);
    Consecutive.resize(n);
    Entries.resize(n);
    for (auto& s : S) s.resize(n);
  }
  const size_t d = Depth++;
  Joints[d] = {Body, Joint};
  const auto* S0 = Joint ? Joint->jdata->SLocalJointMatrix.data() : nullptr;
  const bool one = Joint && std::min<int>(Joint->fsNDOF, int(Joint->jdata->SLocalJointMatrix.size())) == 1;
  // The column is the joint's 1-based matrix column; 0 marks an entry without exactly one freedom,
  // which makes the one-sweep path unusable.
  Column[d] = one ? Joint->sCoorIndex + 1 : 0;
  // True when all columns from the first up to this one follow each other: 3, 4, 5 holds
  // throughout, while 3, 4, 6 fails at the third entry and for whatever is pushed after it.
  Consecutive[d] = Column[d] != 0 && (d == 0 || (Consecutive[d - 1] && Column[d] == Column[d - 1] + 1));
  for (int i = 0; i < 3; ++i) {
    S[i][d] = one ? S0->t[i + 1] : 0.0;
    S[i + 3][d] = one ? S0->r[i + 1] : 0.0;
  }
  if (!one) ++Others;
}

void TSimCustomBody::TMassPath::Pop() {
  // The depth alone drops, so the removed entry's column can still be read on the next line and
  // the storage serves the next Push. A Pop needs an earlier Push.
  --Depth;
  if (Column[Depth] == 0) --Others;
}

// Path must hold this body's ancestors and no others, with their joint columns for the current
// state, because the entries are computed from the copies in the path.
void TSimRigidBody::OwnMassMatrixEntries(const TMassPath& Path) {
  const TSimGeneralSubsystem* s = SubsystemOf(*this);
  const TSimJoint* sj = bodyIndex > 0 ? CarryingJoint(*this, s) : nullptr;
  if (s && sj && sj->jdata && s->ssMassMatrix && sj->fsNDOF == 1 && !SComposite.empty() &&
      !sj->jdata->SLocalJointMatrix.empty() && AdjustedDOF > 0 && Path.Others == 0) {
    // A body of one freedom below joints of one freedom each (a chain's
    // usual case): its diagonal entry (OwnDiagonalBlock's), then one entry
    // per ancestor, Dot6 with the same products and sums, in one sweep over
    // the path's columns.
    const numerics::MatrRPtr M = s->ssMassMatrix;
    const numerics::TVector6* SC = SComposite.data();
    const int cJ = sj->sCoorIndex;
    const size_t count = Path.Depth;
    M[cJ + 1][cJ + 1] = Dot6(sj->jdata->SLocalJointMatrix[0], SC[0]);
    const double *t1 = Path.S[0].data(), *t2 = Path.S[1].data(), *t3 = Path.S[2].data();
    const double *r1 = Path.S[3].data(), *r2 = Path.S[4].data(), *r3 = Path.S[5].data();
    const double x1 = SC[0].t[1], x2 = SC[0].t[2], x3 = SC[0].t[3];
    const double y1 = SC[0].r[1], y2 = SC[0].r[2], y3 = SC[0].r[3];
    const numerics::VectRPtr row = M[cJ + 1];
    const int32_t* column = Path.Column.data();
    // Ancestors on consecutive coordinates before the body's own (a chain
    // numbered from its base): their entries are one stretch of the row,
    // written in place.
    const bool stretch = count > 0 && Path.Consecutive[count - 1] && column[count - 1] <= cJ;
    // In a stretch, entry k belongs in column column[0] + k. With ancestors on columns 1, 2, 3 and
    // cJ = 3, the sweep fills row 4 directly; otherwise the values go to Entries and are spread
    // out below.
    double* e = stretch ? &row[column[0]] : Path.Entries.data();
    for (size_t k = 0; k < count; ++k)
      e[k] = (t1[k] * x1 + t2[k] * x2 + t3[k] * x3) + (r1[k] * y1 + r2[k] * y2 + r3[k] * y3);
    if (stretch) return;
    for (size_t k = 0; k < count; ++k) {
      const int cK1 = column[k];  // the ancestor's coordinate + 1
      // An ancestor numbered before the body lies in the body's row; one numbered after it gives
      // the row itself, so that the entry stays in the lower triangle.
      if (cK1 <= cJ)
        row[cK1] = e[k];
      else
        M[cK1][cJ + 1] = e[k];
    }
    return;
  }
  // The general case, for joints of several freedoms or none anywhere on the path. The diagonal
  // block is written by the call in the condition, even when AdjustedDOF then ends the work.
  if (!OwnDiagonalBlock(s, sj, *this) || AdjustedDOF <= 0) return;
  // CouplingEntries for every ancestor, with the body's side read once.
  const numerics::MatrRPtr M = s->ssMassMatrix;
  const numerics::TVector6* SC = SComposite.data();
  const int nJ = std::min<int>(sj->fsNDOF, int(SComposite.size()));
  const int cJ = sj->sCoorIndex;
  const size_t count = Path.Depth;
  for (size_t k = 0; k < count; ++k) {
    const TSimJoint* K = Path.Joints[k].Joint;
    // A path entry without a joint has no motion column to couple with, but the ancestors beyond
    // it still do.
    if (!K) continue;
    const auto& S = K->jdata->SLocalJointMatrix;
    const model::TJoint::TJointMatrixEntry* SK = S.data();
    const int nK = std::min<int>(K->fsNDOF, int(S.size()));
    const int cK = K->sCoorIndex;
    if (nJ == 1 && nK == 1) {
      // Two joints of one freedom each: one entry.
      const double x = Dot6(SK[0], SC[0]);
      if (cK < cJ)
        M[cJ + 1][cK + 1] = x;
      else
        M[cK + 1][cJ + 1] = x;
    } else if (cK < cJ) {
      for (int i = 1; i <= nJ; ++i) {
        const numerics::VectRPtr row = M[cJ + i];
        for (int j = 1; j <= nK; ++j) row[cK + j] = Dot6(SK[j - 1], SC[i - 1]);
      }
    } else {
      for (int i = 1; i <= nJ; ++i)
        for (int j = 1; j <= nK; ++j) M[cK + j][cJ + i] = Dot6(SK[j - 1], SC[i - 1]);
    }
  }
}

// The same entries without a prepared path: the ancestors are found by following AdjustedBody, and
// SComposite must be complete beforehand.
void TSimRigidBody::OwnMassMatrixEntries() {
  const TSimGeneralSubsystem* s = Subsystem();
  const TSimJoint* sj = bodyIndex > 0 ? BodySimJoint() : nullptr;
  if (!OwnDiagonalBlock(s, sj, *this) || AdjustedDOF <= 0) return;
  // Up the tree: every ancestor's joint.
  const TSimCustomBody* a = s->ArrayOfBody.GetItem(AdjustedBody);
  // The walk ends at the base body. The guard allows at most Count() + 1 steps, so parent links
  // that form a ring cannot keep it running.
  for (int guard = 0; a && a->bodyIndex > 0 && guard <= s->ArrayOfBody.Count(); ++guard) {
    const int k = a->AdjustedJoint;
    const TSimJoint* K = k >= 1 && k <= s->SimJointList.Count() ? s->SimJointList.Get(k - 1) : nullptr;
    if (K && K->jdata && K->fsNDOF > 0) CouplingEntries(*s, *this, *sj, *K);
    a = s->ArrayOfBody.GetItem(a->AdjustedBody);
  }
}

}  // namespace zq::sim
