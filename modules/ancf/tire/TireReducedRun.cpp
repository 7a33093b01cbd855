// The reduced tire in a run: the interface nodes' displacements relative to
// the rim turned by the condensed matrices into forces on the interface
// nodes and the rim, the condensed system matrix in the tire's iteration
// matrix, the reduced region's nodes computed once per accepted step, the
// step history of every node and the move of the regions when the wheel has
// turned by a section.
//
// Frames: global (0), the rim's (Ai0 maps global components into it), and
// frame r, the rim frame turned back about the wheel axis by the regions'
// rim angle (A1r maps frame r into the rim frame, Ar0 = A1r^T Ai0). A node's
// rotation in frame r is Ar0 B^T times its angle increments; T = (Ar0 B^T)^-1.

#include <algorithm>
#include <cmath>

#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/ReducedTireSteps.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::modules::ancf {

namespace {

constexpr double TwoPi = 6.283185307179586;

// Gives null for a null tire or one without an owner, so callers test the returned pointer once.
sim::TSimSubsystem* TireSubsystem(const TANCFTire* T) { return T && T->Owner ? T->Owner->Subsystem : nullptr; }

TVector3 Col(const TMatrix3& M, int k) { return TVector3(M._[1][k], M._[2][k], M._[3][k]); }

// A 6x6 block of a row-major m x m matrix.
TMatrix6x6 BlockOf(const std::vector<double>& X, int m, int s, int l) {
  // Storage is zero-based and flat, while the block matrices count from 1 in 3x3 parts. For m =
  // 12, s = 1, l = 0, the entry a = 2, c = 4 is read from X[8 * 12 + 4] = X[100] and goes to row
  // 3, column 2 of block (1, 2).
  TMatrix6x6 b;
  for (int a = 0; a < 6; ++a)
    for (int c = 0; c < 6; ++c)
      b.Block(a / 3 + 1, c / 3 + 1)._[a % 3 + 1][c % 3 + 1] = X[size_t(6 * s + a) * size_t(m) + size_t(6 * l + c)];
  return b;
}

TMatrix6x6 M6(const std::array<double, 36>& a) {
  TMatrix6x6 m;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m.Block(i / 3 + 1, j / 3 + 1)._[i % 3 + 1][j % 3 + 1] = a[size_t(6 * i + j)];
  return m;
}

TMatrix3 M3(const std::array<double, 9>& a) {
  TMatrix3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m._[i + 1][j + 1] = a[size_t(3 * i + j)];
  return m;
}

TVector6 V6(const std::array<double, 6>& a) {
  return TVector6(TVector3(a[0], a[1], a[2]), TVector3(a[3], a[4], a[5]));
}

TMatrix6x6 Zero6() {
  TMatrix6x6 m;
  m._0();
  return m;
}

void Add(TVector6& q, const TVector6& a, double f = 1) {
  q.t += a.t * f;
  q.r += a.r * f;
}

}  // namespace

// Decides in which components the rotational equations are written. When true, moments stay in
// global axes; otherwise they are multiplied by the body's B into its angle coordinates. The force
// and matrix methods both ask here, so that the two sides of the equations match.
bool TTireModelReducer::ElementParallelMode() { return sim::IntegrationMethod == 9; }

// ------------------------------------------------------------ reference state

void TTireModelReducer::TakeReferenceState(int AIndex) {
  // A negative AIndex records the base state; any other index records the state at that entry of
  // WheelAngVelSet as a change from the base. The base must therefore be taken first, and taking
  // it again clears the velocity data that were measured against the old one.
  if (!Tire) return;
  const int ns = NS(), na = NAlpha();
  if (ns < 2 || na < 1) return;
  RefreshFrame();
  const TMatrix3 ai0 = Tire->GetAi0Body();
  const TVector3 ri0 = Tire->GetRi0Body();
  // The sense of the sections about the wheel axis: section k's nodes are
  // section 0's turned by SectionTurn k b.
  const double b = TwoPi / na;
  if (na > 1 && size_t(ns + 2) < Tire->Nodes.size()) {
    // A section takes ns + 1 places in the node list, so entries 1 and ns + 2 are the same place j
    // = 1 in sections 0 and 1. Whichever sense of turning by b brings the first closer to the
    // second sets the sign, and a tie gives 1.
    const TVector3 p0 = Tire->Nodes[1].LocalPosition, p1 = Tire->Nodes[size_t(ns + 2)].LocalPosition;
    const TMatrix3 R = TMatrix3::rot(2, b);
    SectionTurn = (R.T_mul(p0) - p1).abs() <= (R * p0 - p1).abs() ? 1 : -1;
  }
  // The reduced region's middle section stands for every section: it is
  // farthest from the full region's road contact.
  const int k = Regions.rSectionIndex.empty() ? 0 : Regions.rSectionIndex[Regions.rSectionIndex.size() / 2];
  // Ak turns section k back onto section 0. Offsets are multiplied by it once, orientations from
  // both sides, and ReferenceOffset and ReferenceOrientation apply the inverse for whichever
  // section they are asked about.
  const TMatrix3 Ak = TMatrix3::rot(2, SectionTurn * k * b);
  std::vector<TVector3> ro(size_t(ns - 1)), pi(size_t(ns - 1));
  std::vector<TMatrix3> a1(size_t(ns - 1));
  for (int j = 0; j < ns - 1; ++j) {
    // Only places j = 1 to ns - 1 are recorded, stored from index 0. The end places 0 and ns have
    // no reference entry, which is why the reference getters return a zero offset or the unit
    // matrix for them.
    const TANCFNode& nd = Tire->Nodes[size_t(k * (ns + 1) + j + 1)];
    ro[size_t(j)] = Ak * (ai0 * (nd.Position - ri0));
    a1[size_t(j)] = Ak.mul(ai0.mul(nd.Orientation)).mul_T(Ak);
    // The orientation is also kept as angles of type 1, because a spin correction can be added to
    // angles and turned back into a proper rotation, which adding to matrix entries would not
    // give. ComputeRimFrame rebuilds it with the same type.
    pi[size_t(j)] = a1[size_t(j)].GetAnglesVector(1);
  }
  // The inner nodes' forces (frame r) projected onto the interface nodes
  // and the rim.
  const int nr = int(Regions.rNodes.size()), ni = int(Regions.inNodes.size());
  std::vector<TMatrix6x6> H(size_t(nr) * size_t(ni));
  for (int r = 0; r < nr; ++r)
    for (int sI = 0; sI < ni; ++sI) H[size_t(r) * ni + size_t(sI)] = HBlockR(r, sI);
  std::vector<TVector6> inner(size_t(ni), TVector6(0.0));
  TVector6 innerO(0.0);
  {
    // Maps a node's index to its row in H; -1 marks nodes outside the reduced region, which the
    // element loop then skips.
    std::vector<int> place(Tire->Nodes.size(), -1);
    for (int r = 0; r < nr; ++r) place[size_t(Regions.rNodes[size_t(r)])] = r;
    std::vector<TMatrix6x6> C(static_cast<size_t>(ni));
    for (int sI = 0; sI < ni; ++sI) C[size_t(sI)].Is_C(NodeOffset(Regions.inNodes[size_t(sI)]));
    std::vector<char> isIn(Tire->Nodes.size(), 0);
    for (int n : Regions.inNodes) isIn[size_t(n)] = 1;
    for (int e : rElements) {
      const TCustomANCFElement& el = *Tire->Elements[size_t(e)];
      for (size_t a = 0; a < el.ENodes.size() && a < el.QNodes.size(); ++a) {
        const TANCFNode* nd = el.ENodes[a];
        // Interface nodes are left out here because only the inner nodes' forces are projected. A
        // node shared by several elements is met once per element, and each time only that
        // element's share of the force is added.
        if (!nd || nd->RigidBody || isIn[size_t(nd->Index)]) continue;
        const int r = place[size_t(nd->Index)];
        if (r < 0) continue;
        // The force is just turned into frame r. The rotational part is a generalized force on the
        // angle increments, so it takes the transpose of T to become a moment in frame r.
        const TVector6 f(Ar0 * el.QNodes[a].t, NodeT(nd->Index).T_mul(el.QNodes[a].r));
        TMatrix6x6 B;
        B.Is_C(NodeOffset(nd->Index));
        for (int sI = 0; sI < ni; ++sI) {
          const TMatrix6x6& h = H[size_t(r) * ni + size_t(sI)];
          Add(inner[size_t(sI)], h.T().mul_v(f));
          // B starts as the node's rigid transport matrix and loses what already passes through
          // the interface nodes. What is left is the node's motion when the rim moves and the
          // interface nodes are held, and its transpose gives the rim's share of the force.
          B.is_self_sub(h.mul(C[size_t(sI)]));
        }
        Add(innerO, B.T().mul_v(f));
      }
    }
  }
  // F0 holds the negative of the forces.
  const auto addInner = [&](std::vector<std::array<double, 6>>& In, std::array<double, 6>& O, double f) {
    for (int sI = 0; sI < ni && sI < int(In.size()); ++sI)
      for (int i = 0; i < 6; ++i) In[size_t(sI)][size_t(i)] -= f * inner[size_t(sI)][i + 1];
    for (int i = 0; i < 6; ++i) O[size_t(i)] -= f * innerO[i + 1];
  };
  if (AIndex < 0) {
    TVector3 pt(0.0), pr(0.0);
    for (int e : rElements) {
      const TCustomANCFElement& el = *Tire->Elements[size_t(e)];
      // Pressure loads of the reduced elements are summed with their moments taken about the rim
      // origin, then turned into frame r. ComputeRimForces later subtracts this sum from the rim's
      // force.
      pt += el.PressureForce.t;
      pr += el.PressureForce.r + (el.Rf - ri0).x(el.PressureForce.t);
    }
    pt = Ar0 * pt;
    pr = Ar0 * pr;
    for (int i = 0; i < 3; ++i) {
      RimPressure_o[size_t(i)] = pt._[i + 1];
      RimPressure_o[size_t(3 + i)] = pr._[i + 1];
    }
    // The stored preload is changed in place, so the base state may be taken only once for a given
    // F0; a second call would subtract the inner part again.
    addInner(F0_in, F0_o, 1);
  }
  if (AIndex < 0) {
    Roi_0Sec0 = ro;
    A1i_0Sec0 = a1;
    Pi1i_0Sec0 = pi;
    HMatr = H;
    dRoi_0Sec0.clear();
    dPi1i_0Sec0.clear();
    return;
  }
  const size_t nv = WheelAngVelSet.size();
  if (AIndex >= int(nv)) return;
  dRoi_0Sec0.resize(nv);
  dPi1i_0Sec0.resize(nv);
  const double w = WheelAngVelSet[size_t(AIndex)];
  // The velocity's preload: raw at omega 0, a sensitivity otherwise. The
  // sensitivity (raw - F0) / omega^2 was taken against the base preload,
  // which holds the base's inner part already: only this velocity's inner
  // part is added here (adding the base's again counted the inner nodes'
  // weight once more per omega^2, a rim load of about 0.34 omega^2 N on the
  // sample tire).
  if (size_t(AIndex) < dF0_in.size() && size_t(AIndex) < dF0_o.size())
    addInner(dF0_in[size_t(AIndex)], dF0_o[size_t(AIndex)], w == 0 ? 1.0 : 1 / (w * w));
  if (w != 0 && Roi_0Sec0.size() == ro.size())
    for (size_t j = 0; j < ro.size(); ++j) {
      // The change from the base is divided by the spin squared so that it can be scaled to
      // another speed. An offset of 0.300 at rest and 0.302 at a spin of 20 gives 0.002 / 400 =
      // 5e-6; at a spin of 10 ComputeRimFrame returns 0.300 + 5e-6 * 100 = 0.3005.
      ro[j] = (ro[j] - Roi_0Sec0[j]) * (1 / (w * w));
      pi[j] = (pi[j] - Pi1i_0Sec0[j]) * (1 / (w * w));
    }
  dRoi_0Sec0[size_t(AIndex)] = ro;
  dPi1i_0Sec0[size_t(AIndex)] = pi;
}

TMatrix3 TTireModelReducer::SectionRotation(int k) const {
  // With 60 sections, section 15 gives 15 * 2 pi / 60, a quarter turn, with the sign of
  // SectionTurn. The lower bound of 1 avoids dividing by zero when there are no sections.
  return TMatrix3::rot(2, SectionTurn * k * TwoPi / std::max(NAlpha(), 1));
}

TVector3 TTireModelReducer::ReferenceOffset(int n) const {
  // The node index splits into section and place: with ns = 20 a section has 21 places, so node 45
  // is section 2, place 3, and reads entry 2 of the stored offsets. The result is in the rim
  // frame.
  const int ns = NS(), k = n / (ns + 1), j = n % (ns + 1);
  if (j < 1 || j > ns - 1) return TVector3(0.0);
  // With velocity data in use, the offsets corrected for the current spin are taken.
  // ComputeRimFrame writes them, so it has to run before anything that asks for a reference at a
  // new spin.
  const std::vector<TVector3>& ro = OmegaIndex >= 0 && RomSec0.size() == size_t(ns - 1) ? RomSec0 : Roi_0Sec0;
  if (ro.size() < size_t(j)) return TVector3(0.0);
  return SectionRotation(k).T_mul(ro[size_t(j - 1)]);
}

TMatrix3 TTireModelReducer::ReferenceOrientation(int n) const {
  const int ns = NS(), k = n / (ns + 1), j = n % (ns + 1);
  if (j < 1 || j > ns - 1) return TMatrix3(1.0);
  const std::vector<TMatrix3>& a = OmegaIndex >= 0 && AomSec0.size() == size_t(ns - 1) ? AomSec0 : A1i_0Sec0;
  if (a.size() < size_t(j)) return TMatrix3(1.0);
  const TMatrix3 A = SectionRotation(k);
  // The stored orientation is expressed in section 0's axes on both sides, hence the rotation
  // before and after it.
  return A.T_mul(a[size_t(j - 1)]).mul(A);
}

// ------------------------------------------------------------ coordinates

void TTireModelReducer::NumberReducedCoordinates() {
  // Full-region nodes get consecutive zero-based offsets and the other deformable nodes -1. The
  // third full node has offset 12, so its coordinates are 13 to 18 in the one-based arrays. The
  // rim's six follow at NodeCoorCount + 1, and InFullCoorIndices holds one-based numbers, so it is
  // filled only after the offsets are set.
  if (Tire) {
    for (TANCFNode& n : Tire->Nodes)
      if (!n.RigidBody) n.CoordIndex = -1;
    for (size_t k = 0; k < Regions.fullNodes.size(); ++k)
      Tire->Nodes[size_t(Regions.fullNodes[k])].CoordIndex = int(6 * k);
  }
  NodeCoorCount = int(6 * Regions.fullNodes.size());
  InFullCoorIndices.assign(size_t(6 * Regions.inNodes.size()), 0);
  for (size_t i = 0; i < Regions.inNodes.size(); ++i)
    for (int c = 1; c <= 6; ++c) InFullCoorIndices[6 * i + size_t(c - 1)] = NodeCoordIndex(Regions.inNodes[i]) + c;
}

void TTireModelReducer::SetDataForReducedSimulation() {
  if (!Tire) return;
  // Keeps each node's offset in the numbering of the whole model, which the step history is
  // indexed by. It has to run before NumberReducedCoordinates overwrites CoordIndex, or the
  // reduced nodes would have no place in the history.
  GlobalNodeCoordIndices.assign(Tire->Nodes.size(), -1);
  for (size_t n = 0; n < Tire->Nodes.size(); ++n)
    GlobalNodeCoordIndices[n] = Tire->Nodes[n].RigidBody ? -1 : Tire->Nodes[n].CoordIndex;
  FullCoordCount = Tire->GetFullVarCount();
}

void TTireModelReducer::UseBaseMatrices() { BaseMatricesInUse = true; }

void TTireModelReducer::SetRunArrays() {
  // In other modes the arrays become empty, and the loops that run over them then do nothing. The
  // values are zeroed too, so the kinematics must be computed again before forces are.
  const size_t ni = TireModelMode() == tmmReducedSimulation ? Regions.inNodes.size() : 0;
  for (auto* a : {&W0_in, &dh_in, &vh_in, &QinNode, &StoredQinNode}) a->assign(ni, TVector6(0.0));
}

// ------------------------------------------------------------ run start, end

namespace {

// The tire's state arrays and rim kinematics from the subsystem's current
// coordinates and velocities (the accelerations as they stand).
void LoadCurrentCoordinates(TANCFTire& T) {
  sim::TSimSubsystem* ss = TireSubsystem(&T);
  if (ss && ss->xss[1] && ss->xss[2]) {
    // The subsystem's arrays count from 1 and the tire's from 0, hence the shift by one. The
    // smaller of the two lengths bounds the copy.
    const int n = std::min(ss->VarCount(), int(T.bX.size()));
    for (int i = 1; i <= n; ++i) {
      T.bX[size_t(i - 1)] = ss->xss[1][i];
      T.bV[size_t(i - 1)] = ss->xss[2][i];
    }
  }
  // The rim is updated after the copy because its kinematics come from the coordinates just
  // loaded; the frames and relative displacements of the interface nodes are then taken from it.
  T.RimFromCoordinates();
  T.RimBody->ComputeKinematics(false);
}

// The same and every node's kinematics.
void LoadCurrentState(TANCFTire& T) {
  LoadCurrentCoordinates(T);
  for (TANCFNode& nd : T.Nodes) nd.ComputeKinematics();
}

}  // namespace

void TTireModelReducer::SimulationStart(bool Start) {
  History.StepIncreased = false;
  OmegaIndex = -1;
  CorrectKMatr = CorrectHMatr = true;
  // No real time equals this value, so the comparison in DoStartPark cannot mistake a new run's
  // first step for one already finished.
  LastStepEndTime = -1e300;
  // The run's thread manager deals anew after the run's set-up.
  ItemsOnThreads = InNodeForcesStaged = InNodeRowsStaged = false;
  StageMassMatrix = numerics::MatrRPtr();
  if (!Tire) return;
  if (!Start) {
    InitialChanged();
    SystemMatrixIn_In.clear();
    SystemMatrixO_In.clear();
    History.Free();
    RomSec0.clear();
    AomSec0.clear();
    return;
  }
  MoveStatistics = {};
  fMovedAtLastStepEnd = false;
  // The rejection counter is running, so its present value is kept as the base, and
  // SingleStepEndFinish uses differences from it.
  fRejectedAtLastStepEnd = sim::RejectedStepCount;
  // The coordinates belong to the regions of the rim angle they hold.
  InvalidateRegions();
  InitialChanged();
  const size_t ni = Regions.inNodes.size();
  SystemMatrixIn_In.assign(ni * ni, Zero6());
  SystemMatrixO_In.assign(ni, Zero6());
  SystemMatrixO_O = Zero6();
  // Velocity data are used only when every quantity has them.
  const size_t nv = WheelAngVelSet.size();
  if (nv > 0 && dKin_in.size() == nv && dKo_in.size() == nv && dKo_o.size() == nv && dF0_in.size() == nv &&
      dF0_o.size() == nv && dRoi_0Sec0.size() == nv && dPi1i_0Sec0.size() == nv &&
      dKin_in[nv - 1].size() == Kin_in.size() && dRoi_0Sec0[nv - 1].size() == Roi_0Sec0.size()) {
    // The last velocity of the set supplies the sensitivities for the run. Later methods index
    // dF0_o and dKo_o by OmegaIndex without a check of their own, so it may become non-negative
    // only after all the sizes above agree.
    OmegaIndex = int(nv) - 1;
    // Sized here because ComputeRimFrame writes the entries by index.
    RomSec0.assign(size_t(std::max(NS() - 1, 0)), TVector3(0.0));
    AomSec0.assign(size_t(std::max(NS() - 1, 0)), TMatrix3(1.0));
  }
  SetRunArrays();
  // Every level starts from the initial state, so that a node entering the
  // full region in the first steps brings a history of its own.
  History.Allocate(FullCoordCount);
  LoadCurrentState(*Tire);
  // The rim frame comes first, since the interface displacements use its spin and references, and
  // the reduced nodes are then computed from those displacements. Together with the copied full
  // nodes this fills level 0 completely before it is copied to the other levels.
  ComputeRimFrame();
  ComputeInNodesKinematics();
  for (size_t i = 0; i < Regions.ReducedNodes.size(); ++i) SingleStepEndComputeReducedKinematics(int(i));
  CopyFullNodesToLevel0();
  for (int l = 1; l < 4; ++l) {
    History.X[size_t(l)] = History.X[0];
    History.V[size_t(l)] = History.V[0];
  }
}

// ------------------------------------------------------------ forces

void TTireModelReducer::ComputeRimFrame() {
  if (!Tire) return;
  // Must run after the rim's state changes and before the interface kinematics, the forces and the
  // matrix assembly, which read the frame matrices, Omega2, W0_o and BRim from here.
  RefreshFrame();
  Omr = Ar0 * Tire->GetOmi0Body();
  Omega2 = 0;
  const int ns = NS();
  if (OmegaIndex >= 0) {
    // The spin about the wheel axis (axis 2 of frame r and of the rim).
    const double s = Omr._[2];
    // Only the square is used, so both senses of rolling give the same correction: spins of 20 and
    // -20 both give 400. Without velocity data Omega2 stays 0 and every correction scaled by it
    // vanishes.
    Omega2 = s * s;
    const auto& dr = dRoi_0Sec0[size_t(OmegaIndex)];
    const auto& dp = dPi1i_0Sec0[size_t(OmegaIndex)];
    for (int j = 0; j < ns - 1 && size_t(j) < Roi_0Sec0.size() && size_t(j) < dr.size(); ++j) {
      RomSec0[size_t(j)] = Roi_0Sec0[size_t(j)] + dr[size_t(j)] * Omega2;
      AomSec0[size_t(j)].is_rot3(1, Pi1i_0Sec0[size_t(j)] + dp[size_t(j)] * Omega2);
    }
  }
  W0_o = TVector6(Ar0 * Tire->GetAcc0Body(), Ar0 * Tire->GetEps0Body());
  // Takes a moment from frame r to the rim's angle coordinates; the transpose takes the rim's
  // angle increments back to frame r.
  BRim = Tire->RimBody->rB_T.mul(A0r);
}

void TTireModelReducer::ComputeInNodeKinematics(int Index) {
  if (!Tire || Index < 0 || size_t(Index) >= dh_in.size()) return;
  const int n = Regions.inNodes[size_t(Index)];
  const TANCFNode& nd = Tire->Nodes[size_t(n)];
  const TMatrix3 ai0 = Tire->GetAi0Body();
  // The reference offset is kept in the rim frame, so it is turned into frame r before it is
  // subtracted from the node's position there.
  const TVector3 rho0 = A1r.T_mul(ReferenceOffset(n));
  const TVector3 d = nd.Position - rRimBody;
  // The node's turn from its reference orientation, as a rotation vector in
  // the rim frame (Ai0 An A0^T), then in frame r.
  TVector3 v;
  ai0.mul(nd.Orientation).mul_T(ReferenceOrientation(n)).SmallAngles(v);
  dh_in[size_t(Index)] = TVector6(Ar0 * d - rho0, A1r.T_mul(v));
  const TVector3 om = Tire->GetOmi0Body();
  // The velocity of a point carried rigidly by the rim is taken off. A tire that only moves with
  // its rim therefore has zero vh_in and gets no damping force.
  vh_in[size_t(Index)] =
      TVector6(Ar0 * (nd.Velocity - (Tire->GetVi0Body() + om.x(d))), Ar0 * (nd.AngularVelocity - om));
  TVector6 w(Ar0 * nd.Acceleration, Ar0 * nd.AngularAcceleration);
  // A point turning steadily about axis 2 has the acceleration -Omega2 * (x1, 0, x3). Adding the
  // opposite removes it from the inertia term; with velocity data in use, the load of the steady
  // spin enters through the dF0 terms instead.
  if (Omega2 != 0) w.t += TVector3(rho0._[1], 0, rho0._[3]) * Omega2;
  W0_in[size_t(Index)] = w;
}

void TTireModelReducer::ComputeInNodesKinematics() {
  for (int i = 0; i < int(dh_in.size()); ++i) ComputeInNodeKinematics(i);
}

void TTireModelReducer::ComputeInNodeForces(int Index) {
  const int ni = int(dh_in.size()), m = 6 * ni, k = Index;
  // Writes only QinNode[Index] but reads the displacements, velocities and accelerations of all
  // interface nodes. The nodes may be taken in any order once ComputeInNodesKinematics has
  // finished for all of them.
  if (!Tire || k < 0 || k >= ni || Kin_in.size() != size_t(m) * size_t(m)) return;
  const int om = OmegaIndex;
  const bool kCorr = om >= 0 && CorrectKMatr && dKin_in[size_t(om)].size() == Kin_in.size();
  const double bd = Tire->BDiss();
  TVector6 Q(0.0);
  if (k < int(F0_in.size())) Add(Q, V6(F0_in[size_t(k)]), -1);
  if (om >= 0 && size_t(k) < dF0_in[size_t(om)].size()) Add(Q, V6(dF0_in[size_t(om)][size_t(k)]), -Omega2);
  if (Min_in.size() == Kin_in.size())
    for (int l = 0; l < ni; ++l) Add(Q, BlockOf(Min_in, m, k, l).mul_v(W0_in[size_t(l)]));
  // Mo_in holds the rim's rows against the interface nodes' columns, so the node's own equation
  // takes the transpose.
  if (size_t(k) < Mo_in.size()) Add(Q, M6(Mo_in[size_t(k)]).T().mul_v(W0_o));
  for (int l = 0; l < ni; ++l) {
    const TMatrix6x6 K = BlockOf(Kin_in, m, k, l);
    Add(Q, K.mul_v(dh_in[size_t(l)]));
    // Damping is proportional to stiffness: the same block multiplies the relative velocity,
    // scaled by bd. ComputeSystemMatrices relies on this when it folds both into one weight.
    if (bd > 0) Add(Q, K.mul_v(vh_in[size_t(l)]), bd);
    if (kCorr) {
      const TMatrix6x6 dK = BlockOf(dKin_in[size_t(om)], m, k, l);
      Add(Q, dK.mul_v(dh_in[size_t(l)]), Omega2);
      Add(Q, dK.mul_v(vh_in[size_t(l)]), bd * Omega2);
    }
  }
  if (size_t(k) < Gr_in.size()) {
    Q.t += M3(Gr_in[size_t(k)]) * eGravity;
    Q.r += M3(Gp_in[size_t(k)]) * eGravity;
  }
  // All terms above are summed in frame r, and a new one must be too. Only here is the sum turned
  // to global axes, and the moment then to the node's angle coordinates unless ElementParallelMode
  // holds.
  Q.t = A0r * Q.t;
  Q.r = A0r * Q.r;
  if (!ElementParallelMode()) Q.r = Tire->Nodes[size_t(Regions.inNodes[size_t(k)])].B * Q.r;
  QinNode[size_t(k)] = Q;
}

void TTireModelReducer::ComputeRimForces() {
  if (!Tire) return;
  const int ni = int(dh_in.size()), om = OmegaIndex;
  const double bd = Tire->BDiss();
  const bool kCorr = om >= 0 && CorrectKMatr && dKo_in[size_t(om)].size() == size_t(ni);
  // Sums the rim's rows in the way of ComputeInNodeForces. No term with Ko_o is needed:
  // displacements are measured from the rim, so the rim has none of its own. Ko_o does enter the
  // system matrix.
  TVector6 Q = V6(F0_o);
  Q.Negativize();
  if (om >= 0) Add(Q, V6(dF0_o[size_t(om)]), -Omega2);
  for (int l = 0; l < ni && size_t(l) < Mo_in.size() && size_t(l) < Ko_in.size(); ++l) {
    Add(Q, M6(Mo_in[size_t(l)]).mul_v(W0_in[size_t(l)]));
    TMatrix6x6 K = M6(Ko_in[size_t(l)]);
    if (kCorr) K.is_self_add(M6(dKo_in[size_t(om)][size_t(l)]).mul_r(Omega2));
    Add(Q, K.mul_v(dh_in[size_t(l)]));
    if (bd > 0) Add(Q, K.mul_v(vh_in[size_t(l)]), bd);
  }
  Add(Q, M6(Mo_o).mul_v(W0_o));
  // The gas's reaction to the pressure on the reduced region, as the rim
  // takes it for the shell's elements in force.
  if (Tire->SimANCFParameters() && Tire->SimANCFParameters()->Pressure() != 0 &&
      (Tire->PressureModelType() == pmtFloatingFrame || Tire->PressureModelType() == pmtBase))
    Add(Q, V6(RimPressure_o), -1);
  Q.t += M3(Gr_o) * eGravity;
  Q.r += M3(Gp_o) * eGravity;
  Q.t = A0r * Q.t;
  Q.r = A0r * Q.r;
  if (!ElementParallelMode()) Q.r = Tire->RimBody->rB_T * Q.r;
  QRim = Q;
}

void TTireModelReducer::ComputeReducedForces() {
  // All interface kinematics are finished before the first force, because each force sums over
  // every interface node. ComputeRimFrame is not called here, so its values must already be
  // current.
  ComputeInNodesKinematics();
  for (int i = 0; i < int(QinNode.size()); ++i) ComputeInNodeForces(i);
  ComputeRimForces();
}

void TTireModelReducer::AddGeneralizedForces(numerics::VectRPtr BVect) const {
  if (!BVect) return;
  for (size_t k = 0; k < QinNode.size() && k < Regions.inNodes.size(); ++k) {
    // The offset is zero-based and BVect one-based: a node with offset 12 adds to entries 13 to
    // 18. The rim's entries come after those of all the nodes. Values are added, so what BVect
    // holds already stays.
    const int c = NodeCoordIndex(Regions.inNodes[k]);
    if (c < 0) continue;
    for (int i = 1; i <= 6; ++i) BVect[c + i] += QinNode[k][i];
  }
  for (int i = 1; i <= 6; ++i) BVect[NodeCoorCount + i] += QRim[i];
}

void TTireModelReducer::StoreInNodeForces() {
  StoredQinNode = QinNode;
  StoredQRim = QRim;
}

void TTireModelReducer::RestoreInNodeForces() {
  // Node forces are taken back only if their number still matches; otherwise the current ones
  // stay. The rim's force is restored in either case.
  if (StoredQinNode.size() == QinNode.size()) QinNode = StoredQinNode;
  QRim = StoredQRim;
}

// ------------------------------------------------------------ matrices

void TTireModelReducer::ComputeSystemMatrices(bool WithStiffness) {
  const int ni = int(Regions.inNodes.size()), m = 6 * ni, om = OmegaIndex;
  if (!Tire || Kin_in.size() != size_t(m) * size_t(m) || Min_in.size() != Kin_in.size()) return;
  SystemMatrixIn_In.resize(size_t(ni) * size_t(ni));
  SystemMatrixO_In.resize(size_t(ni));
  // The damping follows the stiffness as in the forces.
  const double c = !WithStiffness           ? 0.0
                   : StiffnessWeight >= 0 ? StiffnessWeight
                                          : Tire->GAlpha2() + std::max(Tire->BDiss(), 0.0) * Tire->GAlpha();
  const bool dk = om >= 0 && dKin_in[size_t(om)].size() == Kin_in.size();
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j <= i; ++j) {
      // Only blocks on or below the diagonal are read; the others are filled by transposing, which
      // takes the condensed matrices to be symmetric.
      TMatrix6x6 s = BlockOf(Min_in, m, i, j);
      if (c != 0) {
        s.is_self_add(BlockOf(Kin_in, m, i, j).mul_r(c));
        if (dk) s.is_self_add(BlockOf(dKin_in[size_t(om)], m, i, j).mul_r(c * Omega2));
      }
      SystemMatrixIn_In[size_t(i) * ni + size_t(j)] = s;
      SystemMatrixIn_In[size_t(j) * ni + size_t(i)] = s.T();
    }
  for (int i = 0; i < ni; ++i) {
    TMatrix6x6 s = M6(Mo_in[size_t(i)]);
    if (c != 0) {
      s.is_self_add(M6(Ko_in[size_t(i)]).mul_r(c));
      if (om >= 0 && size_t(i) < dKo_in[size_t(om)].size())
        s.is_self_add(M6(dKo_in[size_t(om)][size_t(i)]).mul_r(c * Omega2));
    }
    SystemMatrixO_In[size_t(i)] = s;
  }
  SystemMatrixO_O = M6(Mo_o);
  if (c != 0) {
    SystemMatrixO_O.is_self_add(M6(Ko_o).mul_r(c));
    if (om >= 0) SystemMatrixO_O.is_self_add(M6(dKo_o[size_t(om)]).mul_r(c * Omega2));
  }
}

void TTireModelReducer::AddInNodeMassRow(numerics::MatrRPtr MM, int Index) const {
  const int ni = int(Regions.inNodes.size()), k = Index;
  if (!Tire || !MM || k < 0 || k >= ni || SystemMatrixIn_In.size() != size_t(ni) * size_t(ni)) return;
  const bool par = ElementParallelMode();
  const TANCFNode& nk = Tire->Nodes[size_t(Regions.inNodes[size_t(k)])];
  const int ck = nk.CoordIndex;
  if (ck < 0) return;
  // The left factor matches how ComputeInNodeForces turns a moment, and the right factor turns the
  // other node's angle increments into a rotation in frame r. Changing one without the force side
  // would make matrix and forces disagree.
  const TMatrix3 left = par ? A0r : nk.B.mul(A0r);
  for (int l = 0; l < ni; ++l) {
    const TANCFNode& nl = Tire->Nodes[size_t(Regions.inNodes[size_t(l)])];
    const int cl = nl.CoordIndex;
    // Only the lower triangle is filled. For nodes at offsets 12 and 30 the coupling is written in
    // the pass of the node at 30, and the pass of the node at 12 skips it. Nodes without
    // coordinates are skipped as well.
    if (cl < 0 || cl > ck) continue;
    const TMatrix3 right = par ? Ar0 : Ar0.mul_T(nl.B);
    // The node's own block keeps to the lower triangle.
    SystemMatrixIn_In[size_t(k) * ni + size_t(l)].Transform(Ar0, right, left).AddToMatrix(MM, ck, cl, cl == ck);
  }
  const TMatrix3 right = par ? Ar0 : Ar0.mul_T(nk.B);
  // The rim's offset lies behind those of all nodes, so its coupling always falls in the lower
  // triangle and each node can write its part in its own pass.
  SystemMatrixO_In[size_t(k)].Transform(Ar0, right, par ? A0r : BRim).AddToMatrix(MM, NodeCoorCount, ck, false);
}

void TTireModelReducer::AddRimMassBlock(numerics::MatrRPtr MM) const {
  if (!Tire || !MM || SystemMatrixIn_In.empty()) return;
  const bool par = ElementParallelMode();
  SystemMatrixO_O.Transform(Ar0, par ? Ar0 : BRim.T(), par ? A0r : BRim).AddToMatrix(MM, NodeCoorCount, NodeCoorCount,
                                                                                     true);
}

void TTireModelReducer::AddMassMatrix(numerics::MatrRPtr MM) const {
  // Adds the blocks as they were last computed, so PrepareSystemMatrices has to run first, as
  // FinishThreadMassMatrix does.
  for (int k = 0; k < int(Regions.inNodes.size()); ++k) AddInNodeMassRow(MM, k);
  AddRimMassBlock(MM);
}

void TTireModelReducer::PrepareSystemMatrices() {
  // Stiffness enters the matrix only for linearization mode 0 and not while the simulation is
  // starting; in the other cases the matrix holds mass alone.
  ComputeSystemMatrices(sim::LinearizationMode == 0 && !sim::SimulationStarting);
}

// ------------------------------------------------------------ finishing hooks

void TTireModelReducer::FinishThreadForces() {
  // When the interface forces were already computed in stages, only the rim's remain. The flag is
  // cleared on use, so a later call without staging computes everything again.
  if (InNodeForcesStaged) {
    InNodeForcesStaged = false;
    ComputeRimForces();
  } else {
    ComputeReducedForces();
  }
}

void TTireModelReducer::FinishThreadMassMatrix(numerics::MatrRPtr MM) {
  // Same rule as for the forces: staged rows leave only the rim's own block, and otherwise the
  // matrices are prepared and added whole.
  if (InNodeRowsStaged) {
    InNodeRowsStaged = false;
    AddRimMassBlock(MM);
  } else {
    PrepareSystemMatrices();
    AddMassMatrix(MM);
  }
}

// Optional replacement for the serial step end. RunStepEnd tries it only when items are on
// threads, and a result of false makes it fall back to SingleStepEnd.
std::function<bool(TTireModelReducer&)> ReducedTireThreadStepEnd;

// ------------------------------------------------------------ reduced nodes

TVector6 TTireModelReducer::ReducedNodeMotion(int Index, const std::vector<TVector6>& In) const {
  const int ni = int(In.size());
  // HMatr is stored row by row, one row per reduced-region node: with 40 interface nodes, node 2
  // uses blocks 80 to 119. The map is linear, so the callers pass either displacements or
  // velocities.
  const size_t row = size_t(Index) * size_t(ni);
  TVector6 u(0.0);
  for (int s = 0; s < ni; ++s) Add(u, HMatr[row + size_t(s)].mul_v(In[size_t(s)]));
  // The spin's correction of the static modes.
  const std::vector<TMatrix6x6>* dh =
      OmegaIndex >= 0 && CorrectHMatr && size_t(OmegaIndex) < dHMatr.size() ? &dHMatr[size_t(OmegaIndex)] : nullptr;
  if (dh && dh->size() == HMatr.size() && Omega2 != 0)
    for (int s = 0; s < ni; ++s) Add(u, (*dh)[row + size_t(s)].mul_v(In[size_t(s)]), Omega2);
  return u;
}

void TTireModelReducer::ComputeReducedNodePosition(int Index, double* X) {
  const int ni = int(dh_in.size()), nr = int(Regions.rNodes.size());
  if (!Tire || Index < 0 || Index >= nr || HMatr.size() != size_t(nr) * size_t(ni)) return;
  const int n = Regions.rNodes[size_t(Index)];
  TANCFNode& nd = Tire->Nodes[size_t(n)];
  const TVector6 u = ReducedNodeMotion(Index, dh_in);
  const TMatrix3 ai0 = Tire->GetAi0Body(), a0 = ReferenceOrientation(n);
  // The rim's position, the elastic displacement turned from frame r and the reference offset
  // turned from the rim frame add up in global axes.
  nd.Position = rRimBody + A0r * u.t + ai0.T_mul(ReferenceOffset(n));
  TMatrix3 R;
  // The elastic rotation goes from frame r to the rim frame and then into the axes of the
  // reference orientation, because R is applied on the right of a0.
  R.is_rot3(1, a0.T_mul(A1r * u.r));
  nd.Orientation = ai0.T_mul(a0.mul(R));
  nd.RotatedLocalPosition = nd.Orientation * nd.LocalPosition;
  // Without X only the node itself is updated. With it, X[3] to X[5] are read as well as written:
  // a last angle of 3.10 and a new one of -3.13 store -3.13 + 6.283 = 3.153, so the history has no
  // jump of a turn.
  if (!X) return;
  const TVector3 a = nd.Orientation.GetAnglesVector(nd.AnglesType);
  for (int i = 0; i < 3; ++i) {
    X[i] = nd.Position._[i + 1];
    // Whole turns keep the angles near their last values.
    X[3 + i] = numerics::AngleNearReference(a._[i + 1], X[3 + i]);
  }
}

void TTireModelReducer::ComputeReducedNodeVelocity(int Index, double* V) {
  const int ni = int(vh_in.size()), nr = int(Regions.rNodes.size());
  if (!Tire || Index < 0 || Index >= nr || HMatr.size() != size_t(nr) * size_t(ni)) return;
  TANCFNode& nd = Tire->Nodes[size_t(Regions.rNodes[size_t(Index)])];
  const TVector6 u = ReducedNodeMotion(Index, vh_in);
  const TVector3 om = Tire->GetOmi0Body();
  // Uses the node's new position, so ComputeReducedNodePosition has to run first for the same
  // node.
  nd.Velocity = Tire->GetVi0Body() + om.x(nd.Position - Tire->GetRi0Body()) + A0r * u.t;
  // The node is given the rim's angular velocity; the rotational part of u is not used.
  nd.AngularVelocity = om;
  if (!V) return;
  // The angle rates of the node's orientation for its angular velocity.
  TANCFNode tmp;
  // A temporary node on local arrays does the conversion. Its kinematics are computed at the
  // present angles before the rates are asked for, and the real node's pointers stay untouched.
  tmp.SetAnglesType(nd.AnglesType);
  const TVector3 a = nd.Orientation.GetAnglesVector(nd.AnglesType);
  double x[6] = {0, 0, 0, a._[1], a._[2], a._[3]}, v[6] = {0, 0, 0, 0, 0, 0}, acc[6] = {0, 0, 0, 0, 0, 0};
  tmp.X = x;
  tmp.V = v;
  tmp.A = acc;
  tmp.ComputeKinematics();
  double r1 = 0, r2 = 0, r3 = 0;
  tmp.GetAngleRates(om, r1, r2, r3);
  for (int i = 0; i < 3; ++i) V[i] = nd.Velocity._[i + 1];
  V[3] = r1;
  V[4] = r2;
  V[5] = r3;
}

void TTireModelReducer::ComputeReducedNodePositions() {
  for (int r : Regions.ReducedNodeIndices) ComputeReducedNodePosition(r, nullptr);
}

// ------------------------------------------------------------ step end

void TTireModelReducer::SingleStepEnd() {
  if (!Tire || !History.Allocated()) return;
  // The order matters: the accepted coordinates give the rim frame, that gives the interface
  // motion, and that gives the reduced nodes. The history levels are exchanged before the new
  // values are written to level 0.
  SingleStepEndStart();
  for (TANCFNode& nd : Tire->Nodes) nd.ComputeKinematics();
  ComputeRimFrame();
  ComputeInNodesKinematics();
  SingleStepEndExchangeArrays();
  for (size_t i = 0; i < Regions.ReducedNodes.size(); ++i) SingleStepEndComputeReducedKinematics(int(i));
  SingleStepEndFinish();
}

void TTireModelReducer::SingleStepEndStart() {
  if (Tire) LoadCurrentCoordinates(*Tire);
}

void TTireModelReducer::RunStepEnd() {
  if (ReducedTireThreadStepEnd && ItemsOnThreads && ReducedTireThreadStepEnd(*this)) return;
  SingleStepEnd();
}

void TTireModelReducer::SingleStepEndExchangeArrays() { History.ExchangeArrays(); }

void TTireModelReducer::SingleStepEndComputeReducedKinematics(int Index) {
  if (Index < 0 || size_t(Index) >= Regions.ReducedNodes.size() || !History.Allocated()) return;
  // Index counts the entries of ReducedNodes, n is the node and i its row in HMatr. Each call
  // touches one node and that node's six history entries.
  const int n = Regions.ReducedNodes[size_t(Index)], i = Regions.ReducedNodeIndices[size_t(Index)];
  const int c = size_t(n) < GlobalNodeCoordIndices.size() ? GlobalNodeCoordIndices[size_t(n)] : -1;
  // A node without a place in the history still gets its position and velocity, but nothing is
  // recorded.
  if (c < 0 || c + 6 > int(History.X[0].size())) {
    ComputeReducedNodePosition(i, nullptr);
    ComputeReducedNodeVelocity(i, nullptr);
    return;
  }
  ComputeReducedNodePosition(i, History.X[0].data() + c);
  ComputeReducedNodeVelocity(i, History.V[0].data() + c);
}

void TTireModelReducer::CopyFullNodesToLevel0() {
  sim::TSimSubsystem* ss = TireSubsystem(Tire);
  if (!Tire || !History.Allocated()) return;
  for (int n : Regions.fullNodes) {
    const TANCFNode& nd = Tire->Nodes[size_t(n)];
    const int g = GlobalNodeCoordIndices[size_t(n)], c = nd.CoordIndex;
    if (g < 0 || c < 0 || g + 6 > int(History.X[0].size())) continue;
    for (int i = 0; i < 6; ++i) {
      // The subsystem's arrays are preferred, with their one-based index; the tire's own copy
      // serves when they are absent or too short.
      const bool fromSs = ss && ss->xss[1] && ss->xss[2] && c + 6 <= ss->VarCount();
      History.X[0][size_t(g + i)] = fromSs ? ss->xss[1][c + 1 + i] : Tire->bX[size_t(c + i)];
      History.V[0][size_t(g + i)] = fromSs ? ss->xss[2][c + 1 + i] : Tire->bV[size_t(c + i)];
    }
  }
}

void TTireModelReducer::SingleStepEndFinish() {
  if (!Tire || !History.Allocated()) return;
  // Level 0 has to be complete for all nodes before MoveRegions below, which takes from it the
  // coordinates of nodes that enter the full region.
  CopyFullNodesToLevel0();
  History.StepIncreased = false;
  const long long rejected = sim::RejectedStepCount - fRejectedAtLastStepEnd;
  // Rejections since the last step end are counted for the step just accepted, separately for
  // steps that followed a move. This shows whether moves cost step size.
  if (fMovedAtLastStepEnd) {
    ++MoveStatistics.StepsAfterMoves;
    MoveStatistics.RejectedAfterMoves += rejected;
  } else {
    ++MoveStatistics.OtherSteps;
    MoveStatistics.RejectedOther += rejected;
  }
  fMovedAtLastStepEnd = MoveRegions(Tire->AlphaR(), true);
  if (fMovedAtLastStepEnd) ++MoveStatistics.Moves;
  fRejectedAtLastStepEnd = sim::RejectedStepCount;
  const sim::TSimSubsystem* ss = TireSubsystem(Tire);
  LastStepEndTime = ss && ss->ssTreeInfo ? ss->ssTreeInfo->Time() : 0.0;
}

bool TTireModelReducer::MoveRegions(double Alpha, bool WithHistory) {
  // A change of up to 1e-5 counts as the same rim angle: the angle and frame are refreshed, but
  // the regions, numbering and history stay. The result tells the caller whether the angle changed
  // by more than that.
  if (std::fabs(CurrentAlphaR() - Alpha) <= 1e-5) {
    SetCurrentAlphaR(Alpha);
    RefreshFrame();
    return false;
  }
  if (!Tire || TireModelMode() != tmmReducedSimulation) {
    SetCurrentAlphaR(Alpha);
    return true;
  }
  // Level 0 of every node: the history's, or the state as it stands.
  const int nf = std::max(FullCoordCount, 0);
  std::vector<double> x0, v0;
  if (WithHistory && History.Allocated()) {
    x0 = History.X[0];
    v0 = History.V[0];
  } else {
    x0.assign(size_t(nf), 0.0);
    v0.assign(size_t(nf), 0.0);
    LoadCurrentState(*Tire);
    if (dh_in.size() != Regions.inNodes.size()) SetRunArrays();
    ComputeRimFrame();
    ComputeInNodesKinematics();
    for (size_t k = 0; k < Regions.ReducedNodes.size(); ++k) {
      const int g = GlobalNodeCoordIndices[size_t(Regions.ReducedNodes[k])];
      const int i = Regions.ReducedNodeIndices[k];
      if (g < 0 || g + 6 > nf) continue;
      ComputeReducedNodePosition(i, x0.data() + g);
      ComputeReducedNodeVelocity(i, v0.data() + g);
    }
    for (int n : Regions.fullNodes) {
      const int g = GlobalNodeCoordIndices[size_t(n)], c = Tire->Nodes[size_t(n)].CoordIndex;
      if (g < 0 || c < 0 || g + 6 > nf || size_t(c + 6) > Tire->bX.size()) continue;
      for (int i = 0; i < 6; ++i) {
        x0[size_t(g + i)] = Tire->bX[size_t(c + i)];
        v0[size_t(g + i)] = Tire->bV[size_t(c + i)];
      }
    }
  }
  // Where each node's coordinates were before the move.
  std::vector<int> before(Tire->Nodes.size(), -1);
  // Read before SetCurrentAlphaR, after which CoordIndex holds the new numbering. A value of -1
  // marks a node that was not in the full region.
  for (int n : Regions.fullNodes) before[size_t(n)] = Tire->Nodes[size_t(n)].CoordIndex;
  SetCurrentAlphaR(Alpha);
  SetRunArrays();
  Tire->BindReducedNodeStates();
  sim::TSimSubsystem* ss = TireSubsystem(Tire);
  sim::IntegrRec* ir = ss ? &ss->IntegrSet : nullptr;
  const int nss = ss ? ss->VarCount() : 0;
  // Accelerations are gathered in separate arrays because old and new offsets overlap. If one node
  // goes from 6 to 12 and another from 12 to 18, copying in place would overwrite the second one's
  // values before they are read. Nodes new to the full region keep the zeros set here.
  std::vector<double> acc(size_t(std::max(nss, 0)), 0.0), dx3(acc);
  for (int n : Regions.fullNodes) {
    const int g = GlobalNodeCoordIndices[size_t(n)], c = Tire->Nodes[size_t(n)].CoordIndex;
    if (g < 0 || c < 0 || g + 6 > nf || size_t(c + 6) > Tire->bX.size()) continue;
    for (int i = 0; i < 6; ++i) {
      Tire->bX[size_t(c + i)] = x0[size_t(g + i)];
      Tire->bV[size_t(c + i)] = v0[size_t(g + i)];
    }
    if (!ss || !ss->xss[1] || !ss->xss[2] || c + 6 > nss) continue;
    const int b = before[size_t(n)];
    for (int i = 1; i <= 6; ++i) {
      ss->xss[1][c + i] = x0[size_t(g + i - 1)];
      ss->xss[2][c + i] = v0[size_t(g + i - 1)];
      // The predicted values are set equal to the current ones, since the old predictions at these
      // places belonged to other nodes.
      for (int m = 1; m <= 2; ++m)
        if (ir->pred_[m]) ir->pred_[m][c + i] = ss->xss[m][c + i];
      // The accelerations of a node that stays full go with it.
      if (b >= 0 && ir->accPred) acc[size_t(c + i - 1)] = ir->accPred[b + i];
      if (b >= 0 && ir->dx[3]) dx3[size_t(c + i - 1)] = ir->dx[3][b + i];
      if (!WithHistory) continue;
      // Level l of the history is the integrator's history pair l + 1.
      for (int l = 0; l < 4; ++l) {
        if (ir->w_[l + 1][1]) ir->w_[l + 1][1][c + i] = History.X[size_t(l)][size_t(g + i - 1)];
        if (ir->w_[l + 1][2]) ir->w_[l + 1][2][c + i] = History.V[size_t(l)][size_t(g + i - 1)];
      }
    }
  }
  // Written back only after all nodes have been read, and only up to NodeCoorCount, so the rim's
  // entries behind them stay as they are.
  if (ir && ss->xss[1])
    for (int j = 1; j <= NodeCoorCount && j <= nss; ++j) {
      if (ir->accPred) ir->accPred[j] = acc[size_t(j - 1)];
      if (ir->dx[3]) ir->dx[3][j] = dx3[size_t(j - 1)];
    }
  // The same coordinate numbers now stand for other nodes, so a Jacobian from before the move no
  // longer fits.
  if (sim::MainObject) sim::MainObject->ShouldRefreshJacobian = true;
  LoadCurrentState(*Tire);
  ComputeRimFrame();
  return true;
}

// ------------------------------------------------------------ step control

void TTireModelReducer::DoInterpolation() {
  if (!Tire || !History.Allocated()) return;
  // Only the reduced nodes are interpolated here. The full nodes' levels are copied below, so that
  // both parts of the history describe the same past times.
  std::vector<int> starts;
  for (int n : Regions.ReducedNodes) starts.push_back(GlobalNodeCoordIndices[size_t(n)]);
  History.Interpolate(starts);
  // The full nodes' levels 1 and 2 are the integrator's, already
  // interpolated (history pairs 2 and 3).
  sim::TSimSubsystem* ss = TireSubsystem(Tire);
  if (!ss) return;
  sim::IntegrRec& ir = ss->IntegrSet;
  for (int n : Regions.fullNodes) {
    const int g = GlobalNodeCoordIndices[size_t(n)], c = Tire->Nodes[size_t(n)].CoordIndex;
    if (g < 0 || c < 0 || g + 6 > int(History.X[0].size()) || c + 6 > ss->VarCount()) continue;
    for (int l = 1; l <= 2; ++l)
      for (int i = 0; i < 6; ++i) {
        if (ir.w_[l + 1][1]) History.X[size_t(l)][size_t(g + i)] = ir.w_[l + 1][1][c + 1 + i];
        if (ir.w_[l + 1][2]) History.V[size_t(l)][size_t(g + i)] = ir.w_[l + 1][2][c + 1 + i];
      }
  }
}

// Only marks the history; the next step end clears the mark again.
void TTireModelReducer::DoStepIncrease() { History.StepIncreased = true; }

void TTireModelReducer::DoStartPark() {
  // The step end of the last accepted step, unless it ran already.
  const sim::TSimSubsystem* ss = TireSubsystem(Tire);
  const double t = ss && ss->ssTreeInfo ? ss->ssTreeInfo->Time() : 0.0;
  // Equal times mean the step end has already run for this step, and running it twice would shift
  // the history twice. Nothing is done at time 0 either.
  if (t == LastStepEndTime || t == 0) return;
  RunStepEnd();
}

void TTireModelReducer::InitialChanged() {
  if (!Tire) return;
  // The coordinates as they stand belong to the regions of their rim angle
  // (a state restored from before a run, an edited start).
  LoadCurrentState(*Tire);
  // The rim angle is read only after the coordinates are loaded. The arrays and node pointers
  // follow, because their sizes and offsets depend on the regions chosen here.
  SetCurrentAlphaR(Tire->AlphaR());
  SetRunArrays();
  Tire->BindReducedNodeStates();
  RefreshFrame();
}

// ------------------------------------------------------------ the model's calls

namespace {

void ForEachReducedTire(void (TTireModelReducer::*Call)()) {
  // Skips empty entries, tires without a reducer and tires in other modes, so the installed calls
  // need no checks of their own.
  for (TANCFTire* t : ANCFTireList())
    if (t && t->Reducer && t->TireModelMode() == tmmReducedSimulation) (t->Reducer.get()->*Call)();
}

}  // namespace

void InstallReducedTireSteps() {
  // The calls look up the tire list each time they run, so tires added after the installation are
  // covered.
  sim::TReducedTireSteps& s = sim::ReducedTireSteps();
  s.DoInterpolation = [] { ForEachReducedTire(&TTireModelReducer::DoInterpolation); };
  s.DoStepIncrease = [] { ForEachReducedTire(&TTireModelReducer::DoStepIncrease); };
  s.DoStartPark = [] { ForEachReducedTire(&TTireModelReducer::DoStartPark); };
  s.InitialChanged = [] { ForEachReducedTire(&TTireModelReducer::InitialChanged); };
}

// ------------------------------------------------------------ the tire's side

void TANCFTire::BindReducedNodeStates() {
  // Pointers are assigned first and then removed from nodes without coordinates; in the other
  // order the assignment could set them again. MoveRegions and InitialChanged call this after the
  // numbering has changed.
  AssignNodeCoordinatePointers();
  // Nodes without coordinates of their own point nowhere: the reduced
  // region's nodes are set by the reducer.
  for (TANCFNode& nd : Nodes)
    if (!nd.RigidBody && (!nd.Active || nd.CoordIndex < 0)) nd.X = nd.V = nd.A = nullptr;
  RimBody->Init();
}

}  // namespace zq::modules::ancf
