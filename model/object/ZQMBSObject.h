#pragma once
// The multibody model object and the subsystem element that places one model
// inside another, as far as the element framework needs them: a model knows
// the subsystem element that includes it, and the element knows its model
// and how it is included.

#include "model/object/ZQCustomObject.h"

namespace zq::model {

class TSubsystem;

enum TSubsystemType : int { ssNoType = 0, ssMBSIncluded = 1, ssMBSExternal = 2, ssANCFBody = 3, ssBallast = 4 };

class TZQMBSObject : public TZQCustomObject {
  ZQ_RW_CLASS(TZQMBSObject, TZQCustomObject)
 public:
  explicit TZQMBSObject(TObject* Owner = nullptr) : TZQCustomObject(Owner) {}

  // The subsystem element that includes this model; null at top level.
  TSubsystem* fOwnerSubsystem = nullptr;
  // Set by two-body elements read with automatic detection.
  bool fNeedAutoDetection = false;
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

}  // namespace zq::model
