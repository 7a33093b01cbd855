/*
 * Solves the equations of motion of a joint tree by the articulated-body recursion, without
 * assembling a mass matrix for the whole subsystem. An initialisation turns the joint list into
 * linked bodies and a parent-first Order. Each solve runs outward for kinematics and loads, inward
 * to fold each body's inertia and bias force into its parent, and outward again for the coordinate
 * corrections. The passes share data through the fields of TArticulatedBody, so they must run in
 * that order. The functions without a system argument apply this to subsystem 1 and
 * ModelArticulatedBodies.
 */
#include "sim/integration/integrators/ArticulatedBodies.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/rtl/Exception.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

using numerics::MatrRPtr;
using numerics::TMatrix3;
using numerics::TVector3;
using numerics::TVector6;
using numerics::VectRPtr;

// The row pointers L lead into this object's own U, so they are valid for this object at this
// address. The system holds its bodies by unique_ptr, which keeps the addresses fixed when its
// vector grows or is moved.
TArticulatedBody::TArticulatedBody() {
  for (int i = 0; i < MaxArticulatedDOF; ++i) L[i] = VectRPtr(U[i].data());
}

namespace {

// The matrix whose rows are r x (rows of M).
TMatrix3 RowCross(const TVector3& r, const TMatrix3& M) {
  // In matrix terms this is M times the transposed cross-product matrix of r, the factor that
  // moves an inertia block from the body's reference point to its parent's.
  TMatrix3 R;
  for (int k = 1; k <= 3; ++k) {
    const TVector3 row(M._[k][1], M._[k][2], M._[k][3]);
    const TVector3 c = r ^ row;
    for (int j = 1; j <= 3; ++j) R._[k][j] = c._[j];
  }
  return R;
}

// Resets the body's inertia and bias force and fills them with its own share. The unknown of the
// solve is Alpha2 q'' + fcorr, not q'', so accelerations and forces are carried multiplied by
// Alpha2, and Wp collects the part of the scaled acceleration that does not depend on the
// unknowns.
void Outward(TArticulatedBody& p, const TArticulatedBody* pp, const TArticulatedRoutines& R, VectRPtr x, VectRPtr v,
             VectRPtr fcorr, double Alpha2) {
  const int n = p.d_o_f;
  p.S.fill(TVector6(0.0));
  p.ro = TVector3(0.0);
  p.W = TVector6(0.0);
  if (R.Sij) R.Sij(p.S, x, v, p.iBody);
  if (R.Rij) R.Rij(p.ro, x, p.iBody);
  if (R.Acc) R.Acc(p.W.t, x, v, p.iBody);
  if (R.AccA) R.AccA(p.W.r, x, v, p.iBody);
  p.Wp.t = Alpha2 * p.W.t;
  p.Wp.r = Alpha2 * p.W.r;
  if (fcorr)
    for (int i = 1; i <= n; ++i) {
      // Since Alpha2 q'' equals the unknown minus f, the -f S part is known beforehand and belongs
      // to Wp.
      const double f = fcorr[p.coor_offs + i];
      p.Wp.t -= f * p.S[i - 1].t;
      p.Wp.r -= f * p.S[i - 1].r;
    }
  // Carries the parent's known acceleration over to this body's point; the parent must have been
  // processed already.
  if (pp) {
    p.Wp.t += pp->Wp.t - (p.ro ^ pp->Wp.r);
    p.Wp.r += pp->Wp.r;
  }

  double m = 0;
  TVector3 c(0.0), omega(0.0);
  TMatrix3 A(1.0);
  if (R.BodyState) R.BodyState(p.iBody, x, v, m, c, omega, A);
  p.M11 = TMatrix3(m);
  p.M12 = TMatrix3(0.0);
  p.M22 = TMatrix3(0.0);
  if (R.InertiaTensor) R.InertiaTensor(p.M22, x, p.iBody);
  TVector3 f(0.0), t(0.0);
  if (R.Frc) R.Frc(f, t, x, v, p.iBody);
  p.Q.t = f;
  p.Q.r = A.mul_v(t, true);

  // With the mass centre at the reference point these terms vanish. Otherwise M22 moves to the
  // reference point by the parallel-axis rule: m = 2 and c = (1, 0, 0) add diag(0, 2, 2). M12
  // couples translation and rotation.
  const bool rcPresented = c._[1] != 0 || c._[2] != 0 || c._[3] != 0;
  const TVector3 mc = m * c;
  if (rcPresented) {
    p.Q.t -= omega ^ (omega ^ mc);
    p.M22 += m * (TMatrix3(c * c) - numerics::OuterProduct(c, c));
    p.M12 = numerics::VectorTilda(-1.0 * mc);
  }
  // Must follow the shift of M22, because the gyroscopic term needs the inertia about the
  // reference point.
  p.Q.r -= omega ^ (p.M22 * omega);
  // The forces are scaled before the Wp terms are subtracted, since Wp already contains Alpha2.
  // The lines below subtract the full 6x6 inertia times Wp; the mc products are its off-diagonal
  // blocks.
  p.Q.t *= Alpha2;
  p.Q.r *= Alpha2;
  p.Q.t -= m * p.Wp.t;
  p.Q.r -= p.M22 * p.Wp.r;
  if (rcPresented) {
    p.Q.t += mc ^ p.Wp.r;
    p.Q.r -= mc ^ p.Wp.t;
  }
}

// The body's own part of the inward pass; its children have added their
// articulated inertias and bias forces.
void Inward(TArticulatedBody& p) {
  const int n = p.d_o_f;
  const TMatrix3 M12T = p.M12.T();
  // MC is the inertia times the transformation that gives this body's acceleration from its
  // parent's, a - ro x alpha for the translation. Only the right-hand blocks change; the left ones
  // stay M11 and M12T.
  p.MC12 = RowCross(p.ro, p.M11) + p.M12;
  p.MC22 = RowCross(p.ro, M12T) + p.M22;

  std::array<TVector6, MaxArticulatedDOF> A{};
  for (int i = 0; i < n; ++i) {
    const TVector6& S = p.S[i];
    A[i].t = p.M11 * S.t + p.M12 * S.r;
    A[i].r = M12T * S.t + p.M22 * S.r;
  }
  // U = S^T M S, the inertia seen by the joint's own coordinates. It is symmetric, so half is
  // computed and mirrored; the factorisation below then overwrites the lower triangle.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) p.U[i][j] = p.U[j][i] = p.S[i].t * A[j].t + p.S[i].r * A[j].r;
  ArticulatedCholesky(n, p.Rows());

  // LS = L^-1 S^T, the rows S_i as 6-vectors.
  std::array<TVector6, MaxArticulatedDOF> LS = p.S;
  std::array<VectRPtr, MaxArticulatedDOF> rows{};
  for (int i = 0; i < n; ++i) rows[i] = VectRPtr(LS[i].data());
  ArticulatedTriangularSolve(false, n, p.Rows(), nullptr, nullptr, 6, MatrRPtr(rows.data()));
  const TMatrix3 MC12T = p.MC12.T(), MC22T = p.MC22.T(), M11T = p.M11.T();
  p.Q_MW = p.Q;
  for (int i = 1; i <= n; ++i) {
    const TVector6& ls = LS[i - 1];
    // These are the rows of L^-1 S^T M C and of L^-1 S^T Q. Having them already multiplied by L^-1
    // makes the reduction below a plain sum of outer products, and the last pass uses them again.
    p.LSMCt[i] = M11T * ls.t + p.M12 * ls.r;
    p.LSMCr[i] = MC12T * ls.t + MC22T * ls.r;
    p.LS_Q_MW[i] = ls.t * p.Q_MW.t + ls.r * p.Q_MW.r;
  }

  // What the parent feels: inertia and bias force moved to its point, less the part the joint lets
  // go. A mass 2 sliding along x has U = 2 and LSMCt = (sqrt(2), 0, 0), so dM11 = diag(2, 2, 2) -
  // diag(2, 0, 0) = diag(0, 2, 2). A joint with no freedom skips the loop and passes everything
  // on.
  p.dM11 = p.M11;
  p.dM12 = p.MC12;
  p.dM22 = p.MC22 + RowCross(p.ro, M12T).T() + RowCross(p.ro, RowCross(p.ro, p.M11).T());
  p.dQ.t = p.Q_MW.t;
  p.dQ.r = (p.ro ^ p.Q_MW.t) + p.Q_MW.r;
  for (int i = 1; i <= n; ++i) {
    p.dM11 -= numerics::OuterProduct(p.LSMCt[i], p.LSMCt[i]);
    p.dM12 -= numerics::OuterProduct(p.LSMCt[i], p.LSMCr[i]);
    p.dM22 -= numerics::OuterProduct(p.LSMCr[i], p.LSMCr[i]);
    p.dQ.t -= p.LS_Q_MW[i] * p.LSMCt[i];
    p.dQ.r -= p.LS_Q_MW[i] * p.LSMCr[i];
  }
  // Adds to the parent's fields, which is why every outward step must be finished before the first
  // inward one, and children must come before their parent here.
  if (TArticulatedBody* pp = p.Parent) {
    pp->M11 += p.dM11;
    pp->M12 += p.dM12;
    pp->M22 += p.dM22;
    pp->Q.t += p.dQ.t;
    pp->Q.r += p.dQ.r;
  }
}

// Recovers the joint's unknowns once the parent's part a is known: subtract its effect, then solve
// with L^T. With the sliding mass 2, a force of 6 and Alpha2 = 0.5, LS_Q_MW is 3 / sqrt(2) and the
// result 1.5, which is 0.5 * 6 / 2.
void Accelerations(TArticulatedBody& p, const TVector6& a, VectRPtr Out) {
  const int n = p.d_o_f;
  std::array<double, MaxArticulatedDOF> xs{};
  for (int i = 1; i <= n; ++i) xs[i - 1] = p.LS_Q_MW[i] - (p.LSMCt[i] * a.t + p.LSMCr[i] * a.r);
  ArticulatedTriangularSolve(true, n, p.Rows(), nullptr, VectRPtr(xs.data()), 0, nullptr);
  // currW holds only the part driven by the unknowns. The known part Wp is left out, as it already
  // entered through Q.
  p.currW.t = a.t - (p.ro ^ a.r);
  p.currW.r = a.r;
  for (int i = 1; i <= n; ++i) {
    p.currW.t += xs[i - 1] * p.S[i - 1].t;
    p.currW.r += xs[i - 1] * p.S[i - 1].r;
    if (Out) Out[p.coor_offs + i] = xs[i - 1];
  }
}

// Gives the unscaled acceleration for given q''. The joint terms are evaluated afresh from x and v
// instead of being taken from the last solve, whose stored values may belong to another state.
TVector6 BodyAccelerations(const TArticulatedBody& p, const TVector6* parent, const TArticulatedRoutines& R, VectRPtr x,
                           VectRPtr v, VectRPtr qdd) {
  std::array<TVector6, MaxArticulatedDOF> S{};
  TVector3 ro(0.0);
  TVector6 a(0.0);
  if (R.Sij) R.Sij(S, x, v, p.iBody);
  if (R.Rij) R.Rij(ro, x, p.iBody);
  if (R.Acc) R.Acc(a.t, x, v, p.iBody);
  if (R.AccA) R.AccA(a.r, x, v, p.iBody);
  for (int i = 1; i <= p.d_o_f; ++i) {
    const double q = qdd[p.coor_offs + i];
    a.t += q * S[i - 1].t;
    a.r += q * S[i - 1].r;
  }
  if (parent) {
    a.t += parent->t - (ro ^ parent->r);
    a.r += parent->r;
  }
  return a;
}

}  // namespace

void ArticulatedBodiesInit(TArticulatedSystem& Sys, int BodyCount, int CoordinateCount,
                           const std::vector<TArticulatedJointInput>& Joints) {
  // The system is emptied first and the input checked before anything is built, so an exception
  // from the checks leaves it empty, not half linked. Cut joints are skipped throughout, as they
  // are not part of the tree.
  ArticulatedBodiesFree(Sys);
  for (const TArticulatedJointInput& j : Joints) {
    if (j.Cut) continue;
    const std::string name = "Joint " + std::to_string(j.Joint);
    if (j.NDOF < 0 || j.NDOF > MaxArticulatedDOF)
      throw ERangeError(name + " has " + std::to_string(j.NDOF) + " degrees of freedom; at most " +
                        std::to_string(MaxArticulatedDOF) + " are possible");
    // Body 0 is the base: it may carry a joint as Body1 but cannot be carried as Body2.
    if (j.Body1 < 0 || j.Body1 > BodyCount || j.Body2 < 1 || j.Body2 > BodyCount || j.Body1 == j.Body2)
      throw ERangeError(name + " joins bodies outside the subsystem");
    if (j.CoorOffset < 0 || j.CoorOffset + j.NDOF > CoordinateCount)
      throw ERangeError(name + " has coordinates outside the subsystem");
  }
  // At most one uncut joint may carry a body, which gives each body a single parent. A stored 0
  // means not carried yet, so joint numbers must be nonzero.
  std::vector<int> carrier(size_t(BodyCount) + 1, 0);
  for (const TArticulatedJointInput& j : Joints) {
    if (j.Cut) continue;
    if (carrier[size_t(j.Body2)])
      throw ERangeError("Joint " + std::to_string(j.Joint) + " joins body " + std::to_string(j.Body2) +
                        ", already carried by joint " + std::to_string(carrier[size_t(j.Body2)]));
    carrier[size_t(j.Body2)] = j.Joint;
  }
  Sys.CoordinateCount = CoordinateCount;
  Sys.Bodies.reserve(BodyCount);
  for (int i = 1; i <= BodyCount; ++i) {
    Sys.Bodies.push_back(std::make_unique<TArticulatedBody>());
    Sys.Bodies.back()->iBody = i;
  }
  // Running sum of the directions the earlier joints block: joints with 1 and then 3 freedoms get
  // offsets 0 and MaxArticulatedDOF - 1.
  int offset = 0;
  for (const TArticulatedJointInput& j : Joints) {
    if (j.Cut) continue;
    TArticulatedBody* child = Sys.Bodies[j.Body2 - 1].get();
    child->d_o_f = j.NDOF;
    child->coor_offs = j.CoorOffset;
    child->iJoint = j.Joint;
    if (j.Body1 == 0)
      Sys.Roots.push_back(child);
    else
      Sys.Bodies[j.Body1 - 1]->Next.push_back(child);
    auto aj = std::make_unique<TArticulatedJoint>();
    aj->iJoint = j.Joint;
    aj->ibd1 = j.Body1;
    aj->ibd2 = j.Body2;
    aj->ndof = j.NDOF;
    aj->L_offset = offset;
    offset += MaxArticulatedDOF - j.NDOF;
    Sys.Joints.push_back(std::move(aj));
  }
  for (const auto& b : Sys.Bodies)
    for (TArticulatedBody* ch : b->Next) ch->Parent = b.get();
  // Pre-order from the roots, children in joint order.
  std::vector<TArticulatedBody*> stack(Sys.Roots.rbegin(), Sys.Roots.rend());
  while (!stack.empty()) {
    TArticulatedBody* b = stack.back();
    stack.pop_back();
    Sys.Order.push_back(b);
    stack.insert(stack.end(), b->Next.rbegin(), b->Next.rend());
  }
}

std::vector<TArticulatedJointInput> ArticulatedJointsOf(const TSimJointList& Joints) {
  std::vector<TArticulatedJointInput> r;
  for (int i = 0; i < Joints.Count(); ++i) {
    const TSimJoint* j = Joints.Get(i);
    // A joint without a number takes its 1-based position in the list, so the third one becomes 3.
    // This also keeps 0 free for the check of carried bodies.
    r.push_back({j->JointIndex ? j->JointIndex : i + 1, j->jBody1, j->jBody2, j->fsNDOF, j->sCoorIndex, j->sJointCut});
  }
  return r;
}

// Roots, Order and the bodies' own links are plain pointers into Bodies, so they are cleared
// together with their owner.
void ArticulatedBodiesFree(TArticulatedSystem& Sys) {
  Sys.Roots.clear();
  Sys.Order.clear();
  Sys.Joints.clear();
  Sys.Bodies.clear();
  Sys.CoordinateCount = 0;
}

// Out receives Alpha2 q'' + fcorr at each joint's coordinate offset. The tree must have been built
// by ArticulatedBodiesInit; with an empty Order nothing is written.
void ArticulatedBodiesSolve(TArticulatedSystem& Sys, const TArticulatedRoutines& R, VectRPtr x, VectRPtr v,
                            VectRPtr fcorr, double Alpha2, VectRPtr Out) {
  const TVector6 zero(0.0);
  // Parents come before their children in Order: the passes run as loops,
  // so deep chains need no deep recursion.
  for (TArticulatedBody* b : Sys.Order) Outward(*b, b->Parent, R, x, v, fcorr, Alpha2);
  for (auto it = Sys.Order.rbegin(); it != Sys.Order.rend(); ++it) Inward(**it);
  // Root bodies start from zero because the base does not accelerate.
  for (TArticulatedBody* b : Sys.Order) Accelerations(*b, b->Parent ? b->Parent->currW : zero, Out);
  // Copies each joint's axes and offset vector from the body it carries, so the joint records
  // match the state just solved.
  for (const auto& j : Sys.Joints) {
    const TArticulatedBody& b = *Sys.Bodies[j->ibd2 - 1];
    for (int i = 0; i < MaxArticulatedDOF; ++i) j->Smatr[i] = b.S[i];
    j->ro = b.ro;
  }
}

void ComputeArticulatedAccelerations(TArticulatedSystem& Sys, const TArticulatedRoutines& R, VectRPtr x, VectRPtr v,
                                     VectRPtr qdd,
                                     const std::function<void(int, const TVector3&, const TVector3&)>& Acc) {
  // Indexed by body number, with slot 0 unused. Order ensures that a parent's entry is filled
  // before its children read it.
  std::vector<TVector6> acc(Sys.Bodies.size() + 1, TVector6(0.0));
  for (const TArticulatedBody* b : Sys.Order) {
    const TVector6 a = BodyAccelerations(*b, b->Parent ? &acc[size_t(b->Parent->iBody)] : nullptr, R, x, v, qdd);
    acc[size_t(b->iBody)] = a;
    if (Acc) Acc(b->iBody, a.t, a.r);
  }
}

// Factorises in place as L L^T, using and writing only the lower triangle. Starts[i], if given, is
// the first stored column of row i, and entries left of it count as zero and are not touched. For
// rows (4) and (2, 5) the factor is (2) and (1, 2).
void ArticulatedCholesky(int n, MatrRPtr A, numerics::TOneBasedPtr<int> Starts) {
  auto start = [&](int i) { return Starts ? Starts[i] : 1; };
  for (int i = 1; i <= n; ++i) {
    const int si = start(i);
    double sum = 0;
    if (i >= si) {
      sum = A[i][i];
      for (int k = si; k < i; ++k) sum -= A[i][k] * A[i][k];
    }
    // A pivot that is too small, or negative, does not stop the factorisation. Its column is
    // zeroed, so it adds nothing to later rows, and the triangular solve recognises it by the zero
    // diagonal.
    if (sum < ArticulatedPivotTolerance) {
      for (int k = i; k <= n; ++k)
        if (start(k) <= i) A[k][i] = 0;
      continue;
    }
    const double d = std::sqrt(sum);
    A[i][i] = d;
    for (int k = i + 1; k <= n; ++k) {
      const int sk = start(k);
      if (sk > i) continue;
      double s = A[k][i];
      // Both rows must be stored at column m, hence the later of the two starts.
      for (int m = std::max(si, sk); m < i; ++m) s -= A[i][m] * A[k][m];
      A[k][i] = s / d;
    }
  }
}

// Solves L y = b forward or L^T x = b backward, in place, for a vector b, for ColCount columns of
// B, or for both; a null one is skipped. With the factor (2), (1, 2) and b = (2, 5), forward gives
// (1, 2) and backward then (0, 1).
void ArticulatedTriangularSolve(bool Backward, int n, MatrRPtr A, numerics::TOneBasedPtr<int> Starts, VectRPtr b,
                                int ColCount, MatrRPtr B) {
  auto start = [&](int i) { return Starts ? Starts[i] : 1; };
  // Matches the treatment in ArticulatedCholesky: the unknown of a dropped pivot becomes 0 instead
  // of being divided by nearly nothing.
  auto singular = [&](int i) { return start(i) > i || std::fabs(A[i][i]) < ArticulatedPivotTolerance; };
  if (!Backward) {
    for (int i = 1; i <= n; ++i) {
      const int si = start(i);
      if (singular(i)) {
        if (b) b[i] = 0;
        if (B)
          for (int c = 1; c <= ColCount; ++c) B[i][c] = 0;
        continue;
      }
      const double d = A[i][i];
      if (b) {
        double s = b[i];
        for (int k = si; k < i; ++k) s -= A[i][k] * b[k];
        b[i] = s / d;
      }
      if (B)
        for (int c = 1; c <= ColCount; ++c) {
          double s = B[i][c];
          for (int k = si; k < i; ++k) s -= A[i][k] * B[k][c];
          B[i][c] = s / d;
        }
    }
    return;
  }
  for (int i = n; i >= 1; --i) {
    const int si = start(i);
    if (singular(i)) {
      if (b) b[i] = 0;
      if (B)
        for (int c = 1; c <= ColCount; ++c) B[i][c] = 0;
      continue;
    }
    const double d = A[i][i];
    if (b) {
      b[i] /= d;
      // Once an unknown is final, its contribution is taken from the earlier ones. This walks
      // along row i of L, so the backward solve also stays within the stored profile.
      for (int k = si; k < i; ++k) b[k] -= A[i][k] * b[i];
    }
    if (B)
      for (int c = 1; c <= ColCount; ++c) {
        B[i][c] /= d;
        for (int k = si; k < i; ++k) B[k][c] -= A[i][k] * B[i][c];
      }
  }
}

// Wraps the subsystem's bound entries as callables. An entry that is not bound leaves its callable
// empty, and the solver then keeps the zero it started from. Bodies is captured by reference, so
// the list must outlive the returned routines.
TArticulatedRoutines ArticulatedLibraryRoutines(int Isubs, const TSimBodyList& Bodies) {
  TArticulatedRoutines R;
  const AllProcRec* e = SubsBoundEntries(Isubs);
  if (e && e->DoSij)
    R.Sij = [f = e->DoSij, Isubs](std::array<TVector6, MaxArticulatedDOF>& S, VectRPtr x, VectRPtr v, int n) {
      TMatrix6x6_ m{};
      f(&m, x, v, n, Isubs);
      // The library lays the matrix out flat, six numbers for each joint coordinate: component 3
      // of S[2] is element 6 * 2 + 3 - 1 = 14.
      for (int i = 0; i < MaxArticulatedDOF; ++i)
        for (int k = 1; k <= 6; ++k) S[i][k] = m._[6 * i + k - 1];
    };
  if (e && e->DoRij)
    R.Rij = [f = e->DoRij, Isubs](TVector3& ro, VectRPtr x, int n) { f(n, Isubs, x, &ro._); };
  if (e && e->DoAcc)
    R.Acc = [f = e->DoAcc, Isubs](TVector3& a, VectRPtr x, VectRPtr v, int n) { f(&a._, x, v, n, Isubs); };
  if (e && e->DoAccA)
    R.AccA = [f = e->DoAccA, Isubs](TVector3& a, VectRPtr x, VectRPtr v, int n) { f(&a._, x, v, n, Isubs); };
  if (e && e->DoInertiaTensorForBody)
    R.InertiaTensor = [f = e->DoInertiaTensorForBody, Isubs](TMatrix3& J, VectRPtr x, int n) {
      f(n, Isubs, x, &J._);
    };
  if (e && e->DoFrc)
    R.Frc = [f = e->DoFrc, Isubs](TVector3& F, TVector3& T, VectRPtr x, VectRPtr v, int n) {
      f(&F._, &T._, x, v, n, Isubs);
    };
  const TSimSubsystem* ss = GetSimSubsystem(Isubs);
  const bool turned = ss && ss->ApplyOrientation();
  const TMatrix3 orientation = ss ? ss->ssOrientation : TMatrix3(1.0);
  R.BodyState = [&Bodies, e, Isubs, turned, orientation](int n, VectRPtr x, VectRPtr v, double& m, TVector3& c,
                                                          TVector3& omega, TMatrix3& A) {
    const auto* b = dynamic_cast<const TSimRigidBody*>(Bodies.GetItem(n));
    // For an item that is not a rigid body the caller's initial values stand: in Outward zero
    // mass, no rotation and the identity matrix.
    if (!b) return;
    m = b->Mass();
    // The stored state of the body serves as a fallback wherever the library has no entry. A has
    // to be final before omega and c, since both are computed with it.
    A = b->Ai0;
    if (e && e->DoAi0) {
      e->DoAi0(&A._, x, v, n, Isubs);
      if (turned) A = A * orientation.T();
    }
    omega = b->Omi0;
    if (e && e->DoVelA) {
      TVector3 w(0.0);
      e->DoVelA(&w._, x, v, n, Isubs);
      omega = A.mul_v(w, true);
    }
    c = A.mul_v(b->rc, true);
  };
  return R;
}

// The tree of subsystem 1, built by the ArticulatedBodiesInit without arguments and used by the
// solves below.
TArticulatedSystem ModelArticulatedBodies;
// When set, this supplies the routines in place of the library's bound entries, for the solve as
// well as for the accelerations.
std::function<TArticulatedRoutines(int Isubs)> ArticulatedRoutinesStandIn;

namespace {

TSimSubsystem& ArticulatedSubsystem() {
  TSimSubsystem* ss = GetSimSubsystem(1);
  if (!ss) throw ERangeError("The articulated-body equations need subsystem 1, which the model does not have");
  return *ss;
}

TArticulatedRoutines RoutinesOf(TSimSubsystem& ss) {
  return ArticulatedRoutinesStandIn ? ArticulatedRoutinesStandIn(ss.ssIndex)
                                    : ArticulatedLibraryRoutines(ss.ssIndex, ss.ArrayOfBody);
}

}  // namespace

bool ModelUsesArticulatedBodies() {
  const TSimSubsystem* ss = GetSimSubsystem(1);
  return ss && ss->lGenerationMethod == 1 && !ss->NumericEquations();
}

void ArticulatedBodiesInit() {
  TSimSubsystem& ss = ArticulatedSubsystem();
  TArticulatedSystem sys;
  // One list entry is left out of the body count, since joints refer to the base as body 0; the
  // maximum covers an empty list.
  ArticulatedBodiesInit(sys, std::max(0, ss.ArrayOfBody.Count() - 1), ss.SizeCount(),
                        ArticulatedJointsOf(ss.SimJointList));
  // Built aside and moved in at the end, so an exception during the build leaves the previous tree
  // in place. The pointers between bodies survive the move because the bodies themselves stay
  // where they are.
  ModelArticulatedBodies = std::move(sys);
}

void ArticulatedBodiesFree() { ArticulatedBodiesFree(ModelArticulatedBodies); }

void ArticulatedBodiesSolve() {
  TSimSubsystem& ss = ArticulatedSubsystem();
  TTreeInfo* tp = GetTreeInfo(1);
  if (!tp) throw ERangeError("The articulated-body equations need tree 1, which the model does not have");
  TTreeInfo& t = *tp;
  if (TreeEvaluationHooks.StartNewStep) TreeEvaluationHooks.StartNewStep();
  t.ClearForceArray();
  IntegrRec& in = ss.IntegrSet;
  CommonDataRec none;
  // The local record takes the flag writes when the tree has no data source.
  CommonDataRec& d = t.DataSource ? *t.DataSource : none;
  int status = ss.ssIndex;
  // Positions and velocities first, then the forces.
  t.PredictorMode = true;
  d.KinemCalculation = 1;
  d.ForcesCalculation = 0;
  SubsParCalc(t.Time(), ss.ssIndex, SubsIdentifiers(ss.ssIndex));
  SubsAllCalc(in.pred_[1], in.pred_[2], status, t._GAlpha(), t._GAlpha2());
  t.PredictorMode = true;
  int result = 0;
  SubsUserCalc(in.pred_[1], in.pred_[2], VectRPtr(), ss.ssIndex, 190, result);
  // Runs between the two library passes, when positions and velocities have been computed and the
  // second pass has not yet asked for forces.
  if (TreeEvaluationHooks.TreeComputeForces) TreeEvaluationHooks.TreeComputeForces(1);
  d.KinemCalculation = 0;
  d.ForcesCalculation = 1;
  // The recursion builds its inertias body by body, so no mass matrix is requested.
  d.MassMatrixCalculation = 0;
  d.MMatrixPtr = MatrRPtr();
  // The library call takes this argument by name and may change it, so the subsystem number is put
  // back before the second pass.
  status = ss.ssIndex;
  SubsAllCalc(in.pred_[1], in.pred_[2], status, t._GAlpha(), t._GAlpha2());
  ++t.NumberFunctionEvaluation;
  ArticulatedBodiesSolve(ModelArticulatedBodies, RoutinesOf(ss), in.pred_[1], in.pred_[2], in.f_corr[1],
                         t._GAlpha2(), IntegrationMethod == 2 ? in.dx[3] : in.dx[1]);
  // A tree that asks for more right-hand sides (the initial accelerations ask
  // for three) gets them from the same solve: dx[1] = GAlpha2 q'' + f_corr[1]
  // is linear in the weight, so dx[m] = w_m q'' + f_corr[m] with the weights
  // GAlpha and 1. Without this the accelerations at the start stay zero.
  const int R = t.NRightEquations();
  const double a2 = t._GAlpha2();
  // The division by a2 needs the guard, and with IntegrationMethod 2 the result went to dx[3], so
  // dx[1] holds nothing to derive from. For a2 = 0.01, GAlpha = 0.1, f_corr[1] = 0.02 and dx[1] =
  // 0.05, q'' is 3 and dx[2] becomes 0.3 + f_corr[2].
  if (IntegrationMethod != 2 && R > 1 && a2 != 0) {
    const double w[4] = {0, a2, t._GAlpha(), 1.0};
    for (int j = 1; j <= ss.SizeCount(); ++j) {
      const double qdd = (in.dx[1][j] - in.f_corr[1][j]) / a2;
      for (int m = 2; m <= std::min(R, 3); ++m) in.dx[m][j] = w[m] * qdd + in.f_corr[m][j];
    }
  }
}

// Takes dx[3] as the accelerations q'', so it belongs after a solve that has filled it, with pred_
// still holding the same state.
void ComputeArticulatedAccelerations() {
  TSimSubsystem& ss = ArticulatedSubsystem();
  IntegrRec& in = ss.IntegrSet;
  ComputeArticulatedAccelerations(ModelArticulatedBodies, RoutinesOf(ss), in.pred_[1], in.pred_[2], in.dx[3],
                                  [&ss](int n, const TVector3& acc, const TVector3& eps) {
                                    if (auto* b = dynamic_cast<TSimRigidBody*>(ss.ArrayOfBody.GetItem(n))) {
                                      b->Acc0 = acc;
                                      b->Eps0 = eps;
                                      b->Wi0Presented = b->Ei0Presented = true;  // the state's values
                                    }
                                  });
}

}  // namespace zq::sim
