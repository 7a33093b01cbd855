#pragma once
// Recursive articulated-body solve of the equations of motion of an open
// tree of rigid bodies: the joint accelerations come from an outward pass
// (bias accelerations, inertia blocks and bias forces per body), an inward
// pass (articulated inertias and bias forces handed to the parents, with a
// Cholesky factor of each joint-space inertia) and an acceleration pass from
// the roots out. No global mass matrix is formed; each body is touched a
// fixed number of times per solve.
//
// Conventions, all vectors in global axes: a body's reference point moves
// with the body; ro is the vector from the parent's reference point (the
// joint point of a root) to the body's; a joint's partial-velocity column
// S_i = (t, r) is the velocity of the reference point and the angular
// velocity per unit rate of its freedom i; W is the body's bias
// acceleration (t: reference point, r: angular) beyond the rigid transfer
// of its parent's; Q the applied force (t) and its moment about the
// reference point in body axes (r); M22 the inertia tensor about the
// centre of mass, c the centre of mass relative to the reference point.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/core/subsystem/EquationsLibrary.h"

namespace zq::sim {

class TSimJointList;
class TSimBodyList;

// The joint-space size limit: S has six columns.
constexpr int MaxArticulatedDOF = 6;
// Below this a pivot counts as zero.
constexpr double ArticulatedPivotTolerance = 1e-12;

class TArticulatedBody {
 public:
  int iBody = 0;      // number of the body in the subsystem, from 1
  int iJoint = 0;     // the joint to its parent
  int d_o_f = 0;      // that joint's freedoms n
  int coor_offs = 0;  // offset of that joint's coordinates
  std::vector<TArticulatedBody*> Next;  // the child bodies
  TArticulatedBody* Parent = nullptr;    // null for a root

  numerics::TMatrix3 M11{0.0}, M12{0.0}, M22{0.0};
  numerics::TMatrix3 dM11{0.0}, dM12{0.0}, dM22{0.0};
  numerics::TVector6 dQ{0.0};
  numerics::TVector6 Wp{0.0}, W{0.0};
  numerics::TVector6 currW{0.0};
  numerics::TVector6 Q{0.0};
  numerics::TMatrix3 MC12{0.0}, MC22{0.0};
  // U holds S^T M S and, in place, its lower Cholesky factor; L its rows.
  std::array<std::array<double, MaxArticulatedDOF>, MaxArticulatedDOF> U{};
  std::array<numerics::VectRPtr, MaxArticulatedDOF> L{};
  std::array<numerics::TVector3, MaxArticulatedDOF + 1> LSMCt{}, LSMCr{};
  std::array<double, MaxArticulatedDOF + 1> LS_Q_MW{};
  numerics::TVector6 Q_MW{0.0};

  // The body's joint data (shared with its TArticulatedJoint).
  std::array<numerics::TVector6, MaxArticulatedDOF> S{};
  numerics::TVector3 ro{0.0};

  TArticulatedBody();
  numerics::MatrRPtr Rows() { return numerics::MatrRPtr(L.data()); }
};

class TArticulatedJoint {
 public:
  int iJoint = 0;
  bool JointCut = false;
  int ibd1 = 0, ibd2 = 0;  // the two bodies, 0 the base
  int ndof = 0;
  int L_offset = 0;  // running sum of 6 - ndof over the joints before it
  std::array<numerics::TVector6, MaxArticulatedDOF> Smatr{};
  numerics::TVector3 ro{0.0};
};

// A joint as the articulated method needs it.
struct TArticulatedJointInput {
  int Joint = 0;       // number, from 1
  int Body1 = 0;       // parent body, 0 the base
  int Body2 = 0;       // child body
  int NDOF = 0;
  int CoorOffset = 0;  // its coordinates are CoorOffset + 1 .. CoorOffset + NDOF
  bool Cut = false;
};

// The routines that supply the per-body data; an empty entry is skipped
// (its output stays zero).
struct TArticulatedRoutines {
  using V = numerics::VectRPtr;
  // Joint partial-velocity columns of body n's joint (ndof columns).
  std::function<void(std::array<numerics::TVector6, MaxArticulatedDOF>& S, V x, V v, int n)> Sij;
  std::function<void(numerics::TVector3& ro, V x, int n)> Rij;
  std::function<void(numerics::TVector3& acc, V x, V v, int n)> Acc;   // W.t
  std::function<void(numerics::TVector3& acca, V x, V v, int n)> AccA;  // W.r
  // Inertia tensor about the centre of mass, global axes.
  std::function<void(numerics::TMatrix3& J, V x, int n)> InertiaTensor;
  // Applied force (global) and moment about the reference point (body axes).
  std::function<void(numerics::TVector3& f, numerics::TVector3& t, V x, V v, int n)> Frc;
  // The body's mass, centre of mass relative to the reference point (global),
  // angular velocity (global) and orientation matrix A at the state x, v.
  std::function<void(int n, V x, V v, double& m, numerics::TVector3& c, numerics::TVector3& omega,
                     numerics::TMatrix3& A)>
      BodyState;
};

// The objects of one tree: bodies (owning, body order), joints (owning, joint
// order) and the roots (not owning).
struct TArticulatedSystem {
  std::vector<std::unique_ptr<TArticulatedBody>> Bodies;
  std::vector<std::unique_ptr<TArticulatedJoint>> Joints;
  std::vector<TArticulatedBody*> Roots;
  std::vector<TArticulatedBody*> Order;  // every body after its parent
  int CoordinateCount = 0;
};

// Builds the bodies and joints of a tree of BodyCount bodies. Throws
// ERangeError naming the joint when a joint has more than six freedoms, a
// body outside 0..BodyCount, or coordinates outside 1..CoordinateCount.
void ArticulatedBodiesInit(TArticulatedSystem& Sys, int BodyCount, int CoordinateCount,
                           const std::vector<TArticulatedJointInput>& Joints);
// The joints of a simulation subsystem's joint list.
std::vector<TArticulatedJointInput> ArticulatedJointsOf(const TSimJointList& Joints);
void ArticulatedBodiesFree(TArticulatedSystem& Sys);

// One solve with the weight Alpha2 and the corrections fcorr (1-based,
// coordinate order; null reads as zero): the joint accelerations go to
// Out[coor_offs + i].
void ArticulatedBodiesSolve(TArticulatedSystem& Sys, const TArticulatedRoutines& R, numerics::VectRPtr x,
                            numerics::VectRPtr v, numerics::VectRPtr fcorr, double Alpha2, numerics::VectRPtr Out);

// The acceleration of every body from the joint accelerations qdd (1-based):
// Acc(n, linear, angular) receives body n's values.
void ComputeArticulatedAccelerations(
    TArticulatedSystem& Sys, const TArticulatedRoutines& R, numerics::VectRPtr x, numerics::VectRPtr v,
    numerics::VectRPtr qdd,
    const std::function<void(int n, const numerics::TVector3& acc, const numerics::TVector3& eps)>& Acc);

// In-place lower Cholesky factor of the symmetric matrix held by the row
// references A (1-based); Starts (1-based, may be null: every row starts at
// column 1) gives each row's first stored column. A pivot below 1e-12 zeroes
// its column.
void ArticulatedCholesky(int n, numerics::MatrRPtr A, numerics::TOneBasedPtr<int> Starts = nullptr);
// Forward (L x = b) or backward (L^T x = b) substitution in place for the
// vector b (may be null) and the ColCount columns of the matrix B (rows 1..n
// of right-hand sides; may be null). A pivot below 1e-12, or a row starting
// after its diagonal, gives the component 0.
void ArticulatedTriangularSolve(bool Backward, int n, numerics::MatrRPtr A, numerics::TOneBasedPtr<int> Starts,
                                numerics::VectRPtr b, int ColCount, numerics::MatrRPtr B);

// Routines that answer from subsystem Isubs's bound equations library and
// the simulation bodies; entries the library lacks are left empty. The
// body state takes mass and centre of mass from the simulation body, and
// the orientation and angular velocity of the state asked from the library
// as the bodies of a library-bound subsystem read them (Ai0Calc, turned by
// the subsystem's orientation when it applies one; VelaCalc in body axes,
// turned into global ones); without those entries, the body's own fields.
TArticulatedRoutines ArticulatedLibraryRoutines(int Isubs, const TSimBodyList& Bodies);

// --- The articulated equations of subsystem 1 of the open model (tree 1).

// Whether tree 1 of the open model runs the articulated equations: subsystem
// 1 generated its equations with the articulated method and runs them from
// its bound library. A subsystem on numeric equations (no library, or one
// that could not be bound) has none of the per-body routines the method
// needs and keeps the mass-matrix solvers.
bool ModelUsesArticulatedBodies();

// Its bodies and joints, from ArticulatedBodiesInit until ArticulatedBodiesFree.
extern TArticulatedSystem ModelArticulatedBodies;
// Tests may stand in for the equations library: when set, it gives the
// routines of subsystem Isubs instead of ArticulatedLibraryRoutines. The
// program leaves it empty: a seam for tests.
extern std::function<TArticulatedRoutines(int Isubs)> ArticulatedRoutinesStandIn;

// Builds the objects from subsystem 1's joints (bodies 1 .. the body list's
// count - 1, coordinates 1 .. SizeCount). Throws ERangeError when there is
// no subsystem 1 or a joint is out of range; nothing is built then.
void ArticulatedBodiesInit();
void ArticulatedBodiesFree();
// One evaluation of tree 1: the two evaluation passes of subsystem 1 at its
// predicted state, then the articulated solve with the tree's GAlpha2 and
// f_corr[1]; the joint accelerations go to dx[1] (dx[3] for Runge-Kutta,
// which wants plain accelerations). The run's solver settings are left as
// they are.
void ArticulatedBodiesSolve();
// The accelerations of subsystem 1's rigid bodies from dx[3].
void ComputeArticulatedAccelerations();

}  // namespace zq::sim
