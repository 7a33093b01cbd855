#pragma once
// The simulation subsystem of a flexible body: one TSimANCFBody per input
// element TANCFBody (an "ancfbody" sub-model). It makes the flexible body of
// the element's kind, gives the tree the body's coordinates (six per free
// node, node by node) and answers the tree's evaluation stages
// (kinematics, generalised forces, iteration matrix) with the body's own
// work. A rigid frame body, joined to the base by the element's joint (named
// "Floating frame"), is kept at the flexible body's mean frame so that the
// sub-model's pictures and sensors follow it.
//
// Body list: 0 the base, 1 the frame body (the input body "ANCFBody"), 2 the
// flexible body, which the list owns from CreateBodies on. Force elements on
// the input body act on the flexible body, each at the node of its point.
//
// Kinds without a body class (triangular plate, annulus, torus, shell of
// revolution, tire) are made as plates that refuse the run's start
// (CheckRunStart names the kind).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimBody.h"
#include "platform/rtl/StringList.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::modules::ancf {

class TSimANCFBody : public sim::TSimSubsystem {
  ZQ_CLASS(TSimANCFBody, sim::TSimSubsystem)
 public:
  // Create: OptimalLA true, the element's pictures cleared and the
  // subsystem entered as its simulation element, the body of the kind made,
  // the element's first joint named "Floating frame", numeric equations, and
  // the subsystem appended to the simulation model's ANCFList.
  explicit TSimANCFBody(TANCFBody* AParent);
  ~TSimANCFBody() override;

  TANCFBody* InpANCFBody = nullptr;
  // The flexible body (owned by the body list from CreateBodies on).
  TCustomANCFBody* SimANCFBody = nullptr;
  bool OptimalLA() const { return fHost.OptimalLA; }
  void SetOptimalLA(bool Value) { fHost.OptimalLA = Value; }
  bool MustSetDeault() const { return fHost.MustSetDeault; }
  // The body kind has a body class in this build.
  bool KindBuilt() const { return fKindBuilt; }
  // The text that refuses the run's start: the kind not built, or the
  // template that failed its initialisation; empty when the body can run.
  std::string CheckRunStart() const;
  // The text that refuses the run's start when a force element acts on the
  // flexible body at a point that is no node; empty when every point is a
  // node.
  std::string CheckForcePoints() const;
  // The text that refuses the run's start when a joint (a tree or a cut
  // joint) other than the body's own floating frame joins the flexible
  // body: its frame body has no coordinates of the nodes, so the joint's
  // reaction would hold nothing. Empty when no such joint exists.
  std::string CheckJoints() const;
  // The rigid frame body (body 1 of the list); null before CreateBodies.
  sim::TSimRigidBody* FrameBody() const;
  // The coordinates listed with comments: SizeCount plus the six frame
  // comments (a tire has its six rim coordinates among its own).
  int CoordFormCount() const;

  // The counts: the body's VarCount, coordinates and sizes alike.
  void CalcCounts();
  void CreateBodies(sim::TRigidBodyType bType) override;
  // The evaluation stage the tree's data record selects (all of them
  // without one): kinematics alone; or the generalised forces into ssBVect
  // and the iteration matrix into ssMassMatrix (not while the first tree
  // keeps its decomposition).
  void DoSimbNumeric(bool predict, numerics::VectRPtr x, numerics::VectRPtr v, int& Isubs, double alpha,
                     double alpha2) override;
  // The subsystem's current coordinates, velocities and predicted
  // accelerations into the body's bX, bV, bA.
  void LoadBodyCoordinates();
  // The same from the given coordinates and velocities (the current ones
  // where null); the accelerations only for a predicted state (zeros
  // otherwise).
  void LoadBodyCoordinates(numerics::VectRPtr x, numerics::VectRPtr v, bool Predicted);
  void FinishThreadForces();
  // The frame body at the flexible body's frame.
  void SetFramePosition();
  // "Frame X" ... "Frame aY, OmegaZ", then the body's node comments.
  void GetCoordComments(TStringList& List) const;
  void FirstInit();
  void RefreshExpressions(bool ForcesOnly) override;
  void RefreshData() override {}
  void SetNumericEquations(bool Value) override;
  void SetZeroCoordinates() override;
  void SetZeroVelocities() override;
  // Nodal coordinates are absolute: the zero configuration is the
  // undeformed body at its default place, at rest.
  void PutZeroConfiguration();
  void SimulationStarts(bool Start) override;
  void OnReadInitials() override;
  // The vectors, then the body's state (its relative state about its
  // frame) written into them.
  void SubsInitialAllocMem() override;
  void AnimStepEnd() override;
  // After an accepted step: nodes whose angles near their sequence's lock
  // take another sequence (TANCFNode::RebaseAngles), and the tree's
  // integration starts again from the converted state.
  void SingleStepEnd() override;
  // The nodes' angles back in the sequences they had when the run started,
  // in the body's arrays and the subsystem's vectors.
  void RestoreHomeAngles();
  // Jacobians of forces on the nodes are the body's own.
  void AddJacobianMatrixOfBody(numerics::MatrRPtr) {}
  // The subsystem's local force Jacobians, then the Jacobian blocks of the
  // nodes of this flexible body that force elements of any subsystem act
  // on (a force between two flexible bodies once, by the body of its
  // first flexible side).
  void AddLocalForceJacobianMatrix(numerics::MatrRPtr MM, int itree, int indss) override;
  // Every enabled applied force of the model whose first flexible body is
  // this subsystem's (the forces whose Jacobians its body adds).
  void ForEachOwnForce(const std::function<void(sim::TSimAppliedForce&)>& Visit) const;
  void StartDeleting();
  void SubsDoLAEvent(sim::TLAEvent ALAEvent) override;
  // The flexible body's energy at the subsystem's current state: kinetic
  // from the elements' mass matrices, the weight's potential, and stored:
  // the elements' strain energy and the fixations' springs.
  // False without a body or before the run's vectors exist.
  bool AddOwnEnergy(const numerics::TVector3& G, double& Kinetic, double& Gravity, double& Stored);
  // The flexible body's angular momentum about the global origin (global
  // axes) at the subsystem's current state, from the same mass matrices as
  // its kinetic energy (a tire's with its rim), added to H. False as
  // AddOwnEnergy.
  bool AddOwnAngularMomentum(numerics::TVector3& H);
  // The subsystem's vectors follow the body's new coordinate count.
  void MeshChanged();
  // Starts[i - 1] := the first column row i (1..n) of the iteration matrix
  // can hold: the rows of a node reach the first node of its elements
  // (enabled or not), a tire's rim rows its beads. False, for dense rows,
  // without a body, for another order or for a tire in reduced simulation
  // (whose interface rows follow its regions' moves).
  bool MassRowStarts(int n, std::vector<int32_t>& Starts);
  // MassIndxHor := the body's profile (SetMassIndexHorizon), MassIndxVert
  // := the columns' ends it gives; then CheckHeldMassRows.
  void ApplyMassProfile();
  // The profile of MassIndxHor lies within the rows the tree holds for the
  // subsystem's matrix (an internal error otherwise: a write left of them
  // would land outside the matrix).
  void CheckHeldMassRows() const;
  // The coordinates (the subsystem's own numbers, 1-based) that may act on
  // one another's generalized forces, in groups: every element's nodes (the
  // nodes of two elements meeting along an edge, whose seam takes the
  // pressure, for a pressurised body), every node alone, the nodes a force
  // element joins. False when the body's forces reach further (a tire: its
  // gas and rim; a node on a rigid body; a force element to another body
  // with coordinates) or it has coordinates besides its nodes'.
  bool CoordinateGroups(std::vector<std::vector<int>>& Groups) const;

  // Each node's angle sequence when the run started.
  std::vector<int> fHomeAngles;
  // The last start was refused: what its frames did after that is no
  // failure of the run.
  bool fStartRefused = false;

  // The six frame comments, in order.
  static const char* const FrameComments[6];

 private:
  // Out := the iteration matrix (its lower triangle within the profile,
  // taken symmetric) times a.
  void MultiplyIterationMatrix(numerics::VectRPtr a, std::vector<double>& Out) const;
  // The product taken out of the forces of the current state.
  std::vector<double> fInertiaShift;
  TANCFBodyHost fHost;
  bool fKindBuilt = true;
  bool fBodyInList = false;
  std::unique_ptr<TCustomANCFBody> fOwnedBody;
};

// The worker threads' part in the flexible subsystems' evaluation
// (threads/ANCFThreadManager.h); empty until that unit is initialised, and
// then the bodies compute their own loops.
struct TANCFThreadStages {
  // Makes the process's manager (sim::ANCFThreadManager).
  std::function<std::unique_ptr<sim::TCustomANCFThreadManager>()> NewManager;
  // Kinematics and internal forces of all the run's flexible bodies.
  std::function<void()> ComputeKinematics;
  // The elements' mass matrices of all the run's flexible bodies, and the
  // assembly of one subsystem's matrix from them.
  std::function<void()> PrepareMassMatrix;
  std::function<void(TSimANCFBody* Subsystem)> AssembleMassMatrix;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("NewManager", NewManager);
    Visit("ComputeKinematics", ComputeKinematics);
    Visit("PrepareMassMatrix", PrepareMassMatrix);
    Visit("AssembleMassMatrix", AssembleMassMatrix);
  }
};
extern TANCFThreadStages ANCFThreadStages;
// The manager exists and its threads are dealt for the running run.
bool ANCFThreadsEnabled();

// The kind's word for messages ("plate", "tri_plate", ...).
std::string ANCFKindWord(TANCFBodyType Kind);

// The simulation model's flexible subsystems, in the model's order (the
// ANCFList of the simulation model).
std::vector<TSimANCFBody*>& ANCFList();

// Sets the simulation subsystem class of "ancfbody" sub-models
// (SimSubsystemClasses[ssANCFBody]) to TSimANCFBody. Called with
// InitANCFBodyUnit.
void InitANCFSimulationUnit();
// The tires among ANCFList, in its order.
class TANCFTire;
std::vector<TANCFTire*> ANCFTireList();

}  // namespace zq::modules::ancf
