#pragma once
// Constraint elements of the simulation: blocks of constraint equations over
// the coordinates of one or two subsystems (TSimConstraint), the user
// constraints computed by a model's equations library (TSimUserConstraint),
// and the cut joints, joints of the input model taken out of the body tree
// and kept as equations (TSimCutJoint).
//
// Every block holds its residuals at position, velocity and acceleration
// level (LocalConstraints[1..3]) and its Jacobian rows over the coordinates
// of body 1's subsystem (LocalDeriv1) and, for a cut joint between two
// subsystems, of body 2's (LocalDeriv2). Rows and columns count from 1.
//
// What a cut joint takes from its subsystems (their joint matrices, the
// relative transform of a joint, a user-constraint routine) it reaches
// through the table CutJointServices, which the subsystems' binding fills and
// tests fill with closed-form mechanisms. Data of the input joint (points,
// axes, kinds) are plain fields that the binding sets from the input model.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::sim {

class TTreeInfo;

struct TCutJointServices {
  // The joint matrix of subsystem isubs: for coordinate k (1..VarCount) at
  // entry k - 1 the velocity of the material point at the global origin
  // (translational part) and the angular velocity (rotational part), global
  // axes, that a unit rate of coordinate k produces. Null when unknown.
  std::function<const numerics::TVector6*(int isubs)> JointMatrix;
  // The subsystem's constraint routine: fills the joint's record Block for
  // joint number J of subsystem isubs at the coordinates x and velocities v:
  // a generalized joint's NormRec with its relative transform, a rod's
  // BeamRec with its length, rate and second derivative (x and v null: the
  // rod needs no state). Both records are declared with the equations
  // library's interface.
  std::function<void(void* Block, numerics::VectRPtr x, numerics::VectRPtr v, int J, int isubs)> ConstrCalc;
  // The user-constraint routine of subsystem isubs: equation Eq (from 0) at
  // the coordinates x and velocities v into its Jacobian row and residuals.
  std::function<void(numerics::VectRPtr x, numerics::VectRPtr v, numerics::MatrRPtr Deriv,
                     numerics::VectRPtr Res1, numerics::VectRPtr Res2, numerics::VectRPtr Res3, int isubs, int Eq,
                     bool Prediction, int NRight)>
      UserConCalc;

  // Every member, by name (platform/rtl/HookTable.h).
  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("JointMatrix", JointMatrix);
    Visit("ConstrCalc", ConstrCalc);
    Visit("UserConCalc", UserConCalc);
  }
};

extern TCutJointServices CutJointServices;

// The parallel-forces switch of the solver settings: under the tree Park
// steps (methods 5 and 8) the element-parallel solver computes the forces.
// Element Jacobian blocks are formed while UseJacobians
// (sim/core/MainObject.h) is on.
extern bool ParallelForces;
// The element-parallel solver integrates the model (method 9): the cut
// joints are its joint elements, which read their loads, so they store
// them without applying them. Under the parallel-forces switch the
// element-wise model computes no joints: the cut joints apply their loads
// as without it.
bool CutJointForcesInParallel();

class TSimConstraint : public TSimAppliedForce {
  ZQ_CLASS(TSimConstraint, TSimAppliedForce)
 public:
  // The bodies, points, loads and Jacobian block are those of the applied
  // force (TSimAppliedForce): the force on body 2 in global axes (body 1
  // takes its negative), Moments[1] on body 1 and Moments[2] on body 2, and
  // J11[i][j] (index 1 translation, 2 rotation).
  explicit TSimConstraint(model::TBasicElement* AParent = nullptr) : TSimAppliedForce(AParent) {}
  ~TSimConstraint() override;

  // Allocates the Jacobian rows (unless CompliantOnly) and the residuals for
  // NMaxConstraints equations.
  void Init() override;
  // Re-dimensions the equation block.
  virtual void ReSetNConstraint(int NewNConstraint);
  // The Jacobian rows take the coordinate counts the subsystems have now
  // (after a subsystem's count changed); their values start from 0.
  virtual void SizesChanged();
  // Residuals, Jacobian rows and NLocalEquations at the current (false) or
  // predicted (true) state. The base clears the Jacobian rows.
  virtual void CalcConstraints(bool Prediction);
  // A constraint has no force of its own; compliant cut joints override.
  void Compute() override {}

  // The tree of the element: that of its bodies, else the tree of subsystem
  // isubs1.
  TTreeInfo* Tree() const;
  // The tree's number of right-hand sides (1 without a tree).
  int beNRight() const;
  // The coordinate count of subsystem s (0 without one).
  static int SizeCount(int s);
  // The element's name in messages: its input element's, else Name.
  std::string ElementName() const;
  // Adds v*v to constraint norm Level of the tree.
  void AddNorm(int Level, double v) const;
  // Element Jacobian blocks are formed: UseJacobians on, no stored result
  // replayed, and a time integration or the linear analysis's own
  // equilibrium search.
  static bool ElementJacobians();

  int NMaxConstraints = 0;
  numerics::MatrRPtr LocalDeriv1;
  int NLocalEquations = 0;
  OneBased<numerics::VectRPtr, 3> LocalConstraints{};
  int NAuxiliary = 0;
  bool CompliantOnly = false;
  std::string Name;

 protected:
  // Reports error Code with Text through the program message function once
  // per element and run (until ResetReports); the code always goes to
  // SimulationErrorCode.
  void ReportOnce(int Code, const std::string& Text);
  // The same with the localised text of a run error code about this element.
  void ReportSimulationError(int Code);
  // Reports a fault of the element's data once per run (Key tells the
  // faults apart) with the general element error text; no run error code.
  void ReportElementFault(int Key);

 public:
  void ResetReports() { fReported.clear(); }

 protected:
  void FreeConstraintArrays();
  void AllocConstraintArrays();
  int fDeriv1Rows = 0, fDeriv1Cols = 0;
  int fResidualRows = 0;
  std::vector<int> fReported;
};

// The equations of a model's equations library, beside the cut joints of
// its subsystem; no bodies, no loads.
class TSimUserConstraint : public TSimConstraint {
  ZQ_CLASS(TSimUserConstraint, TSimConstraint)
 public:
  // The constraints of model object AParent: its simulation subsystem
  // (isubs when it has none).
  explicit TSimUserConstraint(model::TBasicElement* AParent = nullptr, int isubs = 1);
  int NConstraints() const { return fNConstraints; }
  // Sets the count of equations; the arrays follow at the next Init.
  void SetNConstraints(int n);
  // Its parameters live in the equations library: nothing to refresh.
  void RefreshExpressions(bool ForcesOnly) override { (void)ForcesOnly; }
  void CalcConstraints(bool Prediction) override;

 private:
  int fNConstraints = 0;
};

// The kind of the input joint's data, which decides where the reaction
// moments are taken: about the two bodies' origins (none, rod, generalized
// and mate joints) or as the couple of the force between them.
enum class TCutJointData { None, Rod, Generalized, Mate, Other };

class TSimCutJoint : public TSimConstraint {
  ZQ_CLASS(TSimCutJoint, TSimConstraint)
 public:
  explicit TSimCutJoint(model::TBasicElement* AParent = nullptr);
  ~TSimCutJoint() override;

  void Init() override;
  void ReSetNConstraint(int NewNConstraint) override;
  void SizesChanged() override;
  void CalcConstraints(bool Prediction) override;
  void RefreshExpressions(bool ForcesOnly) override;
  // The force pass: a compliant joint computes and applies its force.
  void Compute() override;
  virtual void SetSimJoint(TSimJoint* Value);
  // The simulation bodies of the input joint's two bodies (body 2 outside
  // the model: none, ibody2 = -1), unless bodies were given already.
  void BindInputBodies();
  TSimJoint* SimJoint() const { return fSimJoint; }
  // The corrections dx[1..beNRight] of the auxiliary coordinates from the
  // defining rows and the corrections of the tree coordinates.
  virtual void ComputeAuxiliary();
  // Predicted velocities of the auxiliary coordinates from the defining rows.
  void CorrectAuxiliaryVelocities();
  // Whether the joint acts as a compliant force element now.
  virtual bool CurrentCompliant(bool Prediction);
  // For an input joint with automatic detection: its attachment points
  // evaluated from their texts and carried from the frames of the reference
  // bodies into those of the joint's bodies; AijAdditional becomes the
  // current relative orientation A1*A2^T.
  void ComputeAutoDetection() override;
  // Offsets that carry the initial compliant load (Force0, Moment0) and fade
  // to nothing at 150 / cFrequency.
  void ComputeDG0();
  // cStiffness and cDamping from the joint's own stiffness or from the mass
  // of the bodies.
  void RefreshCompliant();

  double cFrequency() const { return fcFrequency; }
  void SetcFrequency(double v) {
    fcFrequency = v;
    RefreshCompliant();
  }
  double cBeta() const { return fcBeta; }
  void SetcBeta(double v) {
    fcBeta = v;
    RefreshCompliant();
  }

  // The subsystem of the joint's own coordinates (auxiliary coordinates).
  int isubsParent() const { return fSimJoint ? fSimJoint->jSubs : isubs1; }
  int fsNDOF() const { return fSimJoint ? fSimJoint->fsNDOF : 0; }

  TSimJoint* fSimJoint = nullptr;  // not owned
  std::vector<int> IndexSet, IndexSet2;
  double fcFrequency = 1000;
  double fcBeta = 0.3;
  std::array<double, 6> dg0{};
  numerics::TVector3 RoFict1{0.0}, RoFict2{0.0};
  TZQSimpleEvent fOnCalculationStart;
  std::function<void(bool)> fOnCalculationEnd;
  // Stays false: a whole-model switch to compliance would set it.
  bool Compliant = false;
  double cStiffness = 0, cDamping = 0;
  bool ConnectionTroughPoint = false;
  int JointIndex = 0;
  numerics::MatrRPtr LocalDeriv2;
  std::vector<int> IndArray;
  std::array<numerics::TVector3, 2> centerMoment{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  // Row r at entry r - 1: columns 1..3 (entries 0..2) the force direction,
  // 4..6 the moment direction through which the row's multiplier acts on
  // body 2; row fsNDOF + t belongs to local equation t.
  std::vector<std::array<double, 6>> ReactionGeometry;
  numerics::TMatrix3 AijAdditional = numerics::TMatrix3(1.0);
  numerics::TVector3 Force0{0.0}, Moment0{0.0};
  bool ComputedCompliant = false;
  bool FirstComputation = false;
  TCutJointData JointData = TCutJointData::None;

  // Input-joint data that the binding sets: the joint's own point-point
  // stiffness and damping (used when the stiffness is positive), the masses
  // of the bodies the two sides are rigidly fixed to (0: fixed to nothing),
  // and the number shift of the input joint in its subsystem's routines.
  double ppStiffness = 0, ppDamping = 0;
  double FixedMass1 = 0, FixedMass2 = 0;
  int OfsetIndex = 0;

 protected:
  // Copies the attachment-point texts of an input joint's data onto the
  // joint itself (nothing for other input elements).
  static void TakeDataAttachmentPoints(model::TBasicElement* Input);
  // The input joint's automatic detection is on.
  bool AutoDetectionWanted() const;
  // The load W = (Force0, Moment0) that ComputeDG0 projects; joints whose
  // moments are taken about the point add r2 x Force0 in the override.
  virtual bool LoadAboutPoint() const { return false; }
  int fDeriv2Rows = 0, fDeriv2Cols = 0;
  void FreeDeriv2();
  void AllocDeriv2();
};

// The simulation joints of a subsystem (owning); TSimJointList in
// sim/core/tree/SimJoint.h.

}  // namespace zq::sim
