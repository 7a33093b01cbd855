#pragma once
// The bases of the simulation elements that join two bodies:
//
// TSimBiLinkElement  the two simulation bodies and their subsystems, the
//                    attachment points in body and global axes, the
//                    enabled state and the automatic detection of points;
// TSimForce          a force element's loads with their store and restore;
// TSimAppliedForce   a force applied to two bodies: the loads put on the
//                    bodies' accumulators and the Jacobian blocks put into
//                    the bodies' Jacobian storage.
//
// Body numbers are local to a subsystem: 0 the subsystem's base body, 1 and
// up its bodies, -1 the global "External" body. Subsystem numbers are the
// global numbers of SimSubsystems.
//
// What the bodies keep of the loads (their applied force and moment
// accumulators and their Jacobian storage) they take through the table
// SimBodyLoads; the run fills it when the bodies carry that storage, and
// tests fill it with their own accumulators. Empty entries take nothing.

#include <functional>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "numerics/VecMat6.h"
#include "platform/rtl/OneBased.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/tree/SimBody.h"

namespace zq::model {
class TBody;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::sim {

class TTreeInfo;

// A Jacobian block of two bodies: [1][1] translation-translation, [1][2]
// translation-rotation, [2][1] rotation-translation, [2][2] rotation-rotation.
using TJacobiBlock = OneBased<OneBased<numerics::TMatrix3, 2>, 2>;

struct TSimBodyLoads {
  // Adds Force (global axes) to the body's applied force when ForcePresented
  // and Moment (body axes, about its origin) to its applied moment when
  // MomentPresented, setting the body's matching "presented" flags.
  std::function<void(TSimCustomBody& Body, const numerics::TVector3& Force, const numerics::TVector3& Moment,
                     bool ForcePresented, bool MomentPresented)>
      AddLoad;
  // Adds Block to the body's Jacobian entry of body Index of subsystem Isubs.
  std::function<void(TSimCustomBody& Body, int Index, int Isubs, const TJacobiBlock& Block)> SetBodyJacobianBlock;
  // Bodies whose Jacobian blocks are formed elsewhere (flexible bodies).
  std::function<bool(const TSimCustomBody& Body)> IsFlexibleBody;
  // A load on a point of a flexible body: Force (global axes) and Torque
  // (body axes) on its node IndexPoint, found from Point (body axes) when
  // -1; a point that is no node takes nothing.
  std::function<void(TSimCustomBody& Body, const numerics::TVector3& Force, const numerics::TVector3& Torque,
                     const numerics::TVector3& Point, int& IndexPoint)>
      AddPointLoad;
  // The global Jacobian has no coupling blocks between bodies.
  bool BlockDiagonalJacobian = false;
  // The input model is a 3D train model.
  bool IsTrain3D = false;
  // Shows a plain message (the message box when empty); a test seam.
  std::function<void(const std::string&)> ShowMessage;
};
extern TSimBodyLoads SimBodyLoads;

// The simulation body of an input body, as TSimBiLinkElement::GetSimBody
// resolves it for an element of subsystem Own.
TSimCustomBody* ResolveSimBody(model::TBody* Body, int Own, int& iBody, int& Isubs);

class TSimBiLinkElement : public TSimBasicElement {
  ZQ_CLASS(TSimBiLinkElement, TSimBasicElement)
 public:
  // Resolves the bodies (SetIndices) and enables the element; an element
  // whose body 2 is "External" stays disabled.
  explicit TSimBiLinkElement(model::TBasicElement* AParent = nullptr);

  // The simulation body of an input body: "Base0" is body 0 of isubsParent,
  // a body of a model is its local number in the top model of the
  // subsystem with that model's global number, any other body is body 0 of
  // subsystem 1. Null when Body is null or no such body is in the run.
  TSimCustomBody* GetSimBody(model::TBody* Body, int& iBody, int& Isubs) const;

  // The base refresh; then (unless ForcesOnly) the input element's own
  // refresh and its attachment points; in a 3D train model the block of a
  // body of subsystem 1 is skipped when the other body lies elsewhere.
  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override {}

  virtual void SetEnabled(bool Value) { fEnabled = Value; }
  // Bodies 1 and 2 and the auto-detection reference bodies of the input
  // element; body 2 "External" disables the element.
  virtual void SetIndices();
  // The attachment points of an automatically attached element from its
  // point expressions, given in the axes of the reference bodies (of the
  // model's base frame for body 0).
  virtual void ComputeAutoDetection();

  // Enabled and body 2 present.
  bool Enabled() const { return fEnabled && SimBody2 != nullptr; }
  bool Internal() const { return isubs1 == isubsParent && isubs2 == isubsParent; }
  // The time of the tree of body 1's (else body 2's) subsystem; the model
  // time when neither is a body.
  double LocalT() const;
  TTreeInfo* beTreeInfo() const;
  model::TZQ3DPoint* ConnectionPoint() const;
  void SetConnectionPoint(model::TZQ3DPoint* Value);

  // A10/A20 and the global points (with the bodies' point indices).
  void ComputePositions(bool FirstBody, bool SecondBody);
  numerics::TVector3 GetSecondPoint(int Index) const { return LocalPoints[Index == 1 ? 1 : 2]; }

  double beT = 0;
  int ibody1 = 0, ibody2 = 0;
  int isubs1 = 1, isubs2 = 1;
  bool SkipJacobian1 = false, SkipJacobian2 = false;
  OneBased<int, 2> IndexPoints{};
  OneBased<numerics::TVector3, 2> LocalPoints{};
  OneBased<numerics::TVector3, 2> GlobalPoints{};
  TSimCustomBody* SimBody1 = nullptr;
  TSimCustomBody* SimBody2 = nullptr;
  TSimCustomBody* SimBodyRef1 = nullptr;
  TSimCustomBody* SimBodyRef2 = nullptr;
  numerics::TMatrix3 A10 = numerics::TMatrix3(1.0), A20 = numerics::TMatrix3(1.0);
  numerics::TMatrix3 A10don = numerics::TMatrix3(1.0), A20don = numerics::TMatrix3(1.0);

 protected:
  bool fEnabled = false;
};

class TSimForce : public TSimBiLinkElement {
  ZQ_CLASS(TSimForce, TSimBiLinkElement)
 public:
  explicit TSimForce(model::TBasicElement* AParent = nullptr);

  // Stores the flag; a disabled element drops its loads.
  void SetEnabled(bool Value) override;
  virtual void SetStiff(bool Value) { fStiff = Value; }
  bool Stiff() const { return fStiff; }
  virtual bool GetIsFrictionForce() const { return false; }
  bool IsFrictionForce() const { return GetIsFrictionForce(); }
  virtual void StoreResults();
  virtual void ReStoreResults();
  // The full name of the input element in its model object.
  virtual std::string ForceName() const;
  virtual void SetNoForce();

  numerics::TVector3 stForce{0.0};
  OneBased<numerics::TVector3, 2> stMoments{};
  bool ShowInDisabledForcesList = true;
  numerics::TVector3 Force{0.0};  // on body 2, global axes; body 1 takes its negative
  OneBased<numerics::TVector3, 2> Moments{};
  OneBased<numerics::TVector3, 2> Points{};  // points of application, body axes

 protected:
  bool fStiff = true;
};

class TSimAppliedForce : public TSimForce {
  ZQ_CLASS(TSimAppliedForce, TSimForce)
 public:
  explicit TSimAppliedForce(model::TBasicElement* AParent = nullptr);

  void Init() override;
  // Also zeroes the diagonal block J11 when the element ends up disabled.
  void SetEnabled(bool Value) override;
  // Zero loads, J11 and J12.
  void SetNoForce() override;

  virtual numerics::TVector3 GetAPoint(int Index) const { return LocalPoints[Index == 1 ? 1 : 2]; }
  virtual void AddFemJacobian() {}
  virtual void AddJacobianEx() {}
  // Puts the stored loads on the bodies after a parallel force pass. The
  // base reports once per class and run that the class cannot, and changes
  // nothing.
  virtual void AddForceWithoutComputing();
  // Computes the force and puts it on the bodies.
  virtual void Compute() = 0;
  virtual void StepEnd() {}
  void InitFlexHK() {}
  // The energy the element stores at the current state (its potential);
  // false when it has none that is counted, so that its work is part of
  // the model's energy balance.
  virtual bool StoredEnergy(double& Energy) {
    (void)Energy;
    return false;
  }
  // True when the element takes energy out of the model (damping).
  virtual bool Dissipates() const { return false; }

  // Frc (global axes) on body 2 at Point2, its negative on body 1 at
  // Point1 (points in body axes); with MomentPresented also Trq1 on body 1
  // and Trq2 on body 2 (each in its body's axes). Base and external bodies
  // take nothing.
  void AddForce(const numerics::TVector3& Frc, const numerics::TVector3& Trq1, const numerics::TVector3& Trq2,
                const numerics::TVector3& Point1, const numerics::TVector3& Point2, bool MomentPresented);
  // J11 into the diagonal entries of both bodies and -J11 (as J12) into
  // their coupling entries, unless the global Jacobian is block-diagonal.
  void StdAddJM2Bodies();

  // The largest (!) global coordinate number the force depends on, 0 when
  // none, and the smallest (!), 10000000 when none: the bounds of the band
  // the element touches, as the band code reads them.
  int LowerCoordinate() const;
  int UpperCoordinate() const;

  bool SteadySticking() const;
  void SetSteadySticking(bool Value);

  // The body-side work of AddForce and StdAddJM2Bodies for elements that
  // keep their own bodies and blocks (J12 receives -J11).
  static void AddForceToBodies(TSimCustomBody* Body1, int ibody1, TSimCustomBody* Body2, int ibody2,
                               const numerics::TVector3& Frc, const numerics::TVector3& Trq1,
                               const numerics::TVector3& Trq2, const numerics::TVector3& Point1,
                               const numerics::TVector3& Point2, bool MomentPresented);
  static void AddJacobianToBodies(TSimCustomBody* Body1, int ibody1, int isubs1, bool Skip1, TSimCustomBody* Body2,
                                  int ibody2, int isubs2, bool Skip2, const TJacobiBlock& J11, TJacobiBlock& J12);

  // Forgets the classes already reported by AddForceWithoutComputing (at
  // the start of a run).
  static void ResetWithoutComputingReports();

  std::function<void(TSimAppliedForce&)> AddJacobianMatrix;
  std::vector<numerics::TVector6> Hk1, Hk2;
  TJacobiBlock J11{}, J12{};
  bool ForceComputed = true;
  bool JA11Presented = true, JA12Presented = false, JA22Presented = false;
  void* PElement = nullptr;
};

}  // namespace zq::sim
