#pragma once
// The flexible tire: a closed ring (angles 0..2 pi) of the meridian profile
// of its parameter set, meshed into tire elements (TTireANCFElement on
// TANCFTireTemplate), whose two bead rings sit on a rigid rim. The rim is
// the tire's own rigid-body part (the tire is the rigid body of its
// subsystem) and its node, TANCFRigidBodyNode, carries the rim's mass and
// inertia, the loads of the force elements at index point -5 and, with
// rigid coupling, the bead nodes.
//
// Coordinates: six per free node in node order, then the six rim
// coordinates. Node n = i*(NS + 1) + k of section i and profile node k;
// with rigid coupling the nodes k = 0 and k = NS are attached to the rim
// and have none: 6*(NAlpha*(NS - 1) + 1) coordinates; with elastic
// coupling 6*(NAlpha*(NS + 1) + 1).
//
// The reduced model (TireModelReducer.h) is condensed in the reduction
// process; in reduced simulation the tire integrates its full region and
// rim only (TireReducedRun.cpp): full node k owns coordinates 6k .. 6k+5.

#include <memory>
#include <vector>

#include "platform/rtl/StringList.h"

#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/tire/ANCFRigidBodyNode.h"
#include "modules/ancf/tire/ANCFTireTemplate.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/TireRoadContact.h"
#include "simshell/TireContactPoints.h"

namespace zq::model {
class TBody;
class TContFrc;
}  // namespace zq::model

namespace zq::modules::ancf {

class TTireRoadContactParam;
class TTireModelReducer;

// The index point of the rim in the tire's point queries and forces.
constexpr int RimIndexPoint = -5;
// A batch run asks every tire for test-rig mode (granted when the run can
// have a rig).
extern bool TireTestRigRequested;
// A batch run asks every tire made after it for elastic rim coupling.
extern bool TireElasticCouplingRequested;
// A ground body and exactly one tire in the run.
bool RunCanHaveTireTestRig();
// Why a run cannot have a tire test rig.
constexpr int TextNoTireTestRig = 92443;
// The run's error code of that refusal.
constexpr int NoTireTestRigErrorCode = 1001;
// The text shown when a reduced tire model is asked for.
constexpr int TextReducedTireNotReady = 92442;
// Why a reduced tire cannot run: its full region is away from the road.
constexpr int TextReducedTireAwayFromRoad = 92444;

class TANCFTire : public TANCFSR, public IANCFTireTemplateOwner {
 public:
  explicit TANCFTire(TANCFBodyHost* aOwner);
  ~TANCFTire() override;

  TANCFTireParam* ANCFTireParam = nullptr;
  std::unique_ptr<TANCFRigidBodyNode> RimBody;
  // Angular velocity of the steady rotation the node handler applies; 0
  // switches it off.
  double WheelAngularSteadyVelocity = 0;
  // The test-rig settings, made by FirstInit (or for the editor, see
  // TestRigParametersForEditing) only when the run has a ground body and
  // this tire alone; null otherwise.
  std::unique_ptr<TTireTestRigParameters> TireTestRigParameters;
  // The ground moves under the wheel at the rig speed (see
  // StartComputeForces).
  bool TestRigMode = false;
  // The rig's settings when the run can have a rig (a ground body and
  // exactly one tire), none otherwise. A set made before carries its values
  // that no identifier holds into the new one.
  void FirstInit() override;
  // The rig's settings for the editor before the first run: made now when
  // the model can have a rig and none exists yet; null when it cannot.
  TTireTestRigParameters* TestRigParametersForEditing();
  // In test-rig mode the rig's ground body moves at (-V0, 0, 0), V0 the
  // rig speed; otherwise nothing. Called before every force pass.
  void StartComputeForces();

  bool RigidTireConnection() const { return fRigidTireConnection; }
  // A new value rebuilds the mesh and the coordinates; the current one
  // changes nothing (and clears ShouldRefreshGeometry).
  void SetRigidTireConnection(bool Value);
  TTireModelMode TireModelMode() const { return fTireModelMode; }
  // The reduction process is refused (message, false) for a tire whose
  // beads are elastically coupled; reduced simulation while the reducer is
  // not ready. A change rebuilds the reducer's regions for the rim angle.
  bool SetTireModelMode(TTireModelMode Value);
  // The reduced model's static modes exist.
  bool IsReady() const;
  // The node states for the coordinates as numbered now: the state arrays
  // sized, the active nodes with coordinates pointing at theirs, the others
  // at none; the rim's index follows.
  void BindReducedNodeStates();
  // In reduced simulation the reduced region is drawn where the reducer
  // puts it.
  void ComputeGO() override;
  // In reduced simulation: the regions follow an edited rim angle; true
  // when they moved (the coordinates then belong to other nodes).
  bool OnCoordinateChanged() override;
  // In reduced simulation: the rim frame, the interface nodes and the
  // reduced region's nodes from the tire's state arrays.
  void LoadReducedStateForDrawing();
  // In reduced simulation: the kinetic, gravity and elastic energy of the
  // reduced region, from its nodes as the static modes place them for the
  // current rim and interface nodes (the condensed model's energy), added
  // to the sums. Nothing otherwise.
  void AddReducedRegionEnergy(const numerics::TVector3& G, double& Kinetic, double& Gravity, double& Stored);
  // The gas's energy, the inflation pressure's potential: -p times the
  // growth of the volume between the shell and the rim since the
  // reference shape (the elements' current surfaces; the rim moves
  // rigidly). 0 when it is not counted (GasEnergyCounted). In reduced
  // simulation the reduced region bounds the gas where its modes place its
  // nodes (as for AddReducedRegionEnergy).
  double GasEnergy();
  // The pressure's work is the change of GasEnergy: a pressure on the
  // elements' current surfaces (a rectangle mesh) in full or reduced
  // simulation.
  bool GasEnergyCounted() const;
  // In reduced simulation: the reduced region's momentum from the same
  // placed nodes (TCustomANCFElement::Momentum), added to P and H. Nothing
  // otherwise.
  void AddReducedRegionMomentum(numerics::TVector3& P, numerics::TVector3& H);
  // In reduced simulation the condensed system matrix into M.
  void AddReducedMassMatrix(numerics::MatrRPtr M);
  // The tire's reduced model, made with the tire.
  std::unique_ptr<TTireModelReducer> Reducer;

  // What the tire templates read: the contact grid of the tire's
  // road-contact parameters (one cell without them) and the profile's
  // distance from the wheel axis.
  int NContactX() const override;
  int NContactY() const override;
  double ProfileRadius(double S) const override { return GetProfileRadius(S); }

  int GetVarCount() const override;
  int GetFullVarCount() const;
  // a (1-based) is one of the rim's six coordinates.
  bool IsRimCoordinate(int a) const;
  // Bead nodes (k = 0 or NS of every section) on the rim with rigid
  // coupling; none with elastic coupling.
  void AssignNodeRigidBodies() override;
  int GetNSFromParameters() const override;
  int GetNAlphaFromParameters() const override;
  // H := |H| of the set; the angles stay 0..2 pi.
  void ReadGeometryParameters() override;
  // The shell's refresh, the templates' profile ranges, the elements' rim,
  // the rim's mass and inertia (diag(Ix, Iy, Ix) in rim axes).
  void RefreshExpressions(bool ForcesOnly) override;
  // The shell's mesh and node topology, then the rim's lists of attached
  // nodes and their elements, and the rim node's blocks.
  void Init() override;
  // The rim's kinematics, the shell's nodes and elements, the rim's forces;
  // the rim's applied loads are cleared for the force elements to come.
  // When a linear analysis perturbs a rim coordinate only the rim, its
  // attached nodes and their elements are recomputed.
  void ComputeKinematics(bool Predict) override;
  // The body's refresh at the start of every force pass, and the rim's and
  // the nodes' applied loads cleared with it: a pass per subsystem (the model's exact
  // Jacobians) must not add the force elements' loads on the rim again.
  void Refresh() override;
  // The free nodes' entries, then the rim's.
  void GetGForces(numerics::VectRPtr BVect) override;
  void GetMassMatrix(numerics::MatrRPtr M) override;
  // The worker threads' hooks: the rim's kinematics before the nodes'
  // (in a run), the rim's forces (its applied loads cleared) after the
  // elements' and the rim's mass blocks into the subsystem's matrix after
  // the nodes' shares.
  void PrepareThreadKinematics(bool Value) override;
  void FinishThreadForces() override;
  void FinishThreadMassMatrix() override;
  TMatrix3 GetA0Base() const override { return GetAi0Body().T(); }
  // The rim follows its six coordinates (the last of the block): its place
  // relative to the input element's position along the global axes, its
  // turn by the frame-angle sequence (3-1-2) relative to the element's
  // orientation. The frame of the body is the rim.
  void FrameCoordinatesToKinematics() override;
  void KinematicsToFrameCoordinates() override;
  // The rim at its zero coordinates, with the frame's velocity.
  void SetDefaultFramePosition() override;
  // The shell's profile, then the rim rows reach back to the first free
  // node of an element at a rim-attached node.
  void SetMassIndexHorizon(numerics::VectIPtr Horizon) override;
  // The node of a coordinate, among the free nodes only.
  TANCFNode* NodeByCoord(int AIndex) override;
  // The shell's element state, then the rim's: a perturbed rim coordinate
  // brings back the rim's forces and its attached nodes' elements.
  void ANCFLAEvent(int ALAEvent) override;
  // The free nodes' comments, then the rim's six.
  void GetCoordComments(TStringList& List) const override;
  void SimulationStarts(bool Start) override;
  // The rim's state (the tire's rigid-body part) from the rim coordinates
  // of bX, bV, bA.
  void RimFromCoordinates();
  // -5: the rim's coordinates, translations along the global axes and the
  // angle rates' rotations about the rim's origin.
  bool RigidPartScrews(int Index, int& First, numerics::TVector6* Screw) const override;
  // The bushing of the model joining the tire's body to another (the last
  // one found); its point on the tire becomes the rim (-5). Null when none.
  sim::TSimAppliedForce* HubCoupling = nullptr;
  void FindHubCoupling();
  double GetTotalMass() const override;
  // The shell's picture (black, grey highlights), then the rim's: a
  // reference to the model's graphic object the tire's record names ("go";
  // none for -1), drawn in the rim's axes.
  void CreateGE() override;
  // The shell's kinetic energy and the rim's.
  double KineticEnergy();

  // ---- elastic rim coupling
  // With elastic coupling every bead node (k = 0, then k = NS, of every
  // section) is tied to the rim by a spring-damper with the record's
  // locking factors: KLocking and DLocking pull the node's place towards
  // its place on the rim, r0 + R + A(th)*p0 (p0 the node's place in the
  // body, R and th the rim's coordinates); KALocking and DALocking hold the
  // node's turn to the rim's. The turn gap is the small-rotation vector
  // (the skew part) of the relative rotation S = N Rest A^T (N the node's
  // axes, A the rim's, Rest their relation at rest), KA sin(psi) n for a
  // relative turn psi about n, whatever the turns the two share; its energy
  // KA (1 - cos psi) = KA (3 - tr S)/2 makes the moment a gradient. The
  // ties' reactions act on the rim's coordinates.
  struct TRimTie {
    int Node = 0;
    TVector3 P0{0.0};
    // The node's angle coordinates at rest.
    TVector3 A0{0.0};
    // N0^T A0: the rim's axes at rest seen from the node's at rest.
    TMatrix3 Rest{1.0};
  };
  std::vector<TRimTie> RimTies;
  void RefreshFixation() override;
  void FreeFixation() override;
  // The shell's fixations and the ties.
  double FixationEnergy() const override;
  // The ties' spring energy at the coordinates bX.
  double RimTieEnergy() const;
  // The ties' forces (gradient of their energy plus damping) into the
  // node's and the rim's entries.
  void AddRimTieForces(numerics::VectRPtr BVect) const;
  // The ties' Jacobian, Weight times the stiffness plus DampingWeight
  // times the damping, into the lower triangle of M: the blocks of each
  // node, of the node with the rim, and of the rim.
  void AddRimTieJacobian(numerics::MatrRPtr M, double Weight, double DampingWeight) const;

  // ---- road contact
  // Per tread element with a contact point: the input contact element and
  // its simulation element (same order).
  std::vector<std::unique_ptr<model::TContFrc>> ContactList;
  std::vector<std::unique_ptr<TTireContZPoint>> SimContactList;
  // The contact grid of the last build.
  int NContactXOld = 0, NContactYOld = 0;
  // The sum of the contact forces of the last UpdateContactVectors.
  TVector3 ContactForceSum{0.0};
  bool ContactEnabled() const { return fContactEnabled; }
  // Stores the setting and switches every contact element.
  void SetContactEnabled(bool Value);
  // Every contact element off, then on again when a node of its element
  // lies below z = 0.02.
  void SetEnabledContacts();
  // Rebuilds every contact element: the tread points moved to the tread
  // surface, then per tread element the points it does not share with an
  // earlier element and that the tread geometry lets touch.
  void CreateContacts();
  void ClearContacts();
  // One point set of the element of the first code against the road.
  TTireContZPoint* CreateContactElement(const std::vector<int>& PointIndices, const std::vector<TVector3>& Points);
  // The sum of the contact forces of the points pressed on the road, into
  // user-variable entries 120..122 when the values exist.
  void UpdateContactVectors();
  // The road-contact parameters; null without them.
  const TTireRoadContactParam* RoadContactParameters() const;
  // |the smallest y| of the profile's nodes.
  double RatedRadius() const;
  // The places along the circumference where a repeated pattern of pitch
  // b is tried for the place Rho: Rho brought into [0, b] (only for b > 0),
  // then it, one and two pitches on and one back. False for b <= 0.
  static bool PeriodicCandidates(double Rho, double b, double C[4]);
  // The place r and velocity v (either may be null) of the contact point of
  // Index (v of the point carried by the frame at the offset ro from it);
  // false when Index is no contact code. A code of no element or point
  // gives zeros.
  bool ContactPointKinematics(int Index, const TVector3& ro, TVector3* r, TVector3* v) const;
  // Every contact point of every contact element on the road (its material
  // point moved along the contact normal by its penetration); a point
  // pressed on the road with its normal and friction force from where it
  // touches. What the trajectory window draws.
  void DrawContactPoints(std::vector<simshell::TTireContactPoint>& Points) const;
  // After each step, the contact elements that computed a force.
  void SingleStepEnd() override;

  // ---- index point -5: the rim
  using TANCFSR::GetBodyAngVel;
  using TANCFSR::GetBodyPoint;
  using TANCFSR::GetBodyVeloc;
  void GetBodyPoint(const TVector3& rho, TVector3& r, int& IndexPoint, bool roGlobal) const override;
  void GetBodyVeloc(const TVector3& rho, TVector3& v, int& IndexPoint, bool roGlobal) const override;
  void GetBodyAngVel(const TVector3& rho, TVector3& Value, int& IndexPoint) const override;
  void GetBodyOrientation(const TVector3& rho, TMatrix3& Value, int index, bool ForConstraints) const override;
  // At -5 the rim takes Force (global) and Torque + Point x (A Force) in
  // rim axes (Point in rim axes); elsewhere the shell's nodes.
  void AddForce(const TVector3& Force, const TVector3& Torque, const TVector3& Point, int& IndexPoint) override;

  // The rim angle (the last coordinate) rounded to whole sections, in
  // [0, 2 pi): a value within 1e-8 of 2 pi is 0.
  double AlphaR() const;
  static double RoundToSections(double Phi, int NAlpha);
  // Why a reduced run of the tire from its present coordinates would meet
  // the road outside its full region, or empty. The full region lies about
  // the section the rim angle names (section 0 at rim angle 0); the road is
  // the plane z = 0 (of the base, or of the test rig's ground, which starts
  // there), below the rim. A tire whose first section faces away from the
  // road (built with section 0 at the top) would meet the road with its
  // reduced region, which takes no contact, and fall through. Empty without
  // road contact or reducer, for a wheel whose axis stands within 30
  // degrees of the road's normal, and for a tire whose rim's centre is
  // farther from the road than one and a half of its radii.
  std::string ReducedRoadRefusal();
  // Steady rotation about the wheel axis at WheelAngularSteadyVelocity:
  // the node's acceleration A^T*(-w^2*(x0, 0, z0)) of its body-frame place.
  void SteadyRotationKinematics(TANCFNode* Node);
  void AssignAdditionalNodeKinematics(bool DoAssign);
  // Rows e1, e2, e3: e2 the wheel axis (the rim's y axis), e1 = e2 x z
  // normalised (the rim's x axis when the wheel axis is vertical), e3 =
  // e1 x e2; returned transposed (columns).
  TMatrix3 GetWheelFrame() const;
  // The rotation about y by -2 pi/NAlpha times node n's section.
  TMatrix3 GetSectionRotation(int n) const;
  // A kinematic value of node Index relative to the rim: LocType 0 place,
  // 1 velocity, 2 acceleration; in the frame of LocTypeAdv (0 the wheel
  // frame, 1 the rim, 2 the node's section); Component 0..2 or 3 the
  // length. 0 for a node that does not exist.
  double ComputeNodeVariable(int Index, int LocType, int LocTypeAdv, int Component) const;

 private:
  // GasEnergy over the elements' surfaces and seams as they are now (every
  // element taking part).
  double SurfaceGasEnergy() const;
  // Copies RoContact of every tread template to RoContactFull, moved onto
  // the tread surface.
  void MoveContactPointsToTread();
  model::TBody* ContactRoadBody() const;
  void ContactsSimulationStarts(bool Start);
  bool fContactEnabled = true;
  bool fRigidTireConnection = true;
  TTireModelMode fTireModelMode = tmmFullSimulation;
};

}  // namespace zq::modules::ancf
