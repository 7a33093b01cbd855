#pragma once
// The simulation model: the single object that turns the input model into
// simulation subsystems and trees and drives every step. So far it holds
// the trees, answers the model time and keeps the state that expression
// functions read during a run: the simulation subsystems with their bodies,
// coordinate arrays and integration records, and the simulation joints.

#include <array>
#include <memory>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

// A subsystem tree: subsystems integrated together as one system.
class TTreeInfo : public TObject {
  ZQ_CLASS(TTreeInfo, TObject)
 public:
  double Time() const { return fTime; }
  void SetTime(double t) { fTime = t; }
  // Whether the tree's integrator is predicting the step (not correcting).
  bool PredictorMode = false;

 private:
  double fTime = 0;
};

// The trees of the open model, in the order they were formed (owning).
class TTreeList : public numerics::TOOListOf<TTreeInfo> {};

// ---------------------------------------------------------------- elements

// The base of the simulation-time elements.
class TSimBasicElement : public TObject {
  ZQ_CLASS(TSimBasicElement, TObject)
};

// A body of the simulation. A vector rho in body axes has the global
// direction A^T rho, A the orientation matrix.
class TSimCustomBody : public TSimBasicElement {
  ZQ_CLASS(TSimCustomBody, TSimBasicElement)
 public:
  virtual numerics::TVector3 GetRi0Body() const = 0;   // global position
  virtual numerics::TMatrix3 GetAi0Body() const = 0;   // orientation matrix A
  virtual numerics::TVector3 GetOmi0Body() const = 0;  // global angular velocity
  // The global acceleration of the body's origin and its global angular
  // acceleration.
  virtual numerics::TVector3 GetAcc0Body() const = 0;
  virtual numerics::TVector3 GetEps0Body() const = 0;
  // v = the body's velocity + omega x (A^T rho) for a point rho in body axes
  // (roGlobal false), or for a point given in global axes relative to the
  // body's origin (roGlobal true). The third argument is not read.
  virtual void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int Unused, bool roGlobal) const = 0;
};

// A rigid body whose state the integration (or a test) writes.
class TSimRigidBody : public TSimCustomBody {
  ZQ_CLASS(TSimRigidBody, TSimCustomBody)
 public:
  TSimRigidBody() = default;

  numerics::TVector3 GetRi0Body() const override { return Ri0; }
  numerics::TMatrix3 GetAi0Body() const override { return Ai0; }
  numerics::TVector3 GetOmi0Body() const override { return Omi0; }
  numerics::TVector3 GetAcc0Body() const override { return Acc0; }
  numerics::TVector3 GetEps0Body() const override { return Eps0; }
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int Unused, bool roGlobal) const override;
  // The current value of inertia parameter Index (0 mass, 1 to 3 Ixx, Iyy,
  // Izz, 4 to 6 Ixy, Ixz, Iyz, 7 to 9 the centre of mass); 0 outside.
  double GetNumericInertia(int Index) const;

  numerics::TVector3 Ri0{0.0}, Vi0{0.0}, Acc0{0.0}, Omi0{0.0}, Eps0{0.0};
  numerics::TMatrix3 Ai0 = numerics::TMatrix3(1.0);
  std::array<double, 10> NumericInertia{};
};

// The bodies of a subsystem by local number, 0 being the base body (owning).
class TSimBodyList : public numerics::TOOListOf<TSimCustomBody> {
 public:
  // The body with local number n; null outside the list.
  TSimCustomBody* GetItem(int n) const { return n >= 0 && n < Count() ? Get(n) : nullptr; }
};

// A joint of the simulation: its degrees of freedom are coordinates
// sCoorIndex + 1 .. sCoorIndex + fsNDOF of subsystem jSubs, in joint order
// when jDirection > 0, reversed otherwise.
class TSimJoint : public TSimBasicElement {
  ZQ_CLASS(TSimJoint, TSimBasicElement)
 public:
  int fsNDOF = 0;
  int sCoorIndex = 0;
  int jSubs = 1;
  int jDirection = 1;
};

// ---------------------------------------------------------------- subsystems

// Arrays of a subsystem: element k (1-based) is stored at [k - 1].
using TSimArray = std::vector<double>;

// The integration record of a subsystem: the predicted coordinates and
// velocities, and the derivative group whose third array holds the
// accelerations.
struct TIntegrSet {
  std::array<TSimArray*, 2> pred_{};
  std::array<TSimArray*, 3> dx{};
};

class TCustomSimSubsystem : public TObject {
  ZQ_CLASS(TCustomSimSubsystem, TObject)
 public:
  // The current coordinates and velocities.
  std::array<TSimArray*, 2> xss{};
  TIntegrSet IntegrSet;
  TTreeInfo* Tree = nullptr;  // the tree that integrates the subsystem
  // The subsystem's tree is in predictor mode.
  bool GetssPredictorMode() const { return Tree && Tree->PredictorMode; }
};

class TSimGeneralSubsystem : public TCustomSimSubsystem {
  ZQ_CLASS(TSimGeneralSubsystem, TCustomSimSubsystem)
 public:
  TObject* Owner = nullptr;  // the input model object
  TSimBodyList ArrayOfBody;
};

// The simulation subsystems by global index, 1 being the root model
// (owning).
class TSimSubsystemArray {
 public:
  int Count() const { return int(fItems.size()); }
  // Appends a subsystem; returns its global index.
  int Add(std::unique_ptr<TSimGeneralSubsystem> Subsystem);
  // The subsystem with global index s; null outside 1..Count.
  TSimGeneralSubsystem* GetItem(int s) const {
    return s >= 1 && s <= Count() ? fItems[size_t(s - 1)].get() : nullptr;
  }
  void Clear() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<TSimGeneralSubsystem>> fItems;
};

// ---------------------------------------------------------------- model

class TMainObject : public TObject {
  ZQ_CLASS(TMainObject, TObject)
 public:
  // The model time: the time of the first tree, 0 when there is none.
  double GetMOTime() const;
  // Sets ModelTime and the time of every tree.
  void SetMOTime(double t);
};

// The single simulation model and the trees of the open model, from load to
// unload.
extern std::unique_ptr<TMainObject> MainObject;
extern std::unique_ptr<TTreeList> TreeList;

// The state of the running simulation: null (or empty) without one.
extern std::unique_ptr<TSimSubsystemArray> SimulationSubsystems;
extern TObject* SimulationModelObject;  // the input model object opened for the run
extern double ModelTime;                // the time the evaluators bind to "t"
extern int SolverMode;                  // 9: the element-parallel solver
constexpr int ElementParallelSolverMode = 9;

// Unit start-up: creates the model object and the tree list, and lets the
// program messages read the model time. Shutdown frees them.
void InitMainObjectUnit();
void FreeMainObjectUnit();

}  // namespace zq::sim
