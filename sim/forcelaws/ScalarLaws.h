#pragma once
// Simulation-time scalar force laws: small objects that turn one scalar
// coordinate x of a force element, its rate v and the time t into a force
// Value and its partial derivatives dValueX = dValue/dx, dValueV = dValue/dv.
// A positive Value acts to increase x, so stiffness and damping of a passive
// law enter with negative sign.
//
// A law reads its parameters from its input law record (Parent, of
// model/forces): LocalAddToRefreshStringList converts a constant text once
// and lists any other text with the address of its field, for the owning
// element to evaluate at every refresh. Laws with history keep a committed
// and a current state; every compute starts from the committed one and only
// the step-end event commits, so trial evaluations never disturb each other.
//
// TBasicScalarForce         the abstract base, with the harmonic analysis;
// TDiffScalarFrc            base of laws with first-order state variables
//                           integrated by their subsystem;
// TLinearScalarFrc          spring-damper with harmonic excitation;
// TImpactScalarFrc          impact stop; TRetchetScalarForce the ratchet;
// TFrictionScalarFrc        dry friction with stick spring and chatter guard;
// TElastFrictionScalarFrc   a spring in series with a friction-loaded spring;
// TFancherScalarFrc         leaf spring with friction envelopes.

#include <cstdint>
#include <string>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/forcelaws/FrictionModels.h"

namespace zq::model {
class TBasicElement;
}

namespace zq::sim {

class TSimCustomScalarFrc;

// Run-wide switches the laws read (written by the linear analysis and the
// static-equilibrium search). LinearizationMode: 0 in ordinary runs, 1..3
// while linearised matrices are built (3 the static equilibrium), 5 forced
// vibration. EquilibriumSearch: the static
// equilibrium position is being searched. LAEquilibrium: the linear analysis
// computes its own equilibrium (the laws' linearisation is suspended).
// The analytic-Jacobian switch is UseJacobians (sim/core/MainObject.h).
extern uint8_t LinearizationMode;
extern bool EquilibriumSearch;
extern bool LAEquilibrium;

// The laws of the open simulation model by the dotted full name of their
// element's input element (duplicates allowed), the law as the line's
// object. A freed law leaves the list.
extern TStringList ScalarForceList;

// Puts one parameter text into Target: blank keeps 0, a real number is
// converted at once, any other text (or a number that fails to convert) is
// added to List with Target as its object, to be evaluated at refresh.
void AddExpressionParameter(TStringList& List, const std::string& Text, double* Target);

class TBasicScalarForce : public TObject {
  ZQ_CLASS(TBasicScalarForce, TObject)
 public:
  // AParent is the input law record (may be null); it points at the new law
  // through its SimulationElement until the law is freed.
  explicit TBasicScalarForce(model::TBasicElement* AParent);
  // The law leaves ScalarForceList and its record's SimulationElement.
  ~TBasicScalarForce() override;
  TBasicScalarForce(const TBasicScalarForce&) = delete;
  TBasicScalarForce& operator=(const TBasicScalarForce&) = delete;

  virtual void SetindexForce(int Value) { fIndexForce = Value; }
  virtual void SetSimParent(TSimCustomScalarFrc* Value) { fSimParent = Value; }
  virtual void SetMainParent(model::TBasicElement* Value) { fMainParent = Value; }
  // After the owner has re-evaluated the law's parameter texts.
  virtual void RefreshExpressions(bool ForcesOnly) { (void)ForcesOnly; }
  virtual void SetNumeric() {}
  // The law itself.
  virtual void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) = 0;
  // The force under harmonic motion of frequency f (Hz) and amplitude a; the
  // base gives the Value of compute.
  virtual double compute_sin(double x, double v, double t, double f, double a);
  // One period of harmonic motion x = X0 + A*sin(wt) in as many samples as
  // ResultsF has (both ends included). Fewer than two samples, or X and V
  // arrays of another length, write nothing; frequency 0 samples the static
  // loop x = X0 + A*sin(phi) with v = 0 and t = 0.
  virtual void ComputeCycle(double Frequency, double X0, double Amplitude, numerics::TSingleArray& ResultsF,
                            numerics::TSingleArray& ResultsX, numerics::TSingleArray& ResultsV);
  virtual void LocalAddToRefreshStringList(TStringList& List) { (void)List; }
  virtual bool ElementDependsOnIdentifier(const std::string& aName) {
    (void)aName;
    return false;
  }
  // The members of a list law (none in the others), and whether a list law
  // counts as friction.
  virtual int MemberCount() const { return 0; }
  virtual TBasicScalarForce* Member(int Index) const {
    (void)Index;
    return nullptr;
  }
  virtual bool IsFrictionForce() const { return false; }

  // Dynamic stiffness (DataType 0, 2), damping (1) with phase in degrees, or
  // force amplitude (other) over the frequencies LFreq..HFreq, one per entry
  // of ResultsF. Fewer than two entries or arrays of unequal length write
  // nothing.
  void ComputeResponse(double LFreq, double HFreq, double X0, double Amplitude, numerics::TSingleArray& ResultsF,
                       numerics::TSingleArray& ResultsDelta, numerics::TSingleArray& ResultsFreq, int DataType);
  // The dotted full name of the owning element's input element; empty
  // without owner.
  std::string ParentName() const;

  int indexForce() const { return fIndexForce; }
  TSimCustomScalarFrc* SimParent() const { return fSimParent; }
  model::TBasicElement* MainParent() const { return fMainParent; }
  // The owning input element is to be treated as sticking in linear analysis.
  bool SteadySticking() const;

  TZQSimpleEvent OnSingleStepEnd, OnSimulationStarts, OnSimulationEnd;
  bool Enabled = true;
  int32_t isubsParent = 1;  // simulation index of the top model object of Parent
  model::TBasicElement* Parent = nullptr;  // the input law record, not owned

 protected:
  int32_t fIndexForce = -1;
  TSimCustomScalarFrc* fSimParent = nullptr;
  model::TBasicElement* fMainParent = nullptr;
};

class TDiffScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TDiffScalarFrc, TBasicScalarForce)
 public:
  using TBasicScalarForce::TBasicScalarForce;

  // The name of state variable Index (from 0): the record's name.
  virtual std::string GetVarName(int Index);
  // Writes the rates of the law's states to rVector[1..nEquations]; returns
  // nEquations.
  virtual int GetRightHandODE(numerics::VectRPtr rVector) = 0;
  virtual void AddJacobian(numerics::MatrRPtr M) { (void)M; }

  // State Index (from 0) of the law's subsystem: 0 outside 0..nEquations-1.
  double GetDiffCoordinate(int Index) const;
  double lCoordinate() const { return GetDiffCoordinate(0); }
  // The time integral of state 0.
  double lCoordinate0() const;

  int32_t CoordIndex = 0;  // first state in the subsystem's vectors, from 1
  int32_t nEquations = 0;
  double ldValueX = 0, ldValueV = 0;
  double _x = 0, _v = 0;
};

class TLinearScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TLinearScalarFrc, TBasicScalarForce)
 public:
  explicit TLinearScalarFrc(model::TBasicElement* AParent);
  // Value = F0 + Coefficient*(x - x0) + Damping*v + Q0*sin(Omega*t + Alpha).
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // Stiffness and damping are made non-positive.
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;

  double Coefficient = 0, Damping = 0, x0 = 0, Q0 = 0, Omega = 0, Alpha = 0, F0 = 0;
};

class TImpactScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TImpactScalarFrc, TBasicScalarForce)
 public:
  explicit TImpactScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;

  double _l0 = 0, _cDiss = 0, _cStiff = 0, _dLDiss = 0, _eStiff = 0;
  bool _BumpStop = true;

 protected:
  // The damping coefficient at depth p: full beyond _dLDiss, rising
  // smoothly from 0 before.
  double RampedDamping(double p) const;
};

class TRetchetScalarForce : public TImpactScalarFrc {
  ZQ_CLASS(TRetchetScalarForce, TImpactScalarFrc)
 public:
  explicit TRetchetScalarForce(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void SimulationStarts() { Blocked = false; }
  void SingleStepEnd() { Blocked = cBlocked; }

  bool Blocked = false, cBlocked = false;
  double xBlocking = 0;
  bool BlockIncreasing = true;
};

class TFrictionScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TFrictionScalarFrc, TBasicScalarForce)
 public:
  explicit TFrictionScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  // Start of a run.
  void ReInitFriction();
  // End of an accepted step: the chatter guard, then the commit. Nothing
  // while the owning element is disabled.
  void RefreshContactState();

  LineFrictionData Frictiondata;
};

class TElastFrictionScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TElastFrictionScalarFrc, TBasicScalarForce)
 public:
  explicit TElastFrictionScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // x is a deformation; commits at once.
  double compute_sin(double x, double v, double t, double f, double a) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  void ReInitFriction();
  void RefreshContactState();

  double f = 0, f0 = 0, l0 = 0, GripX = 0, nStiff = 0, nStiff2 = 0;
  double CurrX = 0, PrevX = 0, CurrV = 0, PrevV = 0;
  int32_t PrevMode = 1, CurrMode = 1;
  double CurrFrc = 0, PrevFrc = 0;
  bool LengthComputed = false;

 private:
  // The slider position of the slide with factor k; false when the springs
  // leave no finite position (the law then gives no force).
  bool SlidePosition(double u, double k, double& X) const;
};

class TFancherScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TFancherScalarFrc, TBasicScalarForce)
 public:
  explicit TFancherScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  void ReInit() { FirstStep = true; }
  void RefreshState();

  double nK_Compression = 0, nK_Stretching = 0, nF_Compression = 0, nF_Stretching = 0, n_Beta = 0, nL0 = 0;
  bool FirstStep = true;
  double PrevX = 0, PrevF = 0, CurrX = 0, CurrF = 0, FEnv = 0;
};

}  // namespace zq::sim
