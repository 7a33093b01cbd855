// Dragging a body in the input-time view and dropping elements onto a body.
//
// A body with an own joint is moved by that joint's coordinates; a body
// reached over other joints by the coordinates of the joints on its way to
// the base. The coordinates a drag may change are collected as references
// into the joints (CoorList, JntList); DragStartValues keeps the values to
// put back when the drag is cancelled or undone.
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"

namespace zq::model {

using numerics::TVector3;

std::function<TVector3(TZQCustomObject*, int32_t, const TVector3&)> OwnerPictureNearestPoint;

namespace {

constexpr int TextWheelAxis = 30025;

}  // namespace

bool TBody::CanDrag() const { return fBodyJoint && !fBodyJoint->CutJoint(); }

void TBody::SetDragStartPoint(const TVector3& Value) {
  fDragStartPoint = Value;
  DragStartValues.clear();
}

bool TBody::GetNearestPoint(const TVector3& Point, TVector3& nPoint) const {
  if (GOIndex() < 0 || !ElOwner() || !OwnerPictureNearestPoint) return false;
  nPoint = OwnerPictureNearestPoint(ElOwner(), GOIndex(), Point);
  return nPoint.abs() < 1e20;
}

bool TBody::CalcNearestPosition(const TVector3& Point, bool LastJoint) {
  return onCalcNearestPosition ? onCalcNearestPosition(Point, LastJoint) : false;
}

void TBody::GetCoorList(TBody* Body, bool LastJoint) {
  if (!JntList) JntList = std::make_unique<TListOf<TObject>>();
  // Tree links left over from an earlier tree may form a loop: a body met
  // twice ends the walk.
  std::unordered_set<const TBody*> visited;
  while (Body && visited.insert(Body).second) {
    auto* joint = dynamic_cast<TJoint*>(Body->AdjustedJoint);
    if (!joint || CoorList.size() >= 6) return;
    joint->AppendCoorList(CoorList);
    JntList->Add(joint);
    if (LastJoint && joint->GetCoordNumber(false) != 0) return;
    TBody* next = joint->Body1();
    if (next == Base0Body || next == Body) {
      next = joint->Body2();
      if (next == Base0Body || next == Body) return;
    }
    Body = next;
    LastJoint = false;
  }
}

void TBody::CancelNearestPosition() {
  const bool madeHere = !JntList;
  if (madeHere) {
    CoorList.clear();
    GetCoorList(this, false);
  }
  if (CoorList.size() >= DragStartValues.size()) {
    for (size_t i = 0; i < DragStartValues.size(); ++i) *CoorList[i] = DragStartValues[i];
    if (auto* top = dynamic_cast<TZQMBSObject*>(GetMainOwner())) top->CalcSystemPosition(false, JntList.get());
  }
  DragStartValues.clear();
  if (madeHere) {
    CoorList.clear();
    JntList.reset();
  }
}

void TBody::UNDrag(const std::vector<double>& OldCoordinates, const TVector3& OldPosition) {
  if (!OldCoordinates.empty()) {
    DragStartValues = OldCoordinates;
    CancelNearestPosition();
    return;
  }
  SetPosition(OldPosition);
  if (auto* top = dynamic_cast<TZQMBSObject*>(GetMainOwner())) top->CalcSystemPosition(false, nullptr);
}

TBody* TBody::GroupBody() const {
  if (this == Base0Body) return nullptr;
  // Depth first over the joints that may not be cut, with an explicit stack
  // so that long chains of bodies do not exhaust the thread's stack. Each
  // frame is a body and the position of the next connected joint and end to
  // try.
  struct TFrame {
    const TBody* Body;
    size_t Next;
  };
  std::unordered_set<const TBody*> visited;
  std::vector<TFrame> stack;
  auto enter = [&](const TBody* B) -> const TBody* {
    visited.insert(B);
    if (B->fBodyJoint && !B->fBodyJoint->CutJoint()) return B;
    if (!B->ConnectedJoints.empty()) stack.push_back({B, 0});
    return nullptr;
  };
  if (const TBody* found = enter(this)) return const_cast<TBody*>(found);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    // Candidate k of a frame: joint k / 2, end k % 2 (body 1, then body 2).
    const size_t count = f.Body->ConnectedJoints.size() * 2;
    const TBody* candidate = nullptr;
    while (f.Next < count && !candidate) {
      TJoint* joint = f.Body->ConnectedJoints[f.Next / 2];
      const bool first = f.Next % 2 == 0;
      ++f.Next;
      if (!joint || joint->CanCut) continue;
      TBody* other = first ? joint->Body1() : joint->Body2();
      if (other && other != Base0Body && !visited.count(other)) candidate = other;
    }
    if (!candidate) {
      stack.pop_back();
      continue;
    }
    if (const TBody* found = enter(candidate)) return const_cast<TBody*>(found);
  }
  return nullptr;
}

bool TBody::AcceptElement(TObject* Element, std::string& aMessage) {
  if (!IsRoadWheelWithJoint()) return TVisualElement::AcceptElement(Element, aMessage);
  return dynamic_cast<TZQ3DPoint*>(Element) != nullptr;
}

void TBody::AddDragHints(TStringList& hList) {
  if (IsRoadWheelWithJoint())
    hList.Add(base::LocalisedStrings(TextWheelAxis));
  else
    TVisualElement::AddDragHints(hList);
}

TZQDragEvents TBody::DragEvent(const TVector3& Position, TObject* Element, TObject* Point,
                               const std::string& Comment) {
  if (!IsRoadWheelWithJoint()) return TVisualElement::DragEvent(Position, Element, Point, Comment);
  auto* vector = dynamic_cast<TZQ3dVector*>(Element);
  auto* oriented = dynamic_cast<TZQ3dOrientedPoint*>(Element);
  if (!vector && !oriented) return hdeSkip;
  auto* item = static_cast<TZQ3DPoint*>(Element);
  const TVector3 axis = vector ? vector->Vector : oriented->VectorEx();
  auto* joint = new TJoint(ElOwner());
  joint->SetElementType(jtRotational);
  joint->SetBody1(dynamic_cast<TBody*>(item->Parent()));
  joint->SetBody2(this);
  joint->SetName("j" + Name());
  if (auto* two = dynamic_cast<T2VectorJoint*>(joint->JointData())) {
    two->JointVectors[0] = axis;
    two->JointVectors[1] = TVector3(0, 1, 0);
  }
  for (int k = 1; k <= 3; ++k) joint->SetAttachmentPoint(1, k, item->GetPoint(k));
  if (auto* data = joint->GeneralizedData()) data->JointModification();
  if (auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner()))
    mbs->JointList.Add(joint);
  else
    delete joint;
  return hdeDrop;
}

void TBody::RefreshFromDrop() {
  if (IsRoadWheelWithJoint()) return;
  ClearBodyJoint();
  CreateBodyJoint();
  SetPosition(ElementPoint);
}

}  // namespace zq::model
