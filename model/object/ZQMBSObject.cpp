#include "model/object/ZQMBSObject.h"

#include "expr/ZQFunctions.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

TZQMBSObject::~TZQMBSObject() = default;

TSubsystem* TZQMBSObject::AddSubsystem(const std::string& Name, TZQMBSObject* Model, TSubsystemType SubsType) {
  auto* subsystem = new TSubsystem(this);
  subsystem->SetName(Name);
  subsystem->fSubsType = SubsType;
  subsystem->fSubSystem = Model;
  if (Model) Model->fOwnerSubsystem = subsystem;
  SubsystemList.Add(subsystem);
  return subsystem;
}

void TZQMBSObject::AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                    TStringList& List) {
  TZQCustomObject::AddSimilarIdents(Root, Name, WithValue, List);
  for (int i = 0; i < SubsystemList.Count(); ++i)
    if (auto* model = dynamic_cast<TZQMBSObject*>(SubsystemList[i]->fSubSystem); model && model != this)
      model->AddSimilarIdents(Root, Name, WithValue, List);
}

TBody* TZQMBSObject::AddBody(const std::string& Name) {
  auto* body = new TBody(this);
  body->SetName(Name);
  BodyList.Add(body);
  return body;
}

TJoint* TZQMBSObject::AddJoint(const std::string& Name) {
  auto* joint = new TJoint(this);
  joint->SetName(Name);
  JointList.Add(joint);
  return joint;
}

template <class TPoint>
TPoint* TZQMBSObject::NewPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value) {
  auto* point = new TPoint(this);
  point->SetName(Name);
  point->SetParent(dynamic_cast<TBasicElement*>(Parent));
  point->NumericValue = Value;
  PointList.Add(point);
  return point;
}

TZQ3DPoint* TZQMBSObject::AddPoint(const std::string& Name, TObject* Parent, const numerics::TVector3& Value) {
  return NewPoint<TZQ3DPoint>(Name, Parent, Value);
}

TZQ3dOrientedPoint* TZQMBSObject::AddOrientedPoint(const std::string& Name, TObject* Parent,
                                                   const numerics::TVector3& Value,
                                                   const numerics::TMatrix3& Orientation) {
  auto* point = NewPoint<TZQ3dOrientedPoint>(Name, Parent, Value);
  point->Orientation = Orientation;
  return point;
}

TObject* TZQMBSObject::GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) {
  switch (ElType) {
    case numerics::etBody:
      if (SameText(Name, "Base0") || Name == "0") return Base0Body;
      for (TBody* b : BodyList)
        if (SameText(b->Name(), Name)) return b;
      return nullptr;
    case numerics::etJoint:
      for (TJoint* j : JointList)
        if (SameText(j->Name(), Name)) return j;
      return nullptr;
    case numerics::etPoint:
    case numerics::etOrientedPoint:
      for (TZQ3DPoint* p : PointList)
        if (SameText(p->Name(), Name) && (ElType == numerics::etPoint || p->Is<TZQ3dOrientedPoint>())) return p;
      return nullptr;
    default: return nullptr;
  }
}

int TZQMBSObject::IndexOfElement(numerics::TElementType ElType, TObject* Element) const {
  int index = 0;
  switch (ElType) {
    case numerics::etBody:
      for (TBody* b : BodyList) {
        if (b == Element) return index;
        ++index;
      }
      return -1;
    case numerics::etJoint:
      for (TJoint* j : JointList) {
        if (j == Element) return index;
        ++index;
      }
      return -1;
    case numerics::etPoint:
    case numerics::etOrientedPoint:
      for (TZQ3DPoint* p : PointList) {
        if (ElType == numerics::etOrientedPoint && !p->Is<TZQ3dOrientedPoint>()) continue;
        if (p == Element) return index;
        ++index;
      }
      return -1;
    default: return -1;
  }
}

int TZQMBSObject::GetBodyLocalNumber(const TBody* Body) const {
  if (!Body) return -1;
  if (Body == Base0Body) return 0;
  int n = 1;
  for (TBody* b : BodyList) {
    if (b == Body) return n;
    ++n;
  }
  return -1;
}

TZQMBSObject* ElementModelObject(const TObject* Element) {
  if (auto* body = dynamic_cast<const TBody*>(Element)) return dynamic_cast<TZQMBSObject*>(body->ElOwner());
  if (auto* point = dynamic_cast<const TZQ3DPoint*>(Element)) return dynamic_cast<TZQMBSObject*>(point->ElOwner());
  if (auto* joint = dynamic_cast<const TJoint*>(Element)) return dynamic_cast<TZQMBSObject*>(joint->ElOwner());
  return nullptr;
}

void InstallFunctionServices() {
  auto& s = expr::FunctionServices;
  s.GetElementByFullName = [](TObject* ZQObject, numerics::TElementType ElType, const std::string& Name) -> TObject* {
    auto* object = dynamic_cast<TZQCustomObject*>(ZQObject);
    return object ? object->GetElementByFullName(ElType, Name, false) : nullptr;
  };
  s.IndexOfElement = [](TObject* ZQObject, numerics::TElementType ElType, TObject* Element) {
    auto* object = dynamic_cast<TZQMBSObject*>(ZQObject);
    return object ? object->IndexOfElement(ElType, Element) : -1;
  };
  s.BodyNumericInertia = [](TObject* Element, int Index, double& Value) {
    auto* body = dynamic_cast<TBody*>(Element);
    if (!body) return false;
    Value = body->GetNumericInertia(Index);
    return true;
  };
}

void RemoveFunctionServices() {
  auto& s = expr::FunctionServices;
  s.GetElementByFullName = nullptr;
  s.IndexOfElement = nullptr;
  s.BodyNumericInertia = nullptr;
}

}  // namespace zq::model
