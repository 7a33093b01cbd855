/*
 * Builds and runs the parts that editor forms with two attachment points share. MakePointRows
 * creates the labels, edits and buttons, connects them to the form and hands them back in a
 * TPointRows. SwitchPickingMode installs a pick handler in the host under the form's address, and
 * by that address it and ReleasePickHandler later tell the form's own handler from another's. A
 * form must release its handler before it dies, or the host would keep a callback into it.
 */
#include "forms/TwoBodyControls.h"

#include "model/bodies/Body.h"
#include "model/object/ZQCustomObject.h"

namespace zq::forms {

ui::TPanel* MakeTopPanel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Top, int Height) {
  auto* p = MakeControl<ui::TPanel>(Owner, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  p->SetAlign(ui::alTop);
  p->SetTop(Top);
  p->SetHeight(Height);
  return p;
}

void FitToTopControls(ui::TPanel* Panel) {
  // Rows held to the bottom (a force's length row) stack below the top
  // ones: counted too, so that none covers another.
  int h = 0;
  for (int i = 0; i < Panel->ControlCount(); ++i)
    if (ui::TControl* c = Panel->Controls(i); c->Visible() && (c->Align() == ui::alTop || c->Align() == ui::alBottom))
      h += c->Height();
  Panel->SetHeight(h);
}

TPointRows MakePointRows(TDataForm* Form, ui::TWinControl* Parent, const std::function<void(TObject*)>& OnButton) {
  TPointRows rows;
  static const char* const labels[2] = {"lbBody1", "lbBody2"};
  static const char* const captions[2] = {"Тело1:", "Тело2:"};
  static const char* const edits[6] = {"edX1", "edY1", "edZ1", "edX2", "edY2", "edZ2"};
  static const char* const buttons[2] = {"btnFromImage1", "btnFromImage2"};
  for (int k = 0; k < 2; ++k) {
    ui::TLabel* l = MakeControl<ui::TLabel>(Form, Parent, labels[k]);
    l->SetCaption(captions[k]);
    l->SetBounds(30, k == 0 ? 16 : 54, 200, 13);
    l->ShowHint = true;
    rows.Labels[k] = l;
    ui::TSpeedButton* b = MakeControl<ui::TSpeedButton>(Form, Parent, buttons[k]);
    b->Tag = k;
    b->GroupIndex = 1;
    b->AllowAllUp = true;
    b->SetHint("Определить по графическому образу");
    b->ShowHint = true;
    b->SetBounds(4, k == 0 ? 30 : 68, 22, 22);
    b->SetIconName("edit-select");
    b->OnClick = OnButton;
    rows.Buttons[k] = b;
  }
  for (int i = 0; i < 6; ++i) {
    auto* e = MakeControl<base::TZqEdit>(Form, Parent, edits[i]);
    e->Tag = i + 1;
    e->ShowHint = true;
    // Edit 4 (edY2) lands in column 4 % 3 = 1, at left 30 + 80 = 110 and top 68.
    e->SetBounds(30 + 80 * (i % 3), i < 3 ? 30 : 68, 78, 21);
    Form->WireExprEdit(e, base::etAdvancedConst);
    rows.Edits[i] = e;
  }
  return rows;
}

void SwitchPickingMode(TDataForm* Form, IEditorHost* Host, int& Mode, int Value, ui::TSpeedButton* Button1,
                       ui::TSpeedButton* Button2, std::function<void(TObject*)> Handler, bool DrawElementAfter) {
  // Must be taken before Mode is overwritten. Only entering or leaving picking counts: -1 to 0
  // repaints, 0 to 1 does not.
  const bool repaint = (Mode == -1) != (Value == -1);
  Mode = Value;
  Button1->SetDown(Value == 0);
  Button2->SetDown(Value == 1);
  if (!Host) return;
  if (Value == -1) {
    if (Host->OnSelectPointInstaller() == static_cast<const void*>(Form)) Host->SetOnSelectPoint({}, nullptr);
    // DoDrawFullClick acts as a toggle, so the current state is tested first; without the repaint
    // test, a repeated -1 would switch off full drawing although no picking had ended.
    if (DrawElementAfter && repaint && Host->GetDrawFull()) Host->DoDrawFullClick();
  } else {
    Host->SetOnSelectPoint(std::move(Handler), Form);
    // Points of other elements can only be picked when everything is drawn.
    if (!Host->GetDrawFull()) Host->DoDrawFullClick();
  }
  if (repaint) Host->RepaintView();
}

void ReleasePickHandler(TDataForm* Form, IEditorHost* Host) {
  if (!Host) return;
  // Walks the whole owner chain, as an owner further up may be the one being destroyed.
  for (ui::TComponent* o = Form->Owner(); o; o = o->Owner())
    if (o->ComponentState().Contains(ui::csDestroying)) return;
  if (Host->OnSelectPointInstaller() == static_cast<const void*>(Form)) Host->SetOnSelectPoint({}, nullptr);
}

void TakePointIdentifiers(model::TZQ3DPoint* Point, model::TZQCustomObject* Target) {
  model::TZQCustomObject* source = Point ? Point->ElOwner() : nullptr;
  // A point of Target itself needs no identifiers from elsewhere, and a null point has no source.
  if (!source || source == Target) return;
  for (int c = 1; c <= 3; ++c) CheckDataFormExpression(Point->GetPoint(c), base::etAdvancedConst, Target, source, true);
}

}  // namespace zq::forms
