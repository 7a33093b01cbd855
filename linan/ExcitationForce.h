#pragma once
// One harmonic load of a forced-vibration analysis: a force, a torque, a
// prescribed motion or a rotating unbalance at a point of a body of the
// simulation model, with its amplitude, phase and harmonic order, its
// generalized load vectors and the response vectors of the frequency last
// solved. Saved as a "with excitation;" record of the linear-analysis
// record. Values over time may also come from a table file.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "linan/ExcitationLoad.h"
#include "numerics/VecMat3D.h"

namespace zq::model {
class TBody;
}

namespace zq::linan {

class TLASolver;
class TExcitationApplForce;

enum TExcitationFunctionType : int { exftHarmonic = 0, exftFile = 1 };
enum TExcPhaseType : int { eptConstant = 0, eptSweepHarmonic = 1 };
enum TForceComponent : int { fcFX = 0, fcFY = 1, fcFZ = 2, fcF = 3, fcTX = 4, fcTY = 5, fcTZ = 6, fcT = 7 };

// The member name of a component in lower case ("fcfx"); "" for none.
std::string ForceComponentName(TForceComponent Component);
// The input body of a simulation body (nil for none or a body of another
// kind), and the simulation body of an input body of the loaded model.
model::TBody* InputBodyOf(const sim::TSimCustomBody* Body);
sim::TSimCustomBody* SimBodyOf(const model::TBody* Body);

class TExcitationForce : public base::TReadWriteElement, public TExcitationLoad {
  ZQ_RW_CLASS(TExcitationForce, base::TReadWriteElement)
 public:
  // Amplitude 10, order 1, phase 0, the force along x at the origin of the
  // model's first simulation body, harmonic, enabled.
  explicit TExcitationForce(TObject* Owner);
  ~TExcitationForce() override;

  // ---- record
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  // ---- properties
  TExcitationType ExcitationType() const { return fExcitationType; }
  // An unbalance acts at the base frequency as the force of the current
  // axis.
  void SetExcitationType(TExcitationType Value);
  // The component derived from EVector (1e-10): an axis when the other two
  // components vanish, else along EVector; force or torque by the stored
  // component.
  TForceComponent ForceComponent() const;
  // Stores it; an axis component also sets EVector to that axis.
  void SetForceComponent(TForceComponent Value);
  TForceComponent StoredComponent() const { return fForceComponent; }
  bool IsForce() const { return fForceComponent >= fcFX && fForceComponent <= fcF; }
  bool IsMoment() const { return fForceComponent >= fcTX && fForceComponent <= fcT; }
  sim::TSimCustomBody* SimBody() const { return fSimBody; }
  // Also the body the applied force acts on.
  void SetSimBody(sim::TSimCustomBody* Value);
  int VectorSize() const { return fVectorSize; }
  // The four vectors anew, zero-filled, when the size changes.
  void SetVectorSize(int Value);
  bool Enabled() const { return fEnabled; }
  // Passed on to the applied force.
  void SetEnabled(bool Value);
  TExcitationFunctionType FunctionType() const { return fFunctionType; }
  void SetFunctionType(TExcitationFunctionType Value) { fFunctionType = Value; }
  const std::string& Filename() const { return fFilename; }
  // Stores a different name and loads its table.
  void SetFilename(const std::string& Value);
  // The explicit name, else the body's name with the point and amplitude;
  // "" without either.
  std::string GetName() const;
  void SetName(const std::string& Value) { fName = Value; }

  // ---- values (t the model time)
  double CurrentFrequency() const;
  // The phase k w t + phi (or of the sweep) folded into [-pi, pi], halves
  // to even.
  double PhaseValue() const;
  double PhaseValueAt(double t) const;
  // N for a force (kN given), 1 for a prescribed motion, kg m for an
  // unbalance.
  double ExcitationAmplitude() const;
  double ForceAmplitude() const;
  // A prescribed motion in m or rad per unit of the generalized direction;
  // 1 for loads.
  double KinemFactor() const;
  // Two unit vectors across the unbalance axis.
  numerics::TVector3 GetEInert(int Index) const override;
  // The instantaneous load in global axes.
  numerics::TVector3 Value() const;
  numerics::TVector3 ValueAt(double t) const;
  // The table at time t, linear between its points, 0 outside it.
  double CurrentFileValueAt(double t);
  double MaxVibrCoor() const;
  // The force (kN) that produces a prescribed motion at the cycle phase
  // LocalPhi.
  double GetKinForceValue() const;
  // The generalized load vectors from the active solver; the model time 0.
  virtual void ComputeExcitationVector(TLASolver& Solver);

  // The applied force that puts the excitation on its body in a run (none
  // for a model of ModelFlag3's kind); Refresh starts it.
  std::unique_ptr<TExcitationApplForce> ApplForce;
  void Refresh();

  // ---- the arrow the animation windows draw for the excitation
  struct TArrow {
    std::string Caption;
    numerics::TVector3 Vector{0.0};    // A^T x the value, or as OnGetDirection set it
    numerics::TVector3 Position{0.0};  // global position of the point
    int Tag = 0;                       // 0 a force, 1 a torque
  };
  TArrow Arrow;
  // Sets the drawn direction itself (Arrow.Vector holds the global vector
  // when it is called); nothing in the program sets it: left empty on purpose.
  std::function<void(TExcitationForce&)> OnGetDirection;
  // The arrow at cycle phase Phi: the load of a force or unbalance, nothing
  // for a prescribed motion.
  void ComputeAV(double Phi);
  // "Силовое возмущение: FX; A=10; P=0" and the like.
  std::string AnimationCaption() const;

  // ---- what the solver's load operations read
  TExcitationType GetExcitationType() const override { return fExcitationType; }
  bool GetIsForce() const override { return IsForce(); }
  sim::TSimCustomBody* GetSimBody() const override { return fSimBody; }
  numerics::TVector3 GetPoint() const override { return Point; }
  numerics::TVector3 GetEVector() const override { return EVector; }
  double GetAmplitude() const override { return ExcitationAmplitude(); }
  double GetPhase() const override { return Phase; }

  numerics::TVector3 Point{0.0};
  double Amplitude = 10;
  double FrequencyFactor = 1;
  double Frequency = 0;
  double Phase = 0;
  numerics::TVector3 EVector{1, 0, 0};
  std::vector<double> ExcVectorC, ExcVectorS;
  double Fc = 0, Fs = 0;
  double LocalPhi = 0;
  int IndexPoint = -1;
  std::vector<double> KinFc, KinFs;
  TExcPhaseType ExcPhaseType = eptConstant;
  double StartExcFrequency = 0, ExcFrequencyRate = 0;
  double File_ScaleFactor = 1;
  std::vector<float> File_XValues, File_YValues;
  int File_CIndex = 0;

 private:
  void LoadExcitationFile();
  TExcitationType fExcitationType = exctForce;
  TForceComponent fForceComponent = fcFX;
  sim::TSimCustomBody* fSimBody = nullptr;
  int fVectorSize = 0;
  bool fEnabled = true;
  TExcitationFunctionType fFunctionType = exftHarmonic;
  std::string fFilename;
  std::string fName;
};

}  // namespace zq::linan
