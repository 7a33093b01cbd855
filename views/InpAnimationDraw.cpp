// What the input-time view draws in one frame: the whole model object in
// object mode, or the element under edit with the bodies it joins in
// element mode, the icons the switches ask for and the points that can be
// picked. Every temporary change of the model made for a frame (a body
// drawn in its own axes, wire flags of pictures) is undone when the frame
// ends, also when its drawing throws; a frame that throws is logged once.
#include <iostream>

#include "base/Messages.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ElementCatalogues.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/SixDofJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "views/InpAnimationWindow.h"
#include "views/ScopeExit.h"

namespace zq::views {

using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;

namespace {

// Red sits in the lowest byte, so yellow is red 0xFF plus green 0xFF00, and 0xFF0000 is blue.
constexpr TColor clYellow = 0x00FFFF, clRed = 0x0000FF, clBlue = 0xFF0000;

// Null for a null object and also for a list item that is not a graphic object. The object is
// tested before the index is used, so DrawScene can pass -1 along with a null object.
TGraphicObject* ObjectPicture(model::TZQCustomObject* Obj, int32_t Index) {
  return Obj ? dynamic_cast<TGraphicObject*>(Obj->GOList.GetItem(Index)) : nullptr;
}

TGraphicObject* BodyPicture(const model::TBody* Body) {
  return Body ? ObjectPicture(Body->ElOwner(), Body->GOIndex()) : nullptr;
}

// A numbered body: one of a model's own bodies, not "Base0" or "External".
bool NumberedBody(const model::TBody* Body) {
  return Body && Body != model::Base0Body && Body != model::ExternalBody;
}

// Turns a point from the body's axes into scene axes as position + orientation * p. Without a body
// the point is taken to be in scene axes already and comes back unchanged.
TVector3 Placed(const model::TBody* Body, const TVector3& p) {
  return Body ? Body->Position.add(Body->Orientation.mul_v(p)) : p;
}

// The listener is called only when a message log exists, while the error stream gets the line in
// either case.
void LogFrameFailure(const std::string& What) {
  const std::string line = "The 3D view could not draw its frame: " + What;
  if (base::MessageLog) {
    base::MessageLog->Add(line);
    if (base::OnMessageLogged) base::OnMessageLogged(line);
  }
  std::cerr << line << "\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame

void TInpAnimationWindow::SingleAWindDraw() {
  // Local copy of the bound object; it may be null when NeedObject is off, which is why the calls
  // below that use it test it again.
  model::TZQCustomObject* obj = fZQSimpleObject;
  if (NeedObject && (!obj || !obj->GetWizardForm())) return;
  SetAutoMouseDetection(false);
  if (!fOwnerForm) return;
  // Switches mouse detection back on at every exit from here on, including after a caught
  // exception.
  const TScopeExit detection([this] { SetAutoMouseDetection(true); });
  try {
    ClearDrawing();
    // The type awtObject is tested by itself because that mode draws the bound object and needs no
    // element in fDrawObject.
    if (fDrawObject || fDrawObjectType == awtObject || fDrawFull) {
      // With awtWFrc no model picture is drawn, but the axes, the additional-draw handler and the
      // end of the frame still run.
      if (fDrawObjectType != awtWFrc) {
        // DrawFull takes precedence over the element type: with it on, the switch below is not
        // reached. In the switch a cast that fails, because type and element do not match, draws
        // nothing.
        if (fDrawFull) {
          if (obj) DrawModelObject(obj);
        } else {
          switch (fDrawObjectType) {
            case awtGO:
              if (auto* go = dynamic_cast<TGraphicObject*>(fDrawObject)) DrawSingleGO(go);
              break;
            case awtBody:
              if (auto* body = dynamic_cast<model::TBody*>(fDrawObject)) DrawSingleBody(body);
              break;
            case awtJoint:
              if (auto* joint = dynamic_cast<model::TJoint*>(fDrawObject)) DrawSingleJoint(joint);
              break;
            case awt2Bodies:
              if (auto* e = dynamic_cast<model::TBiLinkElement*>(fDrawObject)) DrawSingleTwoBodyElement(e);
              break;
            case awtObject:
              if (obj) DrawModelObject(obj);
              break;
            case awtSubsystem:
              if (auto* s = dynamic_cast<model::TSubsystem*>(fDrawObject)) DrawSingleSubsystem(s);
              break;
            case awtPartSet:
              if (GetPartSet) DrawPartSet();
              break;
            default:
              break;
          }
        }
      }
      // The axes and the handler's own drawing must come before FinishDrawing to belong to the
      // frame; the standard axes, which take the gravity vector, follow it.
      if (fDrawMode == dmSimpleDraw) DrawAxes();
      if (fOnAdditionalDraw) fOnAdditionalDraw(this);
      FinishDrawing();
      if (obj) DrawStdAxes(obj->nGravity);
    } else {
      if (fDrawMode == dmSimpleDraw) DrawAxes();
      FinishDrawing();
    }
  } catch (const std::exception& e) {
    // The failure is counted and the exception goes no further, so the caller of the draw carries
    // on.
    NoteFrameFailure(e.what());
  }
}

// Counts each failed frame but logs only while fFailureLogged is false. Ten failing frames in a
// row give FailedFrames + 10 and a single message.
void TInpAnimationWindow::NoteFrameFailure(const std::string& What) {
  ++FailedFrames;
  if (!fFailureLogged) LogFrameFailure(What);
  fFailureLogged = true;
}

// ---------------------------------------------------------------------------
// The whole model object

void TInpAnimationWindow::DrawScene(model::TZQCustomObject* Obj, model::TBasicElement* Pick) {
  if (TGraphicObject* scene = ObjectPicture(Obj, Obj ? Obj->SceneID() : -1))
    DrawGO(scene, TMatrix3::_1(), TVector3(0.0), false, false, Pick);
}

// Draws one model level and reaches the nested ones through DrawSubModel, which calls back here
// for each sub-model. Anything that is not a TZQMBSObject is left out.
void TInpAnimationWindow::DrawModelObject(model::TZQCustomObject* Obj) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(Obj);
  if (!mbs) return;
  // False for a sub-model. Its scene is then drawn by DrawSubModel, which knows its base
  // placement, and the picking passes at the end are left to the outermost call.
  const bool own = Obj == fZQSimpleObject;
  // 1. The scene.
  if (own) DrawScene(Obj, model::Base0Body);
  // 2. Bodies.
  for (int i = 0; i < mbs->BodyList.Count(); ++i) DrawModelBody(Obj, mbs->BodyList[i]);
  // 3, 4. Scalar torques and bushings.
  if (ShowSTrqIcons())
    for (int i = 0; i < mbs->STrqList.Count(); ++i) DrawElementIcon(28, mbs->STrqList[i], 0);
  // Bushings need the whole-model view as well as the icon switch; the scalar torques above need
  // the switch alone.
  if (ShowSFrcIcons() && fDrawFull)
    for (int i = 0; i < mbs->SFrcList.Count(); ++i)
      if (dynamic_cast<model::TBushingForce*>(mbs->SFrcList[i]->SFrcData()))
        DrawElementIcon(8, mbs->SFrcList[i], 0);
  // 5. Joints.
  const bool jointIcons = ShowJointIcons() && fDrawFull;
  for (int i = 0; i < mbs->JointList.Count(); ++i) {
    model::TJoint* joint = mbs->JointList[i];
    if (jointIcons && CanDrawSelected()) DrawJointIcon(joint, false);
    // A rod is drawn as a two-body element between its bodies, so it skips the connection mark
    // below.
    if (joint->ElementType() == model::jtRod) {
      DrawRodJoint(joint);
      continue;
    }
    // While a joint is under edit, a joint of kind 0 to 4 that cannot be removed gets no
    // connection mark.
    if (fDrawObjectType == awtJoint && !joint->CanRemoveJoint() && CanDrawSelected() && joint->ElementType() >= 0 &&
        joint->ElementType() <= 4)
      continue;
    // Marks an external joint that has neither a connection point nor a connection. Its joint
    // point is placed by the first body if that is a numbered one, otherwise it is used as a scene
    // coordinate.
    if (joint->ExternalEl() && !joint->ExtConnectionPoint() && !joint->Connected()) {
      model::TBody* b1 = joint->Body1();
      TVector3 p = NumberedBody(b1) ? Placed(b1, joint->JointPoint()) : joint->JointPoint();
      DrawSinglePoint(p, nullptr, 1, true, clYellow);
    }
  }
  // 6. Applied-force icons.
  if (ShowAFrcIcons() && fDrawFull && own)
    for (int i = 0; i < mbs->AFrcList.Count(); ++i) {
      model::TAFrc* f = mbs->AFrcList[i];
      model::TBody* b2 = f->Body2();
      // Which axes point 2 is given in depends on the second body: the first body's for an
      // external force, the scene's for Base0, the second body's own otherwise. A force without a
      // second body gets no icon.
      TVector3 p;
      if (f->ExternalEl() && b2 == model::ExternalBody)
        p = Placed(f->Body1(), f->GetPoints(2));
      else if (b2)
        p = b2 == model::Base0Body ? f->GetPoints(2) : Placed(b2, f->GetPoints(2));
      else
        continue;
      DrawSinglePoint(p, f, 8, true, clYellow);
    }
  // 7. Special-force icons.
  if (ShowSFrcIcons() && fDrawFull)
    for (int i = 0; i < mbs->SFrcList.Count(); ++i) {
      model::TSpecialFrc* f = mbs->SFrcList[i];
      if (!f->Body1()) continue;
      // The icons sit at the force's first point, which is given in the first body's axes; hence
      // the test for that body above.
      TVector3 p = Placed(f->Body1(), f->GetPoints(1));
      if (auto* maglev = dynamic_cast<model::TMagLevForce*>(f->SFrcData()))
        DrawVector(maglev->ForceVector(), f, true);
      else if (dynamic_cast<model::TComboFriction*>(f->SFrcData()))
        DrawSinglePoint(p, f, 10, true, clYellow);
      else if (dynamic_cast<model::TGearingFRC*>(f->SFrcData()))
        DrawSinglePoint(p, f, 11, false, clYellow);
    }
  // 8. Special forces drawn as two-body elements: a linear-force law takes
  // the force's bodies and points first.
  for (int i = 0; i < mbs->SFrcList.Count(); ++i) {
    model::TSpecialFrc* f = mbs->SFrcList[i];
    if (!f->Body1()) continue;
    model::TVisualElement* picture = f->GetElementGO();
    // The picture is tested for null first. Without that, a force with no picture would count as
    // active whenever fDrawObject is null too, since both pointers would be equal.
    const bool active = f == fDrawObject || (picture && picture == fDrawObject);
    if (auto* law = dynamic_cast<model::TLFrc*>(f->SFrcData())) {
      // DrawBiLinkElement is given the law, not the force that holds it, so the law needs the
      // force's current bodies and points before each drawing. DrawSingleTwoBodyElement does the
      // same.
      law->SetBody1(f->Body1());
      law->SetBody2(f->Body2());
      law->SetPoints(1, f->GetPoints(1));
      law->SetPoints(2, f->GetPoints(2));
      if (law->GOIndex() >= 0) DrawBiLinkElement(law, active);
      if (ShowLFrcIcons()) DrawElementEndPoint(law);
    } else if (dynamic_cast<model::TComboFriction*>(f->SFrcData())) {
      // A combined friction is drawn only if it has a picture of its own, and it never falls
      // through to the chain gear below.
      if (f->GOIndex() >= 0) DrawBiLinkElement(f, active);
    } else if (f->Body2()) {
      DrawChainGear(f);
    }
  }
  // 9, 10. Bipolar and linear forces.
  for (int i = 0; i < mbs->BFrcList.Count(); ++i) {
    model::TBFrc* f = mbs->BFrcList[i];
    model::TVisualElement* picture = f->GetElementGO();
    // The same null test on the picture as for the special forces keeps a force without a picture
    // from matching an empty fDrawObject.
    DrawBiLinkElement(f, f == fDrawObject || (picture && picture == fDrawObject));
  }
  for (int i = 0; i < mbs->LFrcList.Count(); ++i) {
    model::TLFrc* f = mbs->LFrcList[i];
    model::TVisualElement* picture = f->GetElementGO();
    DrawBiLinkElement(f, f == fDrawObject || (picture && picture == fDrawObject));
    // The end point of an elastic one (kind 0).
    if (ShowLFrcIcons()) DrawElementEndPoint(f);
  }
  // 11. Curves and tubes of contacts.
  for (int i = 0; i < mbs->CFrcList.Count(); ++i) DrawContactPictures(mbs->CFrcList[i]);
  // 12. Applied forces.
  for (int i = 0; i < mbs->AFrcList.Count(); ++i) DrawBiLinkElement(mbs->AFrcList[i], mbs->AFrcList[i] == fDrawObject);
  // 13. Sub-models.
  for (int i = 0; i < mbs->SubsList.Count(); ++i) DrawSubModel(mbs->SubsList[i]);
  // 14. The final pass, for the view's own model object.
  if (!own) return;
  // Gears end the pass: neither connection points nor sensors are drawn in this mode.
  if (mbs->fDrawCadGear) {
    DrawCadGears(mbs);
    return;
  }
  // Connection points appear while something is being connected, selected, measured or dropped in.
  // This choice also returns, so sensors are drawn only when none of these conditions holds.
  if (ConnectionMode || (fOnSelectElement && ShowConnIcons()) || FOnSelectPoint || FOnGetNormal ||
      FCompDragMode) {
    model::TObjectList& bodies = mbs->FullBodyList();
    for (int i = 0; i < bodies.Count(); ++i) {
      auto* body = dynamic_cast<model::TBody*>(bodies.Get(i));
      if (!body) continue;
      // With a body under edit only that body offers its points. Dropping a component lifts this
      // limit, so that all bodies can be picked as targets.
      if (dynamic_cast<model::TBody*>(fDrawObject) && fDrawObject != body && !FCompDragMode) continue;
      // During moGetSC the argument is false, and DrawBodyPoints then offers the oriented points
      // alone.
      DrawBodyPoints(body, fMouseOperation != moGetSC);
    }
    return;
  }
  if (DrawSensors || DrawLSC) {
    // Each through its body's points with a list of itself alone.
    auto draw = [this](model::TSensor* s) {
      // DrawPoints takes a list, so the sensor is wrapped in a temporary one. It comes out as a
      // point and not as a frame, because DrawPoints keeps sensors out of its oriented-point
      // branch.
      numerics::TOOList one;
      one.ObjectOriented = false;
      one.Add(s);
      DrawPoints(s->Parent(), &one, false, nullptr);
    };
    for (int i = 0; DrawSensors && i < mbs->Sensors.Count(); ++i) draw(mbs->Sensors[i]);
    for (int i = 0; DrawLSC && i < mbs->LocalSC.Count(); ++i) draw(mbs->LocalSC[i]);
  }
}

// Draws one body at its current placement, and decides separately which element a click on it
// returns and whether it gets the selection box.
void TInpAnimationWindow::DrawModelBody(model::TZQCustomObject* Obj, model::TBody* Body) {
  if (!Body || !Body->BodyVisible) return;
  model::TBasicElement* pick = Body;
  // The replacement below applies to plain selection only. While an element is being chosen for a
  // handler or a body is being dragged, the click must return the body itself.
  if (Body->ElOwner() != fZQSimpleObject && !fOnSelectElement && CanDrawSelected() && !fMouseDragBodyMode) {
    // A click on a body of a sub-model selects the sub-model directly below
    // the view's model.
    model::TZQCustomObject* sub = Body->ElOwner();
    while (sub && sub->ElOwner() && sub->ElOwner() != fZQSimpleObject) sub = sub->ElOwner();
    // Example: the view's model holds S1, S1 holds S2 and S2 owns the body. The loop climbs from
    // S2 to S1 and stops there, because S1's owner is the view's model, so the click selects S1.
    if (sub) pick = sub;
  }
  if (!Body->InTree) return;
  auto* subsystem = dynamic_cast<model::TSubsystem*>(fDrawObject);
  // A TSubsystem refers to its model object through SubSystem(), and pick is that model object, so
  // the two are compared there and not with fDrawObject directly.
  const bool subsystemPicked = subsystem && subsystem->SubSystem() == pick;
  // A picture held by the body itself wins over the one its index names in the owner's list; the
  // wire flag is applied only to the latter.
  if (auto* own = dynamic_cast<TGraphicObject*>(Body->BodyGO)) {
    const bool box = subsystem ? (subsystemPicked && SelectionMode == smObject) : fDrawObject == pick;
    DrawGO(own, Body->Orientation, Body->Position, box, false, pick);
  } else if (TGraphicObject* go = BodyPicture(Body)) {
    // The wire flag lives in the picture while the wish for it lives in the body, so it is lent
    // for this drawing and put back at the end of the branch.
    const TTemporaryValue<bool> wired(go->FWired, Body->Wired);
    bool box;
    model::TBasicElement* element = pick;
    // With a graphic object under edit a click returns the body, even inside a sub-model, and the
    // box marks the picture being edited.
    if (dynamic_cast<TGraphicObject*>(fDrawObject)) {
      element = Body;
      box = go == fDrawObject && CanDrawSelected();
    } else if (auto* joint = dynamic_cast<model::TJoint*>(fDrawObject);
               joint && (joint->Body1() == Body || joint->Body2() == Body)) {
      // Both bodies of the joint under edit are boxed, so that the pair it connects stands out.
      element = Body;
      box = CanDrawSelected();
    } else if (subsystem) {
      // In element selection mode a sub-model is not boxed body by body; only object mode does
      // that.
      box = subsystemPicked && CanDrawSelected() && SelectionMode != smElement;
    } else {
      box = fDrawObject == pick && CanDrawSelected();
    }
    DrawGO(go, Body->Orientation, Body->Position, box, false, element);
  }
  if (ShowCenterMassIcons() && Body->BodyData()) {
    // Entries 7 to 9 of the numeric inertia are used as the x, y and z of the mass centre in the
    // body's axes, hence the placement.
    TVector3 c = Placed(Body, TVector3(Body->GetNumericInertia(7), Body->GetNumericInertia(8),
                                       Body->GetNumericInertia(9)));
    DrawSinglePoint(c, nullptr, 4, false, clYellow);
  }
}

// ---------------------------------------------------------------------------
// Element mode

void TInpAnimationWindow::DrawSingleGO(TGraphicObject* GO) {
  const TVector3 position = GO->GetgoPosition();
  const TMatrix3 orientation = GO->GetgoOrientation();
  // The list's Tag holds the index of the element under edit. It may lie outside the list, which
  // is checked below before it is used as an index.
  const int active = GO->GEList.Tag;
  for (int i = 0; i < GO->GEList.Count(); ++i) {
    TGraphicElement* E = GO->GEList[i];
    // DrawElemNew gets the position divided by the scene size, while the axes below take it
    // undivided. With a size of 2, an x of 4 is passed here as 2.
    DrawElemNew(*GO, *E, active, i, orientation, position.mul_r(1 / fCharactSize), E, 1);
    if (E->GrElementType() == TGrElementKind::ASC && E->gFaces)
      for (int k = 0; k < E->gFaces->Count(); ++k) {
        graphics::TFace& face = *E->gFaces->Get(k);
        // Only faces flagged Visible are marked on the mesh, with a blue outline and a red fill.
        if (!face.Visible) continue;
        DrawFace(0x0002 /* GL_LINE_LOOP */, *E, face, clBlue, 1, true);
        DrawFace(0x0004 /* GL_TRIANGLES */, *E, face, clRed, 1, true);
      }
  }
  // Width 3 is the object's own frame, width 1 further down the frame of the element under edit.
  DrawShortAxesEx(position, orientation, false, false, 3);
  // Without a valid active element there is no second frame and there are no vertices to pick.
  if (active < 0 || active >= GO->GEList.Count()) return;
  TGraphicElement* E = GO->GEList[active];
  // The element's placement is relative to its object, so the two are chained: r + A * p for the
  // origin and A * B for the axes.
  DrawShortAxesEx(position.add(orientation.mul_v(E->Position())), orientation.mul(E->Orientation()), false, false,
                  1);
  if (GetEconomDrawMode()) return;
  if (E->GrElementType() == TGrElementKind::POLYGON) {
    DrawPolygonPoints(E, GO);
    // Inside the frame: no repaint of its own.
    fVerticesVisible = true;
  } else if (E->GrElementType() == TGrElementKind::ASC && fVerticesVisible) {
    // Mesh vertices wait for the visibility flag, whereas a polygon shows its vertices at once and
    // sets that flag itself.
    DrawMeshVertices(E, GO);
  }
}

void TInpAnimationWindow::DrawSingleBody(model::TBody* Body) {
  // The body is drawn in its own axes; its placement comes back however
  // the frame ends.
  const TTemporaryValue<TVector3> position(Body->Position, TVector3(0.0));
  const TTemporaryValue<TMatrix3> orientation(Body->Orientation, TMatrix3::_1());
  if (Body->BodyVisible) {
    if (TGraphicObject* contact = ObjectPicture(Body->ElOwner(), Body->ContactGOIndex())) {
      // The contact picture is forced to wire frame whatever the body's own flag says; the body's
      // picture below follows that flag.
      const TTemporaryValue<bool> wired(contact->FWired, true);
      DrawGO(contact, TMatrix3::_1(), TVector3(0.0), true, false, fDrawObject);
    }
    if (TGraphicObject* go = BodyPicture(Body)) {
      const TTemporaryValue<bool> wired(go->FWired, Body->Wired);
      DrawGO(go, TMatrix3::_1(), TVector3(0.0), false, false, fDrawObject);
    }
  }
  // DrawPoints works in body axes or in scene axes depending on the mode. Both give the same
  // result here, because the placement is zero and the orientation the unit matrix.
  DrawBodyPoints(Body, true);
  // A null point list sends DrawPoints to its vertex branch, which marks the picture's vertices if
  // they are switched on.
  if (TGraphicObject* go = BodyPicture(Body)) DrawPoints(Body, nullptr, false, go);
  if (Body->BodyVisible && Body->BodyData() && fDrawObjectType == awtBody) {
    // Not passed through Placed, since the body stands in its own axes here.
    TVector3 c(Body->GetNumericInertia(7), Body->GetNumericInertia(8), Body->GetNumericInertia(9));
    DrawSinglePoint(c, nullptr, 4, false, clYellow);
  }
}

// Offers the oriented points in any case, and plain points and vectors only if Vectors is true.
// Callers pass false during moGetSC, when a full frame is wanted.
void TInpAnimationWindow::DrawBodyPoints(model::TBody* Body, bool Vectors) {
  DrawPoints(Body, &Body->OrientedPoints, false, nullptr);
  if (!Vectors) return;
  DrawPoints(Body, &Body->Points, false, nullptr);
  DrawPoints(Body, &Body->Vectors, false, nullptr);
}

// Kinds 0 to 4 are drawn relative to one of the two bodies, which stands in its own axes. Kinds 5
// to 7 are drawn with both bodies at their scene placements, and other kinds not at all.
void TInpAnimationWindow::DrawSingleJoint(model::TJoint* Joint) {
  model::TBody* b1 = Joint->Body1();
  model::TBody* b2 = Joint->Body2();
  if (!b1 || !b2 || b1 == b2) return;
  const int kind = Joint->ElementType();
  if (kind >= 0 && kind <= 4) {
    // Has to run before A12 and R12 are read, as it calculates the relative position they
    // describe.
    Joint->CalcRelativePosition(false, false);
    const TMatrix3 A12 = Joint->A12();
    const TVector3 r12 = Joint->R12();
    model::TBody *reference = b1, *moving = b2;
    TMatrix3 A = A12;
    TVector3 r = r12;
    // Swaps the roles so that Base0 as second body, or the second body of a reversed joint, stands
    // still. The inverse of x1 = r12 + A12 * x2 has the rotation A12^T and the shift -A12^T * r12.
    // With A12 a quarter turn about z and r12 = (1, 0, 0), the shift becomes (0, 1, 0).
    if (Joint->direction < 0 || b2 == model::Base0Body) {
      reference = b2;
      moving = b1;
      A = A12.T();
      r = A.mul_v(r12).mul_r(-1);
    }
    if (NumberedBody(reference) && BodyPicture(reference))
      DrawGO(BodyPicture(reference), TMatrix3::_1(), TVector3(0.0), false, false, reference);
    else if (reference == model::Base0Body)
      DrawScene(fZQSimpleObject, model::Base0Body);
    // Only a numbered body with a picture can be shown as the moving one; Base0 and External are
    // passed over.
    if (NumberedBody(moving) && BodyPicture(moving)) DrawGO(BodyPicture(moving), A, r, false, false, moving);
    DrawJointIcon(Joint, true);
    return;
  }
  if (kind < 5 || kind > 7) return;
  for (model::TBody* b : {b1, b2})
    if (NumberedBody(b) && BodyPicture(b)) DrawGO(BodyPicture(b), b->Orientation, b->Position, false, true, b);
  // A rod is drawn between its bodies, a constant-velocity joint by its vectors, and the remaining
  // kind by a mark at the joint point on each side.
  if (kind == model::jtRod)
    DrawRodJoint(Joint);
  else if (kind == model::jtConVel)
    DrawJointIcon(Joint, true);
  else
    for (int side = 1; side <= 2; ++side) {
      model::TBody* b = side == 1 ? b1 : b2;
      if (!b || b == model::ExternalBody) continue;
      TVector3 p = Placed(b, Joint->GetJPoints(side));
      DrawSinglePoint(p, nullptr, -1, false, clYellow);
    }
}

// Draws the two bodies first, then the icon or data of the element's kind, then the element
// itself, and last the points that can be picked.
void TInpAnimationWindow::DrawSingleTwoBodyElement(model::TBiLinkElement* Element) {
  model::TBody* b1 = Element->Body1();
  model::TBody* b2 = Element->Body2();
  if (b1 == b2) return;
  // The bodies are drawn at their scene placements below, so the system's position is calculated
  // first.
  if (auto* mbs = MBSObject()) mbs->CalcSystemPosition(false, nullptr);
  for (model::TBody* b : {b1, b2}) {
    // NumberedBody is tested first and is false for null, so a missing second body is not
    // dereferenced.
    TGraphicObject* go = NumberedBody(b) && b->BodyVisible ? BodyPicture(b) : nullptr;
    if (!go) continue;
    {
      // The inner block ends the loan of the wire flag right after the picture is drawn, before
      // the points and before the other body.
      const TTemporaryValue<bool> wired(go->FWired, b->Wired);
      DrawGO(go, b->Orientation, b->Position, false, false, b);
    }
    if (ShowConnIcons()) {
      DrawPoints(b, &b->Points, false, nullptr);
      DrawPoints(b, &b->OrientedPoints, false, nullptr);
    }
  }
  if (b1 == model::Base0Body || b2 == model::Base0Body) DrawScene(fZQSimpleObject, model::Base0Body);
  if (auto* f = dynamic_cast<model::TAFrc*>(Element)) {
    // An external force, or one without a second body, has point 2 in the first body's axes. For
    // Base0 it is already a scene coordinate.
    TVector3 p = f->ExternalEl() || !b2 ? Placed(b1, f->GetPoints(2))
                                        : (b2 == model::Base0Body ? f->GetPoints(2) : Placed(b2, f->GetPoints(2)));
    DrawSinglePoint(p, nullptr, 8, false, clYellow);
  } else if (auto* c = dynamic_cast<model::TContFrc*>(Element)) {
    DrawContactData(c);
  } else if (dynamic_cast<model::TSTrq*>(Element)) {
    DrawElementIcon(28, Element, 0);
  } else if (auto* s = dynamic_cast<model::TSpecialFrc*>(Element)) {
    DrawSpecialForceData(s, s->SFrcData());
  }
  // A linear force of kind 0 and a special force with a linear-force law
  // also show the law's end point.
  auto* special = dynamic_cast<model::TSpecialFrc*>(Element);
  // Null unless the element is a special force whose data is a linear-force law; every other
  // element goes to the else branch and is drawn directly.
  if (auto* law = special ? dynamic_cast<model::TLFrc*>(special->SFrcData()) : nullptr) {
    law->SetBody1(b1);
    law->SetBody2(b2);
    law->SetPoints(1, special->GetPoints(1));
    law->SetPoints(2, special->GetPoints(2));
    DrawBiLinkElement(law, true);
    DrawElementEndPoint(law);
  } else {
    DrawBiLinkElement(Element, true);
    // The initialiser guards the test: for an element that is not a linear force, l is null and
    // its kind is not asked for.
    if (auto* l = dynamic_cast<model::TLFrc*>(Element); l && l->ElementType() == 0) DrawElementEndPoint(l);
  }
  if (FOnSelectPoint || FOnGetNormal)
    for (model::TBody* b : {b1, b2})
      if (NumberedBody(b)) DrawBodyPoints(b, fMouseOperation != moGetSC);
}

void TInpAnimationWindow::DrawSingleSubsystem(model::TSubsystem* Subsystem) {
  // Body placements and the sub-model's base placement are used as they stand by DrawSubModel, so
  // they are calculated before it is called.
  if (auto* mbs = MBSObject()) mbs->CalcSystemPosition(false, nullptr);
  DrawSubModel(Subsystem);
}

// Draws a sub-model's scene and content. It and DrawModelObject call each other, so sub-models
// nested to any depth are drawn in one descent.
void TInpAnimationWindow::DrawSubModel(model::TSubsystem* Subsystem) {
  auto* sub = dynamic_cast<model::TMBSSubsystem*>(Subsystem->SubSystem());
  if (!sub) return;
  if (sub->SceneVisible)
    if (TGraphicObject* scene = ObjectPicture(sub, sub->SceneID()))
      DrawGO(scene, sub->baseOrientation, sub->basePosition, false, false, model::Base0Body);
  DrawModelObject(sub);
  // Called after the sub-model's own content, with this view, so that a handler can add to the
  // same frame.
  if (sub->OnAfterDraw) sub->OnAfterDraw(this);
}

// The joint's data object is what gets drawn as a two-body element. It takes the joint's bodies
// and picture index first; a joint without a picture draws nothing.
void TInpAnimationWindow::DrawRodJoint(model::TJoint* Joint) {
  auto* data = Joint->JointData();
  if (!data || Joint->GOIndex() < 0) return;
  data->SetBody1(Joint->Body1());
  data->SetBody2(Joint->Body2());
  data->SetGOIndex(Joint->GOIndex());
  DrawBiLinkElement(data, false);
}

// Builds an orthogonal frame around Axis, scales it to icon size and draws the picture with it.
// Axis need not be of unit length.
void TInpAnimationWindow::DrawIconPicture(TGraphicObject* GO, const TVector3& At, const TVector3& Axis,
                                          TObject* Pick) {
  if (!GO) return;
  // The picture's z axis along Axis, scaled by 0.1 of the scene.
  TVector3 z = Axis;
  const double length = z.abs();
  // A zero axis gives no direction, and dividing by its length would spoil the whole frame, so no
  // icon is drawn.
  if (length < 1e-12) return;
  z = z.mul_r(1 / length);
  // The helper axis must not be parallel to z, or the cross product would vanish. For z = (0, 0,
  // 1) the helper is (1, 0, 0), y becomes (0, 1, 0) and x stays (1, 0, 0); for z = (1, 0, 0) the y
  // axis serves as helper.
  TVector3 x = std::fabs(z[1]) < 0.9 ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
  TVector3 y = z.x(x);
  y = y.mul_r(1 / y.abs());
  x = y.x(z);
  TMatrix3 A;
  for (int r = 1; r <= 3; ++r) {
    // The columns carry the scale as well as the direction: with a scene size of 2 each is 0.2
    // long.
    A[r][1] = x[r] * 0.1 * fCharactSize;
    A[r][2] = y[r] * 0.1 * fCharactSize;
    A[r][3] = z[r] * 0.1 * fCharactSize;
  }
  // The shift back by half of 0.1 centres a picture that runs from 0 to 1 along its z axis on the
  // given point.
  DrawGO(GO, A, At.sub(z.mul_r(0.05 * fCharactSize)), false, false, Pick);
}

// Shows a joint by the icon of its kind. With InElement the joint's point and axes are used as
// given, because DrawSingleJoint puts the reference body in its own axes; otherwise they are
// placed in the scene by the body chosen below.
void TInpAnimationWindow::DrawJointIcon(model::TJoint* Joint, bool InElement) {
  model::TBody* b1 = Joint->Body1();
  if (!InElement && !b1) return;
  // A reversed joint is placed by its second body. That body may be missing, hence the test that
  // follows.
  model::TBody* placement = Joint->direction < 0 ? Joint->Body2() : b1;
  if (!placement) return;
  auto place = [&](const TVector3& p) { return InElement ? p : Placed(placement, p); };
  auto turn = [&](const TVector3& v) { return InElement ? v : placement->Orientation.mul_v(v); };
  const TVector3 point = place(Joint->JointPoint());
  // A general joint under edit: the frame after the transformation chosen
  // in its list (thin) and the one before it (thick).
  if (Joint->ElementType() == model::jtGeneral && InElement && b1) {
    model::TGeneralizedJoint* g = Joint->GeneralizedData();
    const int count = g ? g->ETList.Count() : 0;
    if (count > 0) {
      // Index of the transformation chosen in the list; the tests below allow for a value outside
      // it.
      const int tag = g->ETList.Tag;
      const bool fromBase = Joint->Body2() == model::Base0Body && Joint->direction >= 0;
      const TMatrix3 A12 = Joint->A12();
      const TVector3 r12 = Joint->R12();
      auto frame = [&](int Index, int Width) {
        TVector3 r;
        TMatrix3 A;
        Joint->GetETPosition(Index, r, A);
        // Takes the frame over into the second body's axes when Base0 is that body. The flag true
        // multiplies by the transpose, so this is A12^T * (r - r12).
        if (fromBase) {
          r = A12.mul_v(r.sub(r12), true);
          A = A12.T().mul(A);
        }
        DrawShortAxesEx(r, A, false, false, Width);
      };
      if (tag >= 0 && tag < count) frame(tag, 1);
      // Before the first transformation there is no earlier entry. For a reversed joint the
      // inverse relative position then stands in as the starting frame; otherwise no thick frame
      // is drawn.
      if (tag > 0 && tag - 1 < count)
        frame(tag - 1, 3);
      else if (Joint->direction < 0)
        DrawShortAxesEx(A12.mul_v(r12, true).mul_r(-1), A12.T(), false, false, 3);
      // Leaves only when the list has entries; a general joint with an empty list goes on to the
      // icons below.
      return;
    }
  }
  // A constant-velocity joint: each side's joint vector from its joint
  // point, both placed by their bodies.
  if (auto* cv = dynamic_cast<model::TConVelJoint*>(Joint->JointData());
      cv && Joint->ElementType() == model::jtConVel) {
    for (int side = 1; side <= 2; ++side) {
      model::TBody* b = side == 1 ? b1 : Joint->Body2();
      if (!b) continue;
      // Placed in the scene even in element mode, matching how DrawSingleJoint draws the bodies of
      // this kind. Sides count from 1 and the vectors from 0, so side 2 takes JointVectors[1].
      DrawSingleVector(Placed(b, Joint->GetJPoints(side)), b->Orientation.mul_v(cv->JointVectors[size_t(side - 1)]),
                       Joint, false, true, side);
    }
    return;
  }
  if (Joint->IsBallJoint()) {
    TVector3 p = point;
    DrawSinglePoint(p, Joint, -1, false, clYellow);
    // A ball joint has no axis of its own to follow, so its picture is set up along a fixed z
    // axis.
    DrawIconPicture(GoSphericalJoint, point, TVector3(0, 0, 1), Joint);
    return;
  }
  const bool rotational = Joint->IsRotationalJoint(), prismatic = Joint->IsPrismaticJoint();
  if (rotational || prismatic) {
    TVector3 axis, at;
    TMatrix3 A;
    // Only the axis is used from this call; the vector and the icon start at the joint point taken
    // above.
    Joint->CalcCoordinateVectorPoint(0, axis, at, A, false);
    axis = turn(axis);
    DrawSingleVector(point, axis, Joint, false, true, 3);
    DrawIconPicture(rotational ? GoRotationalDOF : GoTranslationalDOF, point, axis, Joint);
    return;
  }
  const int n = Joint->GetCoordNumber(false);
  // Outside one to five coordinates, for example at six, a single mark replaces the arrows.
  if (n < 1 || n > 5) {
    TVector3 p = point;
    DrawSinglePoint(p, Joint, 5, true, clYellow);
    DrawSixDofFrames(Joint, InElement);
    return;
  }
  for (int k = 0; k < n; ++k) {
    TVector3 axis, at;
    TMatrix3 A;
    Joint->CalcCoordinateVectorPoint(k, axis, at, A, false);
    axis = turn(axis);
    // Only the first coordinate passes true here; the further arrows start at the same point.
    DrawSingleVector(point, axis, Joint, false, k == 0, 3);
    DrawIconPicture(GoTranslationalDOF, point, axis, Joint);
  }
  DrawSixDofFrames(Joint, InElement);
}

// Adds the two frames of a six-degree-of-freedom joint. They are drawn only with the joint under
// edit and not cut, since the relative placement they use belongs to that view.
void TInpAnimationWindow::DrawSixDofFrames(model::TJoint* Joint, bool InElement) {
  auto* six = dynamic_cast<model::T6DofJoint*>(Joint->JointData());
  if (!six || !InElement || Joint->ElementType() != model::jtSixDof || Joint->CutJoint()) return;
  // The frames as the joint under edit draws its bodies: the reference body
  // in its own axes, the moving one placed by the relative position.
  model::TBody* b2 = Joint->Body2();
  // Has to follow the same rule as DrawSingleJoint, otherwise the frames would come loose from the
  // bodies they belong to.
  const bool reversed = Joint->direction < 0 || b2 == model::Base0Body;
  const TMatrix3 A12 = Joint->A12();
  const TVector3 r12 = Joint->R12();
  for (int side = 1; side <= 2; ++side) {
    if (side == 2 && (!b2 || b2 == model::ExternalBody)) continue;
    model::TSymbolicPosition* frame = six->Position(side);
    if (!frame) continue;
    TVector3 r = frame->Position();
    TMatrix3 A = frame->Orientation();
    // Just one side needs a transformation: side 1 when the roles are swapped, side 2 otherwise.
    // The frame of the standing body is drawn as it is.
    const bool moving = reversed ? side == 1 : side == 2;
    if (moving && !reversed) {
      r = r12.add(A12.mul_v(r));
      A = A12.mul(A);
    } else if (moving) {
      // The inverse of the step above. With A12 the unit matrix and r12 = (1, 0, 0), a frame at
      // (3, 0, 0) moves to (2, 0, 0) here, but to (4, 0, 0) in the other case.
      r = A12.mul_v(r.sub(r12), true);
      A = A12.T().mul(A);
    }
    DrawShortAxesEx(r, A, false, false, 1);
  }
}

void TInpAnimationWindow::DrawPolygonPoints(TGraphicElement* GE, TGraphicObject* GO) {
  // One marker object serves all vertices, and without it nothing could be picked.
  if (!PickedVertexPoint) return;
  PickedVertexPoint->SimulationElement = GO;
  // The element's vertices are given in the object's axes.
  const TVector3 r = GO->GetgoPosition();
  const TMatrix3 A = GO->GetgoOrientation();
  for (int i = 1; i <= GE->VertexCount(); ++i) {
    // Set before each drawing, since the same marker is handed over every time and the index is
    // what tells the vertices apart. It counts from 1.
    PickedVertexPoint->Index = i;
    TVector3 p = r.add(A.mul_v(GE->GetVertex(i)));
    DrawSinglePoint(p, PickedVertexPoint, -1, true, clYellow);
  }
}

void TInpAnimationWindow::DrawMeshVertices(TGraphicElement* GE, TGraphicObject* GO) {
  if (!PickedVertexPoint) return;
  const auto* asc = std::get_if<graphics::IASCRec>(&GE->inpelem);
  // Null when the element holds another kind of data than a mesh.
  if (!asc) return;
  PickedVertexPoint->SimulationElement = GO;
  const TVector3 r0 = GO->GetgoPosition();
  const TMatrix3 A0 = GO->GetgoOrientation();
  // Mesh vertices are given in the element's axes, so the element's placement is chained onto the
  // object's; the polygon points above need the object's placement only.
  const TVector3 r = r0.add(A0.mul_v(GE->Position()));
  const TMatrix3 A = A0.mul(GE->Orientation());
  for (size_t i = 0; i < asc->VertexArray.size(); ++i) {
    // The array counts from 0 and the marker from 1, so the first vertex gets index 1.
    PickedVertexPoint->Index = int(i) + 1;
    TVector3 p = r.add(A.mul_v(asc->VertexArray[i]));
    DrawSinglePoint(p, PickedVertexPoint, -1, true, clYellow);
  }
}

// The icon number and the last argument have no effect here: the element is passed through
// whatever number the caller gives.
void TInpAnimationWindow::DrawElementIcon(int, model::TBasicElement* Element, double) { AWinGLPathThrough(Element); }

// ---------------------------------------------------------------------------
// Points

void TInpAnimationWindow::DrawPoints(model::TBasicElement* Element, numerics::TOOList* Points, bool,
                                     TGraphicObject* GO) {
  // The economical drawing mode leaves out all points, whichever list they come from.
  if (GetEconomDrawMode() || !Element) return;
  if (auto* body = dynamic_cast<model::TBody*>(Element)) {
    if (Points && Points->Count() > 0) {
      // Scene axes are used where bodies stand at their placements, body axes where a body is
      // drawn in its own. Using the wrong one would detach the points from the picture.
      const bool global = fDrawFull || dynamic_cast<model::TZQCustomObject*>(fDrawObject) ||
                          fDrawObjectType == awtGO || fDrawObjectType == awt2Bodies;
      const TMatrix3 A = global ? body->Orientation : TMatrix3::_1();
      for (int i = 0; i < Points->Count(); ++i) {
        auto* point = dynamic_cast<model::TZQ3DPoint*>(Points->Get(i));
        if (!point) continue;
        const TVector3 v = point->Value();
        TVector3 r = global ? Placed(body, v) : v;
        // The order of the tests matters: a sensor is also an oriented point, and is excluded here
        // so that it is not drawn as a frame.
        if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(point);
            oriented && !dynamic_cast<model::TSensor*>(point))
          DrawSingleOrientedPoint(r, A.mul(oriented->Orientation), point, -1, false);
        else if (auto* vector = dynamic_cast<model::TZQ3dVector*>(point))
          DrawSingleVector(r, A.mul_v(vector->Vector), point, false, true, 1);
        else
          DrawSinglePoint(r, point, -1, false, clYellow);
      }
    } else if (GO && fVerticesVisible && PickedVertexPoint) {
      // Reached when the list is null or empty, so a body with listed points shows those and not
      // the vertices of its picture.
      PickedVertexPoint->SimulationElement = GO;
      const bool global = fDrawFull || fDrawObjectType == awtGO || fDrawObjectType == awt2Bodies;
      for (int i = 1; i <= GO->VertexCount(); ++i) {
        TVector3 r = GO->GetVertex(i);
        if (global) r = Placed(body, r);
        PickedVertexPoint->Index = i;
        DrawSinglePoint(r, PickedVertexPoint, -2, true, clYellow);
      }
    }
    return;
  }
  // For a graphic element the points are in the element's axes and need both placements; without
  // its object or a list nothing is drawn.
  if (auto* ge = dynamic_cast<TGraphicElement*>(Element); ge && GO && Points) {
    const TVector3 r0 = GO->GetgoPosition().add(GO->GetgoOrientation().mul_v(ge->Position()));
    const TMatrix3 A = GO->GetgoOrientation().mul(ge->Orientation());
    for (int i = 0; i < Points->Count(); ++i)
      if (auto* point = dynamic_cast<model::TZQ3DPoint*>(Points->Get(i))) {
        TVector3 r = r0.add(A.mul_v(point->Value()));
        DrawSinglePoint(r, point, -1, true, clYellow);
      }
  }
}

// Draws the parts supplied by GetPartSet, each by the first element of its picture, at the part's
// own placement.
void TInpAnimationWindow::DrawPartSet() {
  auto* mbs = MBSObject();
  if (!GetPartSet || !mbs) return;
  const std::vector<TPartSetEntry> parts = GetPartSet();
  for (size_t i = 0; i < parts.size(); ++i) {
    const TPartSetEntry& part = parts[i];
    // The index wins if it is 0 or more; only a negative one leads to the search by file name.
    TGraphicObject* go = ObjectPicture(mbs, part.GOIndex >= 0 ? part.GOIndex : mbs->GOIndexByFileName(part.FileName));
    if (!go || go->GEList.Count() < 1) continue;
    // The position in the supplied list, which stays the same when an earlier part is skipped for
    // want of a picture.
    const int index = int(i);
    // The two numbers are equal only for a selected part: part 2 passes 2 and 2 if selected, 2 and
    // -1 if not. The part's own object is handed over for picking.
    DrawElemNew(*go, *go->GEList[0], index, part.Selected ? index : -1, part.Orientation,
                part.Position.mul_r(1 / fCharactSize), part.Part, 1);
  }
}

}  // namespace zq::views
