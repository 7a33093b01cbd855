/*
 * Draws a model in an animation window, either as the input describes it or as the running
 * simulation has placed it. SetZQSObject comes first: it sizes the body keys, takes over the
 * model's display settings and builds the meshes. SingleAWindDraw then draws each frame, and in a
 * simulation frame the bodies come before the extras, because drawing the bodies refreshes the
 * positions and orientations from which contacts and cut points are computed. The menu handlers
 * change the keys, the wire flags, the followed body or the contact limits and then repaint.
 */
#include "simshell/ui/IntAnimationWindow.h"

#include "simshell/ui/IntAminWindParForm.h"
#include "views/ScopeExit.h"

#include <QWidget>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "results/ui/ListForm.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "simshell/ShellRedraw.h"

namespace zq::simshell {

namespace {

// Numbers of localised texts for the caption and the hint of the body list in itBodySetClick.
enum : int { txtBodyDialogCaption = 404, txtBodyDialogHint = 405 };

graphics::TGraphicObject* PictureOf(const model::TBody* Body) {
  return Body ? dynamic_cast<graphics::TGraphicObject*>(Body->BodyImage()) : nullptr;
}

// The meshes of every picture of the model, built once.
void BuildMeshes(model::TZQCustomObject& Model) {
  for (int i = 0; i < Model.GOList.Count(); ++i)
    if (auto* go = dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(i)))
      for (int e = 0; e < go->GEList.Count(); ++e) {
        graphics::TGraphicElement* ge = go->GEList[e];
        // Data is built only for an element that has none yet or was changed since, so a repeated
        // call skips the finished ones.
        if (!ge->datelem || ge->Modified()) ge->GetDataGraphElem(true);
      }
}

// Drawn unless its simulation counterpart is a disabled two-body element.
bool ElementDrawEnabled(const model::TBasicElement* Element) {
  // An element without a simulation counterpart, or with one of another class, counts as enabled;
  // only a two-body counterpart can switch the drawing off.
  if (!Element) return false;
  auto* sim = dynamic_cast<sim::TSimBiLinkElement*>(Element->SimulationElement);
  return !sim || sim->Enabled();
}

}  // namespace

TIntAnimationWindow::TIntAnimationWindow(ui::TComponent* Owner) : views::TCopyAnimationWindow(Owner) {
  SetName("IntAnimationWindow");
  SetCaption("Анимационное окно");
  DrawContactLimits = true;
  OnDrawWindow = nullptr;
  AnimationMode = amGeneral;
  // Zero for both means that no body is followed, and the scene is drawn without translation.
  fCameraSubsIndex = fCameraBodyIndex = 0;
  fFromInput = false;
  auto item = [this](ui::TMenuItem* Parent, const char* Name, const char* Caption, int Tag, ui::TNotifyEvent Click) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->Tag = Tag;
    m->OnClick = std::move(Click);
    Parent->Add(m);
    return m;
  };
  auto bodySet = [this](TObject* s) { itBodySetClick(s); };
  ui::TMenuItem* root = PopupMenu->Items();
  miVisibleBodies = item(root, "miVisibleBodies", "Режимы изображения тел", 1, {});
  // The tag tells itBodySetClick what to edit: 1 the visibility, 0 solid or wire.
  itVisible = item(miVisibleBodies, "itVisible", "Видимые/Невидимые...", 1, bodySet);
  itWire = item(miVisibleBodies, "itWire", "Сплошные/Проволочные...", 0, bodySet);
  itMakeUnvisible = item(miVisibleBodies, "itMakeUnvisible", "Сделать невидимым", 0, {});
  itMakeWire = item(miVisibleBodies, "itMakeWire", "Проволочные", 0, {});
  // The parent item opens the visibility dialog too (with its tag 1).
  miVisibleBodies->OnClick = bodySet;
  miDrawContactLimits =
      item(root, "miDrawContactLimits", "Рисовать границы контакта", 0, [this](TObject* s) { miDrawContactLimitsClick(s); });
  // Stays hidden until SetZQSObject gets a model that reports limited plane contacts.
  miDrawContactLimits->SetVisible(false);
  miSimplifiedMovements->SetCaption("Упрощения при переносах ");
  ToolBarButtons->HelpContext = 5061;
  SetOwnerForm(this);
}

TIntAnimationWindow::~TIntAnimationWindow() = default;

void TIntAnimationWindow::DoClose(ui::TCloseAction& Action) {
  views::TCopyAnimationWindow::DoClose(Action);
  // The window frees itself only when CanClose holds; otherwise the action left by the base class
  // stands and the keys are kept.
  if (CanClose) {
    Action = ui::caFree;
    BodyVisibleKey.clear();
    BodyWiredKey.clear();
  }
}

// The numbering runs through the sub-models too, and both key arrays use it. The flags passed
// here, in BodyAt and in the IndexOfElement calls therefore have to agree, or a key would belong
// to another body.
int TIntAnimationWindow::BodyCount() const {
  return FZQSObject ? FZQSObject->ElementCount(numerics::etBody, true, true) : 0;
}

model::TBody* TIntAnimationWindow::BodyAt(int Index) const {
  return FZQSObject ? dynamic_cast<model::TBody*>(FZQSObject->GetElement(Index, numerics::etBody, true)) : nullptr;
}

void TIntAnimationWindow::SetZQSObject(model::TZQMBSObject* Value) {
  FZQSObject = Value;
  if (!Value) return;
  const int n = BodyCount();
  // In the keys 1 means visible or solid, 0 hidden or wired. The visible keys then take each
  // body's own flag, so a visible, a hidden and a visible body give 1, 0, 1; the wired keys start
  // at 1 because IsDrawnWired reads the body's own flag as well.
  BodyVisibleKey.assign(size_t(n), 1);
  BodyWiredKey.assign(size_t(n), 1);
  for (int i = 0; i < n; ++i)
    if (model::TBody* b = BodyAt(i)) BodyVisibleKey[size_t(i)] = b->BodyVisible ? 1 : 0;
  BeginUpDate();
  SetAxeSaturation(Value->AxesSaturation());
  SetGridColor(Value->GridColor());
  SetBgColor(Value->BackGroundColor());
  SetGridStep(Value->GridStep());
  for (int a = 1; a <= 3; ++a) SetAxeLength(a, Value->GetAxeLength(a));
  SetSelectionStyle(views::TSelectionStyle(int(Value->SelectionStyle())));
  EndUpDate();
  miDrawContactLimits->SetVisible(Value->LimitPlaneContactPresented());
  miDrawContactLimits->SetChecked(DrawContactLimits);
  // The element data is built before the paint below needs it; while there is no view, nothing is
  // painted.
  BuildMeshes(*Value);
  if (GLView) FormPaint();
}

bool TIntAnimationWindow::IsDrawnWired(TObject* Element) const {
  auto* body = dynamic_cast<model::TBody*>(Element);
  if (!body || !FZQSObject) return false;
  const int i = FZQSObject->IndexOfElement(numerics::etBody, body, true);
  // The key array can be shorter than the body list, as it is sized in SetZQSObject and emptied in
  // DoClose, so the index is tested against its size and not against the body count.
  if (i < 0 || size_t(i) >= BodyWiredKey.size()) return false;
  return body->Wired || BodyWiredKey[size_t(i)] == 0;
}

void TIntAnimationWindow::ExtendBodyVisibleKeys() {
  // Keys that exist keep the person's choice and only the added ones take the body's flag: with 3
  // keys and 5 bodies, entries 3 and 4 are filled. With fewer bodies than keys the tail is cut
  // off.
  const size_t old = BodyVisibleKey.size();
  const int n = BodyCount();
  BodyVisibleKey.resize(size_t(n));
  for (size_t i = old; i < size_t(n); ++i)
    if (model::TBody* b = BodyAt(int(i))) BodyVisibleKey[i] = b->BodyVisible ? 1 : 0;
}

double TIntAnimationWindow::GetMaxGESize() const { return FZQSObject ? FZQSObject->GetGabaritSizeBodies() : 0; }

void TIntAnimationWindow::itBodySetClick(TObject* Sender) {
  auto list = std::make_unique<TStringList>();
  const int n = BodyCount();
  for (int i = 0; i < n; ++i)
    if (model::TBody* b = BodyAt(i)) list->AddObject(FZQSObject->GetElementFullName(b, true), b);
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  BodyVisibleMode = item && item->Tag == 1;
  if (list->Count() == 0) return;
  if (BodyVisibleKey.empty()) ExtendBodyVisibleKeys();
  // The pointers are copied before the list moves into the form; row i of the check list then
  // belongs to bodies[i].
  std::vector<TObject*> bodies;
  for (int i = 0; i < list->Count(); ++i) bodies.push_back(list->Objects(i));
  auto form = std::make_unique<results::TListForm>(this);
  ListForm = form.get();
  form->mode = results::_lmNone;
  form->SetList(std::move(list));
  for (size_t i = 0; i < bodies.size(); ++i) {
    // A tick means visible in the one mode and solid in the other, so a wired body starts without
    // a tick.
    const bool ticked = BodyVisibleMode ? (i < BodyVisibleKey.size() && BodyVisibleKey[i] == 1)
                                        : !IsDrawnWired(bodies[i]);
    form->CheckListBox1->SetChecked(int(i), ticked);
  }
  form->SetCaption(base::LocalisedStrings(txtBodyDialogCaption));
  form->CheckListBox1->SetHint(base::LocalisedStrings(txtBodyDialogHint));
  form->CheckListBox1->ShowHint = true;
  // Nothing is written before OK, so cancelling leaves the keys and the wire flags as they were.
  if (form->ShowModal() == ui::mrOk) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const bool ticked = form->CheckListBox1->Checked(int(i));
      if (BodyVisibleMode) {
        if (i < BodyVisibleKey.size()) BodyVisibleKey[i] = ticked ? 1 : 0;
      } else if (auto* b = dynamic_cast<model::TBody*>(bodies[i])) {
        b->Wired = !ticked;
        // The key is the inverse of the flag: a ticked body gets Wired false and key 1, an
        // unticked one Wired true and key 0, as IsDrawnWired expects.
        if (i < BodyWiredKey.size()) BodyWiredKey[i] = 1 - (b->Wired ? 1 : 0);
      }
    }
    FormPaint();
  }
  // The form is freed when this method ends, so the member must not go on pointing at it.
  ListForm = nullptr;
}

void TIntAnimationWindow::SetAWndParams(TObject*) {
  std::unique_ptr<TIntAminWindParForm> dialog(new TIntAminWindParForm(this));
  // The dialog's constructor leaves Creation false. It is raised while the slider, the window and
  // the body are put in, and lowered just before the dialog is shown.
  dialog->Creation = true;
  // The slider takes whole numbers, so a view field of 29.6 is shown as 30.
  if (GLView) dialog->SliderPerspect->SetPosition(int(std::lround(GLView->ViewField())));
  dialog->perspChange = [this](int Value) { PerspectiveChanged(Value); };
  dialog->SetAWindow(this);
  dialog->Creation = true;
  if (fCameraBodyIndex < 0)
    fCameraBodyIndex = 0;
  else
    dialog->SetBody(fCameraBodyIndex, fCameraSubsIndex);
  dialog->Creation = false;
  ParamsDialog = dialog.get();
  {
    // Clears the pointer even when ShowModal throws, and does so before the dialog itself is
    // freed.
    const views::TScopeExit forget([this] { ParamsDialog = nullptr; });
    dialog->ShowModal();
  }
  // Body 0, the base, is a valid choice and is stored like any other. A negative index means that
  // the element list was closed without a choice, and the window then keeps its earlier camera
  // body.
  if (dialog->ElemIndex >= 0) {
    fCameraBodyIndex = dialog->ElemIndex;
    fCameraSubsIndex = dialog->SubsIndex;
  }
  dialog.reset();
  for (views::TAnimationWindow* w : views::AnimationWindowList()) w->FormPaint();
}

void TIntAnimationWindow::miDrawContactLimitsClick(TObject*) {
  miDrawContactLimits->SetChecked(!miDrawContactLimits->Checked());
  DrawContactLimits = miDrawContactLimits->Checked();
  FormPaint();
}

bool TIntAnimationWindow::Minimised() const { return Widget()->isMinimized(); }

void TIntAnimationWindow::DrawExtraElement(model::TBiLinkElement* Element) { DrawBiLinkElement(Element, false); }

// Draws the bodies at the placements stored in the input model, without asking the simulation.
// FZQSObject must not be null; SingleAWindDraw tests it before the call.
void TIntAnimationWindow::DrawInputModel() {
  ClearDrawing();
  const int n = BodyCount();
  for (int i = 0; i < n; ++i) {
    model::TBody* b = BodyAt(i);
    if (!b || !b->InTree || b->BodyGOIndex() < 0) continue;
    graphics::TGraphicObject* go = PictureOf(b);
    if (!go) continue;
    // Wire mode is a state of the picture and not an argument of the draw call, so it has to be
    // set right before the picture is drawn.
    go->SetWired(IsDrawnWired(b));
    DrawBodyPicture(go, b->Orientation, b->Position, b);
  }
  DrawAxes();
  FinishDrawing();
  DrawStdAxes(FZQSObject->nGravity);
}

void TIntAnimationWindow::DrawSimulationBodies() {
  for (int j = 1; j <= sim::SimSubsystemCount(); ++j) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(j);
    if (!ss) continue;
    // Bodies are counted from 1, so the array needs one entry more than there are bodies. The
    // second test stops the loop when it is shorter: 3 bodies in an array of 3 entries give bodies
    // 1 and 2.
    for (int k = 1; k <= ss->BodyCount() && k < ss->ArrayOfBody.Count(); ++k) {
      auto* s = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(k));
      model::TBody* b = s ? s->ParentBody : nullptr;
      if (!b || !b->InTree) continue;
      const TVector3 r = s->GetRi0Body();
      // The transpose turns the simulation's matrix into the orientation that the input body and
      // its picture use.
      const TMatrix3 A = s->GetAi0Body().T();
      // The placements go into the input bodies (picking and the status bar
      // read them).
      b->Position = r;
      b->Orientation = A;
      graphics::TGraphicObject* go = PictureOf(b);
      // Comes after the placement is stored, so a body without a picture still passes its position
      // and orientation on to the contacts and points attached to it.
      if (!go) continue;
      go->SetWired(IsDrawnWired(b));
      const bool depthOff = !b->DepthTest;
      if (depthOff) go->SetDepthTest(false);
      const int i = FZQSObject->IndexOfElement(numerics::etBody, b, true);
      // A body that is not found or lies beyond the keys counts as visible; only an existing key
      // other than 1 hides it.
      const bool drawn = !(i >= 0 && size_t(i) < BodyVisibleKey.size()) || BodyVisibleKey[size_t(i)] == 1;
      // Puts the depth test back when the scope is left, also when drawing throws. SingleAWindDraw
      // swallows that exception and goes on to later frames, in which the picture would otherwise
      // still lack its depth test.
      struct TDepthBack {
        graphics::TGraphicObject* GO;
        bool Off;
        ~TDepthBack() {
          if (Off) GO->SetDepthTest(true);
        }
      } back{go, depthOff};
      if (drawn) DrawBodyPicture(go, A, r, b);
    }
  }
}

void TIntAnimationWindow::SingleAWindDraw() {
  if (fFromInput) {
    if (FZQSObject) DrawInputModel();
    return;
  }
  // A minimised window draws no scene, but AdditionalDraw still gets its call for the frame.
  if (Minimised()) {
    AdditionalDraw();
    return;
  }
  if (!FZQSObject || !GLView || !GLView->DrawForm) return;
  // The camera follows its body; a body that no longer exists resets it.
  sim::TSimSubsystem* cs = fCameraSubsIndex >= 1 && fCameraSubsIndex <= sim::SimSubsystemCount()
                               ? sim::GetSimSubsystem(fCameraSubsIndex)
                               : nullptr;
  if (cs && fCameraBodyIndex >= 1 && fCameraBodyIndex <= cs->BodyCount()) {
    // The zero vector is the origin of the followed body. Code that has points in the base frame
    // subtracts the result: with the body at x = 12, a contact point at x = 15 is drawn at x = 3.
    CameraTranslation = sim::GetPoint(fCameraBodyIndex, fCameraSubsIndex, TVector3(0.0));
  } else {
    // A chosen base lands here too, since its body number 0 fails the test above; the camera then
    // stands still.
    CameraTranslation = TVector3(0.0);
    fCameraSubsIndex = fCameraBodyIndex = 0;
  }
  // Kept outside the try block and put back after the handler, so that a frame broken off half way
  // does not leave the view turned.
  const TMatrix3 orientation = GLView->Orientation();
  try {
    ClearDrawing();
    DrawSimulationBodies();
    AfterBodiesDraw();
    DrawModelExtras(*FZQSObject);
    AdditionalDraw();
    if (OnDrawWindow) OnDrawWindow(this);
    DrawAxes();
    FinishDrawing();
  } catch (...) {
    // A frame that fails is not drawn further; the view is put back below.
  }
  SetAutoMouseDetection(true);
  GLView->SetOrientation(orientation);
  if (RectDrawMode()) ShouldClearRect = false;
  DrawStdAxes(FZQSObject->nGravity);
}

// Called for the open model first and then by itself for each sub-model. The comparison of M with
// FZQSObject marks the outermost call, which alone draws the open model's scene and the cut
// points.
void TIntAnimationWindow::DrawModelExtras(model::TZQMBSObject& M) {
  // The scene of the open model.
  if (&M == FZQSObject && M.SceneID() >= 0)
    if (auto* scene = dynamic_cast<graphics::TGraphicObject*>(M.GOList.GetItem(M.SceneID())))
      DrawBodyPicture(scene, TMatrix3::_1(), TVector3(0.0), nullptr);
  // Rod joints with a picture, drawn through their joint data.
  for (int i = 0; i < M.JointList.Count(); ++i) {
    model::TJoint* joint = M.JointList[i];
    model::TJointData* data = joint->JointData();
    if (joint->ElementType() != model::jtRod || joint->GOIndex() < 0 || !data) continue;
    // The joint data is what gets drawn as a two-body element, so it first takes over the joint's
    // bodies and picture number; otherwise it would be drawn with whatever it held before.
    data->SetBody1(joint->Body1());
    data->SetBody2(joint->Body2());
    data->SetGOIndex(joint->GOIndex());
    DrawExtraElement(data);
  }
  for (int i = 0; i < M.BFrcList.Count(); ++i)
    if (ElementDrawEnabled(M.BFrcList[i])) DrawExtraElement(M.BFrcList[i]);
  for (int i = 0; i < M.LFrcList.Count(); ++i)
    if (ElementDrawEnabled(M.LFrcList[i])) DrawExtraElement(M.LFrcList[i]);
  for (int i = 0; i < M.CFrcList.Count(); ++i) DrawContactExtras(M.CFrcList[i]);
  for (int i = 0; i < M.SFrcList.Count(); ++i) {
    model::TSpecialFrc* f = M.SFrcList[i];
    const auto kind = f->SFrcType();
    // These three kinds are drawn as ordinary two-body elements while they are enabled. A chain
    // gear has its own drawing with its own visibility test, and other kinds draw nothing here.
    if ((kind == model::sfrcComboFriction || kind == model::sfrcSpring || kind == model::sfrcAirSpring) &&
        ElementDrawEnabled(f))
      DrawExtraElement(f);
    else if (kind == model::sfrcChainGear)
      DrawChainExtras(f);
  }
  // The points of the point-curve contacts, once a frame (not again for
  // each sub-model).
  if (&M == FZQSObject && AnimationMode == amShowCut) DrawCutPoints();
  for (int i = 0; i < M.SubsList.Count(); ++i) {
    auto* sub = dynamic_cast<model::TMBSSubsystem*>(M.SubsList[i]->SubSystem());
    if (!sub) continue;
    // A sub-model's scene follows the placement of the sub-model's base and has its own visibility
    // flag, whereas the open model's scene sits at the origin without rotation.
    if (sub->SceneVisible && sub->SceneID() >= 0)
      if (auto* scene = dynamic_cast<graphics::TGraphicObject*>(sub->GOList.GetItem(sub->SceneID())))
        DrawBodyPicture(scene, sub->baseOrientation, sub->basePosition, nullptr);
    DrawModelExtras(*sub);
  }
}

// The class of the contact data decides what is drawn. Each curve or cylinder branch returns even
// when its contact is invisible, so only plane contacts reach the part with the limits.
void TIntAnimationWindow::DrawContactExtras(model::TContFrc* Element) {
  model::TBasicElement* data = Element ? Element->CFrcData() : nullptr;
  model::TBody* b2 = Element ? Element->Body2() : nullptr;
  if (!data) return;
  if (auto* pc = dynamic_cast<model::TContPointCurve*>(data)) {
    if (pc->Visible) DrawContactCurve(Element, pc);
    return;
  }
  // Tubes along a curve axis, drawn as the input view draws them: a
  // cylinder-circle contact with its radii along the axis when they vary.
  if (auto* cc = dynamic_cast<model::TContCylinderCircle*>(data)) {
    if (cc->Visible && cc->AxisCurve)
      DrawCurveTube(Element, cc->AxisCurve, cc->nCylinderRadius, cc->VariableRadii ? cc->RadiiCurve : nullptr);
    return;
  }
  if (auto* pcyl = dynamic_cast<model::TContPointsCylinder*>(data)) {
    if (pcyl->Visible && pcyl->CylinderAxisType == model::catCurve && pcyl->AxisCurve)
      DrawCurveTube(Element, pcyl->AxisCurve, pcyl->nRadius, nullptr);
    return;
  }
  auto* plane = dynamic_cast<model::TContPlanePoint*>(data);
  if (!plane || !DrawContactLimits || plane->UnlimitedPlane()) return;
  // The centre of the limits: the plane point of the running contact for a
  // close contact, else the place of the plane's normal arrow.
  TVector3 centre(0.0);
  if (plane->CloseContact()) {
    if (auto* sc = dynamic_cast<sim::TSimContPlanePoint*>(Element->SimulationElement)) {
      // At time 0 the contact is recalculated before its plane point is read; later the value of
      // the running contact is taken as it stands.
      if (sim::MainObject && sim::MainObject->GetMOTime() == 0) sc->RecalcCloseContact();
      // The plane point is given in the frame of the second body and is carried over to the base
      // frame; without a second body it is used as it is.
      centre = b2 ? b2->PointToSC0(sc->PlaneOrigin) : sc->PlaneOrigin;
    }
  } else if (graphics::TAVector* normal = plane->AnimatedNormal()) {
    centre = normal->Position;
  }
  // The plane's own matrix is relative to the second body, so that body's orientation goes in
  // front; without a body the identity leaves it unchanged.
  const TMatrix3 A = (b2 ? b2->Orientation : TMatrix3::_1()).mul(plane->AMatrix());
  switch (plane->CurveType) {
    case 0:
    case 1:
      DrawExtraContinuum(plane->CurveType == 0 ? &plane->Rectangle : &plane->PlaneFigure,
                         centre.sub(CameraTranslation), A);
      break;
    case 2: {
      graphics::TAVector* normal = plane->AnimatedNormal();
      TVector3 n = normal ? normal->Vector : TVector3(0, 0, 1);
      // Scales the normal to length 1: (0, 0, 4) is multiplied by 1/4 and gives (0, 0, 1). A zero
      // vector is left alone, as its length cannot be divided by.
      if (n.abs() > 0) n = n.mul_r(1 / n.abs());
      DrawExtraCircle(plane->CenterPoint, n, plane->Radius, plane->ElOwner(), ui::clWhite, nullptr, true, 2);
      break;
    }
    default:
      break;
  }
}

void TIntAnimationWindow::DrawChainExtras(model::TSpecialFrc* Force) {
  auto* chain = dynamic_cast<model::TChainGearFrc*>(Force->SFrcData());
  if (!chain || !chain->Visible) return;
  // The chain's numeric data is refreshed only while the model time is 0; later frames draw with
  // what it holds.
  if (sim::MainObject && sim::MainObject->GetMOTime() == 0) chain->RefreshNumeric();
  DrawExtraChain(chain);
  DrawGearCircles(Force, chain, chain->ElOwner(), false, 2);
}

void TIntAnimationWindow::DrawCutPoints() {
  sim::TMainObject* mo = sim::MainObject.get();
  if (!mo) return;
  // The contacts are counted from 0.
  for (int i = 0; i < mo->PointCurveContactCount(); ++i) {
    auto* c = dynamic_cast<sim::TSimPointCurveContact*>(mo->GetPointCurveContact(i));
    auto* element = c ? dynamic_cast<model::TBiLinkElement*>(c->Parent) : nullptr;
    if (!element || !c->CFrc || !element->Body1()) continue;
    // The first body carries the contact point and the second the curve, so each point goes
    // through its own body into the base frame. The curve's point is taken at the parameter
    // PInitial and needs both a curve and a second body.
    DrawExtraPoint(element->Body1()->PointToSC0(c->CFrc->nPoint).sub(CameraTranslation), ui::clYellow, true);
    if (c->Curve() && element->Body2())
      DrawExtraPoint(element->Body2()->PointToSC0(c->Curve()->GetCurvePoint(c->PInitial())).sub(CameraTranslation),
                     ui::clYellow, true);
  }
}

void TIntAnimationWindow::DrawExtraContinuum(curves::TCustomContinuum* Curve, const TVector3& At, const TMatrix3& A) {
  DrawContinuum(Curve, At, A, 200, ui::clRed, false);
}

void TIntAnimationWindow::DrawExtraChain(model::TChainGearFrc* Chain) { DrawChain(Chain); }

// The mode goes to the windows of this class in the list, and others are passed over. The repaint
// makes it visible at once: amShowCut, for example, adds the cut points.
void SetAnimationWindowsMode(TAnimationModes Mode) {
  for (views::TAnimationWindow* w : views::AnimationWindowList())
    if (auto* a = dynamic_cast<TIntAnimationWindow*>(w)) a->AnimationMode = Mode;
  RepaintAnimationWindows(nullptr);
}

// The sender plays no part; the call without an argument goes to another overload and not back
// into this one.
void RepaintAnimationWindows(TObject*) { simshell::RepaintAnimationWindows(); }

}  // namespace zq::simshell
