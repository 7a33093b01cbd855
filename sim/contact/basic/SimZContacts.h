#pragma once
// Contacts of a sphere or a circle of body 1 with a Z-surface of body 2: a
// height z = Z(x, y) over the (x, y) plane of body 2's axes. The surface is
// an expression of p1 = x and p2 = y, the surface routine of the
// subsystem's equations library, an external routine of that library named
// by the input, or the cell tree of a polyhedral graphic object of the
// model (its faces' heights).
//
// The sphere projects its centre onto the surface (the foot point). The
// circle (a wheel on uneven ground) either samples its gap above the
// surface and gives one force at every local minimum that penetrates
// (single-point mode), or, on a polyhedral surface, keeps persistent
// contact points found from 36 key points of the circle, each with its own
// friction state (multi-point mode, TContactPoint).
//
// Every evaluation is NaN-safe: a surface routine that answers a value that
// is not finite counts as no surface there, and a division by a vanishing
// quantity is caught before it happens.

#include <memory>
#include <string>
#include <vector>

#include "numerics/OptimizationLib.h"
#include "platform/rtl/OneBased.h"
#include "sim/contact/basic/SimBasicContact.h"

namespace zq::graphics {
class TGraphicObject;
}
namespace zq::model {
class TZContact;
class TContZSphere;
class TContZCircle;
}  // namespace zq::model

namespace zq::sim {

class TFixedVectorList;
class TContactPointList;

// An external surface routine: (subsystem index, x, y) gives z and its
// slopes.
using TExternalZContact = void (*)(int32_t _isubs, double _x, double _y, double* _z, double* _dzx, double* _dzy);

// Set when a run's start rebuilt the cell tree of a polyhedral Z-surface
// (the model then writes its surface file again).
extern bool ZSurfacesRecalculatedInRun;

class TSimZContact : public TSimBasicContact {
  ZQ_CLASS(TSimZContact, TSimBasicContact)
 public:
  // SurfaceIndex: the number of this surface among the subsystem's surface
  // functions (the factory's count). An expression is compiled here; an
  // external routine is looked up in the subsystem's equations library.
  explicit TSimZContact(model::TBasicElement* AParent = nullptr, int SurfaceIndex = 0);

  // Height and slopes of the surface at (X, Y), body-2 axes. Without a
  // source the plane z = 0; a missing polyhedral object gives -1e10.
  void GetZFunction(double X, double Y, double& Z, double& Dzx, double& Dzy);
  // The penetration of aPoint (body-2 axes) into the polyhedral surface,
  // negative below it, and the face normal in body-2 axes; false when the
  // object is missing or the point is not under a face.
  bool GetPenetration(const numerics::TVector3& aPoint, double& aPenetration, numerics::TVector3& aNormal,
                      bool aNeedDetermineContactMaterial, std::string& aContactMaterial, double aMaximumZGap);
  // Track-link points (link axes, position ar and orientation aA01 of the
  // link) pressed onto the polyhedral surface: each point is asked at its
  // global place (without material and gap), and the answer's point comes
  // back in the link's axes: the point moved out of the surface along the
  // normal when it penetrates, unchanged otherwise.
  void GetCaterpilarPenetration(const numerics::TVector3& ar, const numerics::TMatrix3& aA01,
                                const std::vector<numerics::TVector3>& aCaterpillarPoint,
                                std::vector<numerics::TVector3>& aContactPoint);
  // At the start of a run: a polyhedral surface's cell tree is rebuilt when
  // its object asks for it.
  virtual void PrepareZSurface();

  // The polyhedral graphic object; null when the kind is another or the
  // object is missing.
  graphics::TGraphicObject* PolyhedralObject() const;
  int FunctionDescription() const;

  TExternalZContact fExternalZContact = nullptr;
  double xold = 0, yold = 0;
  bool success = false;
  int cindex = 0;

 protected:
  model::TZContact* ZData = nullptr;
  // The common start of Compute: false (results zero) when disabled.
  bool StartCompute();
};

class TSimZSphereContact : public TSimZContact {
  ZQ_CLASS(TSimZSphereContact, TSimZContact)
 public:
  explicit TSimZSphereContact(model::TBasicElement* AParent = nullptr, int SurfaceIndex = 0);
  void RefreshExpressions(bool ForcesOnly) override;
  bool GetIsFrictionForce() const override { return true; }
  void Compute() override;

  numerics::TVector3 roc{0.0};
  double radius = 0;
  // Passes of the last foot-point search.
  int FootPointPasses = 0;
};

enum TContactPointType : int { cptSinglePointContact = 0, cptMultipointContact = 1, cptPolylineContact = 2 };

struct TZCircleKeyPoint {
  numerics::TVector3 LocalPoint{0.0};   // body 1
  numerics::TVector3 GlobalPoint{0.0};
  double Phi = 0;
  double Penetration = 0;
  bool Active = true;
};

class TSimZCircleContact : public TSimZContact {
  ZQ_CLASS(TSimZCircleContact, TSimZContact)
 public:
  // A zero circle axis disables the element.
  explicit TSimZCircleContact(model::TBasicElement* AParent = nullptr, int SurfaceIndex = 0);
  ~TSimZCircleContact() override;
  void RefreshExpressions(bool ForcesOnly) override;
  bool GetIsFrictionForce() const override { return true; }
  void Compute() override;
  void PrepareZSurface() override;

  // The circle point at angle Phi: body-1 axes, or global with inSC0.
  numerics::TVector3 RCircle(double Phi, bool inSC0) const;
  // Gap of the circle point at Phi above the surface (negative below) with
  // the surface slopes there; the surface point is kept in SurfacePoint.
  double DeltaZ(double Phi, double& Dzx, double& Dzy);
  double DeltaZ(double Phi) {
    double a, b;
    return DeltaZ(Phi, a, b);
  }
  // Two vectors for every enabled contact point: its normal force (named
  // with " N") and its friction force (" Ffr"), at the point; negated for
  // body 2, and again for v_loctype 1.
  void AddForcesAsVectorsForAnimation(TFixedVectorList& aList, int aBodyIndex, int v_loctype) const;
  // The key points and the contact points' safe modes afresh.
  void InitKeyPoints();
  // After each accepted step (multi-point mode).
  void SingleStepEnd();

  TContactPointType fContactPointType = cptSinglePointContact;
  numerics::TVector3 fXVector{0.0}, fYVector{0.0};
  TZCircleKeyPoint fKeyPoints[36];
  std::unique_ptr<numerics::TGoldenRatioMethod> fGoldenRatioMethod;
  bool fUseLowerKeyPointOptimization = true;
  numerics::TVector3 Roc{0.0};
  double Radius = 0;
  numerics::TVector3 CircleNormal{1, 0, 0};
  OneBased<numerics::TVector3, 2> Tau{};
  int NPoints = 0;
  std::vector<double> aPoints, pPoints;
  std::unique_ptr<TContactPointList> fContactPointList;
  bool ElasticTangential = false;
  bool ConstantFriction = false;
  double ConstantNormal = 0;
  int NContactsOld = 0;
  // The surface point of the last DeltaZ, body-2 axes.
  numerics::TVector3 SurfacePoint{0.0};
  // The time of the last accepted step (elastic friction of the points).
  double LastStepTime = 0;
  // Forces of the last single-point evaluation (one per minimum found).
  int ForcesApplied = 0;

 private:
  void ComputeSinglePoint();
  void ComputeMultiPoint();
  // The circle point of the multi-point mode at angle Phi, body-1 axes.
  numerics::TVector3 KeyCirclePoint(double Phi) const;
  // Penetration of the multi-point circle point at Phi.
  double KeyPenetration(double Phi);
  // A global point in body-2 axes.
  numerics::TVector3 ToBody2(const numerics::TVector3& Global) const;
};

}  // namespace zq::sim
