#pragma once
// Simulation subsystems: one group of bodies and joints of the input model
// whose equations of motion form a block of its tree's system.
//
// TCustomSimSubsystem   counts, coordinates and velocities with their stores,
//                       the base frame, the integrator's work vectors, the
//                       mass-matrix profile, the joints and the tree link;
// TSimGeneralSubsystem  bodies, force and cut-joint lists, the auxiliary
//                       variables at the tail of every vector, the kinematic
//                       answers of the bodies and the run hooks;
// TSimSubsystem         the concrete subsystem of one input subsystem.
//
// Vectors are 1-based heap blocks (numerics::VectRPtr) of VarCount entries
// unless noted; the subsystem owns and releases them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/DynLib.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::curves {
class TInterpolationFunction;
}

namespace zq::sim {

class TTreeInfo;
class TSimAppliedForce;
class TSimCutJoint;
class TSimQuaternion;

using TVectPair = OneBased<numerics::VectRPtr, 2>;
using TVectTriple = OneBased<numerics::VectRPtr, 3>;
// The history vectors of the integrators: [1..14] steps back, [1..2]
// coordinates and velocities.
using VarSetArr = OneBased<TVectPair, 14>;

// The integrator's work vectors of one subsystem, each VarCount long and
// created zeroed by AllocMemoryForSolver.
struct IntegrRec {
  VarSetArr w_{};
  VarSetArr w_h{};
  VarSetArr psi{};
  TVectPair psi_pred{};
  TVectPair pred_{};     // predicted coordinates [1] and velocities [2]
  numerics::VectRPtr psim;
  TVectTriple f_corr{};  // corrector work vectors (input of a solve)
  // Corrections of the step (output of a solve); dx[3] also holds the
  // accelerations that the numeric joints read.
  TVectTriple dx{};
  numerics::VectRPtr accVec;   // acceleration predictor handed to the equations
  numerics::VectRPtr accPred;  // predicted accelerations
};

class TCustomSimSubsystem : public TSimBasicElement {
  ZQ_CLASS(TCustomSimSubsystem, TSimBasicElement)
 public:
  explicit TCustomSimSubsystem(model::TBasicElement* AParent = nullptr);
  ~TCustomSimSubsystem() override;
  TCustomSimSubsystem(const TCustomSimSubsystem&) = delete;
  TCustomSimSubsystem& operator=(const TCustomSimSubsystem&) = delete;

  // ---- virtual operations
  virtual void RefreshData() {}
  virtual void AddLocalForceJacobianMatrix(numerics::MatrRPtr MM, int itree, int indss) {
    (void)MM, (void)itree, (void)indss;
  }
  virtual void SetZeroCoordinates();
  virtual void SetZeroVelocities();
  virtual void GetUpAndDownCoordArrays(std::vector<int>& UpperCoordArray, std::vector<int>& LowerCoordArray) = 0;
  // Kinematics of body n_body for the given coordinates and velocities.
  virtual void lDoAi0(numerics::Trans_Matr& ai0, numerics::VectRPtr x, int n_body) { (void)ai0, (void)x, (void)n_body; }
  virtual void lDoCoor(numerics::Coordin& r, numerics::VectRPtr x, int n_body) { (void)r, (void)x, (void)n_body; }
  virtual void lDoVel(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) {
    (void)vel, (void)x, (void)v, (void)n_body;
  }
  virtual void lDoVelA(numerics::Coordin& vela, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) {
    (void)vela, (void)x, (void)v, (void)n_body;
  }
  virtual void lDoAcc(numerics::Coordin& acc, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) {
    (void)acc, (void)x, (void)v, (void)n_body;
  }
  virtual void lDoAccA(numerics::Coordin& acca, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) {
    (void)acca, (void)x, (void)v, (void)n_body;
  }

  // ---- coordinates and velocities
  // Copies the coordinates into XStore (created on first use) and back; the
  // restore does nothing before a store.
  void StoreCoordinates();
  void ReStoreCoordinates();
  void StoreVelocities();
  void ReStoreVelocities();
  // IndxG and every vector of IntegrSet, zeroed; and their release.
  void AllocMemoryForSolver();
  void FreeMemoryForSolver();

  // The state elements read: predicted while the tree predicts, accepted
  // otherwise.
  numerics::VectRPtr CurrentX() const { return ssPredictorMode() ? IntegrSet.pred_[1] : xss[1]; }
  numerics::VectRPtr CurrentV() const { return ssPredictorMode() ? IntegrSet.pred_[2] : xss[2]; }
  // The tree's predictor flag; false without a tree.
  bool ssPredictorMode() const;
  // The tree's previous time; 0 without a tree.
  double ssTimePrevious() const;

  // ---- counts
  int JointCount() const { return fJointCount; }
  int BodyCount() const { return fBodyCount; }
  int SizeCount() const { return fSizeCount; }
  int VarCount() const { return fVarCount; }
  int FictCount() const { return fFictCount; }
  // Takes the counts of the subsystem's body tree as the input model's tree
  // computation gives them (auxiliary variables not included).
  void SetTreeCounts(int aJointCount, int aBodyCount, int aSizeCount, int aVarCount, int aConstraintCount = 0,
                     int aFictCount = 0);

  int ssIndex = 0;  // global simulation index, from 1
  int ConstraintCount = 0;
  int fBiFrcCount = 0;
  int InternalCutCount = 0;
  bool sSimmetricMassMatrix = true;
  double sTime = 0;
  numerics::TVector3 IGravitation{0.0};
  numerics::TVector3 ssPosition{0.0};
  bool OrientationPresented = false;
  bool PositionPresented = false;
  numerics::TMatrix3 ssOrientation = numerics::TMatrix3(1.0);
  numerics::VectRPtr XStore, VStore;
  TVectPair xss{};  // [1] coordinates, [2] velocities
  int SizeShift = 0;  // offset of the first equation in the tree's system
  IntegrRec IntegrSet;
  std::string FullPath;
  bool TreeFlag = false;
  int Marked = 0;
  // Profile of the mass matrix (1..SizeCount): first column of each row and
  // last row of each column that may be non-zero.
  numerics::VectIPtr MassIndxHor, MassIndxVert;
  int IHolonom = 0;
  TSimJointList SimJointList;
  numerics::TOOList JointFrcList;
  // Per-coordinate markers of the tree (SizeCount + 1 entries); a coordinate
  // marked 1 is never a dependent one.
  numerics::VectIPtr IndxG;
  TTreeInfo* ssTreeInfo = nullptr;

 protected:
  // Adds Delta to SizeCount and VarCount.
  void ShiftSizes(int Delta) {
    fSizeCount += Delta;
    fVarCount += Delta;
  }
  int fJointCount = 0;
  int fBodyCount = 0;
  int fSizeCount = 0;
  int fVarCount = 0;
  int fFictCount = 0;
  // Lengths the vectors were created with: xss, XStore and VStore, and the
  // solver's vectors. Counts may change before the vectors follow, so every
  // pass over a vector stays within its length.
  int fXLength = 0;
  int fSolverLength = 0;
  int fProfileLength = 0;
  int XLimit() const { return fVarCount < fXLength ? fVarCount : fXLength; }
  int SolverLimit() const { return fVarCount < fSolverLength ? fVarCount : fSolverLength; }
};

class TSimGeneralSubsystem : public TCustomSimSubsystem {
  ZQ_CLASS(TSimGeneralSubsystem, TCustomSimSubsystem)
 public:
  explicit TSimGeneralSubsystem(model::TBasicElement* AParent = nullptr);
  ~TSimGeneralSubsystem() override;

  void Init() override;
  void SetZeroCoordinates() override;
  void SetZeroVelocities() override;
  void GetUpAndDownCoordArrays(std::vector<int>& UpperCoordArray, std::vector<int>& LowerCoordArray) override {
    (void)UpperCoordArray, (void)LowerCoordArray;
  }
  // The body's current kinematic values; the vectors are not read.
  void lDoAi0(numerics::Trans_Matr& ai0, numerics::VectRPtr x, int n_body) override;
  void lDoCoor(numerics::Coordin& r, numerics::VectRPtr x, int n_body) override;
  void lDoVel(numerics::Coordin& vel, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) override;
  void lDoVelA(numerics::Coordin& vela, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) override;
  void lDoAcc(numerics::Coordin& acc, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) override;
  void lDoAccA(numerics::Coordin& acca, numerics::VectRPtr x, numerics::VectRPtr v, int n_body) override;

  virtual void SetNumericEquations(bool Value);
  // The numeric counterparts of the equations library's routines: the
  // whole evaluation of the subsystem (Isubs receives its status) and the
  // constraint record of a joint. They do nothing until the numeric
  // equations of the body tree provide them.
  virtual void DoSimbNumeric(bool predict, numerics::VectRPtr x, numerics::VectRPtr v, int& Isubs, double alpha,
                             double alpha2) {
    (void)predict, (void)x, (void)v, (void)Isubs, (void)alpha, (void)alpha2;
  }
  virtual void DoConstrNumeric(void* Joint, TSimJoint* SimJoint) { (void)Joint, (void)SimJoint; }
  virtual void AnimStepEnd() {}
  virtual void AnimStepStart() {}
  virtual void ComputeAutoDetection() {}
  virtual void DoGForceNumeric(numerics::VectRPtr B) { (void)B; }
  virtual bool FixFirstTranslation() { return false; }
  virtual void InputModel();
  virtual bool IsFlexibleWheelset() { return false; }
  virtual void NewSizes() {}
  virtual void SingleStepEnd() {}
  virtual void SimulationStarts(bool Start);
  virtual void OnReadInitials() {}
  virtual void StepEnd();
  virtual void SubsInitialAllocMem();
  virtual void SubsInitialFreeMem();

  // ---- counts of the auxiliary variables, which end every vector
  int NAuxVariables() const { return fNAuxVariables; }
  void SetNAuxVariables(int v);
  int NAuxVariables1() const { return fNAuxVariables1; }
  void SetNAuxVariables1(int v);
  int NAuxVariables2() const { return fNAuxVariables2; }
  void SetNAuxVariables2(int v);
  int NSimulinkVariables() const { return fNSimulinkVariables; }
  // Frees the vectors of the subsystem and of every tree, changes the counts
  // and allocates again; nothing when v is the current value.
  void SetNSimulinkVariables(int v);
  int NUserConstr() const { return fNUserConstr; }
  void SetNUserConstr(int v) { fNUserConstr = v; }
  bool CanIntegrate() const { return fCanIntegrate; }
  void SetCanIntegrate(bool) {}
  bool NumericEquations() const { return fNumericEquations; }

  // ---- queries
  int NAuxVar() const { return fNAuxVariables + fNAuxVariables1 + fNAuxVariables2; }
  // The masses of the bodies, the base body not counted.
  double TotalMass() const;
  bool ApplyOrientation() const { return OrientationPresented && !fNumericEquations; }
  int SkipVarsToSaveCount() const { return fNSimulinkVariables; }
  // The position (from 1) of the first body made for the input body Body;
  // -1 when none.
  int SimBodyIndex(const model::TBody* Body) const;
  // The input body of body index; null for the base body or outside.
  model::TBody* GetInpBody(int index) const;
  // The file of the subsystem's identifier macros; empty when it has none.
  std::string MacrosFileName() const;
  // The name of differential variable index (from 1): the state variables
  // of the force laws of DiffFrcList, law after law, then the differential
  // model variables of DiffVarList; empty outside.
  std::string GetDiffVarName(int index) const;

  // For every body 1..BodyCount: the coordinates on its way to the base,
  // joint after joint.
  void ComputeBodyCoordinates();
  // Zeroes the generalized forces: ssBVect[2] and CoordForceArray.
  void ClearForceArray();

  int NDiffFrcVars = 0;
  // The constraint force elements inside the subsystem and to other
  // subsystems, and its enabled internal gearings (their rows enter the
  // constraint blocks).
  int IntForceConstraintCount = 0;
  int ExtForceConstraintCount = 0;
  int EnabledInternalGearingCount = 0;
  double fTimePrevious = 0;
  numerics::MatrRPtr ssMassMatrix;  // owned by the tree
  bool ssMMCompute = false;
  numerics::Vec3RPtr* ssBVect = nullptr;  // owned by the tree
  TSimBodyList ArrayOfBody;
  model::TZQMBSObject* Owner = nullptr;  // the input subsystem
  std::vector<int> InternalCutIndex, ExternalCutIndex;
  std::vector<numerics::TOOList*> SimForceList;  // the typed force lists, not owned
  std::vector<TObject*> DiffFrcList;             // not owned
  numerics::TOOList DiffVarList;
  numerics::TOOList CutJointList;
  numerics::TOOList QuaternionList;  // the Euler-parameter sets (TSimQuaternion)
  // The way of every body to the base, one step per body: the body's own
  // joint (from 1; 0 ends the way), that joint's number of coordinates and
  // the inner body the way goes on with. Entry 0 is unused; empty until the
  // layout is read. Body b's way is its step followed by the inner body's,
  // so the ways of all bodies take one entry per body.
  struct TWayStep {
    int Joint = 0;
    int Coords = 0;
    int Inner = 0;
  };
  std::vector<TWayStep> WaySteps;
  // For body b and joint j, the number of coordinates of joint j on the way
  // from body b to the base (0 when joint j is not on that way).
  int Way_i(int b, int j) const;
  // The steps of body b's way to the base, each joint once, in joint order.
  void WayJoints(int b, std::vector<TWayStep>& Joints) const;
  numerics::TOOList IdentMacros;
  std::vector<double> CoordForceArray;
  // The linear-analysis solver attached to the subsystem (not owned), null
  // when none.
  TLASolverLink* SLASolver = nullptr;
  // Per sensor of the owner (in its list order): the sensor's point and the
  // number of the simulation body of its body (RefreshExpressions). A
  // sensor without a body keeps its entries.
  std::vector<numerics::TVector3> SimSensors;
  std::vector<int> SimSensorBodies;
  bool UseProfiles = true;
  bool MassMatrixInGlobal = true;

 protected:
  void FreeWay(int Rows);
  int fNAuxVariables1 = 0;
  int fNAuxVariables2 = 0;
  int fNUserConstr = 0;
  bool fCanIntegrate = true;
  int fNAuxVariables = 0;
  int fNSimulinkVariables = 0;
  bool fNumericEquations = false;
  int fOldBodyCount = 0;
};

enum TRigidBodyType : int { rbtRigidBody = 0, rbtRigidGranule = 1, rbtModalBeamBody = 2 };
enum TLAEvent : int { laeStore = 0, laeRestore = 1 };

class TSimSubsystem : public TSimGeneralSubsystem {
  ZQ_CLASS(TSimSubsystem, TSimGeneralSubsystem)
 public:
  // Creates the typed force lists in the order of every force pass.
  explicit TSimSubsystem(model::TBasicElement* AParent = nullptr);
  ~TSimSubsystem() override;

  // The subsystem's forces hold its inertia at the predicted accelerations
  // (accPred of its integration record), taken out again by its iteration
  // matrix, which carries its stiffness and damping: a flexible body. The
  // multistep steps hand such a subsystem the accelerations and velocities
  // at which its single correction is a Newton step; a rigid subsystem
  // (false) is evaluated at the plain prediction.
  bool InertiaInOwnForces = false;

  // The base body and one body per body of the input subsystem, each
  // carried by its hinge joint, and the children of every body (joints in
  // order, cut joints left out). Modal beam bodies and granules are created
  // by the subsystems that hold them.
  virtual void CreateBodies(TRigidBodyType bType);
  // Bodies added later: only a ballast adds any.
  virtual void AddBodies(TRigidBodyType bType) { (void)bType; }

  // Hooks: before the subsystem is deleted; a linear-analysis state event.
  virtual void StartDeleting() {}
  virtual void SubsDoLAEvent(TLAEvent ALAEvent) { (void)ALAEvent; }

  // The number of elements of the typed force lists.
  int ForceCount() const;
  // Element Index (from 0) of the typed lists in pass order when it is an
  // applied force; null otherwise and outside the lists.
  TSimAppliedForce* GetSimForce(int Index) const;
  // The element of the typed lists standing for aParent (a match in a later
  // list replaces one in an earlier list); null when none.
  TSimBasicElement* GetSimForceByParent(const model::TBasicElement* aParent) const;
  // Appends, once each and in pass order, the elements acting on the input
  // body Body: an applied force by its body 1, any two-body element by its
  // body 2.
  void AddForceList(std::vector<TSimBasicElement*>& List, const model::TBody* Body) const;
  // Lists every enabled applied force under each global coordinate
  // (SizeShift + c, from 1) of its bodies' CoordArray, a coordinate of body
  // 2 shared with body 1 of the same subsystem once. ForceforIndex grows as
  // needed; entry 0 is not used.
  void GetForcesForIndex(std::vector<std::vector<TSimAppliedForce*>>& ForceforIndex) const;

  // ---- equations library
  // Binds the subsystem's equations library FullPath/ZqTask64 (with the
  // platform's suffix) when the main model wants symbolic equations: loads
  // it, checks its version and resolves its entries into ssAllProc. Without
  // a usable library the subsystem runs on numeric equations. Always true.
  bool InitDLL(int ANSubsIdentical);
  // The export FunctionName of the loaded library, taken as named; null
  // without a library or export.
  void* GetExternalFunction(const std::string& FunctionName) const;
  // The library bound and it offers the element-parallel evaluation.
  bool SymbolicParallel() const { return !fNumericEquations && ssAllProc.GetParallel != nullptr; }
  // The file the library is loaded from; empty without a folder.
  std::string EquationsLibraryFileName() const;

  AllProcRec ssAllProc;          // the resolved entries (copies for the later members of a group)
  platform::TDynLib LibHandle;   // the library this subsystem loaded and releases
  bool DLLPresented = false;     // the library file exists
  int NSubsIdentical = 0;        // handed to InPzMem and FreePzMem
  // The input subsystem's equation-generation method (0 direct,
  // 1 articulated, 2 composite, 3) and equation language (0 Pascal, 1 C:
  // an entry not found is looked up once more with a leading "_").
  int lGenerationMethod = 0;
  int EquationLanguage = 0;

  // The typed force lists (owning); SimForceList holds them in this order.
  numerics::TOOList GearingList, SpringList, AirSpringList, SpherePlaneList, PointCurveList, CommonFricList,
      PointsPlaneList, PCList, ComboFrictList, LinearFrcList, CamList, SimAFrcList, BipolarFrcList, ScalarTqrList,
      ExtFrcList, BushingList, ConverterList;
  // The applied forces of the linear analysis's excitations on the
  // subsystem's bodies, last in every force pass. Not owned: each
  // excitation owns its force and takes it out again.
  numerics::TOOList ExcitationFrcList;
  numerics::TOOList BearingList, QuaternionList;
  std::vector<TObject*> TimeCurvesAsVelList;  // not owned
  std::vector<TObject*> SimVarList;           // the input model's variables, not owned

  // BodySequence: the joints from the leaves of the body tree toward the
  // base. Position i takes the hinge joint of the lowest-numbered body
  // whose only remaining tree neighbour is across that joint (a leaf, or a
  // body all of whose children are placed); a position that finds none
  // stays 0.
  void SetBodySequence();

  // For body i (1..BodyCount) the number of the joint that attaches it to
  // its parent body.
  numerics::VectIPtr Body_hinge;
  // Joint numbers in leaf-first order, positions 1..BodyCount (entry 0 is
  // not used).
  std::vector<int> BodySequence;

  // ---- numeric equations of the body tree
  // With numeric equations, SJointMatrix column sCoorIndex + k := column k
  // of each joint's (global) joint matrix. With a library of generation
  // method 0 or 2: the library's joint columns (SMatrCalc, for the
  // predicted or the accepted coordinates, joint i + OfsetIndex + 1),
  // turned by the base orientation and, for a tree joint, referred to the
  // global origin by the base position. Nothing otherwise.
  virtual void ComputeSJointMatrices(bool Prediction);
  // The phases the tree's data record selects (every phase without one):
  // kinematics (the joints' relative kinematics, then the body recursion
  // from the base and the joint matrices into global axes), composite
  // quantities and generalized forces into ssBVect[2], the mass matrix.
  void DoSimbNumeric(bool predict, numerics::VectRPtr x, numerics::VectRPtr v, int& Isubs, double alpha,
                     double alpha2) override;
  // The joint's record (24 Doubles): A12 transposed row by row, r12, v12,
  // om12, w12, e12; only kinds 0 to 3 write it.
  void DoConstrNumeric(void* Joint, TSimJoint* SimJoint) override;
  void DoGForceNumeric(numerics::VectRPtr B) override;
  // The joints' matrices from body-1 axes into global axes, referred to the
  // global origin; once per evaluation of the joints' kinematics (a second
  // call before the next kinematics changes nothing).
  void CorrectSMatrix();
  bool JointMatricesGlobal = false;
  // The relative kinematics of one input joint for the current (or the
  // predicted) coordinates: r12, A12, v12, om12, w12, e12 and the joint
  // matrix in body-1 axes at body 2's origin. The input joints compute
  // these themselves where they can; a subsystem may supply its own.
  virtual void JointRelativeKinematics(TSimJoint& Joint, bool predict);
  // In predictor mode: every free joint that is not cut (k-th in joint
  // order) takes its angular acceleration and the columns of its three
  // independent Euler parameters from the k-th entries of the subsystem's
  // quaternion tables, the columns referred to body 2's origin.
  void CompleteFreeJointRotations();
  // Rows of a cut joint's Jacobian over the body's coordinates: rows 1..3
  // the translational, 4..6 the rotational part of each coordinate's
  // column (copied for index 1, subtracted with add, else negated); the
  // rod's single row projects on et and er.
  void FormJacobianMatrixForGeneralized(const TSimCustomBody& SimBody, numerics::MatrRPtr LocalDeriv, int index,
                                        bool add);
  void FormJacobianMatrixForRod(const TSimCustomBody& SimBody, numerics::MatrRPtr LocalDeriv, int index, bool add,
                                const numerics::TVector3& et, const numerics::TVector3& er);
  // A 6 x 6 matrix of four 3 x 3 blocks [A B; C D] moved to another
  // reference point: X M X^T with X = [E 0; S E], S = -p~ (the last product
  // of D formed symmetric, B the transpose of the new C); with two points
  // X1 M X2^T (S1 = -p~, S2 = -r~).
  static void ShiftBlockMatrix(OneBased<numerics::TMatrix3, 4>& M, const numerics::TVector3& p);
  static void ShiftBlockMatrixTwoPoints(OneBased<numerics::TMatrix3, 4>& M, const numerics::TVector3& p,
                                        const numerics::TVector3& r);
  // The weights of the bodies (owner's automatic gravity): IGravitation of
  // subsystem 1 times mass times 9.81 in global axes, and its moment about
  // the origin of a body whose centre is offset.
  void ComputeGravity();
  void NewSizes() override;
  void SubsInitialAllocMem() override;
  // Per coordinate (entry c - 1, VarCount entries): the joint's motion
  // column in global axes.
  std::vector<numerics::TVector6> SJointMatrix;
  std::vector<double> JointJacobiVector;
  // The mass-matrix profile from "MassIndx.txt" in FullPath: SizeCount lines
  // of MassIndxVert, then SizeCount lines of MassIndxHor, the first integer
  // of each line. Numeric equations, no file, a short or non-numeric file or
  // values outside 1 <= MassIndxHor[i] <= i <= MassIndxVert[i] <= SizeCount
  // give the full profile (the last three with a warning). False when the
  // profile is full.
  bool ReadMassProfile();

  // ---- element factory (SimSubsystemFactory.cpp)
  // Creates, after the general preparation, the simulation elements of the
  // input subsystem's force, contact, joint and variable elements from
  // SimElementClasses() into the typed lists, the cut-joint list, the
  // Euler-parameter sets and the differential variables, and numbers the
  // state variables of the force laws and variables after the equations.
  // Elements whose body 2 is External, unconnected elements, contacts
  // without data and kinds without a class create nothing.
  void Init() override;
  // The counts of the input subsystem's body tree (after its CalcTree):
  // joints and bodies, the tree joints' coordinates (SizeCount), those plus
  // the cut joints' (VarCount) and the cut joints' constraints.
  void CalcCounts();
  // Called first by the destructor: joint angles go back to degrees (when
  // the subsystem converted them) and the time-function list is released.
  void DestroyElements();
  // The cut joints of the gear pairs (GearingList) and of the enabled
  // point-curve contacts (PointCurveList), through SimElementClasses()'s
  // GearCutJoint and PointCurveConstraintJoint: appended to CutJointList
  // once each (JointIndex := position), the position to InternalCutIndex
  // or ExternalCutIndex by the element's Internal; and taken out again
  // (not freed: their elements own them), each removing the last entry of
  // its index array.
  void AddCutGearing();
  void RemoveCutGearing();
  // The constraint counts of the force elements: enabled gear pairs and
  // enabled point-curve contacts that carry a cut joint, inside the
  // subsystem (IntForceConstraintCount) and to other subsystems
  // (ExtForceConstraintCount), and the enabled internal gear pairs
  // (EnabledInternalGearingCount). Init ends with it.
  void CountForceConstraints();
  // The time functions to prepare at a run's start: interpolation
  // functions (owned through FileFunctions), curves, the data of driven
  // transformations and rod joints (not owned).
  std::vector<TObject*> tFileFuncList;
  std::vector<std::unique_ptr<curves::TInterpolationFunction>> FileFunctions;
  // Set by whoever turns the joints' initial rotation angles (lCoord0 of
  // the variable rotations) into radians for the run; the destruction turns
  // them back only then.
  bool JointAnglesInRadians = false;
  // Surface-function numbers of the contacts: the external functions by
  // name (upper case, trimmed), a number each.
  std::vector<std::pair<std::string, int>> ContactFunctionNames;
  int SurfaceFunctionCount = 0;
  // The surface functions of the Z-parametric graphic elements, by name in
  // order of first appearance (position = number, letter case ignored).
  std::vector<std::string> SurfaceFunctionNames;
  // ---- end of element factory
  // ---- input model layout (SubsystemInputModel.cpp)
  // After the general layout: the owner's joints in JointSequence order
  // take their bodies, freedoms, direction and coordinates (tree joints
  // from 0, cut joints after SizeCount), Body_hinge, the initial state in
  // xss (variable rotations turned from degrees into radians in the input
  // model, free joints' Euler parameters and translations), the mass-matrix
  // profile and Way_i.
  void InputModel() override;
  // Points every input joint's coordinate, velocity and acceleration arrays
  // (current and predicted) at its entries of the given vectors; null
  // vectors clear the pointers.
  void SetJointLocalCoords(numerics::VectRPtr X, numerics::VectRPtr XPred, numerics::VectRPtr V,
                           numerics::VectRPtr VPred, numerics::VectRPtr A, numerics::VectRPtr APred);
  // Gives the input model back the initial coordinates InputModel turned
  // into radians: a value still as converted gets its exact former value,
  // one changed since is turned back into degrees. Runs once; the
  // subsystem's destruction calls it too.
  void RestoreInputCoordinates();
  // While the input model places its bodies (it reads its initial
  // coordinates in degrees): Degrees true turns the converted coordinates
  // back into degrees, false into radians again, exactly as before when
  // nothing changed them in between.
  void SetInputCoordinatesInDegrees(bool Degrees);
  void SubsInitialFreeMem() override;

  // ---- force pass and run hooks (SimSubsystemForces.cpp)
  // The force pass: the weights, then every applied force of the typed
  // lists in pass order. aIndex -1 computes them all; a global coordinate
  // number computes the forces ForceforIndex lists under it, lets the other
  // forces on a body of a subsystem owning that coordinate add their last
  // loads, and skips the rest. An element that fails ends the pass with
  // texts 1751 and 1752 and the run's error code 1000000. Then, on replay,
  // the cut joints' first moments from their stored forces; with numeric
  // equations the generalized cut joints' joint forces; the equations
  // library's force functions when it has them.
  void ComputeForces(int aItree, int aIndex);
  void ComputeCutJointForces();
  // The equations library's force functions at the tree's time and the
  // predicted state, when the library has them.
  void ComputeLibraryForces();
  // The model variables of the first stage (after zeroing the joints'
  // Jacobian terms when Jacobians are used) and of the second.
  void ComputeFirst();
  void ComputeSecond();
  // Before a force pass: the bodies refresh (not in solver mode 9 after
  // time 0), and every model variable is marked not computed.
  void Refresh();
  // The sum of the bodies' kinetic energies.
  double KineticEnergy() const;
  // Run start and end: the acceleration predictor zeroed, the time
  // functions read as velocities back at their start, then the general
  // hooks; the end also refreshes the subsystem.
  void SimulationStarts(bool Start) override;
  // After an accepted step: every element's step-end event, then the time
  // functions read as velocities keep the step's value and time.
  void SingleStepEnd() override;
  // At an output point: the step end of every applied force of the typed
  // lists (the point sets add up their friction work).
  void StepEnd() override;
  // Every joint, every body and the listed force elements record results.
  void ComputeResults() override;
  // Every applied force of the typed lists stores its results.
  void StoreForceResults();
  // Every element of the typed lists runs its automatic attachment.
  void ComputeAutoDetection() override;
  // Parameters again from the identifiers (nothing without an owner).
  // Unless ForcesOnly: the bodies, the owner's cut free joints, the base
  // placement (ssPosition, ssOrientation and their presence flags, within
  // 1e-12) and the cut joints. Then the owner's gravity expressions into
  // IGravitation, the elements of the typed lists and BearingList, the
  // sensors (a sensor without a body: warning 1937, its entries kept),
  // the expression points of the time functions' curves and the time
  // functions read as velocities back at their start.
  void RefreshExpressions(bool ForcesOnly) override;
  // The element Jacobians that elements add themselves (their
  // AddJacobianMatrix event) with p, the iteration matrix.
  void AddJacobianMatrix(numerics::MatrRPtr p);
  // The joints' diagonal terms (JointJacobiVector) at the subsystem's rows
  // of the tree's matrix MM, then every differential law's Jacobian.
  void AddLocalForceJacobianMatrix(numerics::MatrRPtr MM, int itree, int indss) override;
  // The body walk of the numeric equations: true visits the bodies from a
  // list in tree order (no recursion, so any depth is safe), false runs the
  // bodies' recursive operations; both give the same results.
  bool IterativeBodyWalk = true;
  // The bodies in tree order from the base (parents before children),
  // taken from the bodies' child lists once after CreateBodies made them
  // (again when the body list changed its length or base body).
  const std::vector<TSimCustomBody*>& BodyWalkOrder();
  // Every body's mass matrix entries, the bodies in Order (parents before
  // children), each given its ancestors' joints from the walk's path.
  void OwnMassMatrixEntriesInOrder(const std::vector<TSimCustomBody*>& Order);
  // The forces listed under every global coordinate (entry 0 unused), as the
  // model object builds them; null: no force is listed.
  const std::vector<std::vector<TSimAppliedForce*>>* ForceforIndex = nullptr;

 private:
  struct TConvertedCoordinate {
    model::TBasicElement* Transformation = nullptr;  // the elementary transformation (not owned)
    double* Value = nullptr;                         // its initial coordinate
    double Degrees = 0, Radians = 0;
  };
  // Restores the converted coordinates when the subsystem goes.
  struct TCoordinateRestorer {
    TSimSubsystem* Owner = nullptr;
    ~TCoordinateRestorer() {
      if (Owner) Owner->RestoreInputCoordinates();
    }
  };
  std::vector<TConvertedCoordinate> fConvertedCoordinates;
  std::vector<TSimCustomBody*> fWalkOrder;
  std::vector<TSimCustomBody*> fWalkStack;
  bool fWalkOrderBuilt = false;
  size_t fWalkOrderLimit = 0;
  TSimCustomBody::TMassPath fMassPath;
  TCoordinateRestorer fCoordinateRestorer{this};

 private:
  // Work storage of SetBodySequence: per body the number of its joints
  // still to place and the exclusive or of their numbers (the joint itself
  // once one is left), per joint its (at most two) bodies.
  struct TBodyRow {
    int count = 0;
    int joints = 0;
  };
  struct TJointColumn {
    int rows[2] = {0, 0};
    bool used = false;
  };
  std::vector<TBodyRow> fSequenceRows;
  std::vector<TJointColumn> fSequenceColumns;
  std::vector<int> fSequenceHeap;
};

// The Euler parameters (q0 scalar, unit norm) of the rotation by AngleDeg
// degrees about Axis, as a free joint's initial orientation: taken from the
// rotation matrix's trace and diagonal with the signs of its skew part;
// (1, 0, 0, 0) for a zero norm.
void FreeJointEulerParameters(double AngleDeg, const numerics::TVector3& Axis, double q[4]);

// A model name that names one folder: not empty, no separator or drive,
// not "." or "..".
bool IsPlainModelName(const std::string& Name);

}  // namespace zq::sim
