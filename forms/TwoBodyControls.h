#pragma once
// Pieces the editor forms build alike: named controls, top-aligned panels,
// the rows of two attachment points with their from-image buttons, and the
// picking mode that takes a point from the 3D view.

#include <functional>
#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQ3DPoint;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::forms {

// A control of the form with its name, placed on Parent (none: not placed).
template <class T>
T* MakeControl(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name) {
  auto* c = new T(Owner);
  c->SetName(Name);
  if (Parent) c->SetParent(Parent);
  return c;
}

// A top-aligned panel without bevel or caption.
ui::TPanel* MakeTopPanel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Top, int Height);

// The height of a panel follows its visible top-aligned controls.
void FitToTopControls(ui::TPanel* Panel);

// Two rows of three coordinate edits (advanced constants, tags 1 to 6,
// wired to Form's handlers), a body label above each row and a from-image
// button (tags 0 and 1, one group, all up allowed) before each row.
struct TPointRows {
  ui::TLabel* Labels[2] = {};
  base::TZqEdit* Edits[6] = {};
  ui::TSpeedButton* Buttons[2] = {};
};
TPointRows MakePointRows(TDataForm* Form, ui::TWinControl* Parent, const std::function<void(TObject*)>& OnButton);

// Switches the picking mode (-1 off, 0 point 1, 1 point 2): the buttons
// follow it, the view's pick handler is installed for Form or removed when
// Form installed it, a picking mode has the whole model drawn, and the view
// is repainted when picking starts or ends. DrawElementAfter: leaving the
// picking mode switches whole-model drawing off again.
void SwitchPickingMode(TDataForm* Form, IEditorHost* Host, int& Mode, int Value, ui::TSpeedButton* Button1,
                       ui::TSpeedButton* Button2, std::function<void(TObject*)> Handler, bool DrawElementAfter);

// Removes the view's pick handler when Form installed it. Nothing while an
// owner of Form is being destroyed: the editor behind Host is then going
// away and answers no more.
void ReleasePickHandler(TDataForm* Form, IEditorHost* Host);

// The identifiers the point's coordinate expressions use are made in Target
// with the values of the point's own model, when the point lies in another
// model than Target.
void TakePointIdentifiers(model::TZQ3DPoint* Point, model::TZQCustomObject* Target);

}  // namespace zq::forms
