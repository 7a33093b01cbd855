#pragma once
// The bodies of the simulation. So far they keep the kinematic state that
// the integration (or a test) writes and that expression functions and the
// subsystems' kinematic routines read.

#include <array>
#include <functional>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "platform/rtl/OneBased.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::model {
class TBody;
}

namespace zq::sim {

class TSimJoint;
class TSimGeneralSubsystem;
class TSimRigidBody;

// A Jacobian block of a body: the 2 x 2 blocks (translation, rotation) of
// 3 x 3 matrices.
using TJacobiBlock = OneBased<OneBased<numerics::TMatrix3, 2>, 2>;

// A body of the simulation. A vector rho in body axes has the global
// direction A^T rho, A the orientation matrix.
class TSimCustomBody : public TSimBasicElement {
  ZQ_CLASS(TSimCustomBody, TSimBasicElement)
 public:
  virtual numerics::TVector3 GetRi0Body() const = 0;   // global position
  virtual numerics::TMatrix3 GetAi0Body() const = 0;   // orientation matrix A
  virtual numerics::TVector3 GetVi0Body() const = 0;   // global velocity of the origin
  virtual numerics::TVector3 GetOmi0Body() const = 0;  // global angular velocity
  // The global acceleration of the body's origin and its global angular
  // acceleration.
  virtual numerics::TVector3 GetAcc0Body() const = 0;
  virtual numerics::TVector3 GetEps0Body() const = 0;
  // The point queries take the caller's index of the point by reference:
  // bodies that address their points by index (flexible bodies: -1 a point
  // still to find, written back once found; 0 and above a node) keep it
  // there, rigid bodies ignore it. A constant or temporary index goes
  // through the forwarding overloads below and is not written back.
  //
  // v = the body's velocity + omega x (A^T rho) for a point rho in body axes
  // (roGlobal false), or for a point given in global axes relative to the
  // body's origin (roGlobal true).
  virtual void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int& IndexPoint,
                            bool roGlobal) const = 0;
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, const int& IndexPoint, bool roGlobal) const {
    int i = IndexPoint;
    GetBodyVeloc(rho, v, i, roGlobal);
  }
  // The body's mass.
  virtual double Mass() const { return 0; }
  // The global position and acceleration of a point rho in body axes
  // (roGlobal false) or given in global axes relative to the body's origin
  // (roGlobal true).
  virtual void GetBodyPoint(const numerics::TVector3& rho, numerics::TVector3& r, int& IndexPoint, bool roGlobal) const;
  void GetBodyPoint(const numerics::TVector3& rho, numerics::TVector3& r, const int& IndexPoint, bool roGlobal) const {
    int i = IndexPoint;
    GetBodyPoint(rho, r, i, roGlobal);
  }
  virtual void GetBodyAccel(const numerics::TVector3& rho, numerics::TVector3& a, bool roGlobal) const;
  // The angular velocity and acceleration of the body at point rho (a rigid
  // body: its own, global axes); its orientation there (the handler's when
  // OnGetBodyOrientation is set, else the orientation matrix).
  virtual void GetBodyAngVel(const numerics::TVector3& rho, numerics::TVector3& Value, int& IndexPoint) const;
  void GetBodyAngVel(const numerics::TVector3& rho, numerics::TVector3& Value, const int& IndexPoint) const {
    int i = IndexPoint;
    GetBodyAngVel(rho, Value, i);
  }
  virtual void GetBodyAngAcc(const numerics::TVector3& rho, numerics::TVector3& Value) const;
  virtual void GetBodyOrientation(const numerics::TVector3& rho, numerics::TMatrix3& Value, int index,
                                  bool ForConstraints) const;
  // Handlers that supply the orientation matrix (asked at every call, no
  // caching), the drawn orientation, the drawn placement (called with the
  // body's subsystem and number) and the orientation at a point; no module sets one.
  std::function<numerics::TMatrix3()> OnGetAi0Body, OnGetAi0ForDraw;  // left empty on purpose
  std::function<void(int Isubs, int index, numerics::TVector3& r, numerics::TMatrix3& ai0)> OnGetBodyPositionForDraw;  // empty on purpose
  std::function<void(const numerics::TVector3& ro, numerics::TMatrix3& Ai0, int index, bool ForConstraints)>
      OnGetBodyOrientation;  // left empty on purpose
  // The drawn orientation and placement: the handlers' when set, else the
  // body's own.
  numerics::TMatrix3 Ai0ForDraw() const;
  void GetBodyPositionForDraw(numerics::TVector3& r, numerics::TMatrix3& ai0) const;

  // ---- inertia
  // Takes mass m, the tensor J about the centre of mass (its upper triangle
  // is mirrored) and the centre c in body axes: the centre counts as away
  // from the origin when a component exceeds 1e-12; with AboutOrigin the
  // tensor about the body-frame origin is formed, else it equals J.
  void SetInertia(double m, const numerics::TMatrix3& J, const numerics::TVector3& c, bool AboutOrigin);
  double FMass = 0;
  numerics::TMatrix3 FInertiaTensor = numerics::TMatrix3(0.0);   // about the centre, body axes
  numerics::TMatrix3 FInertiaTensorO = numerics::TMatrix3(0.0);  // about the origin, body axes
  numerics::TVector3 rc{0.0};  // centre of mass, body axes
  bool rcPresented = false;
  bool hAddedMassPresented = false;
  numerics::TMatrix3 AM11 = numerics::TMatrix3(0.0), AM12 = numerics::TMatrix3(0.0), AM22 = numerics::TMatrix3(0.0);

  // ---- derived queries
  numerics::TVector3 Rc0_() const { return GetAi0Body().T_mul(rc); }
  numerics::TVector3 RCenter0() const { return GetRi0Body().add(Rc0_()); }
  // The centre of mass in the reference placement, and its velocity.
  numerics::TVector3 Rc0Body0() const { return Ri0Body0.add(Ai0Body0.T_mul(rc)); }
  numerics::TVector3 Vcm() const {
    numerics::TVector3 v;
    GetBodyVeloc(rc, v, 0, false);
    return v;
  }
  numerics::TMatrix3 TI0() const { return GetAi0Body().T_mul(FInertiaTensor).mul(GetAi0Body()); }
  // A(R0 - Ri0): a global point in body axes.
  numerics::TVector3 R0ToLocal(const numerics::TVector3& R0) const { return GetAi0Body().mul(R0.sub(GetRi0Body())); }
  // (m |v_c|^2 + w_b . J w_b) / 2 with w_b the angular velocity in body axes.
  double KineticEnergy() const;
  // The smallest and largest global equation number of the body's
  // coordinates (10000000 and 0 without coordinates).
  int UpperCoordinate() const;
  int LowerCoordinate() const;

  // Once per new state: the Jacobian blocks and every load and residual
  // of the body are cleared; a subsystem without numeric equations also
  // forgets the body's kinematics (the recursion sets them otherwise).
  virtual void Refresh();
  numerics::TVector3 applForce{0.0}, applMoment{0.0};
  bool afrcPresented = false, atrqPresented = false;
  // The cached kinematic values (orientation, position, angular velocity,
  // velocity, acceleration, angular acceleration) are current for this
  // state. A body whose equations come from a library asks them of the
  // library once per state and keeps them; the body-tree recursion of
  // numeric equations sets them all. Cleared by Refresh (library-bound
  // subsystems), by SetNotPresented, and the accelerations after each
  // accepted step.
  mutable bool Ai0Presented = false, Ri0Presented = false, Omi0Presented = false, Vi0Presented = false;
  mutable bool Wi0Presented = false, Ei0Presented = false;
  // The centre-of-mass offset in global axes is current (GetRc0Body).
  mutable bool Rc0Presented = false;
  // Marks every cached kinematic value stale.
  void SetNotPresented();
  // Adds the weight Direction * mass * 9.81 (global axes) to body Body of
  // subsystem Isubs, with its moment rc x (A W) in body axes when the centre
  // is offset.
  void AddWeight(const numerics::TVector3& Direction, int Body, int Isubs) const;
  // The same into the body's table entries Force and Moment, known to be
  // its own.
  void AddWeightTo(const numerics::TVector3& Direction, int Isubs, numerics::TVector3& Force,
                   numerics::TVector3& Moment) const;
  void SetAllPresented();
  // The body as a rigid body, or null: set once when it is made, so that a
  // walk over the tree reads a parent's current values without asking the
  // body's kind.
  const TSimRigidBody* RigidSelf() const { return fRigidSelf; }
  numerics::TVector3 rc0{0.0};
  // One row of the input body's results: 33 values, three per vector:
  // position, velocity, acceleration (of the centre of mass when it is
  // offset, else of the origin), angular velocity and acceleration, AForce,
  // AMoment, RForce, RMoment, IForce, IMoment.
  void ComputeResults() override;

  // ---- Jacobian storage
  // The entry of (index, Isubs): true with index set to its position.
  bool GetBodyJacobianIndex(int& index, int Isubs) const;
  // Adds Value to the entry of (index, Isubs), or stores it as a new entry.
  // A block holding a NaN is refused (the entry stays as it was, no entry is
  // made): "NAN detected in Jacobians" and the run's error code 1000000.
  void SetBodyJacobianBlock(int index, int Isubs, const TJacobiBlock& Value);
  std::vector<TJacobiBlock> JArray;
  int JArrayCount = 0;

  // ---- the recursive body-tree formulation (numeric equations)
  virtual void ComputeBodyKinematics() {}
  virtual void ComputeCompositeBodyMatrices() {}
  virtual void CalcGeneralForcesForTree() {}
  virtual void CalcMassMatrixForTree() {}
  virtual void CalcMassMatrixForBranch(const TSimJoint& K) { (void)K; }
  // The same operations one body at a time, for a walk that visits the
  // bodies itself (parents before children; children before parents for
  // the composite step, whose second half adds the children's totals).
  virtual void OwnKinematics() {}
  virtual void OwnCompositeBodyMatrices() {}
  virtual void AddChildComposite(const TSimCustomBody& Child) { (void)Child; }
  virtual void OwnSComposite() {}
  virtual void OwnGeneralForces() {}
  // The body's diagonal block and its couplings with every ancestor's joint.
  virtual void OwnMassMatrixEntries() {}
  // A body on the way up from a body to the base, with the joint that
  // carries it (null when that joint has no mass matrix entries).
  struct TPathJoint {
    const TSimCustomBody* Body = nullptr;
    const TSimJoint* Joint = nullptr;
  };
  // The path from the base to a body, kept by a walk in tree order: its
  // bodies with their joints, and the joints of one freedom (one mass matrix
  // column each) laid out side by side, so that a body of one freedom takes
  // its couplings with all of them in one sweep.
  struct TMassPath {
    // The first Depth entries of each array are the path; the arrays keep
    // their room from one walk to the next.
    size_t Depth = 0;
    std::vector<TPathJoint> Joints;
    // Per joint on the path: its coordinate + 1 with its joint matrix column
    // (the components t1 t2 t3 r1 r2 r3 in S[0..5]) when it has one column;
    // else 0.
    std::vector<int32_t> Column;
    // Per depth d: whether Column[0 .. d] are one run of consecutive
    // coordinates (a chain numbered from its base), none of them 0.
    std::vector<uint8_t> Consecutive;
    std::vector<double> S[6];
    int Others = 0;  // joints on the path with another number of columns (or none)
    // Room for one entry per joint of the path, for the body at hand.
    mutable std::vector<double> Entries;
    bool Empty() const { return Depth == 0; }
    const TPathJoint& Last() const { return Joints[Depth - 1]; }
    void Clear();
    void Push(const TSimCustomBody* Body, const TSimJoint* Joint);
    void Pop();
  };
  // The same, with the body's ancestors given (in any order) by a walk in
  // tree order that keeps its path, instead of looked up one by one.
  virtual void OwnMassMatrixEntries(const TMassPath& Path) {
    (void)Path;
    OwnMassMatrixEntries();
  }
  numerics::TVector3 AForce{0.0}, AMoment{0.0}, IForce{0.0}, IMoment{0.0}, RForce{0.0}, RMoment{0.0};
  double mComposite = 0;
  numerics::TMatrix3 InertiaComposite = numerics::TMatrix3(0.0), InertiaTensor0 = numerics::TMatrix3(0.0);
  numerics::TVector3 mrComposite{0.0};
  numerics::TVector3 Ri0Body0{0.0};
  numerics::TMatrix3 Ai0Body0 = numerics::TMatrix3(1.0);

  // The subsystem coordinates on the body's way to the base.
  std::vector<int> CoordArray;
  int bodyIndex = 0;      // number of the body in its subsystem
  int subsIndex = 0;      // global number of its main subsystem
  int AdjustedJoint = 0;  // the joint that carries the body (from 1)
  int AdjustedBody = 0;   // the parent body in the body tree
  int AdjustedDOF = 0;    // freedoms of that joint
  // Composite spatial inertia times each partial velocity of the body's
  // joint (AdjustedDOF entries).
  std::vector<numerics::TVector6> SComposite;
  std::vector<TSimCustomBody*> OutBodySet;  // the child bodies in the body tree
  // Bodies of other subsystems of the tree coupled with this one by force
  // Jacobians: body JIndexArray[m] of the subsystem with global number
  // JSubsArray[m].
  std::vector<int> JIndexArray;
  std::vector<int> JSubsArray;

 protected:
  const TSimRigidBody* fRigidSelf = nullptr;
};

// A rigid body. Its kinematic values are cached fields: the body-tree
// recursion of numeric equations writes them (a test may too); for a body
// whose subsystem has its equations from a library, each getter asks the
// subsystem's routine once per state (the flag is set before the routine
// runs) and answers the cached value until the flag is cleared. The base
// body (number 0) is fixed: its getters answer its fields.
class TSimRigidBody : public TSimCustomBody {
  ZQ_CLASS(TSimRigidBody, TSimCustomBody)
 public:
  TSimRigidBody() { fRigidSelf = this; }

  // The library's answers are turned by the subsystem's base placement when
  // it has one: orientation A := A ssOrientation^T, position := ssOrientation
  // r + ssPosition, velocity and acceleration := ssOrientation v. Angular
  // velocity and acceleration that a library of generation method 0, 1 or 2
  // gives in body axes are turned into global axes (A^T w).
  numerics::TVector3 GetRi0Body() const override;
  numerics::TMatrix3 GetAi0Body() const override;
  numerics::TVector3 GetVi0Body() const override;
  numerics::TVector3 GetOmi0Body() const override;
  numerics::TVector3 GetAcc0Body() const override;
  numerics::TVector3 GetEps0Body() const override;
  // A^T rc, the centre-of-mass offset in global axes, once per state.
  numerics::TVector3 GetRc0Body() const;
  // The joint motion column of the body's coordinate Index1 (from 0) in the
  // subsystem's SJointMatrix; zero outside. Index2 is not read.
  numerics::TVector6 GetSStar_i(int Index1, int Index2) const;
  // The body's weight for a solver that does not run the subsystems' force
  // pass: IGravitation of subsystem 1 times mass times 9.81 in global axes,
  // with its moment about the origin when the centre is offset.
  void AddGravity() const;
  using TSimCustomBody::GetBodyVeloc;
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int& IndexPoint, bool roGlobal) const override;
  double Mass() const override { return FMass; }
  // The current value of inertia parameter Index (0 mass, 1 to 3 Ixx, Iyy,
  // Izz, 4 to 6 Ixy, Ixz, Iyz, 7 to 9 the centre of mass); 0 outside.
  double GetNumericInertia(int Index) const;
  // Mass, tensor and centre from the input body's data (its evaluated
  // numbers; a text that is no number gives 0), with the added-mass blocks.
  void RefreshInertia(bool NumericEquations);
  // The input body's data evaluated again in the model's identifiers, its
  // inertia taken (RefreshInertia) and written to the body's entries of the
  // tables handed to the equations libraries. Nothing without input data.
  void RefreshExpressions(bool ForcesOnly) override;

  // Parents before children: the body's kinematics from its parent's and
  // its joint's relative kinematics; sets every kinematic value.
  void ComputeBodyKinematics() override;
  // Children before parents: composite mass, first moment and inertia about
  // the global origin, the residual (inertia minus applied) force and moment
  // about the global origin, and, when the mass matrix is due, SComposite.
  void ComputeCompositeBodyMatrices() override;
  // Generalized residual forces of the body's joint into the subsystem's
  // second right-hand side, then the children's.
  void CalcGeneralForcesForTree() override;
  // Lower triangle of the subsystem's mass matrix for the body's joint and
  // its couplings with the joints below.
  void CalcMassMatrixForTree() override;
  void CalcMassMatrixForBranch(const TSimJoint& K) override;
  void OwnKinematics() override;
  void OwnCompositeBodyMatrices() override;
  void AddChildComposite(const TSimCustomBody& Child) override;
  void OwnSComposite() override;
  void OwnGeneralForces() override;
  void OwnMassMatrixEntries() override;
  void OwnMassMatrixEntries(const TMassPath& Path) override;

  // From the stored fields (Body is not read): a global point in this
  // body's axes, A (R0 - Ri0); and point ro of Body (its axes) in this
  // body's axes, A (Body.Ri0 + Body.A^T ro - Ri0).
  numerics::TVector3 RToBody(const numerics::TVector3& R0, const TSimCustomBody* Body) const;
  numerics::TVector3 RoToBody(const numerics::TVector3& ro, const TSimRigidBody& Body) const;

  // A trial position: on saves position, velocity, angular velocity and
  // orientation; off restores exactly those values.
  bool FictPosition() const { return fFictPosition; }
  void SetFictPosition(bool Value);

  // The joint that carries the body and the subsystem the body belongs to
  // (null when not found).
  TSimJoint* BodySimJoint() const;
  TSimGeneralSubsystem* Subsystem() const;

  // The cached kinematic values (global axes; Ai0 the orientation matrix).
  mutable numerics::TVector3 Ri0{0.0}, Vi0{0.0}, Acc0{0.0}, Omi0{0.0}, Eps0{0.0};
  mutable numerics::TMatrix3 Ai0 = numerics::TMatrix3(1.0);
  mutable numerics::TVector3 Rc0{0.0};
  model::TBody* ParentBody = nullptr;  // the input body, not owned

 private:
  bool fFictPosition = false;
  numerics::TVector3 hRi0{0.0}, hVi0{0.0}, hOmi0{0.0};
  numerics::TMatrix3 hAi0 = numerics::TMatrix3(1.0);
};

// The rigid body whose fields are b's own (b itself when it is one); null
// otherwise. A copied body keeps the pointer of the one it was copied from:
// only its own counts.
inline const TSimRigidBody* OwnRigid(const TSimCustomBody& b) {
  const TSimRigidBody* r = b.RigidSelf();
  return r && static_cast<const TSimCustomBody*>(r) == &b ? r : nullptr;
}

// b's orientation in its own fields, where they hold it (current, and no
// routine of its own gives it); null otherwise.
inline const numerics::TMatrix3* OrientationInFields(const TSimCustomBody& b) {
  const TSimRigidBody* r = OwnRigid(b);
  return r && r->Ai0Presented && !r->OnGetAi0Body ? &r->Ai0 : nullptr;
}

// b's orientation and position as its getters give them: read from the
// fields where they are current (and the orientation has no routine of its
// own).
inline numerics::TMatrix3 CurrentOrientation(const TSimCustomBody& b) {
  const numerics::TMatrix3* A = OrientationInFields(b);
  return A ? *A : b.GetAi0Body();
}
inline numerics::TVector3 CurrentPosition(const TSimCustomBody& b) {
  const TSimRigidBody* r = OwnRigid(b);
  return r && r->Ri0Presented ? r->Ri0 : b.GetRi0Body();
}

// The bodies of a subsystem by local number, 0 being the base body (owning).
class TSimBodyList : public numerics::TOOListOf<TSimCustomBody> {
 public:
  // The body with local number n; null outside the list.
  TSimCustomBody* GetItem(int n) const { return n >= 0 && n < Count() ? Get(n) : nullptr; }
};

}  // namespace zq::sim
