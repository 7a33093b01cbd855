#pragma once
// Dry-friction models: small state machines that turn a normal force, a
// sliding velocity and a displacement into a friction force that sticks or
// slides. A model sticks through a stiff spring-damper anchored at a grip
// point and breaks away when the stick force exceeds the static limit; it
// slides with the kinetic force opposed to the velocity and sticks again when
// the sliding velocity reverses.
//
// Every evaluation starts from the committed state; only RefreshContactState
// (the end of an accepted step) commits, so trial evaluations within a step
// never disturb each other. No model allocates per evaluation.
//
// T1DFrictionForce       along one direction (scalar force);
// T1DComboFrictionForce  the slider behind a spring-damper (a massless
//                        fictitious body), with optional clearance stops;
// T3DFrictionForce       in a plane or in space (vector force);
// T3DComboFrictionForce  the slider behind a spring-damper, in space.
//
// A friction coefficient below 1e-6 means friction off: the models then
// leave contact and give no force. A zero static coefficient makes a stick
// break away at once to the sliding force.

#include <array>
#include <cstdint>

#include "numerics/DyxSt.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"

namespace zq::sim {

// The state of a one-dimensional model.
struct LineFrictionData {
  bool fContact = false;        // in contact in the current evaluation
  double KFriction = 0;         // kinetic (sliding) coefficient
  double KFriction0 = 0;        // static (sticking) coefficient
  double KDiss = 0;             // damping of the stick spring
  double KStiff = 0;            // stiffness of the stick spring
  double PrevV = 0;             // sliding velocity at the last commit
  double CurtV = 0;             // current sliding velocity
  double NForce = 0;            // current normal force
  double CurtX = 0;             // current displacement
  double GripX = 0;             // displacement where the current stick began
  double hGripX = 0;            // grip point of the equilibrium search (scalar law)
  double OldFrictionFrc = 0;    // not used by the models
  double StartFrc = 0;          // force carried into a stick begun by a reversal
  bool fGrip = false;           // sticking in the current evaluation
  double PrevFrc = 0;           // force at the last commit
  bool PrevGripState = false;   // committed stick state
  bool PrevContactState = false;  // committed contact state
  double FrictionFrc = 0;       // force of the current evaluation
  int32_t SlipCount = 0;        // kept by the scalar friction law
  bool SafeMode = false;        // a stick never breaks away while set
  int32_t DivergeIndex = 0;     // kept by the scalar friction law
  bool CurrentDiverge = false;  // broke away right after a stick that followed a slide
};

// The state of a three-dimensional model.
struct FrictionData {
  bool fContact = false;
  bool fGrip = false;
  double KFriction = 0;
  double KFriction0 = 0;
  double KDiss = 0;
  double KStiff = 0;
  numerics::TVector3 PrevV{0.0};
  numerics::TVector3 CurtV{0.0};
  double NForce = 0;
  double OldNFrc = 0;  // not used
  numerics::TVector3 CurtR{0.0};
  numerics::TVector3 GripR{0.0};
  numerics::TVector3 FrictionFrc{0.0};
  numerics::TVector3 StartFrc{0.0};
  bool PrevGripState = false;
  bool PrevContactState = false;
  numerics::TVector3 PrevFrc{0.0};
};

// One evaluation of a one-dimensional model on D; the friction force.
double ComputeLineFriction(LineFrictionData& D);
// One evaluation of a three-dimensional model on D; the force in FrictionFrc.
void Compute3DFriction(FrictionData& D);

enum TStopMode : int { smXmin = 0, smXmax = 1, smYmin = 2, smYmax = 3 };
using TStopModeSet = TSet<TStopMode, 3>;

class TCustomFrictionForce : public TObject {
  ZQ_CLASS(TCustomFrictionForce, TObject)
 public:
  virtual void Init(double stiff, double diss, double fFriction, double fFriction0) = 0;
  // Commits the state of the current evaluation (end of an accepted step).
  virtual void RefreshContactState() = 0;
  // Back to no contact with nothing committed.
  virtual void SetInitialState() = 0;
  virtual void SimulationStarts() {}
};

class T1DFrictionForce : public TCustomFrictionForce {
  ZQ_CLASS(T1DFrictionForce, TCustomFrictionForce)
 public:
  void Init(double stiff, double diss, double fFriction, double fFriction0) override;
  // CurrentStep is the integration step; the plain model does not use it.
  virtual double Compute(double N, double x, double v, double CurrentStep);
  void RefreshContactState() override;
  void SetInitialState() override;

  LineFrictionData Data;
};

class T1DComboFrictionForce : public T1DFrictionForce {
  ZQ_CLASS(T1DComboFrictionForce, T1DFrictionForce)
 public:
  void Init(double stiff, double diss, double fFriction, double fFriction0) override;
  double Compute(double N, double x, double v, double CurrentStep) override;
  void RefreshContactState() override;
  void SetInitialState() override;
  void SimulationStarts() override;

  TStopModeSet StopMode() const { return fStopMode; }
  void SetStopMode(TStopModeSet Value) { fStopMode = Value; }
  double StopForce() const { return fStopForce; }
  void SetStopForce(double Value) { fStopForce = Value; }

  double rBody0 = 0;   // spring deflection (fictitious body relative to the contact point)
  double vBody0 = 0;   // its rate
  double rBody0P = 0;  // rBody0 at the last commit
  double rBody1 = 0;   // current contact coordinate
  double rBody1P = 0;  // rBody1 at the last commit
  double GripR = 0;    // slider grip position while sticking
  bool ClearancePresented = false;
  double ClearanceXMin = 0, ClearanceXMax = 0;
  // The stops limit the deflection rBody0; otherwise the slider position.
  bool ClearanceForFictBody = false;
  double nClearanceStiff = 0, nClearanceDiss = 0;  // the fictitious body's spring-damper
  TStopModeSet StopModeOld;
  double fStopForce = 0;
  double StopForceP = 0;
  double FSign = 1;  // direction of the current slide
  TStopModeSet fStopMode;

 private:
  // No contact and no force (normal force gone, friction off, or a zero
  // stiffness that the model cannot divide by).
  double LeaveContact();
};

class T3DFrictionForce : public TCustomFrictionForce {
  ZQ_CLASS(T3DFrictionForce, TCustomFrictionForce)
 public:
  T3DFrictionForce() = default;
  void Init(double stiff, double diss, double fFriction, double fFriction0) override;
  virtual void Compute(double ffr, double ffr0, double N, const numerics::TVector3& v, const numerics::TVector3& ro,
                       numerics::TVector3& frfrc, bool& mom_grip_phase, double CurrentStep);
  void RefreshContactState() override;
  void SetInitialState() override;

  FrictionData Data;
};

class T3DComboFrictionForce : public T3DFrictionForce {
  ZQ_CLASS(T3DComboFrictionForce, T3DFrictionForce)
 public:
  T3DComboFrictionForce();
  T3DComboFrictionForce(const T3DComboFrictionForce&) = delete;
  T3DComboFrictionForce& operator=(const T3DComboFrictionForce&) = delete;
  // ffr and ffr0 are not used: the coefficients come from Init.
  void Compute(double ffr, double ffr0, double N, const numerics::TVector3& v, const numerics::TVector3& r,
               numerics::TVector3& frfrc, bool& mom_grip_phase, double CurrentStep) override;
  void RefreshContactState() override;
  void SetInitialState() override;

  // The Newton matrix and right-hand side, held from construction.
  numerics::MatrRPtr aMatr;
  numerics::VectRPtr bVect;
  numerics::TVector3 rBody0{0.0}, vBody0{0.0}, rBody0P{0.0};

 private:
  std::array<double, 9> fMatrStore{};
  std::array<numerics::VectRPtr, 3> fRows{};
  std::array<double, 3> fVectStore{};
};

// Natural-frequency parameters of a material contact.
struct TMaterialContactParameters {
  double Freq = 0;  // natural frequency, Hz
  double Beta = 0;  // damping ratio
  double f0 = 0;    // static friction coefficient
  double f = 0;     // kinetic friction coefficient
  double Stiffness = 0, Damping = 0;
  // With w = 2*pi*Freq: aStiffness = w^2*aMass, aDamping = 2*Beta*sqrt(aStiffness*aMass).
  void GetStiffnessAndDampingByFrequency(double aMass, double& aStiffness, double& aDamping) const;
};

// The models that user libraries create through AddFrictionForce (owning;
// index from 1 in the routines below). Cleared when the simulation model is
// freed; its models are restarted and committed with the first tree.
extern numerics::TOOListOf<TCustomFrictionForce> FrictionForceList;

// Callback-table routines for user libraries (the table's AddFrictionForce,
// GetFrictionForce and Get3DFrictionForce entries).
// FrcType 0 makes a one-dimensional, 1 a three-dimensional model; the new
// count of the list, or -1 for another type.
int32_t AddFrictionForce(double fFriction, double fFriction0, double cStiff, double cDiss, int32_t FrcType);
// The force of one-dimensional model index; 0 for any other index or kind.
double GetFrictionForce(int32_t index, double NForce, double x, double v);
// Three-dimensional model index: the fifth argument is the model's velocity,
// the sixth its displacement. Any other index or kind: zero force, no grip.
void Get3DFrictionForce(int32_t index, double fFriction, double fFriction0, double NForce, const numerics::Coordin* x,
                        const numerics::Coordin* v, numerics::Coordin* Force, uint8_t* GripPhase);
// The integration step that Get3DFrictionForce hands on: the current step of
// the first tree (0 without one).
double FrictionModelStep();

}  // namespace zq::sim
