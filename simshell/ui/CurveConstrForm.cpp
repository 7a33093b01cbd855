/*
 * Edits the constraint that ties a point of a body to a curve: its type and the curve parameter P
 * of the starting position. SetcForce attaches a contact, fills the list of reference frames and
 * calls refresh; from then on FCForce holds the parameter and the edits display it. P is typed
 * directly or found by FindNearest from the contact's own point or from typed coordinates. Points
 * pass through global axes on their way between the curve's body and the frame chosen in cbSC.
 */
#include "simshell/ui/CurveConstrForm.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactOther.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/core/tree/SimBody.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/FormControls.h"

namespace zq::simshell {

using numerics::TVector3;

// Held in a replaceable function, so the way btnToolClick opens the menu can be swapped without
// touching the form.
std::function<void(ui::TPopupMenu*)> TCurveConstrForm::PopupAtMouse = [](ui::TPopupMenu* Menu) {
  const ui::TPoint p = ui::Screen().CursorPos();
  Menu->Popup(p.X, p.Y);
};

namespace {

// A missing body counts as the base, so callers may use the pointer once this has returned false.
bool IsBase(const model::TBody* B) { return !B || B == model::Base0Body || B->Name() == "Base0"; }

// A global point in the axes of the contact's second simulation body.
TVector3 IntoSecondBody(const sim::TSimPointCurveContact& C, const TVector3& P) {
  // Without a second body the curve is taken to lie in global axes, and the point needs no
  // conversion.
  if (!C.SimBody2) return P;
  // Shift first, then rotate: with the body's origin at (1, 0, 0) and no rotation, the global
  // point (3, 0, 0) becomes (2, 0, 0).
  return C.SimBody2->GetAi0Body().mul_v(P.sub(C.SimBody2->GetRi0Body()));
}

std::string Shown(double v) { return FloatToStrF(v, ffGeneral, 7, 4); }

}  // namespace

TCurveConstrForm::TCurveConstrForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CurveConstrForm");
  SetCaption("CurveConstrForm");
  SetClientSize(420, 100);
  PanelForCurveData = Make<ui::TPanel>(this, this, "PanelForCurveData");
  PanelForCurveData->SetAlign(ui::alClient);
  PanelForCurveData->SetBevelOuter(ui::bvNone);
  PanelForCurveData->SetCaption("");
  gbCurve = Make<ui::TGroupBox>(this, PanelForCurveData, "gbCurve");
  gbCurve->SetAlign(ui::alClient);
  Label1 = Make<ui::TLabel>(this, gbCurve, "Label1");
  Label1->SetCaption("Связь");
  Label1->SetBounds(8, 22, 40, 16);
  cbConstraintType = Make<ui::TComboBox>(this, gbCurve, "cbConstraintType");
  cbConstraintType->SetStyle(ui::csDropDownList);
  // The item index is cast to TCurveConstraintType and back, so the items must follow the order of
  // that enumeration.
  for (const char* s : {"Нет", "Точка", "Кривая"}) cbConstraintType->Items().Add(s);
  cbConstraintType->SetHint("Тип связи на начальные условия");
  cbConstraintType->ShowHint = true;
  cbConstraintType->SetBounds(50, 18, 90, 22);
  cbConstraintType->OnChange = [this](TObject*) { cbConstraintTypeChange(); };
  lbP = Make<ui::TLabel>(this, gbCurve, "lbP");
  lbP->SetCaption("P=");
  lbP->SetBounds(150, 22, 20, 16);
  edP = Make<ui::TEdit>(this, gbCurve, "edP");
  edP->SetHint("Значение параметра кривой");
  edP->ShowHint = true;
  edP->SetBounds(172, 18, 100, 22);
  lbP->FocusControl = edP;
  edP->OnExit = [this](TObject*) { edPExit(); };
  edP->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) edPExit();
  };
  Label2 = Make<ui::TLabel>(this, gbCurve, "Label2");
  Label2->SetCaption("СК");
  Label2->SetBounds(280, 22, 20, 16);
  cbSC = Make<ui::TComboBox>(this, gbCurve, "cbSC");
  cbSC->SetStyle(ui::csDropDownList);
  cbSC->SetHint("СК для координат точки");
  cbSC->ShowHint = true;
  cbSC->SetBounds(302, 18, 110, 22);
  cbSC->OnChange = [this](TObject*) { cbSCChange(); };
  Label3 = Make<ui::TLabel>(this, gbCurve, "Label3");
  Label3->SetCaption("R=");
  Label3->SetBounds(8, 54, 20, 16);
  for (auto [e, name] : {std::pair{&edX, "edX"}, {&edY, "edY"}, {&edZ, "edZ"}}) {
    *e = Make<ui::TEdit>(this, gbCurve, name);
    (*e)->SetHint("Координаты точки на кривой");
    (*e)->ShowHint = true;
  }
  // Only edX has a fixed left edge; the resize handler derives the widths and the places of the
  // other two from it.
  edX->SetBounds(30, 50, 100, 22);
  edY->SetTop(50);
  edZ->SetTop(50);
  btnTool = Make<ui::TSpeedButton>(this, gbCurve, "btnTool");
  btnTool->SetCaption("...");
  btnTool->SetHint("Рассчитать положение точки на кривой");
  btnTool->ShowHint = true;
  btnTool->SetBounds(8, 74, 22, 22);
  btnTool->OnClick = [this](TObject*) { btnToolClick(); };
  puTool = new ui::TPopupMenu(this);
  puTool->SetName("puTool");
  miNeares = puTool->Items()->AddItem("Найти ближайшую точку", [this](TObject* s) { miNearesClick(s); });
  miNeares->SetName("miNeares");
  miByPoint = puTool->Items()->AddItem("Подобрать по заданным координатам", [this](TObject*) { miByPointClick(); });
  miByPoint->SetName("miByPoint");
  PanelForCurveData->OnResize = [this](TObject*) { PanelForCurveDataResize(); };
  // Lays out the coordinate edits once now, without waiting for the first resize.
  PanelForCurveDataResize();
}

void TCurveConstrForm::PanelForCurveDataResize() {
  // For a client width of 412 and edX at 30, w = 382 / 3 - 4 = 123 in whole pixels; edY then
  // starts at 154 and edZ at 278, ending at 401.
  const int w = (gbCurve->ClientWidth() - edX->Left()) / 3 - 4;
  edX->SetWidth(w);
  edY->SetLeft(edX->Left() + w + 1);
  edY->SetWidth(w);
  edZ->SetLeft(edY->Left() + w + 1);
  edZ->SetWidth(w);
}

// Null detaches the form: the frame list is emptied and the handlers that test FCForce do nothing.
void TCurveConstrForm::SetcForce(sim::TSimPointCurveContact* Value) {
  FCForce = Value;
  RefBodies.clear();
  cbSC->Items().Clear();
  CurveBody = nullptr;
  if (!FCForce) return;
  cbConstraintType->SetItemIndex(int(FCForce->fCurveConstraintType));
  auto* element = dynamic_cast<model::TBiLinkElement*>(FCForce->Parent);
  model::TBody* body1 = element ? element->Body1() : nullptr;
  model::TBody* body2 = element ? element->Body2() : nullptr;
  cbSC->Items().Add(base::LocalisedStrings(203));
  // RefBodies runs parallel to the items of cbSC, so each Add needs its push_back in the same
  // order. The base is entry 0 in both.
  RefBodies.push_back(model::Base0Body);
  if (!IsBase(body1)) {
    cbSC->Items().Add(body1->GetFullName());
    RefBodies.push_back(body1);
  }
  if (!IsBase(body2)) {
    cbSC->Items().Add(body2->GetFullName());
    RefBodies.push_back(body2);
  }
  // The second body, if it is not the base, was added last, so the last item selects it. With only
  // body 2 movable, the list has two items and index 1 is chosen.
  cbSC->SetItemIndex(!IsBase(body2) ? cbSC->Items().Count() - 1 : 0);
  // Set before refresh, because ShowPoint compares the chosen frame with it to decide on a
  // conversion.
  CurveBody = body2;
  refresh();
}

void TCurveConstrForm::refresh() {
  if (!FCForce) return;
  const std::string curve = FCForce->Curve() ? FCForce->Curve()->Name() : std::string();
  const std::string element = FCForce->Parent ? FCForce->Parent->GetFullName() : std::string();
  gbCurve->SetCaption(element + " (" + curve + ") " + " P (- [" + FloatToStrF(FCForce->PMin, ffGeneral, 5, 3) + " , " +
                      FloatToStrF(FCForce->PMax, ffGeneral, 5, 3) + "]");
  ShowParameter();
}

// Null means no selection; callers then treat coordinates as global.
model::TBody* TCurveConstrForm::SelectedBody() const {
  const int i = cbSC->ItemIndex();
  return i >= 0 && i < int(RefBodies.size()) ? RefBodies[size_t(i)] : nullptr;
}

// Needs an attached contact, which the callers check. The point is refreshed along with P because
// it depends on it.
void TCurveConstrForm::ShowParameter() {
  edP->SetCaption(Shown(FCForce->PInitial()));
  ShowPoint();
}

void TCurveConstrForm::ShowPoint() {
  if (!FCForce || !FCForce->Curve()) return;
  // The curve returns its point in the axes of CurveBody.
  TVector3 p = FCForce->Curve()->GetCurvePoint(FCForce->PInitial());
  model::TBody* frame = SelectedBody();
  // If the frame is the curve's own body the coordinates are already right. Otherwise they go to
  // global axes and then into the frame. For unrotated bodies with origins (1, 0, 0) and (0, 5,
  // 0), the curve point (2, 0, 0) becomes (3, 0, 0) and then (3, -5, 0).
  if (frame != CurveBody) {
    if (CurveBody) p = CurveBody->PointToSC0(p);
    if (frame) p = frame->PointToSC1(p);
  }
  edX->SetCaption(Shown(p._[1]));
  edY->SetCaption(Shown(p._[2]));
  edZ->SetCaption(Shown(p._[3]));
}

void TCurveConstrForm::cbConstraintTypeChange() {
  if (!FCForce || cbConstraintType->ItemIndex() < 0) return;
  FCForce->SetCurveConstraintType(sim::TCurveConstraintType(cbConstraintType->ItemIndex()));
  RepaintAnimationWindows();
}

void TCurveConstrForm::edPExit() {
  if (!FCForce) return;
  double p = FCForce->PInitial();
  // Text that is not a number is ignored without a message, and the contact keeps its parameter.
  if (!TryTextToFloat(Trim(edP->Caption()), p)) return;
  // P is held within the curve's range: with PMax = 10, a typed 12 is used as 10.
  if (p > FCForce->PMax) p = FCForce->PMax;
  if (p < FCForce->PMin) p = FCForce->PMin;
  // A difference of up to 1e-7 counts as no change, which spares the update and the repaint.
  if (std::fabs(p - FCForce->PInitial()) <= 1e-7) return;
  FCForce->SetPInitial(p);
  ShowParameter();
  RepaintAnimationWindows();
}

// P is in global axes. The search receives the current parameter in p and leaves the found one
// there; the nearest point, tangent and smoothness flag are not used. On failure the contact keeps
// its parameter and the caller gets false after the message.
bool TCurveConstrForm::FindNearest(const TVector3& P) {
  TVector3 nearest(0.0), tangent(0.0);
  bool smooth = false;
  double p = FCForce->PInitial();
  if (!FCForce->Curve() || !FCForce->Curve()->GetNearestPoint(IntoSecondBody(*FCForce, P), nearest, tangent, smooth, p)) {
    base::ShowProgramMessage(
        "Cannot compute nearest point. Element " + (FCForce->Parent ? FCForce->Parent->Name() : std::string()),
        base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  FCForce->SetPInitial(p);
  ShowParameter();
  return true;
}

void TCurveConstrForm::miNearesClick(TObject* Sender) {
  if (!FCForce) return;
  const TVector3 p = sim::ContactBodyPoint(FCForce->SimBody1, FCForce->ibody1, FCForce->LocalPoints[1]);
  // A null Sender suppresses the repaint, so code calling this directly has to repaint for itself.
  if (FindNearest(p) && Sender) RepaintAnimationWindows();
}

// All three coordinates are read before the search, so one bad text stops the action with nothing
// changed and the focus on that edit.
void TCurveConstrForm::miByPointClick() {
  if (!FCForce) return;
  TVector3 typed(0.0);
  ui::TEdit* edits[] = {edX, edY, edZ};
  for (int k = 0; k < 3; ++k) {
    if (!TryTextToFloat(Trim(edits[k]->Caption()), typed._[k + 1])) {
      base::ShowProgramMessage(base::LocalisedStrings(682), base::mtError, {base::mbOK}, 0, false);
      if (edits[k]->CanFocus()) edits[k]->SetFocus();
      return;
    }
  }
  // The typed values are in the chosen frame, while FindNearest expects global ones.
  if (model::TBody* frame = SelectedBody()) typed = frame->PointToSC0(typed);
  // On success the typed coordinates are replaced by those of the point found on the curve, which
  // differ unless the typed point lay on it.
  FindNearest(typed);
  RepaintAnimationWindows();
}

void TCurveConstrForm::btnToolClick() { PopupAtMouse(puTool); }

}  // namespace zq::simshell
