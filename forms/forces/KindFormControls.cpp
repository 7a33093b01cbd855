/*
 * Builds the pages, panels, edits and axis lists that several force forms repeat, and turns a list
 * entry, a picked object or a typed number into a direction vector. Edits and lists are wired to
 * the handlers of the form passed in. Layout is kept by adding steps to the parent's resize
 * handler. The vector functions write only when they accept their input and say so in their
 * result.
 */
#include <algorithm>
#include "forms/forces/KindFormControls.h"

#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms::kind {

using numerics::TVector3;

ui::TTabSheet* MakeSheet(ui::TComponent* Owner, ui::TPageControl* Pages, const std::string& Name,
                         const std::string& Caption) {
  auto* sheet = new ui::TTabSheet(Owner);
  sheet->SetName(Name);
  sheet->SetPageControl(Pages);
  sheet->SetCaption(Caption);
  return sheet;
}

ui::TPanel* MakePlainPanel(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name) {
  auto* p = controls::Make<ui::TPanel>(Owner, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  return p;
}

base::TZqEdit* MakeLabeledEdit(TDataForm* Form, ui::TWinControl* Parent, const TLabeledEditSpec& Spec, int EditLeft,
                               int HelpContext, ui::TLabel** Label) {
  // Skips the first two characters of the name, so "edI" gives "LabeledI"; a name must have at
  // least two.
  ui::TLabel* l = controls::MakeLabel(Form, Parent, std::string("Labeled") + (Spec.Name + 2), Spec.Caption, 8,
                                      Spec.Top + 3, EditLeft - 10);
  if (Label) *Label = l;
  auto* e = controls::Make<base::TZqEdit>(Form, Parent, Spec.Name);
  if (Spec.Hint && *Spec.Hint) {
    e->SetHint(Spec.Hint);
    e->ShowHint = true;
  }
  e->Tag = Spec.Tag;
  e->HelpContext = HelpContext;
  // The right edge starts at 340: an edit at 150 is 190 wide.
  e->SetBounds(EditLeft, Spec.Top, 340 - EditLeft, 21);
  KeepRightGap(e);
  Form->WireExprEdit(e, base::etAdvancedConst);
  return e;
}

void KeepRightGap(ui::TControl* Control, int Gap, bool Move) {
  ui::TWinControl* parent = Control->Parent();
  // Captures the handler present now and calls it first, so calls for several controls add up.
  // Assigning OnResize later without calling the old handler would drop them.
  parent->OnResize = [parent, Control, Gap, Move, before = parent->OnResize](TObject* Sender) {
    if (before) before(Sender);
    if (Move)
      Control->SetLeft(std::max(parent->ClientWidth() - Control->Width() - Gap, 0));
    else
      Control->SetWidth(std::max(parent->ClientWidth() - Control->Left() - Gap, 40));
  };
}

ui::TComboBox* MakeAxisCombo(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag) {
  auto* c = controls::Make<ui::TComboBox>(Form, Parent, Name);
  c->SetStyle(ui::csDropDownList);
  // The item order is fixed by AxisOfEntry, which takes the index as the axis number.
  for (const char* item : {"Пользователь", "ось X : (1,0,0)", "ось Y : (0,1,0)", "ось Z : (0,0,1)"}) c->Items().Add(item);
  c->Tag = Tag;
  Form->WireComboBox(c);
  return c;
}

bool AxisOfEntry(int Entry, TVector3& Vector) {
  if (Entry < 1 || Entry > 3) return false;
  Vector = TVector3(Entry == 1 ? 1 : 0, Entry == 2 ? 1 : 0, Entry == 3 ? 1 : 0);
  return true;
}

bool AxisFromPick(TObject* Picked, TVector3& V) {
  if (auto* vector = dynamic_cast<model::TZQ3dVector*>(Picked)) {
    V = vector->Vector;
    return true;
  }
  if (auto* frame = dynamic_cast<model::TZQ3dOrientedPoint*>(Picked)) {
    V = frame->VectorEx();
    return true;
  }
  return false;
}

bool SetAxisComponent(TVector3& V, int Component, const std::string& Text) {
  double value = 0;
  // The range test must stand before V[Component] is read.
  if (Component < 1 || Component > 3 || !TryTextToFloat(Text, value) || V[Component] == value) return false;
  V[Component] = value;
  return true;
}

}  // namespace zq::forms::kind
