#pragma once
// The multibody model object and the subsystem element that places one model
// inside another, as far as the element framework and the expression
// functions need them: a model knows the subsystem element that includes it,
// and the element knows its model and how it is included; the model holds
// its bodies, joints and points with lookups by name and index, the local
// numbers of bodies and the index of its simulation subsystem.

#include <string>

#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/OOList.h"

namespace zq::model {

class TSubsystem;

enum TSubsystemType : int { ssNoType = 0, ssMBSIncluded = 1, ssMBSExternal = 2, ssANCFBody = 3, ssBallast = 4 };

class TZQMBSObject : public TZQCustomObject {
  ZQ_RW_CLASS(TZQMBSObject, TZQCustomObject)
 public:
  explicit TZQMBSObject(TObject* Owner = nullptr) : TZQCustomObject(Owner) {}
  ~TZQMBSObject() override;

  // The subsystem element that includes this model; null at top level.
  TSubsystem* fOwnerSubsystem = nullptr;
  // Set by two-body elements read with automatic detection.
  bool fNeedAutoDetection = false;
  // The model's equations are generated symbolically (external force
  // functions need them).
  bool EquationSymbolic = false;

  // The bodies and points of the model (owning); Add... sets their owner.
  TBody* AddBody(const std::string& Name);
  TZQ3DPoint* AddPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value);
  TZQ3dOrientedPoint* AddOrientedPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value,
                                       const numerics::TMatrix3& Orientation);
  TJoint* AddJoint(const std::string& Name);
  numerics::TOOListOf<TBody> BodyList;
  numerics::TOOListOf<TJoint> JointList;
  numerics::TOOListOf<TZQ3DPoint> PointList;
  // The subsystem elements of the model (owning; the models they place are
  // not). AddSubsystem makes Model included by the new element.
  TSubsystem* AddSubsystem(const std::string& Name, TZQMBSObject* Model, TSubsystemType SubsType = ssMBSIncluded);
  numerics::TOOListOf<TSubsystem> SubsystemList;

  // Bodies (etBody), joints (etJoint), points and oriented points (etPoint;
  // etOrientedPoint only the oriented ones), case ignored; "Base0" and "0"
  // name the base body.
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name,
                                bool FullPath = false) override;
  // The element's index among the model's elements of that kind, -1 when
  // absent.
  int IndexOfElement(numerics::TElementType ElType, TObject* Element) const;
  // The body's 1-based number among the model's bodies, 0 for the base
  // body, negative when absent.
  int GetBodyLocalNumber(const TBody* Body) const;

  // The index of the model's simulation subsystem in the running
  // simulation (1 for the root model).
  int SimGlobalIndex() const { return fSimGlobalIndex; }
  void SetSimGlobalIndex(int Value) { fSimGlobalIndex = Value; }

 protected:
  void AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                        TStringList& List) override;

 private:
  template <class TPoint>
  TPoint* NewPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value);
  int fSimGlobalIndex = 1;
};

// A multibody model taken from another model directory as a subsystem.
class TMBSSubsystem : public TZQMBSObject {
  ZQ_RW_CLASS(TMBSSubsystem, TZQMBSObject)
 public:
  explicit TMBSSubsystem(TObject* Owner = nullptr) : TZQMBSObject(Owner) {}

  std::string ParentPath;
  std::string ParentName;
};

// The element that places a model object inside its owner.
class TSubsystem : public TBasicElement {
  ZQ_RW_CLASS(TSubsystem, TBasicElement)
 public:
  explicit TSubsystem(TObject* Owner) : TBasicElement(Owner) { BasicElementType = numerics::etSubsystem; }

  TZQCustomObject* SubSystem() const { return fSubSystem; }
  void GetSimulationRefreshList(TStringList&) override {}

  TZQCustomObject* fSubSystem = nullptr;
  TSubsystemType fSubsType = ssNoType;
};

// The model object that holds an element (its owner), null when none.
TZQMBSObject* ElementModelObject(const TObject* Element);

// Start-up: the built-in expression functions find elements, their indices
// and body inertia through the model objects.
void InstallFunctionServices();
void RemoveFunctionServices();

}  // namespace zq::model
