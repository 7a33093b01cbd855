#pragma once
// The reduced model of a tire. Away from the road a tire deforms little: only
// a full region of sections around the contact patch keeps its node
// coordinates, and the rest (the reduced region) is condensed onto the rim
// and the nodes of a few interface sections. The reducer holds the
// reduction's parameters (a data set of five reals, keys "rt_..."), divides
// the tire into regions for a rim angle, computes the static modes of the
// reduced region from a stiffness matrix and keeps the condensed stiffness
// between interface nodes, with its sensitivity to the wheel's spin.
//
// Sections k = 0 .. NAlpha-1 around the wheel axis, node j = 0 .. NS of
// section k is body node k*(NS + 1) + j; nodes 0 and NS are the beads. The
// reduced region runs from the front interface section round the back of
// the wheel to the rear one; the interface nodes are nodes 1 .. NS-1 of the
// interface sections (front, internal ones, rear).
//
// The region bookkeeping (BuildTireRegions) and the static modes
// (ComputeStaticModes) are plain functions of numbers, so that they serve a
// tire and a test alike; the reducer binds them to its tire.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/data/DataSets.h"
#include "modules/ancf/tire/ANCFRigidBodyNode.h"
#include "modules/ancf/tire/TireStepHistory.h"
#include "numerics/VecMat6.h"
#include "platform/rtl/StringList.h"

namespace zq::modules::ancf {

class TANCFTire;

// x rounded to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double x);

// What the regions are built from.
struct TTireRegionLayout {
  int NAlpha = 1;
  int NS = 1;
  // Internal interface sections.
  int NInt = 0;
  // Angular extent of the full region ahead of and behind the rim angle
  // (radians).
  double AlphaStart = 0, AlphaEnd = 0;
  // Node n is bound to the rim (has no coordinates); none when empty.
  std::function<bool(int)> Bound;
};

// The tire's regions for one rim angle. Lists of body-node numbers unless
// stated; positions are 0-based.
struct TTireRegions {
  int NSectionsFront = 1, NSectionsRear = 1;
  int Centre = 0;
  int inSectionFront = 0, inSectionRear = 0;
  // The full region's sections (rear interface to front interface), then
  // the internal interface sections.
  std::vector<int> eSectionIndex;
  // The reduced region's sections, both interface sections included.
  std::vector<int> rSectionIndex;
  // Front interface section, internal ones, rear interface section.
  std::vector<int> inSections;
  // Nodes 1 .. NS-1 of every section of eSectionIndex.
  std::vector<int> fullNodes;
  // The reduced region's free nodes and its nodes bound to the rim.
  std::vector<int> rNodes, rFixNodes;
  // Nodes 1 .. NS-1 of each interface section, in inSections' order.
  std::vector<int> inNodes;
  // rNodes that are no interface nodes, and their positions in rNodes.
  std::vector<int> ReducedNodes, ReducedNodeIndices;
  // Position of each interface node in rNodes (-1 when absent).
  std::vector<int> InNodePlaces;
};

// Sections of each side: [Alpha/b], at least 1.
int SectionsForAngle(double Alpha, int NAlpha);
// The regions for rim angle Alpha; the centre section is [Alpha/b] (NAlpha
// counts as 0), or 0 when CentreOnSectionZero (the reduction process).
TTireRegions BuildTireRegions(const TTireRegionLayout& Layout, double Alpha, bool CentreOnSectionZero);

// Static modes of a block of n coordinates with stiffness K (row-major n x n,
// read as symmetric from its lower triangle) for the interface coordinates
// Ci (1-based in the block). Mode i (row i of the result, n values) is the
// static deflection of the block with coordinate Ci[i] at 1 and the other
// interface coordinates at 0: each interface row and column of the block
// is held by a penalty 1e10, the held row of the mode's own coordinate
// restored. OneFactorisation: the held matrix is factorised once and every
// mode is a substitution with the negated column of its coordinate (the
// same solution); otherwise every mode factorises its own copy. Progress,
// when set, gets the fraction done. False when a pivot vanishes (the
// results are then unusable).
bool ComputeStaticModes(int n, const std::vector<double>& K, const std::vector<int>& Ci, bool OneFactorisation,
                        std::vector<double>& Modes, const std::function<void(double)>& Progress = {});
// The same over the block's lower triangle Lower(i, j), i >= j, 0-based. The
// matrices are kept in packed profile rows.
bool ComputeStaticModes(int n, const std::function<double(int, int)>& Lower, const std::vector<int>& Ci,
                        bool OneFactorisation, std::vector<double>& Modes,
                        const std::function<void(double)>& Progress = {});

// The reducer's real parameters.
enum TTireReducerParam : int { rtpAlphaStart = 0, rtpAlphaEnd, rtpNInternal, rtpNDynamic, rtpPressure };

class TTireModelReducer : public model::TCustomDataSet {
 public:
  // A reducer owned by its tire (which may be null in tests that feed the
  // numbers themselves).
  explicit TTireModelReducer(TANCFTire* aTire);
  ~TTireModelReducer() override;

  void InitData(int Index, model::TCustomData* Item) override;

  TANCFTire* Tire = nullptr;

  // ---- parameters
  double AlphaStart();
  double AlphaEnd();
  int NAlpha() const;
  int NS() const;
  // |[parameter 2]|.
  int NInternalInSections();
  int DynamicModeCount() { return NInternalInSections(); }
  int INodeCount();
  int StaticModeCount();
  // The tire's mode; a new value goes through the tire's setter.
  TTireModelMode TireModelMode() const;
  void SetTireModelMode(TTireModelMode Value);
  // Sum of the masses of the reduced region's elements' templates.
  double ReducedMass() const;

  // ---- regions
  double CurrentAlphaR() const { return fCurrentAlphaR; }
  // Builds the regions for rim angle Alpha (radians) unless it differs from
  // the current one by at most 1e-5. The tire's nodes and elements are all
  // switched on; in the reduction process the full region's inner nodes
  // that are no interface nodes are switched off, and rElements are the
  // elements left on.
  void SetCurrentAlphaR(double Alpha);
  // Forces the next SetCurrentAlphaR to rebuild.
  void InvalidateRegions() { fCurrentAlphaR = 1e10; }
  // The numbers the regions are built from (the tire's when there is one).
  TTireRegionLayout Layout();
  // The coordinate index (0-based, in the tire) of a body node; -1 when
  // bound. Tests without a tire set it.
  std::function<int(int)> NodeCoordIndex;
  // The tire subsystem's coordinate shift in its tree.
  int CoordinateShift() const;
  int ExplicitCoordinateShift = 0;
  // The counts used without a tire.
  int OwnNAlpha = 1, OwnNS = 1;

  int NSectionsFront = 1, NSectionsRear = 1;
  TTireRegions Regions;
  // For interface node i and component c (1..6), at 6i + c - 1: its
  // coordinate index + c.
  std::vector<int> InFullCoorIndices;
  // The reduced region's first and last coordinate in the tree (1-based).
  int GlobalCoorStart = 0, GlobalCoorEnd = 0;
  // Interface coordinates counted from GlobalCoorStart (1-based).
  std::vector<int> InerfaceCoordIndices;
  // The elements of the reduced region.
  std::vector<int> rElements;

  // ---- static modes and condensation
  // K(i, j) of the tree's matrix, 1-based.
  using TMatrixAccess = std::function<double(int, int)>;
  // The static modes of the reduced region from aK into aModes (one row per
  // mode: StaticModeCount + NInt rows, the last NInt zero). Nothing happens
  // when there are no modes. OneFactorisation as in ComputeStaticModes.
  bool GetTireStaticModes(const TMatrixAccess& aK, std::vector<double>& aModes,
                          const std::function<void(double)>& Progress = {}, bool OneFactorisation = true);
  int ModeRowCount() const { return OldModesCount; }
  int ModeLength() const { return GlobalCoorEnd - GlobalCoorStart + 1; }
  // Kin_in := Modes_in^T K_rr Modes_in over the reduced region (the modes'
  // columns at the interface coordinates), from aK. Row-major
  // StaticModeCount x StaticModeCount.
  void CondenseStiffness(const TMatrixAccess& aK, const std::vector<double>& aModes, std::vector<double>& Out);
  // Left^T K Right over the reduced region for two mode sets (rows of the
  // same length), in the tree's coordinates.
  void CondenseStiffness(const TMatrixAccess& aK, const std::vector<double>& Left, const std::vector<double>& Right,
                         std::vector<double>& Out);
  // Condenses the base state into frame r: Kin_in from gK and Modes, the
  // rim coupling Ko_in, Ko_o for the interface nodes' offsets from the rim
  // centre, and, with a tire, the condensed mass (Min_in, Mo_in, Mo_o) and
  // weight (Gr_*, Gp_*) of the reduced region's elements and the preload of
  // its elements on the interface nodes and the rim (F0_in, F0_o, from the
  // elements' nodal forces of the last evaluation).
  void GetReducedMatrices();

  // ---- the rim held while the tire is condensed
  // The condensation linearises the tire about its inflated state relative
  // to the rim. Without the road nothing may hold the rim (a hub on a
  // loaded slider, a wheel on its rig: the load pulls it down without end,
  // the free spin leaves the equilibrium singular), so while the rim is
  // held its six coordinates are tied by a stiff spring (RimHoldStiffness
  // per metre and per radian) to where they stood at the first force
  // evaluation after the hold began. The reduced region's matrices read
  // only its own nodes' stiffness and its elements' forces, so the tie
  // leaves them as a rigid rim would. Stiff enough that the rim turns by
  // some 1e-11 rad under the tire's moments: the condensation is taken in
  // the rim's frame, and a turn of 1e-7 rad (the linearisation's step)
  // moves the spin model's prediction by a sixth of the spin's change.
  static constexpr double RimHoldStiffness = 1e12;
  void HoldRim(bool Value);
  bool RimHeld() const { return fRimHeld; }
  // While held: the tie's pull on the rim's six coordinates (the last six
  // of X, 0-based; BVect 1-based over the same coordinates).
  void AddRimHold(const std::vector<double>& X, numerics::VectRPtr BVect);

  // ---- frame r: the rim frame turned back about the wheel axis (axis 2)
  // by CurrentAlphaR. A1r turns frame r into the rim frame, Ar0 = A1r^T Ai0
  // turns global components into frame r, A0r = Ar0^T.
  numerics::TMatrix3 A1r = numerics::TMatrix3(1.0), Ar0 = numerics::TMatrix3(1.0), A0r = numerics::TMatrix3(1.0);
  // The rim centre at the last refresh, and the gravity vector in frame r
  // (-9.81 g1, zero while the tire leaves gravity out).
  numerics::TVector3 rRimBody{0.0}, eGravity{0.0};
  // The rim's place and orientation (global to rim) used without a tire.
  numerics::TMatrix3 OwnAi0 = numerics::TMatrix3(1.0);
  numerics::TVector3 OwnRi0{0.0};
  // A1r, Ar0, A0r, rRimBody and eGravity from the rim's current state.
  void RefreshFrame();
  // Ar0 B_n^T of body node n (B its angle-rate matrix, the identity without
  // a tire): the map of the node's angle increments to its rotation in
  // frame r; T_n is its inverse (unchanged when singular).
  numerics::TMatrix3 NodeArB(int n) const;
  numerics::TMatrix3 NodeT(int n) const;
  // The offset of body node n from the rim centre in frame r.
  numerics::TVector3 NodeOffset(int n) const;
  // H(r, s) turned into frame r: it maps the frame-r displacement and small
  // rotation of interface node s to those of the reduced region's free
  // node at place r of rNodes.
  // Of the given mode matrix (one row per mode, ModeLength() columns) in
  // place of Modes when set.
  numerics::TMatrix6x6 HBlockR(int r, int s, const std::vector<double>* aModes = nullptr) const;
  // A condensation over the interface coordinates (m x m, row-major) in
  // the tree's coordinates turned into frame r.
  void TurnToFrameR(std::vector<double>& X) const;
  // A block of the tree's coordinates of interface nodes s (rows) and l
  // (columns) turned into frame r.
  numerics::TMatrix6x6 TurnInterfaceBlock(const numerics::TMatrix6x6& K, int s, int l) const;

  // The condensed mass: interface-interface (row-major m x m like Kin_in),
  // rim-interface (one block per interface node: rim rows, node columns),
  // rim-rim.
  std::vector<double> Min_in;
  std::vector<std::array<double, 36>> Mo_in;
  std::array<double, 36> Mo_o{};
  // Gravity: the generalized weight of interface node s is (Gr_in[s] g,
  // Gp_in[s] g) for the gravity g (in frame r, m/s^2); the rim's (Gr_o g,
  // Gp_o g). Row-major 3x3.
  std::vector<std::array<double, 9>> Gr_in, Gp_in;
  std::array<double, 9> Gr_o{}, Gp_o{};
  // The preload of the reduced region at the reference state (t, r), per
  // interface node and on the rim, frame r, with the sign of the
  // generalized forces' negative: the reduced region pushes -F0.
  std::vector<std::array<double, 6>> F0_in;
  std::array<double, 6> F0_o{};
  // H(r, s), the 6x6 block (row-major) that maps the six coordinates of
  // interface node s to those of the reduced region's free node r
  // (0-based place in rNodes): element (m, n) is mode 6s + n at coordinate
  // 6r + m of the region. Zero outside the modes.
  std::array<double, 36> HBlock(int r, int s, const std::vector<double>* aModes = nullptr) const;
  // The rim coupling of the condensed stiffness for the interface nodes'
  // offsets Rho (from the rim centre, one per interface node): with the
  // rigid residual B_r = C(rho_r) - sum_s H(r,s) C(rho_s) of every free
  // node, Ko_in[s] = sum_r (B_r - C(rho_r))^T sum_i K(r,i) H(i,s)
  //              = -sum_l C(rho_l)^T Kin_in[l][s]
  // (the inner sums are Kin_in), and Ko_o = -sum_s Ko_in[s] C(rho_s).
  // C(rho) = [[E, -rho~], [0, E]]. The blocks are in the frame of Kin_in.
  void CondenseRimCoupling(const std::vector<std::array<double, 3>>& Rho);
  // The shift matrix C(rho), row-major.
  static std::array<double, 36> ShiftMatrix(const std::array<double, 3>& Rho);
  // The velocity data for WheelAngVelSet[AIndex]: the condensed stiffness
  // of aK with dModes[AIndex]; for a velocity other than 0 its sensitivity
  // (value - base)/omega^2.
  void DoTireReductionForAngularVelocity(int AIndex, const TMatrixAccess& aK);
  // Frees the velocity data.
  void ClearDMatrices();
  // The condensed stiffness predicted at spin rate Omega from the last
  // velocity entry (base + Omega^2 * sensitivity); the base alone without
  // velocity data.
  std::vector<double> PredictedKin_in(double Omega) const;
  // FullMode cleared, mode ModeIndex (1-based) at GlobalCoorStart ..
  // GlobalCoorEnd when ModeIndex <= StaticModeCount.
  const std::vector<double>& GetFullMode(int ModeIndex);
  // Interface node Index of inNodes (body-node number).
  int GetInterfaceNode(int Index) const { return Regions.inNodes.at(size_t(Index)); }
  // "Node <n + 1> <i>" for every full node n and i = 1..6.
  void GetCoordComments(TStringList& List) const;
  // Values[c] (1-based) the first column coupled with row c: every
  // interface node's rows reach back to the lowest interface node.
  void SetInterfaceProfile(std::vector<int>& Values) const;
  // In inCoordStart1..inCoordEnd1 or inCoordStart2..inCoordEnd2.
  bool IsInterfaceCoordinate(int Index) const;
  int inCoordStart1 = 0, inCoordEnd1 = -1, inCoordStart2 = 0, inCoordEnd2 = -1;

  // The caller's matrices (not owned) and the tree size for FullMode.
  TMatrixAccess gK;
  int GSize = 0;
  std::vector<double> Modes;
  int OldModesCount = 0;
  std::vector<double> Kin_in;
  // One row-major 6x6 block per interface node, and one block.
  std::vector<std::array<double, 36>> Ko_in;
  std::array<double, 36> Ko_o{};
  std::vector<double> WheelAngVelSet;
  std::vector<std::vector<double>> dModes;
  std::vector<std::vector<double>> dKin_in;
  // Per velocity: the rim coupling and the preload (raw at omega = 0,
  // sensitivities otherwise).
  std::vector<std::vector<std::array<double, 36>>> dKo_in;
  std::vector<std::array<double, 36>> dKo_o;
  std::vector<std::vector<std::array<double, 6>>> dF0_in;
  std::vector<std::array<double, 6>> dF0_o;
  std::vector<double> FullMode;
  bool IsReady = false;
  int OmegaIndex = -1;
  bool CorrectHMatr = true, CorrectKMatr = true;

  // ---- reduced simulation (TireReducedRun.cpp)
  // The tire integrates the coordinates of its full region and rim only:
  // full node k owns coordinates 6k .. 6k+5, the rim the six after them.
  // The reduced region follows the interface nodes through the condensed
  // matrices; every node's four last accepted steps are kept in the
  // numbering of full simulation so that nodes entering the full region
  // when the wheel turns by a section bring their own history.
  // The reference state of the condensation (rim frame): per section-0
  // node 1 .. NS-1 its offset from the rim centre, its orientation and
  // that orientation's angles (sequence 1); every section is section 0
  // turned about the wheel axis. Per velocity of WheelAngVelSet the same
  // offsets and angles (raw at omega 0, sensitivities otherwise).
  std::vector<TVector3> Roi_0Sec0, Pi1i_0Sec0;
  std::vector<TMatrix3> A1i_0Sec0;
  std::vector<std::vector<TVector3>> dRoi_0Sec0, dPi1i_0Sec0;
  // H(r, s) in frame r as condensed (|rNodes| x INodeCount blocks).
  std::vector<TMatrix6x6> HMatr;
  // Per velocity of WheelAngVelSet: H of that velocity's modes turned into
  // frame r at its settled state, raw at omega 0, else the sensitivity
  // (H(omega) - H) / omega^2; the reduced nodes follow the interface nodes
  // through H + Omega^2 dHMatr while CorrectHMatr holds.
  std::vector<std::vector<TMatrix6x6>> dHMatr;
  // Takes the reference state and H from the tire as it stands at the
  // condensation: AIndex < 0 the base state, else the velocity entry. The
  // preload then gains the forces of the reduced region's elements on its
  // inner nodes, carried to the interface nodes through H and to the rim
  // through the nodes' rigid residuals: at the reference those forces
  // balance the region's weight (and any load the stiffness run leaves
  // out), which the condensed weight brings back.
  void TakeReferenceState(int AIndex);
  // The inflation pressure's resultant on the reduced region (force, moment
  // about the rim centre; frame r) at the reference: the rim takes the
  // gas's reaction to the pressure on every shell element, and the reduced
  // region's elements are off in a run.
  std::array<double, 6> RimPressure_o{};
  // The coordinates of reduced simulation: full node k at 6k, the others
  // none; the interface coordinates and the rim's index with them.
  void NumberReducedCoordinates();
  int NodeCoorCount = 0;
  int FullCoordCount = 0;
  std::vector<int> GlobalNodeCoordIndices;
  TTireStepHistory History;
  std::vector<TVector6> dh_in, vh_in, W0_in, QinNode, StoredQinNode;
  TVector6 QRim{0.0}, StoredQRim{0.0}, W0_o{0.0};
  TVector3 Omr{0.0};
  double Omega2 = 0;
  std::vector<TVector3> RomSec0;
  std::vector<TMatrix3> AomSec0;
  TMatrix3 BRim = TMatrix3(1.0);
  std::vector<TMatrix6x6> SystemMatrixIn_In, SystemMatrixO_In;
  TMatrix6x6 SystemMatrixO_O;
  // The weight of the stiffness (and damping) in the condensed system
  // matrix; below 0 the tree's GAlpha2 + BDiss GAlpha.
  double StiffnessWeight = -1;
  // The base matrices are in use (the run takes no other set).
  bool BaseMatricesInUse = false;
  // The tree time of the last step end (so that a Park start after it does
  // not run it again).
  double LastStepEndTime = -1e300;
  // The element-parallel solver: forces in global components, blocks turned
  // by the rim matrix only.
  static bool ElementParallelMode();
  // The sense of the sections about the wheel axis (section k is section 0
  // turned by SectionTurn k 2 pi/NAlpha about axis 2), and that turn.
  int SectionTurn = 1;
  TMatrix3 SectionRotation(int k) const;
  // Moves the regions to rim angle Alpha when it differs from the current
  // one by more than 1e-5: the full nodes' coordinates (and, WithHistory,
  // the integrator's four history levels) are taken from the history's
  // levels (WithHistory) or from the state as it stands. True when moved.
  bool MoveRegions(double Alpha, bool WithHistory);
  // What the run's step ends saw of the region moves: the moves, and the
  // integrator's rejected steps before the accepted step that follows a
  // move against those before every other accepted step (a handed-over
  // history that does not fit the moved coordinates shows as rejections
  // right after the moves). Cleared at the run start.
  struct TRegionMoveStatistics {
    int Moves = 0;
    int StepsAfterMoves = 0, OtherSteps = 0;
    long long RejectedAfterMoves = 0, RejectedOther = 0;
  };
  TRegionMoveStatistics MoveStatistics;
  // Level 0 of the full nodes from the subsystem's current vectors.
  void CopyFullNodesToLevel0();
  // The reference offset (rim frame) and orientation of body node n.
  TVector3 ReferenceOffset(int n) const;
  TMatrix3 ReferenceOrientation(int n) const;
  void SimulationStart(bool Start);
  void ComputeRimFrame();
  void ComputeInNodeKinematics(int Index);
  void ComputeInNodesKinematics();
  void ComputeInNodeForces(int Index);
  void ComputeRimForces();
  void ComputeReducedForces();
  // BVect 1-based over the tire's coordinates.
  void AddGeneralizedForces(numerics::VectRPtr BVect) const;
  void ComputeSystemMatrices(bool WithStiffness);
  void AddInNodeMassRow(numerics::MatrRPtr MM, int Index) const;
  void AddRimMassBlock(numerics::MatrRPtr MM) const;
  void AddMassMatrix(numerics::MatrRPtr MM) const;
  // Node Index of rNodes: its place and orientation written into the node,
  // and, when X is given, its six coordinates; its velocity likewise.
  void ComputeReducedNodePosition(int Index, double* X);
  // The frame-r motion of node Index of rNodes for the interface nodes'
  // motions In (displacements or velocities): sum_s H(Index, s) In[s], and
  // Omega2 sum_s dHMatr(Index, s) In[s] with velocity data while
  // CorrectHMatr holds.
  TVector6 ReducedNodeMotion(int Index, const std::vector<TVector6>& In) const;
  void ComputeReducedNodeVelocity(int Index, double* V);
  void ComputeReducedNodePositions();
  void SingleStepEnd();
  // The step end's first part: the tire's state from its subsystem's
  // current vectors and the rim's kinematics (not predicted).
  void SingleStepEndStart();
  void SingleStepEndExchangeArrays();
  void SingleStepEndComputeReducedKinematics(int Index);
  void SingleStepEndFinish();
  void StoreInNodeForces();
  void RestoreInNodeForces();
  void SetRunArrays();
  void SetDataForReducedSimulation();
  void UseBaseMatrices();
  void DoInterpolation();
  void DoStepIncrease();
  void DoStartPark();
  void InitialChanged();

  // ---- on the flexible bodies' worker threads (modules/ancf/threads)
  // The run's thread manager dealt this reducer's interface and reduced
  // nodes to its threads (set by its deal, cleared at the run's start and
  // end; read only while the manager is enabled).
  bool ItemsOnThreads = false;
  // Set by the manager when its stages have computed the interface nodes'
  // kinematics and forces, or added their mass rows, for the evaluation in
  // hand: the tire's finishing hooks then add the rim's share only.
  bool InNodeForcesStaged = false, InNodeRowsStaged = false;
  // The matrix the interface nodes' mass stage adds into (null while
  // another subsystem's matrix is assembled).
  numerics::MatrRPtr StageMassMatrix;
  // ComputeSystemMatrices with the run's weighting: the stiffness and
  // damping left out while a linear analysis runs or the run computes its
  // initial state.
  void PrepareSystemMatrices();
  // The tire's finishing hooks after its forces and after its mass matrix:
  // the rim's share after the stages, else the whole reduced region's.
  void FinishThreadForces();
  void FinishThreadMassMatrix(numerics::MatrRPtr MM);
  // The step end of a run, by the tire and at a Park start: on the worker
  // threads when this reducer's nodes were dealt to them (the first such
  // tire of the manager's list runs it for all), else SingleStepEnd.
  void RunStepEnd();

 private:
  double Real(int Index) { return GetRealValues(Index); }
  // The rim coupling of a condensation X (frame r, m x m) for offsets Rho:
  // Ko_in[s] = -sum_l C(rho_l)^T X[l][s], Ko_o = -sum_s Ko_in[s] C(rho_s).
  void RimCouplingOf(const std::vector<double>& X, const std::vector<std::array<double, 3>>& Rho,
                     std::vector<std::array<double, 36>>& KoIn, std::array<double, 36>& KoO) const;

  // The interface nodes' offsets in frame r.
  std::vector<std::array<double, 3>> InterfaceOffsets() const;
  // The preload of the reduced region's elements from their nodal forces.
  void Preload(std::vector<std::array<double, 6>>& In, std::array<double, 6>& O) const;
  void CondenseMassAndWeight();
  double fCurrentAlphaR = 1e10;
  bool fRimHeld = false, fRimPlaceTaken = false;
  bool fMovedAtLastStepEnd = false;
  long long fRejectedAtLastStepEnd = 0;
  std::array<double, 6> fRimPlace{};
};

// The worker threads' step end of the reduced tires (set by the threads'
// unit): true when the threads serve Reducer's step end (run now by the
// first dealt tire of the list, already or still to come for the others).
extern std::function<bool(TTireModelReducer& Reducer)> ReducedTireThreadStepEnd;

// TMainObject's calls at the integrator's step changes reach every tire in
// reduced simulation (sim::ReducedTireSteps).
void InstallReducedTireSteps();

// The text refusing a reduction of a tire whose beads are elastically
// coupled to the rim.
constexpr int TextTireReductionNeedsRigidBeads = 92478;
// Whether the tire can be condensed; otherwise Why names the tire.
bool TireCanBeReduced(const TANCFTire& Tire, std::string& Why);

}  // namespace zq::modules::ancf
