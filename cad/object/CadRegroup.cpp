// Regrouping CAD parts into bodies while the model is edited: parts move
// into a receiving body, a body left without parts goes with its joints to
// the receiving body and to the base, and what referred to it moves to the
// receiving body. Every step is recorded in one undo record, each element
// before it changes, so that replaying the record backwards gives the model
// as it was.

#include <algorithm>
#include <memory>
#include <vector>

#include "cad/object/CadObject.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/UndoRecords.h"
#include "model/forces/AppliedForce.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

namespace zq::cad {

using model::TBody;
using model::TModifyItem;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

void Record(TModifyItem* Undo, model::TModifyEvent Kind, model::TBasicElement* Element) {
  if (Undo && Element) Undo->AddToList(Kind, Element, nullptr);
}

int IndexOfPart(const TBody* Body, const model::TBasicElement* Part) {
  const auto it = std::find(Body->Parts.begin(), Body->Parts.end(), Part);
  return it == Body->Parts.end() ? -1 : int(it - Body->Parts.begin());
}

bool Joins(const model::TJoint* J, const TBody* A, const TBody* B) {
  return (J->Body1() == A && J->Body2() == B) || (J->Body1() == B && J->Body2() == A);
}

}  // namespace

graphics::TGraphicObject* TZQCADObject::BodyPicture(const TBody* Body) const {
  const int index = Body ? Body->GOIndex() : -1;
  return index >= 0 && index < GOList.Count() ? dynamic_cast<graphics::TGraphicObject*>(GOList[index]) : nullptr;
}

void TZQCADObject::RebuildBodies(TBody* Body, const std::vector<TPart*>& AddParts,
                                 const std::vector<TPart*>& DropParts, TModifyItem* Undo) {
  if (!Body || BodyList.IndexOf(Body) < 0) return;
  // Parts the body holds already are not added again; parts it does not
  // hold are not dropped.
  std::vector<TPart*> adding, dropping;
  for (TPart* p : AddParts)
    if (p && IndexOfPart(Body, p) < 0 && std::find(adding.begin(), adding.end(), p) == adding.end()) adding.push_back(p);
  for (TPart* p : DropParts)
    if (p && IndexOfPart(Body, p) >= 0 && std::find(dropping.begin(), dropping.end(), p) == dropping.end())
      dropping.push_back(p);
  if (adding.empty() && dropping.empty()) return;

  // The receiving body changes its parts, points, picture and inertia.
  Record(Undo, model::meElement, Body);
  if (!dropping.empty()) {
    graphics::TGraphicObject* go = BodyPicture(Body);
    Record(Undo, model::meElement, go);
    for (TPart* p : dropping) {
      const int i = IndexOfPart(Body, p);
      if (go && i < go->GEList.Count()) go->GEList.Delete(i);
      Body->Parts.erase(Body->Parts.begin() + i);
    }
  }

  bool jointsRemoved = false;
  for (TPart* p : adding) {
    if (TBody* B = GetBodyForPart(p); B && B != Body) {
      Record(Undo, model::meElement, B);
      B->BodyVisible = true;
      // Graphic object 0 is a picture like any other.
      if (graphics::TGraphicObject* go = BodyPicture(B))
        for (int e = go->GEList.Count() - 1; e >= 0; --e)
          if (go->GEList[e]->PartName == p->Name()) {
            Record(Undo, model::meElement, go);
            go->GEList.Delete(e);
          }
      B->Parts.erase(B->Parts.begin() + IndexOfPart(B, p));
      if (!B->Parts.empty()) {
        ComputeBodyInertia(B);
      } else {
        // Its joints to the receiving body go, and those to the base
        // unless the receiving body hangs on the base through it.
        for (int j = JointList.Count() - 1; j >= 0; --j) {
          model::TJoint* joint = JointList[j];
          if ((Joins(joint, B, model::Base0Body) && !B->IsKinematicAncestorOf(Body)) || Joins(joint, B, Body)) {
            Record(Undo, model::meDelete, joint);
            JointList.Extract(joint);
            jointsRemoved = true;
            if (!Undo) delete joint;
          }
        }
        Record(Undo, model::meDelete, B);
        ResetBody(B, Body, Undo);
        if (graphics::TGraphicObject* go = BodyPicture(B); go && go->GEList.Count() == 0) {
          Record(Undo, model::meDelete, go);
          ExtractUndoElement(go);
          if (!Undo) delete go;
        }
        BodyList.Extract(B);
        if (!Undo) delete B;
      }
    }
    Body->Parts.push_back(p);
    for (const TVector3& point : p->Points) {
      if (Body->PointExists(point)) continue;
      auto* q = new model::TZQ3DPoint(this);
      q->SetParent(Body);
      for (int c = 1; c <= 3; ++c) q->SetPoint(c, FloatToStrGeneral(point[c], 15));
      Body->Points.Add(q);
    }
    if (Body->GOIndex() < 0) {
      auto* go = NewBodyPicture("go" + Body->Name()).release();
      GOList.Add(go);
      go->IndexInList = GOList.Count() - 1;
      Record(Undo, model::meAdd, go);
      Body->SetGOIndex(GOList.Count() - 1);
    }
    graphics::TGraphicObject* go = BodyPicture(Body);
    Record(Undo, model::meElement, go);
    if (go) go->GEList.Add(CreateGEByPart(p, false));
    Record(Undo, model::meElement, go);
  }
  if (graphics::TGraphicObject* go = BodyPicture(Body)) go->Refresh();
  OnBodyListChanged();
  // The tree no longer holds the joints that went.
  if (jointsRemoved) CalcTree(true);
  ComputeBodyInertia(Body);
}

void TZQCADObject::ResetBody(TBody* OldBody, TBody* NewBody, TModifyItem* Undo) {
  if (!OldBody || OldBody == NewBody) return;
  auto reset = [&](model::TBiLinkElement* e) {
    auto* applied = dynamic_cast<model::TAFrc*>(e);
    const bool changes = e->Body1() == OldBody || e->AutoDetectionRefBody1() == OldBody ||
                         e->AutoDetectionRefBody2() == OldBody || e->StoredBody2() == OldBody ||
                         (applied && applied->BodyRef() == OldBody);
    if (changes) Record(Undo, model::meElement, e);
    if (e->Body1() == OldBody) e->SetBody1(NewBody);
    if (e->AutoDetectionRefBody1() == OldBody) e->SetAutoDetectionRefBody1(NewBody);
    if (e->AutoDetectionRefBody2() == OldBody) e->SetAutoDetectionRefBody2(NewBody);
    // A second body that is the global body "External" stays.
    if (e->StoredBody2() == OldBody) e->SetBody2(NewBody);
    if (applied && applied->BodyRef() == OldBody) applied->SetBodyRef(NewBody);
    if (model::TZQ3DPoint* p = e->ExtConnectionPoint(); p && p->Parent() == OldBody) p->SetParent(NewBody);
  };
  for (model::TJoint* e : JointList) reset(e);
  for (auto* e : BFrcList) reset(e);
  for (auto* e : LFrcList) reset(e);
  for (auto* e : CFrcList) reset(e);
  for (auto* e : AFrcList) reset(e);
  for (auto* e : SFrcList) reset(e);
  for (auto* e : STrqList) reset(e);
}

void TZQCADObject::SetNewOrientation(const TMatrix3& A) {
  TMatrix3 Ct = cOrientation;
  Ct.Transpose();
  const TMatrix3 R = A * Ct;
  TMatrix3 Rt = R;
  Rt.Transpose();
  std::string (*text)(double) = [](double V) { return FloatToStrF(V, ffGeneral, 15, 5); };
  for (int i = 0; i < GOList.Count(); ++i)
    if (auto* go = dynamic_cast<graphics::TGraphicObject*>(GOList[i]); go && go->sPosition)
      go->sPosition->SetOrientation(A);
  for (TBody* b : BodyList) {
    model::TRigidBodyData* data = b->BodyData();
    if (!data) continue;
    TVector3 c(0.0);
    for (int i = 1; i <= 3; ++i) c[i] = StrToFloatDef(data->GetRCenter(i), 0);
    auto value = [](const std::string& s) { return StrToFloatDef(s, 0); };
    TMatrix3 J(0.0);
    J._[1][1] = value(b->IXBody());
    J._[2][2] = value(b->IYBody());
    J._[3][3] = value(b->IZBody());
    J._[1][2] = J._[2][1] = value(b->IXYBody());
    J._[1][3] = J._[3][1] = value(b->IXZBody());
    J._[2][3] = J._[3][2] = value(b->IYZBody());
    WriteTensor(b, R * J * Rt, R * c, text);
  }
  cOrientation = A;
}

}  // namespace zq::cad
