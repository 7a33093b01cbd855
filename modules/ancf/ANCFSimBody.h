#pragma once
// The flexible ANCF body of a running simulation: a mesh of shell elements
// (ANCFElement.h) over nodes (ANCFNode.h). It is a simulation body, so that
// joints, forces and contacts act on it like on any body, but its
// coordinates are its nodes': six per free node (position x, y, z and the
// three angles of the node's sequence), node by node; attached nodes have
// none. Besides them it keeps a body frame (R0Frame, A0Frame, V0Frame,
// OmFrame), the nodes' mean motion, and the nodes' motion relative to it
// (QRel, VQRel), which is what the body keeps between runs.
//
// Points of the body are addressed by node index: the point queries take
// the caller's index by reference, find the node of a local position when it
// is -1 (NodeIndexByPoint: -2 when no node lies there) and write it back; a
// negative index answers zero vectors (the identity orientation).
//
// The body reaches the simulation subsystem that owns it through
// TANCFBodyHost; a body made without one (tests) works on its own arrays.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFElementTemplate.h"
#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "platform/rtl/StringList.h"
#include "sim/core/tree/SimBody.h"

namespace zq::graphics {
class TGraphicObject;
class TGraphicElement;
}  // namespace zq::graphics

namespace zq::sim {
class TSimSubsystem;
class TSimAppliedForce;
}

namespace zq::modules::ancf {

class TANCFBody;
class TPressureSeams;

enum TPressureModelType : uint8_t { pmtFloatingFrame = 0, pmtBase = 1, pmtNode = 2 };
enum TEdgeCondition : uint8_t { ecFree = 0, ecFixed = 1, ecSimplySupported = 2 };
// What a flexible body uses of the simulation subsystem that owns it.
struct TANCFBodyHost {
  // The input element (its base placement, bodies, graphic objects, name);
  // null when none.
  TANCFBody* InpANCFBody = nullptr;
  // The simulation subsystem: its coordinate and velocity vectors, their
  // count, SizeShift and the attached linear-analysis solver; null when
  // none.
  sim::TSimSubsystem* Subsystem = nullptr;
  // During a linear analysis only the perturbed node and its elements are
  // recomputed.
  bool OptimalLA = false;
  // The body is to take its default node positions at the next refresh.
  bool MustSetDeault = false;
  // The subsystem's mass matrix handed to the nodes at the start of a run.
  void* MassMatrix = nullptr;
  // Called when the body rebuilt its mesh: the subsystem recounts its
  // coordinates and the simulation model re-allocates its memory.
  std::function<void()> OnMeshChanged;
};

class TCustomANCFBody : public sim::TSimRigidBody, public IANCFTemplateOwner, public IANCFParamOwner {
 public:
  using TElementFactory = std::function<std::unique_ptr<TCustomANCFElement>(TCustomANCFBody*)>;
  using TTemplateFactory = std::function<std::unique_ptr<TANCFElementTemplate>(IANCFTemplateOwner*)>;

  // The constructor of a flexible body (CreateANCF): its parameter record
  // is of the class its kind needs (the shell record for shells of
  // revolution and tires, the plate record for every other kind and for a
  // body without an input element).
  explicit TCustomANCFBody(TANCFBodyHost* aOwner);
  ~TCustomANCFBody() override;

  TANCFBodyHost* Owner = nullptr;
  std::vector<std::unique_ptr<TCustomANCFElement>> Elements;
  std::vector<TANCFNode> Nodes;
  // All nodes in node order (the coordinate order while no node is
  // attached).
  std::vector<TANCFNode*> CoorNodes;
  TElementFactory ElementRef;
  TTemplateFactory TemplateRef;
  std::vector<std::vector<TCustomANCFElement*>> ElementsForNodes;
  std::vector<numerics::TIntArray> NodeIndexInElement;
  std::vector<std::unique_ptr<TANCFElementTemplate>> TemplateList;
  uint32_t dColor = 12632256, sColor = 8421504;
  bool GeometryModified = false;
  int iFrameNode = 0;
  TDoubleArray bX, bV, bA;
  // Frame position and angles (sequence FrameAngleType); frame velocity and
  // angular velocity.
  TDoubleArray XFrame, VFrame;
  // Per free node: position and angles (sequence 1-2-3) relative to the
  // body frame, and their rates (angular part in global components).
  TDoubleArray QRel, VQRel;
  int FrameAngleType = 4;
  TMatrix3 A0Frame = TMatrix3(1.0);
  TVector3 OmFrame{0.0}, R0Frame{0.0}, V0Frame{0.0};
  graphics::TGraphicObject* GO = nullptr;
  graphics::TGraphicElement* ANCFBodyGE = nullptr;
  bool UseGravity = true;

  int NBodyNodes() const { return fNBodyNodes; }
  void SetNBodyNodes(int N);
  int NElements() const { return fNElements; }
  void SetNElements(int N);
  int VarCount() const { return GetVarCount(); }
  bool cbElementStyle() const { return fcbElementStyle; }
  void SetcbElementStyle(bool Value);
  int GetNGOStep() const { return fSimANCFParam->FEGODiscr(); }
  TPressureModelType PressureModelType() const { return fPressureModelType; }
  void SetPressureModelType(TPressureModelType Value) { fPressureModelType = Value; }
  // The side of the elements the pressure pushes towards: +1 along their
  // normals (the third axes of their frames), -1 against them. A tire
  // whose normals point into its gas sets -1, so that its pressure
  // inflates it.
  double PressureSide = 1;
  // The pressure on the seams between neighbouring elements
  // (ANCFPressureSeams.h), added after the elements' forces: of every
  // element, or of those in Only and their seams alone.
  void AddPressureSeamForces(const std::vector<TCustomANCFElement*>* Only = nullptr);
  // The seams' share of the volume that the elements' surfaces sweep from
  // C (TCustomANCFElement::SweptVolume): with it the sum over a closed
  // shell is the volume it encloses.
  double PressureSeamVolume(const TVector3& C) const;
  TCustomANCFParam* SimANCFParameters() const { return fSimANCFParam.get(); }
  // The input element's name (empty without one).
  std::string Name() const;
  // The model object that owns the subsystem (the input element).
  TANCFBody* MBSOwner() const;
  TEdgeCondition GetEdgeCondition(int Index) const;
  // A changed condition is stored (in the parameter record too) and the
  // fixation refreshed.
  void SetEdgeCondition(int Index, TEdgeCondition Value);
  // Takes the edge conditions the parameter record holds (read from the
  // configuration text); true when one of them changed.
  bool TakeRecordEdgeConditions();

  // ---- the body's own virtual operations
  virtual int GetVarCount() const;
  virtual void CreateGE();
  virtual void AssignNodeRigidBodies() {}
  virtual void FrameCoordinatesToKinematics();
  virtual void SetJointCoordIndex() {}
  virtual void KinematicsToFrameCoordinates();
  virtual bool GetEdgeConditionEnabled(int Index) const {
    (void)Index;
    return true;
  }
  virtual std::string GetEdgeName(int Index) const {
    (void)Index;
    return std::string();
  }
  virtual TMatrix3 GetA0Base() const { return A0Frame; }
  virtual void SetDefaultFramePosition();
  virtual double GetTotalMass() const;
  // Hooks of the concrete bodies and the worker threads; nothing here. With
  // worker threads the body's own ComputeKinematics and GetMassMatrix are
  // not called: the preparation runs before the nodes' kinematics, the
  // finishing hooks after the elements' forces and after the nodes' mass
  // shares (the matrix is the subsystem's).
  virtual void DoNodeHook() {}
  virtual int GetNodalDOF() const { return 6; }
  virtual void AfterCreateBodies(bool Value) { (void)Value; }
  virtual void PrepareThreadKinematics(bool Value) { (void)Value; }
  virtual void FinishThreadForces() {}
  virtual void FinishThreadMassMatrix() {}
  virtual void AddContactForce() {}
  virtual void ComputeKinematics(bool Predict);
  // Every node's applied force and torque cleared: done where each force
  // pass starts (a pass per subsystem for the model's exact Jacobians must
  // not add the force elements' loads on the nodes again).
  void ClearNodeLoads();
  // The elements' iteration counts into the body's user variables (the
  // last step of ComputeKinematics).
  void ComputeIterationStatistics();
  virtual void ComputeGO() = 0;
  // Numbers the templates and initialises each.
  void Init() override;
  virtual void SimulationStarts(bool Start);
  virtual void AbsoluteToRelative(bool SendArray);
  virtual void RelativeToAbsolute();
  void RefreshExpressions(bool ForcesOnly) override;
  virtual void RefreshFixation() {}
  // Fixes node NodeIndex at its place in the undeformed body at the
  // element's placement (where it stands now for a body without an
  // element) to the base (a given Body is not taken yet) by a stiff bushing with the locking factors of the
  // plate record: stiffness KLocking and damping DLocking on the node's
  // position, KALocking and DALocking on its angle coordinates. The node
  // is recorded in FixationNodes and its place in Fixations, one entry per
  // fixation (a corner of two fixed edges has two).
  virtual void AddFixation(int NodeIndex, sim::TSimCustomBody* Body);
  // A simple support of node NodeIndex: a fixation as above whose angle
  // stiffness and damping leave the node's rotation about EdgeAxis (a
  // direction in the body frame, the edge's at the node) free. It holds the
  // edge's direction at the node, R t = t0 with t the axis in the node's
  // frame and t0 where it points in the undeformed body: the energy
  // KALocking |R t - t0|^2 / 2, the damping DALocking on the angular
  // velocity across t.
  void AddSupport(int NodeIndex, const TVector3& EdgeAxis);
  // Fixes the nodes of an edge by its condition: ecFixed by AddFixation,
  // ecSimplySupported by AddSupport about the edge's direction at each node
  // (Tangent of the node's index, body frame); nothing for ecFree.
  void FixEdge(const std::vector<int>& EdgeNodes, TEdgeCondition Condition,
               const std::function<TVector3(int)>& Tangent);
  // Releases every fixation.
  virtual void FreeFixation() {
    FixationNodes.clear();
    Fixations.clear();
  }
  std::vector<int> FixationNodes;
  struct TFixation {
    int Node = 0;
    // The node's position and angle coordinates when it was fixed.
    TVector3 R0{0.0}, A0{0.0};
    // A simple support: the edge's direction in the node's frame (unit)
    // and where it points in the undeformed body; Supported false holds
    // all three angles.
    bool Supported = false;
    TVector3 Axis{0.0}, Axis0{0.0};
  };
  std::vector<TFixation> Fixations;
  // The locking factors of the fixations (translation and angle
  // stiffness, translation and angle damping); zeros without a plate
  // record.
  void LockingFactors(double& K, double& KA, double& D, double& DA) const;
  // The text of the template that failed its last initialisation; empty
  // when every template initialised.
  std::string InitError;
  virtual void SingleStepEnd() {}
  virtual void GetCoordComments(TStringList& List) const;
  virtual void FirstInit() {}
  virtual void Save(TStringList& Lines) const;
  virtual void RefreshInitial() { AbsoluteToRelative(true); }
  // The node of coordinate AIndex (1-based); null outside.
  virtual TANCFNode* NodeByCoord(int AIndex);
  // A point index of a rigid part with six coordinates of its own: the
  // 0-based first of them and their velocity screws about the global
  // origin (Screw[1..6]). False for a node or another index.
  virtual bool RigidPartScrews(int Index, int& First, numerics::TVector6* Screw) const {
    (void)Index, (void)First, (void)Screw;
    return false;
  }
  virtual bool OnCoordinateChanged() { return false; }

  // ---- body operations used by the subsystem and the force elements
  TCustomANCFElement* GetElement(int Index) const;
  // Null outside 0..NBodyNodes - 1.
  TANCFNode* GetBodyNode(int Index);
  // The elements of the node of tree coordinate AIndex, or null.
  std::vector<TCustomANCFElement*>* ElementsByCoord(int AIndex);
  void InitNodeTopology();
  void SetDefaultNodePositions();
  // The nodal coordinates of the undeformed body at its default place (its
  // reference configuration) into X (sized as bX, other entries as they
  // are); the body's own state is left as it is.
  void ReferenceCoordinates(TDoubleArray& X);
  void ComputeFCoordinatesOnly();
  void CBTest();
  void CreateGEAndComputeGO();
  // The record's FEGODiscr changed: CreateGEAndComputeGO.
  void RebuildPicture() override { CreateGEAndComputeGO(); }
  // Every shell template takes the material of the parameter record: E1,
  // E2, mu1, mu2, G12, G23 and Density := EModulus, EModulus2,
  // PoissonRatio, PoissonRatio2, SModulus12, SModulus1z and Density.
  void AssignTemplateMaterials();
  // A shell template holds other material values than the parameter
  // record (a configuration read since the last refresh brought its own).
  bool TemplateMaterialsDiffer() const;
  void AssignNodeCoordinatePointers();
  void ClearElements();
  // The first node within 1e-8 of the local position P; -2 when none.
  int NodeIndexByPoint(const TVector3& P) const;

  // ---- the simulation body's queries, by node index
  using sim::TSimCustomBody::GetBodyAngVel;
  using sim::TSimCustomBody::GetBodyPoint;
  using sim::TSimRigidBody::GetBodyVeloc;
  void GetBodyPoint(const TVector3& rho, TVector3& r, int& IndexPoint, bool roGlobal) const override;
  void GetBodyVeloc(const TVector3& rho, TVector3& v, int& IndexPoint, bool roGlobal) const override;
  void GetBodyAngVel(const TVector3& rho, TVector3& Value, int& IndexPoint) const override;
  void GetBodyOrientation(const TVector3& rho, TMatrix3& Value, int index, bool ForConstraints) const override;
  void GetBodyAccel(const TVector3& rho, TVector3& a, bool roGlobal) const override;
  void GetBodyAngAcc(const TVector3& rho, TVector3& Value) const override;
  // The velocity screw of coordinate k (1..6) of node Node.
  void GetSStar_i(numerics::TVector6& Result, int k, int Node) const;
  using sim::TSimRigidBody::GetSStar_i;
  // The sum of the elements' kinetic energies.
  double KineticEnergy();
  // The sum of the elements' momenta (TCustomANCFElement::Momentum) of
  // those in force, as KineticEnergy counts them: P linear, H angular about
  // the global origin, global axes.
  void Momentum(TVector3& P, TVector3& H);
  // The elements' strain energy, their weight's potential in gravity G
  // (units of g) and the energy of the fixations' springs, at the state of
  // the last kinematics.
  double ElasticEnergy() const;
  double GravityEnergy(const TVector3& G) const;
  virtual double FixationEnergy() const;

  // ---- forces and the iteration matrix (1-based subsystem coordinates)
  // The elements' nodal forces minus the nodes' external loads, node by
  // node, added to BVect.
  virtual void GetGForces(numerics::VectRPtr BVect);
  // A load of a force element on the node of IndexPoint (resolved from the
  // local Point when -1); a point that is no node takes nothing. The torque
  // is given in the body's own axes and kept in global axes.
  virtual void AddForce(const TVector3& Force, const TVector3& Torque, const TVector3& Point, int& IndexPoint);
  // Adds the body's part of the iteration matrix to the lower triangle of M.
  virtual void GetMassMatrix(numerics::MatrRPtr M);
  // The fixations' stiffness and damping on the diagonal of M (the last
  // step of GetMassMatrix).
  void AddFixationsMassMatrix(numerics::MatrRPtr M);
  // Adds to the tree's iteration matrix M (lower triangle, tree numbering)
  // the blocks of the force element's Jacobian J11 (weighted derivatives of
  // force and moment on body 2 with respect to the translation and rotation
  // of the bodies, about the global origin) that belong to the nodes of
  // flexible bodies it acts on: the block of each node, the coupling of two
  // nodes, or the coupling of a node with a rigid body's coordinates. The
  // rigid body's own block is the force element's business.
  static void AddJacobian(sim::TSimAppliedForce& aForce, numerics::MatrRPtr M);
  // Couple(Row, Col) (tree numbering, Row >= Col or not) for every entry
  // AddJacobian writes for the force element: the tree's rows are made to
  // hold them.
  static void JacobianCouplings(const sim::TSimAppliedForce& aForce,
                                const std::function<void(int Row, int Col)>& Couple);
  // The coordinates of this body (its subsystem's own numbers, 1-based)
  // that the force element makes act on one another: those of its nodes on
  // this body. False when it reaches coordinates outside the body (a rigid
  // body with coordinates, another flexible body, a rigid part of this one).
  bool OwnForceCouplingGroup(const sim::TSimAppliedForce& aForce, std::vector<int>& Group) const;
  // Rebuilds the templates' system matrices when a step weight moved (by
  // 1e-12 or more) from the one of their last build, when they were never
  // built for the current mode, and
  // always during a linear analysis. Mass only during a linear analysis and
  // while a run computes its initial state; else with stiffness and damping.
  void ComputeSystemMatrix();
  // The profile of the iteration matrix: Horizon[i] (1-based) is the first
  // column stored in row i; the columns of the nodes that share an element.
  virtual void SetMassIndexHorizon(numerics::VectIPtr Horizon);
  // The store and restore of a linear analysis's finite-difference step,
  // when OptimalLA is set and a solver is attached: the store keeps every
  // enabled element's forces; the restore takes the perturbed node back to
  // the subsystem's coordinates and gives its elements their kept forces.
  virtual void ANCFLAEvent(int ALAEvent);

  // ---- what the templates read of their body
  std::string BodyName() const override { return Name(); }
  bool PlateBeamForms() const override { return fSimANCFParam->PlateBeamForms(); }
  bool UseDrillingDOF() const override { return fSimANCFParam->UseDrillingDOF(); }
  bool IsVarPropertiesAlongPrf() const override { return fSimANCFParam->IsVarPropertiesAlongPrf(); }
  bool IsProfiledShell() const override;
  double FictFreq() const override { return fSimANCFParam->FictFreq(); }
  double BDiss() const override { return fSimANCFParam->BDiss(); }
  double DissRatio() const override { return fSimANCFParam->DissRatio(); }
  double GAlpha() const override;
  double GAlpha2() const override;
  // The templates' last system matrix holds stiffness and damping.
  bool MatrixHoldsStiffness() const { return fSystemMatrixMode == 1; }

 protected:
  // The node of a point index, after resolving -1 from the local position
  // into IndexPoint; null for a negative index.
  const TANCFNode* PointNode(const TVector3& rho, int& IndexPoint) const;
  // The first entry of the subsystem's coordinate and velocity vectors,
  // null when there is none.
  double* SubsystemX() const;
  double* SubsystemV() const;

  // The mode of the templates' last system-matrix build: -1 none yet, 0
  // mass only, 1 with stiffness and damping.
  int fSystemMatrixMode = -1;
  // The step weights of the templates' last system-matrix build.
  double fBuiltGAlpha = 0, fBuiltGAlpha2 = 0;
  int fNBodyNodes = 0, fNElements = 0;
  bool fcbElementStyle = false;
  TPressureModelType fPressureModelType = pmtFloatingFrame;
  std::unique_ptr<TCustomANCFParam> fSimANCFParam;
  std::array<TEdgeCondition, 4> fEdgeCondition{ecFree, ecFree, ecFree, ecFree};
  // Made at the first use after Init, and anew for a changed mesh.
  mutable std::unique_ptr<TPressureSeams> fPressureSeams;
  TPressureSeams& PressureSeams() const;
};

// The shell bodies: rectangular (trapezoid) or triangular elements.
class TCustomANCFShell : public TCustomANCFBody {
 public:
  explicit TCustomANCFShell(TANCFBodyHost* aOwner);
  int ElementType = 0, TemplateType = 0;
  bool CanChangeFEShape() const { return fCanChangeFEShape; }
  void SetCanChangeFEShape(bool Value) { fCanChangeFEShape = Value; }
  TShellElementShape ElementShape() const { return fElementShape; }
  // Acts only while the shape may change: stores it and sets the element
  // and template classes (rectangle or triangle).
  void SetElementShape(TShellElementShape Value);

 protected:
  bool fCanChangeFEShape = true;
  TShellElementShape fElementShape = sesTrapezoid;

  // The picture of a shell of Cols × Rows trapezoid elements (element k at
  // column k mod Cols, row k div Cols; the templates by column), each drawn
  // as (NGOStep + 1)² squares: its triangles, and its vertices at the
  // elements' points in the body's axes (their frames computed first while
  // no run has started). XSign turns an element's x against the rows.
  void CreateGridPicture(int Cols, int Rows);
  void ComputeGridPicture(int Cols, int Rows, double XSign);
};

}  // namespace zq::modules::ancf
